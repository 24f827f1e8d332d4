// bmp_load on files written by independent tools (ImageMagick, netpbm) in
// their default forms, not by the project's own fixture writer.

#include "bmp.h"
#include "harness.h"

#include <vector>

namespace {

class RealTools : public TempDirTest
{
  protected:
    static constexpr int WIDTH = 13;   // odd, so every row is padded at both depths
    static constexpr int HEIGHT = 7;

    // 40 colours or so, more than a 4-bit palette holds.
    static void colourAt(int x, int y, unsigned char rgb[3])
    {
        rgb[0] = static_cast<unsigned char>((x * 37 + y * 11) % 256);
        rgb[1] = static_cast<unsigned char>((x * 53 + y * 71) % 256);
        rgb[2] = static_cast<unsigned char>((y % 3) * 100 + (x % 2) * 20);
    }

    void SetUp() override
    {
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
    }

    static uint32_t field32(const std::string &bytes, size_t at)
    {
        uint32_t value = 0;
        for (size_t i = 0; i < 4 && at + i < bytes.size(); i++)
            value |= uint32_t((unsigned char)bytes[at + i]) << (8 * i);
        return value;
    }

    // Makes `name` with the shell command `tool` (run in the test's directory)
    // and returns the header-size field of what it wrote.
    uint32_t make(const std::string &tool, const std::string &name)
    {
        RUN made = run(tool);
        EXPECT_EQ(made.status, 0) << tool << "\n" << made.err;
        std::string bytes = file(name);
        EXPECT_GE(bytes.size(), 26u);
        return field32(bytes, 14);
    }

    void expectPicture(const std::string &name)
    {
        int width = 0, height = 0;
        std::string path = (dir / name).string();
        unsigned short *pixels = bmp_load(path.c_str(), width, height, false);
        ASSERT_NE(pixels, nullptr);
        ASSERT_EQ(width, WIDTH);
        ASSERT_EQ(height, HEIGHT);
        for (int y = 0; y < HEIGHT; y++)
            for (int x = 0; x < WIDTH; x++)
            {
                unsigned char rgb[3];
                colourAt(x, y, rgb);
                EXPECT_EQ(pixels[y * WIDTH + x], rgbtoshort(rgb[0], rgb[1], rgb[2])) << x << "," << y;
            }
        delete[] pixels;
    }

    static bool haveTool(const char *path) { return fs::exists(path); }
};

TEST_F(RealTools, LoadsWhatImageMagickWrites)
{
    if (!haveTool("/usr/bin/convert"))
        GTEST_SKIP() << "ImageMagick is not installed (apt-get install imagemagick)";
    EXPECT_EQ(make("/usr/bin/convert picture.ppm -type truecolor im24.bmp", "im24.bmp"), 124u);
    expectPicture("im24.bmp");
    EXPECT_EQ(make("/usr/bin/convert picture.ppm -type palette -compress none im8.bmp", "im8.bmp"), 124u);
    expectPicture("im8.bmp");
    EXPECT_EQ(make("/usr/bin/convert picture.ppm -type truecolor BMP3:im3.bmp", "im3.bmp"), 40u);
    expectPicture("im3.bmp");

    // ImageMagick compresses a palette picture of this many colours with
    // RLE8 unless told not to, and codes each row with its padding.
    EXPECT_EQ(make("/usr/bin/convert picture.ppm -type palette rle.bmp", "rle.bmp"), 124u);
    EXPECT_EQ(field32(file("rle.bmp"), 30), 1u) << "RLE8";
    expectPicture("rle.bmp");
    // BMP2: the OS/2 1.x form.
    EXPECT_EQ(make("/usr/bin/convert picture.ppm -type palette BMP2:os2-8.bmp", "os2-8.bmp"), 12u);
    expectPicture("os2-8.bmp");
    EXPECT_EQ(make("/usr/bin/convert picture.ppm -type truecolor BMP2:os2-24.bmp", "os2-24.bmp"), 12u);
    expectPicture("os2-24.bmp");
}

TEST_F(RealTools, LoadsWhatNetpbmWrites)
{
    if (!haveTool("/usr/bin/ppmtobmp"))
        GTEST_SKIP() << "netpbm is not installed (apt-get install netpbm)";
    make("sh -c '/usr/bin/ppmtobmp -bpp 24 picture.ppm > nb24.bmp'", "nb24.bmp");
    expectPicture("nb24.bmp");
    make("sh -c '/usr/bin/ppmtobmp -bpp 8 picture.ppm > nb8.bmp'", "nb8.bmp");
    expectPicture("nb8.bmp");
    EXPECT_EQ(make("sh -c '/usr/bin/ppmtobmp -os2 picture.ppm > os2.bmp 2>/dev/null'", "os2.bmp"), 12u);
    expectPicture("os2.bmp");
    EXPECT_EQ(make("sh -c '/usr/bin/ppmtobmp -os2 -bpp 24 picture.ppm > os2-24.bmp 2>/dev/null'", "os2-24.bmp"), 12u);
    expectPicture("os2-24.bmp");
}

}   // namespace
