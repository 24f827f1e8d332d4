// The reports: their kinds and messages, the byte checks, and their telling.

#include "reports.h"

#include "output.h"
#include "scan.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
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
const REPORTKIND KEY_CUT_IN_CHARACTER = {"key-cut", "key %s ends inside %s, which stands before its '-'; a key ends at "
                                                    "\" - \", an ASCII space, a hyphen and a space"};
const REPORTKIND NAME_AFTER_DASH = {"name-empty",
                                    "a dash, not a hyphen, before a display name; the name needs \" - \" and is left empty"};
const REPORTKIND NAME_UNSEPARATED = {"name-empty", "no \" - \" before a display name; the name is left empty"};
const REPORTKIND NAME_MARKED = {"name-empty", "no \" - \" before a display name: %s stands beside the '-'; the name "
                                              "is left empty"};
const REPORTKIND FEW_SPACES = {"indent", "it begins with %zu %s; a body line begins with four spaces or a tab"};
const REPORTKIND OTHER_SPACE = {"indent", "it begins with a %s; a body line begins with four spaces or a tab"};
const REPORTKIND HAS_NUL = {"nul", "a NUL byte at column %zu; the rest of the line is left out"};
const REPORTKIND HAS_CR = {"cr", "a CR at column %zu that ends no line; lines end in LF or CR LF"};
const REPORTKIND NOT_UTF8 = {"not-utf8", "not UTF-8 at column %zu (byte 0x%02X); save the file as UTF-8"};
const REPORTKIND HAS_BOM = {"bom", "a byte-order mark at column %zu, inside the text"};
const REPORTKIND KEY_CONTROL = {"key-control", "key %s holds a control character (0x%02X) at column %zu"};
const REPORTKIND BIDI_OVERRIDE = {"bidi", "a bidirectional override, U+%04X (%s), at column %zu, character %zu: it makes "
                                         "the text read other than it is; remove it"};
const REPORTKIND BIDI_UNPAIRED = {"bidi", "U+%04X (%s) at column %zu, character %zu is not closed on its line: close it "
                                          "with U+%04X (%s), or remove it"};
const REPORTKIND BIDI_ANY = {"bidi", "a bidirectional control, U+%04X (%s), at column %zu, character %zu (--bidi any)"};
const REPORTKIND INVISIBLE_ONLY = {"invisible", "it holds only %s; a blank line holds nothing but spaces"};
const REPORTKIND INVISIBLE_INDENT = {"invisible", "%s stands before the indentation"};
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

