// Compiles in the arrays that sheetwright wrote, through the tileset.h
// that the build made, and prints what the game finds there: the tiles
// of each set and the palette entries they use.

#include <cstdio>

#include "tileset.h"

namespace {

struct SET
{
    const char *name;
    const unsigned char *tiles;
    size_t bytes;
    int tilebytes;   // 64 for an 8x8 tile, 256 for a 16x16 cell
};

// The highest palette index that a set's tiles use.
int highestIndex(const SET &set)
{
    int highest = 0;
    for (size_t i = 0; i < set.bytes; i++)
        highest = set.tiles[i] > highest ? set.tiles[i] : highest;
    return highest;
}

}   // namespace

int main()
{
    const SET sets[] = {
        {"alphabet_classic", alphabet_classic_Tiles, sizeof alphabet_classic_Tiles, 64},
        {"alphabet_brass", alphabet_brass_Tiles, sizeof alphabet_brass_Tiles, 64},
        {"alphabet_shadow", alphabet_shadow_Tiles, sizeof alphabet_shadow_Tiles, 64},
        {"alphabet_light", alphabet_light_Tiles, sizeof alphabet_light_Tiles, 64},
        {"alphabet_heavy", alphabet_heavy_Tiles, sizeof alphabet_heavy_Tiles, 64},
        {"dungeon16", dungeon16_Tiles, sizeof dungeon16_Tiles, 256},
        {"mini16", mini16_Tiles, sizeof mini16_Tiles, 256},
        {"minif16", minif16_Tiles, sizeof minif16_Tiles, 256},
        {"sprite16", sprite16_Tiles, sizeof sprite16_Tiles, 256},
    };
    for (const SET &set : sets)
        printf("%-16s %4zu %s, palette indices up to %d\n", set.name, set.bytes / set.tilebytes,
               set.tilebytes == 64 ? "tiles" : "cells", highestIndex(set));
    printf("master palette: %zu colours, sprite palette: %zu colours\n", sizeof master_Palette / 2,
           sizeof sprite_Palette / 2);
    return 0;
}
