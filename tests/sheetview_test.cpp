// Whole-program tests of sheetview: its picture, decoded here, against a
// drawing made from the eleven files sheetwright writes from the same
// sheets; its report of lost colours; its failures.

#include "bitmap.h"
#include "harness.h"
#include "pngfile.h"
#include "preview.h"

#include <png.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

namespace {

const std::string SHEETWRIGHT = programUnderTest("WRIGHTS_SHEETWRIGHT", BUILT_SHEETWRIGHT);
const std::string SHEETVIEW = programUnderTest("WRIGHTS_SHEETVIEW", BUILT_SHEETVIEW);

const char *const ARRAYS[SHEET_COUNT] = {"alphabet_classic_8.c", "alphabet_brass_8.c", "alphabet_shadow_8.c",
                                         "alphabet_light_8.c",   "alphabet_heavy_8.c", "dungeon16_16.c",
                                         "mini16_16.c",          "minif16_16.c",       "sprite16_16.c"};
const int WIDTHS[SHEET_COUNT] = {80, 80, 80, 80, 80, 384, 384, 384, 384};
const int HEIGHTS[SHEET_COUNT] = {88, 88, 88, 88, 88, 192, 64, 64, 32};

// A packed colour as the picture shows it: each 5-bit channel widened.
uint32_t shown(unsigned packed)
{
    uint32_t rgb = 0;
    for (int channel = 0; channel < 3; channel++)
    {
        unsigned five = packed >> (5 * channel) & 31;
        rgb = rgb << 8 | (five << 3 | five >> 2);
    }
    // Built red first: red is the top byte.
    return rgb;
}

unsigned packedOf(uint32_t rgb)
{
    return (rgb >> 19 & 31) | (rgb >> 11 & 31) << 5 | (rgb >> 3 & 31) << 10;
}

std::vector<unsigned> values(const std::string &text)
{
    std::vector<unsigned> out;
    for (size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 2))
        out.push_back(unsigned(std::stoul(text.substr(at + 2, 4), nullptr, 16)));
    return out;
}

struct PICTURE
{
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    uint32_t at(int x, int y) const
    {
        const unsigned char *p = &rgb[(size_t(y) * width + x) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

std::pair<int, int> drawnAt(const PREVIEWLAYOUT &layout, int sheet, int x, int y)
{
    const int cell = SHEETS[sheet].cell;
    return {layout.sheetx[sheet] + 1 + x * PREVIEW_SCALE + x / cell + 1,
            layout.sheety[sheet] + 1 + y * PREVIEW_SCALE + y / cell + 1};
}

PREVIEWLAYOUT layoutOf(int dungeonHeight, int only = -1)
{
    TILESET sizes = {};
    for (int s = 0; s < SHEET_COUNT; s++)
    {
        sizes.width[s] = WIDTHS[s];
        sizes.height[s] = s == DUNGEON16 ? dungeonHeight : HEIGHTS[s];
    }
    return preview_layout(sizes, only);
}

// True when the 3 x 3 square centred at (x, y) shows `pattern` (a mark's
// look): its black, white and mark pixels where the pattern has them.
bool showsMark(const PICTURE &picture, int x, int y, const char *pattern)
{
    for (int cell = 0; cell < 9; cell++)
    {
        const uint32_t seen = picture.at(x - 1 + cell % 3, y - 1 + cell / 3);
        const char kind = pattern[cell];
        if ((kind == 'B' && seen != 0x000000) || (kind == 'W' && seen != 0xFFFFFF) || (kind == 'M' && seen != 0xFF00FF))
            return false;
    }
    return true;
}

PICTURE decode(const fs::path &path)
{
    PICTURE picture;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    image.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr))
    {
        picture.width = int(image.width);
        picture.height = int(image.height);
    }
    return picture;
}

using COLOURS = std::function<uint32_t(int sheet, int x, int y)>;

uint32_t fitting(int s, int x, int y);

class Sheetview : public TempDirTest
{
  protected:
    // The directory emptied, fitting sheets written, then `change` made.
    void freshSheets(const std::function<void(Sheetview &)> &change)
    {
        for (const auto &entry : fs::directory_iterator(dir))
            fs::remove_all(entry.path());
        writeSheets(fitting);
        change(*this);
    }

    void writeSheets(const COLOURS &colour)
    {
        for (int s = 0; s < SHEET_COUNT; s++)
            put(std::string(SHEETS[s].name) + ".bmp",
                picture24(WIDTHS[s], HEIGHTS[s], [&](int x, int y) { return colour(s, x, y); }).bytes());
    }

