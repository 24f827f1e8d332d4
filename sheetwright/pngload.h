// The PNG reader: a PNG sheet as the same packed colours that bmp_load
// hands the run.  Built only where libpng is (WRIGHTS_PNG).
#pragma once

#include "readers.h"

#include <cstddef>
#include <string>

// Loads a PNG of any colour type, bit depth and interlacing as packed
// colours, top row first, and sets width and height.  A fully transparent
// pixel becomes key green; a partly transparent one refuses the file.
// Null (width and height untouched) for a file it refuses, after printing
// why; `quiet` silences only the message for a file that cannot be opened.
// The caller frees the result with delete[].
unsigned short *png_load(const char *filename, int &width, int &height, bool quiet);

// png_load of the opened `file` (null: it could not be opened), with what
// it has to say added to `said` instead of printed, so that sheets can
// load side by side and still be told in order.  Given
// `notes`, the file's own colours are kept there, and partly transparent
// pixels are taken as opaque, kept there too, and told in one line ("NAME:
// N partly transparent pixels, the first at (X, Y)") instead of refusing
// the file.
unsigned short *png_read(FILE *file, const char *filename, int &width, int &height, bool quiet, std::string &said,
                         SHEETNOTES *notes = nullptr, SHEETLIMIT *limit = nullptr);

// png_load's work on the bytes of a whole file already in memory;
// `filename` is only quoted in its messages.
unsigned short *png_decode(const unsigned char *file, size_t size, const char *filename, int &width, int &height);
