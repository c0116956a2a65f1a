// The tech rules: which building and unit types a faction may have, from
// the level of its headquarters and the factories it owns. The HUD shows
// them on its cards and the order applier enforces them, so a card and an
// order can never disagree.
#pragma once

#include "core/data_model.h"

// The highest level among the faction's complete, active HQs (a fresh HQ
// counts as Lv.1); 0 when it has none. Null pool: 0.
int TechRules_GetHqLevel(const Building *buildings, int count, int faction);

// The HQ level a building type needs (1 at least).
int TechRules_GetBuildingRequiredHqLevel(int type);

// The unlock rule of one building type at a given HQ level.
bool TechRules_IsBuildingUnlockedAt(int type, int hqLevel);

// A building type the faction may place now. The HQ itself always; any
// other valid type once the faction's HQ level reaches its requirement.
bool TechRules_IsBuildingUnlocked(int type, const Building *buildings, int count, int faction);

// The building type a unit type is made in; -1 for an invalid type.
int TechRules_GetUnitPrerequisite(int unitType);

// A unit type the faction may queue now: it owns a complete, active
// building of the prerequisite type. Invalid types count as unlocked (the
// queue refuses them); a null pool unlocks nothing.
bool TechRules_IsUnitUnlocked(int unitType, const Building *buildings, int count, int faction);
