// The index writer.

#include "index.h"

#include "banner.h"
#include "literal.h"

#include <algorithm>
#include <cstring>
#include <vector>

// The tables' own definitions are const, and so of their source alone:
// the index reaches them through glb_encyclopedia, by book and place.  Lookups by key are a switch, which
// the compiler turns into a table or a binary search of its own, and
// which refuses two keys of one value ("duplicate case value"); lookups
// by name search tables sorted here.  Nothing is allocated and nothing
// runs before main, in C++98 and later.
static const char INDEX_DECLARATIONS[] =
    "struct encyclopedia_entry;\n"
    "struct encyclopedia_book;\n"
    "\n"
    "// The entry of a key, or null.\n"
    "const encyclopedia_entry *encyclopedia_find(int key);\n"
    "// The book of a name, or null.\n"
    "const encyclopedia_book *encyclopedia_find_book(const char *name);\n"
    "// A key's name as the encyclopedia writes it (\"ITEM_WAND\"), or null.\n"
    "const char *encyclopedia_key_name(int key);\n"
    "// The entry of a key's name, or null: for consoles and tools.\n"
    "const encyclopedia_entry *encyclopedia_find_name(const char *keyname);\n";

static const char INDEX_HELPERS[] =
    "#if __cplusplus >= 201103L\n"
    "#define LOREWRIGHT_NONE nullptr\n"
    "#else\n"
    "#define LOREWRIGHT_NONE NULL\n"
    "#endif\n"
    "\n"
    "namespace\n"
    "{\n"
    "\n"
    "// A name, and where glb_encyclopedia holds what it names.\n"
    "struct lorewright_place\n"
    "{\n"
    "    const char *name;\n"
    "    int         book;\n"
    "    int         entry;\n"
    "};\n"
    "\n";

static const char INDEX_SEARCH[] =
    "// The place of `name` among the `count` places of `table`, sorted in\n"
    "// strcmp's order; null when none is.\n"
    "const lorewright_place *lorewright_search(const lorewright_place *table, int count, const char *name)\n"
    "{\n"
    "    int low = 0, high = count - 1;\n"
    "    while (name && low <= high)\n"
    "    {\n"
    "        const int middle = low + (high - low) / 2;\n"
    "        const int order = std::strcmp(name, table[middle].name);\n"
    "        if (order == 0)\n"
    "            return &table[middle];\n"
    "        if (order < 0)\n"
    "            high = middle - 1;\n"
    "        else\n"
    "            low = middle + 1;\n"
    "    }\n"
    "    return LOREWRIGHT_NONE;\n"
    "}\n"
    "\n";

// An entry, or a book (entry -1), by its place.
struct PLACE
{
    const char *name;
    size_t book, entry;
};

static bool byName(const PLACE &a, const PLACE &b)
{
    return strcmp(a.name, b.name) < 0;   // the order of the strcmp that searches
}

static void writePlaces(OUTPUT &out, const char *table, const std::vector<PLACE> &places, bool entries)
{
    output_pieces(out, "const lorewright_place ", table, "[] =\n{\n");
    for (const PLACE &place : places)
    {
        output_text(out, "    {");
        writeQuotedString(out, place.name, strlen(place.name));
        output_pieces(out, ", ", place.book, ", ");
        if (entries)
            output_number(out, place.entry);
        else
            output_text(out, "-1");
        output_text(out, &place == &places.back() ? "}\n" : "},\n");
    }
    output_text(out, "};\n\n");
}

// One lookup by key: a switch over every key, in input order, so that a
// value given twice is told at the later key.  `found` is the text
// returned for an entry at BOOK, ENTRY (and KEY, its name).
static void writeKeyLookup(OUTPUT &out, const char *signature, const std::vector<PLACE> &entries, bool byKeyName)
{
    output_pieces(out, signature, "\n{\n    switch (key)\n    {\n");
    for (const PLACE &entry : entries)
    {
        output_pieces(out, "    case ", entry.name, ":\n        return ");
        if (byKeyName)
            writeQuotedString(out, entry.name, strlen(entry.name));
        else
            output_pieces(out, "glb_encyclopedia[", entry.book, "]->entries[", entry.entry, "]");
        output_text(out, ";\n");
    }
    output_text(out, "    default:\n        return LOREWRIGHT_NONE;\n    }\n}\n\n");
}

void writeIndexHeader(OUTPUT &header, const std::string &name, const char *invocation, const OPTIONS &options)
{
    const std::string guard = guardName(options, name);
    writeBanner(header, name.c_str(), invocation);
    openGuard(header, guard);
    openNamespace(header, options);
    output_text(header, INDEX_DECLARATIONS);
    closeNamespace(header, options);
    closeGuard(header, guard);
}

void writeIndexSource(OUTPUT &source, const std::string &name, const char *invocation, const std::string &headername,
                      const ENCYCLOPEDIA &lore, const OPTIONS &options)
{
    std::vector<PLACE> entries, books;
    size_t b = 0;
    for (const BOOK *book = lore.books; book; book = book->next, b++)
    {
        books.push_back(PLACE{book->name, b, 0});
        size_t e = 0;
        for (const ENTRY *entry = book->entries; entry; entry = entry->next, e++)
            entries.push_back(PLACE{entry->key, b, e});
    }
    writeBanner(source, name.c_str(), invocation);
    // The run refused a name that cannot be included as it stands.
    output_pieces(source, "#include \"encyclopedia.h\"\n#include \"", fileNameOf(headername).c_str(), "\"\n#include \"glbdef.h\"\n\n#include <cstddef>\n#include <cstring>\n\n");
    openNamespace(source, options);
    output_text(source, INDEX_HELPERS);
    std::vector<PLACE> sortedEntries = entries, sortedBooks = books;
    std::stable_sort(sortedEntries.begin(), sortedEntries.end(), byName);
    std::stable_sort(sortedBooks.begin(), sortedBooks.end(), byName);
    if (!entries.empty())   // an encyclopedia without books has no tables to search
    {
        output_text(source, INDEX_SEARCH);
        writePlaces(source, "lorewright_entries_by_name", sortedEntries, true);
        writePlaces(source, "lorewright_books_by_name", sortedBooks, false);
    }
    output_text(source, "} // namespace\n\n");
    writeKeyLookup(source, "const encyclopedia_entry *encyclopedia_find(int key)", entries, false);
    writeKeyLookup(source, "const char *encyclopedia_key_name(int key)", entries, true);
    if (entries.empty())
        output_text(source, "const encyclopedia_book *encyclopedia_find_book(const char *)\n{\n    return LOREWRIGHT_NONE;\n}\n\n"
                            "const encyclopedia_entry *encyclopedia_find_name(const char *)\n{\n    return LOREWRIGHT_NONE;\n}\n\n");
    else
        output_pieces(source,
                      "const encyclopedia_book *encyclopedia_find_book(const char *name)\n{\n"
                      "    const lorewright_place *place = lorewright_search(lorewright_books_by_name, ", books.size(),
                      ", name);\n"
                      "    return place ? glb_encyclopedia[place->book] : LOREWRIGHT_NONE;\n}\n\n"
                      "const encyclopedia_entry *encyclopedia_find_name(const char *name)\n{\n"
                      "    const lorewright_place *place = lorewright_search(lorewright_entries_by_name, ", entries.size(),
                      ", name);\n"
                      "    return place ? glb_encyclopedia[place->book]->entries[place->entry] : LOREWRIGHT_NONE;\n}\n\n");
    output_text(source, "#undef LOREWRIGHT_NONE\n");
    closeNamespace(source, options);
}
