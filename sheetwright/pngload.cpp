// The PNG reader, the one file that uses libpng.  Every sample is taken as
// its stored number (no gamma or colour-profile correction: pixel art is
// what the artist drew), cut to 8 bits, and packed with rgbtoshort.

#include "pngload.h"

#include "readers.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

static const char NOT_A_PNG[] = "%s does not look like a PNG!\n";
static const char DAMAGED[] = "%s is a damaged PNG (%s).\n";
static const char PARTLY_TRANSPARENT[] = "%s has %zu partly transparent pixel%s (%s), the first at (%d, %d): "
                                        "only fully transparent or opaque pixels are supported.\n";
static const char SOFT_PIXELS[] = "%s: %zu partly transparent pixel%s, the first at (%d, %d)\n";

// Decided from the header, before any pixel memory: a side of at most 2^24
// pixels and an array of packed colours below 2^32 bytes.
static const uint64_t LONGEST_SIDE = uint64_t(1) << 24;
static const uint64_t ARRAY_BYTES = uint64_t(1) << 32;
// What the other ancillary chunks may cost beyond the picture: 4 MiB
// each, 64 of them, which libpng keeps to the end of the read.
static const png_alloc_size_t ANCILLARY_CHUNK_BYTES = 1 << 22;
static const png_uint_32 ANCILLARY_CHUNKS = 64;
// Text, profiles, suggested palettes and Exif change no pixel: they are
// passed over unkept (their checksums still checked), so that a file of
// many of them costs no memory at all.
static const png_byte SKIPPED_CHUNKS[] = {'t', 'E', 'X', 't', 0, 'z', 'T', 'X', 't', 0, 'i', 'T', 'X', 't', 0,
                                          'i', 'C', 'C', 'P', 0, 's', 'P', 'L', 'T', 0, 'e', 'X', 'I', 'f', 0};

// Everything a read touches.  It lives on the heap, so that what libpng's
// longjmp leaves behind is not a local of the function that called setjmp.
struct PNGREAD
{
    // Where the bytes come from: the open file, or the whole file in memory.
    FILE *file;
    const unsigned char *bytes;
    size_t size, at;
    bool ended;          // the file ran out before libpng was done
    char reason[256];    // libpng's own words for the damage it met

    png_structp png;
    png_infop info;
    unsigned short *pixels;
    unsigned char *rows;   // one row, or the whole picture when interlaced
    uint32_t width, height;
    const char *refusal;   // a refusal of our own, not libpng's
    bool outofmemory;      // an allocation of libpng's or ours was refused
    int partialx, partialy;
    size_t partialcount;                // partly transparent pixels, and their alpha values
    int alphalow, alphahigh;
    png_colorp plte;                    // an indexed picture's palette and its alpha values,
    int plteentries;                    // to tell which entries are partly transparent
    png_bytep trns;
    int trnsentries;
    bool partialentries[256];
    SHEETNOTES *notes;     // where partly transparent pixels and the file's colours are kept, or null
    SHEETLIMIT *limit;     // the size the run accepts, or null
};

// libpng's allocations, so that a refused one is known for what it is:
// libpng tells it only as an error like any damage.
static png_voidp allocate(png_structp png, png_alloc_size_t size)
{
    void *memory = malloc(size);
    if (!memory)
        static_cast<PNGREAD *>(png_get_mem_ptr(png))->outofmemory = true;
    return memory;
}

static void release(png_structp, png_voidp memory)
{
    free(memory);
}

static size_t readSome(PNGREAD &read, unsigned char *to, size_t length)
{
    if (read.file)
        return fread(to, 1, length, read.file);
    size_t got = length < read.size - read.at ? length : read.size - read.at;
    memcpy(to, read.bytes + read.at, got);
    read.at += got;
    return got;
}

static void readBytes(png_structp png, png_bytep to, size_t length)
{
    PNGREAD &read = *static_cast<PNGREAD *>(png_get_io_ptr(png));
    if (readSome(read, to, length) != length)
    {
        read.ended = true;
        png_error(png, "the file ends early");
    }
}

