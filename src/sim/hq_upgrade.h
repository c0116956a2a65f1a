// The headquarters upgrade: an HQ climbs from Lv.1 to Lv.2 and Lv.3, each
// step paid once when it starts and finished after its time on the
// simulation's clock. One function applies an upgrade order for a faction
// with every check, so the local player's click and a command relayed from
// another machine go through the same rules; the building pass advances a
// running upgrade and reports its end through a callback.
#pragma once

#include "core/data_model.h"
#include "sim/economy.h"

constexpr int HQ_MAX_LEVEL = 3;

// What one step costs and how long it runs.
struct HqUpgradeStep {
    int toLevel;
    float costChips;
    float costCompute;
    float duration;  // simulated seconds
};

// The step that leads to `toLevel` (2 or 3); null for any other level.
const HqUpgradeStep *HqUpgrade_GetStep(int toLevel);

// The answer to an upgrade order, in the order the checks run.
enum HqUpgradeResult : int {
    HQ_UPGRADE_STARTED = 0,
    HQ_UPGRADE_NOT_READY,      // no active, complete, standing HQ of that faction
    HQ_UPGRADE_BUSY,           // an upgrade already runs on it
    HQ_UPGRADE_MAX_LEVEL,      // already Lv.3
    HQ_UPGRADE_CANNOT_AFFORD,  // the stocks do not cover the step
};

// Applies an upgrade order of `faction` to `hq` paid from `economy`. Checks,
// in this order: the building is an active, complete HQ with hit points
// left that belongs to `faction`; no upgrade runs on it; it is below Lv.3;
// `economy` covers the step. Then it charges the step once and starts it.
// Null building: NOT_READY; null economy: CANNOT_AFFORD. Nothing changes
// unless the result is STARTED.
int HqUpgrade_Apply(Building *hq, int faction, Economy *economy);

// The building pass's step for one building: a running upgrade advances by
// `dt` simulated seconds; at its end hqLevel rises by one and the callback
// hears of it. An HQ at 0 hit points (or below) ends its upgrade with
// nothing refunded. Null, or no upgrade running: nothing.
void HqUpgrade_Advance(Building *b, float dt);

// 0..1 of the running upgrade; 0 when none runs (or for null).
float HqUpgrade_GetProgress(const Building *b);

// Heard once per finished upgrade, with the HQ's id, faction and new level.
// Null removes it.
typedef void (*HqUpgradedCallback)(int buildingId, int faction, int newLevel);
void HqUpgrade_SetCompletedCallback(HqUpgradedCallback callback);
