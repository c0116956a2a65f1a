// The tech rules over the building pool.
#include "sim/tech_rules.h"

int TechRules_GetHqLevel(const Building *buildings, int count, int faction) {
    if (!buildings || count <= 0) return 0;
    int level = 0;
    for (int i = 0; i < count; i++) {
        const Building &b = buildings[i];
        if (!b.active || b.underConstruction || b.faction != faction || b.type != BUILDING_SUPERCOMPUTE_HQ) continue;
        // A stored level below 1 counts as 1, so any complete HQ yields at least 1 and 0 keeps
        // meaning "no HQ"; for example, HQs at levels 0 and 2 give 2.
        const int l = b.hqLevel < 1 ? 1 : b.hqLevel;
        if (l > level) level = l;
    }
    return level;
}

int TechRules_GetBuildingRequiredHqLevel(int type) {
    // Invalid types get 1 here; TechRules_IsBuildingUnlockedAt rejects them before it compares
    // levels.
    if (!IsValidBuildingType(type)) return 1;
    const int l = G_BUILDING_CFG[type].requiredHqLevel;
    return l < 1 ? 1 : l;
}

bool TechRules_IsBuildingUnlockedAt(int type, int hqLevel) {
    // Checked before validity and level, so the HQ is placeable even at HQ level 0, which lets a
    // faction with no HQ build one.
    if (type == BUILDING_SUPERCOMPUTE_HQ) return true;
    if (!IsValidBuildingType(type)) return false;
    return hqLevel >= TechRules_GetBuildingRequiredHqLevel(type);
}

bool TechRules_IsBuildingUnlocked(int type, const Building *buildings, int count, int faction) {
    return TechRules_IsBuildingUnlockedAt(type, TechRules_GetHqLevel(buildings, count, faction));
}

int TechRules_GetUnitPrerequisite(int unitType) {
    switch (unitType) {
        case UNIT_PING_SCOUT:
        case UNIT_COMPILER: return BUILDING_SUPERCOMPUTE_HQ;
        case UNIT_WORM_PROBE:
        case UNIT_BOTNET_SWARM: return BUILDING_ROBOTICS_FACTORY;
        case UNIT_TROJAN_INJECTOR:
        case UNIT_OVERFLOW_DISRUPTOR:
        case UNIT_ROOT_ESCALATOR: return BUILDING_HEAVY_WAR_FACTORY;
        default: return -1;
    }
}

// Only the prerequisite building's presence matters; the HQ level plays no part in unit unlocks.
bool TechRules_IsUnitUnlocked(int unitType, const Building *buildings, int count, int faction) {
    if (!IsValidUnitType(unitType)) return true;
    if (!buildings || count <= 0) return false;
    const int need = TechRules_GetUnitPrerequisite(unitType);
    for (int i = 0; i < count; i++) {
        const Building &b = buildings[i];
        // The first matching building suffices; others of the same type change nothing.
        if (b.active && !b.underConstruction && b.faction == faction && b.type == need) return true;
    }
    return false;
}
