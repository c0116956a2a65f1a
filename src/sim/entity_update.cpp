// The per-frame entity update: EntityManager_Update advances every building
// (construction, production, the maintenance hub's aura, turret fire) and
// then every unit (orders, target choice, chasing, firing, compiler work,
// movement). Both passes walk the pools in slot order and change records in
// place, so a later slot already sees what earlier slots did this frame.
//
// The nearest-first searches go through a spatial index: a coarse grid of
// cells, each holding a bit set of the slots whose position lies in it.
// A search ORs the bit sets of the cells around it and then visits the
// candidates in ascending slot order, running exactly the test a full scan
// would run. The candidate set is always a superset of the slots that can
// pass, so results, ties included, match the full scan bit for bit.
#include "sim/entity_update.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/geometry.h"
#include "sim/combat.h"
#include "sim/entity_manager.h"
#include "sim/hq_upgrade.h"
#include "sim/pathfinder.h"

// ---------------------------------------------------------------- tuning

static const float PI_F = GEO_PI;
static const float TWO_PI_F = GEO_TWO_PI;

// Units.
static const float ANIM_CLOCK_RATE = 4.0f;
static const float WORK_REACH = 140.0f;             // a compiler works this close to its job
static const float JOB_SEARCH_RADIUS = 240.0f;      // an idle compiler looks this far for work
static const float CONSTRUCTION_PREFERENCE = 0.7f;  // unfinished sites look nearer than they are
static const float COMPILER_REPAIR_RATE = 28.0f;    // hit points per second
static const float REPATH_DISTANCE = 36.0f;         // goal drift that earns a new path
static const float UNARMED_PENALTY = 32.0f;         // armed enemies are shot first
static const float ARMED_BUILDING_FACTOR = 0.8f;    // turrets are shot before other buildings
static const float AIM_TOLERANCE = 0.35f;           // radians
static const float MUZZLE_FLASH_TIME = 0.12f;
static const float ARRIVAL_SLACK = 4.0f;
static const float HULL_TURN_MOVING = 4.2f;
static const float HULL_TURN_WORKING = 4.5f;
static const float TURRET_TURN_ATTACKING = 6.2f;
static const float TURRET_TURN_WORKING = 6.0f;
static const float TURRET_TURN_IDLE = 3.8f;
// Speed by heading error: a unit slows while it swings round.
static const float HEADING_ERROR_WIDE = 1.2f;
static const float HEADING_ERROR_NARROW = 0.5f;
static const float SPEED_FACTOR_WIDE = 0.3f;
static const float SPEED_FACTOR_NARROW = 0.75f;

// Buildings.
static const float SITE_HP_FLOOR = 0.1f;  // share of maxHp at progress 0
static const float SITE_HP_SPAN = 0.9f;   // share added by progress 0 -> 1
static const float HUB_RADIUS = 336.0f;   // 7 tiles, centre to centre (or unit position)
static const float HUB_BUILD_FACTOR = 0.8f;
static const float HUB_REPAIR_RATE = 22.0f;
static const float SPAWN_WALK_OFF = 64.0f;
static const float BUILDING_TURRET_TURN = 5.0f;
static const int BUILDING_TARGET_TAG = 1000000;  // turret target value of a building

// ---------------------------------------------------------------- state

static Unit *s_units = nullptr;          // the entity manager's pools, cached per update
static Building *s_buildings = nullptr;
static bool s_indexEnabled = true;
static EntityConstructionWorkFn s_fnConstructionWork = nullptr;

// The grid covers the largest map (64 tiles) in cells of 4 tiles; anything
// outside the map is filed under the nearest border cell, which keeps every
// search a superset because clamping preserves order on each axis.
static const int INDEX_CELL_SIZE = 4 * TILE_SIZE;
static const int INDEX_DIM = 16;
static const int INDEX_CELLS = INDEX_DIM * INDEX_DIM;
// Searches reach this far past their radius so that float rounding in the
// distance test can never admit a slot the grid left out.
static const float INDEX_MARGIN = 2.0f;
static const int UNIT_WORDS = MAX_UNITS / 64;
static const int BUILDING_WORDS = MAX_BUILDINGS / 64;
static_assert(MAX_UNITS % 64 == 0 && MAX_BUILDINGS % 64 == 0, "slot bit sets use whole words");

