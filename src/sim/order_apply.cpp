// The one applier of world-changing orders.
//
// Its input may come from another program over the network, so every field
// is checked before it reaches the simulation: ids act only on the order's
// faction, a build is placed only where that faction's player could place
// it, and a point must be a real point on the map.
#include "sim/order_apply.h"

#include <cmath>

#include "core/config.h"
#include "sim/economy.h"
#include "sim/entity_manager.h"
#include "sim/hq_upgrade.h"
#include "sim/pathfinder.h"
#include "sim/strike.h"
#include "sim/tech_rules.h"

// Just inside the last tile: the far edge itself belongs to no tile, and a
// path asked to reach it would find no goal.
static float ClampToMap(float v) {
    const float hi = (float)(Config_GetMapSizeTiles() * TILE_SIZE) - 1.0f;
    return v < 0.0f ? 0.0f : v > hi ? hi : v;
}

bool OrderApply_ClampMoveTarget(Vector2 p, Vector2 *out) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    p.x = ClampToMap(p.x);
    p.y = ClampToMap(p.y);
    if (out) *out = p;
    return true;
}

Vector2 OrderApply_FormationSpot(Vector2 centre, int k, int n) {
    const int p = (int)ceilf(sqrtf((float)(n < 1 ? 1 : n)));
    const float mid = (float)(p - 1) * 0.5f;
    Vector2 spot = {centre.x + ((float)(k % p) - mid) * ORDER_FORMATION_SPACING,
                    centre.y + ((float)(k / p) - mid) * ORDER_FORMATION_SPACING};
    OrderApply_ClampMoveTarget(spot, &spot);
    return spot;
}

bool OrderApply_IsBuildSiteFree(int type, int tx, int ty) {
    if (type < 1 || type >= BUILDING_TYPE_COUNT) return false;
    const int n = Config_GetMapSizeTiles();
    const int w = G_BUILDING_CFG[type].widthTiles;
    const int h = G_BUILDING_CFG[type].heightTiles;
    // Compared without adding to tx or ty, which may be near INT_MAX.
    if (tx < 0 || ty < 0 || tx > n - w || ty > n - h) return false;
    return Pathfinder_IsAreaWalkable(tx, ty, w, h);
}

// The active unit with this id, when it belongs to `faction`.
static Unit *OwnUnit(int id, int faction) {
    Unit *u = EntityManager_GetUnit(id);
    return u != nullptr && u->faction == faction ? u : nullptr;
}

// The active building with this id, when it belongs to `faction`.
static Building *OwnBuilding(int id, int faction) {
    Building *b = EntityManager_GetBuilding(id);
    return b != nullptr && b->faction == faction ? b : nullptr;
}

// The sender check over the ids: every id that names a living unit must
// name one of `faction`.
static bool UnitsBelongTo(const PlayerOrder *o, int faction) {
    for (int i = 0; i < o->unitCount; i++) {
        const Unit *u = EntityManager_GetUnit(o->unitIds[i]);
        if (u != nullptr && u->faction != faction) return false;
    }
    return true;
}

// A building that exists but is another faction's is the owner fault; one
// that does not exist at all is missing.
static int BuildingFault(int id) {
    return EntityManager_GetBuilding(id) != nullptr ? ORDER_REFUSED_OWNER : ORDER_REFUSED_MISSING;
}

