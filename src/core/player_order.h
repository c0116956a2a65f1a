// A world-changing order of the local player as one record, and the one
// place where such an order may be taken away from the local world.
//
// In a lockstep LAN match an order must not change this machine's world
// when it is given: it travels as a timed command and takes effect at its
// tick on every machine, this one included. The world input and the HUD
// describe each order here and offer it to the sink first; only when no
// sink takes it (single player, or a LAN match without lockstep) do they
// carry it out at once as before.
#pragma once

#include "platform/platform.h"

enum PlayerOrderKind : int {
    PLAYER_ORDER_MOVE,        // every unit to `point`
    PLAYER_ORDER_FORMATION,   // the k-th of the units to its square-grid spot around `point`
    PLAYER_ORDER_ATTACK,      // targetId, targetFlag (-1 unit, 1 building)
    PLAYER_ORDER_BUILD,       // value = building type at tileX, tileY; the units are its builders
    PLAYER_ORDER_PRODUCE,     // targetId = factory, value = unit type
    PLAYER_ORDER_CANCEL,      // targetId = factory, value = queue slot
    PLAYER_ORDER_REPAIR,      // targetId, targetFlag (-1 unit, 1 building)
    PLAYER_ORDER_CONSTRUCT,   // targetId = the unfinished building
    PLAYER_ORDER_TACTIC,      // value = tactic (1 move, 2 stop, 3 attack, 4 patrol)
    PLAYER_ORDER_STRIKE,      // point
    PLAYER_ORDER_HQ_UPGRADE,  // targetId = the HQ
};

// The unit ids are the caller's array (any length, pool order); the record
// only borrows it for the call.
struct PlayerOrder {
    int kind;  // PlayerOrderKind
    int faction;
    int unitCount;
    const int *unitIds;
    int targetId;
    int targetFlag;
    int value;
    int tileX, tileY;
    Vector2 point;
};

// True when the sink took the order (it will be applied later, everywhere);
// false when the caller is to apply it itself now.
typedef bool (*PlayerOrderSink)(const PlayerOrder *order);

// Installs the sink (null removes it).
void PlayerOrder_SetSink(PlayerOrderSink sink);

// True while a sink is installed (a lockstep LAN match).
bool PlayerOrder_HasSink(void);

// Offers an order to the sink. False without a sink or for a null order.
bool PlayerOrder_Divert(const PlayerOrder *order);
