// A library preloaded into a program under test (LD_PRELOAD) that makes
// one request to the machine fail: the Nth allocation from main on
// (WRIGHTS_FAIL_ALLOCATION=N), or the Nth thread start
// (WRIGHTS_FAIL_THREAD=N).  The first time it fails one it creates the
// file WRIGHTS_FAIL_MARK, so that a test knows the run made that many
// requests.  Linux and glibc only.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *memory, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
}

namespace {

long failAllocation = 0, failThread = 0;   // 0: fail none
long allocations = 0, threads = 0;
bool counting = false;                     // from main on
const char *mark = nullptr;

// True when this request is the one to fail.
bool failsNow(long &count, long which)
{
    if (!counting || which == 0 || __atomic_add_fetch(&count, 1, __ATOMIC_SEQ_CST) != which)
        return false;
    if (mark)
    {
        int file = open(mark, O_CREAT | O_WRONLY, 0644);
        if (file >= 0)
            close(file);
    }
    return true;
}

long number(const char *variable)
{
    const char *text = getenv(variable);
    return text ? strtol(text, nullptr, 10) : 0;
}

int (*realMain)(int, char **, char **);
using CREATE = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
CREATE realCreate;

int countedMain(int argc, char **argv, char **env)
{
    failAllocation = number("WRIGHTS_FAIL_ALLOCATION");
    failThread = number("WRIGHTS_FAIL_THREAD");
    mark = getenv("WRIGHTS_FAIL_MARK");
    realCreate = reinterpret_cast<CREATE>(dlsym(RTLD_NEXT, "pthread_create"));   // before counting: it may allocate
    counting = true;
    return realMain(argc, argv, env);
}

} // namespace

extern "C" {

void *malloc(size_t size)
{
    return failsNow(allocations, failAllocation) ? (errno = ENOMEM, nullptr) : __libc_malloc(size);
}

void *calloc(size_t count, size_t size)
{
    return failsNow(allocations, failAllocation) ? (errno = ENOMEM, nullptr) : __libc_calloc(count, size);
}

void *realloc(void *memory, size_t size)
{
    return failsNow(allocations, failAllocation) ? (errno = ENOMEM, nullptr) : __libc_realloc(memory, size);
}

void *memalign(size_t alignment, size_t size)
{
    return failsNow(allocations, failAllocation) ? (errno = ENOMEM, nullptr) : __libc_memalign(alignment, size);
}

void *aligned_alloc(size_t alignment, size_t size)
{
    return memalign(alignment, size);
}

int posix_memalign(void **memory, size_t alignment, size_t size)
{
    void *got = memalign(alignment, size);
    if (!got)
        return ENOMEM;
    *memory = got;
    return 0;
}

int pthread_create(pthread_t *thread, const pthread_attr_t *attributes, void *(*start)(void *), void *argument)
{
    if (failsNow(threads, failThread))
        return EAGAIN;
    return realCreate(thread, attributes, start, argument);
}

// Called by the program's start-up code: main runs counted.
int __libc_start_main(int (*main)(int, char **, char **), int argc, char **argv, void (*init)(), void (*fini)(),
                      void (*rtld_fini)(), void *stack_end)
{
    using START = int (*)(int (*)(int, char **, char **), int, char **, void (*)(), void (*)(), void (*)(), void *);
    START real = reinterpret_cast<START>(dlsym(RTLD_NEXT, "__libc_start_main"));
    realMain = main;
    return real(countedMain, argc, argv, init, fini, rtld_fini, stack_end);
}
}
