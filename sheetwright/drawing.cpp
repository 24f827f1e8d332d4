// A band of the picture drawn: each sheet as the game draws it, from its
// tile array through its palette, with what the game draws otherwise
// marked and its cells numbered in the margins; the palettes, the legend,
// and a refused set's band.

#include "drawing.h"

#include "jobs.h"
#include "layout.h"
#include "lost.h"
#include "readers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The byte of a sheet's tile array that holds its pixel (x, y), in a whole
// band: tiles left to right, band after band; a cell is four tiles.  Cells
// are 8 or 16 pixels a side, so shifts and masks find it.
static size_t tileByteOf(int x, int y, int width, int cell)
{
    const int shift = cell == 16 ? 4 : 3;
    const size_t block = size_t(y >> shift) * size_t(width >> shift) + size_t(x >> shift);
    const size_t quarter = cell == 16 ? size_t((y & 15) >> 3 << 1 | (x & 15) >> 3) : 0;
    return (block << (cell == 16 ? 2 : 0) | quarter) * 64 + size_t((y & 7) << 3 | (x & 7));
}

// A frame of the mark around the part of a cell that holds `rows` rows
// from `y` on, drawn over the grid lines, so that a single pixel shows.
static void frameCell(CANVAS &canvas, const INKS &inks, int x0, int y0, int cell, int x, int y, int rows)
{
    const int cx = x0 + x / cell * (cell * PREVIEW_SCALE + 1), cy = y0 + y / cell * (cell * PREVIEW_SCALE + 1);
    canvas_dashedFrame(canvas, inks, cx, cy, cell * PREVIEW_SCALE + 2, rows * PREVIEW_SCALE + 2);
}

// The sheet rows whose cells reach into the band: whole cells, so that a
// cell's frame is drawn in every band it crosses.
static void rowsInBand(const CANVAS &canvas, int y0, int height, int cell, int &first, int &last)
{
    const int cellHeight = cell * PREVIEW_SCALE + 1;
    first = std::max(0, (canvas.top - y0) / cellHeight - 1) * cell;
    last = std::min(height, ((canvas.top + canvas.rows - y0) / cellHeight + 1) * cell);
}

// A sheet pixel's square in one ink: drawSquare's INKED case, three rows
// of three written straight where the square lies in the band, as most
// squares do (it is most of the picture's drawing).
static void inkSquare(CANVAS &canvas, const INKS &inks, int x, int y, const INK &ink)
{
    if (y < canvas.top || y + PREVIEW_SCALE > canvas.top + canvas.rows)
    {
        canvas_drawSquare(canvas, inks, x, y, PREVIEW_SCALE, INKED, ink);
        return;
    }
    const size_t stride = size_t(canvas.width) * size_t(canvas.depth);
    unsigned char *at = canvas_pixelAt(canvas, x, y);
    for (int row = 0; row < PREVIEW_SCALE; row++, at += stride)
        if (canvas.depth == 1)
            memset(at, ink.index, PREVIEW_SCALE);
        else
            for (int column = 0; column < PREVIEW_SCALE; column++)
                memcpy(at + 3 * column, ink.rgb, 3);
}

static bool isNear(const unsigned char *nearmask, int x, int y, int width)
{
    return nearmask[nearBitByte(uint64_t(x), uint64_t(y), uint64_t(width))] >> (x % 8) & 1;
}

// The kinds of mark, as bits, so that a row or a column of cells can hold
// several.
enum
{
    MARK_LOST = 1,
    MARK_SOFT = 2,
    MARK_NEAR = 4
};

// The near greens of a sheet that the game makes transparent, or null
// where it has none.
static const unsigned char *clearNearGreens(const TILESET &set, int sheet)
{
    if (!lost_nearGreensClear(set, sheet))
        return nullptr;
    for (int near = 0; near < NEAR_GREENS; near++)
        if (set.notes[sheet].colours->nearcount[near] > 0)
            return set.notes[sheet].nearmask;
    return nullptr;
}

// The kind of mark of the sheet pixel (x, y) of a whole band, or 0: the
// one rule that the pixels, the frames and the margins share.
static int markAt(const TILESET &set, int sheet, const unsigned char *near, int x, int y)
{
    const size_t at = size_t(y) * size_t(set.width[sheet]) + size_t(x);
    const unsigned short colour = set.pixels[sheet][at];
    const unsigned char *partlyClear = set.notes[sheet].partlyClear;
    return partlyClear && partlyClear[at]                                            ? MARK_SOFT
           : lost_drawnWrong(set, SHEETS[sheet].palette, colour)                          ? MARK_LOST
           : near && colour == KEY_GREEN && isNear(near, x, y, set.width[sheet]) ? MARK_NEAR
                                                                                    : 0;
}

