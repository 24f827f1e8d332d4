// The reports: their kinds and messages, the byte checks, and their telling.

#include "reports.h"

#include "output.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

// The kinds, and the messages, in one place.  A kind names what a build
// step counts: kinds it groups share a word.
const REPORTKIND MALFORMED = {"malformed", "malformed title line: %s"};
const REPORTKIND BOOK_NOT_IDENTIFIER = {"not-identifier", "book %s is not a C identifier"};
const REPORTKIND KEY_NOT_IDENTIFIER = {"not-identifier", "key %s is not a C identifier"};
const REPORTKIND KEY_RESERVED = {"reserved", "key %s is a name the compiler keeps for itself"};
const REPORTKIND DUPLICATE_KEY = {"duplicate-key", "duplicate key %s, first at line %zu"};
const REPORTKIND NAME_TAKEN = {"name-taken", "%s %s makes the name %s, as %s %s at line %zu does"};
const REPORTKIND KEY_CUT = {"key-cut", "key %s stops at a '-' of its own; a key ends at \" - \""};
const REPORTKIND NAME_AFTER_DASH = {"name-empty",
                                    "a dash, not a hyphen, before a display name; the name needs \" - \" and is left empty"};
const REPORTKIND NAME_UNSEPARATED = {"name-empty", "no \" - \" before a display name; the name is left empty"};
const REPORTKIND FEW_SPACES = {"indent", "it begins with %zu %s; a body line begins with four spaces or a tab"};
const REPORTKIND OTHER_SPACE = {"indent", "it begins with a %s; a body line begins with four spaces or a tab"};
const REPORTKIND HAS_NUL = {"nul", "a NUL byte at column %zu; the rest of the line is left out"};
const REPORTKIND HAS_CR = {"cr", "a CR at column %zu that ends no line; lines end in LF or CR LF"};
const REPORTKIND NOT_UTF8 = {"not-utf8", "not UTF-8 at column %zu (byte 0x%02X); save the file as UTF-8"};
const REPORTKIND HAS_BOM = {"bom", "a byte-order mark at column %zu, inside the text"};
const REPORTKIND KEY_CONTROL = {"key-control", "key %s holds a control character (0x%02X) at column %zu"};
const REPORTKIND HAS_BIDI = {
    "bidi", "a bidirectional control character (U+%04X) at column %zu; it can make the text read other than it is"};
const REPORTKIND LONG_PARAGRAPH = {"long-paragraph",
                                   "a paragraph of %llu bytes; some compilers refuse string literals over 65,536 bytes"};

void report(REPORTS &reports, const REPORTKIND &kind, size_t line, ...)
{
    va_list arguments, again;
    va_start(arguments, line);
    va_copy(again, arguments);
    const int length = vsnprintf(nullptr, 0, kind.format, arguments);
    va_end(arguments);
    std::string text(size_t(length > 0 ? length : 0), '\0');
    vsnprintf(&text[0], text.size() + 1, kind.format, again);
    va_end(again);
    // Text of the input, shown to a terminal or a build log, moves no
    // cursor and sets no title there.
    reports.told.push_back(REPORT{line, kind.kind, printable(std::move(text))});
}

static void sortByLine(REPORTS &reports)
{
    std::stable_sort(reports.told.begin(), reports.told.end(), [](const REPORT &a, const REPORT &b) { return a.line < b.line; });
}

void reports_tell(REPORTS &reports)
{
    sortByLine(reports);
    for (const REPORT &told : reports.told)
        fprintf(stderr, "%s:%zu: %s\n", reports.sourcename, told.line, told.text.c_str());
}

void reports_write(REPORTS &reports, OUTPUT &out)
{
    sortByLine(reports);
    for (const REPORT &told : reports.told)
    {
        output_pieces(out, told.kind, " ", told.line, " ");
        output_write(out, told.text.data(), told.text.size());
        output_write(out, "\n", 1);
    }
}

