// Unit tests of sheetwright's pieces: rgbtoshort, bmp_load, saveToC, the
// palette builder and the tile slicers.

#include "bitmap.h"
#include "bmp.h"
#include "carray.h"
#include "palette.h"
#include "tiles.h"
#include "tileset.h"
#include "harness.h"
#include "replace.h"

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Red goes to bits 0 to 4, green to bits 5 to 9 and blue to bits 10 to 14. So 200, 100, 50 keep
// 25, 12 and 6, and 25 + (12 << 5) + (6 << 10) is 0x1999, while 7 has none of its top five bits
// set and packs to 0.
TEST(Rgbtoshort, KeepsTheTopFiveBitsOfEachChannel)
{
    struct
    {
        unsigned char r, g, b;
        unsigned short packed;
    } cases[] = {{255, 0, 0, 0x001f}, {0, 255, 0, 0x03e0},   {0, 0, 255, 0x7c00},
                 {255, 255, 255, 0x7fff}, {200, 100, 50, 0x1999}, {7, 7, 7, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(rgbtoshort(c.r, c.g, c.b), c.packed) << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

// Each picture goes through a real file: load() writes the bytes into the test's own directory,
// calls bmp_load on the path and keeps the size, the pixels and the printed text for the test to
// compare. expectRefused() builds on load() for the files that must fail.
class BmpLoad : public TempDirTest
{
  protected:
    // No picture has these sides, so a call that fails and still writes to them shows, as
    // TellsAMissingFileOnlyWhenNotQuiet checks at its end.
    int width = -7;
    int height = -9;
    // What the last load() printed; each load replaces it.
    std::string printed;

    // Loads `bytes` from a file; the result owns the pixels, or is empty.
    std::vector<unsigned short> load(const std::string &bytes, bool *refused = nullptr)
    {
        put("image.bmp", bytes);
        unsigned short *pixels = nullptr;
        std::string path = (dir / "image.bmp").string();
        printed = printedBy([&] { pixels = bmp_load(path.c_str(), width, height, false); });
        // A refused file and a picture with a zero side both come back as an empty vector. Only
        // the null pointer tells them apart, so a test that cares must ask for this flag.
        if (refused)
            *refused = pixels == nullptr;
        std::vector<unsigned short> result;
        // The copy needs both sides as bmp_load set them. Multiplying in size_t keeps the count
        // from overflowing int.
        if (pixels)
            result.assign(pixels, pixels + size_t(width) * height);
        // bmp_load hands over an array that its caller must free. After a refusal the pointer is
        // null, which delete[] accepts.
        delete[] pixels;
        return result;
    }
    std::string path() const { return (dir / "image.bmp").string(); }

    // The file is refused with `message` (%s standing for its name), and
    // width and height keep their old values.
    void expectRefused(const char *what, const std::string &bytes, std::string message)
    {
        SCOPED_TRACE(what);
        // Set afresh before each load, since an earlier successful one in the same test leaves its
        // own sides here.
        width = 123;
        height = 456;
        bool refused = false;
        load(bytes, &refused);
        EXPECT_TRUE(refused);
        // Only the first %s is replaced, and the rest of the message must match to the last line
        // feed. `message` is the function's own copy, so the table it came from stays as it was.
        size_t at = message.find("%s");
        if (at != std::string::npos)
            message.replace(at, 2, path());
        EXPECT_EQ(printed, message);
        EXPECT_EQ(width, 123);
        EXPECT_EQ(height, 456);
    }
};

TEST_F(BmpLoad, ReadsTheSmallestExampleBottomUp)
{
    // The lengths are given because a string built from a bare literal would stop at its first
    // zero byte. The parts add up to 2 + 8 + 4 + 16 + 24 = 54 bytes, which is 0x36, the pixel
    // offset stored in the third. The file size field is left 0, so loading must not depend on it.
    const std::string header = std::string("BM") + std::string(8, '\0') + std::string("\x36\0\0\0", 4) +
                               std::string("\x28\0\0\0\2\0\0\0\2\0\0\0\1\0\x18\0", 16) + std::string(24, '\0');
    // Bytes stand blue, green, red, and the bottom row comes first: red and green, then blue and
    // white. Two pixels take 6 bytes, so each row ends in 2 bytes of padding. The result starts
    // with the top row, hence blue (0x7c00) first.
    const std::string rows = std::string("\x00\x00\xFF\x00\xFF\x00\0\0", 8) + std::string("\xFF\x00\x00\xFF\xFF\xFF\0\0", 8);
    EXPECT_EQ(load(header + rows), (std::vector<unsigned short>{0x7c00, 0x7fff, 0x001f, 0x03e0}));
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(printed, "");
}

TEST_F(BmpLoad, ConvertsBothDepthsThroughRgbtoshort)
{
    // 0xC86432 is 200, 100, 50, the same colour as in the Rgbtoshort test, so both depths must
    // give 0x1999. The 8-bit picture puts it at index 1, so reading entry 0 by mistake would give
    // 0.
    Bitmap b24 = picture24(1, 1, [](int, int) { return 0xC86432u; });
    EXPECT_EQ(load(b24.bytes()), std::vector<unsigned short>{0x1999});
    Bitmap b8;
    b8.width = b8.height = 1;
    b8.bits = 8;
    b8.table = {0, 0xC86432};
    b8.coloursUsed = 2;
    b8.pixels = {1};
    EXPECT_EQ(load(b8.bytes()), std::vector<unsigned short>{0x1999});
}

TEST_F(BmpLoad, SkipsTheRowPaddingAtBothDepths)
{
    // Between them the widths need every amount of padding from 0 to 3 bytes at both depths. At 8
    // bits, widths 1 to 5 need 3, 2, 1, 0 and 3; at 24 bits they need 1, 2, 3, 0 and 1. Three rows
    // make a wrong stride show in the rows after the first.
    for (int bits : {8, 24})
        for (int w : {1, 2, 3, 4, 5})
        {
            SCOPED_TRACE(std::to_string(bits) + " bits, width " + std::to_string(w));
            Bitmap b;
            b.width = w;
            b.height = 3;
            b.bits = bits;
            std::vector<unsigned short> expected;
            for (int i = 0; i < w * 3; i++)
            {
                // At most 15 pixels, so i * 16 stays within a byte (224 at i = 14). Red is i * 8,
                // which packs to i itself, so no two pixels share a packed colour and a shifted
                // one is caught.
                uint32_t colour = uint32_t(i * 8) << 16 | uint32_t(255 - i * 8) << 8 | uint32_t(i * 16);
                if (bits == 8)
                {
                    // Each pixel gets a table entry of its own, so the index pushed next to it is
                    // also its place in the table.
                    b.table.push_back(colour);
                    b.pixels.push_back(i);
                }
                else
                    b.pixels.push_back(colour);
                expected.push_back(rgbtoshort(colour >> 16, colour >> 8 & 255, colour & 255));
            }
            // At 24 bits the table is empty and this is 0.
            b.coloursUsed = uint32_t(b.table.size());
            EXPECT_EQ(load(b.bytes()), expected);
        }
}

// A 4 x 1 8-bit image of the indices 0, 1, 2 and 255, whose table entry i
// holds i in its blue channel.
Bitmap indexed(uint32_t coloursUsed, size_t tableEntries)
{
    Bitmap b;
    b.bits = 8;
    b.width = 4;
    b.height = 1;
    b.coloursUsed = coloursUsed;
    // Index 255 gives 0x7F8: blue 0xF8 packs to 31, and the 7 that spills into green is below its
    // top five bits and packs to 0. So the packed colour is still the index's low five bits in the
    // blue place.
    for (size_t i = 0; i < tableEntries; i++)
        b.table.push_back(uint32_t(i) << 3);   // blue: index i in the packed colour's blue bits
    b.pixels = {0, 1, 2, 255};
    return b;
}

TEST_F(BmpLoad, ReadsAsManyColourTableEntriesAsTheFileSays)
{
    // The packed colour that indexed() gives an index: 1 becomes 0x0400 and 255 becomes 31 << 10,
    // or 0x7c00.
    auto blue = [](unsigned i) { return static_cast<unsigned short>((i & 31) << 10); };
    // 0 means all 256; the pixels begin at byte 1078.
    Bitmap all = indexed(0, 256);
    // 14 bytes of file header, 40 of picture header and 256 entries of 4 bytes make 1078; the one
    // row of four indices needs no padding.
    EXPECT_EQ(all.bytes().size(), 1078u + 4);
    EXPECT_EQ(load(all.bytes()), (std::vector<unsigned short>{blue(0), blue(1), blue(2), blue(255)}));
    // Two entries: the pixels begin at byte 62 and indices past the table are black.
    Bitmap two = indexed(2, 2);
    // With no offset in the file, the place of the pixels has to be worked out from the table: 14
    // + 40 + 2 * 4 = 62. Counting 256 entries here would look for them far past the end.
    two.offset = 0;
    EXPECT_EQ(load(two.bytes()), (std::vector<unsigned short>{blue(0), blue(1), 0, 0}));
    // More than 256: the first 256 are read, the pixels start at the offset.
    Bitmap many = indexed(300, 300);
    // The pixels stand at 14 + 40 + 300 * 4 = 1254. Taking them to follow the 256 entries that are
    // kept would read the rest of the table as pixels.
    EXPECT_EQ(load(many.bytes()), (std::vector<unsigned short>{blue(0), blue(1), blue(2), blue(255)}));
    // A count of 2^32 - 1 reads the 256 entries there are.
    EXPECT_EQ(load(indexed(0xFFFFFFFF, 256).bytes()), load(all.bytes()));
    // No table at 24 bits, whatever the count says.
    Bitmap b24 = picture24(1, 1, [](int, int) { return 0xFFFFFFu; });
    // The count is 16 but no table is written, so skipping 64 bytes for one would run past this
    // small file.
    b24.coloursUsed = 16;
    EXPECT_EQ(load(b24.bytes()), std::vector<unsigned short>{0x7fff});
}

TEST_F(BmpLoad, FindsThePixelsBehindLargerHeadersAndGaps)
{
    auto colour = [](int x, int y) { return uint32_t(x * 40) << 16 | uint32_t(y * 60) << 8 | 0x80; };
    Bitmap reference = picture24(5, 3, colour);
    std::vector<unsigned short> expected = load(reference.bytes());
    // Stops the test if the reference was refused; otherwise the comparisons below could match one
    // empty result with another.
    ASSERT_EQ(expected.size(), 15u);
    // Bitmap fills the part of a header past its 40 known bytes with zeros and the gap with 0x55,
    // so pixels read from too early a place come out different. The offset stored in the file
    // accounts for both.
    for (uint32_t headerSize : {40u, 52u, 56u, 64u, 108u, 124u})
        for (size_t gap : {size_t(0), size_t(6)})
        {
            SCOPED_TRACE("header " + std::to_string(headerSize) + ", gap " + std::to_string(gap));
            Bitmap b = reference;
            b.headerSize = headerSize;
            b.gap = gap;
            EXPECT_EQ(load(b.bytes()), expected);
        }
    Bitmap careless = reference;
    careless.headerSize = 124;
    // The larger header must then be counted in full: the pixels stand at 14 + 124 = 138, not at
    // 54.
    careless.offset = 0;   // no offset: the pixels follow the header
    EXPECT_EQ(load(careless.bytes()), expected);

    // Here the table has to be found behind the larger header, at byte 138, and the pixels behind
    // table and gap, at 138 + 16 + 10 = 164. Index 255 lies past the four entries in both pictures
    // and is black in both.
    Bitmap indexedLarge = indexed(4, 4);
    indexedLarge.headerSize = 124;
    indexedLarge.gap = 10;
    Bitmap indexedPlain = indexed(4, 4);
    EXPECT_EQ(load(indexedLarge.bytes()), load(indexedPlain.bytes()));
}

TEST_F(BmpLoad, ReadsTopDownRowsInFileOrder)
{
    auto colour = [](int x, int y) { return uint32_t(x * 50) << 16 | uint32_t(y * 80); };
    Bitmap bottomUp = picture24(3, 4, colour);
    Bitmap topDown = bottomUp;
    // bytes() then stores the height as -4 and writes the top row first, so the same picture must
    // come back, with the height given as a positive 4.
    topDown.topDown = true;
    std::vector<unsigned short> expected = load(bottomUp.bytes());
    EXPECT_EQ(load(topDown.bytes()), expected);
    EXPECT_EQ(height, 4);
    // Pixel (0, 1) has the colour 80, all blue, and a row has 3 pixels. This pins the order
    // itself, which comparing the two loads alone would not.
    EXPECT_EQ(expected[3], rgbtoshort(0, 0, 80)) << "picture row 1 starts at element 3";
}

TEST_F(BmpLoad, GivesAnEmptyImageForAZeroSide)
{
    // The last: rows of 2.4 GB, but none of them, in a 54-byte file.
    for (auto size : {std::pair<int, int>{0, 5}, {5, 0}, {0x31000303, 0}})
    {
        // 0x31000303 pixels of 3 bytes come to 2,466,253,065 bytes a row, more than a signed
        // 32-bit number holds. With no rows, neither the picture nor the file needs that memory.
        Bitmap b = picture24(size.first, size.second, [](int, int) { return 0u; });
        // Starts as true so that the check fails unless load() has really set it to false.
        bool refused = true;
        EXPECT_TRUE(load(b.bytes(), &refused).empty());
        EXPECT_FALSE(refused);
        EXPECT_EQ(width, size.first);
        EXPECT_EQ(height, size.second);
    }
}

// A file to be refused: the label for the trace, its bytes and the message it must bring.
struct Refusal
{
    const char *what;
    std::string bytes;
    std::string message;   // with %s for the file name
};

// Overwrites `size` bytes at `at` with the value, lowest byte first, and leaves the length as it
// was. withField(good, 28, 32, 2) puts 20 00 (hex) over the depth. With a 40-byte header the
// fields used are 14 header size, 18 width, 22 height, 28 depth, 30 compression and 46 colours
// used. `bytes` is a copy, so calls can be nested.
std::string withField(std::string bytes, size_t at, uint32_t value, int size = 4)
{
    std::string field;
    for (int i = 0; i < size; i++)
        field += char(value >> (8 * i) & 0xFF);
    return bytes.replace(at, size, field);
}

TEST_F(BmpLoad, RefusesFilesItCannotReadWithTheirReason)
{
    // 102 bytes: 54 of headers and four rows of 12 bytes without padding. So cutting 5 bytes off
    // the end loses real pixels, and cutting at 53 leaves the headers one byte short.
    const std::string good = picture24(4, 4, [](int x, int y) { return uint32_t(x * y * 16); }).bytes();
    const std::string good8 = indexed(4, 4).bytes();
    // Each case departs from a file that loads, so the reason printed belongs to the field changed
    // or the cut made. The sizes 11, 13 and 15 stand around the accepted 12 and 16. The depth
    // 0xFFF0 is told as -16 because the field is read as signed. 2^31 - 1 squared must be refused
    // for its size before the missing bytes are noticed.
    const Refusal cases[] = {
        {"empty", "", "%s does not look like a bitmap!\n"},
        {"B and another byte", "BX" + good.substr(2), "%s does not look like a bitmap!\n"},
        {"another byte and M", "XM" + good.substr(2), "%s does not look like a bitmap!\n"},
        {"a header cut short", good.substr(0, 53), "%s is truncated.\n"},
        {"32 bits, told what to do", withField(good, 28, 32, 2),
         "%s: Cannot support 32 bit bmp.\nOnly 24 or 8 bit supported.\n  Save it as a PNG to keep its transparency, or as a 24-bit BMP with key green (0, 255, 0) where it is transparent.\n"},
        {"4 bits", withField(good, 28, 4, 2), "%s: Cannot support 4 bit bmp.\nOnly 24 or 8 bit supported.\n"},
        {"a negative depth", withField(good, 28, 0xFFF0, 2), "%s: Cannot support -16 bit bmp.\nOnly 24 or 8 bit supported.\n"},
        {"a header size of 0", withField(good, 14, 0), "%s has an unsupported BMP header.\n"},
        {"a header size of 11", withField(good, 14, 11), "%s has an unsupported BMP header.\n"},
        {"a header size of 13", withField(good, 14, 13), "%s has an unsupported BMP header.\n"},
        {"a header size of 15", withField(good, 14, 15), "%s has an unsupported BMP header.\n"},
        {"a header size cut short", good.substr(0, 17), "%s is truncated.\n"},
        {"RLE8 at 24 bits", withField(good, 30, 1), "%s is compressed, only uncompressed or RLE8 bmp supported.\n"},
        {"RLE4", withField(good8, 30, 2), "%s is compressed, only uncompressed or RLE8 bmp supported.\n"},
        {"bit fields", withField(good, 30, 3), "%s is compressed, only uncompressed or RLE8 bmp supported.\n"},
        {"PNG inside", withField(good, 30, 5), "%s is compressed, only uncompressed or RLE8 bmp supported.\n"},
        {"a negative width", withField(good, 18, uint32_t(-4)), "%s has an unsupported size.\n"},
        {"the most negative height", withField(good, 22, 0x80000000u), "%s has an unsupported size.\n"},
        {"2^31-1 square in 60 bytes",
         withField(withField(good, 18, 0x7FFFFFFF), 22, 0x7FFFFFFF).substr(0, 60), "%s has an unsupported size.\n"},
        {"a huge image in a small file", withField(good, 22, 1 << 20), "%s is truncated.\n"},
        {"a colour table cut short", good8.substr(0, 54 + 4 * 3), "%s is truncated.\n"},
        {"the pixels cut short", good.substr(0, good.size() - 5), "%s is truncated.\n"},
        {"colours used of 2^32-1 with a short table", withField(good8, 46, 0xFFFFFFFF), "%s is truncated.\n"},
        {"a header size past the file", withField(good, 14, 0xFFFFFFF0), "%s is truncated.\n"},
    };
    for (const Refusal &c : cases)
        expectRefused(c.what, c.bytes, c.message);
}

TEST_F(BmpLoad, AcceptsAFileWithoutThePaddingAfterItsLastRow)
{
    // Each row is 3 bytes of colour and 1 of padding, and the last row in the file is the top one.
    // Dropping the final byte loses padding alone, so both pixels must still be read: red on top,
    // blue below.
    Bitmap b = picture24(1, 2, [](int, int y) { return y ? 0xFFu : 0xFF0000u; });
    std::string bytes = b.bytes();
    EXPECT_EQ(load(bytes.substr(0, bytes.size() - 1)), (std::vector<unsigned short>{0x001f, 0x7c00}));
}

TEST_F(BmpLoad, ReadsOs2Headers)
{
    auto colour = [](int x, int y) { return uint32_t(x * 40) << 16 | uint32_t(y * 60) << 8 | 0x80; };
    Bitmap reference = picture24(5, 3, colour);
    const std::vector<unsigned short> expected24 = load(reference.bytes());

    // OS/2 1.x: 16-bit sides, 3-byte table entries, no colour count.
    Bitmap os2 = reference;
    // With a header size of 12, bytes() writes the sides in 16 bits each, and the pixels begin at
    // 14 + 12 = 26.
    os2.headerSize = 12;
    EXPECT_EQ(load(os2.bytes()), expected24);
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 3);
    // This header has no colour count, so the number of entries comes from the room before the
    // pixels: (794 - 26) / 3 = 256.
    Bitmap os2Full = indexed(0, 256);
    os2Full.headerSize = 12;
    EXPECT_EQ(load(os2Full.bytes()), load(indexed(0, 256).bytes())) << "256 entries when the offset allows";
    // Three entries, the last of them used by a pixel; index 255 lies past
    // the table.
    Bitmap os2Short = indexed(0, 3);
    os2Short.headerSize = 12;
    EXPECT_EQ(load(os2Short.bytes()), (std::vector<unsigned short>{0, 1 << 10, 2 << 10, 0}))
        << "as many entries as fit before the pixel offset";
    Bitmap os2Careless = indexed(0, 256);
    os2Careless.headerSize = 12;
    // Without an offset there is no room to measure, so the table is taken to be full.
    os2Careless.offset = 0;
    EXPECT_EQ(load(os2Careless.bytes()), load(indexed(0, 256).bytes())) << "an offset of 0: 256 entries";

    // OS/2 2.x headers cut short: the fields they lack read 0.
    for (uint32_t headerSize : {16u, 20u, 36u, 39u})
    {
        SCOPED_TRACE("header " + std::to_string(headerSize));
        Bitmap b = reference;
        b.headerSize = headerSize;
        EXPECT_EQ(load(b.bytes()), expected24);
    }
    Bitmap shortIndexed = indexed(4, 256);
    // The 4 given as the colour count is cut away with the rest of the header. If it were still
    // used, index 255 would come out black and the comparison would fail.
    shortIndexed.headerSize = 16;   // no colour count: 256 entries
    EXPECT_EQ(load(shortIndexed.bytes()), load(indexed(0, 256).bytes()));

    // Each header is cut one byte short: 25 of 14 + 12 bytes, and 33 of 14 + 20. The last case
    // keeps 100 of the 256 entries its pixel offset promises.
    const Refusal refusals[] = {
        {"OS/2 1.x cut inside its header", os2.bytes().substr(0, 25), "%s is truncated.\n"},
        {"OS/2 2.x cut inside its header", withField(reference.bytes(), 14, 20).substr(0, 33), "%s is truncated.\n"},
        {"OS/2 1.x at 32 bits", withField(os2.bytes(), 24, 32, 2),
         "%s: Cannot support 32 bit bmp.\nOnly 24 or 8 bit supported.\n  Save it as a PNG to keep its transparency, or as a 24-bit BMP with key green (0, 255, 0) where it is transparent.\n"},
        {"OS/2 1.x table cut short", os2Full.bytes().substr(0, 26 + 3 * 100), "%s is truncated.\n"},
    };
    for (const Refusal &c : refusals)
        expectRefused(c.what, c.bytes, c.message);
}

// A 5 x 3 RLE8 picture whose table entry i packs to i + 1, so a pixel the
// data never sets (packed 0) stands apart from index 0.
Bitmap rle8(const std::string &stream, int coloursUsed = 8)
{
    Bitmap b;
    b.bits = 8;
    b.width = 5;
    b.height = 3;
    // 1 is the compression value for RLE8, the one compressed form that is accepted.
    b.compression = 1;
    b.coloursUsed = uint32_t(coloursUsed);
    for (int i = 0; i < coloursUsed; i++)
        b.table.push_back(uint32_t(i + 1) << 19);   // red's top five bits: i + 1
    // Written after the table as it stands. bytes() makes no rows then, so `pixels` may stay
    // empty.
    b.encoded = stream;
    return b;
}

TEST_F(BmpLoad, DecodesRle8)
{
    using bytes = std::string;
    // A pair is a count and an index; after a 0 byte, 0 ends the line, 1 ends the bitmap, 2 moves
    // by the next two bytes and 3 or more starts a literal of that many indices, padded to an even
    // length. In the move case, 2 1 paints x = 0 and 1, then 0 2 1 1 goes to x = 3 one row up,
    // where 1 2 paints packed colour 3. Rows of 5 are padded to 8, so a run of 8 is taken and its
    // last 3 pixels dropped.
    const struct
    {
        const char *what;
        Bitmap file;
        // Rows in the data go bottom up, so the first line decoded is the last five values here.
        std::vector<unsigned short> expected;   // top row first
    } cases[] = {
        {"runs and line ends", rle8(bytes("\5\1\0\0\3\2\0\0\5\3\0\1", 12)),
         {4, 4, 4, 4, 4, 3, 3, 3, 0, 0, 2, 2, 2, 2, 2}},
        {"a move right and up", rle8(bytes("\2\1\0\2\1\1\1\2\0\1", 10)),
         {0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 2, 0, 0, 0}},
        {"a move to the end of a row", rle8(bytes("\0\2\5\0\0\0\5\1\0\1", 10)),
         {0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0}},
        {"an odd literal and its pad byte", rle8(bytes("\0\3\1\2\3\0\0\0\1\4\0\1", 12)),
         {0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 2, 3, 4, 0, 0}},
        {"an even literal", rle8(bytes("\0\4\1\2\3\4\0\1", 8)), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 4, 5, 0}},
        {"the bitmap ends early", rle8(bytes("\5\1\0\1", 4)), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2}},
        {"no end of bitmap after the last line end", rle8(bytes("\5\1\0\0\5\1\0\0\5\1\0\0", 12)),
         {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
        {"rows coded with their padding", rle8(bytes("\x08\1\0\0\0\x08\1\2\3\4\5\6\7\0\0\1", 16)),
         {0, 0, 0, 0, 0, 2, 3, 4, 5, 6, 2, 2, 2, 2, 2}},
        {"an index past the colour table", rle8(bytes("\2\1\3\6\0\1", 6), 2), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0, 0, 0}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Set to true first, so that each case proves on its own that its file was accepted.
        bool refused = true;
        EXPECT_EQ(load(c.file.bytes(), &refused), c.expected);
        EXPECT_FALSE(refused);
        EXPECT_EQ(printed, "");
        EXPECT_EQ(width, 5);
        EXPECT_EQ(height, 3);
    }
}

TEST_F(BmpLoad, RefusesCorruptOrTruncatedRle8)
{
    using bytes = std::string;
    const std::string corrupt = "%s has corrupt compressed data.\n";
    const std::string truncated = "%s is truncated.\n";
    // A compressed picture has no top-down form, so a negative height is refused although the data
    // itself decodes.
    Bitmap topDown = rle8(bytes("\5\1\0\1", 4));
    topDown.topDown = true;
    // A row may run to its padded width of 8 and no further: a run of 9 is corrupt, and so is 5
    // followed by 4. Data that stops early is truncated instead. One finished row out of three is
    // not enough, while DecodesRle8 accepts data without an end mark once all three lines have
    // ended.
    const Refusal cases[] = {
        {"a run past the row's padding", rle8(bytes("\x09\1\0\1", 4)).bytes(), corrupt},
        {"a run that passes the end of the row after others", rle8(bytes("\5\1\4\1\0\1", 6)).bytes(), corrupt},
        {"a literal past the row's padding", rle8(bytes("\0\x09\1\1\1\1\1\1\1\1\1\0\0\1", 14)).bytes(), corrupt},
        {"a run above the last row", rle8(bytes("\0\0\0\0\0\0\1\1\0\1", 10)).bytes(), corrupt},
        {"a literal above the last row", rle8(bytes("\0\0\0\0\0\0\0\3\1\1\1\0\0\1", 14)).bytes(), corrupt},
        {"a move past the end of the row", rle8(bytes("\0\2\x09\0\0\1", 6)).bytes(), corrupt},
        {"a move out of the picture", rle8(bytes("\0\2\0\3\0\1", 6)).bytes(), corrupt},
        {"a negative height", topDown.bytes(), corrupt},
        {"no data at all", rle8("").bytes(), truncated},
        {"data that ends with rows unfinished", rle8(bytes("\5\1\0\0", 4)).bytes(), truncated},
        {"a literal cut short", rle8(bytes("\0\5\1\2", 4)).bytes(), truncated},
        {"a move cut short", rle8(bytes("\0\2\1", 3)).bytes(), truncated},
        {"a literal that ends the file without its pad byte", rle8(bytes("\5\1\0\0\5\1\0\0\0\3\1\1\1", 13)).bytes(),
         truncated},
        {"a colour table cut short", rle8(bytes("\5\1\0\1", 4)).bytes().substr(0, 54 + 4 * 5), truncated},
    };
    for (const Refusal &c : cases)
        expectRefused(c.what, c.bytes, c.message);
}

TEST_F(BmpLoad, ReadsALargePictureInBandsAlike)
{
    // Over 4 MB of rows: read in bands side by side, each through a file of
    // its own.
    auto colour = [](int x, int y) { return uint32_t(x * 7 % 256) << 16 | uint32_t(y % 256) << 8 | uint32_t(x + y) % 256; };
    // 1000 pixels of 3 bytes need no padding, so the rows take 1000 * 1500 * 3 = 4,500,000 bytes,
    // over the 4,194,304 of 4 MB.
    Bitmap bottomUp = picture24(1000, 1500, colour);
    Bitmap topDown = bottomUp;
    topDown.topDown = true;
    // Worked out from the formula and not from another load, so an error shared by both row orders
    // still shows.
    std::vector<unsigned short> expected;
    for (int y = 0; y < 1500; y++)
        for (int x = 0; x < 1000; x++)
        {
            uint32_t rgb = colour(x, y);
            expected.push_back(rgbtoshort(rgb >> 16, rgb >> 8 & 255, rgb & 255));
        }
    for (const Bitmap *b : {&bottomUp, &topDown})
    {
        SCOPED_TRACE(b->topDown ? "top-down" : "bottom-up");
        std::string bytes = b->bytes();
        // Guards the test itself: if the picture were made smaller, it would no longer reach the
        // size it is meant to cover.
        ASSERT_GT(bytes.size(), size_t(4) << 20);
        EXPECT_TRUE(load(bytes) == expected);
        // The cut falls in the last row of the file, so one short band must refuse the whole
        // picture and leave the sides as they were.
        expectRefused("cut short", bytes.substr(0, bytes.size() - 1000), "%s is truncated.\n");
    }
}

TEST_F(BmpLoad, TellsAMissingFileOnlyWhenNotQuiet)
{
    std::string missing = (dir / "missing.bmp").string();
    // The same missing file is asked for twice: with the last argument true nothing is printed,
    // with false the reason is. The result is null both times.
    EXPECT_EQ(printedBy([&] { EXPECT_EQ(bmp_load(missing.c_str(), width, height, true), nullptr); }), "");
    EXPECT_EQ(printedBy([&] { EXPECT_EQ(bmp_load(missing.c_str(), width, height, false), nullptr); }),
              "Failure to open " + missing + "\n");
    // A directory is told in the same words as a missing file.
    std::string directory = dir.string();
    EXPECT_EQ(printedBy([&] { EXPECT_EQ(bmp_load(directory.c_str(), width, height, false), nullptr); }),
              "Failure to open " + directory + "\n");
    EXPECT_EQ(width, -7);
    EXPECT_EQ(height, -9);
}

// The type of the data chooses the form written: bytes() hands saveToC unsigned chars and shorts()
// unsigned shorts. Both check that nothing was printed and return the text of out.c, which each
// call writes anew.
class SaveToC : public TempDirTest
{
  protected:
    // The values count up from `from` and wrap at 256, so bytes(17, 240) ends in 0x00.
    std::string bytes(int count, int from = 0)
    {
        std::vector<unsigned char> data;
        for (int i = 0; i < count; i++)
            data.push_back(static_cast<unsigned char>(from + i));
        std::string out = (dir / "out.c").string();
        EXPECT_EQ(printedBy([&] { saveToC(out.c_str(), "demo", data.data(), count); }), "");
        return file("out.c");
    }
    std::string shorts(const std::vector<unsigned short> &data)
    {
        std::string out = (dir / "out.c").string();
        EXPECT_EQ(printedBy([&] { saveToC(out.c_str(), "demo", data.data(), int(data.size())); }), "");
        return file("out.c");
    }
};

TEST_F(SaveToC, WritesTheWorkedExamples)
{
    // Bytes stand 16 to a line with bare commas, shorts 8 to a line with a comma and a space. A
    // short line that another follows therefore ends in a space, which the expected text must
    // keep.
    EXPECT_EQ(bytes(20), "const unsigned char demo[20] = {\n"
                         "0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0a,0x0b,0x0c,0x0d,0x0e,0x0f,\n"
                         "0x10,0x11,0x12,0x13\n"
                         "};\n");
    EXPECT_EQ(shorts({0x0000, 0x001f, 0x03e0, 0x7c00, 0x7fff, 0x1999, 0x0421, 0x0001, 0x0002, 0x0003}),
              "const unsigned short demo[10] = {\n"
              "0x0000, 0x001f, 0x03e0, 0x7c00, 0x7fff, 0x1999, 0x0421, 0x0001, \n"
              "0x0002, 0x0003\n"
              "};\n");
}

TEST_F(SaveToC, BreaksLinesAtEveryCount)
{
    EXPECT_EQ(bytes(0), "const unsigned char demo[0] = {\n};\n");
    EXPECT_EQ(bytes(1, 255), "const unsigned char demo[1] = {\n0xff\n};\n");
    std::string sixteen = "0xf0,0xf1,0xf2,0xf3,0xf4,0xf5,0xf6,0xf7,0xf8,0xf9,0xfa,0xfb,0xfc,0xfd,0xfe,0xff";
    // A full last line has no comma after it: the comma and the line break are written only when
    // another value follows, as the 17 bytes below show.
    EXPECT_EQ(bytes(16, 240), "const unsigned char demo[16] = {\n" + sixteen + "\n};\n");
    EXPECT_EQ(bytes(17, 240), "const unsigned char demo[17] = {\n" + sixteen + ",\n0x00\n};\n");
    EXPECT_EQ(shorts(std::vector<unsigned short>(8, 0xffff)),
              "const unsigned short demo[8] = {\n"
              "0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff\n};\n");

    std::string palette = shorts(std::vector<unsigned short>(256, 0x1234));
    std::string line = "0x1234, 0x1234, 0x1234, 0x1234, 0x1234, 0x1234, 0x1234, 0x1234";
    std::string expected = "const unsigned short demo[256] = {\n";
    // 256 values at 8 to a line make 32 lines: 31 that end in a comma, a space and a line feed,
    // and a last one without them.
    for (int i = 0; i < 31; i++)
        expected += line + ", \n";
    expected += line + "\n};\n";
    EXPECT_EQ(palette, expected);
}

TEST_F(SaveToC, ReplacesAnExistingFileAndTreatsANegativeCountAsNone)
{
    // Far longer than the new text, so anything left of the old file would show at the end.
    put("out.c", std::string(5000, 'x'));
    EXPECT_EQ(bytes(1), "const unsigned char demo[1] = {\n0x00\n};\n");
    unsigned char one = 1;
    std::string out = (dir / "out.c").string();
    saveToC(out.c_str(), "demo", &one, -3);
    EXPECT_EQ(file("out.c"), "const unsigned char demo[0] = {\n};\n");
}

// The fast form: the head and closing lines of the classic one, a comment,
// then every byte as a three-digit octal escape, 64 to a literal (so
// that a digit after an escape can never join it); no bytes, no literal.
TEST_F(SaveToC, WritesTheBytesAsStringLiteralsOnRequest)
{
    const std::string comment =
        "/* The bytes as string literals, which compilers read far faster than a\n"
        "   list of numbers.  C lets a literal fill its array exactly, with no room\n"
        "   for a terminating NUL, so the array holds these bytes and no more;\n"
        "   C++ does not, so compile this file as C. */\n";
    // A null result from writeArray means success. The file is not in place yet then:
    // replace_commit has to follow before out.c can be read, and `out` has to live until it has.
    auto strings = [&](const std::vector<unsigned char> &data) {
        REPLACEMENT out;
        const std::string path = (dir / "out.c").string();
        EXPECT_EQ(writeArray(out, path.c_str(), "demo", data.data(), int(data.size()), true), nullptr);
        EXPECT_TRUE(replace_commit(out));
        return file("out.c");
    };
    // The values sit where octal gains a digit: 8 is \010, 63 is \077, 64 is \100 and 255 is \377.
    // Each must still have three digits.
    EXPECT_EQ(strings({0, 8, 9, 63, 64, 255}),
              "const unsigned char demo[6] = {\n" + comment + "\"\\000\\010\\011\\077\\100\\377\"\n};\n");
    // Without bytes the comment is left out as well, and the text equals that of the list form.
    EXPECT_EQ(strings({}), "const unsigned char demo[0] = {\n};\n");
    // The four characters of the escape, repeated 64 times, as they stand in the written file.
    std::string sixtyfour;
    for (int i = 0; i < 64; i++)
        sixtyfour += "\\001";
    // 64 fills one literal, 65 starts a second with a single escape, and 128 must not leave an
    // empty third.
    const struct
    {
        size_t count;
        std::string literals;
    } cases[] = {
        {64, "\"" + sixtyfour + "\"\n"},
        {65, "\"" + sixtyfour + "\"\n\"\\001\"\n"},
        {128, "\"" + sixtyfour + "\"\n\"" + sixtyfour + "\"\n"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(strings(std::vector<unsigned char>(c.count, 1)),
                  "const unsigned char demo[" + std::to_string(c.count) + "] = {\n" + comment + c.literals + "};\n");
    }
}

// A file is written under a name beside it that no one can plant ahead:
// ".NAME." and six letters or digits drawn at random for each, so that
// twenty written at once have twenty names, none one letter six times.
TEST_F(SaveToC, WritesUnderATemporaryNameNoOneCanGuess)
{
    const std::string path = (dir / "out.c").string();
    // A REPLACEMENT can be neither copied nor moved, and the signal handler knows it by its
    // address. Held by pointer, each stays where it was made while the vector grows.
    std::vector<std::unique_ptr<REPLACEMENT>> outs;
    std::set<std::string> names;
    for (int i = 0; i < 20; i++)
    {
        outs.push_back(std::make_unique<REPLACEMENT>());
        // All twenty are for the same target and stay open together, so their temporary files
        // exist side by side.
        ASSERT_EQ(replace_open(*outs.back(), path.c_str()), REPLACE_OPEN);
        const std::string name = fs::path(outs.back()->temporary).filename().string();
        SCOPED_TRACE(name);
        // 7 characters of prefix and 6 drawn ones, 13 in all. It stops the test on failure,
        // because the lines below cut the name at 7.
        ASSERT_EQ(name.size(), std::string(".out.c.").size() + 6);
        EXPECT_EQ(name.compare(0, 7, ".out.c."), 0);
        const std::string letters = name.substr(7);
        EXPECT_EQ(letters.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"),
                  std::string::npos);
        // Catches a source stuck on one value. With 62 letters a fair draw gives this once in
        // 62^5, about 916 million names, so a chance failure is not a concern.
        EXPECT_NE(letters, std::string(6, letters[0])) << "one letter six times";
        names.insert(name);
    }
    // The set drops duplicates, so 20 means that no two names were the same.
    EXPECT_EQ(names.size(), 20u);
    // Removes the temporary files. Nothing was committed, so the target must not exist afterwards.
    for (auto &out : outs)
        replace_discard(*out);
    EXPECT_FALSE(has("out.c"));
}

TEST_F(SaveToC, ReportsAFileItCannotWrite)
{
    fs::create_directory(dir / "taken.c");
    // /dev/full can be opened, but what is written to it fails for want of space. The directory
    // fails at the open, this one later, and both must end in the same message.
    fs::create_symlink("/dev/full", dir / "full.c");
    // About 500,000 characters of text, more than a usual stream buffer holds, so the failure
    // comes up while writing. The single short below can wait in the buffer until it is flushed,
    // so an error that late has to be told too.
    std::vector<unsigned char> data(100000, 7);
    for (const char *name : {"taken.c", "full.c"})
    {
        SCOPED_TRACE(name);
        std::string path = (dir / name).string();
        EXPECT_EQ(printedBy([&] { saveToC(path.c_str(), "demo", data.data(), int(data.size())); }),
                  "Failure to write to " + path + "\n");
        unsigned short small = 1;
        EXPECT_EQ(printedBy([&] { saveToC(path.c_str(), "demo", &small, 1); }), "Failure to write to " + path + "\n");
    }
}

class Palette : public ::testing::Test
{
  protected:
    // Not initialised here: palette_reset must run before any colour is added, and it sets each
    // colour without an index to -1.
    std::unique_ptr<short[]> colourmap{new short[COLOURMAP_ENTRIES]};
    PALETTE palette;
    const unsigned short master[4] = {0x0000, 0x421F, 0x43FF, 0x43F0};

    // Adds `count` distinct new colours, 0x1000 upwards, and finishes.
    void addDistinct(int count)
    {
        // The largest count used is 296, so the colours reach 0x1127 and meet neither the reserved
        // ones nor key green (0x03E0).
        for (int i = 0; i < count; i++)
            palette_addColour(colourmap.get(), palette, static_cast<unsigned short>(0x1000 + i));
        palette_finish(palette);
    }
};

TEST_F(Palette, PlacesTheReservedColoursFirst)
{
    palette_reset(colourmap.get(), palette, master, 4);
    // Adding the reserved colours again must use up no index, so `next` is still 4 afterwards.
    for (unsigned short c : master)
        palette_addColour(colourmap.get(), palette, c);
    addDistinct(0);
    EXPECT_EQ(palette.next, 4);
    for (int i = 0; i < 4; i++)
    {
        EXPECT_EQ(palette.colours[i], master[i]);
        EXPECT_EQ(colourmap[master[i]], i);
    }
    for (int i = 4; i < 256; i++)
        EXPECT_EQ(palette.colours[i], 0);
    EXPECT_EQ(colourmap[0x1234], -1);
}

TEST_F(Palette, HandsOutIndicesFirstComeAndFoldsTheOverflowIntoTheLast)
{
    struct
    {
        int distinct;   // reserved colours included
        // With 300 colours, 4 are reserved and 251 new ones take 4 to 254. The other 45 share
        // index 255, where one of them is shown as itself, so 44 are lost.
        int lost;
    } cases[] = {{255, 0}, {256, 0}, {257, 1}, {300, 44}};   // only colours drawn as another are lost
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.distinct);
        palette_reset(colourmap.get(), palette, master, 4);
        addDistinct(c.distinct - 4);
        EXPECT_EQ(palette.lost, c.lost);
        // `next` stops at 255 in every case, so it does not tell whether index 255 is in use.
        EXPECT_EQ(palette.next, 255);
        EXPECT_EQ(colourmap[0x1000], 4);
        EXPECT_EQ(colourmap[0x1000 + 250], 254);
        if (c.distinct == 255)
            EXPECT_EQ(palette.colours[255], 0);
        else
        {
            // The new colours run from 0x1000 to 0x1000 + (distinct - 4) - 1. For 300 the last is
            // 0x1127, and it overwrites the 44 that had index 255 before it.
            EXPECT_EQ(palette.colours[255], 0x1000 + c.distinct - 5) << "the last new colour";
            EXPECT_EQ(colourmap[0x1000 + 251], 255);
            EXPECT_EQ(colourmap[0x1000 + c.distinct - 5], 255);
        }
    }
}

TEST_F(Palette, ClearsKeyGreenInThePaletteOnly)
{
    palette_reset(colourmap.get(), palette, master, 4);
    palette_addColour(colourmap.get(), palette, 0x03E0);
    addDistinct(3);
    // The entry is cleared but the index stays taken: pixels of key green still map to 4, and the
    // next colour gets 5.
    EXPECT_EQ(palette.colours[4], 0);
    EXPECT_EQ(colourmap[0x03E0], 4);
    EXPECT_EQ(palette.colours[5], 0x1000);

    // Key green that takes index 255 last is cleared there too, alone or
    // after other colours that shared it; one that gave it up is not.
    for (int before : {0, 3})
    {
        SCOPED_TRACE(before);
        palette_reset(colourmap.get(), palette, master, 4);
        // 251 colours fill 4 to 254, so with `before` 0 key green is the first at index 255, and
        // with 3 it comes after three others.
        for (int i = 0; i < 251 + before; i++)
            palette_addColour(colourmap.get(), palette, static_cast<unsigned short>(0x2000 + i));
        palette_addColour(colourmap.get(), palette, 0x03E0);
        palette_finish(palette);
        EXPECT_EQ(palette.colours[255], 0);
        EXPECT_EQ(palette.transparent, 255);
    }
    palette_reset(colourmap.get(), palette, master, 4);
    for (int i = 0; i < 251; i++)
        palette_addColour(colourmap.get(), palette, static_cast<unsigned short>(0x2000 + i));
    palette_addColour(colourmap.get(), palette, 0x03E0);
    // One more colour takes index 255 over from key green. The entry must keep that colour, and
    // `transparent` is -1 since the index no longer stands for key green.
    palette_addColour(colourmap.get(), palette, 0x1234);
    palette_finish(palette);
    EXPECT_EQ(palette.colours[255], 0x1234);
    EXPECT_EQ(palette.transparent, -1);
}

TEST_F(Palette, GivesTheSpritePaletteOnlyBlack)
{
    const unsigned short black[1] = {0x0000};
    // With black alone reserved, two of the usual reserved colours get the ordinary indices 1 and
    // 2 in order of arrival, and one that is not added keeps -1.
    palette_reset(colourmap.get(), palette, black, 1);
    EXPECT_EQ(palette.next, 1);
    palette_addColour(colourmap.get(), palette, 0x43F0);
    palette_addColour(colourmap.get(), palette, 0x421F);
    palette_addColour(colourmap.get(), palette, 0x0000);
    EXPECT_EQ(colourmap[0x43F0], 1);
    EXPECT_EQ(colourmap[0x421F], 2);
    EXPECT_EQ(colourmap[0x0000], 0);
    EXPECT_EQ(colourmap[0x43FF], -1);
}

// An image whose every pixel's colour is its own index, through an
// identity-like colour map, so the tile bytes say where they came from.
class Slicer : public ::testing::Test
{
  protected:
    std::unique_ptr<short[]> colourmap{new short[COLOURMAP_ENTRIES]};
    std::vector<unsigned short> pixels;
    int width = 0;

    // A picture in which pixel (x, y) carries the code (y * 7 + x * 3) % 251.
    void picture(int w, int h)
    {
        // Must run before any slicing, since it fills both the pixels and the colour map. Codes
        // stay below 251, so the map gives each one back unchanged as a byte.
        width = w;
        pixels.resize(size_t(w) * h);
        for (int i = 0; i < COLOURMAP_ENTRIES; i++)
            colourmap[i] = static_cast<short>(i % 256);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                pixels[size_t(y) * w + x] = static_cast<unsigned short>(code(x, y));
    }
    // A step of 8 pixels across changes the code by 24 and one of 8 down by 56, so a tile taken
    // from a neighbouring place does not match.
    static int code(int x, int y) { return (y * 7 + x * 3) % 251; }

    // Checks that the 64 bytes at `at` hold the 8x8 block at (x0, y0).
    void expectBlock(const unsigned char *tiles, size_t at, int x0, int y0)
    {
        // The first wrong byte ends this function, not the test that called it.
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                ASSERT_EQ(tiles[at + y * 8 + x], code(x0 + x, y0 + y)) << "byte " << at + y * 8 + x;
    }
};

TEST_F(Slicer, CutsAlphabetsIntoTilesAlongBands)
{
    picture(80, 88);
    std::unique_ptr<unsigned char[]> tiles(tiles_slice8(pixels.data(), 80, 88, colourmap.get()));
    expectBlock(tiles.get(), 0, 0, 0);
    // Ten tiles of 64 bytes make a band of 80 pixels. Byte 576 is the tenth tile, at x = 72, and
    // byte 640 begins the band below. The 88 rows end at 80 * 88 = 7040.
    expectBlock(tiles.get(), 576, 72, 0);
    expectBlock(tiles.get(), 640, 0, 8);
    expectBlock(tiles.get(), 7040 - 64, 72, 80);
}

TEST_F(Slicer, CutsCellsAsFourTiles)
{
    picture(384, 32);
    std::unique_ptr<unsigned char[]> cells(tiles_slice16(pixels.data(), 384, 32, colourmap.get()));
    expectBlock(cells.get(), 0, 0, 0);
    // A cell is stored as its top left, top right, bottom left and bottom right tiles, 256 bytes
    // in all. 24 cells make a band of 6144 bytes, so the second band starts there.
    expectBlock(cells.get(), 64, 8, 0);
    expectBlock(cells.get(), 128, 0, 8);
    expectBlock(cells.get(), 192, 8, 8);
    expectBlock(cells.get(), 256, 16, 0);
    expectBlock(cells.get(), 6144, 0, 16);
    expectBlock(cells.get(), 12288 - 64, 376, 24);
}

TEST_F(Slicer, LeavesThePartialBandZero)
{
    picture(80, 90);
    std::unique_ptr<unsigned char[]> tiles(tiles_slice8(pixels.data(), 80, 90, colourmap.get()));
    expectBlock(tiles.get(), 7040 - 64, 72, 80);
    // 90 rows hold 11 whole bands. The 2 rows left over have 160 bytes in the result, which must
    // be 0 and not what the memory held before.
    for (size_t i = 7040; i < 7200; i++)
        ASSERT_EQ(tiles[i], 0) << i;
    picture(384, 40);
    std::unique_ptr<unsigned char[]> cells(tiles_slice16(pixels.data(), 384, 40, colourmap.get()));
    // The same for cells: 40 rows hold two bands of 16, and the last 8 rows stay zero.
    for (size_t i = 384 * 32; i < 384 * 40; i++)
        ASSERT_EQ(cells[i], 0) << i;
}

// A width that is not a whole number of cells: the columns past the last
// whole cell are cut into no tile, every tile holds the pixels of its own
// place, and the bytes past the whole tiles are 0.  (Under the sanitizers a
// read past the image would also stop the test.)
TEST_F(Slicer, StaysInsideImagesOfOddWidths)
{
    // 0 and 5 hold no whole cell of either size, and 12 holds one of 8 but none of 16. 20 and 36
    // leave 4 columns over at both sizes.
    for (int w : {0, 5, 12, 20, 36})
        for (int cell : {8, 16})
        {
            SCOPED_TRACE("width " + std::to_string(w) + ", cell " + std::to_string(cell));
            picture(w, 24);
            const std::unique_ptr<unsigned char[]> tiles(
                cell == 8 ? tiles_slice8(pixels.data(), w, 24, colourmap.get())
                          : tiles_slice16(pixels.data(), w, 24, colourmap.get()));
            // For width 20 and cell 16 this gives one cell in one band: its four tiles fill bytes
            // 0 to 255, and 256 to 479 must be zero. Where no cell fits, `at` stays 0 and the
            // whole result must be zero.
            const int perband = w / cell, bands = perband ? 24 / cell : 0, quarters = cell == 16 ? 4 : 1;
            size_t at = 0;
            for (int band = 0; band < bands; band++)
                for (int c = 0; c < perband; c++)
                    for (int q = 0; q < quarters; q++, at += 64)
                        expectBlock(tiles.get(), at, c * cell + q % 2 * 8, band * cell + q / 2 * 8);
            for (size_t rest = at; rest < size_t(w) * 24; rest++)
                ASSERT_EQ(tiles[rest], 0) << "byte " << rest;
        }
}

// The CMake package lists the sheets and arrays that the converter reads
// and writes, in its order; the two lists are one.
std::vector<std::string> cmakeList(const std::string &text, const std::string &name)
{
    const size_t start = text.find("set(" + name);
    EXPECT_NE(start, std::string::npos) << name;
    // EXPECT_NE lets the function go on, and substr would throw for a start that was not found.
    if (start == std::string::npos)
        return {};
    // Takes the text between the name and the next closing bracket, so the list itself must hold
    // none. The 4 is the length of "set(". Splitting at white space lets the entries stand on one
    // line or many.
    std::istringstream words(text.substr(start + 4 + name.size(), text.find(')', start) - start - 4 - name.size()));
    std::vector<std::string> list;
    for (std::string word; words >> word;)
        list.push_back(word);
    return list;
}

TEST(Lists, TheCMakePackageNamesEverySheetAndArrayInTheConvertersOrder)
{
    const std::string text = readFile(SHEETWRIGHT_FILES);
    std::vector<std::string> sheets, arrays;
    for (const SHEETKIND &sheet : SHEETS)
        sheets.push_back(sheet.name);
    for (const ARRAYKIND &array : ARRAYS)
        arrays.push_back(array.file);
    // Whole vectors are compared, so an entry that is missing, extra or out of order fails.
    // Whoever adds a sheet or an array to the converter must add it to the CMake list at the same
    // place.
    EXPECT_EQ(cmakeList(text, "WRIGHTS_TILE_SHEETS"), sheets);
    EXPECT_EQ(cmakeList(text, "WRIGHTS_TILE_ARRAYS"), arrays);
}

}   // namespace
