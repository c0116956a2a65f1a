// The entity manager: the match's two fixed pools (units and buildings),
// their id counters, spawning and removal, lookups by id, the order
// operations that steer units, and the production queues of factories.
//
// Every other module reads the records in place through these accessors and
// tests `active` before using a slot. Pools are static arrays: spawning or
// removing one entity never moves another, so pointers to slots stay valid
// (though a slot may later hold a different entity; compare ids).
#pragma once

#include "core/data_model.h"

// ---------------------------------------------------------------- pools

// Empties both pools, resets the high-water marks to 0, the unit id, building
// id and creation-sequence counters to 1 and the selected building to -1.
// Runs at program start and at every match set-up.
void EntityManager_Init(void);

// The active unit / building with this id, or null (always null for id <= 0).
Unit *EntityManager_GetUnit(int id);
Building *EntityManager_GetBuilding(int id);

// The whole pool; writes the pool size (1024 / 256) to `outCount` when it is
// not null. Callers skip slots whose `active` is 0.
Unit *EntityManager_GetAllUnits(int *outCount);
Building *EntityManager_GetAllBuildings(int *outCount);

int EntityManager_GetMaxUnits(void);      // 1024
int EntityManager_GetMaxBuildings(void);  // 256

// One past the highest slot filled since the last reset: no active entity
// lies at or beyond it, so scans may stop there.
int EntityManager_GetUnitHighWater(void);
int EntityManager_GetBuildingHighWater(void);

// The building the local player has selected, -1 for none. Destroying that
// building through EntityManager_DestroyBuilding clears it.
int EntityManager_GetSelectedBuildingId(void);
void EntityManager_SetSelectedBuildingId(int id);

// ---------------------------------------------------------------- spawn / remove

// A new unit of `type` (0..6) for `faction` at world point (x, y) in the
// lowest free slot, with the config values copied in and a fresh id. Null
// for an invalid type or a full pool (the pool is then unchanged).
Unit *EntityManager_SpawnUnit(int type, int faction, float x, float y);

// Frees the active unit with this id (also deselects it); nothing for id <= 0
// or an unknown id.
void EntityManager_DestroyUnit(int id);

// A new building of `type` (0..9) with its top-left tile at (tileX, tileY):
// finished when `complete`, else a construction site (10 % hit points, 5 %
// progress). Its footprint is registered as an obstacle with the pathfinder.
// The footprint must lie wholly inside the current map (0 <= tileX and
// tileX + width <= N, the same for y); anything else is refused, so no tile
// index or world position derived from a building can overflow. Whether the
// tiles are free is not checked here: callers check it first. Null for an
// invalid type, a footprint outside the map or a full pool (the pools are
// then unchanged).
Building *EntityManager_SpawnBuilding(int type, int faction, int tileX, int tileY, bool complete);

// Frees the active building with this id and releases its footprint in the
// pathfinder; clears the selection when it was selected. Nothing for id <= 0.
void EntityManager_DestroyBuilding(int id);

// ---------------------------------------------------------------- orders
// Every order is silently ignored for a null, inactive or offline unit;
// callers that must report a refusal check first. Orders that move plan a
// path with the pathfinder into the unit's own path array.

// Stand still: no order, no targets, no path, no waiting orders, zero
// velocity, the order point becomes the current position.
void EntityManager_UnitStop(Unit *unit);
// Walk to world point (x, y). A finite point off the map is clamped onto it
// (each coordinate into [0, N * TILE_SIZE - 1]); a NaN or infinite
// coordinate refuses the order and leaves the unit as it was.
void EntityManager_UnitMoveTo(Unit *unit, float x, float y);
// Walk to (x, y), engaging enemies met on the way and at the destination.
// The point is checked and clamped as for a move.
void EntityManager_UnitPatrol(Unit *unit, float x, float y);
// Walk to (x, y) and fight every enemy that comes into weapon range on the
// way, then walk on; at the point the unit holds (idle). The point is
// checked and clamped as for a move; an unarmed unit simply walks there.
void EntityManager_UnitAttackMove(Unit *unit, float x, float y);
// Appends an order to the unit's waiting list; false for a null or
// inactive unit or a full list (UNIT_ORDER_LIST_MAX), which is unchanged.
bool EntityManager_UnitAppendListed(Unit *unit, const UnitListedOrder *order);
// Empties the unit's waiting list (a plain order replaces it).
void EntityManager_UnitClearListed(Unit *unit);
// True when the unit has nothing to do: no order, no target, no
// attack-move. The unit pass then starts its next listed order.
bool EntityManager_UnitIsIdle(const Unit *unit);
// Attack a unit (targetUnitId > 0) or, with targetUnitId -1, a building.
// Refused for unarmed units (damage <= 0). The path leads to the target
// unit, to the building's footprint point nearest the attacker, or, when
// the target does not exist, to the attacker's own position.
void EntityManager_UnitAttackTarget(Unit *unit, int targetUnitId, int targetBuildingId);
// Send a compiler to build (or finish) a building: it walks to the edge of
// the footprint nearest to it. Refused for other unit types, for
// buildingId <= 0 and for a building that does not exist.
void EntityManager_UnitConstructBuilding(Unit *unit, int buildingId);
// Send a compiler to repair a unit (targetUnitId) or a building
// (targetBuildingId); the goal is chosen as for an attack. Refused for other
// unit types.
void EntityManager_UnitRepairTarget(Unit *unit, int targetUnitId, int targetBuildingId);
// The nearest active, online, idle compiler of `faction` to (x, y); the
// earlier slot wins ties. Null when there is none.
Unit *EntityManager_FindNearestIdleCompiler(int faction, float x, float y);

// ---------------------------------------------------------------- production
// These never touch resources: paying and refunding are the callers' business.

// Appends `unitType` to the building's queue. False for a null, inactive,
// unfinished or offline building, a full queue (8), an invalid type, or a
// building that is not the unit's factory type.
bool EntityManager_QueueUnit(Building *building, int unitType);
// Seconds until the queue is empty: what remains of the head plus the full
// durations of the later entries; 0 for null, inactive or empty.
float EntityManager_GetPendingProductionTime(const Building *building);
// The finished factory of `faction` for `unitType` with room in its queue and
// the least pending production time; the earlier slot wins ties. Offline
// factories are not excluded. Null for an invalid type or no factory.
Building *EntityManager_FindBestFactoryForUnit(int unitType, int faction);
// Queues `unitType` at the best factory of `faction`; false when there is
// none or the queue refuses (e.g. the factory is offline).
bool EntityManager_QueueUnitAuto(int unitType, int faction);
// Removes queue entry `index`, moving later entries up; a new head starts
// from 0 elapsed. Nothing for null or an index outside the queue.
void EntityManager_CancelQueue(Building *building, int index);

// ---------------------------------------------------------------- per frame

// Advances every building and every unit by dt seconds (the buildings' pass,
// then the units' pass). Implemented by the entity update module.
void EntityManager_Update(float dt);
