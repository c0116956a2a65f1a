// The in-game HUD's picture, painted over the world once per frame in
// screen space: the top bar, the radar, the command drawer, the selection
// panel, the comms terminal, the open resource popover, the placement
// footprint, the card tooltip and the toast, in that order (later ones
// paint over earlier ones). Every rectangle is the HUD layout's, computed
// by the same function and from the same record as the HUD's input.
#pragma once

#include "core/data_model.h"
#include "platform/platform.h"
#include "sim/economy.h"
#include "sim/territory.h"
#include "ui/hud_state.h"

// Draws the HUD for a W x H screen. `economy` is the local player's record,
// `buildings` / `units` the whole pools, `nodes` the relay nodes, `camera`
// the world camera (radar frame, placement footprint); `time` a seconds
// clock that keeps running while paused (blinking). Changes no state. A null
// record draws nothing; null pools count as empty.
void HUDView_Draw(HUDState *hud, const Economy *economy, const Building *buildings, int buildingCount,
                  const Unit *units, int unitCount, const RelayNode *nodes, int nodeCount, const Camera2D *camera,
                  int W, int H, float time);

// The HUD of a replay, which gives no orders: the top bar (with `economy`,
// the viewed faction's record), the radar and the toast only. Same
// arguments and null handling as HUDView_Draw.
void HUDView_DrawSpectator(HUDState *hud, const Economy *economy, const Building *buildings, int buildingCount,
                           const Unit *units, int unitCount, const RelayNode *nodes, int nodeCount,
                           const Camera2D *camera, int W, int H, float time);
