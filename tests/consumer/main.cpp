// Prints a few facts that show the generated tables arrived.
#include <cstdio>

#include "encyclopedia.h"
#include "tileset.h"

int main()
{
    std::printf("books: %d\n", NUM_ENCYCLOPEDIA_BOOKS);
    std::printf("first line: %s\n", glb_encyclopedia[0]->entries[0]->lines[0]);
    std::printf("sizeof dungeon16_Tiles: %zu\n", sizeof dungeon16_Tiles);
    std::printf("master_Palette[1]: 0x%04x\n", master_Palette[1]);
    return 0;
}
