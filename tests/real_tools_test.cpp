// bmp_load on files written by independent tools (ImageMagick, netpbm) in
// their default forms, not by the project's own fixture writer.

#include "bmp.h"
#include "harness.h"
#include "pngload.h"

#include <algorithm>

#include <vector>

namespace {

// Each test compares what a loader returns with a picture computed from a formula. SetUp writes
// that picture as PPM and PGM files. A test then has a tool convert one of them through make,
// checks header fields to prove the tool produced the intended form, and passes the result to
// expectPicture, which recomputes every pixel with colourAt. Since colourAt is the one source of
// both input and expectation, changing it changes both together. A test whose tool is not
// installed is skipped rather than failed.
class RealTools : public TempDirTest
{
  protected:
    // A 24-bit row takes 39 bytes and is padded to 40; an 8-bit row takes 13 and is padded to 16.
    static constexpr int WIDTH = 13;   // odd, so every row is padded at both depths
    static constexpr int HEIGHT = 7;

    // 40 colours or so, more than a 4-bit palette holds.
    static void colourAt(int x, int y, unsigned char rgb[3])
    {
        // The modulo keeps the sum in a byte: at (12, 6) red is 444 + 66 = 510, stored as 254. At
        // (1, 0), the pixel used for transparency, the colour is (37, 53, 20).
        rgb[0] = static_cast<unsigned char>((x * 37 + y * 11) % 256);
        rgb[1] = static_cast<unsigned char>((x * 53 + y * 71) % 256);
        rgb[2] = static_cast<unsigned char>((y % 3) * 100 + (x % 2) * 20);
    }

    void SetUp() override
    {
        // The base class goes first because put needs the test's directory.
        TempDirTest::SetUp();
        std::string ppm = "P6\n" + std::to_string(WIDTH) + " " + std::to_string(HEIGHT) + "\n255\n";
        for (int y = 0; y < HEIGHT; y++)
            for (int x = 0; x < WIDTH; x++)
            {
                unsigned char rgb[3];
                colourAt(x, y, rgb);
                ppm.append(reinterpret_cast<char *>(rgb), 3);
            }
        put("picture.ppm", ppm);
        // The red channel alone, as a gray picture.
        std::string pgm = "P5\n" + std::to_string(WIDTH) + " " + std::to_string(HEIGHT) + "\n255\n";
        // Starts at the first pixel by counting back from the end, so the header's length need not
        // be known. Here 285 - 273 = 12, and each step of 3 lands on the next red byte.
        for (size_t at = ppm.size() - 3 * WIDTH * HEIGHT; at < ppm.size(); at += 3)
            pgm += ppm[at];
        put("gray.pgm", pgm);
    }

    // Reads a little-endian field, as BMP stores them: 7C 00 00 00 gives 124. Bytes past the end
    // count as zero, so a truncated file fails the caller's comparison instead of being read out
    // of bounds.
    static uint32_t field32(const std::string &bytes, size_t at)
    {
        uint32_t value = 0;
        for (size_t i = 0; i < 4 && at + i < bytes.size(); i++)
            value |= uint32_t((unsigned char)bytes[at + i]) << (8 * i);
        return value;
    }

    // Makes `name` with `tool` and its shell arguments (run in the test's directory)
    // and returns the header-size field of what it wrote.
    uint32_t make(const std::string &tool, const std::string &arguments, const std::string &name)
    {
        RUN made = run(tool, arguments);
        EXPECT_EQ(made.status, 0) << tool << "\n" << made.err;
        std::string bytes = file(name);
        // 26 is the 14-byte BMP file header plus the smallest info header, 12 bytes.
        EXPECT_GE(bytes.size(), 26u);
        // The size field follows the 14-byte file header. It means something only for a BMP, so
        // the PNG tests ignore the result and use ihdrOf.
        return field32(bytes, 14);
    }

    using LOADER = unsigned short *(const char *, int &, int &, bool);

    // The picture's colours, exactly; the pixels of the colour at
    // `transparentAt` (x, y), when given, as key green; gray when `gray`.
    void expectPicture(const std::string &name, LOADER *load = bmp_load, std::pair<int, int> transparentAt = {-1, -1},
                       bool gray = false)
    {
        int width = 0, height = 0;
        std::string path = (dir / name).string();
        unsigned short *pixels = load(path.c_str(), width, height, false);
        ASSERT_NE(pixels, nullptr) << name;
        // The size must be right before the loop below indexes the pixels. A failed ASSERT leaves
        // only this function; the calling test goes on to its next form.
        ASSERT_EQ(width, WIDTH);
        ASSERT_EQ(height, HEIGHT);
        unsigned char clear[3] = {};
        if (transparentAt.first >= 0)
            colourAt(transparentAt.first, transparentAt.second, clear);
        int transparent = 0;
        for (int y = 0; y < HEIGHT; y++)
            for (int x = 0; x < WIDTH; x++)
            {
                unsigned char rgb[3];
                colourAt(x, y, rgb);
                if (gray)
                    rgb[1] = rgb[2] = rgb[0];
                // Compared by colour and not by position, because the tools' transparency options
                // also select a colour, wherever it occurs.
                bool isClear = transparentAt.first >= 0 && std::equal(rgb, rgb + 3, clear);
                transparent += isClear;
                EXPECT_EQ(pixels[y * WIDTH + x], isClear ? KEY_GREEN : rgbtoshort(rgb[0], rgb[1], rgb[2]))
                    << name << " at " << x << "," << y;
            }
        EXPECT_EQ(transparent > 0, transparentAt.first >= 0) << name;
        delete[] pixels;
    }

