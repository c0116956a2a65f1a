// Entity manager costs at full pools: the id lookups every system repeats
// many times per frame, spawning into the last free slot, and the factory
// choice the HUD and the AI make per order.
#include <benchmark/benchmark.h>

#include "sim/entity_manager.h"
#include "sim/pathfinder.h"

static void FillUnits(void) {
    Pathfinder_Init();
    EntityManager_Init();
    for (int i = 0; i < MAX_UNITS; i++) EntityManager_SpawnUnit(UNIT_WORM_PROBE, 1 + i % 2, (float)(i % 40) * 48, (float)(i / 40) * 48);
}

// The worst lookup: the last slot of a full pool.
static void BM_GetUnitLastSlot(benchmark::State &state) {
    FillUnits();
    for (auto _ : state) benchmark::DoNotOptimize(EntityManager_GetUnit(MAX_UNITS));
}
BENCHMARK(BM_GetUnitLastSlot);

// A unit that has died: answered from the id index without a scan.
static void BM_GetUnitDead(benchmark::State &state) {
    FillUnits();
    EntityManager_DestroyUnit(MAX_UNITS);
    for (auto _ : state) benchmark::DoNotOptimize(EntityManager_GetUnit(MAX_UNITS));
}
BENCHMARK(BM_GetUnitDead);

// The slow path: a survivor in the last slot whose index entry a much newer
// id has taken (4096 spawns later), so the lookup scans the whole pool.
static void BM_GetUnitIndexOverwritten(benchmark::State &state) {
    FillUnits();
    EntityManager_DestroyUnit(1);
    for (int i = 0; i < 4096; i++) {
        Unit *u = EntityManager_SpawnUnit(UNIT_COMPILER, 1, 0, 0);
        EntityManager_DestroyUnit(u->id);
    }
    for (auto _ : state) benchmark::DoNotOptimize(EntityManager_GetUnit(MAX_UNITS));
}
BENCHMARK(BM_GetUnitIndexOverwritten);

// Free the last slot and fill it again: the longest free-slot search.
static void BM_RespawnLastSlot(benchmark::State &state) {
    FillUnits();
    Unit *pool = EntityManager_GetAllUnits(nullptr);
    for (auto _ : state) {
        pool[MAX_UNITS - 1].active = 0;
        benchmark::DoNotOptimize(EntityManager_SpawnUnit(UNIT_COMPILER, 1, 10, 10));
    }
}
BENCHMARK(BM_RespawnLastSlot);

// 256 buildings, a third of them robotics factories with queued work.
static void BM_FindBestFactoryFullPool(benchmark::State &state) {
    Pathfinder_Init();
    EntityManager_Init();
    for (int i = 0; i < MAX_BUILDINGS; i++) {
        int type = (i % 3 == 0) ? BUILDING_ROBOTICS_FACTORY : BUILDING_FUSION_PLANT;
        Building *b = EntityManager_SpawnBuilding(type, 1, (i % 16) * 3, (i / 16) * 3, true);
        if (type == BUILDING_ROBOTICS_FACTORY) {
            for (int k = 0; k < 1 + i % 5; k++) EntityManager_QueueUnit(b, UNIT_WORM_PROBE);
        }
    }
    for (auto _ : state) benchmark::DoNotOptimize(EntityManager_FindBestFactoryForUnit(UNIT_BOTNET_SWARM, 1));
}
BENCHMARK(BM_FindBestFactoryFullPool);
