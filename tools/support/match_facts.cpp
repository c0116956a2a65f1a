/*
 * Finds a faction's HQ by scanning the building pool linearly and skipping inactive slots.
 */
#include "support/match_facts.h"

#include "sim/entity_manager.h"

const Building *MatchFacts_FindHq(int faction) {
    int count = 0;
    const Building *b = EntityManager_GetAllBuildings(&count);
    for (int i = 0; i < count; i++)
        if (b[i].active && b[i].faction == faction && b[i].type == BUILDING_SUPERCOMPUTE_HQ) return &b[i];
    return nullptr;
}