// The code point of the well-formed sequence of `length` bytes at `text`.
static unsigned codePoint(const unsigned char *text, size_t length)
{
    static const unsigned char LEAD[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    unsigned code = text[0] & LEAD[length];
    for (size_t at = 1; at < length; at++)
        code = code << 6 | (text[at] & 0x3F);
    return code;
}

// The characters no one sees, or sees as a space, that a report names:
// in text shown as <U+XXXX>.
struct INVISIBLE
{
    unsigned code;
    const char *name;
};
static const INVISIBLE INVISIBLES[] = {
    {0x00A0, "no-break space"}, {0x061C, "Arabic letter mark"}, {0x200B, "zero-width space"},
    {0x200C, "zero-width non-joiner"}, {0x200D, "zero-width joiner"}, {0x200E, "left-to-right mark"},
    {0x200F, "right-to-left mark"}, {0x2028, "line separator"}, {0x2029, "paragraph separator"},
    {0x202A, "left-to-right embedding"}, {0x202B, "right-to-left embedding"}, {0x202C, "pop directional formatting"},
    {0x202D, "left-to-right override"}, {0x202E, "right-to-left override"}, {0x2060, "word joiner"},
    {0x2061, "function application"}, {0x2062, "invisible times"}, {0x2063, "invisible separator"},
    {0x2064, "invisible plus"}, {0x2066, "left-to-right isolate"}, {0x2067, "right-to-left isolate"},
    {0x2068, "first strong isolate"}, {0x2069, "pop directional isolate"}, {0x3000, "full-width space"},
    {0xFEFF, "byte-order mark"}};

static const char *invisibleName(unsigned code)
{
    // Most text holds none: letters of every script are passed at once.
    if ((code < 0x200B || code > 0x2069) && code != 0x00A0 && code != 0x061C && code != 0x3000 && code != 0xFEFF)
        return nullptr;
    for (const INVISIBLE &invisible : INVISIBLES)
        if (invisible.code == code)
            return invisible.name;
    return nullptr;
}

std::string describedCharacter(const char *text, size_t length)
{
    const unsigned char *const bytes = reinterpret_cast<const unsigned char *>(text);
    const size_t sequence = length > 0 ? utf8Length(bytes, length) : 0;
    char described[96];
    if (sequence == 0)
        snprintf(described, sizeof described, "the byte 0x%02X", length > 0 ? unsigned(bytes[0]) : 0u);
    else
    {
        const unsigned code = codePoint(bytes, sequence);
        const char *const name = invisibleName(code);
        const bool vowel = name && strchr("aeiouAEIOU", name[0]);
        if (name)
            snprintf(described, sizeof described, "%s %s (U+%04X)", vowel ? "an" : "a", name, code);
        else
            snprintf(described, sizeof described, "U+%04X", code);
    }
    return described;
}

// The length of the invisible character at `text`, or 0 for none.
size_t invisibleAt(const char *text, size_t length)
{
    const unsigned char *const bytes = reinterpret_cast<const unsigned char *>(text);
    const size_t sequence = length > 0 && bytes[0] >= 0x80 ? utf8Length(bytes, length) : 0;
    return sequence > 0 && invisibleName(codePoint(bytes, sequence)) ? sequence : 0;
}

// The bidirectional controls, which reorder what an editor shows
// ("Trojan Source"): the embeddings and overrides, which U+202C (pop
// directional formatting) closes, and the isolates, which U+2069 (pop
// directional isolate) closes.
static bool isBidiControl(unsigned code)
{
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

static bool isIsolate(unsigned code)
{
    return code >= 0x2066 && code <= 0x2068;
}

// The place, from 1, of the character that begins at byte `at`.
static size_t characterAt(const unsigned char *line, size_t at)
{
    size_t characters = 1;
    for (size_t before = 0; before < at; before++)
        characters += (line[before] & 0xC0) != 0x80;
    return characters;
}

// One bidirectional control of a line, as the compiler weighs it: an
// override is told wherever it stands; an embedding or isolate is told
// only where its line ends with it still open (GCC's
// -Wbidi-chars=unpaired), so that a pair around a Latin name, as
// translation tools leave them, is text.  With --bidi any, every one is
// told.
static void checkBidi(REPORTS &reports, unsigned code, size_t column, size_t character, size_t number)
{
    std::vector<BIDIMARK> &open = reports.bidiopen;
    if (reports.allBidi)
        return report(reports, BIDI_ANY, number, code, invisibleName(code), column, character);
    const bool override = code == 0x202D || code == 0x202E;
    if (override)
        report(reports, BIDI_OVERRIDE, number, code, invisibleName(code), column, character);
    if (code == 0x202C)
    {
        if (!open.empty() && !isIsolate(open.back().code))
            open.pop_back();
    }
    else if (code == 0x2069)
    {
        // Closes its isolate and every embedding opened inside it.
        const auto isolate = std::find_if(open.rbegin(), open.rend(), [](const BIDIMARK &mark) { return isIsolate(mark.code); });
        if (isolate != open.rend())
            open.erase(isolate.base() - 1, open.end());
    }
    else
        open.push_back(BIDIMARK{code, column, character, override});
}

static void tellUnpaired(REPORTS &reports, size_t number)
{
    for (const BIDIMARK &mark : reports.bidiopen)
        if (!mark.told)
        {
            const unsigned closer = isIsolate(mark.code) ? 0x2069 : 0x202C;
            report(reports, BIDI_UNPAIRED, number, mark.code, invisibleName(mark.code), mark.column, mark.character, closer,
                   invisibleName(closer));
        }
    reports.bidiopen.clear();
}

// A line that looks blank, or indented, but is not: it holds nothing but
// spaces and invisible characters (at least one), or invisible
// characters (not spaces) stand before its four spaces or tab.  The
// first invisible character, at `first` past the line's spaces, is told
// by name.
static void checkInvisible(REPORTS &reports, const unsigned char *line, size_t length, size_t first, size_t number)
{
    const char *const text = reinterpret_cast<const char *>(line);
    const std::string described = describedCharacter(text + first, length - first);
    if (isInvisibleOnly(text, length))
        return report(reports, INVISIBLE_ONLY, number, described.c_str());
    // Past the invisible characters the line begins with, but for U+00A0
    // and U+3000, spaces of their own, told as an indent.
    size_t at = 0, sequence;
    while ((sequence = invisibleAt(text + at, length - at)) != 0 && codePoint(line + at, sequence) != 0x00A0 &&
           codePoint(line + at, sequence) != 0x3000)
        at += sequence;
    if (at > 0 && at < length && (line[at] == '\t' || (length - at >= 4 && memcmp(line + at, "    ", 4) == 0)))
        report(reports, INVISIBLE_INDENT, number, described.c_str());
}

bool isInvisibleOnly(const char *text, size_t length)
{
    const unsigned char *const line = reinterpret_cast<const unsigned char *>(text);
    bool seen = false;
    for (size_t at = 0; at < length;)
    {
        if (line[at] == ' ' || line[at] == '\t')
        {
            at++;
            continue;
        }
        const size_t sequence = line[at] < 0x80 ? 1 : utf8Length(line + at, length - at);
        if (sequence <= 1 || !invisibleName(codePoint(line + at, sequence)))
            return false;
        seen = true;
        at += sequence;
    }
    return seen;
}

// Where, from `at` on, the first byte stands that is neither printable
// ASCII nor a tab: all that the check below looks at.  Most lines are
// nothing else, 16 bytes at a time where the target has SSE2.
static size_t plainUntil(const unsigned char *line, size_t at, size_t length)
{
#ifdef LOREWRIGHT_SSE2
    const __m128i space = _mm_set1_epi8(0x20), tab = _mm_set1_epi8('\t');
    for (; at + 16 <= length; at += 16)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(line + at));
        // Below a space, as signed bytes: the controls, and every byte from 0x80.
        const unsigned stops = unsigned(_mm_movemask_epi8(_mm_andnot_si128(_mm_cmpeq_epi8(bytes, tab), _mm_cmplt_epi8(bytes, space))));
        if (stops)
            return at + firstSet(stops);
    }
#endif
    while (at < length && ((line[at] >= 0x20 && line[at] < 0x80) || line[at] == '\t'))
        at++;
    return at;
}

