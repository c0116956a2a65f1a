// The whole entity update at full pools: 1024 armed units of two factions
// spread over a 64-tile map, 256 buildings (every type, factories with full
// queues, hubs, turrets) on a lattice that leaves one-tile lanes between
// them. One iteration is one simulation step of 1/60 s.
//
// Skirmish: every unit starts idle and finds its own targets (acquisition
// and turret searches dominate). Assault: every unit starts with an attack
// order on a random enemy, so chasing and re-planning dominate. The world is
// rebuilt every 300 steps (5 s of play) so each run samples the opening of a
// battle; shots in flight are cleared between steps (outside the timing) so
// the projectile pool never fills. Argument 1 searches through the spatial
// index, 0 scans every slot.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/platform_sys.h"
#include "core/config.h"
#include "sim/combat.h"
#include "sim/entity_manager.h"
#include "sim/entity_update.h"
#include "sim/pathfinder.h"
#include "sim/spatial_index.h"

namespace {

constexpr int kMapTiles = 64;
constexpr int kStepsPerWorld = 300;
constexpr float kDt = 1.0f / 60.0f;

uint32_t Next(uint32_t *s) {
    *s = *s * 1664525u + 1013904223u;
    return *s >> 8;
}

void BuildWorld(bool assault) {
    Config_SetMapSizeTiles(kMapTiles);
    Pathfinder_Clear();  // not Init: restarting the search generation would revive stale nodes
    EntityManager_Init();
    Combat_Init();
    GameRand_Reset();
    uint32_t rng = 12345;

    // One building per 4x4-tile cell, top-left aligned: a 3x3 footprint still
    // leaves a lane of free tiles on its right and bottom.
    for (int cy = 0; cy < kMapTiles / 4; cy++) {
        for (int cx = 0; cx < kMapTiles / 4; cx++) {
            int type = (cx + cy * 3) % BUILDING_TYPE_COUNT;
            int faction = ((cx + cy) % 2) + 1;
            Building *b = EntityManager_SpawnBuilding(type, faction, cx * 4, cy * 4, true);
            if (!b) continue;
            for (int q = 0; q < MAX_QUEUE; q++) {
                int unitType = type == BUILDING_SUPERCOMPUTE_HQ ? UNIT_COMPILER
                               : type == BUILDING_ROBOTICS_FACTORY ? UNIT_WORM_PROBE
                                                                    : UNIT_TROJAN_INJECTOR;
                EntityManager_QueueUnit(b, unitType);
            }
        }
    }

    // Units in the lanes (tile column or row 3 of each cell).
    for (int i = 0; i < MAX_UNITS; i++) {
        int tx = (int)(Next(&rng) % kMapTiles);
        int ty = (int)(Next(&rng) % kMapTiles);
        if (Next(&rng) % 2) tx = (tx / 4) * 4 + 3;
        else ty = (ty / 4) * 4 + 3;
        float x = (tx + 0.1f + 0.8f * (float)(Next(&rng) % 1000) / 1000.0f) * TILE_SIZE;
        float y = (ty + 0.1f + 0.8f * (float)(Next(&rng) % 1000) / 1000.0f) * TILE_SIZE;
        int type = UNIT_WORM_PROBE + i % 5;  // the five armed types
        EntityManager_SpawnUnit(type, 1 + i % 2, x, y);
    }

    if (assault) {
        Unit *units = EntityManager_GetAllUnits(nullptr);
        for (int i = 0; i < MAX_UNITS; i++) {
            int enemy = (int)(Next(&rng) % (MAX_UNITS / 2)) * 2 + (1 - i % 2);
            EntityManager_UnitAttackTarget(&units[i], units[enemy].id, -1);
        }
    }
}

void RunSteps(benchmark::State &state, bool assault) {
    SpatialIndex_SetEnabled(state.range(0) != 0);
    BuildWorld(assault);
    int step = 0;
    for (auto _ : state) {
        EntityManager_Update(kDt);
        state.PauseTiming();
        Combat_Init();  // shots in flight are combat's business, not the update's
        if (++step == kStepsPerWorld) {
            step = 0;
            BuildWorld(assault);
        }
        state.ResumeTiming();
    }
    SpatialIndex_SetEnabled(true);
}

void BM_EntityUpdate_Skirmish(benchmark::State &state) { RunSteps(state, false); }
void BM_EntityUpdate_Assault(benchmark::State &state) { RunSteps(state, true); }

}  // namespace

BENCHMARK(BM_EntityUpdate_Skirmish)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EntityUpdate_Assault)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
