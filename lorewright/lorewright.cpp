// lorewright: compiles a plain-text encyclopedia into constant C++ tables.
//
//     lorewright encyclopedia.txt
//
// writes encyclopedia.h and encyclopedia.cpp beside its input.  The game
// compiles them in and so carries its encyclopedia without a loader.

// Where the system maps files (every POSIX system), the input is mapped,
// not read: see input_map.
#if defined(__unix__) || defined(__APPLE__)
#define LOREWRIGHT_MAP 1
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Lines and literals are scanned 16 or 32 bytes at a time where the target
// has SSE2 (every x86-64); elsewhere, or built with LOREWRIGHT_PLAIN_SCAN,
// the C library scans them.  Both give the same bytes.
#if !defined(LOREWRIGHT_PLAIN_SCAN) && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define LOREWRIGHT_SSE2 1
#include <emmintrin.h>
#ifdef _MSC_VER
#include <intrin.h>
#endif
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "replace.h"

#ifdef LOREWRIGHT_SSE2
// The index of the lowest set bit of a mask that has one.
static inline unsigned firstSet(unsigned mask)
{
#ifdef _MSC_VER
    unsigned long index;
    _BitScanForward(&index, mask);
    return unsigned(index);
#else
    return unsigned(__builtin_ctz(mask));
#endif
}
#endif

// ---------------------------------------------------------------------
// Where the model lives.  The input is mapped, or read whole into one
// buffer, and is only read from then on: an entry keeps where its body
// lies in it, and its texts are read again from there as they are
// written.  What is made anew (keys, names, book names) comes from large
// blocks.  All of it lives until the program exits.
// ---------------------------------------------------------------------

struct STORE
{
    char  *input;       // the whole input and a terminator after it, only read
    size_t inputsize;
    size_t mapped;      // the length of the input's mapping; 0 when it was read into a buffer
    std::vector<char *> blocks;
    char  *free;        // the unused rest of the newest block
    size_t left;
};

static STORE glb_store;
// Texts and output go through blocks of a megabyte, which a run allocates
// a few times at most.  The fuzz harness runs the program thousands of
// times a second and asks for small ones, so that it pays for no fresh
// pages.
#ifndef LOREWRIGHT_BLOCK_BYTES
#define LOREWRIGHT_BLOCK_BYTES (1 << 20)
#endif
static const size_t STORE_BLOCK = LOREWRIGHT_BLOCK_BYTES;

static void *store_allocate(size_t bytes)
{
    const size_t align = alignof(std::max_align_t);
    bytes = (bytes + align - 1) / align * align;
    if (bytes > glb_store.left)
    {
        size_t size = bytes > STORE_BLOCK ? bytes : STORE_BLOCK;
        glb_store.blocks.push_back(nullptr);   // its place first, so that no block is ever lost
        char *block = static_cast<char *>(malloc(size));
        if (!block)
            throw std::bad_alloc();   // told as every refused allocation is
        glb_store.blocks.back() = block;
        glb_store.free = block;
        glb_store.left = size;
    }
    void *taken = glb_store.free;
    glb_store.free += bytes;
    glb_store.left -= bytes;
    return taken;
}

static const char *store_copy(const char *text, size_t length)
{
    if (length == 0)
        return "";
    char *copy = static_cast<char *>(store_allocate(length + 1));
    memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

// The program leaves the model to its exit; the fuzz build, which runs it
// again and again in one process, releases it (lorewright_reset).
#ifdef LOREWRIGHT_FUZZ
static void store_release()
{
    for (char *block : glb_store.blocks)
        free(block);
#ifdef LOREWRIGHT_MAP
    if (glb_store.mapped)
        munmap(glb_store.input, glb_store.mapped);
    else
#endif
        free(glb_store.input);
    glb_store = STORE();
}
#endif

// ---------------------------------------------------------------------
// Line reader: hands out the source one line at a time, as where it lies
// and how long it is, tabs expanded.  After the last line it hands out
// one empty line, and reading is over.
// ---------------------------------------------------------------------

// A line as read: up to its first NUL, without its line end (a CR before
// it too), in the input or, with its tabs expanded, in tabless_input.
struct TEXT
{
    const char *text;
    size_t length;
};

struct INPUT
{
    size_t next;     // where the next line begins in glb_store.input; past the end once reading is over
    size_t number;   // the number of the line last read, from 1
};

static const size_t READING_OVER = ~size_t(0);
static std::string tabless_input;   // the line last read, tabs expanded, when it had tabs

static const char CHANGED[] = "Unable to read %s: it changed while it was read.\n";

#ifdef LOREWRIGHT_MAP
static struct stat glb_mappedstatus;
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

// Maps the whole pages of a regular file read-only, its last part page
// read into a page of its own after them, with the terminator: a file
// that grows cannot move it.  True when it did; mapped, the input costs
// no copy and no fresh pages, which are asked for at once where the
// system allows.  Anything else (a pipe, a small file, a system without
// mmap, a refusal) is read instead.
static bool input_map(const char *path)
{
#ifdef LOREWRIGHT_MAP
#ifdef MAP_POPULATE
    const int POPULATE = MAP_POPULATE;
#else
    const int POPULATE = 0;
#endif
    // Asked before it is opened, as a pipe opened twice would lose its
    // writer.  A file changed after this is told as changed under the
    // mapping.
    struct stat &status = glb_mappedstatus;
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    if (stat(path, &status) != 0 || !S_ISREG(status.st_mode) || uintmax_t(status.st_size) < page ||
        uintmax_t(status.st_size) > SIZE_MAX / 2)
        return false;
    // The handler's message is made now: it may not allocate.
    glb_lostmessage.resize(strlen(CHANGED) + strlen(path));
    glb_lostmessage.resize(size_t(snprintf(&glb_lostmessage[0], glb_lostmessage.size(), CHANGED, path)));
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    const size_t size = size_t(status.st_size), whole = size / page * page, tail = size - whole;
    char *text = static_cast<char *>(mmap(nullptr, whole + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    const bool mapped = file >= 0 && text != MAP_FAILED && pread(file, text + whole, tail, off_t(whole)) == ssize_t(tail) &&
                        mmap(text, whole, PROT_READ, MAP_PRIVATE | MAP_FIXED | POPULATE, file, 0) != MAP_FAILED;
    if (file >= 0)
        close(file);   // the mapping holds the file
    if (!mapped && text != MAP_FAILED)
        munmap(text, whole + page);
    if (!mapped)
        return false;
    signal(SIGBUS, input_lost);
    glb_store.input = text;
    glb_store.inputsize = size;
    glb_store.mapped = whole + page;
    return true;
#else
    (void)path;
    return false;
#endif
}

// False when the mapped input changed after it was mapped (it grew, was
// written over, or another file took its name): what was made from it may
// mix two versions, or be older than the file.  A read input is a copy,
// taken at once.
static bool input_unchanged(const char *path)
{
#ifdef LOREWRIGHT_MAP
    struct stat now;
    const struct stat &then = glb_mappedstatus;
    if (!glb_store.mapped)
        return true;
    if (stat(path, &now) != 0 || now.st_size != then.st_size || now.st_mtime != then.st_mtime)
        return false;
#ifdef __APPLE__
    return now.st_mtimespec.tv_nsec == then.st_mtimespec.tv_nsec;
#else
    return now.st_mtim.tv_nsec == then.st_mtim.tv_nsec;
#endif
#else
    (void)path;
    return true;
#endif
}

// Reads the whole file into glb_store.input, through a buffer that
// doubles as it fills (a pipe tells no size): false when it cannot be
// opened or read (a directory, say).  Memory refused, for the buffer or
// for the open itself, is std::bad_alloc, as everywhere.
static bool input_read(const char *path)
{
    FILE *file = replace_openFile(path, "rb");
    if (!file && errno == ENOMEM)
        throw std::bad_alloc();
    if (!file)
        return false;
    size_t capacity = size_t(1) << 16, have = 0;
    char *text = static_cast<char *>(malloc(capacity + 1));
    while (text && (have += fread(text + have, 1, capacity - have, file)) == capacity)
    {
        capacity *= 2;   // no further than a size_t can tell
        char *larger = capacity <= SIZE_MAX / 4 ? static_cast<char *>(realloc(text, capacity + 1)) : nullptr;
        if (!larger)
            free(text);
        text = larger;
    }
    const bool readable = !ferror(file);
    fclose(file);
    if (!text)
        throw std::bad_alloc();
    if (!readable)
    {
        free(text);
        return false;
    }
    text[have] = 0;
    glb_store.input = text;
    glb_store.inputsize = have;
    return true;
}

// The whole input, mapped or read, before any output is touched: false
// when it cannot be read.
static bool input_open(INPUT &in, const char *path)
{
    in = INPUT();
    if (!input_map(path) && !input_read(path))
        return false;
    // A UTF-8 byte-order mark, which some editors save unseen, opens no
    // line: the first line begins after it.
    if (glb_store.inputsize >= 3 && memcmp(glb_store.input, "\xEF\xBB\xBF", 3) == 0)
        in.next = 3;
    return true;
}

// True for text saved as UTF-16, which starts with its byte-order mark:
// read as bytes, every line of it would be malformed.
static bool input_isUtf16()
{
    const unsigned char *text = reinterpret_cast<const unsigned char *>(glb_store.input);
    return glb_store.inputsize >= 2 && ((text[0] == 0xFF && text[1] == 0xFE) || (text[0] == 0xFE && text[1] == 0xFF));
}

// True for text whose lines end in CR alone (old Mac OS): read as lines
// ended by LF, the whole file would be one line.  A CR that only ends the
// file is a line end like any other.
static bool input_endsLinesInCrAlone(size_t start)
{
    const char *const text = glb_store.input + start;
    const size_t size = glb_store.inputsize - std::min(start, glb_store.inputsize);
    return size > 1 && !memchr(text, '\n', size) && memchr(text, '\r', size - 1);
}

// Expand every tab of the line to the next multiple of 8 columns, into
// `tabless`, and return the expanded length.  Each byte takes one column,
// so the column is always the length written so far.  The buffer only
// grows, by doubling, so most lines find room in it already.
static size_t killtabs(const char *line, size_t length, std::string &tabless)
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

// The length of the line at `line`, up to its line feed or the end of the
// `rest` bytes; `unusual` tells whether a tab or a NUL lies in it.
static inline size_t scanLine(const char *line, size_t rest, bool &unusual)
{
    size_t at = 0;
    unusual = false;
#ifdef LOREWRIGHT_SSE2
    // One pass finds all three, 16 bytes at a time (lines are short: a
    // larger block costs more than it saves); the last few bytes of the
    // input go to the C library.
    const __m128i feed = _mm_set1_epi8('\n'), tab = _mm_set1_epi8('\t'), nul = _mm_setzero_si128();
    unsigned seen = 0;
    for (; at + 16 <= rest; at += 16)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(line + at));
        const unsigned feeds = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feed)));
        const unsigned others = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, tab), _mm_cmpeq_epi8(bytes, nul))));
        if (feeds)
        {
            const unsigned before = (feeds & (0u - feeds)) - 1;   // the bits below the first line feed
            unusual = (seen | (others & before)) != 0;
            return at + firstSet(feeds);
        }
        seen |= others;
    }
    unusual = seen != 0;
