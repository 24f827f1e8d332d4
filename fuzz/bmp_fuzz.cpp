// Fuzz target: bmp_load's decoding of arbitrary bytes as one BMP file.

#include <cstdint>

#include "bmp.h"

// A small RLE8 file may claim a picture of up to 2^31 pixels, all left
// black, and the decoder allocates it.  Past 256 MiB the allocator says no
// instead, so such inputs take the decoder's refusal path rather than
// tripping the fuzzer's memory limit.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=256";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int width = -1, height = -1;
    unsigned short *pixels = bmp_decode(data, size, "fuzz.bmp", width, height);
    if (pixels)
    {
        // Touch every element, so a short allocation shows up.
        unsigned sum = 0;
        for (size_t i = 0; i < size_t(width) * height; i++)
            sum += pixels[i];
        if (sum & 0x80000000u)
            __builtin_trap();   // bit 15 is never set, so the sum cannot get here
    }
    delete[] pixels;
    return 0;
}
