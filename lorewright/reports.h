// The reports: problems told by line, as NAME:LINE: lines that an editor
// or CI jumps to, when the run is asked for them (--source, --report).
// They are gathered and told in input order, a line's own in the order
// made.  Each has a kind, a fixed word that a build step counts, and a
// message for a person.
#pragma once

#include "output.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct REPORTKIND
{
    const char *kind;
    const char *format;   // printf's, of the message
};

extern const REPORTKIND MALFORMED, BOOK_NOT_IDENTIFIER, KEY_NOT_IDENTIFIER, KEY_RESERVED, DUPLICATE_KEY, NAME_TAKEN, KEY_CUT,
    NAME_AFTER_DASH, NAME_UNSEPARATED, FEW_SPACES, OTHER_SPACE, HAS_NUL, HAS_CR, NOT_UTF8, HAS_BOM, KEY_CONTROL, BIDI_OVERRIDE,
    BIDI_UNPAIRED, BIDI_ANY, INVISIBLE_ONLY, INVISIBLE_INDENT, KEY_CUT_IN_CHARACTER, NAME_MARKED, LONG_PARAGRAPH;

struct REPORT
{
    size_t line;
    const char *kind;
    std::string text;
};

// A bidirectional control still open on its line.
struct BIDIMARK
{
    unsigned code;
    size_t column, character;
    bool told;   // an override, told where it stands
};

// The reports, and what the checks remember: each key's line, to tell a
// key given twice, and each book's, to tell a generated name made twice.  They are many small
// blocks, best given back last: freed before the run's large ones, they
// would cost the run a consolidation of the whole heap.
struct REPORTS
{
    const char *sourcename = nullptr;   // the input as the reports name it; null: none is gathered
    bool allBidi = false;               // --bidi any: every bidirectional control is told
    std::vector<BIDIMARK> bidiopen;     // the line's open embeddings and isolates, as it is checked
    std::vector<REPORT> told;
    // Each key's first line, and each book's, by the model's own copies of
    // their names, which live as long as the reports are looked at.
    std::unordered_map<std::string_view, size_t> keylines;
    std::unordered_map<std::string_view, size_t> booklines;
};

void report(REPORTS &reports, const REPORTKIND &kind, size_t line, ...);
// Sorted by line, each told on standard error.
void reports_tell(REPORTS &reports);
// One line of each, as "KIND LINE MESSAGE", for a build step to read
// (--report).
void reports_write(REPORTS &reports, OUTPUT &out);

// Every line but the comments, as it stands in the input from `next` on:
// the first byte of each that is not text as it will be compiled.
void reports_checkBytes(REPORTS &reports, const char *input, size_t size, size_t next);

// A name as a report shows it: each control byte as "?", so that the
// report is one line of text, each invisible character by its code
// point (<U+200F>), so that the reader sees what is there, and each byte
// that is not UTF-8 as \xHH.
std::string printable(std::string name);
// The character at `text` for a message: "a right-to-left mark
// (U+200F)" for an invisible one, "U+05BE" for another, "the byte 0xD7"
// where no UTF-8 sequence begins.
std::string describedCharacter(const char *text, size_t length);
// The length of the invisible character at `text`, or 0 for none.
size_t invisibleAt(const char *text, size_t length);
// True for text of spaces and invisible characters, at least one of them.
bool isInvisibleOnly(const char *text, size_t length);
// A control byte (0x00-0x1F, 0x7F; tabs are spaces by now) ends no line
// for the reader, but a compiler may take a CR as a line end: in a name
// written as code it would start a line of the attacker's choosing.
static inline bool isControl(char byte)
{
    const unsigned char c = static_cast<unsigned char>(byte);
    return c < 0x20 || c == 0x7F;
}
// What every compiler takes as an identifier: ASCII letters, digits and
// "_", not a digit first.
bool isIdentifier(const std::string &name);
// An identifier that would not mean what it says: a C++ keyword or
// alternative token (or_eq), or a name kept for the compiler and its
// library (a leading "__", or "_" and a capital: __LINE__, _Bool).
bool isReservedName(const std::string &name);
