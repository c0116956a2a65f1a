// Frame build cost of the drawing layer at game-like load, headless
// (SDL_VIDEODRIVER=offscreen, OpenGL, unless the caller sets another).
//
// BM_FrameBuild: 1024 rotated unit sprites from 130 small textures (24..64
// px), 256 building sprites from 32 textures of 128 x 128, and 3000 shapes
// (circles, rectangles, lines) interleaved the way entity drawing mixes them,
// all under a zoomed 2D camera. Timed: building the frame and handing it to
// the renderer, up to (not including) the present. Counter: draw
// submissions per frame.
//
// BM_FrameWithPresent: the same frame including EndDrawing, i.e. the
// rasterising by the headless renderer (llvmpipe or software); context only.
//
// BM_FrameLimiterIdle: empty frames at SetTargetFPS(144); counters are the
// frame rate held and the share of one core the process used meanwhile.
#include <benchmark/benchmark.h>

#include "thread_cpu.h"

#include <cstdlib>
#include <ctime>

#include "platform/platform.h"
#include "platform/platform_test.h"

namespace {

constexpr int SMALL_TEXTURES = 130;
constexpr int LARGE_TEXTURES = 32;
constexpr int UNIT_SPRITES = 1024;
constexpr int BUILDING_SPRITES = 256;
constexpr int SHAPES = 3000;

Texture2D s_small[SMALL_TEXTURES];
Texture2D s_large[LARGE_TEXTURES];

// A sprite-like picture: a filled disc of the texture's own colour with a
// darker rim, transparent corners.
Texture2D MakeSprite(int size, int seed) {
    Image img = GenImageColor(size, size, BLANK);
    unsigned char *p = (unsigned char *)img.data;
    float c = size * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = x + 0.5f - c, dy = y + 0.5f - c, d2 = dx * dx + dy * dy;
            if (d2 > c * c) continue;
            unsigned char *q = p + (y * size + x) * 4;
            bool rim = d2 > (c - 2) * (c - 2);
            q[0] = (unsigned char)(rim ? 20 : 60 + seed * 7 % 190);
            q[1] = (unsigned char)(rim ? 20 : 40 + seed * 13 % 200);
            q[2] = (unsigned char)(rim ? 30 : 80 + seed * 29 % 170);
            q[3] = 255;
        }
    Texture2D t = LoadTextureFromImage(img);
    UnloadImage(img);
    return t;
}

void OpenOnce() {
    if (IsWindowReady()) return;
    // The game's own path is the OpenGL renderer: offscreen gives it without
    // a display. SDL_VIDEODRIVER=dummy measures the software renderer.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    InitWindow(1600, 900, "platform frame bench");
    Platform_SetFrameCapture(false);
    Platform_SetFrameTime(1.0f / 144.0f);
    SetTargetFPS(0);
    for (int i = 0; i < SMALL_TEXTURES; ++i) s_small[i] = MakeSprite(24 + (i * 11) % 41, i);
    for (int i = 0; i < LARGE_TEXTURES; ++i) s_large[i] = MakeSprite(128, 200 + i);
}

// Deterministic positions without touching the game's random sequence.
inline float Hash(int i, int salt) {
    unsigned int h = (unsigned int)i * 2654435761u ^ (unsigned int)salt * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (float)(h % 10000u) / 10000.0f;
}

void BuildFrame(int frame) {
    Camera2D cam{Vector2{800, 450}, Vector2{1150.0f + (float)(frame % 7), 1150.0f}, 0.0f, 1.3f};
    BeginDrawing();
    ClearBackground(Color{12, 14, 22, 255});
    BeginMode2D(cam);
    int shapes = 0;
    for (int i = 0; i < BUILDING_SPRITES; ++i) {
        const Texture2D &t = s_large[i % LARGE_TEXTURES];
        float x = 500 + Hash(i, 1) * 1300, y = 700 + Hash(i, 2) * 900;
        DrawTexturePro(t, Rectangle{0, 0, 128, 128}, Rectangle{x, y, 96, 96}, Vector2{48, 48}, 0, WHITE);
        DrawRectangle((int)x - 40, (int)y - 56, 80, 4, Color{40, 220, 90, 255});  // health bar
        ++shapes;
    }
    for (int i = 0; i < UNIT_SPRITES; ++i) {
        const Texture2D &t = s_small[i % SMALL_TEXTURES];
        float x = 500 + Hash(i, 3) * 1300, y = 700 + Hash(i, 4) * 900;
        float s = (float)t.width;
        DrawTexturePro(t, Rectangle{0, 0, s, s}, Rectangle{x, y, s, s}, Vector2{s * 0.5f, s * 0.5f},
                       Hash(i, 5) * 360.0f, WHITE);
        if (i % 2 == 0) {
            DrawCircleLines((int)x, (int)y, s * 0.6f, Color{0, 220, 255, 160});  // selection ring
            ++shapes;
        }
    }
    for (int i = 0; shapes < SHAPES; ++i, ++shapes) {
        float x = 500 + Hash(i, 6) * 1300, y = 700 + Hash(i, 7) * 900;
        switch (i % 3) {
        case 0: DrawCircleV(Vector2{x, y}, 3 + Hash(i, 8) * 9, Color{255, 160, 40, 200}); break;
        case 1: DrawRectangleRec(Rectangle{x, y, 6 + Hash(i, 9) * 20, 4 + Hash(i, 10) * 12}, Color{90, 90, 200, 180}); break;
        default: DrawLineEx(Vector2{x, y}, Vector2{x + 30, y + Hash(i, 11) * 30}, 2, Color{255, 60, 60, 220}); break;
        }
    }
    EndMode2D();
}

// Timed on the game thread's own CPU clock: the machine is shared, and the
// renderer's worker threads finishing the previous frame are not this cost.
void BM_FrameBuild(benchmark::State &state) {
    OpenOnce();
    int frame = 0;
    for (auto _ : state) {
        double t0 = ThreadCpuSeconds();
        BuildFrame(frame++);
        Platform_FlushDraw();
        state.SetIterationTime(ThreadCpuSeconds() - t0);
        EndDrawing();
    }
    state.counters["submissions"] = (double)Platform_GetDrawSubmissions();
}
BENCHMARK(BM_FrameBuild)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_FrameWithPresent(benchmark::State &state) {
    OpenOnce();
    int frame = 0;
    for (auto _ : state) {
        BuildFrame(frame++);
        EndDrawing();
    }
    state.counters["submissions"] = (double)Platform_GetDrawSubmissions();
}
BENCHMARK(BM_FrameWithPresent)->Unit(benchmark::kMillisecond);

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

void BM_FrameLimiterIdle(benchmark::State &state) {
    OpenOnce();
    const int frames = 144;
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        Platform_SetFrameTime(-1);
        SetTargetFPS(144);
        double c0 = CpuSeconds(), t0 = GetTime();
        for (int i = 0; i < frames; ++i) {
            BeginDrawing();
            EndDrawing();
        }
        cpu += CpuSeconds() - c0;
        wall += GetTime() - t0;
        SetTargetFPS(0);
        Platform_SetFrameTime(1.0f / 144.0f);
    }
    state.counters["fps"] = wall > 0 ? (double)frames * (double)state.iterations() / wall : 0;
    state.counters["core_share"] = wall > 0 ? cpu / wall : 0;
}
BENCHMARK(BM_FrameLimiterIdle)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
