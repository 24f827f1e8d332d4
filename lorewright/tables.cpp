// The table writer.

#include "tables.h"

#include "banner.h"
#include "literal.h"

#include <algorithm>
#include <vector>


static const char HEADER_DECLARATIONS[] =
    "struct encyclopedia_entry\n"
    "{\n"
    "    int          key;\n"
    "    const char  *name;\n"
    "    int          numlines;\n"
    "    const char **lines;\n"
    "};\n"
    "\n"
    "struct encyclopedia_book\n"
    "{\n"
    "    const char               *bookname;\n"
    "    int                       numentries;\n"
    "    const encyclopedia_entry**entries;\n"
    "};\n"
    "\n";

void writeSourceOpening(OUTPUT &source, const OPTIONS &options, const std::string &included)
{
    output_pieces(source, "#include \"", included.c_str(), "\"\n#include \"glbdef.h\"\n\n");
    openNamespace(source, options);
}

void writeTablesOpening(OUTPUT &source, OUTPUT &header, const OPTIONS &options, const std::string &included)
{
    writeSourceOpening(source, options, included);
    openNamespace(header, options);
    output_text(header, HEADER_DECLARATIONS);
}

// What the writing of the tables reads and reports to.
struct WRITER
{
    OUTPUT &source;
    const INPUT &input;
    const OPTIONS &options;
    REPORTS &reports;
};

// The lines of an entry's table, written as its body is read again: the
// paragraph assembler.  A body text of more than 30 bytes is running text
// that goes on in the next line; a shorter one ends its paragraph; an
// empty one is a blank line between paragraphs.  Joined texts are
// separated by two spaces after ".", "!" or "?", by nothing after a
// space, and by one space otherwise.  Blank lines at the end of an entry
// say nothing, but a sole line stays.
struct LINES
{
    OUTPUT &out;
    WRITER &writer;
    const ENTRY &entry;   // whose lines these are, for a report that names one
    size_t written;   // lines begun
    size_t blanks;    // blank lines not written yet: there may be no line after them
    bool open;        // a paragraph is open
    char last;        // the last byte of the open paragraph
    // Where the open paragraph began: in the input, and in the output
    // (with the cuts and escapes written so far), to tell its length.
    size_t paragraph;
    uint64_t opened, cuts, escapes;
};

static void lines_begin(LINES &lines)
{
    for (; lines.blanks > 0; lines.blanks--, lines.written++)
        output_text(lines.out, lines.written ? ",\n    \"\"" : "    \"\"");
    // Each a write of a fixed length, which compiles to a store.
    if (lines.written)
        output_write(lines.out, ",\n    \"", 7);
    else
        output_write(lines.out, "    \"", 5);
    output_openLiteral(lines.out);
    lines.opened = output_position(lines.out);
    lines.cuts = lines.out.cuts;
    lines.escapes = lines.out.escapes;
    lines.written++;
}

// Between joined texts: two spaces after ".", "!" or "?", nothing after a
// space, one space otherwise.
static void lines_separate(LINES &lines)
{
    const char last = lines.last;
    if (last == '.' || last == '!' || last == '?')
        output_write(lines.out, "  ", 2);
    else if (last != ' ')
        output_write(lines.out, " ", 1);
}

static const uint64_t LONGEST_LITERAL = 65536;

// The line of the open paragraph's first text, counted from the entry's
// title line.
static void tellLongParagraph(const LINES &lines, uint64_t length)
{
    const WRITER &writer = lines.writer;
    if (!writer.reports.sourcename)
        return;
    const char *const input = writer.input.text;
    size_t line = lines.entry.line + 1;
    for (const char *feed = input + lines.entry.body;
         (feed = static_cast<const char *>(memchr(feed, '\n', size_t(input + lines.paragraph - feed)))); feed++)
        line++;
    report(lines.writer.reports, LONG_PARAGRAPH, line, static_cast<unsigned long long>(length));
}

// The paragraph's literal ended; one longer than some compilers take is
// told.
static void lines_close(LINES &lines)
{
    if (!lines.open)
        return;
    output_closeLiteral(lines.out);
    lines.open = false;
    // Its text's own bytes: what was written, less the closing quote, the
    // cuts between pieces and the backslashes of escapes.
    const OUTPUT &out = lines.out;
    const uint64_t length = output_position(out) - 1 - lines.opened - 2 * (out.cuts - lines.cuts) - (out.escapes - lines.escapes);
    if (length > LONGEST_LITERAL)
        tellLongParagraph(lines, length);
}

