// What stands at a name: an input opened and judged by what was opened,
// two names of one file, a place an output can take.

#include "system.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>

// Gives callers one answer on POSIX, Windows and plain C for questions each system asks
// differently. Opening for reading hands back a stream or null plus a flag, and the caller tells
// the message. A status query that fails counts as nothing there, and the test for an output's
// place builds on that. Sizes and seeks use the widest offset each platform's calls take, and
// report failure as -1 or false.
const char REPLACE_NOT_A_FILE_TO_READ[] = "Unable to open %s for reading: it is not a regular file.\n";

fs::file_type replace_typeAt(const char *name)
{
    std::error_code unknown;
    const fs::file_type type = fs::status(replace_path(name), unknown).type();
    return unknown ? fs::file_type::not_found : type;
}

#if defined(REPLACE_POSIX)
FILE *replace_blockingStream(int descriptor, const char *mode)
{
    // The flag is cleared before the descriptor becomes a stream, so later reads and writes wait
    // as usual. When this gives null the descriptor is still open, and closing it is up to the
    // caller.
    const int flags = fcntl(descriptor, F_GETFL);
    return flags != -1 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(descriptor, mode) : nullptr;
}
#endif

FILE *replace_openToRead(const char *name, bool &regular)
{
    regular = true;
#if defined(REPLACE_POSIX)
    // Not waiting for a FIFO's writer: what was opened is judged first.
    const int file = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status;
    if (file < 0)
        return nullptr;
    // Asks about the descriptor already held, so the name cannot come to mean another file between
    // check and use.
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode))
    {
        regular = false;
        close(file);
        return nullptr;
    }
    FILE *stream = replace_blockingStream(file, "rb");
    if (!stream)
    {
        // close may change errno, which still has to say why no stream was made.
        const int why = errno;
        close(file);
        errno = why;
    }
    return stream;
#elif defined(_WIN32)
    FILE *stream = replace_openFile(name, "rb");
    if (!stream)
    {
        // Windows opens no directory: what stood there only chooses the
        // message, as nothing was opened.
        const int why = errno;
        const fs::file_type type = replace_typeAt(name);
        regular = type == fs::file_type::regular || type == fs::file_type::not_found;
        errno = why;
        return nullptr;
    }
    struct _stat64 status;
    if (stream && (_fstat64(_fileno(stream), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG))
    {
        regular = false;
        fclose(stream);
        return nullptr;
    }
    return stream;
#else
    return replace_openFile(name, "rb");
#endif
}

bool replace_sameFile(const char *first, const char *second)
{
    std::error_code unknown, unknownsecond;
    // Compares the files themselves, so links and different spellings match. This fails where a
    // file is missing, and the resolved paths are compared instead.
    if (fs::equivalent(replace_path(first), replace_path(second), unknown))
        return true;
    // Made whole first: the part of a relative name that is not there yet
    // would stay relative.
    const fs::path a = fs::weakly_canonical(fs::absolute(replace_path(first), unknown), unknown);
    const fs::path b = fs::weakly_canonical(fs::absolute(replace_path(second), unknownsecond), unknownsecond);
    return !unknown && !unknownsecond && a == b;
}

bool replace_canTakeType(fs::file_type type)
{
    return type == fs::file_type::regular || type == fs::file_type::not_found || type == fs::file_type::character;
}

bool replace_canTake(const char *name)
{
    return replace_canTakeType(replace_typeAt(name));
}

int64_t replace_sizeOf(FILE *file)
{
#if defined(REPLACE_POSIX)
    const off_t end = fseeko(file, 0, SEEK_END) == 0 ? ftello(file) : -1;
    // Measuring ends with the stream back at its start; one that cannot seek gives -1.
    return end >= 0 && fseeko(file, 0, SEEK_SET) == 0 ? int64_t(end) : -1;
#elif defined(_WIN32)
    const int64_t end = _fseeki64(file, 0, SEEK_END) == 0 ? _ftelli64(file) : -1;
    return end >= 0 && _fseeki64(file, 0, SEEK_SET) == 0 ? int64_t(end) : -1;
#else
    const long end = fseek(file, 0, SEEK_END) == 0 ? ftell(file) : -1;
    return end >= 0 && fseek(file, 0, SEEK_SET) == 0 ? int64_t(end) : -1;
#endif
}

bool replace_seek(FILE *file, uint64_t offset)
{
#if defined(REPLACE_POSIX)
    // Where off_t has 32 bits, 5000000000 would come back from the cast as 705032704, so it is
    // refused before seeking to the wrong place.
    return offset <= uint64_t(INT64_MAX) && off_t(offset) >= 0 && uint64_t(off_t(offset)) == offset &&
           fseeko(file, off_t(offset), SEEK_SET) == 0;
#elif defined(_WIN32)
    return offset <= uint64_t(INT64_MAX) && _fseeki64(file, static_cast<int64_t>(offset), SEEK_SET) == 0;
#else
    return offset <= uint64_t(LONG_MAX) && fseek(file, long(offset), SEEK_SET) == 0;
#endif
}
