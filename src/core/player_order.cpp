// The sink of the local player's world-changing orders.
#include "core/player_order.h"

static PlayerOrderSink s_sink = nullptr;

void PlayerOrder_SetSink(PlayerOrderSink sink) { s_sink = sink; }

bool PlayerOrder_Divert(const PlayerOrder *order) {
    if (order == nullptr || s_sink == nullptr) return false;
    return s_sink(order);
}

bool PlayerOrder_HasSink(void) { return s_sink != nullptr; }
