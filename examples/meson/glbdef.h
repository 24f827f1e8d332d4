// The game's keys, for both encyclopedias.
#pragma once

enum game_key
{
    HERB_MARSH_MINT = 1,
    TOWN_SALTGATE = 10,
    BEAST_MARSH_RAT = 100,
};
