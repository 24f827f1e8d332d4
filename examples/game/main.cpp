// Prints what the game finds in its generated tables.
#include <cstdio>

#include "encyclopedia.h"
#include "tileset.h"

int main()
{
    std::printf("books: %d\n", NUM_ENCYCLOPEDIA_BOOKS);
    std::printf("first book: %s, %d entries\n", glb_encyclopedia[0]->bookname, glb_encyclopedia[0]->numentries);
    // The first entry needs a body line: lorewright gives an entry without one a table holding
    // just a null pointer.
    std::printf("first line: %s\n", glb_encyclopedia[0]->entries[0]->lines[0]);
    // A byte count, not a tile count: each 16x16 cell takes 256 bytes.
    std::printf("dungeon16 tiles: %zu bytes\n", sizeof dungeon16_Tiles);
    std::printf("master palette entry 1: 0x%04x\n", master_Palette[1]);
    return 0;
}
