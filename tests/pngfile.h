// Builds PNG files byte by byte, for fixtures and the example images, with
// no library: the image data is a zlib stream of stored (uncompressed)
// blocks, every row with filter 0.  Any header, chunk or sample can be
// set, so the shapes that real writers never produce (16-bit tRNS, 2-bit
// gray, a bad CRC, a huge header over a tiny file) are easy to make.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline uint32_t pngCrc(const std::string &bytes, uint32_t crc = 0xFFFFFFFFu)
{
    for (unsigned char byte : bytes)
    {
        crc ^= byte;
        for (int bit = 0; bit < 8; bit++)
            crc = crc >> 1 ^ (crc & 1 ? 0xEDB88320u : 0);
    }
    return crc;
}

inline std::string pngBigEndian32(uint32_t value)
{
    return {char(value >> 24), char(value >> 16 & 0xFF), char(value >> 8 & 0xFF), char(value & 0xFF)};
}

// One chunk: length, type, data and the CRC over type and data.
inline std::string pngChunk(const std::string &type, const std::string &data)
{
    return pngBigEndian32(uint32_t(data.size())) + type + data + pngBigEndian32(~pngCrc(type + data));
}

// A zlib stream that stores `data` as it is.
inline std::string zlibStored(const std::string &data)
{
    std::string out = "\x78\x01";
    size_t at = 0;
    do
    {
        size_t length = data.size() - at < 65535 ? data.size() - at : 65535;
        bool last = at + length == data.size();
        out += char(last ? 1 : 0);
        out += char(length & 0xFF);
        out += char(length >> 8);
        out += char(~length & 0xFF);
        out += char(~length >> 8 & 0xFF);
        out.append(data, at, length);
        at += length;
    } while (at < data.size());
    uint32_t a = 1, b = 0;
    for (unsigned char byte : data)
    {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return out + pngBigEndian32(b << 16 | a);
}

struct PngFile
{
    static constexpr int GRAY = 0, RGB = 2, PALETTE = 3, GRAY_ALPHA = 4, RGBA = 6;

    uint32_t width = 0, height = 0;
    int depth = 8;
    int colourType = RGB;
    // Each row's samples, packed at `depth` as the format stores them,
    // without the filter byte.
    std::vector<std::string> rows;
    std::string palette;                // PLTE: red, green, blue per entry
    std::string transparency;           // tRNS, as stored
    std::vector<std::string> ancillary; // whole chunks (pngChunk) before IDAT

    std::string bytes() const
    {
        std::string header = pngBigEndian32(width) + pngBigEndian32(height);
        header += char(depth);
        header += char(colourType);
        header += std::string(3, '\0');   // deflate, adaptive filters, no interlace
        std::string out = "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header);
        for (const std::string &chunk : ancillary)
            out += chunk;
        if (!palette.empty())
            out += pngChunk("PLTE", palette);
        if (!transparency.empty())
            out += pngChunk("tRNS", transparency);
        std::string filtered;
        for (const std::string &row : rows)
            filtered += '\0' + row;
        return out + pngChunk("IDAT", zlibStored(filtered)) + pngChunk("IEND", "");
    }
};

// An 8-bit RGB picture from a function of (x, y) giving 0xRRGGBB.
template <typename COLOUR>
PngFile pngRgb(uint32_t width, uint32_t height, COLOUR colour)
{
    PngFile png;
    png.width = width;
    png.height = height;
    for (uint32_t y = 0; y < height; y++)
    {
        std::string row;
        for (uint32_t x = 0; x < width; x++)
        {
            uint32_t rgb = colour(int(x), int(y));
            row += char(rgb >> 16 & 0xFF);
            row += char(rgb >> 8 & 0xFF);
            row += char(rgb & 0xFF);
        }
        png.rows.push_back(row);
    }
    return png;
}
