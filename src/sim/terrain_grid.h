// The terrain grid: the decorative ground kind of every tile and the fog of
// war of one faction (the local player's). Painting the ground tiles and
// drawing ground and fog belong to render/terrain_draw.
//
// Ground kinds never block anything; obstacles come only from buildings
// (pathfinder). The fog holds one of three states per tile and decides what
// the local player sees and may click. Tables have room for 64 x 64 tiles;
// only tiles inside the current map (Config_GetMapSizeTiles) are used.
#pragma once

#include "core/data_model.h"

constexpr int TERRAIN_GRID_SIZE = 64;      // edge of the tile and fog tables
constexpr int TERRAIN_TILE_KINDS = 6;      // ground kinds 0..5
constexpr int TERRAIN_TILE_PIXELS = 48;    // edge of one painted ground tile

// Fog states of a tile.
constexpr int FOG_UNEXPLORED = 0;
constexpr int FOG_EXPLORED = 1;  // seen before, not now
constexpr int FOG_VISIBLE = 2;

// Program start: generates the ground map for the current map size, clears
// the fog to unexplored and reveal-all to off. A second call does nothing.
void TerrainGrid_Init(void);

// Shutdown; queries then answer "visible".
void TerrainGrid_Close(void);
// True between Init and Close.
bool TerrainGrid_IsReady(void);

// Ground kind 0..5 of a tile; 0 outside the 64 x 64 table.
int TerrainGrid_GetTileKind(int tileX, int tileY);

// The faction whose sight the fog shows (default 1).
void TerrainGrid_SetFogFaction(int faction);
int TerrainGrid_GetFogFaction(void);
// Every tile back to unexplored: the fog remembers nothing (a match played
// again from its start must not know what it saw later).
void TerrainGrid_ForgetFog(void);

// Once per simulation frame: what was visible becomes explored, then every
// active unit and building of the fog faction makes the tiles whose centres
// lie within its sight circle visible. With reveal-all the whole map is
// visible. Null arrays count as empty. Any sight radius and position is
// safe: a radius that is not positive (or NaN) counts as 6 tiles, a huge or
// infinite one reveals the whole map, and a position that is not a number
// reveals nothing.
void TerrainGrid_UpdateFog(const Unit *units, int unitCount, const Building *buildings, int buildingCount);

// 0, 1 or 2; 2 while uninitialised or with reveal-all, 0 outside the map.
int TerrainGrid_GetFogState(int tileX, int tileY);
// True while uninitialised or with reveal-all; false outside the map.
bool TerrainGrid_IsTileVisible(int tileX, int tileY);
bool TerrainGrid_IsTileExplored(int tileX, int tileY);
// Fog state 2 at the tile of a world point (divisions truncated toward zero).
bool TerrainGrid_IsPosVisible(float worldX, float worldY);

// The reveal-all switch: every tile counts as visible while it is on.
void TerrainGrid_RevealAll(bool reveal);
bool TerrainGrid_IsRevealedAll(void);
