// The tile set's run: the sheets, the palettes, the slicer and the
// writer, each called once, in that order.

#include "tileset.h"

#include "carray.h"
#include "jobs.h"
#include "palette.h"
#include "replace.h"
#include "rules.h"
#include "sheets.h"
#include "tiles.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

static const char *const LOST_COLOURS[2] = {"%d colours lost in truncation to 256 palette.\n",
                                            "%d colours lost in truncation to 256 palette in sprites.\n"};
static const unsigned short MASTER_RESERVED[] = {0x0000, 0x421F, 0x43FF, 0x43F0};
static const unsigned short SPRITE_RESERVED[] = {0x0000};

bool tileset_reads(const char *filename, const char *sheets)
{
    for (const SHEETKIND &sheet : SHEETS)
        for (const char *form : {".bmp", ".png"})
            if (replace_sameFile(filename, tileset_inDirectory(sheets ? sheets : "", std::string(sheet.name) + form).c_str()))
                return true;
    return false;
}

const char TILESET_IS_A_SHEET[] = "Unable to write %s: it is one of the sheets.\n";
const char TILESET_IS_AN_ARRAY[] = "Unable to write %s: it is one of the arrays.\n";

const char *tileset_nameTaken(const char *filename, const char *sheets, const char *arrays)
{
    if (tileset_reads(filename, sheets))
        return TILESET_IS_A_SHEET;
    for (const ARRAYKIND &kind : ARRAYS)
        if (replace_sameFile(filename, tileset_inDirectory(arrays ? arrays : "", kind.file).c_str()))
            return TILESET_IS_AN_ARRAY;
    return nullptr;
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

// True where a sheet has rows below its last whole band, which no tile
// holds.
static bool leavesRowsOut(const TILESET &set)
{
    for (int i = 0; i < SHEET_COUNT; i++)
        if (int(wholeBands(set.width[i], set.height[i], SHEETS[i].cell)) * SHEETS[i].cell < set.height[i])
            return true;
    return false;
}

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
bool tileset_convert(TILESET &set, bool forPicture, const char *sheets)
{
    set = TILESET();
    set.sheetsDirectory = sheets ? sheets : "";
    if (load_pixelLimit() == 0)
    {
        fputs(LOAD_BAD_LIMIT, stdout);
        return false;
    }
    bool loaded = false, sized = false;
    bool converted = enoughMemory([&] {
        const SHEETSLOADED found = sheets_load(set, forPicture);
        loaded = found.loaded;
        sized = found.sized;
        // A set refused for what its sheets hold is kept for its picture;
        // one that memory stopped is not drawn.
        forPicture = forPicture && !found.shortOfMemory;
        if ((!loaded || !sized) && !forPicture)
            return;
        if (!loaded || !sized)
            sheets_keepRefused(set);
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

// One generated array: a tile set (bytes) or a palette (shorts).
struct ARRAYFILE
{
    std::string filename;
    const char *arrayname;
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
static bool writeSideBySide(ARRAYFILE files[ARRAY_FILES], bool strings, const char *sheets)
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
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(replace_path(file.filename.c_str()), unknown)) &&
            tileset_reads(file.filename.c_str(), sheets))
        {
            file.failure = CANNOT_WRITE;
            return;
        }
        const char *const name = file.filename.c_str();
        file.failure = file.tiles ? writeArray(file.out, name, file.arrayname, file.tiles, file.count, strings)
                                  : writeArray(file.out, name, file.arrayname, file.colours, file.count);
        if (file.failure == NO_MEMORY_TO_WRITE)
            throw std::bad_alloc();   // so that it is written again alone
    });
    bool written = true;
    for (int i = 0; i < ARRAY_FILES; i++)
        if (files[i].failure)
        {
            printf(files[i].failure, files[i].filename.c_str());
            written = false;
        }
    if (!written)
        return false;   // each gives up its file as it goes
    REPLACEMENT *set[ARRAY_FILES];
    for (int i = 0; i < ARRAY_FILES; i++)
        set[i] = &files[i].out;
    const size_t placed = replace_commitAll(set, ARRAY_FILES);
    if (placed < ARRAY_FILES)
        printf(CANNOT_WRITE, files[placed].filename.c_str());
    return placed == ARRAY_FILES;
}