#endif
    const char *lineend = static_cast<const char *>(memchr(line + at, '\n', rest - at));
    const size_t length = lineend ? size_t(lineend - line) : rest;
    unusual = unusual || memchr(line + at, '\t', length - at) || memchr(line + at, 0, length - at);
    return length;
}

// Inline, as what runs once a line is: a call would cost as much as the
// scan of a short line.
static inline TEXT input_getline(INPUT &in)
{
    if (in.next >= glb_store.inputsize)
    {
        // The one empty read after the last line: reading is over.
        in.next = READING_OVER;
        return TEXT{"", 0};
    }
    const char *line = glb_store.input + in.next;
    bool unusual;
    size_t length = scanLine(line, glb_store.inputsize - in.next, unusual);
    in.next += length + 1;
    in.number++;
    // A CR LF line end, or a CR that ends the file, is a line end too.
    if (length > 0 && line[length - 1] == '\r')
        length--;
    if (unusual)
    {
        // A NUL ends the line early; tabs are expanded.
        const char *nul = static_cast<const char *>(memchr(line, 0, length));
        length = nul ? size_t(nul - line) : length;
        if (memchr(line, '\t', length))
        {
            length = killtabs(line, length, tabless_input);
            line = tabless_input.data();
        }
    }
    return TEXT{line, length};
}

static bool input_waiting(const INPUT &in)
{
    return in.next != READING_OVER;
}

// ---------------------------------------------------------------------
// Output: a file written through one large buffer of its own, so that
// writing the tables is copying bytes; a failed write is remembered and
// told when the file is closed.  It is written under a temporary name
// beside its target and put in place only when whole, so an interrupted
// or failed run leaves the last good output as it was.
// ---------------------------------------------------------------------

// MSVC takes at most 16,380 bytes in one string literal: a longer body is
// written as adjacent literals, "...""...", each piece of at most
// LITERAL_PIECE bytes of its own (escapes as written).  The open piece
// stays in the buffer until it is cut or closed.
static const size_t LITERAL_PIECE = 16000;
static const size_t NO_LITERAL = ~size_t(0);

// The file itself is a REPLACEMENT: compared with its target while the
// bytes match, so that an output that comes out the same is never written
// and keeps its time.
struct OUTPUT
{
    REPLACEMENT file;
    char       *buffer = nullptr;
    size_t      used = 0;
    size_t      piece = NO_LITERAL;   // where in the buffer the open string literal's last piece begins
    uint64_t    put = 0;              // bytes put out of the buffer so far
    uint64_t    cuts = 0;             // the "" between pieces of literals, each 2 bytes
    uint64_t    escapes = 0;          // the backslashes of escapes, each a byte more than its text
};

// How many bytes have been written to `out`, the buffer's included.
static uint64_t output_position(const OUTPUT &out)
{
    return out.put + out.used;
}

// A quarter block: writes this large cost no more than larger ones, and
// the two buffers weigh little beside the input.  It holds an open
// literal's piece and room to spare.
static const size_t OUTPUT_BUFFER = LOREWRIGHT_BLOCK_BYTES / 4 > 4 * LITERAL_PIECE ? LOREWRIGHT_BLOCK_BYTES / 4
                                                                                  : 4 * LITERAL_PIECE;

// How an open ended, as the run tells it; memory refused is
// std::bad_alloc, as everywhere.
static REPLACE_OPENED output_open(OUTPUT &out, const char *name)
{
    out.used = 0;
    out.piece = NO_LITERAL;
    out.put = out.cuts = out.escapes = 0;
    out.buffer = new char[OUTPUT_BUFFER];   // the buffer is ours
    const REPLACE_OPENED opened = replace_open(out.file, name);
    if (opened == REPLACE_NO_MEMORY)
        throw std::bad_alloc();
    if (opened == REPLACE_OPEN)
        setvbuf(out.file.file, nullptr, _IONBF, 0);   // the buffer above is the only one
    return opened;
}

// Every byte of an output goes through here.
static void output_put(OUTPUT &out, const char *text, size_t length)
{
    out.put += length;
    replace_write(out.file, text, length);
}

// Where the first piece of a literal body of more than LITERAL_PIECE bytes
// ends: moved back off the continuation bytes of a UTF-8 sequence (three
// at most), then on past the byte that a backslash escapes, so that
// neither is split.  Every backslash of a body begins an escape of two
// bytes, so an odd run of them before the end is one cut in two.
static size_t pieceEnd(const char *body)
{
    size_t end = LITERAL_PIECE;
    for (int back = 0; back < 3 && (static_cast<unsigned char>(body[end]) & 0xC0) == 0x80; back++)
        end--;
    size_t backslashes = 0;
    while (backslashes < end && body[end - 1 - backslashes] == '\\')
        backslashes++;
    return end + backslashes % 2;
}

// Each whole piece of the open literal put out and closed, the next one
// opened ("" between them), until the last piece is short enough to end
// the literal.
static void output_cutLiteral(OUTPUT &out)
{
    while (out.piece != NO_LITERAL && out.used - out.piece > LITERAL_PIECE)
    {
        const size_t end = out.piece + pieceEnd(out.buffer + out.piece);
        output_put(out, out.buffer, end);
        output_put(out, "\"\"", 2);
        out.cuts++;
        memmove(out.buffer, out.buffer + end, out.used - end);
        out.used -= end;
        out.piece = 0;
    }
}

// The buffer put out, but for an open literal's last piece, which stays
// at its front.
static void output_flush(OUTPUT &out)
{
    if (out.piece == NO_LITERAL)
    {
        output_put(out, out.buffer, out.used);
        out.used = 0;
        return;
    }
    output_cutLiteral(out);
    output_put(out, out.buffer, out.piece);
    memmove(out.buffer, out.buffer + out.piece, out.used - out.piece);
    out.used -= out.piece;
    out.piece = 0;
}

// A text that does not fit in the buffer's rest: the buffer goes first,
// and a text larger than the buffer goes straight to the file, or, inside
// a literal, through the buffer a part at a time, to be cut.
static void output_writePastBuffer(OUTPUT &out, const char *text, size_t length)
{
    output_flush(out);
    while (length > OUTPUT_BUFFER - out.used)
    {
        if (out.piece == NO_LITERAL)
        {
            output_put(out, text, length);
            return;
        }
        const size_t room = OUTPUT_BUFFER - out.used;
        memcpy(out.buffer + out.used, text, room);
        out.used += room;
        text += room;
        length -= room;
        output_flush(out);
    }
    memcpy(out.buffer + out.used, text, length);
    out.used += length;
}



// Kept small enough to be inlined: most writes are a few bytes.
static inline void output_write(OUTPUT &out, const char *text, size_t length)
{
    if (length > OUTPUT_BUFFER - out.used)
    {
        output_writePastBuffer(out, text, length);
        return;
    }
    memcpy(out.buffer + out.used, text, length);
    out.used += length;
}

static void output_text(OUTPUT &out, const char *text)
{
    output_write(out, text, strlen(text));
}

// A string literal begun after its opening quote, and ended with the
// closing one, its body cut where it is long.
static void output_openLiteral(OUTPUT &out)
{
    out.piece = out.used;
}

static void output_closeLiteral(OUTPUT &out)
{
    output_cutLiteral(out);
    out.piece = NO_LITERAL;
    output_write(out, "\"", 1);
}

static void output_spaces(OUTPUT &out, size_t count)
{
    for (; count > 8; count -= 8)
        output_write(out, "        ", 8);
    output_write(out, "        ", count);
}

static void output_number(OUTPUT &out, size_t number)
{
    char digits[24];
    char *first = digits + sizeof digits;
    do
        *--first = char('0' + number % 10);
    while (number /= 10);
    output_write(out, first, size_t(digits + sizeof digits - first));
}

// A table's text, written as its pieces in order: literal texts, whose
// lengths are known where they are written, C strings and counts.
template <size_t N>
static inline void output_piece(OUTPUT &out, const char (&text)[N])
{
    output_write(out, text, N - 1);
}

template <typename STRING, typename = std::enable_if_t<std::is_same_v<STRING, const char *>>>
static inline void output_piece(OUTPUT &out, STRING text)
{
    output_text(out, text);
}

static inline void output_piece(OUTPUT &out, size_t number)
{
    output_number(out, number);
}

template <typename... PIECES>
static void output_pieces(OUTPUT &out, const PIECES &...pieces)
{
    (output_piece(out, pieces), ...);
}

// Gives up an output: its temporary file is removed, its target untouched.
static void output_discard(OUTPUT &out)
{
    replace_discard(out.file);
    delete[] out.buffer;
    out.buffer = nullptr;
}

