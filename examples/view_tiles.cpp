// Compiles in the arrays that sheetwright wrote and draws every tile set
// through its palette, as the game will see it: one PPM picture per set,
// the tiles laid out in the order the game indexes them, 2x enlarged.
//
//     view_tiles DIRECTORY

#include <cstdio>
#include <string>
#include <vector>

#include "tileset.h"

namespace {

struct TILESET
{
    const char *name;
    const unsigned char *tiles;
    size_t bytes;
    const unsigned short *palette;
    int tile;      // 8: 8x8 tiles; 16: cells of four 8x8 tiles
    int perrow;    // tiles or cells per row of the picture
};

// A packed colour back to 8-bit channels.
void unpack(unsigned short colour, unsigned char rgb[3])
{
    for (int channel = 0; channel < 3; channel++)
    {
        int five = colour >> (5 * channel) & 31;
        rgb[channel] = static_cast<unsigned char>(five << 3 | five >> 2);
    }
}

bool draw(const std::string &directory, const TILESET &set)
{
    const int scale = 2;
    int area = set.tile * set.tile;
    int count = int(set.bytes / area);
    int rows = (count + set.perrow - 1) / set.perrow;
    int width = set.perrow * set.tile, height = rows * set.tile;
    std::vector<unsigned char> picture(size_t(width) * height * 3);
    for (size_t b = 0; b < size_t(count) * area; b++)
    {
        int n = int(b / area), within = int(b % area);
        int quarter = set.tile == 16 ? within / 64 : 0;
        int x = n % set.perrow * set.tile + quarter % 2 * 8 + within % 8;
        int y = n / set.perrow * set.tile + quarter / 2 * 8 + within % 64 / 8;
        unpack(set.palette[set.tiles[b]], &picture[(size_t(y) * width + x) * 3]);
    }
    std::string path = directory + "/" + set.name + ".ppm";
    FILE *out = fopen(path.c_str(), "wb");
    if (!out)
        return false;
    fprintf(out, "P6\n%d %d\n255\n", width * scale, height * scale);
    for (int y = 0; y < height * scale; y++)
        for (int x = 0; x < width * scale; x++)
            fwrite(&picture[(size_t(y / scale) * width + x / scale) * 3], 1, 3, out);
    bool written = !ferror(out);
    return fclose(out) == 0 && written;
}

}   // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: view_tiles DIRECTORY\n");
        return 2;
    }
    const TILESET sets[] = {
        {"alphabet_classic", alphabet_classic_Tiles, sizeof alphabet_classic_Tiles, master_Palette, 8, 10},
        {"alphabet_brass", alphabet_brass_Tiles, sizeof alphabet_brass_Tiles, master_Palette, 8, 10},
        {"alphabet_shadow", alphabet_shadow_Tiles, sizeof alphabet_shadow_Tiles, master_Palette, 8, 10},
        {"alphabet_light", alphabet_light_Tiles, sizeof alphabet_light_Tiles, master_Palette, 8, 10},
        {"alphabet_heavy", alphabet_heavy_Tiles, sizeof alphabet_heavy_Tiles, master_Palette, 8, 10},
        {"dungeon16", dungeon16_Tiles, sizeof dungeon16_Tiles, master_Palette, 16, 24},
        {"mini16", mini16_Tiles, sizeof mini16_Tiles, master_Palette, 16, 24},
        {"minif16", minif16_Tiles, sizeof minif16_Tiles, master_Palette, 16, 24},
        {"sprite16", sprite16_Tiles, sizeof sprite16_Tiles, sprite_Palette, 16, 24},
    };
    for (const TILESET &set : sets)
        if (!draw(argv[1], set))
        {
            fprintf(stderr, "view_tiles: cannot write %s/%s.ppm\n", argv[1], set.name);
            return 1;
        }
    printf("tile pictures: %s/*.ppm\n", argv[1]);
    return 0;
}