    // "DEPTH TYPE INTERLACE" from a PNG's header, to be sure of the form.
    std::string ihdrOf(const std::string &name) const
    {
        // A PNG has an 8-byte signature and 8 bytes of chunk length and type, so the IHDR data
        // starts at 16. After width and height come depth at 24 and colour type at 25; interlacing
        // is at 28. A shorter file gives an empty string, which matches no expected form.
        std::string bytes = file(name);
        if (bytes.size() < 29)
            return "";
        return std::to_string(int(bytes[24])) + " " + std::to_string(int(bytes[25])) + " " +
               std::to_string(int(bytes[28]));
    }

    static bool haveTool(const char *path) { return fs::exists(path); }
};

TEST_F(RealTools, LoadsWhatImageMagickWrites)
{
    if (!haveTool("/usr/bin/convert"))
        GTEST_SKIP() << "ImageMagick is not installed (apt-get install imagemagick)";
    // The header size identifies the BMP version: 124 for V5, 40 for the Windows 3 form, 12 for
    // OS/2 1.x.
    EXPECT_EQ(make("/usr/bin/convert", "picture.ppm -type truecolor im24.bmp", "im24.bmp"), 124u);
    expectPicture("im24.bmp");
    EXPECT_EQ(make("/usr/bin/convert", "picture.ppm -type palette -compress none im8.bmp", "im8.bmp"), 124u);
    expectPicture("im8.bmp");
    EXPECT_EQ(make("/usr/bin/convert", "picture.ppm -type truecolor BMP3:im3.bmp", "im3.bmp"), 40u);
    expectPicture("im3.bmp");

    // ImageMagick compresses a palette picture of this many colours with
    // RLE8 unless told not to, and codes each row with its padding.
    EXPECT_EQ(make("/usr/bin/convert", "picture.ppm -type palette rle.bmp", "rle.bmp"), 124u);
    // Offset 30 is the compression field. Without this check an uncompressed file would pass and
    // the RLE decoder would go untested.
    EXPECT_EQ(field32(file("rle.bmp"), 30), 1u) << "RLE8";
    expectPicture("rle.bmp");
    // BMP2: the OS/2 1.x form.
    EXPECT_EQ(make("/usr/bin/convert", "picture.ppm -type palette BMP2:os2-8.bmp", "os2-8.bmp"), 12u);
    expectPicture("os2-8.bmp");
    EXPECT_EQ(make("/usr/bin/convert", "picture.ppm -type truecolor BMP2:os2-24.bmp", "os2-24.bmp"), 12u);
    expectPicture("os2-24.bmp");
}

TEST_F(RealTools, LoadsWhatNetpbmWrites)
{
    if (!haveTool("/usr/bin/ppmtobmp"))
        GTEST_SKIP() << "netpbm is not installed (apt-get install netpbm)";
    // ppmtobmp writes to standard output, so a shell is needed for the redirection.
    make("sh", "-c '/usr/bin/ppmtobmp -bpp 24 picture.ppm > nb24.bmp'", "nb24.bmp");
    expectPicture("nb24.bmp");
    make("sh", "-c '/usr/bin/ppmtobmp -bpp 8 picture.ppm > nb8.bmp'", "nb8.bmp");
    expectPicture("nb8.bmp");
    EXPECT_EQ(make("sh", "-c '/usr/bin/ppmtobmp -os2 picture.ppm > os2.bmp 2>/dev/null'", "os2.bmp"), 12u);
    expectPicture("os2.bmp");
    EXPECT_EQ(make("sh", "-c '/usr/bin/ppmtobmp -os2 -bpp 24 picture.ppm > os2-24.bmp 2>/dev/null'", "os2-24.bmp"), 12u);
    expectPicture("os2-24.bmp");
}

#ifdef WRIGHTS_PNG
TEST_F(RealTools, LoadsThePngsImageMagickWrites)
{
    if (!haveTool("/usr/bin/convert"))
        GTEST_SKIP() << "ImageMagick is not installed (apt-get install imagemagick)";
    const struct
    {
        const char *options;
        const char *name;
        std::string ihdr;   // bit depth, colour type, interlacing
    } forms[] = {
        {"", "png24:plain.png", "8 2 0"},
        {"", "png8:indexed.png", "8 3 0"},
        {"-depth 16", "png48:deep.png", "16 2 0"},
        {"-interlace PNG", "png24:interlaced.png", "8 2 1"},
        {"-interlace PNG -depth 16", "png48:interlaced-deep.png", "16 2 1"},
    };
    for (const auto &form : forms)
    {
        // The prefix before the colon selects ImageMagick's writer and is not part of the file
        // name: "png24:plain.png" writes plain.png.
        std::string file = std::string(form.name).substr(std::string(form.name).find(':') + 1);
        make("/usr/bin/convert", std::string("picture.ppm ") + form.options + " " + form.name, file);
        EXPECT_EQ(ihdrOf(file), form.ihdr) << file;
        expectPicture(file, png_load);
    }
    // The colour at (1, 0) made transparent, with an alpha channel and
    // with a palette's tRNS.
    const std::pair<const char *, const char *> keyedForms[] = {{"png32:alpha.png", "8 6 0"},
                                                                {"png8:keyed.png", "8 3 0"}};
    for (const auto &[form, ihdr] : keyedForms)
    {
        std::string name = std::string(form).substr(std::string(form).find(':') + 1);
        unsigned char rgb[3];
        colourAt(1, 0, rgb);
        char colour[32];
        snprintf(colour, sizeof colour, "rgb(%d,%d,%d)", rgb[0], rgb[1], rgb[2]);
        // The single quotes keep the shell from interpreting the parentheses in rgb(37,53,20).
        make("/usr/bin/convert", std::string("picture.ppm -transparent '") + colour + "' " + form, name);
        EXPECT_EQ(ihdrOf(name), ihdr) << name;
        // Index 2 is the colour type only while the depth has one digit, as in "8 3 0". A palette
        // picture has no alpha channel, so its transparency has to be in a tRNS chunk.
        if (ihdr[2] == '3')
        {
            EXPECT_NE(file(name).find("tRNS"), std::string::npos) << name;
        }
        expectPicture(name, png_load, {1, 0});
    }
    const std::pair<const char *, const char *> grayForms[] = {
        {"-depth 8 gray.png", "8 0 0"},
        {"-depth 16 -define png:bit-depth=16 gray16.png", "16 0 0"},
        {"-interlace PNG -depth 8 grayi.png", "8 0 1"},
    };
    for (const auto &[form, ihdr] : grayForms)
    {
        // The name is what follows the last space. Searching for a colon, as above, would stop
        // inside "png:bit-depth=16".
        std::string file = std::string(form).substr(std::string(form).rfind(' ') + 1);
        make("/usr/bin/convert", std::string("gray.pgm ") + form, file);
        EXPECT_EQ(ihdrOf(file), ihdr) << file;
        // gray.pgm holds the red channel, so the expected colour is red repeated in all three
        // channels.
        expectPicture(file, png_load, {-1, -1}, true);
    }
}

TEST_F(RealTools, LoadsThePngsNetpbmWrites)
{
    if (!haveTool("/usr/bin/pnmtopng"))
        GTEST_SKIP() << "netpbm is not installed (apt-get install netpbm)";
    make("sh", "-c '/usr/bin/pnmtopng picture.ppm > plain.png'", "plain.png");
    EXPECT_EQ(ihdrOf("plain.png"), "8 3 0");   // a palette, for this few colours
    expectPicture("plain.png", png_load);
    make("sh", "-c '/usr/bin/pnmtopng -interlace picture.ppm > interlaced.png'", "interlaced.png");
    expectPicture("interlaced.png", png_load);
    make("sh", "-c '/usr/bin/pnmtopng gray.pgm > gray.png'", "gray.png");
    EXPECT_EQ(ihdrOf("gray.png"), "8 0 0");
    expectPicture("gray.png", png_load, {-1, -1}, true);
    unsigned char rgb[3];
    colourAt(1, 0, rgb);
    char colour[32];
    // pnmtopng takes the colour in X11 notation, two hex digits a channel: (37, 53, 20) becomes
    // =rgb:25/35/14.
    snprintf(colour, sizeof colour, "=rgb:%02x/%02x/%02x", rgb[0], rgb[1], rgb[2]);
    make("sh", std::string("-c '/usr/bin/pnmtopng -transparent ") + colour + " picture.ppm > keyed.png'", "keyed.png");
    EXPECT_EQ(ihdrOf("keyed.png"), "8 3 0");
    EXPECT_NE(file("keyed.png").find("tRNS"), std::string::npos);
    expectPicture("keyed.png", png_load, {1, 0});
    // Combines interlacing with a transparent colour, so the key has to land on the right pixels
    // after the passes are put back in order.
    make("sh", std::string("-c '/usr/bin/pnmtopng -interlace -transparent ") + colour +
             " picture.ppm > keyed-interlaced.png'",
         "keyed-interlaced.png");
    expectPicture("keyed-interlaced.png", png_load, {1, 0});
}
#endif

}   // namespace
