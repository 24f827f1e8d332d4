// Runs a command several times and prints the median wall time in seconds,
// the largest peak resident size in KiB, and the median user and system
// times in seconds:
//
//     measure RUNS COMMAND [ARGUMENTS...] [--against COMMAND [ARGUMENTS...]]
//
// With --against, runs of the two commands alternate, so that both meet
// the machine in the same state however it drifts, and four figures
// follow: the second command's median wall, user and system times, and
// the median of the ratios of each run's time to its partner's.
//
// The wall time is that of the command itself (fork to wait); the peak
// size and the user and system times are its own process's (and those of
// the children it waited for), from wait4's resource usage.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

struct RUN
{
    double seconds, user, system;
    long peak;
};

// One run of the command at argv, or false when it failed.
static bool runOnce(char **argv, RUN &run)
{
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0)
    {
        // Only the figures go to standard output.
        freopen("/dev/null", "w", stdout);
        execvp(argv[0], argv);
        perror(argv[0]);
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    wait4(child, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.user = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6;
    run.system = usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    run.peak = usage.ru_maxrss;
    // MEASURE_STATUS names another status that a run ends with on purpose.
    const char *expected = getenv("MEASURE_STATUS");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != (expected ? atoi(expected) : 0))
    {
        fprintf(stderr, "measure: %s failed\n", argv[0]);
        return false;
    }
    return true;
}

static double median(std::vector<double> figures)
{
    std::sort(figures.begin(), figures.end());
    return figures[figures.size() / 2];
}

int main(int argc, char **argv)
{
    if (argc < 3)
    {
        fprintf(stderr, "usage: measure RUNS COMMAND [ARGUMENTS...] [--against COMMAND [ARGUMENTS...]]\n");
        return 2;
    }
    int runs = atoi(argv[1]);
    char **command = argv + 2, **against = nullptr;
    for (char **at = command; *at; at++)
        if (strcmp(*at, "--against") == 0)
        {
            *at = nullptr;   // ends the first command's arguments
            against = at + 1;
            break;
        }
    std::vector<double> seconds, user, system, otherseconds, otheruser, othersystem, ratios;
    long peak = 0;
    for (int i = 0; i < runs; i++)
    {
        RUN run, other;
        if (!runOnce(command, run) || (against && !runOnce(against, other)))
            return 1;
        seconds.push_back(run.seconds);
        user.push_back(run.user);
        system.push_back(run.system);
        peak = std::max(peak, run.peak);
        if (against)
        {
            otherseconds.push_back(other.seconds);
            otheruser.push_back(other.user);
            othersystem.push_back(other.system);
            ratios.push_back(run.seconds / other.seconds);
        }
    }
    printf("%.4f %ld %.4f %.4f", median(seconds), peak, median(user), median(system));
    if (against)
        printf(" %.4f %.4f %.4f %.2f", median(otherseconds), median(otheruser), median(othersystem), median(ratios));
    printf("\n");
    return 0;
}
