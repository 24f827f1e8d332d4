// The BMP reader.

#include "bmp.h"

#include "jobs.h"
#include "replace.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

static unsigned read16le(const unsigned char *p)
{
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}

static uint32_t read32le(const unsigned char *p)
{
    return read16le(p) | static_cast<uint32_t>(read16le(p + 2)) << 16;
}

// Where the decoder takes a file's bytes from: the open file itself, or
// the whole file in memory.
struct BMPSOURCE
{
    const unsigned char *bytes;   // the whole file; null to read `file`
    FILE *file;
    uint64_t size;                // of the whole file
};

// Reads `length` bytes from `offset` on, whoever else reads the file at
// the same time: the one file opened and checked serves every band, so a
// sheet saved during the run cannot mix in another file's rows.
static bool readAt(FILE *file, uint64_t offset, unsigned char *to, size_t length)
{
#if defined(__unix__) || defined(__APPLE__)
    const int descriptor = fileno(file);
    while (length > 0)
    {
        const ssize_t got = pread(descriptor, to, length, off_t(offset));
        if (got <= 0)
            return false;
        to += got;
        offset += uint64_t(got);
        length -= size_t(got);
    }
    return true;
#else
    static std::mutex turn;
    const std::lock_guard<std::mutex> mine(turn);
    return replace_seek(file, offset) && fread(to, 1, length, file) == length;
#endif
}

// `length` bytes from `offset` on; the caller has checked that the file
// holds them, so a short read means the file changed under us.
static bool source_read(const BMPSOURCE &source, uint64_t offset, unsigned char *to, size_t length)
{
    if (source.bytes)
    {
        memcpy(to, source.bytes + offset, length);
        return true;
    }
    return readAt(source.file, offset, to, length);
}

// A pipe cannot tell its size, so it is read whole before its header is
// believed.  False on a read error.
static bool readWholeFile(FILE *file, std::vector<unsigned char> &bytes)
{
    size_t have = 0;
    size_t chunk = size_t(1) << 16;
    for (;;)
    {
        bytes.resize(have + chunk);
        size_t got = fread(bytes.data() + have, 1, chunk, file);
        have += got;
        if (got < chunk)
            break;
        chunk = have;   // doubles what is held
    }
    bytes.resize(have);
    return !ferror(file);
}

static unsigned short *decode(const BMPSOURCE &source, const char *filename, int &width, int &height, std::string &said,
                              SHEETNOTES *notes, SHEETLIMIT *limit);

unsigned short *bmp_read(FILE *file, const char *filename, int &width, int &height, bool quiet, std::string &said,
                         SHEETNOTES *notes, SHEETLIMIT *limit)
{
    BMPSOURCE source = {};
    std::vector<unsigned char> bytes;
    bool readable = file != nullptr;
    if (readable)
    {
        const int64_t size = replace_sizeOf(file);
        if (size >= 0)
        {
            source.file = file;
            source.size = uint64_t(size);
            // A directory opens and seeks, but cannot be read.
            readable = getc(file) != EOF || !ferror(file);
        }
        else
        {
            readable = readWholeFile(file, bytes);
            source.bytes = bytes.data();
            source.size = bytes.size();
        }
    }
    if (readable)
        return decode(source, filename, width, height, said, notes, limit);
    if (!quiet)
        load_say(said, LOAD_CANNOT_OPEN, filename);
    return nullptr;
}

unsigned short *bmp_load(const char *filename, int &width, int &height, bool quiet)
{
    std::string said;
    unsigned short *pixels = nullptr;
    bool enough = enoughMemory([&] {
        const std::unique_ptr<FILE, int (*)(FILE *)> opened(load_open(filename), fclose);   // closed on every way out
        pixels = bmp_read(opened.get(), filename, width, height, quiet, said);
    });
    load_tell(said, enough, filename);
    return pixels;
}

unsigned short *bmp_decode(const unsigned char *file, size_t size, const char *filename, int &width, int &height)
{
    BMPSOURCE source = {file, nullptr, size};
    std::string said;
    unsigned short *pixels = nullptr;
    bool enough = enoughMemory([&] { pixels = decode(source, filename, width, height, said, nullptr, nullptr); });
    load_tell(said, enough, filename);
    return pixels;
}

