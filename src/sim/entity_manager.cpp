// The entity manager: pools, ids, spawn/destroy, lookups, order operations
// and production queues. The per-frame update pass lives in its own file.
//
// Both pools are scanned linearly in slot order everywhere; that order is
// what decides ties in every nearest-first or least-first search, so it must
// never change (no compaction, no swap-remove).
#include "sim/entity_manager.h"

#include <cmath>
#include <cstring>

#include "core/config.h"
#include "core/sim_state.h"
#include "sim/pathfinder.h"
#include "core/geometry.h"

static Unit s_units[MAX_UNITS];
static int s_unitCount = 0;  // high-water mark: one past the highest slot ever filled
static Building s_buildings[MAX_BUILDINGS];
static int s_buildingCount = 0;
static int s_nextUnitId = 1;
static int s_nextBuildingId = 1;
static int s_entityTimestamp = 1;  // creation order shared by units and buildings
static int s_selectedBuildingId = -1;

// Id lookups run many times per frame (every target check, every shot), so
// each pool keeps a small index from id to the slot it was spawned into,
// keyed by the id's low bits. An entry is only a hint: the record itself
// must still be active and carry the id, so a slot freed by clearing
// `active` (as combat does) or reused by a later spawn never answers. When a
// newer id has taken the entry, the lookup falls back to the plain scan in
// slot order, which gives the same answer.
struct IdIndexEntry {
    int32_t id;
    int32_t slot;
};
static const int UNIT_ID_INDEX_SIZE = 4 * MAX_UNITS;  // powers of two
static const int BUILDING_ID_INDEX_SIZE = 4 * MAX_BUILDINGS;
static IdIndexEntry s_unitIdIndex[UNIT_ID_INDEX_SIZE];
static IdIndexEntry s_buildingIdIndex[BUILDING_ID_INDEX_SIZE];

// The part of the world held here, for the replay's keyframes.
[[maybe_unused]] static const bool s_stateRegistered =
    SimState_Register(s_units, sizeof s_units) &&
    SimState_Register(&s_unitCount, sizeof s_unitCount) &&
    SimState_Register(s_buildings, sizeof s_buildings) &&
    SimState_Register(&s_buildingCount, sizeof s_buildingCount) &&
    SimState_Register(&s_nextUnitId, sizeof s_nextUnitId) &&
    SimState_Register(&s_nextBuildingId, sizeof s_nextBuildingId) &&
    SimState_Register(&s_entityTimestamp, sizeof s_entityTimestamp) &&
    SimState_Register(&s_selectedBuildingId, sizeof s_selectedBuildingId) &&
    SimState_Register(s_unitIdIndex, sizeof s_unitIdIndex) &&
    SimState_Register(s_buildingIdIndex, sizeof s_buildingIdIndex);

// A speed in this open range is read as tiles per second.
static const float TILE_SPEED_LIMIT = 10.0f;
// A construction site starts with this share of its hit points and progress.
static const float SITE_HP_SHARE = 0.1f;
static const float SITE_START_PROGRESS = 0.05f;
// "Nothing found yet" for the nearest/least searches.
static const float SEARCH_START = 1e9f;

void EntityManager_Init(void) {
    memset(s_units, 0, sizeof(s_units));
    memset(s_buildings, 0, sizeof(s_buildings));
    memset(s_unitIdIndex, 0, sizeof(s_unitIdIndex));
    memset(s_buildingIdIndex, 0, sizeof(s_buildingIdIndex));
    s_unitCount = 0;
    s_buildingCount = 0;
    s_nextUnitId = 1;
    s_nextBuildingId = 1;
    s_entityTimestamp = 1;
    s_selectedBuildingId = -1;
}

Unit *EntityManager_GetUnit(int id) {
    // A cleared slot holds id 0: never match it. Ids not handed out yet
    // cannot be in the pool.
    if (id <= 0 || id >= s_nextUnitId) return nullptr;
    const IdIndexEntry &hint = s_unitIdIndex[id & (UNIT_ID_INDEX_SIZE - 1)];
    if (hint.id == id) {
        Unit *u = &s_units[hint.slot];
        return (u->active && u->id == id) ? u : nullptr;
    }
    for (int i = 0; i < MAX_UNITS; i++) {
        if (s_units[i].active && s_units[i].id == id) return &s_units[i];
    }
    return nullptr;
}

Building *EntityManager_GetBuilding(int id) {
    if (id <= 0 || id >= s_nextBuildingId) return nullptr;
    const IdIndexEntry &hint = s_buildingIdIndex[id & (BUILDING_ID_INDEX_SIZE - 1)];
    if (hint.id == id) {
        Building *b = &s_buildings[hint.slot];
        return (b->active && b->id == id) ? b : nullptr;
    }
    for (int i = 0; i < MAX_BUILDINGS; i++) {
        if (s_buildings[i].active && s_buildings[i].id == id) return &s_buildings[i];
    }
    return nullptr;
}

