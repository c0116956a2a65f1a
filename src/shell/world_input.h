// The player's hand on the battlefield: the Escape chain's links in the
// match, selection by click and box (Shift adds, or takes a selected unit
// out; a double click on an own unit takes every own unit of its kind on
// the screen), orders by right click (attack, repair,
// construct, move in formation), placing a building and firing the orbital
// strike. Reads and writes the shell's globals (shell/game.h) and the HUD
// record (g_hud).
#pragma once

#include "core/data_model.h"
#include "platform/platform.h"

// The LAN command kinds an order leaves the machine as.
enum WorldOrderKind : int { WORLD_ORDER_MOVE = 0, WORLD_ORDER_ATTACK = 1, WORLD_ORDER_PLACE = 2 };

constexpr int WORLD_ORDER_MAX_IDS = 16;
// World units between neighbours of a moved group's square grid.
constexpr float WORLD_INPUT_FORMATION_SPACING = 36.0f;

// An order the local player gave, already applied here, as the other
// machines of a LAN match need it: the first 16 unit ids in pool order,
// the target (flag -1: a unit, 1: a building), the building and its tile,
// the world point.
struct WorldOrder {
    int kind;  // WorldOrderKind
    int faction;
    int unitCount;
    int unitIds[WORLD_ORDER_MAX_IDS];
    int targetId;
    int targetFlag;
    int buildingType;
    int tileX, tileY;
    Vector2 point;
};

// Where every relayed order leaves: called once per move, attack or
// placement the local player gives (never for repair, construction, moves
// onto a friend, F1/F2 or the strike). A handler may be installed (the LAN
// relay); null removes it.
typedef void (*WorldOrderHandler)(const WorldOrder *order);
void WorldInput_SetOrderHandler(WorldOrderHandler handler);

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

// Places a building of the HUD's placingType at the tile under world point
// `world` with every check, charge and feedback of a player's placement.
// True when it was placed.
bool WorldInput_PlaceBuilding(Vector2 world);

// Fires the orbital strike at `world` when aiming; false (and a refusal)
// when no shot can be spawned.
bool WorldInput_FireStrike(Vector2 world);

// The strike's shot for `faction` at `world` (the projectile, its sound);
// false when no projectile slot is free. The HUD's charge is the caller's.
bool WorldInput_SpawnStrike(int faction, Vector2 world);

// The move target a unit may be sent to: false for a point that is not
// finite; otherwise the point, kept on the map, in *out.
bool WorldInput_ClampMoveTarget(Vector2 point, Vector2 *out);
