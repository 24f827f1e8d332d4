// sheetwright: converts the game's nine BMP tile sheets in the current
// directory into palettes and tile arrays of C source.  Problems are told
// on standard output; the exit status is always 0.
#include "bmp.h"

int main()
{
    bmp_convertTileset();
    return 0;
}
