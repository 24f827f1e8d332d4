// How jobs spread over threads: as many as the processors this process
// may use (its affinity, as taskset sets it), at most eight, and again in
// every later run of jobs.

#include "harness.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the probe prints, started held to the first `processors` of the
// processors this process may use: the threads of its two runs of jobs.
std::string threadsOnProcessors(int processors)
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
    int out[2];
    if (pipe(out) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0)
    {
        dup2(out[1], STDOUT_FILENO);
        if (sched_setaffinity(0, sizeof held, &held) == 0)
            execl(JOBS_PROBE, JOBS_PROBE, static_cast<char *>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string printed;
    char buffer[64];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;)
        printed.append(buffer, size_t(got));
    close(out[0]);
    waitpid(child, nullptr, 0);
    return printed;
}

TEST(Jobs, SpreadOverTheProcessorsTheProcessMayUseInEveryRun)
{
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const int available = CPU_COUNT(&allowed);
    EXPECT_EQ(threadsOnProcessors(1), "1 1\n") << "held to one processor (taskset -c 0), one thread";
    if (available < 2)
        GTEST_SKIP() << "one processor: no helpers to spread over";
    EXPECT_EQ(threadsOnProcessors(2), "2 2\n") << "two processors, two threads, in the second run too";
    if (available >= 8)
    {
        EXPECT_EQ(threadsOnProcessors(available), "8 8\n") << "never more than eight";
    }
}

} // namespace
