// png_load on hand-made PNGs: the shapes that real writers rarely make,
// and damaged files.  What real writers make is in real_tools_test.cpp.

#include "harness.h"
#include "pngfile.h"
#include "pngload.h"

#include <cstdio>
#include <vector>

namespace {

// Takes ints so that zero bytes and values above 127 can be listed as plain numbers; a string
// literal would end at the first zero.
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += char(v);
    return out;
}

// Gives a gray sample in the loader's own 16-bit packing, so expected pixels can be written as
// 8-bit values.
unsigned short gray(int v)
{
    return rgbtoshort(v, v, v);
}

class PngLoad : public TempDirTest
{
  protected:
    // Unlikely starting values that show whether a refused load wrote to them. A load that
    // succeeds overwrites them, so a test must set them back before it expects a refusal.
    int width = -7, height = -9;
    // What the latest load printed; each load replaces it.
    std::string printed;

    // Loads `file` from disk; empty when refused (then width and height
    // must be untouched).
    std::vector<unsigned short> load(const std::string &file)
    {
        put("sheet.png", file);
        // The same path on every call, so a later load in a test overwrites the earlier file, and
        // name() gives the text that messages start with.
        std::string path = (dir / "sheet.png").string();
        unsigned short *pixels = nullptr;
        printed = printedBy([&] { pixels = png_load(path.c_str(), width, height, false); });
        std::vector<unsigned short> result;
        if (pixels)
            result.assign(pixels, pixels + size_t(width) * height);
        else
        {
            EXPECT_EQ(width, -7);
            EXPECT_EQ(height, -9);
        }
        // The pixels are the caller's to free; after a refusal this deletes null, which does
        // nothing.
        delete[] pixels;
        return result;
    }
    std::string name() const { return (dir / "sheet.png").string(); }
};

// The height follows from the number of rows, and the width is given apart because samples under 8
// bits share a byte. Tests change fields of the result afterwards to make pictures that contradict
// themselves.
PngFile grayPicture(int depth, std::vector<std::string> rows, uint32_t width)
{
    PngFile png;
    png.width = width;
    png.height = uint32_t(rows.size());
    png.depth = depth;
    png.colourType = PngFile::GRAY;
    png.rows = rows;
    return png;
}

TEST_F(PngLoad, ScalesSmallGraySamplesToEightBits)
{
    // Samples are packed from the high bit down and scaled so that the largest becomes 255. 0xA0
    // starts with bits 1, 0, 1; 0x1B is 0, 1, 2, 3, each times 85; 0x5F 0x30 is 5, 15, 3, each
    // times 17. Of 16 bits the top byte counts. The number of pixels gives the width, so the bits
    // left over in the last byte are padding.
    const struct
    {
        int depth;
        std::string row;
        std::vector<unsigned short> pixels;
    } cases[] = {
        {1, bytes({0xA0}), {gray(255), gray(0), gray(255)}},
        {2, bytes({0x1B}), {gray(0), gray(85), gray(170), gray(255)}},
        {4, bytes({0x5F, 0x30}), {gray(85), gray(255), gray(51)}},
        {16, bytes({0x12, 0xFF, 0xAB, 0x00}), {gray(0x12), gray(0xAB)}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.depth);
        EXPECT_EQ(load(grayPicture(c.depth, {c.row}, uint32_t(c.pixels.size())).bytes()), c.pixels);
        EXPECT_EQ(printed, "");
        EXPECT_EQ(width, int(c.pixels.size()));
        EXPECT_EQ(height, 1);
    }
}

