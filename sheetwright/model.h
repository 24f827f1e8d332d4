// The tile set in memory: the nine sheets, the two palettes, and what the
// conversion holds of each.
#pragma once

#include "palette.h"
#include "readers.h"

#include <cstddef>
#include <string>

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
    std::string sheetsDirectory;   // where the sheets are read (--sheets): empty for the current directory
};

// The separators of a path's parts: "/", and on Windows "\\" too.
#ifdef _WIN32
const char PATH_SEPARATORS[] = "/\\";
#else
const char PATH_SEPARATORS[] = "/";
#endif

// `name` in `directory` (as given, or empty for the current one).
std::string tileset_inDirectory(const std::string &directory, const std::string &name);

size_t tileset_area(const TILESET &set, int sheet);
// The pixels a pass reads of each of its sheets: the largest sheet's, the
// same for all but in a refused set.
size_t tileset_passArea(const TILESET &set, const PALETTEPASS &pass);
// True when the sheet's size is known: it loaded, or was measured.
bool tileset_hasSize(const TILESET &set, int sheet);
