// The preview of a tile set: every sheet drawn back from its tile array
// through its palette, tiles in their places, with what the game will not
// show as the artist drew it marked; and the report of the lost colours.

#include "preview.h"

#include "carray.h"
#include "jobs.h"
#include "readers.h"
#include "replace.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// ---------------------------------------------------------------------
// Lost colours
// ---------------------------------------------------------------------

static const int SHARED_ENTRY = 255;

// A colour is named as the file holds it at its first pixel, with its
// packed value: "(232, 72, 200), 0x653d in 15 bits", and for a file with a
// palette "(232, 72, 200), entry 17 of the sheet's palette, 0x653d in 15
// bits".
static const char FILE_COLOUR[] = "(%u, %u, %u), ";
static const char FILE_ENTRY[] = "entry %u of the sheet's palette, ";
static const char PACKED_COLOUR[] = "0x%04x in 15 bits";
static const char LOST_COLOUR[] = "%s: colour %s, first at (%d, %d), %u pixel%s in all, "
                                  "drawn as palette entry 255, 0x%04x (%d, %d, %d)\n";
static const char LOST_TO_CLEAR[] = "%s: colour %s, first at (%d, %d), %u pixel%s in all, "
                                    "drawn as palette entry 255, transparent (key green)\n";
static const char KEPT_COLOUR[] = "%s: colour %s, first at (%d, %d), %u pixel%s in all, "
                                  "drawn right: palette entry 255 holds it\n";
static const char LOST_CLEAR[] = "%s: transparent pixels first at (%d, %d), %u pixel%s in all, "
                                 "drawn as palette entry 255, 0x%04x (%d, %d, %d)\n";
static const char KEPT_CLEAR[] = "%s: transparent pixels first at (%d, %d), %u pixel%s in all, "
                                 "drawn right: palette entry 255 holds key green\n";

static const char *const PALETTE_WORDS[] = {"master", "sprite"};

// A line told on standard output, and as data after its kind and palette.
static void tell(std::string &data, const char *kind, int palette, const char *format, ...)
{
    std::string line;
    va_list arguments;
    va_start(arguments, format);
    load_vsay(line, format, arguments);
    va_end(arguments);
    fputs(line.c_str(), stdout);
    data.append(kind).append(" ").append(PALETTE_WORDS[palette]).append(" ").append(line);
}

// A packed colour's channels as 8 bits, the top five repeated below.
static int channel(unsigned short colour, int which)
{
    const int five = colour >> (5 * which) & 31;
    return five << 3 | five >> 2;
}

static uint32_t rgbOf(unsigned short colour)
{
    return uint32_t(channel(colour, 0)) << 16 | uint32_t(channel(colour, 1)) << 8 | uint32_t(channel(colour, 2));
}

// A colour met first at pixel `at` of `sheet`, named as the file holds it
// there; where the file's colours were not kept, as the packed colour
// widened.
static std::string colourName(const TILESET &set, int sheet, unsigned short colour, size_t at)
{
    const SHEETNOTES &notes = set.notes[sheet];
    const uint64_t met = notes.colours ? notes.colours->first[colour] : NOT_MET;
    char name[128];
    int length = 0;
    if (met != NOT_MET && met >> 32 == at)
    {
        length = snprintf(name, sizeof name, FILE_COLOUR, unsigned(met >> 16 & 0xFF), unsigned(met >> 8 & 0xFF),
                          unsigned(met & 0xFF));
        if (notes.indexed)
            length += snprintf(name + length, sizeof name - size_t(length), FILE_ENTRY, unsigned(met >> 24 & 0xFF));
    }
    else
        length = snprintf(name, sizeof name, FILE_COLOUR, unsigned(channel(colour, 0)), unsigned(channel(colour, 1)),
                          unsigned(channel(colour, 2)));
    snprintf(name + length, sizeof name - size_t(length), PACKED_COLOUR, colour);
    return name;
}

// The colour entry 255 ends up holding: key green where that is the one,
// though the array then reads 0x0000 there.
static unsigned short holderOf(const TILESET &set, int palette)
{
    const PALETTE &colours = set.palettes[palette];
    return colours.transparent == SHARED_ENTRY ? KEY_GREEN : colours.colours[SHARED_ENTRY];
}

// A colour that shares entry 255 with others, and is not the one the entry
// ends up holding: the game draws its pixels in another colour.
static bool drawnWrong(const TILESET &set, int palette, unsigned short colour)
{
    const short index = set.colourmaps[palette][colour & 0x7FFF];
    return index == SHARED_ENTRY && colour != holderOf(set, palette);
}

// A colour that entry 255 holds, where its first pixel stands.
struct FIRSTMET
{
    unsigned short colour;
    int sheet;
    size_t at;
};

// The pixels of entry 255 in one stretch of a pass (pixels [from, to) of
// each of its sheets, in the order the palette met them): each colour's
// first pixel, in order, and every colour's count.
struct STRETCH
{
    int pass;
    size_t from, to;
    std::vector<FIRSTMET> order;
    std::vector<unsigned> counts;
};

static void walkStretch(const TILESET &set, int palette, STRETCH &stretch)
{
    const PALETTEPASS &pass = PALETTE_PASSES[palette].passes[stretch.pass];
    stretch.order.clear();
    stretch.counts.assign(COLOURMAP_ENTRIES, 0);
    for (size_t j = stretch.from; j < stretch.to; j++)
        for (int s = pass.first; s < pass.first + pass.count; s++)
        {
            if (set.refused && (!set.pixels[s] || j >= tileset_area(set, s)))
                continue;   // a sheet that did not load, or is of another size
            const unsigned short colour = set.pixels[s][j] & 0x7FFF;
            if (set.colourmaps[palette][colour] != SHARED_ENTRY)
                continue;
            if (stretch.counts[colour]++ == 0)
                stretch.order.push_back({colour, s, j});
        }
}