// True when everything written reached the file; nothing is in place
// yet, and a file not written whole is removed.
static bool output_close(OUTPUT &out)
{
    if (!out.file.file)
        return false;
    output_flush(out);
    delete[] out.buffer;
    out.buffer = nullptr;
    return replace_close(out.file);
}

// ---------------------------------------------------------------------
// Encyclopedia model: books of entries, in source order.  An entry keeps
// where its body lies in the input; its lines and paragraphs are made
// from it as they are written.
// ---------------------------------------------------------------------

struct ENTRY
{
    ENTRY      *next;
    const char *key;
    TEXT        name;
    size_t      body;      // where its first body line begins in the input
    size_t      bodyend;   // where the line after its body begins (READING_OVER: the body runs to the end)
    size_t      line;      // the number of its title line

    ENTRY(const char *entrykey, const TEXT &entryname, size_t start, size_t number)
        : next(nullptr), key(entrykey), name(entryname), body(start), bodyend(start), line(number)
    {
    }
    void save(OUTPUT &source, OUTPUT &header) const;
};

struct BOOK
{
    ENTRY      *entries;
    const char *name;
    BOOK       *next;

    explicit BOOK(const char *bookname);
    static BOOK *getBook(const char *name);
    void appendEntry(ENTRY *entry);
    void save(OUTPUT &source, OUTPUT &header) const;

  private:
    ENTRY *lastEntry;
};

// All books, in the order their names first appear.  The model lives until
// the program exits.
static BOOK *glb_booklist = nullptr;
static BOOK *glb_lastbook = nullptr;
static BOOK *glb_lastfound = nullptr;   // consecutive entries mostly share a book
// Finds a book by name without walking the list, so many books stay cheap.
static std::unordered_map<std::string, BOOK *> glb_bookindex;

#ifdef LOREWRIGHT_FUZZ
static void model_forget()
{
    glb_booklist = glb_lastbook = glb_lastfound = nullptr;
    glb_bookindex.clear();
}
#endif

// Nodes come from the store; none is ever freed on its own.
template <typename T, typename... ARGUMENTS>
static T *store_new(ARGUMENTS... arguments)
{
    return new (store_allocate(sizeof(T))) T(arguments...);
}

BOOK::BOOK(const char *bookname) : entries(nullptr), name(bookname), next(nullptr), lastEntry(nullptr) {}

BOOK *BOOK::getBook(const char *name)
{
    if (glb_lastfound && strcmp(glb_lastfound->name, name) == 0)
        return glb_lastfound;
    auto found = glb_bookindex.find(name);
    if (found != glb_bookindex.end())
        return glb_lastfound = found->second;
    BOOK *book = store_new<BOOK>(store_copy(name, strlen(name)));
    if (glb_lastbook)
        glb_lastbook->next = book;
    else
        glb_booklist = book;
    glb_lastbook = book;
    glb_bookindex.emplace(name, book);
    return glb_lastfound = book;
}

void BOOK::appendEntry(ENTRY *entry)
{
    if (lastEntry)
        lastEntry->next = entry;
    else
        entries = entry;
    lastEntry = entry;
}

// ---------------------------------------------------------------------
// Source parser: comments, blank lines, title lines and their bodies.
// ---------------------------------------------------------------------

// What a title line "BOOK::KEY - Display name" names.
struct TITLE
{
    std::string book;
    std::string key;
    TEXT name;           // in the line itself
    TEXT rest;           // what follows "::", in the line itself
    bool named;          // the rest holds " - "
    bool keyCutInWord;   // the key ends at a hyphen with no space before it
    size_t control;      // the column of the first control byte in the book name or key, or 0
};

// Nothing but spaces.  Most lines end in something else, which tells at
// once.
static bool isBlank(const TEXT &line)
{
    if (line.length > 0 && line.text[line.length - 1] != ' ')
        return false;
    size_t at = 0;
    while (at < line.length && line.text[at] == ' ')
        at++;
    return at == line.length;
}

// Four spaces first: a body line.
static bool isIndented(const TEXT &line)
{
    return line.length >= 4 && memcmp(line.text, "    ", 4) == 0;
}

static void trimSpaces(std::string &text)
{
    const size_t last = text.find_last_not_of(' ');
    text.erase(last == std::string::npos ? 0 : last + 1);
    text.erase(0, text.find_first_not_of(' '));
}

// A control byte (0x00-0x1F, 0x7F; tabs are spaces by now) ends no line
// for the reader, but a compiler may take a CR as a line end: in a name
// written as code it would start a line of the attacker's choosing.
static bool isControl(char byte)
{
    const unsigned char c = static_cast<unsigned char>(byte);
    return c < 0x20 || c == 0x7F;
}

// The column of the first control byte in the book name (the text before
// the first ":") or in the key's part after "::" (`keyrest` bytes), or 0.
static size_t controlColumn(std::string_view text, size_t pair, size_t keyrest)
{
    // Most title lines are ASCII text: a pass 16 bytes at a time tells
    // there is nothing to look for (it stops at any byte from 0x7F too).
    const size_t end = std::min(pair + 2 + keyrest, text.size());
    size_t at = 0;
    unsigned outside = 0;
#ifdef LOREWRIGHT_SSE2
    const __m128i space = _mm_set1_epi8(0x20), del = _mm_set1_epi8(0x7F);
    for (; at + 16 <= end; at += 16)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.data() + at));
        outside |= unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(bytes, space), _mm_cmpeq_epi8(bytes, del))));
    }
#endif
    for (; at < end; at++)
        outside |= static_cast<unsigned char>(static_cast<unsigned char>(text[at]) - 0x20) >= 0x5F;
    if (!outside)
        return 0;
    const size_t bookend = text.find(':');
    for (size_t at = 0; at < bookend; at++)
        if (isControl(text[at]))
            return at + 1;
    for (size_t at = pair + 2; at < pair + 2 + keyrest && at < text.size(); at++)
        if (isControl(text[at]))
            return at + 1;
    return 0;
}

// False for a malformed line: no "::", or nothing but a hyphen after it.
static bool parseTitleLine(const TEXT &line, TITLE &title)
{
    const std::string_view text(line.text, line.length);
    const size_t pair = text.find("::");
    if (pair == std::string_view::npos)
        return false;
    const std::string_view rest = text.substr(pair + 2);
    if (!rest.empty() && rest[0] == '-')
        return false;

    title.book.assign(text.substr(0, text.find(':')));
    // The key drops the " - Display name": it ends one character before
    // its first hyphen (a hyphen in the book name counts too).
    title.key.assign(title.book).append(1, '_').append(rest);   // in the same buffer entry after entry
    title.keyCutInWord = false;
    if (title.key[0] != '-')
    {
        size_t hyphen = title.key.find('-');
        if (hyphen != std::string::npos)
        {
            title.keyCutInWord = title.key[hyphen - 1] != ' ';
            title.key.erase(hyphen - 1);
        }
    }
    title.control = controlColumn(text, pair, title.key.size() - std::min(title.key.size(), title.book.size() + 1));
    // Spaces around either (a column-aligned title, a space before the
    // line's end) are no part of a name.
    trimSpaces(title.book);
    trimSpaces(title.key);
    const size_t dash = rest.find(" - ");
    title.named = dash != std::string_view::npos;
    title.name = title.named ? TEXT{rest.data() + dash + 3, rest.size() - dash - 3} : TEXT{"", 0};
    title.rest = TEXT{rest.data(), rest.size()};
    return true;
}

// Passes over the lines from the line start `next` on that open with four
// spaces or a tab, body lines whatever follows, and returns where the
// first other line starts (past the end after the last line); `number`
// counts the lines passed.  Only their line feeds are looked for, 16 bytes at a time
// and several lines to a block where the target has SSE2.
static size_t skipIndentedLines(size_t next, size_t &number)
{
    const char *const input = glb_store.input;
    const size_t size = glb_store.inputsize;
    auto indented = [&](size_t at) { return at < size && (input[at] == '\t' || (size - at >= 4 && memcmp(input + at, "    ", 4) == 0)); };
    if (!indented(next))
        return next;
    size_t scan = next + 1;   // every byte before it has been looked at
#ifdef LOREWRIGHT_SSE2
    for (; scan + 16 <= size; scan += 16)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(input + scan));
        for (unsigned feeds = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')))); feeds; feeds &= feeds - 1)
        {
            next = scan + firstSet(feeds) + 1;
            number++;
            if (!indented(next))
                return next;
        }
    }
#endif
    for (;;)
    {
        const char *const feed = static_cast<const char *>(memchr(input + scan, '\n', size - scan));
        next = feed ? size_t(feed - input) + 1 : size + 1;
        number++;
        if (!indented(next))
            return next;
        scan = next + 1;
    }
}

// Every line of the entry's body, up to the first line that is not part
// of it: that line is read again, as a line outside it.  The body is read
// whole when it is written.
static void parseBody(INPUT &in, ENTRY &entry)
{
    while (input_waiting(in))
    {
        in.next = skipIndentedLines(in.next, in.number);
        const INPUT before = in;
        const TEXT line = input_getline(in);
        if (!isBlank(line) && !isIndented(line))
        {
            in = before;
            break;
        }
    }
    entry.bodyend = in.next;
}

// With --source, problems are told as NAME:LINE: lines that an editor or
// CI jumps to, and the names that would not compile, the bytes that are
// not text and the title lines that lose text are told too.  They are
// gathered and told in input order, a line's own in the order made.
static const char *glb_sourcename = nullptr;

struct REPORT
{
    size_t line;
    std::string text;
};
static std::vector<REPORT> glb_reports;

// Who first made a generated name, to tell another title line that makes
// it again.
struct MAKER
{
    bool isBook;
    std::string name;
    size_t line;
};
// Each key's line, to tell a key given twice; each generated name's maker.
static std::unordered_map<std::string, size_t> glb_keylines;
static std::unordered_map<std::string, MAKER> glb_generatednames;

#ifdef LOREWRIGHT_FUZZ
static void reports_forget()
{
    glb_sourcename = nullptr;
    glb_reports.clear();
    glb_keylines.clear();
    glb_generatednames.clear();
}
#endif

