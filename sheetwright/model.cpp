// The nine sheets and the palettes' passes over them, and the sizes the
// conversion holds.

#include "model.h"

#include <cstring>

const SHEETKIND SHEETS[SHEET_COUNT] = {
    {"alphabet_classic", 8, MASTER}, {"alphabet_brass", 8, MASTER}, {"alphabet_shadow", 8, MASTER},
    {"alphabet_light", 8, MASTER},   {"alphabet_heavy", 8, MASTER}, {"dungeon16", 16, MASTER},
    {"mini16", 16, MASTER},          {"minif16", 16, MASTER},       {"sprite16", 16, SPRITE},
};

const ARRAYKIND ARRAYS[ARRAY_FILES] = {
    {"master.pal.c", "master_Palette", -1, MASTER},
    {"dungeon16_16.c", "dungeon16_Tiles", DUNGEON16, -1},
    {"mini16_16.c", "mini16_Tiles", MINI16, -1},
    {"minif16_16.c", "minif16_Tiles", MINIF16, -1},
    {"alphabet_classic_8.c", "alphabet_classic_Tiles", ALPHABET_CLASSIC, -1},
    {"alphabet_brass_8.c", "alphabet_brass_Tiles", ALPHABET_BRASS, -1},
    {"alphabet_shadow_8.c", "alphabet_shadow_Tiles", ALPHABET_SHADOW, -1},
    {"alphabet_light_8.c", "alphabet_light_Tiles", ALPHABET_LIGHT, -1},
    {"alphabet_heavy_8.c", "alphabet_heavy_Tiles", ALPHABET_HEAVY, -1},
    {"sprite16_16.c", "sprite16_Tiles", SPRITE16, -1},
    {"sprite.pal.c", "sprite_Palette", -1, SPRITE},
};

// The master palette meets the alphabets one by one, then mini16 and
// minif16 side by side, then the dungeon; the sprite palette the sprites.
static const PALETTEPASS MASTER_PASSES[] = {
    {ALPHABET_CLASSIC, 1}, {ALPHABET_BRASS, 1}, {ALPHABET_SHADOW, 1}, {ALPHABET_LIGHT, 1},
    {ALPHABET_HEAVY, 1},   {MINI16, 2},         {DUNGEON16, 1},
};
static const PALETTEPASS SPRITE_PASSES[] = {{SPRITE16, 1}};
const PALETTEPASSES PALETTE_PASSES[2] = {{MASTER_PASSES, sizeof MASTER_PASSES / sizeof MASTER_PASSES[0]},
                                         {SPRITE_PASSES, sizeof SPRITE_PASSES / sizeof SPRITE_PASSES[0]}};

bool tileset_hasSize(const TILESET &set, int sheet)
{
    return set.pixels[sheet] || set.measured[sheet];
}

size_t tileset_area(const TILESET &set, int sheet)
{
    return size_t(set.width[sheet]) * size_t(set.height[sheet]);
}

size_t tileset_passArea(const TILESET &set, const PALETTEPASS &pass)
{
    size_t area = 0;
    for (int s = pass.first; s < pass.first + pass.count; s++)
        area = std::max(area, tileset_area(set, s));
    return area;
}

std::string tileset_inDirectory(const std::string &directory, const std::string &name)
{
    if (directory.empty() || directory == ".")   // the current directory adds nothing to the name
        return name;
    return strchr(PATH_SEPARATORS, directory.back()) ? directory + name : directory + "/" + name;
}
