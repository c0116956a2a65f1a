// The per-frame entity update (EntityManager_Update, declared with the rest of
// the entity manager) keeps a spatial index of both pools so that its
// nearest-first searches look only at nearby slots. The index changes speed,
// never results: its searches visit candidates in slot order, so ties fall
// exactly as in a plain scan of the whole pool.
#pragma once

// Tests and benchmarks only: true (the default) searches through the spatial
// index, false scans every slot. Both give the same world, step by step.
void EntityManager_SetSpatialIndex(bool enabled);
