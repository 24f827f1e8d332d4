// The nine sheets found in the current directory, loaded and their sizes
// checked, every message told in order.
#pragma once

#include "model.h"

// What loading found: every sheet loaded, every size accepted, memory
// short for some sheet.
struct SHEETSLOADED
{
    bool loaded, sized, shortOfMemory;
};

// Fills each sheet's file name, size and pixels (and, for the picture,
// the notes it marks by); throws std::bad_alloc when memory runs out
// outside a sheet's own load.
SHEETSLOADED sheets_load(TILESET &set, bool forPicture);

// A set refused for its sheets, kept for its picture: a sheet that did
// not load takes its group's least size, with no pixels.
void sheets_keepRefused(TILESET &set);
