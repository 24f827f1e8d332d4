// sheetwright: converts the game's nine tile sheets into palettes and tile
// arrays of C source: from the current directory into it, or from
// --sheets DIR into --output-dir DIR.  Problems are told on standard
// output; the exit status is 0 when the eleven arrays and every file asked
// for were written, 1 when they were not, 3 with --strict where colours
// were lost or rows left out (nothing written), 2 for arguments other than
// its own (see USAGE).
#include "replace.h"
#include "tileset.h"

#include <cstdio>
#include <cstring>

static const char USAGE[] =
    "Usage: sheetwright [--sheets DIR] [--output-dir DIR] [--arrays classic|strings] [--describe FILE]\n"
    "                   [--header FILE [--namespace NAME]] [--depfile FILE] [--stamp FILE] [--strict]\n"
    "Converts the nine tile sheets in the current directory into eleven C arrays there.\n"
    "--sheets DIR reads the sheets from DIR; --output-dir DIR writes the arrays to DIR.\n"
    "--arrays strings writes the tile arrays' bytes as string literals, which GCC and\n"
    "Clang compile many times faster than the classic list of numbers (not for MSVC).\n"
    "--describe FILE also writes FILE: each sheet's size and cells, each palette's\n"
    "transparent entry, one line each, for a build step to read.\n"
    "--header FILE also writes FILE, a header that declares the arrays and gives each\n"
    "sheet's size and cells as macros; --namespace NAME puts NAME_ before its names.\n"
    "--depfile FILE writes a Make depfile of the sheets read, for the stamp or else\n"
    "master.pal.c; --stamp FILE replaces FILE as the last act of a run that succeeded.\n"
    "--strict writes nothing (status 3) where colours are lost or rows left out.\n";
static const char VERSION[] = "sheetwright " WRIGHTS_VERSION "\n";

// What a run was asked for: false when an argument is none of its own
// (each may be given once).
static bool readOptions(int argc, char **argv, TILESETRUN &asked)
{
    bool formGiven = false;
    for (int i = 1; i < argc; i++)
    {
        const char *const argument = argv[i];
        const char **named = strcmp(argument, "--describe") == 0     ? &asked.description
                             : strcmp(argument, "--sheets") == 0     ? &asked.sheets
                             : strcmp(argument, "--output-dir") == 0 ? &asked.arrays
                             : strcmp(argument, "--header") == 0     ? &asked.header
                             : strcmp(argument, "--namespace") == 0  ? &asked.nspace
                             : strcmp(argument, "--depfile") == 0    ? &asked.depfile
                             : strcmp(argument, "--stamp") == 0      ? &asked.stamp
                                                                     : nullptr;
        if (named && !*named && i + 1 < argc && argv[i + 1][0])
            *named = argv[++i];
        else if (strcmp(argument, "--arrays") == 0 && !formGiven && i + 1 < argc &&
                 (strcmp(argv[i + 1], "classic") == 0 || strcmp(argv[i + 1], "strings") == 0))
        {
            formGiven = true;
            asked.strings = strcmp(argv[++i], "strings") == 0;
        }
        else if (strcmp(argument, "--strict") == 0 && !asked.strict)
            asked.strict = true;
        else
            return false;
    }
    return !asked.nspace || asked.header;   // a namespace names the header's names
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
    TILESETRUN asked;
    if (!readOptions(argc, argv, asked))
    {
        fputs(USAGE, stderr);
        return 2;
    }
    const int status = tileset_run(asked);
    const bool told = replace_messagesTold(stdout, stderr);
    return status == TILESET_DONE && !told ? TILESET_NOT_WRITTEN : status;
}
