// The headquarters upgrade's rules and its clock. The step table is the
// whole balance of it: Lv.2 fits the starting stocks' caps, Lv.3 needs the
// chip cap of a wafer foundry.
#include "sim/hq_upgrade.h"

#include <cmath>

static const HqUpgradeStep S_HQ_UPGRADE_STEPS[] = {
    {2, 380.0f, 180.0f, 30.0f},
    {3, 750.0f, 240.0f, 45.0f},
};

static HqUpgradedCallback s_onCompleted = nullptr;

const HqUpgradeStep *HqUpgrade_GetStep(int toLevel) {
    for (const HqUpgradeStep &step : S_HQ_UPGRADE_STEPS)
        if (step.toLevel == toLevel) return &step;
    return nullptr;
}

void HqUpgrade_SetCompletedCallback(HqUpgradedCallback callback) { s_onCompleted = callback; }

// A spawned HQ carries level 1; a zeroed record counts as level 1 too.
static int LevelOf(const Building *b) { return b->hqLevel < 1 ? 1 : b->hqLevel; }

int HqUpgrade_Apply(Building *hq, int faction, Economy *economy) {
    if (!hq || !hq->active || hq->type != BUILDING_SUPERCOMPUTE_HQ || hq->faction != faction ||
        hq->underConstruction || !(hq->hp > 0.0f))
        return HQ_UPGRADE_NOT_READY;
    if (hq->upgrading) return HQ_UPGRADE_BUSY;
    const HqUpgradeStep *step = HqUpgrade_GetStep(LevelOf(hq) + 1);
    if (!step) return HQ_UPGRADE_MAX_LEVEL;
    if (!economy || !Economy_Spend(economy, step->costChips, step->costCompute)) return HQ_UPGRADE_CANNOT_AFFORD;
    hq->upgrading = 1;
    hq->upgradeElapsed = 0.0f;
    hq->upgradeDuration = step->duration;
    return HQ_UPGRADE_STARTED;
}

static void EndUpgrade(Building *b) {
    b->upgrading = 0;
    b->upgradeElapsed = 0.0f;
    b->upgradeDuration = 0.0f;
}

void HqUpgrade_Advance(Building *b, float dt) {
    if (!b || !b->upgrading) return;
    // A fallen HQ takes its upgrade with it: the price is gone.
    if (!b->active || !(b->hp > 0.0f)) {
        EndUpgrade(b);
        return;
    }
    if (std::isfinite(dt) && dt > 0.0f) b->upgradeElapsed += dt;
    if (b->upgradeElapsed < b->upgradeDuration) return;
    const int level = LevelOf(b) + 1;
    b->hqLevel = level > HQ_MAX_LEVEL ? HQ_MAX_LEVEL : level;
    EndUpgrade(b);
    if (s_onCompleted) s_onCompleted(b->id, b->faction, b->hqLevel);
}

float HqUpgrade_GetProgress(const Building *b) {
    if (!b || !b->upgrading || !(b->upgradeDuration > 0.0f)) return 0.0f;
    const float r = b->upgradeElapsed / b->upgradeDuration;
    if (!(r > 0.0f)) return 0.0f;
    return r > 1.0f ? 1.0f : r;
}
