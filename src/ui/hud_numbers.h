// Every figure a build card, tooltip, selection panel or placement label
// shows the player, written once from the balance tables and the economy's
// own yields, so the player plans with the numbers the game really plays.
//
// The tables are constant, so the texts are written into fixed buffers the
// first time any is asked for (or at HUDNumbers_Init) and never again: a
// frame only reads them.
#pragma once

#include "core/data_model.h"

// The texts of one building type.
struct BuildingUiDef {
    const char *tag;        // "[发电]": the selection panel's tag
    const char *shortTag;   // the card's corner tag
    const char *cardName;   // the card's short name
    const char *summary;    // what it yields or does, with its figures
    const char *cardStats;  // the card's second line: price and yield
    const char *load;       // its draw on the grid (or what it feeds it)
    const char *tooltip;    // one sentence about it
    const char *metrics;    // the selection panel's metrics line
    const char *placement;  // the label over a footprint being placed: name and price
};

// The texts of one unit type.
struct UnitUiTexts {
    const char *cardCost;       // the card's price line
    const char *tooltipVitals;  // hit points, damage and damage per second
    const char *tooltipReach;   // range, speed, sight
    const char *tooltipUpkeep;  // upkeep and build time
    const char *panelCombat;    // the selection panel's damage, speed and range
    const char *panelUpkeep;    // the selection panel's upkeep
};

// Writes every text (again only after HUDNumbers_Init is called anew).
void HUDNumbers_Init(void);

// The row of `type`; row 0 for a type outside 0..9.
const BuildingUiDef *HUDNumbers_Building(int type);
// The texts of unit `type`; those of type 0 for a type outside 0..6.
const UnitUiTexts *HUDNumbers_Unit(int type);

// The HQ upgrade card at the top level, the toast of an upgrade order
// there, and the briefing's hint naming the levels above the first.
const char *HUDNumbers_HqTopLevelTitle(void);
const char *HUDNumbers_HqTopLevelToast(void);
const char *HUDNumbers_HqUpgradeHint(void);

// Damage per second of a weapon: damage times shots per second.
inline float HUDNumbers_DamagePerSecond(float damage, float shotsPerSecond) { return damage * shotsPerSecond; }

// Writes `value` into `out` as the HUD shows a figure: whole numbers bare,
// anything else with one decimal. Returns `out`.
const char *HUDNumbers_Figure(float value, char *out, int size);
