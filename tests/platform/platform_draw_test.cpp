// Drawing, textures, atlas batching and the 2D camera, rendered headless and
// checked on the pixels read back from the finished frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <cstdio>

#include "platform/platform.h"
#include "platform/platform_test.h"

namespace {

constexpr int W = 200;
constexpr int H = 150;
constexpr Color BG = {0, 0, 0, 255};
constexpr Color C_RED = {255, 0, 0, 255};
constexpr Color C_GREEN = {0, 255, 0, 255};
constexpr Color C_BLUE = {0, 0, 255, 255};

struct Px {
    int r, g, b;
};

class DrawTest : public ::testing::Test {
protected:
    std::vector<unsigned char> frame;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        InitWindow(W, H, "draw test");
        ASSERT_TRUE(IsWindowReady());
        Platform_SetFrameTime(1.0f / 60.0f);
        Platform_SetFrameCapture(true);  // on already when headless
        frame.assign((size_t)W * H * 4, 0);
    }
    void TearDown() override { CloseWindow(); }

    // Ends the frame begun by the caller and reads it back.
    void Finish() {
        EndDrawing();
        ASSERT_TRUE(Platform_ReadFrame(frame.data(), W, H));
    }
    Px At(int x, int y) const {
        const unsigned char *p = &frame[((size_t)y * W + (size_t)x) * 4];
        return Px{p[0], p[1], p[2]};
    }
    bool Is(int x, int y, Color c, int tol = 0) const {
        Px p = At(x, y);
        return std::abs(p.r - c.r) <= tol && std::abs(p.g - c.g) <= tol && std::abs(p.b - c.b) <= tol;
    }
};

Texture2D MakeTexture(int w, int h, const Color *texels) {
    Image img = GenImageColor(w, h, BLANK);
    std::memcpy(img.data, texels, (size_t)w * h * 4);
    Texture2D t = LoadTextureFromImage(img);
    UnloadImage(img);
    return t;
}

}  // namespace

// Rectangles, pixels and 1-pixel lines light exactly the pixels the usual
// rasterisation conventions give: x..x+w-1, one pixel, x0..x1-1.
TEST_F(DrawTest, RectanglePixelAndLineCoverageIsExact) {
    BeginDrawing();
    ClearBackground(BG);
    DrawRectangle(10, 20, 30, 15, C_RED);
    DrawPixel(100, 100, C_GREEN);
    DrawLine(50, 60, 70, 60, C_BLUE);
    DrawLine(150, 10, 150, 30, C_BLUE);
    DrawRectangleLines(120, 80, 20, 10, C_GREEN);
    Finish();
    struct Case {
        int x, y;
        Color want;
    };
    const Case cases[] = {
        {10, 20, C_RED},   {39, 20, C_RED},   {10, 34, C_RED},   {39, 34, C_RED},   {9, 20, BG},
        {40, 20, BG},      {10, 19, BG},      {10, 35, BG},      {40, 35, BG},      {100, 100, C_GREEN},
        {99, 100, BG},     {101, 100, BG},    {100, 99, BG},     {100, 101, BG},    {50, 60, C_BLUE},
        {69, 60, C_BLUE},  {49, 60, BG},      {70, 60, BG},      {60, 59, BG},      {60, 61, BG},
        {150, 10, C_BLUE}, {150, 29, C_BLUE}, {150, 30, BG},     {149, 20, BG},     {151, 20, BG},
        {120, 80, C_GREEN}, {139, 80, C_GREEN}, {120, 89, C_GREEN}, {139, 89, C_GREEN}, {130, 85, BG},
        {121, 81, BG},     {140, 80, BG},     {120, 90, BG},
    };
    for (const Case &c : cases) {
        Px p = At(c.x, c.y);
        EXPECT_TRUE(Is(c.x, c.y, c.want)) << "(" << c.x << "," << c.y << ") is " << p.r << "," << p.g << "," << p.b;
    }
}

