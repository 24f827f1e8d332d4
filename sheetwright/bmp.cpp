// The tileset converter: BMP reader, C array writer, palette builder, tile
// slicer and the conversion run.

#include "bmp.h"
#include "pngload.h"
#include "replace.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif
#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

// ---------------------------------------------------------------------
// Work side by side
// ---------------------------------------------------------------------

// Starts `work` on `thread`; false when the system refuses a thread, which
// std::thread tells by an exception.
template <typename WORK>
static bool startThread(std::thread &thread, const WORK &work)
{
    try
    {
        thread = std::thread(work);
        return true;
    }
    catch (const std::system_error &)
    {
        return false;
    }
    catch (const std::bad_alloc &)
    {
        return false;
    }
}

// The processors this process may run on: those of its affinity where the
// system tells it (taskset, a container's share), else all of them.
static size_t processorsAvailable()
{
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return size_t(CPU_COUNT(&set));
#endif
    const unsigned all = std::thread::hardware_concurrency();
    return all > 0 ? all : 1;
}

// Past eight threads, or more than the processors, starting a thread costs
// more than it saves; each also takes its stack and allocator's address
// space.  The limit counts every thread at once, nested jobs' too.
static const size_t MOST_THREADS = 8;
static std::atomic<size_t> glb_helpers(0);   // helper threads running now

// One more helper thread, when the limit still allows it: true when it
// was taken from the limit.
static bool takeHelper()
{
    static const size_t processors = processorsAvailable();
    const size_t limit = (processors < MOST_THREADS ? processors : MOST_THREADS) - 1;
    size_t running = glb_helpers.load();
    while (running < limit)
        if (glb_helpers.compare_exchange_weak(running, running + 1))
            return true;
    return false;
}

// Runs job(i) for every i below `count`, side by side when the work, of
// about `bytes` in all, is large enough to pay for starting threads.  Jobs
// print nothing: what they have to say is told afterwards, in the order
// the run has always told it.  A job may run jobs of its own, and helpers
// join in between jobs as the limit lets them, also as others' end.  A
// thread that cannot be started leaves its share to the threads that did
// start, and a job that ran out of memory beside others is run again
// alone on the calling thread, so the jobs and their results are the
// same.  False when a job ran out of memory even so; the others still ran.
template <typename JOB>
static bool runJobs(size_t count, uint64_t bytes, const JOB &job)
{
    // Below a few megabytes starting a thread costs more than it saves.
    const uint64_t WORTH_A_THREAD = 4 << 20;
    // Without memory for the jobs' marks, the jobs run here, one by one.
    const std::unique_ptr<unsigned char[]> short_of_memory(new (std::nothrow) unsigned char[count]());
    std::atomic<size_t> next(0);
    std::atomic<bool> enough(true);
    auto run = [&](size_t i) {
        if (!enoughMemory([&] { job(i); }))
        {
            if (short_of_memory)
                short_of_memory[i] = 1;
            enough = false;
        }
    };
    auto helper = [&] {
        for (size_t i = next++; i < count; i = next++)
            run(i);
        glb_helpers--;
    };
    std::thread threads[MOST_THREADS - 1];
    size_t started = 0;
    bool threaded = bytes >= WORTH_A_THREAD && count >= 2 && short_of_memory;
    auto addHelpers = [&] {
        while (threaded && started < MOST_THREADS - 1 && next < count && takeHelper())
            if (startThread(threads[started], helper))
                started++;
            else
            {
                glb_helpers--;
                threaded = false;   // the system said no: the threads there are do the rest
            }
    };
    addHelpers();
    for (size_t i = next++; i < count; i = next++)
    {
        run(i);
        addHelpers();
    }
    for (size_t t = 0; t < started; t++)
        threads[t].join();
    if (started == 0)
        return enough;
    bool again = true;
    for (size_t i = 0; i < count; i++)
        if (short_of_memory[i])
            again = enoughMemory([&] { job(i); }) && again;
    return again;
}

// ---------------------------------------------------------------------
// BMP reader
// ---------------------------------------------------------------------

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
    return fseek(file, long(offset), SEEK_SET) == 0 && fread(to, 1, length, file) == length;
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
                              SHEETNOTES *notes);

