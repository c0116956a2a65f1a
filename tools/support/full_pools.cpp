/*
 * Fills the match with a fixed large battle: it clears the pathfinder, entities and combat, then
 * spawns an HQ per faction, 254 small buildings split between two bases, and MAX_UNITS units in
 * two facing blocks. Units that do damage are sent at the other faction. FullPools_ActiveUnits
 * counts the active units in the unit pool, for checking how the battle is going.
 */
#include "support/full_pools.h"

#include "core/data_model.h"
#include "sim/combat.h"
#include "sim/entity_manager.h"
#include "sim/pathfinder.h"

void FullPools_Fill(void) {
    Pathfinder_Clear();
    EntityManager_Init();
    Combat_Init();
    EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, 1, 2, 2, true);
    EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, 2, 43, 43, true);
    // Two bases of 127 small buildings each, rows of 1x1 turrets and plants.
    for (int i = 0; i < 254; i++) {
        int faction = 1 + i % 2;
        int k = i / 2;
        // Buildings alternate factions and two at a time share a k. Example: i=5 gives faction 2
        // and k=2, so the building is a fusion plant at x=(2%8)*2+26=30, y=0*2+30=30. Every fourth
        // k is a turret instead.
        int x = (k % 16) + (faction == 1 ? 6 : 26);
        int y = (k / 16) * 2 + (faction == 1 ? 2 : 30);
        int type = (k % 4 == 0) ? BUILDING_LASER_TURRET : BUILDING_FUSION_PLANT;
        if (type == BUILDING_FUSION_PLANT) x = (k % 8) * 2 + (faction == 1 ? 6 : 26);
        EntityManager_SpawnBuilding(type, faction, x, y, true);
    }
    const int armed[] = {UNIT_WORM_PROBE, UNIT_BOTNET_SWARM, UNIT_TROJAN_INJECTOR, UNIT_OVERFLOW_DISRUPTOR,
                         UNIT_ROOT_ESCALATOR, UNIT_COMPILER};
    for (int i = 0; i < MAX_UNITS; i++) {
        int faction = 1 + i % 2;
        int k = i / 2;
        float x = 200.0f + (k % 32) * 60.0f;
        // Units alternate factions, 32 per row, 60 apart. Rows are 20 apart, with faction 1
        // starting at y=700 and faction 2 at y=1600. Example: i=65 gives faction 2, k=32, x=200,
        // y=1620.
        float y = faction == 1 ? 700.0f + (k / 32) * 20.0f : 1600.0f + (k / 32) * 20.0f;
        Unit *u = EntityManager_SpawnUnit(armed[k % 6], faction, x, y);
        if (u && u->damage > 0) EntityManager_UnitAttackTarget(u, -1, faction == 1 ? 2 : 1);
    }
}

int FullPools_ActiveUnits(void) {
    int n = 0, count = 0;
    const Unit *units = EntityManager_GetAllUnits(&count);
    for (int i = 0; i < count; i++) n += units[i].active;
    return n;
}