    // Converts with sheetwright and draws with sheetview, then checks
    // every sheet pixel of the picture: the colour that the written tiles
    // and palette give it, a checkerboard for key green, and the mark
    // exactly where the sheet's own colour is not what the game draws.
    void expectPictureOfWrittenArrays(const COLOURS &colour, bool anyMarked)
    {
        ASSERT_EQ(run(SHEETWRIGHT).status, 0);
        RUN view = run(SHEETVIEW);
        ASSERT_EQ(view.status, 0) << view.out;
        PICTURE picture = decode(dir / "tileset.png");
        TILESET sizes = {};
        for (int s = 0; s < SHEET_COUNT; s++)
        {
            sizes.width[s] = WIDTHS[s];
            sizes.height[s] = HEIGHTS[s];
        }
        const PREVIEWLAYOUT layout = preview_layout(sizes);
        ASSERT_EQ(picture.width, layout.width);
        ASSERT_EQ(picture.height, layout.height);
        const uint32_t MARK = 0xFF00FF;
        const std::vector<unsigned> palettes[2] = {values(file("master.pal.c")), values(file("sprite.pal.c"))};
        int marked = 0;
        for (int s = 0; s < SHEET_COUNT; s++)
        {
            SCOPED_TRACE(SHEETS[s].name);
            const std::vector<unsigned> tiles = values(file(ARRAYS[s]));
            const std::vector<unsigned> &palette = palettes[SHEETS[s].palette];
            ASSERT_EQ(tiles.size(), size_t(WIDTHS[s]) * HEIGHTS[s]);
            // The tiles put back in place, from the tile order alone.
            std::vector<unsigned> index(tiles.size());
            const int cell = SHEETS[s].cell, perband = WIDTHS[s] / cell;
            std::vector<char> cellMarked(tiles.size() / size_t(cell * cell));
            for (size_t b = 0; b < tiles.size(); b++)
            {
                size_t block = b / (cell * cell), q = cell == 16 ? b % 256 / 64 : 0;
                int x = int(block % perband) * cell + int(q % 2) * 8 + int(b % 8);
                int y = int(block / perband) * cell + int(q / 2) * 8 + int(b % 64 / 8);
                index[size_t(y) * WIDTHS[s] + x] = tiles[b];
            }
            for (int y = 0; y < HEIGHTS[s]; y++)
                for (int x = 0; x < WIDTHS[s]; x++)
                {
                    const int cx = layout.sheetx[s] + 1 + x * PREVIEW_SCALE + x / cell + 1;
                    const int cy = layout.sheety[s] + 1 + y * PREVIEW_SCALE + y / cell + 1;
                    const uint32_t own = colour(s, x, y), seen = picture.at(cx, cy);
                    const unsigned i = index[size_t(y) * WIDTHS[s] + x];
                    // Entry 255 reads 0x0000 where it holds key green.
                    const bool clearHolds = palette[255] == 0;
                    const bool lost = i == 255 && (clearHolds ? own != 0x00FF00 : palette[255] != packedOf(own));
                    marked += lost;
                    cellMarked[size_t(y / cell * perband + x / cell)] |= lost;
                    if (lost)
                        ASSERT_TRUE(showsMark(picture, cx, cy, PREVIEW_LOST)) << x << "," << y;
                    else if (own == 0x00FF00)
                        ASSERT_TRUE(seen == 0xCCCCCC || seen == 0x999999) << x << "," << y << ": " << seen;
                    else
                        ASSERT_EQ(seen, shown(palette[i])) << x << "," << y;
                }
            // A cell with a mark is framed in black and white dashes over
            // the grid: the middle of its top edge, which it shares only
            // with the cell above, shows the frame of either.
            for (size_t c = 0; c < cellMarked.size(); c++)
            {
                const int column = int(c % size_t(perband)), row = int(c / size_t(perband));
                const int edge = cell * PREVIEW_SCALE + 1;
                const uint32_t middle = picture.at(layout.sheetx[s] + column * edge + edge / 2, layout.sheety[s] + row * edge);
                const bool framed = cellMarked[c] || (row > 0 && cellMarked[c - size_t(perband)]);
                ASSERT_EQ(middle == 0x000000 || middle == 0xFFFFFF, framed) << "cell " << column << "," << row;
            }
            // In the margins, a bar left of each row of cells and above each
            // column of cells that holds a mark (every pattern starts in
            // black), the background elsewhere; a number by each.
            const int edge = cell * PREVIEW_SCALE + 1, across = perband, down = int(cellMarked.size()) / perband;
            const int barx = layout.sheetx[s] - PREVIEW_BAR_GAP - PREVIEW_BAR, bary = layout.sheety[s] - PREVIEW_BAR_GAP - PREVIEW_BAR;
            auto hasText = [&](int x0, int y0, int width, int height) {
                for (int y = y0; y < y0 + height; y++)
                    for (int x = x0; x < x0 + width; x++)
                        if (picture.at(x, y) == 0xE0E0E0u)
                            return true;
                return false;
            };
            for (int row = 0; row < down; row++)
            {
                bool any = false;
                for (int column = 0; column < across; column++)
                    any = any || cellMarked[size_t(row * across + column)];
                ASSERT_EQ(picture.at(barx, layout.sheety[s] + row * edge + 1), any ? 0x000000u : 0x303030u) << "row " << row;
                ASSERT_TRUE(hasText(barx - 30, layout.sheety[s] + row * edge, 30, edge)) << "row " << row << "'s number";
            }
            for (int column = 0; column < across; column++)
            {
                bool any = false;
                for (int row = 0; row < down; row++)
                    any = any || cellMarked[size_t(row * across + column)];
                ASSERT_EQ(picture.at(layout.sheetx[s] + column * edge + 1, bary), any ? 0x000000u : 0x303030u)
                    << "column " << column;
                ASSERT_TRUE(hasText(layout.sheetx[s] + column * edge, bary - 12, edge, 12)) << "column " << column << "'s number";
            }
        }
        EXPECT_EQ(marked > 0, anyMarked);
        if (anyMarked)
            return;
        for (int y = 0; y < picture.height; y++)
            for (int x = 0; x < picture.width; x++)
                if (x < layout.legendx || y < layout.legendy)   // the legend shows every mark
                {
                    ASSERT_NE(picture.at(x, y), MARK) << "a mark at " << x << "," << y;
                }
    }
};

// A few colours per sheet, key green among them in an alphabet and the
// sprites: everything fits.
uint32_t fitting(int s, int x, int y)
{
    int shade = (x / 3 + y / 5 + s * 2) % 10;
    if ((s == ALPHABET_CLASSIC || s == SPRITE16) && shade == 7)
        return 0x00FF00;
    return uint32_t(shade * 8) << 16 | uint32_t(s * 24) << 8 | uint32_t((x + y) % 2 * 128);
}

// Black, but for the colours C(k): the alphabet takes C(0) to C(251), so
// that C(251) reaches entry 255, minif16 brings C(252) and dungeon16
// C(253), which entry 255 ends up holding; dungeon16 has C(251) again.
// The sprites bring S(0) to S(255), the last two sharing entry 255.
uint32_t C(int k)
{
    return uint32_t(k % 32 * 8) << 16 | uint32_t(k / 32 * 8 + 8) << 8 | 16;
}
uint32_t S(int k)
{
    return uint32_t(k % 32 * 8) << 16 | uint32_t(k / 32 * 8 + 8) << 8 | 200;
}
uint32_t overflowing(int s, int x, int y)
{
    if (s == ALPHABET_CLASSIC && y * 80 + x < 252)
        return C(y * 80 + x);
    if (s == MINIF16 && x == 20 && y == 5)
        return C(252);
    if (s == DUNGEON16 && x == 30 && y == 7)
        return C(253);
    if (s == DUNGEON16 && x == 0 && y == 100)
        return C(251);
    if (s == SPRITE16 && y == 0 && x < 256)
        return S(x);
    return 0;
}

TEST_F(Sheetview, DrawsWhatSheetwrightWritesWithKeyGreenAsACheckerboard)
{
    writeSheets(fitting);
    expectPictureOfWrittenArrays(fitting, false);
}

TEST_F(Sheetview, MarksEveryPixelThatTheGameDrawsInAnotherColour)
{
    writeSheets(overflowing);
    expectPictureOfWrittenArrays(overflowing, true);
}

// The marks as eyes see them: on flat black, white and grey, on the mark
// colour itself and on random art, in full colour, in grayscale and under
// the three colour-vision deficiencies (Machado, Oliveira and Fernandes
// 2009, severity 1, on linear RGB), each mark holds a pixel of a contrast
// of 4.5:1 or more against what is around it (WCAG's ratio of relative
// luminances), and each kind's shape (which pixels stand out darker, which
// lighter, by 3:1 or more) differs from every other's and from its inverse.
using LINEAR = std::array<double, 3>;
LINEAR linearOf(uint32_t rgb)
{
    LINEAR linear;
    for (int c = 0; c < 3; c++)
    {
        const double v = double(rgb >> (16 - 8 * c) & 0xFF) / 255;
        linear[size_t(c)] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    return linear;
}

using MATRIX = std::array<std::array<double, 3>, 3>;
const struct
{
    const char *name;
    MATRIX matrix;
} VISIONS[] = {
    {"full colour", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    {"grayscale", {{{0.2126, 0.7152, 0.0722}, {0.2126, 0.7152, 0.0722}, {0.2126, 0.7152, 0.0722}}}},
    {"protanopia", {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}}},
    {"deuteranopia", {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}}},
    {"tritanopia", {{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}}},
};

double luminanceSeen(uint32_t rgb, const MATRIX &vision)
{
    const LINEAR linear = linearOf(rgb);
    double luminance = 0;
    const double weights[3] = {0.2126, 0.7152, 0.0722};
    for (int row = 0; row < 3; row++)
    {
        double v = 0;
        for (int c = 0; c < 3; c++)
            v += vision[size_t(row)][size_t(c)] * linear[size_t(c)];
        luminance += weights[row] * std::min(1.0, std::max(0.0, v));
    }
    return luminance;
}

double contrast(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TEST(Marks, ShowAndTellApartOnAnyArtInAnyColourVision)
{
    const uint32_t MARK = 0xFF00FF;
    std::vector<uint32_t> grounds = {0x000000, 0xFFFFFF, 0x808080, MARK};
    uint32_t noise = 12345;
    for (int i = 0; i < 500; i++)
        grounds.push_back((noise = noise * 1103515245 + 12345) >> 8 & 0xFFFFFF);
    const char *const kinds[] = {PREVIEW_LOST, PREVIEW_SOFT, PREVIEW_NEAR};
    for (const auto &vision : VISIONS)
        for (uint32_t ground : grounds)
        {
            SCOPED_TRACE(std::string(vision.name) + " on " + std::to_string(ground));
            const double around = luminanceSeen(ground, vision.matrix);
            std::string shapes[3];
            for (int kind = 0; kind < 3; kind++)
            {
                double best = 0;
                for (int cell = 0; cell < 9; cell++)
                {
                    const char ink = kinds[kind][cell];
                    // 'P', the art's own colour, is at its worst the ground's.
                    const uint32_t rgb = ink == 'B' ? 0x000000 : ink == 'W' ? 0xFFFFFF : ink == 'M' ? MARK : ground;
                    const double seen = luminanceSeen(rgb, vision.matrix);
                    best = std::max(best, contrast(seen, around));
                    shapes[kind] += contrast(seen, around) < 3 ? '.' : seen < around ? 'D' : 'L';
                }
                EXPECT_GE(best, 4.5) << kinds[kind];
            }
            // Nor one kind the other's inverse: dark and light swapped.
            auto inverse = [](std::string shape) {
                for (char &c : shape)
                    c = c == 'D' ? 'L' : c == 'L' ? 'D' : c;
                return shape;
            };
            for (int a = 0; a < 3; a++)
                for (int b = a + 1; b < 3; b++)
                {
                    EXPECT_NE(shapes[a], shapes[b]) << kinds[a] << " and " << kinds[b];
                    EXPECT_NE(shapes[a], inverse(shapes[b])) << kinds[a] << " and " << kinds[b] << " inverted";
                }
        }
}

// Where a palette holds magenta, the mark takes the first bright colour
// that no palette holds (orange here), so that it never reads as art.
uint32_t magentaHeld(int s, int x, int y)
{
    return s == ALPHABET_CLASSIC && x == 0 && y == 0 ? 0xFF00FF : overflowing(s, x, y);
}

TEST_F(Sheetview, MarksInAColourNoPaletteHolds)
{
    writeSheets(magentaHeld);
    ASSERT_EQ(run(SHEETVIEW).status, 0);
    const PICTURE picture = decode(dir / "tileset.png");
    const auto [px, py] = drawnAt(layoutOf(HEIGHTS[DUNGEON16]), MINIF16, 20, 5);   // a lost colour's pixel
    EXPECT_EQ(picture.at(px, py), 0xFF8000u) << "the mark's middle";
    const auto [ax, ay] = drawnAt(layoutOf(HEIGHTS[DUNGEON16]), ALPHABET_CLASSIC, 0, 0);
    EXPECT_EQ(picture.at(ax, ay), 0xFF00FFu) << "the art's own magenta";
}

// Exactly 256 colours: entry 255 is nobody's but its own colour's, so
// nothing is told and nothing marked.
uint32_t exactFit(int s, int x, int y)
{
    return s == ALPHABET_CLASSIC && y * 80 + x < 252 ? C(y * 80 + x) : 0;
}

TEST_F(Sheetview, TellsAndMarksNothingForAnExactFit)
{
    writeSheets(exactFit);
    EXPECT_EQ(run(SHEETVIEW).out, "");
    expectPictureOfWrittenArrays(exactFit, false);
}

std::string channels(uint32_t rgb)
{
    // The colour as the game has it, widened back to 8 bits.
    uint32_t seen = shown(packedOf(rgb));
    return "(" + std::to_string(seen >> 16) + ", " + std::to_string(seen >> 8 & 255) + ", " +
           std::to_string(seen & 255) + ")";
}

std::string hex(uint32_t rgb)
{
    char text[8];
    snprintf(text, sizeof text, "0x%04x", packedOf(rgb));
    return text;
}

// A lost colour as the lines name it: as the file holds it, then packed.
std::string named(uint32_t rgb)
{
    return "(" + std::to_string(rgb >> 16) + ", " + std::to_string(rgb >> 8 & 255) + ", " + std::to_string(rgb & 255) +
           "), " + hex(rgb) + " in 15 bits,";
}

TEST_F(Sheetview, TellsEachLostColourWhereItIsFirstMet)
{
    writeSheets(overflowing);
    RUN view = run(SHEETVIEW);
    EXPECT_EQ(view.status, 0);
    const std::string holder = ", drawn as palette entry 255, " + hex(C(253)) + " " + channels(C(253)) + "\n";
    const std::string spriteHolder = ", drawn as palette entry 255, " + hex(S(255)) + " " + channels(S(255)) + "\n";
    EXPECT_EQ(view.out,
              "alphabet_classic.bmp: colour " + named(C(251)) + " first at (11, 3), 2 pixels in all" +
                  holder + "minif16.bmp: colour " + named(C(252)) + " first at (20, 5), 1 pixel in all" + holder + "dungeon16.bmp: colour " + named(C(253)) + " first at (30, 7), 1 pixel in all, drawn right: palette entry 255 holds it\n" +
                  "2 colours lost in truncation to 256 palette.\n" + "sprite16.bmp: colour " + named(S(254)) + " first at (254, 0), 1 pixel in all" + spriteHolder + "sprite16.bmp: colour " + named(S(255)) + " first at (255, 0), 1 pixel in all, drawn right: palette entry 255 holds it\n" +
                  "1 colours lost in truncation to 256 palette in sprites.\n");
    // The same totals as sheetwright's.
    EXPECT_EQ(run(SHEETWRIGHT).out, "2 colours lost in truncation to 256 palette.\n"
                                    "1 colours lost in truncation to 256 palette in sprites.\n");
    // A set refused for a mini16 taller than minif16 (its rows past
    // minif16's all black): the pass that reads the two side by side reads
    // each only as far as it holds pixels, and tells the same colours.
    put("mini16.bmp", picture24(384, 96, [](int x, int y) { return overflowing(MINI16, x, y); }).bytes());
    const RUN refused = run(SHEETVIEW);
    EXPECT_EQ(refused.status, 1);
    auto toldColours = [](const std::string &out) {
        std::string lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (line.find(": colour ") != std::string::npos)
                lines += line + "\n";
        return lines;
    };
    EXPECT_EQ(toldColours(refused.out), toldColours(view.out)) << refused.out;
}

// Key green last to reach entry 255: the colours drawn as it are told as
// transparent, and key green's own pixels are drawn right, unmarked; key
// green drawn as another colour is told as transparent pixels, not as a
// colour.
uint32_t greenLast(int s, int x, int y)
{
    return s == SPRITE16 && y == 0 && x < 256 ? x == 255 ? 0x00FF00 : S(x) : 0;
}
uint32_t greenFirst(int s, int x, int y)
{
    return s == SPRITE16 && y == 0 && x == 254 ? 0x00FF00 : greenLast(s, x, y) == 0x00FF00 ? S(254) : greenLast(s, x, y);
}

TEST_F(Sheetview, TellsWhatEntry255ShowsWhereItHoldsKeyGreen)
{
    writeSheets(greenLast);
    EXPECT_EQ(run(SHEETVIEW).out, "sprite16.bmp: colour " + named(S(254)) + " first at (254, 0), 1 pixel in all, drawn as palette entry 255, transparent "
                                      "(key green)\n"
                                      "sprite16.bmp: transparent pixels first at (255, 0), 1 pixel in all, drawn right: "
                                      "palette entry 255 holds key green\n"
                                      "1 colours lost in truncation to 256 palette in sprites.\n");
    expectPictureOfWrittenArrays(greenLast, true);

    writeSheets(greenFirst);
    EXPECT_EQ(run(SHEETVIEW).out, "sprite16.bmp: transparent pixels first at (254, 0), 1 pixel in all, drawn as "
                                  "palette entry 255, " +
                                      hex(S(254)) + " " + channels(S(254)) + "\nsprite16.bmp: colour " + named(S(254)) + " first at (255, 0), 1 pixel in all, drawn right: palette entry 255 holds it\n"
                                      "1 colours lost in truncation to 256 palette in sprites.\n");
    expectPictureOfWrittenArrays(greenFirst, true);
}

// The sprites as an indexed PNG whose entry k holds S(k) with its low
// bits set, which packing drops: a lost colour is named as the file holds
// it, with its entry, and never as the packed colour widened.
TEST_F(Sheetview, NamesALostColourAsTheFileHoldsIt)
{
    writeSheets(overflowing);
    fs::remove(dir / "sprite16.bmp");
    auto own = [](int k) { return S(k) | 0x050603; };
    PngFile sprites;
    sprites.width = 384;
    sprites.height = 32;
    sprites.colourType = PngFile::PALETTE;
    for (int k = 0; k < 256; k++)
        for (int shift : {16, 8, 0})
            sprites.palette += char(own(k) >> shift & 255);
    for (int y = 0; y < 32; y++)
    {
        std::string row(384, '\0');
        for (int x = 0; y == 0 && x < 256; x++)
            row[size_t(x)] = char(x);
        sprites.rows.push_back(row);
    }
    // Entry 0, (5, 6, 3), packs to black, as the other sheets' pixels do.
    put("sprite16.png", sprites.bytes());
    const std::string out = run(SHEETVIEW).out;
    const std::string line = "sprite16.png: colour (" + std::to_string(own(254) >> 16) + ", " +
                             std::to_string(own(254) >> 8 & 255) + ", " + std::to_string(own(254) & 255) +
                             "), entry 254 of the sheet's palette, " + hex(S(254)) +
                             " in 15 bits, first at (254, 0), 1 pixel in all, drawn as palette entry 255, " +
                             hex(S(255)) + " " + channels(S(255)) + "\n";
    EXPECT_NE(out.find(line), std::string::npos) << out;
    EXPECT_NE(out.find("alphabet_classic.bmp: colour " + named(C(251)) + " first at (11, 3)"), std::string::npos)
        << "a 24-bit sheet's colour as its file holds it";

    // The same sprites as an 8-bit BMP, plain and RLE8: named as that
    // file's table holds them, with their entries.
    fs::remove(dir / "sprite16.png");
    Bitmap indexed;
    indexed.bits = 8;
    indexed.width = 384;
    indexed.height = 32;
    indexed.coloursUsed = 256;
    for (int k = 0; k < 256; k++)
        indexed.table.push_back(own(k));
    indexed.pixels.assign(384 * 32, 0);
    for (uint32_t x = 0; x < 256; x++)
        indexed.pixels[x] = x;
    std::string runs;   // rows bottom-up: runs of index 0, the top row's 256 entries one by one
    for (int y = 31; y >= 0; y--)
    {
        for (int k = 0; y == 0 && k < 256; k++)
            runs += std::string(1, '\1') + char(k);
        runs += y == 0 ? std::string("\x80\0\0\1", 4) : std::string("\xff\0\x81\0\0\0", 6);
    }
    for (const bool rle : {false, true})
    {
        SCOPED_TRACE(rle ? "RLE8" : "8-bit");
        Bitmap sheet = indexed;
        if (rle)
        {
            sheet.compression = 1;
            sheet.encoded = runs;
        }
        put("sprite16.bmp", sheet.bytes());
        const std::string told = run(SHEETVIEW).out;
        EXPECT_NE(told.find("sprite16.bmp" + line.substr(line.find(':'))), std::string::npos) << told;
    }
}

// Opaque colours within a step of pure green pack to key green: each is
// told once, sheet by sheet, in the order its first pixel comes, and its
// pixels are marked where the game will show nothing; pure green itself,
// which the artist meant as transparent, is neither told nor marked.
uint32_t nearGreens(int s, int x, int y)
{
    if (s == DUNGEON16 && y == 9 && x >= 40 && x < 43)
        return 0x00FA00;
    if (s == DUNGEON16 && y == 2 && x == 300)
        return 0x07FF07;
    if (s == DUNGEON16 && y == 20 && x == 5)
        return 0x00FF00;
    if (s == ALPHABET_LIGHT && x == 79 && y == 87)
        return 0x05FB02;
    return fitting(s, x, y) == 0x00FF00 ? 0x000000 : fitting(s, x, y);
}

TEST_F(Sheetview, TellsAndMarksNearGreensThatBecomeTransparent)
{
    writeSheets(nearGreens);
    RUN view = run(SHEETVIEW);
    EXPECT_EQ(view.status, 0);
    EXPECT_EQ(view.out, "alphabet_light.bmp: 1 pixel of (5, 251, 2) is key green in 15 bits and will be "
                        "transparent; the first at (79, 87)\n"
                        "dungeon16.bmp: 1 pixel of (7, 255, 7) is key green in 15 bits and will be transparent; "
                        "the first at (300, 2)\n"
                        "dungeon16.bmp: 3 pixels of (0, 250, 0) are key green in 15 bits and will be transparent; "
                        "the first at (40, 9)\n");
    EXPECT_EQ(run(SHEETWRIGHT).out, "") << "sheetwright says nothing of them, as before";
    const PICTURE picture = decode(dir / "tileset.png");
    const PREVIEWLAYOUT layout = layoutOf(HEIGHTS[DUNGEON16]);
    ASSERT_EQ(picture.width, layout.width);
    for (int s : {ALPHABET_LIGHT, DUNGEON16})
        for (int y = 0; y < HEIGHTS[s]; y++)
            for (int x = 0; x < WIDTHS[s]; x++)
            {
                const auto [px, py] = drawnAt(layout, s, x, y);
                const uint32_t own = nearGreens(s, x, y);
                const bool near = own != 0x00FF00 && packedOf(own) == packedOf(0x00FF00);
                ASSERT_EQ(showsMark(picture, px, py, PREVIEW_NEAR), near) << SHEETS[s].name << " " << x << "," << y;
            }
    // The bars in the margin: beside each row of cells that holds one,
    // black where the pattern starts, the background elsewhere.
    for (int s : {ALPHABET_LIGHT, DUNGEON16})
    {
        const int cell = SHEETS[s].cell, edge = cell * PREVIEW_SCALE + 1;
        const int barx = layout.sheetx[s] - PREVIEW_BAR_GAP - PREVIEW_BAR;
        for (int row = 0; row < HEIGHTS[s] / cell; row++)
        {
            bool near = false;
            for (int y = row * cell; y < (row + 1) * cell; y++)
                for (int x = 0; x < WIDTHS[s]; x++)
                    near = near || (nearGreens(s, x, y) != 0x00FF00 && packedOf(nearGreens(s, x, y)) == packedOf(0x00FF00));
            EXPECT_EQ(picture.at(barx, layout.sheety[s] + row * edge + 1), near ? 0x000000u : 0x303030u)
                << SHEETS[s].name << " row " << row;
        }
    }

    // The same pixels in a PNG, which notes a row's runs of one colour
    // once: a run of near greens is counted pixel by pixel all the same.
    fs::remove(dir / "dungeon16.bmp");
    put("dungeon16.png",
        pngRgb(WIDTHS[DUNGEON16], HEIGHTS[DUNGEON16], [](int x, int y) { return nearGreens(DUNGEON16, x, y); }).bytes());
    EXPECT_NE(run(SHEETVIEW).out.find("dungeon16.png: 3 pixels of (0, 250, 0) are key green in 15 bits and will be "
                                      "transparent; the first at (40, 9)\n"),
              std::string::npos);
}

// With --report FILE, each line told of a colour is also a line of FILE,
// its kind and palette first, for a build step to choose by; the lines
// told stay as they were.
// Where key green lost its entry, a near green is no longer made
// transparent: it is drawn, and told, as key green is, a lost colour, and
// never as a near green.
uint32_t nearGreenWhereGreenIsLost(int s, int x, int y)
{
    return s == SPRITE16 && y == 5 && x == 300 ? 0x00FA00 : greenFirst(s, x, y);
}

TEST_F(Sheetview, TellsNoNearGreenWhereKeyGreenLostItsEntry)
{
    writeSheets(nearGreenWhereGreenIsLost);
    const RUN view = run(SHEETVIEW);
    EXPECT_EQ(view.out.find("key green in 15 bits"), std::string::npos) << view.out;
    const PICTURE picture = decode(dir / "tileset.png");
    const auto [px, py] = drawnAt(layoutOf(HEIGHTS[DUNGEON16]), SPRITE16, 300, 5);
    EXPECT_FALSE(showsMark(picture, px, py, PREVIEW_NEAR));
    EXPECT_TRUE(showsMark(picture, px, py, PREVIEW_LOST)) << "drawn as entry 255's colour, as key green is";
}

TEST_F(Sheetview, WritesWhatItTellsAsDataByKind)
{
    const struct
    {
        const char *what;
        COLOURS colours;
        std::string kinds;
    } cases[] = {
        {"lost colours and those entry 255 draws right", overflowing,
         "lost master,lost master,drawn-right master,lost sprite,drawn-right sprite,"},
        {"a colour drawn transparent; key green drawn right", greenLast, "lost-clear sprite,drawn-right sprite,"},
        {"transparent pixels drawn as a colour", greenFirst, "clear-lost sprite,drawn-right sprite,"},
        {"near greens", nearGreens, "near-green master,near-green master,near-green master,"},
        {"nothing to tell", fitting, ""},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        writeSheets(c.colours);
        const std::string told = run(SHEETVIEW).out;
        const RUN view = run(SHEETVIEW, "--report data.txt");
        EXPECT_EQ(view.status, 0);
        EXPECT_EQ(view.out, told);
        const std::string data = file("data.txt");
        std::string kinds, lines, toldLines;
        for (size_t at = 0; at < data.size(); at = data.find('\n', at) + 1)
        {
            const size_t second = data.find(' ', data.find(' ', at) + 1);
            kinds += data.substr(at, second - at) + ",";
            lines += data.substr(second + 1, data.find('\n', at) + 1 - second - 1);
        }
        for (size_t at = 0; at < told.size(); at = told.find('\n', at) + 1)
            if (told.compare(at, 1, "1") != 0 && told.compare(at, 1, "2") != 0)   // the totals are no colour's
                toldLines += told.substr(at, told.find('\n', at) + 1 - at);
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(lines, toldLines) << "each line as told";
    }
    EXPECT_EQ(run(SHEETVIEW, "--report dungeon16.bmp").status, 1) << "the report takes no sheet's place";
}

TEST_F(Sheetview, FailsWithSheetwrightsMessagesOrAnUnwritablePicture)
{
    const struct
    {
        const char *what;
        std::function<void(Sheetview &)> change;
        std::string arguments;
        std::string out;
        bool drawn;   // a refused set is drawn as far as it loaded
    } cases[] = {
        {"a missing sheet", [](Sheetview &t) { fs::remove(t.dir / "alphabet_brass.bmp"); }, "",
         "Failed to load alphabet_brass.bmp\n", true},
        {"a wrong size",
         [](Sheetview &t) { t.put("sprite16.bmp", picture24(384, 16, [](int, int) { return 0u; }).bytes()); }, "",
         "sprite16.bmp incorrect size, must be 384x32\n  sprite16.bmp is 384x16\n", true},
        {"a picture in a directory that does not exist", [](Sheetview &) {}, "missing/view.png",
         "Failure to write to missing/view.png\n", false},
        {"a picture on a full device, through a link, which stays",
         [](Sheetview &t) { fs::create_symlink("/dev/full", t.dir / "full.png"); }, "full.png",
         "Failure to write to full.png\n", false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        freshSheets(c.change);
        RUN view = run(SHEETVIEW, c.arguments);
        EXPECT_EQ(view.out, c.out);
        EXPECT_EQ(view.status, 1);
        EXPECT_EQ(fs::exists(dir / "tileset.png"), c.drawn);
        // Nothing else but the sheets, and the link.
        for (const auto &entry : fs::directory_iterator(dir))
            EXPECT_TRUE(entry.path().extension() == ".bmp" || fs::is_symlink(entry.symlink_status()) ||
                        entry.path().filename() == "tileset.png")
                << entry.path();
    }
}

// A set that does not convert is drawn as far as it loaded, for the
// artist to look at this build's art: under a band that lists what the
// conversion told in large letters, the sheets that loaded as the picture
// of the whole set draws them, and a sheet that did not load as an empty
// frame of its expected size that holds its lines.
TEST_F(Sheetview, DrawsARefusedSetAsFarAsItLoaded)
{
    writeSheets(fitting);
    ASSERT_EQ(run(SHEETVIEW).status, 0);
    const PICTURE whole = decode(dir / "tileset.png");
    fs::remove(dir / "mini16.bmp");
    const RUN view = run(SHEETVIEW);
    EXPECT_EQ(view.status, 1);
    EXPECT_EQ(view.out, "Failed to load mini16.bmp\n");
    const PICTURE refused = decode(dir / "tileset.png");
    TILESET sizes = {};
    for (int s = 0; s < SHEET_COUNT; s++)
    {
        sizes.width[s] = WIDTHS[s];
        sizes.height[s] = HEIGHTS[s];
    }
    sizes.refused = true;
    sizes.refusals = view.out;
    const PREVIEWLAYOUT layout = preview_layout(sizes);
    ASSERT_EQ(refused.width, layout.width);
    ASSERT_EQ(refused.height, layout.height);
    const int band = layout.refusalheight;
    ASSERT_GT(band, 2 * 20) << "a heading and the line, in letters 20 pixels tall";
    int text = 0;
    for (int y = 0; y < band; y++)
        for (int x = 0; x < refused.width; x++)
            text += refused.at(x, y) == 0xE0E0E0u;
    EXPECT_GT(text, 2000) << "the band's letters";
    const PREVIEWLAYOUT set = layoutOf(HEIGHTS[DUNGEON16]);
    for (int y = set.sheety[DUNGEON16]; y < set.sheety[DUNGEON16] + 192 * 3; y += 3)
        for (int x = set.sheetx[DUNGEON16]; x < set.sheetx[DUNGEON16] + 384 * 3; x += 5)
            ASSERT_EQ(refused.at(x, y + band), whole.at(x, y)) << "the dungeon as drawn whole, at " << x << "," << y;
    // The legend's words too, under the band (its hatching follows the
    // picture's own grid).
    for (int y = set.legendy; y < set.legendy + set.legendheight; y++)
        for (int x = set.legendx; x < set.width - 8; x++)
            ASSERT_EQ(refused.at(x, y + band) == 0xE0E0E0u, whole.at(x, y) == 0xE0E0E0u)
                << "the legend as drawn whole, at " << x << "," << y;
    // mini16: its frame's dashes, and its line inside.
    const int mx = layout.sheetx[MINI16], my = layout.sheety[MINI16];
    EXPECT_EQ(refused.at(mx, my), 0x000000u);
    EXPECT_EQ(refused.at(mx + 2, my), 0xFFFFFFu);
    int inside = 0;
    for (int y = my + 2; y < my + 20; y++)
        for (int x = mx + 2; x < mx + 300; x++)
            inside += refused.at(x, y) == 0xE0E0E0u;
    EXPECT_GT(inside, 100) << "Failed to load mini16.bmp, in its frame";
}

// Where the sheet pixel (x, y) of `sheet` stands in the picture: the
// middle of its square.

// A soft-edged sprite sheet, which sheetwright refuses, is drawn all the
// same, every partly transparent pixel marked and counted, and the exit
// status says that sheetwright will refuse it.
TEST_F(Sheetview, MarksEveryPartlyTransparentPixel)
{
    writeSheets(fitting);
    fs::remove(dir / "sprite16.bmp");
    // An anti-aliased ring: opaque inside, transparent outside.
    auto alphaAt = [](int x, int y) {
        const int d = (x - 40) * (x - 40) + (y - 16) * (y - 16);
        return d < 81 ? 255 : d < 144 ? 128 : 0;
    };
    PngFile sprites = pngRgb(384, 32, [](int x, int y) { return fitting(SPRITE16, x, y); });
    sprites.colourType = PngFile::RGBA;
    size_t softCount = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < 32; y++)
    {
        std::string row;
        for (int x = 0; x < 384; x++)
        {
            row += sprites.rows[y].substr(size_t(x) * 3, 3) + char(alphaAt(x, y));
            if (alphaAt(x, y) == 128 && softCount++ == 0)
            {
                firstX = x;
                firstY = y;
            }
        }
        sprites.rows[y] = row;
    }
    put("sprite16.png", sprites.bytes());

    RUN view = run(SHEETVIEW, "--report data.txt");
    EXPECT_EQ(file("data.txt"), "partly-clear sprite sprite16.png\n") << "told to a build step as data";
    view = run(SHEETVIEW);
    EXPECT_EQ(view.status, 1);
    EXPECT_EQ(view.out, "sprite16.png: " + std::to_string(softCount) + " partly transparent pixels, the first at (" +
                            std::to_string(firstX) + ", " + std::to_string(firstY) + ")\n");
    EXPECT_EQ(run(SHEETWRIGHT).out, "sprite16.png has " + std::to_string(softCount) +
                                        " partly transparent pixels (alpha 128), the first at (" +
                                        std::to_string(firstX) + ", " + std::to_string(firstY) +
                                        "): only fully transparent or opaque pixels are "
                                        "supported.\nFailed to load sprite16.png\n")
        << "sheetwright's own message is as it was";
    const PICTURE picture = decode(dir / "tileset.png");
    const PREVIEWLAYOUT layout = layoutOf(HEIGHTS[DUNGEON16]);
    ASSERT_EQ(picture.width, layout.width);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 384; x++)
        {
            const auto [px, py] = drawnAt(layout, SPRITE16, x, y);
            EXPECT_EQ(showsMark(picture, px, py, PREVIEW_SOFT), alphaAt(x, y) == 128) << x << "," << y;
        }
}

// Rows that make no whole band are hatched in black and white and framed.
TEST_F(Sheetview, HatchesTheRowsThatMakeNoWholeBand)
{
    writeSheets(fitting);
    put("dungeon16.bmp", picture24(384, 200, [](int x, int y) { return fitting(DUNGEON16, x, y); }).bytes());
    RUN view = run(SHEETVIEW);
    EXPECT_EQ(view.status, 0);
    EXPECT_EQ(view.out, "dungeon16.bmp: rows 192 to 199 are not a whole band of 16 rows; they are left out of the tiles.\n");
    const PICTURE picture = decode(dir / "tileset.png");
    const PREVIEWLAYOUT layout = layoutOf(200);
    ASSERT_EQ(picture.width, layout.width);
    for (int y = 184; y < 200; y++)
        for (int x = 0; x < 384; x++)
        {
            const auto [px, py] = drawnAt(layout, DUNGEON16, x, y);
            int marks = 0;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++)
                    marks += picture.at(px + dx, py + dy) == 0xFFFFFF || picture.at(px + dx, py + dy) == 0x000000;
            if (y < 192)
                EXPECT_EQ(marks, 0) << x << "," << y;
            else
                EXPECT_TRUE(marks > 0 && marks < 9) << x << "," << y << ": hatched";
        }
    // The frame above the partial band, on the grid line under the last whole one.
    const auto [fx, fy] = drawnAt(layout, DUNGEON16, 5, 192);
    EXPECT_TRUE(picture.at(fx, fy - 2) == 0xFFFFFFu || picture.at(fx, fy - 2) == 0x000000u);
    // The legend draws each mark at three times its size: the lost
    // colour's first, black at its corner and the mark colour in its middle.
    EXPECT_EQ(picture.at(layout.legendx + 1, layout.legendy + 1), 0x000000u);
    EXPECT_EQ(picture.at(layout.legendx + 4, layout.legendy + 4), 0xFF00FFu);
}