static void onError(png_structp png, png_const_charp message)
{
    PNGREAD &read = *static_cast<PNGREAD *>(png_get_error_ptr(png));
    snprintf(read.reason, sizeof read.reason, "%s", message);
    png_longjmp(png, 1);
}

// Benign faults (an ancillary chunk with a bad CRC, an odd profile) change
// no pixel, so they are not told; but a tRNS that libpng drops would make
// transparent pixels opaque, so the file is refused as damaged.
static void onWarning(png_structp png, png_const_charp message)
{
    if (strncmp(message, "tRNS", 4) != 0)
        return;
    PNGREAD &read = *static_cast<PNGREAD *>(png_get_error_ptr(png));
    snprintf(read.reason, sizeof read.reason, "%s", message);
    png_longjmp(png, 1);
}

// The entry of an indexed picture's palette that a pixel of this colour
// and alpha came from: the first that matches, or -1.
static int entryOf(const PNGREAD &read, const unsigned char *rgba)
{
    for (int entry = 0; entry < read.plteentries; entry++)
        if ((entry < read.trnsentries ? read.trns[entry] : 255) == rgba[3] && read.plte[entry].red == rgba[0] &&
            read.plte[entry].green == rgba[1] && read.plte[entry].blue == rgba[2])
            return entry;
    return -1;
}

// A partly transparent pixel: the first, in reading order, is remembered,
// and where they are kept, it is taken as opaque and marked.
static void softPixel(PNGREAD &read, const unsigned char *rgba, uint32_t x, uint32_t y, unsigned short &to)
{
    if (read.partialy < 0)
    {
        read.partialx = int(x);
        read.partialy = int(y);
        read.alphalow = read.alphahigh = rgba[3];
    }
    read.partialcount++;
    read.alphalow = std::min(read.alphalow, int(rgba[3]));
    read.alphahigh = std::max(read.alphahigh, int(rgba[3]));
    const int entry = read.plte ? entryOf(read, rgba) : -1;
    if (entry >= 0)
        read.partialentries[entry] = true;
    SHEETNOTES *notes = read.notes;
    if (!notes)
        return;
    const size_t area = size_t(read.width) * read.height;
    if (!notes->partlyClear && !(notes->partlyClear = new (std::nothrow) unsigned char[area]()))
    {
        read.outofmemory = true;
        png_error(read.png, "out of memory");
    }
    notes->partlyClear[size_t(y) * read.width + x] = 1;
    notes->partlyClearCount++;
    to = rgbtoshort(rgba[0], rgba[1], rgba[2]);
}

// The file's colours of a row kept for sheetview: every pixel that is not
// fully transparent, its entry looked up only where it is the first of its
// packed colour, since rows come in order.
static void noteRow(PNGREAD &read, const unsigned char *rgba, uint32_t y)
{
    FILECOLOURS &colours = *read.notes->colours;
    uint32_t previous = NOT_A_COLOUR;
    for (uint32_t x = 0; x < read.width; x++, rgba += 4)
    {
        const uint32_t rgb = uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
        // A run of one colour met again: its first pixel is behind it.
        if (rgba[3] == 0 || (rgb == previous && nearGreenOf(rgb) < 0))
            continue;
        previous = rgb;
        const unsigned short packed = rgbtoshort(rgba[0], rgba[1], rgba[2]);
        const int entry = read.plte && colours.first[packed] == NOT_MET ? std::max(entryOf(read, rgba), 0) : 0;
        notes_pixel(colours, read.notes->nearmask, x, y, read.width, rgb, packed, entry);
    }
}

// One row of 8-bit RGBA into packed colours.
static void packRow(PNGREAD &read, const unsigned char *rgba, uint32_t y)
{
    if (read.notes)
        noteRow(read, rgba, y);
    unsigned short *to = read.pixels + uint64_t(y) * read.width;
    for (uint32_t x = 0; x < read.width; x++, rgba += 4)
    {
        if (rgba[3] == 255)
            to[x] = rgbtoshort(rgba[0], rgba[1], rgba[2]);
        else if (rgba[3] == 0)
            to[x] = KEY_GREEN;
        else
            softPixel(read, rgba, x, y, to[x]);
    }
}

