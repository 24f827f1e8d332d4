// The index writer.

#include "index.h"

#include "banner.h"
#include "literal.h"

#include <algorithm>
#include <cstring>
#include <vector>

// The tables' own definitions are const, and so of their source alone:
// the index reaches them through glb_encyclopedia, by book and place.
// Every lookup searches a table by halves: by name, tables sorted here;
// by key, a table the compiler only stores (a switch over 80,000 keys
// costs it minutes and gigabytes), in the file's order, since the keys'
// values are the game's, and sorted by value on the first lookup.
// Nothing is allocated and nothing runs before main, in C++98 and later.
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
    "\n"
    "// A key's value (the game's, from glbdef.h), and its name's place in\n"
    "// lorewright_entries_by_name.\n"
    "struct lorewright_keyed\n"
    "{\n"
    "    int key;\n"
    "    int named;\n"
    "};\n"
    "\n";

// The keys by value: an order of the table's places, made once.
static const char INDEX_BY_VALUE[] =
    "bool lorewright_value_less(int a, int b)\n"
    "{\n"
    "    const int first = lorewright_keys[a].key, second = lorewright_keys[b].key;\n"
    "    return first < second || (first == second && a < b);\n"
    "}\n"
    "\n"
    "// Two keys of one value would find one entry for both: the first\n"
    "// lookup stops the program, naming them, as a switch over the keys\n"
    "// would have stopped the compiler.\n"
    "void lorewright_refuse_twins(const lorewright_keyed &first, const lorewright_keyed &second)\n"
    "{\n"
    "    std::fprintf(stderr, \"encyclopedia index: the keys %s and %s have one value, %d; give each a value of its \"\n"
    "                         \"own in glbdef.h\\n\", lorewright_entries_by_name[first.named].name,\n"
    "                 lorewright_entries_by_name[second.named].name, first.key);\n"
    "    std::abort();\n"
    "}\n"
    "\n"
    "// Sorted on the first lookup: a function's static is made once, and\n"
    "// GCC, Clang and MSVC make it so for every thread (C++11 requires it;\n"
    "// they do it in C++98 too).\n"
    "bool lorewright_sort_keys()\n"
    "{\n"
    "    for (int i = 0; i < lorewright_key_count; i++)\n"
    "        lorewright_by_value[i] = i;\n"
    "    std::sort(lorewright_by_value, lorewright_by_value + lorewright_key_count, lorewright_value_less);\n"
    "    for (int i = 1; i < lorewright_key_count; i++)\n"
    "        if (lorewright_keys[lorewright_by_value[i - 1]].key == lorewright_keys[lorewright_by_value[i]].key)\n"
    "            lorewright_refuse_twins(lorewright_keys[lorewright_by_value[i - 1]], lorewright_keys[lorewright_by_value[i]]);\n"
    "    return true;\n"
    "}\n"
    "\n"
    "// The name and place of the key of value `key`, or null.\n"
    "const lorewright_place *lorewright_find_key(int key)\n"
    "{\n"
    "    static const bool sorted = lorewright_sort_keys();\n"
    "    (void)sorted;\n"
    "    int low = 0, high = lorewright_key_count - 1;\n"
    "    while (low <= high)\n"
    "    {\n"
    "        const int middle = low + (high - low) / 2;\n"
    "        const lorewright_keyed &keyed = lorewright_keys[lorewright_by_value[middle]];\n"
    "        if (keyed.key == key)\n"
    "            return &lorewright_entries_by_name[keyed.named];\n"
    "        if (key < keyed.key)\n"
    "            high = middle - 1;\n"
    "        else\n"
    "            low = middle + 1;\n"
    "    }\n"
    "    return LOREWRIGHT_NONE;\n"
    "}\n"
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
    size_t line;   // its title line, or its first entry's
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

// The keys' table is defined at the file's end (writeKeyTable); here the
// count, its declaration and the order by value that the first lookup
// sorts.
static void writeKeyDeclarations(OUTPUT &out, size_t count)
{
    output_pieces(out, "const int lorewright_key_count = ", count, ";\n"
                       "extern const lorewright_keyed lorewright_keys[", count, "];\n"
                       "int lorewright_by_value[", count, "];\n\n");
}

