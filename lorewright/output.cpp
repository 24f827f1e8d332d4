// The output writer.

#include "output.h"

#include <cstdio>

REPLACE_OPENED output_open(OUTPUT &out, const char *name, bool fresh)
{
    out.used = 0;
    out.piece = NO_LITERAL;
    out.put = out.cuts = out.escapes = 0;
    out.buffer = new char[OUTPUT_BUFFER];   // the buffer is ours
    const REPLACE_OPENED opened = fresh ? replace_openFresh(out.file, name) : replace_open(out.file, name);
    if (opened == REPLACE_NO_MEMORY)
        throw std::bad_alloc();
    if (opened == REPLACE_OPEN)
        setvbuf(out.file.file, nullptr, _IONBF, 0);   // the buffer above is the only one
    return opened;
}

// Every byte of an output goes through here.
static void put(OUTPUT &out, const char *text, size_t length)
{
    out.put += length;
    replace_write(out.file, text, length);
}

// Where, in the first `end` bytes of a literal's piece, the outermost
// embedding or isolate opens that is still open at `end` (0 for none):
// the compiler weighs each piece alone, and would find it unpaired.
static size_t openBidiStart(const char *body, size_t end)
{
    size_t open[64];   // where each open one starts; deeper ones are not told apart
    size_t depth = 0;
    bool isolate[64];
    for (const char *at = static_cast<const char *>(memchr(body, 0xE2, end)); at && at + 2 < body + end;
         at = static_cast<const char *>(memchr(at + 1, 0xE2, size_t(body + end - at - 1))))
    {
        const unsigned char second = static_cast<unsigned char>(at[1]), third = static_cast<unsigned char>(at[2]);
        const bool embedding = second == 0x80 && third >= 0xAA && third <= 0xAE && third != 0xAC;
        const bool opensIsolate = second == 0x81 && third >= 0xA6 && third <= 0xA8;
        if ((embedding || opensIsolate) && depth < 64)
        {
            open[depth] = size_t(at - body);
            isolate[depth++] = opensIsolate;
        }
        else if (second == 0x80 && third == 0xAC && depth > 0 && !isolate[depth - 1])
            depth--;   // U+202C closes an embedding
        else if (second == 0x81 && third == 0xA9)
        {
            size_t top = depth;   // U+2069 closes its isolate and what opened inside it
            while (top > 0 && !isolate[top - 1])
                top--;
            depth = top > 0 ? top - 1 : depth;
        }
    }
    return depth > 0 ? open[0] : 0;
}

// Where the first piece of a literal body of more than LITERAL_PIECE bytes
// ends: moved back off the continuation bytes of a UTF-8 sequence (three
// at most), and back before an embedding or isolate still open there,
// then on past the byte that a backslash escapes, so that none is split.
// Every backslash of a body begins an escape of two bytes, so an odd run
// of them before the end is one cut in two.
static size_t pieceEnd(const char *body)
{
    size_t end = LITERAL_PIECE;
    for (int back = 0; back < 3 && (static_cast<unsigned char>(body[end]) & 0xC0) == 0x80; back++)
        end--;
    const size_t opened = openBidiStart(body, end);
    end = opened > 0 ? opened : end;   // one that opens the piece is too long to keep whole
    size_t backslashes = 0;
    while (backslashes < end && body[end - 1 - backslashes] == '\\')
        backslashes++;
    return end + backslashes % 2;
}

// Each whole piece of the open literal put out and closed, the next one
// opened ("" between them), until the last piece is short enough to end
// the literal.
static void cutLiteral(OUTPUT &out)
{
    while (out.piece != NO_LITERAL && out.used - out.piece > LITERAL_PIECE)
    {
        const size_t end = out.piece + pieceEnd(out.buffer + out.piece);
        put(out, out.buffer, end);
        put(out, "\"\"", 2);
        out.cuts++;
        memmove(out.buffer, out.buffer + end, out.used - end);
        out.used -= end;
        out.piece = 0;
    }
}

void output_flush(OUTPUT &out)
{
    if (out.piece == NO_LITERAL)
    {
        put(out, out.buffer, out.used);
        out.used = 0;
        return;
    }
    cutLiteral(out);
    put(out, out.buffer, out.piece);
    memmove(out.buffer, out.buffer + out.piece, out.used - out.piece);
    out.used -= out.piece;
    out.piece = 0;
}

// A text that does not fit in the buffer's rest: the buffer goes first,
// and a text larger than the buffer goes straight to the file, or, inside
// a literal, through the buffer a part at a time, to be cut.
void output_writePastBuffer(OUTPUT &out, const char *text, size_t length)
{
    output_flush(out);
    while (length > OUTPUT_BUFFER - out.used)
    {
        if (out.piece == NO_LITERAL)
        {
            put(out, text, length);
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

void output_closeLiteral(OUTPUT &out)
{
    cutLiteral(out);
    out.piece = NO_LITERAL;
    output_write(out, "\"", 1);
}

void output_spaces(OUTPUT &out, size_t count)
{
    for (; count > 8; count -= 8)
        output_write(out, "        ", 8);
    output_write(out, "        ", count);
}

void output_number(OUTPUT &out, size_t number)
{
    char digits[24];
    char *first = digits + sizeof digits;
    do
        *--first = char('0' + number % 10);
    while (number /= 10);
    output_write(out, first, size_t(digits + sizeof digits - first));
}

void output_discard(OUTPUT &out)
{
    replace_discard(out.file);
    delete[] out.buffer;
    out.buffer = nullptr;
}

bool output_close(OUTPUT &out)
{
    if (!out.file.file)
        return false;
    output_flush(out);
    delete[] out.buffer;
    out.buffer = nullptr;
    return replace_close(out.file);
}
