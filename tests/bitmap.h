// Builds BMP files byte by byte, for fixtures and the example images.
// Every field can be set, so files that real writers produce (larger
// headers, gaps before the pixels, top-down rows) and broken ones alike
// are easy to make.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Bitmap
{
    int width = 0;
    int height = 0;
    int bits = 24;
    // Top row first: 0xRRGGBB at 24 bits, a colour-table index at 8.
    std::vector<uint32_t> pixels;
    // 0xRRGGBB; all of them are written, at either depth.
    std::vector<uint32_t> table;
    // 40 and up: the usual layout.  12: OS/2 1.x, with 16-bit sides and
    // 3-byte table entries.  16 to 39: the usual layout cut short (OS/2 2.x).
    uint32_t headerSize = 40;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    bool topDown = false;
    int64_t offset = -1;   // -1: right after the colour table
    size_t gap = 0;        // bytes between the table and the pixels
    // The pixel data exactly as written (compressed rows, say), instead of
    // rows made from `pixels`.
    std::optional<std::string> encoded;

    std::string bytes() const
    {
        std::string out;
        auto put16 = [&](uint32_t v) {
            out += char(v & 0xFF);
            out += char(v >> 8 & 0xFF);
        };
        auto put32 = [&](uint32_t v) {
            put16(v & 0xFFFF);
            put16(v >> 16);
        };
        const bool os2 = headerSize == 12;
        const size_t entryBytes = os2 ? 3 : 4;
        size_t pixelStart = 14 + headerSize + entryBytes * table.size() + gap;
        size_t rowBytes = size_t(width) * (bits / 8);
        size_t stride = (rowBytes + 3) / 4 * 4;
        out += "BM";
        size_t pixelBytes = encoded ? encoded->size() : stride * height;
        put32(uint32_t(pixelStart + pixelBytes));
        put32(0);
        put32(offset < 0 ? uint32_t(pixelStart) : uint32_t(offset));
        put32(headerSize);
        if (os2)
        {
            put16(uint32_t(width));
            put16(uint32_t(height));
            put16(1);
            put16(uint32_t(bits));
        }
        else
        {
            put32(uint32_t(width));
            put32(uint32_t(topDown ? -height : height));
            put16(1);
            put16(uint32_t(bits));
            put32(compression);
            put32(uint32_t(pixelBytes));
            put32(2835);
            put32(2835);
            put32(coloursUsed);
            put32(0);
        }
        out.resize(14 + headerSize, '\0');
        for (uint32_t colour : table)
        {
            out += char(colour & 0xFF);
            out += char(colour >> 8 & 0xFF);
            out += char(colour >> 16 & 0xFF);
            if (!os2)
                out += '\0';
        }
        out.append(gap, '\x55');
        if (encoded)
            return out + *encoded;
        for (int i = 0; i < height; i++)
        {
            int row = topDown ? i : height - 1 - i;
            for (int x = 0; x < width; x++)
            {
                uint32_t p = pixels[size_t(row) * width + x];
                if (bits == 8)
                    out += char(p);
                else
                {
                    out += char(p & 0xFF);
                    out += char(p >> 8 & 0xFF);
                    out += char(p >> 16 & 0xFF);
                }
            }
            out.append(stride - rowBytes, '\0');
        }
        return out;
    }
};

// A 24-bit picture whose pixel at (x, y) is colour(x, y).
template <typename F>
Bitmap picture24(int width, int height, F colour)
{
    Bitmap b;
    b.width = width;
    b.height = height;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            b.pixels.push_back(colour(x, y));
    return b;
}
