// lorewright: compiles a plain-text encyclopedia into constant C++ tables.
//
//     lorewright encyclopedia.txt
//
// writes encyclopedia.h and encyclopedia.cpp beside its input.  The game
// compiles them in and so carries its encyclopedia without a loader.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>

// ---------------------------------------------------------------------
// Line reader: hands out the source one line at a time, tabs expanded,
// and can give the last line back once.
// ---------------------------------------------------------------------

// The input file, read in large chunks.  A line that lies whole in the
// chunk is handed out where it lies, its line end overwritten by the
// terminator, so most lines are never copied.
struct INPUT
{
    FILE  *file;
    char  *chunk;
    size_t start, end;   // the unread bytes are chunk[start, end)
    bool   failed;       // a read found nothing left: reading is over
    bool   readerror;    // the file reported an error rather than its end
};

static const size_t INPUT_CHUNK = 1 << 20;

static std::string raw_input;       // a line that crossed the end of a chunk
static std::string tabless_input;   // a line with its tabs expanded
static const char *glb_line = "";   // the line last handed out
static bool glb_putbackline = false;   // the next read repeats glb_line

// Refill the chunk; false at the end of the file or on a read error.
static bool input_fill(INPUT &in)
{
    if (in.readerror)
        return false;
    in.start = 0;
    in.end = fread(in.chunk, 1, INPUT_CHUNK, in.file);
    if (in.end == 0 && ferror(in.file))
    {
        in.readerror = true;
        in.failed = true;
    }
    return in.end > 0;
}

// Open the source and read its first chunk, so that a directory or an
// unreadable file is refused before any output is touched.
static bool input_open(INPUT &in, const char *path)
{
    in = INPUT();
    in.file = fopen(path, "rb");
    if (!in.file)
        return false;
    in.chunk = new char[INPUT_CHUNK];
    input_fill(in);
    return !in.readerror;
}

static void input_close(INPUT &in)
{
    if (in.file)
        fclose(in.file);
    delete[] in.chunk;
    in.file = nullptr;
    in.chunk = nullptr;
}

// Expand every tab to the next multiple of 8 columns.  Each byte takes one
// column, so the column is always the length written so far.
static void killtabs(const char *source, std::string &destination)
{
    destination.clear();
    for (;;)
    {
        const char *tab = strchr(source, '\t');
        if (!tab)
        {
            destination.append(source);
            return;
        }
        destination.append(source, tab - source);
        destination.append(8 - destination.size() % 8, ' ');
        source = tab + 1;
    }
}

// The next line without its line end, as a C string that stays valid
// until the next read.
static char *input_readline(INPUT &in, size_t &length)
{
    bool crossed = false;   // the line began in an earlier chunk: it is gathered in raw_input
    for (;;)
    {
        if (in.start == in.end && !input_fill(in))
        {
            if (!crossed)
                return nullptr;
            break;   // a last line without a line end
        }
        char *from = in.chunk + in.start;
        char *lineend = static_cast<char *>(memchr(from, '\n', in.end - in.start));
        size_t part = lineend ? size_t(lineend - from) : in.end - in.start;
        in.start += lineend ? part + 1 : part;
        if (lineend && !crossed)
        {
            *lineend = 0;
            length = part;
            return from;
        }
        if (!crossed)
            raw_input.clear();
        raw_input.append(from, part);
        crossed = true;
        if (lineend)
            break;
    }
    length = raw_input.size();
    return &raw_input[0];
}

static const char *input_getline(INPUT &in)
{
    if (glb_putbackline)
    {
        glb_putbackline = false;
        return glb_line;
    }
    size_t length = 0;
    char *line = input_readline(in, length);
    if (!line)
    {
        // The one empty read after the last line: reading is over.
        in.failed = true;
        glb_line = "";
        return glb_line;
    }
    // A CR LF line end, or a CR that ends the file, is a line end too.
    if (length > 0 && line[length - 1] == '\r')
        line[--length] = 0;
    if (memchr(line, '\t', length))
    {
        killtabs(line, tabless_input);
        line = &tabless_input[0];
    }
    glb_line = line;
    return glb_line;
}

static bool input_waiting(const INPUT &in)
{
    return glb_putbackline || !in.failed;
}

static void input_putbackline()
{
    glb_putbackline = true;
}

// ---------------------------------------------------------------------
// Output: a file written through one large buffer of its own, so that
// writing the tables is copying bytes; a failed write is remembered and
// told when the file is closed.
// ---------------------------------------------------------------------

struct OUTPUT
{
    FILE  *file;
    char  *buffer;
    size_t used;
    bool   failed;
};

