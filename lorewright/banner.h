// What every generated file opens and closes with: the banner, the
// include guard and the namespace.
#pragma once

#include "options.h"
#include "output.h"

#include <string>

void writeBanner(OUTPUT &out, const char *filename, const char *invocation);
// A name in a comment, with any line feed or carriage return written as
// \n or \r: a raw one would end the comment and turn the rest of the name
// into code.
void writeCommentText(OUTPUT &out, const char *text);

// The separators of a path's parts: "/", and on Windows "\\" too.
extern const char PATH_SEPARATORS[];
// The last part of a path, after its last separator.
std::string fileNameOf(const std::string &path);
// True for a file name that an #include "..." can name as it stands: no
// escape is read there, so a quote, a backslash or a control byte would
// name another file, or end the name early.
bool isIncludable(const std::string &filename);

// With --include-guard, a header stands inside a guard named after its
// file and the namespace (lore_a, encyclopedia.h: LORE_A_ENCYCLOPEDIA_H),
// so that it can be included twice, as unity builds do; empty without.
std::string guardName(const OPTIONS &options, const std::string &headername);
void openGuard(OUTPUT &header, const std::string &guard);
void closeGuard(OUTPUT &header, const std::string &guard);

// With --namespace, both outputs' declarations and tables stand inside
// it, so that one program can hold two encyclopedias.
void openNamespace(OUTPUT &out, const OPTIONS &options);
void closeNamespace(OUTPUT &out, const OPTIONS &options);

// With --source, a compiler's error about an entry names its title line:
// a directive before the entry, and one before its key, which the game
// defines and may lack.  Nothing runs from the tables, so a debugger or a
// coverage tool is not thrown off; without --source no directive is
// written.
void writeLineDirective(OUTPUT &out, const OPTIONS &options, size_t line);
