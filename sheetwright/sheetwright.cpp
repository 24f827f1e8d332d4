// sheetwright: converts the game's nine BMP tile sheets in the current
// directory into palettes and tile arrays of C source.  Problems are told
// on standard output; the exit status is 1 when the eleven arrays were
// not all written, 0 when they were.
#include "tileset.h"
#include "replace.h"

int main()
{
    replace_guardRun();
    const int written = bmp_convertTileset();
    const bool told = replace_messagesTold(stdout, stderr);
    return written && told ? 0 : 1;
}
