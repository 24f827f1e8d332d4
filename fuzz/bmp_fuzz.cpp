// Fuzz target: bmp_load's decoding of arbitrary bytes as one BMP file.

#include <cstdint>

#include "bmp.h"
#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int width = -1, height = -1;
    checkPicture(bmp_decode(data, size, "fuzz.bmp", width, height), width, height);
    return 0;
}
