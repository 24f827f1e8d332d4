// What the two sheet readers share.

#include "readers.h"

#include "replace.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <vector>

// Packs colours to 15 bits, limits how large a sheet may be, gathers a reader's messages and keeps
// notes on what packing changes. The size check works from the claimed width and height alone, so
// a sheet can be turned down before its pixels are read. Messages are appended to a caller's
// string and printed later by load_tell. Notes are first made ready by notes_start, then filled
// one opaque pixel at a time, merged where bands were noted apart, and finally released.
unsigned short rgbtoshort(unsigned char red, unsigned char green, unsigned char blue)
{
    // Dropping the low three bits makes different colours meet: (7, 250, 3) gives 0, 31 and 0, so
    // 31 << 5 = 0x03E0, the same as pure green.
    return static_cast<unsigned short>((red >> 3) | (green >> 3) << 5 | (blue >> 3) << 10);
}

const char LOAD_CANNOT_OPEN[] = "Failure to open %s\n";
const char LOAD_TRUNCATED[] = "%s is truncated.\n";
const char LOAD_UNSUPPORTED_SIZE[] = "%s has an unsupported size.\n";
const char LOAD_NO_MEMORY[] = "Not enough memory to load %s.\n";

const char LOAD_MEASURED[] = "";
const char LOAD_TOO_LARGE[] = "%s claims %llu x %llu pixels, more than the limit of %llu; a sheet that large would make "
                              "a C array of %llu bytes.\n";

const char LOAD_BAD_LIMIT[] = "SHEETWRIGHT_MAX_PIXELS must be a whole number of pixels from 1 to 2147483647.\n";

uint64_t load_pixelLimit()
{
    const uint64_t LIMIT = uint64_t(1) << 27;
    const char *setting = getenv("SHEETWRIGHT_MAX_PIXELS");
    if (!setting || !*setting)
        return LIMIT;
    // Digits alone: strtoull would take a sign, or spaces, and wrap "-1"
    // round to the largest number.
    uint64_t asked = 0;
    for (const char *digit = setting; *digit; digit++)
    {
        if (*digit < '0' || *digit > '9')
            return 0;
        asked = asked * 10 + uint64_t(*digit - '0');
        // Tested after every digit, so `asked` is at most INT_MAX before the next multiplication
        // and cannot wrap in 64 bits, however long the setting is.
        if (asked > uint64_t(INT_MAX))
            return 0;
    }
    return asked;
}

// The most pixels a sheet may have: the limit's, and never more than an
// element count of an int holds, whatever the limit says.
static uint64_t mostPixels(const SHEETLIMIT &limit)
{
    return limit.pixels < uint64_t(INT_MAX) ? limit.pixels : uint64_t(INT_MAX);
}

const char *load_checkSize(SHEETLIMIT *limit, uint64_t width, uint64_t height)
{
    if (!limit)
        return nullptr;
    // The width is judged first, so a sheet of another width is marked as measured even when its
    // pixel count is over the limit too.
    if (width != uint64_t(limit->width))
    {
        limit->measured = true;
        return LOAD_MEASURED;
    }
    return width * height > mostPixels(*limit) ? LOAD_TOO_LARGE : nullptr;
}

void load_sayTooLarge(std::string &said, const SHEETLIMIT &limit, const char *filename, uint64_t width,
                      uint64_t height)
{
    const uint64_t most = mostPixels(limit);
    load_say(said, LOAD_TOO_LARGE, filename, (unsigned long long)width, (unsigned long long)height,
             (unsigned long long)most, (unsigned long long)(width * height));
}

FILE *load_open(const char *filename, std::string *said)
{
    bool regular = true;
    FILE *file = replace_openToRead(filename, regular);
    if (!file && errno == ENOMEM)
        throw std::bad_alloc();
    if (!regular && said)
        load_say(*said, REPLACE_NOT_A_FILE_TO_READ, filename);
    return file;
}

void load_say(std::string &said, const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    load_vsay(said, format, arguments);
    va_end(arguments);
}

