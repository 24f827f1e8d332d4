// Where each part of the picture stands: the sheets in rows and columns
// under their names, the palettes and the legend beside them, a refused
// set's band above; and how big each is drawn.

#include "layout.h"

#include "canvas.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

int layout_digitsOf(int number)
{
    int digits = 1;
    while (number >= 10)
    {
        number /= 10;
        digits++;
    }
    return digits;
}

// The drawn length of `pixels` sheet pixels cut into cells of `cell`: the
// pixels and a grid line before, between and after the cells.
int layout_drawnLength(int pixels, int cell)
{
    return pixels * PREVIEW_SCALE + (pixels + cell - 1) / cell + 1;
}

int layout_drawnWidth(const TILESET &set, int sheet)
{
    return layout_drawnLength(set.width[sheet], SHEETS[sheet].cell);
}

int layout_drawnHeight(const TILESET &set, int sheet)
{
    return layout_drawnLength(set.height[sheet], SHEETS[sheet].cell);
}

// To the left of a sheet: its row numbers, as wide as its last, then the
// bars.
static int leftMargin(const TILESET &set, int sheet)
{
    const int cellRows = (set.height[sheet] + SHEETS[sheet].cell - 1) / SHEETS[sheet].cell;
    return canvas_textWidth(layout_digitsOf(std::max(cellRows - 1, 0))) + NUMBER_GAP + PREVIEW_BAR + PREVIEW_BAR_GAP;
}

// Words cut at spaces into rows of at most `columns` characters (a word
// longer than that stands alone in its row).
std::vector<std::string> layout_wrapped(const char *words, size_t columns)
{
    std::vector<std::string> rows(1);
    for (const char *word = words; *word;)
    {
        const size_t length = strcspn(word, " ");
        if (!rows.back().empty() && rows.back().size() + 1 + length > columns)
            rows.emplace_back();
        if (!rows.back().empty())
            rows.back() += ' ';
        rows.back().append(word, length);
        word += length;
        word += strspn(word, " ");
    }
    return rows;
}

int layout_legendLineHeight(const LEGENDLINE &line)
{
    return std::max(LEGEND_SAMPLE, int(layout_wrapped(line.words, LEGEND_COLUMNS).size()) * LEGEND_TEXT_ROW) + 4;
}

static int legendHeight()
{
    int height = 0;
    for (const LEGENDLINE &line : LEGEND)
        height += layout_legendLineHeight(line);
    return height;
}

// The lines of `text`, each wrapped.
std::vector<std::string> layout_wrappedLines(const std::string &text, size_t columns)
{
    std::vector<std::string> rows;
    for (size_t at = 0, end; at < text.size(); at = end + 1)
    {
        end = std::min(text.find('\n', at), text.size());
        for (const std::string &row : layout_wrapped(text.substr(at, end - at).c_str(), columns))
            rows.push_back(row);
    }
    return rows;
}

static const char REFUSAL_HEADING[] = "the tile set is refused - this picture shows what loaded:";

std::vector<std::string> layout_refusalRows(const TILESET &set, int width)
{
    const size_t columns = size_t(std::max(1, (width - 2 * MARGIN) / (4 * REFUSAL_SCALE)));
    std::vector<std::string> rows = layout_wrapped(REFUSAL_HEADING, columns);
    for (const std::string &row : layout_wrappedLines(set.refusals, columns))
        rows.push_back(row);
    return rows;
}

// The sheet rows a column of `sheet` shows, within `room` pixels of
// height: whole bands, all the sheet's rows where they fit.
static int rowsInColumn(const TILESET &set, int sheet, int room)
{
    const int cell = SHEETS[sheet].cell, height = set.height[sheet];
    if (layout_drawnHeight(set, sheet) <= room)
        return std::max(height, 1);
    return std::max(1, (room - 1) / (cell * PREVIEW_SCALE + 1)) * cell;
}

int layout_columnsOf(const PREVIEWLAYOUT &layout, const TILESET &set, int sheet)
{
    return std::max(1, (set.height[sheet] + layout.columnrows[sheet] - 1) / layout.columnrows[sheet]);
}

