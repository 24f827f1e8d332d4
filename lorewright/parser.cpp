// The parser and its checks of each title line.

#include "parser.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

// What a title line "BOOK::KEY - Display name" names.
struct TITLE
{
    std::string book;
    std::string key;
    TEXT name;           // in the line itself
    TEXT rest;           // what follows "::", in the line itself
    bool named;          // the rest holds " - "
    bool keyCutInWord;   // the key ends at a hyphen with no space before it
    std::string cutCharacter;   // the character whose last byte the cut dropped, where it was not ASCII
    size_t control;      // the column of the first control byte in the book name or key, or 0
};

// What a parse works on.
struct PARSE
{
    ENCYCLOPEDIA &lore;
    REPORTS &reports;
    std::string longer;   // a name with its suffix, kept from title line to title line
};

// Nothing but spaces.  Most lines end in something else, which tells at
// once.
static bool isBlank(const TEXT &line)
{
    if (line.length > 0 && line.text[line.length - 1] != ' ')
        return false;
    size_t at = 0;
    while (at < line.length && line.text[at] == ' ')
        at++;
    return at == line.length;
}

// Four spaces first: a body line.
static bool isIndented(const TEXT &line)
{
    return line.length >= 4 && memcmp(line.text, "    ", 4) == 0;
}

static void trimSpaces(std::string &text)
{
    const size_t last = text.find_last_not_of(' ');
    text.erase(last == std::string::npos ? 0 : last + 1);
    text.erase(0, text.find_first_not_of(' '));
}

// The column of the first control byte in the book name (the text before
// the first ":") or in the key's part after "::" (`keyrest` bytes), or 0.
static size_t controlColumn(std::string_view text, size_t pair, size_t keyrest)
{
    // Most title lines are ASCII text: a pass 16 bytes at a time tells
    // there is nothing to look for (it stops at any byte from 0x7F too).
    const size_t end = std::min(pair + 2 + keyrest, text.size());
    size_t at = 0;
    unsigned outside = 0;
#ifdef LOREWRIGHT_SSE2
    const __m128i space = _mm_set1_epi8(0x20), del = _mm_set1_epi8(0x7F);
    for (; at + 16 <= end; at += 16)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.data() + at));
        outside |= unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(bytes, space), _mm_cmpeq_epi8(bytes, del))));
    }
#endif
    for (; at < end; at++)
        outside |= static_cast<unsigned char>(static_cast<unsigned char>(text[at]) - 0x20) >= 0x5F;
    if (!outside)
        return 0;
    const size_t bookend = text.find(':');
    for (size_t at = 0; at < bookend; at++)
        if (isControl(text[at]))
            return at + 1;
    for (size_t at = pair + 2; at < pair + 2 + keyrest && at < text.size(); at++)
        if (isControl(text[at]))
            return at + 1;
    return 0;
}

// False for a malformed line: no "::", or nothing but a hyphen after it.
static bool parseTitleLine(const TEXT &line, TITLE &title)
{
    const std::string_view text(line.text, line.length);
    const size_t pair = text.find("::");
    if (pair == std::string_view::npos)
        return false;
    const std::string_view rest = text.substr(pair + 2);
    if (!rest.empty() && rest[0] == '-')
        return false;

    title.book.assign(text.substr(0, text.find(':')));
    // The key drops the " - Display name": it ends one character before
    // its first hyphen (a hyphen in the book name counts too).
    title.key.assign(title.book).append(1, '_').append(rest);   // in the same buffer entry after entry
    title.keyCutInWord = false;
    title.cutCharacter.clear();
    if (title.key[0] != '-')
    {
        size_t hyphen = title.key.find('-');
        if (hyphen != std::string::npos)
        {
            title.keyCutInWord = title.key[hyphen - 1] != ' ';
            // The cut drops one byte: the last of a character of several,
            // a mark or a no-break space, is told as such.
            if (static_cast<unsigned char>(title.key[hyphen - 1]) >= 0x80)
            {
                size_t lead = hyphen - 1;
                while (lead > 0 && (static_cast<unsigned char>(title.key[lead]) & 0xC0) == 0x80)
                    lead--;
                title.cutCharacter.assign(title.key, lead, hyphen - lead);
            }
            title.key.erase(hyphen - 1);
        }
    }
    title.control = controlColumn(text, pair, title.key.size() - std::min(title.key.size(), title.book.size() + 1));
    // Spaces around either (a column-aligned title, a space before the
    // line's end) are no part of a name.
    trimSpaces(title.book);
    trimSpaces(title.key);
    const size_t dash = rest.find(" - ");
    title.named = dash != std::string_view::npos;
    title.name = title.named ? TEXT{rest.data() + dash + 3, rest.size() - dash - 3} : TEXT{"", 0};
    title.rest = TEXT{rest.data(), rest.size()};
    return true;
}

