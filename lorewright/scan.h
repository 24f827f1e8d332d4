// How lorewright scans its bytes: 16 or 32 at a time where the target has
// SSE2 (every x86-64); elsewhere, or built with LOREWRIGHT_PLAIN_SCAN, the
// C library scans them.  Both give the same bytes.
#pragma once

#if !defined(LOREWRIGHT_PLAIN_SCAN) && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define LOREWRIGHT_SSE2 1
#include <emmintrin.h>
#ifdef _MSC_VER
#include <intrin.h>
#endif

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