unsigned short *bmp_read(const char *filename, int &width, int &height, bool quiet, std::string &said,
                         SHEETNOTES *notes)
{
    const std::unique_ptr<FILE, int (*)(FILE *)> opened(load_open(filename), fclose);   // closed on every way out
    FILE *const file = opened.get();
    BMPSOURCE source = {};
    std::vector<unsigned char> bytes;
    bool readable = file != nullptr;
    if (readable)
    {
        long size = fseek(file, 0, SEEK_END) == 0 ? ftell(file) : -1;
        if (size >= 0 && fseek(file, 0, SEEK_SET) == 0)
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
        return decode(source, filename, width, height, said, notes);
    if (!quiet)
        load_say(said, LOAD_CANNOT_OPEN, filename);
    return nullptr;
}

unsigned short *bmp_load(const char *filename, int &width, int &height, bool quiet)
{
    std::string said;
    unsigned short *pixels = nullptr;
    bool enough = enoughMemory([&] { pixels = bmp_read(filename, width, height, quiet, said); });
    load_tell(said, enough, filename);
    return pixels;
}

unsigned short *bmp_decode(const unsigned char *file, size_t size, const char *filename, int &width, int &height)
{
    BMPSOURCE source = {file, nullptr, size};
    std::string said;
    unsigned short *pixels = nullptr;
    bool enough = enoughMemory([&] { pixels = decode(source, filename, width, height, said, nullptr); });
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

// Rows are read with their padding, a few at a time.  A large picture is
// read in bands side by side.
// Where sheetview keeps the file's colours, a band's are gathered apart
// and added to the sheet's once the band is read.
static void noteRow(FILECOLOURS &colours, unsigned char *nearmask, const unsigned char *from, int bits,
                    const COLOURTABLE &table, uint64_t y, uint64_t columns)
{
    uint32_t previous = NOT_A_COLOUR;
    for (uint64_t c = 0; c < columns; c++)
    {
        const uint32_t rgb = bits == 8 ? table.rgb[from[c]]
                                       : uint32_t(from[3 * c + 2]) << 16 | uint32_t(from[3 * c + 1]) << 8 | from[3 * c];
        // A run of one colour met again: its first pixel is behind it.
        if (rgb != previous || nearGreenOf(rgb) >= 0)
            notes_pixel(colours, nearmask, c, y, columns, rgb, bits == 8 ? from[c] : 0);
        previous = rgb;
    }
}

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
                const unsigned char *from = rowbuffer.data() + (filerow - first) * layout.rowstride;
                const uint64_t y = topdown ? filerow : rows - 1 - filerow;
                unsigned short *to = pixels + y * columns;
                if (colours)
                    noteRow(colours[0], notes->nearmask, from, bits, table, y, columns);
                if (bits == 8)
                    for (uint64_t c = 0; c < columns; c++)
                        to[c] = table.packed[from[c]];
                else
                    for (uint64_t c = 0; c < columns; c++, from += 3)
                        to[c] = rgbtoshort(from[2], from[1], from[0]);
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
            notes_pixel(*notes->colours, notes->nearmask, x + i, rows - 1 - y, columns, table.rgb[index], index);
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
                              SHEETNOTES *notes)
{
    BMPHEADER header;
    if (const char *problem = readHeader(source, header))
        return refuse(problem, filename, said);
    if (header.bits != 8 && header.bits != 24)
    {
        load_say(said, UNSUPPORTED_DEPTH, filename, header.bits);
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

// ---------------------------------------------------------------------
// C array writer
// ---------------------------------------------------------------------

// The two layouts of a generated array.
struct ARRAYFORM
{
    const char *type;
    const char *separator;   // after every value but the last
    int perline;
};

// Values are written "0x%02x" (bytes) or "0x%04x" (shorts).
static const ARRAYFORM BYTE_FORM = {"unsigned char", ",", 16};
static const ARRAYFORM SHORT_FORM = {"unsigned short", ", ", 8};

// The text of every byte value and of every hexadecimal digit pair, made
// once, so formatting a value is a copy.
struct HEXTABLE
{
    char pair[256][2];
    HEXTABLE()
    {
        static const char DIGITS[] = "0123456789abcdef";
        for (int v = 0; v < 256; v++)
        {
            pair[v][0] = DIGITS[v >> 4];
            pair[v][1] = DIGITS[v & 15];
        }
    }
};
static const HEXTABLE HEX;

static char *formatValue(char *to, unsigned char value)
{
    to[0] = '0';
    to[1] = 'x';
    memcpy(to + 2, HEX.pair[value], 2);
    return to + 4;
}

static char *formatValue(char *to, unsigned short value)
{
    to[0] = '0';
    to[1] = 'x';
    memcpy(to + 2, HEX.pair[value >> 8], 2);
    memcpy(to + 4, HEX.pair[value & 0xFF], 2);
    return to + 6;
}

// Values are formatted a line at a time into a buffer that is written in
// blocks.  The buffer is the call's own, so that files can be written side
// by side; it is small enough to come from the heap, not fresh pages.
// False when memory for it was refused.
template <typename T>
static bool writeValues(REPLACEMENT &out, const ARRAYFORM &form, const T *data, int count)
{
    const size_t separatorlength = strlen(form.separator);
    const size_t buffersize = 1 << 16;
    const size_t longestline = 16 * 8;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[buffersize]);
    if (!buffer)
        return false;
    char *const start = buffer.get();
    char *end = start;
    for (int first = 0; first < count; first += form.perline)
    {
        if (size_t(end - start) > buffersize - longestline)
        {
            replace_write(out, start, size_t(end - start));
            end = start;
        }
        int last = first + form.perline < count ? first + form.perline : count;
        for (int i = first; i < last; i++)
        {
            end = formatValue(end, data[i]);
            if (i != count - 1)
            {
                memcpy(end, form.separator, separatorlength);
                end += separatorlength;
            }
        }
        if (last - first == form.perline)
            *end++ = '\n';
    }
    // The final, shorter line ends too, and then the array.
    if (count % form.perline != 0)
        *end++ = '\n';
    memcpy(end, "};\n", 3);
    replace_write(out, start, size_t(end + 3 - start));
    return true;
}

const char CANNOT_WRITE[] = "Failure to write to %s\n";
const char NO_MEMORY_TO_WRITE[] = "Not enough memory to write %s.\n";

// Null once the file is written whole and in place; otherwise the file
// that was there stays as it was, and the message that tells why.
template <typename T>
static const char *writeArray(const char *filename, const char *arrayname, const ARRAYFORM &form, const T *data,
                              int count)
{
    if (count < 0)
        count = 0;
    REPLACEMENT replacement;
    const REPLACE_OPENED opened = replace_open(replacement, filename);
    if (opened != REPLACE_OPEN)
        return opened == REPLACE_NO_MEMORY ? NO_MEMORY_TO_WRITE : CANNOT_WRITE;
    // "const TYPE NAME[COUNT] = {"
    char number[16];
    const int digits = snprintf(number, sizeof number, "%d", count);
    for (const char *piece : {"const ", form.type, " ", arrayname, "["})
        replace_write(replacement, piece, strlen(piece));
    replace_write(replacement, number, size_t(digits));
    replace_write(replacement, "] = {\n", 6);
    if (!writeValues(replacement, form, data, count))
        return NO_MEMORY_TO_WRITE;   // the replacement gives itself up
    return replace_close(replacement) && replace_commit(replacement) ? nullptr : CANNOT_WRITE;
}

void saveToC(const char *filename, const char *arrayname, const unsigned char *data, int count)
{
    if (const char *failure = writeArray(filename, arrayname, BYTE_FORM, data, count))
        printf(failure, filename);
}

void saveToC(const char *filename, const char *arrayname, const unsigned short *data, int count)
{
    if (const char *failure = writeArray(filename, arrayname, SHORT_FORM, data, count))
        printf(failure, filename);
}

// ---------------------------------------------------------------------
// Palette builder
// ---------------------------------------------------------------------

void palette_reset(short *colourmap, PALETTE &palette, const unsigned short *reserved, int reservedcount)
{
    memset(colourmap, 0xFF, COLOURMAP_ENTRIES * sizeof colourmap[0]);   // every entry -1
    memset(palette.colours, 0, sizeof palette.colours);
    for (int i = 0; i < reservedcount; i++)
    {
        palette.colours[i] = reserved[i];
        colourmap[reserved[i] & 0x7FFF] = static_cast<short>(i);
    }
    palette.next = reservedcount;
    palette.full = false;
    palette.lost = 0;
}

// First come, first served.  Once the palette is full every new colour
// shares index 255, and entry 255 holds the last of them: each one after
// the first to reach it makes one more colour drawn as another, lost.
void palette_addColour(short *colourmap, PALETTE &palette, unsigned short colour)
{
    short &index = colourmap[colour & 0x7FFF];
    if (index != -1)
        return;
    index = static_cast<short>(palette.next);
    palette.colours[palette.next] = colour;
    if (palette.next + 1 <= 255)
        palette.next++;
    else
    {
        if (palette.full)
            palette.lost++;
        palette.full = true;
    }
}

// Key green marks transparency: its palette entry reads 0.  Every entry
// handed out is looked at, 255 too once it has been.
void palette_finish(PALETTE &palette, const char *lostmessage)
{
    if (palette.lost != 0 && lostmessage)
        printf(lostmessage, palette.lost);
    palette.transparent = -1;
    const int handedout = palette.full ? 256 : palette.next;
    for (int j = 0; j < handedout; j++)
        if (palette.colours[j] == KEY_GREEN)
        {
            palette.colours[j] = 0;
            palette.transparent = j;
        }
}

// A pixel of the colour just before it is in the map already: sheets are
// mostly runs of one colour, and only the first of a run is looked up.
static void palette_addPixels(short *colourmap, PALETTE &palette, const unsigned short *pixels, size_t count)
{
    for (size_t i = 0; i < count; i++)
        if (i == 0 || pixels[i] != pixels[i - 1])
            palette_addColour(colourmap, palette, pixels[i]);
}

// ---------------------------------------------------------------------
// Tile slicer
// ---------------------------------------------------------------------

// One 8x8 tile whose top-left pixel is at (row, column): 64 bytes, top row
// first, each row left to right.
static void copyTile(const unsigned short *pixels, size_t width, size_t row, size_t column, const short *colourmap,
                     unsigned char *tile)
{
    for (size_t y = 0; y < 8; y++)
    {
        const unsigned short *from = pixels + (row + y) * width + column;
        for (size_t x = 0; x < 8; x++)
            *tile++ = static_cast<unsigned char>(colourmap[from[x] & 0x7FFF]);
    }
}

// Bands of 8 rows of 8x8 tiles (`cell` 8), or of 16 rows of 16x16 cells,
// that the image holds whole.
static size_t wholeBands(int width, int height, int cell)
{
    return width / cell ? size_t(height / cell) : 0;
}

// A tile array whose bytes past the whole bands (a partial band) are 0.
static unsigned char *newTiles(int width, int height, int cell)
{
    const size_t area = size_t(width) * size_t(height);
    const size_t cut = wholeBands(width, height, cell) * size_t(width / cell) * size_t(cell * cell);
    unsigned char *tiles = newArray<unsigned char>(area);
    memset(tiles + cut, 0, area - cut);
    return tiles;
}

// The bands [first, last) of an image cut into their places in `tiles`.  A
// cell is four tiles: top-left, top-right, bottom-left, bottom-right.
static void sliceBands(const unsigned short *pixels, size_t width, size_t cell, size_t first, size_t last,
                       const short *colourmap, unsigned char *tiles)
{
    const size_t perband = width / cell;
    const size_t quarters = cell == 16 ? 4 : 1;
    for (size_t band = first; band < last; band++)
        for (size_t c = 0; c < perband; c++)
            for (size_t q = 0; q < quarters; q++)
                copyTile(pixels, width, band * cell + q / 2 * 8, c * cell + q % 2 * 8, colourmap,
                         tiles + ((band * perband + c) * quarters + q) * 64);
}

static unsigned char *slice(const unsigned short *pixels, int width, int height, int cell, const short *colourmap)
{
    unsigned char *tiles = newTiles(width, height, cell);
    sliceBands(pixels, size_t(width), size_t(cell), 0, wholeBands(width, height, cell), colourmap, tiles);
    return tiles;
}

unsigned char *tiles_slice8(const unsigned short *pixels, int width, int height, const short *colourmap)
{
    return slice(pixels, width, height, 8, colourmap);
}

unsigned char *tiles_slice16(const unsigned short *pixels, int width, int height, const short *colourmap)
{
    return slice(pixels, width, height, 16, colourmap);
}

// ---------------------------------------------------------------------
// Conversion run
// ---------------------------------------------------------------------

const SHEETKIND SHEETS[SHEET_COUNT] = {
    {"alphabet_classic", 8, MASTER}, {"alphabet_brass", 8, MASTER}, {"alphabet_shadow", 8, MASTER},
    {"alphabet_light", 8, MASTER},   {"alphabet_heavy", 8, MASTER}, {"dungeon16", 16, MASTER},
    {"mini16", 16, MASTER},          {"minif16", 16, MASTER},       {"sprite16", 16, SPRITE},
};

// The master palette meets the alphabets one by one, then mini16 and
// minif16 side by side, then the dungeon; the sprite palette the sprites.
static const PALETTEPASS MASTER_PASSES[] = {
    {ALPHABET_CLASSIC, 1}, {ALPHABET_BRASS, 1}, {ALPHABET_SHADOW, 1}, {ALPHABET_LIGHT, 1},
    {ALPHABET_HEAVY, 1},   {MINI16, 2},         {DUNGEON16, 1},
};
static const PALETTEPASS SPRITE_PASSES[] = {{SPRITE16, 1}};
const PALETTEPASSES PALETTE_PASSES[2] = {{MASTER_PASSES, sizeof MASTER_PASSES / sizeof MASTER_PASSES[0]},
                                         {SPRITE_PASSES, sizeof SPRITE_PASSES / sizeof SPRITE_PASSES[0]}};

static const char FAILED_TO_LOAD[] = "Failed to load %s\n";
static const char BOTH_FORMS[] = "%s.bmp and %s.png are both here; %s.bmp is read.\n";
static const char NEAR_NAME[] = "  %s differs only in case; sheet names are lower case.\n";
static const char WRONG_SIZE[] = "%s incorrect size, must be %dx%d\n";
static const char FOUND_SIZE[] = "  %s is %dx%d\n";
static const char *const LOST_COLOURS[2] = {"%d colours lost in truncation to 256 palette.\n",
                                            "%d colours lost in truncation to 256 palette in sprites.\n"};
static const unsigned short MASTER_RESERVED[] = {0x0000, 0x421F, 0x43FF, 0x43F0};
static const unsigned short SPRITE_RESERVED[] = {0x0000};

// A sheet is read from NAME.bmp where that exists, else from NAME.png
// where that exists; one with neither is missing as NAME.bmp.
static std::string sheetFile(const std::string &name)
{
    std::error_code unknown;
    const std::string bmp = name + ".bmp", png = name + ".png";
    return std::filesystem::exists(bmp, unknown) || !std::filesystem::exists(png, unknown) ? bmp : png;
}

// Both forms of a sheet side by side: one of them is stale, and the BMP
// is the one read.
static void tellBothForms(const std::string &name)
{
    std::error_code unknown;
    if (std::filesystem::exists(name + ".bmp", unknown) && std::filesystem::exists(name + ".png", unknown))
        printf(BOTH_FORMS, name.c_str(), name.c_str(), name.c_str());
}

// After a sheet that is not there: a file of its name in another case, in
// either form, which a system that tells case apart does not take for it.
static void tellNearNames(const std::string &name)
{
    auto lower = [](std::string text) {
        for (char &c : text)
            c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return text;
    };
    std::error_code unknown;
    std::vector<std::string> near;
    for (std::filesystem::directory_iterator entry(".", unknown), end; !unknown && entry != end;
         entry.increment(unknown))
    {
        const std::string file = entry->path().filename().string();
        const std::string folded = lower(file);
        if ((folded == name + ".bmp" || folded == name + ".png") && file != name + ".bmp" && file != name + ".png")
            near.push_back(file);
    }
    std::sort(near.begin(), near.end());   // the directory's order is the system's
    for (const std::string &file : near)
        printf(NEAR_NAME, file.c_str());
}

bool tileset_reads(const char *filename)
{
    namespace fs = std::filesystem;
    std::error_code unknown;
    const fs::path resolved = fs::weakly_canonical(filename, unknown);
    for (const SHEETKIND &sheet : SHEETS)
        for (const char *form : {".bmp", ".png"})
        {
            const std::string name = std::string(sheet.name) + form;
            std::error_code unknownsheet;
            if ((!unknown && resolved == fs::weakly_canonical(name, unknownsheet)) ||
                fs::equivalent(filename, name, unknownsheet))
                return true;
        }
    return false;
}

static bool isPng(const std::string &filename)
{
    return filename.size() > 4 && filename.compare(filename.size() - 4, 4, ".png") == 0;
}

static unsigned short *loadSheet(const std::string &filename, int &width, int &height, std::string &said,
                                 SHEETNOTES *notes)
{
    if (!isPng(filename))
        return bmp_read(filename.c_str(), width, height, true, said, notes);
#ifdef WRIGHTS_PNG
    return png_read(filename.c_str(), width, height, true, said, notes);
#else
    static const char NO_PNG_SUPPORT[] = "%s: this sheetwright was built without PNG support.\n";
    load_say(said, NO_PNG_SUPPORT, filename.c_str());
    return nullptr;
#endif
}

// Images of one size group share one width and height: the size of the
// last member that loaded.  `mixed` marks members of different sizes.
struct SIZEGROUP
{
    int width;
    int height;
    bool loaded;
    bool mixed;
};

static void addToGroup(SIZEGROUP &group, int width, int height)
{
    if (group.loaded && (width != group.width || height != group.height))
        group.mixed = true;
    group.width = width;
    group.height = height;
    group.loaded = true;
}

// Only the width must match exactly; any height from the minimum up will do.
static bool sizeAccepted(const SIZEGROUP &group, int width, int minheight)
{
    return !group.mixed && group.width == width && group.height >= minheight;
}

// The size groups: the alphabets, the dungeon, the two mini sets, the
// sprites.
enum GROUP
{
    ALPHABETS,
    DUNGEON,
    MINI,
    SPRITES,
    GROUP_COUNT
};

static GROUP groupOf(int sheet)
{
    return sheet <= ALPHABET_HEAVY ? ALPHABETS : sheet == DUNGEON16 ? DUNGEON : sheet == SPRITE16 ? SPRITES : MINI;
}

static void tellFailedLoad(const std::string &file, const std::string &name)
{
    printf(FAILED_TO_LOAD, file.c_str());
    std::error_code unknown;
    if (!std::filesystem::exists(file, unknown))
        tellNearNames(name);
}

// The nine images load side by side, each with its own size; then, in
// load order, each one's reader messages are told and its size joins its
// group.  Alphabets are
// reported as they come, the other four after all of them.
static bool loadSheets(TILESET &set, SIZEGROUP groups[GROUP_COUNT], bool forView)
{
    std::string said[SHEET_COUNT];
    uint64_t bytes = 0;
    for (int i = 0; i < SHEET_COUNT; i++)
    {
        set.files[i] = sheetFile(SHEETS[i].name);
        std::error_code unknown;   // a missing file weighs nothing
        uintmax_t size = std::filesystem::file_size(set.files[i], unknown);
        bytes += unknown ? 0 : size;
    }
    // A load that runs out of memory is made again from the start.
    bool enough[SHEET_COUNT] = {};
    runJobs(SHEET_COUNT, bytes, [&](size_t i) {
        said[i].clear();
        notes_release(set.notes[i]);
        if (forView)
            set.notes[i].colours = newArray<FILECOLOURS>(1);
        set.pixels[i] = loadSheet(set.files[i], set.width[i], set.height[i], said[i],
                                  forView ? &set.notes[i] : nullptr);
        enough[i] = true;
    });

    bool loaded = true;
    for (int i = 0; i < SHEET_COUNT; i++)
    {
        tellBothForms(SHEETS[i].name);
        load_tell(said[i], enough[i], set.files[i].c_str());
        if (set.pixels[i])
            addToGroup(groups[groupOf(i)], set.width[i], set.height[i]);
        else if (i <= ALPHABET_HEAVY)
            tellFailedLoad(set.files[i], SHEETS[i].name);
        loaded = loaded && set.pixels[i];
    }
    for (int i = DUNGEON16; i < SHEET_COUNT; i++)
        if (!set.pixels[i])
            tellFailedLoad(set.files[i], SHEETS[i].name);
    return loaded;
}

// The alphabets' size line names them as alphabet_*.png when every one
// that loaded is a PNG; any other line names its sheet's own file.
static std::string groupFile(const TILESET &set, int named, GROUP group)
{
    if (group != ALPHABETS)
        return set.files[named];
    bool allPng = true;
    for (int i = ALPHABET_CLASSIC; i <= ALPHABET_HEAVY; i++)
        allPng = allPng && (!set.pixels[i] || isPng(set.files[i]));
    return allPng ? "alphabet_*.png" : "alphabet_*.bmp";
}

// Every check is made, so every wrong size is told, each followed by the
// size of every sheet of its group that loaded.  A group is checked only
// when the sheet that names it loaded.
static bool checkSizes(const TILESET &set, const SIZEGROUP groups[GROUP_COUNT])
{
    const struct
    {
        int named;   // the sheet whose file names the group
        GROUP group;
        int width, minheight;
    } checks[] = {
        {ALPHABET_CLASSIC, ALPHABETS, 80, 88},
        {DUNGEON16, DUNGEON, 384, 192},
        {MINI16, MINI, 384, 64},
        {SPRITE16, SPRITES, 384, 32},
    };
    bool accepted = true;
    for (const auto &check : checks)
    {
        const bool loaded = check.group == ALPHABETS ? groups[ALPHABETS].loaded : set.pixels[check.named] != nullptr;
        if (!loaded || sizeAccepted(groups[check.group], check.width, check.minheight))
            continue;
        printf(WRONG_SIZE, groupFile(set, check.named, check.group).c_str(), check.width, check.minheight);
        for (int i = 0; i < SHEET_COUNT; i++)
            if (groupOf(i) == check.group && set.pixels[i])
                printf(FOUND_SIZE, set.files[i].c_str(), set.width[i], set.height[i]);
        accepted = false;
    }
    return accepted;
}

size_t tileset_area(const TILESET &set, int sheet)
{
    return size_t(set.width[sheet]) * size_t(set.height[sheet]);
}

// A palette over its passes, in their order, into its own colour map.
static void buildPalette(TILESET &set, int which, const unsigned short *reserved, int reservedcount)
{
    short *colourmap = set.colourmaps[which] = newArray<short>(COLOURMAP_ENTRIES);
    PALETTE &palette = set.palettes[which];
    palette_reset(colourmap, palette, reserved, reservedcount);
    for (int p = 0; p < PALETTE_PASSES[which].count; p++)
    {
        const PALETTEPASS &pass = PALETTE_PASSES[which].passes[p];
        const size_t area = tileset_area(set, pass.first);
        if (pass.count == 1)
            palette_addPixels(colourmap, palette, set.pixels[pass.first], area);
        else
            for (size_t j = 0; j < area; j++)
                for (int s = pass.first; s < pass.first + pass.count; s++)
                    palette_addColour(colourmap, palette, set.pixels[s][j]);
    }
    palette_finish(palette, nullptr);
}

// The cuts run side by side, a few bands to a job, each through its own
// palette's colour map.
static void cutSideBySide(TILESET &set)
{
    struct BANDS
    {
        int sheet;
        size_t first, last;
    };
    std::vector<BANDS> jobs;
    const size_t BAND_PIXELS = 1 << 18;
    uint64_t pixels = 0;
    for (int i = 0; i < SHEET_COUNT; i++)
    {
        const int width = set.width[i], height = set.height[i], cell = SHEETS[i].cell;
        const size_t bands = wholeBands(width, height, cell);
        set.tiles[i] = newTiles(width, height, cell);
        const size_t bandpixels = size_t(width) * size_t(cell);
        const size_t perjob = bandpixels < BAND_PIXELS ? BAND_PIXELS / bandpixels : 1;
        for (size_t first = 0; first < bands; first += perjob)
            jobs.push_back({i, first, first + perjob < bands ? first + perjob : bands});
        pixels += tileset_area(set, i);
    }
    // Cutting allocates nothing, so every job runs whole.
    runJobs(jobs.size(), pixels, [&](size_t job) {
        const int i = jobs[job].sheet;
        sliceBands(set.pixels[i], size_t(set.width[i]), size_t(SHEETS[i].cell), jobs[job].first, jobs[job].last,
                   set.colourmaps[SHEETS[i].palette], set.tiles[i]);
    });
}

static const char NO_MEMORY_TO_CONVERT[] = "Not enough memory to convert the tile sheets.\n";
static const char PARTIAL_BAND[] = "%s: rows %d to %d are not a whole band of %d rows; they are left out of the tiles.\n";
static const char PARTIAL_ROW[] = "%s: row %d is not a whole band of %d rows; it is left out of the tiles.\n";

// Rows below the last whole band are cut into no tile: each sheet that
// has them is told, in load order.
static void tellPartialBands(const TILESET &set)
{
    for (int i = 0; i < SHEET_COUNT; i++)
    {
        const int cell = SHEETS[i].cell, whole = int(wholeBands(set.width[i], set.height[i], cell)) * cell;
        if (whole + 1 == set.height[i])
            printf(PARTIAL_ROW, set.files[i].c_str(), whole, cell);
        else if (whole < set.height[i])
            printf(PARTIAL_BAND, set.files[i].c_str(), whole, set.height[i] - 1, cell);
    }
}

// Loading tells which sheet memory ran short for; what runs out of it
// anywhere else is told as the conversion's.
bool tileset_convert(TILESET &set, bool forView)
{
    set = TILESET();
    SIZEGROUP groups[GROUP_COUNT] = {};
    bool loaded = false, sized = false;
    bool converted = enoughMemory([&] {
        loaded = loadSheets(set, groups, forView);
        sized = checkSizes(set, groups);
        if (!loaded || !sized)
            return;
        tellPartialBands(set);
        buildPalette(set, MASTER, MASTER_RESERVED, 4);
        buildPalette(set, SPRITE, SPRITE_RESERVED, 1);
        cutSideBySide(set);
    });
    if (!converted)
        fputs(NO_MEMORY_TO_CONVERT, stdout);
    if (!converted || !loaded || !sized)
    {
        tileset_release(set);
        return false;
    }
    return true;
}

void tileset_tellLost(const TILESET &set, int palette)
{
    if (set.palettes[palette].lost != 0)
        printf(LOST_COLOURS[palette], set.palettes[palette].lost);
}

void tileset_releasePixels(TILESET &set)
{
    for (unsigned short *&pixels : set.pixels)
    {
        delete[] pixels;
        pixels = nullptr;
    }
    for (short *&colourmap : set.colourmaps)
    {
        delete[] colourmap;
        colourmap = nullptr;
    }
}

void tileset_release(TILESET &set)
{
    tileset_releasePixels(set);
    for (SHEETNOTES &notes : set.notes)
        notes_release(notes);
    for (unsigned char *&tiles : set.tiles)
    {
        delete[] tiles;
        tiles = nullptr;
    }
}

// One generated array: a tile set (bytes) or a palette (shorts).  Its
// names are short and fixed, so writing the eleven allocates only their
// buffers.
struct ARRAYFILE
{
    char filename[32], arrayname[32];
    const unsigned char *tiles;
    const unsigned short *colours;
    int count;
    const char *failure;   // null once written whole, else why not
};
const int ARRAY_FILES = 11;

// The files are written side by side, the largest first; any that failed
// is told afterwards, in the order of the list.  True when all were
// written.
static bool writeSideBySide(ARRAYFILE files[ARRAY_FILES])
{
    int largestFirst[ARRAY_FILES];
    uint64_t values = 0;
    for (int i = 0; i < ARRAY_FILES; i++)
    {
        largestFirst[i] = i;
        values += uint64_t(files[i].count);
    }
    std::stable_sort(largestFirst, largestFirst + ARRAY_FILES,
                     [&](int a, int b) { return files[a].count > files[b].count; });
    runJobs(ARRAY_FILES, values, [&](size_t job) {
        ARRAYFILE &file = files[largestFirst[job]];
        file.failure = NO_MEMORY_TO_WRITE;   // until the writer tells otherwise
        // A link from an array's name to a sheet would replace the art (a
        // name of its own is replaced, not written through).
        std::error_code unknown;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(file.filename, unknown)) &&
            tileset_reads(file.filename))
        {
            file.failure = CANNOT_WRITE;
            return;
        }
        file.failure = file.tiles ? writeArray(file.filename, file.arrayname, BYTE_FORM, file.tiles, file.count)
                                  : writeArray(file.filename, file.arrayname, SHORT_FORM, file.colours, file.count);
        if (file.failure == NO_MEMORY_TO_WRITE)
            throw std::bad_alloc();   // so that it is written again alone
    });
    bool written = true;
    for (int i = 0; i < ARRAY_FILES; i++)
        if (files[i].failure)
        {
            printf(files[i].failure, files[i].filename);
            written = false;
        }
    return written;
}

