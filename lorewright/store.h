// Where the model's nodes and texts live: large blocks, taken a piece at
// a time and given back all at once, when the run is over.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

// Texts and output go through blocks of a megabyte, which a run allocates
// a few times at most.  The fuzz harness runs the program thousands of
// times a second and asks for small ones, so that it pays for no fresh
// pages.
#ifndef LOREWRIGHT_BLOCK_BYTES
#define LOREWRIGHT_BLOCK_BYTES (1 << 20)
#endif
const size_t STORE_BLOCK = LOREWRIGHT_BLOCK_BYTES;

struct STORE
{
    std::vector<char *> blocks;
    char  *free = nullptr;   // the unused rest of the newest block
    size_t left = 0;
};

// Memory refused is std::bad_alloc, as everywhere.
void *store_allocate(STORE &store, size_t bytes);
// The text and a terminator after it.
const char *store_copy(STORE &store, const char *text, size_t length);
void store_release(STORE &store);

// Nodes come from the store; none is ever freed on its own.
template <typename T, typename... ARGUMENTS>
T *store_new(STORE &store, ARGUMENTS... arguments)
{
    return new (store_allocate(store, sizeof(T))) T{arguments...};
}