static uint64_t s_unitCells[INDEX_CELLS][UNIT_WORDS];
static int16_t s_unitCellOf[MAX_UNITS];  // -1: not filed
static uint64_t s_buildingCells[INDEX_CELLS][BUILDING_WORDS];
static float s_maxReachAllowance = 0.0f;  // largest building reach allowance this frame

struct UnitMask {
    uint64_t w[UNIT_WORDS];
};
struct BuildingMask {
    uint64_t w[BUILDING_WORDS];
};

void EntityManager_SetSpatialIndex(bool enabled) { s_indexEnabled = enabled; }

void EntityManager_SetConstructionWorkCallback(EntityConstructionWorkFn fn) { s_fnConstructionWork = fn; }

// ---------------------------------------------------------------- geometry

// How much farther than its weapon range a unit reaches a building, whose
// distance is measured to its centre: half the mean footprint edge.
static float ReachAllowance(const Building *b) {
    return (float)(b->widthTiles + b->heightTiles) * 0.25f * TILE_SIZE;
}

// Wraps into [-pi, pi]. A non-finite angle would never leave the loop, so it
// becomes 0; huge finite values are first brought near range in one step.
static float WrapAngle(float a) {
    if (!std::isfinite(a)) return 0.0f;
    if (a > 8.0f * PI_F || a < -8.0f * PI_F) a = remainderf(a, TWO_PI_F);
    while (a > PI_F) a -= TWO_PI_F;
    while (a < -PI_F) a += TWO_PI_F;
    return a;
}

// Turns `angle` toward `target` by at most `step`, the short way round;
// lands exactly on the target when it is within one step. A non-finite
// heading snaps onto the target; a non-finite target leaves a finite heading.
static float TurnToward(float angle, float target, float step) {
    if (!std::isfinite(target)) return WrapAngle(angle);
    float delta = WrapAngle(target - angle);
    if (fabsf(delta) <= step) return target;
    angle += (delta > 0.0f) ? step : -step;
    return WrapAngle(angle);
}

static bool IsEnemyFaction(int mine, int theirs) { return theirs != mine && theirs != FACTION_NEUTRAL; }

// ---------------------------------------------------------------- spatial index

static int CellCoord(float v) {
    if (!(v > 0.0f)) return 0;  // also catches NaN
    float c = v / (float)INDEX_CELL_SIZE;
    if (c >= (float)(INDEX_DIM - 1)) return INDEX_DIM - 1;
    return (int)c;
}

static int CellOf(Vector2 p) { return CellCoord(p.y) * INDEX_DIM + CellCoord(p.x); }

static void FileUnit(int slot) {
    int cell = CellOf(s_units[slot].pos);
    int old = s_unitCellOf[slot];
    if (cell == old) return;
    uint64_t bit = 1ull << (slot & 63);
    if (old >= 0) s_unitCells[old][slot >> 6] &= ~bit;
    s_unitCells[cell][slot >> 6] |= bit;
    s_unitCellOf[slot] = (int16_t)cell;
}

// A unit that moved or was just spawned: refile it.
static void IndexUnitChanged(const Unit *u) {
    if (s_indexEnabled) FileUnit((int)(u - s_units));
}

static void BuildIndex(void) {
    memset(s_unitCells, 0, sizeof(s_unitCells));
    memset(s_buildingCells, 0, sizeof(s_buildingCells));
    s_maxReachAllowance = 0.0f;
    int unitHigh = EntityManager_GetUnitHighWater();
    for (int i = 0; i < MAX_UNITS; i++) s_unitCellOf[i] = -1;
    for (int i = 0; i < unitHigh; i++) {
        if (!s_units[i].active) continue;
        FileUnit(i);
    }
    int buildingHigh = EntityManager_GetBuildingHighWater();
    for (int i = 0; i < buildingHigh; i++) {
        const Building *b = &s_buildings[i];
        if (!b->active) continue;
        s_buildingCells[CellOf(BuildingCentre(b))][i >> 6] |= 1ull << (i & 63);
        float reach = ReachAllowance(b);
        if (reach > s_maxReachAllowance) s_maxReachAllowance = reach;
    }
}

