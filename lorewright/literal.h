// How a text stands in a string literal of the generated code: the one
// rule that the table writer's fast paths and its plain path share.
#pragma once

#include "output.h"
#include "scan.h"

#include <cstddef>

// The bytes that stop a plain copy into a literal: every byte below 0x20
// (line ends, tabs, NULs and the other controls) and these.  A stop is
// written as LITERAL.escapes holds it.
constexpr char LITERAL_SPECIALS[] = {'"', '\\', '?'};

// For each byte, null where it is copied among plain bytes; else what it
// stands as: an escape ("\r": a raw CR would not compile), or empty for a
// byte written as it is.  A "?" is written "\?" only where it would end a
// trigraph (see writeLiteralByte).
struct LITERALBYTES
{
    const char *escapes[256];

    constexpr LITERALBYTES() : escapes()
    {
        for (int byte = 0; byte < 0x20; byte++)
            escapes[byte] = "";
        for (char special : LITERAL_SPECIALS)
            escapes[static_cast<unsigned char>(special)] = "";
        escapes[static_cast<unsigned char>('\r')] = "\\r";
        escapes[static_cast<unsigned char>('"')] = "\\\"";
        escapes[static_cast<unsigned char>('\\')] = "\\\\";
    }
};
constexpr LITERALBYTES LITERAL;

static inline bool isTextStop(unsigned char byte)
{
    return LITERAL.escapes[byte] != nullptr;
}

#ifdef LOREWRIGHT_SSE2
// A bit for each of the 16 bytes that stops a copy: the same bytes as
// isTextStop's.
static inline unsigned textStops(__m128i bytes)
{
    __m128i stops = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);   // below 0x20
    for (char special : LITERAL_SPECIALS)
        stops = _mm_or_si128(stops, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(special)));
    return unsigned(_mm_movemask_epi8(stops));
}
#endif

// The stop at `at` of the `length` bytes of `text`, as a literal needs it.
void writeLiteralByte(OUTPUT &out, const char *text, size_t length, size_t at);
// One string literal of the `length` bytes of `text`, cut where it is
// long.
void writeQuotedString(OUTPUT &out, const char *text, size_t length);