// Every colour type becomes 8-bit red, green, blue and alpha.
static void askForRgba(png_structp png)
{
    png_set_palette_to_rgb(png);
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_tRNS_to_alpha(png);   // compared before 16-bit samples are cut
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
}

// The whole file, up to IEND.  False when libpng stopped it (read.reason)
// or when it is refused (read.refusal).
static bool readPicture(PNGREAD &read)
{
    png_structp png = read.png;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_sig_bytes(png, 8);
    // Only our own size rule speaks, from the header, before any pixel.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_chunk_malloc_max(png, ANCILLARY_CHUNK_BYTES);
    png_set_chunk_cache_max(png, ANCILLARY_CHUNKS);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, SKIPPED_CHUNKS, int(sizeof SKIPPED_CHUNKS / 5));
    png_read_info(png, read.info);
    if (png_get_color_type(png, read.info) == PNG_COLOR_TYPE_PALETTE &&
        png_get_PLTE(png, read.info, &read.plte, &read.plteentries))
        png_get_tRNS(png, read.info, &read.trns, &read.trnsentries, nullptr);   // none: every entry opaque
    read.width = png_get_image_width(png, read.info);
    read.height = png_get_image_height(png, read.info);
    const uint64_t area = uint64_t(read.width) * read.height;
    if (read.width > LONGEST_SIDE || read.height > LONGEST_SIDE || area * 2 >= ARRAY_BYTES)
    {
        read.refusal = LOAD_UNSUPPORTED_SIZE;
        return false;
    }
    if ((read.refusal = load_checkSize(read.limit, read.width, read.height)) != nullptr)
        return false;
    askForRgba(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, read.info);

    const uint64_t rowbytes = uint64_t(read.width) * 4;
    const uint64_t rowsbytes = passes > 1 ? rowbytes * read.height : rowbytes;
    if (rowsbytes > SIZE_MAX || area > SIZE_MAX / 2)
    {
        read.refusal = LOAD_UNSUPPORTED_SIZE;
        return false;
    }
    read.pixels = new (std::nothrow) unsigned short[size_t(area)];
    read.rows = new (std::nothrow) unsigned char[size_t(rowsbytes)];
    if (!read.pixels || !read.rows ||
        (read.notes && !enoughMemory([&] { notes_start(*read.notes, read.width, read.height); })))
    {
        read.outofmemory = true;
        return false;
    }
    if (read.notes)
        read.notes->indexed = read.plte != nullptr;
    if (passes == 1)
        for (uint32_t y = 0; y < read.height; y++)
        {
            png_read_row(png, read.rows, nullptr);
            packRow(read, read.rows, y);
        }
    else
    {
        // Each pass adds its pixels to the rows that the earlier passes
        // filled; the picture is packed once it is whole.
        for (int pass = 0; pass < passes; pass++)
            for (uint32_t y = 0; y < read.height; y++)
                png_read_row(png, read.rows + y * rowbytes, nullptr);
        for (uint32_t y = 0; y < read.height; y++)
            packRow(read, read.rows + y * rowbytes, y);
    }
    // The chunks after the pixels are read as those before them are, so
    // that a tRNS out of place is told; damage there is told before a
    // partly transparent pixel.
    png_read_end(png, read.info);
    if (read.partialy >= 0 && !read.notes)
    {
        read.refusal = PARTLY_TRANSPARENT;
        return false;
    }
    return true;
}

// What the partly transparent pixels are: "alpha 128", or "alpha 1 to
// 254", and for an indexed picture ", entries 3, 7 and 9".
static std::string describePartial(const PNGREAD &read)
{
    std::string text = "alpha " + std::to_string(read.alphalow);
    if (read.alphahigh != read.alphalow)
        text += " to " + std::to_string(read.alphahigh);
    std::vector<int> entries;
    for (int entry = 0; entry < 256; entry++)
        if (read.partialentries[entry])
            entries.push_back(entry);
    for (size_t i = 0; i < entries.size(); i++)
        text += (i == 0 ? entries.size() == 1 ? ", entry " : ", entries " : i + 1 == entries.size() ? " and " : ", ") +
                std::to_string(entries[i]);
    return text;
}

