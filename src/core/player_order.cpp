// The door of the local player's world-changing orders.
#include "core/player_order.h"

static PlayerOrderSink s_sink = nullptr;

void PlayerOrder_SetSink(PlayerOrderSink sink) { s_sink = sink; }

bool PlayerOrder_Submit(const PlayerOrder *order) {
    if (order == nullptr || s_sink == nullptr) return false;
    return s_sink(order);
}

// The orders for units keep their modifiers in a field their kind leaves
// free, so that the records and the LAN command keep their layout.
static int32_t *FlagField(PlayerOrder *o) {
    switch (o->kind) {
    case PLAYER_ORDER_MOVE:
    case PLAYER_ORDER_FORMATION:
    case PLAYER_ORDER_ATTACK:
    case PLAYER_ORDER_REPAIR:
    case PLAYER_ORDER_CONSTRUCT: return &o->value;
    case PLAYER_ORDER_BUILD: return &o->targetId;
    default: return nullptr;
    }
}

int PlayerOrder_GetFlags(const PlayerOrder *order) {
    if (order == nullptr) return 0;
    const int32_t *f = FlagField(const_cast<PlayerOrder *>(order));
    return f ? *f : 0;
}

void PlayerOrder_SetFlags(PlayerOrder *order, int flags) {
    if (order == nullptr) return;
    int32_t *f = FlagField(order);
    if (f) *f = flags;
}

int PlayerOrder_AllowedFlags(int kind) {
    switch (kind) {
    case PLAYER_ORDER_MOVE:
    case PLAYER_ORDER_FORMATION: return PLAYER_ORDER_FLAG_QUEUE | PLAYER_ORDER_FLAG_ATTACK_MOVE;
    case PLAYER_ORDER_ATTACK:
    case PLAYER_ORDER_REPAIR:
    case PLAYER_ORDER_CONSTRUCT:
    case PLAYER_ORDER_BUILD: return PLAYER_ORDER_FLAG_QUEUE;
    default: return 0;
    }
}

bool PlayerOrder_NeedsUnits(int kind) {
    switch (kind) {
    case PLAYER_ORDER_MOVE:
    case PLAYER_ORDER_ATTACK:
    case PLAYER_ORDER_REPAIR:
    case PLAYER_ORDER_CONSTRUCT:
    case PLAYER_ORDER_TACTIC:
    case PLAYER_ORDER_FORMATION: return true;
    default: return false;
    }
}

bool PlayerOrder_SubmitUnits(const PlayerOrder *order, const int *ids, int count) {
    if (order == nullptr) return false;
    if (ids == nullptr || count < 0) count = 0;
    if (count == 0) {
        if (PlayerOrder_NeedsUnits(order->kind)) return false;
        PlayerOrder one = *order;
        one.unitCount = 0;
        return PlayerOrder_Submit(&one);
    }
    // A build names its builders but is one site: only its first record
    // carries the order, the rest would place the site again.
    const int limit = order->kind == PLAYER_ORDER_BUILD && count > PLAYER_ORDER_MAX_UNITS ? PLAYER_ORDER_MAX_UNITS : count;
    bool all = true;
    for (int first = 0; first < limit; first += PLAYER_ORDER_MAX_UNITS) {
        PlayerOrder part = *order;
        part.unitCount = 0;
        for (int i = first; i < limit && part.unitCount < PLAYER_ORDER_MAX_UNITS; i++) part.unitIds[part.unitCount++] = ids[i];
        if (order->kind == PLAYER_ORDER_FORMATION) {
            part.groupFirst = first;
            part.groupSize = count;
        }
        if (!PlayerOrder_Submit(&part)) all = false;
    }
    return all;
}