// What a file says of itself, from either header layout.  A field that its
// header is too short to hold reads 0.
struct BMPHEADER
{
    uint32_t pixeloffset;
    uint32_t headersize;
    int64_t width, height;     // an OS/2 1.x header holds unsigned 16-bit sides
    int bits;
    uint32_t compression;
    uint32_t coloursused;
    uint64_t tablestart;       // where the colour table begins
    unsigned entrybytes;       // 3 in an OS/2 1.x colour table, else 4
};

static const uint32_t COMPRESSION_NONE = 0;
static const uint32_t COMPRESSION_RLE8 = 1;
static const uint32_t OS2_HEADER = 12;

static const char NOT_A_BITMAP[] = "%s does not look like a bitmap!\n";
static const char UNSUPPORTED_HEADER[] = "%s has an unsupported BMP header.\n";
static const char UNSUPPORTED_DEPTH[] = "%s: Cannot support %d bit bmp.\nOnly 24 or 8 bit supported.\n";
// A 32-bit sheet's alpha is most often why it was saved so.
static const char SAVE_AS[] =
    "  Save it as a PNG to keep its transparency, or as a 24-bit BMP with key green (0, 255, 0) where it is transparent.\n";
static const char COMPRESSED[] = "%s is compressed, only uncompressed or RLE8 bmp supported.\n";
static const char CORRUPT[] = "%s has corrupt compressed data.\n";

// The header size comes first, so that every later field is read from
// where its layout keeps it.  Null, or the message that refuses the file.
static const char *readHeader(const BMPSOURCE &source, BMPHEADER &header)
{
    const uint64_t size = source.size;
    unsigned char bytes[54] = {};
    header = BMPHEADER();
    if (size < 2 || !source_read(source, 0, bytes, size < 18 ? size_t(size) : 18) || bytes[0] != 'B' ||
        bytes[1] != 'M')
        return NOT_A_BITMAP;
    if (size < 18)
        return LOAD_TRUNCATED;
    header.pixeloffset = read32le(bytes + 10);
    header.headersize = read32le(bytes + 14);
    if (header.headersize < OS2_HEADER || (header.headersize > OS2_HEADER && header.headersize < 16))
        return UNSUPPORTED_HEADER;
    header.tablestart = 14 + uint64_t(header.headersize);
    if (header.headersize == OS2_HEADER)
    {
        if (size < 26 || !source_read(source, 18, bytes + 18, 8))
            return LOAD_TRUNCATED;
        header.width = read16le(bytes + 18);
        header.height = read16le(bytes + 20);
        header.bits = static_cast<int16_t>(read16le(bytes + 24));
        header.entrybytes = 3;
        return nullptr;
    }
    // OS/2 2.x headers of 16 to 39 bytes are the 40-byte layout cut short.
    const uint64_t known = header.headersize < 40 ? 14 + uint64_t(header.headersize) : 54;
    if (size < known || !source_read(source, 18, bytes + 18, size_t(known - 18)))
        return LOAD_TRUNCATED;
    header.width = static_cast<int32_t>(read32le(bytes + 18));
    header.height = static_cast<int32_t>(read32le(bytes + 22));
    header.bits = static_cast<int16_t>(read16le(bytes + 28));
    header.compression = read32le(bytes + 30);
    header.coloursused = read32le(bytes + 46);
    header.entrybytes = 4;
    return nullptr;
}

// An 8-bit file's colours, packed and as the file holds them (0xRRGGBB).
struct COLOURTABLE
{
    unsigned short packed[256];
    uint32_t rgb[256];
};

