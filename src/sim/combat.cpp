// Combat: projectiles, bursts and damage. What a player sees or hears of it
// (flashes, impacts, blast rings) leaves through the callbacks only; combat
// keeps no cosmetic state and draws nothing.
//
// Projectile kinds (ProjectileKind, core/data_model.h):
//   kind  speed  default blast  extra
//   0     880    single         -                        (HQ, firewall turret)
//   1     460    38             -                        (trojan, citadel)
//   2     420    single         aim scattered +-10       (worm)
//   3     360    24             slows units to 60 %      (botnet swarm)
//   4     720    32             x1.75 against buildings  (disruptor, orbital strike)
//   5     300    90             jams weapons for 1.8 s   (root escalator)
//   other 400    single         -
//
// Every shot in flight looks for a body in its path every frame. With full
// pools that is 512 shots against 1024 units and 256 buildings, so each
// update first files the live bodies in the spatial index: a shot in
// flight, and a burst dealing its damage, only look at the bodies near it
// (bursts still visit them in slot order, which decides who is hit first
// and so the order of kill notices). Positions do not change during the
// update and a body only ever leaves (dies), so the index's copy of a unit's
// position and faction is trusted and the record is asked only whether it
// is still active.
#include "sim/combat.h"

#include <cmath>
#include <cstring>

#include "core/sim_state.h"
#include "core/theme.h"
#include "platform/platform_sys.h"
#include "core/geometry.h"
#include "sim/pathfinder.h"
#include "sim/spatial_index.h"

// ---------------------------------------------------------------- state

static Projectile s_projectiles[COMBAT_MAX_PROJECTILES];
static int s_nextProjectileId = 1;

// Every slot below the hint is busy, so a search for the first free slot
// may start there.
static int s_projectileHint = 0;

static CombatMuzzleFlashFn s_fnMuzzleFlash = nullptr;
static CombatImpactFn s_fnImpact = nullptr;
static CombatExplosionFn s_fnExplosion = nullptr;
static CombatUnitKilledFn s_fnUnitKilled = nullptr;

// ---------------------------------------------------------------- constants

// Indexed by ProjectileKind.
static const float S_KIND_SPEED[PROJECTILE_KIND_COUNT] = {880.0f, 460.0f, 420.0f, 360.0f, 720.0f, 300.0f};
static const float S_KIND_BLAST[PROJECTILE_KIND_COUNT] = {0.0f, 38.0f, 0.0f, 24.0f, 32.0f, 90.0f};
static const float OTHER_KIND_SPEED = 400.0f;
static const float TOWER_DRILL_BLAST = 42.0f;  // a citadel's drill shell bursts wider than a trojan's
static const float SLOW_FACTOR = 0.6f;
static const float SIEGE_BUILDING_FACTOR = 1.75f;
static const float JAM_COOLDOWN = 1.8f;

static const float MAX_LIFE = 4.0f;
static const float LIFE_MARGIN = 0.15f;
static const float ARRIVE_SLACK = 12.0f;      // bursts within speed*dt + this of its aim
static const float UNIT_BODY_MARGIN = 6.0f;   // touched within radius + this
static const float SINGLE_HIT_REACH = 48.0f;  // a single shot finds a unit strictly closer
static const float SINGLE_BUILDING_SLACK = 16.0f;
static const float MUZZLE_FLASH_TIME = 0.12f;

static const float IMPACT_RING_RADIUS = 22.0f;  // ring of a shot with no blast
static const float IMPACT_RING_TIME = 0.35f;
static const float WRECK_RING_RADIUS = 54.0f;
static const float WRECK_RING_TIME = 0.55f;

static const float TILE = (float)TILE_SIZE;

// ---------------------------------------------------------------- helpers

static Color ShotColor(int faction) { return faction == FACTION_BLUE ? THEME_CYAN : THEME_CRIMSON; }

// Every blast ring is reported; the presentation decides what it looks like.
static void RaiseExplosion(Vector2 pos, float radius, Color color, float duration) {
    if (s_fnExplosion) s_fnExplosion(pos, radius, color, duration);
}