static const char MALFORMED[] = "malformed title line: %s";
static const char BOOK_NOT_IDENTIFIER[] = "book %s is not a C identifier";
static const char KEY_NOT_IDENTIFIER[] = "key %s is not a C identifier";
static const char DUPLICATE_KEY[] = "duplicate key %s, first at line %zu";
static const char NAME_TAKEN[] = "%s %s makes the name %s, as %s %s at line %zu does";
static const char KEY_CUT[] = "key %s stops at a '-' of its own; a key ends at \" - \"";
static const char NAME_AFTER_DASH[] = "a dash, not a hyphen, before a display name; the name needs \" - \" and is left empty";
static const char NAME_UNSEPARATED[] = "no \" - \" before a display name; the name is left empty";
static const char FEW_SPACES[] = "it begins with %zu %s; a body line begins with four spaces or a tab";
static const char OTHER_SPACE[] = "it begins with a %s; a body line begins with four spaces or a tab";
static const char HAS_NUL[] = "a NUL byte at column %zu; the rest of the line is left out";
static const char HAS_CR[] = "a CR at column %zu that ends no line; lines end in LF or CR LF";
static const char NOT_UTF8[] = "not UTF-8 at column %zu (byte 0x%02X); save the file as UTF-8";
static const char HAS_BOM[] = "a byte-order mark at column %zu, inside the text";
static const char KEY_CONTROL[] = "key %s holds a control character (0x%02X) at column %zu";
static const char HAS_BIDI[] =
    "a bidirectional control character (U+%04X) at column %zu; it can make the text read other than it is";

template <typename... ARGUMENTS>
static void report(size_t line, const char *format, ARGUMENTS... arguments)
{
    const int length = snprintf(nullptr, 0, format, arguments...);
    std::string text(size_t(length > 0 ? length : 0), '\0');
    snprintf(&text[0], text.size() + 1, format, arguments...);
    glb_reports.push_back(REPORT{line, std::move(text)});
}

static void tellReports()
{
    std::stable_sort(glb_reports.begin(), glb_reports.end(),
                     [](const REPORT &a, const REPORT &b) { return a.line < b.line; });
    for (const REPORT &told : glb_reports)
        fprintf(stderr, "%s:%zu: %s\n", glb_sourcename, told.line, told.text.c_str());
}

// The length of the well-formed UTF-8 sequence at `text` (RFC 3629: no
// overlong form, no surrogate, nothing past U+10FFFF), 0 for none.
static size_t utf8Length(const unsigned char *text, size_t rest)
{
    const unsigned char lead = text[0];
    unsigned char low = 0x80, high = 0xBF;   // the second byte's range
    size_t length;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    else
        return 0;
    if (rest < length || text[1] < low || text[1] > high)
        return 0;
    for (size_t at = 2; at < length; at++)
        if (text[at] < 0x80 || text[at] > 0xBF)
            return 0;
    return length;
}

// U+202A-U+202E and U+2066-U+2069, which reorder what an editor shows
// ("Trojan Source"); `text` holds a three-byte sequence.
static bool isBidiControl(const unsigned char *text)
{
    return text[0] == 0xE2 && ((text[1] == 0x80 && text[2] >= 0xAA && text[2] <= 0xAE) ||
                               (text[1] == 0x81 && text[2] >= 0xA6 && text[2] <= 0xA9));
}

// The first byte of the line that is not text as it will be compiled: a
// NUL, a CR, what is not UTF-8, a byte-order mark or a bidirectional
// control.
static void checkLineBytes(const unsigned char *line, size_t length, size_t number)
{
    for (size_t at = 0; at < length;)
    {
        const unsigned char byte = line[at];
        if (byte == 0)
            return report(number, HAS_NUL, at + 1);
        if (byte == '\r')
            return report(number, HAS_CR, at + 1);
        if (byte < 0x80)
        {
            at++;
            continue;
        }
        const size_t sequence = utf8Length(line + at, length - at);
        if (sequence == 0)
            return report(number, NOT_UTF8, at + 1, unsigned(byte));
        if (sequence == 3 && memcmp(line + at, "\xEF\xBB\xBF", 3) == 0)
            return report(number, HAS_BOM, at + 1);
        if (sequence == 3 && isBidiControl(line + at))
            return report(number, HAS_BIDI, unsigned(((line[at] & 0x0F) << 12) | ((line[at + 1] & 0x3F) << 6) | (line[at + 2] & 0x3F)),
                          at + 1);
        at += sequence;
    }
}

// Every line but the comments, as it stands in the input from `next` on,
// once, whether the parser reads it once or twice or passes over it.
static void checkBytes(size_t next)
{
    const unsigned char *const input = reinterpret_cast<const unsigned char *>(glb_store.input);
    for (size_t number = 1; next < glb_store.inputsize; number++)
    {
        const void *feed = memchr(input + next, '\n', glb_store.inputsize - next);
        const size_t end = feed ? size_t(static_cast<const unsigned char *>(feed) - input) : glb_store.inputsize;
        size_t length = end - next;
        if (length > 0 && input[next + length - 1] == '\r')
            length--;
        if (length == 0 || input[next] != '#')
            checkLineBytes(input + next, length, number);
        next = end + 1;
    }
}

// A name as a report shows it: each control byte as "?", so that the
// report is one line of text.
static std::string printable(std::string name)
{
    for (char &byte : name)
        byte = isControl(byte) ? '?' : byte;
    return name;
}

static void reportMalformed(const INPUT &in, const char *line)
{
    if (glb_sourcename)
        report(in.number, MALFORMED, line);
    else
    {
        // No line end after the line: the next report continues it.
        fputs("Improper formatted line:\n", stderr);
        fputs(line, stderr);
    }
}

// What a malformed line that was meant as a body line lacks: enough
// spaces, or ASCII ones.
static void reportIndent(const INPUT &in, const TEXT &line)
{
    size_t spaces = 0;
    while (spaces < line.length && line.text[spaces] == ' ')
        spaces++;
    const std::string_view rest(line.text + spaces, line.length - spaces);
    if (spaces >= 1 && spaces <= 3)
        report(in.number, FEW_SPACES, spaces, spaces == 1 ? "space" : "spaces");
    else if (rest.substr(0, 3) == "\xE3\x80\x80")
        report(in.number, OTHER_SPACE, "full-width space (U+3000)");
    else if (rest.substr(0, 2) == "\xC2\xA0")
        report(in.number, OTHER_SPACE, "no-break space (U+00A0)");
}

// What every compiler takes as an identifier: ASCII letters, digits and
// "_", not a digit first.
static bool isIdentifier(const std::string &name)
{
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char byte : name)
    {
        const unsigned char c = static_cast<unsigned char>(byte);
        const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z', digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '_')
            return false;
    }
    return true;
}

// A name of the tables that an earlier title line made for another key
// or book: the compiler would refuse the second definition.
static void checkGeneratedName(const INPUT &in, std::string generated, bool isBook, const std::string &name)
{
    const auto made = glb_generatednames.emplace(std::move(generated), MAKER{isBook, name, in.number});
    const MAKER &first = made.first->second;
    if (!made.second && (first.isBook != isBook || first.name != name))
        report(in.number, NAME_TAKEN, isBook ? "book" : "key", name.c_str(), made.first->first.c_str(),
               first.isBook ? "book" : "key", first.name.c_str(), first.line);
}

// The checks the compiler would otherwise make far from the title line:
// the book's name at its first title line, the key, a key given again and
// a generated name made twice; then the text the title line loses.
static void checkTitle(const INPUT &in, const BOOK &book, const TITLE &title)
{
    const bool firstOfBook = !book.entries;
    if (firstOfBook && !isIdentifier(title.book))
        report(in.number, BOOK_NOT_IDENTIFIER, title.book.c_str());
    if (!isIdentifier(title.key))
        report(in.number, KEY_NOT_IDENTIFIER, title.key.c_str());
    const auto first = glb_keylines.emplace(title.key, in.number);
    if (!first.second)
        report(in.number, DUPLICATE_KEY, title.key.c_str(), first.first->second);
    else
    {
        checkGeneratedName(in, "glb_encyclopedia_entry_" + title.key, false, title.key);
        checkGeneratedName(in, "glb_encyclopedia_entry_" + title.key + "_lines", false, title.key);
    }
    if (firstOfBook)
    {
        checkGeneratedName(in, "glb_encyclopedia_book_" + title.book, true, title.book);
        checkGeneratedName(in, "glb_encyclopedia_book_" + title.book + "_entrylist", true, title.book);
    }
    if (title.keyCutInWord)
        report(in.number, KEY_CUT, title.key.c_str());
    if (!title.named)
    {
        const std::string_view rest(title.rest.text, title.rest.length);
        if (rest.find(" \xE2\x80\x93 ") != std::string_view::npos || rest.find(" \xE2\x80\x94 ") != std::string_view::npos)
            report(in.number, "%s", NAME_AFTER_DASH);
        else if (rest.find('-') != std::string_view::npos)
            report(in.number, "%s", NAME_UNSEPARATED);
    }
}

static void reportControl(const INPUT &in, const TEXT &line, const TITLE &title)
{
    if (glb_sourcename)
        report(in.number, KEY_CONTROL, printable(title.key).c_str(),
               unsigned(static_cast<unsigned char>(line.text[title.control - 1])), title.control);
    else
        reportMalformed(in, std::string(line.text, line.length).c_str());
}

// A new entry of the title line's book, its checks made.
static ENTRY *makeEntry(const INPUT &in, const TITLE &title)
{
    // The name stays where it is in the input; one in an expanded line
    // is copied, as the next line with tabs takes its place.
    const TEXT name = title.name.text >= glb_store.input && title.name.text <= glb_store.input + glb_store.inputsize
                          ? title.name
                          : TEXT{store_copy(title.name.text, title.name.length), title.name.length};
    ENTRY *entry = store_new<ENTRY>(store_copy(title.key.data(), title.key.size()), name, in.next, in.number);
    BOOK *book = BOOK::getBook(title.book.c_str());
    if (glb_sourcename)
        checkTitle(in, *book, title);
    book->appendEntry(entry);
    return entry;
}