static const size_t OUTPUT_BUFFER = 1 << 20;

static bool output_open(OUTPUT &out, const std::string &name)
{
    out = OUTPUT();
    // Binary, so every line ends in a single line feed on every platform.
    out.file = fopen(name.c_str(), "wb");
    if (!out.file)
        return false;
    setvbuf(out.file, nullptr, _IONBF, 0);   // the buffer is ours
    out.buffer = new char[OUTPUT_BUFFER];
    return true;
}

static void output_flush(OUTPUT &out)
{
    if (out.used && fwrite(out.buffer, 1, out.used, out.file) != out.used)
        out.failed = true;
    out.used = 0;
}

static void output_write(OUTPUT &out, const char *text, size_t length)
{
    if (length > OUTPUT_BUFFER - out.used)
    {
        output_flush(out);
        if (length > OUTPUT_BUFFER)
        {
            if (fwrite(text, 1, length, out.file) != length)
                out.failed = true;
            return;
        }
    }
    memcpy(out.buffer + out.used, text, length);
    out.used += length;
}

static void output_text(OUTPUT &out, const char *text)
{
    output_write(out, text, strlen(text));
}

static void output_number(OUTPUT &out, size_t number)
{
    char digits[24];
    char *first = digits + sizeof digits;
    do
        *--first = char('0' + number % 10);
    while (number /= 10);
    output_write(out, first, digits + sizeof digits - first);
}

// `format` with each %s replaced by the next C string and each %z by the
// next size_t: all the tables need, at the cost of a copy.
static void output_format(OUTPUT &out, const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    for (;;)
    {
        const char *percent = strchr(format, '%');
        if (!percent)
            break;
        output_write(out, format, percent - format);
        if (percent[1] == 's')
            output_text(out, va_arg(arguments, const char *));
        else
            output_number(out, va_arg(arguments, size_t));
        format = percent + 2;
    }
    output_text(out, format);
    va_end(arguments);
}

// True when everything written reached the file.
static bool output_close(OUTPUT &out)
{
    if (!out.file)
        return false;
    output_flush(out);
    bool written = !out.failed && !ferror(out.file);
    bool closed = fclose(out.file) == 0;
    delete[] out.buffer;
    out = OUTPUT();
    return written && closed;
}

// ---------------------------------------------------------------------
// Encyclopedia model: books of entries of lines, in source order.
// ---------------------------------------------------------------------

struct LINE
{
    LINE *next;
    char *text;

    explicit LINE(const char *text);
    // Takes a text made with malloc as its own, instead of a copy.
    struct ADOPT
    {
    };
    LINE(ADOPT, char *text);
    ~LINE();
};

struct ENTRY
{
    LINE  *lines;
    ENTRY *next;
    char  *key;
    char  *name;
    char  *pending;   // the paragraph being joined (malloc'd); null when none is open

    ENTRY(const char *key, const char *name);
    ~ENTRY();
    void appendLine(const char *text);
    void appendText(const char *text);
    void closeParagraph();
    void save(OUTPUT &source, OUTPUT &header) const;

  private:
    LINE *lastKept;           // the last line the trim keeps: non-empty, or the first
    size_t keptCount;         // lines up to and including lastKept
    // The trim in save keeps these two true, so they are mutable.
    mutable LINE *lastLine;   // so that appending costs the same at any length
    mutable size_t lineCount;
    size_t pendingLength;
    size_t pendingCapacity;   // grows geometrically: joining stays linear
    void linkLine(LINE *line);
    void growPending(const char *text, size_t length);
    size_t trimTrailingEmptyLines() const;
};

struct BOOK
{
    ENTRY *entries;
    char  *name;
    BOOK  *next;

    explicit BOOK(const char *name);
    ~BOOK();
    static BOOK *getBook(const char *name);
    void appendEntry(ENTRY *entry);
    void save(OUTPUT &source, OUTPUT &header) const;

  private:
    ENTRY *lastEntry;
};

// All books, in the order their names first appear.  The model lives until
// the program exits.
static BOOK *glb_booklist = nullptr;
static BOOK *glb_lastbook = nullptr;
// Finds a book by name without walking the list, so many books stay cheap.
static std::unordered_map<std::string, BOOK *> glb_bookindex;

LINE::LINE(const char *text) : next(nullptr), text(strdup(text)) {}

LINE::LINE(ADOPT, char *text) : next(nullptr), text(text) {}

