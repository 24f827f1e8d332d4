// Fuzz target: sheetwright's whole conversion run in a directory whose nine
// images come from the fuzzer's bytes.
//
// The input is nine records, one per image in load order: a 3-byte
// little-endian length, then that many bytes of file.  The length's top
// bit makes the file NAME.png instead of NAME.bmp.  A record cut short by
// the end of the input leaves its image and all later ones missing.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tileset.h"
#include "image_fuzz.h"   // the allocation cap
#include "workdir.h"

#include <fcntl.h>

static const size_t AS_PNG = 1 << 23;

// The conversion reads the current directory: each input is run in the
// work directory and the fuzzer's own directory is taken back after it,
// so that its corpus, given by a relative path, is read and written where
// it is.  A directory stands in place of each output, so the run's writes
// fail at once: the loads, checks, palettes and cuts are what is fuzzed,
// not writing half a megabyte of text for every input.
static int enterWorkdir()
{
    static bool made = false;
    const int fuzzers = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fuzzers < 0 || chdir(fuzz_workdir("sheetwright-fuzz").c_str()) != 0)
        abort();
    for (const ARRAYKIND &array : ARRAYS)
        if (!made && mkdir(array.file, 0700) != 0)
            abort();
    made = true;
    return fuzzers;
}

static void leaveWorkdir(int fuzzers)
{
    if (fchdir(fuzzers) != 0)
        abort();
    close(fuzzers);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int fuzzers = enterWorkdir();
    size_t at = 0;
    for (const SHEETKIND &sheet : SHEETS)
    {
        const char *image = sheet.name;
        const std::string bmp = std::string(image) + ".bmp", png = std::string(image) + ".png";
        remove(bmp.c_str());
        remove(png.c_str());
        if (size - at < 3)
        {
            at = size;
            continue;
        }
        size_t length = data[at] | data[at + 1] << 8 | data[at + 2] << 16;
        const std::string &name = length & AS_PNG ? png : bmp;
        length &= AS_PNG - 1;
        at += 3;
        if (length > size - at)
            length = size - at;
        FILE *out = fopen(name.c_str(), "wb");
        if (!out)
            abort();
        fwrite(data + at, 1, length, out);
        fclose(out);
        at += length;
    }
    tileset_run(TILESETRUN());
    leaveWorkdir(fuzzers);
    return 0;
}