// A run of the usual short body lines, each four spaces and a plain text
// of 1 to 15 bytes before its line end (a CR LF one too), after the
// table's first line: one load from the input tells each, and its line
// goes to the buffer whole.  The run stops at the first other line, which
// is read in full.  The places are kept in registers, not in `lines` and
// `in`, which a store to the buffer could otherwise be writing.
static inline void lines_addShortRun(LINES &lines, INPUT &in, size_t bodyend)
{
#ifdef LOREWRIGHT_SSE2
    OUTPUT &out = lines.out;
    // Each line's load reaches 20 bytes past its start, its line end no
    // further.
    if (lines.open || lines.blanks > 0 || lines.written == 0 || in.size < 20)
        return;
    const char *const input = in.text;
    const size_t last = std::min(bodyend, in.size - 20);
    char *const buffer = out.buffer;
    size_t next = in.next, used = out.used, written = lines.written;
    static const char OPENING[8] = ",\n    \"";   // 7 bytes, stored as 8: the text overwrites the last
    for (; next < last && OUTPUT_BUFFER - used >= 8 + 16; written++)
    {
        const char *const line = input + next, *const text = line + 4;
        if (memcmp(line, "    ", 4) != 0)
            break;
        // The text runs to its first stop, which must be its line end or a
        // CR before one; any other is left to the full reader.
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text));
        const unsigned stops = textStops(bytes);
        if (!stops)
            break;
        const unsigned length = firstSet(stops);
        const bool crlf = text[length] == '\r' && text[length + 1] == '\n';
        // A text that ends in a space may be nothing but spaces: a blank line.
        if (length == 0 || text[length - 1] == ' ' || (text[length] != '\n' && !crlf))
            break;
        memcpy(buffer + used, OPENING, 8);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(buffer + used + 7), bytes);
        buffer[used + 7 + length] = '"';
        used += 7 + length + 1;
        next += 4 + length + (crlf ? 2 : 1);
    }
    in.next = next;
    out.used = used;
    lines.written = written;
#else
    (void)lines;
    (void)in;
    (void)bodyend;
#endif
}

// Copies the input from `at` to its first stop, which its terminator is at
// the latest, and returns where that stop is.
static size_t writeToStop(OUTPUT &out, const INPUT &in, size_t at)
{
    const char *const input = in.text;
#ifdef LOREWRIGHT_SSE2
    // 32 bytes at a time, each block copied whole and only its bytes up to
    // the stop counted; the place in the buffer is kept in a register, not
    // in `out`, which a store to the buffer could otherwise be writing.
    const size_t readable = in.size + 1;
    char *const buffer = out.buffer;
    size_t used = out.used;
    for (; at + 32 <= readable; at += 32, used += 32)
    {
        if (OUTPUT_BUFFER - used < 32)
        {
            out.used = used;
            output_flush(out);
            used = out.used;   // an open literal's piece stays
        }
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(input + at));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(input + at + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(buffer + used), low);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(buffer + used + 16), high);
        const unsigned stops = textStops(low) | textStops(high) << 16;
        if (stops)
        {
            out.used = used + firstSet(stops);
            return at + firstSet(stops);
        }
    }
    out.used = used;
#endif
    size_t stop = at;
    while (!isTextStop(static_cast<unsigned char>(input[stop])))
        stop++;
    output_write(out, input + at, stop - at);
    return stop;
}

// Where the text of a line ends at `at`: its line feed, a NUL (the
// input's terminator among them), or a CR that ends the line or the file.
static inline bool isTextEnd(const INPUT &in, size_t at)
{
    const char *const input = in.text;
    return input[at] == '\n' || input[at] == 0 || (input[at] == '\r' && (at + 1 == in.size || input[at + 1] == '\n'));
}

// Where the line whose text ends at `at` is followed by the next: past its
// line feed, wherever that lies after a CR or a NUL.
static inline size_t nextLine(const INPUT &in, size_t at)
{
    const char *const input = in.text;
    if (input[at] == '\n')
        return at + 1;
    const char *const feed = static_cast<const char *>(memchr(input + at, '\n', in.size - at));
    return feed ? size_t(feed - input) + 1 : in.size + 1;
}

static void lines_addBlank(LINES &lines)
{
    lines_close(lines);
    lines.blanks++;
}

