// Fuzz target: sheetwright's whole conversion run in a directory whose nine
// images come from the fuzzer's bytes.
//
// The input is nine records, one per image in load order: a 3-byte
// little-endian length, then that many bytes of file.  A record cut short
// by the end of the input leaves its image and all later ones missing.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bmp.h"

static const char *const IMAGES[] = {"alphabet_classic.bmp", "alphabet_brass.bmp", "alphabet_shadow.bmp",
                                     "alphabet_light.bmp",   "alphabet_heavy.bmp", "dungeon16.bmp",
                                     "mini16.bmp",           "minif16.bmp",        "sprite16.bmp"};

static void enterWorkdir()
{
    static bool entered = false;
    if (entered)
        return;
    char pattern[] = "/tmp/sheetwright-fuzz-XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0)
        abort();
    entered = true;
}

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
    enterWorkdir();
    size_t at = 0;
    for (const char *image : IMAGES)
    {
        remove(image);
        if (size - at < 3)
        {
            at = size;
            continue;
        }
        size_t length = data[at] | data[at + 1] << 8 | data[at + 2] << 16;
        at += 3;
        if (length > size - at)
            length = size - at;
        FILE *out = fopen(image, "wb");
        if (!out)
            abort();
        fwrite(data + at, 1, length, out);
        fclose(out);
        at += length;
    }
    bmp_convertTileset();
    return 0;
}