// How tall a column of `sheet` is drawn.
int layout_columnHeight(const PREVIEWLAYOUT &layout, const TILESET &set, int sheet)
{
    return layout_drawnLength(std::min(set.height[sheet], layout.columnrows[sheet]), SHEETS[sheet].cell);
}

static PREVIEWLAYOUT layoutOfSheets(const TILESET &set, int only);

// A refused set's band stands above everything else.
PREVIEWLAYOUT preview_layout(const TILESET &set, int only)
{
    PREVIEWLAYOUT layout = layoutOfSheets(set, only);
    if (!set.refused)
        return layout;
    layout.refusalheight = int(layout_refusalRows(set, layout.width).size()) * REFUSAL_ROW + GAP;
    for (int sheet = 0; sheet < SHEET_COUNT; sheet++)
        layout.sheety[sheet] += layout.refusalheight;
    for (int palette : {MASTER, SPRITE})
        layout.palettey[palette] += layout.refusalheight;
    layout.legendy += layout.refusalheight;
    layout.height += layout.refusalheight;
    return layout;
}

static PREVIEWLAYOUT layoutOfSheets(const TILESET &set, int only)
{
    PREVIEWLAYOUT layout = {};
    layout.only = only;
    const int room = PREVIEW_MOST_SIDE - 2 * MARGIN - PREVIEW_LABEL_ABOVE;   // for a column of a sheet under its label
    for (int sheet = 0; sheet < SHEET_COUNT; sheet++)
    {
        layout.columnrows[sheet] = rowsInColumn(set, sheet, room);
        layout.columnstep[sheet] = leftMargin(set, sheet) + layout_drawnWidth(set, sheet) + GAP;
    }
    if (only >= 0)
    {
        layout.sheetx[only] = MARGIN + leftMargin(set, only);
        layout.sheety[only] = MARGIN + PREVIEW_LABEL_ABOVE;
        layout.width = MARGIN + layout_columnsOf(layout, set, only) * layout.columnstep[only] - GAP + MARGIN;
        layout.height = MARGIN + PREVIEW_LABEL_ABOVE + layout_columnHeight(layout, set, only) + MARGIN;
        return layout;
    }
    // Rows of sheets, each row under its names, one under the other while
    // the picture's height allows, then in a new column of the picture.
    const int rows[][2] = {{ALPHABET_CLASSIC, ALPHABET_HEAVY}, {DUNGEON16, DUNGEON16}, {MINI16, MINI16},
                           {MINIF16, MINIF16}, {SPRITE16, SPRITE16}};
    int left = MARGIN, y = MARGIN, right = 0, bottom = 0;
    for (const auto &row : rows)
    {
        int height = 0;
        for (int sheet = row[0]; sheet <= row[1]; sheet++)
            height = std::max(height, layout_columnHeight(layout, set, sheet));
        if (y > MARGIN && y + PREVIEW_LABEL_ABOVE + height + MARGIN > PREVIEW_MOST_SIDE)
        {
            left = right;
            y = MARGIN;
        }
        int x = left;
        for (int sheet = row[0]; sheet <= row[1]; sheet++)
        {
            layout.sheetx[sheet] = x + leftMargin(set, sheet);
            layout.sheety[sheet] = y + PREVIEW_LABEL_ABOVE;
            x += layout_columnsOf(layout, set, sheet) * layout.columnstep[sheet];
        }
        right = std::max(right, x);
        y += PREVIEW_LABEL_ABOVE + height + GAP;
        bottom = std::max(bottom, y);
    }
    for (int palette : {MASTER, SPRITE})
    {
        layout.palettex[palette] = right;
        layout.palettey[palette] = MARGIN + LABEL + palette * (PALETTE_SIDE + GAP + LABEL);
    }
    layout.legendx = right;
    layout.legendy = layout.palettey[SPRITE] + PALETTE_SIDE + GAP;
    layout.legendheight = legendHeight();
    layout.width = right + PALETTE_SIDE + MARGIN;
    layout.height = std::max(bottom - GAP + MARGIN, layout.legendy + layout.legendheight + MARGIN);
    return layout;
}
