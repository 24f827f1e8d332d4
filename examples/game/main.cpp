// Prints what the game finds in its generated tables.
#include <cstdio>

#include "encyclopedia.h"
#include "encyclopedia_index.h"
#include "glbdef.h"
#include "tileset.h"

int main()
{
    std::printf("books: %d\n", NUM_ENCYCLOPEDIA_BOOKS);
    std::printf("first book: %s, %d entries\n", glb_encyclopedia[0]->bookname, glb_encyclopedia[0]->numentries);
    std::printf("first line: %s\n", glb_encyclopedia[0]->entries[0]->lines[0]);
    // The index finds an entry by its key, or by the key's name.
    std::printf("%s: %s\n", encyclopedia_key_name(RELIC_MOON_COIN), encyclopedia_find(RELIC_MOON_COIN)->name);
    std::printf("PLACE_FORGE_HALLS: %s\n", encyclopedia_find_name("PLACE_FORGE_HALLS")->name);
    std::printf("dungeon16 tiles: %zu bytes, %d x %d pixels, %d cells of %d\n", sizeof dungeon16_Tiles,
                DUNGEON16_WIDTH, DUNGEON16_HEIGHT, DUNGEON16_CELLS, DUNGEON16_CELL);
    std::printf("master palette entry 1: 0x%04x, transparent entry %d\n", master_Palette[1],
                MASTER_PALETTE_TRANSPARENT);
    return 0;
}