// Every slot below `count`: what a plain scan looks at.
static void FillPrefix(uint64_t *w, int words, int count) {
    for (int k = 0; k < words; k++) {
        int from = k * 64;
        if (count >= from + 64) w[k] = ~0ull;
        else if (count <= from) w[k] = 0;
        else w[k] = (1ull << (count - from)) - 1;
    }
}

// Candidate slots filed in the cells within `radius` (plus the index
// margin) of `c`; with the index off, every slot below the high-water mark.
template <int WORDS>
static void QueryCells(Vector2 c, float radius, const uint64_t (*cells)[WORDS], int highWater, uint64_t *out) {
    if (!s_indexEnabled) {
        FillPrefix(out, WORDS, highWater);
        return;
    }
    memset(out, 0, sizeof(uint64_t) * WORDS);
    float r = radius + INDEX_MARGIN;
    int x0 = CellCoord(c.x - r), x1 = CellCoord(c.x + r);
    int y0 = CellCoord(c.y - r), y1 = CellCoord(c.y + r);
    for (int cy = y0; cy <= y1; cy++) {
        for (int cx = x0; cx <= x1; cx++) {
            const uint64_t *cell = cells[cy * INDEX_DIM + cx];
            for (int k = 0; k < WORDS; k++) out[k] |= cell[k];
        }
    }
}

// Candidate slots whose position may lie within `radius` of `c`.
static void QueryUnits(Vector2 c, float radius, UnitMask *m) {
    QueryCells<UNIT_WORDS>(c, radius, s_unitCells, EntityManager_GetUnitHighWater(), m->w);
}

// Candidate slots whose centre may lie within `radius` of `c`.
static void QueryBuildings(Vector2 c, float radius, BuildingMask *m) {
    QueryCells<BUILDING_WORDS>(c, radius, s_buildingCells, EntityManager_GetBuildingHighWater(), m->w);
}

// Calls fn(slot) for every set bit, lowest slot first.
template <typename Fn>
static void ForEachSlot(const uint64_t *w, int words, Fn &&fn) {
    for (int k = 0; k < words; k++) {
        uint64_t bits = w[k];
        while (bits) {
            int b = std::countr_zero(bits);
            bits &= bits - 1;
            fn(k * 64 + b);
        }
    }
}

// ---------------------------------------------------------------- unit pass

// What a unit is aiming at this frame.
struct AimTarget {
    Vector2 aim;                // unit position or building centre
    const Building *building;   // null for a unit target
};

static bool HasPathLeft(const Unit *u) {
    int count = u->pathCount < MAX_PATH_POINTS ? u->pathCount : MAX_PATH_POINTS;
    return u->pathIndex >= 0 && u->pathIndex < count;
}

static void StandStill(Unit *u) { u->vel = {0.0f, 0.0f}; }

static void PlanPath(Unit *u, Vector2 goal) {
    u->orderTarget = goal;
    u->pathCount = Pathfinder_FindPathWorld(u->pos, goal, u->isAir != 0, u->path, MAX_PATH_POINTS);
    u->pathIndex = 0;
}