// A unit's configured speed in world units per second, converted the way
// spawning converts it.
static float ConfiguredSpeed(int type) {
    const float s = G_UNIT_CFG[type].speed;
    return (s > 0.0f && s < 10.0f) ? s * TILE : s;
}

// ---------------------------------------------------------------- bodies

// Ids of every active unit by slot (0 = none), for the owner lookup: taken
// when the update begins, so a shot's owner is found only among the living.
static int32_t s_unitIds[MAX_UNITS];
static int s_unitIdCount = 0;
static float s_maxUnitTouch = 0.0f;  // the largest touch reach of any unit type

// The part of the world held here, for the replay's keyframes.
[[maybe_unused]] static const bool s_stateRegistered =
    SimState_Register(s_projectiles, sizeof s_projectiles) &&
    SimState_Register(&s_nextProjectileId, sizeof s_nextProjectileId) &&
    SimState_Register(&s_projectileHint, sizeof s_projectileHint) &&
    SimState_Register(s_unitIds, sizeof s_unitIds) &&
    SimState_Register(&s_unitIdCount, sizeof s_unitIdCount) &&
    SimState_Register(&s_maxUnitTouch, sizeof s_maxUnitTouch);

// Files the bodies in the spatial index and notes the unit ids.
static void TakeSnapshot(const Unit *units, int unitCount, const Building *buildings, int buildingCount) {
    if (unitCount > MAX_UNITS) unitCount = MAX_UNITS;
    if (buildingCount > MAX_BUILDINGS) buildingCount = MAX_BUILDINGS;
    if (!units || unitCount < 0) unitCount = 0;
    if (!buildings || buildingCount < 0) buildingCount = 0;
    SpatialIndex_Build(units, unitCount, buildings, buildingCount);
    s_maxUnitTouch = 0.0f;
    for (int t = 0; t < UNIT_TYPE_COUNT; t++) {
        if (G_UNIT_CFG[t].radius + UNIT_BODY_MARGIN > s_maxUnitTouch) s_maxUnitTouch = G_UNIT_CFG[t].radius + UNIT_BODY_MARGIN;
    }
    s_unitIdCount = unitCount;
    for (int i = 0; i < unitCount; i++) s_unitIds[i] = units[i].active ? units[i].id : 0;
}

// How close a shot in flight must come to a unit's position to touch it;
// < 0: never touched.
static float UnitTouchReach(const SpatialUnitBodies *bodies, int slot) {
    const float radius = bodies->radius[slot];
    return radius >= 0.0f ? radius + UNIT_BODY_MARGIN : -1.0f;
}

static float BuildingTouchReach(const Building *b) { return (float)(b->widthTiles + b->heightTiles) * 12.0f; }

static bool IsTarget(int bodyFaction, int shotFaction) { return bodyFaction != shotFaction && bodyFaction != FACTION_NEUTRAL; }

// Whether `p` touches a unit or building of another faction that is still
// active: the first such body in slot order ends a shot's flight.
static bool TouchesBody(const Unit *units, const Building *buildings, Vector2 p, int faction) {
    const SpatialUnitBodies *bodies = SpatialIndex_UnitBodies();
    SpatialUnitSet near;
    SpatialIndex_QueryEnemyUnits(p, s_maxUnitTouch, faction, &near);
    const int unit = SpatialIndex_FirstSlot(near, [&](int slot) {
        if (!IsTarget(bodies->faction[slot], faction)) return false;
        const float dx = p.x - bodies->x[slot], dy = p.y - bodies->y[slot];
        if (!(sqrtf(dx * dx + dy * dy) <= UnitTouchReach(bodies, slot))) return false;
        return units[slot].active != 0;
    });
    if (unit >= 0) return true;
    SpatialBuildingSet nearB;
    SpatialIndex_QueryBuildings(p, SpatialIndex_MaxBuildingReach(), &nearB);
    const int building = SpatialIndex_FirstSlot(nearB, [&](int slot) {
        const Building *b = &buildings[slot];
        if (!b->active || !IsTarget(b->faction, faction)) return false;
        const Vector2 c = BuildingCentre(b);
        const float dx = p.x - c.x, dy = p.y - c.y;
        return sqrtf(dx * dx + dy * dy) <= BuildingTouchReach(b);
    });
    return building >= 0;
}

