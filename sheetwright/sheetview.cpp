// sheetview: converts the nine tile sheets in the current directory exactly
// as sheetwright does, in memory, and draws the result as the game will
// see it into one PNG picture (tileset.png, or the one argument).  Every
// colour the palettes lost is told on standard output.  Exit status 0 when
// the picture was written, 1 otherwise or when a sheet has partly
// transparent pixels, 2 for a wrong command line; --help and --version
// print their line and exit 0.
#include "preview.h"
#include "replace.h"
#include "tileset.h"

#include <cctype>
#include <cstdio>
#include <cstring>

static const char USAGE[] = "Usage: sheetview [PICTURE.png]\n";
static const char VERSION[] = "sheetview " WRIGHTS_VERSION "\n";
static const char IS_A_SHEET[] = "Unable to write %s: it is one of the sheets.\n";

// A picture's name ends in .png, in any case: anything else is more likely
// a sheet or a note typed by mistake than a picture wanted.
static bool isPictureName(const char *name)
{
    const size_t length = strlen(name);
    if (length < 4 || name[length - 4] != '.')
        return false;
    for (size_t i = 0; i < 3; i++)
        if (tolower(static_cast<unsigned char>(name[length - 3 + i])) != "png"[i])
            return false;
    return true;
}

int main(int argc, char **argv)
{
    replace_guardRun();
    argv = replace_typedArguments(argc, argv);
    const bool version = argc == 2 && strcmp(argv[1], "--version") == 0;
    if (version || (argc == 2 && (strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0)))
    {
        fputs(version ? VERSION : USAGE, stdout);
        return replace_messagesTold(stdout, stderr) ? 0 : 1;
    }
    if (argc > 2 || (argc == 2 && !isPictureName(argv[1])))
    {
        fputs(USAGE, stderr);
        return 2;
    }
    const char *picture = argc > 1 ? argv[1] : "tileset.png";
    bool isSheet = false;
    if (!enoughMemory([&] { isSheet = tileset_reads(picture); }))
    {
        printf(NO_MEMORY_TO_DRAW, picture);
        return 1;
    }
    if (isSheet || !replace_canTake(picture))
    {
        printf(isSheet ? IS_A_SHEET : REPLACE_NOT_A_FILE, picture);
        replace_messagesTold(stdout, stderr);
        return 1;
    }
    TILESET set;
    if (!tileset_convert(set, true))
    {
        replace_messagesTold(stdout, stderr);
        return 1;
    }
    // Partly transparent pixels are drawn, marked, but sheetwright will
    // refuse their sheet.
    bool partlyClear = false;
    for (const SHEETNOTES &notes : set.notes)
        partlyClear = partlyClear || notes.partlyClearCount > 0;
    const char *failure = NO_MEMORY_TO_DRAW;
    enoughMemory([&] {
        for (int palette : {MASTER, SPRITE})
        {
            preview_tellLostColours(set, palette);
            tileset_tellLost(set, palette);
        }
        preview_tellNearGreens(set);
        failure = preview_write(set, picture);
    });
    tileset_release(set);
    if (failure)
        printf(failure, picture);
    const bool told = replace_messagesTold(stdout, stderr);
    return failure || partlyClear || !told ? 1 : 0;
}
