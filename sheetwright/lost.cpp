// The report of what the game draws otherwise than the artist drew it:
// the colours that lost their palette entry, the near greens that turn
// transparent, the sheets with partly transparent pixels; and the rules
// the picture marks them by.

#include "lost.h"

#include "jobs.h"
#include "preview.h"
#include "readers.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A colour is named as the file holds it at its first pixel, with its
// packed value: "(232, 72, 200), 0x653d in 15 bits", and for a file with a
// palette "(232, 72, 200), entry 17 of the sheet's palette, 0x653d in 15
// bits".
static const char FILE_COLOUR[] = "(%u, %u, %u), ";
static const char FILE_ENTRY[] = "entry %u of the sheet's palette, ";
static const char PACKED_COLOUR[] = "0x%04x in 15 bits";
static const char LOST_COLOUR[] = "%s: colour %s, first at (%d, %d), %u pixel%s in all, "
                                  "drawn as palette entry 255, 0x%04x (%d, %d, %d)\n";
static const char LOST_TO_CLEAR[] = "%s: colour %s, first at (%d, %d), %u pixel%s in all, "
                                    "drawn as palette entry 255, transparent (key green)\n";
static const char KEPT_COLOUR[] = "%s: colour %s, first at (%d, %d), %u pixel%s in all, "
                                  "drawn right: palette entry 255 holds it\n";
static const char LOST_CLEAR[] = "%s: transparent pixels first at (%d, %d), %u pixel%s in all, "
                                 "drawn as palette entry 255, 0x%04x (%d, %d, %d)\n";
static const char KEPT_CLEAR[] = "%s: transparent pixels first at (%d, %d), %u pixel%s in all, "
                                 "drawn right: palette entry 255 holds key green\n";

static const char *const PALETTE_WORDS[] = {"master", "sprite"};

// A line told on standard output, and as data after its kind and palette.
static void tell(std::string &data, const char *kind, int palette, const char *format, ...)
{
    std::string line;
    va_list arguments;
    va_start(arguments, format);
    load_vsay(line, format, arguments);
    va_end(arguments);
    fputs(line.c_str(), stdout);
    data.append(kind).append(" ").append(PALETTE_WORDS[palette]).append(" ").append(line);
}

// A packed colour's channels as 8 bits, the top five repeated below.
static int channel(unsigned short colour, int which)
{
    const int five = colour >> (5 * which) & 31;
    return five << 3 | five >> 2;
}

uint32_t lost_rgbOf(unsigned short colour)
{
    return uint32_t(channel(colour, 0)) << 16 | uint32_t(channel(colour, 1)) << 8 | uint32_t(channel(colour, 2));
}

// A colour met first at pixel `at` of `sheet`, named as the file holds it
// there; where the file's colours were not kept, as the packed colour
// widened.
static std::string colourName(const TILESET &set, int sheet, unsigned short colour, size_t at)
{
    const SHEETNOTES &notes = set.notes[sheet];
    const uint64_t met = notes.colours ? notes.colours->first[colour] : NOT_MET;
    char name[128];
    int length = 0;
    if (met != NOT_MET && met >> 32 == at)
    {
        length = snprintf(name, sizeof name, FILE_COLOUR, unsigned(met >> 16 & 0xFF), unsigned(met >> 8 & 0xFF),
                          unsigned(met & 0xFF));
        if (notes.indexed)
            length += snprintf(name + length, sizeof name - size_t(length), FILE_ENTRY, unsigned(met >> 24 & 0xFF));
    }
    else
        length = snprintf(name, sizeof name, FILE_COLOUR, unsigned(channel(colour, 0)), unsigned(channel(colour, 1)),
                          unsigned(channel(colour, 2)));
    snprintf(name + length, sizeof name - size_t(length), PACKED_COLOUR, colour);
    return name;
}

// The colour entry 255 ends up holding: key green where that is the one,
// though the array then reads 0x0000 there.
static unsigned short holderOf(const TILESET &set, int palette)
{
    const PALETTE &colours = set.palettes[palette];
    return colours.transparent == SHARED_ENTRY ? KEY_GREEN : colours.colours[SHARED_ENTRY];
}

bool lost_drawnWrong(const TILESET &set, int palette, unsigned short colour)
{
    const short index = set.colourmaps[palette][colour & 0x7FFF];
    return index == SHARED_ENTRY && colour != holderOf(set, palette);
}

// A colour that entry 255 holds, where its first pixel stands.
struct FIRSTMET
{
    unsigned short colour;
    int sheet;
    size_t at;
};

// The pixels of entry 255 in one stretch of a pass (pixels [from, to) of
// each of its sheets, in the order the palette met them): each colour's
// first pixel, in order, and every colour's count.
struct STRETCH
{
    int pass;
    size_t from, to;
    std::vector<FIRSTMET> order;
    std::vector<unsigned> counts;
};

static void walkStretch(const TILESET &set, int palette, STRETCH &stretch)
{
    const PALETTEPASS &pass = PALETTE_PASSES[palette].passes[stretch.pass];
    stretch.order.clear();
    stretch.counts.assign(COLOURMAP_ENTRIES, 0);
    for (size_t j = stretch.from; j < stretch.to; j++)
        for (int s = pass.first; s < pass.first + pass.count; s++)
        {
            if (set.refused && (!set.pixels[s] || j >= tileset_area(set, s)))
                continue;   // a sheet that did not load, or is of another size
            const unsigned short colour = set.pixels[s][j] & 0x7FFF;
            if (set.colourmaps[palette][colour] != SHARED_ENTRY)
                continue;
            if (stretch.counts[colour]++ == 0)
                stretch.order.push_back({colour, s, j});
        }
}

