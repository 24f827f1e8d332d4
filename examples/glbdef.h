// The game's own identifiers for the entries of examples/encyclopedia.txt.
// The generated encyclopedia.cpp includes this header, so every key that
// the encyclopedia names must be defined here.
#pragma once

enum encyclopedia_key
{
    CREATURE_CAVE_EEL = 100,
    CREATURE_LAMPWIGHT,
    CREATURE_GLASS_BEETLE,
    CREATURE_BURROW_KING,
    RELIC_MOON_COIN = 200,
    RELIC_IRON_COMPASS,
    RELIC_SEED_OF_AMBER,
    RELIC_HOLLOW_BELL,
    PLACE_GATEHOUSE = 300,
    PLACE_FLOODED_GALLERY,
    PLACE_FORGE_HALLS,
    PLACE_LANTERN_WELL,
    LORE_FOUNDING = 400,
    LORE_RULES_OF_THE_DEEP,
};
