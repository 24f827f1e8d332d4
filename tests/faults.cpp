// A library preloaded into a program under test (LD_PRELOAD) that makes
// one request to the machine fail: the Nth allocation from main on
// (WRIGHTS_FAIL_ALLOCATION=N), or the Nth thread start
// (WRIGHTS_FAIL_THREAD=N).  The first time it fails one it creates the
// file WRIGHTS_FAIL_MARK, so that a test knows the run made that many
// requests.
//
// It also changes a text file right after the program maps it
// (WRIGHTS_CHANGE_MAPPED=1 cuts it to its first 4 KiB, =2 adds a line, =3
// writes over its first byte, at the same size), as an editor saving over
// it or a script appending to it would.
//
// With WRIGHTS_SIGNAL_WHILE_CREATING=1, a SIGTERM comes while the run
// creates its first new file (an open with O_CREAT and O_EXCL): taken by
// another thread, while this one goes on to create it 10 ms later and
// returns a second after that; a removal that finds no file takes 30 ms
// more, as a busy machine may make it.  A handler that does not wait for
// the file being made leaves it behind.  Linux and glibc only.
//
// With WRIGHTS_FAIL_CLOSE=N, the Nth close of a stream open for writing
// fails as a full disk fails it when the last buffered bytes go out: the
// stream is closed, and EOF returned with ENOSPC.
#include <dlfcn.h>
#include <stdio_ext.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *memory, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
}

namespace {

long failAllocation = 0, failThread = 0, failClose = 0;   // 0: fail none
long changeMapped = 0;                     // 0: change none
long signalWhileCreating = 0;
long allocations = 0, threads = 0, closes = 0;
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
using MMAP = void *(*)(void *, size_t, int, int, int, off_t);
MMAP realMmap;
using FCLOSE = int (*)(FILE *);
FCLOSE realFclose;

// The file's first byte changed in place.  Where the file system keeps
// times too coarse to show it, the time moves on a second, as it would
// for an editor saving a moment later.
void writeOverFirstByte(const char *path)
{
    struct stat before, after;
    const int file = open(path, O_RDWR);
    char first = 0;
    if (file < 0 || fstat(file, &before) != 0 || pread(file, &first, 1, 0) != 1)
        abort();
    first = first == 'X' ? 'Y' : 'X';
    if (pwrite(file, &first, 1, 0) != 1 || fstat(file, &after) != 0)
        abort();
    if (after.st_mtim.tv_sec == before.st_mtim.tv_sec && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec)
    {
        const struct timespec later[2] = {{0, UTIME_OMIT}, {before.st_mtim.tv_sec + 1, before.st_mtim.tv_nsec}};
        if (futimens(file, later) != 0)
            abort();
    }
    if (close(file) != 0)
        abort();
}

void changeFile(int file)
{
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", file);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length < 4 || memcmp(path + length - 4, ".txt", 4) != 0)
        return;
    path[length] = 0;
    if (changeMapped == 1 && truncate(path, 4096) != 0)
        abort();
    const int appended = changeMapped == 2 ? open(path, O_WRONLY | O_APPEND) : -1;
    if (appended >= 0 && (write(appended, "    more\n", 9) != 9 || close(appended) != 0))
        abort();
    if (changeMapped == 3)
        writeOverFirstByte(path);
}

int countedMain(int argc, char **argv, char **env)
{
    failAllocation = number("WRIGHTS_FAIL_ALLOCATION");
    failThread = number("WRIGHTS_FAIL_THREAD");
    failClose = number("WRIGHTS_FAIL_CLOSE");
    changeMapped = number("WRIGHTS_CHANGE_MAPPED");
    signalWhileCreating = number("WRIGHTS_SIGNAL_WHILE_CREATING");
    realMmap = reinterpret_cast<MMAP>(dlsym(RTLD_NEXT, "mmap"));
    realFclose = reinterpret_cast<FCLOSE>(dlsym(RTLD_NEXT, "fclose"));
    mark = getenv("WRIGHTS_FAIL_MARK");
    realCreate = reinterpret_cast<CREATE>(dlsym(RTLD_NEXT, "pthread_create"));   // before counting: it may allocate
    counting = true;
    return realMain(argc, argv, env);
}

// A thread that only waits, to take the signal.
void *waitForSignal(void *)
{
    sleep(5);
    return nullptr;
}

// The signal sent, to be taken by another thread, just before this one
// creates a file.
bool signalBeforeCreating()
{
    static bool sent = false;
    if (!counting || !signalWhileCreating || sent)
        return false;
    sent = true;
    pthread_t taker;
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    if (realCreate(&taker, nullptr, waitForSignal, nullptr) != 0 || pthread_sigmask(SIG_BLOCK, &term, nullptr) != 0)
        abort();
    kill(getpid(), SIGTERM);
    usleep(10000);
    return true;
}

using OPEN = int (*)(const char *, int, ...);
using OPENAT = int (*)(int, const char *, int, ...);
using UNLINK = int (*)(const char *);
using UNLINKAT = int (*)(int, const char *, int);

// Either form of open; `directory` is AT_FDCWD for a plain open.
int openFile(const char *symbol, int directory, const char *path, int flags, mode_t mode)
{
    static OPEN real = reinterpret_cast<OPEN>(dlsym(RTLD_NEXT, "open"));
    static OPEN real64 = reinterpret_cast<OPEN>(dlsym(RTLD_NEXT, "open64"));
    static OPENAT realAt = reinterpret_cast<OPENAT>(dlsym(RTLD_NEXT, "openat"));
    static OPENAT realAt64 = reinterpret_cast<OPENAT>(dlsym(RTLD_NEXT, "openat64"));
    const bool signalled = (flags & O_CREAT) && (flags & O_EXCL) && signalBeforeCreating();
    const int file = strcmp(symbol, "open") == 0     ? real(path, flags, mode)
                     : strcmp(symbol, "open64") == 0 ? real64(path, flags, mode)
                     : strcmp(symbol, "openat") == 0 ? realAt(directory, path, flags, mode)
                                                     : realAt64(directory, path, flags, mode);
    if (signalled)
        usleep(1000000);   // the run ends in the handler first, however long a busy machine makes it wait
    return file;
}

// An unlink that found nothing waits a little, so that a handler that
// did not wait for a file being made would be seen to leave it.
int unlinked(int removed)
{
    if (removed != 0 && errno == ENOENT && signalWhileCreating)
        usleep(30000);
    return removed;
}

} // namespace