void preview_tellLostColours(const TILESET &set, int palette, std::string &data)
{
    if (set.palettes[palette].lost == 0)
        return;
    // The pixels in the order the palette met them, as it was built: cut
    // into stretches walked side by side, then joined in order.
    const size_t STRETCH_PIXELS = 1 << 20;
    std::vector<STRETCH> stretches;
    uint64_t pixels = 0;
    for (int p = 0; p < PALETTE_PASSES[palette].count; p++)
    {
        const PALETTEPASS &pass = PALETTE_PASSES[palette].passes[p];
        const size_t area = tileset_passArea(set, pass);
        for (size_t from = 0; from < area; from += STRETCH_PIXELS)
            stretches.push_back({p, from, std::min(area, from + STRETCH_PIXELS), {}, {}});
        pixels += uint64_t(area) * uint64_t(pass.count);
    }
    if (!runJobs(stretches.size(), pixels * 2, [&](size_t i) { walkStretch(set, palette, stretches[i]); }))
        throw std::bad_alloc();
    std::vector<FIRSTMET> order;
    std::vector<unsigned> counts(COLOURMAP_ENTRIES, 0);
    for (STRETCH &stretch : stretches)
    {
        for (const FIRSTMET &met : stretch.order)
            if (counts[met.colour] == 0)
                order.push_back(met);
        for (const FIRSTMET &met : stretch.order)
            counts[met.colour] += stretch.counts[met.colour];
        stretch.counts = std::vector<unsigned>();   // given back as soon as it is counted
    }
    const unsigned short holder = holderOf(set, palette);
    for (const FIRSTMET &met : order)
    {
        const int width = set.width[met.sheet];
        const int x = int(met.at % size_t(width)), y = int(met.at / size_t(width));
        const unsigned short c = met.colour;
        const char *plural = counts[c] == 1 ? "" : "s";
        const char *file = set.files[met.sheet].c_str();
        const std::string name = colourName(set, met.sheet, c, met.at);
        if (c == holder && c == KEY_GREEN)
            tell(data, "drawn-right", palette, KEPT_CLEAR, file, x, y, counts[c], plural);
        else if (c == holder)
            tell(data, "drawn-right", palette, KEPT_COLOUR, file, name.c_str(), x, y, counts[c], plural);
        else if (c == KEY_GREEN)
            tell(data, "clear-lost", palette, LOST_CLEAR, file, x, y, counts[c], plural, holder, channel(holder, 0),
                 channel(holder, 1), channel(holder, 2));
        else if (holder == KEY_GREEN)
            tell(data, "lost-clear", palette, LOST_TO_CLEAR, file, name.c_str(), x, y, counts[c], plural);
        else
            tell(data, "lost", palette, LOST_COLOUR, file, name.c_str(), x, y, counts[c], plural, holder,
                 channel(holder, 0), channel(holder, 1), channel(holder, 2));
    }
}

// ---------------------------------------------------------------------
// Near greens
// ---------------------------------------------------------------------

static const char NEAR_GREEN[] = "%s: %u pixel%s of (%d, %d, %d) %s key green in 15 bits and will be transparent; "
                                 "the first at (%d, %d)\n";

// A near green's colour, from its place in nearcount.
static uint32_t nearGreenColour(int near)
{
    return uint32_t(near & 7) << 16 | uint32_t(248 + (near >> 3 & 7)) << 8 | uint32_t(near >> 6);
}

// Near greens are made transparent only where key green is: where it
// lost its entry, they are lost colours like it.
static bool nearGreensClear(const TILESET &set, int sheet)
{
    const int palette = SHEETS[sheet].palette;
    return set.notes[sheet].colours && set.colourmaps[palette][KEY_GREEN] == set.palettes[palette].transparent;
}

void preview_tellNearGreens(const TILESET &set, std::string &data)
{
    for (int sheet = 0; sheet < SHEET_COUNT; sheet++)
    {
        if (!nearGreensClear(set, sheet))
            continue;
        const FILECOLOURS &colours = *set.notes[sheet].colours;
        std::vector<int> met;
        for (int near = 0; near < NEAR_GREENS; near++)
            if (colours.nearcount[near] > 0)
                met.push_back(near);
        std::sort(met.begin(), met.end(),
                  [&](int a, int b) { return colours.nearfirst[a] < colours.nearfirst[b]; });
        for (int near : met)
        {
            const uint32_t rgb = nearGreenColour(near);
            const uint32_t count = colours.nearcount[near];
            const uint64_t at = colours.nearfirst[near], width = uint64_t(set.width[sheet]);
            tell(data, "near-green", SHEETS[sheet].palette, NEAR_GREEN, set.files[sheet].c_str(), count,
                 count == 1 ? "" : "s", int(rgb >> 16), int(rgb >> 8 & 0xFF), int(rgb & 0xFF), count == 1 ? "is" : "are",
                 int(at % width), int(at / width));
        }
    }
}

void preview_tellPartlyClear(const TILESET &set, std::string &data)
{
    for (int sheet = 0; sheet < SHEET_COUNT; sheet++)
        if (set.notes[sheet].partlyClearCount > 0)
            data.append("partly-clear ")
                .append(PALETTE_WORDS[SHEETS[sheet].palette])
                .append(" ")
                .append(set.files[sheet])
                .append("\n");
}

// ---------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------

static const int MARGIN = 8;
static const int GAP = 12;
static const int FONT_SCALE = 2;
static const int TEXT_HEIGHT = 5 * FONT_SCALE;
static const int LABEL = TEXT_HEIGHT + 4;   // a line of text and the space under it
// Between a cell's number and its bar.
static const int NUMBER_GAP = 2;
// Above a sheet: the column numbers, then the bars.
static const int TOP_MARGIN = TEXT_HEIGHT + NUMBER_GAP + PREVIEW_BAR + PREVIEW_BAR_GAP;
static_assert(LABEL + TOP_MARGIN == PREVIEW_LABEL_ABOVE, "the label stands where preview.h says");

// How wide a text of `characters` is drawn.
static int textWidth(int characters)
{
    return characters * 4 * FONT_SCALE - FONT_SCALE;
}

static int digitsOf(int number)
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
static int drawnLength(int pixels, int cell)
{
    return pixels * PREVIEW_SCALE + (pixels + cell - 1) / cell + 1;
}

static int drawnWidth(const TILESET &set, int sheet)
{
    return drawnLength(set.width[sheet], SHEETS[sheet].cell);
}

