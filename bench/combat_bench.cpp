// Combat step at full pools: 1024 units and 256 buildings of two factions
// spread over a 48-tile map, 512 shots in flight (topped up before every
// step, outside the timed region), the spark and ring pools as full as the
// bursts make them. Dead bodies are revived between steps so the pools stay
// full for the whole run.
#include <benchmark/benchmark.h>

#include "platform/platform_sys.h"
#include "sim/combat.h"
#include "sim/entity_manager.h"
#include "sim/pathfinder.h"

namespace {

const float MAP = 48.0f * TILE_SIZE;

float RandCoord(float lo, float hi) { return lo + (hi - lo) * (float)GameRand() / (float)GAME_RAND_MAX; }

void BuildWorld() {
    GameRand_Reset();
    EntityManager_Init();
    Pathfinder_Clear();
    Combat_Init();
    // Buildings on a 16 x 16 lattice of tiles, the west half blue, the east red.
    for (int i = 0; i < MAX_BUILDINGS; i++) {
        const int tx = 1 + (i % 16) * 3, ty = 1 + (i / 16) * 3;
        EntityManager_SpawnBuilding(GameRand() % BUILDING_TYPE_COUNT, tx < 24 ? 1 : 2, tx, ty, true);
    }
    for (int i = 0; i < MAX_UNITS; i++) {
        const int faction = 1 + i % 2;
        EntityManager_SpawnUnit(1 + GameRand() % 5, faction, RandCoord(0, MAP), RandCoord(0, MAP));
    }
}

// Fills every free projectile slot with a unit's shot at a random enemy
// point, and brings back whatever died.
void TopUp(Unit *units, int unitCount, Building *buildings, int buildingCount) {
    for (int i = 0; i < unitCount; i++) {
        if (!units[i].active) units[i].active = 1;
        units[i].hp = units[i].maxHp;
    }
    for (int i = 0; i < buildingCount; i++) {
        if (!buildings[i].active) buildings[i].active = 1;
        buildings[i].hp = buildings[i].maxHp;
    }
    int count = 0;
    const Projectile *p = Combat_GetProjectiles(&count);
    for (int i = 0; i < count; i++) {
        if (p[i].active) continue;
        Unit *shooter = &units[GameRand() % unitCount];
        const Unit *target = &units[GameRand() % unitCount];
        Combat_FireUnit(shooter, target->id, target->pos.x, target->pos.y);
    }
}

void BM_CombatUpdateFullPools(benchmark::State &state) {
    BuildWorld();
    int unitCount = 0, buildingCount = 0;
    Unit *units = EntityManager_GetAllUnits(&unitCount);
    Building *buildings = EntityManager_GetAllBuildings(&buildingCount);
    TopUp(units, unitCount, buildings, buildingCount);
    for (int warm = 0; warm < 30; warm++) {  // let sparks and rings fill up
        Combat_Update(1.0f / 60.0f, units, unitCount, buildings, buildingCount);
        TopUp(units, unitCount, buildings, buildingCount);
    }
    long bursts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TopUp(units, unitCount, buildings, buildingCount);
        state.ResumeTiming();
        Combat_Update(1.0f / 60.0f, units, unitCount, buildings, buildingCount);
        state.PauseTiming();
        int count = 0, flying = 0;
        const Projectile *p = Combat_GetProjectiles(&count);
        for (int i = 0; i < count; i++) flying += p[i].active;
        bursts += count - flying;
        state.ResumeTiming();
    }
    state.counters["bursts_per_step"] = benchmark::Counter((double)bursts / (double)state.iterations());
}
BENCHMARK(BM_CombatUpdateFullPools)->Unit(benchmark::kMicrosecond);

}  // namespace
