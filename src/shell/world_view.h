// The battlefield as the local player sees it: the world camera's keys and
// mouse moves, the two cheat keys (F1 reveal-all, F2 resource injection),
// the world drawing of a match frame (terrain, relay nodes, buildings,
// placement ghost, units with selection rings, range rings, projectiles,
// effects, move marker, strike reticle, fog, selection box) and the result
// panel of a decided match. Reads the shell's globals (shell/game.h).
#pragma once

#include "platform/platform.h"
#include "core/data_model.h"
#include "sim/territory.h"

// The HUD's share of the world picture, filled by the caller from the HUD
// record: the selected building (pool index, -1 for none), the building
// being placed, and whether the orbital strike is being aimed.
struct WorldViewHud {
    int selectedBuilding;
    bool placing;
    int placingType;
    bool strikeTargeting;
};

// Camera zoom limits and the pan speed at zoom 1 (world units per second).
constexpr float WORLD_VIEW_MIN_ZOOM = 0.45f;
constexpr float WORLD_VIEW_MAX_ZOOM = 2.2f;
constexpr float WORLD_VIEW_PAN_SPEED = 750.0f;

// F1 and F2 of a match frame, then the camera: arrow keys, edge scrolling
// (undecided match, focused window), middle-button drag, wheel zoom about
// the mouse point, clamping to the map plus a 50-unit margin, and the offset
// at half the screen. Edge scrolling runs only while the window has the
// pointer. `dt` is the clamped frame time: the camera moves at
// the same speed whatever the game speed, paused or decided.
void WorldView_HandleKeysAndCamera(float dt, int screenWidth, int screenHeight);

// The tile under world point `world` where a building of `type` would be
// placed (rounded down; -1 for a point that is not finite), and whether it may stand there: inside
// the map and on walkable ground. False for an unknown type.
bool WorldView_GetPlacementTile(Vector2 world, int type, int *tileX, int *tileY);

// Steps 1-12 of the match picture: everything under the world camera, then
// the selection box in screen space. Call between BeginDrawing and
// EndDrawing; the HUD is drawn after it. Fog rules: another player's unit
// shows only in sight, another player's building once its top-left tile was
// explored (both always with reveal-all).
void WorldView_DrawWorld(int screenWidth, int screenHeight, const Unit *units, int unitCount,
                         const Building *buildings, int buildingCount, const RelayNode *nodes, int nodeCount,
                         const WorldViewHud *hud);

// The result panel over a decided match (nothing while undecided), at UI
// scale `s` (the HUD's; a scale that is not positive counts as 1). Drawn
// last, over the HUD.
void WorldView_DrawResultPanel(int screenWidth, int screenHeight, float s);

// The waiting panel of a LAN match that has waited 2 s for a seat: "等待玩家
// NAME …", the seconds until the host drops it (or, waiting for the host,
// until this machine counts the host as gone), and on the host a button
// that drops the seat now. Nothing while nobody is awaited.
void WorldView_DrawWaitPanel(int screenWidth, int screenHeight, float s);
// The panel's drop button (drawn only on the host).
Rectangle WorldView_WaitPanelDropButton(int screenWidth, int screenHeight, float s);