// Entry 255 of a palette that lost colours is framed and crossed in black
// beside white, which shows on any colour and in grayscale; a palette that
// lost none has no frame.
TEST_F(Sheetview, FramesAndCrossesEntry255InBlackAndWhite)
{
    const PREVIEWLAYOUT layout = layoutOf(HEIGHTS[DUNGEON16]);
    const struct
    {
        const char *set;
        COLOURS colours;
        bool framed;
    } sets[] = {{"colours lost to both palettes", overflowing, true}, {"none lost", fitting, false}};
    for (const auto &set : sets)
    {
        SCOPED_TRACE(set.set);
        writeSheets(set.colours);
        run(SHEETVIEW);
        const PICTURE picture = decode(dir / "tileset.png");
        ASSERT_EQ(picture.width, layout.width);
        for (int palette : {MASTER, SPRITE})
        {
            const int x = layout.palettex[palette] + 1 + 15 * (PREVIEW_SWATCH + 1);
            const int y = layout.palettey[palette] + 1 + 15 * (PREVIEW_SWATCH + 1);
            const uint32_t black = 0x000000, white = 0xFFFFFF;
            if (!set.framed)
            {
                EXPECT_EQ(picture.at(x - 1, y - 1), 0x606060u);   // the grid
                continue;
            }
            for (int along = 0; along < PREVIEW_SWATCH; along++)
            {
                EXPECT_EQ(picture.at(x - 1 + along, y - 1), black) << along;
                EXPECT_EQ(picture.at(x + PREVIEW_SWATCH, y + along), black) << along;
                EXPECT_EQ(picture.at(x + along, y + PREVIEW_SWATCH - 1), white) << along;
                EXPECT_EQ(picture.at(x, y + along), white) << along;
            }
            for (int d = 2; d < PREVIEW_SWATCH - 2; d++)
            {
                EXPECT_EQ(picture.at(x + d, y + d), black) << d;
                EXPECT_EQ(picture.at(x + d + 1, y + d), white) << d;
            }
        }
    }
}