// Hands one order to a unit: at once (a plain order also empties its
// waiting list), or, queued, appended to the list; a queued order that
// finds the unit idle with nothing waiting starts at once. An order the
// unit cannot carry out (an attack for an unarmed unit, mending for any
// but a compiler) is not listed either.
static void GiveUnit(Unit *u, const UnitListedOrder &o, bool queue) {
    const bool armed = u->damage > 0.0f;
    const bool compiler = u->type == UNIT_COMPILER;
    switch (o.kind) {
    case UNIT_LISTED_ATTACK_UNIT:
    case UNIT_LISTED_ATTACK_BUILDING:
        if (!armed) return;
        break;
    case UNIT_LISTED_REPAIR_UNIT:
    case UNIT_LISTED_REPAIR_BUILDING:
    case UNIT_LISTED_CONSTRUCT:
        if (!compiler) return;
        break;
    default: break;
    }
    if (queue && !(EntityManager_UnitIsIdle(u) && u->orderListCount == 0)) {
        EntityManager_UnitAppendListed(u, &o);
        return;
    }
    if (!queue) EntityManager_UnitClearListed(u);
    switch (o.kind) {
    case UNIT_LISTED_MOVE: EntityManager_UnitMoveTo(u, o.point.x, o.point.y); break;
    case UNIT_LISTED_ATTACK_MOVE: EntityManager_UnitAttackMove(u, o.point.x, o.point.y); break;
    case UNIT_LISTED_ATTACK_UNIT: EntityManager_UnitAttackTarget(u, o.targetId, -1); break;
    case UNIT_LISTED_ATTACK_BUILDING: EntityManager_UnitAttackTarget(u, -1, o.targetId); break;
    case UNIT_LISTED_REPAIR_UNIT: EntityManager_UnitRepairTarget(u, o.targetId, -1); break;
    case UNIT_LISTED_REPAIR_BUILDING: EntityManager_UnitRepairTarget(u, -1, o.targetId); break;
    case UNIT_LISTED_CONSTRUCT: EntityManager_UnitConstructBuilding(u, o.targetId); break;
    default: break;
    }
}

static UnitListedOrder Listed(int kind, int targetId, Vector2 point) {
    UnitListedOrder o;
    o.kind = kind;
    o.targetId = targetId;
    o.point = point;
    return o;
}

static int ApplyBuild(const PlayerOrder *o, int faction) {
    const int type = o->value;
    if (type < 1 || type >= BUILDING_TYPE_COUNT) return ORDER_REFUSED_INVALID;
    int count = 0;
    const Building *all = EntityManager_GetAllBuildings(&count);
    if (!TechRules_IsBuildingUnlocked(type, all, count, faction)) return ORDER_REFUSED_LOCKED;
    if (!OrderApply_IsBuildSiteFree(type, o->tileX, o->tileY)) return ORDER_REFUSED_INVALID;
    Economy *econ = Economy_ForFaction(faction);
    const BuildingConfig &cfg = G_BUILDING_CFG[type];
    if (econ == nullptr || cfg.costChips > econ->chipCap || cfg.costCompute > econ->computeCap ||
        !Economy_CanAfford(econ, cfg.costChips, cfg.costCompute))
        return ORDER_REFUSED_UNAFFORDABLE;
    // Spawn first, pay only for a building that exists.
    Building *b = EntityManager_SpawnBuilding(type, faction, o->tileX, o->tileY, false);
    if (b == nullptr) return ORDER_REFUSED_FULL;
    Economy_Spend(econ, cfg.costChips, cfg.costCompute);
    // The builders the player chose (its selected compilers), else the
    // nearest idle one. With Shift the site joins each builder's list, so
    // several sites placed in a row are built in turn.
    const bool queue = (PlayerOrder_GetFlags(o) & PLAYER_ORDER_FLAG_QUEUE) != 0;
    const Vector2 centre = {((float)b->tileX + (float)b->widthTiles * 0.5f) * TILE_SIZE,
                            ((float)b->tileY + (float)b->heightTiles * 0.5f) * TILE_SIZE};
    bool anyBuilder = false;
    for (int i = 0; i < o->unitCount; i++) {
        Unit *u = OwnUnit(o->unitIds[i], faction);
        if (u == nullptr || u->type != UNIT_COMPILER) continue;
        GiveUnit(u, Listed(UNIT_LISTED_CONSTRUCT, b->id, centre), queue);
        anyBuilder = true;
    }
    if (!anyBuilder) {
        const float cx = ((float)b->tileX + (float)b->widthTiles * 0.5f) * TILE_SIZE;
        const float cy = ((float)b->tileY + (float)b->heightTiles * 0.5f) * TILE_SIZE;
        Unit *compiler = EntityManager_FindNearestIdleCompiler(faction, cx, cy);
        if (compiler != nullptr) EntityManager_UnitConstructBuilding(compiler, b->id);
    }
    return ORDER_APPLIED;
}

