// The tile set's run: the readers, the palettes, the slicer and the
// writer, each called once, in that order.

#include "tileset.h"

#include "bmp.h"
#include "carray.h"
#include "jobs.h"
#include "palette.h"
#include "pngload.h"
#include "replace.h"
#include "tiles.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

const SHEETKIND SHEETS[SHEET_COUNT] = {
    {"alphabet_classic", 8, MASTER}, {"alphabet_brass", 8, MASTER}, {"alphabet_shadow", 8, MASTER},
    {"alphabet_light", 8, MASTER},   {"alphabet_heavy", 8, MASTER}, {"dungeon16", 16, MASTER},
    {"mini16", 16, MASTER},          {"minif16", 16, MASTER},       {"sprite16", 16, SPRITE},
};

// The master palette meets the alphabets one by one, then mini16 and
// minif16 side by side, then the dungeon; the sprite palette the sprites.
static const PALETTEPASS MASTER_PASSES[] = {
    {ALPHABET_CLASSIC, 1}, {ALPHABET_BRASS, 1}, {ALPHABET_SHADOW, 1}, {ALPHABET_LIGHT, 1},
    {ALPHABET_HEAVY, 1},   {MINI16, 2},         {DUNGEON16, 1},
};
static const PALETTEPASS SPRITE_PASSES[] = {{SPRITE16, 1}};
const PALETTEPASSES PALETTE_PASSES[2] = {{MASTER_PASSES, sizeof MASTER_PASSES / sizeof MASTER_PASSES[0]},
                                         {SPRITE_PASSES, sizeof SPRITE_PASSES / sizeof SPRITE_PASSES[0]}};

static const char FAILED_TO_LOAD[] = "Failed to load %s\n";
static const char BOTH_FORMS[] = "%s.bmp and %s.png are both here; %s.bmp is read.\n";
static const char NEAR_NAME[] = "  %s differs only in case; sheet names are lower case.\n";
static const char WRONG_SIZE[] = "%s incorrect size, must be %dx%d\n";
static const char FOUND_SIZE[] = "  %s is %dx%d\n";
static const char *const LOST_COLOURS[2] = {"%d colours lost in truncation to 256 palette.\n",
                                            "%d colours lost in truncation to 256 palette in sprites.\n"};
static const unsigned short MASTER_RESERVED[] = {0x0000, 0x421F, 0x43FF, 0x43F0};
static const unsigned short SPRITE_RESERVED[] = {0x0000};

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
    for (std::filesystem::directory_iterator entry(".", unknown), end; !unknown && entry != end;
         entry.increment(unknown))
    {
        const std::string file = replace_name(entry->path().filename());
        const std::string folded = lower(file);
        if ((folded == name + ".bmp" || folded == name + ".png") && file != name + ".bmp" && file != name + ".png")
            near.push_back(file);
    }
    std::sort(near.begin(), near.end());   // the directory's order is the system's
    for (const std::string &file : near)
        tellOf(set, sheet, NEAR_NAME, file.c_str());
}

bool tileset_reads(const char *filename)
{
    for (const SHEETKIND &sheet : SHEETS)
        for (const char *form : {".bmp", ".png"})
            if (replace_sameFile(filename, (std::string(sheet.name) + form).c_str()))
                return true;
    return false;
}

const char TILESET_IS_A_SHEET[] = "Unable to write %s: it is one of the sheets.\n";
const char TILESET_IS_AN_ARRAY[] = "Unable to write %s: it is one of the arrays.\n";

