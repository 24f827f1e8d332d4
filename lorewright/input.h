// The line reader: the whole input, mapped or read into one buffer, and
// only read from then on; it is handed out one line at a time, as where
// the line lies and how long it is, tabs expanded.  After the last line
// comes one empty line, and reading is over.
#pragma once

#include "scan.h"

#include <cstddef>
#include <cstring>
#include <string>

// A line as read: up to its first NUL, without its line end (a CR before
// it too), in the input or, with its tabs expanded, in the file's
// `tabless`.
struct TEXT
{
    const char *text;
    size_t length;
};

// The whole input and a terminator after it.
struct INPUTFILE
{
    char  *text = nullptr;
    size_t size = 0;
    size_t mapped = 0;           // the length of its mapping; 0 when it was read into a buffer
    long long seconds = 0;       // when mapped, the file's time then, to tell a change
    long nanoseconds = 0;
    std::string tabless;         // the line last read, tabs expanded, when it had tabs
};

// A place in the input: the line reader's, and each entry's as its body is
// written.  It carries the input's bytes, which never change.
struct INPUT
{
    const char  *text;
    size_t       size;
    size_t       next;     // where the next line begins; past the end once reading is over
    size_t       number;   // the number of the line last read, from 1
    std::string *tabless;
};

const size_t READING_OVER = ~size_t(0);

extern const char INPUT_CHANGED[];

// The whole input, mapped or read, before any output is touched: false
// when it cannot be read, `regular` false where it is not a regular file.
// `shown` is the input as messages name it.  Memory refused is
// std::bad_alloc.
bool input_open(INPUTFILE &file, const char *path, const char *shown, bool &regular);
// False when the mapped input changed after it was mapped: what was made
// from it may mix two versions, or be older than the file.
bool input_unchanged(const INPUTFILE &file, const char *path);
void input_release(INPUTFILE &file);

// A reader at the first line, after a byte-order mark, which some editors
// save unseen.
INPUT input_begin(INPUTFILE &file);
// Text saved as UTF-16, or whose lines end in CR alone (old Mac OS): read
// as lines of bytes ended by LF, every line would be malformed.
bool input_isUtf16(const INPUTFILE &file);
bool input_endsLinesInCrAlone(const INPUTFILE &file, size_t start);

size_t killtabs(const char *line, size_t length, std::string &tabless);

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
    if (in.next >= in.size)
    {
        // The one empty read after the last line: reading is over.
        in.next = READING_OVER;
        return TEXT{"", 0};
    }
    const char *line = in.text + in.next;
    bool unusual;
    size_t length = scanLine(line, in.size - in.next, unusual);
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
            length = killtabs(line, length, *in.tabless);
            line = in.tabless->data();
        }
    }
    return TEXT{line, length};
}

static inline bool input_waiting(const INPUT &in)
{
    return in.next != READING_OVER;
}