// One step along the path. `hasTarget` tells whether an attack still has
// something to chase when the path runs out.
static void MoveAlongPath(Unit *u, float dt, bool hasTarget) {
    Vector2 w = u->path[u->pathIndex];
    float dx = w.x - u->pos.x;
    float dy = w.y - u->pos.y;
    float d = sqrtf(dx * dx + dy * dy);
    float a = atan2f(dy, dx);
    u->bodyAngle = TurnToward(u->bodyAngle, a, HULL_TURN_MOVING * dt);
    float err = fabsf(WrapAngle(a - u->bodyAngle));
    float factor = 1.0f;
    if (err > HEADING_ERROR_WIDE) factor = SPEED_FACTOR_WIDE;
    else if (err > HEADING_ERROR_NARROW) factor = SPEED_FACTOR_NARROW;
    float v = u->speed * factor;
    if (v * dt + ARRIVAL_SLACK >= d) {
        u->pos = w;
        u->pathIndex++;
        if (u->pathIndex >= u->pathCount) {
            StandStill(u);
            if (u->order == ORDER_MOVE || (u->order == ORDER_ATTACK && !hasTarget)) u->order = ORDER_NONE;
        }
    } else {
        // Units drive along their hull heading, so they swing round in an
        // arc toward a waypoint behind them instead of sliding sideways.
        u->vel = {cosf(u->bodyAngle) * v, sinf(u->bodyAngle) * v};
        u->pos.x += u->vel.x * dt;
        u->pos.y += u->vel.y * dt;
    }
    IndexUnitChanged(u);
}

static float UnitCooldown(const Unit *u) {
    float rate = u->fireRate;
    if (!(rate > 0.0f) && u->type >= 0 && u->type < UNIT_TYPE_COUNT) rate = G_UNIT_CFG[u->type].fireRate;
    return rate > 0.0f ? 1.0f / rate : 1.0f;
}

// Chase and fire at a known target.
static void EngageTarget(Unit *u, const AimTarget &t, float dt) {
    float dx = t.aim.x - u->pos.x;
    float dy = t.aim.y - u->pos.y;
    float d = sqrtf(dx * dx + dy * dy);
    float a = atan2f(dy, dx);
    u->turretAngle = TurnToward(u->turretAngle, a, TURRET_TURN_ATTACKING * dt);

    float reach = u->attackRange + (t.building ? ReachAllowance(t.building) : 0.0f);
    if (reach >= d) {
        StandStill(u);
        u->pathCount = 0;
        u->pathIndex = 0;
        if (fabsf(WrapAngle(a - u->turretAngle)) < AIM_TOLERANCE && u->fireCooldown <= 0.0f) {
            u->fireCooldown = UnitCooldown(u);
            u->muzzleFlashTimer = MUZZLE_FLASH_TIME;
            Combat_FireUnit(u, u->targetUnitId, t.aim.x, t.aim.y);
        }
        return;
    }

    // Re-plan only when the quarry has wandered off: a path per frame per
    // chaser would cost more than the whole rest of the update.
    Vector2 chase = t.building ? NearestFootprintPoint(t.building, u->pos) : t.aim;
    if (u->pathCount == 0 || Dist(chase, u->orderTarget) > REPATH_DISTANCE) {
        PlanPath(u, chase);
        if (u->pathCount == 0) {
            StandStill(u);
            return;
        }
    }
    if (HasPathLeft(u)) MoveAlongPath(u, dt, true);
    else StandStill(u);
}