Unit *EntityManager_GetAllUnits(int *outCount) {
    if (outCount) *outCount = MAX_UNITS;
    return s_units;
}

Building *EntityManager_GetAllBuildings(int *outCount) {
    if (outCount) *outCount = MAX_BUILDINGS;
    return s_buildings;
}

int EntityManager_GetMaxUnits(void) { return MAX_UNITS; }
int EntityManager_GetMaxBuildings(void) { return MAX_BUILDINGS; }
int EntityManager_GetUnitHighWater(void) { return s_unitCount; }
int EntityManager_GetBuildingHighWater(void) { return s_buildingCount; }
int EntityManager_GetSelectedBuildingId(void) { return s_selectedBuildingId; }
void EntityManager_SetSelectedBuildingId(int id) { s_selectedBuildingId = id; }

// ---------------------------------------------------------------- spawn / remove

Unit *EntityManager_SpawnUnit(int type, int faction, float x, float y) {
    if (!IsValidUnitType(type)) return nullptr;
    int slot = -1;
    for (int i = 0; i < MAX_UNITS; i++) {
        if (!s_units[i].active) {
            slot = i;
            break;
        }
    }
    if (slot < 0) return nullptr;

    const UnitConfig &cfg = G_UNIT_CFG[type];
    Unit *u = &s_units[slot];
    memset(u, 0, sizeof(*u));
    u->id = s_nextUnitId++;
    u->type = type;
    u->faction = faction;
    u->pos = {x, y};
    u->maxHp = cfg.maxHp;
    u->hp = cfg.maxHp;
    u->speed = cfg.speed;
    if (u->speed > 0.0f && u->speed < TILE_SPEED_LIMIT) u->speed *= (float)TILE_SIZE;
    u->attackRange = cfg.attackRange;
    u->damage = cfg.damage;
    u->sightTiles = cfg.sightTiles;
    u->powerUpkeep = cfg.powerUpkeep;
    u->isAir = cfg.isAir;
    u->isRecon = cfg.isRecon;
    u->fireRate = cfg.fireRate;
    u->projectileKind = cfg.projectileKind;
    u->altitude = cfg.isAir ? AIR_ALTITUDE : 0.0f;
    u->active = 1;
    u->powerSeq = s_entityTimestamp++;
    u->order = ORDER_NONE;
    u->targetUnitId = -1;
    u->targetBuildingId = -1;
    u->orderTarget = {x, y};
    s_unitIdIndex[u->id & (UNIT_ID_INDEX_SIZE - 1)] = {u->id, slot};
    if (slot >= s_unitCount) s_unitCount = slot + 1;
    return u;
}

void EntityManager_DestroyUnit(int id) {
    Unit *u = EntityManager_GetUnit(id);
    if (!u) return;
    u->active = 0;
    u->selected = 0;
}

Building *EntityManager_SpawnBuilding(int type, int faction, int tileX, int tileY, bool complete) {
    if (!IsValidBuildingType(type)) return nullptr;
    // Written as differences so that no sum of a huge tile and a width can
    // overflow before the comparison.
    const int mapTiles = Config_GetMapSizeTiles();
    if (tileX < 0 || tileY < 0 || tileX > mapTiles - G_BUILDING_CFG[type].widthTiles ||
        tileY > mapTiles - G_BUILDING_CFG[type].heightTiles) {
        return nullptr;
    }
    int slot = -1;
    for (int i = 0; i < MAX_BUILDINGS; i++) {
        if (!s_buildings[i].active) {
            slot = i;
            break;
        }
    }
    if (slot < 0) return nullptr;

    const BuildingConfig &cfg = G_BUILDING_CFG[type];
    Building *b = &s_buildings[slot];
    memset(b, 0, sizeof(*b));
    b->id = s_nextBuildingId++;
    b->type = type;
    b->faction = faction;
    b->tileX = tileX;
    b->tileY = tileY;
    b->widthTiles = cfg.widthTiles;
    b->heightTiles = cfg.heightTiles;
    b->maxHp = cfg.maxHp;
    b->buildTime = cfg.buildTime;
    b->active = 1;
    b->powerSeq = s_entityTimestamp++;
    b->hqLevel = (type == BUILDING_SUPERCOMPUTE_HQ) ? 1 : 0;
    if (complete) {
        b->hp = cfg.maxHp;
        b->buildProgress = 1.0f;
        b->underConstruction = 0;
    } else {
        b->hp = SITE_HP_SHARE * cfg.maxHp;
        // A type that needs no construction work is finished at once (its
        // progress reads complete) but still starts at the site's hit points.
        b->underConstruction = cfg.buildTime > 0.0f ? 1 : 0;
        b->buildProgress = b->underConstruction ? SITE_START_PROGRESS : 1.0f;
    }
    Pathfinder_RegisterBuilding(b, true);
    s_buildingIdIndex[b->id & (BUILDING_ID_INDEX_SIZE - 1)] = {b->id, slot};
    if (slot >= s_buildingCount) s_buildingCount = slot + 1;
    return b;
}