// One body line, written straight from the input.  Its indent of spaces
// and tabs is counted in columns; with nothing after it the line is blank.
// Otherwise its text, from column 4 on, is copied up to each stop, and the
// stop is written as the literal needs it: a tab as its spaces, any other
// as the literal's rule has it.  After the last line comes one empty
// line, and reading is over.
static void lines_addBodyLine(LINES &lines, INPUT &in)
{
    const char *const input = in.text;
    const size_t size = in.size, start = in.next;
    if (start >= size)
    {
        in.next = READING_OVER;
        lines_addBlank(lines);
        return;
    }
    size_t at = start, column = 0;
    if (size - start >= 4 && memcmp(input + start, "    ", 4) == 0)
        at = start + 4, column = 4;   // the usual indent
    for (; input[at] == ' ' || input[at] == '\t'; at++)
        column = input[at] == '\t' ? column + 8 - column % 8 : column + 1;
    if (isTextEnd(in, at))
    {
        lines_addBlank(lines);
        in.next = nextLine(in, at);
        return;
    }
    if (!lines.open)
    {
        lines_begin(lines);
        lines.paragraph = start;
    }
    else
        lines_separate(lines);
    OUTPUT &out = lines.out;
    if (column > 4)   // four columns at least, as the parse saw
        output_spaces(out, column - 4);
    size_t spread = column - (at - start);   // the columns its tabs add beyond their own bytes
    for (;; at++)
    {
        at = writeToStop(out, in, at);
        if (isTextEnd(in, at))
            break;
        if (input[at] == '\t')
        {
            const size_t spaces = 8 - (at - start + spread) % 8;
            output_spaces(out, spaces);
            spread += spaces - 1;
        }
        else
            writeLiteralByte(out, input, size + 1, at);   // the input and its terminator
    }
    lines.last = input[at - 1] == '\t' ? ' ' : input[at - 1];
    lines.open = true;
    if (at - start + spread - 4 <= 30)
        lines_close(lines);
    in.next = nextLine(in, at);
}

// Returns how many lines were written.
static size_t lines_finish(LINES &lines)
{
    lines_close(lines);
    if (lines.written == 0 && lines.blanks > 0)
        output_text(lines.out, "    \"\"");   // a sole blank line stays
    const size_t count = lines.written == 0 && lines.blanks > 0 ? 1 : lines.written;
    // Never an empty array, and never a null pointer: lines[0] is a text.
    output_text(lines.out, count ? "\n" : "    \"\"\n");
    return count;
}

static void writeKey(OUTPUT &out, const OPTIONS &options, const ENTRY &entry)
{
    writeLineDirective(out, options, entry.line);
    output_pieces(out, "    ", entry.key, ",\n");
}

// The body read again, line by line, from where it begins to the line
// after it: blank lines give empty texts, body lines their text from the
// fifth byte on.
static void writeEntry(WRITER &writer, const ENTRY &entry)
{
    OUTPUT &source = writer.source;
    writeLineDirective(source, writer.options, entry.line);
    output_pieces(source, "const char *glb_encyclopedia_entry_", entry.key, "_lines[] =\n{\n");
    LINES lines = {source, writer, entry, 0, 0, false, 0, 0, 0, 0, 0};
    INPUT in = writer.input;
    in.next = entry.body;
    while (input_waiting(in) && in.next < entry.bodyend)
    {
#ifdef LOREWRIGHT_SSE2
        // The input was last read by the parse, long out of the cache, and
        // each line's place waits on the line before it: asked for ahead.
        _mm_prefetch(in.text + in.next + 512, _MM_HINT_T0);
#endif
        lines_addShortRun(lines, in, entry.bodyend);
        if (in.next < entry.bodyend)
            lines_addBodyLine(lines, in);
    }
    const size_t count = lines_finish(lines);
    output_text(source, "};\n\n");

    output_pieces(source, "const encyclopedia_entry glb_encyclopedia_entry_", entry.key, " =\n{\n");
    writeKey(source, writer.options, entry);
    output_text(source, "    ");
    writeQuotedString(source, entry.name.text, entry.name.length);
    output_pieces(source, ",\n    ", count, ",\n    glb_encyclopedia_entry_", entry.key, "_lines\n};\n\n");
}