// The best enemy in weapon range: units first (armed ones preferred), then
// buildings (turrets preferred). Later slots win ties.
static bool AcquireTarget(Unit *u, AimTarget *out) {
    float best = u->attackRange;
    Unit *bestUnit = nullptr;
    UnitMask um;
    QueryUnits(u->pos, u->attackRange, &um);
    ForEachSlot(um.w, UNIT_WORDS, [&](int i) {
        Unit *e = &s_units[i];
        if (!e->active || !IsEnemyFaction(u->faction, e->faction)) return;
        float score = Dist(e->pos, u->pos) + (e->damage <= 0.0f ? UNARMED_PENALTY : 0.0f);
        if (best >= score) {
            best = score;
            bestUnit = e;
        }
    });
    if (bestUnit) {
        u->targetUnitId = bestUnit->id;
        u->targetBuildingId = -1;
        u->order = ORDER_ATTACK;
        *out = {bestUnit->pos, nullptr};
        return true;
    }

    best = u->attackRange;
    Building *bestBuilding = nullptr;
    BuildingMask bm;
    QueryBuildings(u->pos, u->attackRange + s_maxReachAllowance, &bm);
    ForEachSlot(bm.w, BUILDING_WORDS, [&](int i) {
        Building *b = &s_buildings[i];
        if (!b->active || !IsEnemyFaction(u->faction, b->faction)) return;
        float gap = Dist(BuildingCentre(b), u->pos) - ReachAllowance(b);
        if (gap < 0.0f) gap = 0.0f;
        if (gap > u->attackRange) return;
        bool armed = b->type >= 0 && b->type < BUILDING_TYPE_COUNT && G_BUILDING_CFG[b->type].hasWeapon;
        float score = armed ? gap * ARMED_BUILDING_FACTOR : gap;
        if (best >= score) {
            best = score;
            bestBuilding = b;
        }
    });
    if (bestBuilding) {
        u->targetBuildingId = bestBuilding->id;
        u->targetUnitId = -1;
        u->order = ORDER_ATTACK;
        *out = {BuildingCentre(bestBuilding), bestBuilding};
        return true;
    }
    return false;
}

// No target this frame: armed units look for one; otherwise the turret
// settles back onto the hull and the unit walks whatever path it has.
static void NoTarget(Unit *u, float dt) {
    bool mayAcquire = u->order == ORDER_NONE || u->order == ORDER_ATTACK || u->order == ORDER_PATROL;
    if (u->damage > 0.0f && u->attackRange > 0.0f && mayAcquire) {
        AimTarget t;
        if (AcquireTarget(u, &t)) {
            EngageTarget(u, t, dt);
            return;
        }
    }
    u->turretAngle = TurnToward(u->turretAngle, u->bodyAngle, TURRET_TURN_IDLE * dt);
    if (HasPathLeft(u)) {
        MoveAlongPath(u, dt, false);
    } else {
        StandStill(u);
        if (u->order == ORDER_ATTACK) u->order = ORDER_NONE;
    }
}

// The target the unit's order names, when it still exists and is hostile.
// Vanished targets are forgotten; a friendly one is kept but not attacked.
static bool ResolveTarget(Unit *u, AimTarget *out) {
    if (u->targetUnitId != -1) {
        Unit *t = EntityManager_GetUnit(u->targetUnitId);
        if (!t) {
            u->targetUnitId = -1;
            return false;
        }
        if (t->faction == u->faction) return false;
        *out = {t->pos, nullptr};
        return true;
    }
    Building *b = EntityManager_GetBuilding(u->targetBuildingId);
    if (!b) {
        u->targetBuildingId = -1;
        return false;
    }
    if (b->faction == u->faction) return false;
    *out = {BuildingCentre(b), b};
    return true;
}

// A compiler in reach of its job stops and faces it.
static void StartWork(Unit *u, Vector2 face, float dt) {
    StandStill(u);
    u->pathCount = 0;
    u->pathIndex = 0;
    u->order = ORDER_WORK;
    float a = atan2f(face.y - u->pos.y, face.x - u->pos.x);
    u->bodyAngle = TurnToward(u->bodyAngle, a, HULL_TURN_WORKING * dt);
    u->turretAngle = TurnToward(u->turretAngle, a, TURRET_TURN_WORKING * dt);
}

// Head for a job point, keeping the current path while the point has not
// drifted far from where the path leads.
static void ApproachJob(Unit *u, Vector2 p) {
    if (u->pathCount != 0 && Dist(p, u->orderTarget) <= REPATH_DISTANCE) return;
    PlanPath(u, p);
    u->order = ORDER_MOVE;
}

// A building job done or void. A unit named alongside it stays named: it is
// the next job.
static void FinishBuildingJob(Unit *u) {
    u->targetBuildingId = -1;
    u->order = ORDER_NONE;
}

static void FinishUnitJob(Unit *u) {
    u->targetUnitId = -1;
    u->order = ORDER_NONE;
}