void EntityManager_DestroyBuilding(int id) {
    Building *b = EntityManager_GetBuilding(id);
    if (!b) return;
    Pathfinder_RegisterBuilding(b, false);
    b->active = 0;
    if (s_selectedBuildingId == id) s_selectedBuildingId = -1;
}

// ---------------------------------------------------------------- orders

// Whether a unit may take an order at all.
static bool CanTakeOrder(const Unit *unit) {
    return unit && unit->active && !unit->offline;
}

// Any new order ends an attack-move; the attack-move sets it again after.
static void EndAttackMove(Unit *unit) {
    unit->attackMove = 0;
    unit->attackMoveEngaged = 0;
}

static void PlanPath(Unit *unit, Vector2 goal) {
    EndAttackMove(unit);
    unit->pathCount = Pathfinder_FindPathWorld(unit->pos, goal, unit->isAir != 0, unit->path, MAX_PATH_POINTS);
    unit->pathIndex = 0;
}

// The goal of an attack or repair: the building's nearest footprint point
// (unit target -1), the target unit's position, else the unit's own place.
static Vector2 TargetGoal(const Unit *unit, int targetUnitId, int targetBuildingId) {
    if (targetUnitId == -1 && targetBuildingId > 0) {
        const Building *b = EntityManager_GetBuilding(targetBuildingId);
        if (b) return NearestFootprintPoint(b, unit->pos);
    }
    if (targetUnitId > 0) {
        const Unit *t = EntityManager_GetUnit(targetUnitId);
        if (t) return t->pos;
    }
    return unit->pos;
}

void EntityManager_UnitStop(Unit *unit) {
    // Stop is the one order that reaches offline and freed slots too: it only
    // clears state, and clearing is always safe.
    if (!unit) return;
    EndAttackMove(unit);
    unit->orderListCount = 0;
    unit->order = ORDER_NONE;
    unit->targetUnitId = -1;
    unit->targetBuildingId = -1;
    unit->pathCount = 0;
    unit->pathIndex = 0;
    unit->vel = {0.0f, 0.0f};
    unit->orderTarget = unit->pos;
}

// Clamps a finite order point onto the map; false for a point that is not
// a number or infinite (such an order is refused: there is no sensible
// place to walk to, and a unit sent off the map never comes back).
static bool OrderPointOnMap(float *x, float *y) {
    if (!std::isfinite(*x) || !std::isfinite(*y)) return false;
    const float edge = (float)(Config_GetMapSizeTiles() * TILE_SIZE) - 1.0f;
    *x = *x < 0.0f ? 0.0f : (*x > edge ? edge : *x);
    *y = *y < 0.0f ? 0.0f : (*y > edge ? edge : *y);
    return true;
}

void EntityManager_UnitMoveTo(Unit *unit, float x, float y) {
    if (!CanTakeOrder(unit) || !OrderPointOnMap(&x, &y)) return;
    unit->targetUnitId = -1;
    unit->targetBuildingId = -1;
    unit->orderTarget = {x, y};
    PlanPath(unit, unit->orderTarget);
    unit->order = ORDER_MOVE;
}

void EntityManager_UnitPatrol(Unit *unit, float x, float y) {
    if (!CanTakeOrder(unit) || !OrderPointOnMap(&x, &y)) return;
    EntityManager_UnitMoveTo(unit, x, y);
    unit->order = ORDER_PATROL;
}

void EntityManager_UnitAttackMove(Unit *unit, float x, float y) {
    if (!CanTakeOrder(unit) || !OrderPointOnMap(&x, &y)) return;
    EntityManager_UnitMoveTo(unit, x, y);
    if (unit->damage <= 0.0f || unit->attackRange <= 0.0f) return;  // nothing to fight with: a walk
    unit->order = ORDER_PATROL;
    unit->attackMove = 1;
    unit->attackMoveEngaged = 0;
    unit->attackMoveGoal = {x, y};
}

bool EntityManager_UnitAppendListed(Unit *unit, const UnitListedOrder *order) {
    if (!unit || !order || !unit->active) return false;
    if (unit->orderListCount < 0 || unit->orderListCount >= UNIT_ORDER_LIST_MAX) return false;
    unit->orderList[unit->orderListCount++] = *order;
    return true;
}

void EntityManager_UnitClearListed(Unit *unit) {
    if (unit) unit->orderListCount = 0;
}

