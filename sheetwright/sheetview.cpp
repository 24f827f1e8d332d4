// sheetview: converts the nine tile sheets in the current directory exactly
// as sheetwright does, in memory, and draws the result as the game will
// see it into one PNG picture (tileset.png, or the one argument).  Every
// colour the palettes lost is told on standard output.  Exit status 0 when
// the picture was written, 1 otherwise.
#include "bmp.h"
#include "preview.h"

#include <cstdio>

int main(int argc, char **argv)
{
    const char *picture = argc > 1 ? argv[1] : "tileset.png";
    TILESET set;
    if (!tileset_convert(set))
        return 1;
    for (int palette : {MASTER, SPRITE})
    {
        preview_tellLostColours(set, palette);
        tileset_tellLost(set, palette);
    }
    bool written = preview_write(set, picture);
    tileset_release(set);
    if (!written)
    {
        printf(CANNOT_WRITE, picture);
        return 1;
    }
    return 0;
}
