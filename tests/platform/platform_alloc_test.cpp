// The draw path allocates nothing: building a busy frame (shapes of every
// kind, sprites from many packed textures, a big texture, a camera) makes
// no heap allocation once the layer has warmed up. This executable counts
// every malloc/calloc/realloc of the process to see it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/platform.h"
#include "platform/platform_test.h"
#include "support/alloc_counter.h"

namespace {

// DrawBusyFrame picks textures with i % TEXTURES, so its 300 sprites sample each of the 40
// textures 7 or 8 times per frame.
constexpr int TEXTURES = 40;

void DrawBusyFrame(const Texture2D *small, Texture2D big, int frame) {
    // The target shifts one world unit per frame, so no two frames are identical, and the offset
    // puts the target at the centre of the 320x240 window.
    Camera2D cam{Vector2{160, 120}, Vector2{300.0f + (float)frame, 200}, 15.0f, 2.2f};
    BeginMode2D(cam);
    for (int i = 0; i < 300; ++i) {
        const Texture2D &t = small[i % TEXTURES];
        // The multipliers 37 and 53 scatter sprites over x 200..399 and y 120..279 in world space;
        // for example, i = 5 gives x = 200 + 185 = 385 and y = 120 + 265 % 160 = 225.
        float x = 200 + (float)((i * 37) % 200), y = 120 + (float)((i * 53) % 160);
        DrawTexturePro(t, Rectangle{0, 0, (float)t.width, (float)t.height}, Rectangle{x, y, 16, 16}, Vector2{8, 8},
                       (float)(i * 7), WHITE);
        DrawCircleV(Vector2{x, y}, 6, Fade(GREEN, 0.5f));
        DrawCircleLines((int)x, (int)y, 9, SKYBLUE);
        DrawRectangleRec(Rectangle{x - 8, y - 12, 16, 2}, RED);
        DrawLineEx(Vector2{x, y}, Vector2{x + 10, y + 4}, 1.5f, GOLD);
    }
    EndMode2D();
    DrawRectangleRounded(Rectangle{10, 10, 120, 40}, 0.4f, 0, Fade(BLACK, 0.6f));
    DrawRectangleRoundedLines(Rectangle{10, 10, 120, 40}, 0.4f, 0, 1.0f, SKYBLUE);
    DrawRing(Vector2{280, 200}, 10, 16, 0, 270, 0, ORANGE);
    DrawRingLines(Vector2{280, 200}, 10, 16, 0, 270, 0, ORANGE);
    DrawCircleSector(Vector2{40, 200}, 20, 30, 300, 0, BLUE);
    DrawCircleSectorLines(Vector2{40, 200}, 20, 30, 300, 0, WHITE);
    DrawEllipse(100, 200, 30, 12, YELLOW);
    DrawEllipseLines(100, 200, 30, 12, WHITE);
    DrawPoly(Vector2{160, 200}, 6, 15, 0, GRAY);
    DrawPolyLinesEx(Vector2{160, 200}, 6, 15, 0, 2, WHITE);
    DrawTriangle(Vector2{200, 180}, Vector2{190, 200}, Vector2{210, 200}, RED);
    DrawRectangleGradientV(0, 220, 320, 20, BLACK, DARKGRAY);
    DrawTextureEx(big, Vector2{0, 60}, 0, 0.5f, WHITE);
    DrawTexture(small[0], 200, 10, WHITE);
}

}  // namespace

TEST(PlatformAlloc, BuildingAFrameAllocatesNothing) {
#ifdef LATTICE_SANITIZE
    GTEST_SKIP() << "the sanitizer replaces malloc itself, so allocations cannot be counted here";
#endif
    // The last argument, 0, keeps any SDL_VIDEODRIVER already set in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    InitWindow(320, 240, "alloc test");
    ASSERT_TRUE(IsWindowReady());
    Platform_SetFrameTime(1.0f / 60.0f);
    Texture2D small[TEXTURES];
    for (int i = 0; i < TEXTURES; ++i) {
        // Sizes vary per texture: widths 16..55 and heights 16..35, so the textures are packed in
        // many shapes.
        Image img = GenImageColor(16 + i, 16 + (i * 3) % 20, Color{(unsigned char)(i * 6), 100, 200, 255});
        small[i] = LoadTextureFromImage(img);
        UnloadImage(img);
    }
    Image bigImg = GenImageColor(400, 100, RAYWHITE);
    Texture2D big = LoadTextureFromImage(bigImg);
    UnloadImage(bigImg);
    for (int frame = 0; frame < 3; ++frame) {  // warm-up: the renderer sizes its own queues
        BeginDrawing();
        ClearBackground(BLACK);
        DrawBusyFrame(small, big, frame);
        EndDrawing();
    }
    long total = 0;
    for (int frame = 3; frame < 13; ++frame) {
        BeginDrawing();
        ClearBackground(BLACK);
        // Only DrawBusyFrame sits between the two readings, so BeginDrawing, ClearBackground and
        // EndDrawing may allocate without failing the test.
        long before = AllocationsSoFar();
        DrawBusyFrame(small, big, frame);
        // This sums over the ten frames 3..12, each drawn with a camera target the warm-up frames
        // never used.
        total += AllocationsSoFar() - before;
        EndDrawing();
    }
    EXPECT_EQ(total, 0);
    // A frame that submitted nothing would make the zero count meaningless, so the test also
    // checks that the renderer received work.
    EXPECT_GT(Platform_GetDrawSubmissions(), 0);
    for (Texture2D &t : small) UnloadTexture(t);
    UnloadTexture(big);
    CloseWindow();
}
