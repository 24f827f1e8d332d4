// The tileset converter's pieces: BMP reading, palettes, tile cutting and
// the C array writer, and the conversion run that drives them.
#pragma once

#include "readers.h"

#include <cstddef>
#include <string>

// Loads an 8- or 24-bit BMP (uncompressed, or RLE8 at 8 bits; Windows or
// OS/2 headers) as packed colours, top row first, and sets width and
// height.  Null (width and height untouched) for a file it refuses, after
// printing why; `quiet` silences only the message for a file that cannot
// be opened.  The caller frees the result with delete[].
unsigned short *bmp_load(const char *filename, int &width, int &height, bool quiet);

// bmp_load with what it has to say added to `said` instead of printed, so
// that sheets can load side by side and still be told in order; given
// `notes`, the file's own colours are kept there too.
unsigned short *bmp_read(const char *filename, int &width, int &height, bool quiet, std::string &said,
                         SHEETNOTES *notes = nullptr);

// bmp_load's work on the bytes of a whole file already in memory;
// `filename` is only quoted in its messages.
unsigned short *bmp_decode(const unsigned char *file, size_t size, const char *filename, int &width, int &height);

// Writes `count` values as a constant C array named `arrayname`, replacing
// the file whole; one that cannot be written whole leaves the file as it
// was and is told with CANNOT_WRITE, or with NO_MEMORY_TO_WRITE when
// memory ran out.
extern const char CANNOT_WRITE[];         // "Failure to write to %s\n"
extern const char NO_MEMORY_TO_WRITE[];   // "Not enough memory to write %s.\n"
void saveToC(const char *filename, const char *arrayname, const unsigned char *data, int count);
void saveToC(const char *filename, const char *arrayname, const unsigned short *data, int count);

// The colour map gives every packed colour its palette index, or -1.
const int COLOURMAP_ENTRIES = 32768;

struct PALETTE
{
    unsigned short colours[256];
    int next;          // the index the next new colour gets; never above 255
    bool full;         // index 255 has been handed out
    int lost;          // colours drawn as another: all but the last to reach index 255
    int transparent;   // the index whose key green palette_finish cleared, or -1
};

void palette_reset(short *colourmap, PALETTE &palette, const unsigned short *reserved, int reservedcount);
void palette_addColour(short *colourmap, PALETTE &palette, unsigned short colour);
// Tells the lost colours with `lostmessage` (none when null) and clears
// key green's entry.
void palette_finish(PALETTE &palette, const char *lostmessage);

// Cut an image into 8x8 tiles, or into 16x16 cells of four such tiles, of
// palette indices.  The caller frees the result with delete[].
unsigned char *tiles_slice8(const unsigned short *pixels, int width, int height, const short *colourmap);
unsigned char *tiles_slice16(const unsigned short *pixels, int width, int height, const short *colourmap);

// ---------------------------------------------------------------------
// The conversion run, in steps that sheetwright and sheetview share.
// ---------------------------------------------------------------------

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
    SHEETNOTES notes[SHEET_COUNT];         // forView: what the files hold that packing changes
};

// Loads the nine sheets from the current directory, checks their sizes,
// builds both palettes and cuts every sheet.  Load and size problems are
// told on standard output; false (with nothing held) when they stop it.
// `forView` (sheetview) keeps what packing changes in set.notes, and a
// PNG's partly transparent pixels are taken as opaque, kept there and
// told, instead of refusing the sheet.
bool tileset_convert(TILESET &set, bool forView = false);
size_t tileset_area(const TILESET &set, int sheet);
// True when the conversion reads `filename`: one of the nine sheets in
// either form, by any path or link.  Throws std::bad_alloc when memory
// runs out.
bool tileset_reads(const char *filename);
// "N colours lost in truncation to 256 palette." and its sprite form.
void tileset_tellLost(const TILESET &set, int palette);
// The eleven files in the current directory; true when all were written.
bool tileset_write(const TILESET &set);
// The pixels and colour maps (all that writing does not need), or all.
void tileset_releasePixels(TILESET &set);
void tileset_release(TILESET &set);

// The whole conversion in the current directory: 1 when it wrote all
// eleven files, 0 when a missing or wrongly sized image, memory or a
// file that could not be written stopped it.
int bmp_convertTileset();
