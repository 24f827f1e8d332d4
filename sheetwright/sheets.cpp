// The nine sheets: found in the current directory as BMP or PNG, loaded
// side by side, each one's messages told in order, and their sizes
// checked group by group.

#include "sheets.h"

#include "bmp.h"
#include "jobs.h"
#include "pngload.h"
#include "replace.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

static const char FAILED_TO_LOAD[] = "Failed to load %s\n";
static const char BOTH_FORMS[] = "%s.bmp and %s.png are both here; %s.bmp is read.\n";
static const char NEAR_NAME[] = "  %s differs only in case; sheet names are lower case.\n";
static const char WRONG_SIZE[] = "%s incorrect size, must be %dx%d\n";
static const char FOUND_SIZE[] = "  %s is %dx%d\n";

// What the conversion tells of a sheet, on standard output, kept with the
// set too, for the picture of a set that does not convert.
static void tellOf(TILESET &set, int sheet, const char *format, ...)
{
    std::string line;
    va_list arguments;
    va_start(arguments, format);
    load_vsay(line, format, arguments);
    va_end(arguments);
    fputs(line.c_str(), stdout);
    set.told[sheet] += line;
    set.refusals += line;
}

// A sheet is read from NAME.bmp where that exists, else from NAME.png
// where that exists; one with neither is missing as NAME.bmp.
static std::string sheetFile(const std::string &name)
{
    std::error_code unknown;
    const std::string bmp = name + ".bmp", png = name + ".png";
    return std::filesystem::exists(bmp, unknown) || !std::filesystem::exists(png, unknown) ? bmp : png;
}

// Both forms of a sheet side by side: one of them is stale, and the BMP
// is the one read.
static void tellBothForms(const std::string &name)
{
    std::error_code unknown;
    if (std::filesystem::exists(name + ".bmp", unknown) && std::filesystem::exists(name + ".png", unknown))
        printf(BOTH_FORMS, name.c_str(), name.c_str(), name.c_str());
}

// After a sheet that is not there: a file of its name in another case, in
// either form, which a system that tells case apart does not take for it.
static void tellNearNames(TILESET &set, int sheet)
{
    const std::string name = SHEETS[sheet].name;
    auto lower = [](std::string text) {
        for (char &c : text)
            c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return text;
    };
    std::error_code unknown;
    std::vector<std::string> near;
    const std::string directory = set.sheetsDirectory.empty() ? "." : set.sheetsDirectory;
    for (std::filesystem::directory_iterator entry(replace_path(directory.c_str()), unknown), end; !unknown && entry != end;
         entry.increment(unknown))
    {
        const std::string file = replace_name(entry->path().filename());
        const std::string folded = lower(file);
        if ((folded == name + ".bmp" || folded == name + ".png") && file != name + ".bmp" && file != name + ".png")
            near.push_back(file);
    }
    std::sort(near.begin(), near.end());   // the directory's order is the system's
    for (const std::string &file : near)
        tellOf(set, sheet, NEAR_NAME, tileset_inDirectory(set.sheetsDirectory, file).c_str());
}

static bool isPng(const std::string &filename)
{
    return filename.size() > 4 && filename.compare(filename.size() - 4, 4, ".png") == 0;
}

static unsigned short *loadSheet(const std::string &filename, int &width, int &height, std::string &said,
                                 SHEETNOTES *notes, SHEETLIMIT *limit)
{
    // Opened once, here: what was opened is what is read.  A missing
    // sheet is told by the run.
    const std::unique_ptr<FILE, int (*)(FILE *)> opened(load_open(filename.c_str(), &said), fclose);
    if (!opened)
        return nullptr;
    if (!isPng(filename))
        return bmp_read(opened.get(), filename.c_str(), width, height, true, said, notes, limit);
#ifdef WRIGHTS_PNG
    return png_read(opened.get(), filename.c_str(), width, height, true, said, notes, limit);
#else
    static const char NO_PNG_SUPPORT[] = "%s: this sheetwright was built without PNG support.\n";
    load_say(said, NO_PNG_SUPPORT, filename.c_str());
    return nullptr;
#endif
}

// The size groups: the alphabets, the dungeon, the two mini sets, the
// sprites.
enum GROUP
{
    ALPHABETS,
    DUNGEON,
    MINI,
    SPRITES,
    GROUP_COUNT
};

static GROUP groupOf(int sheet)
{
    return sheet <= ALPHABET_HEAVY ? ALPHABETS : sheet == DUNGEON16 ? DUNGEON : sheet == SPRITE16 ? SPRITES : MINI;
}

// The one width each group accepts.
static const int ALPHABET_WIDTH = 80, CELL_SHEET_WIDTH = 384;

static int widthOf(int sheet)
{
    return groupOf(sheet) == ALPHABETS ? ALPHABET_WIDTH : CELL_SHEET_WIDTH;
}

// Images of one size group share one width and height: the size of the
// last member that loaded.  `mixed` marks members of different sizes.
struct SIZEGROUP
{
    int width;
    int height;
    bool loaded;
    bool mixed;
};

static void addToGroup(SIZEGROUP &group, int width, int height)
{
    if (group.loaded && (width != group.width || height != group.height))
        group.mixed = true;
    group.width = width;
    group.height = height;
    group.loaded = true;
}

// Only the width must match exactly; any height from the minimum up will do.
static bool sizeAccepted(const SIZEGROUP &group, int width, int minheight)
{
    return !group.mixed && group.width == width && group.height >= minheight;
}

