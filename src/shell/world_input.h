// The player's hand on the battlefield: the Escape chain's links in the
// match, selection by click and box (Shift adds, or takes a selected unit
// out; a double click on an own unit takes every own unit of its kind on
// the screen), orders by right click (attack, repair,
// construct, move in formation), placing a building and firing the orbital
// strike. Reads and writes the shell's globals (shell/game.h) and the HUD
// record (g_hud); every order is submitted, never applied here.
#pragma once

#include "core/data_model.h"
#include "platform/platform.h"
#include "sim/order_apply.h"

// World units between neighbours of a moved group's square grid.
constexpr float WORLD_INPUT_FORMATION_SPACING = ORDER_FORMATION_SPACING;

// The Escape chain's links before the menus, first that applies: the chat
// line stops taking keys; a resource popover shuts; placement is cancelled;
// strike aiming is cancelled; a box selection in progress is dropped. True
// when one of them used the key (the caller then opens nothing).
bool WorldInput_HandleEscape(void);

// Drops a box selection in progress (a menu opening over the match).
void WorldInput_CancelDrag(void);

// The world's mouse for one match frame, after the HUD's input. A left
// release always ends a box selection, wherever it happens; presses and the
// right button act only when the HUD did not take the mouse.
void WorldInput_HandleMouse(bool hudConsumed);

// Submits the placement of a building of the HUD's placingType at the tile
// under world point `world` after the checks this machine can make (the
// unlock rule, a free site, the caps and the stocks), with the feedback of
// a player's placement; the site is taken and paid at the order's tick.
// True when the order was given.
bool WorldInput_PlaceBuilding(Vector2 world);

// Submits the orbital strike at `world` when aiming and the local faction's
// charge is full; false (aiming ends) otherwise.
bool WorldInput_FireStrike(Vector2 world);

// The move target a unit may be sent to: false for a point that is not
// finite; otherwise the point, kept on the map, in *out.
bool WorldInput_ClampMoveTarget(Vector2 point, Vector2 *out);
