#include "shell/world_hash.h"

#include <cstddef>
#include <initializer_list>

#include "ai/ai_director.h"
#include "shell/game.h"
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

// Everything but the economies and the computer's wave count when
// `shared`: those records are still kept per machine (the local faction's
// and one opponent's), so two machines of one LAN match hold them for
// different factions even when their worlds agree.
static uint64_t HashWorld(bool shared) {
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
        for (int q = 0; q < b.queueCount && q < MAX_QUEUE; q++) {
            h.I(b.queue[q].unitType);
            h.F(b.queue[q].elapsed);
        }
    }
    for (int i = 0; i < nodeCount; i++) {
        h.I(nodes[i].owner);
        h.F(nodes[i].capture);
    }
    if (shared) return h.h;
    for (const Economy *e : {&g_playerEcon, &g_enemyEcon}) {
        h.F(e->chips);
        h.F(e->compute);
        h.F(e->power);
    }
    h.I(AI_GetWaveCount());
    return h.h;
}

uint64_t Game_WorldHash(void) { return HashWorld(false); }

uint64_t Game_SharedWorldHash(void) { return HashWorld(true); }