static int drawnHeight(const TILESET &set, int sheet)
{
    return drawnLength(set.height[sheet], SHEETS[sheet].cell);
}

static const int PALETTE_SIDE = 16 * PREVIEW_SWATCH + 17;

// To the left of a sheet: its row numbers, as wide as its last, then the
// bars.
static int leftMargin(const TILESET &set, int sheet)
{
    const int cellRows = (set.height[sheet] + SHEETS[sheet].cell - 1) / SHEETS[sheet].cell;
    return textWidth(digitsOf(std::max(cellRows - 1, 0))) + NUMBER_GAP + PREVIEW_BAR + PREVIEW_BAR_GAP;
}

// The legend: each kind of mark, and the checkerboard, drawn once at three
// times its size beside its words (the font has no comma).
enum SAMPLE { SAMPLE_PATTERN, SAMPLE_HATCHING, SAMPLE_FRAME, SAMPLE_BAR, SAMPLE_CHECKER };
struct LEGENDLINE
{
    SAMPLE sample;
    const char *pattern;
    const char *words;
};
static const LEGENDLINE LEGEND[] = {
    {SAMPLE_PATTERN, PREVIEW_LOST, "lost colour - drawn as palette entry 255 - the mark covers the pixel"},
    {SAMPLE_PATTERN, PREVIEW_SOFT, "partly transparent - drawn opaque in the colour at its middle"},
    {SAMPLE_PATTERN, PREVIEW_NEAR, "near green - opaque in the file - transparent in the game - the mark covers the pixel"},
    {SAMPLE_HATCHING, nullptr, "rows left out of the tiles"},
    {SAMPLE_FRAME, nullptr, "a cell that holds a mark"},
    {SAMPLE_BAR, nullptr, "bars left of a row and above a column of cells that hold marks - each kind in its pattern - "
                          "numbers count the cells from 0"},
    {SAMPLE_CHECKER, nullptr, "reads 0x0000 - transparent where the game treats 0x0000 so"},
};
static const int LEGEND_SAMPLE = 3 * PREVIEW_SCALE;
static const int LEGEND_TEXT_ROW = 5 * FONT_SCALE + 2;
static const int LEGEND_LINES = int(sizeof LEGEND / sizeof LEGEND[0]);
// The words wrap to the palettes' width, so that the legend widens no
// picture.
static const size_t LEGEND_COLUMNS = size_t(PALETTE_SIDE - LEGEND_SAMPLE - 6) / (4 * FONT_SCALE);

// Words cut at spaces into rows of at most `columns` characters (a word
// longer than that stands alone in its row).
static std::vector<std::string> wrapped(const char *words, size_t columns)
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

static int legendLineHeight(const LEGENDLINE &line)
{
    return std::max(LEGEND_SAMPLE, int(wrapped(line.words, LEGEND_COLUMNS).size()) * LEGEND_TEXT_ROW) + 4;
}

static int legendHeight()
{
    int height = 0;
    for (const LEGENDLINE &line : LEGEND)
        height += legendLineHeight(line);
    return height;
}

// The lines of `text`, each wrapped.
static std::vector<std::string> wrappedLines(const std::string &text, size_t columns)
{
    std::vector<std::string> rows;
    for (size_t at = 0, end; at < text.size(); at = end + 1)
    {
        end = std::min(text.find('\n', at), text.size());
        for (const std::string &row : wrapped(text.substr(at, end - at).c_str(), columns))
            rows.push_back(row);
    }
    return rows;
}

// A refused set's band: a heading and every line the conversion told,
// in large letters, wrapped to the picture's width, so that they read
// when the picture is fit to a screen.
static const int REFUSAL_SCALE = 4;
static const int REFUSAL_ROW = 5 * REFUSAL_SCALE + 6;
static const char REFUSAL_HEADING[] = "the tile set is refused - this picture shows what loaded:";

static std::vector<std::string> refusalRows(const TILESET &set, int width)
{
    const size_t columns = size_t(std::max(1, (width - 2 * MARGIN) / (4 * REFUSAL_SCALE)));
    std::vector<std::string> rows = wrapped(REFUSAL_HEADING, columns);
    for (const std::string &row : wrappedLines(set.refusals, columns))
        rows.push_back(row);
    return rows;
}

// The sheet rows a column of `sheet` shows, within `room` pixels of
// height: whole bands, all the sheet's rows where they fit.
static int rowsInColumn(const TILESET &set, int sheet, int room)
{
    const int cell = SHEETS[sheet].cell, height = set.height[sheet];
    if (drawnHeight(set, sheet) <= room)
        return std::max(height, 1);
    return std::max(1, (room - 1) / (cell * PREVIEW_SCALE + 1)) * cell;
}

static int columnsOf(const PREVIEWLAYOUT &layout, const TILESET &set, int sheet)
{
    return std::max(1, (set.height[sheet] + layout.columnrows[sheet] - 1) / layout.columnrows[sheet]);
}

// How tall a column of `sheet` is drawn.
static int columnHeight(const PREVIEWLAYOUT &layout, const TILESET &set, int sheet)
{
    return drawnLength(std::min(set.height[sheet], layout.columnrows[sheet]), SHEETS[sheet].cell);
}

static PREVIEWLAYOUT layoutOfSheets(const TILESET &set, int only);

