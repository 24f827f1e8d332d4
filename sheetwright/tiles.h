// The tile slicer: an image cut into 8x8 tiles or 16x16 cells of palette
// indices.
#pragma once

#include <cstddef>

// Cut an image into 8x8 tiles, or into 16x16 cells of four such tiles, of
// palette indices.  The caller frees the result with delete[].
unsigned char *tiles_slice8(const unsigned short *pixels, int width, int height, const short *colourmap);
unsigned char *tiles_slice16(const unsigned short *pixels, int width, int height, const short *colourmap);

// What the run cuts side by side, band by band: the bands of 8 rows of 8x8
// tiles (`cell` 8), or of 16 rows of 16x16 cells, that an image holds
// whole; a tile array whose bytes past them are 0; and the bands [first,
// last) cut into their places in `tiles`.
size_t wholeBands(int width, int height, int cell);
unsigned char *newTiles(int width, int height, int cell);
void sliceBands(const unsigned short *pixels, size_t width, size_t cell, size_t first, size_t last,
                const short *colourmap, unsigned char *tiles);
