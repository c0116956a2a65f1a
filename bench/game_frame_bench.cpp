// One whole match frame at full pools, as the player's machine runs it:
// simulation (territory, economies, entity update, combat, fog) and the
// drawing of the world, headless. 1024 units in two armies marching on each
// other's HQ and 256 buildings in two bases; the argument is the camera
// zoom in percent (45 = zoomed out, everything on screen; 100 = the
// default view over the front). Under SDL_VIDEODRIVER=dummy the drawing
// runs through SDL's software renderer, which dominates the figure.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/platform_test.h"
#include "shell/game.h"
#include "ui/main_menu.h"
#include "sim/combat.h"
#include "sim/entity_manager.h"
#include "sim/pathfinder.h"
#include "sim/terrain_grid.h"

// Replaces the starting match's entities (and their footprints and shots).
static void FillMatch(void) {
    Pathfinder_Clear();
    EntityManager_Init();
    Combat_Init();
    EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, 1, 2, 2, true);
    EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, 2, 43, 43, true);
    // Two bases of 127 small buildings each, rows of 1x1 turrets and plants.
    for (int i = 0; i < 254; i++) {
        int faction = 1 + i % 2;
        int k = i / 2;
        int x = (k % 16) + (faction == 1 ? 6 : 26);
        int y = (k / 16) * 2 + (faction == 1 ? 2 : 30);
        int type = (k % 4 == 0) ? BUILDING_LASER_TURRET : BUILDING_FUSION_PLANT;
        if (type == BUILDING_FUSION_PLANT) x = (k % 8) * 2 + (faction == 1 ? 6 : 26);
        EntityManager_SpawnBuilding(type, faction, x, y, true);
    }
    const int armed[] = {UNIT_WORM_PROBE, UNIT_BOTNET_SWARM, UNIT_TROJAN_INJECTOR, UNIT_OVERFLOW_DISRUPTOR,
                         UNIT_ROOT_ESCALATOR, UNIT_COMPILER};
    for (int i = 0; i < MAX_UNITS; i++) {
        int faction = 1 + i % 2;
        int k = i / 2;
        float x = 200.0f + (k % 32) * 60.0f;
        float y = faction == 1 ? 700.0f + (k / 32) * 20.0f : 1600.0f + (k / 32) * 20.0f;
        Unit *u = EntityManager_SpawnUnit(armed[k % 6], faction, x, y);
        if (u && u->damage > 0) EntityManager_UnitAttackTarget(u, -1, faction == 1 ? 2 : 1);
    }
}

static int ActiveUnits(void) {
    int n = 0, count = 0;
    const Unit *units = EntityManager_GetAllUnits(&count);
    for (int i = 0; i < count; i++) n += units[i].active;
    return n;
}

static void BM_MatchFrameFullPools(benchmark::State &state) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Game_Init();
    MainMenu_CloseMenus(&g_menu);
    Platform_SetFrameTime(1.0f / 144.0f);
    FillMatch();
    g_cam.target = {1152.0f, 1152.0f};
    g_cam.zoom = (float)state.range(0) / 100.0f;
    TerrainGrid_RevealAll(true);
    for (auto _ : state) {
        Game_Frame();
    }
    if (g_gameOver) state.SkipWithError("the match was decided during the run");
    state.counters["unitsLeft"] = (double)ActiveUnits();
    Game_Shutdown();
}
BENCHMARK(BM_MatchFrameFullPools)->Arg(45)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(60)->Repetitions(3);