static Unit *FindUnitById(Unit *units, int id) {
    if (id <= 0) return nullptr;
    for (int i = 0; i < s_unitIdCount; i++) {
        if (s_unitIds[i] == id && units[i].active && units[i].id == id) return &units[i];
    }
    return nullptr;
}

// ---------------------------------------------------------------- damage

static void DestroyBuilding(Building *b) {
    b->hp = 0.0f;
    b->active = 0;
    Pathfinder_RegisterBuilding(b, false);
    RaiseExplosion(BuildingCentre(b), WRECK_RING_RADIUS, ShotColor(b->faction), WRECK_RING_TIME);
}

static void DamageBuilding(Building *b, float damage) {
    if (b->underConstruction) b->siteDamage += damage;
    b->hp -= damage;
    if (b->hp <= 0.0f) DestroyBuilding(b);
}

void Combat_ApplyDamageToUnit(Unit *victim, float damage, Unit *attacker) {
    if (!victim || !victim->active) return;
    victim->hp -= damage;
    if (victim->hp <= 0.0f) {
        victim->hp = 0.0f;
        victim->active = 0;
        if (s_fnUnitKilled) s_fnUnitKilled(victim->id, victim->faction, attacker ? attacker->faction : 0);
        return;
    }
    // Retaliation: an armed unit that is not already hunting a unit turns
    // on whoever shot it, if it can see the shooter.
    if (!attacker || !attacker->active || attacker->faction == victim->faction) return;
    if (!(victim->damage > 0.0f) || victim->targetUnitId != -1) return;
    if (Dist(attacker->pos, victim->pos) > victim->sightTiles * TILE) return;
    victim->order = ORDER_ATTACK;
    victim->targetUnitId = attacker->id;
    victim->targetBuildingId = -1;
    victim->orderTarget = attacker->pos;
    victim->pathCount = 0;
    victim->pathIndex = 0;
}

static void AreaDamage(const Projectile *pr, Vector2 p, Unit *units, Building *buildings, Unit *attacker) {
    const float r = pr->splashRadius;
    const SpatialUnitBodies *bodies = SpatialIndex_UnitBodies();
    SpatialUnitSet near;
    SpatialIndex_QueryEnemyUnits(p, r, pr->faction, &near);
    SpatialIndex_ForEachSlot(near, [&](int slot) {
        if (!IsTarget(bodies->faction[slot], pr->faction)) return;
        Unit *u = &units[slot];
        if (!u->active) return;
        const float d = Dist(p, {bodies->x[slot], bodies->y[slot]});
        if (!(d <= r)) return;
        Combat_ApplyDamageToUnit(u, pr->damage * (1.0f - 0.5f * d / r), attacker);
        if (!u->active) return;
        if (pr->kind == PROJECTILE_FLOOD && IsValidUnitType(u->type)) u->speed = SLOW_FACTOR * ConfiguredSpeed(u->type);
        if (pr->kind == PROJECTILE_EMP) u->fireCooldown = JAM_COOLDOWN;
    });
    SpatialBuildingSet nearB;
    SpatialIndex_QueryBuildings(p, SpatialIndex_MaxBuildingHalfWidth() + r, &nearB);
    SpatialIndex_ForEachSlot(nearB, [&](int slot) {
        Building *b = &buildings[slot];
        if (!b->active || !IsTarget(b->faction, pr->faction)) return;
        const float d = Dist(p, BuildingCentre(b));
        if (!(d <= b->widthTiles * 24.0f + r)) return;
        // The building reach outruns the falloff for a wide footprint and a
        // tiny blast; a rim hit then does nothing rather than heal.
        float factor = 1.0f - 0.5f * d / (r + 32.0f);
        if (factor < 0.0f) factor = 0.0f;
        float dmg = pr->damage * factor;
        if (pr->kind == PROJECTILE_SIEGE) dmg *= SIEGE_BUILDING_FACTOR;
        DamageBuilding(b, dmg);
    });
}

