// The HUD's keys and clicks: chat typing, the comms terminal, drawer and
// tabs, popovers, speed and pause, the radar, building cards (placement),
// production, tactics and arming the orbital strike. Clicks are tested
// only against the frame's HUD layout, topmost layer first.
#pragma once

#include "ui/hud_layout.h"
#include "ui/hud_state.h"

// One frame of HUD input. `mouse` is the pointer, `leftPressed` /
// `rightPressed` the buttons that went down this frame; keys and typed
// characters are read from the platform. Returns true when the HUD used the
// input (the world input is then skipped). Null record: false.
bool HUDView_HandleInput(HUDState *hud, Vector2 mouse, bool leftPressed, bool rightPressed, Economy *economy,
                         Building *buildings, int buildingCount, Unit *units, int unitCount, RelayNode *nodes,
                         int nodeCount, Camera2D *camera, int W, int H);

// True when `mouse` lies over a part of the HUD that takes the mouse (the
// top bar, an open popover, the radar, the drawer handle or open drawer,
// the selection panel, the comms area): the world input and the edge
// scrolling leave such points alone.
bool HUDView_IsMouseOverHUD(const HUDState *hud, Vector2 mouse, const Building *buildings, int buildingCount,
                            const Unit *units, int unitCount, int W, int H);

// The layout the last HUDView_HandleInput tested (for the drawing and the
// scripted player of the same frame).
const HUDLayout *HUDView_GetLastLayout(void);

