// Runs a command several times and prints the median wall time in seconds,
// the largest peak resident size in KiB, and the median user and system
// times in seconds:
//
//     measure RUNS COMMAND [ARGUMENTS...]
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
#include <vector>

int main(int argc, char **argv)
{
    if (argc < 3)
    {
        fprintf(stderr, "usage: measure RUNS COMMAND [ARGUMENTS...]\n");
        return 2;
    }
    int runs = atoi(argv[1]);
    std::vector<double> seconds, user, system;
    long peak = 0;
    for (int i = 0; i < runs; i++)
    {
        auto start = std::chrono::steady_clock::now();
        pid_t child = fork();
        if (child == 0)
        {
            // Only the figures go to standard output.
            freopen("/dev/null", "w", stdout);
            execvp(argv[2], argv + 2);
            perror(argv[2]);
            _exit(127);
        }
        int status = 0;
        struct rusage usage = {};
        wait4(child, &status, 0, &usage);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        peak = std::max(peak, usage.ru_maxrss);
        user.push_back(usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6);
        system.push_back(usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            fprintf(stderr, "measure: %s failed\n", argv[2]);
            return 1;
        }
    }
    for (std::vector<double> *figures : {&seconds, &user, &system})
        std::sort(figures->begin(), figures->end());
    printf("%.4f %ld %.4f %.4f\n", seconds[runs / 2], peak, user[runs / 2], system[runs / 2]);
    return 0;
}
