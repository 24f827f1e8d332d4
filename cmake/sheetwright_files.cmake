# What sheetwright reads and writes, in its own order.  Each sheet is
# NAME.bmp, or NAME.png where that is absent.
set(WRIGHTS_TILE_SHEETS
    alphabet_classic alphabet_brass alphabet_shadow alphabet_light alphabet_heavy
    dungeon16 mini16 minif16 sprite16)
set(WRIGHTS_TILE_ARRAYS
    master.pal.c dungeon16_16.c mini16_16.c minif16_16.c
    alphabet_classic_8.c alphabet_brass_8.c alphabet_shadow_8.c alphabet_light_8.c alphabet_heavy_8.c
    sprite16_16.c sprite.pal.c)
