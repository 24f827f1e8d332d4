// sheetwright: converts the game's nine tile sheets in the current
// directory into palettes and tile arrays of C source.  Problems are told
// on standard output; the exit status is 1 when the eleven arrays were
// not all written, 0 when they were, 2 for any argument but --help, -h,
// --version and --describe FILE (a description of the set for a build
// step, written after the arrays).
#include "replace.h"
#include "tileset.h"

#include <cstdio>
#include <cstring>

static const char USAGE[] = "Usage: sheetwright [--describe FILE]\n"
                            "Converts the nine tile sheets in the current directory into eleven C arrays there.\n"
                            "--describe FILE also writes FILE: each sheet's size and cells, each palette's\n"
                            "transparent entry, one line each, for a build step to read.\n";
static const char VERSION[] = "sheetwright " WRIGHTS_VERSION "\n";

int main(int argc, char **argv)
{
    replace_guardRun();
    argv = replace_typedArguments(argc, argv);
    const char *description = nullptr;
    if (argc == 3 && strcmp(argv[1], "--describe") == 0)
        description = argv[2];
    else if (argc > 1)
    {
        // It reads no arguments: anything else typed is refused before a
        // file is read or written.
        const bool version = strcmp(argv[1], "--version") == 0;
        if (argc > 2 || (!version && strcmp(argv[1], "--help") != 0 && strcmp(argv[1], "-h") != 0))
        {
            fputs(USAGE, stderr);
            return 2;
        }
        fputs(version ? VERSION : USAGE, stdout);
        return replace_messagesTold(stdout, stderr) ? 0 : 1;
    }
    const int written = bmp_convertTileset(description);
    const bool told = replace_messagesTold(stdout, stderr);
    return written && told ? 0 : 1;
}
