// Culling of what lies off the render target: nothing wholly off-screen (or
// outside the scissor) reaches the renderer, and whatever is partly on
// screen lights exactly the pixels it lights without culling.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_test.h"

namespace {

constexpr int W = 200;
constexpr int H = 150;

class CullTest : public ::testing::Test {
protected:
    Texture2D tex{};

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        InitWindow(W, H, "cull test");
        ASSERT_TRUE(IsWindowReady());
        Platform_SetFrameTime(1.0f / 60.0f);
        Platform_SetFrameCapture(true);
        // A 6x4 picture with a different colour per texel, so a misplaced
        // or clipped sprite shows.
        Image img = GenImageColor(6, 4, BLANK);
        unsigned char *p = (unsigned char *)img.data;
        for (int i = 0; i < 24; ++i) {
            p[i * 4 + 0] = (unsigned char)(40 * (i % 6));
            p[i * 4 + 1] = (unsigned char)(60 * (i / 6));
            p[i * 4 + 2] = (unsigned char)(200 - 7 * i);
            p[i * 4 + 3] = 255;
        }
        tex = LoadTextureFromImage(img);
        UnloadImage(img);
        ASSERT_TRUE(IsTextureValid(tex));
    }
    void TearDown() override { CloseWindow(); }

    // Draws `scene` in one frame with culling on or off; returns the
    // triangles handed over and the frame read back.
    template <class F>
    int Render(bool cull, F scene, std::vector<unsigned char> *rgba) {
        Platform_SetCulling(cull);
        BeginDrawing();
        ClearBackground(Color{10, 12, 20, 255});
        scene();
        EndDrawing();
        if (rgba) {
            rgba->assign((size_t)W * H * 4, 0);
            EXPECT_TRUE(Platform_ReadFrame(rgba->data(), W, H));
        }
        return Platform_GetDrawTriangles();
    }
};

// Everything in one place under a camera: filled and outlined circles,
// rings, sectors, ellipses, rectangles (plain, rotated, rounded), lines,
// triangles, polygons and sprites (rotated and not).
void DrawEverything(Texture2D tex, float x, float y, float r) {
    const Color a = {255, 80, 40, 200}, b = {40, 220, 255, 255}, c = {250, 240, 60, 90};
    DrawCircleV(Vector2{x, y}, r, c);
    DrawCircleLines((int)x, (int)y, r, a);
    DrawCircleGradient((int)x, (int)y, r * 0.5f, a, c);
    DrawRing(Vector2{x, y}, r * 0.6f, r * 0.8f, 10, 300, 0, b);
    DrawRingLines(Vector2{x, y}, r * 0.3f, r * 0.9f, 0, 200, 0, a);
    DrawCircleSector(Vector2{x, y}, r * 0.7f, 40, 170, 0, b);
    DrawCircleSectorLines(Vector2{x, y}, r * 0.75f, 200, 320, 0, b);
    DrawEllipse((int)x, (int)y, r * 1.2f, r * 0.4f, c);
    DrawEllipseLines((int)x, (int)y, r * 1.2f, r * 0.4f, b);
    DrawRectangle((int)(x - r), (int)(y - 3), (int)(2 * r), 6, a);
    DrawRectangleLines((int)(x - r * 0.9f), (int)(y - r * 0.9f), (int)(1.8f * r), (int)(1.8f * r), b);
    DrawRectanglePro(Rectangle{x, y, r, 8}, Vector2{0, 4}, 33.0f, b);
    DrawRectangleRounded(Rectangle{x - r * 0.5f, y + r * 0.2f, r, r * 0.5f}, 0.5f, 0, a);
    DrawRectangleRoundedLines(Rectangle{x - r * 0.5f, y + r * 0.2f, r, r * 0.5f}, 0.5f, 0, 2.0f, b);
    DrawLineEx(Vector2{x - r, y - r}, Vector2{x + r, y + r}, 3.0f, a);
    DrawLine((int)(x - r), (int)(y + r), (int)(x + r), (int)(y - r), b);
    DrawTriangle(Vector2{x, y - r}, Vector2{x - r * 0.5f, y}, Vector2{x + r * 0.5f, y}, c);
    DrawPoly(Vector2{x + r * 0.4f, y - r * 0.4f}, 6, r * 0.3f, 15, a);
    DrawPolyLines(Vector2{x - r * 0.4f, y - r * 0.4f}, 5, r * 0.3f, 0, b);
    DrawTexturePro(tex, Rectangle{0, 0, 6, 4}, Rectangle{x, y, 30, 20}, Vector2{15, 10}, 25.0f, WHITE);
    DrawTexturePro(tex, Rectangle{0, 0, 6, 4}, Rectangle{x - r, y - r * 0.5f, 24, 16}, Vector2{0, 0}, 0, WHITE);
}

