// Work side by side: a run's jobs spread over the processors it may use.
#pragma once

#include <cstddef>
#include <cstdint>

// Runs job(i) for every i below `count`, side by side when the work, of
// about `bytes` in all, is large enough to pay for starting threads.  Jobs
// print nothing: what they have to say is told afterwards, in the order
// the run has always told it.  A job may run jobs of its own, and helpers
// join in between jobs as the limit lets them, also as others' end.  A
// thread that cannot be started leaves its share to the threads that did
// start, and a job that ran out of memory beside others is run again
// alone on the calling thread, so the jobs and their results are the
// same.  False when a job ran out of memory even so; the others still ran.
template <typename JOB>
bool runJobs(size_t count, uint64_t bytes, const JOB &job);

// runJobs' work for a job of any type: run(job, i) for each i.
bool runJobsOf(size_t count, uint64_t bytes, void (*run)(const void *job, size_t i), const void *job);

template <typename JOB>
bool runJobs(size_t count, uint64_t bytes, const JOB &job)
{
    return runJobsOf(count, bytes, [](const void *of, size_t i) { (*static_cast<const JOB *>(of))(i); }, &job);
}