void load_vsay(std::string &said, const char *format, va_list arguments)
{
    char line[512];
    va_list again;
    // The first vsnprintf uses up `arguments`, so a second pass over a long line needs a copy of
    // its own.
    va_copy(again, arguments);
    int length = vsnprintf(line, sizeof line, format, arguments);
    // The length returned leaves out the closing null: a line of 511 characters fits, one of 512
    // was cut short.
    if (length >= int(sizeof line))
    {
        std::vector<char> longer(size_t(length) + 1);
        vsnprintf(longer.data(), longer.size(), format, again);
        said.append(longer.data(), size_t(length));
    }
    else if (length > 0)
        said.append(line, size_t(length));
    va_end(again);
}

void load_tell(const std::string &said, bool enough, const char *filename)
{
    // Printed with fputs because the text is already formatted, and a % in a file name must not be
    // read as a directive.
    fputs(said.c_str(), stdout);
    if (!enough)
        printf(LOAD_NO_MEMORY, filename);
}

void notes_clear(FILECOLOURS &colours)
{
    std::fill(std::begin(colours.first), std::end(colours.first), NOT_MET);
    std::fill(std::begin(colours.nearcount), std::end(colours.nearcount), 0u);
    std::fill(std::begin(colours.nearfirst), std::end(colours.nearfirst), NOT_MET);
}

int nearGreenOf(uint32_t rgb)
{
    const uint32_t red = rgb >> 16, green = rgb >> 8 & 0xFF, blue = rgb & 0xFF;
    if (red >= 8 || green < 248 || blue >= 8 || rgb == 0x00FF00)
        return -1;
    // Three bits each of red, green and blue, giving 0 to 511: 0x03FA05 gives 3 | 2 << 3 | 5 << 6
    // = 339.
    return int(red | (green & 7) << 3 | blue << 6);
}

size_t nearBitByte(uint64_t x, uint64_t y, uint64_t width)
{
    // Rows are rounded up to whole bytes, so no two rows share one. At width 80 a row takes 10
    // bytes, and pixel (13, 2) is in byte 21, bit 5.
    return size_t(y * ((width + 7) / 8) + x / 8);
}

void notes_pixel(FILECOLOURS &colours, unsigned char *nearmask, uint64_t x, uint64_t y, uint64_t width, uint32_t rgb,
                 unsigned short packed, int entry)
{
    const uint64_t at = y * width + x;
    // The index must fit in 32 bits. Pixel 5 with entry 2 and colour 0xFF0000 becomes
    // 0x0000000502FF0000.
    const uint64_t met = at << 32 | uint64_t(entry & 0xFF) << 24 | rgb;
    if (met < colours.first[packed])
        colours.first[packed] = met;
    if (packed != KEY_GREEN)
        return;
    const int near = nearGreenOf(rgb);
    if (near < 0)
        return;
    colours.nearcount[near]++;
    colours.nearfirst[near] = std::min(colours.nearfirst[near], at);
    nearmask[nearBitByte(x, y, width)] |= static_cast<unsigned char>(1 << (x % 8));
}

void notes_merge(FILECOLOURS &into, const FILECOLOURS &from)
{
    // Taking the least makes the order of merging irrelevant, provided each band counted its pixel
    // indexes from the top of the sheet.
    for (int colour = 0; colour < PACKED_COLOURS; colour++)
        into.first[colour] = std::min(into.first[colour], from.first[colour]);
    for (int near = 0; near < NEAR_GREENS; near++)
    {
        into.nearcount[near] += from.nearcount[near];
        into.nearfirst[near] = std::min(into.nearfirst[near], from.nearfirst[near]);
    }
}

void notes_start(SHEETNOTES &notes, uint64_t width, uint64_t height)
{
    // The byte where row `height` would start is also the size of the whole mask.
    const size_t bytes = nearBitByte(0, height, width);
    delete[] notes.nearmask;
    // If the allocation throws, a later notes_release finds null here instead of freeing the old
    // mask twice.
    notes.nearmask = nullptr;   // while the new one is asked for
    notes.nearmask = newArray<unsigned char>(bytes);
    std::fill(notes.nearmask, notes.nearmask + bytes, 0);
    notes_clear(*notes.colours);
}

void notes_release(SHEETNOTES &notes)
{
    delete[] notes.partlyClear;
    delete[] notes.colours;
    delete[] notes.nearmask;
    // Nulls the freed pointers, so releasing the same notes again does nothing.
    notes = SHEETNOTES();
}