TEST_F(PngLoad, MakesFullyTransparentPixelsKeyGreen)
{
    // 16-bit alpha is judged by its top byte: 0x00FF is transparent.
    PngFile rgba;
    rgba.width = 3;
    rgba.height = 1;
    rgba.depth = 16;
    rgba.colourType = PngFile::RGBA;
    // Eight bytes a pixel, high byte first. The alphas are 0xFFFF, 0x00FF and 0xFF00, so the last
    // pixel is opaque although its low byte is zero.
    rgba.rows = {bytes({0xC8, 0, 0x64, 0, 0x32, 0, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 0, 0xFF, 9, 9, 9, 9, 9, 9, 0xFF, 0})};
    // 0x1999 is 200, 100, 50 cut to five bits each, red lowest: 25 + (12 << 5) + (6 << 10).
    EXPECT_EQ(load(rgba.bytes()), (std::vector<unsigned short>{0x1999, KEY_GREEN, rgbtoshort(9, 9, 9)}));

    // A 16-bit tRNS colour matches on all 16 bits of every sample, so a
    // neighbour with the same top bytes stays opaque.
    PngFile keyed;
    keyed.width = 2;
    keyed.height = 1;
    keyed.depth = 16;
    keyed.colourType = PngFile::RGB;
    keyed.transparency = bytes({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});
    // The second pixel differs from the key just in the low byte of red, 0x1235 against 0x1234.
    keyed.rows = {bytes({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x12, 0x35, 0x56, 0x78, 0x9A, 0xBC})};
    EXPECT_EQ(load(keyed.bytes()), (std::vector<unsigned short>{KEY_GREEN, rgbtoshort(0x12, 0x56, 0x9A)}));

    // Palette: entry 1 transparent, entry 0 opaque (tRNS shorter than the
    // palette), an index past the palette opaque black.
    PngFile indexed;
    indexed.width = 3;
    indexed.height = 1;
    indexed.colourType = PngFile::PALETTE;
    indexed.palette = bytes({200, 100, 50, 0, 0, 255});
    indexed.transparency = bytes({255, 0});
    indexed.rows = {bytes({0, 1, 7})};
    EXPECT_EQ(load(indexed.bytes()), (std::vector<unsigned short>{0x1999, KEY_GREEN, 0x0000}));
    EXPECT_EQ(printed, "");
}

// One damaged file and the line it must give; the tests put the path before the message and a
// newline after it.
struct Refusal
{
    const char *what;
    std::string file;
    std::string message;   // after the file name
};

TEST_F(PngLoad, RefusesAPartlyTransparentPixelWithTheFirstPosition)
{
    PngFile png;
    png.width = 3;
    png.height = 3;
    png.colourType = PngFile::GRAY_ALPHA;
    // The partly transparent alphas are 128 at (2, 1), 1 at (0, 2) and 254 at (2, 2). The first is
    // the first in row order, not the lowest alpha, and positions are x, y from zero.
    png.rows = {bytes({9, 255, 9, 0, 9, 255}), bytes({9, 255, 9, 255, 9, 128}), bytes({9, 1, 9, 255, 9, 254})};
    EXPECT_TRUE(load(png.bytes()).empty());
    EXPECT_EQ(printed, name() + " has 3 partly transparent pixels (alpha 1 to 254), the first at (2, 1): only "
                                "fully transparent or opaque pixels are supported.\n");

    // An indexed picture tells the palette entries they come from; one
    // such pixel is told in the singular.
    PngFile indexed;
    indexed.width = 4;
    indexed.height = 2;
    indexed.colourType = PngFile::PALETTE;
    indexed.palette = bytes({10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3, 4, 5, 6});
    indexed.transparency = bytes({255, 128, 0, 64, 200});
    // Entries 1, 4, 3, 1 and 4 are the partly transparent ones: five pixels, but each entry is
    // named once and in ascending order.
    indexed.rows = {bytes({0, 1, 2, 4}), bytes({3, 0, 1, 4})};
    EXPECT_TRUE(load(indexed.bytes()).empty());
    EXPECT_EQ(printed, name() + " has 5 partly transparent pixels (alpha 64 to 200, entries 1, 3 and 4), the first "
                                "at (1, 0): only fully transparent or opaque pixels are supported.\n");
    // Entries 3 and 4 are still partly transparent in the palette, but no pixel uses them, so
    // neither they nor their alphas are told.
    indexed.rows = {bytes({0, 1, 2, 0}), bytes({0, 0, 2, 0})};
    EXPECT_TRUE(load(indexed.bytes()).empty());
    EXPECT_EQ(printed, name() + " has 1 partly transparent pixel (alpha 128, entry 1), the first at (1, 0): only "
                                "fully transparent or opaque pixels are supported.\n");
    // Entry 0 is an entry like any other.
    indexed.transparency = bytes({100, 255, 0});
    // The rows are unchanged: entry 0 now accounts for two pixels in the first row and three in
    // the second.
    EXPECT_TRUE(load(indexed.bytes()).empty());
    EXPECT_EQ(printed, name() + " has 5 partly transparent pixels (alpha 100, entry 0), the first at (0, 0): only "
                                "fully transparent or opaque pixels are supported.\n");
}

