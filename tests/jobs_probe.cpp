// Runs jobs twice, one run after the other, and prints how many threads
// each run's jobs ran on: for jobs_test, which starts it held to a few
// processors.
#include "jobs.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

// The threads that ran 64 jobs of a few milliseconds each: long enough
// that every helper started takes some.
static size_t threadsThatRanJobs()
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

int main()
{
    const size_t first = threadsThatRanJobs();
    const size_t second = threadsThatRanJobs();
    printf("%zu %zu\n", first, second);
    return 0;
}