const char *tileset_nameTaken(const char *filename)
{
    if (tileset_reads(filename))
        return TILESET_IS_A_SHEET;
    for (const ARRAYKIND &kind : ARRAYS)
        if (replace_sameFile(filename, kind.file))
            return TILESET_IS_AN_ARRAY;
    return nullptr;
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
        set.files[i] = sheetFile(SHEETS[i].name);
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
        tellBothForms(SHEETS[i].name);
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

// A set refused for its sheets, kept for its picture: a sheet that did
// not load takes its group's least size, with no pixels.
static void keepRefusedSet(TILESET &set)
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

bool tileset_hasSize(const TILESET &set, int sheet)
{
    return set.pixels[sheet] || set.measured[sheet];
}

size_t tileset_area(const TILESET &set, int sheet)
{
    return size_t(set.width[sheet]) * size_t(set.height[sheet]);
}

size_t tileset_passArea(const TILESET &set, const PALETTEPASS &pass)
{
    size_t area = 0;
    for (int s = pass.first; s < pass.first + pass.count; s++)
        area = std::max(area, tileset_area(set, s));
    return area;
}

// A palette over its passes, in their order, into its own colour map.
static void buildPalette(TILESET &set, int which, const unsigned short *reserved, int reservedcount)
{
    short *colourmap = set.colourmaps[which] = newArray<short>(COLOURMAP_ENTRIES);
    PALETTE &palette = set.palettes[which];
    palette_reset(colourmap, palette, reserved, reservedcount);
    for (int p = 0; p < PALETTE_PASSES[which].count; p++)
    {
        const PALETTEPASS &pass = PALETTE_PASSES[which].passes[p];
        const size_t area = tileset_passArea(set, pass);
        if (pass.count == 1 && set.pixels[pass.first])
            palette_addPixels(colourmap, palette, set.pixels[pass.first], area);
        else if (!set.refused)
            for (size_t j = 0; j < area; j++)
                for (int s = pass.first; s < pass.first + pass.count; s++)
                    palette_addColour(colourmap, palette, set.pixels[s][j]);
        else   // the sheets that loaded, each of its own size
            for (size_t j = 0; j < area; j++)
                for (int s = pass.first; s < pass.first + pass.count; s++)
                    if (set.pixels[s] && j < tileset_area(set, s))
                        palette_addColour(colourmap, palette, set.pixels[s][j]);
    }
    palette_finish(palette);
}

// The cuts run side by side, a few bands to a job, each through its own
// palette's colour map.
static void cutSideBySide(TILESET &set)
{
    struct BANDS
    {
        int sheet;
        size_t first, last;
    };
    std::vector<BANDS> jobs;
    const size_t BAND_PIXELS = 1 << 18;
    uint64_t pixels = 0;
    for (int i = 0; i < SHEET_COUNT; i++)
    {
        if (!set.pixels[i])
            continue;   // of a refused set: it did not load
        const int width = set.width[i], height = set.height[i], cell = SHEETS[i].cell;
        const size_t bands = wholeBands(width, height, cell);
        set.tiles[i] = newTiles(width, height, cell);
        const size_t bandpixels = size_t(width) * size_t(cell);
        const size_t perjob = bandpixels < BAND_PIXELS ? BAND_PIXELS / bandpixels : 1;
        for (size_t first = 0; first < bands; first += perjob)
            jobs.push_back({i, first, first + perjob < bands ? first + perjob : bands});
        pixels += tileset_area(set, i);
    }
    // Cutting allocates nothing, so every job runs whole.
    runJobs(jobs.size(), pixels, [&](size_t job) {
        const int i = jobs[job].sheet;
        sliceBands(set.pixels[i], size_t(set.width[i]), size_t(SHEETS[i].cell), jobs[job].first, jobs[job].last,
                   set.colourmaps[SHEETS[i].palette], set.tiles[i]);
    });
}

static const char NO_MEMORY_TO_CONVERT[] = "Not enough memory to convert the tile sheets.\n";
static const char PARTIAL_BAND[] = "%s: rows %d to %d are not a whole band of %d rows; they are left out of the tiles.\n";
static const char PARTIAL_ROW[] = "%s: row %d is not a whole band of %d rows; it is left out of the tiles.\n";

// Rows below the last whole band are cut into no tile: each sheet that
// has them is told, in load order.
static void tellPartialBands(const TILESET &set)
{
    for (int i = 0; i < SHEET_COUNT; i++)
    {
        const int cell = SHEETS[i].cell, whole = int(wholeBands(set.width[i], set.height[i], cell)) * cell;
        if (whole + 1 == set.height[i])
            printf(PARTIAL_ROW, set.files[i].c_str(), whole, cell);
        else if (whole < set.height[i])
            printf(PARTIAL_BAND, set.files[i].c_str(), whole, set.height[i] - 1, cell);
    }
}

// Loading tells which sheet memory ran short for; what runs out of it
// anywhere else is told as the conversion's.
bool tileset_convert(TILESET &set, bool forPicture)
{
    set = TILESET();
    if (load_pixelLimit() == 0)
    {
        fputs(LOAD_BAD_LIMIT, stdout);
        return false;
    }
    SIZEGROUP groups[GROUP_COUNT] = {};
    bool loaded = false, sized = false, short_of_memory = false;
    bool converted = enoughMemory([&] {
        loaded = loadSheets(set, groups, forPicture, short_of_memory);
        sized = checkSizes(set, groups);
        // A set refused for what its sheets hold is kept for its picture;
        // one that memory stopped is not drawn.
        forPicture = forPicture && !short_of_memory;
        if ((!loaded || !sized) && !forPicture)
            return;
        if (!loaded || !sized)
            keepRefusedSet(set);
        else
            tellPartialBands(set);
        buildPalette(set, MASTER, MASTER_RESERVED, 4);
        buildPalette(set, SPRITE, SPRITE_RESERVED, 1);
        cutSideBySide(set);
    });
    if (!converted)
        fputs(NO_MEMORY_TO_CONVERT, stdout);
    if (!converted || ((!loaded || !sized) && !forPicture))
    {
        tileset_release(set);
        set.refused = false;   // nothing is kept
        return false;
    }
    return loaded && sized;
}

void tileset_tellLost(const TILESET &set, int palette)
{
    if (set.palettes[palette].lost != 0)
        printf(LOST_COLOURS[palette], set.palettes[palette].lost);
}

void tileset_releasePixels(TILESET &set)
{
    for (unsigned short *&pixels : set.pixels)
    {
        delete[] pixels;
        pixels = nullptr;
    }
    for (short *&colourmap : set.colourmaps)
    {
        delete[] colourmap;
        colourmap = nullptr;
    }
}

void tileset_release(TILESET &set)
{
    tileset_releasePixels(set);
    for (SHEETNOTES &notes : set.notes)
        notes_release(notes);
    for (unsigned char *&tiles : set.tiles)
    {
        delete[] tiles;
        tiles = nullptr;
    }
}

const ARRAYKIND ARRAYS[ARRAY_FILES] = {
    {"master.pal.c", "master_Palette", -1, MASTER},
    {"dungeon16_16.c", "dungeon16_Tiles", DUNGEON16, -1},
    {"mini16_16.c", "mini16_Tiles", MINI16, -1},
    {"minif16_16.c", "minif16_Tiles", MINIF16, -1},
    {"alphabet_classic_8.c", "alphabet_classic_Tiles", ALPHABET_CLASSIC, -1},
    {"alphabet_brass_8.c", "alphabet_brass_Tiles", ALPHABET_BRASS, -1},
    {"alphabet_shadow_8.c", "alphabet_shadow_Tiles", ALPHABET_SHADOW, -1},
    {"alphabet_light_8.c", "alphabet_light_Tiles", ALPHABET_LIGHT, -1},
    {"alphabet_heavy_8.c", "alphabet_heavy_Tiles", ALPHABET_HEAVY, -1},
    {"sprite16_16.c", "sprite16_Tiles", SPRITE16, -1},
    {"sprite.pal.c", "sprite_Palette", -1, SPRITE},
};

// One generated array: a tile set (bytes) or a palette (shorts).
struct ARRAYFILE
{
    const char *filename, *arrayname;
    const unsigned char *tiles;
    const unsigned short *colours;
    int count;
    const char *failure;   // null once written whole, else why not
    REPLACEMENT out;       // the file written, closed, until the set is put in place
};

// The files are written side by side, the largest first; any that failed
// is told afterwards, in the order of the list.  Only when all eleven were
// written whole are they put in place, as one set (a new palette never
// stands beside old tiles); otherwise every file stays as it was.  True
// when all were.
static bool writeSideBySide(ARRAYFILE files[ARRAY_FILES], bool strings)
{
    int largestFirst[ARRAY_FILES];
    uint64_t values = 0;
    for (int i = 0; i < ARRAY_FILES; i++)
    {
        largestFirst[i] = i;
        values += uint64_t(files[i].count);
    }
    std::stable_sort(largestFirst, largestFirst + ARRAY_FILES,
                     [&](int a, int b) { return files[a].count > files[b].count; });
    runJobs(ARRAY_FILES, values, [&](size_t job) {
        ARRAYFILE &file = files[largestFirst[job]];
        file.failure = NO_MEMORY_TO_WRITE;   // until the writer tells otherwise
        // A link from an array's name to a sheet would replace the art (a
        // name of its own is replaced, not written through).
        std::error_code unknown;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(file.filename, unknown)) &&
            tileset_reads(file.filename))
        {
            file.failure = CANNOT_WRITE;
            return;
        }
        file.failure = file.tiles ? writeArray(file.out, file.filename, file.arrayname, file.tiles, file.count, strings)
                                  : writeArray(file.out, file.filename, file.arrayname, file.colours, file.count);
        if (file.failure == NO_MEMORY_TO_WRITE)
            throw std::bad_alloc();   // so that it is written again alone
    });
    bool written = true;
    for (int i = 0; i < ARRAY_FILES; i++)
        if (files[i].failure)
        {
            printf(files[i].failure, files[i].filename);
            written = false;
        }
    if (!written)
        return false;   // each gives up its file as it goes
    REPLACEMENT *set[ARRAY_FILES];
    for (int i = 0; i < ARRAY_FILES; i++)
        set[i] = &files[i].out;
    const size_t placed = replace_commitAll(set, ARRAY_FILES);
    if (placed < ARRAY_FILES)
        printf(CANNOT_WRITE, files[placed].filename);
    return placed == ARRAY_FILES;
}