// The colour table of an 8-bit file; entries it doesn't supply stay black.
// Sets where the pixels begin: at the pixel offset, or right after the
// table when careless writers leave the offset short (or 0).
static const char *readColourTable(const BMPSOURCE &source, const BMPHEADER &header, COLOURTABLE &table,
                                   uint64_t &pixelstart)
{
    uint64_t entries = 0;
    if (header.bits == 8 && header.headersize == OS2_HEADER)
    {
        // No count: as many entries as fit before the pixels, at most 256.
        entries = 256;
        if (header.pixeloffset > header.tablestart && (header.pixeloffset - header.tablestart) / 3 < entries)
            entries = (header.pixeloffset - header.tablestart) / 3;
    }
    else if (header.bits == 8)
        entries = header.coloursused == 0 || header.coloursused > 256 ? 256 : header.coloursused;
    const uint64_t tableend = header.tablestart + header.entrybytes * entries;
    if (tableend > source.size)
        return LOAD_TRUNCATED;
    unsigned char bytes[4 * 256];
    if (!source_read(source, header.tablestart, bytes, size_t(header.entrybytes * entries)))
        return LOAD_TRUNCATED;
    table = COLOURTABLE();
    for (uint64_t i = 0; i < entries; i++)
    {
        const unsigned char *entry = bytes + header.entrybytes * i;
        table.packed[i] = rgbtoshort(entry[2], entry[1], entry[0]);
        table.rgb[i] = uint32_t(entry[2]) << 16 | uint32_t(entry[1]) << 8 | entry[0];
    }
    pixelstart = header.pixeloffset < tableend ? tableend : header.pixeloffset;
    return nullptr;
}

// Uncompressed rows: each padded to a multiple of four bytes, but the
// padding after the last row may be missing.
struct RAWLAYOUT
{
    uint64_t rowbytes;
    uint64_t rowstride;
    uint64_t pixelbytes;   // from the first row to the end of the last
};

static RAWLAYOUT rawLayout(int bits, uint64_t columns, uint64_t rows)
{
    RAWLAYOUT layout;
    layout.rowbytes = columns * uint64_t(bits / 8);
    layout.rowstride = (layout.rowbytes + 3) / 4 * 4;
    layout.pixelbytes = rows == 0 || layout.rowbytes == 0 ? 0 : layout.rowstride * (rows - 1) + layout.rowbytes;
    return layout;
}

// One row's colours as the file holds them, noted for sheetview: each
// packed colour's first pixel, and every near green.  The row's packed
// colours are `to`, converted already.
static void noteRow(FILECOLOURS &colours, unsigned char *nearmask, const unsigned char *from, int bits,
                    const COLOURTABLE &table, uint64_t y, uint64_t columns, const unsigned short *to)
{
    uint32_t previous = NOT_A_COLOUR;
    for (uint64_t c = 0; c < columns; c++)
    {
        const uint32_t rgb = bits == 8 ? table.rgb[from[c]]
                                       : uint32_t(from[3 * c + 2]) << 16 | uint32_t(from[3 * c + 1]) << 8 | from[3 * c];
        // A run of one colour met again: its first pixel is behind it.
        if (rgb != previous || nearGreenOf(rgb) >= 0)
            notes_pixel(colours, nearmask, c, y, columns, rgb, to[c], bits == 8 ? from[c] : 0);
        previous = rgb;
    }
}

