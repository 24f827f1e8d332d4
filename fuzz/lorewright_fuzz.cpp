// Fuzz target: lorewright's whole run (reader, parser, model, writer) on
// arbitrary bytes as its input file, with --source and --namespace as the
// input's last byte chooses.  The run gives back all it takes, so one
// process runs it again and again.

#include "options.h"
#include "run.h"
#include "workdir.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string input = fuzz_workdir("lorewright-fuzz") + "/lore.txt";
    FILE *out = fopen(input.c_str(), "wb");
    if (!out)
        return 0;
    fwrite(data, 1, size, out);
    fclose(out);

    // Bit 0 of the last byte asks for --source, bit 1 for --namespace.
    const unsigned choice = size > 0 ? data[size - 1] : 0;
    OPTIONS options;
    options.input = input.c_str();
    options.source = choice & 1 ? "lore.txt" : nullptr;
    options.nspace = choice & 2 ? "Lore" : nullptr;
    const int status = lorewright_run(options, "lorewright");
    const bool utf16 = size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
    // Lines that end in CR alone: no LF at all, and a CR before the last
    // byte (a leading byte-order mark aside).
    const size_t start = size >= 3 && memcmp(data, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    const bool crAlone = size > start + 1 && !memchr(data + start, '\n', size - start) &&
                         memchr(data + start, '\r', size - start - 1);
    if (status != (utf16 || crAlone ? STATUS_REFUSED : STATUS_DONE))
        __builtin_trap();   // a readable input and writable outputs must succeed, unless it is refused whole
    return 0;
}