bool tileset_write(const TILESET &set, bool strings, const char *arrays)
{
    ARRAYFILE files[ARRAY_FILES] = {};
    if (!enoughMemory([&] {
            for (int i = 0; i < ARRAY_FILES; i++)
                files[i].filename = tileset_inDirectory(arrays ? arrays : "", ARRAYS[i].file);
        }))
    {
        printf(NO_MEMORY_TO_WRITE, ARRAYS[0].file);
        return false;
    }
    for (int i = 0; i < ARRAY_FILES; i++)
    {
        const ARRAYKIND &kind = ARRAYS[i];
        ARRAYFILE &file = files[i];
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
    return writeSideBySide(files, strings, set.sheetsDirectory.empty() ? nullptr : set.sheetsDirectory.c_str());
}

static const char STRICT_REFUSED[] = "Nothing is written (--strict): the set loses colours or leaves rows out.\n";
static const char NOT_A_NAMESPACE[] = "The namespace %s is not a C identifier.\n";
static const char IS_ANOTHER_OUTPUT[] = "Unable to write %s: it is another of the run's outputs.\n";

static bool isIdentifier(const char *name)
{
    if (!*name || (*name >= '0' && *name <= '9'))
        return false;
    for (const char *c = name; *c; c++)
        if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '_'))
            return false;
    return true;
}

// The files the run writes beside the arrays, in the order they are
// written, null for one not asked for; told before memory is taken.
static std::array<const char *, 4> besideTheArrays(const TILESETRUN &asked)
{
    return {{asked.description, asked.header, asked.depfile, asked.stamp}};
}

// What the run is asked for that it cannot do, told before anything is
// read: false where something was.
static bool askedFor(const TILESETRUN &asked)
{
    if (asked.nspace && !isIdentifier(asked.nspace))
    {
        printf(NOT_A_NAMESPACE, asked.nspace);
        return false;
    }
    const std::array<const char *, 4> beside = besideTheArrays(asked);
    for (const char *name : beside)
    {
        const char *taken = nullptr;
        if (name && !enoughMemory([&] {
                taken = tileset_nameTaken(name, asked.sheets, asked.arrays);
                for (const char *other : beside)
                    taken = taken || !other || other == name || !replace_sameFile(name, other) ? taken : IS_ANOTHER_OUTPUT;
            }))
            taken = NO_MEMORY_TO_WRITE;
        if (taken)
        {
            printf(taken, name);
            return false;
        }
    }
    return true;
}

// The depfile's rule: the stamp, or else the first array, made of the
// sheets the run read and their directory (a sheet added in another form
// changes it).
static bool writeDepfile(const TILESETRUN &asked, const TILESET &set)
{
    const std::string target = asked.stamp ? asked.stamp : tileset_inDirectory(asked.arrays ? asked.arrays : "", ARRAYS[0].file);
    return rules_writeDepfile(asked.depfile, target, rules_sheetsRead(set, asked.sheets));
}

// One file beside the arrays, where it is asked for: false where it could
// not be written, memory that ran out for it told by its name.
template <typename WRITE>
static bool writeAsked(const char *name, const WRITE &write)
{
    bool written = false;
    if (!name || enoughMemory([&] { written = write(); }))
        return !name || written;
    printf(NO_MEMORY_TO_WRITE, name);
    return false;
}

// The files beside the arrays, in order, the stamp last; false at the
// first that could not be written.
static bool writeBeside(const TILESETRUN &asked, const TILESET &set)
{
    return writeAsked(asked.description, [&] { return rules_writeDescription(set, asked.description); }) &&
           writeAsked(asked.header, [&] { return rules_writeHeader(set, asked.header, asked.nspace); }) &&
           writeAsked(asked.depfile, [&] { return writeDepfile(asked, set); }) &&
           writeAsked(asked.stamp, [&] { return rules_touchStamp(asked.stamp); });
}

int tileset_run(const TILESETRUN &asked)
{
    if (!askedFor(asked))
        return TILESET_NOT_WRITTEN;
    TILESET set;
    if (!tileset_convert(set, false, asked.sheets))
        return TILESET_NOT_WRITTEN;
    tileset_tellLost(set, MASTER);
    tileset_tellLost(set, SPRITE);
    if (asked.strict && (set.palettes[MASTER].lost || set.palettes[SPRITE].lost || leavesRowsOut(set)))
    {
        fputs(STRICT_REFUSED, stdout);
        tileset_release(set);
        return TILESET_STRICT;
    }
    tileset_releasePixels(set);
    const bool written = tileset_write(set, asked.strings, asked.arrays) && writeBeside(asked, set);
    tileset_release(set);
    return written ? TILESET_DONE : TILESET_NOT_WRITTEN;
}