bool tileset_write(const TILESET &set, bool strings)
{
    ARRAYFILE files[ARRAY_FILES] = {};
    for (int i = 0; i < ARRAY_FILES; i++)
    {
        const ARRAYKIND &kind = ARRAYS[i];
        ARRAYFILE &file = files[i];
        file.filename = kind.file;
        file.arrayname = kind.array;
        if (kind.sheet >= 0)
        {
            file.tiles = set.tiles[kind.sheet];
            file.count = static_cast<int>(tileset_area(set, kind.sheet));
        }
        else
        {
            file.colours = set.palettes[kind.palette].colours;
            file.count = 256;
        }
    }
    return writeSideBySide(files, strings);
}

bool tileset_describe(const TILESET &set, const char *filename)
{
    std::string text;
    char line[128];
    for (int i = 0; i < SHEET_COUNT; i++)
    {
        const int cell = SHEETS[i].cell;
        const size_t cells = wholeBands(set.width[i], set.height[i], cell) * size_t(set.width[i] / cell);
        snprintf(line, sizeof line, "sheet %s %d %d %d %zu\n", SHEETS[i].name, set.width[i], set.height[i], cell, cells);
        text += line;
    }
    for (int palette : {MASTER, SPRITE})
    {
        snprintf(line, sizeof line, "palette %s %d\n", palette == MASTER ? "master" : "sprite",
                 set.palettes[palette].transparent);
        text += line;
    }
    REPLACE_OPENED opened;
    if (replace_writeWhole(filename, text.data(), text.size(), opened))
        return true;
    if (opened == REPLACE_NO_MEMORY)
        throw std::bad_alloc();
    printf(replace_refusal(opened, CANNOT_WRITE), filename);
    return false;
}

int tileset_run(const char *description, bool strings)
{
    // A description never takes a sheet's place or an array's: refused
    // before anything is read or written.
    const char *taken = nullptr;
    if (description && !enoughMemory([&] { taken = tileset_nameTaken(description); }))
        taken = NO_MEMORY_TO_WRITE;
    if (taken)
    {
        printf(taken, description);
        return 0;
    }
    TILESET set;
    if (!tileset_convert(set))
        return 0;
    tileset_tellLost(set, MASTER);
    tileset_tellLost(set, SPRITE);
    tileset_releasePixels(set);
    bool written = tileset_write(set, strings);
    if (written && description)
    {
        bool described = false;
        if (!enoughMemory([&] { described = tileset_describe(set, description); }))
            printf(NO_MEMORY_TO_WRITE, description);
        written = described;
    }
    tileset_release(set);
    return written ? 1 : 0;
}
