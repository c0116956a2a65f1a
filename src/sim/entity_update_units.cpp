// The unit pass of the entity update: orders, target choice, chasing,
// firing, compiler work (construction and repair) and movement, one unit
// at a time in slot order.
#include <cmath>

#include "sim/combat.h"
#include "sim/entity_manager.h"
#include "sim/entity_update.h"
#include "sim/entity_update_internal.h"
#include "sim/pathfinder.h"
#include "sim/spatial_index.h"

// ---------------------------------------------------------------- tuning

static const float ANIM_CLOCK_RATE = 4.0f;
static const float WORK_REACH = 140.0f;             // a compiler works this close to its job
static const float JOB_SEARCH_RADIUS = 240.0f;      // an idle compiler looks this far for work
static const float CONSTRUCTION_PREFERENCE = 0.7f;  // unfinished sites look nearer than they are
static const float COMPILER_REPAIR_RATE = 28.0f;    // hit points per second
static const float REPATH_DISTANCE = 36.0f;         // goal drift that earns a new path
static const float UNARMED_PENALTY = 32.0f;         // armed enemies are shot first
static const float ARMED_BUILDING_FACTOR = 0.8f;    // turrets are shot before other buildings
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

// ---------------------------------------------------------------- state

static Unit *s_units = nullptr;  // the entity manager's pools, cached per pass
static Building *s_buildings = nullptr;
static EntityConstructionWorkFn s_fnConstructionWork = nullptr;

