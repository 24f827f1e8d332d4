// The picture's band of pixels and what is drawn on it: the inks (every
// colour the picture holds, each made once), and rectangles, squares,
// marks, dashes and text in a 3 x 5 font, each drawn as far as it lies
// in the band.
#pragma once

#include "model.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A colour as the picture stores it: its index in the picture's palette,
// and its red, green and blue.
struct INK
{
    unsigned char index;
    unsigned char rgb[3];
};

// Every colour the picture can hold, each made an ink once: the fixed
// colours, the mark, and each palette entry.  Where they are 256 or
// fewer, as pixel art mostly is, the picture is written with a palette.
struct INKS
{
    INK background, grid, text, checkerLight, checkerDark, mark, black, white;
    INK entries[2][256];
    uint32_t colours[256];   // the picture's palette
    int count;               // colours in it; past 256, the picture is RGB
};

// A band of the picture's rows, drawn into one at a time: [top, top + rows).
struct CANVAS
{
    int width, top, rows;
    int depth;   // bytes a pixel: 1 (an index in the picture's palette) or 3 (red, green, blue)
    std::vector<unsigned char> pixels;
    std::vector<unsigned char> marked;   // the cells of a row of cells that hold a marked pixel
};

// A mark's pattern as the inks of its nine pixels, made once per sheet;
// 'P' is left null, for the colour the game draws at each pixel.
struct MARKINKS
{
    const INK *cell[9];
};

// How a square is drawn: in one ink, or as a pattern.
enum SQUARE { INKED, CHECKERED, HATCHED };


// The font's letters are 3 x 5 pixels, 4 apart, each pixel a square of
// FONT_SCALE.
const int FONT_SCALE = 2;
const int TEXT_HEIGHT = 5 * FONT_SCALE;

INKS canvas_makeInks(const TILESET &set);

// The pixel (x, row) of the band, and one ink put there: inline, as
// every square of the picture is drawn through them.
inline unsigned char *canvas_pixelAt(CANVAS &canvas, int x, int row)
{
    return &canvas.pixels[(size_t(row - canvas.top) * size_t(canvas.width) + size_t(x)) * size_t(canvas.depth)];
}

inline void canvas_put(const CANVAS &canvas, unsigned char *at, const INK &ink)
{
    if (canvas.depth == 1)
        *at = ink.index;
    else
        memcpy(at, ink.rgb, 3);
}


// A rectangle of one ink.
void canvas_fill(CANVAS &canvas, int x, int y, int width, int height, const INK &ink);
// A square of `side` pixels from (x, y), in `ink` or in a pattern.
void canvas_drawSquare(CANVAS &canvas, const INKS &inks, int x, int y, int side, SQUARE kind, const INK &ink);
// A rectangle's outline in black and white dashes, which show on any art.
void canvas_dashedFrame(CANVAS &canvas, const INKS &inks, int x, int y, int width, int height);

// A mark's pattern (preview.h's PREVIEW_LOST, ...) as inks, and a marked
// pixel's square drawn in it; `own` is the colour the game draws there.
MARKINKS canvas_markInks(const INKS &inks, const char *pattern);
void canvas_drawMark(CANVAS &canvas, int x, int y, const MARKINKS &mark, const INK &own);

// How wide a text of `characters` is drawn, and the text drawn from (x, y).
int canvas_textWidth(int characters);
void canvas_drawText(CANVAS &canvas, const INKS &inks, int x, int y, const std::string &text, int scale = FONT_SCALE);