TEST_F(DrawTest, CirclesThickLinesAndRoundedCorners) {
    BeginDrawing();
    ClearBackground(BG);
    DrawCircle(50, 50, 20, C_RED);
    DrawLineEx(Vector2{100, 20}, Vector2{190, 20}, 6, C_GREEN);
    DrawRectangleRounded(Rectangle{100, 60, 80, 60}, 0.5f, 0, C_BLUE);
    DrawCircleLines(50, 110, 20, C_GREEN);
    Finish();
    struct Case {
        int x, y;
        Color want;
    };
    const Case cases[] = {
        // Circle: centre, just inside the rim on the axes and diagonal, just outside.
        {50, 50, C_RED}, {68, 50, C_RED}, {31, 50, C_RED}, {50, 68, C_RED}, {62, 62, C_RED},
        {72, 50, BG}, {27, 50, BG}, {50, 72, BG}, {66, 66, BG},
        // Thick line: 6 px about y = 20, so rows 17..22.
        {140, 17, C_GREEN}, {140, 22, C_GREEN}, {140, 15, BG}, {140, 24, BG},
        // Rounded rectangle (corner radius 15): corners empty, sides and centre full.
        {100, 60, BG}, {179, 60, BG}, {100, 119, BG}, {179, 119, BG}, {102, 62, BG},
        {140, 60, C_BLUE}, {100, 90, C_BLUE}, {179, 90, C_BLUE}, {140, 119, C_BLUE}, {140, 90, C_BLUE},
        {110, 70, C_BLUE},
        // Circle outline: the rim's outermost pixels lit, inside and outside dark.
        {50, 110, BG}, {50, 90, C_GREEN}, {69, 110, C_GREEN}, {30, 110, C_GREEN}, {50, 129, C_GREEN},
        {50, 92, BG}, {50, 88, BG}, {71, 110, BG},
    };
    for (const Case &c : cases) {
        Px p = At(c.x, c.y);
        EXPECT_TRUE(Is(c.x, c.y, c.want)) << "(" << c.x << "," << c.y << ") is " << p.r << "," << p.g << "," << p.b;
    }
}

// A half-transparent colour over a known background mixes half and half.
TEST_F(DrawTest, AlphaBlendsOverBackground) {
    BeginDrawing();
    ClearBackground(Color{0, 0, 255, 255});
    DrawRectangle(10, 10, 20, 20, Color{255, 0, 0, 128});
    DrawCircle(100, 50, 10, Fade(Color{0, 255, 0, 255}, 0.5f));
    Finish();
    EXPECT_TRUE(Is(20, 20, Color{128, 0, 127, 255}, 2)) << At(20, 20).r << "," << At(20, 20).b;
    EXPECT_TRUE(Is(100, 50, Color{0, 128, 127, 255}, 2)) << At(100, 50).g << "," << At(100, 50).b;
    EXPECT_TRUE(Is(5, 5, Color{0, 0, 255, 255}));
}

TEST_F(DrawTest, ScissorClipsDrawing) {
    BeginDrawing();
    ClearBackground(BG);
    BeginScissorMode(50, 40, 30, 20);
    DrawRectangle(0, 0, W, H, C_RED);
    EndScissorMode();
    DrawPixel(5, 5, C_GREEN);  // after the scissor: unclipped again
    Finish();
    EXPECT_TRUE(Is(50, 40, C_RED));
    EXPECT_TRUE(Is(79, 59, C_RED));
    EXPECT_TRUE(Is(49, 40, BG));
    EXPECT_TRUE(Is(80, 59, BG));
    EXPECT_TRUE(Is(50, 60, BG));
    EXPECT_TRUE(Is(5, 5, C_GREEN));
}

// Texture (4 x 2): every texel its own colour, so each landing spot is known.
static const Color S_TEX4x2[8] = {
    {255, 0, 0, 255}, {0, 255, 0, 255},   {0, 0, 255, 255},   {255, 255, 0, 255},
    {0, 255, 255, 255}, {255, 0, 255, 255}, {255, 255, 255, 255}, {128, 64, 32, 255},
};

