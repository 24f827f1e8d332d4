// What the two sheet readers share: the packed colour, key green, their
// message texts and the way a run that runs out of memory is told.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

// A 15-bit colour: the top five bits of red in bits 0-4, of green in bits
// 5-9 and of blue in bits 10-14.  Bit 15 is always 0.
unsigned short rgbtoshort(unsigned char red, unsigned char green, unsigned char blue);

// Pure green, which the game draws as transparent.
const unsigned short KEY_GREEN = 0x03E0;

// A reader's message is gathered, not printed, so that the run can load
// its sheets side by side and still tell everything in order.  The texts
// that both readers use:
void load_say(std::string &said, const char *format, ...);
void load_vsay(std::string &said, const char *format, va_list arguments);
extern const char LOAD_CANNOT_OPEN[];        // "Failure to open %s\n"
extern const char LOAD_TRUNCATED[];          // "%s is truncated.\n"
extern const char LOAD_UNSUPPORTED_SIZE[];   // "%s has an unsupported size.\n"
extern const char LOAD_NO_MEMORY[];          // "Not enough memory to load %s.\n"
// What the run accepts of a sheet, checked from the header alone, before
// a pixel is read or memory is taken for them: a tiny file can claim a
// picture of gigabytes.
struct SHEETLIMIT
{
    int width;           // the one width the run accepts
    uint64_t pixels;     // the most pixels a sheet may claim
    bool measured;       // set by a reader: the width is refused already, and no pixel was read
};
// The pixels a sheet may claim: SHEETWRIGHT_MAX_PIXELS from the
// environment where it is set, else 2^27 (384 x 349,525); 0 where the
// setting is not a number from 1 to 2^31 - 1, which LOAD_BAD_LIMIT tells.
uint64_t load_pixelLimit();
extern const char LOAD_BAD_LIMIT[];
// Null when a sheet the header calls `width` x `height` may be read.
// Otherwise it is not: LOAD_MEASURED (nothing to say: its size is told
// with the others') or LOAD_TOO_LARGE, said by load_sayTooLarge.
const char *load_checkSize(SHEETLIMIT *limit, uint64_t width, uint64_t height);
extern const char LOAD_MEASURED[];
extern const char LOAD_TOO_LARGE[];   // "%s claims %llu x %llu pixels, more than the limit of %llu; ..."
void load_sayTooLarge(std::string &said, const SHEETLIMIT &limit, const char *filename, uint64_t width,
                      uint64_t height);
// Prints what a reader said, and LOAD_NO_MEMORY unless it had `enough`.
void load_tell(const std::string &said, bool enough, const char *filename);

// Opens a sheet for reading, once, and judges what was opened: null when
// it cannot be opened, and where it is not a regular file (a FIFO or a
// device could be read for ever, or wait for a writer), which `said`
// tells if given.  An open refused for want of memory is told as every
// refused allocation is.
FILE *load_open(const char *filename, std::string *said = nullptr);

// new T[count], told as every refused allocation is.  Asked as nothrow:
// the sanitizers' allocator ends the process where a plain new of a large
// picture is refused.
template <typename T>
T *newArray(size_t count)
{
    T *array = new (std::nothrow) T[count];
    if (!array)
        throw std::bad_alloc();
    return array;
}

// What sheetview keeps of a sheet beyond its packed colours, so that it
// can tell and mark what packing changes silently.  A reader given one
// fills it as it reads.
const int PACKED_COLOURS = 32768;
const int NEAR_GREENS = 512;   // red and blue below 8, green from 248: each packs to key green
const uint64_t NOT_MET = UINT64_MAX;
const uint32_t NOT_A_COLOUR = 0xFFFFFFFF;   // above every 0xRRGGBB
struct FILECOLOURS
{
    // Each packed colour's first opaque pixel as the file holds it: its
    // index (top row first) in the high 32 bits, so that the earliest is
    // the least, the entry of the file's palette in bits 24-31 and red,
    // green and blue below; NOT_MET for a colour the sheet lacks.
    uint64_t first[PACKED_COLOURS];
    // The opaque colours other than (0, 255, 0) that pack to key green, by
    // nearGreenOf: how many pixels of each, and the first one's index.
    uint32_t nearcount[NEAR_GREENS];
    uint64_t nearfirst[NEAR_GREENS];
};
struct SHEETNOTES
{
    unsigned char *partlyClear;   // width x height bytes, 1 for a partly transparent pixel; null when none
    size_t partlyClearCount;
    FILECOLOURS *colours;         // null where sheetview keeps none
    bool indexed;                 // the file has a palette, whose entries `first` names
    unsigned char *nearmask;      // a bit a pixel, set for a near green; each row from a byte of its own
};

// Nothing met yet.
void notes_clear(FILECOLOURS &colours);
// A near green's place in nearcount: -1 for any other colour.
int nearGreenOf(uint32_t rgb);
// The byte of a near-green mask that holds pixel (x, y) of a sheet
// `width` pixels wide, at bit x % 8.
size_t nearBitByte(uint64_t x, uint64_t y, uint64_t width);
// An opaque pixel (x, y), its colour as the file holds it (0xRRGGBB),
// packed, and its palette entry, added to `colours`; a near green's bit
// set in `nearmask`.
void notes_pixel(FILECOLOURS &colours, unsigned char *nearmask, uint64_t x, uint64_t y, uint64_t width, uint32_t rgb,
                 unsigned short packed, int entry);
// What one band of a sheet met added to the sheet's.
void notes_merge(FILECOLOURS &into, const FILECOLOURS &from);
// A sheet's notes made ready for a picture `width` x `height`: the near
// greens' bits allocated, all clear, and nothing met; throws std::bad_alloc.
void notes_start(SHEETNOTES &notes, uint64_t width, uint64_t height);
// Everything freed, and nothing kept.
void notes_release(SHEETNOTES &notes);

// Runs `work` and tells whether it had the memory it asked for.  The
// standard library tells a refused allocation by std::bad_alloc; this is
// the one place that catches it, so a refusal ends that piece of work, and
// its caller tells it, instead of ending the process.
template <typename WORK>
bool enoughMemory(const WORK &work)
{
    try
    {
        work();
        return true;
    }
    catch (const std::bad_alloc &)
    {
        return false;
    }
}