static void tellFailedLoad(TILESET &set, int sheet)
{
    tellOf(set, sheet, FAILED_TO_LOAD, set.files[sheet].c_str());
    std::error_code unknown;
    if (!std::filesystem::exists(set.files[sheet], unknown))
        tellNearNames(set, sheet);
}

// The nine images load side by side, each with its own size; then, in
// load order, each one's reader messages are told and its size joins its
// group.  Alphabets are
// reported as they come, the other four after all of them.
static bool loadSheets(TILESET &set, SIZEGROUP groups[GROUP_COUNT], bool forPicture, bool &short_of_memory)
{
    std::string said[SHEET_COUNT];
    uint64_t bytes = 0;
    for (int i = 0; i < SHEET_COUNT; i++)
    {
        set.files[i] = sheetFile(tileset_inDirectory(set.sheetsDirectory, SHEETS[i].name));
        std::error_code unknown;   // a missing file weighs nothing
        uintmax_t size = std::filesystem::file_size(set.files[i], unknown);
        bytes += unknown ? 0 : size;
    }
    // A load that runs out of memory is made again from the start.
    bool enough[SHEET_COUNT] = {};
    SHEETLIMIT limits[SHEET_COUNT] = {};
    const uint64_t pixellimit = load_pixelLimit();
    runJobs(SHEET_COUNT, bytes, [&](size_t i) {
        limits[i] = SHEETLIMIT{widthOf(int(i)), pixellimit, false};
        said[i].clear();
        notes_release(set.notes[i]);
        if (forPicture)
            set.notes[i].colours = newArray<FILECOLOURS>(1);
        set.pixels[i] = loadSheet(set.files[i], set.width[i], set.height[i], said[i],
                                  forPicture ? &set.notes[i] : nullptr, &limits[i]);
        enough[i] = true;
    });

    bool loaded = true;
    for (int i = 0; i < SHEET_COUNT; i++)
    {
        tellBothForms(tileset_inDirectory(set.sheetsDirectory, SHEETS[i].name));
        load_tell(said[i], enough[i], set.files[i].c_str());
        set.told[i] = said[i];
        set.refusals += said[i];
        // A sheet of a wrong width was measured, not read: its size is
        // told with its group's.
        set.measured[i] = limits[i].measured;
        if (tileset_hasSize(set, i))
            addToGroup(groups[groupOf(i)], set.width[i], set.height[i]);
        else if (i <= ALPHABET_HEAVY)
            tellFailedLoad(set, i);
        loaded = loaded && set.pixels[i];
        short_of_memory = short_of_memory || !enough[i];
    }
    for (int i = DUNGEON16; i < SHEET_COUNT; i++)
        if (!tileset_hasSize(set, i))
            tellFailedLoad(set, i);
    return loaded;
}

// The alphabets' size line names them as alphabet_*.png when every one
// that loaded is a PNG; any other line names its sheet's own file.
static std::string groupFile(const TILESET &set, int named, GROUP group)
{
    if (group != ALPHABETS)
        return set.files[named];
    // Named for the form of the alphabets that have a size, loaded or
    // only measured.
    bool allPng = true;
    for (int i = ALPHABET_CLASSIC; i <= ALPHABET_HEAVY; i++)
        allPng = allPng && (!tileset_hasSize(set, i) || isPng(set.files[i]));
    return allPng ? "alphabet_*.png" : "alphabet_*.bmp";
}

// Every check is made, so every wrong size is told, each followed by the
// size of every sheet of its group that loaded.  A group is checked only
// when the sheet that names it loaded.
// Each group's check: the sheet whose file names it, its one width and
// its least height.
static const struct
{
    int named;
    GROUP group;
    int width, minheight;
} SIZE_CHECKS[] = {
    {ALPHABET_CLASSIC, ALPHABETS, ALPHABET_WIDTH, 88},
    {DUNGEON16, DUNGEON, CELL_SHEET_WIDTH, 192},
    {MINI16, MINI, CELL_SHEET_WIDTH, 64},
    {SPRITE16, SPRITES, CELL_SHEET_WIDTH, 32},
};

static bool checkSizes(TILESET &set, const SIZEGROUP groups[GROUP_COUNT])
{
    bool accepted = true;
    for (const auto &check : SIZE_CHECKS)
    {
        const bool loaded = check.group == ALPHABETS ? groups[ALPHABETS].loaded : tileset_hasSize(set, check.named);
        if (!loaded || sizeAccepted(groups[check.group], check.width, check.minheight))
            continue;
        tellOf(set, check.named, WRONG_SIZE, groupFile(set, check.named, check.group).c_str(), check.width,
               check.minheight);
        for (int i = 0; i < SHEET_COUNT; i++)
            if (groupOf(i) == check.group && tileset_hasSize(set, i))
                tellOf(set, i, FOUND_SIZE, set.files[i].c_str(), set.width[i], set.height[i]);
        accepted = false;
    }
    return accepted;
}

void sheets_keepRefused(TILESET &set)
{
    for (int i = 0; i < SHEET_COUNT; i++)
        for (const auto &check : SIZE_CHECKS)
            if (check.group == groupOf(i) && !set.pixels[i])
            {
                set.width[i] = check.width;
                set.height[i] = check.minheight;
                notes_release(set.notes[i]);   // nothing was read into them
            }
    set.refused = true;
}

SHEETSLOADED sheets_load(TILESET &set, bool forPicture)
{
    SIZEGROUP groups[GROUP_COUNT] = {};
    SHEETSLOADED found = {false, false, false};
    found.loaded = loadSheets(set, groups, forPicture, found.shortOfMemory);
    found.sized = checkSizes(set, groups);
    return found;
}
