// The line reader: the input mapped or read whole.

#include "input.h"

#include "replace.h"

// Where the system maps files (every POSIX system), the input is mapped,
// not read: see mapInput.
#if defined(__unix__) || defined(__APPLE__)
#define LOREWRIGHT_MAP 1
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

const char INPUT_CHANGED[] = "Unable to read %s: it changed while it was read.\n";

#ifdef LOREWRIGHT_MAP
// The message of a run whose mapped input shrank, made when it was
// mapped: the signal handler that tells it may not allocate, and can
// reach nothing but a global.
static std::string glb_lostmessage;

// A page that the mapped file no longer holds (it shrank) cannot be read:
// the read raises SIGBUS, and the run ends here as one whose input
// changed, with only calls that are safe in a signal handler.
static void input_lost(int)
{
    replace_removeTemporaries();
    const ssize_t told = write(STDERR_FILENO, glb_lostmessage.data(), glb_lostmessage.size());
    (void)told;
    _exit(255);
}
#endif

// Maps the whole pages of the opened file read-only, its last part page
// read into a page of its own after them, with the terminator: a file
// that grows cannot move it.  True when it did; mapped, the input costs
// no copy and no fresh pages, which are asked for at once where the
// system allows.  Anything else (a small file, a system without mmap, a
// refusal) is read instead.
static bool mapInput(INPUTFILE &file, FILE *stream, const char *shown)
{
#ifdef LOREWRIGHT_MAP
#ifdef MAP_POPULATE
    const int POPULATE = MAP_POPULATE;
#else
    const int POPULATE = 0;
#endif
    // A file changed after this is told as changed under the mapping.
    struct stat status;
    const int descriptor = fileno(stream);
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || uintmax_t(status.st_size) < page ||
        uintmax_t(status.st_size) > SIZE_MAX / 2)
        return false;
    glb_lostmessage.resize(strlen(INPUT_CHANGED) + strlen(shown));
    glb_lostmessage.resize(size_t(snprintf(&glb_lostmessage[0], glb_lostmessage.size(), INPUT_CHANGED, shown)));
    const size_t size = size_t(status.st_size), whole = size / page * page, tail = size - whole;
    char *text = static_cast<char *>(mmap(nullptr, whole + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    const bool mapped = text != MAP_FAILED && pread(descriptor, text + whole, tail, off_t(whole)) == ssize_t(tail) &&
                        mmap(text, whole, PROT_READ, MAP_PRIVATE | MAP_FIXED | POPULATE, descriptor, 0) != MAP_FAILED;
    if (!mapped && text != MAP_FAILED)
        munmap(text, whole + page);
    if (!mapped)
        return false;
    signal(SIGBUS, input_lost);
    file.text = text;
    file.size = size;
    file.mapped = whole + page;
    file.seconds = status.st_mtime;
#ifdef __APPLE__
    file.nanoseconds = status.st_mtimespec.tv_nsec;
#else
    file.nanoseconds = status.st_mtim.tv_nsec;
#endif
    return true;
#else
    (void)file;
    (void)stream;
    (void)shown;
    return false;
#endif
}

// The file grew, was written over, or another file took its name.  A
// read input is a copy, taken at once.
bool input_unchanged(const INPUTFILE &file, const char *path)
{
#ifdef LOREWRIGHT_MAP
    struct stat now;
    if (!file.mapped)
        return true;
    if (stat(path, &now) != 0 || uintmax_t(now.st_size) != file.size || now.st_mtime != file.seconds)
        return false;
#ifdef __APPLE__
    return now.st_mtimespec.tv_nsec == file.nanoseconds;
#else
    return now.st_mtim.tv_nsec == file.nanoseconds;
#endif
#else
    (void)file;
    (void)path;
    return true;
#endif
}

// Reads the whole opened file, through a buffer that doubles as it fills:
// false when it cannot be read.  Memory refused is std::bad_alloc, as
// everywhere.
static bool readInput(INPUTFILE &file, FILE *stream)
{
    size_t capacity = size_t(1) << 16, have = 0;
    char *text = static_cast<char *>(malloc(capacity + 1));
    while (text && (have += fread(text + have, 1, capacity - have, stream)) == capacity)
    {
        capacity *= 2;   // no further than a size_t can tell
        char *larger = capacity <= SIZE_MAX / 4 ? static_cast<char *>(realloc(text, capacity + 1)) : nullptr;
        if (!larger)
            free(text);
        text = larger;
    }
    const bool readable = !ferror(stream);
    if (!text)
        throw std::bad_alloc();
    if (!readable)
    {
        free(text);
        return false;
    }
    text[have] = 0;
    file.text = text;
    file.size = have;
    return true;
}

bool input_open(INPUTFILE &file, const char *path, const char *shown, bool &regular)
{
    // Opened once, and judged by what was opened: a device or a FIFO could
    // be read for ever, or wait for a writer.  The mapping holds the file.
    FILE *stream = replace_openToRead(path, regular);
    if (!stream && errno == ENOMEM)
        throw std::bad_alloc();
    if (!stream)
        return false;
    bool read = false;
    try
    {
        read = mapInput(file, stream, shown) || readInput(file, stream);
    }
    catch (const std::bad_alloc &)
    {
        fclose(stream);
        throw;
    }
    fclose(stream);
    return read;
}

void input_release(INPUTFILE &file)
{
#ifdef LOREWRIGHT_MAP
    if (file.mapped)
        munmap(file.text, file.mapped);
    else
#endif
        free(file.text);
    file = INPUTFILE();
}

INPUT input_begin(INPUTFILE &file)
{
    const bool marked = file.size >= 3 && memcmp(file.text, "\xEF\xBB\xBF", 3) == 0;
    return INPUT{file.text, file.size, size_t(marked ? 3 : 0), 0, &file.tabless};
}

// Such text starts with its byte-order mark.
bool input_isUtf16(const INPUTFILE &file)
{
    const unsigned char *text = reinterpret_cast<const unsigned char *>(file.text);
    return file.size >= 2 && ((text[0] == 0xFF && text[1] == 0xFE) || (text[0] == 0xFE && text[1] == 0xFF));
}

// Read as lines ended by LF, the whole file would be one line.  A CR that
// only ends the file is a line end like any other.
bool input_endsLinesInCrAlone(const INPUTFILE &file, size_t start)
{
    const char *const text = file.text + start;
    const size_t size = file.size - std::min(start, file.size);
    return size > 1 && !memchr(text, '\n', size) && memchr(text, '\r', size - 1);
}

// Expand every tab of the line to the next multiple of 8 columns, into
// `tabless`, and return the expanded length.  Each byte takes one column,
// so the column is always the length written so far.  The buffer only
// grows, by doubling, so most lines find room in it already.
size_t killtabs(const char *line, size_t length, std::string &tabless)
{
    const char *const end = line + length;
    size_t used = 0;
    for (;;)
    {
        const char *const tab = static_cast<const char *>(memchr(line, '\t', size_t(end - line)));
        const size_t piece = size_t((tab ? tab : end) - line);
        const size_t most = used + piece + 8 + 1;   // the piece, a tab's spaces and a terminator
        if (tabless.size() < most)
            tabless.resize(std::max(2 * tabless.size(), most));
        memcpy(&tabless[used], line, piece);
        used += piece;
        if (!tab)
            break;
        const size_t spaces = 8 - used % 8;
        memset(&tabless[used], ' ', spaces);
        used += spaces;
        line = tab + 1;
    }
    tabless[used] = 0;
    return used;
}