// The marks of the rows one column of the picture shows of `sheet`, each
// column's its own job: no two write the same kinds.
static void findMarginMarks(MARGINS &margins, const TILESET &set, const PREVIEWLAYOUT &layout, int sheet,
                            int pictureColumn)
{
    const int width = set.width[sheet], height = set.height[sheet], cell = SHEETS[sheet].cell;
    const int across = width / cell, wholeRows = across ? height / cell * cell : 0;
    const unsigned char *near = clearNearGreens(set, sheet);
    const int first = pictureColumn * layout.columnrows[sheet];
    // A sheet with no colour lost, no partly transparent pixel and no near
    // green that turns transparent, as most are, holds no mark.
    const bool none = !set.pixels[sheet] ||
                      (set.palettes[SHEETS[sheet].palette].lost == 0 && set.notes[sheet].partlyClearCount == 0 && !near);
    const int last = none ? first : std::min(wholeRows, first + layout.columnrows[sheet]);
    // Gathered in ints, which no store of a char can be taken to change,
    // so that the sheet's pointers stay in registers.
    std::vector<int> columns(size_t(across), 0);
    for (int y = first; y < last; y += cell)
    {
        int row = 0;
        for (int line = y; line < y + cell; line++)
            for (int x = 0; x < across * cell; x++)
            {
                const int mark = markAt(set, sheet, near, x, line);
                row |= mark;
                columns[size_t(x / cell)] |= mark;
            }
        margins.rows[sheet][size_t(y / cell)] = static_cast<unsigned char>(row);
    }
    for (int c = 0; c < across; c++)
        margins.columns[sheet][size_t(pictureColumn) * size_t(across) + size_t(c)] =
            static_cast<unsigned char>(columns[size_t(c)]);
}

// Every sheet's margin marks, found side by side; false when memory ran
// out.
bool drawing_findMargins(MARGINS &margins, const TILESET &set, const PREVIEWLAYOUT &layout)
{
    std::vector<std::pair<int, int>> jobs;   // a sheet and a column of the picture
    uint64_t pixels = 0;
    const bool made = enoughMemory([&] {
        for (int sheet = 0; sheet < SHEET_COUNT; sheet++)
        {
            const int cell = SHEETS[sheet].cell, columns = layout_columnsOf(layout, set, sheet);
            margins.rows[sheet].assign(size_t((set.height[sheet] + cell - 1) / cell), 0);
            margins.columns[sheet].assign(size_t(columns) * size_t(set.width[sheet] / cell), 0);
            for (int column = 0; column < columns; column++)
                jobs.emplace_back(sheet, column);
            pixels += uint64_t(set.width[sheet]) * uint64_t(set.height[sheet]);
        }
    });
    return made && runJobs(jobs.size(), pixels * 2, [&](size_t i) {
        findMarginMarks(margins, set, layout, jobs[i].first, jobs[i].second);
    });
}

// A bar of the margin: its length split among the kinds of mark it stands
// for, in the legend's order, each part in its mark's pattern, a pixel a
// cell, the pixel's own colour left as the background; as much of it as
// lies in the band.
static void drawBar(CANVAS &canvas, const INKS &inks, int x, int y, int width, int height, int kinds)
{
    const char *const patterns[] = {PREVIEW_LOST, PREVIEW_SOFT, PREVIEW_NEAR};
    const char *parts[3];   // the patterns of the kinds it stands for, in order
    int count = 0;
    for (int kind = 0; kind < 3; kind++)
        if (kinds >> kind & 1)
            parts[count++] = patterns[kind];
    const bool across = width > height;
    const int length = across ? width : height;
    for (int row = std::max(y, canvas.top); row < std::min(y + height, canvas.top + canvas.rows); row++)
    {
        unsigned char *at = canvas_pixelAt(canvas, x, row);
        for (int column = x; column < x + width; column++, at += canvas.depth)
        {
            const int along = across ? column - x : row - y;
            const char ink = parts[along * count / length][(row - y) % 3 * 3 + (column - x) % 3];
            canvas_put(canvas, at, ink == 'B' ? inks.black : ink == 'W' ? inks.white : ink == 'M' ? inks.mark : inks.background);
        }
    }
}