// Rows are read with their padding, a few at a time.  A large picture is
// read in bands side by side.  Where sheetview keeps the file's colours, a
// band's are gathered apart and added to the sheet's once the band is read.
static const char *readRawRows(const BMPSOURCE &source, uint64_t pixelstart, int bits, const COLOURTABLE &table,
                               bool topdown, uint64_t columns, uint64_t rows, unsigned short *pixels,
                               SHEETNOTES *notes)
{
    const RAWLAYOUT layout = rawLayout(bits, columns, rows);
    if (layout.pixelbytes == 0)
        return nullptr;
    const uint64_t BAND_BYTES = 4 << 20, READ_BYTES = 1 << 18;
    const uint64_t bandrows = layout.rowstride < BAND_BYTES ? BAND_BYTES / layout.rowstride : 1;
    const uint64_t readrows = layout.rowstride < READ_BYTES ? READ_BYTES / layout.rowstride : 1;
    const size_t bands = size_t((rows + bandrows - 1) / bandrows);
    std::atomic<bool> complete(true);
    std::mutex notesLock;
    const bool enough = runJobs(bands, layout.pixelbytes, [&](size_t band) {
        std::vector<unsigned char> rowbuffer(static_cast<size_t>(layout.rowstride * readrows));
        const std::unique_ptr<FILECOLOURS[]> colours(notes ? newArray<FILECOLOURS>(1) : nullptr);
        if (colours)
            notes_clear(colours[0]);
        const uint64_t last = (band + 1) * bandrows < rows ? (band + 1) * bandrows : rows;
        for (uint64_t first = band * bandrows; first < last && complete; first += readrows)
        {
            const uint64_t count = first + readrows < last ? readrows : last - first;
            // The last row's padding may be missing.
            const uint64_t length = count * layout.rowstride - (first + count == rows ? layout.rowstride - layout.rowbytes : 0);
            if (!source_read(source, pixelstart + first * layout.rowstride, rowbuffer.data(), size_t(length)))
                complete = false;
            for (uint64_t filerow = first; filerow < first + count && complete; filerow++)
            {
                const unsigned char *const row = rowbuffer.data() + (filerow - first) * layout.rowstride;
                const uint64_t y = topdown ? filerow : rows - 1 - filerow;
                unsigned short *to = pixels + y * columns;
                const unsigned char *from = row;
                if (bits == 8)
                    for (uint64_t c = 0; c < columns; c++)
                        to[c] = table.packed[from[c]];
                else
                    for (uint64_t c = 0; c < columns; c++, from += 3)
                        to[c] = rgbtoshort(from[2], from[1], from[0]);
                if (colours)
                    noteRow(colours[0], notes->nearmask, row, bits, table, y, columns, to);
            }
        }
        if (colours)
        {
            const std::lock_guard<std::mutex> hold(notesLock);
            notes_merge(*notes->colours, colours[0]);
        }
    });
    return !enough ? LOAD_NO_MEMORY : complete ? nullptr : LOAD_TRUNCATED;
}

// Fills `count` pixels of file row y from column x on, through the colour
// table; pixels in the row's padding are dropped.
static void storeIndices(unsigned short *pixels, uint64_t columns, uint64_t rows, uint64_t x, uint64_t y,
                         const unsigned char *indices, size_t step, unsigned count, const COLOURTABLE &table,
                         SHEETNOTES *notes)
{
    unsigned short *to = pixels + (rows - 1 - y) * columns;
    for (unsigned i = 0; i < count && x + i < columns; i++)
    {
        const unsigned char index = indices[i * step];
        to[x + i] = table.packed[index];
        if (notes)
            notes_pixel(*notes->colours, notes->nearmask, x + i, rows - 1 - y, columns, table.rgb[index],
                        table.packed[index], index);
    }
}

// RLE8, rows bottom-up: (n, index) is a run of n pixels; 0 0 ends a line,
// 0 1 the bitmap, 0 2 dx dy moves right and up, and 0 n (n >= 3) is n
// literal indices padded to an even length.  `pixels` is all colour 0, so
// what the data skips stays 0.  A row may be coded with its padding to a
// multiple of four bytes (ImageMagick does so); only what passes that is
// corrupt.  Every step consumes file bytes and writes only pixels ahead of
// the last one, so the work is linear.
static const char *readRle8Rows(const BMPSOURCE &source, uint64_t pixelstart, const COLOURTABLE &table,
                                uint64_t columns, uint64_t rows, unsigned short *pixels, SHEETNOTES *notes)
{
    std::vector<unsigned char> data(pixelstart < source.size ? size_t(source.size - pixelstart) : 0);
    if (!data.empty() && !source_read(source, pixelstart, data.data(), data.size()))
        return LOAD_TRUNCATED;
    const size_t size = data.size();
    const uint64_t rowend = (columns + 3) / 4 * 4;
    uint64_t x = 0, y = 0;   // y counts file rows, from the bottom of the picture
    size_t at = 0;
    for (;;)
    {
        // Data that ends after a line end past the last row lacks only its
        // end-of-bitmap code.
        if (size - at < 2)
            return y < rows ? LOAD_TRUNCATED : nullptr;
        const unsigned count = data[at], value = data[at + 1];
        at += 2;
        if (count > 0)
        {
            if (y >= rows || count > rowend - x)
                return CORRUPT;
            storeIndices(pixels, columns, rows, x, y, &data[at - 1], 0, count, table, notes);
            x += count;
        }
        else if (value == 0)
        {
            x = 0;
            y++;
        }
        else if (value == 1)
            return nullptr;
        else if (value == 2)
        {
            if (size - at < 2)
                return y < rows ? LOAD_TRUNCATED : nullptr;
            const unsigned dx = data[at], dy = data[at + 1];
            at += 2;
            if (dx > rowend - x || y + dy >= rows)
                return CORRUPT;
            x += dx;
            y += dy;
        }
        else
        {
            if (y >= rows || value > rowend - x)
                return CORRUPT;
            if (size - at < value)
                return LOAD_TRUNCATED;
            storeIndices(pixels, columns, rows, x, y, &data[at], 1, value, table, notes);
            x += value;
            at += value + value % 2;
            if (at > size)
                at = size;   // the pad byte of the file's last literal
        }
    }
}

