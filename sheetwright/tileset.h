// The tile set's run, which sheetwright and sheetview share: the nine
// sheets read, both palettes built, every sheet cut, the eleven arrays
// written.
#pragma once

#include "palette.h"
#include "readers.h"

#include <cstddef>
#include <string>

// The version that sheetwright and sheetview tell: the project's, which
// the CMake build sets; this one where another build compiles them.
#ifndef WRIGHTS_VERSION
#define WRIGHTS_VERSION "1.0.0"
#endif

// The nine sheets, in the order they load.
enum SHEET
{
    ALPHABET_CLASSIC,
    ALPHABET_BRASS,
    ALPHABET_SHADOW,
    ALPHABET_LIGHT,
    ALPHABET_HEAVY,
    DUNGEON16,
    MINI16,
    MINIF16,
    SPRITE16,
    SHEET_COUNT
};

// The two palettes.
enum
{
    MASTER,
    SPRITE
};

// What the game makes of a sheet: its name (NAME.bmp or NAME.png, and the
// names of its array), 8x8 tiles or 16x16 cells, and its palette.
struct SHEETKIND
{
    const char *name;
    int cell;
    int palette;
};
extern const SHEETKIND SHEETS[SHEET_COUNT];

// The eleven generated arrays, in the order they are listed: the master
// palette, the dungeon and mini sets, the alphabets, the sprites and their
// palette.  Each is a sheet's tiles, or a palette.
struct ARRAYKIND
{
    const char *file;
    const char *array;
    int sheet;     // the sheet whose tiles it holds, or -1
    int palette;   // MASTER or SPRITE, for a palette
};
const int ARRAY_FILES = 11;
extern const ARRAYKIND ARRAYS[ARRAY_FILES];

// A palette meets its sheets' pixels pass after pass; a pass reads `count`
// sheets from `first` on side by side, pixel by pixel, top row first.
struct PALETTEPASS
{
    int first, count;
};
// Each palette's passes, in order: PALETTE_PASSES[MASTER] and [SPRITE].
struct PALETTEPASSES
{
    const PALETTEPASS *passes;
    int count;
};
extern const PALETTEPASSES PALETTE_PASSES[2];

// The whole conversion in memory.
struct TILESET
{
    std::string files[SHEET_COUNT];        // the file each sheet was read from
    unsigned short *pixels[SHEET_COUNT];   // as loaded, top row first
    int width[SHEET_COUNT];                // each sheet's size, the same in its group once converted
    int height[SHEET_COUNT];
    PALETTE palettes[2];                   // MASTER, SPRITE
    short *colourmaps[2];                  // every colour's index in each palette
    unsigned char *tiles[SHEET_COUNT];
    SHEETNOTES notes[SHEET_COUNT];         // forPicture: what the files hold that packing changes
    bool measured[SHEET_COUNT];            // of a width refused from its header: sized, its pixels never read
    // forPicture: what the conversion told of each sheet, and whether it
    // refused the set, which is then kept as far as it loaded: a sheet
    // that did not load has no pixels and its expected size.
    std::string told[SHEET_COUNT];
    std::string refusals;   // all of it, in the order told
    bool refused;
};

// Loads the nine sheets from the current directory, checks their sizes,
// builds both palettes and cuts every sheet.  Load and size problems are
// told on standard output; false (with nothing held) when they stop it.
// `forPicture` (sheetview) keeps what packing changes in set.notes, and a
// PNG's partly transparent pixels are taken as opaque, kept there and
// told, instead of refusing the sheet; and a set that is refused for its
// sheets is kept as far as it loaded (set.refused): its palettes built
// from the sheets that loaded, those sheets cut.
bool tileset_convert(TILESET &set, bool forPicture = false);
size_t tileset_area(const TILESET &set, int sheet);
// The pixels a pass reads of each of its sheets: the largest sheet's, the
// same for all but in a refused set.
size_t tileset_passArea(const TILESET &set, const PALETTEPASS &pass);
// True when the sheet's size is known: it loaded, or was measured.
bool tileset_hasSize(const TILESET &set, int sheet);
// True when the conversion reads `filename`: one of the nine sheets in
// either form, by any path or link.  Throws std::bad_alloc when memory
// runs out.
bool tileset_reads(const char *filename);
// Where a file that a run writes beside the arrays (a description, a
// picture, a report) would take a sheet's place or an array's: the
// message that refuses it, a format of the name; null where it takes
// neither.
const char *tileset_nameTaken(const char *filename);
extern const char TILESET_IS_A_SHEET[], TILESET_IS_AN_ARRAY[];
// "N colours lost in truncation to 256 palette." and its sprite form.
void tileset_tellLost(const TILESET &set, int palette);
// The eleven files in the current directory; true when all were written.
// With `strings`, the tile arrays' bytes are string literals (writeArray).
bool tileset_write(const TILESET &set, bool strings = false);
// The pixels and colour maps (all that writing does not need), or all.
void tileset_releasePixels(TILESET &set);
void tileset_release(TILESET &set);

// The whole conversion in the current directory: 1 when it wrote all
// eleven files, 0 when a missing or wrongly sized image, memory or a
// file that could not be written stopped it.
// With `description`, the file it names is written last, once the arrays
// are: what a build step needs to describe the set (tileset_describe).
// `strings` is tileset_write's.
int tileset_run(const char *description = nullptr, bool strings = false);
// The converted set described for a build step, one line an item, its
// words split by single spaces: "sheet NAME WIDTH HEIGHT CELL CELLS" for
// each sheet (CELLS counts its whole tiles or cells), then "palette NAME
// TRANSPARENT" for each palette (the entry that holds key green, or -1).
// Replaced whole; false, after saying so, when it cannot be written.
bool tileset_describe(const TILESET &set, const char *filename);
