// A band of the picture drawn: the sheets as the game draws them, with
// their marks and margins, the palettes, the legend and a refused set's
// band.
#pragma once

#include "canvas.h"
#include "preview.h"

#include <vector>

// The kinds of mark in each row of cells of each sheet, and in each
// column of cells of each column of the picture that a sheet is drawn in
// (columns[sheet][pictureColumn * cellsAcross + c]): found once, before
// the picture's pieces are drawn.
struct MARGINS
{
    std::vector<unsigned char> rows[SHEET_COUNT];
    std::vector<unsigned char> columns[SHEET_COUNT];
};

// Every sheet's margin marks, found side by side; false when memory ran
// out.
bool drawing_findMargins(MARGINS &margins, const TILESET &set, const PREVIEWLAYOUT &layout);

// The band of the picture from canvas.top on, everything in it drawn.
void drawing_drawBand(CANVAS &canvas, const INKS &inks, const TILESET &set, const PREVIEWLAYOUT &layout,
                      const MARGINS &margins);
