// The BMP reader: an 8- or 24-bit BMP sheet as packed colours.
#pragma once

#include "readers.h"

#include <cstddef>
#include <string>

// Loads an 8- or 24-bit BMP (uncompressed, or RLE8 at 8 bits; Windows or
// OS/2 headers) as packed colours, top row first, and sets width and
// height.  Null (width and height untouched) for a file it refuses, after
// printing why; `quiet` silences only the message for a file that cannot
// be opened.  The caller frees the result with delete[].
unsigned short *bmp_load(const char *filename, int &width, int &height, bool quiet);

// bmp_load of the opened `file` (null: it could not be opened), with
// what it has to say added to `said` instead of printed, so that sheets
// can load side by side and still be told in order; given
// `notes`, the file's own colours are kept there too.  Given `limit`, a
// size it refuses is refused from the header (where it is the width, with
// width and height set and `limit->measured`).
unsigned short *bmp_read(FILE *file, const char *filename, int &width, int &height, bool quiet, std::string &said,
                         SHEETNOTES *notes = nullptr, SHEETLIMIT *limit = nullptr);

// bmp_load's work on the bytes of a whole file already in memory;
// `filename` is only quoted in its messages.
unsigned short *bmp_decode(const unsigned char *file, size_t size, const char *filename, int &width, int &height);