// Rotated 90 degrees about the destination's top-left, local (x, y) lands
// on (dest.x - y, dest.y + x); a negative source width mirrors.
TEST_F(DrawTest, TextureProRotationAndMirroring) {
    Texture2D t = MakeTexture(4, 2, S_TEX4x2);
    ASSERT_TRUE(IsTextureValid(t));
    BeginDrawing();
    ClearBackground(BG);
    DrawTexturePro(t, Rectangle{0, 0, 4, 2}, Rectangle{100, 50, 40, 20}, Vector2{0, 0}, 90.0f, WHITE);
    DrawTexturePro(t, Rectangle{0, 0, -4, 2}, Rectangle{120, 100, 40, 20}, Vector2{0, 0}, 0.0f, WHITE);
    DrawTexturePro(t, Rectangle{0, 0, 4, 2}, Rectangle{30, 120, 40, 20}, Vector2{20, 10}, 180.0f, WHITE);
    Finish();
    // Rotated: texel (0,0) at local (5,5) -> (95,55); texel (3,1) at (35,15) -> (85,85).
    EXPECT_TRUE(Is(95, 55, S_TEX4x2[0]));
    EXPECT_TRUE(Is(85, 85, S_TEX4x2[7]));
    EXPECT_TRUE(Is(85, 55, S_TEX4x2[4]));
    EXPECT_TRUE(Is(105, 55, BG));
    // Mirrored: the rightmost texel column shows at the left.
    EXPECT_TRUE(Is(125, 105, S_TEX4x2[3]));
    EXPECT_TRUE(Is(155, 105, S_TEX4x2[0]));
    // 180 degrees about the centre (20,10): texel (0,0) ends bottom right.
    EXPECT_TRUE(Is(45, 125, S_TEX4x2[0]));
    EXPECT_TRUE(Is(15, 125, S_TEX4x2[3]));
    EXPECT_TRUE(Is(45, 115, S_TEX4x2[4]));
    EXPECT_TRUE(Is(15, 115, S_TEX4x2[7]));
    UnloadTexture(t);
}

// Point filtering at 2x keeps hard edges: every output pixel is one of the
// texel colours, and the edge falls exactly between two pixels.
TEST_F(DrawTest, PointFilterKeepsHardEdgesAt2x) {
    Color px[16];
    for (int i = 0; i < 16; ++i) px[i] = (i % 4) < 2 ? C_RED : C_BLUE;
    Texture2D t = MakeTexture(4, 4, px);
    SetTextureFilter(t, TEXTURE_FILTER_POINT);
    BeginDrawing();
    ClearBackground(BG);
    DrawTextureEx(t, Vector2{10, 10}, 0, 2.0f, WHITE);
    Finish();
    for (int y = 10; y < 18; ++y)
        for (int x = 10; x < 18; ++x) EXPECT_TRUE(Is(x, y, x < 14 ? C_RED : C_BLUE)) << x << "," << y;
    EXPECT_TRUE(Is(18, 10, BG));
    EXPECT_TRUE(Is(10, 18, BG));
    UnloadTexture(t);
}

// Grayscale images draw as opaque grey; the tint multiplies.
TEST_F(DrawTest, GrayscaleTextureAndTint) {
    unsigned char g[4] = {200, 200, 200, 200};
    Image img{g, 2, 2, 1, PIXELFORMAT_UNCOMPRESSED_GRAYSCALE};
    Texture2D t = LoadTextureFromImage(img);
    ASSERT_TRUE(IsTextureValid(t));
    EXPECT_EQ(g[0], 200);  // the image stays the caller's, untouched
    BeginDrawing();
    ClearBackground(BG);
    DrawTextureEx(t, Vector2{10, 10}, 0, 5.0f, WHITE);
    DrawTextureEx(t, Vector2{30, 10}, 0, 5.0f, Color{255, 0, 0, 255});
    Finish();
    EXPECT_TRUE(Is(15, 15, Color{200, 200, 200, 255}, 1));
    EXPECT_TRUE(Is(35, 15, Color{200, 0, 0, 255}, 1));
    UnloadTexture(t);
}