// One sheet alone, for the close look: drawn as in the picture of the
// set, under its name, at 1 to 16 times, each pixel a square of the zoom;
// by default into tileset-NAME.png.
TEST_F(Sheetview, DrawsOneSheetAloneAtAnyZoom)
{
    writeSheets(overflowing);   // with marks
    ASSERT_EQ(run(SHEETVIEW).status, 0);
    const PICTURE whole = decode(dir / "tileset.png");
    const PREVIEWLAYOUT set = layoutOf(HEIGHTS[DUNGEON16]), alone = layoutOf(HEIGHTS[DUNGEON16], DUNGEON16);
    ASSERT_EQ(run(SHEETVIEW, "--sheet dungeon16").status, 0);
    const PICTURE one = decode(dir / "tileset-dungeon16.png");
    ASSERT_EQ(one.width, alone.width);
    ASSERT_EQ(one.height, alone.height);
    // The sheet and its name, as the picture of the set draws them.
    const int x0 = set.sheetx[DUNGEON16] - alone.sheetx[DUNGEON16], y0 = set.sheety[DUNGEON16] - alone.sheety[DUNGEON16];
    for (int y = alone.sheety[DUNGEON16] - PREVIEW_LABEL_ABOVE; y < alone.height - 8; y++)
        for (int x = 8; x < alone.width - 8; x++)
            ASSERT_EQ(one.at(x, y), whole.at(x + x0, y + y0)) << x << "," << y;
    for (int zoom : {1, 3, 16})
    {
        SCOPED_TRACE(zoom);
        ASSERT_EQ(run(SHEETVIEW, "--sheet dungeon16 --zoom " + std::to_string(zoom) + " zoomed.png").status, 0);
        const PICTURE zoomed = decode(dir / "zoomed.png");
        ASSERT_EQ(zoomed.width, alone.width * zoom);
        ASSERT_EQ(zoomed.height, alone.height * zoom);
        for (int y = 0; y < zoomed.height; y += 7)
            for (int x = 0; x < zoomed.width; x += 5)
                ASSERT_EQ(zoomed.at(x, y), one.at(x / zoom, y / zoom)) << x << "," << y;
    }
}

