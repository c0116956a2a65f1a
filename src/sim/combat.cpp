// Combat: projectiles, bursts and damage. What a player sees or hears of it
// (flashes, impacts, blast rings) leaves through the callbacks only; combat
// keeps no cosmetic state and draws nothing.
//
// Projectile kinds:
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
// update first takes a compact snapshot of the live bodies, bucketed on a
// coarse grid: a shot in flight, and a burst dealing its damage, only look
// at the bodies in the cells around it (bursts still visit them in slot
// order, which decides who is hit first and so the order of kill notices).
// Positions do not change during the update and a body only ever leaves
// (dies), so a snapshot entry is trusted for position and faction and the
// record is asked only whether it is still active.
#include "sim/combat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/platform_sys.h"
#include "core/geometry.h"
#include "sim/pathfinder.h"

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


static const int KIND_COUNT = 6;
static const float S_KIND_SPEED[KIND_COUNT] = {880.0f, 460.0f, 420.0f, 360.0f, 720.0f, 300.0f};
static const float S_KIND_BLAST[KIND_COUNT] = {0.0f, 38.0f, 0.0f, 24.0f, 32.0f, 90.0f};
static const float OTHER_KIND_SPEED = 400.0f;

static const int KIND_SCATTER = 2;
static const int KIND_SLOW = 3;
static const int KIND_SIEGE = 4;
static const int KIND_JAM = 5;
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

static const Color SHOT_BLUE = {0, 220, 255, 255};
static const Color SHOT_RED = {255, 45, 65, 255};

// ---------------------------------------------------------------- helpers

static Color ShotColor(int faction) { return faction == FACTION_BLUE ? SHOT_BLUE : SHOT_RED; }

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

// ---------------------------------------------------------------- body snapshot

static const float GRID_CELL = 96.0f;
static const int GRID_DIM = 48;  // 4608 world units; bodies beyond fall into the edge cells

struct BodySet {
    int count;
    float x[MAX_UNITS];
    float y[MAX_UNITS];
    float reach[MAX_UNITS];    // touch distance of a shot in flight, < 0: never touched
    int32_t faction[MAX_UNITS];
    int32_t index[MAX_UNITS];  // pool slot, ascending in the set
    int32_t next[MAX_UNITS];   // next entry in the same cell, ascending slot order
    int32_t head[GRID_DIM * GRID_DIM];
    float maxReach;  // largest `reach`
    float maxSpan;   // largest extra distance an area burst reaches to (buildings: half the width)
};

static BodySet s_unitBodies;
static BodySet s_buildingBodies;
static int32_t s_gather[MAX_UNITS];  // entry numbers near a burst
static int32_t s_unitIds[MAX_UNITS];  // id of every active unit by slot (0 = none), for owner lookup
static int s_unitIdCount = 0;

static int CellOf(float v) {
    if (!(v > 0.0f)) return 0;  // also NaN
    if (v >= GRID_CELL * GRID_DIM) return GRID_DIM - 1;
    return (int)(v / GRID_CELL);
}

static void BodySetBegin(BodySet *set) {
    set->count = 0;
    set->maxReach = 0.0f;
    set->maxSpan = 0.0f;
}

static void BodySetAdd(BodySet *set, Vector2 p, float reach, float span, int faction, int index) {
    const int n = set->count++;
    set->x[n] = p.x;
    set->y[n] = p.y;
    set->reach[n] = reach;
    set->faction[n] = faction;
    set->index[n] = index;
    if (reach > set->maxReach) set->maxReach = reach;
    if (span > set->maxSpan) set->maxSpan = span;
}

// Links entries into their cells; walking the entries backwards and pushing
// at the head keeps every cell list in ascending slot order.
static void BodySetLink(BodySet *set) {
    for (int c = 0; c < GRID_DIM * GRID_DIM; c++) set->head[c] = -1;
    for (int n = set->count - 1; n >= 0; n--) {
        const int cell = CellOf(set->y[n]) * GRID_DIM + CellOf(set->x[n]);
        set->next[n] = set->head[cell];
        set->head[cell] = n;
    }
}

