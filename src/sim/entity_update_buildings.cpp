// The building pass of the entity update: construction, production, the
// maintenance hub's aura and turret fire, one building at a time in slot
// order.
#include "sim/combat.h"
#include "sim/entity_manager.h"
#include "sim/entity_update.h"
#include "sim/entity_update_internal.h"
#include "sim/hq_upgrade.h"
#include "sim/pathfinder.h"
#include "sim/spatial_index.h"

// ---------------------------------------------------------------- tuning

static const float HUB_RADIUS = 336.0f;   // 7 tiles, centre to centre (or unit position)
static const float HUB_BUILD_FACTOR = 0.8f;
static const float SPAWN_WALK_OFF = 64.0f;
static const float BUILDING_TURRET_TURN = 5.0f;
static const int BUILDING_TARGET_TAG = 1000000;  // turret target value of a building

static Unit *s_units = nullptr;  // the entity manager's pools, cached per pass
static Building *s_buildings = nullptr;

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
    SpatialIndex_UnitMoved((int)(u - s_units), u);
    // Off to the rally point when the building has one (an attack-move when
    // it was set on an enemy), else a step clear of the door.
    if (!b->hasRally) EntityManager_UnitMoveTo(u, p.x + SPAWN_WALK_OFF, p.y + SPAWN_WALK_OFF);
    else if (b->rallyAttack) EntityManager_UnitAttackMove(u, b->rallyPoint.x, b->rallyPoint.y);
    else EntityManager_UnitMoveTo(u, b->rallyPoint.x, b->rallyPoint.y);
}

// The maintenance hub speeds up nearby sites and heals nearby units and
// finished buildings of its faction (itself and offline ones included).
static void RunHubAura(const Building *hub, float dt) {
    Vector2 c = BuildingCentre(hub);
    SpatialBuildingSet bm;
    SpatialIndex_QueryBuildings(c, HUB_RADIUS, &bm);
    SpatialIndex_ForEachSlot(bm, [&](int i) {
        Building *b = &s_buildings[i];
        if (!b->active || b->faction != hub->faction || !b->underConstruction) return;
        if (Dist(BuildingCentre(b), c) > HUB_RADIUS) return;
        float span = b->buildTime > 1.0f ? b->buildTime : 1.0f;
        b->buildProgress += (1.0f / span) * HUB_BUILD_FACTOR * dt;
    });
    SpatialUnitSet um;
    SpatialIndex_QueryFactionUnits(c, HUB_RADIUS, hub->faction, &um);
    const SpatialUnitBodies *bodies = SpatialIndex_UnitBodies();
    SpatialIndex_ForEachSlot(um, [&](int i) {
        if (bodies->faction[i] != hub->faction || Dist({bodies->x[i], bodies->y[i]}, c) > HUB_RADIUS) return;
        Unit *u = &s_units[i];
        if (!u->active || u->faction != hub->faction || !(u->hp < u->maxHp)) return;
        if (Dist(u->pos, c) > HUB_RADIUS) return;
        u->hp = fminf(u->maxHp, u->hp + HUB_REPAIR_HP_PER_SECOND * dt);
    });
    SpatialIndex_ForEachSlot(bm, [&](int i) {
        Building *b = &s_buildings[i];
        if (!b->active || b->faction != hub->faction || b->underConstruction || !(b->hp < b->maxHp)) return;
        if (Dist(BuildingCentre(b), c) > HUB_RADIUS) return;
        b->hp = fminf(b->maxHp, b->hp + HUB_REPAIR_HP_PER_SECOND * dt);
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
    SpatialUnitSet um;
    SpatialIndex_QueryEnemyUnits(c, cfg.attackRange, b->faction, &um);
    // Candidates are turned away on the index's packed bodies first, as the
    // units' target choice does.
    const SpatialUnitBodies *bodies = SpatialIndex_UnitBodies();
    SpatialIndex_ForEachSlot(um, [&](int i) {
        if (!EntityUpdate_IsEnemyFaction(b->faction, bodies->faction[i])) return;
        if (!(best >= Dist({bodies->x[i], bodies->y[i]}, c))) return;
        const Unit *u = &s_units[i];
        if (!u->active || !EntityUpdate_IsEnemyFaction(b->faction, u->faction)) return;
        float d = Dist(u->pos, c);
        if (best >= d) {
            best = d;
            target = u->id;
            aim = u->pos;
            found = true;
        }
    });
    if (!found) {
        SpatialBuildingSet bm;
        SpatialIndex_QueryBuildings(c, cfg.attackRange, &bm);
        SpatialIndex_ForEachSlot(bm, [&](int i) {
            const Building *o = &s_buildings[i];
            if (!o->active || !EntityUpdate_IsEnemyFaction(b->faction, o->faction)) return;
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
    b->turretAngle = EntityUpdate_TurnToward(b->turretAngle, a, BUILDING_TURRET_TURN * dt);
    if (fabsf(EntityUpdate_WrapAngle(a - b->turretAngle)) < ENTITY_AIM_TOLERANCE && b->fireCooldown <= 0.0f) {
        b->muzzleFlashTimer = ENTITY_MUZZLE_FLASH_TIME;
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
            b->hp = b->maxHp - b->siteDamage;
            return;
        }
        // Hit points follow progress every frame, less what the site was
        // dealt: damage lasts, and a site brought to 0 is gone (combat
        // removes it) like any building.
        b->hp = EntityUpdate_SiteHp(b);
        if (b->buildProgress >= 1.0f) {
            b->buildProgress = 1.0f;
            b->underConstruction = 0;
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

void EntityUpdate_BuildingPass(Unit *units, Building *buildings, float dt) {
    s_units = units;
    s_buildings = buildings;
    // No building is spawned or removed during the update, so the mark is fixed.
    int buildingHigh = EntityManager_GetBuildingHighWater();
    for (int i = 0; i < buildingHigh; i++) {
        if (s_buildings[i].active) UpdateBuilding(&s_buildings[i], dt);
    }
}
