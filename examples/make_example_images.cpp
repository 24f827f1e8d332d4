// Draws the nine example tile sheets that sheetwright converts: five
// alphabets of glyphs, the dungeon tiles, two sets of mini tiles and the
// sprites, all invented and drawn in code.
//
//     make_example_images DIRECTORY [--png NAME...]
//
// Each sheet is NAME.bmp, or NAME.png for the names given after --png.

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "bitmap.h"
#include "pngfile.h"

namespace {

// A 5 x 7 font, one row of five bits per byte, for the characters that
// the example alphabets show.
struct Glyph
{
    char c;
    uint8_t rows[7];
};

const Glyph FONT[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}},
    {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
};

bool inGlyph(char c, int x, int y)
{
    if (x < 0 || x >= 5 || y < 0 || y >= 7)
        return false;
    for (const Glyph &g : FONT)
        if (g.c == c)
            return g.rows[y] >> (4 - x) & 1;
    return false;
}

uint32_t rgb(int r, int g, int b)
{
    return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// Glyph tiles in ASCII order from the space, so tile n shows character
// 32 + n.  Each style draws the same letters its own way.
enum Style
{
    CLASSIC,
    BRASS,
    SHADOW,
    LIGHT,
    HEAVY
};

Bitmap alphabet(Style style)
{
    return picture24(80, 88, [=](int x, int y) {
        char c = char(32 + y / 8 * 10 + x / 8);
        int gx = x % 8 - 1, gy = y % 8;
        bool ink = inGlyph(c, gx, gy) || (style == HEAVY && inGlyph(c, gx - 1, gy));
        switch (style)
        {
        case CLASSIC: return ink ? rgb(248, 248, 248) : 0;
        case BRASS: return ink ? (gy < 3 ? rgb(248, 224, 96) : rgb(200, 144, 40)) : 0;
        case SHADOW: return ink ? rgb(248, 248, 248) : inGlyph(c, gx - 1, gy - 1) ? rgb(64, 64, 96) : 0;
        case LIGHT: return ink ? rgb(160, 200, 248) : 0;
        case HEAVY: return ink ? rgb(248, 120, 64) : 0;
        }
        return 0u;
    });
}

// A repeatable speckle, so stone and water look worn without a random
// generator.
int speckle(int x, int y)
{
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return int(h >> 28);   // 0..15
}

// The kinds of dungeon cell, one per column of the sheet, in bands.
uint32_t dungeonPixel(int kind, int x, int y, int variant)
{
    int s = speckle(x + variant * 17, y);
    switch (kind % 6)
    {
    case 0:   // flagstone floor
        return (x % 16 == 0 || y % 16 == 0) ? rgb(56, 48, 40) : rgb(112 + s / 4 * 8, 104 + s / 4 * 8, 88);
    case 1:   // brick wall
    {
        bool mortar = y % 8 == 7 || (x + (y / 8 % 2) * 8) % 16 == 15;
        return mortar ? rgb(72, 64, 56) : rgb(152 + s / 8 * 16, 72, 48);
    }
    case 2:   // water
        return (x + y / 2 + variant) % 8 == 0 ? rgb(120, 176, 232) : rgb(24, 64 + s / 8 * 16, 144);
    case 3:   // wooden door
        return x % 16 == 0 || x % 16 == 15 ? rgb(56, 48, 40) : x % 4 == 0 ? rgb(96, 56, 24) : rgb(144, 96, 48);
    case 4:   // stairs down
        return y % 16 / 4 * 48 < (16 - x % 16) * 12 ? rgb(176 - y % 16 / 4 * 40, 168 - y % 16 / 4 * 40, 152) : 0;
    default:   // grass
        return s > 12 ? rgb(200, 224, 96) : rgb(48, 128 + s / 4 * 8, 40);
    }
}

Bitmap dungeon()
{
    return picture24(384, 192, [](int x, int y) { return dungeonPixel(x / 16, x, y, y / 16); });
}

// Mini tiles are flat colours of the same kinds; the f set is the same
// map under fog.
Bitmap mini(bool fogged)
{
    return picture24(384, 64, [=](int x, int y) {
        static const uint32_t flat[6] = {0x786858, 0x984830, 0x2040a0, 0x906030, 0x404040, 0x308028};
        uint32_t c = flat[x / 16 % 6];
        if (x % 16 == 0 || y % 16 == 0)
            c = 0x181818;
        if (fogged)
            c = (c >> 1) & 0x7f7f7f;
        return c & 0xf8f8f8;
    });
}

// Little round creatures on key green, which the game draws as clear.
Bitmap sprites()
{
    return picture24(384, 32, [](int x, int y) {
        int cell = y / 16 * 24 + x / 16;
        int cx = x % 16 - 8, cy = y % 16 - 9;
        uint32_t body = rgb(64 + cell * 37 % 160 / 8 * 8, 64 + cell * 91 % 160 / 8 * 8, 64 + cell * 53 % 160 / 8 * 8);
        if ((cx == -3 || cx == 2) && cy == -2)
            return rgb(248, 248, 248);   // eyes
        if (cx * cx + cy * cy * 2 <= 40 + cell % 3 * 10)
            return cy > 3 ? (body >> 1 & 0x7f7f7f) : body;
        return rgb(0, 255, 0);
    });
}

// NAME.bmp, or NAME.png when NAME is among `asPng`.
bool save(const std::string &directory, const char *name, const Bitmap &bitmap, const std::set<std::string> &asPng)
{
    const bool png = asPng.count(name) != 0;
    std::string path = directory + "/" + name + (png ? ".png" : ".bmp");
    FILE *out = fopen(path.c_str(), "wb");
    if (!out)
        return false;
    std::string bytes =
        png ? pngRgb(bitmap.width, bitmap.height, [&](int x, int y) { return bitmap.pixels[y * bitmap.width + x]; })
                  .bytes()
            : bitmap.bytes();
    bool written = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return fclose(out) == 0 && written;
}

}   // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || (argc > 2 && std::string(argv[2]) != "--png"))
    {
        fprintf(stderr, "usage: make_example_images DIRECTORY [--png NAME...]\n");
        return 2;
    }
    std::string directory = argv[1];
    std::set<std::string> asPng(argv + (argc > 2 ? 3 : 2), argv + argc);
    const struct
    {
        const char *name;
        Bitmap bitmap;
    } sheets[] = {
        {"alphabet_classic", alphabet(CLASSIC)}, {"alphabet_brass", alphabet(BRASS)},
        {"alphabet_shadow", alphabet(SHADOW)},   {"alphabet_light", alphabet(LIGHT)},
        {"alphabet_heavy", alphabet(HEAVY)},     {"dungeon16", dungeon()},
        {"mini16", mini(false)},                 {"minif16", mini(true)},
        {"sprite16", sprites()},
    };
    for (const auto &sheet : sheets)
        if (!save(directory, sheet.name, sheet.bitmap, asPng))
        {
            fprintf(stderr, "make_example_images: cannot write the images in %s\n", directory.c_str());
            return 1;
        }
    return 0;
}