static int ApplyProduce(const PlayerOrder *o, int faction) {
    Building *b = OwnBuilding(o->targetId, faction);
    if (b == nullptr) return BuildingFault(o->targetId);
    if (!IsValidUnitType(o->value)) return ORDER_REFUSED_INVALID;
    const UnitConfig &cfg = G_UNIT_CFG[o->value];
    Economy *econ = Economy_ForFaction(faction);
    if (!Economy_CanAfford(econ, cfg.costChips, cfg.costCompute)) return ORDER_REFUSED_UNAFFORDABLE;
    if (b->queueCount >= MAX_QUEUE) return ORDER_REFUSED_FULL;
    // The queue refuses a factory of the wrong type, unfinished or offline.
    if (!EntityManager_QueueUnit(b, o->value)) return ORDER_REFUSED_INVALID;
    Economy_Spend(econ, cfg.costChips, cfg.costCompute);
    return ORDER_APPLIED;
}

// Cancelling gives the entry's whole price back.
static int ApplyCancel(const PlayerOrder *o, int faction) {
    Building *b = OwnBuilding(o->targetId, faction);
    if (b == nullptr) return BuildingFault(o->targetId);
    const int slot = o->value;
    if (slot < 0 || slot >= b->queueCount || slot >= MAX_QUEUE) return ORDER_REFUSED_INVALID;
    const int type = b->queue[slot].unitType;
    EntityManager_CancelQueue(b, slot);
    if (IsValidUnitType(type))
        Economy_Add(Economy_ForFaction(faction), G_UNIT_CFG[type].costChips, G_UNIT_CFG[type].costCompute, 0.0f);
    return ORDER_APPLIED;
}

// What the tactic keys do to a selection: stop halts everybody; attack and
// patrol leave compilers alone; move only marks the intent.
static int ApplyTactic(const PlayerOrder *o, int faction) {
    const int t = o->value;
    if (t < TACTIC_MOVE || t > TACTIC_PATROL) return ORDER_REFUSED_INVALID;
    for (int i = 0; i < o->unitCount; i++) {
        Unit *u = OwnUnit(o->unitIds[i], faction);
        if (u == nullptr) continue;
        if (t == TACTIC_STOP) EntityManager_UnitStop(u);
        if (u->type == UNIT_COMPILER) continue;
        if (t == TACTIC_ATTACK) u->order = ORDER_ATTACK;
        if (t == TACTIC_PATROL) u->order = ORDER_PATROL;
    }
    return ORDER_APPLIED;
}

// The rally point of a producing building (one whose type some unit is
// made in). A right click on the building itself takes the point away.
static int ApplyRally(const PlayerOrder *o, int faction) {
    Building *b = OwnBuilding(o->targetId, faction);
    if (b == nullptr) return BuildingFault(o->targetId);
    bool producer = false;
    for (int t = 0; t < UNIT_TYPE_COUNT; t++) producer = producer || G_UNIT_CFG[t].factoryType == b->type;
    if (!producer) return ORDER_REFUSED_INVALID;
    if (o->targetFlag < -1 || o->targetFlag > 1) return ORDER_REFUSED_INVALID;
    Vector2 p;
    if (!OrderApply_ClampMoveTarget(o->point, &p)) return ORDER_REFUSED_INVALID;
    if (o->targetFlag == 1 && o->value == b->id) {
        b->hasRally = 0;
        b->rallyAttack = 0;
        return ORDER_APPLIED;
    }
    // On an enemy (judged at the order's tick) the new units attack-move.
    bool enemy = false;
    if (o->targetFlag == -1) {
        const Unit *u = EntityManager_GetUnit(o->value);
        enemy = u != nullptr && u->faction != faction && u->faction != FACTION_NEUTRAL;
    } else if (o->targetFlag == 1) {
        const Building *t = EntityManager_GetBuilding(o->value);
        enemy = t != nullptr && t->faction != faction && t->faction != FACTION_NEUTRAL;
    }
    b->hasRally = 1;
    b->rallyAttack = enemy ? 1 : 0;
    b->rallyPoint = p;
    return ORDER_APPLIED;
}