// A refused set's band stands above everything else.
PREVIEWLAYOUT preview_layout(const TILESET &set, int only)
{
    PREVIEWLAYOUT layout = layoutOfSheets(set, only);
    if (!set.refused)
        return layout;
    layout.refusalheight = int(refusalRows(set, layout.width).size()) * REFUSAL_ROW + GAP;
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
        layout.columnstep[sheet] = leftMargin(set, sheet) + drawnWidth(set, sheet) + GAP;
    }
    if (only >= 0)
    {
        layout.sheetx[only] = MARGIN + leftMargin(set, only);
        layout.sheety[only] = MARGIN + PREVIEW_LABEL_ABOVE;
        layout.width = MARGIN + columnsOf(layout, set, only) * layout.columnstep[only] - GAP + MARGIN;
        layout.height = MARGIN + PREVIEW_LABEL_ABOVE + columnHeight(layout, set, only) + MARGIN;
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
            height = std::max(height, columnHeight(layout, set, sheet));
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
            x += columnsOf(layout, set, sheet) * layout.columnstep[sheet];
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

// ---------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------

static const uint32_t BACKGROUND = 0x303030;
static const uint32_t GRID = 0x606060;
static const uint32_t TEXT = 0xE0E0E0;
static const uint32_t CHECKER_LIGHT = 0xCCCCCC, CHECKER_DARK = 0x999999;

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

static INK inkOf(INKS &inks, uint32_t colour)
{
    INK ink = {0, {static_cast<unsigned char>(colour >> 16), static_cast<unsigned char>(colour >> 8 & 0xFF),
                   static_cast<unsigned char>(colour & 0xFF)}};
    int index = 0;
    while (index < inks.count && index < 256 && inks.colours[index] != colour)
        index++;
    if (index == inks.count && inks.count++ < 256)
        inks.colours[index] = colour;
    ink.index = static_cast<unsigned char>(index < 256 ? index : 0);
    return ink;
}

// A band of the picture's rows, drawn into one at a time: [top, top + rows).
struct CANVAS
{
    int width, top, rows;
    int depth;   // bytes a pixel: 1 (an index in the picture's palette) or 3 (red, green, blue)
    std::vector<unsigned char> pixels;
    std::vector<unsigned char> marked;   // the cells of a row of cells that hold a marked pixel
};

// The pixel (x, row) of the band, and one ink put there.
static unsigned char *pixelAt(CANVAS &canvas, int x, int row)
{
    return &canvas.pixels[(size_t(row - canvas.top) * size_t(canvas.width) + size_t(x)) * size_t(canvas.depth)];
}

static void put(const CANVAS &canvas, unsigned char *at, const INK &ink)
{
    if (canvas.depth == 1)
        *at = ink.index;
    else
        memcpy(at, ink.rgb, 3);
}

// A rectangle of one ink, as much of it as lies in the band: its first
// row pixel by pixel, the others copied from it.
static void fill(CANVAS &canvas, int x, int y, int width, int height, const INK &ink)
{
    const int first = std::max(y, canvas.top), last = std::min(y + height, canvas.top + canvas.rows);
    const size_t bytes = size_t(width) * size_t(canvas.depth);
    const unsigned char *firstRow = nullptr;
    for (int row = first; row < last; row++)
    {
        unsigned char *at = pixelAt(canvas, x, row);
        if (firstRow)
            memcpy(at, firstRow, bytes);
        else if (canvas.depth == 1)
            memset(at, ink.index, bytes);
        else
            for (int column = 0; column < width; column++)
                put(canvas, at + 3 * column, ink);
        firstRow = firstRow ? firstRow : at;
    }
}

// Transparency: squares of four pixels, placed by the picture's own grid.
static const INK &checkerAt(const INKS &inks, int column, int row)
{
    return (row / 4 + column / 4) % 2 ? inks.checkerDark : inks.checkerLight;
}

// What is cut into no tile: black and white stripes on the background.
static const INK &hatchingAt(const INKS &inks, int column, int row)
{
    const int stripe = (row + column) % 3;
    return stripe == 0 ? inks.white : stripe == 1 ? inks.black : inks.background;
}

static_assert(PREVIEW_SCALE == 3, "a mark's pattern is three by three");

// A mark's pattern as the inks of its nine pixels, made once per sheet;
// 'P' is left null, for the colour the game draws at each pixel.
struct MARKINKS
{
    const INK *cell[9];
};

static MARKINKS markInks(const INKS &inks, const char *pattern)
{
    MARKINKS made = {};
    for (int cell = 0; cell < 9; cell++)
        made.cell[cell] = pattern[cell] == 'B'   ? &inks.black
                          : pattern[cell] == 'W' ? &inks.white
                          : pattern[cell] == 'M' ? &inks.mark
                                                 : nullptr;
    return made;
}

// A marked pixel's square; `own` is the colour the game draws there.
static void drawMark(CANVAS &canvas, int x, int y, const MARKINKS &mark, const INK &own)
{
    for (int row = std::max(y, canvas.top); row < std::min(y + 3, canvas.top + canvas.rows); row++)
    {
        unsigned char *at = pixelAt(canvas, x, row);
        for (int column = 0; column < 3; column++, at += canvas.depth)
        {
            const INK *ink = mark.cell[(row - y) * 3 + column];
            put(canvas, at, ink ? *ink : own);
        }
    }
}

// A line of black and white dashes, two pixels each, as much as lies in the
// band: a cell's frame that shows on any art.
static void dashes(CANVAS &canvas, const INKS &inks, int x, int y, int width, int height)
{
    for (int row = std::max(y, canvas.top); row < std::min(y + height, canvas.top + canvas.rows); row++)
    {
        unsigned char *at = pixelAt(canvas, x, row);
        for (int column = 0, along = (row - y) % 4; column < width; column++, at += canvas.depth, along = (along + 1) % 4)
            put(canvas, at, along < 2 ? inks.black : inks.white);
    }
}

// A rectangle's outline in those dashes.
static void dashedFrame(CANVAS &canvas, const INKS &inks, int x, int y, int width, int height)
{
    dashes(canvas, inks, x, y, width, 1);
    dashes(canvas, inks, x, y + height - 1, width, 1);
    dashes(canvas, inks, x, y, 1, height);
    dashes(canvas, inks, x + width - 1, y, 1, height);
}

// How a square is drawn: in one ink, or as a pattern.
enum SQUARE { INKED, CHECKERED, HATCHED };

// A square of `side` pixels from (x, y), as much of it as lies in the
// band, one pixel at a time: a sheet pixel's square is mostly three.
static void drawSquare(CANVAS &canvas, const INKS &inks, int x, int y, int side, SQUARE kind, const INK &ink)
{
    const int first = std::max(y, canvas.top), last = std::min(y + side, canvas.top + canvas.rows);
    for (int row = first; row < last; row++)
    {
        unsigned char *at = pixelAt(canvas, x, row);
        for (int column = x; column < x + side; column++, at += canvas.depth)
            put(canvas, at,
                kind == INKED       ? ink
                : kind == CHECKERED ? checkerAt(inks, column, row)
                                    : hatchingAt(inks, column, row));
    }
}

// The mark of what the game draws wrong: magenta, or the first of a few
// bright colours that no palette holds.
static uint32_t markColour(const TILESET &set)
{
    for (uint32_t candidate : {0xFF00FFu, 0xFF8000u, 0x00FFFFu, 0xFFFF00u})
    {
        const unsigned short packed = rgbtoshort(static_cast<unsigned char>(candidate >> 16),
                                                 static_cast<unsigned char>(candidate >> 8 & 0xFF),
                                                 static_cast<unsigned char>(candidate & 0xFF));
        bool used = false;
        for (const PALETTE &palette : set.palettes)
            for (unsigned short colour : palette.colours)
                used = used || colour == packed;
        if (!used)
            return candidate;
    }
    return 0xFF00FF;
}

static INKS makeInks(const TILESET &set)
{
    INKS inks = {};
    inks.background = inkOf(inks, BACKGROUND);
    inks.grid = inkOf(inks, GRID);
    inks.text = inkOf(inks, TEXT);
    inks.checkerLight = inkOf(inks, CHECKER_LIGHT);
    inks.checkerDark = inkOf(inks, CHECKER_DARK);
    inks.mark = inkOf(inks, markColour(set));
    inks.black = inkOf(inks, 0x000000);
    inks.white = inkOf(inks, 0xFFFFFF);
    for (int palette : {MASTER, SPRITE})
        for (int entry = 0; entry < 256; entry++)
            inks.entries[palette][entry] = inkOf(inks, rgbOf(set.palettes[palette].colours[entry]));
    return inks;
}

// A 3 x 5 font for the names: upper case, digits, "_", "." and "-"; each
// row is one octal digit, its top bit the left column.
struct GLYPH
{
    char c;
    const char *rows;
};
static const GLYPH FONT[] = {
    {'A', "25755"}, {'B', "65656"}, {'C', "34443"}, {'D', "65556"}, {'E', "74647"}, {'F', "74644"}, {'G', "34553"},
    {'H', "55755"}, {'I', "72227"}, {'J', "11152"}, {'K', "55655"}, {'L', "44447"}, {'M', "57755"}, {'N', "65555"},
    {'O', "25552"}, {'P', "65644"}, {'Q', "25563"}, {'R', "65655"}, {'S', "34216"}, {'T', "72222"}, {'U', "55557"},
    {'V', "55552"}, {'W', "55775"}, {'X', "55255"}, {'Y', "55222"}, {'Z', "71247"}, {'0', "75557"}, {'1', "26227"},
    {'2', "61247"}, {'3', "61216"}, {'4', "55711"}, {'5', "74616"}, {'6', "34757"}, {'7', "71222"}, {'8', "75757"},
    {'9', "75716"}, {'_', "00007"}, {'.', "00002"}, {'-', "00700"}, {':', "02020"}, {',', "00024"},
    {'(', "12221"}, {')', "42224"}, {'\'', "22000"}, {'"', "55000"}, {'/', "11244"}, {'*', "05250"},
    {'!', "22202"}, {'?', "61202"}, {'=', "07070"}, {'+', "02720"},
};

// A line of text, each pixel of the font a square of `scale`.
static void drawText(CANVAS &canvas, const INKS &inks, int x, int y, const std::string &text, int scale = FONT_SCALE)
{
    for (char c : text)
    {
        const char upper = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        for (const GLYPH &glyph : FONT)
            if (glyph.c == upper)
                for (int row = 0; row < 5; row++)
                    for (int column = 0; column < 3; column++)
                        if ((glyph.rows[row] - '0') >> (2 - column) & 1)
                            fill(canvas, x + column * scale, y + row * scale, scale, scale, inks.text);
        x += 4 * scale;
    }
}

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
    dashedFrame(canvas, inks, cx, cy, cell * PREVIEW_SCALE + 2, rows * PREVIEW_SCALE + 2);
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
        drawSquare(canvas, inks, x, y, PREVIEW_SCALE, INKED, ink);
        return;
    }
    const size_t stride = size_t(canvas.width) * size_t(canvas.depth);
    unsigned char *at = pixelAt(canvas, x, y);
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
    if (!nearGreensClear(set, sheet))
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
           : drawnWrong(set, SHEETS[sheet].palette, colour)                          ? MARK_LOST
           : near && colour == KEY_GREEN && isNear(near, x, y, set.width[sheet]) ? MARK_NEAR
                                                                                    : 0;
}

