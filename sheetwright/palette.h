// The palette builder: colours given their indices, first come, first
// served, into 256 entries of packed colours.
#pragma once

#include <cstddef>

// The colour map gives every packed colour its palette index, or -1.
const int COLOURMAP_ENTRIES = 32768;

struct PALETTE
{
    unsigned short colours[256];
    int next;          // the index the next new colour gets; never above 255
    bool full;         // index 255 has been handed out
    int lost;          // colours drawn as another: all but the last to reach index 255
    int transparent;   // the index whose key green palette_finish cleared, or -1
};

void palette_reset(short *colourmap, PALETTE &palette, const unsigned short *reserved, int reservedcount);
void palette_addColour(short *colourmap, PALETTE &palette, unsigned short colour);
// Clears key green's entry; the lost colours are told by the run
// (tileset_tellLost).
void palette_finish(PALETTE &palette);
// `count` pixels added in order.
void palette_addPixels(short *colourmap, PALETTE &palette, const unsigned short *pixels, size_t count);
