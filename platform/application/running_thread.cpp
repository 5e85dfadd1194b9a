#include "platform/application/running_thread.h"

#include <pthread.h>
#include <sched.h>

#include <utility>

namespace layer {

std::thread StartThreadBeside(std::function<void()> work) {
    std::thread thread(std::move(work));
    cpu_set_t allowed;
    const int here = sched_getcpu();
    if (here < 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0 ||
        !CPU_ISSET(here, &allowed) || CPU_COUNT(&allowed) < 2)
        return thread;
    CPU_CLR(here, &allowed);
    // Where this fails the thread runs where the kernel put it, as any thread would.
    (void)pthread_setaffinity_np(thread.native_handle(), sizeof allowed, &allowed);
    return thread;
}

} // namespace layer
