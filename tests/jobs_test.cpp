// How jobs spread over threads: as many as the processors this process
// may use (its affinity, as taskset sets it), at most eight, and again in
// every later run of jobs.

#include "jobs.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace {

// The threads that ran 64 jobs of a few milliseconds each: long enough
// that every helper started takes some.
size_t threadsThatRanJobs()
{
    std::mutex lock;
    std::set<std::thread::id> threads;
    runJobs(64, uint64_t(1) << 30, [&](size_t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::lock_guard<std::mutex> held(lock);
        threads.insert(std::this_thread::get_id());
    });
    return threads.size();
}

// In a child process held to the first `processors` processors this
// process may use, before it has run any jobs: the threads of two runs of
// jobs, one after the other, as the child's exit status (10 * first +
// second).
int threadsOnProcessors(int processors)
{
    cpu_set_t allowed, held;
    EXPECT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    CPU_ZERO(&held);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < processors; cpu++)
        if (CPU_ISSET(cpu, &allowed))
        {
            CPU_SET(cpu, &held);
            taken++;
        }
    const pid_t child = fork();
    if (child == 0)
    {
        if (sched_setaffinity(0, sizeof held, &held) != 0)
            _exit(99);
        const size_t first = threadsThatRanJobs();
        const size_t second = threadsThatRanJobs();
        _exit(int(10 * first + second));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Jobs, SpreadOverTheProcessorsTheProcessMayUseInEveryRun)
{
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const int available = CPU_COUNT(&allowed);
    EXPECT_EQ(threadsOnProcessors(1), 11) << "held to one processor (taskset -c 0), one thread";
    if (available < 2)
        GTEST_SKIP() << "one processor: no helpers to spread over";
    EXPECT_EQ(threadsOnProcessors(2), 22) << "two processors, two threads, in the second run too";
    if (available >= 8)
    {
        EXPECT_EQ(threadsOnProcessors(available), 88) << "never more than eight";
    }
}

} // namespace