// Many small textures share atlas pages: 130 sprites from 130 textures
// interleaved with shapes cost one or two submissions, and every sprite still
// shows its own colour with no neighbour bleeding in at its edges.
TEST_F(DrawTest, SmallTexturesBatchAcrossTexturesAndShapes) {
    const int N = 130;
    std::vector<Texture2D> tex(N);
    std::vector<Color> col(N);
    for (int i = 0; i < N; ++i) {
        int s = 24 + (i * 7) % 41;
        col[i] = Color{(unsigned char)(40 + i), (unsigned char)(255 - i), (unsigned char)((i * 37) % 256), 255};
        Image img = GenImageColor(s, s, col[i]);
        tex[i] = LoadTextureFromImage(img);
        UnloadImage(img);
        ASSERT_TRUE(IsTextureValid(tex[i]));
    }
    for (int i = 0; i < N; ++i)
        for (int j = i + 1; j < N; ++j) ASSERT_NE(tex[i].id, tex[j].id);
    // Point and bilinear textures sit on different pages: the first half goes
    // bilinear, so the frame below switches pages once.
    for (int i = 0; i < N / 2; ++i) SetTextureFilter(tex[i], TEXTURE_FILTER_BILINEAR);
    // Warm-up frame so the comparison frame below is a steady one.
    for (int pass = 0; pass < 2; ++pass) {
        BeginDrawing();
        ClearBackground(BG);
        for (int i = 0; i < 12; ++i) {
            int k = pass == 0 ? i : i * 10;
            DrawTexturePro(tex[k], Rectangle{0, 0, (float)tex[k].width, (float)tex[k].height},
                           Rectangle{(float)(10 + (i % 6) * 30), (float)(20 + (i / 6) * 60), 40, 40},
                           Vector2{20, 20}, 30.0f, WHITE);
            DrawCircle(180, 140, 5, C_GREEN);
        }
        Finish();
    }
    EXPECT_LE(Platform_GetDrawSubmissions(), 3);
    BeginDrawing();
    ClearBackground(BG);
    for (int i = 0; i < N; ++i) {
        DrawTexturePro(tex[i], Rectangle{0, 0, (float)tex[i].width, (float)tex[i].height},
                       Rectangle{(float)((i % 13) * 15 + 7), (float)((i / 13) * 15 + 7), 12, 12}, Vector2{6, 6},
                       (float)(i * 13), WHITE);
        DrawRectangle(0, 149, 1, 1, C_RED);
    }
    Finish();
    EXPECT_LE(Platform_GetDrawSubmissions(), 3);
    for (int i = 0; i < N; ++i) {
        int cx = (i % 13) * 15 + 7, cy = (i / 13) * 15 + 7;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                ASSERT_TRUE(Is(cx + dx, cy + dy, col[i], 1)) << "sprite " << i << " at " << dx << "," << dy;
    }
    for (Texture2D &t : tex) UnloadTexture(t);
}

// The batch is handed over only when the sampled page changes: shapes ride
// along with any page, small textures share one, a big texture has its own.
TEST_F(DrawTest, SubmissionsOnlyWhenThePageChanges) {
    Image small = GenImageColor(20, 20, C_RED);
    Image big = GenImageColor(300, 40, C_BLUE);
    Texture2D a = LoadTextureFromImage(small), b = LoadTextureFromImage(small);
    Texture2D large = LoadTextureFromImage(big);
    struct Case {
        const char *name;
        void (*draw)(Texture2D, Texture2D, Texture2D);
        int submissions;
    };
    const Case cases[] = {
        {"nothing", [](Texture2D, Texture2D, Texture2D) {}, 0},
        {"shapes only", [](Texture2D, Texture2D, Texture2D) {
             for (int i = 0; i < 50; ++i) {
                 DrawCircle(20 + i, 20, 5, C_GREEN);
                 DrawRectangle(i, 40, 3, 3, C_RED);
                 DrawLine(0, i, 50, i, C_BLUE);
             }
         }, 1},
        {"small and large alternate", [](Texture2D a, Texture2D, Texture2D l) {
             DrawTexture(a, 0, 0, WHITE);
             DrawTexture(l, 0, 30, WHITE);
             DrawTexture(a, 0, 80, WHITE);
             DrawTexture(l, 0, 100, WHITE);
         }, 4},
        {"shapes between pages", [](Texture2D a, Texture2D, Texture2D l) {
             DrawTexture(a, 0, 0, WHITE);
             DrawCircle(50, 50, 10, C_GREEN);
             DrawTexture(l, 0, 100, WHITE);
             DrawCircle(80, 50, 10, C_GREEN);
         }, 2},
        {"scissor splits", [](Texture2D a, Texture2D, Texture2D) {
             DrawTexture(a, 0, 0, WHITE);
             BeginScissorMode(0, 0, 100, 100);
             DrawTexture(a, 10, 10, WHITE);
             EndScissorMode();
         }, 2},
        {"shapes then sprites", [](Texture2D a, Texture2D b, Texture2D) {
             DrawCircle(20, 20, 5, C_GREEN);
             DrawTexture(a, 0, 0, WHITE);
             DrawTexture(b, 30, 0, WHITE);
             DrawRectangle(0, 50, 10, 10, C_RED);
             DrawTexture(a, 60, 0, WHITE);
         }, 1},
    };
    for (const Case &c : cases) {
        BeginDrawing();
        ClearBackground(BG);
        c.draw(a, b, large);
        Finish();
        EXPECT_EQ(Platform_GetDrawSubmissions(), c.submissions) << c.name;
    }
    // (Last case) shapes that moved to a sprite's page keep their colour.
    EXPECT_TRUE(Is(0, 50, C_RED));
    UnloadTexture(a);
    UnloadTexture(b);
    UnloadTexture(large);
    UnloadImage(small);
    UnloadImage(big);
}