// Nearest site or damaged building of its own, sites counting as nearer;
// else the nearest damaged comrade. Earlier slots win ties.
static void SearchForJob(Unit *u) {
    float best = JOB_SEARCH_RADIUS;
    Building *site = nullptr;
    int buildingHigh = EntityManager_GetBuildingHighWater();
    for (int i = 0; i < buildingHigh; i++) {
        Building *b = &s_buildings[i];
        if (!b->active || b->faction != u->faction) continue;
        if (!b->underConstruction && !(b->hp < b->maxHp)) continue;
        float s = Dist(NearestFootprintPoint(b, u->pos), u->pos);
        if (b->underConstruction) s *= CONSTRUCTION_PREFERENCE;
        if (s < best) {
            best = s;
            site = b;
        }
    }
    if (site) {
        EntityManager_UnitConstructBuilding(u, site->id);
        return;
    }

    best = JOB_SEARCH_RADIUS;
    Unit *patient = nullptr;
    UnitMask um;
    QueryUnits(u->pos, JOB_SEARCH_RADIUS, &um);
    ForEachSlot(um.w, UNIT_WORDS, [&](int i) {
        Unit *e = &s_units[i];
        if (e == u || !e->active || e->faction != u->faction || !(e->hp < e->maxHp)) return;
        float d = Dist(e->pos, u->pos);
        if (d < best) {
            best = d;
            patient = e;
        }
    });
    if (patient) EntityManager_UnitRepairTarget(u, patient->id, -1);
}

// Construction and repair. Always followed by the no-target step, which
// walks the compiler along whatever path its job gave it.
static void CompilerWork(Unit *u, float dt) {
    if (u->targetBuildingId != -1) {
        Building *b = EntityManager_GetBuilding(u->targetBuildingId);
        if (!b || b->faction != u->faction) {
            FinishBuildingJob(u);
            return;
        }
        Vector2 p = NearestFootprintPoint(b, u->pos);
        float d = Dist(p, u->pos);
        Vector2 c = BuildingCentre(b);
        if (b->underConstruction) {
            if (d > WORK_REACH) {
                ApproachJob(u, p);
                return;
            }
            StartWork(u, c, dt);
            float span = b->buildTime > 1.0f ? b->buildTime : 1.0f;
            b->buildProgress += (1.0f / span) * dt;
            if (s_fnConstructionWork) s_fnConstructionWork(p);
            if (b->buildProgress >= 1.0f) {
                b->buildProgress = 1.0f;
                b->underConstruction = 0;
                b->hp = b->maxHp;
                FinishBuildingJob(u);
            }
            return;
        }
        if (b->hp >= b->maxHp) {
            FinishBuildingJob(u);
            return;
        }
        if (d > WORK_REACH) {
            ApproachJob(u, p);
            return;
        }
        StartWork(u, c, dt);
        b->hp = fminf(b->maxHp, b->hp + COMPILER_REPAIR_RATE * dt);
        if (b->hp >= b->maxHp) FinishBuildingJob(u);
        return;
    }

    if (u->targetUnitId != -1) {
        Unit *patient = EntityManager_GetUnit(u->targetUnitId);
        if (!patient || patient->faction != u->faction || patient->hp >= patient->maxHp) {
            FinishUnitJob(u);
            return;
        }
        float d = Dist(patient->pos, u->pos);
        if (d > WORK_REACH) {
            ApproachJob(u, patient->pos);
            return;
        }
        StartWork(u, patient->pos, dt);
        patient->hp = fminf(patient->maxHp, patient->hp + COMPILER_REPAIR_RATE * dt);
        if (patient->hp >= patient->maxHp) FinishUnitJob(u);
        return;
    }

    if (u->order == ORDER_NONE) SearchForJob(u);
}

