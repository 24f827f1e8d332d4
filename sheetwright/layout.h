// Where the parts of the picture stand and how big each is drawn: the
// figures that the layout and the drawing share.
#pragma once

#include "canvas.h"
#include "preview.h"

#include <cstddef>
#include <string>
#include <vector>

const int MARGIN = 8;
const int GAP = 12;
const int LABEL = TEXT_HEIGHT + 4;   // a line of text and the space under it
// Between a cell's number and its bar.
const int NUMBER_GAP = 2;
// Above a sheet: the column numbers, then the bars.
const int TOP_MARGIN = TEXT_HEIGHT + NUMBER_GAP + PREVIEW_BAR + PREVIEW_BAR_GAP;
static_assert(LABEL + TOP_MARGIN == PREVIEW_LABEL_ABOVE, "the label stands where preview.h says");

const int PALETTE_SIDE = 16 * PREVIEW_SWATCH + 17;

// The legend: each kind of mark, and the checkerboard, drawn once at three
// times its size beside its words (the font has no comma).
enum SAMPLE { SAMPLE_PATTERN, SAMPLE_HATCHING, SAMPLE_FRAME, SAMPLE_BAR, SAMPLE_CHECKER };
struct LEGENDLINE
{
    SAMPLE sample;
    const char *pattern;
    const char *words;
};
const LEGENDLINE LEGEND[] = {
    {SAMPLE_PATTERN, PREVIEW_LOST, "lost colour - drawn as palette entry 255 - the mark covers the pixel"},
    {SAMPLE_PATTERN, PREVIEW_SOFT, "partly transparent - drawn opaque in the colour at its middle"},
    {SAMPLE_PATTERN, PREVIEW_NEAR, "near green - opaque in the file - transparent in the game - the mark covers the pixel"},
    {SAMPLE_HATCHING, nullptr, "rows left out of the tiles"},
    {SAMPLE_FRAME, nullptr, "a cell that holds a mark"},
    {SAMPLE_BAR, nullptr, "bars left of a row and above a column of cells that hold marks - each kind in its pattern - "
                          "numbers count the cells from 0"},
    {SAMPLE_CHECKER, nullptr, "reads 0x0000 - transparent where the game treats 0x0000 so"},
};
const int LEGEND_SAMPLE = 3 * PREVIEW_SCALE;
const int LEGEND_TEXT_ROW = 5 * FONT_SCALE + 2;
const int LEGEND_LINES = int(sizeof LEGEND / sizeof LEGEND[0]);
// The words wrap to the palettes' width, so that the legend widens no
// picture.
const size_t LEGEND_COLUMNS = size_t(PALETTE_SIDE - LEGEND_SAMPLE - 6) / (4 * FONT_SCALE);

// A refused set's band: a heading and every line the conversion told,
// in large letters, wrapped to the picture's width, so that they read
// when the picture is fit to a screen.
const int REFUSAL_SCALE = 4;
const int REFUSAL_ROW = 5 * REFUSAL_SCALE + 6;

// The drawn length of `pixels` sheet pixels cut into cells of `cell`: the
// pixels and a grid line before, between and after the cells.
int layout_drawnLength(int pixels, int cell);
int layout_drawnWidth(const TILESET &set, int sheet);
int layout_drawnHeight(const TILESET &set, int sheet);
int layout_digitsOf(int number);

// The columns of the picture a sheet is drawn in, and how tall each is.
int layout_columnsOf(const PREVIEWLAYOUT &layout, const TILESET &set, int sheet);
int layout_columnHeight(const PREVIEWLAYOUT &layout, const TILESET &set, int sheet);

// Words cut at spaces into rows of at most `columns` characters (a word
// longer than that stands alone in its row); the lines of a text, each
// cut so.
std::vector<std::string> layout_wrapped(const char *words, size_t columns);
std::vector<std::string> layout_wrappedLines(const std::string &text, size_t columns);

int layout_legendLineHeight(const LEGENDLINE &line);
// A refused set's band, row by row, in a picture `width` wide.
std::vector<std::string> layout_refusalRows(const TILESET &set, int width);
