# What sheetwright reads and writes, in its own order.
set(WRIGHTS_TILE_SHEETS
    alphabet_classic.bmp alphabet_brass.bmp alphabet_shadow.bmp alphabet_light.bmp alphabet_heavy.bmp
    dungeon16.bmp mini16.bmp minif16.bmp sprite16.bmp)
set(WRIGHTS_TILE_ARRAYS
    master.pal.c dungeon16_16.c mini16_16.c minif16_16.c
    alphabet_classic_8.c alphabet_brass_8.c alphabet_shadow_8.c alphabet_light_8.c alphabet_heavy_8.c
    sprite16_16.c sprite.pal.c)
