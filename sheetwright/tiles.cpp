// The tile slicer.

#include "tiles.h"

#include "readers.h"

#include <cstring>

// One 8x8 tile whose top-left pixel is at (row, column): 64 bytes, top row
// first, each row left to right.
static void copyTile(const unsigned short *pixels, size_t width, size_t row, size_t column, const short *colourmap,
                     unsigned char *tile)
{
    for (size_t y = 0; y < 8; y++)
    {
        const unsigned short *from = pixels + (row + y) * width + column;
        for (size_t x = 0; x < 8; x++)
            *tile++ = static_cast<unsigned char>(colourmap[from[x] & 0x7FFF]);
    }
}

// Bands of 8 rows of 8x8 tiles (`cell` 8), or of 16 rows of 16x16 cells,
// that the image holds whole.
size_t wholeBands(int width, int height, int cell)
{
    return width / cell ? size_t(height / cell) : 0;
}

// A tile array whose bytes past the whole bands (a partial band) are 0.
unsigned char *newTiles(int width, int height, int cell)
{
    const size_t area = size_t(width) * size_t(height);
    const size_t cut = wholeBands(width, height, cell) * size_t(width / cell) * size_t(cell * cell);
    unsigned char *tiles = newArray<unsigned char>(area);
    memset(tiles + cut, 0, area - cut);
    return tiles;
}

// The bands [first, last) of an image cut into their places in `tiles`.  A
// cell is four tiles: top-left, top-right, bottom-left, bottom-right.
void sliceBands(const unsigned short *pixels, size_t width, size_t cell, size_t first, size_t last,
                       const short *colourmap, unsigned char *tiles)
{
    const size_t perband = width / cell;
    const size_t quarters = cell == 16 ? 4 : 1;
    for (size_t band = first; band < last; band++)
        for (size_t c = 0; c < perband; c++)
            for (size_t q = 0; q < quarters; q++)
                copyTile(pixels, width, band * cell + q / 2 * 8, c * cell + q % 2 * 8, colourmap,
                         tiles + ((band * perband + c) * quarters + q) * 64);
}

static unsigned char *slice(const unsigned short *pixels, int width, int height, int cell, const short *colourmap)
{
    unsigned char *tiles = newTiles(width, height, cell);
    sliceBands(pixels, size_t(width), size_t(cell), 0, wholeBands(width, height, cell), colourmap, tiles);
    return tiles;
}

unsigned char *tiles_slice8(const unsigned short *pixels, int width, int height, const short *colourmap)
{
    return slice(pixels, width, height, 8, colourmap);
}

unsigned char *tiles_slice16(const unsigned short *pixels, int width, int height, const short *colourmap)
{
    return slice(pixels, width, height, 16, colourmap);
}