// Destroying a line or an entry destroys the rest of its chain too: in a
// loop, so that a long chain cannot exhaust the stack.
template <typename T>
static void destroyChain(T *first)
{
    while (first)
    {
        T *after = first->next;
        first->next = nullptr;
        delete first;
        first = after;
    }
}

LINE::~LINE()
{
    free(text);
    destroyChain(next);
}

ENTRY::ENTRY(const char *key, const char *name)
    : lines(nullptr), next(nullptr), key(strdup(key)), name(strdup(name)),
      pending(nullptr), lastKept(nullptr), keptCount(0), lastLine(nullptr), lineCount(0), pendingLength(0),
      pendingCapacity(0)
{
}

ENTRY::~ENTRY()
{
    free(key);
    free(name);
    free(pending);
    destroyChain(lines);
    destroyChain(next);
}

void ENTRY::appendLine(const char *text)
{
    linkLine(new LINE(text));
}

void ENTRY::linkLine(LINE *line)
{
    if (lastLine)
        lastLine->next = line;
    else
        lines = line;
    lastLine = line;
    lineCount++;
    if (line->text[0] || lineCount == 1)
    {
        lastKept = line;
        keptCount = lineCount;
    }
}

void ENTRY::growPending(const char *text, size_t length)
{
    size_t needed = pendingLength + length + 1;
    if (needed > pendingCapacity)
    {
        // realloc: a large paragraph grows where it lies, without a copy.
        size_t capacity = pendingCapacity * 2 > needed ? pendingCapacity * 2 : needed;
        if (capacity < 256)
            capacity = 256;   // room for a few lines before the first growth
        pending = static_cast<char *>(realloc(pending, capacity));
        pendingCapacity = capacity;
    }
    memcpy(pending + pendingLength, text, length);
    pendingLength += length;
    pending[pendingLength] = 0;
}

// Turn the open paragraph, if any, into a line of its own; the line takes
// the paragraph's text, trimmed to its length, rather than a copy.
void ENTRY::closeParagraph()
{
    if (!pending)
        return;
    linkLine(new LINE(LINE::ADOPT(), static_cast<char *>(realloc(pending, pendingLength + 1))));
    pending = nullptr;
    pendingLength = 0;
    pendingCapacity = 0;
}

// The paragraph assembler.  A body text of more than 30 bytes is running
// text that goes on in the next line; a shorter one ends its paragraph; an
// empty one is a blank line between paragraphs.
void ENTRY::appendText(const char *text)
{
    size_t length = strlen(text);
    if (length == 0)
    {
        closeParagraph();
        appendLine("");
        return;
    }
    if (!pending && length <= 30)
    {
        appendLine(text);   // a paragraph of one short line
        return;
    }
    if (pending)
    {
        char last = pending[pendingLength - 1];
        if (last == '.' || last == '!' || last == '?')
            growPending("  ", 2);
        else if (last != ' ')
            growPending(" ", 1);
    }
    growPending(text, length);
    if (length <= 30)
        closeParagraph();
}

BOOK::BOOK(const char *name)
    : entries(nullptr), name(strdup(name)), next(nullptr), lastEntry(nullptr)
{
}

BOOK::~BOOK()
{
    free(name);
    destroyChain(entries);
}

BOOK *BOOK::getBook(const char *name)
{
    auto found = glb_bookindex.find(name);
    if (found != glb_bookindex.end())
        return found->second;
    BOOK *book = new BOOK(name);
    if (glb_lastbook)
        glb_lastbook->next = book;
    else
        glb_booklist = book;
    glb_lastbook = book;
    glb_bookindex.emplace(name, book);
    return book;
}

void BOOK::appendEntry(ENTRY *entry)
{
    if (lastEntry)
        lastEntry->next = entry;
    else
        entries = entry;
    lastEntry = entry;
}

// ---------------------------------------------------------------------
// Source parser: comments, blank lines, title lines and their bodies.
// ---------------------------------------------------------------------

// What a title line "BOOK::KEY - Display name" names.
struct TITLE
{
    std::string book;
    std::string key;
    std::string name;
};

static bool isBlank(const char *line)
{
    while (*line == ' ')
        line++;
    return *line == 0;
}

// False for a malformed line: no "::", or nothing but a hyphen after it.
static bool parseTitleLine(const char *line, TITLE &title)
{
    const char *pair = strstr(line, "::");
    if (!pair)
        return false;
    const char *rest = pair + 2;
    if (rest[0] == '-')
        return false;

    title.book.assign(line, strcspn(line, ":"));
    // The key drops the " - Display name": it ends one character before
    // its first hyphen (a hyphen in the book name counts too).
    title.key = title.book + "_" + rest;
    if (title.key[0] != '-')
    {
        size_t hyphen = title.key.find('-');
        if (hyphen != std::string::npos)
            title.key.erase(hyphen - 1);
    }
    const char *dash = strstr(rest, " - ");
    title.name = dash ? dash + 3 : "";
    return true;
}