static void nameArray(ARRAYFILE &file, const char *name, const char *filesuffix, const char *arraysuffix)
{
    snprintf(file.filename, sizeof file.filename, "%s%s", name, filesuffix);
    snprintf(file.arrayname, sizeof file.arrayname, "%s%s", name, arraysuffix);
}

// The eleven files: the master palette, the dungeon and mini sets, the
// alphabets, the sprites and their palette.
bool tileset_write(const TILESET &set)
{
    ARRAYFILE files[ARRAY_FILES] = {};
    nameArray(files[0], "master", ".pal.c", "_Palette");
    files[0].colours = set.palettes[MASTER].colours;
    files[0].count = 256;
    int at = 1;
    for (int i : {DUNGEON16, MINI16, MINIF16, ALPHABET_CLASSIC, ALPHABET_BRASS, ALPHABET_SHADOW, ALPHABET_LIGHT,
                  ALPHABET_HEAVY, SPRITE16})
    {
        ARRAYFILE &file = files[at++];
        nameArray(file, SHEETS[i].name, SHEETS[i].cell == 8 ? "_8.c" : "_16.c", "_Tiles");
        file.tiles = set.tiles[i];
        file.count = static_cast<int>(tileset_area(set, i));
    }
    nameArray(files[at], "sprite", ".pal.c", "_Palette");
    files[at].colours = set.palettes[SPRITE].colours;
    files[at].count = 256;
    return writeSideBySide(files);
}

int bmp_convertTileset()
{
    TILESET set;
    if (!tileset_convert(set))
        return 0;
    tileset_tellLost(set, MASTER);
    tileset_tellLost(set, SPRITE);
    tileset_releasePixels(set);
    const bool written = tileset_write(set);
    tileset_release(set);
    return written ? 1 : 0;
}