// The margins of a column of a sheet whose first row is drawn at (x0, y0)
// and which shows the rows [rowStart, rowEnd): the numbers of its cells'
// rows and columns, and the bars of those that hold a mark.  A number
// stands by every cell, or every few where cells are too narrow for it.
static void drawMargins(CANVAS &canvas, const INKS &inks, const TILESET &set, const MARGINS &margins, int sheet,
                        int pictureColumn, int x0, int y0, int rowStart, int rowEnd)
{
    if (!set.pixels[sheet])
        return;   // a sheet that did not load has no cells
    const int cell = SHEETS[sheet].cell, drawnCell = cell * PREVIEW_SCALE + 1, across = set.width[sheet] / cell;
    const int barx = x0 - PREVIEW_BAR_GAP - PREVIEW_BAR, bary = y0 - PREVIEW_BAR_GAP - PREVIEW_BAR;
    if (y0 - PREVIEW_LABEL_ABOVE < canvas.top + canvas.rows && y0 > canvas.top)
    {
        int every = 1;
        while (canvas_textWidth(layout_digitsOf(across - 1)) + 2 * FONT_SCALE > every * drawnCell)
            every *= 2;
        for (int c = 0; c < across; c++)
        {
            const int x = x0 + c * drawnCell;
            if (c % every == 0)
                canvas_drawText(canvas, inks, x + 2, bary - NUMBER_GAP - TEXT_HEIGHT, std::to_string(c));
            if (const int kinds = margins.columns[sheet][size_t(pictureColumn) * size_t(across) + size_t(c)])
                drawBar(canvas, inks, x + 1, bary, drawnCell - 1, PREVIEW_BAR, kinds);
        }
    }
    for (int row = rowStart / cell; row * cell < rowEnd; row++)
    {
        const int y = y0 + (row - rowStart / cell) * drawnCell;
        if (y >= canvas.top + canvas.rows || y + drawnCell <= canvas.top)
            continue;
        const std::string number = std::to_string(row);
        canvas_drawText(canvas, inks, barx - NUMBER_GAP - canvas_textWidth(int(number.size())), y + 2, number);
        const int rows = std::min(cell, rowEnd - row * cell);
        if (const int kinds = margins.rows[sheet][size_t(row)])
            drawBar(canvas, inks, barx, y + 1, PREVIEW_BAR, rows * PREVIEW_SCALE, kinds);
    }
}

// A sheet that did not load: an empty frame of its expected size, in the
// dashes of a cell's frame, that holds what the conversion told of it.
static void drawEmptySheet(CANVAS &canvas, const INKS &inks, const TILESET &set, int sheet, int x0, int y0)
{
    const int width = layout_drawnWidth(set, sheet), height = layout_drawnHeight(set, sheet);
    canvas_dashedFrame(canvas, inks, x0, y0, width, height);
    const size_t columns = size_t(std::max(1, (width - 8) / (4 * FONT_SCALE)));
    int y = y0 + 4;
    for (const std::string &row : layout_wrappedLines(set.told[sheet], columns))
        if ((y += TEXT_HEIGHT + 2) < y0 + height)   // as many as the frame holds
            canvas_drawText(canvas, inks, x0 + 4, y - TEXT_HEIGHT - 2, row);
    canvas_drawText(canvas, inks, x0, y0 - PREVIEW_LABEL_ABOVE, set.files[sheet]);
}

