// The picture written as a PNG: its rows drawn and deflated in pieces side
// by side, joined into one zlib stream, and the file replaced whole.

#include "preview.h"

#include "canvas.h"
#include "drawing.h"
#include "carray.h"
#include "jobs.h"
#include "replace.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

static void onError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

static void onWarning(png_structp, png_const_charp) {}

// libpng writes the picture through its replacement.
static void writeBytes(png_structp png, png_bytep bytes, size_t length)
{
    replace_write(*static_cast<REPLACEMENT *>(png_get_io_ptr(png)), bytes, length);
}

static void flushNothing(png_structp) {}

// libpng's allocations, so that a refused one is told for what it is.
static png_voidp allocate(png_structp png, png_alloc_size_t size)
{
    void *memory = malloc(size);
    if (!memory)
        *static_cast<bool *>(png_get_mem_ptr(png)) = true;
    return memory;
}

static void release(png_structp, png_voidp memory)
{
    free(memory);
}

// Pixel art compresses well with no row filter, and fast at a low level.
// Measured against zlib's default 6 and the levels near 2: level 3 takes
// half the default's time on the benchmark's large set, level 2 0.95 of
// level 3's there (7.6 MB instead of 7.3) and 0.87 on the examples (87 KB
// instead of 76); level 1, which stops at shorter matches, takes longer
// on the large set (1.08 of level 3's).  Row filters, tried alone and
// together, with zlib's RLE and filtered strategies too, all take longer.
static const int PICTURE_COMPRESSION = 2;
// A band is drawn at once: 128 rows, or fewer where rows are wide (a set
// drawn in many columns), so that a band of each thread stays near a
// megabyte.
static int bandRows(const CANVAS &canvas)
{
    const size_t rowBytes = size_t(canvas.width) * size_t(canvas.depth);
    return int(std::max<size_t>(16, std::min<size_t>(128, (size_t(1) << 20) / rowBytes)));
}

// The rows go out as one zlib stream made of pieces of PIECE_ROWS rows,
// each drawn and deflated on its own, side by side: a piece but the last
// ends with a full flush (on a byte, with nothing it refers back to),
// the last with the stream's final block, and the pieces' Adler-32 sums
// are combined into the stream's.  A decoder reads one stream; pieces
// of a fixed size make the same bytes whatever the threads.
static const int PIECE_ROWS = 512;
// Deflating a byte costs about what copying eight does, the work that
// runJobs weighs its threads by.
static const uint64_t DEFLATE_COST = 8;

struct PIECE
{
    std::string deflated;
    uLong adler = 1;   // of the piece's scanlines: adler32's start
    uLong length = 0;
};

// Deflates `bytes` into piece.deflated; `flush` as deflate takes it.
static void deflateInto(PIECE &piece, z_stream &stream, unsigned char *bytes, size_t length, int flush)
{
    piece.adler = adler32(piece.adler, bytes, uInt(length));
    piece.length += uLong(length);
    unsigned char out[1 << 16];
    stream.next_in = bytes;
    stream.avail_in = uInt(length);
    do
    {
        stream.next_out = out;
        stream.avail_out = sizeof out;
        deflate(&stream, flush);
        piece.deflated.append(reinterpret_cast<char *>(out), sizeof out - stream.avail_out);
    } while (stream.avail_out == 0);
}

// A row of `width` pixels of `depth` bytes at `to`, each `zoom` times.
static void widen(unsigned char *to, const unsigned char *row, int width, int depth, int zoom)
{
    if (zoom == 1)
    {
        memcpy(to, row, size_t(width) * size_t(depth));
        return;
    }
    for (int x = 0; x < width; x++, row += depth)
        for (int again = 0; again < zoom; again++, to += depth)
            memcpy(to, row, size_t(depth));
}