static void UpdateUnit(Unit *u, float dt) {
    u->animClock += ANIM_CLOCK_RATE * dt;
    if (u->fireCooldown > 0.0f) u->fireCooldown -= dt;
    if (u->muzzleFlashTimer > 0.0f) u->muzzleFlashTimer -= dt;
    if (u->offline) {
        // Frozen in place, order and path kept for when power returns.
        StandStill(u);
        return;
    }
    if (u->type == UNIT_COMPILER) {
        CompilerWork(u, dt);
        NoTarget(u, dt);
        return;
    }
    AimTarget t;
    if (ResolveTarget(u, &t)) EngageTarget(u, t, dt);
    else NoTarget(u, dt);
}

// ---------------------------------------------------------------- building pass

// Where a factory puts a finished unit: the middle of its right, bottom, top
// or left side, just outside the footprint, the first free tile in the map
// (the pathfinder counts every tile outside the map as blocked).
static Vector2 SpawnPoint(const Building *b) {
    int w = b->widthTiles;
    int h = b->heightTiles;
    const int offsets[4][2] = {{w, h / 2}, {w / 2, h}, {w / 2, -1}, {-1, h / 2}};
    int tx = b->tileX + w;
    int ty = b->tileY;  // fallback: right of the top-right corner, blocked or not
    for (const auto &o : offsets) {
        int x = b->tileX + o[0];
        int y = b->tileY + o[1];
        if (Pathfinder_IsObstacle(x, y)) continue;
        tx = x;
        ty = y;
        break;
    }
    return {(tx + 0.5f) * TILE_SIZE, (ty + 0.5f) * TILE_SIZE};
}

static void AdvanceProduction(Building *b, float dt) {
    if (b->queueCount < 1) return;
    ProductionSlot &head = b->queue[0];
    head.elapsed += dt;
    if (head.elapsed < head.duration) return;
    int type = head.unitType;
    EntityManager_CancelQueue(b, 0);
    Vector2 p = SpawnPoint(b);
    // A full pool swallows the unit: the queue entry is already gone.
    Unit *u = EntityManager_SpawnUnit(type, b->faction, p.x, p.y);
    if (!u) return;
    IndexUnitChanged(u);
    EntityManager_UnitMoveTo(u, p.x + SPAWN_WALK_OFF, p.y + SPAWN_WALK_OFF);
}

// The maintenance hub speeds up nearby sites and heals nearby units and
// finished buildings of its faction (itself and offline ones included).
static void RunHubAura(const Building *hub, float dt) {
    Vector2 c = BuildingCentre(hub);
    BuildingMask bm;
    QueryBuildings(c, HUB_RADIUS, &bm);
    ForEachSlot(bm.w, BUILDING_WORDS, [&](int i) {
        Building *b = &s_buildings[i];
        if (!b->active || b->faction != hub->faction || !b->underConstruction) return;
        if (Dist(BuildingCentre(b), c) > HUB_RADIUS) return;
        float span = b->buildTime > 1.0f ? b->buildTime : 1.0f;
        b->buildProgress += (1.0f / span) * HUB_BUILD_FACTOR * dt;
    });
    UnitMask um;
    QueryUnits(c, HUB_RADIUS, &um);
    ForEachSlot(um.w, UNIT_WORDS, [&](int i) {
        Unit *u = &s_units[i];
        if (!u->active || u->faction != hub->faction || !(u->hp < u->maxHp)) return;
        if (Dist(u->pos, c) > HUB_RADIUS) return;
        u->hp = fminf(u->maxHp, u->hp + HUB_REPAIR_RATE * dt);
    });
    ForEachSlot(bm.w, BUILDING_WORDS, [&](int i) {
        Building *b = &s_buildings[i];
        if (!b->active || b->faction != hub->faction || b->underConstruction || !(b->hp < b->maxHp)) return;
        if (Dist(BuildingCentre(b), c) > HUB_RADIUS) return;
        b->hp = fminf(b->maxHp, b->hp + HUB_REPAIR_RATE * dt);
    });
}

