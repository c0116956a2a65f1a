// What a glyph's first appearance costs now that glyphs are rasterised on
// first use: one frame's text drawn with glyphs never drawn before (the
// fresh font is made outside the timing), against the same text once its
// glyphs are ready. The difference is the one-time cost a player could
// notice as a hitch.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/platform_sys.h"
#include "platform/platform_test.h"
#include "render/font_renderer.h"

// The longest codex line and a HUD-sized burst of other characters.
static const char *const S_LINES[] = {
    "超视距攻城战役平台，对敌方防御塔和重型建筑物具备爆破毁伤。",
    "终极空中旗舰，释放广域 EMP 瘫痪区域并强行篡改控制权。",
    "高速轻型装甲，高频腐蚀代码流，适合快速渗透占领路由节点。",
    "悬浮空优编队，越过复杂地面地形，发射垃圾数据包减速敌人。",
};

// A CJK font as the game loads it: its path and the game's glyph set.
struct FontSource {
    char path[512];
    const int *set = nullptr;
    int count = 0;
    Font Load() const { return Platform_LoadFontLazy(path, 28, set, count, count); }
};

// Opens the window and finds the font; false, with the benchmark skipped,
// when the machine has no CJK font.
static bool OpenWindow(benchmark::State &state, FontSource *src) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (!IsWindowReady()) InitWindow(800, 200, "font first use");
    if (!Platform_FindCJKFont(src->path, (int)sizeof src->path)) {
        state.SkipWithError("no CJK font");
        return false;
    }
    src->set = FontRenderer_GetGlyphSet(&src->count);
    return true;
}

static void Draw(const Font &f) {
    BeginDrawing();
    ClearBackground(BLACK);
    float y = 10.0f;
    for (const char *line : S_LINES) {
        DrawTextEx(f, line, {10.0f, y}, 13.0f, 1.0f, WHITE);
        y += 20.0f;
    }
    Platform_FlushDraw();
}

static void BM_TextWithNewGlyphs(benchmark::State &state) {
    FontSource src;
    if (!OpenWindow(state, &src)) return;
    for (auto _ : state) {
        state.PauseTiming();
        Font f = src.Load();
        state.ResumeTiming();
        Draw(f);
        state.PauseTiming();
        EndDrawing();
        UnloadFont(f);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TextWithNewGlyphs)->Unit(benchmark::kMicrosecond);

static void BM_TextWithReadyGlyphs(benchmark::State &state) {
    FontSource src;
    if (!OpenWindow(state, &src)) return;
    Font f = src.Load();
    Draw(f);
    EndDrawing();
    for (auto _ : state) {
        Draw(f);
        state.PauseTiming();
        EndDrawing();
        state.ResumeTiming();
    }
    UnloadFont(f);
}
BENCHMARK(BM_TextWithReadyGlyphs)->Unit(benchmark::kMicrosecond);

// One frame's share of the ahead-of-need preparation (the frame loop's
// 40 glyphs).
static void BM_PrepareFortyGlyphs(benchmark::State &state) {
    FontSource src;
    if (!OpenWindow(state, &src)) return;
    Font f = src.Load();
    for (auto _ : state) {
        if (Platform_PrepareFontGlyphs(f, 40) == 0) {
            state.PauseTiming();
            UnloadFont(f);
            f = src.Load();
            state.ResumeTiming();
        }
    }
    UnloadFont(f);
}
BENCHMARK(BM_PrepareFortyGlyphs)->Unit(benchmark::kMicrosecond);

