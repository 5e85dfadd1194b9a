#include "platform/application/running_thread.h"

#include <pthread.h>
#include <sched.h>

#include <memory>
#include <semaphore>
#include <utility>

namespace layer {

std::thread StartThreadBeside(std::function<void()> work) {
    cpu_set_t everywhere;
    const int here = sched_getcpu();
    const bool moves = here >= 0 && sched_getaffinity(0, sizeof everywhere, &everywhere) == 0 &&
                       CPU_ISSET(here, &everywhere) && CPU_COUNT(&everywhere) > 1;
    if (!moves)
        return std::thread(std::move(work));
    // The thread takes its processors back once it runs elsewhere, and only once it has been
    // moved, so that the threads it makes (Qt's own) may run anywhere.
    auto moved = std::make_shared<std::binary_semaphore>(0);
    std::thread thread([moved, everywhere, work = std::move(work)] {
        moved->acquire();
        (void)pthread_setaffinity_np(pthread_self(), sizeof everywhere, &everywhere);
        work();
    });
    cpu_set_t elsewhere = everywhere;
    CPU_CLR(here, &elsewhere);
    // Where this fails the thread runs where the kernel put it, as any thread would.
    (void)pthread_setaffinity_np(thread.native_handle(), sizeof elsewhere, &elsewhere);
    moved->release();
    return thread;
}

} // namespace layer
