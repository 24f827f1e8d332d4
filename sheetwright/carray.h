// The C array writer: the generated source of one tile set or palette.
#pragma once

// Writes `count` values as a constant C array named `arrayname`, replacing
// the file whole; one that cannot be written whole leaves the file as it
// was and is told with CANNOT_WRITE, or with NO_MEMORY_TO_WRITE when
// memory ran out.
extern const char CANNOT_WRITE[];         // "Failure to write to %s\n"
extern const char NO_MEMORY_TO_WRITE[];   // "Not enough memory to write %s.\n"
void saveToC(const char *filename, const char *arrayname, const unsigned char *data, int count);
void saveToC(const char *filename, const char *arrayname, const unsigned short *data, int count);
// saveToC's writing, told to the caller instead: null once the file is
// written whole into `out`, closed, for the caller to put in place with
// the rest of its set (replace_commitAll); otherwise CANNOT_WRITE,
// NO_MEMORY_TO_WRITE or REPLACE_FOREIGN_LINK_MESSAGE.
// `strings` writes a tile array's bytes as string literals (see
// ARRAY_STRINGS_COMMENT); a palette is always written as numbers.
struct REPLACEMENT;
const char *writeArray(REPLACEMENT &out, const char *filename, const char *arrayname, const unsigned char *data,
                       int count, bool strings = false);
const char *writeArray(REPLACEMENT &out, const char *filename, const char *arrayname, const unsigned short *data,
                       int count);
