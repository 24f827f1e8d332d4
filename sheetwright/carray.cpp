// The C array writer.

#include "carray.h"

#include "replace.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

// The two layouts of a generated array.
struct ARRAYFORM
{
    const char *type;
    const char *separator;   // after every value but the last
    int perline;
};

// Values are written "0x%02x" (bytes) or "0x%04x" (shorts).
static const ARRAYFORM BYTE_FORM = {"unsigned char", ",", 16};
static const ARRAYFORM SHORT_FORM = {"unsigned short", ", ", 8};

// The text of every byte value and of every hexadecimal digit pair, made
// once, so formatting a value is a copy.
struct HEXTABLE
{
    char pair[256][2];
    HEXTABLE()
    {
        static const char DIGITS[] = "0123456789abcdef";
        for (int v = 0; v < 256; v++)
        {
            pair[v][0] = DIGITS[v >> 4];
            pair[v][1] = DIGITS[v & 15];
        }
    }
};
static const HEXTABLE HEX;

static char *formatValue(char *to, unsigned char value)
{
    to[0] = '0';
    to[1] = 'x';
    memcpy(to + 2, HEX.pair[value], 2);
    return to + 4;
}

static char *formatValue(char *to, unsigned short value)
{
    to[0] = '0';
    to[1] = 'x';
    memcpy(to + 2, HEX.pair[value >> 8], 2);
    memcpy(to + 4, HEX.pair[value & 0xFF], 2);
    return to + 6;
}

// The text is formatted a line at a time into a buffer that is written in
// blocks.  The buffer is the call's own, so that files can be written side
// by side; it is small enough to come from the heap, not fresh pages.
// `formatLine(to, line)` writes line `line` of `lines` at `to`, at most
// `longestline` bytes, and returns its end.  False when memory for the
// buffer was refused.
template <typename FORMAT>
static bool writeLines(REPLACEMENT &out, int lines, size_t longestline, FORMAT formatLine)
{
    const size_t buffersize = 1 << 16;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[buffersize]);
    if (!buffer)
        return false;
    char *const start = buffer.get();
    char *end = start;
    for (int line = 0; line < lines; line++)
    {
        if (size_t(end - start) > buffersize - longestline)
        {
            replace_write(out, start, size_t(end - start));
            end = start;
        }
        end = formatLine(end, line);
    }
    memcpy(end, "};\n", 3);   // room is kept: longestline is more than 3
    replace_write(out, start, size_t(end + 3 - start));
    return true;
}

// The values, `form.perline` to a line, each but the last followed by the
// separator; the final, shorter line ends too.
template <typename T>
static bool writeValues(REPLACEMENT &out, const ARRAYFORM &form, const T *data, int count)
{
    const size_t separatorlength = strlen(form.separator);
    const int lines = (count + form.perline - 1) / form.perline;
    return writeLines(out, lines, 16 * 8, [&](char *to, int line) {
        const int first = line * form.perline;
        const int last = first + form.perline < count ? first + form.perline : count;
        for (int i = first; i < last; i++)
        {
            to = formatValue(to, data[i]);
            if (i != count - 1)
            {
                memcpy(to, form.separator, separatorlength);
                to += separatorlength;
            }
        }
        *to++ = '\n';
        return to;
    });
}

// The fast form of a byte array: the same head and closing lines, and
// between them the bytes as string literals, which compilers read many
// times faster than numbers.  Each byte is an octal escape of three
// digits, which no character after it can lengthen.
static const char STRINGS_COMMENT[] =
    "/* The bytes as string literals, which compilers read far faster than a\n"
    "   list of numbers.  C lets a literal fill its array exactly, with no room\n"
    "   for a terminating NUL, so the array holds these bytes and no more;\n"
    "   C++ does not, so compile this file as C. */\n";
static const int BYTES_PER_LITERAL = 64;

