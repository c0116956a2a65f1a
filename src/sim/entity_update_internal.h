// What the two passes of the entity update share: the pass entry points,
// the turning helpers and the few rules both units and turrets follow.
// Private to src/sim/entity_update*.cpp.
#pragma once

#include <cmath>

#include "core/geometry.h"

// Both passes change records in place, walking their pool in slot order.
// The spatial index must hold both pools when a pass starts; every unit
// that moves or is spawned is refiled before the next search. So the
// index's bodies (position, faction) are exact for every active unit, and
// a search may turn a candidate away on its body alone; only a dead slot's
// body can be stale, which the record's `active` flag then settles.
void EntityUpdate_BuildingPass(Unit *units, Building *buildings, float dt);
void EntityUpdate_UnitPass(Unit *units, Building *buildings, float dt);

constexpr float ENTITY_AIM_TOLERANCE = 0.35f;  // radians off target that still fire
constexpr float ENTITY_MUZZLE_FLASH_TIME = 0.12f;

// How much farther than its weapon range a unit reaches a building, whose
// distance is measured to its centre: half the mean footprint edge.
inline float EntityUpdate_ReachAllowance(const Building *b) {
    return (float)(b->widthTiles + b->heightTiles) * 0.25f * TILE_SIZE;
}

// Wraps into [-pi, pi]. A non-finite angle would never leave the loop, so it
// becomes 0; huge finite values are first brought near range in one step.
inline float EntityUpdate_WrapAngle(float a) {
    if (!std::isfinite(a)) return 0.0f;
    if (a > 8.0f * GEO_PI || a < -8.0f * GEO_PI) a = remainderf(a, GEO_TWO_PI);
    while (a > GEO_PI) a -= GEO_TWO_PI;
    while (a < -GEO_PI) a += GEO_TWO_PI;
    return a;
}

// Turns `angle` toward `target` by at most `step`, the short way round;
// lands exactly on the target when it is within one step. A non-finite
// heading snaps onto the target; a non-finite target leaves a finite heading.
inline float EntityUpdate_TurnToward(float angle, float target, float step) {
    if (!std::isfinite(target)) return EntityUpdate_WrapAngle(angle);
    float delta = EntityUpdate_WrapAngle(target - angle);
    if (fabsf(delta) <= step) return target;
    angle += (delta > 0.0f) ? step : -step;
    return EntityUpdate_WrapAngle(angle);
}

// A construction site's hit points: 10 % of the full figure at progress 0
// rising to all of it at progress 1, less the damage it has taken (which a
// finished building keeps until it is repaired).
constexpr float ENTITY_SITE_HP_FLOOR = 0.1f;
constexpr float ENTITY_SITE_HP_SPAN = 0.9f;
inline float EntityUpdate_SiteHp(const Building *b) {
    const float progress = b->buildProgress < 1.0f ? b->buildProgress : 1.0f;
    return (progress * ENTITY_SITE_HP_SPAN + ENTITY_SITE_HP_FLOOR) * b->maxHp - b->siteDamage;
}

inline bool EntityUpdate_IsEnemyFaction(int mine, int theirs) { return theirs != mine && theirs != FACTION_NEUTRAL; }
