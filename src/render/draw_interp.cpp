// The kept tick state and the in-between state for drawing.
#include "render/draw_interp.h"

#include <cmath>

#include "sim/combat.h"
#include "sim/entity_manager.h"

namespace {

// The kept drawn state of one unit slot. Slot i mirrors slot i of the entity pool, and its id is
// compared with the live record so that a slot taken over by another unit is never blended from
// the old one's position.
struct UnitState {
    int32_t id;  // 0: nothing kept for this slot
    Vector2 pos;
    float bodyAngle;
    float turretAngle;
};

// Buildings do not move, so only the turret angle and the two progress values are kept and
// blended.
struct BuildingState {
    int32_t id;
    float turretAngle;
    float buildProgress;
    float upgradeElapsed;
};

// Only the position of a projectile is blended; slot i matches slot i of the combat pool.
struct ShotState {
    int32_t id;
    Vector2 pos;
};

// Wrap bound for LerpAngle's results.
constexpr float PI = 3.14159265358979f;

// Written by Snapshot before each tick and read by Apply; indexed exactly like the pools they
// mirror.
UnitState s_unitBefore[MAX_UNITS];
BuildingState s_buildingBefore[MAX_BUILDINGS];
ShotState s_shotBefore[COMBAT_MAX_PROJECTILES];
// The exact state Apply replaced, slot by slot.
UnitState s_unitExact[MAX_UNITS];
BuildingState s_buildingExact[MAX_BUILDINGS];
ShotState s_shotExact[COMBAT_MAX_PROJECTILES];
// True from Apply until Restore. It stops a second Apply from recording blended values as exact,
// and stops a Restore that has no Apply.
bool s_applied = false;

// t = 0 gives a and t = 1 gives b.
float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// The shorter way round, wrapped into [-pi, pi].
float LerpAngle(float a, float b, float t) {
    // The difference is folded so the blend turns the short way. For a = 3.0, b = -3.0: d = -6.0
    // becomes about 0.283.
    float d = b - a;
    while (d > PI) d -= 2.0f * PI;
    while (d < -PI) d += 2.0f * PI;
    // The sum may leave the range. Continuing the example with t = 1: r is about 3.283, which is
    // wrapped to -3.0, that is b itself.
    float r = a + d * t;
    if (r > PI) r -= 2.0f * PI;
    if (r < -PI) r += 2.0f * PI;
    return r;
}

}  // namespace

// With every kept id at 0, Apply blends nothing until the next Snapshot, so the first picture of a
// match shows the exact state.
void DrawInterp_Reset(void) {
    for (UnitState &s : s_unitBefore) s.id = 0;
    for (BuildingState &s : s_buildingBefore) s.id = 0;
    for (ShotState &s : s_shotBefore) s.id = 0;
    s_applied = false;
}

// An inactive slot is kept as an all-zero record. Apply blends only entities that were active at
// snapshot time and still hold the same id. Restore must already have run, or the blended values
// would be kept.
void DrawInterp_Snapshot(void) {
    int n = 0;
    const Unit *units = EntityManager_GetAllUnits(&n);
    // The loop stops at the array size whatever count the pool reports. Slots at or beyond n are
    // left untouched, and Apply never reads them.
    for (int i = 0; i < n && i < MAX_UNITS; i++) {
        const Unit &u = units[i];
        s_unitBefore[i] = u.active ? UnitState{u.id, u.pos, u.bodyAngle, u.turretAngle} : UnitState{};
    }
    const Building *buildings = EntityManager_GetAllBuildings(&n);
    for (int i = 0; i < n && i < MAX_BUILDINGS; i++) {
        const Building &b = buildings[i];
        s_buildingBefore[i] =
            b.active ? BuildingState{b.id, b.turretAngle, b.buildProgress, b.upgradeElapsed} : BuildingState{};
    }
    // The combat pool may come back null; the loop condition tests it before any read.
    const Projectile *shots = Combat_GetProjectiles(&n);
    for (int i = 0; shots && i < n && i < COMBAT_MAX_PROJECTILES; i++)
        s_shotBefore[i] = shots[i].active ? ShotState{shots[i].id, shots[i].pos} : ShotState{};
}

