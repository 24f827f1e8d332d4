// sheetview: converts the nine tile sheets in the current directory (or in
// --sheets DIR) exactly as sheetwright does, in memory, and draws the
// result as the game will see it into one PNG picture (tileset.png, or the
// picture named).  Every
// colour the palettes lost is told on standard output.  With --sheet NAME
// it draws that sheet alone (into tileset-NAME.png by default), --zoom N
// times its size.  With --report FILE it also writes what it told, as
// data for a build step (see preview.h); --depfile FILE and --stamp FILE
// are sheetwright's.  Exit status 0 when the picture
// (and the report) was written, 1 otherwise, or when a sheet has partly
// transparent pixels or the set is refused (it is drawn as far as it
// loaded), 2 for a wrong command line; --help and --version print their
// line and exit 0.
#include "carray.h"
#include "preview.h"
#include "replace.h"
#include "rules.h"
#include "tileset.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

static const char USAGE[] =
    "Usage: sheetview [--sheets DIR] [--sheet NAME [--zoom N]] [--report FILE] [--depfile FILE] [--stamp FILE]\n"
    "                 [PICTURE.png]\n";
static const char VERSION[] = "sheetview " WRIGHTS_VERSION "\n";
static const char IS_THE_PICTURE[] = "Unable to write %s: it is the picture.\n";
static const char CANNOT_WRITE_REPORT[] = "Unable to write %s.\n";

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

// What was asked: the picture's name (null for the default), the sheet
// drawn alone (-1 for the set) and the zoom; false for anything else.
struct ASKED
{
    const char *picture = nullptr;
    const char *report = nullptr;   // --report FILE: what is told, as data for a build step
    const char *sheets = nullptr;   // --sheets DIR: where the sheets are read
    const char *depfile = nullptr;  // --depfile FILE: the sheets read, for the stamp or else the picture
    const char *stamp = nullptr;    // --stamp FILE: replaced as the last act of a run that wrote everything
    int sheet = -1;
    int zoom = 0;   // 0 until --zoom gives it
};

static bool readArguments(int argc, char **argv, ASKED &asked)
{
    for (int i = 1; i < argc; i++)
    {
        if (strcmp(argv[i], "--sheet") == 0 && i + 1 < argc && asked.sheet < 0)
        {
            for (int s = 0; s < SHEET_COUNT; s++)
                if (strcmp(argv[i + 1], SHEETS[s].name) == 0)
                    asked.sheet = s;
            if (asked.sheet < 0)
                return false;
            i++;
        }
        else if (strcmp(argv[i], "--report") == 0 && i + 1 < argc && !asked.report)
            asked.report = argv[++i];
        else if (strcmp(argv[i], "--sheets") == 0 && i + 1 < argc && !asked.sheets && argv[i + 1][0])
            asked.sheets = argv[++i];
        else if (strcmp(argv[i], "--depfile") == 0 && i + 1 < argc && !asked.depfile)
            asked.depfile = argv[++i];
        else if (strcmp(argv[i], "--stamp") == 0 && i + 1 < argc && !asked.stamp)
            asked.stamp = argv[++i];
        else if (strcmp(argv[i], "--zoom") == 0 && i + 1 < argc && asked.zoom == 0)
        {
            char *end = nullptr;
            const long zoom = strtol(argv[i + 1], &end, 10);
            if (!isdigit(static_cast<unsigned char>(argv[i + 1][0])) || *end || zoom < 1 || zoom > PREVIEW_MOST_ZOOM)
                return false;
            asked.zoom = int(zoom);
            i++;
        }
        else if (!asked.picture && isPictureName(argv[i]))
            asked.picture = argv[i];
        else
            return false;
    }
    return asked.zoom == 0 || asked.sheet >= 0;   // a zoom is for one sheet's close look
}

// Neither the picture nor the files beside it (where asked for) may take a
// sheet's place or an array's, or the picture's, or stand where no file
// can: false, after saying so, when one would.
static bool writableNames(const char *picture, const ASKED &asked)
{
    for (const char *name : {picture, asked.report, asked.depfile, asked.stamp})
    {
        const char *taken = nullptr;
        if (name && !enoughMemory([&] {
                taken = tileset_nameTaken(name, asked.sheets);
                if (!taken && name != picture && replace_sameFile(name, picture))
                    taken = IS_THE_PICTURE;
            }))
        {
            printf(NO_MEMORY_TO_DRAW, picture);
            return false;
        }
        if (name && (taken || !replace_canTake(name)))
        {
            printf(taken ? taken : REPLACE_NOT_A_FILE, name);
            return false;
        }
    }
    return true;
}

// The depfile (its rule the stamp's, or else the picture's) and the stamp,
// last, for a build rule; false at the first that could not be written.
static bool writeRuleFiles(const ASKED &asked, const char *picture, const std::vector<std::string> &read)
{
    const std::string target = asked.stamp ? asked.stamp : picture;
    return (!asked.depfile || rules_writeDepfile(asked.depfile, target, read)) &&
           (!asked.stamp || rules_touchStamp(asked.stamp));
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
    ASKED asked;
    if (!readArguments(argc, argv, asked))
    {
        fputs(USAGE, stderr);
        return 2;
    }
    const std::string alone = asked.sheet >= 0 ? std::string("tileset-") + SHEETS[asked.sheet].name + ".png" : "";
    const char *picture = asked.picture ? asked.picture : asked.sheet >= 0 ? alone.c_str() : "tileset.png";
    if (!writableNames(picture, asked))
    {
        replace_messagesTold(stdout, stderr);
        return 1;
    }
    // A set refused for its sheets is drawn as far as it loaded; one that
    // memory stopped is not drawn.
    TILESET set;
    if (!tileset_convert(set, true, asked.sheets) && !set.refused)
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
    std::string data;
    std::vector<std::string> read;
    enoughMemory([&] {
        if (asked.depfile)
            read = rules_sheetsRead(set, asked.sheets);
        for (int palette : {MASTER, SPRITE})
        {
            preview_tellLostColours(set, palette, data);
            tileset_tellLost(set, palette);
        }
        preview_tellNearGreens(set, data);
        preview_tellPartlyClear(set, data);
        failure = preview_write(set, picture, asked.sheet, asked.zoom ? asked.zoom : 1);
    });
    tileset_release(set);
    if (failure)
        printf(failure, picture);
    // The data lines, written whole or not at all.
    REPLACE_OPENED opened;
    const bool reported = !asked.report || failure == NO_MEMORY_TO_DRAW ||
                          replace_writeWhole(asked.report, data.data(), data.size(), opened);
    if (!reported)
        printf(CANNOT_WRITE_REPORT, asked.report);
    const bool whole = !failure && !partlyClear && !set.refused && reported;
    bool ruled = true;
    if (whole && !enoughMemory([&] { ruled = writeRuleFiles(asked, picture, read); }))
    {
        printf(NO_MEMORY_TO_WRITE, asked.depfile ? asked.depfile : asked.stamp);
        ruled = false;
    }
    const bool told = replace_messagesTold(stdout, stderr);
    return whole && ruled && told ? 0 : 1;
}
