// Work side by side: the one place that starts threads.

#include "jobs.h"

#include "readers.h"

#include <atomic>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif
#if defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#endif

// Starts `work` on `thread`; false when the system refuses a thread, which
// std::thread tells by an exception.
template <typename WORK>
static bool startThread(std::thread &thread, const WORK &work)
{
    try
    {
        thread = std::thread(work);
        return true;
    }
    catch (const std::system_error &)
    {
        return false;
    }
    catch (const std::bad_alloc &)
    {
        return false;
    }
}

// The processors this process may run on: those of its affinity where the
// system tells it (taskset, a container's share), else all of them.
static size_t processorsAvailable()
{
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return size_t(CPU_COUNT(&set));
#endif
    const unsigned all = std::thread::hardware_concurrency();
    return all > 0 ? all : 1;
}

// The helper threads the process's limits leave room for, at most
// `wanted`: under a limit on address space (ulimit -v, prlimit --as) each
// costs its stack and, with glibc, an allocator arena of 64 MiB reserved,
// so one helper for every 256 MiB of the limit beyond the first; under a
// limit on open files each may hold three at once (a sheet, or an output
// and the file it replaces), beside the standard three and a few more.
// So a run that one thread can make within the limits, all threads can.
static size_t helpersTheLimitsAllow(size_t wanted)
{
#if defined(__unix__) || defined(__APPLE__)
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    {
        const uint64_t SHARE = uint64_t(256) << 20;
        const uint64_t room = uint64_t(limit.rlim_cur) / SHARE;
        wanted = room < 1 ? 0 : room - 1 < wanted ? size_t(room - 1) : wanted;
    }
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    {
        const uint64_t room = uint64_t(limit.rlim_cur) > 8 ? (uint64_t(limit.rlim_cur) - 8) / 3 : 0;
        wanted = room < wanted ? size_t(room) : wanted;
    }
#endif
    return wanted;
}

// Past eight threads, or more than the processors, starting a thread costs
// more than it saves; each also takes its stack and allocator's address
// space.  The limit counts every thread at once, nested jobs' too.
static const size_t MOST_THREADS = 8;
static std::atomic<size_t> glb_helpers(0);   // helper threads running now

// One more helper thread, when the limit still allows it: true when it
// was taken from the limit.
static bool takeHelper()
{
    static const size_t processors = processorsAvailable();
    static const size_t limit = helpersTheLimitsAllow((processors < MOST_THREADS ? processors : MOST_THREADS) - 1);
    size_t running = glb_helpers.load();
    while (running < limit)
        if (glb_helpers.compare_exchange_weak(running, running + 1))
            return true;
    return false;
}

bool runJobsOf(size_t count, uint64_t bytes, void (*run)(const void *job, size_t i), const void *job)
{
    // Below a few megabytes starting a thread costs more than it saves.
    const uint64_t WORTH_A_THREAD = 4 << 20;
    // Without memory for the jobs' marks, the jobs run here, one by one.
    const std::unique_ptr<unsigned char[]> short_of_memory(new (std::nothrow) unsigned char[count]());
    std::atomic<size_t> next(0);
    std::atomic<bool> enough(true);
    auto runOne = [&](size_t i) {
        if (!enoughMemory([&] { run(job, i); }))
        {
            if (short_of_memory)
                short_of_memory[i] = 1;
            enough = false;
        }
    };
    auto helper = [&] {
        for (size_t i = next++; i < count; i = next++)
            runOne(i);
        glb_helpers--;
    };
    std::thread threads[MOST_THREADS - 1];
    size_t started = 0;
    bool threaded = bytes >= WORTH_A_THREAD && count >= 2 && short_of_memory;
    auto addHelpers = [&] {
        while (threaded && started < MOST_THREADS - 1 && next < count && takeHelper())
            if (startThread(threads[started], helper))
                started++;
            else
            {
                glb_helpers--;
                threaded = false;   // the system said no: the threads there are do the rest
            }
    };
    addHelpers();
    for (size_t i = next++; i < count; i = next++)
    {
        runOne(i);
        addHelpers();
    }
    for (size_t t = 0; t < started; t++)
        threads[t].join();
    if (started == 0)
        return enough;
    bool again = true;
    for (size_t i = 0; i < count; i++)
        if (short_of_memory[i])
            again = enoughMemory([&] { run(job, i); }) && again;
    return again;
}

