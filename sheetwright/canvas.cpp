// The picture's band of pixels and what is drawn on it: the inks, made
// once, and rectangles, squares, marks, dashes and text in a small font.

#include "canvas.h"

#include "lost.h"
#include "preview.h"
#include "readers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

static const uint32_t BACKGROUND = 0x303030;
static const uint32_t GRID = 0x606060;
static const uint32_t TEXT = 0xE0E0E0;
static const uint32_t CHECKER_LIGHT = 0xCCCCCC, CHECKER_DARK = 0x999999;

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

// A rectangle of one ink, as much of it as lies in the band: its first
// row pixel by pixel, the others copied from it.
void canvas_fill(CANVAS &canvas, int x, int y, int width, int height, const INK &ink)
{
    const int first = std::max(y, canvas.top), last = std::min(y + height, canvas.top + canvas.rows);
    const size_t bytes = size_t(width) * size_t(canvas.depth);
    const unsigned char *firstRow = nullptr;
    for (int row = first; row < last; row++)
    {
        unsigned char *at = canvas_pixelAt(canvas, x, row);
        if (firstRow)
            memcpy(at, firstRow, bytes);
        else if (canvas.depth == 1)
            memset(at, ink.index, bytes);
        else
            for (int column = 0; column < width; column++)
                canvas_put(canvas, at + 3 * column, ink);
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

MARKINKS canvas_markInks(const INKS &inks, const char *pattern)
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
void canvas_drawMark(CANVAS &canvas, int x, int y, const MARKINKS &mark, const INK &own)
{
    for (int row = std::max(y, canvas.top); row < std::min(y + 3, canvas.top + canvas.rows); row++)
    {
        unsigned char *at = canvas_pixelAt(canvas, x, row);
        for (int column = 0; column < 3; column++, at += canvas.depth)
        {
            const INK *ink = mark.cell[(row - y) * 3 + column];
            canvas_put(canvas, at, ink ? *ink : own);
        }
    }
}

// A line of black and white dashes, two pixels each, as much as lies in the
// band: a cell's frame that shows on any art.
static void dashes(CANVAS &canvas, const INKS &inks, int x, int y, int width, int height)
{
    for (int row = std::max(y, canvas.top); row < std::min(y + height, canvas.top + canvas.rows); row++)
    {
        unsigned char *at = canvas_pixelAt(canvas, x, row);
        for (int column = 0, along = (row - y) % 4; column < width; column++, at += canvas.depth, along = (along + 1) % 4)
            canvas_put(canvas, at, along < 2 ? inks.black : inks.white);
    }
}

// A rectangle's outline in those dashes.
void canvas_dashedFrame(CANVAS &canvas, const INKS &inks, int x, int y, int width, int height)
{
    dashes(canvas, inks, x, y, width, 1);
    dashes(canvas, inks, x, y + height - 1, width, 1);
    dashes(canvas, inks, x, y, 1, height);
    dashes(canvas, inks, x + width - 1, y, 1, height);
}

// A square of `side` pixels from (x, y), as much of it as lies in the
// band, one pixel at a time: a sheet pixel's square is mostly three.
void canvas_drawSquare(CANVAS &canvas, const INKS &inks, int x, int y, int side, SQUARE kind, const INK &ink)
{
    const int first = std::max(y, canvas.top), last = std::min(y + side, canvas.top + canvas.rows);
    for (int row = first; row < last; row++)
    {
        unsigned char *at = canvas_pixelAt(canvas, x, row);
        for (int column = x; column < x + side; column++, at += canvas.depth)
            canvas_put(canvas, at,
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

INKS canvas_makeInks(const TILESET &set)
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
            inks.entries[palette][entry] = inkOf(inks, lost_rgbOf(set.palettes[palette].colours[entry]));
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

// How wide a text of `characters` is drawn.
int canvas_textWidth(int characters)
{
    return characters * 4 * FONT_SCALE - FONT_SCALE;
}

// A line of text, each pixel of the font a square of `scale`.
void canvas_drawText(CANVAS &canvas, const INKS &inks, int x, int y, const std::string &text, int scale)
{
    for (char c : text)
    {
        const char upper = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        for (const GLYPH &glyph : FONT)
            if (glyph.c == upper)
                for (int row = 0; row < 5; row++)
                    for (int column = 0; column < 3; column++)
                        if ((glyph.rows[row] - '0') >> (2 - column) & 1)
                            canvas_fill(canvas, x + column * scale, y + row * scale, scale, scale, inks.text);
        x += 4 * scale;
    }
}
