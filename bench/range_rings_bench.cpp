// The range rings of half the army selected (512 of 1024 units, the world
// frame's layout: every unit type, both factions) and of a selected turret,
// headless. Argument: the camera zoom in percent (45: the whole map on
// screen; 100: the default view). Timed on the thread's CPU clock from the
// first ring to the batches handed to the renderer (Platform_FlushDraw),
// without the present. Counters: triangles and draw submissions of the
// frame. SDL_VIDEODRIVER defaults to offscreen (the OpenGL path the game
// takes).
#include <benchmark/benchmark.h>

#include "thread_cpu.h"

#include <cstdlib>
#include <ctime>

#include "platform/platform_test.h"
#include "render/range_rings.h"
#include "sim/entity_manager.h"

namespace {

void FillPools(void) {
    EntityManager_Init();
    EntityManager_SpawnBuilding(BUILDING_LASER_TURRET, 1, 20, 20, true);
    for (int i = 0; i < MAX_UNITS; i++) {
        const int faction = 1 + i % 2;
        const int k = i / 2;
        const float x = 100.0f + (k % 40) * 55.0f;
        const float y = (faction == 1 ? 600.0f : 1500.0f) + (k / 40) * 24.0f;
        Unit *u = EntityManager_SpawnUnit(k % UNIT_TYPE_COUNT, faction, x, y);
        if (u) u->selected = (uint8_t)(i % 2 == 0);
    }
}

void BM_SelectionRings(benchmark::State &state) {
    if (!IsWindowReady()) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        InitWindow(1600, 900, "range rings");
        Platform_SetFrameCapture(false);
        SetTargetFPS(0);
        RangeRings_Init();
    }
    FillPools();
    const float zoom = (float)state.range(0) / 100.0f;
    const Camera2D cam = {{800.0f, 450.0f}, {1152.0f, 1152.0f}, 0.0f, zoom};
    int unitCount = 0, buildingCount = 0;
    const Unit *units = EntityManager_GetAllUnits(&unitCount);
    const Building *buildings = EntityManager_GetAllBuildings(&buildingCount);
    float time = 0.0f;
    for (auto _ : state) {
        BeginDrawing();
        ClearBackground({14, 20, 28, 255});
        Platform_FlushDraw();
        const double t0 = ThreadCpuSeconds();
        BeginMode2D(cam);
        Combat_DrawAllSelectionRings(units, unitCount, buildings, buildingCount, 0, time, zoom);
        EndMode2D();
        Platform_FlushDraw();
        state.SetIterationTime(ThreadCpuSeconds() - t0);
        EndDrawing();
        time += 1.0f / 60.0f;
    }
    state.counters["triangles"] = (double)Platform_GetDrawTriangles();
    state.counters["submissions"] = (double)Platform_GetDrawSubmissions();
}
BENCHMARK(BM_SelectionRings)->Arg(45)->Arg(100)->Iterations(40)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
