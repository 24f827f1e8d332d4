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

// Values are formatted a line at a time into a buffer that is written in
// blocks.  The buffer is the call's own, so that files can be written side
// by side; it is small enough to come from the heap, not fresh pages.
// False when memory for it was refused.
template <typename T>
static bool writeValues(REPLACEMENT &out, const ARRAYFORM &form, const T *data, int count)
{
    const size_t separatorlength = strlen(form.separator);
    const size_t buffersize = 1 << 16;
    const size_t longestline = 16 * 8;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[buffersize]);
    if (!buffer)
        return false;
    char *const start = buffer.get();
    char *end = start;
    for (int first = 0; first < count; first += form.perline)
    {
        if (size_t(end - start) > buffersize - longestline)
        {
            replace_write(out, start, size_t(end - start));
            end = start;
        }
        int last = first + form.perline < count ? first + form.perline : count;
        for (int i = first; i < last; i++)
        {
            end = formatValue(end, data[i]);
            if (i != count - 1)
            {
                memcpy(end, form.separator, separatorlength);
                end += separatorlength;
            }
        }
        if (last - first == form.perline)
            *end++ = '\n';
    }
    // The final, shorter line ends too, and then the array.
    if (count % form.perline != 0)
        *end++ = '\n';
    memcpy(end, "};\n", 3);
    replace_write(out, start, size_t(end + 3 - start));
    return true;
}

const char CANNOT_WRITE[] = "Failure to write to %s\n";
const char NO_MEMORY_TO_WRITE[] = "Not enough memory to write %s.\n";

// Null once the file is written whole, closed and ready to be put in
// place; otherwise the file that was there stays as it was, and the
// message that tells why.
template <typename T>
static const char *writeArray(REPLACEMENT &replacement, const char *filename, const char *arrayname,
                              const ARRAYFORM &form, const T *data, int count)
{
    if (count < 0)
        count = 0;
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
    if (!writeValues(replacement, form, data, count))
        return NO_MEMORY_TO_WRITE;   // the replacement gives itself up
    return replace_close(replacement) ? nullptr : CANNOT_WRITE;
}

const char *writeArray(REPLACEMENT &out, const char *filename, const char *arrayname, const unsigned char *data,
                       int count)
{
    return writeArray(out, filename, arrayname, BYTE_FORM, data, count);
}

const char *writeArray(REPLACEMENT &out, const char *filename, const char *arrayname, const unsigned short *data,
                       int count)
{
    return writeArray(out, filename, arrayname, SHORT_FORM, data, count);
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
