// Fuzz target: bmp_load's decoding of arbitrary bytes as one BMP file.

#include <cstdint>

#include "bmp.h"

// A small RLE8 file may claim a picture of up to 2^31 pixels, all left
// black, and the decoder allocates it.  Past 24 MiB (libFuzzer's own start
// needs about 20) the allocator says no instead, so such inputs take the
// decoder's refusal path quickly, and runs are spent on the reader's
// logic rather than on clearing memory.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=24";
}

// Every element is touched, so a short allocation shows up, and none may
// have bit 15 set.  The loop is left out of the coverage, which would
// otherwise spend most runs on counting its comparisons (and kept out of
// line, so that inlining cannot bring them back).
__attribute__((no_sanitize("coverage"), noinline)) static bool anyBit15(const unsigned short *pixels, size_t count)
{
    unsigned short any = 0;
    for (size_t i = 0; i < count; i++)
        any |= pixels[i];
    return any & 0x8000;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int width = -1, height = -1;
    unsigned short *pixels = bmp_decode(data, size, "fuzz.bmp", width, height);
    if (pixels && anyBit15(pixels, size_t(width) * height))
        __builtin_trap();
    delete[] pixels;
    return 0;
}
