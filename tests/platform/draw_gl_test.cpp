// SDL's GL renderer (the offscreen driver): a batch of shapes only goes to
// the renderer without a texture, and opaque drawing goes without blending.
// Neither may change a pixel: each picture is compared with the one drawn
// the ordinary way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_sys.h"
#include "platform/platform_test.h"
#include "support/video_driver.h"

namespace {

class DrawGl : public ::testing::Test {
protected:
    static constexpr int W = 320, H = 240;

    void SetUp() override {
        InitWindow(W, H, "draw gl");
        ASSERT_TRUE(IsWindowReady());
        PlatformRenderInfo info{};
        Platform_GetRenderInfo(&info);
        gl = std::string(info.name) == "opengl";
        Platform_SetFrameTime(1.0f / 60.0f);
        // A sprite with translucent texels, packed on an atlas page.
        Image img = GenImageColor(16, 16, Color{200, 40, 90, 255});
        unsigned char *p = static_cast<unsigned char *>(img.data);
        for (int i = 0; i < 16 * 16; i += 3) p[i * 4 + 3] = 120;
        sprite = LoadTextureFromImage(img);
        UnloadImage(img);
        // A fully opaque one.
        Image solid = GenImageColor(24, 24, Color{30, 160, 70, 255});
        opaqueSprite = LoadTextureFromImage(solid);
        UnloadImage(solid);
    }
    void TearDown() override {
        UnloadTexture(sprite);
        UnloadTexture(opaqueSprite);
        CloseWindow();
    }

    template <typename Fn>
    std::vector<unsigned char> Frame(Fn &&draw) {
        BeginDrawing();
        ClearBackground(Color{14, 20, 28, 255});
        draw();
        EndDrawing();
        std::vector<unsigned char> px(static_cast<size_t>(W) * H * 4);
        EXPECT_TRUE(Platform_ReadFrame(px.data(), W, H));
        return px;
    }

    static int Differences(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b, int skipX0,
                           int skipY0, int skipX1, int skipY1) {
        int n = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                if (x >= skipX0 && x < skipX1 && y >= skipY0 && y < skipY1) continue;
                const size_t i = (static_cast<size_t>(y) * W + x) * 4;
                n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
            }
        return n;
    }

    // Shapes of every kind, translucent and opaque, under a turned camera.
    static void Shapes() {
        Camera2D cam{Vector2{160, 120}, Vector2{150.3f, 110.7f}, 12.0f, 1.37f};
        BeginMode2D(cam);
        DrawRectangle(60, 40, 90, 50, Color{0, 220, 255, 255});
        DrawRectangle(100, 70, 80, 60, Color{255, 45, 65, 150});
        DrawCircleV(Vector2{170, 140}, 33.3f, Color{45, 250, 110, 200});
        DrawCircleLines(120, 100, 41, Color{255, 205, 10, 255});
        DrawLineEx(Vector2{40, 170}, Vector2{230, 60}, 3.5f, Color{160, 180, 200, 255});
        DrawRing(Vector2{200, 90}, 10, 19, 20, 300, 0, Color{255, 255, 255, 90});
        EndMode2D();
        DrawRectangleRounded(Rectangle{10, 190, 140, 40}, 0.4f, 0, Color{6, 10, 16, 210});
        DrawTriangle(Vector2{250, 200}, Vector2{300, 235}, Vector2{310, 180}, Color{90, 90, 250, 255});
    }

    bool gl = false;
    Texture2D sprite{}, opaqueSprite{};
    ScopedVideoDriver driver{"offscreen"};
};

TEST_F(DrawGl, ShapesAloneLookAsInATexturedBatch) {
    if (!gl) GTEST_SKIP() << "no GL renderer here";
    // Alone, the shapes form batches of their own; after a sprite (drawn in
    // the top-left corner, left out of the comparison) they share its batch
    // and sample the page's white block.
    const auto alone = Frame([] { Shapes(); });
    const auto shared = Frame([&] {
        DrawTexture(sprite, 0, 0, WHITE);
        Shapes();
    });
    EXPECT_EQ(Differences(alone, shared, 0, 0, 16, 16), 0);
    EXPECT_GT(Differences(alone, Frame([] {}), 0, 0, 16, 16), 5000) << "the shapes were drawn";
}

TEST_F(DrawGl, OpaqueDrawingLooksAsBlended) {
    if (!gl) GTEST_SKIP() << "no GL renderer here";
    // Opaque things over a translucent picture: shapes, an opaque sprite
    // scaled and turned, lines, under a camera.
    auto scene = [&](bool unblended) {
        return Frame([&] {
            DrawRectangle(0, 0, W, H, Color{255, 45, 65, 100});
            DrawTexture(sprite, 40, 30, WHITE);
            if (unblended) Platform_BeginOpaque();
            Camera2D cam{Vector2{0, 0}, Vector2{-3.3f, -2.6f}, 0.0f, 0.71f};
            BeginMode2D(cam);
            for (int i = 0; i < 6; i++) {
                DrawTextureV(opaqueSprite, Vector2{30.0f + 48.0f * i, 60.0f}, WHITE);
                DrawRectangle(30 + 48 * i, 120, 48, 48, Color{10, 14, 20, 255});
                DrawLine(30 + 48 * i, 144, 78 + 48 * i, 144, Color{14, 20, 28, 255});
            }
            EndMode2D();
            DrawTextureEx(opaqueSprite, Vector2{250, 150}, 30.0f, 2.3f, WHITE);
            DrawCircleV(Vector2{200, 40}, 25.0f, Color{45, 250, 110, 255});
            if (unblended) Platform_EndOpaque();
            DrawRectangle(20, 100, 200, 30, Color{8, 12, 18, 150});  // blended again after End
        });
    };
    const auto blended = scene(false);
    const auto unblended = scene(true);
    EXPECT_EQ(Differences(blended, unblended, 0, 0, 0, 0), 0);
    // End without Begin and Begin twice do nothing harmful.
    Platform_EndOpaque();
    const auto again = Frame([&] {
        Platform_BeginOpaque();
        Platform_BeginOpaque();
        DrawRectangle(10, 10, 50, 50, Color{0, 220, 255, 255});
        Platform_EndOpaque();
        DrawRectangle(30, 30, 50, 50, Color{255, 45, 65, 128});
    });
    const size_t mid = (static_cast<size_t>(40) * W + 40) * 4;  // both squares
    EXPECT_NEAR(again[mid], (255 * 128 + 0 * 127) / 255, 2) << "the second square blends over the first";
    EXPECT_NEAR(again[mid + 2], (65 * 128 + 255 * 127) / 255, 2);
}

}  // namespace