// Passes over the lines from the line start `in.next` on that open with
// four spaces or a tab, body lines whatever follows, up to the first other
// line (past the end after the last line), counting them.  Only their
// line feeds are looked for, 16 bytes at a time and several lines to a
// block where the target has SSE2.
static void skipIndentedLines(INPUT &in)
{
    const char *const input = in.text;
    const size_t size = in.size;
    size_t next = in.next, number = in.number;
    auto indented = [&](size_t at) { return at < size && (input[at] == '\t' || (size - at >= 4 && memcmp(input + at, "    ", 4) == 0)); };
    auto stop = [&](size_t at) {
        in.next = at;
        in.number = number;
    };
    if (!indented(next))
        return;
    size_t scan = next + 1;   // every byte before it has been looked at
#ifdef LOREWRIGHT_SSE2
    for (; scan + 16 <= size; scan += 16)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(input + scan));
        for (unsigned feeds = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')))); feeds; feeds &= feeds - 1)
        {
            next = scan + firstSet(feeds) + 1;
            number++;
            if (!indented(next))
                return stop(next);
        }
    }
#endif
    for (;;)
    {
        const char *const feed = static_cast<const char *>(memchr(input + scan, '\n', size - scan));
        next = feed ? size_t(feed - input) + 1 : size + 1;
        number++;
        if (!indented(next))
            return stop(next);
        scan = next + 1;
    }
}

// Every line of the entry's body, up to the first line that is not part
// of it: that line is read again, as a line outside it.  The body is read
// whole when it is written.
static void parseBody(INPUT &in, ENTRY &entry)
{
    while (input_waiting(in))
    {
        skipIndentedLines(in);
        const INPUT before = in;
        const TEXT line = input_getline(in);
        if (!isBlank(line) && !isIndented(line))
        {
            in = before;
            break;
        }
    }
    entry.bodyend = in.next;
}

static void reportMalformed(PARSE &parse, const INPUT &in, const TEXT &line)
{
    const std::string text(line.text, line.length);
    if (parse.reports.sourcename)
        report(parse.reports, MALFORMED, in.number, text.c_str());
    else
    {
        // No line end after the line: the next report continues it.
        fputs("Improper formatted line:\n", stderr);
        fputs(printable(text).c_str(), stderr);
    }
}

// What a malformed line that was meant as a body line lacks: enough
// spaces, or ASCII ones.
static void reportIndent(PARSE &parse, const INPUT &in, const TEXT &line)
{
    size_t spaces = 0;
    while (spaces < line.length && line.text[spaces] == ' ')
        spaces++;
    const std::string_view rest(line.text + spaces, line.length - spaces);
    if (spaces >= 1 && spaces <= 3)
        report(parse.reports, FEW_SPACES, in.number, spaces, spaces == 1 ? "space" : "spaces");
    else if (isInvisibleOnly(line.text, line.length))
        return;   // told as a line that only looks blank
    else if (rest.substr(0, 3) == "\xE3\x80\x80")
        report(parse.reports, OTHER_SPACE, in.number, "full-width space (U+3000)");
    else if (rest.substr(0, 2) == "\xC2\xA0")
        report(parse.reports, OTHER_SPACE, in.number, "no-break space (U+00A0)");
}

// A name of the tables that an earlier title line made for another key
// or book: the compiler would refuse the second definition.  A key K
// makes glb_encyclopedia_entry_K and glb_encyclopedia_entry_K_lines, a
// book B glb_encyclopedia_book_B and glb_encyclopedia_book_B_entrylist,
// so the names of two keys (or two books) meet only where one is the
// other with the suffix; a key's and a book's never do.  `made` holds
// the earlier keys (or books) and their lines.
static void checkGeneratedNames(PARSE &parse, const INPUT &in, const std::unordered_map<std::string_view, size_t> &made,
                                std::string_view name, bool isBook)
{
    const std::string prefix = isBook ? "glb_encyclopedia_book_" : "glb_encyclopedia_entry_";
    const std::string suffix = isBook ? "_entrylist" : "_lines";
    const char *const what = isBook ? "book" : "key";
    // Its own name, an earlier one's longer name:
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    {
        const auto other = made.find(name.substr(0, name.size() - suffix.size()));
        if (other != made.end())
            report(parse.reports, NAME_TAKEN, in.number, what, std::string(name).c_str(), (prefix + std::string(name)).c_str(),
                   what, std::string(other->first).c_str(), other->second);
    }
    // Its longer name, an earlier one's own:
    parse.longer.assign(name).append(suffix);
    const auto other = made.find(std::string_view(parse.longer));
    if (other != made.end())
        report(parse.reports, NAME_TAKEN, in.number, what, std::string(name).c_str(), (prefix + parse.longer).c_str(), what,
               std::string(other->first).c_str(), other->second);
}