// Where the sheet pixel (x, y) of a sheet drawn in columns stands.
std::pair<int, int> drawnInColumns(const PREVIEWLAYOUT &layout, int sheet, int x, int y)
{
    const int column = y / layout.columnrows[sheet], cell = SHEETS[sheet].cell;
    const int local = y - column * layout.columnrows[sheet];
    return {layout.sheetx[sheet] + column * layout.columnstep[sheet] + 1 + x * PREVIEW_SCALE + x / cell + 1,
            layout.sheety[sheet] + 1 + local * PREVIEW_SCALE + local / cell + 1};
}

// A dungeon taller than a picture can be (the benchmark's large set has
// 12,288 rows) is drawn in columns of whole bands side by side, each
// labelled with its first row: no side of the picture is over 16,384
// pixels, and every column shows its own rows.
TEST_F(Sheetview, DrawsATallSheetInColumnsOfWholeBands)
{
    const int tall = 12288;
    for (int s = 0; s < SHEET_COUNT; s++)
        put(std::string(SHEETS[s].name) + ".bmp",
            picture24(WIDTHS[s], s == DUNGEON16 ? tall : HEIGHTS[s],
                      [&](int x, int y) { return fitting(s, x, y % HEIGHTS[s]); })
                .bytes());
    ASSERT_EQ(run(SHEETVIEW).status, 0);
    const PICTURE picture = decode(dir / "tileset.png");
    const PREVIEWLAYOUT layout = layoutOf(tall);
    ASSERT_EQ(picture.width, layout.width);
    ASSERT_EQ(picture.height, layout.height);
    EXPECT_LE(picture.width, PREVIEW_MOST_SIDE);
    EXPECT_LE(picture.height, PREVIEW_MOST_SIDE);
    const int rows = layout.columnrows[DUNGEON16];
    EXPECT_EQ(rows % 16, 0);   // whole bands
    ASSERT_GE((tall + rows - 1) / rows, 3);
    // The art repeats every 192 rows, and so does every column's picture.
    for (int y = 0; y < tall; y += 97)
        for (int x = 0; x < 384; x += 13)
        {
            const auto [px, py] = drawnInColumns(layout, DUNGEON16, x, y);
            const auto [ox, oy] = drawnInColumns(layout, DUNGEON16, x, y % 192);
            ASSERT_EQ(picture.at(px, py), picture.at(ox, oy)) << x << "," << y;
        }
    // Each column's label: text above the column, in the text's colour.
    for (int column = 0; column * rows < tall; column++)
    {
        bool text = false;
        for (int x = 0; x < 120; x++)
            for (int y = 0; y < 10; y++)
                text = text || picture.at(layout.sheetx[DUNGEON16] + column * layout.columnstep[DUNGEON16] + x,
                                          layout.sheety[DUNGEON16] - PREVIEW_LABEL_ABOVE + y) == 0xE0E0E0u;
        EXPECT_TRUE(text) << "column " << column;
    }
    // The sheets after it are drawn beside it, not under it.
    EXPECT_GT(layout.sheetx[MINI16], layout.sheetx[DUNGEON16]);
}