// Hand the entry every body text until a line that is not part of it.
static void parseBody(INPUT &in, ENTRY &entry)
{
    while (input_waiting(in))
    {
        const char *line = input_getline(in);
        if (isBlank(line))
            entry.appendText("");
        else if (strncmp(line, "    ", 4) == 0)
            entry.appendText(line + 4);
        else
        {
            input_putbackline();
            break;
        }
    }
    // A paragraph still open when the body ends is the entry's last line.
    entry.closeParagraph();
}

static void parseEncyclopedia(INPUT &in)
{
    TITLE title;
    while (input_waiting(in))
    {
        const char *line = input_getline(in);
        if (line[0] == '#' || isBlank(line))
            continue;
        if (!parseTitleLine(line, title))
        {
            // No line end after the line: the next report continues it.
            fputs("Improper formatted line:\n", stderr);
            fputs(line, stderr);
            continue;
        }
        ENTRY *entry = new ENTRY(title.key.c_str(), title.name.c_str());
        BOOK::getBook(title.book.c_str())->appendEntry(entry);
        parseBody(in, *entry);
    }
}

// ---------------------------------------------------------------------
// Generated header and source.
// ---------------------------------------------------------------------

// A name in the banner's comment, with any line feed or carriage return
// written as \n or \r: a raw one would end the comment and turn the rest of
// the name into code.
static void writeCommentText(OUTPUT &out, const char *text)
{
    for (;;)
    {
        size_t plain = strcspn(text, "\n\r");
        output_write(out, text, plain);
        text += plain;
        if (*text == 0)
            break;
        output_text(out, *text == '\n' ? "\\n" : "\\r");
        text++;
    }
}

static void writeBanner(OUTPUT &out, const char *filename, const char *invocation)
{
    output_text(out, "//\n// ");
    writeCommentText(out, filename);
    output_text(out, "\n// Automagically Generated by ");
    writeCommentText(out, invocation);
    output_text(out,
                "\n"
                "//       DO NOT HAND EDIT.\n"
                "// (Yes, this does mean you!)\n"
                "//\n"
                "\n");
}

static const char SOURCE_INCLUDES[] =
    "#include \"encyclopedia.h\"\n"
    "#include \"glbdef.h\"\n"
    "\n";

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

// One string literal.  A CR is escaped too: a raw one would not compile.
static void writeQuotedString(OUTPUT &out, const char *text)
{
    output_text(out, "\"");
    for (;;)
    {
        size_t plain = strcspn(text, "\"\\\r");
        output_write(out, text, plain);
        text += plain;
        if (*text == 0)
            break;
        output_text(out, *text == '"' ? "\\\"" : *text == '\\' ? "\\\\" : "\\r");
        text++;
    }
    output_text(out, "\"");
}

// Blank lines at the end of an entry say nothing; a sole line stays.
// Only the removed lines are visited: the entry knows the last line to keep.
size_t ENTRY::trimTrailingEmptyLines() const
{
    if (!lastKept)
        return 0;
    delete lastKept->next;
    lastKept->next = nullptr;
    lastLine = lastKept;
    lineCount = keptCount;
    return keptCount;
}

void ENTRY::save(OUTPUT &source, OUTPUT &) const
{
    size_t count = trimTrailingEmptyLines();

    output_format(source, "const char *glb_encyclopedia_entry_%s_lines[] =\n{\n", key);
    for (LINE *line = lines; line; line = line->next)
    {
        output_text(source, "    ");
        writeQuotedString(source, line->text);
        output_text(source, line->next ? ",\n" : "\n");
    }
    output_text(source, "};\n\n");

    output_format(source, "const encyclopedia_entry glb_encyclopedia_entry_%s =\n{\n    %s,\n    ", key, key);
    writeQuotedString(source, name);
    output_format(source, ",\n    %z,\n    glb_encyclopedia_entry_%s_lines\n};\n\n", count, key);
}

