// Start-up cost of the sprite sheet: painting and uploading every texture of
// the five palette rows plus the props (SpriteSheet_Init), headless; and the
// CPU painting alone, to show how the time splits between the recipes and
// the upload.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/platform.h"
#include "render/canvas.h"
#include "render/sprite_sheet.h"

namespace {

void EnsureWindow() {
    static bool open = false;
    if (open) return;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    SetTraceLogLevel(LOG_WARNING);
    InitWindow(320, 240, "sprite sheet bench");
    open = true;
}

void BM_SpriteSheetInit(benchmark::State &state) {
    EnsureWindow();
    for (auto _ : state) {
        SpriteSheet_Init();
        benchmark::DoNotOptimize(SpriteSheet_GetTexture(SPRITE_BUILDING_BASE, 0, 0).id);
        state.PauseTiming();
        SpriteSheet_Close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SpriteSheetInit)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SpriteSheetPaintOnly(benchmark::State &state) {
    std::vector<Color> pixels(144 * 144);
    const int factions[5] = {1, 2, 3, 4, 0};
    for (auto _ : state) {
        for (int faction : factions)
            for (int layer = 0; layer < SPRITE_LAYER_COUNT; ++layer)
                for (int type = 0; type < BUILDING_TYPE_COUNT; ++type) {
                    if (layer == SPRITE_BUILDING_PROP && faction != 1) continue;
                    int w = 0, h = 0;
                    if (!SpriteSheet_GetPaintSize(layer, type, &w, &h)) continue;
                    Canvas c{w, h, pixels.data()};
                    SpriteSheet_Paint(layer, type, faction, &c);
                    benchmark::DoNotOptimize(pixels.data());
                }
    }
}
BENCHMARK(BM_SpriteSheetPaintOnly)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
