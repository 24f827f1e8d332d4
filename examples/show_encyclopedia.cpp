// Prints every book, entry and line of a generated encyclopedia: what the
// game would find in glb_encyclopedia.  The tests build it as well.
#include <cstdio>

#include "encyclopedia.h"

int main()
{
    for (int b = 0; b < NUM_ENCYCLOPEDIA_BOOKS; b++)
    {
        const encyclopedia_book *book = glb_encyclopedia[b];
        std::printf("book %s: %d entries\n", book->bookname, book->numentries);
        for (int e = 0; e < book->numentries; e++)
        {
            const encyclopedia_entry *entry = book->entries[e];
            std::printf("  entry %d %s: %d lines\n", entry->key, entry->name, entry->numlines);
            for (int l = 0; l < entry->numlines; l++)
                std::printf("    |%s|\n", entry->lines[l]);
        }
    }
    return 0;
}
