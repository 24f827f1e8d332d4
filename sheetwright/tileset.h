// The tile set's run, which sheetwright and sheetview share: the nine
// sheets read, both palettes built, every sheet cut, the eleven arrays
// written.
#pragma once

#include "model.h"

#include <cstddef>
#include <string>

// The version that sheetwright and sheetview tell: the project's, which
// the CMake build sets; this one where another build compiles them.
#ifndef WRIGHTS_VERSION
#define WRIGHTS_VERSION "1.0.0"
#endif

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

// Loads the nine sheets from the current directory, checks their sizes,
// builds both palettes and cuts every sheet.  Load and size problems are
// told on standard output; false (with nothing held) when they stop it.
// `forPicture` (sheetview) keeps what packing changes in set.notes, and a
// PNG's partly transparent pixels are taken as opaque, kept there and
// told, instead of refusing the sheet; and a set that is refused for its
// sheets is kept as far as it loaded (set.refused): its palettes built
// from the sheets that loaded, those sheets cut.
bool tileset_convert(TILESET &set, bool forPicture = false);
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