static void parseEncyclopedia(INPUT &in)
{
    TITLE title;
    while (input_waiting(in))
    {
        const TEXT line = input_getline(in);
        if ((line.length > 0 && line.text[0] == '#') || isBlank(line))
            continue;
        if (!parseTitleLine(line, title))
        {
            reportMalformed(in, std::string(line.text, line.length).c_str());
            if (glb_sourcename)
                reportIndent(in, line);
            continue;
        }
        // A key with a control byte never reaches the generated code: its
        // entry is not made, and its body is passed over.
        ENTRY refused(nullptr, TEXT{"", 0}, in.next, in.number);
        ENTRY *entry = &refused;
        if (title.control)
            reportControl(in, line, title);
        else
            entry = makeEntry(in, title);
        parseBody(in, *entry);   // one call, which the compiler inlines
    }
}

// ---------------------------------------------------------------------
// Generated header and source.
// ---------------------------------------------------------------------

// Writes the text with every byte of `specials` replaced by the escape
// that stands at the same place in `escapes`.
static void writeEscaped(OUTPUT &out, const char *text, const char *specials, const char *const escapes[])
{
    for (;;)
    {
        size_t plain = strcspn(text, specials);
        output_write(out, text, plain);
        text += plain;
        if (*text == 0)
            break;
        output_text(out, escapes[strchr(specials, *text) - specials]);
        text++;
    }
}

// A name in the banner's comment, with any line feed or carriage return
// written as \n or \r: a raw one would end the comment and turn the rest of
// the name into code.
static void writeCommentText(OUTPUT &out, const char *text)
{
    static const char *const ESCAPES[] = {"\\n", "\\r"};
    writeEscaped(out, text, "\n\r", ESCAPES);
}

static void writeBanner(OUTPUT &out, const char *filename, const char *invocation)
{
    output_text(out, "//\n// ");
    writeCommentText(out, filename);
    output_text(out, "\n// Automagically Generated by ");
    writeCommentText(out, invocation);
    output_text(out,
                "\n"
                "//       DO NOT HAND EDIT.\n"
                "// (Yes, this does mean you!)\n"
                "//\n"
                "\n");
}

static const char SOURCE_INCLUDES[] =
    "#include \"encyclopedia.h\"\n"
    "#include \"glbdef.h\"\n"
    "\n";

static const char HEADER_DECLARATIONS[] =
    "struct encyclopedia_entry\n"
    "{\n"
    "    int          key;\n"
    "    const char  *name;\n"
    "    int          numlines;\n"
    "    const char **lines;\n"
    "};\n"
    "\n"
    "struct encyclopedia_book\n"
    "{\n"
    "    const char               *bookname;\n"
    "    int                       numentries;\n"
    "    const encyclopedia_entry**entries;\n"
    "};\n"
    "\n";

// The bytes a string literal escapes, and their escapes.  A CR is escaped
// too: a raw one would not compile.  A "?" is escaped only where it
// would end a trigraph (see endsTrigraph).
static const char QUOTED_SPECIALS[] = "\"\\\r?";
static const char *const QUOTED_ESCAPES[] = {"\\\"", "\\\\", "\\r"};

// One of QUOTED_SPECIALS, told without a call.
static inline bool isQuotedSpecial(char byte)
{
    return byte == '"' || byte == '\\' || byte == '\r' || byte == '?';
}

// "??" and one of these is a trigraph, a single other character in the
// C++ standards before 17 and in C: its second "?" is written "\?", which
// is "?" in every standard.
static const char TRIGRAPH_ENDS[] = "=/'()!<>-";

// A "?" of the text that would end a trigraph: after another, and before
// one of TRIGRAPH_ENDS (not a NUL, which ends the text).  A text's "?"
// never ends a trigraph across the join to the next: a "?" is always
// followed by two spaces there.
static bool endsTrigraph(const char *text, size_t length, size_t at)
{
    return at > 0 && text[at - 1] == '?' && at + 1 < length && text[at + 1] != 0 && strchr(TRIGRAPH_ENDS, text[at + 1]);
}

// The byte of QUOTED_SPECIALS at `at` of the `length` bytes of `text`, as
// a string literal needs it.
static void writeQuotedSpecial(OUTPUT &out, const char *text, size_t length, size_t at)
{
    const char *escaped = text[at] == '?' ? endsTrigraph(text, length, at) ? "\\?" : "?"
                                          : QUOTED_ESCAPES[strchr(QUOTED_SPECIALS, text[at]) - QUOTED_SPECIALS];
    out.escapes += escaped[0] == '\\';
    output_text(out, escaped);
}

// The inside of one string literal: the `length` bytes of `text`, escaped.
// Names are short: they are looked at a byte at a time.
static void writeQuotedText(OUTPUT &out, const char *text, size_t length)
{
    size_t at = 0;
    for (;;)
    {
        size_t plain = at;
        while (plain < length && !isQuotedSpecial(text[plain]))
            plain++;
        output_write(out, text + at, plain - at);
        if (plain == length)
            return;
        writeQuotedSpecial(out, text, length, plain);
        at = plain + 1;
    }
}

// One string literal of the `length` bytes of `text`.
static void writeQuotedString(OUTPUT &out, const char *text, size_t length)
{
    output_write(out, "\"", 1);
    output_openLiteral(out);
    writeQuotedText(out, text, length);
    output_closeLiteral(out);
}

// The lines of an entry's table, written as its body is read again: the
// paragraph assembler.  A body text of more than 30 bytes is running text
// that goes on in the next line; a shorter one ends its paragraph; an
// empty one is a blank line between paragraphs.  Joined texts are
// separated by two spaces after ".", "!" or "?", by nothing after a
// space, and by one space otherwise.  Blank lines at the end of an entry
// say nothing, but a sole line stays.
struct LINES
{
    OUTPUT &out;
    const ENTRY &entry;   // whose lines these are, for a report that names one
    size_t written;   // lines begun
    size_t blanks;    // blank lines not written yet: there may be no line after them
    bool open;        // a paragraph is open
    char last;        // the last byte of the open paragraph
    // Where the open paragraph began: in the input, and in the output
    // (with the cuts and escapes written so far), to tell its length.
    size_t paragraph;
    uint64_t opened, cuts, escapes;
};

static void lines_begin(LINES &lines)
{
    for (; lines.blanks > 0; lines.blanks--, lines.written++)
        output_text(lines.out, lines.written ? ",\n    \"\"" : "    \"\"");
    // Each a write of a fixed length, which compiles to a store.
    if (lines.written)
        output_write(lines.out, ",\n    \"", 7);
    else
        output_write(lines.out, "    \"", 5);
    output_openLiteral(lines.out);
    lines.opened = output_position(lines.out);
    lines.cuts = lines.out.cuts;
    lines.escapes = lines.out.escapes;
    lines.written++;
}

// Between joined texts: two spaces after ".", "!" or "?", nothing after a
// space, one space otherwise.
static void lines_separate(LINES &lines)
{
    const char last = lines.last;
    if (last == '.' || last == '!' || last == '?')
        output_write(lines.out, "  ", 2);
    else if (last != ' ')
        output_write(lines.out, " ", 1);
}

static const char LONG_PARAGRAPH[] = "a paragraph of %llu bytes; some compilers refuse string literals over 65,536 bytes";
static const uint64_t LONGEST_LITERAL = 65536;

static void tellLongParagraph(const LINES &lines, uint64_t length);

// The paragraph's literal ended; one longer than some compilers take is
// told, where problems are told by line (--source).
static void lines_close(LINES &lines)
{
    if (!lines.open)
        return;
    output_closeLiteral(lines.out);
    lines.open = false;
    // Its text's own bytes: what was written, less the closing quote, the
    // cuts between pieces and the backslashes of escapes.
    const OUTPUT &out = lines.out;
    const uint64_t length = output_position(out) - 1 - lines.opened - 2 * (out.cuts - lines.cuts) - (out.escapes - lines.escapes);
    if (length > LONGEST_LITERAL)
        tellLongParagraph(lines, length);
}

// The bytes that stop the copy of a body line: those a string literal
// escapes and every control byte (line ends, tabs and NULs among them).
static inline bool isTextStop(unsigned char byte)
{
    return byte < 0x20 || byte == '"' || byte == '\\' || byte == '?';
}

#ifdef LOREWRIGHT_SSE2
static inline unsigned textStops(__m128i bytes)
{
    const __m128i quotes = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')));
    const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
    return unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(quotes, controls), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('?')))));
}
#endif

// A run of the usual short body lines, each four spaces and a plain text
// of 1 to 15 bytes before its line end (a CR LF one too), after the
// table's first line: one load from the input tells each, and its line
// goes to the buffer whole.  The run stops at the first other line, which
// is read in full.  The places are kept in registers, not in `lines` and
// `in`, which a store to the buffer could otherwise be writing.
static inline void lines_addShortRun(LINES &lines, INPUT &in, size_t bodyend)
{
#ifdef LOREWRIGHT_SSE2
    OUTPUT &out = lines.out;
    // Each line's load reaches 20 bytes past its start, its line end no
    // further.
    if (lines.open || lines.blanks > 0 || lines.written == 0 || glb_store.inputsize < 20)
        return;
    const char *const input = glb_store.input;
    const size_t last = std::min(bodyend, glb_store.inputsize - 20);
    char *const buffer = out.buffer;
    size_t next = in.next, used = out.used, written = lines.written;
    static const char OPENING[8] = ",\n    \"";   // 7 bytes, stored as 8: the text overwrites the last
    for (; next < last && OUTPUT_BUFFER - used >= 8 + 16; written++)
    {
        const char *const line = input + next, *const text = line + 4;
        if (memcmp(line, "    ", 4) != 0)
            break;
        // The text runs to its first stop, which must be its line end or a
        // CR before one; any other is left to the full reader.
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text));
        const unsigned stops = textStops(bytes);
        if (!stops)
            break;
        const unsigned length = firstSet(stops);
        const bool crlf = text[length] == '\r' && text[length + 1] == '\n';
        // A text that ends in a space may be nothing but spaces: a blank line.
        if (length == 0 || text[length - 1] == ' ' || (text[length] != '\n' && !crlf))
            break;
        memcpy(buffer + used, OPENING, 8);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(buffer + used + 7), bytes);
        buffer[used + 7 + length] = '"';
        used += 7 + length + 1;
        next += 4 + length + (crlf ? 2 : 1);
    }
    in.next = next;
    out.used = used;
    lines.written = written;
