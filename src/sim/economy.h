// The economy: one faction's stocks of chips (C), compute (H) and power (E),
// their caps and rates, and the power grid that switches consumers off when
// the store runs dry and back on when power is plentiful again.
//
// The shell owns the two records (the local player's and the opponent's);
// this module owns the difficulty level and a scratch consumer list. Every
// function that takes a record ignores a null one.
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
// across matches; it is 0 at program start.
void Economy_SetDifficulty(int level);
int Economy_GetDifficulty(void);

// Starting stocks, caps and rates for `faction` (the hardcore column for
// faction 2 at level 1).
void Economy_Init(Economy *econ, int faction);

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