TEST_F(CullTest, NothingWhollyOffScreenIsHandedOver) {
    struct Case {
        const char *name;
        Camera2D cam;  // zoom 0: no camera
        float x, y, r;
    };
    const Case cases[] = {
        {"left of the screen", {{0, 0}, {0, 0}, 0, 0}, -80, 70, 40},
        {"below the screen", {{0, 0}, {0, 0}, 0, 0}, 100, 260, 60},
        {"past the corner", {{0, 0}, {0, 0}, 0, 0}, 290, -70, 45},
        {"zoomed camera", {{100, 75}, {500, 500}, 0, 2.0f}, 500, 580, 20},
        {"turned camera", {{100, 75}, {0, 0}, 45, 1.0f}, 200, 0, 30},
        {"zoomed out camera", {{100, 75}, {0, 0}, 0, 0.25f}, -600, 0, 150},
    };
    for (const Case &c : cases) {
        auto scene = [&] {
            if (c.cam.zoom != 0) BeginMode2D(c.cam);
            DrawEverything(tex, c.x, c.y, c.r);
            if (c.cam.zoom != 0) EndMode2D();
        };
        std::vector<unsigned char> off, on;
        const int all = Render(false, scene, &off);
        EXPECT_GT(all, 50) << c.name;  // the scene is there without culling
        EXPECT_EQ(Render(true, scene, &on), 0) << c.name;
        EXPECT_TRUE(off == on) << c.name;
    }
}

TEST_F(CullTest, PartlyOnScreenShapesLightTheSamePixels) {
    struct Case {
        const char *name;
        Camera2D cam;
        float x, y, r;
    };
    const Case cases[] = {
        {"across the left edge", {{0, 0}, {0, 0}, 0, 0}, 5, 70, 50},
        {"across the bottom right corner", {{0, 0}, {0, 0}, 0, 0}, 195, 140, 45},
        {"larger than the screen", {{0, 0}, {0, 0}, 0, 0}, 100, 75, 160},
        {"zoomed in across the top", {{100, 75}, {300, 300}, 0, 2.5f}, 310, 275, 30},
        {"turned camera across the right edge", {{100, 75}, {0, 0}, 30, 1.3f}, 80, 0, 40},
        {"zoomed out across the left edge", {{100, 75}, {0, 0}, -20, 0.45f}, -230, 30, 120},
    };
    for (const Case &c : cases) {
        auto scene = [&] {
            if (c.cam.zoom != 0) BeginMode2D(c.cam);
            DrawEverything(tex, c.x, c.y, c.r);
            if (c.cam.zoom != 0) EndMode2D();
        };
        std::vector<unsigned char> off, on;
        const int all = Render(false, scene, &off);
        const int kept = Render(true, scene, &on);
        EXPECT_GT(kept, 0) << c.name;
        EXPECT_LT(kept, all) << c.name;  // the off-screen part was dropped
        int differing = 0;
        for (size_t i = 0; i < off.size(); i += 4)
            if (std::memcmp(&off[i], &on[i], 3) != 0) ++differing;
        EXPECT_EQ(differing, 0) << c.name;
    }
}

TEST_F(CullTest, TheScissorCullsWhatLiesOutsideIt) {
    // On screen but wholly outside the scissor: nothing handed over. Across
    // its edge: the same pixels as without culling.
    auto outside = [&] {
        BeginScissorMode(120, 20, 60, 50);
        DrawEverything(tex, 40, 110, 25);
        EndScissorMode();
    };
    std::vector<unsigned char> off, on;
    EXPECT_GT(Render(false, outside, &off), 50);
    EXPECT_EQ(Render(true, outside, &on), 0);
    EXPECT_TRUE(off == on);

    auto across = [&] {
        BeginScissorMode(120, 20, 60, 50);
        DrawEverything(tex, 110, 60, 35);
        EndScissorMode();
        DrawCircleV(Vector2{40, 110}, 20, Color{0, 255, 0, 255});  // after the scissor: the whole screen again
    };
    const int all = Render(false, across, &off);
    const int kept = Render(true, across, &on);
    EXPECT_LT(kept, all);
    EXPECT_TRUE(off == on);
    // The circle after the scissor is drawn in full.
    const unsigned char *p = &on[((size_t)110 * W + 40) * 4];
    EXPECT_EQ(p[1], 255);
    EXPECT_EQ(p[0], 0);
}

}  // namespace