// The piece of rows [top, top + rows) of the picture, drawn band by band
// into a canvas of its own and deflated; throws std::bad_alloc when
// memory runs out.
static void deflatePiece(PIECE &piece, const CANVAS &shape, const INKS &inks, const TILESET &set,
                         const PREVIEWLAYOUT &layout, const MARGINS &margins, int zoom, int top, int rows, bool last)
{
    CANVAS canvas = shape;
    const size_t rowBytes = size_t(canvas.width) * size_t(canvas.depth) * size_t(zoom);
    const int band = bandRows(shape);
    std::vector<unsigned char> scanline(1 + rowBytes);   // a row at a time: rows may be wide
    scanline[0] = PNG_FILTER_VALUE_NONE;
    z_stream stream = {};
    if (deflateInit2(&stream, PICTURE_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    try
    {
        for (canvas.top = top; canvas.top < top + rows; canvas.top += band)
        {
            canvas.rows = std::min(band, top + rows - canvas.top);
            drawing_drawBand(canvas, inks, set, layout, margins);
            for (int row = canvas.top; row < canvas.top + canvas.rows; row++)
            {
                widen(&scanline[1], canvas_pixelAt(canvas, 0, row), canvas.width, canvas.depth, zoom);
                for (int again = 0; again < zoom; again++)   // each row `zoom` times over
                {
                    const bool end = row == top + rows - 1 && again == zoom - 1;
                    deflateInto(piece, stream, scanline.data(), scanline.size(),
                                !end ? Z_NO_FLUSH : last ? Z_FINISH : Z_FULL_FLUSH);
                }
            }
        }
    }
    catch (...)
    {
        deflateEnd(&stream);
        throw;
    }
    deflateEnd(&stream);
}

// The picture's pieces, drawn and deflated side by side; false when
// memory ran out.
static bool deflatePieces(std::vector<PIECE> &pieces, const CANVAS &canvas, const INKS &inks, const TILESET &set,
                          const PREVIEWLAYOUT &layout, const MARGINS &margins, int zoom)
{
    const int count = (layout.height + PIECE_ROWS - 1) / PIECE_ROWS;
    if (!enoughMemory([&] { pieces.resize(size_t(count)); }))
        return false;
    const uint64_t bytes = uint64_t(layout.height) * uint64_t(canvas.width) * uint64_t(canvas.depth);
    return runJobs(size_t(count), bytes * uint64_t(zoom) * uint64_t(zoom) * DEFLATE_COST, [&](size_t i) {
        PIECE &piece = pieces[i];
        piece = PIECE();   // a piece run again alone starts afresh
        const int top = int(i) * PIECE_ROWS;
        deflatePiece(piece, canvas, inks, set, layout, margins, zoom, top, std::min(PIECE_ROWS, layout.height - top),
                     int(i) == count - 1);
    });
}

static void writeChunk(png_structp png, const char *name, const void *data, size_t length)
{
    png_write_chunk(png, reinterpret_cast<png_const_bytep>(name), static_cast<png_const_bytep>(data), length);
}

// The header, then the picture's rows, then its end; false when libpng
// stopped.  Nothing that changes after setjmp is used after a jump.
static bool writeRows(png_structp png, png_infop info, REPLACEMENT &replacement, const CANVAS &canvas,
                      const INKS &inks, const std::vector<PIECE> &pieces, const PREVIEWLAYOUT &layout, int zoom)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &replacement, writeBytes, flushNothing);
    png_set_IHDR(png, info, png_uint_32(layout.width) * png_uint_32(zoom), png_uint_32(layout.height) * png_uint_32(zoom), 8,
                 canvas.depth == 1 ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int i = 0; i < inks.count && i < 256; i++)
        palette[i] = {png_byte(inks.colours[i] >> 16), png_byte(inks.colours[i] >> 8 & 0xFF),
                      png_byte(inks.colours[i] & 0xFF)};
    if (canvas.depth == 1)
        png_set_PLTE(png, info, palette, inks.count);
    png_write_info(png, info);
    // zlib's header: deflate, a 32 KB window, a fast level, its check bits.
    const unsigned char header[2] = {0x78, 0x5E};
    writeChunk(png, "IDAT", header, sizeof header);
    uLong adler = 1;
    for (const PIECE &piece : pieces)
    {
        writeChunk(png, "IDAT", piece.deflated.data(), piece.deflated.size());
        adler = adler32_combine(adler, piece.adler, z_off_t(piece.length));
    }
    const unsigned char trailer[4] = {static_cast<unsigned char>(adler >> 24), static_cast<unsigned char>(adler >> 16),
                                      static_cast<unsigned char>(adler >> 8), static_cast<unsigned char>(adler)};
    writeChunk(png, "IDAT", trailer, sizeof trailer);
    writeChunk(png, "IEND", nullptr, 0);
    return true;
}

const char NO_MEMORY_TO_DRAW[] = "Not enough memory to draw %s.\n";

// The picture as a PNG file; null once it is written whole and in place,
// else the picture that was there stays, and the message says why.
static const char *writePicture(const CANVAS &canvas, const INKS &inks, const std::vector<PIECE> &pieces,
                                const PREVIEWLAYOUT &layout, int zoom, const char *filename)
{
    REPLACEMENT replacement;
    const REPLACE_OPENED opened = replace_open(replacement, filename);
    if (opened != REPLACE_OPEN)
        return opened == REPLACE_NO_MEMORY     ? NO_MEMORY_TO_DRAW
               : opened == REPLACE_NOT_REGULAR ? REPLACE_NOT_A_FILE
                                               : replace_refusal(opened, CANNOT_WRITE);
    bool outofmemory = false;
    png_structp png =
        png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning, &outofmemory, allocate, release);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    outofmemory = outofmemory || !info;   // no memory even for libpng's own state
    bool written = info && writeRows(png, info, replacement, canvas, inks, pieces, layout, zoom);
    png_destroy_write_struct(&png, &info);
    written = written && replace_close(replacement) && replace_commit(replacement);   // else it gives itself up
    return written ? nullptr : outofmemory ? NO_MEMORY_TO_DRAW : CANNOT_WRITE;
}

const char *preview_write(const TILESET &set, const char *filename, int only, int zoom)
{
    const PREVIEWLAYOUT layout = preview_layout(set, only);
    const INKS inks = canvas_makeInks(set);
    CANVAS canvas = {layout.width, 0, 0, inks.count <= 256 ? 1 : 3, {}, {}};
    const size_t bandBytes = size_t(canvas.width) * size_t(std::min(bandRows(canvas), layout.height)) * size_t(canvas.depth);
    int widest = 0;
    for (int sheet = 0; sheet < SHEET_COUNT; sheet++)
        widest = std::max(widest, set.width[sheet]);
    if (!enoughMemory([&] {
            canvas.pixels.resize(bandBytes);
            canvas.marked.assign(size_t(widest / 8 + 1), 0);
        }))
        return NO_MEMORY_TO_DRAW;
    MARGINS margins;
    if (!drawing_findMargins(margins, set, layout))
        return NO_MEMORY_TO_DRAW;
    std::vector<PIECE> pieces;
    if (!deflatePieces(pieces, canvas, inks, set, layout, margins, zoom))
        return NO_MEMORY_TO_DRAW;
    return writePicture(canvas, inks, pieces, layout, zoom, filename);
}
