// The threads start-up runs beside the main thread (the font read-ahead, the claim on the
// session bus).
#include "platform/application/running_thread.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

// Moved off its maker's processor to run at once; once it runs, it and every thread it makes
// may use each processor the program may.
TEST(StartThreadBesideTest, RunsItsWorkAndLeavesItAndItsThreadsEveryProcessor) {
    cpu_set_t program;
    ASSERT_EQ(sched_getaffinity(0, sizeof program, &program), 0);
    cpu_set_t own{};
    cpu_set_t made{};
    bool ran = false;
    std::thread thread = layer::StartThreadBeside([&] {
        ran = true;
        (void)pthread_getaffinity_np(pthread_self(), sizeof own, &own);
        std::thread([&] {
            (void)pthread_getaffinity_np(pthread_self(), sizeof made, &made);
        }).join();
    });
    thread.join();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(CPU_EQUAL(&own, &program)) << CPU_COUNT(&own) << " of " << CPU_COUNT(&program);
    EXPECT_TRUE(CPU_EQUAL(&made, &program)) << CPU_COUNT(&made) << " of " << CPU_COUNT(&program);
}
