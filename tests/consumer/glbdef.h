// The game's keys for the entries of lore.txt.
#pragma once

enum lore_key
{
    HERB_MARSH_MINT = 1,
    HERB_ASHROOT,
    TOWN_SALTGATE = 10,
};