// The kinds of mark in each row of cells of each sheet, and in each
// column of cells of each column of the picture that a sheet is drawn in
// (columns[sheet][pictureColumn * cellsAcross + c]): found once, before
// the picture's pieces are drawn.
struct MARGINS
{
    std::vector<unsigned char> rows[SHEET_COUNT];
    std::vector<unsigned char> columns[SHEET_COUNT];
};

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
static bool findMargins(MARGINS &margins, const TILESET &set, const PREVIEWLAYOUT &layout)
{
    std::vector<std::pair<int, int>> jobs;   // a sheet and a column of the picture
    uint64_t pixels = 0;
    const bool made = enoughMemory([&] {
        for (int sheet = 0; sheet < SHEET_COUNT; sheet++)
        {
            const int cell = SHEETS[sheet].cell, columns = columnsOf(layout, set, sheet);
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
        unsigned char *at = pixelAt(canvas, x, row);
        for (int column = x; column < x + width; column++, at += canvas.depth)
        {
            const int along = across ? column - x : row - y;
            const char ink = parts[along * count / length][(row - y) % 3 * 3 + (column - x) % 3];
            put(canvas, at, ink == 'B' ? inks.black : ink == 'W' ? inks.white : ink == 'M' ? inks.mark : inks.background);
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
        while (textWidth(digitsOf(across - 1)) + 2 * FONT_SCALE > every * drawnCell)
            every *= 2;
        for (int c = 0; c < across; c++)
        {
            const int x = x0 + c * drawnCell;
            if (c % every == 0)
                drawText(canvas, inks, x + 2, bary - NUMBER_GAP - TEXT_HEIGHT, std::to_string(c));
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
        drawText(canvas, inks, barx - NUMBER_GAP - textWidth(int(number.size())), y + 2, number);
        const int rows = std::min(cell, rowEnd - row * cell);
        if (const int kinds = margins.rows[sheet][size_t(row)])
            drawBar(canvas, inks, barx, y + 1, PREVIEW_BAR, rows * PREVIEW_SCALE, kinds);
    }
}

// The sheet's rows [rowStart, rowEnd), a column of it, whose first row is
// drawn at (x0, y0); rowStart is a whole number of bands.
// A sheet that did not load: an empty frame of its expected size, in the
// dashes of a cell's frame, that holds what the conversion told of it.
static void drawEmptySheet(CANVAS &canvas, const INKS &inks, const TILESET &set, int sheet, int x0, int y0)
{
    const int width = drawnWidth(set, sheet), height = drawnHeight(set, sheet);
    dashedFrame(canvas, inks, x0, y0, width, height);
    const size_t columns = size_t(std::max(1, (width - 8) / (4 * FONT_SCALE)));
    int y = y0 + 4;
    for (const std::string &row : wrappedLines(set.told[sheet], columns))
        if ((y += TEXT_HEIGHT + 2) < y0 + height)   // as many as the frame holds
            drawText(canvas, inks, x0 + 4, y - TEXT_HEIGHT - 2, row);
    drawText(canvas, inks, x0, y0 - PREVIEW_LABEL_ABOVE, set.files[sheet]);
}

static void drawSheet(CANVAS &canvas, const INKS &inks, const TILESET &set, int sheet, int x0, int y0, int rowStart,
                      int rowEnd)
{
    if (!set.pixels[sheet])
        return drawEmptySheet(canvas, inks, set, sheet, x0, y0);
    const int width = set.width[sheet], height = set.height[sheet], cell = SHEETS[sheet].cell;
    const int palette = SHEETS[sheet].palette;
    const PALETTE &colours = set.palettes[palette];
    const unsigned char *near = clearNearGreens(set, sheet);
    const MARKINKS lostMark = markInks(inks, PREVIEW_LOST), softMark = markInks(inks, PREVIEW_SOFT),
                   nearMark = markInks(inks, PREVIEW_NEAR);
    fill(canvas, x0, y0, drawnWidth(set, sheet), drawnLength(rowEnd - rowStart, cell), inks.grid);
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
                drawSquare(canvas, inks, px, py, PREVIEW_SCALE, HATCHED, inks.mark);   // a band that is not whole is not cut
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
                drawMark(canvas, px, py, *mark, inks.entries[palette][index]);
            else if (index == colours.transparent)
                drawSquare(canvas, inks, px, py, PREVIEW_SCALE, CHECKERED, inks.mark);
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
    drawText(canvas, inks, x0, y0 - PREVIEW_LABEL_ABOVE,
             rowStart == 0 ? set.files[sheet] : set.files[sheet] + " from row " + std::to_string(rowStart));
}

static void drawPalette(CANVAS &canvas, const INKS &inks, const TILESET &set, int palette, int x0, int y0)
{
    const PALETTE &colours = set.palettes[palette];
    fill(canvas, x0, y0, PALETTE_SIDE, PALETTE_SIDE, inks.grid);
    for (int entry = 0; entry < 256; entry++)
    {
        const int x = x0 + 1 + entry % 16 * (PREVIEW_SWATCH + 1), y = y0 + 1 + entry / 16 * (PREVIEW_SWATCH + 1);
        if (entry == colours.transparent)
            drawSquare(canvas, inks, x, y, PREVIEW_SWATCH, CHECKERED, inks.mark);
        else
            fill(canvas, x, y, PREVIEW_SWATCH, PREVIEW_SWATCH, inks.entries[palette][entry]);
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
                fill(canvas, x + at, y + at, side, 1, ink);
                fill(canvas, x + at, y + at + side - 1, side, 1, ink);
                fill(canvas, x + at, y + at, 1, side, ink);
                fill(canvas, x + at + side - 1, y + at, 1, side, ink);
            }
            for (int d = 2; d < PREVIEW_SWATCH - 2; d++)
            {
                fill(canvas, x + d, y + d, 1, 1, inks.black);
                fill(canvas, x + d + 1, y + d, 1, 1, inks.white);
            }
        }
    }
    drawText(canvas, inks, x0, y0 - LABEL, palette == MASTER ? "master palette" : "sprite palette");
}

static void drawLegend(CANVAS &canvas, const INKS &inks, int x0, int y0)
{
    for (int line = 0, y = y0; line < LEGEND_LINES; y += legendLineHeight(LEGEND[line]), line++)
    {
        const LEGENDLINE &legend = LEGEND[line];
        if (legend.sample == SAMPLE_PATTERN)
        {
            const MARKINKS mark = markInks(inks, legend.pattern);
            for (int cell = 0; cell < 9; cell++)   // grey for the colour drawn there
                fill(canvas, x0 + cell % 3 * PREVIEW_SCALE, y + cell / 3 * PREVIEW_SCALE, PREVIEW_SCALE,
                     PREVIEW_SCALE, mark.cell[cell] ? *mark.cell[cell] : inks.grid);
        }
        else if (legend.sample == SAMPLE_FRAME)
            dashedFrame(canvas, inks, x0, y, LEGEND_SAMPLE, LEGEND_SAMPLE);
        else if (legend.sample == SAMPLE_BAR)
            drawBar(canvas, inks, x0 + (LEGEND_SAMPLE - PREVIEW_BAR) / 2, y, PREVIEW_BAR, LEGEND_SAMPLE,
                    MARK_LOST | MARK_SOFT | MARK_NEAR);
        else
            drawSquare(canvas, inks, x0, y, LEGEND_SAMPLE, legend.sample == SAMPLE_HATCHING ? HATCHED : CHECKERED,
                       inks.mark);
        const std::vector<std::string> rows = wrapped(legend.words, LEGEND_COLUMNS);
        for (size_t row = 0; row < rows.size(); row++)
            drawText(canvas, inks, x0 + LEGEND_SAMPLE + 6, y + int(row) * LEGEND_TEXT_ROW, rows[row]);
    }
}

// The band of the picture from canvas.top on, everything in it drawn.
static void drawRefusals(CANVAS &canvas, const INKS &inks, const TILESET &set, const PREVIEWLAYOUT &layout)
{
    const std::vector<std::string> rows = refusalRows(set, layout.width);
    for (size_t row = 0; row < rows.size(); row++)
        drawText(canvas, inks, MARGIN, MARGIN + int(row) * REFUSAL_ROW, rows[row], REFUSAL_SCALE);
}

static void drawBand(CANVAS &canvas, const INKS &inks, const TILESET &set, const PREVIEWLAYOUT &layout,
                     const MARGINS &margins)
{
    fill(canvas, 0, canvas.top, canvas.width, canvas.rows, inks.background);
    if (layout.refusalheight > 0 && canvas.top < MARGIN + layout.refusalheight)
        drawRefusals(canvas, inks, set, layout);
    for (int sheet = 0; sheet < SHEET_COUNT; sheet++)
        if ((layout.only < 0 || layout.only == sheet) &&
            layout.sheety[sheet] - PREVIEW_LABEL_ABOVE < canvas.top + canvas.rows &&
            layout.sheety[sheet] + columnHeight(layout, set, sheet) > canvas.top)
            for (int column = 0; column < columnsOf(layout, set, sheet); column++)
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

// ---------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------

static void onError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

static void onWarning(png_structp, png_const_charp) {}

// libpng writes the picture through its replacement.
static void writeBytes(png_structp png, png_bytep bytes, size_t length)
{
    replace_write(*static_cast<REPLACEMENT *>(png_get_io_ptr(png)), bytes, length);
}

static void flushNothing(png_structp) {}

// libpng's allocations, so that a refused one is told for what it is.
static png_voidp allocate(png_structp png, png_alloc_size_t size)
{
    void *memory = malloc(size);
    if (!memory)
        *static_cast<bool *>(png_get_mem_ptr(png)) = true;
    return memory;
}

static void release(png_structp, png_voidp memory)
{
    free(memory);
}

// Pixel art compresses well with no row filter, and fast at a low level.
// Measured against zlib's default 6 and the levels near 2: level 3 takes
// half the default's time on the benchmark's large set, level 2 0.95 of
// level 3's there (7.6 MB instead of 7.3) and 0.87 on the examples (87 KB
// instead of 76); level 1, which stops at shorter matches, takes longer
// on the large set (1.08 of level 3's).  Row filters, tried alone and
// together, with zlib's RLE and filtered strategies too, all take longer.
static const int PICTURE_COMPRESSION = 2;
// A band is drawn at once: 128 rows, or fewer where rows are wide (a set
// drawn in many columns), so that a band of each thread stays near a
// megabyte.
static int bandRows(const CANVAS &canvas)
{
    const size_t rowBytes = size_t(canvas.width) * size_t(canvas.depth);
    return int(std::max<size_t>(16, std::min<size_t>(128, (size_t(1) << 20) / rowBytes)));
}

// The rows go out as one zlib stream made of pieces of PIECE_ROWS rows,
// each drawn and deflated on its own, side by side: a piece but the last
// ends with a full flush (on a byte, with nothing it refers back to),
// the last with the stream's final block, and the pieces' Adler-32 sums
// are combined into the stream's.  A decoder reads one stream; pieces
// of a fixed size make the same bytes whatever the threads.
static const int PIECE_ROWS = 512;
// Deflating a byte costs about what copying eight does, the work that
// runJobs weighs its threads by.
static const uint64_t DEFLATE_COST = 8;

struct PIECE
{
    std::string deflated;
    uLong adler = 1;   // of the piece's scanlines: adler32's start
    uLong length = 0;
};

// Deflates `bytes` into piece.deflated; `flush` as deflate takes it.
static void deflateInto(PIECE &piece, z_stream &stream, unsigned char *bytes, size_t length, int flush)
{
    piece.adler = adler32(piece.adler, bytes, uInt(length));
    piece.length += uLong(length);
    unsigned char out[1 << 16];
    stream.next_in = bytes;
    stream.avail_in = uInt(length);
    do
    {
        stream.next_out = out;
        stream.avail_out = sizeof out;
        deflate(&stream, flush);
        piece.deflated.append(reinterpret_cast<char *>(out), sizeof out - stream.avail_out);
    } while (stream.avail_out == 0);
}

// A row of `width` pixels of `depth` bytes at `to`, each `zoom` times.
static void widen(unsigned char *to, const unsigned char *row, int width, int depth, int zoom)
{
    if (zoom == 1)
    {
        memcpy(to, row, size_t(width) * size_t(depth));
        return;
    }
    for (int x = 0; x < width; x++, row += depth)
        for (int again = 0; again < zoom; again++, to += depth)
            memcpy(to, row, size_t(depth));
}

// The piece of rows [top, top + rows) of the picture, drawn band by band
// into a canvas of its own and deflated; throws std::bad_alloc when
// memory runs out.
static void deflatePiece(PIECE &piece, const CANVAS &shape, const INKS &inks, const TILESET &set,
                         const PREVIEWLAYOUT &layout, const MARGINS &margins, int zoom, int top, int rows, bool last)
{
    CANVAS canvas = shape;
    const size_t rowBytes = size_t(canvas.width) * size_t(canvas.depth) * size_t(zoom);
    const int band = bandRows(shape);
    std::vector<unsigned char> scanline(1 + rowBytes);   // a row at a time: rows may be wide
    scanline[0] = PNG_FILTER_VALUE_NONE;
    z_stream stream = {};
    if (deflateInit2(&stream, PICTURE_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    try
    {
        for (canvas.top = top; canvas.top < top + rows; canvas.top += band)
        {
            canvas.rows = std::min(band, top + rows - canvas.top);
            drawBand(canvas, inks, set, layout, margins);
            for (int row = canvas.top; row < canvas.top + canvas.rows; row++)
            {
                widen(&scanline[1], pixelAt(canvas, 0, row), canvas.width, canvas.depth, zoom);
                for (int again = 0; again < zoom; again++)   // each row `zoom` times over
                {
                    const bool end = row == top + rows - 1 && again == zoom - 1;
                    deflateInto(piece, stream, scanline.data(), scanline.size(),
                                !end ? Z_NO_FLUSH : last ? Z_FINISH : Z_FULL_FLUSH);
                }
            }
        }
    }
    catch (...)
    {
        deflateEnd(&stream);
        throw;
    }
    deflateEnd(&stream);
}

// The picture's pieces, drawn and deflated side by side; false when
// memory ran out.
static bool deflatePieces(std::vector<PIECE> &pieces, const CANVAS &canvas, const INKS &inks, const TILESET &set,
                          const PREVIEWLAYOUT &layout, const MARGINS &margins, int zoom)
{
    const int count = (layout.height + PIECE_ROWS - 1) / PIECE_ROWS;
    if (!enoughMemory([&] { pieces.resize(size_t(count)); }))
        return false;
    const uint64_t bytes = uint64_t(layout.height) * uint64_t(canvas.width) * uint64_t(canvas.depth);
    return runJobs(size_t(count), bytes * uint64_t(zoom) * uint64_t(zoom) * DEFLATE_COST, [&](size_t i) {
        PIECE &piece = pieces[i];
        piece = PIECE();   // a piece run again alone starts afresh
        const int top = int(i) * PIECE_ROWS;
        deflatePiece(piece, canvas, inks, set, layout, margins, zoom, top, std::min(PIECE_ROWS, layout.height - top),
                     int(i) == count - 1);
    });
}

static void writeChunk(png_structp png, const char *name, const void *data, size_t length)
{
    png_write_chunk(png, reinterpret_cast<png_const_bytep>(name), static_cast<png_const_bytep>(data), length);
}

// The header, then the picture's rows, then its end; false when libpng
// stopped.  Nothing that changes after setjmp is used after a jump.
static bool writeRows(png_structp png, png_infop info, REPLACEMENT &replacement, const CANVAS &canvas,
                      const INKS &inks, const std::vector<PIECE> &pieces, const PREVIEWLAYOUT &layout, int zoom)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &replacement, writeBytes, flushNothing);
    png_set_IHDR(png, info, png_uint_32(layout.width) * png_uint_32(zoom), png_uint_32(layout.height) * png_uint_32(zoom), 8,
                 canvas.depth == 1 ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int i = 0; i < inks.count && i < 256; i++)
        palette[i] = {png_byte(inks.colours[i] >> 16), png_byte(inks.colours[i] >> 8 & 0xFF),
                      png_byte(inks.colours[i] & 0xFF)};
    if (canvas.depth == 1)
        png_set_PLTE(png, info, palette, inks.count);
    png_write_info(png, info);
    // zlib's header: deflate, a 32 KB window, a fast level, its check bits.
    const unsigned char header[2] = {0x78, 0x5E};
    writeChunk(png, "IDAT", header, sizeof header);
    uLong adler = 1;
    for (const PIECE &piece : pieces)
    {
        writeChunk(png, "IDAT", piece.deflated.data(), piece.deflated.size());
        adler = adler32_combine(adler, piece.adler, z_off_t(piece.length));
    }
    const unsigned char trailer[4] = {static_cast<unsigned char>(adler >> 24), static_cast<unsigned char>(adler >> 16),
                                      static_cast<unsigned char>(adler >> 8), static_cast<unsigned char>(adler)};
    writeChunk(png, "IDAT", trailer, sizeof trailer);
    writeChunk(png, "IEND", nullptr, 0);
    return true;
}

const char NO_MEMORY_TO_DRAW[] = "Not enough memory to draw %s.\n";

// The picture as a PNG file; null once it is written whole and in place,
// else the picture that was there stays, and the message says why.
static const char *writePicture(const CANVAS &canvas, const INKS &inks, const std::vector<PIECE> &pieces,
                                const PREVIEWLAYOUT &layout, int zoom, const char *filename)
{
    REPLACEMENT replacement;
    const REPLACE_OPENED opened = replace_open(replacement, filename);
    if (opened != REPLACE_OPEN)
        return opened == REPLACE_NO_MEMORY     ? NO_MEMORY_TO_DRAW
               : opened == REPLACE_NOT_REGULAR ? REPLACE_NOT_A_FILE
                                               : replace_refusal(opened, CANNOT_WRITE);
    bool outofmemory = false;
    png_structp png =
        png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning, &outofmemory, allocate, release);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    outofmemory = outofmemory || !info;   // no memory even for libpng's own state
    bool written = info && writeRows(png, info, replacement, canvas, inks, pieces, layout, zoom);
    png_destroy_write_struct(&png, &info);
    written = written && replace_close(replacement) && replace_commit(replacement);   // else it gives itself up
    return written ? nullptr : outofmemory ? NO_MEMORY_TO_DRAW : CANNOT_WRITE;
}

const char *preview_write(const TILESET &set, const char *filename, int only, int zoom)
{
    const PREVIEWLAYOUT layout = preview_layout(set, only);
    const INKS inks = makeInks(set);
    CANVAS canvas = {layout.width, 0, 0, inks.count <= 256 ? 1 : 3, {}, {}};
    const size_t bandBytes = size_t(canvas.width) * size_t(std::min(bandRows(canvas), layout.height)) * size_t(canvas.depth);
    int widest = 0;
    for (int sheet = 0; sheet < SHEET_COUNT; sheet++)
        widest = std::max(widest, set.width[sheet]);
    if (!enoughMemory([&] {
            canvas.pixels.resize(bandBytes);
            canvas.marked.assign(size_t(widest / 8 + 1), 0);
        }))
        return NO_MEMORY_TO_DRAW;
    MARGINS margins;
    if (!findMargins(margins, set, layout))
        return NO_MEMORY_TO_DRAW;
    std::vector<PIECE> pieces;
    if (!deflatePieces(pieces, canvas, inks, set, layout, margins, zoom))
        return NO_MEMORY_TO_DRAW;
    return writePicture(canvas, inks, pieces, layout, zoom, filename);
}
