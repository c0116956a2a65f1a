// Start-up to the first title frame: opening the window (with the start-up
// progress picture), painting every texture and resetting every module
// (Game_Init), then the first frame, which draws the title screen over the
// background match. Shutdown is outside the timing. Runs headless unless a
// video driver is chosen.
//
// The first run of the process is what a player waits for (libraries,
// fonts and the video driver load cold); later runs show the game's own
// start-up work alone.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/platform_test.h"
#include "shell/game.h"
#include "shell/startup_screen.h"

static void StartAndStop(benchmark::State &state) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    for (auto _ : state) {
        Game_Init();
        Platform_SetFrameTime(1.0f / 144.0f);  // no frame-limiter sleep in the figure
        benchmark::DoNotOptimize(Game_Frame());
        state.PauseTiming();
        Game_Shutdown();
        Platform_SetFrameTime(-1.0f);
        state.ResumeTiming();
    }
}

static void BM_ColdStartupToFirstFrame(benchmark::State &state) { StartAndStop(state); }
BENCHMARK(BM_ColdStartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_WarmStartupToFirstFrame(benchmark::State &state) { StartAndStop(state); }
BENCHMARK(BM_WarmStartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);

// From the window being open (InitWindow returned) to the first start-up
// picture presented (the progress bar at 0 %): what a player waits before
// the window is no longer blank.
static void BM_WindowOpenToStartupPicture(benchmark::State &state) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    for (auto _ : state) {
        state.PauseTiming();
        InitWindow(1600, 900, "start-up picture");
        state.ResumeTiming();
        StartupScreen_Present(0.0f, "PREPARING FONTS");
        state.PauseTiming();
        CloseWindow();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WindowOpenToStartupPicture)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);
