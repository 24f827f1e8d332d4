// Temporary files: named beside their targets where no one can plant the
// name first, made through no link and known to the signal handler before
// they exist, locked while written, put in place in one step; and those a
// killed run left, removed.

#include "system.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string>

// Creates the temporary file, which must not exist yet, for writing, with
// the permission bits `mode` (or, for -1, those the umask leaves); null
// when it cannot be.  Never through a link.
static FILE *createNew(const REPLACEMENT &out, int mode)
{
    const char *const path = out.temporary.c_str();
#if defined(REPLACE_POSIX)
    const int file = openat(replace_directoryOf(out), path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode < 0 ? 0666 : 0600);
    FILE *stream = file >= 0 && (mode < 0 || fchmod(file, mode_t(mode)) == 0) ? fdopen(file, "wb") : nullptr;
    if (file >= 0 && !stream)
    {
        const int why = errno;
        close(file);
        unlinkat(replace_directoryOf(out), path, 0);
        errno = why;
    }
    return stream;
#elif defined(_WIN32)
    (void)mode;
    const std::wstring wide = replace_wideName(path);
    const int file = _wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    FILE *stream = file >= 0 ? _fdopen(file, "wb") : nullptr;
    if (file >= 0 && !stream)
    {
        const int why = errno;
        _close(file);
        _wunlink(wide.c_str());
        errno = why;
    }
    return stream;
#else
    (void)mode;
    std::error_code unknown;
    return fs::exists(fs::symlink_status(path, unknown)) ? nullptr : replace_openFile(path, "wb");
#endif
}

// The letters of a temporary name's random part: ".NAME.XXXXXX".
static const char TEMPORARY_LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
static const size_t TEMPORARY_LENGTH = 6;

// A temporary file is locked while its run writes it, so that another run
// can tell one that a killed run left (SIGKILL, the power going) from one
// being written.  The lock goes with the file's descriptor.
void replace_lockWhileWritten(FILE *file)
{
#if defined(REPLACE_POSIX)
    flock(fileno(file), LOCK_EX | LOCK_NB);
#else
    (void)file;
#endif
}

// The temporary files beside the target (".NAME.XXXXXX") that a killed
// run left: this user's regular files, not links, that no run holds
// locked, and a minute old, so that one a run has closed and is about to
// put in place is never taken.  Each is removed.
void replace_removeLeftTemporaries(const REPLACEMENT &out)
{
#if defined(REPLACE_POSIX)
    const std::string prefix = "." + out.target + ".";
    // Its own descriptor: a copy would share the place it has read to.
    const int listed = out.directory >= 0 ? openat(out.directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    DIR *directory = listed >= 0 ? fdopendir(listed) : nullptr;
    if (!directory)
    {
        if (listed >= 0)
            close(listed);
        return;
    }
    const time_t now = time(nullptr);
    while (const struct dirent *entry = readdir(directory))
    {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + TEMPORARY_LENGTH || name.compare(0, prefix.size(), prefix) != 0 ||
            name.find_first_not_of(TEMPORARY_LETTERS, prefix.size()) != std::string::npos)
            continue;
        const int file = openat(out.directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat status;
        if (file >= 0 && fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
            now - status.st_mtime > 60 && flock(file, LOCK_EX | LOCK_NB) == 0)
            unlinkat(out.directory, name.c_str(), 0);
        if (file >= 0)
            close(file);
    }
    closedir(directory);
#else
    (void)out;
#endif
}

// Puts the temporary file in the target's place in one step, replacing
// what is there.
bool replace_renameOver(const REPLACEMENT &out)
{
#if defined(REPLACE_POSIX)
    return renameat(replace_directoryOf(out), out.temporary.c_str(), replace_directoryOf(out), out.target.c_str()) == 0;
#elif defined(_WIN32)
    return MoveFileExW(replace_wideName(out.temporary.c_str()).c_str(), replace_wideName(out.target.c_str()).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return rename(out.temporary.c_str(), out.target.c_str()) == 0;
#endif
}

static unsigned long processNumber()
{
#if defined(REPLACE_POSIX)
    return static_cast<unsigned long>(getpid());
#elif defined(_WIN32)
    return static_cast<unsigned long>(_getpid());
#else
    return static_cast<unsigned long>(clock());
#endif
}

// 64 bits from the system's random source, so that no one can plant a
// temporary name ahead of a run; where there is none, a mix of the
// process, the time and a count, which O_EXCL still keeps safe.
static uint64_t randomBits(unsigned attempt)
{
    uint64_t bits = 0;
#if defined(REPLACE_GETRANDOM)
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) == ssize_t(sizeof bits))
        return bits;
#elif defined(REPLACE_ARC4RANDOM)
    arc4random_buf(&bits, sizeof bits);
    return bits;
#elif defined(_WIN32)
    if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&bits), sizeof bits, BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0)
        return bits;
#endif
    if (FILE *source = fopen("/dev/urandom", "rb"))
    {
        const bool read = fread(&bits, sizeof bits, 1, source) == 1;
        fclose(source);
        if (read)
            return bits;
    }
    static std::atomic<unsigned long> made(0);
    return processNumber() * 2654435761ul ^ (made++ * 40503ul + attempt) ^ static_cast<unsigned long>(time(nullptr));
}

// A temporary file is known to the handler before it exists, so that one
// made just before a signal is removed with the rest.
FILE *replace_createTemporary(REPLACEMENT &out, int mode)
{
    if (!replace_startCreating(&out))
        return nullptr;
    FILE *file = createNew(out, mode);
    replace_endCreating(&out, file != nullptr);
    return file;
}

// A name not yet taken beside the target: ".NAME.XXXXXX", in the same
// directory.
std::string replace_temporaryName(const std::string &target, unsigned attempt)
{
    const fs::path path = replace_path(target.c_str());
    uint64_t mix = randomBits(attempt);
    std::string name = "." + replace_name(path.filename()) + ".";
    const size_t letters = sizeof TEMPORARY_LETTERS - 1;
    for (size_t i = 0; i < TEMPORARY_LENGTH; i++, mix /= letters)
        name += TEMPORARY_LETTERS[mix % letters];
    return replace_name(path.parent_path() / replace_path(name.c_str()));
}