#else
    (void)lines;
    (void)in;
    (void)bodyend;
#endif
}

// Copies the input from `at` to its first stop, which its terminator is at
// the latest, and returns where that stop is.
static size_t writeToStop(OUTPUT &out, size_t at)
{
    const char *const input = glb_store.input;
#ifdef LOREWRIGHT_SSE2
    // 32 bytes at a time, each block copied whole and only its bytes up to
    // the stop counted; the place in the buffer is kept in a register, not
    // in `out`, which a store to the buffer could otherwise be writing.
    const size_t readable = glb_store.inputsize + 1;
    char *const buffer = out.buffer;
    size_t used = out.used;
    for (; at + 32 <= readable; at += 32, used += 32)
    {
        if (OUTPUT_BUFFER - used < 32)
        {
            out.used = used;
            output_flush(out);
            used = out.used;   // an open literal's piece stays
        }
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(input + at));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(input + at + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(buffer + used), low);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(buffer + used + 16), high);
        const unsigned stops = textStops(low) | textStops(high) << 16;
        if (stops)
        {
            out.used = used + firstSet(stops);
            return at + firstSet(stops);
        }
    }
    out.used = used;
#endif
    size_t stop = at;
    while (!isTextStop(static_cast<unsigned char>(input[stop])))
        stop++;
    output_write(out, input + at, stop - at);
    return stop;
}

// Where the text of a line ends at `at`: its line feed, a NUL (the
// input's terminator among them), or a CR that ends the line or the file.
static inline bool isTextEnd(size_t at)
{
    const char *const input = glb_store.input;
    return input[at] == '\n' || input[at] == 0 || (input[at] == '\r' && (at + 1 == glb_store.inputsize || input[at + 1] == '\n'));
}

// Where the line whose text ends at `at` is followed by the next: past its
// line feed, wherever that lies after a CR or a NUL.
static inline size_t nextLine(size_t at)
{
    const char *const input = glb_store.input;
    if (input[at] == '\n')
        return at + 1;
    const char *const feed = static_cast<const char *>(memchr(input + at, '\n', glb_store.inputsize - at));
    return feed ? size_t(feed - input) + 1 : glb_store.inputsize + 1;
}

static void lines_addBlank(LINES &lines)
{
    lines_close(lines);
    lines.blanks++;
}

// One body line, written straight from the input.  Its indent of spaces
// and tabs is counted in columns; with nothing after it the line is blank.
// Otherwise its text, from column 4 on, is copied up to each stop, and the
// stop is written as the literal needs it: escaped, a tab as its spaces,
// another control byte as it is.  After the last line comes one empty
// line, and reading is over.
static void lines_addBodyLine(LINES &lines, INPUT &in)
{
    const char *const input = glb_store.input;
    const size_t size = glb_store.inputsize, start = in.next;
    if (start >= size)
    {
        in.next = READING_OVER;
        lines_addBlank(lines);
        return;
    }
    size_t at = start, column = 0;
    if (size - start >= 4 && memcmp(input + start, "    ", 4) == 0)
        at = start + 4, column = 4;   // the usual indent
    for (; input[at] == ' ' || input[at] == '\t'; at++)
        column = input[at] == '\t' ? column + 8 - column % 8 : column + 1;
    if (isTextEnd(at))
    {
        lines_addBlank(lines);
        in.next = nextLine(at);
        return;
    }
    if (!lines.open)
    {
        lines_begin(lines);
        lines.paragraph = start;
    }
    else
        lines_separate(lines);
    OUTPUT &out = lines.out;
    if (column > 4)   // four columns at least, as the parse saw
        output_spaces(out, column - 4);
    size_t spread = column - (at - start);   // the columns its tabs add beyond their own bytes
    for (;; at++)
    {
        at = writeToStop(out, at);
        if (isTextEnd(at))
            break;
        const char stop = input[at];
        if (stop == '\t')
        {
            const size_t spaces = 8 - (at - start + spread) % 8;
            output_spaces(out, spaces);
            spread += spaces - 1;
        }
        else if (isQuotedSpecial(stop))
            writeQuotedSpecial(out, input, glb_store.inputsize + 1, at);   // the input and its terminator
        else
            output_write(out, &input[at], 1);
    }
    lines.last = input[at - 1] == '\t' ? ' ' : input[at - 1];
    lines.open = true;
    if (at - start + spread - 4 <= 30)
        lines_close(lines);
    in.next = nextLine(at);
}

static void tellLongParagraph(const LINES &lines, uint64_t length)
{
    if (!glb_sourcename)
        return;
    const char *const body = glb_store.input + lines.entry.body;
    size_t line = lines.entry.line + 1;
    for (const char *feed = body; (feed = static_cast<const char *>(memchr(feed, '\n', size_t(glb_store.input + lines.paragraph - feed))));
         feed++)
        line++;
    report(line, LONG_PARAGRAPH, static_cast<unsigned long long>(length));
}

// With --source, a compiler's error about an entry names its title line:
// a directive before the entry, and one before its key, which the game
// defines and may lack.  Nothing runs from the tables, so a debugger or a
// coverage tool is not thrown off; without --source no directive is
// written.
static void writeLineDirective(OUTPUT &out, size_t line)
{
    if (!glb_sourcename)
        return;
    static const char *const ESCAPES[] = {"\\\"", "\\\\", "\\n", "\\r", "\\?"};
    output_pieces(out, "#line ", line, " \"");
    writeEscaped(out, glb_sourcename, "\"\\\n\r?", ESCAPES);
    output_text(out, "\"\n");
}

static void writeKey(OUTPUT &out, const ENTRY &entry)
{
    writeLineDirective(out, entry.line);
    output_pieces(out, "    ", entry.key, ",\n");
}

// Returns how many lines were written.
static size_t lines_finish(LINES &lines)
{
    lines_close(lines);
    if (lines.written == 0 && lines.blanks > 0)
        output_text(lines.out, "    \"\"");   // a sole blank line stays
    const size_t count = lines.written == 0 && lines.blanks > 0 ? 1 : lines.written;
    // Never an empty array, and never a null pointer: lines[0] is a text.
    output_text(lines.out, count ? "\n" : "    \"\"\n");
    return count;
}

// The body read again, line by line, from where it begins to the line
// after it: blank lines give empty texts, body lines their text from the
// fifth byte on.
void ENTRY::save(OUTPUT &source, OUTPUT &) const
{
    writeLineDirective(source, line);
    output_pieces(source, "const char *glb_encyclopedia_entry_", key, "_lines[] =\n{\n");
    LINES lines = {source, *this, 0, 0, false, 0, 0, 0, 0, 0};
    INPUT in = {body, 0};
    while (input_waiting(in) && in.next < bodyend)
    {
#ifdef LOREWRIGHT_SSE2
        // The input was last read by the parse, long out of the cache, and
        // each line's place waits on the line before it: asked for ahead.
        _mm_prefetch(glb_store.input + in.next + 512, _MM_HINT_T0);
#endif
        lines_addShortRun(lines, in, bodyend);
        if (in.next < bodyend)
            lines_addBodyLine(lines, in);
    }
    const size_t count = lines_finish(lines);
    output_text(source, "};\n\n");

    output_pieces(source, "const encyclopedia_entry glb_encyclopedia_entry_", key, " =\n{\n");
    writeKey(source, *this);
    output_text(source, "    ");
    writeQuotedString(source, name.text, name.length);
    output_pieces(source, ",\n    ", count, ",\n    glb_encyclopedia_entry_", key, "_lines\n};\n\n");
}

void BOOK::save(OUTPUT &source, OUTPUT &header) const
{
    size_t count = 0;
    for (ENTRY *entry = entries; entry; entry = entry->next)
    {
        entry->save(source, header);
        count++;
    }

    writeLineDirective(source, entries->line);   // where the book is named first
    output_pieces(source, "const encyclopedia_entry *glb_encyclopedia_book_", name, "_entrylist[] =\n{\n");
    for (ENTRY *entry = entries; entry; entry = entry->next)
        output_pieces(source, "    &glb_encyclopedia_entry_", entry->key, entry->next ? ",\n" : "\n");
    output_text(source, "};\n\n");

    output_pieces(source, "const encyclopedia_book glb_encyclopedia_book_", name, " =\n{\n    ");
    writeQuotedString(source, name, strlen(name));
    output_pieces(source, ",\n    ", count, ",\n    glb_encyclopedia_book_", name, "_entrylist\n};\n\n");
}

// With --namespace, both outputs' declarations and tables stand inside
// it, so that one program can hold two encyclopedias.
static const char *glb_namespace = nullptr;

#ifdef LOREWRIGHT_FUZZ
// Everything one run leaves behind, forgotten before the next in the
// same process; each group of globals is forgotten where it is declared.
void lorewright_reset()
{
    store_release();
    tabless_input.clear();
    model_forget();
    reports_forget();
    glb_namespace = nullptr;
}
#endif

static void openNamespace(OUTPUT &out)
{
    if (glb_namespace)
        output_pieces(out, "namespace ", glb_namespace, "\n{\n\n");
}

static void closeNamespace(OUTPUT &out)
{
    if (glb_namespace)
        output_pieces(out, "\n} // namespace ", glb_namespace, "\n");
}

