// The output writer: a file written through one large buffer of its own,
// so that writing the tables is copying bytes; a failed write is
// remembered and told when the file is closed.  It is written under a
// temporary name beside its target and put in place only when whole, so
// an interrupted or failed run leaves the last good output as it was.
#pragma once

#include "replace.h"
#include "store.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// MSVC takes at most 16,380 bytes in one string literal: a longer body is
// written as adjacent literals, "...""...", each piece of at most
// LITERAL_PIECE bytes of its own (escapes as written).  The open piece
// stays in the buffer until it is cut or closed.
const size_t LITERAL_PIECE = 16000;
const size_t NO_LITERAL = ~size_t(0);

// A quarter block: writes this large cost no more than larger ones, and
// the two buffers weigh little beside the input.  It holds an open
// literal's piece and room to spare.
const size_t OUTPUT_BUFFER = LOREWRIGHT_BLOCK_BYTES / 4 > 4 * LITERAL_PIECE ? LOREWRIGHT_BLOCK_BYTES / 4 : 4 * LITERAL_PIECE;

// The file itself is a REPLACEMENT: compared with its target while the
// bytes match, so that an output that comes out the same is never written
// and keeps its time.  The fast paths of the table writer copy into
// `buffer` themselves, up to OUTPUT_BUFFER, and leave `piece` to the
// calls below.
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

// How an open ended, as the run tells it; memory refused is
// std::bad_alloc, as everywhere.
// `fresh`: replace_openFresh's, a file replaced even where it comes out
// the same.
REPLACE_OPENED output_open(OUTPUT &out, const char *name, bool fresh = false);
// True when everything written reached the file; nothing is in place
// yet, and a file not written whole is removed.
bool output_close(OUTPUT &out);
// Gives up an output: its temporary file is removed, its target untouched.
void output_discard(OUTPUT &out);

// The buffer put out, but for an open literal's last piece, which stays
// at its front.
void output_flush(OUTPUT &out);
void output_writePastBuffer(OUTPUT &out, const char *text, size_t length);

// How many bytes have been written to `out`, the buffer's included.
static inline uint64_t output_position(const OUTPUT &out)
{
    return out.put + out.used;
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

static inline void output_text(OUTPUT &out, const char *text)
{
    output_write(out, text, strlen(text));
}

// A string literal begun after its opening quote, and ended with the
// closing one, its body cut where it is long.
static inline void output_openLiteral(OUTPUT &out)
{
    out.piece = out.used;
}
void output_closeLiteral(OUTPUT &out);

void output_spaces(OUTPUT &out, size_t count);
void output_number(OUTPUT &out, size_t number);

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
