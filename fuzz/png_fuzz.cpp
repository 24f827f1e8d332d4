// Fuzz target: the PNG reader's decoding of arbitrary bytes as one file.

#include <cstdint>

#include "pngload.h"

// A small file may declare a picture of up to 2^31 pixels.  Past 24 MiB
// (libFuzzer's own start needs about 20) the allocator says no instead, so
// such inputs take the reader's refusal path quickly.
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
    unsigned short *pixels = png_decode(data, size, "fuzz.png", width, height);
    if (pixels && anyBit15(pixels, size_t(width) * height))
        __builtin_trap();
    delete[] pixels;
    return 0;
}
