// What the game draws otherwise than the artist drew it: the rules that
// the preview's report and its picture's marks both follow.
#pragma once

#include "model.h"

#include <cstdint>

// Entry 255 of a palette, which every colour past its 255th shares.
const int SHARED_ENTRY = 255;

// A packed colour as 0xRRGGBB, each channel's five bits widened to eight.
uint32_t lost_rgbOf(unsigned short colour);

// A colour that shares entry 255 with others, and is not the one the entry
// ends up holding: the game draws its pixels in another colour.
bool lost_drawnWrong(const TILESET &set, int palette, unsigned short colour);

// Near greens are made transparent only where key green is: where it
// lost its entry, they are lost colours like it.
bool lost_nearGreensClear(const TILESET &set, int sheet);
