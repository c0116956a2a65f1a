// The look of the terrain: the six painted 48x48 ground tiles, the drawing of
// the explored ground with the map frame, and the fog over it. The ground
// kinds and the fog states themselves belong to the simulation's terrain
// grid; this module only reads them.
#pragma once

#include "platform/platform.h"
#include "sim/terrain_grid.h"

// After the window exists: paints and uploads the six tiles. A second call
// does nothing.
void TerrainDraw_Init(void);
// Shutdown: unloads the tile textures.
void TerrainDraw_Close(void);

// Paints ground tile `kind` (0..5) into 48 x 48 row-major pixels; nothing
// for a null buffer or another kind. This is exactly what Init uploads.
void TerrainGrid_PaintTile(int kind, Color *pixels);

// Under the world camera (between BeginMode2D and EndMode2D): the explored
// ground tiles in view plus a one-tile margin, then the map frame. Nothing
// while the terrain grid is not ready.
void TerrainGrid_Draw(Camera2D camera, int screenWidth, int screenHeight);
// Under the world camera, the last world layer: unexplored tiles dark with a
// scan line, explored tiles dimmed, visible tiles untouched.
void TerrainGrid_DrawFog(Camera2D camera, int screenWidth, int screenHeight);