// Every key, in input order, so that of two keys of one value the first
// is named first, with the place of its name among those sorted by name
// (`named`): each name is written once.  With --source each key stands
// after a #line of its title line, so that a key the game lacks is told
// at the writer's line; the table is the file's last code, so that no
// error of the code after it is told at a line of the text.
static void writeKeyTable(OUTPUT &out, const std::vector<PLACE> &entries, const std::vector<size_t> &named,
                          const OPTIONS &options)
{
    output_pieces(out, "namespace\n{\nconst lorewright_keyed lorewright_keys[", entries.size(), "] =\n{\n");
    for (size_t i = 0; i < entries.size(); i++)
    {
        writeLineDirective(out, options, entries[i].line);
        output_pieces(out, "    {", entries[i].name, ", ", named[i], i + 1 == entries.size() ? "}\n" : "},\n");
    }
    output_text(out, "};\n} // namespace\n\n");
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

void writeIndexSource(OUTPUT &source, const std::string &name, const char *invocation, const std::string &included,
                      const std::string &headername,
                      const ENCYCLOPEDIA &lore, const OPTIONS &options)
{
    std::vector<PLACE> entries, books;
    size_t b = 0;
    for (const BOOK *book = lore.books; book; book = book->next, b++)
    {
        books.push_back(PLACE{book->name, b, 0, book->entries->line});
        size_t e = 0;
        for (const ENTRY *entry = book->entries; entry; entry = entry->next, e++)
            entries.push_back(PLACE{entry->key, b, e, entry->line});
    }
    writeBanner(source, name.c_str(), invocation);
    // The run refused a name that cannot be included as it stands.
    output_pieces(source, "#include \"", included.c_str(), "\"\n#include \"", fileNameOf(headername).c_str(),
                  "\"\n#include \"glbdef.h\"\n\n#include <algorithm>\n#include <cstddef>\n#include <cstdio>\n#include <cstdlib>\n"
                  "#include <cstring>\n\n");
    openNamespace(source, options);
    output_text(source, INDEX_HELPERS);
    std::vector<size_t> order(entries.size()), named(entries.size());
    for (size_t i = 0; i < order.size(); i++)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return byName(entries[a], entries[b]); });
    std::vector<PLACE> sortedEntries, sortedBooks = books;
    for (size_t i = 0; i < order.size(); i++)
    {
        sortedEntries.push_back(entries[order[i]]);
        named[order[i]] = i;
    }
    std::stable_sort(sortedBooks.begin(), sortedBooks.end(), byName);
    if (!entries.empty())   // an encyclopedia without books has no tables to search
    {
        output_text(source, INDEX_SEARCH);
        writePlaces(source, "lorewright_entries_by_name", sortedEntries, true);
        writePlaces(source, "lorewright_books_by_name", sortedBooks, false);
        writeKeyDeclarations(source, entries.size());
        output_text(source, INDEX_BY_VALUE);
    }
    output_text(source, "} // namespace\n\n");
    if (entries.empty())
        output_text(source, "const encyclopedia_entry *encyclopedia_find(int)\n{\n    return LOREWRIGHT_NONE;\n}\n\n"
                            "const char *encyclopedia_key_name(int)\n{\n    return LOREWRIGHT_NONE;\n}\n\n"
                            "const encyclopedia_book *encyclopedia_find_book(const char *)\n{\n    return LOREWRIGHT_NONE;\n}\n\n"
                            "const encyclopedia_entry *encyclopedia_find_name(const char *)\n{\n    return LOREWRIGHT_NONE;\n}\n\n");
    else
        output_pieces(source,
                      "const encyclopedia_entry *encyclopedia_find(int key)\n{\n"
                      "    const lorewright_place *place = lorewright_find_key(key);\n"
                      "    return place ? glb_encyclopedia[place->book]->entries[place->entry] : LOREWRIGHT_NONE;\n}\n\n"
                      "const char *encyclopedia_key_name(int key)\n{\n"
                      "    const lorewright_place *place = lorewright_find_key(key);\n"
                      "    return place ? place->name : LOREWRIGHT_NONE;\n}\n\n",
                      "const encyclopedia_book *encyclopedia_find_book(const char *name)\n{\n"
                      "    const lorewright_place *place = lorewright_search(lorewright_books_by_name, ", books.size(),
                      ", name);\n"
                      "    return place ? glb_encyclopedia[place->book] : LOREWRIGHT_NONE;\n}\n\n"
                      "const encyclopedia_entry *encyclopedia_find_name(const char *name)\n{\n"
                      "    const lorewright_place *place = lorewright_search(lorewright_entries_by_name, ", entries.size(),
                      ", name);\n"
                      "    return place ? glb_encyclopedia[place->book]->entries[place->entry] : LOREWRIGHT_NONE;\n}\n\n");
    if (!entries.empty())
        writeKeyTable(source, entries, named, options);
    output_text(source, "#undef LOREWRIGHT_NONE\n");
    closeNamespace(source, options);
}
