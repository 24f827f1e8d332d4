// The palette builder.

#include "palette.h"

#include "readers.h"

#include <cstddef>
#include <cstring>

void palette_reset(short *colourmap, PALETTE &palette, const unsigned short *reserved, int reservedcount)
{
    memset(colourmap, 0xFF, COLOURMAP_ENTRIES * sizeof colourmap[0]);   // every entry -1
    memset(palette.colours, 0, sizeof palette.colours);
    for (int i = 0; i < reservedcount; i++)
    {
        palette.colours[i] = reserved[i];
        colourmap[reserved[i] & 0x7FFF] = static_cast<short>(i);
    }
    palette.next = reservedcount;
    palette.full = false;
    palette.lost = 0;
}

// First come, first served.  Once the palette is full every new colour
// shares index 255, and entry 255 holds the last of them: each one after
// the first to reach it makes one more colour drawn as another, lost.
void palette_addColour(short *colourmap, PALETTE &palette, unsigned short colour)
{
    short &index = colourmap[colour & 0x7FFF];
    if (index != -1)
        return;
    index = static_cast<short>(palette.next);
    palette.colours[palette.next] = colour;
    if (palette.next + 1 <= 255)
        palette.next++;
    else
    {
        if (palette.full)
            palette.lost++;
        palette.full = true;
    }
}

// Key green marks transparency: its palette entry reads 0.  Every entry
// handed out is looked at, 255 too once it has been.
void palette_finish(PALETTE &palette)
{
    palette.transparent = -1;
    const int handedout = palette.full ? 256 : palette.next;
    for (int j = 0; j < handedout; j++)
        if (palette.colours[j] == KEY_GREEN)
        {
            palette.colours[j] = 0;
            palette.transparent = j;
        }
}

// A pixel of the colour just before it is in the map already: sheets are
// mostly runs of one colour, and only the first of a run is looked up.
void palette_addPixels(short *colourmap, PALETTE &palette, const unsigned short *pixels, size_t count)
{
    for (size_t i = 0; i < count; i++)
        if (i == 0 || pixels[i] != pixels[i - 1])
            palette_addColour(colourmap, palette, pixels[i]);
}