// The digits of the picture's 3 x 5 font, each row an octal digit whose
// top bit is the left column: the test's own copy, as a reader of the
// picture sees them.
const char *const DIGIT_ROWS[10] = {"75557", "26227", "61247", "61216", "55711",
                                    "74616", "34757", "71222", "75757", "75716"};

// True where `number` is drawn from (x, y) in the font at scale 2, each
// letter 8 pixels from the one before.
bool showsNumber(const PICTURE &picture, int x, int y, int number)
{
    const std::string digits = std::to_string(number);
    for (size_t i = 0; i < digits.size(); i++)
        for (int row = 0; row < 5; row++)
            for (int column = 0; column < 3; column++)
            {
                const bool inked = (DIGIT_ROWS[digits[i] - '0'][row] - '0') >> (2 - column) & 1;
                if ((picture.at(x + int(i) * 8 + column * 2, y + row * 2) == 0xE0E0E0u) != inked)
                    return false;
            }
    return true;
}

// A sheet too tall for one column, drawn alone, by figures worked out
// here rather than by the layout: a column holds the whole bands that fit
// in 16,000 pixels less the margins (8 above and below) and the label
// (34), each band 3 pixels a row and a grid line, and one grid line more:
// (15,950 - 1) / 49 = 325 bands of 16 rows, (15,950 - 1) / 25 = 637 of 8.
// The picture is 8 + 34 + the column's 3 x rows + bands + 1 + 8 tall, and
// 8 + the columns, each the row numbers' margin (32), the sheet (3 pixels
// a column, a grid line each cell and one more) and a gap of 12, less the
// last gap, + 8 wide.  Each column starts with the row after the last of
// the one before, and its label names that row.
TEST_F(Sheetview, CutsATallSheetIntoColumnsByFiguresOfItsOwn)
{
    const struct
    {
        const char *sheet;
        int height, rows, columns, width, pictureHeight;
    } cases[] = {
        {"dungeon16", 12288, 5200, 3, 8 + 3 * (32 + 1177 + 12) - 12 + 8, 8 + 34 + 15600 + 325 + 1 + 8},
        {"alphabet_classic", 5200, 5096, 2, 8 + 2 * (32 + 251 + 12) - 12 + 8, 8 + 34 + 15288 + 637 + 1 + 8},
    };
    // Row y's colour: one of 199 that pack apart, so that rows a column
    // apart differ.
    auto rowColour = [](int y) { return uint32_t(y % 199 % 32 * 8) << 16 | uint32_t(y % 199 / 32 * 8) << 8 | 0x40u; };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.sheet);
        for (const auto &entry : fs::directory_iterator(dir))
            fs::remove_all(entry.path());
        const bool alphabet = SHEETS[ALPHABET_CLASSIC].name == std::string(c.sheet);
        for (int s = 0; s < SHEET_COUNT; s++)
        {
            const bool tall = alphabet ? s <= ALPHABET_HEAVY : SHEETS[s].name == std::string(c.sheet);
            put(std::string(SHEETS[s].name) + ".bmp",
                picture24(WIDTHS[s], tall ? c.height : HEIGHTS[s],
                          [&](int, int y) { return tall ? rowColour(y) : 0x000000u; })
                    .bytes());
        }
        ASSERT_EQ(run(SHEETVIEW, std::string("--sheet ") + c.sheet).status, 0);
        const PICTURE picture = decode(dir / ("tileset-" + std::string(c.sheet) + ".png"));
        EXPECT_EQ(picture.width, c.width);
        ASSERT_EQ(picture.height, c.pictureHeight);
        EXPECT_LE(picture.height, PREVIEW_MOST_SIDE);
        const int step = (c.width - 16 + 12) / c.columns, x0 = 8 + 32, y0 = 8 + 34;
        for (int column = 0; column < c.columns; column++)
        {
            SCOPED_TRACE(column);
            const int first = column * c.rows, x = x0 + column * step;
            EXPECT_EQ(picture.at(x + 2, y0 + 2), shown(packedOf(rowColour(first)))) << "the column's first row";
            if (column > 0)
            {
                EXPECT_TRUE(showsNumber(picture, x + 8 * int(strlen(c.sheet) + strlen(".bmp from row ")), y0 - 34, first))
                    << "its label names row " << first;
            }
        }
    }
}