// Unloading invalidates the id for good; a later texture reuses the space
// but never the id, and a stale id draws nothing.
TEST_F(DrawTest, UnloadInvalidatesIdsAndFreesSpace) {
    Image red = GenImageColor(32, 32, C_RED);
    Image green = GenImageColor(32, 32, C_GREEN);
    Texture2D a = LoadTextureFromImage(red);
    unsigned int oldId = a.id;
    UnloadTexture(a);
    EXPECT_FALSE(IsTextureValid(a));
    Texture2D b = LoadTextureFromImage(green);
    EXPECT_TRUE(IsTextureValid(b));
    EXPECT_NE(b.id, oldId);
    EXPECT_FALSE(IsTextureValid(a));
    BeginDrawing();
    ClearBackground(BG);
    DrawTexture(a, 10, 10, WHITE);
    DrawTexture(b, 60, 10, WHITE);
    Finish();
    EXPECT_TRUE(Is(20, 20, BG));
    EXPECT_TRUE(Is(70, 20, C_GREEN));
    // A large texture gets its own page and is freed the same way.
    Image big = GenImageColor(300, 20, C_BLUE);
    Texture2D c = LoadTextureFromImage(big);
    EXPECT_TRUE(IsTextureValid(c));
    BeginDrawing();
    ClearBackground(BG);
    DrawTextureEx(c, Vector2{0, 100}, 0, 0.5f, WHITE);
    Finish();
    EXPECT_TRUE(Is(100, 105, C_BLUE));
    UnloadTexture(c);
    EXPECT_FALSE(IsTextureValid(c));
    UnloadTexture(b);
    UnloadImage(red);
    UnloadImage(green);
    UnloadImage(big);
}