static int ApplyStrike(const PlayerOrder *o, int faction) {
    Vector2 aim;
    if (!OrderApply_ClampMoveTarget(o->point, &aim)) return ORDER_REFUSED_INVALID;
    switch (Strike_Fire(faction, aim)) {
    case STRIKE_FIRED: return ORDER_APPLIED;
    case STRIKE_NO_SLOT: return ORDER_REFUSED_FULL;
    case STRIKE_NOT_CHARGED: return ORDER_REFUSED_NOT_READY;
    default: return ORDER_REFUSED_INVALID;
    }
}

static int ApplyMend(const PlayerOrder *o, int faction, bool construct) {
    const bool onUnit = !construct && o->targetFlag == -1;
    if (onUnit) {
        if (OwnUnit(o->targetId, faction) == nullptr)
            return EntityManager_GetUnit(o->targetId) != nullptr ? ORDER_REFUSED_OWNER : ORDER_REFUSED_MISSING;
    } else if (OwnBuilding(o->targetId, faction) == nullptr) {
        return BuildingFault(o->targetId);
    }
    const bool queue = (PlayerOrder_GetFlags(o) & PLAYER_ORDER_FLAG_QUEUE) != 0;
    const int kind = construct ? UNIT_LISTED_CONSTRUCT : onUnit ? UNIT_LISTED_REPAIR_UNIT : UNIT_LISTED_REPAIR_BUILDING;
    Vector2 at = {0.0f, 0.0f};
    if (onUnit) at = EntityManager_GetUnit(o->targetId)->pos;
    else {
        const Building *b = EntityManager_GetBuilding(o->targetId);
        at = {((float)b->tileX + (float)b->widthTiles * 0.5f) * TILE_SIZE,
              ((float)b->tileY + (float)b->heightTiles * 0.5f) * TILE_SIZE};
    }
    for (int i = 0; i < o->unitCount; i++) {
        Unit *u = OwnUnit(o->unitIds[i], faction);
        if (u == nullptr || u->type != UNIT_COMPILER) continue;
        GiveUnit(u, Listed(kind, o->targetId, at), queue);
    }
    return ORDER_APPLIED;
}

