// What the two sheet readers share: the packed colour, key green, their
// message texts and the way a run that runs out of memory is told.
#pragma once

#include <cstddef>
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
extern const char LOAD_CANNOT_OPEN[];        // "Failure to open %s\n"
extern const char LOAD_TRUNCATED[];          // "%s is truncated.\n"
extern const char LOAD_UNSUPPORTED_SIZE[];   // "%s has an unsupported size.\n"
extern const char LOAD_NO_MEMORY[];          // "Not enough memory to load %s.\n"
// Prints what a reader said, and LOAD_NO_MEMORY unless it had `enough`.
void load_tell(const std::string &said, bool enough, const char *filename);

// Opens a sheet for reading; null when it cannot be opened.  An open
// refused for want of memory is told as every refused allocation is.
FILE *load_open(const char *filename);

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

// A sheet whose partly transparent pixels were read as opaque, so that
// they can be shown (sheetview): one byte a pixel, 1 for such a pixel,
// and how many there are.
struct SOFTPIXELS
{
    unsigned char *mask;   // width x height bytes, or null when there are none; freed with delete[]
    size_t count;
};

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
