// What the image fuzz targets share: a low allocation cap and the check of
// a decoded picture.
#pragma once

#include <cstddef>

// A small file may claim a picture of up to 2^31 pixels, and the reader
// allocates it.  Past 24 MiB (libFuzzer's own start needs about 20) the
// allocator says no instead, so such inputs take the reader's refusal path
// quickly, and runs are spent on the reader's logic rather than on
// clearing memory.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=24";
}

// Every element is touched, so a short allocation shows up, and none may
// have bit 15 set.  The loop is left out of the coverage, which would
// otherwise spend most runs on counting its comparisons (and kept out of
// line, so that inlining cannot bring them back).
__attribute__((no_sanitize("coverage"), noinline)) inline bool anyBit15(const unsigned short *pixels, size_t count)
{
    unsigned short any = 0;
    for (size_t i = 0; i < count; i++)
        any |= pixels[i];
    return any & 0x8000;
}

// A decoded picture, or null: traps on a fault, then frees it.
inline void checkPicture(unsigned short *pixels, int width, int height)
{
    if (pixels && anyBit15(pixels, size_t(width) * height))
        __builtin_trap();
    delete[] pixels;
}