static void SingleTargetDamage(const Projectile *pr, Vector2 p, Unit *units, Building *buildings, Unit *attacker) {
    const SpatialUnitBodies *bodies = SpatialIndex_UnitBodies();
    int best = -1;
    float bestDist = SINGLE_HIT_REACH;
    SpatialUnitSet near;
    SpatialIndex_QueryEnemyUnits(p, SINGLE_HIT_REACH, pr->faction, &near);
    SpatialIndex_ForEachSlot(near, [&](int slot) {
        if (!IsTarget(bodies->faction[slot], pr->faction)) return;
        const float d = Dist(p, {bodies->x[slot], bodies->y[slot]});
        if (!(d < bestDist)) return;  // strict: the earlier slot keeps a tie
        if (!units[slot].active) return;
        best = slot;
        bestDist = d;
    });
    if (best >= 0) {
        Combat_ApplyDamageToUnit(&units[best], pr->damage, attacker);
        return;
    }
    SpatialBuildingSet nearB;
    SpatialIndex_QueryBuildings(p, SpatialIndex_MaxBuildingReach() + SINGLE_BUILDING_SLACK, &nearB);
    const int hit = SpatialIndex_FirstSlot(nearB, [&](int slot) {
        const Building *b = &buildings[slot];
        if (!b->active || !IsTarget(b->faction, pr->faction)) return false;
        return Dist(p, BuildingCentre(b)) <= BuildingTouchReach(b) + SINGLE_BUILDING_SLACK;
    });
    if (hit >= 0) {
        DamageBuilding(&buildings[hit], pr->kind == PROJECTILE_SIEGE ? pr->damage * SIEGE_BUILDING_FACTOR : pr->damage);
    }
}

static void Burst(Projectile *pr, Unit *units, Building *buildings) {
    const Projectile shot = *pr;  // the slot is free from here on
    pr->active = 0;
    const int slot = (int)(pr - s_projectiles);
    if (slot < s_projectileHint) s_projectileHint = slot;
    const Vector2 p = shot.pos;
    Unit *attacker = units ? FindUnitById(units, shot.ownerId) : nullptr;

    if (s_fnImpact) s_fnImpact(p, shot.kind, shot.damage, shot.splashRadius);
    const Color color = ShotColor(shot.faction);
    const bool area = shot.splashRadius > 0.0f;
    RaiseExplosion(p, area ? shot.splashRadius : IMPACT_RING_RADIUS, color, IMPACT_RING_TIME);

    if (area) AreaDamage(&shot, p, units, buildings, attacker);
    else SingleTargetDamage(&shot, p, units, buildings, attacker);
}

// ---------------------------------------------------------------- interface

void Combat_Init(void) {
    memset(s_projectiles, 0, sizeof(s_projectiles));
    s_nextProjectileId = 1;
    s_projectileHint = 0;
    s_fnMuzzleFlash = nullptr;
    s_fnImpact = nullptr;
    s_fnExplosion = nullptr;
}

void Combat_SetFXCallbacks(CombatMuzzleFlashFn muzzleFlash, CombatImpactFn impact, CombatExplosionFn explosion) {
    s_fnMuzzleFlash = muzzleFlash;
    s_fnImpact = impact;
    s_fnExplosion = explosion;
}

void Combat_SetUnitKilledCallback(CombatUnitKilledFn unitKilled) { s_fnUnitKilled = unitKilled; }

const Projectile *Combat_GetProjectiles(int *count) {
    if (count) *count = COMBAT_MAX_PROJECTILES;
    return s_projectiles;
}

