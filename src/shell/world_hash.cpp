#include "shell/world_hash.h"

#include <cstddef>

#include "ai/ai_director.h"
#include "sim/economy.h"
#include "sim/strike.h"
#include "sim/entity_manager.h"
#include "sim/territory.h"

namespace {

struct Hash {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void *p, size_t n) {
        const unsigned char *b = (const unsigned char *)p;
        for (size_t i = 0; i < n; i++) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    void I(int32_t v) { Bytes(&v, sizeof v); }
    void F(float v) { Bytes(&v, sizeof v); }
};

}  // namespace

static uint64_t HashWorld(void) {
    Hash h;
    int unitCount = 0, buildingCount = 0, nodeCount = 0;
    const Unit *units = EntityManager_GetAllUnits(&unitCount);
    const Building *buildings = EntityManager_GetAllBuildings(&buildingCount);
    const RelayNode *nodes = Territory_GetNodes(&nodeCount);
    for (int i = 0; i < unitCount; i++) {
        const Unit &u = units[i];
        if (!u.active) continue;
        h.I(i);
        h.I(u.id);
        h.I(u.type);
        h.I(u.faction);
        h.F(u.pos.x);
        h.F(u.pos.y);
        h.F(u.hp);
        h.F(u.bodyAngle);
        h.F(u.turretAngle);
        h.I(u.order);
        h.I(u.targetUnitId);
        h.I(u.targetBuildingId);
        h.I(u.pathCount);
        h.I(u.pathIndex);
        h.I(u.offline);
        h.I(u.attackMove);
        h.I(u.attackMoveEngaged);
        h.F(u.attackMoveGoal.x);
        h.F(u.attackMoveGoal.y);
        h.I(u.orderListCount);
        for (int k = 0; k < u.orderListCount && k < UNIT_ORDER_LIST_MAX; k++) {
            h.I(u.orderList[k].kind);
            h.I(u.orderList[k].targetId);
            h.F(u.orderList[k].point.x);
            h.F(u.orderList[k].point.y);
        }
    }
    for (int i = 0; i < buildingCount; i++) {
        const Building &b = buildings[i];
        if (!b.active) continue;
        h.I(i);
        h.I(b.id);
        h.I(b.type);
        h.I(b.faction);
        h.I(b.tileX);
        h.I(b.tileY);
        h.F(b.hp);
        h.I(b.underConstruction);
        h.F(b.buildProgress);
        h.I(b.offline);
        h.I(b.queueCount);
        h.I(b.hqLevel);
        h.I(b.upgrading);
        h.F(b.upgradeElapsed);
        h.I(b.hasRally);
        h.I(b.rallyAttack);
        h.F(b.rallyPoint.x);
        h.F(b.rallyPoint.y);
        for (int q = 0; q < b.queueCount && q < MAX_QUEUE; q++) {
            h.I(b.queue[q].unitType);
            h.F(b.queue[q].elapsed);
        }
    }
    for (int i = 0; i < nodeCount; i++) {
        h.I(nodes[i].owner);
        h.F(nodes[i].capture);
        // The meter's sign names factions 1 and 2; a lean toward 3 or 4 is
        // the one thing it does not say.
        if (Territory_GetLeaning(i) > FACTION_RED) h.I(Territory_GetLeaning(i));
    }
    // Every economy the match runs, in faction order (the same on every
    // machine, whichever faction is local there).
    for (int f = FACTION_BLUE; f <= FACTION_YELLOW; f++) {
        if (!Economy_IsFactionInPlay(f)) continue;
        const Economy *e = Economy_ForFaction(f);
        h.F(e->chips);
        h.F(e->compute);
        h.F(e->power);
        h.F(Strike_GetCharge(f));
    }
    // Every computer opponent's wave count, in faction order.
    for (int f = FACTION_BLUE; f <= FACTION_YELLOW; f++)
        if (AI_IsFactionActive(f)) h.I(AI_GetFactionWaveCount(f));
    return h.h;
}

uint64_t Game_WorldHash(void) { return HashWorld(); }

// Every record hashed is simulated alike on every machine of a LAN match
// (every faction's economy, every computer seat's director), whichever
// faction is local there: the whole hash is shared.
uint64_t Game_SharedWorldHash(void) { return HashWorld(); }

