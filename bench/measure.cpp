// Runs a command several times and prints the median wall time in seconds
// and the largest peak resident size in KiB:
//
//     measure RUNS COMMAND [ARGUMENTS...]
//
// The time is that of the command itself (fork to wait), the peak size
// that of its own process, from wait4's resource usage.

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
    std::vector<double> seconds;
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
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            fprintf(stderr, "measure: %s failed\n", argv[2]);
            return 1;
        }
    }
    std::sort(seconds.begin(), seconds.end());
    printf("%.4f %ld\n", seconds[seconds.size() / 2], peak);
    return 0;
}
