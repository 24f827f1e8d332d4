// The run's guard: the signals that end a run remove its temporary
// files first, the standard descriptors are taken, and what could not be
// told is told.

#include "system.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>

// The permission bits a new file takes from the umask, read once while
// the run has one thread (umask can only be read by setting it).
static std::atomic<int> glb_umask(-1);

int replace_umaskBits()
{
#if defined(REPLACE_POSIX)
    if (glb_umask < 0)
    {
        const mode_t mask = umask(077);
        umask(mask);
        glb_umask = int(mask & 0777);
    }
    return glb_umask;
#else
    return 0;
#endif
}

REPLACE_HELD replace_holdSignals()
{
    REPLACE_HELD before = REPLACE_HELD();
#if defined(REPLACE_POSIX)
    sigset_t ending;
    sigemptyset(&ending);
    for (int signalnumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaddset(&ending, signalnumber);
    sigprocmask(SIG_BLOCK, &ending, &before);
#endif
    return before;
}

void replace_releaseSignals(const REPLACE_HELD &before)
{
#if defined(REPLACE_POSIX)
    sigprocmask(SIG_SETMASK, &before, nullptr);
#else
    (void)before;
#endif
}

void replace_removeNow(const REPLACEMENT &out)
{
    const char *const path = out.temporary.c_str();
#if defined(REPLACE_POSIX)
    unlinkat(replace_directoryOf(out), path, 0);
#elif defined(_WIN32)
    wchar_t wide[MAX_PATH * 4];   // on the stack: a handler must not allocate
    if (replace_widen(path, wide, MAX_PATH * 4))
        _wunlink(wide);
#else
    remove(path);
#endif
}

// A millisecond's wait; safe in a signal handler.
static void pauseBriefly()
{
#if defined(REPLACE_POSIX)
    const struct timespec millisecond = {0, 1000000};
    nanosleep(&millisecond, nullptr);
#elif defined(_WIN32)
    Sleep(1);
#endif
}

// A closed standard descriptor is opened on the null device, read-only:
// its number is taken, and a message written to it still fails, as to a
// closed stream.
static void takeClosedDescriptors()
{
#if defined(REPLACE_POSIX)
    for (int descriptor = 0; descriptor <= 2; descriptor++)
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF)
        {
            const int opened = open("/dev/null", O_RDONLY);
            if (opened >= 0 && opened != descriptor)
                close(opened);   // a lower one was free after all
        }
#endif
}

// ---------------------------------------------------------------------
// The temporary files of the run, where a signal handler finds them.
// ---------------------------------------------------------------------

// The replacements whose temporary files exist, not owned: none is moved
// while open.  More at once than the slots are only left behind by a
// signal.
static std::atomic<const REPLACEMENT *> glb_temporaries[32];

static void temporaries_add(const REPLACEMENT *out)
{
    for (std::atomic<const REPLACEMENT *> &slot : glb_temporaries)
    {
        const REPLACEMENT *none = nullptr;
        if (slot.compare_exchange_strong(none, out))
            return;
    }
}

static void temporaries_drop(const REPLACEMENT *out)
{
    for (std::atomic<const REPLACEMENT *> &slot : glb_temporaries)
    {
        const REPLACEMENT *expected = out;
        if (slot.compare_exchange_strong(expected, nullptr))
            return;
    }
}

// Other threads go on while a signal is handled: once it is, none makes a
// temporary file, and those making one are waited for.
static std::atomic<bool> glb_ending(false);
static std::atomic<int> glb_creating(0);

bool replace_startCreating(const REPLACEMENT *out)
{
    glb_creating++;
    if (glb_ending)
    {
        glb_creating--;
        return false;
    }
    temporaries_add(out);
    return true;
}

void replace_endCreating(const REPLACEMENT *out, bool made)
{
    if (!made)
        temporaries_drop(out);
    glb_creating--;
}

void replace_forgetTemporary(const REPLACEMENT *out)
{
    temporaries_drop(out);
}

// Removes every temporary file, then ends the run as the signal would
// have: the outputs stay as they were before it.  A thread interrupted
// while making one is waited for a tenth of a second at most: it may be
// this very thread, whose file is known already.
static void endOnSignal(int signalnumber)
{
    glb_ending = true;
    for (int waited = 0; glb_creating > 0 && waited < 100; waited++)
        pauseBriefly();
    replace_removeTemporaries();
    signal(signalnumber, SIG_DFL);
    raise(signalnumber);
}

// A signal that the run was started with ignored (nohup, say) stays so.
static void guardSignal(int signalnumber)
{
    if (signal(signalnumber, endOnSignal) == SIG_IGN)
        signal(signalnumber, SIG_IGN);
}

void replace_removeTemporaries()
{
    for (std::atomic<const REPLACEMENT *> &slot : glb_temporaries)
        if (const REPLACEMENT *out = slot.load())
            replace_removeNow(*out);
}

void replace_guardRun()
{
    takeClosedDescriptors();
    replace_umaskBits();
    guardSignal(SIGINT);
    guardSignal(SIGTERM);
#ifdef SIGHUP
    guardSignal(SIGHUP);
#endif
#ifdef SIGPIPE
    guardSignal(SIGPIPE);
#endif
}

bool replace_messagesTold(FILE *stream, FILE *other)
{
    static const char CANNOT_TELL[] = "Unable to write the messages to standard %s.\n";
    if (fflush(stream) == 0 && !ferror(stream))
        return true;
    fprintf(other, CANNOT_TELL, stream == stdout ? "output" : "error");
    fflush(other);
    return false;
}

