// lorewright: compiles a plain-text encyclopedia into constant C++ tables.
//
//     lorewright encyclopedia.txt
//
// writes encyclopedia.h and encyclopedia.cpp beside its input.  The game
// compiles them in and so carries its encyclopedia without a loader.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

// ---------------------------------------------------------------------
// Line reader: hands out the source one line at a time, tabs expanded,
// and can give the last line back once.
// ---------------------------------------------------------------------

// The input file, read in large chunks so that finding a line end is one
// memchr rather than one call per character.
struct INPUT
{
    FILE  *file;
    char  *chunk;
    size_t start, end;   // the unread bytes are chunk[start, end)
    bool   failed;       // a read found nothing left: reading is over
    bool   readerror;    // the file reported an error rather than its end
};

static const size_t INPUT_CHUNK = 1 << 16;

static std::string raw_input;       // the last line read, line end dropped
static std::string tabless_input;   // raw_input with its tabs expanded
static bool glb_putbackline = false;   // the next read repeats the last line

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

static const char *input_getline(INPUT &in)
{
    if (glb_putbackline)
    {
        glb_putbackline = false;
        killtabs(raw_input.c_str(), tabless_input);
        return tabless_input.c_str();
    }

    raw_input.clear();
    bool readany = false;
    for (;;)
    {
        if (in.start == in.end && !input_fill(in))
            break;
        readany = true;
        const char *from = in.chunk + in.start;
        size_t available = in.end - in.start;
        const char *lineend = static_cast<const char *>(memchr(from, '\n', available));
        if (lineend)
        {
            raw_input.append(from, lineend - from);
            in.start += lineend - from + 1;
            break;
        }
        raw_input.append(from, available);
        in.start = in.end;
    }
    // The one empty read after the last line: from now on reading is over.
    if (!readany)
        in.failed = true;
    // A CR LF line end, or a CR that ends the file, is a line end too.
    if (!raw_input.empty() && raw_input.back() == '\r')
        raw_input.pop_back();

    killtabs(raw_input.c_str(), tabless_input);
    return tabless_input.c_str();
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
// Encyclopedia model: books of entries of lines, in source order.
// ---------------------------------------------------------------------

struct LINE
{
    LINE *next;
    char *text;

    explicit LINE(const char *text);
    ~LINE();
};

struct ENTRY
{
    LINE  *lines;
    ENTRY *next;
    char  *key;
    char  *name;
    char  *pending;   // the paragraph being joined; null when none is open

    ENTRY(const char *key, const char *name);
    ~ENTRY();
    void appendLine(const char *text);
    void appendText(const char *text);
    void closeParagraph();
    void save(FILE *source, FILE *header) const;

  private:
    mutable LINE *lastLine;   // so that appending costs the same at any length
    size_t pendingLength;
    size_t pendingCapacity;   // grows geometrically: joining stays linear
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
    void save(FILE *source, FILE *header) const;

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

// Destroys the rest of the chain too; a loop, so a long chain cannot
// exhaust the stack.
LINE::~LINE()
{
    free(text);
    LINE *rest = next;
    while (rest)
    {
        LINE *after = rest->next;
        rest->next = nullptr;
        delete rest;
        rest = after;
    }
}

ENTRY::ENTRY(const char *key, const char *name)
    : lines(nullptr), next(nullptr), key(strdup(key)), name(strdup(name)),
      pending(nullptr), lastLine(nullptr), pendingLength(0), pendingCapacity(0)
{
}

ENTRY::~ENTRY()
{
    free(key);
    free(name);
    delete[] pending;
    delete lines;
    ENTRY *rest = next;
    while (rest)
    {
        ENTRY *after = rest->next;
        rest->next = nullptr;
        delete rest;
        rest = after;
    }
}

void ENTRY::appendLine(const char *text)
{
    LINE *line = new LINE(text);
    if (lastLine)
        lastLine->next = line;
    else
        lines = line;
    lastLine = line;
}

void ENTRY::growPending(const char *text, size_t length)
{
    size_t needed = pendingLength + length + 1;
    if (needed > pendingCapacity)
    {
        size_t capacity = pendingCapacity * 2 > needed ? pendingCapacity * 2 : needed;
        char *grown = new char[capacity];
        if (pending)
            memcpy(grown, pending, pendingLength);
        delete[] pending;
        pending = grown;
        pendingCapacity = capacity;
    }
    memcpy(pending + pendingLength, text, length);
    pendingLength += length;
    pending[pendingLength] = 0;
}

// Turn the open paragraph, if any, into a line of its own.
void ENTRY::closeParagraph()
{
    if (!pending)
        return;
    appendLine(pending);
    delete[] pending;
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
    delete entries;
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

static void writeBanner(FILE *out, const char *filename, const char *invocation)
{
    fprintf(out,
            "//\n"
            "// %s\n"
            "// Automagically Generated by %s\n"
            "//       DO NOT HAND EDIT.\n"
            "// (Yes, this does mean you!)\n"
            "//\n"
            "\n",
            filename, invocation);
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
static void writeQuotedString(FILE *out, const char *text)
{
    fputc('"', out);
    for (;;)
    {
        size_t plain = strcspn(text, "\"\\\r");
        fwrite(text, 1, plain, out);
        text += plain;
        if (*text == 0)
            break;
        fputs(*text == '"' ? "\\\"" : *text == '\\' ? "\\\\" : "\\r", out);
        text++;
    }
    fputc('"', out);
}

// Blank lines at the end of an entry say nothing; a sole line stays.
size_t ENTRY::trimTrailingEmptyLines() const
{
    if (!lines)
        return 0;
    LINE *keep = lines;
    size_t kept = 1;
    size_t count = 1;
    for (LINE *line = lines->next; line; line = line->next)
    {
        count++;
        if (line->text[0])
        {
            keep = line;
            kept = count;
        }
    }
    delete keep->next;
    keep->next = nullptr;
    lastLine = keep;
    return kept;
}

void ENTRY::save(FILE *source, FILE *) const
{
    size_t count = trimTrailingEmptyLines();

    fprintf(source, "const char *glb_encyclopedia_entry_%s_lines[] =\n{\n", key);
    for (LINE *line = lines; line; line = line->next)
    {
        fputs("    ", source);
        writeQuotedString(source, line->text);
        fputs(line->next ? ",\n" : "\n", source);
    }
    fputs("};\n\n", source);

    fprintf(source, "const encyclopedia_entry glb_encyclopedia_entry_%s =\n{\n    %s,\n    ", key, key);
    writeQuotedString(source, name);
    fprintf(source, ",\n    %zu,\n    glb_encyclopedia_entry_%s_lines\n};\n\n", count, key);
}

void BOOK::save(FILE *source, FILE *header) const
{
    size_t count = 0;
    for (ENTRY *entry = entries; entry; entry = entry->next)
    {
        entry->save(source, header);
        count++;
    }

    fprintf(source, "const encyclopedia_entry *glb_encyclopedia_book_%s_entrylist[] =\n{\n", name);
    for (ENTRY *entry = entries; entry; entry = entry->next)
        fprintf(source, "    &glb_encyclopedia_entry_%s%s\n", entry->key, entry->next ? "," : "");
    fputs("};\n\n", source);

    fprintf(source, "const encyclopedia_book glb_encyclopedia_book_%s =\n{\n    ", name);
    writeQuotedString(source, name);
    fprintf(source, ",\n    %zu,\n    glb_encyclopedia_book_%s_entrylist\n};\n\n", count, name);
}

// Every book, then the table of all books; nothing at all without books.
static void writeTables(FILE *source, FILE *header)
{
    size_t count = 0;
    for (BOOK *book = glb_booklist; book; book = book->next)
    {
        book->save(source, header);
        count++;
    }
    if (count == 0)
        return;

    fprintf(header,
            "#define NUM_ENCYCLOPEDIA_BOOKS %zu\n"
            "extern const encyclopedia_book *glb_encyclopedia[NUM_ENCYCLOPEDIA_BOOKS];\n",
            count);

    fputs("const encyclopedia_book *glb_encyclopedia[NUM_ENCYCLOPEDIA_BOOKS] =\n{\n", source);
    for (BOOK *book = glb_booklist; book; book = book->next)
        fprintf(source, "    &glb_encyclopedia_book_%s%s\n", book->name, book->next ? "," : "");
    fputs("};\n", source);
}

// ---------------------------------------------------------------------
// The run.
// ---------------------------------------------------------------------

static const char USAGE[] =
    "Usage:\n"
    "\tlorewright encyclopedia.txt\n"
    "This will create encyclopedia.cpp and encyclopedia.h\n";

// The argument with the suffix in place of its extension.  Only a "." in
// the last path component starts an extension.
static std::string derivedName(const char *path, const char *suffix)
{
    std::string name = path;
    size_t slash = name.rfind('/');
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        name.erase(dot);
    return name + suffix;
}

static FILE *openOutput(const std::string &name)
{
    FILE *out = fopen(name.c_str(), "w");
    if (out)
        setvbuf(out, nullptr, _IOFBF, 1 << 20);
    return out;
}

// True when everything written reached the file.
static bool closeOutput(FILE *out)
{
    bool written = !ferror(out);
    return fclose(out) == 0 && written;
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
        fprintf(stderr, "Unable to open %s for reading.\n", inputname);
        input_close(in);
        return -1;
    }
    FILE *source = openOutput(sourcename);
    FILE *header = openOutput(headername);
    if (!source || !header)
    {
        fprintf(stderr, "Unable to open %s for writing.\n",
                (source ? headername : sourcename).c_str());
        if (header)
            fclose(header);
        if (source)
            fclose(source);
        input_close(in);
        return source ? -3 : -2;
    }

    writeBanner(header, headername.c_str(), argv[0]);
    writeBanner(source, sourcename.c_str(), argv[0]);
    fputs(SOURCE_INCLUDES, source);
    fputs(HEADER_DECLARATIONS, header);

    parseEncyclopedia(in);
    bool readfailed = in.readerror;
    if (!readfailed)
        writeTables(source, header);

    bool headerwritten = closeOutput(header);
    bool sourcewritten = closeOutput(source);
    input_close(in);

    if (readfailed)
    {
        fprintf(stderr, "Unable to open %s for reading.\n", inputname);
        return -1;
    }
    if (!sourcewritten)
    {
        fprintf(stderr, "Unable to write %s.\n", sourcename.c_str());
        return -2;
    }
    if (!headerwritten)
    {
        fprintf(stderr, "Unable to write %s.\n", headername.c_str());
        return -3;
    }
    return 0;
}
