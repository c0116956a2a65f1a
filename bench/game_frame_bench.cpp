// One whole match frame, as the player's machine runs it: simulation
// (territory, economies, entity update, combat, fog), the drawing of the
// world and the HUD, and the present, headless.
//
// BM_MatchFrameFullPools: 1024 units in two armies marching on each other's
// HQ and 256 buildings in two bases; the argument is the camera zoom in
// percent (45 = zoomed out, everything on screen; 100 = the default view
// over the front). Under SDL_VIDEODRIVER=dummy (its default) the drawing
// runs through SDL's software renderer, which dominates the figure; set
// SDL_VIDEODRIVER=offscreen for SDL's GL renderer.
//
// BM_MatchFrameNormal: a standard single-player match a minute in, as the
// start button begins it, at the set-up's view with the HUD, always on the
// offscreen GL renderer (Mesa's software GL on a machine without a graphics
// card), without the read-back headless runs do for screenshots.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include <string>

#include "platform/platform_test.h"
#include "shell/game.h"
#include "shell/match_setup.h"
#include "sim/terrain_grid.h"
#include "support/full_pools.h"
#include "ui/main_menu.h"

static void BM_MatchFrameFullPools(benchmark::State &state) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Game_Init();
    MainMenu_CloseMenus(&g_menu);
    Platform_SetFrameTime(1.0f / 144.0f);
    FullPools_Fill();
    g_cam.target = {1152.0f, 1152.0f};
    g_cam.zoom = (float)state.range(0) / 100.0f;
    TerrainGrid_RevealAll(true);
    for (auto _ : state) {
        Game_Frame();
    }
    if (g_match.over) state.SkipWithError("the match was decided during the run");
    state.counters["unitsLeft"] = (double)FullPools_ActiveUnits();
    Game_Shutdown();
}
BENCHMARK(BM_MatchFrameFullPools)->Arg(45)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(60)->Repetitions(3);

static void BM_MatchFrameNormal(benchmark::State &state) {
    const char *had = getenv("SDL_VIDEODRIVER");
    const std::string saved = had ? had : "";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Game_Init();
    MatchSetup_Reset(false);
    MainMenu_CloseMenus(&g_menu);
    Platform_SetFrameCapture(false);
    Platform_SetFrameTime(1.0f / 60.0f);
    // A minute of the match: the opponent has built and sent its first units.
    for (int i = 0; i < 60 * 60; i++) Game_StepSimulation(1.0f / 60.0f);
    for (int i = 0; i < 30; i++) Game_Frame();
    for (auto _ : state) {
        Game_Frame();
    }
    if (g_match.over) state.SkipWithError("the match was decided during the run");
    Game_Shutdown();
    if (had)
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
}
BENCHMARK(BM_MatchFrameNormal)->Unit(benchmark::kMillisecond)->Iterations(300);
