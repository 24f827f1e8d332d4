// The encyclopedia: books of entries, in source order.  An entry keeps
// where its body lies in the input; its lines and paragraphs are made
// from it as they are written.  Nodes and names come from the model's
// store and live until the run is over.
#pragma once

#include "input.h"
#include "store.h"

#include <cstddef>
#include <string>
#include <unordered_map>

struct ENTRY
{
    ENTRY      *next;
    const char *key;
    TEXT        name;
    size_t      body;      // where its first body line begins in the input
    size_t      bodyend;   // where the line after its body begins (READING_OVER: the body runs to the end)
    size_t      line;      // the number of its title line
};

struct BOOK
{
    const char *name;
    ENTRY      *entries;
    ENTRY      *lastentry;
    BOOK       *next;
};

struct ENCYCLOPEDIA
{
    STORE store;
    BOOK *books = nullptr;   // in the order their names first appear
    BOOK *lastbook = nullptr;
    BOOK *lastfound = nullptr;   // consecutive entries mostly share a book
    // Finds a book by name without walking the list, so many books stay cheap.
    std::unordered_map<std::string, BOOK *> bookindex;
};

// The book of the name, made when it is new.
BOOK *model_book(ENCYCLOPEDIA &lore, const char *name);
void model_appendEntry(BOOK &book, ENTRY *entry);
void model_release(ENCYCLOPEDIA &lore);