// Loading and unloading far more textures than the layer holds at once
// keeps working: atlas cells and texture slots are given back on unload,
// and ids are never handed out twice.
TEST_F(DrawTest, TextureChurnReusesSpaceNeverIds) {
    Image img = GenImageColor(60, 60, C_RED);
    std::vector<unsigned int> seen;
    seen.reserve(10000);
    Texture2D keep = LoadTextureFromImage(img);
    for (int i = 0; i < 10000; ++i) {
        Texture2D t = LoadTextureFromImage(img);
        ASSERT_TRUE(IsTextureValid(t)) << "load " << i;
        seen.push_back(t.id);
        UnloadTexture(t);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_TRUE(std::adjacent_find(seen.begin(), seen.end()) == seen.end());
    EXPECT_TRUE(IsTextureValid(keep));
    BeginDrawing();
    ClearBackground(BG);
    DrawTexture(keep, 10, 10, WHITE);
    Finish();
    EXPECT_TRUE(Is(69, 69, C_RED));
    EXPECT_TRUE(Is(70, 70, BG));
    UnloadTexture(keep);
    UnloadImage(img);
}

// Packed neighbours never bleed into a sprite: a red texture packed next to
// blue ones, drawn magnified and turned with bilinear filtering, shows no
// blue anywhere (its own border blends only with the background).
TEST_F(DrawTest, PackedNeighboursNeverBleed) {
    Image blue = GenImageColor(16, 16, C_BLUE);
    Image red = GenImageColor(16, 16, C_RED);
    Texture2D before = LoadTextureFromImage(blue);
    Texture2D mid = LoadTextureFromImage(red);
    Texture2D after = LoadTextureFromImage(blue);
    const int filters[] = {TEXTURE_FILTER_POINT, TEXTURE_FILTER_BILINEAR};
    for (int filter : filters) {
        SetTextureFilter(before, filter);
        SetTextureFilter(mid, filter);
        SetTextureFilter(after, filter);
        BeginDrawing();
        ClearBackground(BG);
        DrawTexturePro(mid, Rectangle{0, 0, 16, 16}, Rectangle{100, 75, 96, 96}, Vector2{48, 48}, 33.0f, WHITE);
        DrawTexturePro(mid, Rectangle{0, 0, 16, 16}, Rectangle{10, 10, 40, 40}, Vector2{0, 0}, 0.0f, WHITE);
        Finish();
        int redCount = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                Px p = At(x, y);
                ASSERT_EQ(p.b, 0) << "blue at " << x << "," << y << " filter " << filter;
                ASSERT_EQ(p.g, 0) << "green at " << x << "," << y << " filter " << filter;
                redCount += p.r > 0;
            }
        EXPECT_GT(redCount, 96 * 96 / 2);
    }
    UnloadTexture(before);
    UnloadTexture(mid);
    UnloadTexture(after);
    UnloadImage(blue);
    UnloadImage(red);
}

// World and screen conversions are exact inverses, and shapes drawn in
// camera mode land where GetWorldToScreen2D says.
TEST_F(DrawTest, CameraRoundTripAndShapesLandWhereConverted) {
    const float zooms[] = {0.45f, 2.2f};
    const float rotations[] = {0.0f, 30.0f};
    for (float zoom : zooms) {
        for (float rot : rotations) {
            Camera2D cam{Vector2{100, 75}, Vector2{1200, 800}, rot, zoom};
            const Vector2 pts[] = {{1200, 800}, {1230, 790}, {1100, 860}, {1262.5f, 812.25f}};
            for (Vector2 w : pts) {
                Vector2 s = GetWorldToScreen2D(w, cam);
                Vector2 back = GetScreenToWorld2D(s, cam);
                EXPECT_NEAR(back.x, w.x, 1e-3f);
                EXPECT_NEAR(back.y, w.y, 1e-3f);
            }
            Vector2 o = GetWorldToScreen2D(cam.target, cam);
            EXPECT_NEAR(o.x, 100.0f, 1e-4f);
            EXPECT_NEAR(o.y, 75.0f, 1e-4f);
            // Distances scale by the zoom.
            Vector2 a = GetWorldToScreen2D(Vector2{1200, 800}, cam), b = GetWorldToScreen2D(Vector2{1300, 800}, cam);
            EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), 100.0f * zoom, 1e-3f);

            const Vector2 spots[] = {{60, 40}, {140, 110}};
            Vector2 marks[2];
            for (int i = 0; i < 2; ++i) marks[i] = GetScreenToWorld2D(spots[i], cam);
            BeginDrawing();
            ClearBackground(BG);
            BeginMode2D(cam);
            for (Vector2 m : marks) DrawCircleV(m, 12.0f / zoom, C_RED);  // ~12 px on screen
            EndMode2D();
            Finish();
            for (Vector2 m : marks) {
                Vector2 s = GetWorldToScreen2D(m, cam);
                int x = (int)std::floor(s.x), y = (int)std::floor(s.y);
                EXPECT_TRUE(Is(x, y, C_RED)) << "zoom " << zoom << " rot " << rot;
                EXPECT_TRUE(Is(x + 9, y, C_RED)) << "zoom " << zoom << " rot " << rot;
                EXPECT_TRUE(Is(x + 15, y, BG)) << "zoom " << zoom << " rot " << rot;
            }
        }
    }
}