void EntityManager_SetConstructionWorkCallback(EntityConstructionWorkFn fn) { s_fnConstructionWork = fn; }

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
    u->bodyAngle = EntityUpdate_TurnToward(u->bodyAngle, a, HULL_TURN_MOVING * dt);
    float err = fabsf(EntityUpdate_WrapAngle(a - u->bodyAngle));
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
    SpatialIndex_UnitMoved((int)(u - s_units), u);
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
    u->turretAngle = EntityUpdate_TurnToward(u->turretAngle, a, TURRET_TURN_ATTACKING * dt);

    float reach = u->attackRange + (t.building ? EntityUpdate_ReachAllowance(t.building) : 0.0f);
    if (reach >= d) {
        StandStill(u);
        u->pathCount = 0;
        u->pathIndex = 0;
        if (fabsf(EntityUpdate_WrapAngle(a - u->turretAngle)) < ENTITY_AIM_TOLERANCE && u->fireCooldown <= 0.0f) {
            u->fireCooldown = UnitCooldown(u);
            u->muzzleFlashTimer = ENTITY_MUZZLE_FLASH_TIME;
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
    SpatialUnitSet um;
    SpatialIndex_QueryEnemyUnits(u->pos, u->attackRange, u->faction, &um);
    // The index's bodies hold every active unit's faction and position as
    // they are now, packed tight: most candidates are turned away on them
    // without a cache miss on their record. The penalty only adds, so a
    // body farther than the best score cannot win.
    const SpatialUnitBodies *bodies = SpatialIndex_UnitBodies();
    SpatialIndex_ForEachSlot(um, [&](int i) {
        if (!EntityUpdate_IsEnemyFaction(u->faction, bodies->faction[i])) return;
        if (!(best >= Dist({bodies->x[i], bodies->y[i]}, u->pos))) return;
        Unit *e = &s_units[i];
        if (!e->active || !EntityUpdate_IsEnemyFaction(u->faction, e->faction)) return;
        float score = Dist(e->pos, u->pos) + (e->damage <= 0.0f ? UNARMED_PENALTY : 0.0f);
        if (best >= score) {
            best = score;
            bestUnit = e;
        }
    });
    // A fight takes an attack-moving unit off its path: it walks on after.
    if (bestUnit) {
        if (u->attackMove) u->attackMoveEngaged = 1;
        u->targetUnitId = bestUnit->id;
        u->targetBuildingId = -1;
        u->order = ORDER_ATTACK;
        *out = {bestUnit->pos, nullptr};
        return true;
    }

    best = u->attackRange;
    Building *bestBuilding = nullptr;
    SpatialBuildingSet bm;
    SpatialIndex_QueryBuildings(u->pos, u->attackRange + SpatialIndex_MaxBuildingReach(), &bm);
    SpatialIndex_ForEachSlot(bm, [&](int i) {
        Building *b = &s_buildings[i];
        if (!b->active || !EntityUpdate_IsEnemyFaction(u->faction, b->faction)) return;
        float gap = Dist(BuildingCentre(b), u->pos) - EntityUpdate_ReachAllowance(b);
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
        if (u->attackMove) u->attackMoveEngaged = 1;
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
    // The fight of an attack-move is over: on toward its goal, once per
    // fight (an unreachable goal then simply ends the attack-move).
    if (u->attackMove && u->attackMoveEngaged) {
        u->attackMoveEngaged = 0;
        u->targetUnitId = -1;
        u->targetBuildingId = -1;
        PlanPath(u, u->attackMoveGoal);
        u->order = ORDER_PATROL;
    }
    u->turretAngle = EntityUpdate_TurnToward(u->turretAngle, u->bodyAngle, TURRET_TURN_IDLE * dt);
    if (HasPathLeft(u)) {
        MoveAlongPath(u, dt, false);
    } else {
        StandStill(u);
        if (u->order == ORDER_ATTACK) u->order = ORDER_NONE;
    }
    // At the goal an attack-move ends: the unit holds there.
    if (u->attackMove && !u->attackMoveEngaged && !HasPathLeft(u)) {
        u->attackMove = 0;
        if (u->order == ORDER_PATROL) u->order = ORDER_NONE;
    }
}

// Starts the first order of the unit's waiting list that still makes
// sense (its target alive, hostile or in need of mending); the others
// before it are dropped.
static void StartListedOrder(Unit *u) {
    while (u->orderListCount > 0 && EntityManager_UnitIsIdle(u)) {
        const UnitListedOrder o = u->orderList[0];
        for (int i = 1; i < u->orderListCount && i < UNIT_ORDER_LIST_MAX; i++) u->orderList[i - 1] = u->orderList[i];
        u->orderListCount--;
        switch (o.kind) {
        case UNIT_LISTED_MOVE: EntityManager_UnitMoveTo(u, o.point.x, o.point.y); break;
        case UNIT_LISTED_ATTACK_MOVE: EntityManager_UnitAttackMove(u, o.point.x, o.point.y); break;
        case UNIT_LISTED_ATTACK_UNIT: {
            const Unit *t = EntityManager_GetUnit(o.targetId);
            if (t && EntityUpdate_IsEnemyFaction(u->faction, t->faction)) EntityManager_UnitAttackTarget(u, o.targetId, -1);
            break;
        }
        case UNIT_LISTED_ATTACK_BUILDING: {
            const Building *t = EntityManager_GetBuilding(o.targetId);
            if (t && EntityUpdate_IsEnemyFaction(u->faction, t->faction)) EntityManager_UnitAttackTarget(u, -1, o.targetId);
            break;
        }
        case UNIT_LISTED_REPAIR_UNIT: {
            const Unit *t = EntityManager_GetUnit(o.targetId);
            if (t && t != u && t->faction == u->faction && t->hp < t->maxHp) EntityManager_UnitRepairTarget(u, o.targetId, -1);
            break;
        }
        case UNIT_LISTED_REPAIR_BUILDING: {
            const Building *t = EntityManager_GetBuilding(o.targetId);
            if (t && t->faction == u->faction && (t->underConstruction || t->hp < t->maxHp))
                EntityManager_UnitRepairTarget(u, -1, o.targetId);
            break;
        }
        case UNIT_LISTED_CONSTRUCT: {
            const Building *t = EntityManager_GetBuilding(o.targetId);
            if (t && t->faction == u->faction && t->underConstruction) EntityManager_UnitConstructBuilding(u, o.targetId);
            break;
        }
        default: break;
        }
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
    u->bodyAngle = EntityUpdate_TurnToward(u->bodyAngle, a, HULL_TURN_WORKING * dt);
    u->turretAngle = EntityUpdate_TurnToward(u->turretAngle, a, TURRET_TURN_WORKING * dt);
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
    SpatialUnitSet um;
    SpatialIndex_QueryFactionUnits(u->pos, JOB_SEARCH_RADIUS, u->faction, &um);
    const SpatialUnitBodies *bodies = SpatialIndex_UnitBodies();
    SpatialIndex_ForEachSlot(um, [&](int i) {
        if (bodies->faction[i] != u->faction || !(Dist({bodies->x[i], bodies->y[i]}, u->pos) < best)) return;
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
                b->hp = EntityUpdate_SiteHp(b);  // what it was dealt stays dealt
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
    if (u->orderListCount > 0 && EntityManager_UnitIsIdle(u)) StartListedOrder(u);
    if (u->type == UNIT_COMPILER) {
        CompilerWork(u, dt);
        NoTarget(u, dt);
        return;
    }
    AimTarget t;
    if (ResolveTarget(u, &t)) EngageTarget(u, t, dt);
    else NoTarget(u, dt);
}

void EntityUpdate_UnitPass(Unit *units, Building *buildings, float dt) {
    s_units = units;
    s_buildings = buildings;
    // The mark may rise as factories deliver; newcomers move this frame too.
    for (int i = 0; i < EntityManager_GetUnitHighWater(); i++) {
        if (s_units[i].active) UpdateUnit(&s_units[i], dt);
    }
}