// Every book, then the table of all books; nothing at all without books.
static void writeTables(OUTPUT &source, OUTPUT &header)
{
    size_t count = 0;
    for (BOOK *book = glb_booklist; book; book = book->next)
    {
        book->save(source, header);
        count++;
    }
    if (count == 0)
        return;

    // A macro cannot stand in a namespace, and two of one name would
    // clash where two headers are included.
    output_pieces(header, glb_namespace ? "const int NUM_ENCYCLOPEDIA_BOOKS = " : "#define NUM_ENCYCLOPEDIA_BOOKS ",
                  count, glb_namespace ? ";\n" : "\n",
                  "extern const encyclopedia_book *glb_encyclopedia[NUM_ENCYCLOPEDIA_BOOKS];\n");

    writeLineDirective(source, glb_booklist->entries->line);
    output_text(source, "const encyclopedia_book *glb_encyclopedia[NUM_ENCYCLOPEDIA_BOOKS] =\n{\n");
    for (BOOK *book = glb_booklist; book; book = book->next)
        output_pieces(source, "    &glb_encyclopedia_book_", book->name, book->next ? ",\n" : "\n");
    output_text(source, "};\n");
}

// With --include-guard, the header stands inside a guard named after its
// file and the namespace (lore_a, encyclopedia.h: LORE_A_ENCYCLOPEDIA_H),
// so that it can be included twice, as unity builds do.
static std::string guardName(const std::string &headername)
{
    const size_t separator = headername.find_last_of("/\\");
    std::string name = (glb_namespace ? std::string(glb_namespace) + "_" : std::string()) +
                       headername.substr(separator == std::string::npos ? 0 : separator + 1);
    for (char &byte : name)
        byte = isalnum(static_cast<unsigned char>(byte)) && static_cast<unsigned char>(byte) < 0x80
                   ? char(toupper(static_cast<unsigned char>(byte)))
                   : '_';
    return name[0] >= '0' && name[0] <= '9' ? "H_" + name : name;
}

static void openGuard(OUTPUT &header, const std::string &guard)
{
    if (!guard.empty())
        output_pieces(header, "#ifndef ", guard.c_str(), "\n#define ", guard.c_str(), "\n\n");
}

static void closeGuard(OUTPUT &header, const std::string &guard)
{
    if (!guard.empty())
        output_pieces(header, "\n#endif // ", guard.c_str(), "\n");
}

// The index of the tables (--index): a header that declares the lookups,
// a source that defines them.  The tables' own definitions are const,
// and so of their source alone: the index reaches them through
// glb_encyclopedia, by book and place.  Lookups by key are a switch, which
// the compiler turns into a table or a binary search of its own, and
// which refuses two keys of one value ("duplicate case value"); lookups
// by name search tables sorted here.  Nothing is allocated and nothing
// runs before main, in C++98 and later.
static const char INDEX_DECLARATIONS[] =
    "struct encyclopedia_entry;\n"
    "struct encyclopedia_book;\n"
    "\n"
    "// The entry of a key, or null.\n"
    "const encyclopedia_entry *encyclopedia_find(int key);\n"
    "// The book of a name, or null.\n"
    "const encyclopedia_book *encyclopedia_find_book(const char *name);\n"
    "// A key's name as the encyclopedia writes it (\"ITEM_WAND\"), or null.\n"
    "const char *encyclopedia_key_name(int key);\n"
    "// The entry of a key's name, or null: for consoles and tools.\n"
    "const encyclopedia_entry *encyclopedia_find_name(const char *keyname);\n";

static const char INDEX_HELPERS[] =
    "#if __cplusplus >= 201103L\n"
    "#define LOREWRIGHT_NONE nullptr\n"
    "#else\n"
    "#define LOREWRIGHT_NONE NULL\n"
    "#endif\n"
    "\n"
    "namespace\n"
    "{\n"
    "\n"
    "// A name, and where glb_encyclopedia holds what it names.\n"
    "struct lorewright_place\n"
    "{\n"
    "    const char *name;\n"
    "    int         book;\n"
    "    int         entry;\n"
    "};\n"
    "\n";

static const char INDEX_SEARCH[] =
    "// The place of `name` among the `count` places of `table`, sorted in\n"
    "// strcmp's order; null when none is.\n"
    "const lorewright_place *lorewright_search(const lorewright_place *table, int count, const char *name)\n"
    "{\n"
    "    int low = 0, high = count - 1;\n"
    "    while (name && low <= high)\n"
    "    {\n"
    "        const int middle = low + (high - low) / 2;\n"
    "        const int order = std::strcmp(name, table[middle].name);\n"
    "        if (order == 0)\n"
    "            return &table[middle];\n"
    "        if (order < 0)\n"
    "            high = middle - 1;\n"
    "        else\n"
    "            low = middle + 1;\n"
    "    }\n"
    "    return LOREWRIGHT_NONE;\n"
    "}\n"
    "\n";

// An entry, or a book (entry -1), by its place.
struct PLACE
{
    const char *name;
    size_t book, entry;
};

static bool byName(const PLACE &a, const PLACE &b)
{
    return strcmp(a.name, b.name) < 0;   // the order of the strcmp that searches
}

static void writePlaces(OUTPUT &out, const char *table, const std::vector<PLACE> &places, bool entries)
{
    output_pieces(out, "const lorewright_place ", table, "[] =\n{\n");
    for (const PLACE &place : places)
    {
        output_text(out, "    {");
        writeQuotedString(out, place.name, strlen(place.name));
        output_pieces(out, ", ", place.book, ", ");
        if (entries)
            output_number(out, place.entry);
        else
            output_text(out, "-1");
        output_text(out, &place == &places.back() ? "}\n" : "},\n");
    }
    output_text(out, "};\n\n");
}

// One lookup by key: a switch over every key, in input order, so that a
// value given twice is told at the later key.  `found` is the text
// returned for an entry at BOOK, ENTRY (and KEY, its name).
static void writeKeyLookup(OUTPUT &out, const char *signature, const std::vector<PLACE> &entries, bool byKeyName)
{
    output_pieces(out, signature, "\n{\n    switch (key)\n    {\n");
    for (const PLACE &entry : entries)
    {
        output_pieces(out, "    case ", entry.name, ":\n        return ");
        if (byKeyName)
            writeQuotedString(out, entry.name, strlen(entry.name));
        else
            output_pieces(out, "glb_encyclopedia[", entry.book, "]->entries[", entry.entry, "]");
        output_text(out, ";\n");
    }
    output_text(out, "    default:\n        return LOREWRIGHT_NONE;\n    }\n}\n\n");
}

static void writeIndexHeader(OUTPUT &header, const std::string &name, const char *invocation, const std::string &guard)
{
    writeBanner(header, name.c_str(), invocation);
    openGuard(header, guard);
    openNamespace(header);
    output_text(header, INDEX_DECLARATIONS);
    closeNamespace(header);
    closeGuard(header, guard);
}

static void writeIndexSource(OUTPUT &source, const std::string &name, const char *invocation,
                             const std::string &headername)
{
    std::vector<PLACE> entries, books;
    size_t b = 0;
    for (const BOOK *book = glb_booklist; book; book = book->next, b++)
    {
        books.push_back(PLACE{book->name, b, 0});
        size_t e = 0;
        for (const ENTRY *entry = book->entries; entry; entry = entry->next, e++)
            entries.push_back(PLACE{entry->key, b, e});
    }
    writeBanner(source, name.c_str(), invocation);
    const size_t separator = headername.find_last_of("/\\");
    output_text(source, "#include \"encyclopedia.h\"\n#include \"");
    writeCommentText(source, headername.substr(separator == std::string::npos ? 0 : separator + 1).c_str());
    output_text(source, "\"\n#include \"glbdef.h\"\n\n#include <cstddef>\n#include <cstring>\n\n");
    openNamespace(source);
    output_text(source, INDEX_HELPERS);
    std::vector<PLACE> sortedEntries = entries, sortedBooks = books;
    std::stable_sort(sortedEntries.begin(), sortedEntries.end(), byName);
    std::stable_sort(sortedBooks.begin(), sortedBooks.end(), byName);
    if (!entries.empty())   // an encyclopedia without books has no tables to search
    {
        output_text(source, INDEX_SEARCH);
        writePlaces(source, "lorewright_entries_by_name", sortedEntries, true);
        writePlaces(source, "lorewright_books_by_name", sortedBooks, false);
    }
    output_text(source, "} // namespace\n\n");
    writeKeyLookup(source, "const encyclopedia_entry *encyclopedia_find(int key)", entries, false);
    writeKeyLookup(source, "const char *encyclopedia_key_name(int key)", entries, true);
    if (entries.empty())
        output_text(source, "const encyclopedia_book *encyclopedia_find_book(const char *)\n{\n    return LOREWRIGHT_NONE;\n}\n\n"
                            "const encyclopedia_entry *encyclopedia_find_name(const char *)\n{\n    return LOREWRIGHT_NONE;\n}\n\n");
    else
        output_pieces(source,
                      "const encyclopedia_book *encyclopedia_find_book(const char *name)\n{\n"
                      "    const lorewright_place *place = lorewright_search(lorewright_books_by_name, ", books.size(),
                      ", name);\n"
                      "    return place ? glb_encyclopedia[place->book] : LOREWRIGHT_NONE;\n}\n\n"
                      "const encyclopedia_entry *encyclopedia_find_name(const char *name)\n{\n"
                      "    const lorewright_place *place = lorewright_search(lorewright_entries_by_name, ", entries.size(),
                      ", name);\n"
                      "    return place ? glb_encyclopedia[place->book]->entries[place->entry] : LOREWRIGHT_NONE;\n}\n\n");
    output_text(source, "#undef LOREWRIGHT_NONE\n");
    closeNamespace(source);
}

// ---------------------------------------------------------------------
// The run.
// ---------------------------------------------------------------------

static const char USAGE[] =
    "Usage:\n"
    "\tlorewright encyclopedia.txt\n"
    "This will create encyclopedia.cpp and encyclopedia.h\n";