// What stands where " - " was meant, in a title line without it: a dash
// that is not a hyphen (en, em, minus, a hyphen of its own code point,
// the Hebrew maqaf, the Arabic tatweel) between spaces, an invisible character or a
// no-break space beside a '-', or a '-' alone.
static void checkSeparator(REPORTS &reports, const INPUT &in, std::string_view rest)
{
    static const char *const DASHES[] = {" \xE2\x80\x93 ", " \xE2\x80\x94 ", " \xE2\x88\x92 ", " \xE2\x80\x90 ",
                                         " \xE2\x80\x91 ", " \xD6\xBE ", " \xD9\x80 "};
    for (const char *dash : DASHES)
        if (rest.find(dash) != std::string_view::npos)
            return report(reports, NAME_AFTER_DASH, in.number);
    for (size_t hyphen = rest.find('-'); hyphen != std::string_view::npos; hyphen = rest.find('-', hyphen + 1))
    {
        size_t lead = hyphen;   // the character before it
        while (lead > 0 && (static_cast<unsigned char>(rest[lead - 1]) & 0xC0) == 0x80)
            lead--;
        lead = lead > 0 ? lead - 1 : hyphen;
        for (const std::string_view beside : {rest.substr(lead, hyphen - lead), rest.substr(hyphen + 1)})
            if (invisibleAt(beside.data(), beside.size()))
                return report(reports, NAME_MARKED, in.number, describedCharacter(beside.data(), beside.size()).c_str());
    }
    if (rest.find('-') != std::string_view::npos)
        report(reports, NAME_UNSEPARATED, in.number);
}

// The checks the compiler would otherwise make far from the title line:
// the book's name at its first title line, the key, a key given again and
// a generated name made twice; then the text the title line loses.
// `key` is the entry's own copy of the key, kept with the model.
static void checkTitle(PARSE &parse, const INPUT &in, const BOOK &book, const TITLE &title, std::string_view key)
{
    REPORTS &reports = parse.reports;
    const bool firstOfBook = !book.entries;
    if (firstOfBook && !isIdentifier(title.book))
        report(reports, BOOK_NOT_IDENTIFIER, in.number, title.book.c_str());
    if (!isIdentifier(title.key))
        report(reports, KEY_NOT_IDENTIFIER, in.number, title.key.c_str());
    else if (isReservedName(title.key))
        report(reports, KEY_RESERVED, in.number, title.key.c_str());
    const auto first = parse.reports.keylines.emplace(key, in.number);
    if (!first.second)
        report(reports, DUPLICATE_KEY, in.number, title.key.c_str(), first.first->second);
    else
        checkGeneratedNames(parse, in, reports.keylines, key, false);
    if (firstOfBook)
    {
        checkGeneratedNames(parse, in, reports.booklines, book.name, true);
        reports.booklines.emplace(book.name, in.number);
    }
    if (!title.cutCharacter.empty())
        report(reports, KEY_CUT_IN_CHARACTER, in.number, title.key.c_str(),
               describedCharacter(title.cutCharacter.data(), title.cutCharacter.size()).c_str());
    else if (title.keyCutInWord)
        report(reports, KEY_CUT, in.number, title.key.c_str());
    if (!title.named)
        checkSeparator(reports, in, std::string_view(title.rest.text, title.rest.length));
}

static void reportControl(PARSE &parse, const INPUT &in, const TEXT &line, const TITLE &title)
{
    if (parse.reports.sourcename)
        report(parse.reports, KEY_CONTROL, in.number, printable(title.key).c_str(),
               unsigned(static_cast<unsigned char>(line.text[title.control - 1])), title.control);
    else
        reportMalformed(parse, in, line);
}

// A new entry of the title line's book, its checks made.
static ENTRY *makeEntry(PARSE &parse, const INPUT &in, const TITLE &title)
{
    STORE &store = parse.lore.store;
    // The name stays where it is in the input; one in an expanded line
    // is copied, as the next line with tabs takes its place.
    const TEXT name = title.name.text >= in.text && title.name.text <= in.text + in.size
                          ? title.name
                          : TEXT{store_copy(store, title.name.text, title.name.length), title.name.length};
    const char *key = store_copy(store, title.key.data(), title.key.size());
    ENTRY *entry = store_new<ENTRY>(store, nullptr, key, name, in.next, in.next, in.number);
    BOOK *book = model_book(parse.lore, title.book.c_str());
    if (parse.reports.sourcename)
        checkTitle(parse, in, *book, title, std::string_view(key, title.key.size()));
    model_appendEntry(*book, entry);
    return entry;
}

void parseEncyclopedia(INPUT &in, ENCYCLOPEDIA &lore, REPORTS &reports)
{
    PARSE parse{lore, reports, std::string()};
    TITLE title;
    while (input_waiting(in))
    {
        const TEXT line = input_getline(in);
        if ((line.length > 0 && line.text[0] == '#') || isBlank(line))
            continue;
        if (!parseTitleLine(line, title))
        {
            reportMalformed(parse, in, line);
            if (reports.sourcename)
                reportIndent(parse, in, line);
            continue;
        }
        // A key with a control byte never reaches the generated code: its
        // entry is not made, and its body is passed over.
        ENTRY refused{nullptr, nullptr, TEXT{"", 0}, in.next, in.next, in.number};
        ENTRY *entry = &refused;
        if (title.control)
            reportControl(parse, in, line, title);
        else
            entry = makeEntry(parse, in, title);
        parseBody(in, *entry);   // one call, which the compiler inlines
    }
}