// A rotated camera turns the world clockwise on screen (y down), and thin
// lines stay one pixel wide at any zoom.
TEST_F(DrawTest, CameraRotationDirectionAndThinLines) {
    Camera2D cam{Vector2{100, 75}, Vector2{0, 0}, 90.0f, 2.2f};
    Vector2 s = GetWorldToScreen2D(Vector2{10, 0}, cam);
    EXPECT_NEAR(s.x, 100.0f, 1e-3f);
    EXPECT_NEAR(s.y, 75.0f + 22.0f, 1e-3f);
    Camera2D flat{Vector2{0, 0}, Vector2{0, 0}, 0.0f, 2.2f};
    BeginDrawing();
    ClearBackground(BG);
    BeginMode2D(flat);
    DrawLineV(Vector2{10, 20.5f / 2.2f}, Vector2{80, 20.5f / 2.2f}, C_GREEN);
    DrawRectangle(10, 30, 10, 10, C_RED);  // 22 x 22 px at (22, 66)
    EndMode2D();
    Finish();
    EXPECT_TRUE(Is(100, 20, C_GREEN));
    EXPECT_TRUE(Is(100, 19, BG));
    EXPECT_TRUE(Is(100, 21, BG));
    EXPECT_TRUE(Is(22, 66, C_RED));
    EXPECT_TRUE(Is(43, 87, C_RED));
    EXPECT_TRUE(Is(44, 66, BG));
    EXPECT_TRUE(Is(22, 88, BG));
}

// Shapes of every kind draw something where expected and nothing far away
// (a smoke table over the whole shape list).
TEST_F(DrawTest, EveryShapeCallDrawsAroundItsPlace) {
    struct ShapeCase {
        const char *name;
        void (*draw)(void);
        int x, y;      // a pixel that must be lit
        int ox, oy;    // a pixel that must stay dark
    };
    const ShapeCase cases[] = {
        {"gradientV", [] { DrawRectangleGradientV(10, 10, 20, 20, C_RED, C_BLUE); }, 20, 11, 35, 20},
        {"gradientH", [] { DrawRectangleGradientH(10, 10, 20, 20, C_RED, C_BLUE); }, 11, 20, 35, 20},
        {"gradientEx", [] { DrawRectangleGradientEx(Rectangle{10, 10, 20, 20}, C_RED, C_RED, C_BLUE, C_BLUE); }, 20, 20, 35, 20},
        {"rectV", [] { DrawRectangleV(Vector2{10, 10}, Vector2{5, 5}, C_RED); }, 14, 14, 15, 15},
        {"rectPro", [] { DrawRectanglePro(Rectangle{50, 50, 20, 10}, Vector2{10, 5}, 90.0f, C_RED); }, 50, 58, 58, 50},
        {"linesEx", [] { DrawRectangleLinesEx(Rectangle{10, 10, 40, 40}, 3, C_RED); }, 12, 30, 30, 30},
        {"roundedLines", [] { DrawRectangleRoundedLines(Rectangle{20, 20, 60, 40}, 0.3f, 0, 2, C_RED); }, 50, 18, 50, 40},
        {"triangle", [] { DrawTriangle(Vector2{10, 10}, Vector2{10, 50}, Vector2{50, 50}, C_RED); }, 15, 45, 45, 15},
        {"triangleCW", [] { DrawTriangle(Vector2{10, 10}, Vector2{50, 50}, Vector2{10, 50}, C_RED); }, 15, 45, 45, 15},
        {"triangleLines", [] { DrawTriangleLines(Vector2{10.5f, 10.5f}, Vector2{10.5f, 50.5f}, Vector2{50.5f, 50.5f}, C_RED); }, 10, 30, 20, 40},
        {"fan", [] {
             const Vector2 p[4] = {{10, 10}, {10, 50}, {50, 50}, {50, 10}};
             DrawTriangleFan(p, 4, C_RED);
         }, 30, 30, 60, 30},
        {"strip", [] {
             const Vector2 p[3] = {{10, 10.5f}, {50, 10.5f}, {50, 50}};
             DrawLineStrip(p, 3, C_RED);
         }, 30, 10, 30, 30},
        {"poly", [] { DrawPoly(Vector2{50, 50}, 6, 20, 0, C_RED); }, 50, 50, 75, 50},
        {"polyLines", [] { DrawPolyLines(Vector2{50, 50}, 4, 20, 0, C_RED); }, 50, 30, 50, 50},
        {"polyLinesEx", [] { DrawPolyLinesEx(Vector2{50, 50}, 6, 20, 0, 4, C_RED); }, 68, 50, 50, 50},
        {"ellipse", [] { DrawEllipse(50, 50, 30, 10, C_RED); }, 75, 50, 50, 65},
        {"ellipseLines", [] { DrawEllipseLines(50, 50, 30, 10, C_RED); }, 50, 40, 50, 50},
        {"sector", [] { DrawCircleSector(Vector2{50, 50}, 20, 0, 90, 0, C_RED); }, 55, 55, 45, 45},
        {"sectorLines", [] { DrawCircleSectorLines(Vector2{50.5f, 50.5f}, 20, 0, 90, 0, C_RED); }, 60, 50, 55, 55},
        {"ring", [] { DrawRing(Vector2{50, 50}, 10, 20, 0, 360, 0, C_RED); }, 65, 50, 50, 50},
        {"ringLines", [] { DrawRingLines(Vector2{50, 50}, 10, 20, 0, 360, 0, C_RED); }, 50, 30, 65, 50},
        {"gradientCircle", [] { DrawCircleGradient(50, 50, 20, C_RED, C_BLUE); }, 50, 50, 75, 50},
        {"pixelV", [] { DrawPixelV(Vector2{42, 43}, C_RED); }, 42, 43, 43, 43},
    };
    for (const ShapeCase &c : cases) {
        BeginDrawing();
        ClearBackground(BG);
        c.draw();
        Finish();
        Px p = At(c.x, c.y);
        EXPECT_FALSE(p.r == 0 && p.g == 0 && p.b == 0) << c.name << " left (" << c.x << "," << c.y << ") dark";
        EXPECT_TRUE(Is(c.ox, c.oy, BG)) << c.name << " lit (" << c.ox << "," << c.oy << ")";
    }
}

