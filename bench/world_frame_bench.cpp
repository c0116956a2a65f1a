// Building one whole world picture of a match frame at full pools, headless:
// terrain, four relay nodes with labels, 256 buildings, 1024 units, 512
// projectiles of all kinds, and full effect pools (1024 particles, 128
// fireballs, 32 rings), with reveal-all on so that every entity is drawn.
// Arguments: the camera zoom in percent (45: the whole map on screen; 100:
// the default view; 200: close up, most of the map off screen) and the share of units selected in percent (selected
// units add their selection and range rings). Timed on the game thread's CPU clock: from BeginDrawing to the
// batches handed to the renderer (Platform_FlushDraw), without the present.
// Counters: draw submissions and triangles of the frame. SDL_VIDEODRIVER defaults to
// offscreen (the OpenGL path the game takes); dummy measures the same build
// with the software renderer behind it.
#include <benchmark/benchmark.h>

#include "thread_cpu.h"

#include <cstdlib>
#include <ctime>

#include "platform/platform_test.h"
#include "render/fx_manager.h"
#include "shell/game.h"
#include "ui/main_menu.h"
#include "shell/world_view.h"
#include "sim/combat.h"
#include "sim/entity_manager.h"
#include "sim/terrain_grid.h"
#include "sim/territory.h"
#include "ui/hud_layout.h"

namespace {

void FillPools(int selectedPercent) {
    EntityManager_Init();
    Combat_Init();
    EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, 1, 2, 2, true);
    EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, 2, 43, 43, true);
    for (int i = 0; i < MAX_BUILDINGS - 2; i++) {
        const int faction = 1 + i % 2;
        const int k = i / 2;
        const int type = (k % 3 == 0) ? BUILDING_LASER_TURRET : BUILDING_FUSION_PLANT;
        const int x = (k % 16) * 2 + (faction == 1 ? 6 : 12);
        const int y = (k / 16) * 2 + (faction == 1 ? 6 : 30);
        EntityManager_SpawnBuilding(type, faction, x, y, k % 7 != 0);  // some under construction
    }
    for (int i = 0; i < MAX_UNITS; i++) {
        const int faction = 1 + i % 2;
        const int k = i / 2;
        const float x = 100.0f + (k % 40) * 55.0f;
        const float y = (faction == 1 ? 600.0f : 1500.0f) + (k / 40) * 24.0f;
        Unit *u = EntityManager_SpawnUnit(k % UNIT_TYPE_COUNT, faction, x, y);
        if (u) u->selected = (uint8_t)((i * 100 / MAX_UNITS) % 100 < selectedPercent);
    }
    for (int i = 0; i < COMBAT_MAX_PROJECTILES; i++) {
        const float x = 150.0f + (i % 32) * 65.0f, y = 1000.0f + (i / 32) * 12.0f;
        Combat_SpawnProjectile({x, y}, {x + 400.0f, y - 300.0f}, i % 6, 1 + i % 2, 10.0f, 0.0f);
    }
    FXManager_Close();
    FXManager_Init();
    for (int i = 0; i < FX_MAX_EXPLOSIONS; i++)
        FXManager_SpawnExplosion(200.0f + (i % 16) * 120.0f, 300.0f + (i / 16) * 200.0f, 30.0f, {255, 200, 40, 255});
    FXManager_SpawnNaniteRipple(1000.0f, 1000.0f, 0.0f);
    FXManager_SpawnEmpShockwave(1400.0f, 1000.0f, 0.0f);
    // Half-way through their lives: every explosion phase and every ring
    // drawn at once across the pool.
    FXManager_Update(0.2f);
    for (int i = 0; i < FX_MAX_EXPLOSIONS; i += 3)
        FXManager_SpawnExplosion(300.0f + (i % 16) * 120.0f, 400.0f + (i / 16) * 200.0f, 40.0f, {0, 220, 255, 255});
    FXManager_SpawnSparks(1100.0f, 1100.0f, FX_MAX_PARTICLES, {255, 215, 60, 255});
}

void BM_WorldFrameFullPools(benchmark::State &state) {
    if (!IsWindowReady()) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        Game_Init();
        MainMenu_CloseMenus(&g_menu);
        Platform_SetFrameCapture(false);
        Platform_SetFrameTime(1.0f / 144.0f);
        SetTargetFPS(0);
    }
    FillPools((int)state.range(1));
    TerrainGrid_RevealAll(true);
    g_cam.offset = {GetScreenWidth() * 0.5f, GetScreenHeight() * 0.5f};
    g_cam.target = {1152.0f, 1152.0f};
    g_cam.zoom = (float)state.range(0) / 100.0f;
    int unitCount = 0, buildingCount = 0, nodeCount = 0;
    const Unit *units = EntityManager_GetAllUnits(&unitCount);
    const Building *buildings = EntityManager_GetAllBuildings(&buildingCount);
    const RelayNode *nodes = Territory_GetNodes(&nodeCount);
    const WorldViewHud hud = {0, false, 0, false};
    const int w = GetScreenWidth(), h = GetScreenHeight();
    for (auto _ : state) {
        const double t0 = ThreadCpuSeconds();
        BeginDrawing();
        ClearBackground({14, 20, 28, 255});
        WorldView_DrawWorld(w, h, units, unitCount, buildings, buildingCount, nodes, nodeCount, &hud);
        WorldView_DrawResultPanel(w, h, HUDLayout_GetScale(0, w, h));
        Platform_FlushDraw();
        state.SetIterationTime(ThreadCpuSeconds() - t0);
        EndDrawing();
    }
    state.counters["submissions"] = (double)Platform_GetDrawSubmissions();
    state.counters["triangles"] = (double)Platform_GetDrawTriangles();
    TerrainGrid_RevealAll(false);
}
// A fixed count: the untimed present of such a frame is slow on the headless
// renderers, and the timed part alone would ask for hundreds of them.
BENCHMARK(BM_WorldFrameFullPools)
    ->Args({45, 0})
    ->Args({45, 50})
    ->Args({100, 0})
    ->Args({100, 50})
    ->Args({200, 0})
    ->Args({200, 50})
    ->Iterations(15)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
