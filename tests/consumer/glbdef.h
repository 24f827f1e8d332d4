// The game's keys for the entries of lore.txt.
#pragma once

enum lore_key
{
    HERB_MARSH_MINT = 1,
    HERB_ASHROOT,
    TOWN_SALTGATE = 10,
    // Keys of entries that the test adds, so that a build it expects to
    // fail fails for STRICT alone.
    TOWN_REEDMOOR,
    HERB_NETTLE,
};