// Nearest enemy unit in range, else nearest enemy building; later slots win
// ties. Then turn and, when aimed and cooled down, fire.
static void RunTurret(Building *b, const BuildingConfig &cfg, float dt) {
    Vector2 c = BuildingCentre(b);
    float best = cfg.attackRange;
    int target = 0;
    Vector2 aim = c;
    bool found = false;
    UnitMask um;
    QueryUnits(c, cfg.attackRange, &um);
    ForEachSlot(um.w, UNIT_WORDS, [&](int i) {
        const Unit *u = &s_units[i];
        if (!u->active || !IsEnemyFaction(b->faction, u->faction)) return;
        float d = Dist(u->pos, c);
        if (best >= d) {
            best = d;
            target = u->id;
            aim = u->pos;
            found = true;
        }
    });
    if (!found) {
        BuildingMask bm;
        QueryBuildings(c, cfg.attackRange, &bm);
        ForEachSlot(bm.w, BUILDING_WORDS, [&](int i) {
            const Building *o = &s_buildings[i];
            if (!o->active || !IsEnemyFaction(b->faction, o->faction)) return;
            Vector2 oc = BuildingCentre(o);
            float d = Dist(oc, c);
            if (best >= d) {
                best = d;
                target = o->id + BUILDING_TARGET_TAG;
                aim = oc;
                found = true;
            }
        });
    }
    if (!found) return;

    float a = atan2f(aim.y - c.y, aim.x - c.x);
    b->turretAngle = TurnToward(b->turretAngle, a, BUILDING_TURRET_TURN * dt);
    if (fabsf(WrapAngle(a - b->turretAngle)) < AIM_TOLERANCE && b->fireCooldown <= 0.0f) {
        b->muzzleFlashTimer = MUZZLE_FLASH_TIME;
        b->fireCooldown = cfg.fireRate > 0.0f ? 1.0f / cfg.fireRate : 1.0f;
        Combat_FireBuilding(b, target, aim.x, aim.y);
    }
}

static void UpdateBuilding(Building *b, float dt) {
    b->age += dt;
    if (b->fireCooldown > 0.0f) b->fireCooldown -= dt;
    if (b->muzzleFlashTimer > 0.0f) b->muzzleFlashTimer -= dt;

    if (b->underConstruction) {
        if (b->buildTime <= 0.0f) {
            b->underConstruction = 0;
            b->buildProgress = 1.0f;
            b->hp = b->maxHp;
            return;
        }
        // Hit points follow progress every frame, so damage to a site is
        // undone unless it destroys the site outright.
        b->hp = (b->buildProgress * SITE_HP_SPAN + SITE_HP_FLOOR) * b->maxHp;
        if (b->buildProgress >= 1.0f) {
            b->buildProgress = 1.0f;
            b->underConstruction = 0;
            b->hp = b->maxHp;
        }
        return;
    }
    // The upgrade runs while the HQ stands, power or not, beside its queue.
    HqUpgrade_Advance(b, dt);
    if (b->offline) return;  // no production, no aura, no fire

    AdvanceProduction(b, dt);
    if (b->type == BUILDING_MAINTENANCE_HUB) RunHubAura(b, dt);
    if (b->type >= 0 && b->type < BUILDING_TYPE_COUNT && G_BUILDING_CFG[b->type].hasWeapon) {
        RunTurret(b, G_BUILDING_CFG[b->type], dt);
    }
}

// ---------------------------------------------------------------- entry point

void EntityManager_Update(float dt) {
    s_units = EntityManager_GetAllUnits(nullptr);
    s_buildings = EntityManager_GetAllBuildings(nullptr);
    if (s_indexEnabled) BuildIndex();

    // No building is spawned or removed during the update, so the building
    // high-water mark is fixed; the unit mark may rise as factories deliver,
    // and the unit pass must see those newcomers.
    int buildingHigh = EntityManager_GetBuildingHighWater();
    for (int i = 0; i < buildingHigh; i++) {
        if (s_buildings[i].active) UpdateBuilding(&s_buildings[i], dt);
    }
    for (int i = 0; i < EntityManager_GetUnitHighWater(); i++) {
        if (s_units[i].active) UpdateUnit(&s_units[i], dt);
    }
}
