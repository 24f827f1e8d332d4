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

// Loads the nine sheets from the current directory, checks their sizes,
// builds both palettes and cuts every sheet.  Load and size problems are
// told on standard output; false (with nothing held) when they stop it.
// `forPicture` (sheetview) keeps what packing changes in set.notes, and a
// PNG's partly transparent pixels are taken as opaque, kept there and
// told, instead of refusing the sheet; and a set that is refused for its
// sheets is kept as far as it loaded (set.refused): its palettes built
// from the sheets that loaded, those sheets cut.
// `sheets` names the directory the sheets are read from (null: the
// current one).
bool tileset_convert(TILESET &set, bool forPicture = false, const char *sheets = nullptr);
// True when the conversion reads `filename`: one of the nine sheets in
// either form, in `sheets` (null: the current directory), by any path or
// link.  Throws std::bad_alloc when memory runs out.
bool tileset_reads(const char *filename, const char *sheets = nullptr);
// Where a file that a run writes beside the arrays (a description, a
// picture, a report, a header, a depfile, a stamp) would take a sheet's
// place or an array's (in `arrays`, null: the current directory): the
// message that refuses it, a format of the name; null where it takes
// neither.
const char *tileset_nameTaken(const char *filename, const char *sheets = nullptr, const char *arrays = nullptr);
extern const char TILESET_IS_A_SHEET[], TILESET_IS_AN_ARRAY[];
// "N colours lost in truncation to 256 palette." and its sprite form.
void tileset_tellLost(const TILESET &set, int palette);
// The eleven files in `arrays` (null: the current directory); true when
// all were written.  With `strings`, the tile arrays' bytes are string
// literals (writeArray).
bool tileset_write(const TILESET &set, bool strings = false, const char *arrays = nullptr);
// The pixels and colour maps (all that writing does not need), or all.
void tileset_releasePixels(TILESET &set);
void tileset_release(TILESET &set);

// What a run of sheetwright is asked for: where it reads and writes, and
// the files it writes for a build rule beside the arrays.
struct TILESETRUN
{
    const char *sheets = nullptr;        // --sheets DIR: the nine sheets' directory; null: the current one
    const char *arrays = nullptr;        // --output-dir DIR: the arrays' directory; null: the current one
    const char *description = nullptr;   // --describe FILE (rules_writeDescription)
    const char *header = nullptr;        // --header FILE (rules_writeHeader)
    const char *nspace = nullptr;        // --namespace NAME: the header's names NAME_...
    const char *depfile = nullptr;       // --depfile FILE: the sheets read and their directory, for a Make rule
    const char *stamp = nullptr;         // --stamp FILE: replaced as the last act of a run that wrote everything
    bool strings = false;                // --arrays strings (writeArray)
    bool strict = false;                 // --strict: a lost colour or a row left out writes nothing
};

// The exit statuses of a run.
enum
{
    TILESET_DONE = 0,
    TILESET_NOT_WRITTEN = 1,   // a missing or wrongly sized sheet, memory or a file that could not be written
    TILESET_STRICT = 3         // --strict, and colours were lost or rows left out: nothing written
};

// The whole conversion: TILESET_DONE once the eleven arrays and every file
// asked for are written, each told as it is.  The files beside the arrays
// are written after them, the stamp last; none of them takes a sheet's
// place or an array's, refused before anything is read.
int tileset_run(const TILESETRUN &asked);