// A tRNS that libpng cannot use would make transparent pixels opaque: the
// file is refused as damaged, in libpng's words; other chunks it drops
// stay harmless.
TEST_F(PngLoad, RefusesATransparencyChunkItCannotUse)
{
    PngFile indexed;
    indexed.width = 2;
    indexed.height = 1;
    indexed.colourType = PngFile::PALETTE;
    indexed.palette = bytes({10, 20, 30, 40, 50, 60});
    indexed.transparency = bytes({0, 255});
    indexed.rows = {bytes({0, 1})};
    const std::string good = indexed.bytes();
    // The unbroken file must load first, so that each refusal below comes from the change made to
    // its tRNS.
    ASSERT_EQ(load(good), (std::vector<unsigned short>{KEY_GREEN, rgbtoshort(40, 50, 60)}));
    // That load set the size to 2 by 1; load() expects the starting values after a refusal.
    width = -7;
    height = -9;
    // A chunk starts with its four-byte length, just before the type that is found here.
    const size_t trns = good.find("tRNS") - 4;
    std::string badCrc = good;
    badCrc[trns + 4 + 4 + 2] ^= 1;   // the CRC, past the length, the type and the two entries
    PngFile tooLong = indexed;
    tooLong.transparency = bytes({0, 255, 0, 0});
    PngFile late = indexed;
    late.transparency.clear();
    std::string afterData = late.bytes();
    // The last 12 bytes are the whole IEND chunk (length, type, no data, CRC), so the tRNS lands
    // between the image data and the end.
    afterData.insert(afterData.size() - 12, pngChunk("tRNS", bytes({0, 255})));
    const Refusal cases[] = {
        {"a tRNS with a bad CRC", badCrc, " is a damaged PNG (tRNS: CRC error)."},
        {"a tRNS longer than the palette", tooLong.bytes(), " is a damaged PNG (tRNS: invalid)."},
        {"a tRNS after the image data", afterData, " is a damaged PNG (tRNS: out of place)."},
    };
    for (const Refusal &c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(load(c.file).empty());
        EXPECT_EQ(printed, name() + c.message + "\n");
    }
}

// A 2x1 8-bit RGB picture to break.
std::string smallPicture()
{
    return pngRgb(2, 1, [](int x, int) { return x ? 0xFFFFFFu : 0x000000u; }).bytes();
}

// Works on its own copy, so the good file can serve for several cases; `at` must lie inside the
// file.
std::string withByte(std::string file, size_t at, int value)
{
    file[at] = char(value);
    return file;
}