// Collision helpers and colour helpers.
TEST(ShapeHelpers, CollisionsAndColours) {
    EXPECT_TRUE(CheckCollisionPointRec(Vector2{10, 10}, Rectangle{10, 10, 5, 5}));
    EXPECT_FALSE(CheckCollisionPointRec(Vector2{15, 10}, Rectangle{10, 10, 5, 5}));
    EXPECT_TRUE(CheckCollisionPointCircle(Vector2{3, 4}, Vector2{0, 0}, 5));
    EXPECT_FALSE(CheckCollisionPointCircle(Vector2{3, 4.1f}, Vector2{0, 0}, 5));
    EXPECT_TRUE(CheckCollisionRecs(Rectangle{0, 0, 10, 10}, Rectangle{9, 9, 5, 5}));
    EXPECT_FALSE(CheckCollisionRecs(Rectangle{0, 0, 10, 10}, Rectangle{10, 0, 5, 5}));
    EXPECT_EQ(Fade(RED, 0.5f).a, 128);
    EXPECT_EQ(Fade(RED, 2.0f).a, 255);
    EXPECT_EQ(Fade(RED, -1.0f).a, 0);
    EXPECT_TRUE(ColorIsEqual(ColorAlpha(RED, 1.0f), RED));
    EXPECT_FALSE(ColorIsEqual(RED, GREEN));
}

// Before a window exists, everything is harmless: no texture, no frame.
TEST(DrawWithoutWindow, CallsAreSafe) {
    Image img = GenImageColor(4, 4, RED);
    Texture2D t = LoadTextureFromImage(img);
    EXPECT_EQ(t.id, 0u);
    EXPECT_FALSE(IsTextureValid(t));
    BeginDrawing();
    DrawRectangle(0, 0, 10, 10, RED);
    DrawTexture(t, 0, 0, WHITE);
    EndDrawing();
    unsigned char px[16];
    EXPECT_FALSE(Platform_ReadFrame(px, 2, 2));
    EXPECT_TRUE(WindowShouldClose());
    UnloadImage(img);
}