int OrderApply_Apply(const PlayerOrder *o) {
    if (o == nullptr) return ORDER_REFUSED_INVALID;
    const int faction = o->faction;
    if (faction < FACTION_BLUE || faction >= FACTION_COUNT) return ORDER_REFUSED_INVALID;
    if (o->unitCount < 0 || o->unitCount > PLAYER_ORDER_MAX_UNITS) return ORDER_REFUSED_INVALID;
    if (!UnitsBelongTo(o, faction)) return ORDER_REFUSED_OWNER;
    const int flags = PlayerOrder_GetFlags(o);
    if ((flags & ~PlayerOrder_AllowedFlags(o->kind)) != 0) return ORDER_REFUSED_INVALID;
    const bool queue = (flags & PLAYER_ORDER_FLAG_QUEUE) != 0;
    const int walk = (flags & PLAYER_ORDER_FLAG_ATTACK_MOVE) ? UNIT_LISTED_ATTACK_MOVE : UNIT_LISTED_MOVE;
    switch (o->kind) {
    case PLAYER_ORDER_MOVE: {
        Vector2 p;
        if (!OrderApply_ClampMoveTarget(o->point, &p)) return ORDER_REFUSED_INVALID;
        for (int i = 0; i < o->unitCount; i++) {
            Unit *u = OwnUnit(o->unitIds[i], faction);
            if (u != nullptr) GiveUnit(u, Listed(walk, 0, p), queue);
        }
        return ORDER_APPLIED;
    }
    case PLAYER_ORDER_FORMATION: {
        if (!std::isfinite(o->point.x) || !std::isfinite(o->point.y)) return ORDER_REFUSED_INVALID;
        const int k0 = o->groupFirst, n = o->groupSize;
        if (n < 1 || n > MAX_UNITS || k0 < 0 || k0 > n - o->unitCount) return ORDER_REFUSED_INVALID;
        for (int i = 0; i < o->unitCount; i++) {
            Unit *u = OwnUnit(o->unitIds[i], faction);
            if (u == nullptr) continue;
            const Vector2 spot = OrderApply_FormationSpot(o->point, k0 + i, n);
            GiveUnit(u, Listed(walk, 0, spot), queue);
        }
        return ORDER_APPLIED;
    }
    case PLAYER_ORDER_ATTACK: {
        // Where the target stands now: the point the unit's drawn list shows.
        Vector2 at = {0.0f, 0.0f};
        bool found = false;
        if (o->targetFlag == -1) {
            const Unit *t = EntityManager_GetUnit(o->targetId);
            if (t) at = t->pos;
            found = t != nullptr;
        } else {
            const Building *t = EntityManager_GetBuilding(o->targetId);
            found = t != nullptr;
            if (t) at = {((float)t->tileX + (float)t->widthTiles * 0.5f) * TILE_SIZE,
                         ((float)t->tileY + (float)t->heightTiles * 0.5f) * TILE_SIZE};
        }
        const int kind = o->targetFlag == -1 ? UNIT_LISTED_ATTACK_UNIT : UNIT_LISTED_ATTACK_BUILDING;
        for (int i = 0; i < o->unitCount; i++) {
            Unit *u = OwnUnit(o->unitIds[i], faction);
            if (u == nullptr) continue;
            // A queued attack on a target already gone is no order at all.
            if (queue && !found) continue;
            GiveUnit(u, Listed(kind, o->targetId, at), queue);
        }
        return ORDER_APPLIED;
    }
    case PLAYER_ORDER_RALLY: return ApplyRally(o, faction);
    case PLAYER_ORDER_REPAIR: return ApplyMend(o, faction, false);
    case PLAYER_ORDER_CONSTRUCT: return ApplyMend(o, faction, true);
    case PLAYER_ORDER_BUILD: return ApplyBuild(o, faction);
    case PLAYER_ORDER_PRODUCE: return ApplyProduce(o, faction);
    case PLAYER_ORDER_CANCEL: return ApplyCancel(o, faction);
    case PLAYER_ORDER_TACTIC: return ApplyTactic(o, faction);
    case PLAYER_ORDER_STRIKE: return ApplyStrike(o, faction);
    case PLAYER_ORDER_HQ_UPGRADE: {
        Building *hq = OwnBuilding(o->targetId, faction);
        if (hq == nullptr) return BuildingFault(o->targetId);
        const int r = HqUpgrade_Apply(hq, faction, Economy_ForFaction(faction));
        if (r == HQ_UPGRADE_STARTED) return ORDER_APPLIED;
        return r == HQ_UPGRADE_CANNOT_AFFORD ? ORDER_REFUSED_UNAFFORDABLE : ORDER_REFUSED_NOT_READY;
    }
    case PLAYER_ORDER_INJECT: {
        Economy *econ = Economy_ForFaction(faction);
        if (econ == nullptr) return ORDER_REFUSED_INVALID;
        Economy_Add(econ, ORDER_INJECT_CHIPS, ORDER_INJECT_COMPUTE, ORDER_INJECT_POWER);
        return ORDER_APPLIED;
    }
    case PLAYER_ORDER_TUTORIAL: return ORDER_APPLIED;
    default: return ORDER_REFUSED_INVALID;
    }
}