void Combat_SpawnProjectileEx(Vector2 from, Vector2 to, int kind, int faction, float damage, float splashRadius,
                              int ownerId) {
    Projectile *pr = nullptr;
    for (int i = s_projectileHint; i < COMBAT_MAX_PROJECTILES; i++) {
        if (!s_projectiles[i].active) {
            pr = &s_projectiles[i];
            break;
        }
    }
    if (!pr) {
        s_projectileHint = COMBAT_MAX_PROJECTILES;
        return;
    }
    s_projectileHint = (int)(pr - s_projectiles) + 1;

    *pr = {};
    pr->id = s_nextProjectileId++;
    pr->pos = from;
    pr->target = to;
    pr->damage = damage;
    pr->splashRadius = splashRadius;
    pr->kind = kind;
    pr->faction = faction;
    pr->ownerId = ownerId;
    pr->active = 1;

    const bool known = kind >= 0 && kind < PROJECTILE_KIND_COUNT;
    pr->speed = known ? S_KIND_SPEED[kind] : OTHER_KIND_SPEED;
    if (splashRadius <= 0.0f && known && S_KIND_BLAST[kind] > 0.0f) pr->splashRadius = S_KIND_BLAST[kind];
    if (kind == PROJECTILE_CORROSION) {
        pr->target.x += (float)(GameRand() % 21 - 10);
        pr->target.y += (float)(GameRand() % 21 - 10);
    }

    const float dx = pr->target.x - from.x, dy = pr->target.y - from.y;
    const float len = sqrtf(dx * dx + dy * dy);
    if (len > 0.001f) pr->vel = {dx / len * pr->speed, dy / len * pr->speed};
    else pr->vel = {pr->speed, 0.0f};

    float life = Dist(from, to) / pr->speed + LIFE_MARGIN;
    pr->life = life < MAX_LIFE ? life : MAX_LIFE;
}

void Combat_SpawnProjectile(Vector2 from, Vector2 to, int kind, int faction, float damage, float splashRadius) {
    Combat_SpawnProjectileEx(from, to, kind, faction, damage, splashRadius, -1);
}

void Combat_FireUnit(Unit *shooter, int targetId, float targetX, float targetY) {
    (void)targetId;
    if (!shooter || !shooter->active || !IsValidUnitType(shooter->type)) return;
    const UnitConfig &cfg = G_UNIT_CFG[shooter->type];
    shooter->muzzleFlashTimer = MUZZLE_FLASH_TIME;
    if (s_fnMuzzleFlash) s_fnMuzzleFlash(shooter->pos, shooter->turretAngle, cfg.projectileKind);

    float blast = 0.0f;
    if (shooter->type == UNIT_TROJAN_INJECTOR) blast = 38.0f;
    else if (shooter->type == UNIT_OVERFLOW_DISRUPTOR) blast = 40.0f;
    else if (shooter->type == UNIT_ROOT_ESCALATOR) blast = 95.0f;
    const int kind = shooter->projectileKind != 0 ? shooter->projectileKind : cfg.projectileKind;
    Combat_SpawnProjectileEx(shooter->pos, {targetX, targetY}, kind, shooter->faction, shooter->damage, blast,
                             shooter->id);
}

void Combat_FireBuilding(Building *tower, int targetId, float targetX, float targetY) {
    (void)targetId;
    if (!tower || !tower->active || !IsValidBuildingType(tower->type)) return;
    const BuildingConfig &cfg = G_BUILDING_CFG[tower->type];
    tower->muzzleFlashTimer = MUZZLE_FLASH_TIME;
    const Vector2 origin = BuildingCentre(tower);
    const int kind = cfg.projectileKind;
    if (s_fnMuzzleFlash) s_fnMuzzleFlash(origin, tower->turretAngle, kind);
    const float blast = kind == PROJECTILE_DRILL ? TOWER_DRILL_BLAST : 0.0f;
    Combat_SpawnProjectileEx(origin, {targetX, targetY}, kind, tower->faction, cfg.damage, blast, -1);
}

void Combat_Update(float dt, Unit *units, int unitCount, Building *buildings, int buildingCount) {
    TakeSnapshot(units, unitCount, buildings, buildingCount);
    for (int i = 0; i < COMBAT_MAX_PROJECTILES; i++) {
        Projectile *pr = &s_projectiles[i];
        if (!pr->active) continue;
        pr->pos.x += pr->vel.x * dt;
        pr->pos.y += pr->vel.y * dt;
        pr->life -= dt;
        if (Dist(pr->pos, pr->target) <= pr->speed * dt + ARRIVE_SLACK || pr->life <= 0.0f) {
            Burst(pr, units, buildings);
            continue;
        }
        if (TouchesBody(units, buildings, pr->pos, pr->faction)) Burst(pr, units, buildings);
    }
}
