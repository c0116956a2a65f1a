// Path query cost as a unit order feels it (Pathfinder_FindPathWorld with
// the unit's 32-point path), on the default 48-tile map (and the worst case
// once more on the largest, 64-tile map):
//   Worst   - the goal is walled in, so the search spends its whole budget
//             of heap pops before it falls back to a straight line.
//   Typical - a ground unit crossing a base: a detour around a row of
//             building footprints, then line-of-sight smoothing.
//   Direct  - a clear straight line: no search at all.
#include <benchmark/benchmark.h>

#include "core/config.h"
#include "sim/pathfinder.h"

namespace {

constexpr float T = static_cast<float>(TILE_SIZE);

Vector2 Centre(int x, int y) { return Vector2{(x + 0.5f) * T, (y + 0.5f) * T}; }

void Footprint(int x, int y, int w, int h) {
    Building b{};
    b.tileX = x;
    b.tileY = y;
    b.widthTiles = w;
    b.heightTiles = h;
    Pathfinder_RegisterBuilding(&b, true);
}

// A base in the middle of the map: HQ, factories and plants in a row with
// turrets, the way a player lays them out.
void LayOutBase(void) {
    Pathfinder_Init();
    Footprint(20, 8, 3, 3);
    Footprint(20, 11, 2, 2);
    Footprint(20, 13, 3, 3);
    Footprint(21, 16, 2, 2);
    Footprint(20, 18, 2, 2);
    Footprint(20, 20, 2, 2);
    Footprint(22, 20, 1, 1);
    Footprint(19, 7, 1, 1);
    Footprint(25, 12, 2, 2);
}

// A 5 x 5 ring of blocked tiles round the goal, the start far away.
void RunWalledIn(benchmark::State &state, int mapSize, int ring) {
    Config_SetMapSizeTiles(mapSize);
    Pathfinder_Init();
    for (int i = 0; i <= 4; i++) {
        Pathfinder_SetObstacle(ring + i, ring, 1);
        Pathfinder_SetObstacle(ring + i, ring + 4, 1);
        Pathfinder_SetObstacle(ring, ring + i, 1);
        Pathfinder_SetObstacle(ring + 4, ring + i, 1);
    }
    Vector2 out[MAX_PATH_POINTS];
    const Vector2 start = Centre(2, 2), goal = Centre(ring + 2, ring + 2);
    for (auto _ : state) {
        int n = Pathfinder_FindPathWorld(start, goal, false, out, MAX_PATH_POINTS);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out[0]);
    }
    Config_SetMapSizeTiles(48);
}

void BM_PathWorst(benchmark::State &state) { RunWalledIn(state, 48, 30); }
BENCHMARK(BM_PathWorst)->Unit(benchmark::kMicrosecond);

void BM_PathWorst64(benchmark::State &state) { RunWalledIn(state, 64, 40); }
BENCHMARK(BM_PathWorst64)->Unit(benchmark::kMicrosecond);

void BM_PathTypical(benchmark::State &state) {
    LayOutBase();
    Vector2 out[MAX_PATH_POINTS];
    const Vector2 start = Centre(14, 14), goal = Centre(29, 15);
    int n = 0;
    for (auto _ : state) {
        n = Pathfinder_FindPathWorld(start, goal, false, out, MAX_PATH_POINTS);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out[0]);
    }
    state.counters["waypoints"] = n;
}
BENCHMARK(BM_PathTypical)->Unit(benchmark::kMicrosecond);

void BM_PathDirect(benchmark::State &state) {
    LayOutBase();
    Vector2 out[MAX_PATH_POINTS];
    const Vector2 start = Centre(2, 30), goal = Centre(40, 40);
    for (auto _ : state) {
        int n = Pathfinder_FindPathWorld(start, goal, false, out, MAX_PATH_POINTS);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out[0]);
    }
}
BENCHMARK(BM_PathDirect)->Unit(benchmark::kMicrosecond);

}  // namespace
