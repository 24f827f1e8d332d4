// The model's store.

#include "store.h"

#include <cstdlib>
#include <cstring>

// Cuts pieces off the front of the newest block and starts another when its rest is too small;
// release ends every piece at once.
void *store_allocate(STORE &store, size_t bytes)
{
    const size_t align = alignof(std::max_align_t);
    // Keeps the next piece aligned too: at an alignment of 16, 17 bytes take 32.
    bytes = (bytes + align - 1) / align * align;
    if (bytes > store.left)
    {
        size_t size = bytes > STORE_BLOCK ? bytes : STORE_BLOCK;
        store.blocks.push_back(nullptr);   // its place first, so that no block is ever lost
        char *block = static_cast<char *>(malloc(size));
        if (!block)
            throw std::bad_alloc();
        store.blocks.back() = block;
        store.free = block;
        store.left = size;
    }
    void *taken = store.free;
    store.free += bytes;
    store.left -= bytes;
    return taken;
}

const char *store_copy(STORE &store, const char *text, size_t length)
{
    // An empty text takes nothing from the store.
    if (length == 0)
        return "";
    char *copy = static_cast<char *>(store_allocate(store, length + 1));
    memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

void store_release(STORE &store)
{
    for (char *block : store.blocks)
        free(block);
    // Forgets the freed blocks, so a second release frees nothing and the store can be used again.
    store = STORE();
}