void DrawInterp_Apply(float alpha) {
    // Guards against a double Apply, which would overwrite the exact copies with blended ones.
    if (s_applied) return;
    s_applied = true;
    // Clamps alpha: 1.3 becomes 1 and -0.2 becomes 0.
    const float t = alpha < 0.0f ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
    int n = 0;
    Unit *units = EntityManager_GetAllUnits(&n);
    for (int i = 0; i < n && i < MAX_UNITS; i++) {
        Unit &u = units[i];
        const UnitState &b = s_unitBefore[i];
        // Cleared first so that Restore skips every slot not blended in this Apply, including
        // slots recorded by an earlier one.
        s_unitExact[i].id = 0;
        if (!u.active || b.id != u.id) continue;
        // The exact state is saved before the record is overwritten.
        s_unitExact[i] = {u.id, u.pos, u.bodyAngle, u.turretAngle};
        // Before x = 100, after x = 110, t = 0.25: the unit is drawn at x = 102.5.
        u.pos = {Lerp(b.pos.x, u.pos.x, t), Lerp(b.pos.y, u.pos.y, t)};
        u.bodyAngle = LerpAngle(b.bodyAngle, u.bodyAngle, t);
        u.turretAngle = LerpAngle(b.turretAngle, u.turretAngle, t);
    }
    Building *buildings = EntityManager_GetAllBuildings(&n);
    for (int i = 0; i < n && i < MAX_BUILDINGS; i++) {
        Building &bd = buildings[i];
        const BuildingState &b = s_buildingBefore[i];
        s_buildingExact[i].id = 0;
        if (!bd.active || b.id != bd.id) continue;
        s_buildingExact[i] = {bd.id, bd.turretAngle, bd.buildProgress, bd.upgradeElapsed};
        bd.turretAngle = LerpAngle(b.turretAngle, bd.turretAngle, t);
        // Progress only grows within a match of a building; a restart of it
        // (an upgrade finished and a new one begun) jumps rather than rewinds.
        if (bd.buildProgress >= b.buildProgress) bd.buildProgress = Lerp(b.buildProgress, bd.buildProgress, t);
        // Example: with 0.8 kept and 0.1 now, no blend takes place, so the building is drawn at
        // 0.1.
        if (bd.upgradeElapsed >= b.upgradeElapsed) bd.upgradeElapsed = Lerp(b.upgradeElapsed, bd.upgradeElapsed, t);
    }
    // Combat hands out its pool read-only; drawing borrows it writable for
    // the length of one picture.
    Projectile *shots = const_cast<Projectile *>(Combat_GetProjectiles(&n));
    for (int i = 0; shots && i < n && i < COMBAT_MAX_PROJECTILES; i++) {
        Projectile &p = shots[i];
        const ShotState &b = s_shotBefore[i];
        // Same clearing rule as for units.
        s_shotExact[i].id = 0;
        if (!p.active || b.id != p.id) continue;
        s_shotExact[i] = {p.id, p.pos};
        p.pos = {Lerp(b.pos.x, p.pos.x, t), Lerp(b.pos.y, p.pos.y, t)};
    }
}

// A slot is written back only while it still holds the recorded id.
void DrawInterp_Restore(void) {
    if (!s_applied) return;
    s_applied = false;
    int n = 0;
    Unit *units = EntityManager_GetAllUnits(&n);
    for (int i = 0; i < n && i < MAX_UNITS; i++) {
        const UnitState &e = s_unitExact[i];
        if (e.id == 0 || units[i].id != e.id) continue;
        units[i].pos = e.pos;
        units[i].bodyAngle = e.bodyAngle;
        units[i].turretAngle = e.turretAngle;
    }
    Building *buildings = EntityManager_GetAllBuildings(&n);
    for (int i = 0; i < n && i < MAX_BUILDINGS; i++) {
        const BuildingState &e = s_buildingExact[i];
        if (e.id == 0 || buildings[i].id != e.id) continue;
        buildings[i].turretAngle = e.turretAngle;
        buildings[i].buildProgress = e.buildProgress;
        buildings[i].upgradeElapsed = e.upgradeElapsed;
    }
    Projectile *shots = const_cast<Projectile *>(Combat_GetProjectiles(&n));
    for (int i = 0; shots && i < n && i < COMBAT_MAX_PROJECTILES; i++) {
        const ShotState &e = s_shotExact[i];
        if (e.id == 0 || shots[i].id != e.id) continue;
        shots[i].pos = e.pos;
    }
}