// The sheet's rows [rowStart, rowEnd), a column of it, whose first row is
// drawn at (x0, y0); rowStart is a whole number of bands.
static void drawSheet(CANVAS &canvas, const INKS &inks, const TILESET &set, int sheet, int x0, int y0, int rowStart,
                      int rowEnd)
{
    if (!set.pixels[sheet])
        return drawEmptySheet(canvas, inks, set, sheet, x0, y0);
    const int width = set.width[sheet], height = set.height[sheet], cell = SHEETS[sheet].cell;
    const int palette = SHEETS[sheet].palette;
    const PALETTE &colours = set.palettes[palette];
    const unsigned char *near = clearNearGreens(set, sheet);
    const MARKINKS lostMark = canvas_markInks(inks, PREVIEW_LOST), softMark = canvas_markInks(inks, PREVIEW_SOFT),
                   nearMark = canvas_markInks(inks, PREVIEW_NEAR);
    canvas_fill(canvas, x0, y0, layout_drawnWidth(set, sheet), layout_drawnLength(rowEnd - rowStart, cell), inks.grid);
    const int wholeRows = width / cell ? height / cell * cell : 0;
    int first, last;
    rowsInBand(canvas, y0, rowEnd - rowStart, cell, first, last);
    for (int y = first + rowStart; y < last + rowStart; y++)
    {
        // A row outside the band is only read for its marks, for the frames
        // of cells that cross the band.
        const int local = y - rowStart;
        const int py = y0 + 1 + local * PREVIEW_SCALE + local / cell;
        const bool inBand = py < canvas.top + canvas.rows && py + PREVIEW_SCALE > canvas.top;
        for (int x = 0, px = x0 + 1; x < width; x++, px += PREVIEW_SCALE + ((x & (cell - 1)) == 0))
        {
            if (y >= wholeRows)
            {
                canvas_drawSquare(canvas, inks, px, py, PREVIEW_SCALE, HATCHED, inks.mark);   // a band that is not whole is not cut
                continue;
            }
            const int kind = markAt(set, sheet, near, x, y);
            const MARKINKS *mark = kind == MARK_SOFT   ? &softMark
                                   : kind == MARK_LOST ? &lostMark
                                   : kind == MARK_NEAR ? &nearMark
                                                       : nullptr;
            if (mark)
                canvas.marked[size_t(x / cell)] = 1;
            if (!inBand)
                continue;
            const int index = set.tiles[sheet][tileByteOf(x, y, width, cell)];
            if (mark)
                canvas_drawMark(canvas, px, py, *mark, inks.entries[palette][index]);
            else if (index == colours.transparent)
                canvas_drawSquare(canvas, inks, px, py, PREVIEW_SCALE, CHECKERED, inks.mark);
            else
                inkSquare(canvas, inks, px, py, inks.entries[palette][index]);
        }
        // Each cell with a marked pixel framed once, when its last row is drawn.
        if (y % cell == cell - 1 || y == height - 1)
            for (int c = 0; c < width / cell; c++)
                if (canvas.marked[size_t(c)])
                {
                    frameCell(canvas, inks, x0, y0, cell, c * cell, local, cell);
                    canvas.marked[size_t(c)] = 0;
                }
    }
    // The rows that make no whole band, framed cell by cell, in the last column.
    for (int x = 0; wholeRows < height && rowEnd == height && x < width / cell * cell; x += cell)
        frameCell(canvas, inks, x0, y0, cell, x, wholeRows - rowStart, height - wholeRows);
    canvas_drawText(canvas, inks, x0, y0 - PREVIEW_LABEL_ABOVE,
             rowStart == 0 ? set.files[sheet] : set.files[sheet] + " from row " + std::to_string(rowStart));
}

static void drawPalette(CANVAS &canvas, const INKS &inks, const TILESET &set, int palette, int x0, int y0)
{
    const PALETTE &colours = set.palettes[palette];
    canvas_fill(canvas, x0, y0, PALETTE_SIDE, PALETTE_SIDE, inks.grid);
    for (int entry = 0; entry < 256; entry++)
    {
        const int x = x0 + 1 + entry % 16 * (PREVIEW_SWATCH + 1), y = y0 + 1 + entry / 16 * (PREVIEW_SWATCH + 1);
        if (entry == colours.transparent)
            canvas_drawSquare(canvas, inks, x, y, PREVIEW_SWATCH, CHECKERED, inks.mark);
        else
            canvas_fill(canvas, x, y, PREVIEW_SWATCH, PREVIEW_SWATCH, inks.entries[palette][entry]);
        if (entry == SHARED_ENTRY && colours.lost != 0)
        {
            // The shared entry framed and crossed in black beside white,
            // which shows on any colour and in grayscale: a black ring on
            // the grid around a white one on the swatch's edge, and a
            // diagonal of black and white pixels side by side.
            for (int ring = 0; ring < 2; ring++)
            {
                const INK &ink = ring == 0 ? inks.black : inks.white;
                const int at = ring - 1, side = PREVIEW_SWATCH + 2 - 2 * ring;
                canvas_fill(canvas, x + at, y + at, side, 1, ink);
                canvas_fill(canvas, x + at, y + at + side - 1, side, 1, ink);
                canvas_fill(canvas, x + at, y + at, 1, side, ink);
                canvas_fill(canvas, x + at + side - 1, y + at, 1, side, ink);
            }
            for (int d = 2; d < PREVIEW_SWATCH - 2; d++)
            {
                canvas_fill(canvas, x + d, y + d, 1, 1, inks.black);
                canvas_fill(canvas, x + d + 1, y + d, 1, 1, inks.white);
            }
        }
    }
    canvas_drawText(canvas, inks, x0, y0 - LABEL, palette == MASTER ? "master palette" : "sprite palette");
}

