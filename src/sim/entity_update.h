// The per-frame entity update (EntityManager_Update, declared with the rest of
// the entity manager) searches through the spatial index (sim/spatial_index),
// whose searches visit candidates in slot order, so ties fall exactly as in
// a plain scan of the whole pool.
#pragma once

#include "core/data_model.h"

// Hit points per second the maintenance hub's aura gives back to every
// damaged unit and finished building of its faction within its reach.
constexpr float HUB_REPAIR_HP_PER_SECOND = 22.0f;

// Raised once per simulated frame for every compiler working on an
// unfinished building, at the footprint point it works on. What a player
// sees of it (sparks) is the presentation's business. Null: nothing is
// raised. The callback outlives EntityManager_Init.
typedef void (*EntityConstructionWorkFn)(Vector2 point);
void EntityManager_SetConstructionWorkCallback(EntityConstructionWorkFn fn);