extern "C" {

int open(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = flags & O_CREAT ? mode_t(va_arg(arguments, int)) : 0;
    va_end(arguments);
    return openFile("open", AT_FDCWD, path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = flags & O_CREAT ? mode_t(va_arg(arguments, int)) : 0;
    va_end(arguments);
    return openFile("open64", AT_FDCWD, path, flags, mode);
}

int openat(int directory, const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = flags & O_CREAT ? mode_t(va_arg(arguments, int)) : 0;
    va_end(arguments);
    return openFile("openat", directory, path, flags, mode);
}

int openat64(int directory, const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = flags & O_CREAT ? mode_t(va_arg(arguments, int)) : 0;
    va_end(arguments);
    return openFile("openat64", directory, path, flags, mode);
}

int unlink(const char *path)
{
    static UNLINK real = reinterpret_cast<UNLINK>(dlsym(RTLD_NEXT, "unlink"));
    return unlinked(real(path));
}

int unlinkat(int directory, const char *path, int flags)
{
    static UNLINKAT real = reinterpret_cast<UNLINKAT>(dlsym(RTLD_NEXT, "unlinkat"));
    return unlinked(real(directory, path, flags));
}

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

void *mmap(void *address, size_t length, int protection, int flags, int file, off_t offset)
{
    if (!realMmap)
        realMmap = reinterpret_cast<MMAP>(dlsym(RTLD_NEXT, "mmap"));
    void *mapped = realMmap(address, length, protection, flags, file, offset);
    if (counting && changeMapped && mapped != MAP_FAILED && file >= 0)
        changeFile(file);
    return mapped;
}

int fclose(FILE *stream)
{
    if (!realFclose)
        realFclose = reinterpret_cast<FCLOSE>(dlsym(RTLD_NEXT, "fclose"));
    const bool writing = __fwritable(stream) != 0;
    const int closed = realFclose(stream);
    if (closed == 0 && writing && failsNow(closes, failClose))
    {
        errno = ENOSPC;
        return EOF;
    }
    return closed;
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