TEST_F(PngLoad, RefusesDamagedFilesWithTheirReason)
{
    const std::string good = smallPicture();
    const size_t iend = good.size() - 12;
    PngFile huge;
    // The largest width PNG allows, at four bytes a pixel: a row of almost 2^33 bytes. No rows are
    // given, so the size has to be refused before image data is missed.
    huge.width = 0x7FFFFFFF;
    huge.height = 1;
    huge.depth = 16;
    huge.colourType = PngFile::GRAY_ALPHA;
    PngFile wide = huge;
    wide.width = (1u << 24) + 1;
    wide.depth = 8;
    wide.colourType = PngFile::GRAY;
    PngFile square = wide;
    // Both sides are shorter than the one refused above; here it is their product, one more than a
    // 32-bit int holds.
    square.width = 65536;
    square.height = 32768;   // 2^31 pixels
    PngFile shortRows = grayPicture(8, {bytes({1, 2})}, 2);
    // The header promises two rows and the data holds one.
    shortRows.height = 2;
    PngFile partlyThenDamaged = grayPicture(8, {bytes({9, 128})}, 1);
    partlyThenDamaged.colourType = PngFile::GRAY_ALPHA;
    // Two reasons to refuse in one file: the damage at the very end must be the one told, so the
    // file has to be read through before partly transparent pixels are reported.
    std::string damagedEnd = partlyThenDamaged.bytes();
    damagedEnd[damagedEnd.size() - 1] ^= 1;   // IEND's CRC

    const Refusal cases[] = {
        {"a BMP", "BM" + std::string(60, '\0'), " does not look like a PNG!"},
        {"an empty file", "", " does not look like a PNG!"},
        {"part of a signature", good.substr(0, 5), " is truncated."},
        {"cut inside the image data", good.substr(0, good.size() - 20), " is truncated."},
        {"no IEND", good.substr(0, iend), " is truncated."},
        {"a bad IHDR CRC", withByte(good, 29, good[29] ^ 1), " is a damaged PNG (IHDR: CRC error)."},
        {"a bad bit depth", [&] {
             // The signature takes 8 bytes, then IHDR's length and type 4 each, width and height 4
             // each, which puts the depth at 24 and the CRC at 29.
             std::string f = withByte(good, 24, 3);
             // The CRC is made anew over the type and 13 data bytes; otherwise the file would be
             // refused for its CRC before its depth. pngCrc leaves out the final inversion, hence
             // the ~.
             return f.replace(29, 4, pngBigEndian32(~pngCrc(f.substr(12, 17))));
         }(), " is a damaged PNG (Invalid IHDR data)."},
        {"too little image data", shortRows.bytes(), " is a damaged PNG (Not enough image data)."},
        {"damage after a partly transparent pixel", damagedEnd, " is a damaged PNG (IEND: CRC error)."},
        {"2^31 - 1 pixels in one 16-bit row", huge.bytes(), " has an unsupported size."},
        {"a side of 2^24 + 1", wide.bytes(), " has an unsupported size."},
        {"2^31 pixels", square.bytes(), " has an unsupported size."},
    };
    for (const Refusal &c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(load(c.file).empty());
        EXPECT_EQ(printed, name() + c.message + "\n");
    }
}

TEST_F(PngLoad, DropsAnAncillaryChunkWithABadCrc)
{
    PngFile png = grayPicture(8, {bytes({7, 200})}, 2);
    // The length is given because the text holds a zero byte: 7 + 1 + 5.
    std::string text = pngChunk("tEXt", std::string("Comment\0hello", 13));
    text[text.size() - 1] ^= 1;
    png.ancillary = {text, pngChunk("gAMA", pngBigEndian32(100000))};
    // Both samples come through unchanged, and the dropped chunk leaves no message.
    EXPECT_EQ(load(png.bytes()), (std::vector<unsigned short>{gray(7), gray(200)}));
    EXPECT_EQ(printed, "");
}

TEST_F(PngLoad, TellsAMissingFileOnlyWhenNotQuiet)
{
    std::string missing = (dir / "missing.png").string();
    int w = 1, h = 1;
    // Calls png_load directly, since load() writes the file first and asks for messages.
    EXPECT_EQ(printedBy([&] { EXPECT_EQ(png_load(missing.c_str(), w, h, true), nullptr); }), "");
    EXPECT_EQ(printedBy([&] { EXPECT_EQ(png_load(missing.c_str(), w, h, false), nullptr); }),
              "Failure to open " + missing + "\n");
    // A directory exists but cannot be read as a file; that is refused quietly too.
    EXPECT_EQ(printedBy([&] { EXPECT_EQ(png_load(dir.c_str(), w, h, true), nullptr); }), "");
}

TEST_F(PngLoad, DecodesFromMemoryAsFromAFile)
{
    const std::string file = smallPicture();
    std::vector<unsigned short> fromFile = load(file);
    int w = 0, h = 0;
    // The name serves the messages; no file of that name is made here.
    unsigned short *pixels =
        png_decode(reinterpret_cast<const unsigned char *>(file.data()), file.size(), "memory.png", w, h);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(std::vector<unsigned short>(pixels, pixels + w * h), fromFile);
    delete[] pixels;
    EXPECT_EQ(printedBy([&] {
                  // 30 bytes end one byte into IHDR's CRC, so even the header is incomplete. The
                  // result is null and leaves nothing to free.
                  std::string cut = file.substr(0, 30);
                  png_decode(reinterpret_cast<const unsigned char *>(cut.data()), cut.size(), "memory.png", w, h);
              }),
              "memory.png is truncated.\n");
}

}   // namespace
