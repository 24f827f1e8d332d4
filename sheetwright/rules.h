// The files a build rule reads beside the arrays: the set's description,
// the header that declares the arrays and describes the sheets, a Make
// depfile of what the run read, and the stamp a rule names as its target.
#pragma once

#include "model.h"

#include <string>
#include <vector>

// Each returns false, after telling why on standard output, when its file
// could not be written whole; the file is then as it was.  Each throws
// std::bad_alloc when memory runs out.

// "sheet NAME WIDTH HEIGHT CELL CELLS" for each sheet (CELLS counts its
// whole tiles or cells), then "palette NAME TRANSPARENT" for each palette
// (the entry that holds key green, or -1), one line an item.
bool rules_writeDescription(const TILESET &set, const char *filename);

// The header: the eleven arrays declared with their counts, inside
// extern "C" guards, then each sheet's WIDTH, HEIGHT, CELL and CELLS and
// each palette's TRANSPARENT as macros.  With `nspace`, every name takes
// NSPACE_ before it (the macros NSPACE_ in capitals), for a set of its own.
bool rules_writeHeader(const TILESET &set, const char *filename, const char *nspace);

// What a conversion read, for a depfile: the sheets' directory (`sheets`,
// null for the current one), which a sheet added in another form changes,
// then the nine sheets in the form read.
std::vector<std::string> rules_sheetsRead(const TILESET &set, const char *sheets);

// "TARGET: READ...", each name as Make reads it, in one line.  A name
// with a line break, which no depfile can carry, is refused, told first
// where the target holds one:
// "Unable to write FILE: a depfile cannot name NAME (it holds a line break)."
bool rules_writeDepfile(const char *filename, const std::string &target, const std::vector<std::string> &read);

// Replaced even where it stays empty, so that it takes this moment's time.
bool rules_touchStamp(const char *filename);

