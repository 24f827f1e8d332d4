// What the system layer's files share among themselves, and the calls of
// each system they are written for; not for the programs.
#pragma once

#include "replace.h"

#include <filesystem>
#include <string>

#if defined(__unix__) || defined(__APPLE__)
#define REPLACE_POSIX 1
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#if defined(__linux__) && __has_include(<sys/random.h>)
#define REPLACE_GETRANDOM 1
#include <sys/random.h>
#elif defined(__APPLE__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__)
#define REPLACE_ARC4RANDOM 1
#include <stdlib.h>
#endif
#elif defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#include <bcrypt.h>     // BCryptGenRandom
#include <shellapi.h>   // CommandLineToArgvW
#ifdef _MSC_VER
#pragma comment(lib, "shell32")
#pragma comment(lib, "bcrypt")
#endif
#endif


namespace fs = std::filesystem;

#ifdef _WIN32
// Names are UTF-8 inside the programs.  Windows is handed them as UTF-16,
// through its wide calls, so that the file opened is the one named, in
// any script; `into` holds up to `room` characters and its end.  False
// for a name that does not fit or is not UTF-8.  Safe in a signal handler.
bool replace_widen(const char *name, wchar_t *into, int room);
// The same, as a string: empty for a name that is not UTF-8.
std::wstring replace_wideName(const char *name);
#endif

// The permission bits the umask takes from a new file (0 where there is
// none), read while the run has one thread.
int replace_umaskBits();

#if defined(REPLACE_POSIX)
// Where a REPLACEMENT's names stand: its directory, opened once, or the
// current one, where they are paths.
static inline int replace_directoryOf(const REPLACEMENT &out)
{
    return out.directory >= 0 ? out.directory : AT_FDCWD;
}
#endif

// The run's temporary files, as the signal handler knows them.  A file
// is known before it is made: replace_startCreating is false, and it is
// not to be made, once a signal is handled; replace_endCreating tells
// whether it was.  replace_forgetTemporary once it is gone or in place.
bool replace_startCreating(const REPLACEMENT *out);
void replace_endCreating(const REPLACEMENT *out, bool made);
void replace_forgetTemporary(const REPLACEMENT *out);
// Removes the temporary file; safe in a signal handler.
void replace_removeNow(const REPLACEMENT &out);

// The signals that end a run, held back for a moment and then taken.
#if defined(REPLACE_POSIX)
typedef sigset_t REPLACE_HELD;
#else
typedef int REPLACE_HELD;
#endif
REPLACE_HELD replace_holdSignals();
void replace_releaseSignals(const REPLACE_HELD &before);

#if defined(REPLACE_POSIX)
// A stream on `descriptor`, opened without waiting (O_NONBLOCK) and now
// read or written as any file is; null (the descriptor still open) where
// it cannot be.
FILE *replace_blockingStream(int descriptor, const char *mode);
#endif

// What stands at a name, through links: a missing name counts as free,
// and so does one that cannot be looked at (its open is then refused).
fs::file_type replace_typeAt(const char *name);
// A type an output can take: a regular file, nothing yet, or a device.
bool replace_canTakeType(fs::file_type type);

// A temporary file's name beside `target`: ".NAME.XXXXXX", its letters
// random (`attempt` counts the tries where there is no random source).
std::string replace_temporaryName(const std::string &target, unsigned attempt);
// The temporary file made, for writing, with the permission bits `mode`
// (or, for -1, those the umask leaves); null where it cannot be, or a
// signal came.  Never through a link.
FILE *replace_createTemporary(REPLACEMENT &out, int mode);
// Locked while its run writes it, so that another run tells it from one
// a killed run left.
void replace_lockWhileWritten(FILE *file);
// Removes the temporaries beside the target that a killed run left.
void replace_removeLeftTemporaries(const REPLACEMENT &out);
// The temporary file put in the target's place in one step.
bool replace_renameOver(const REPLACEMENT &out);
