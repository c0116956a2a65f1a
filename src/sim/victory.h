// Victory: who still stands in a match, as a pure function of the building
// pool, so that every machine of a LAN match reads the same result from the
// same world. A faction stands while one of its headquarters stands
// (finished or not, whatever its hit points say, as long as the slot is
// active); the match is decided once at most one faction stands. Units,
// other buildings and relay nodes never count. Two seats of one faction are
// one side: they stand and fall together.
#pragma once

#include <cstdint>

#include "core/data_model.h"

struct MatchOutcome {
    uint32_t standing;      // bit f set: faction f (1..4) has an HQ
    int32_t standingCount;  // factions standing
    uint8_t decided;        // at most one faction stands
    int32_t winner;         // the one faction left once decided; 0 otherwise
};

// Reads the whole pool (null or a count <= 0: nobody stands, decided with
// no winner). Buildings of the neutral faction or outside 1..4 never count.
MatchOutcome Victory_Evaluate(const Building *buildings, int buildingCount);

// Bit f for a faction 1..4; 0 for any other value.
uint32_t Victory_FactionBit(int faction);

// True when `faction` stands in the outcome. Null: false.
bool Victory_IsStanding(const MatchOutcome *outcome, int faction);
