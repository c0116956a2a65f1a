// The pathfinder: the grid of tiles blocked by building footprints, tile
// line of sight, and the A* search that turns "go from A to B" into a short
// list of world waypoints for a ground unit.
//
// All scratch state (nodes, open list, raw path) is static and reused, so
// searches run strictly one at a time on the game thread. Nothing allocates.
// The map edge N is Config_GetMapSizeTiles(); the grid has room for 64 x 64.
#pragma once

#include "core/data_model.h"

// Edge of the obstacle grid and of the node array, whatever the map size.
constexpr int PATHFINDER_GRID_SIZE = 64;
// Entries of the open list (binary heap).
constexpr int PATHFINDER_HEAP_CAPACITY = 4096;
// Heap pops one search may spend before it gives up.
constexpr int PATHFINDER_SEARCH_BUDGET = 2000;

// Program start: clears the obstacle grid, the open list and the search
// generation counter.
void Pathfinder_Init(void);

// Every new match: clears the obstacle grid.
void Pathfinder_Clear(void);

// Writes `value` (non-zero = blocked) for tile (x, y); ignored outside the map.
void Pathfinder_SetObstacle(int x, int y, int value);

// True outside the map, otherwise true when the tile is blocked.
bool Pathfinder_IsObstacle(int x, int y);

// Marks (occupy) or frees every tile of the building's footprint that lies
// inside the map. A freed footprint also frees tiles another building shares.
// Nothing for a null building or a non-positive width or height.
void Pathfinder_RegisterBuilding(const Building *building, bool occupy);

// True when w <= 0 or h <= 0; false when any tile of the w x h rectangle at
// (x, y) is outside the map or blocked; else true.
bool Pathfinder_IsAreaWalkable(int x, int y, int w, int h);

// Bresenham walk over the tiles from world point A to world point B; false
// as soon as a tile is outside the map or blocked (both end tiles included,
// so a point inside a footprint sees nothing).
bool Pathfinder_HasLineOfSight(float ax, float ay, float bx, float by);

// A* from start tile to goal tile (both clamped into the map), smoothed by
// line of sight into at most `capacity` tile centres ending at the goal tile
// (or the substitute goal next to a blocked one). With `direct`, or when no
// path is found within the budget, the single goal centre. Returns 0 only
// when out is null or capacity < 1.
int Pathfinder_FindPathGrid(int sx, int sy, int gx, int gy, bool direct, Vector2 *out, int capacity);

// The entry point for unit orders: air units and clear lines get the goal as
// their single waypoint; otherwise the grid search, with its last point
// replaced by the exact goal. Returns the number of points written (0 for a
// null out or capacity <= 0).
int Pathfinder_FindPathWorld(Vector2 start, Vector2 goal, bool isAir, Vector2 *out, int capacity);

// Smooths a raw tile path (tile centres from the first step to the goal,
// rawCount >= 1) as seen from start tile (sx, sy) into at most `capacity`
// points ending at the last raw point: each waypoint is the farthest raw
// point its predecessor can see. When the smoothed path needs more than
// capacity - 1 points the rest is cut and the goal appended directly.
// Returns the count written; 0 for null buffers, rawCount < 1 or
// capacity < 1. The grid search uses this on its own raw path.
int Pathfinder_SmoothPath(int sx, int sy, const Vector2 *raw, int rawCount, Vector2 *out, int capacity);