// The bytes of a PNG's IDAT chunks inflated as one zlib stream, checked
// to its end and its Adler-32 sum: empty when they are not one.
std::string inflatedRows(const std::string &png)
{
    std::string stream;
    for (size_t at = 8; at + 12 <= png.size();)
    {
        const size_t length = size_t((unsigned char)png[at]) << 24 | size_t((unsigned char)png[at + 1]) << 16 |
                              size_t((unsigned char)png[at + 2]) << 8 | size_t((unsigned char)png[at + 3]);
        if (png.compare(at + 4, 4, "IDAT") == 0)
            stream += png.substr(at + 8, length);
        at += 12 + length;
    }
    z_stream z = {};
    std::string rows(1 << 16, '\0'), all;
    if (inflateInit(&z) != Z_OK)
        return "";
    z.next_in = reinterpret_cast<Bytef *>(&stream[0]);
    z.avail_in = uInt(stream.size());
    int status = Z_OK;
    while (status == Z_OK)
    {
        z.next_out = reinterpret_cast<Bytef *>(&rows[0]);
        z.avail_out = uInt(rows.size());
        status = inflate(&z, Z_NO_FLUSH);
        all.append(rows, 0, rows.size() - z.avail_out);
    }
    inflateEnd(&z);
    return status == Z_STREAM_END && z.avail_in == 0 ? all : "";
}

