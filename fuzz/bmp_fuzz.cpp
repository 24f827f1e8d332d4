// Fuzz target: bmp_load's decoding of arbitrary bytes as one BMP file.

#include <cstdint>
#include <cstdlib>

#include "bmp.h"
#include "image_fuzz.h"

// A few bytes (RLE8 above all) can claim a picture of millions of pixels,
// which the decoder then allocates, clears and walks: such inputs took
// most of the run's time on memory (under 2,000 inputs a second).
// Pictures claimed larger than this, as the header says them (the OS/2
// header's 16-bit sizes, or else the 32-bit ones), are skipped, so that
// runs are spent on the decoder's logic (over 40,000 a second).  The
// conversion refuses a size past any sheet's before it takes memory, as
// the whole-program tests show.
static const uint64_t MOST_FUZZED_PIXELS = 1 << 16;

static uint64_t claimedPixels(const uint8_t *data, size_t size)
{
    auto le = [&](size_t at, int bytes) {
        uint32_t value = 0;
        for (int i = bytes - 1; i >= 0; i--)
            value = value << 8 | data[at + size_t(i)];
        return value;
    };
    if (size < 26)
        return 0;
    if (le(14, 4) == 12)   // the OS/2 header
        return uint64_t(le(18, 2)) * le(20, 2);
    const int32_t width = int32_t(le(18, 4)), height = int32_t(le(22, 4));
    return uint64_t(std::llabs(width)) * uint64_t(std::llabs(height));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (claimedPixels(data, size) > MOST_FUZZED_PIXELS)
        return 0;
    int width = -1, height = -1;
    checkPicture(bmp_decode(data, size, "fuzz.bmp", width, height), width, height);
    return 0;
}
