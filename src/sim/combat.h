// Combat: every shot in flight, the damage it deals when it bursts, the
// damage step for units (kill notice and retaliation), the destruction of
// buildings, and the callbacks that hand muzzle flashes, impacts and
// explosions to the presentation layer (combat itself draws nothing and
// keeps no cosmetic state; the range rings live in render/range_rings).
//
// Combat never decides who shoots: the entity update picks targets, checks
// range, sets the shooter's cooldown and muzzle-flash timer, and then hands
// the shot to Combat_FireUnit or Combat_FireBuilding. Pools are fixed; a
// full pool drops the new item silently.
#pragma once

#include "core/data_model.h"

constexpr int COMBAT_MAX_PROJECTILES = 512;

// A shot in flight. The effects manager draws the active ones.
struct Projectile {
    int32_t id;
    Vector2 pos;
    Vector2 vel;     // world units per second
    Vector2 target;  // aim point, after the kind's scatter
    float speed;
    float damage;        // at the centre of the hit
    float splashRadius;  // 0: single target; else the blast radius
    int32_t kind;        // ProjectileKind, see the kind table in combat.cpp
    int32_t faction;     // never damages its own faction or faction 0
    uint8_t active;
    float life;          // seconds until it bursts wherever it is
    int32_t ownerId;     // firing unit, -1 for buildings and scripted shots
};

typedef void (*CombatMuzzleFlashFn)(Vector2 position, float angle, int projectileKind);
typedef void (*CombatImpactFn)(Vector2 position, int projectileKind, float damage, float splashRadius);
typedef void (*CombatExplosionFn)(Vector2 position, float radius, Color color, float duration);
typedef void (*CombatUnitKilledFn)(int victimId, int victimFaction, int killerFaction);

// Empties the projectile pool, restarts projectile ids at 1 and removes the
// three effect callbacks. The kill callback is kept.
void Combat_Init(void);

// Any callback may be null: then nothing is called for that event.
void Combat_SetFXCallbacks(CombatMuzzleFlashFn muzzleFlash, CombatImpactFn impact, CombatExplosionFn explosion);
void Combat_SetUnitKilledCallback(CombatUnitKilledFn unitKilled);

// The projectile pool in place, read-only (only combat frees and fills
// slots); stores its capacity (512) in *count when count is not null.
// Callers skip inactive slots.
const Projectile *Combat_GetProjectiles(int *count);

// A shot from `from` toward `to` in the first free slot (dropped when all
// 512 fly). The kind fixes the speed, a default blast radius when
// splashRadius <= 0, and for kind 2 a scatter of the aim point. The shot
// bursts at the latest after min(distance / speed + 0.15, 4) seconds.
void Combat_SpawnProjectileEx(Vector2 from, Vector2 to, int kind, int faction, float damage, float splashRadius,
                              int ownerId);
// The same with no owning unit (scripted shots).
void Combat_SpawnProjectile(Vector2 from, Vector2 to, int kind, int faction, float damage, float splashRadius);

// One shot of the unit's (or the turret's) weapon at world point
// (targetX, targetY), with its muzzle flash.
// `targetId` is the caller's target, for information only. Ignored for a
// null or inactive shooter or one of an unknown type.
void Combat_FireUnit(Unit *shooter, int targetId, float targetX, float targetY);
void Combat_FireBuilding(Building *tower, int targetId, float targetX, float targetY);

// Takes `damage` off the victim. At 0 hit points the unit is removed and the
// kill callback gets (victim id, victim faction, attacker faction or 0).
// Otherwise an armed victim with no unit target turns on an active enemy
// attacker within its sight. Ignored for a null or inactive victim;
// `attacker` may be null.
void Combat_ApplyDamageToUnit(Unit *victim, float damage, Unit *attacker);

// Once per simulated frame after the entity update, over the whole pools:
// moves every shot, bursts those that reached their
// aim point, ran out of life or touched an enemy body, and deals their
// damage. Bodies are the entities active when the call begins.
void Combat_Update(float dt, Unit *units, int unitCount, Building *buildings, int buildingCount);
