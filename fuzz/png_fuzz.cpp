// Fuzz target: the PNG reader's decoding of arbitrary bytes as one file.

#include <cstdint>

#include "image_fuzz.h"
#include "pngload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int width = -1, height = -1;
    checkPicture(png_decode(data, size, "fuzz.png", width, height), width, height);
    return 0;
}
