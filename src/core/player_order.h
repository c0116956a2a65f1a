// A world-changing order as one record, and the one door through which the
// world input and the HUD hand such an order over.
//
// Nothing above the simulation changes the world itself: a click becomes a
// PlayerOrder, the order is submitted here, and the match engine carries it
// out at a tick (the next one in single player, the command's tick on every
// machine of a LAN match) through the one applier (sim/order_apply.h). The
// same records, with the tick and the seat that gave them, are the match's
// record, from which it can be played again bit for bit.
#pragma once

#include <cstdint>

#include "platform/platform.h"

constexpr int PLAYER_ORDER_MAX_UNITS = 16;  // ids one record carries; larger groups take several

// The kinds up to PLAYER_ORDER_WIRE_KIND_COUNT travel between machines with
// these very numbers (the LAN command types). The others exist only in a
// single-player match and its record.
enum PlayerOrderKind : int32_t {
    PLAYER_ORDER_MOVE = 0,         // every unit to `point`; value = flags
    PLAYER_ORDER_ATTACK = 1,       // targetId, targetFlag (-1 unit, 1 building); value = flags
    PLAYER_ORDER_BUILD = 2,        // value = building type at tileX, tileY; the units are its builders;
                                   // targetId = flags
    PLAYER_ORDER_PRODUCE = 3,      // targetId = factory, value = unit type
    PLAYER_ORDER_HQ_UPGRADE = 4,   // targetId = the HQ
    PLAYER_ORDER_REPAIR = 5,       // targetId, targetFlag (-1 unit, 1 building); value = flags
    PLAYER_ORDER_CONSTRUCT = 6,    // targetId = the unfinished building; value = flags
    PLAYER_ORDER_CANCEL = 7,       // targetId = factory, value = queue slot
    PLAYER_ORDER_TACTIC = 8,       // value = tactic (1 move, 2 stop, 3 attack, 4 patrol)
    PLAYER_ORDER_STRIKE = 9,       // point
    PLAYER_ORDER_FORMATION = 10,   // unit k of the record is place groupFirst + k of a groupSize grid around
                                   // `point`; value = flags
    PLAYER_ORDER_RALLY = 11,       // targetId = the producing building, `point`; what was clicked there:
                                   // targetFlag -1 a unit, 1 a building, 0 the ground, value = its id
    PLAYER_ORDER_WIRE_KIND_COUNT = 12,
    PLAYER_ORDER_INJECT = 12,      // the F2 emergency resources (single player)
    PLAYER_ORDER_TUTORIAL = 13,    // value = a TutorialAction
    PLAYER_ORDER_KIND_COUNT = 14,
};

// What the tutorial hears through PLAYER_ORDER_TUTORIAL (and its hook
// Tutorial_NotifyActionExecuted): the player's actions it waits for. The
// step they complete may change the world (the training drone appears), so
// they take effect at a tick like any order.
enum TutorialAction : int32_t {
    TUTORIAL_ACTION_SELECT = 1,  // own units selected: completes step 0
    TUTORIAL_ACTION_MOVE = 2,    // a move order or the stop tactic: completes step 1, brings out the drone
    TUTORIAL_ACTION_ATTACK = 3,  // an attack order
    TUTORIAL_ACTION_PATROL = 4,  // the patrol tactic
    TUTORIAL_ACTION_REPAIR = 5,  // a compiler sent to repair
};

// The tactic keys' orders (M S A P), the value of PLAYER_ORDER_TACTIC.
enum HudTactic : int32_t { TACTIC_MOVE = 1, TACTIC_STOP = 2, TACTIC_ATTACK = 3, TACTIC_PATROL = 4 };

// The modifiers an order for units may carry (PlayerOrder_GetFlags).
enum PlayerOrderFlag : int32_t {
    PLAYER_ORDER_FLAG_QUEUE = 1,        // Shift: appended to each unit's waiting list
    PLAYER_ORDER_FLAG_ATTACK_MOVE = 2,  // Ctrl: a ground move that fights what it meets (move, formation)
};

struct PlayerOrder {
    int32_t kind;  // PlayerOrderKind
    int32_t faction;
    int32_t unitCount;
    int32_t unitIds[PLAYER_ORDER_MAX_UNITS];
    int32_t targetId;
    int32_t targetFlag;
    int32_t value;
    int32_t tileX, tileY;
    int32_t groupFirst, groupSize;  // a formation's share of its whole group
    Vector2 point;
};

// Takes a submitted order; false when it was not taken (no match is running).
typedef bool (*PlayerOrderSink)(const PlayerOrder *order);

// Installs the sink (the match engine); null removes it.
void PlayerOrder_SetSink(PlayerOrderSink sink);

// Submits one record of at most 16 units. False for a null order or when
// nobody took it.
bool PlayerOrder_Submit(const PlayerOrder *order);

// Submits `order` for the units `ids` (any length, pool order): one record
// per 16 ids, all given together; a formation's records carry their share
// of the grid. An order that needs units and names none is not submitted.
// False when any record was not taken.
bool PlayerOrder_SubmitUnits(const PlayerOrder *order, const int *ids, int count);

// The flags an order carries, in the field its kind leaves free: `value`
// for move, formation, attack, repair and construct, `targetId` for build;
// 0 for the other kinds.
int PlayerOrder_GetFlags(const PlayerOrder *order);
// Stores `flags` where PlayerOrder_GetFlags reads them; nothing for a kind
// that carries none.
void PlayerOrder_SetFlags(PlayerOrder *order, int flags);
// The flags `kind` may carry; any other bit makes the order invalid.
int PlayerOrder_AllowedFlags(int kind);

// True for the kinds that act on the units they name (move, attack,
// repair, construct, tactic, formation); false for the others.
bool PlayerOrder_NeedsUnits(int kind);
