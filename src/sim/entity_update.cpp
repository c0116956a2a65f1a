// The per-frame entity update: EntityManager_Update advances every building
// (construction, production, the maintenance hub's aura, turret fire;
// entity_update_buildings.cpp) and then every unit (orders, target choice,
// chasing, firing, compiler work, movement; entity_update_units.cpp). Both
// passes walk the pools in slot order and change records in place, so a
// later slot already sees what earlier slots did this frame.
//
// The nearest-first searches go through the spatial index, which hands back
// candidate slots in ascending order; each pass runs on them exactly the
// test a full scan would run, so results, ties included, match the full
// scan bit for bit.
#include "sim/entity_manager.h"
#include "sim/entity_update_internal.h"
#include "sim/spatial_index.h"

void EntityManager_Update(float dt) {
    Unit *units = EntityManager_GetAllUnits(nullptr);
    Building *buildings = EntityManager_GetAllBuildings(nullptr);
    SpatialIndex_Build(units, EntityManager_GetUnitHighWater(), buildings, EntityManager_GetBuildingHighWater());
    EntityUpdate_BuildingPass(units, buildings, dt);
    EntityUpdate_UnitPass(units, buildings, dt);
}