bool EntityManager_UnitIsIdle(const Unit *unit) {
    return unit && unit->active && unit->order == ORDER_NONE && unit->targetUnitId == -1 &&
           unit->targetBuildingId == -1 && !unit->attackMove;
}

void EntityManager_UnitAttackTarget(Unit *unit, int targetUnitId, int targetBuildingId) {
    if (!CanTakeOrder(unit) || unit->damage <= 0.0f) return;
    unit->order = ORDER_ATTACK;
    unit->targetUnitId = targetUnitId;
    unit->targetBuildingId = targetBuildingId;
    unit->orderTarget = TargetGoal(unit, targetUnitId, targetBuildingId);
    PlanPath(unit, unit->orderTarget);
}

void EntityManager_UnitConstructBuilding(Unit *unit, int buildingId) {
    if (!CanTakeOrder(unit) || unit->type != UNIT_COMPILER || buildingId <= 0) return;
    const Building *b = EntityManager_GetBuilding(buildingId);
    if (!b) return;
    unit->targetBuildingId = buildingId;
    unit->targetUnitId = -1;
    unit->order = ORDER_MOVE;
    unit->orderTarget = BuildingCentre(b);
    // Walk to the near edge, not the centre: the centre is inside the
    // footprint, which a ground path can only reach by the fallback.
    PlanPath(unit, NearestFootprintPoint(b, unit->pos));
}

void EntityManager_UnitRepairTarget(Unit *unit, int targetUnitId, int targetBuildingId) {
    if (!CanTakeOrder(unit) || unit->type != UNIT_COMPILER) return;
    unit->targetUnitId = targetUnitId;
    unit->targetBuildingId = targetBuildingId;
    unit->order = ORDER_MOVE;
    unit->orderTarget = TargetGoal(unit, targetUnitId, targetBuildingId);
    PlanPath(unit, unit->orderTarget);
}

Unit *EntityManager_FindNearestIdleCompiler(int faction, float x, float y) {
    Unit *best = nullptr;
    float bestDist = SEARCH_START;
    for (int i = 0; i < s_unitCount; i++) {
        Unit *u = &s_units[i];
        if (!u->active || u->offline || u->faction != faction) continue;
        if (u->type != UNIT_COMPILER || u->order != ORDER_NONE) continue;
        float d = std::hypot(u->pos.x - x, u->pos.y - y);
        if (d < bestDist) {
            bestDist = d;
            best = u;
        }
    }
    return best;
}

// ---------------------------------------------------------------- production

bool EntityManager_QueueUnit(Building *building, int unitType) {
    if (!building || !building->active || building->underConstruction || building->offline) return false;
    if (building->queueCount >= MAX_QUEUE || !IsValidUnitType(unitType)) return false;
    if (building->type != G_UNIT_CFG[unitType].factoryType) return false;
    ProductionSlot &slot = building->queue[building->queueCount];
    slot.unitType = unitType;
    slot.elapsed = 0.0f;
    slot.duration = G_UNIT_CFG[unitType].buildTime;
    building->queueCount++;
    return true;
}

float EntityManager_GetPendingProductionTime(const Building *building) {
    if (!building || !building->active || building->queueCount <= 0) return 0.0f;
    float remaining = building->queue[0].duration - building->queue[0].elapsed;
    float total = remaining > 0.0f ? remaining : 0.0f;
    for (int i = 1; i < building->queueCount && i < MAX_QUEUE; i++) total += building->queue[i].duration;
    return total;
}

Building *EntityManager_FindBestFactoryForUnit(int unitType, int faction) {
    if (!IsValidUnitType(unitType)) return nullptr;
    int factoryType = G_UNIT_CFG[unitType].factoryType;
    Building *best = nullptr;
    float bestTime = SEARCH_START;
    for (int i = 0; i < s_buildingCount; i++) {
        Building *b = &s_buildings[i];
        if (!b->active || b->faction != faction || b->underConstruction) continue;
        if (b->type != factoryType || b->queueCount > MAX_QUEUE - 1) continue;
        float t = EntityManager_GetPendingProductionTime(b);
        if (t < bestTime) {
            bestTime = t;
            best = b;
        }
    }
    return best;
}

bool EntityManager_QueueUnitAuto(int unitType, int faction) {
    Building *b = EntityManager_FindBestFactoryForUnit(unitType, faction);
    if (!b || b->offline) return false;
    return EntityManager_QueueUnit(b, unitType);
}

void EntityManager_CancelQueue(Building *building, int index) {
    if (!building || index < 0 || index >= building->queueCount) return;
    for (int i = index; i + 1 < building->queueCount; i++) building->queue[i] = building->queue[i + 1];
    building->queueCount--;
    building->queue[building->queueCount] = ProductionSlot{};
    if (index == 0 && building->queueCount > 0) building->queue[0].elapsed = 0.0f;
}
