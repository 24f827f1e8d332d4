// Builds BMP files byte by byte, for fixtures and the example images.
// Every field can be set, so files that real writers produce (larger
// headers, gaps before the pixels, top-down rows) and broken ones alike
// are easy to make.
#pragma once

#include <cstdint>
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
    uint32_t headerSize = 40;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    bool topDown = false;
    int64_t offset = -1;   // -1: right after the colour table
    size_t gap = 0;        // bytes between the table and the pixels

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
        size_t pixelStart = 14 + headerSize + 4 * table.size() + gap;
        size_t rowBytes = size_t(width) * (bits / 8);
        size_t stride = (rowBytes + 3) / 4 * 4;
        out += "BM";
        put32(uint32_t(pixelStart + stride * height));
        put32(0);
        put32(offset < 0 ? uint32_t(pixelStart) : uint32_t(offset));
        put32(headerSize);
        put32(uint32_t(width));
        put32(uint32_t(topDown ? -height : height));
        put16(1);
        put16(uint32_t(bits));
        put32(compression);
        put32(uint32_t(stride * height));
        put32(2835);
        put32(2835);
        put32(coloursUsed);
        put32(0);
        out.resize(14 + headerSize, '\0');
        for (uint32_t colour : table)
        {
            out += char(colour & 0xFF);
            out += char(colour >> 8 & 0xFF);
            out += char(colour >> 16 & 0xFF);
            out += '\0';
        }
        out.append(gap, '\x55');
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
