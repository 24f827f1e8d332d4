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
// Every book, then the table of all books; nothing at all without books.
// A paragraph longer than some compilers take is reported.
void writeTables(OUTPUT &source, OUTPUT &header, const ENCYCLOPEDIA &lore, const INPUT &input, const OPTIONS &options,
                 REPORTS &reports);
