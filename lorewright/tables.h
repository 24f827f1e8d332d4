// The table writer: the generated header's declarations and the source's
// tables, each entry's lines made as its body is read again.
#pragma once

#include "input.h"
#include "model.h"
#include "options.h"
#include "output.h"
#include "reports.h"

// The files' fixed openings after their banners (and the header's
// guard): the source's includes, the namespace, the header's declarations.
void writeTablesOpening(OUTPUT &source, OUTPUT &header, const OPTIONS &options, const std::string &included);
// A part's opening (--parts): the source's includes and its namespace.
void writeSourceOpening(OUTPUT &source, const OPTIONS &options, const std::string &included);
// Every book, then the table of all books; nothing at all without books.
// A paragraph longer than some compilers take is reported.  With more
// than one source (--parts), the books are cut into as many runs of about
// one size, in order, the first run and the table of all books in the
// first source; each other part is opened and closed as the first is, and
// every book is declared extern, so that the table reaches it.
void writeTables(OUTPUT *const sources[], size_t parts, OUTPUT &header, const ENCYCLOPEDIA &lore, const INPUT &input,
                 const OPTIONS &options, REPORTS &reports);
