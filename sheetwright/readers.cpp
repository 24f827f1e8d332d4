// What the two sheet readers share.

#include "readers.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <vector>

unsigned short rgbtoshort(unsigned char red, unsigned char green, unsigned char blue)
{
    return static_cast<unsigned short>((red >> 3) | (green >> 3) << 5 | (blue >> 3) << 10);
}

const char LOAD_CANNOT_OPEN[] = "Failure to open %s\n";
const char LOAD_TRUNCATED[] = "%s is truncated.\n";
const char LOAD_UNSUPPORTED_SIZE[] = "%s has an unsupported size.\n";
const char LOAD_NO_MEMORY[] = "Not enough memory to load %s.\n";

FILE *load_open(const char *filename)
{
    FILE *file = fopen(filename, "rb");
    if (!file && errno == ENOMEM)
        throw std::bad_alloc();
    return file;
}

void load_say(std::string &said, const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    char line[512];
    va_list again;
    va_copy(again, arguments);
    int length = vsnprintf(line, sizeof line, format, arguments);
    if (length >= int(sizeof line))
    {
        std::vector<char> longer(size_t(length) + 1);
        vsnprintf(longer.data(), longer.size(), format, again);
        said.append(longer.data(), size_t(length));
    }
    else if (length > 0)
        said.append(line, size_t(length));
    va_end(again);
    va_end(arguments);
}

void load_tell(const std::string &said, bool enough, const char *filename)
{
    fputs(said.c_str(), stdout);
    if (!enough)
        printf(LOAD_NO_MEMORY, filename);
}