static const unsigned char SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The one place that decides whether a PNG is acceptable.
static unsigned short *decode(PNGREAD &read, const char *filename, int &width, int &height, std::string &said)
{
    unsigned char signature[8];
    size_t got = readSome(read, signature, 8);
    if (got == 0 || memcmp(signature, SIGNATURE, got) != 0)
    {
        load_say(said, NOT_A_PNG, filename);
        return nullptr;
    }
    if (got < 8)
    {
        load_say(said, LOAD_TRUNCATED, filename);
        return nullptr;
    }
    read.partialx = read.partialy = -1;
    read.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &read, onError, onWarning, &read, allocate, release);
    read.info = read.png ? png_create_info_struct(read.png) : nullptr;
    bool whole = false;
    if (read.info)
    {
        png_set_read_fn(read.png, &read, readBytes);
        whole = readPicture(read);
    }
    else
        read.outofmemory = true;   // no memory even for libpng's own state
    png_destroy_read_struct(&read.png, &read.info, nullptr);
    delete[] read.rows;
    if (!whole && read.notes)
    {
        delete[] read.notes->partlyClear;
        read.notes->partlyClear = nullptr;
        read.notes->partlyClearCount = 0;
    }
    if (read.outofmemory)
    {
        delete[] read.pixels;
        throw std::bad_alloc();   // told as every refused allocation is
    }
    if (whole)
    {
        std::unique_ptr<unsigned short[]> pixels(read.pixels);   // while the line is said
        if (read.notes && read.notes->partlyClearCount)
            load_say(said, SOFT_PIXELS, filename, read.notes->partlyClearCount, read.notes->partlyClearCount == 1 ? "" : "s",
                     read.partialx, read.partialy);
        width = int(read.width);
        height = int(read.height);
        return pixels.release();
    }
    delete[] read.pixels;
    if (read.refusal == LOAD_MEASURED)
    {
        width = int(read.width);
        height = int(read.height);
    }
    else if (read.refusal == LOAD_TOO_LARGE)
        load_sayTooLarge(said, *read.limit, filename, read.width, read.height);
    else if (read.refusal == PARTLY_TRANSPARENT)
        load_say(said, PARTLY_TRANSPARENT, filename, read.partialcount, read.partialcount == 1 ? "" : "s",
                 describePartial(read).c_str(), read.partialx, read.partialy);
    else if (read.refusal)
        load_say(said, read.refusal, filename);
    else if (read.ended)
        load_say(said, LOAD_TRUNCATED, filename);
    else
        load_say(said, DAMAGED, filename, read.reason);
    return nullptr;
}

unsigned short *png_read(FILE *file, const char *filename, int &width, int &height, bool quiet, std::string &said,
                         SHEETNOTES *notes, SHEETLIMIT *limit)
{
    // A directory opens, but cannot be read.
    int first = file ? getc(file) : EOF;
    if (!file || (first == EOF && ferror(file)))
    {
        if (!quiet)
            load_say(said, LOAD_CANNOT_OPEN, filename);
        return nullptr;
    }
    if (first != EOF)
        ungetc(first, file);   // a pipe cannot go back
    const std::unique_ptr<PNGREAD> read(new PNGREAD());
    read->file = file;
    read->notes = notes;
    read->limit = limit;
    return decode(*read, filename, width, height, said);
}

unsigned short *png_load(const char *filename, int &width, int &height, bool quiet)
{
    std::string said;
    unsigned short *pixels = nullptr;
    bool enough = enoughMemory([&] {
        const std::unique_ptr<FILE, int (*)(FILE *)> opened(load_open(filename), fclose);   // closed on every way out
        pixels = png_read(opened.get(), filename, width, height, quiet, said);
    });
    load_tell(said, enough, filename);
    return pixels;
}

unsigned short *png_decode(const unsigned char *file, size_t size, const char *filename, int &width, int &height)
{
    std::string said;
    unsigned short *pixels = nullptr;
    bool enough = enoughMemory([&] {
        const std::unique_ptr<PNGREAD> read(new PNGREAD());
        read->bytes = file;
        read->size = size;
        pixels = decode(*read, filename, width, height, said);
    });
    load_tell(said, enough, filename);
    return pixels;
}
