// sheetwright: converts the game's nine tile sheets in the current
// directory into palettes and tile arrays of C source.  Problems are told
// on standard output; the exit status is 1 when the eleven arrays were
// not all written, 0 when they were, 2 for arguments other than --help,
// -h, --version, or any of --arrays classic|strings (the form of the tile
// arrays) and --describe FILE (a description of the set for a build step,
// written after the arrays).
#include "replace.h"
#include "tileset.h"

#include <cstdio>
#include <cstring>

static const char USAGE[] = "Usage: sheetwright [--arrays classic|strings] [--describe FILE]\n"
                            "Converts the nine tile sheets in the current directory into eleven C arrays there.\n"
                            "--arrays strings writes the tile arrays' bytes as string literals, which GCC and\n"
                            "Clang compile many times faster than the classic list of numbers (not for MSVC).\n"
                            "--describe FILE also writes FILE: each sheet's size and cells, each palette's\n"
                            "transparent entry, one line each, for a build step to read.\n";
static const char VERSION[] = "sheetwright " WRIGHTS_VERSION "\n";

// What a run was asked for: false when an argument is none of its own
// (each may be given once).
static bool readOptions(int argc, char **argv, const char *&description, bool &strings)
{
    bool formGiven = false;
    for (int i = 1; i < argc; i += 2)
    {
        if (i + 1 == argc)
            return false;
        if (strcmp(argv[i], "--describe") == 0 && !description)
            description = argv[i + 1];
        else if (strcmp(argv[i], "--arrays") == 0 && !formGiven &&
                 (strcmp(argv[i + 1], "classic") == 0 || strcmp(argv[i + 1], "strings") == 0))
        {
            formGiven = true;
            strings = strcmp(argv[i + 1], "strings") == 0;
        }
        else
            return false;
    }
    return true;
}

int main(int argc, char **argv)
{
    replace_guardRun();
    argv = replace_typedArguments(argc, argv);
    const bool help = argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0);
    const bool version = argc == 2 && strcmp(argv[1], "--version") == 0;
    if (help || version)
    {
        fputs(version ? VERSION : USAGE, stdout);
        return replace_messagesTold(stdout, stderr) ? 0 : 1;
    }
    // Anything else typed is refused before a file is read or written.
    const char *description = nullptr;
    bool strings = false;
    if (!readOptions(argc, argv, description, strings))
    {
        fputs(USAGE, stderr);
        return 2;
    }
    const int written = tileset_run(description, strings);
    const bool told = replace_messagesTold(stdout, stderr);
    return written && told ? 0 : 1;
}