// The picture is deflated in pieces side by side: on one processor and
// on all, with a palette and in RGB, its bytes are the same, and a
// dungeon tall enough for several pieces decodes to what it shows.
TEST_F(Sheetview, WritesTheSameBytesOnOneProcessorAsOnAll)
{
    if (std::system("taskset -c 0 true 2>/dev/null") != 0)
        GTEST_SKIP() << "taskset is missing";
    for (const COLOURS &colours : {COLOURS(fitting), COLOURS(overflowing)})
    {
        for (int s = 0; s < SHEET_COUNT; s++)
            put(std::string(SHEETS[s].name) + ".bmp",
                picture24(WIDTHS[s], s == DUNGEON16 ? 2048 : HEIGHTS[s], [&](int x, int y) {
                    return colours(s, x, y % HEIGHTS[s]);
                }).bytes());
        ASSERT_EQ(run(SHEETVIEW, "all.png").status, 0);
        // Pinned, through the wrapper that runs the programs (wine, valgrind).
        const char *wrapper = std::getenv("WRIGHTS_WRAPPER");
        const std::string program = (wrapper ? std::string(wrapper) + " " : "") + shellQuoted(SHEETVIEW);
        RUN pinned = runIn(dir, "taskset", "-c 0 " + program + " one.png", false);
        ASSERT_EQ(pinned.status, 0) << pinned.out;
        EXPECT_TRUE(file("all.png") == file("one.png"));
        EXPECT_NE(inflatedRows(file("all.png")), "");
        // The art repeats every 192 rows: so does the picture of it, from
        // the first piece to the last.
        const PREVIEWLAYOUT layout = layoutOf(2048);
        const PICTURE picture = decode(dir / "all.png");
        ASSERT_EQ(picture.height, layout.height);
        ASSERT_EQ(picture.width, layout.width);
        for (int y = 0; y < 192; y += 7)
            for (int x = 0; x < 384; x += 5)
            {
                const auto [px, py] = drawnAt(layout, DUNGEON16, x, y);
                const auto [lx, ly] = drawnAt(layout, DUNGEON16, x, y + 1536);
                ASSERT_EQ(picture.at(px, py), picture.at(lx, ly)) << x << "," << y;
            }
    }
}

TEST_F(Sheetview, LeavesNoHalfWrittenPictureOnAFullDisk)
{
    writeSheets(fitting);
    RUN view = runWithFileLimit(SHEETVIEW, "", 64);   // 32 KiB
    EXPECT_EQ(view.status, 1);
    EXPECT_EQ(view.out, "Failure to write to tileset.png\n");
    EXPECT_FALSE(has("tileset.png"));
}

// The picture is never written over what the conversion reads, however
// it is named, and a command line that does not name a picture writes
// nothing.
TEST_F(Sheetview, RefusesToWriteOverASheetOrAnythingButAPicture)
{
    const std::string USAGE = "Usage: sheetview [--sheets DIR] [--sheet NAME [--zoom N]] [--report FILE] [--depfile FILE] [--stamp FILE]\n"
        "                 [PICTURE.png]\n";
    const struct
    {
        const char *what;
        std::function<void(Sheetview &)> change;
        std::string arguments;
        int status;
        std::string out, err;
    } cases[] = {
        {"a BMP sheet", [](Sheetview &) {}, "dungeon16.bmp", 2, "", USAGE},
        {"a PNG sheet",
         [](Sheetview &t) {
             fs::rename(t.dir / "mini16.bmp", t.dir / "mini16.png");
             t.put("mini16.png", pngRgb(384, 64, [](int, int) { return 0x102030u; }).bytes());
         },
         "mini16.png", 1, "Unable to write mini16.png: it is one of the sheets.\n", ""},
        {"a PNG sheet by another path", [](Sheetview &t) { t.put("sprite16.png", "not yet a picture"); },
         "../" + dir.filename().string() + "/./sprite16.png", 1,
         "Unable to write ../" + dir.filename().string() + "/./sprite16.png: it is one of the sheets.\n", ""},
        {"the other form of a sheet, not there yet", [](Sheetview &) {}, "alphabet_light.png", 1,
         "Unable to write alphabet_light.png: it is one of the sheets.\n", ""},
        {"a link to a sheet", [](Sheetview &t) { fs::create_symlink("minif16.bmp", t.dir / "look.png"); },
         "look.png", 1, "Unable to write look.png: it is one of the sheets.\n", ""},
        {"a hard link to a sheet", [](Sheetview &t) { fs::create_hard_link(t.dir / "sprite16.bmp", t.dir / "x.PNG"); },
         "x.PNG", 1, "Unable to write x.PNG: it is one of the sheets.\n", ""},
        {"the report at the picture", [](Sheetview &) {}, "--report tileset.png", 1,
         "Unable to write tileset.png: it is the picture.\n", ""},
        {"the report at a picture by another path", [](Sheetview &) {}, "look.png --report ./look.png", 1,
         "Unable to write ./look.png: it is the picture.\n", ""},
        {"the report at a sheet", [](Sheetview &) {}, "--report mini16.bmp", 1,
         "Unable to write mini16.bmp: it is one of the sheets.\n", ""},
        {"the report at an array", [](Sheetview &t) { t.put("sprite.pal.c", "an array"); }, "--report sprite.pal.c", 1,
         "Unable to write sprite.pal.c: it is one of the arrays.\n", ""},
        {"a text file", [](Sheetview &t) { t.put("notes.txt", "notes"); }, "notes.txt", 2, "", USAGE},
        {"an option", [](Sheetview &) {}, "--verbose", 2, "", USAGE},
        {"two names", [](Sheetview &) {}, "a.png b.png", 2, "", USAGE},
        {"no such sheet", [](Sheetview &) {}, "--sheet dungeon", 2, "", USAGE},
        {"a sheet without its name", [](Sheetview &) {}, "--sheet", 2, "", USAGE},
        {"two sheets", [](Sheetview &) {}, "--sheet mini16 --sheet minif16", 2, "", USAGE},
        {"a zoom of the whole set", [](Sheetview &) {}, "--zoom 2", 2, "", USAGE},
        {"a zoom of 0", [](Sheetview &) {}, "--sheet mini16 --zoom 0", 2, "", USAGE},
        {"a zoom of 17", [](Sheetview &) {}, "--sheet mini16 --zoom 17", 2, "", USAGE},
        {"a zoom not a number", [](Sheetview &) {}, "--sheet mini16 --zoom 2x", 2, "", USAGE},
        {"-h", [](Sheetview &) {}, "-h", 0, USAGE, ""},
        {"--help", [](Sheetview &) {}, "--help", 0, USAGE, ""},
        {"--version", [](Sheetview &) {}, "--version", 0, "sheetview 1.0.0\n", ""},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        freshSheets(c.change);
        std::map<std::string, std::string> before;
        for (const auto &entry : fs::directory_iterator(dir))
            before[entry.path().filename().string()] = readFile(entry.path());
        RUN view = run(SHEETVIEW, c.arguments);
        EXPECT_EQ(view.status, c.status);
        EXPECT_EQ(view.out, c.out);
        EXPECT_EQ(view.err, c.err);
        std::map<std::string, std::string> after;
        for (const auto &entry : fs::directory_iterator(dir))
            after[entry.path().filename().string()] = readFile(entry.path());
        EXPECT_EQ(after, before) << "nothing written, nothing changed";
    }
}

TEST_F(Sheetview, WritesOnlyThePictureItIsGiven)
{
    writeSheets(fitting);
    RUN view = run(SHEETVIEW, "look.png");
    EXPECT_EQ(view.status, 0);
    EXPECT_EQ(view.out, "");
    EXPECT_GT(decode(dir / "look.png").width, 0);
    for (const auto &entry : fs::directory_iterator(dir))
        EXPECT_TRUE(entry.path().extension() == ".bmp" || entry.path().filename() == "look.png") << entry.path();
}

// A picture's name in any script is the file written (on Windows through
// UTF-16), and the name the ANSI code page would make of it is left alone;
// a name it cannot take is told as typed.
TEST_F(Sheetview, WritesAPictureNamedInAnyScript)
{
    writeSheets(fitting);
    put("Laka.png", "not a picture");
    for (const std::string name : {"Łąka.png", "Карта.png", "地図.png"})
    {
        SCOPED_TRACE(name);
        RUN view = run(SHEETVIEW, "'" + name + "'");
        EXPECT_EQ(view.status, 0) << view.out;
        EXPECT_GT(decode(dir / name).width, 0);
    }
    EXPECT_EQ(file("Laka.png"), "not a picture");
    fs::create_directory(dir / "Łąki.png");
    RUN refused = run(SHEETVIEW, "'Łąki.png'");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(messages(refused.out), "Unable to open Łąki.png for writing: it is not a regular file.\n");
}

}   // namespace
