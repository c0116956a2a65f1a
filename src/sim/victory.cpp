// Victory by headquarters, over the pool in slot order. Nothing here reads
// which faction is local: the shell asks about its own faction afterwards.
#include "sim/victory.h"

static bool IsPlayerFaction(int faction) { return faction >= FACTION_BLUE && faction <= FACTION_YELLOW; }

uint32_t Victory_FactionBit(int faction) { return IsPlayerFaction(faction) ? 1u << faction : 0u; }

MatchOutcome Victory_Evaluate(const Building *buildings, int buildingCount) {
    MatchOutcome out = {};
    for (int i = 0; buildings && i < buildingCount; i++) {
        const Building &b = buildings[i];
        if (b.active && b.type == BUILDING_SUPERCOMPUTE_HQ) out.standing |= Victory_FactionBit(b.faction);
    }
    for (int f = FACTION_BLUE; f <= FACTION_YELLOW; f++) {
        if (!(out.standing & Victory_FactionBit(f))) continue;
        out.standingCount++;
        out.winner = f;
    }
    out.decided = out.standingCount <= 1;
    if (out.standingCount != 1) out.winner = FACTION_NEUTRAL;
    return out;
}

bool Victory_IsStanding(const MatchOutcome *outcome, int faction) {
    return outcome && (outcome->standing & Victory_FactionBit(faction)) != 0;
}
