// Fuzz target: lorewright's whole run (reader, parser, model, writer) on
// arbitrary bytes as its input file, with --source and --namespace as the
// input's last byte chooses.
//
// The program keeps its model in globals until it exits, so the target
// takes the real source in with `main` renamed, and lorewright_reset, its
// fuzz build's own, forgets them between inputs.

#define LOREWRIGHT_FUZZ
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string input = workdir() + "/lore.txt";
    FILE *out = fopen(input.c_str(), "wb");
    if (!out)
        return 0;
    fwrite(data, 1, size, out);
    fclose(out);

    // Bit 0 of the last byte asks for --source, bit 1 for --namespace.
    const unsigned options = size > 0 ? data[size - 1] : 0;
    char program[] = "lorewright", source[] = "--source", shown[] = "lore.txt", space[] = "--namespace",
         name[] = "Lore";
    char *argv[7] = {program, &input[0]};   // ended by a null, as main expects
    int argc = 2;
    if (options & 1)
    {
        argv[argc++] = source;
        argv[argc++] = shown;
    }
    if (options & 2)
    {
        argv[argc++] = space;
        argv[argc++] = name;
    }
    int status = lorewright_main(argc, argv);
    const bool utf16 = size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
    // Lines that end in CR alone: no LF at all, and a CR before the last
    // byte (a leading byte-order mark aside).
    const size_t start = size >= 3 && memcmp(data, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    const bool crAlone = size > start + 1 && !memchr(data + start, '\n', size - start) &&
                         memchr(data + start, '\r', size - start - 1);
    if (status != (utf16 || crAlone ? -1 : 0))
        __builtin_trap();   // a readable input and writable outputs must succeed, unless it is refused whole
    lorewright_reset();
    return 0;
}
