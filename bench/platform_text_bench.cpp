// Text costs the player feels: building the two CJK atlases at start-up
// (3 667 code points at 28 and 52 px), and measuring and drawing a HUD line
// of mixed Chinese and ASCII every frame. Headless (dummy video driver).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_sys.h"
#include "platform/platform_test.h"

static const char *const HUD_LINE = "\xE4\xB8\xAD\xE7\xBB\xA7\xE8\x8A\x82\xE7\x82\xB9 #3  \xE8\x8A\xAF\xE7\x89\x87 1250 / 4000  "
                                    "\xE7\xAE\x97\xE5\x8A\x9B 320  E +45";

static bool EnsureWindow(void) {
    if (IsWindowReady()) return true;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    SetTraceLogLevel(LOG_WARNING);
    InitWindow(1600, 900, "text bench");
    SetTargetFPS(0);
    Platform_SetFrameTime(1.0f / 144.0f);
    return IsWindowReady();
}

// ASCII, 3 500 ideographs from U+4E00 and 72 symbols: the size of the
// game's glyph set.
static std::vector<int> GameSizedSet(void) {
    std::vector<int> cps;
    for (int c = 32; c <= 126; ++c) cps.push_back(c);
    for (int c = 0x4E00; c < 0x4E00 + 3500; ++c) cps.push_back(c);
    for (int c = 0x2190; c < 0x2190 + 72; ++c) cps.push_back(c);
    return cps;
}

static void BM_LoadFontExGameSet(benchmark::State &state) {
    char path[512];
    if (!EnsureWindow() || !Platform_FindCJKFont(path, sizeof path)) {
        state.SkipWithError("no window or no CJK font");
        return;
    }
    std::vector<int> cps = GameSizedSet();
    int size = (int)state.range(0);
    for (auto _ : state) {
        Font f = LoadFontEx(path, size, cps.data(), (int)cps.size());
        benchmark::DoNotOptimize(f.texture.id);
        state.counters["atlas_w"] = f.texture.width;
        state.counters["atlas_h"] = f.texture.height;
        UnloadFont(f);
    }
}
BENCHMARK(BM_LoadFontExGameSet)->Arg(28)->Arg(52)->Unit(benchmark::kMillisecond)->Iterations(3);

static Font LoadGameFont(int size) {
    char path[512];
    if (!EnsureWindow() || !Platform_FindCJKFont(path, sizeof path)) return Font{};
    std::vector<int> cps = GameSizedSet();
    return LoadFontEx(path, size, cps.data(), (int)cps.size());
}

static void BM_MeasureTextExHudLine(benchmark::State &state) {
    Font f = LoadGameFont(28);
    if (!IsFontValid(f)) {
        state.SkipWithError("font did not load");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(MeasureTextEx(f, HUD_LINE, 16.0f, 1.0f));
    }
    UnloadFont(f);
}
BENCHMARK(BM_MeasureTextExHudLine);

// Forty HUD lines batched and flushed to the renderer, as a busy HUD frame
// submits them (the present is not included).
static void BM_DrawTextExFortyHudLines(benchmark::State &state) {
    Font f = LoadGameFont(28);
    if (!IsFontValid(f)) {
        state.SkipWithError("font did not load");
        return;
    }
    BeginDrawing();
    for (auto _ : state) {
        for (int i = 0; i < 40; ++i) {
            DrawTextEx(f, HUD_LINE, Vector2{10.0f, 10.0f + 20.0f * (float)i}, 16.0f, 1.0f, WHITE);
        }
        Platform_FlushDraw();
    }
    EndDrawing();
    UnloadFont(f);
}
BENCHMARK(BM_DrawTextExFortyHudLines)->Unit(benchmark::kMicrosecond);
