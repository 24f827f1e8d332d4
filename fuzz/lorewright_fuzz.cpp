// Fuzz target: lorewright's whole run (reader, parser, model, writer) on
// arbitrary bytes as its input file.
//
// The program keeps its model in globals until it exits, so the target
// takes the real source in with `main` renamed and frees the model between
// inputs itself.

#define main lorewright_main
#define LOREWRIGHT_BLOCK_BYTES (1 << 12)   // small blocks: no fresh pages each run
#include "../lorewright/lorewright.cpp"
#undef main

#include <unistd.h>

#include <cstdint>
#include <string>

static std::string workdir()
{
    static std::string dir;
    if (dir.empty())
    {
        char pattern[] = "/tmp/lorewright-fuzz-XXXXXX";
        dir = mkdtemp(pattern);
    }
    return dir;
}

static void forgetModel()
{
    store_release();
    glb_booklist = nullptr;
    glb_lastbook = nullptr;
    glb_lastfound = nullptr;
    glb_bookindex.clear();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string input = workdir() + "/lore.txt";
    FILE *out = fopen(input.c_str(), "wb");
    if (!out)
        return 0;
    fwrite(data, 1, size, out);
    fclose(out);

    char program[] = "lorewright";
    char *argv[] = {program, &input[0], nullptr};
    int status = lorewright_main(2, argv);
    const bool utf16 = size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
    // Lines that end in CR alone: no LF at all, and a CR before the last
    // byte (a leading byte-order mark aside).
    const size_t start = size >= 3 && memcmp(data, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    const bool crAlone = size > start + 1 && !memchr(data + start, '\n', size - start) &&
                         memchr(data + start, '\r', size - start - 1);
    if (status != (utf16 || crAlone ? -1 : 0))
        __builtin_trap();   // a readable input and writable outputs must succeed, unless it is refused whole
    forgetModel();
    return 0;
}