void preview_tellLostColours(const TILESET &set, int palette, std::string &data)
{
    if (set.palettes[palette].lost == 0)
        return;
    // The pixels in the order the palette met them, as it was built: cut
    // into stretches walked side by side, then joined in order.
    const size_t STRETCH_PIXELS = 1 << 20;
    std::vector<STRETCH> stretches;
    uint64_t pixels = 0;
    for (int p = 0; p < PALETTE_PASSES[palette].count; p++)
    {
        const PALETTEPASS &pass = PALETTE_PASSES[palette].passes[p];
        const size_t area = tileset_passArea(set, pass);
        for (size_t from = 0; from < area; from += STRETCH_PIXELS)
            stretches.push_back({p, from, std::min(area, from + STRETCH_PIXELS), {}, {}});
        pixels += uint64_t(area) * uint64_t(pass.count);
    }
    if (!runJobs(stretches.size(), pixels * 2, [&](size_t i) { walkStretch(set, palette, stretches[i]); }))
        throw std::bad_alloc();
    std::vector<FIRSTMET> order;
    std::vector<unsigned> counts(COLOURMAP_ENTRIES, 0);
    for (STRETCH &stretch : stretches)
    {
        for (const FIRSTMET &met : stretch.order)
            if (counts[met.colour] == 0)
                order.push_back(met);
        for (const FIRSTMET &met : stretch.order)
            counts[met.colour] += stretch.counts[met.colour];
        stretch.counts = std::vector<unsigned>();   // given back as soon as it is counted
    }
    const unsigned short holder = holderOf(set, palette);
    for (const FIRSTMET &met : order)
    {
        const int width = set.width[met.sheet];
        const int x = int(met.at % size_t(width)), y = int(met.at / size_t(width));
        const unsigned short c = met.colour;
        const char *plural = counts[c] == 1 ? "" : "s";
        const char *file = set.files[met.sheet].c_str();
        const std::string name = colourName(set, met.sheet, c, met.at);
        if (c == holder && c == KEY_GREEN)
            tell(data, "drawn-right", palette, KEPT_CLEAR, file, x, y, counts[c], plural);
        else if (c == holder)
            tell(data, "drawn-right", palette, KEPT_COLOUR, file, name.c_str(), x, y, counts[c], plural);
        else if (c == KEY_GREEN)
            tell(data, "clear-lost", palette, LOST_CLEAR, file, x, y, counts[c], plural, holder, channel(holder, 0),
                 channel(holder, 1), channel(holder, 2));
        else if (holder == KEY_GREEN)
            tell(data, "lost-clear", palette, LOST_TO_CLEAR, file, name.c_str(), x, y, counts[c], plural);
        else
            tell(data, "lost", palette, LOST_COLOUR, file, name.c_str(), x, y, counts[c], plural, holder,
                 channel(holder, 0), channel(holder, 1), channel(holder, 2));
    }
}

static const char NEAR_GREEN[] = "%s: %u pixel%s of (%d, %d, %d) %s key green in 15 bits and will be transparent; "
                                 "the first at (%d, %d)\n";

// A near green's colour, from its place in nearcount.
static uint32_t nearGreenColour(int near)
{
    return uint32_t(near & 7) << 16 | uint32_t(248 + (near >> 3 & 7)) << 8 | uint32_t(near >> 6);
}

bool lost_nearGreensClear(const TILESET &set, int sheet)
{
    const int palette = SHEETS[sheet].palette;
    return set.notes[sheet].colours && set.colourmaps[palette][KEY_GREEN] == set.palettes[palette].transparent;
}

void preview_tellNearGreens(const TILESET &set, std::string &data)
{
    for (int sheet = 0; sheet < SHEET_COUNT; sheet++)
    {
        if (!lost_nearGreensClear(set, sheet))
            continue;
        const FILECOLOURS &colours = *set.notes[sheet].colours;
        std::vector<int> met;
        for (int near = 0; near < NEAR_GREENS; near++)
            if (colours.nearcount[near] > 0)
                met.push_back(near);
        std::sort(met.begin(), met.end(),
                  [&](int a, int b) { return colours.nearfirst[a] < colours.nearfirst[b]; });
        for (int near : met)
        {
            const uint32_t rgb = nearGreenColour(near);
            const uint32_t count = colours.nearcount[near];
            const uint64_t at = colours.nearfirst[near], width = uint64_t(set.width[sheet]);
            tell(data, "near-green", SHEETS[sheet].palette, NEAR_GREEN, set.files[sheet].c_str(), count,
                 count == 1 ? "" : "s", int(rgb >> 16), int(rgb >> 8 & 0xFF), int(rgb & 0xFF), count == 1 ? "is" : "are",
                 int(at % width), int(at / width));
        }
    }
}

void preview_tellPartlyClear(const TILESET &set, std::string &data)
{
    for (int sheet = 0; sheet < SHEET_COUNT; sheet++)
        if (set.notes[sheet].partlyClearCount > 0)
            data.append("partly-clear ")
                .append(PALETTE_WORDS[SHEETS[sheet].palette])
                .append(" ")
                .append(set.files[sheet])
                .append("\n");
}