#ifndef WRIGHTS_VERSION
#define WRIGHTS_VERSION "1.0.0"
#endif
static const char VERSION[] = "lorewright " WRIGHTS_VERSION "\n";
static const char CANNOT_READ[] = "Unable to open %s for reading.\n";
static const char IS_UTF16[] = "Unable to read %s: it is UTF-16 text; save it as UTF-8.\n";
static const char IS_CR_ALONE[] = "Unable to read %s: its lines end in CR alone; save it with LF or CR LF line ends.\n";
static const char CANNOT_OPEN[] = "Unable to open %s for writing.\n";
static const char IS_THE_INPUT[] = "Unable to open %s for writing: it is the input.\n";
static const char CANNOT_WRITE[] = "Unable to write %s.\n";
static const char NO_MEMORY[] = "Not enough memory to compile %s.\n";
static const char NOT_A_NAMESPACE[] = "The namespace %s is not a C++ identifier.\n";

// The argument with the suffix in place of its extension.  Only a "." in
// the last path component starts an extension; on Windows a backslash
// separates components too.
static std::string derivedName(const char *path, const char *suffix)
{
#ifdef _WIN32
    const char *separators = "/\\";
#else
    const char *separators = "/";
#endif
    std::string name = path;
    size_t separator = name.find_last_of(separators);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator))
        name.erase(dot);
    return name + suffix;
}

// A C++ keyword (C++20's, the alternative tokens included) is no name of
// a namespace.
static bool isKeyword(const char *name)
{
    static const char *const KEYWORDS[] = {
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch",
    "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval", "constexpr",
    "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default",
    "delete", "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float",
    "for", "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not",
    "not_eq", "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register",
    "reinterpret_cast", "requires", "return", "short", "signed", "sizeof", "static", "static_assert",
    "static_cast", "struct", "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef",
    "typeid", "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while",
    "xor", "xor_eq"};
    for (const char *keyword : KEYWORDS)
        if (strcmp(name, keyword) == 0)
            return true;
    return false;
}

// What the options after the input ask for besides --source and
// --namespace, which set their globals.
struct OPTIONS
{
    bool guarded;   // --include-guard
    bool indexed;   // --index
};

// The options after the input, in any order: --source NAME, --namespace
// NAME, --include-guard and --index.  Any other argument is ignored, as it
// always was, but an option of another name, or one without its name, is
// refused with the usage lines; so is a namespace that would not compile.
static bool readOptions(int argc, char **argv, OPTIONS &options)
{
    options = OPTIONS{false, false};
    for (int i = 2; i < argc; i++)
        if ((strcmp(argv[i], "--source") == 0 || strcmp(argv[i], "--namespace") == 0) && i + 1 < argc)
        {
            (strcmp(argv[i], "--source") == 0 ? glb_sourcename : glb_namespace) = argv[i + 1];
            i++;
        }
        else if (strcmp(argv[i], "--include-guard") == 0)
            options.guarded = true;
        else if (strcmp(argv[i], "--index") == 0)
            options.indexed = true;
        else if (argv[i][0] == '-' && argv[i][1] != 0)
        {
            fputs(USAGE, stderr);
            return false;
        }
    if (glb_namespace && (!isIdentifier(glb_namespace) || isKeyword(glb_namespace)))
    {
        fprintf(stderr, NOT_A_NAMESPACE, glb_namespace);
        return false;
    }
    return true;
}

// True when `output` names the input file itself, through any spelling of
// its path or a link: opening it for writing would empty the input.
static bool isTheInput(const char *inputname, const std::string &output)
{
    std::error_code ignored;
    return std::filesystem::equivalent(replace_path(inputname), replace_path(output.c_str()), ignored);
}

// The files a run writes, in the order they are told and put in place:
// the source, the header, and with --index the index's source and header.
// Each has the status of its kind.
struct OUTFILE
{
    OUTPUT out;
    std::string name;
    int status;
};
static const int OUTFILES = 4;

struct RUNFILES
{
    OUTFILE files[OUTFILES];
    int count;
};

static void discardAll(RUNFILES &run)
{
    for (OUTFILE &file : run.files)
        output_discard(file.out);
}

// The names the argument gives, each checked to be a place for an output
// and not the input itself; 0, or the status of the first that is not.
static int nameOutputs(RUNFILES &run, const char *inputname, const OPTIONS &options)
{
    static const char *const SUFFIXES[OUTFILES] = {".cpp", ".h", "_index.cpp", "_index.h"};
    run.count = options.indexed ? 4 : 2;
    for (int i = 0; i < run.count; i++)
    {
        run.files[i].name = derivedName(inputname, SUFFIXES[i]);
        run.files[i].status = i % 2 == 0 ? -2 : -3;
    }
    for (int i = 0; i < run.count; i++)
        if (!replace_canTake(run.files[i].name.c_str()))
        {
            fprintf(stderr, REPLACE_NOT_A_FILE, run.files[i].name.c_str());
            return run.files[i].status;
        }
    return 0;
}

static int checkNotInput(const RUNFILES &run, const char *inputname)
{
    for (int i = 0; i < run.count; i++)
        if (isTheInput(inputname, run.files[i].name))
        {
            fprintf(stderr, IS_THE_INPUT, run.files[i].name.c_str());
            return run.files[i].status;
        }
    return 0;
}

// Every output opened before any is written; 0, or the status of the
// first that could not be, all given up.
static int openOutputs(RUNFILES &run)
{
    REPLACE_OPENED opened[OUTFILES];
    for (int i = 0; i < run.count; i++)
        opened[i] = output_open(run.files[i].out, run.files[i].name.c_str());
    for (int i = 0; i < run.count; i++)
        if (opened[i] != REPLACE_OPEN)
        {
            fprintf(stderr, opened[i] == REPLACE_NOT_REGULAR ? REPLACE_NOT_A_FILE : replace_refusal(opened[i], CANNOT_OPEN),
                    run.files[i].name.c_str());
            discardAll(run);
            return run.files[i].status;
        }
    return 0;
}

// The fixed openings, the tables of every book and the closings.
static void writeOutputs(RUNFILES &run, INPUT &in, const OPTIONS &options, const char *invocation)
{
    OUTPUT &source = run.files[0].out, &header = run.files[1].out;
    const std::string guard = options.guarded ? guardName(run.files[1].name) : "";
    writeBanner(header, run.files[1].name.c_str(), invocation);
    writeBanner(source, run.files[0].name.c_str(), invocation);
    output_text(source, SOURCE_INCLUDES);
    openGuard(header, guard);
    openNamespace(header);
    openNamespace(source);
    output_text(header, HEADER_DECLARATIONS);

    if (glb_sourcename)
        checkBytes(in.next);
    parseEncyclopedia(in);
    writeTables(source, header);
    if (glb_sourcename)
        tellReports();
    closeNamespace(header);
    closeNamespace(source);
    closeGuard(header, guard);
    if (options.indexed)
    {
        writeIndexSource(run.files[2].out, run.files[2].name, invocation, run.files[3].name);
        writeIndexHeader(run.files[3].out, run.files[3].name, invocation,
                         options.guarded ? guardName(run.files[3].name) : "");
    }
}

static int giveUp(RUNFILES &run, int failed)
{
    discardAll(run);
    fprintf(stderr, CANNOT_WRITE, run.files[failed].name.c_str());
    return run.files[failed].status;
}

// The outputs whole, or none of them: all are put in place, the source
// first, only when all were written whole, in one phase that the signals
// which end a run wait for (a new source never stands beside an old
// header).  The first that failed is told.  New bytes the same as a
// target's leave it as it was, its time too, so that nothing that
// includes it is built again.
static int finish(RUNFILES &run)
{
    bool written[OUTFILES] = {};
    for (int i = run.count - 1; i >= 0; i--)
        written[i] = output_close(run.files[i].out);
    for (int i = 0; i < run.count; i++)
        if (!written[i])
            return giveUp(run, i);
    REPLACEMENT *replacements[OUTFILES];
    for (int i = 0; i < run.count; i++)
        replacements[i] = &run.files[i].out.file;
    const size_t placed = replace_commitAll(replacements, size_t(run.count));
    return placed == size_t(run.count) ? 0 : giveUp(run, int(placed));
}

int main(int argc, char **argv)
{
    replace_guardRun();
    argv = replace_typedArguments(argc, argv);
    if (argc <= 1)
    {
        fputs(USAGE, stderr);
        return -1;
    }
    if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--version") == 0)
    {
        fputs(strcmp(argv[1], "--version") == 0 ? VERSION : USAGE, stdout);
        return fflush(stdout) == 0 && !ferror(stdout) ? 0 : -5;
    }
    const char *inputname = argv[1];
    OPTIONS options;
    RUNFILES run;
    int status = 0;
    // A refused allocation, anywhere in the run, ends it here.
    try
    {
        if (!readOptions(argc, argv, options))
            return -1;
        // A name that no output can take is refused before anything is read.
        if ((status = nameOutputs(run, inputname, options)) != 0)
            return status;
        // A device or a FIFO could be read for ever, or wait for a writer.
        if (!replace_isReadableFile(inputname))
        {
            fprintf(stderr, REPLACE_NOT_A_FILE_TO_READ, inputname);
            return -1;
        }
        INPUT in;
        if (!input_open(in, inputname))
        {
            fprintf(stderr, CANNOT_READ, inputname);
            return -1;
        }
        if (input_isUtf16() || input_endsLinesInCrAlone(in.next))
        {
            fprintf(stderr, input_isUtf16() ? IS_UTF16 : IS_CR_ALONE, inputname);
            return -1;
        }
        if ((status = checkNotInput(run, inputname)) != 0 || (status = openOutputs(run)) != 0)
            return status;
        writeOutputs(run, in, options, argv[0]);
        if (!input_unchanged(inputname))
        {
            discardAll(run);
            fprintf(stderr, CHANGED, inputname);
            return -1;
        }
        status = finish(run);
    }
    catch (const std::bad_alloc &)
    {
        discardAll(run);
        fprintf(stderr, NO_MEMORY, inputname);
        status = -4;
    }
    return replace_messagesTold(stderr, stdout) || status != 0 ? status : -5;
}