static void TakeSnapshot(const Unit *units, int unitCount, const Building *buildings, int buildingCount) {
    if (unitCount > MAX_UNITS) unitCount = MAX_UNITS;
    if (buildingCount > MAX_BUILDINGS) buildingCount = MAX_BUILDINGS;
    if (!units) unitCount = 0;
    if (!buildings) buildingCount = 0;

    BodySetBegin(&s_unitBodies);
    s_unitIdCount = unitCount > 0 ? unitCount : 0;
    for (int i = 0; i < unitCount; i++) {
        const Unit *u = &units[i];
        s_unitIds[i] = u->active ? u->id : 0;
        if (!u->active || u->faction == FACTION_NEUTRAL) continue;
        const float reach = IsValidUnitType(u->type) ? G_UNIT_CFG[u->type].radius + UNIT_BODY_MARGIN : -1.0f;
        BodySetAdd(&s_unitBodies, u->pos, reach, 0.0f, u->faction, i);
    }
    BodySetLink(&s_unitBodies);

    BodySetBegin(&s_buildingBodies);
    for (int i = 0; i < buildingCount; i++) {
        const Building *b = &buildings[i];
        if (!b->active || b->faction == FACTION_NEUTRAL) continue;
        BodySetAdd(&s_buildingBodies, BuildingCentre(b), (float)(b->widthTiles + b->heightTiles) * 12.0f,
                   b->widthTiles * 24.0f, b->faction, i);
    }
    BodySetLink(&s_buildingBodies);
}

// The slot of the lowest-slot body of another faction that `p` touches and
// whose record is still active; -1 for none.
template <typename Rec>
static int FirstTouched(const BodySet *set, const Rec *pool, Vector2 p, int faction) {
    if (set->count == 0) return -1;
    const float r = set->maxReach;
    const int cx0 = CellOf(p.x - r), cx1 = CellOf(p.x + r);
    const int cy0 = CellOf(p.y - r), cy1 = CellOf(p.y + r);
    int best = -1;
    for (int cy = cy0; cy <= cy1; cy++) {
        for (int cx = cx0; cx <= cx1; cx++) {
            for (int n = set->head[cy * GRID_DIM + cx]; n >= 0; n = set->next[n]) {
                const int slot = set->index[n];
                if (best >= 0 && slot >= best) break;  // the cell list ascends
                if (set->faction[n] == faction) continue;
                const float dx = p.x - set->x[n], dy = p.y - set->y[n];
                if (!(sqrtf(dx * dx + dy * dy) <= set->reach[n])) continue;
                if (!pool[slot].active) continue;
                best = slot;
                break;
            }
        }
    }
    return best;
}

