// The encyclopedia model.

#include "model.h"

// Finds or makes books and appends entries through tail pointers, so both lists keep source order
// without being walked; nodes and names live in the store until model_release.
BOOK *model_book(ENCYCLOPEDIA &lore, const char *name)
{
    if (lore.lastfound && strcmp(lore.lastfound->name, name) == 0)
        return lore.lastfound;
    auto found = lore.bookindex.find(name);
    if (found != lore.bookindex.end())
        return lore.lastfound = found->second;
    BOOK *book = store_new<BOOK>(lore.store, store_copy(lore.store, name, strlen(name)), nullptr, nullptr, nullptr);
    if (lore.lastbook)
        lore.lastbook->next = book;
    else
        lore.books = book;
    lore.lastbook = book;
    lore.bookindex.emplace(name, book);
    return lore.lastfound = book;
}

void model_appendEntry(BOOK &book, ENTRY *entry)
{
    if (book.lastentry)
        book.lastentry->next = entry;
    else
        book.entries = entry;
    book.lastentry = entry;
}

void model_release(ENCYCLOPEDIA &lore)
{
    store_release(lore.store);
    // A fresh model also clears lastfound and bookindex, which would still point at released
    // books.
    lore = ENCYCLOPEDIA();
}