void BOOK::save(OUTPUT &source, OUTPUT &header) const
{
    size_t count = 0;
    for (ENTRY *entry = entries; entry; entry = entry->next)
    {
        entry->save(source, header);
        count++;
    }

    output_format(source, "const encyclopedia_entry *glb_encyclopedia_book_%s_entrylist[] =\n{\n", name);
    for (ENTRY *entry = entries; entry; entry = entry->next)
        output_format(source, "    &glb_encyclopedia_entry_%s%s\n", entry->key, entry->next ? "," : "");
    output_text(source, "};\n\n");

    output_format(source, "const encyclopedia_book glb_encyclopedia_book_%s =\n{\n    ", name);
    writeQuotedString(source, name);
    output_format(source, ",\n    %z,\n    glb_encyclopedia_book_%s_entrylist\n};\n\n", count, name);
}

// Every book, then the table of all books; nothing at all without books.
static void writeTables(OUTPUT &source, OUTPUT &header)
{
    size_t count = 0;
    for (BOOK *book = glb_booklist; book; book = book->next)
    {
        book->save(source, header);
        count++;
    }
    if (count == 0)
        return;

    output_format(header,
                  "#define NUM_ENCYCLOPEDIA_BOOKS %z\n"
                  "extern const encyclopedia_book *glb_encyclopedia[NUM_ENCYCLOPEDIA_BOOKS];\n",
                  count);

    output_text(source, "const encyclopedia_book *glb_encyclopedia[NUM_ENCYCLOPEDIA_BOOKS] =\n{\n");
    for (BOOK *book = glb_booklist; book; book = book->next)
        output_format(source, "    &glb_encyclopedia_book_%s%s\n", book->name, book->next ? "," : "");
    output_text(source, "};\n");
}

// ---------------------------------------------------------------------
// The run.
// ---------------------------------------------------------------------

static const char USAGE[] =
    "Usage:\n"
    "\tlorewright encyclopedia.txt\n"
    "This will create encyclopedia.cpp and encyclopedia.h\n";
static const char CANNOT_READ[] = "Unable to open %s for reading.\n";
static const char CANNOT_OPEN[] = "Unable to open %s for writing.\n";
static const char IS_THE_INPUT[] = "Unable to open %s for writing: it is the input.\n";
static const char CANNOT_WRITE[] = "Unable to write %s.\n";

// The argument with the suffix in place of its extension.  Only a "." in
// the last path component starts an extension; on Windows a backslash
// separates components too.
static std::string derivedName(const char *path, const char *suffix)
{
#ifdef _WIN32
    const char *separators = "/\\";
#else
    const char *separators = "/";
#endif
    std::string name = path;
    size_t separator = name.find_last_of(separators);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator))
        name.erase(dot);
    return name + suffix;
}

// True when `output` names the input file itself, through any spelling of
// its path or a link: opening it for writing would empty the input.
static bool isTheInput(const char *inputname, const std::string &output)
{
    std::error_code ignored;
    return std::filesystem::equivalent(inputname, output, ignored);
}

int main(int argc, char **argv)
{
    if (argc <= 1)
    {
        fputs(USAGE, stderr);
        return -1;
    }
    const char *inputname = argv[1];
    std::string headername = derivedName(inputname, ".h");
    std::string sourcename = derivedName(inputname, ".cpp");

    INPUT in;
    if (!input_open(in, inputname))
    {
        fprintf(stderr, CANNOT_READ, inputname);
        input_close(in);
        return -1;
    }
    for (const std::string *output : {&sourcename, &headername})
        if (isTheInput(inputname, *output))
        {
            fprintf(stderr, IS_THE_INPUT, output->c_str());
            input_close(in);
            return output == &sourcename ? -2 : -3;
        }
    OUTPUT source, header;
    bool sourceopen = output_open(source, sourcename);
    bool headeropen = output_open(header, headername);
    if (!sourceopen || !headeropen)
    {
        fprintf(stderr, CANNOT_OPEN, (sourceopen ? headername : sourcename).c_str());
        output_close(header);
        output_close(source);
        input_close(in);
        return sourceopen ? -3 : -2;
    }

    writeBanner(header, headername.c_str(), argv[0]);
    writeBanner(source, sourcename.c_str(), argv[0]);
    output_text(source, SOURCE_INCLUDES);
    output_text(header, HEADER_DECLARATIONS);

    parseEncyclopedia(in);
    bool readfailed = in.readerror;
    if (!readfailed)
        writeTables(source, header);

    bool headerwritten = output_close(header);
    bool sourcewritten = output_close(source);
    input_close(in);

    if (readfailed)
    {
        fprintf(stderr, CANNOT_READ, inputname);
        return -1;
    }
    if (!sourcewritten)
    {
        fprintf(stderr, CANNOT_WRITE, sourcename.c_str());
        return -2;
    }
    if (!headerwritten)
    {
        fprintf(stderr, CANNOT_WRITE, headername.c_str());
        return -3;
    }
    return 0;
}