static unsigned short *refuse(const char *message, const char *filename, std::string &said)
{
    load_say(said, message, filename);
    return nullptr;
}

// The one place that decides whether a file is acceptable.  Every size is
// checked in 64-bit arithmetic against the bytes the file holds before the
// result is allocated.
static unsigned short *decode(const BMPSOURCE &source, const char *filename, int &width, int &height, std::string &said,
                              SHEETNOTES *notes, SHEETLIMIT *limit)
{
    BMPHEADER header;
    if (const char *problem = readHeader(source, header))
        return refuse(problem, filename, said);
    if (header.bits != 8 && header.bits != 24)
    {
        load_say(said, UNSUPPORTED_DEPTH, filename, header.bits);
        if (header.bits == 32)
            load_say(said, "%s", SAVE_AS);
        return nullptr;
    }
    const bool rle8 = header.compression == COMPRESSION_RLE8 && header.bits == 8;
    if (header.compression != COMPRESSION_NONE && !rle8)
        return refuse(COMPRESSED, filename, said);
    // A negative height marks rows stored top-down.  The result must stay
    // below 2^32 bytes, so its element count fits an int.
    const bool topdown = header.height < 0;
    const uint64_t columns = header.width < 0 ? 0 : uint64_t(header.width);
    const uint64_t rows = uint64_t(topdown ? -header.height : header.height);
    if (header.width < 0 || header.height == INT32_MIN || columns * rows * 2 > UINT32_MAX)
        return refuse(LOAD_UNSUPPORTED_SIZE, filename, said);
    const char *refused = load_checkSize(limit, columns, rows);
    if (refused == LOAD_TOO_LARGE)
        load_sayTooLarge(said, *limit, filename, columns, rows);
    if (refused == LOAD_MEASURED)
    {
        width = static_cast<int>(columns);
        height = static_cast<int>(rows);
    }
    if (refused)
        return nullptr;
    // Compressed rows always run bottom-up.
    if (rle8 && topdown)
        return refuse(CORRUPT, filename, said);

    COLOURTABLE table;
    uint64_t pixelstart = 0;
    if (const char *problem = readColourTable(source, header, table, pixelstart))
        return refuse(problem, filename, said);
    // What the file must hold is known before the result is allocated; any
    // compressed row takes at least one two-byte code.
    const uint64_t pixelbytes = rle8 ? (rows > 0 ? 2 : 0) : rawLayout(header.bits, columns, rows).pixelbytes;
    if (pixelbytes > 0 && (pixelstart > source.size || pixelbytes > source.size - pixelstart))
        return refuse(LOAD_TRUNCATED, filename, said);

    // Held until it is handed out, so that a refusal further on frees it.
    std::unique_ptr<unsigned short[]> pixels(newArray<unsigned short>(size_t(columns * rows)));
    if (rle8)
        memset(pixels.get(), 0, size_t(columns * rows) * sizeof pixels[0]);   // colour 0
    if (notes)
    {
        notes_start(*notes, columns, rows);
        notes->indexed = header.bits == 8;
    }
    const char *problem = rle8 ? readRle8Rows(source, pixelstart, table, columns, rows, pixels.get(), notes)
                               : readRawRows(source, pixelstart, header.bits, table, topdown, columns, rows,
                                             pixels.get(), notes);
    if (problem == LOAD_NO_MEMORY)
        throw std::bad_alloc();   // told as every refused allocation is
    if (problem)
        return refuse(problem, filename, said);
    width = static_cast<int>(columns);
    height = static_cast<int>(rows);
    return pixels.release();
}