// Every entry in the cells that overlap the square of half-size r around p
// (a superset of the bodies within r), in ascending slot order, into
// s_gather. Returns how many.
static int Gather(const BodySet *set, Vector2 p, float r) {
    if (set->count == 0) return 0;
    const int cx0 = CellOf(p.x - r), cx1 = CellOf(p.x + r);
    const int cy0 = CellOf(p.y - r), cy1 = CellOf(p.y + r);
    int k = 0;
    for (int cy = cy0; cy <= cy1; cy++) {
        for (int cx = cx0; cx <= cx1; cx++) {
            for (int n = set->head[cy * GRID_DIM + cx]; n >= 0; n = set->next[n]) s_gather[k++] = n;
        }
    }
    std::sort(s_gather, s_gather + k);  // entry order is slot order
    return k;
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
    const BodySet *us = &s_unitBodies;
    int k = Gather(us, p, r);
    for (int g = 0; g < k; g++) {
        const int n = s_gather[g];
        if (us->faction[n] == pr->faction) continue;
        Unit *u = &units[us->index[n]];
        if (!u->active) continue;
        const float d = Dist(p, {us->x[n], us->y[n]});
        if (!(d <= r)) continue;
        Combat_ApplyDamageToUnit(u, pr->damage * (1.0f - 0.5f * d / r), attacker);
        if (!u->active) continue;
        if (pr->kind == KIND_SLOW && IsValidUnitType(u->type)) u->speed = SLOW_FACTOR * ConfiguredSpeed(u->type);
        if (pr->kind == KIND_JAM) u->fireCooldown = JAM_COOLDOWN;
    }
    const BodySet *bs = &s_buildingBodies;
    k = Gather(bs, p, bs->maxSpan + r);
    for (int g = 0; g < k; g++) {
        const int n = s_gather[g];
        if (bs->faction[n] == pr->faction) continue;
        Building *b = &buildings[bs->index[n]];
        if (!b->active) continue;
        const float d = Dist(p, {bs->x[n], bs->y[n]});
        if (!(d <= b->widthTiles * 24.0f + r)) continue;
        // The building reach outruns the falloff for a wide footprint and a
        // tiny blast; a rim hit then does nothing rather than heal.
        float factor = 1.0f - 0.5f * d / (r + 32.0f);
        if (factor < 0.0f) factor = 0.0f;
        float dmg = pr->damage * factor;
        if (pr->kind == KIND_SIEGE) dmg *= SIEGE_BUILDING_FACTOR;
        DamageBuilding(b, dmg);
    }
}

static void SingleTargetDamage(const Projectile *pr, Vector2 p, Unit *units, Building *buildings, Unit *attacker) {
    const BodySet *us = &s_unitBodies;
    int best = -1;
    float bestDist = SINGLE_HIT_REACH;
    int k = Gather(us, p, SINGLE_HIT_REACH);
    for (int g = 0; g < k; g++) {
        const int n = s_gather[g];
        if (us->faction[n] == pr->faction) continue;
        const float d = Dist(p, {us->x[n], us->y[n]});
        if (!(d < bestDist)) continue;  // strict: the earlier slot keeps a tie
        if (!units[us->index[n]].active) continue;
        best = us->index[n];
        bestDist = d;
    }
    if (best >= 0) {
        Combat_ApplyDamageToUnit(&units[best], pr->damage, attacker);
        return;
    }
    const BodySet *bs = &s_buildingBodies;
    k = Gather(bs, p, bs->maxReach + SINGLE_BUILDING_SLACK);
    for (int g = 0; g < k; g++) {
        const int n = s_gather[g];
        if (bs->faction[n] == pr->faction) continue;
        Building *b = &buildings[bs->index[n]];
        if (!b->active) continue;
        const float reach = (float)(b->widthTiles + b->heightTiles) * 12.0f + SINGLE_BUILDING_SLACK;
        if (!(Dist(p, {bs->x[n], bs->y[n]}) <= reach)) continue;
        DamageBuilding(b, pr->kind == KIND_SIEGE ? pr->damage * SIEGE_BUILDING_FACTOR : pr->damage);
        return;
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

    const bool known = kind >= 0 && kind < KIND_COUNT;
    pr->speed = known ? S_KIND_SPEED[kind] : OTHER_KIND_SPEED;
    if (splashRadius <= 0.0f && known && S_KIND_BLAST[kind] > 0.0f) pr->splashRadius = S_KIND_BLAST[kind];
    if (kind == KIND_SCATTER) {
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
    Combat_SpawnProjectileEx(origin, {targetX, targetY}, kind, tower->faction, cfg.damage, kind == 1 ? 42.0f : 0.0f,
                             -1);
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
        if (FirstTouched(&s_unitBodies, units, pr->pos, pr->faction) >= 0 ||
            FirstTouched(&s_buildingBodies, buildings, pr->pos, pr->faction) >= 0) {
            Burst(pr, units, buildings);
        }
    }
}
