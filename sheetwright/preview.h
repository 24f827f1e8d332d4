// The preview: a converted tile set drawn as the game will draw it, from
// the very tile arrays and palettes that sheetwright writes, and the
// colours its palettes lost, told pixel by pixel.
#pragma once

#include "tileset.h"

// Every sheet pixel is drawn as a PREVIEW_SCALE-square.  A sheet whose
// top-left corner stands at (x0, y0) and that is cut into cells of c
// pixels (8 for alphabets, 16 for the others) has a grid line at x0 and
// y0 and after every c pixels, so its pixel (x, y) is drawn at
// (x0 + 1 + x * PREVIEW_SCALE + x / c, y0 + 1 + y * PREVIEW_SCALE + y / c).
const int PREVIEW_SCALE = 3;

// Where everything stands in the picture: the alphabets side by side, then
// dungeon16, mini16, minif16 and sprite16, each under its name; the
// two palettes to the right, as 16 x 16 swatches of PREVIEW_SWATCH pixels
// with a grid line between them, entry 0 at the top left; under them the
// legend, each kind of mark drawn once beside its words.
const int PREVIEW_SWATCH = 12;
// No side of the picture is over PREVIEW_MOST_SIDE pixels: viewers refuse
// a side over 16,384, and ImageMagick's default policy one over 16,000.
// A sheet taller than that is drawn in columns of whole bands side
// by side, each column `columnstep` pixels right of the one before and
// labelled with its first row, and the sheets that follow begin a new
// column of the picture where they would make it too tall.
const int PREVIEW_MOST_SIDE = 16000;
struct PREVIEWLAYOUT
{
    int only;   // the sheet drawn alone, or -1 for the whole set with its palettes and legend
    int width, height;
    int sheetx[SHEET_COUNT], sheety[SHEET_COUNT];   // the first column's
    int columnrows[SHEET_COUNT];                    // a column's sheet rows: all of them where it is one
    int columnstep[SHEET_COUNT];
    int palettex[2], palettey[2];
    int legendx, legendy, legendheight;
    int refusalheight;   // a refused set's: the band at the top that lists what the conversion told
};

// How a marked pixel's square is drawn, row by row: B black, W white, M
// the mark colour, P the colour the game draws there.  Black beside white
// shows on any art, and each kind has a shape of its own, so that the
// kinds tell apart in grayscale, on flat black and on flat white (where
// only one of the two shows), and side by side: a checker, two upright
// bars, two level bars.
const char PREVIEW_LOST[] = "BWBWMWBWB";        // drawn as another colour: covers the pixel
const char PREVIEW_SOFT[] = "BWBBPBBWB";        // partly transparent, drawn opaque: its colour in the middle
const char PREVIEW_NEAR[] = "BBBWWWBBB";        // an opaque near green, drawn transparent: covers the pixel
// Beside each sheet, its margins, so that a picture fit to a screen shows
// which rows and columns of cells to look at: above the sheet the column
// numbers of its cells, then a bar PREVIEW_BAR pixels tall over each
// column of cells that holds a mark; to its left the row numbers, then a
// bar PREVIEW_BAR wide beside each row of cells that holds one; each bar
// PREVIEW_BAR_GAP pixels from the grid, in the patterns of the kinds of
// mark it stands for, one after the other.  A sheet's name stands
// PREVIEW_LABEL_ABOVE pixels above its grid.
const int PREVIEW_BAR = 6;
const int PREVIEW_BAR_GAP = 2;
const int PREVIEW_LABEL_ABOVE = 34;
// A refused set (set.refused) is drawn as far as it loaded, under a band
// that lists what the conversion told in large letters; a sheet that did
// not load is an empty frame of its expected size that holds its lines.
// With `only` a sheet, that sheet alone under its name, and no palettes
// or legend.
PREVIEWLAYOUT preview_layout(const TILESET &set, int only = -1);

// Each line told below is told twice: on standard output for a person,
// and appended to `data` for a build step, as "KIND PALETTE LINE": a
// fixed word, "master" or "sprite", then the line as told.  The kinds:
//   lost         a colour drawn as entry 255's colour
//   lost-clear   a colour drawn transparent, entry 255 holding key green
//   clear-lost   transparent pixels drawn as entry 255's colour
//   drawn-right  a colour that entry 255 holds, drawn right
//   near-green   an opaque colour that packing makes key green
// The two before the last change what is transparent, and so does the
// last.

// One line for each colour that reached entry 255 of `palette`, in the
// order the palette met them.  Throws std::bad_alloc when memory runs out.
void preview_tellLostColours(const TILESET &set, int palette, std::string &data);

// One line for each opaque colour of a sheet, other than (0, 255, 0),
// that packing makes key green and so transparent: sheet by sheet, each in
// the order its first pixel comes.
void preview_tellNearGreens(const TILESET &set, std::string &data);

// A line of data for each sheet with partly transparent pixels, which
// sheetwright refuses: "partly-clear PALETTE NAME.bmp".
void preview_tellPartlyClear(const TILESET &set, std::string &data);

// Draws the picture and writes it as a PNG: null when it is written whole,
// otherwise CANNOT_WRITE or NO_MEMORY_TO_DRAW, with no picture left.  The
// pixels of `set` must still be held.
extern const char NO_MEMORY_TO_DRAW[];   // "Not enough memory to draw %s.\n"
// `only` is preview_layout's; every pixel of the picture is written as a
// square of `zoom` pixels (1 to PREVIEW_MOST_ZOOM), for the close look.
const int PREVIEW_MOST_ZOOM = 16;
const char *preview_write(const TILESET &set, const char *filename, int only = -1, int zoom = 1);