// Checks the line at `line` (`rest` bytes to the input's end) for the
// first byte that is not text as it will be compiled (a NUL, a CR, what
// is not UTF-8, a byte-order mark), its bidirectional controls that can
// hide text, and what makes it look blank or indented when it is not;
// returns where it ends: at its line feed, or the input's end.  A CR just before
// either is the line's end too, no part of it.  The line is scanned with
// the rest of the input, its line feed a stop like any other.
static size_t checkLine(REPORTS &reports, const unsigned char *line, size_t rest, size_t number)
{
    size_t at = plainUntil(line, 0, rest), length = rest, end = rest;
    for (; at < rest; at = plainUntil(line, at, rest))
    {
        const unsigned char byte = line[at];
        if (byte == '\n' || (byte == '\r' && (at + 1 == rest || line[at + 1] == '\n')))
        {
            length = at;
            end = byte == '\n' ? at : at + 1;
            break;
        }
        const REPORTKIND *problem = nullptr;   // the line's first problem ends its check
        const size_t sequence = byte < 0x80 ? 1 : byte <= 0xDF && byte >= 0xC2 && at + 1 < rest && (line[at + 1] & 0xC0) == 0x80 ? 2
                                                                                                                            : utf8Length(line + at, rest - at);
        if (byte == 0)
            problem = &HAS_NUL;
        else if (byte == '\r')
            problem = &HAS_CR;
        else if (sequence == 0)
            problem = &NOT_UTF8;
        // Of three bytes only those that begin E2 or EF are a byte-order
        // mark or a bidirectional control: the letters of every script
        // pass here without being decoded.
        else if (sequence == 3 && (byte == 0xE2 || byte == 0xEF))
        {
            const unsigned code = codePoint(line + at, sequence);
            if (code == 0xFEFF)
                problem = &HAS_BOM;
            else if (isBidiControl(code))
                checkBidi(reports, code, at + 1, characterAt(line, at), number);
        }
        if (problem)
        {
            if (problem == &NOT_UTF8)
                report(reports, *problem, number, at + 1, unsigned(byte));
            else
                report(reports, *problem, number, at + 1);
            const void *feed = memchr(line + at, '\n', rest - at);
            end = feed ? size_t(static_cast<const unsigned char *>(feed) - line) : rest;
            length = end > 0 && line[end - 1] == '\r' ? end - 1 : end;
            break;
        }
        at += sequence ? sequence : 1;
    }
    tellUnpaired(reports, number);
    // A line that only looks blank or indented begins, past its spaces,
    // with an invisible character.
    size_t first = 0;
    while (first < length && (line[first] == ' ' || line[first] == '\t'))
        first++;
    if (invisibleAt(reinterpret_cast<const char *>(line + first), length - first))
        checkInvisible(reports, line, length, first, number);
    return end;
}

// Once, whether the parser reads a line once or twice or passes over it.
// Once, whether the parser reads a line once or twice or passes over it.
void reports_checkBytes(REPORTS &reports, const char *text, size_t size, size_t next)
{
    const unsigned char *const input = reinterpret_cast<const unsigned char *>(text);
    for (size_t number = 1; next < size; number++)
    {
        size_t end;
        if (input[next] == '#')
        {
            const void *feed = memchr(input + next, '\n', size - next);
            end = feed ? size_t(static_cast<const unsigned char *>(feed) - input) : size;
        }
        else
            end = next + checkLine(reports, input + next, size - next, number);
        next = end + 1;
    }
}

std::string printable(std::string name)
{
    const unsigned char *const bytes = reinterpret_cast<const unsigned char *>(name.data());
    std::string shown;
    for (size_t at = 0; at < name.size();)
    {
        if (bytes[at] < 0x80)
        {
            shown += isControl(name[at]) ? '?' : name[at];
            at++;
            continue;
        }
        const size_t sequence = utf8Length(bytes + at, name.size() - at);
        const unsigned code = sequence ? codePoint(bytes + at, sequence) : 0;
        char escaped[16];
        if (sequence == 0)
            snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(bytes[at]));
        else if (invisibleName(code))
            snprintf(escaped, sizeof escaped, "<U+%04X>", code);
        else
            escaped[0] = 0;
        if (escaped[0])
            shown += escaped;
        else
            shown.append(name, at, sequence);
        at += sequence ? sequence : 1;
    }
    return shown;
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
    // Every keyword begins with a small letter; most keys with a capital.
    return underscored || (!name.empty() && name[0] >= 'a' && name[0] <= 'z' && isKeyword(name.c_str()));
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