static void drawLegend(CANVAS &canvas, const INKS &inks, int x0, int y0)
{
    for (int line = 0, y = y0; line < LEGEND_LINES; y += layout_legendLineHeight(LEGEND[line]), line++)
    {
        const LEGENDLINE &legend = LEGEND[line];
        if (legend.sample == SAMPLE_PATTERN)
        {
            const MARKINKS mark = canvas_markInks(inks, legend.pattern);
            for (int cell = 0; cell < 9; cell++)   // grey for the colour drawn there
                canvas_fill(canvas, x0 + cell % 3 * PREVIEW_SCALE, y + cell / 3 * PREVIEW_SCALE, PREVIEW_SCALE,
                     PREVIEW_SCALE, mark.cell[cell] ? *mark.cell[cell] : inks.grid);
        }
        else if (legend.sample == SAMPLE_FRAME)
            canvas_dashedFrame(canvas, inks, x0, y, LEGEND_SAMPLE, LEGEND_SAMPLE);
        else if (legend.sample == SAMPLE_BAR)
            drawBar(canvas, inks, x0 + (LEGEND_SAMPLE - PREVIEW_BAR) / 2, y, PREVIEW_BAR, LEGEND_SAMPLE,
                    MARK_LOST | MARK_SOFT | MARK_NEAR);
        else
            canvas_drawSquare(canvas, inks, x0, y, LEGEND_SAMPLE, legend.sample == SAMPLE_HATCHING ? HATCHED : CHECKERED,
                       inks.mark);
        const std::vector<std::string> rows = layout_wrapped(legend.words, LEGEND_COLUMNS);
        for (size_t row = 0; row < rows.size(); row++)
            canvas_drawText(canvas, inks, x0 + LEGEND_SAMPLE + 6, y + int(row) * LEGEND_TEXT_ROW, rows[row]);
    }
}

// A refused set's band: what the conversion told, in large letters.
static void drawRefusals(CANVAS &canvas, const INKS &inks, const TILESET &set, const PREVIEWLAYOUT &layout)
{
    const std::vector<std::string> rows = layout_refusalRows(set, layout.width);
    for (size_t row = 0; row < rows.size(); row++)
        canvas_drawText(canvas, inks, MARGIN, MARGIN + int(row) * REFUSAL_ROW, rows[row], REFUSAL_SCALE);
}

void drawing_drawBand(CANVAS &canvas, const INKS &inks, const TILESET &set, const PREVIEWLAYOUT &layout,
                     const MARGINS &margins)
{
    canvas_fill(canvas, 0, canvas.top, canvas.width, canvas.rows, inks.background);
    if (layout.refusalheight > 0 && canvas.top < MARGIN + layout.refusalheight)
        drawRefusals(canvas, inks, set, layout);
    for (int sheet = 0; sheet < SHEET_COUNT; sheet++)
        if ((layout.only < 0 || layout.only == sheet) &&
            layout.sheety[sheet] - PREVIEW_LABEL_ABOVE < canvas.top + canvas.rows &&
            layout.sheety[sheet] + layout_columnHeight(layout, set, sheet) > canvas.top)
            for (int column = 0; column < layout_columnsOf(layout, set, sheet); column++)
            {
                const int rowStart = column * layout.columnrows[sheet];
                const int rowEnd = std::min(set.height[sheet], rowStart + layout.columnrows[sheet]);
                const int x0 = layout.sheetx[sheet] + column * layout.columnstep[sheet];
                drawSheet(canvas, inks, set, sheet, x0, layout.sheety[sheet], rowStart, rowEnd);
                drawMargins(canvas, inks, set, margins, sheet, column, x0, layout.sheety[sheet], rowStart, rowEnd);
            }
    if (layout.only >= 0)
        return;   // the sheet alone
    for (int palette : {MASTER, SPRITE})
        if (layout.palettey[palette] - LABEL < canvas.top + canvas.rows &&
            layout.palettey[palette] + PALETTE_SIDE > canvas.top)
            drawPalette(canvas, inks, set, palette, layout.palettex[palette], layout.palettey[palette]);
    if (layout.legendy < canvas.top + canvas.rows && layout.legendy + layout.legendheight > canvas.top)
        drawLegend(canvas, inks, layout.legendx, layout.legendy);
}