struct OCTALTABLE
{
    char escape[256][4];
    OCTALTABLE()
    {
        for (int v = 0; v < 256; v++)
        {
            escape[v][0] = '\\';
            escape[v][1] = char('0' + (v >> 6));
            escape[v][2] = char('0' + ((v >> 3) & 7));
            escape[v][3] = char('0' + (v & 7));
        }
    }
};
static const OCTALTABLE OCTAL;

static bool writeStrings(REPLACEMENT &out, const unsigned char *data, int count)
{
    replace_write(out, STRINGS_COMMENT, sizeof STRINGS_COMMENT - 1);
    const int lines = (count + BYTES_PER_LITERAL - 1) / BYTES_PER_LITERAL;
    return writeLines(out, lines, 4 * BYTES_PER_LITERAL + 8, [&](char *to, int line) {
        const int first = line * BYTES_PER_LITERAL;
        const int last = first + BYTES_PER_LITERAL < count ? first + BYTES_PER_LITERAL : count;
        *to++ = '"';
        for (int i = first; i < last; i++, to += 4)
            memcpy(to, OCTAL.escape[data[i]], 4);
        memcpy(to, "\"\n", 2);
        return to + 2;
    });
}

const char CANNOT_WRITE[] = "Failure to write to %s\n";
const char NO_MEMORY_TO_WRITE[] = "Not enough memory to write %s.\n";

// Null once the file is written whole, closed and ready to be put in
// place; otherwise the file that was there stays as it was, and the
// message that tells why.  `written` writes the values and the closing
// line.
template <typename WRITE>
static const char *writeArray(REPLACEMENT &replacement, const char *filename, const char *arrayname,
                              const ARRAYFORM &form, int count, WRITE written)
{
    const REPLACE_OPENED opened = replace_open(replacement, filename);
    if (opened != REPLACE_OPEN)
        return opened == REPLACE_NO_MEMORY ? NO_MEMORY_TO_WRITE : replace_refusal(opened, CANNOT_WRITE);
    // "const TYPE NAME[COUNT] = {"
    char number[16];
    const int digits = snprintf(number, sizeof number, "%d", count);
    for (const char *piece : {"const ", form.type, " ", arrayname, "["})
        replace_write(replacement, piece, strlen(piece));
    replace_write(replacement, number, size_t(digits));
    replace_write(replacement, "] = {\n", 6);
    if (!written(replacement))
        return NO_MEMORY_TO_WRITE;   // the replacement gives itself up
    return replace_close(replacement) ? nullptr : CANNOT_WRITE;
}

const char *writeArray(REPLACEMENT &out, const char *filename, const char *arrayname, const unsigned char *data,
                       int count, bool strings)
{
    count = count < 0 ? 0 : count;
    // No bytes make no literal: an empty array keeps the numbers' form.
    return writeArray(out, filename, arrayname, BYTE_FORM, count, [&](REPLACEMENT &to) {
        return strings && count > 0 ? writeStrings(to, data, count) : writeValues(to, BYTE_FORM, data, count);
    });
}

const char *writeArray(REPLACEMENT &out, const char *filename, const char *arrayname, const unsigned short *data,
                       int count)
{
    count = count < 0 ? 0 : count;
    return writeArray(out, filename, arrayname, SHORT_FORM, count,
                      [&](REPLACEMENT &to) { return writeValues(to, SHORT_FORM, data, count); });
}

// One file written and put in place at once.
template <typename T>
static void saveOne(const char *filename, const char *arrayname, const T *data, int count)
{
    REPLACEMENT replacement;
    const char *failure = writeArray(replacement, filename, arrayname, data, count);
    if (!failure && !replace_commit(replacement))
        failure = CANNOT_WRITE;
    if (failure)
        printf(failure, filename);
}

void saveToC(const char *filename, const char *arrayname, const unsigned char *data, int count)
{
    saveOne(filename, arrayname, data, count);
}

void saveToC(const char *filename, const char *arrayname, const unsigned short *data, int count)
{
    saveOne(filename, arrayname, data, count);
}
