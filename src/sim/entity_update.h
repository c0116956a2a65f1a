// The per-frame entity update (EntityManager_Update, declared with the rest of
// the entity manager) keeps a spatial index of both pools so that its
// nearest-first searches look only at nearby slots. The index changes speed,
// never results: its searches visit candidates in slot order, so ties fall
// exactly as in a plain scan of the whole pool.
#pragma once

// Tests and benchmarks only: true (the default) searches through the spatial
// index, false scans every slot. Both give the same world, step by step.
void EntityManager_SetSpatialIndex(bool enabled);

#include "core/data_model.h"

// Raised once per simulated frame for every compiler working on an
// unfinished building, at the footprint point it works on. What a player
// sees of it (sparks) is the presentation's business. Null: nothing is
// raised. The callback outlives EntityManager_Init.
typedef void (*EntityConstructionWorkFn)(Vector2 point);
void EntityManager_SetConstructionWorkCallback(EntityConstructionWorkFn fn);
