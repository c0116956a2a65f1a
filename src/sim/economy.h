// The economy: one faction's stocks of chips (C), compute (H) and power (E),
// their caps and rates, and the power grid that switches consumers off when
// the store runs dry and back on when power is plentiful again.
//
// Every player faction 1..4 has a record of its own. The shell owns the
// records it names (the local player's and the opponent's) and binds them
// here to their factions; whatever pays, earns or reads stocks for a faction
// finds that faction's record through Economy_ForFaction. This module owns
// the difficulty level, which factions' economies run in the match, and a
// scratch consumer list. Every function that takes a record ignores a null
// one.
#pragma once

#include "core/data_model.h"

struct Economy {
    float chips;            // C in stock
    float compute;          // H in stock
    float power;            // E in store
    float powerCap;
    float chipCap;
    float computeCap;
    float powerNet;         // powerProduction - powerDemand, E/s
    float powerProduction;  // gross production, E/s
    float powerDemand;      // upkeep of the consumers that are on, E/s
    float chipRate;         // C/s
    float computeRate;      // H/s
    int32_t offlineCount;   // consumers the grid has switched off
};

// Difficulty: 0 standard, 1 hardcore. At hardcore faction 2 starts richer
// and earns half as much again (its caps are raised too). The level lives
// across matches; it is 0 at program start. Setting it decides anew which
// factions get the hardcore economy: faction 2 at level 1, nobody else.
void Economy_SetDifficulty(int level);
int Economy_GetDifficulty(void);

// Gives one faction (1..4) the hardcore economy or takes it away, apart
// from the level: a LAN match grants it to each hardcore computer seat's
// faction. Other factions are ignored.
void Economy_SetHardcoreFaction(int faction, bool hardcore);
bool Economy_IsHardcoreFaction(int faction);

// What one finished building adds to its faction's rates and caps, or what
// one held relay node adds: the very figures Economy_Update sums (before the
// hardcore factor), so whatever tells the player a rate reads it here.
struct EconomyYield {
    float chipRate;     // C/s
    float computeRate;  // H/s
    float powerRate;    // E/s produced
    float chipCap;      // added storage, C
    float computeCap;   // added storage, H
    float powerCap;     // added storage, E
};

// The yield of one finished building of `type` (running, for the rates;
// the HQ always runs); all zero for a type outside 0..9.
EconomyYield Economy_BuildingYield(int type);
// The yield of one held relay node.
EconomyYield Economy_NodeYield(void);
// The caps of a faction that holds no storage building.
EconomyYield Economy_BaseCaps(void);
// What every income of `faction` is multiplied by: 1.5 for a hardcore
// faction, else 1.
float Economy_IncomeFactor(int faction);

// Starting stocks, caps and rates for `faction` (the hardcore column for a
// hardcore faction).
void Economy_Init(Economy *econ, int faction);

// ---------------------------------------------------------------- per faction

// Binds `record` as the economy of `faction` (1..4); null puts back the
// module's own spare record for that faction. Other factions are ignored.
void Economy_BindFactionRecord(int faction, Economy *record);

// The economy record of faction 1..4 (never null for those); null for the
// neutral faction and for any other value.
Economy *Economy_ForFaction(int faction);

// The factions whose economies run in this match, one bit per faction
// (bit f for faction f; bits 1 and 2 at program start). Bits outside 1..4
// are dropped.
void Economy_SetFactionsInPlay(uint32_t mask);
uint32_t Economy_GetFactionsInPlay(void);
bool Economy_IsFactionInPlay(int faction);

// Economy_Update for every faction in play, in faction order, each over its
// own record.
void Economy_UpdateAll(float dt, Building *buildings, int buildingCount, Unit *units, int unitCount);

// True when both prices are covered by the stocks. A NaN price never is.
bool Economy_CanAfford(const Economy *econ, float chips, float compute);

// Pays both prices when affordable and returns true; otherwise changes
// nothing and returns false. Power is never spent.
bool Economy_Spend(Economy *econ, float chips, float compute);

// Adds the three amounts, each new stock limited to its cap. A stock is not
// raised to 0 here; the next update clamps it.
void Economy_Add(Economy *econ, float chips, float compute, float power);

// The per-frame step for `faction` over the whole pools: incomes and caps
// from finished buildings and held relay nodes, upkeep of the consumers,
// brown-out (oldest consumers off first, no more than needed) and
// restoration, then every stock clamped to [0, cap].
void Economy_Update(Economy *econ, float dt, Building *buildings, int buildingCount, Unit *units,
                    int unitCount, int faction);