static void writeBook(WRITER &writer, const BOOK &book)
{
    OUTPUT &source = writer.source;
    size_t count = 0;
    for (const ENTRY *entry = book.entries; entry; entry = entry->next)
    {
        writeEntry(writer, *entry);
        count++;
    }

    writeLineDirective(source, writer.options, book.entries->line);   // where the book is named first
    output_pieces(source, "const encyclopedia_entry *glb_encyclopedia_book_", book.name, "_entrylist[] =\n{\n");
    for (const ENTRY *entry = book.entries; entry; entry = entry->next)
        output_pieces(source, "    &glb_encyclopedia_entry_", entry->key, entry->next ? ",\n" : "\n");
    output_text(source, "};\n\n");

    output_pieces(source, "const encyclopedia_book glb_encyclopedia_book_", book.name, " =\n{\n    ");
    writeQuotedString(source, book.name, strlen(book.name));
    output_pieces(source, ",\n    ", count, ",\n    glb_encyclopedia_book_", book.name, "_entrylist\n};\n\n");
}

// The part each book's tables stand in, in the books' order: runs of
// about one size (their bodies' bytes), the first in part 0.
static std::vector<size_t> partsOfBooks(const ENCYCLOPEDIA &lore, const INPUT &input, size_t parts)
{
    std::vector<uint64_t> weights;
    uint64_t total = 0;
    for (const BOOK *book = lore.books; book; book = book->next)
    {
        uint64_t weight = 1;   // a book of empty entries weighs something
        for (const ENTRY *entry = book->entries; entry; entry = entry->next)
            weight += std::min(entry->bodyend, input.size) - std::min(entry->body, input.size) + 64;
        weights.push_back(weight);
        total += weight;
    }
    // A book goes to the part in which its middle byte falls.
    std::vector<size_t> part(weights.size());
    uint64_t before = 0;
    for (size_t b = 0; b < weights.size(); b++)
    {
        part[b] = std::min<uint64_t>(parts - 1, (before + weights[b] / 2) * parts / total);
        before += weights[b];
    }
    return part;
}

// A book of another part reaches the table of all books by its name:
// declared extern where it is defined, and where the table stands.
static void declareBook(OUTPUT &out, const BOOK &book)
{
    output_pieces(out, "extern const encyclopedia_book glb_encyclopedia_book_", book.name, ";\n");
}

void writeTables(OUTPUT *const sources[], size_t parts, OUTPUT &header, const ENCYCLOPEDIA &lore, const INPUT &input,
                 const OPTIONS &options, REPORTS &reports)
{
    OUTPUT &source = *sources[0];
    const std::vector<size_t> part = partsOfBooks(lore, input, parts);
    size_t count = 0;
    for (const BOOK *book = lore.books; book; book = book->next, count++)
    {
        WRITER writer{*sources[part[count]], input, options, reports};
        if (parts > 1)
            declareBook(writer.source, *book);
        writeBook(writer, *book);
    }
    if (count == 0)
        return;

    // A macro cannot stand in a namespace, and two of one name would
    // clash where two headers are included.  A plain header's macro
    // would rewrite a constant of its name, so a namespace's count has a
    // name of its own, and NUM_ENCYCLOPEDIA_BOOKS too where no plain
    // header came first: a plain and a namespaced header meet in one
    // file in either order.
    const char *const counted = options.nspace ? "encyclopedia_book_count" : "NUM_ENCYCLOPEDIA_BOOKS";
    if (options.nspace)
        output_pieces(header, "const int encyclopedia_book_count = ", count, ";\n"
                              "#ifndef NUM_ENCYCLOPEDIA_BOOKS\n"
                              "const int NUM_ENCYCLOPEDIA_BOOKS = encyclopedia_book_count;\n"
                              "#endif\n");
    else
        output_pieces(header, "#define NUM_ENCYCLOPEDIA_BOOKS ", count, "\n");
    output_pieces(header, "extern const encyclopedia_book *glb_encyclopedia[", counted, "];\n");

    size_t b = 0;
    for (const BOOK *book = lore.books; book; book = book->next, b++)
        if (part[b] != 0)
            declareBook(source, *book);
    writeLineDirective(source, options, lore.books->entries->line);
    output_pieces(source, "const encyclopedia_book *glb_encyclopedia[", counted, "] =\n{\n");
    for (const BOOK *book = lore.books; book; book = book->next)
        output_pieces(source, "    &glb_encyclopedia_book_", book->name, book->next ? ",\n" : "\n");
    output_text(source, "};\n");
}