// The length of the well-formed UTF-8 sequence at `text` (RFC 3629: no
// overlong form, no surrogate, nothing past U+10FFFF), 0 for none.
static size_t utf8Length(const unsigned char *text, size_t rest)
{
    const unsigned char lead = text[0];
    unsigned char low = 0x80, high = 0xBF;   // the second byte's range
    size_t length;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    else
        return 0;
    if (rest < length || text[1] < low || text[1] > high)
        return 0;
    for (size_t at = 2; at < length; at++)
        if (text[at] < 0x80 || text[at] > 0xBF)
            return 0;
    return length;
}

// U+202A-U+202E and U+2066-U+2069, which reorder what an editor shows
// ("Trojan Source"); `text` holds a three-byte sequence.
static bool isBidiControl(const unsigned char *text)
{
    return text[0] == 0xE2 && ((text[1] == 0x80 && text[2] >= 0xAA && text[2] <= 0xAE) ||
                               (text[1] == 0x81 && text[2] >= 0xA6 && text[2] <= 0xA9));
}

// The first byte of the line that is not text as it will be compiled: a
// NUL, a CR, what is not UTF-8, a byte-order mark or a bidirectional
// control.
static void checkLineBytes(REPORTS &reports, const unsigned char *line, size_t length, size_t number)
{
    for (size_t at = 0; at < length;)
    {
        const unsigned char byte = line[at];
        if (byte == 0)
            return report(reports, HAS_NUL, number, at + 1);
        if (byte == '\r')
            return report(reports, HAS_CR, number, at + 1);
        if (byte < 0x80)
        {
            at++;
            continue;
        }
        const size_t sequence = utf8Length(line + at, length - at);
        if (sequence == 0)
            return report(reports, NOT_UTF8, number, at + 1, unsigned(byte));
        if (sequence == 3 && memcmp(line + at, "\xEF\xBB\xBF", 3) == 0)
            return report(reports, HAS_BOM, number, at + 1);
        if (sequence == 3 && isBidiControl(line + at))
            return report(reports, HAS_BIDI, number,
                          unsigned(((line[at] & 0x0F) << 12) | ((line[at + 1] & 0x3F) << 6) | (line[at + 2] & 0x3F)), at + 1);
        at += sequence;
    }
}

// Once, whether the parser reads a line once or twice or passes over it.
void reports_checkBytes(REPORTS &reports, const char *text, size_t size, size_t next)
{
    const unsigned char *const input = reinterpret_cast<const unsigned char *>(text);
    for (size_t number = 1; next < size; number++)
    {
        const void *feed = memchr(input + next, '\n', size - next);
        const size_t end = feed ? size_t(static_cast<const unsigned char *>(feed) - input) : size;
        size_t length = end - next;
        if (length > 0 && input[next + length - 1] == '\r')
            length--;
        if (length == 0 || input[next] != '#')
            checkLineBytes(reports, input + next, length, number);
        next = end + 1;
    }
}

std::string printable(std::string name)
{
    for (char &byte : name)
        byte = isControl(byte) ? '?' : byte;
    return name;
}

// C++20's keywords, the alternative tokens included.
static bool isKeyword(const char *name)
{
    static const char *const KEYWORDS[] = {
        "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch",
        "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval", "constexpr",
        "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default",
        "delete", "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float",
        "for", "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not",
        "not_eq", "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register",
        "reinterpret_cast", "requires", "return", "short", "signed", "sizeof", "static", "static_assert",
        "static_cast", "struct", "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef",
        "typeid", "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while",
        "xor", "xor_eq"};
    for (const char *keyword : KEYWORDS)
        if (strcmp(name, keyword) == 0)
            return true;
    return false;
}

bool isReservedName(const std::string &name)
{
    const bool underscored = name.size() >= 2 && name[0] == '_' && (name[1] == '_' || (name[1] >= 'A' && name[1] <= 'Z'));
    return underscored || isKeyword(name.c_str());
}

bool isIdentifier(const std::string &name)
{
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char byte : name)
    {
        const unsigned char c = static_cast<unsigned char>(byte);
        const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z', digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '_')
            return false;
    }
    return true;
}
