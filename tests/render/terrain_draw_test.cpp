// Terrain drawing: the painted ground tiles pixel by pixel, and the ground,
// the map frame and the fog drawn under a camera.
#include "render/terrain_draw.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/config.h"
#include "platform/platform_test.h"

namespace {

// Map edge in tiles; SetUp and TearDown both apply it, and the far-corner checks use N * TILE_SIZE
// as the map's world extent.
constexpr int N = 48;  // default map edge
// Tile size as a float, so SeeFrom can place a unit at a fractional tile centre.
constexpr float T = static_cast<float>(TILE_SIZE);

// Compares all four channels exactly, alpha included. The painted tiles keep translucent colours
// unblended, so their alpha must match too.
bool SameColour(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// ---------------------------------------------------------------- ground tiles

TEST(TerrainTiles, PaintedPixels) {
    const Color base = {16, 22, 30, 255};
    const Color frame = {28, 42, 58, 255};
    // Trace (alpha 140) and node (alpha 230) are expected with their alpha unchanged. Where they
    // land on the frame or base, the tile holds the trace colour itself rather than a mix.
    const Color trace = {0, 160, 210, 140};
    const Color node = {0, 230, 255, 230};
    // One expected pixel: tile kind, column x, row y, and colour. Each tile is 48 x 48, stored
    // row-major.
    struct Px {
        int kind, x, y;
        Color c;
    } cases[] = {
        // plate
        {0, 0, 0, frame}, {0, 47, 20, frame}, {0, 1, 1, {22, 30, 42, 255}}, {0, 46, 30, {22, 30, 42, 255}},
        {0, 2, 2, base}, {0, 3, 3, {19, 26, 36, 255}}, {0, 23, 39, {19, 26, 36, 255}}, {0, 4, 3, base},
        {0, 4, 4, {48, 66, 88, 255}}, {0, 5, 4, {48, 66, 88, 255}}, {0, 4, 5, {48, 66, 88, 255}},
        {0, 5, 5, {10, 14, 20, 255}}, {0, 43, 43, {48, 66, 88, 255}}, {0, 44, 44, {10, 14, 20, 255}},
        {0, 44, 4, {48, 66, 88, 255}}, {0, 43, 5, {48, 66, 88, 255}},
        // circuit: translucent traces overwrite the frame verbatim
        {1, 14, 0, trace}, {1, 14, 30, trace}, {1, 34, 47, trace}, {1, 0, 24, trace}, {1, 20, 12, trace},
        {1, 24, 18, trace}, {1, 29, 30, trace}, {1, 14, 12, node}, {1, 14, 24, node}, {1, 34, 24, node},
        {1, 24, 12, node}, {1, 34, 36, node}, {1, 20, 20, base}, {1, 0, 0, frame},
        // diagonal traces
        {2, 0, 16, trace}, {2, 31, 47, trace}, {2, 10, 32, trace}, {2, 28, 0, trace}, {2, 47, 13, trace},
        {2, 16, 32, node}, {2, 40, 6, node}, {2, 0, 15, frame}, {2, 20, 20, base},
        // vent
        {3, 8, 8, {36, 50, 68, 255}}, {3, 39, 39, {36, 50, 68, 255}}, {3, 20, 20, {10, 14, 20, 255}},
        {3, 10, 10, {44, 60, 80, 255}}, {3, 8, 12, {44, 60, 80, 255}}, {3, 38, 38, {44, 60, 80, 255}},
        {3, 36, 40, {44, 60, 80, 255}}, {3, 40, 40, base}, {3, 7, 7, base},
        // conduit: its band overwrites the frame's side columns
        {4, 0, 18, frame}, {4, 0, 19, {12, 16, 22, 255}}, {4, 47, 30, {12, 16, 22, 255}}, {4, 10, 21, {20, 70, 120, 255}},
        {4, 10, 27, {20, 70, 120, 255}}, {4, 47, 24, {160, 130, 20, 255}}, {4, 10, 29, frame},
        {4, 24, 14, {45, 240, 120, 255}}, {4, 24, 34, {0, 220, 255, 255}}, {4, 10, 17, base}, {4, 0, 31, frame},
        // chip
        {5, 14, 14, frame}, {5, 33, 33, frame}, {5, 15, 15, {24, 34, 48, 255}}, {5, 16, 12, {240, 200, 30, 255}},
        {5, 28, 35, {240, 200, 30, 255}}, {5, 12, 20, {240, 200, 30, 255}}, {5, 35, 28, {240, 200, 30, 255}},
        {5, 17, 12, base}, {5, 21, 21, {10, 16, 24, 255}}, {5, 26, 26, {10, 16, 24, 255}},
        {5, 23, 23, {0, 220, 255, 255}}, {5, 24, 24, {0, 220, 255, 255}}, {5, 22, 23, {10, 16, 24, 255}},
    };
    // One buffer per tile kind, each filled in full by TerrainGrid_PaintTile.
    Color tiles[TERRAIN_TILE_KINDS][48 * 48];
    for (int k = 0; k < TERRAIN_TILE_KINDS; k++) TerrainGrid_PaintTile(k, tiles[k]);
    for (const Px &p : cases) {
        // Row-major lookup. For example, kind 1 at (14, 30) reads index 30 * 48 + 14 = 1454.
        Color got = tiles[p.kind][p.y * 48 + p.x];
        EXPECT_TRUE(SameColour(got, p.c)) << "kind " << p.kind << " pixel (" << p.x << ", " << p.y << ") is "
                                          << int(got.r) << "," << int(got.g) << "," << int(got.b) << "," << int(got.a);
    }
    // Every pixel of every tile is painted: the fill covers the whole tile.
    for (int k = 0; k < TERRAIN_TILE_KINDS; k++)
        for (int i = 0; i < 48 * 48; i++) ASSERT_NE(tiles[k][i].a, 0) << "kind " << k << " pixel " << i;

    // Every byte is set to 7 so that any write would show. Kind 6 (one past the kinds checked
    // above) and kind -1 must leave the buffer alone, and a null buffer must not be written.
    Color untouched[48 * 48];
    std::memset(untouched, 7, sizeof untouched);
    TerrainGrid_PaintTile(6, untouched);
    TerrainGrid_PaintTile(-1, untouched);
    TerrainGrid_PaintTile(0, nullptr);
    for (const Color &c : untouched) ASSERT_EQ(c.r, 7);
}

// ---------------------------------------------------------------- drawing

// Headless frames of the ground and the fog under a camera, read back.
class TerrainDrawTest : public ::testing::Test {
protected:
    // Small headless frame. The readback buffer holds W * H RGBA bytes.
    static constexpr int W = 320;
    static constexpr int H = 240;

    void SetUp() override {
        // The last argument 0 keeps a video driver already chosen in the environment and picks the
        // dummy driver only when none is set.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        // Sets the map size before the grid is initialised, and again in TearDown, because
        // FrameFollowsTheMapSize changes it to 32.
        Config_SetMapSizeTiles(N);
        InitWindow(W, H, "terrain");
        ASSERT_TRUE(IsWindowReady());
        // Closing before initialising starts each test from fresh grid and draw state, whatever an
        // earlier test left open.
        TerrainGrid_Close();
        TerrainGrid_Init();
        TerrainDraw_Close();
        TerrainDraw_Init();  // after the window: the tiles are uploaded
        // Fog starts hidden for faction 1. The painted tiles are kept so Texel can predict the
        // ground colour on screen.
        TerrainGrid_RevealAll(false);
        TerrainGrid_SetFogFaction(1);
        for (int k = 0; k < TERRAIN_TILE_KINDS; k++) TerrainGrid_PaintTile(k, tiles[k]);
        frame.assign(static_cast<size_t>(W) * H * 4, 0);
    }
    void TearDown() override {
        // The reveal-all flag is reset before closing so it does not carry into the next test.
        TerrainGrid_RevealAll(false);
        TerrainGrid_Close();
        TerrainDraw_Close();
        CloseWindow();
        Config_SetMapSizeTiles(N);
    }

    // One unit of faction 1 with the given sight at the centre of a tile.
    void SeeFrom(int tx, int ty, float sight) {
        // Value-initialised, so every field not set here is zero. (tx + 0.5) * T puts the unit at
        // the centre of tile (tx, ty).
        Unit u{};
        u.active = 1;
        u.faction = 1;
        u.pos = {(tx + 0.5f) * T, (ty + 0.5f) * T};
        u.sightTiles = sight;
        // Passes a one-unit list; the second list is empty.
        TerrainGrid_UpdateFog(&u, 1, nullptr, 0);
    }

    // Ground is drawn before fog inside the same 2D mode, so fog covers ground. The black clear is
    // what the "beyond the map" and "closed" checks expect to read back.
    void Render(Camera2D cam) {
        BeginDrawing();
        ClearBackground(BLACK);
        BeginMode2D(cam);
        TerrainGrid_Draw(cam, W, H);
        TerrainGrid_DrawFog(cam, W, H);
        EndMode2D();
        EndDrawing();
        ASSERT_TRUE(Platform_ReadFrame(frame.data(), W, H));
    }

    // Alpha is forced to 255; Near compares only RGB.
    Color At(int x, int y) const {
        const unsigned char *p = &frame[(static_cast<size_t>(y) * W + x) * 4];
        return Color{p[0], p[1], p[2], 255};
    }
    // The painted texel of world point (wx, wy) (whole pixels).
    Color Texel(int wx, int wy) const {
        // Integer division gives the tile and the remainder gives the texel. It is only valid for
        // non-negative points on the map. For example, (250, 154) is tile (5, 3), texel (10, 10),
        // with the 48-pixel tiles the cases assume.
        int kind = TerrainGrid_GetTileKind(wx / TILE_SIZE, wy / TILE_SIZE);
        return tiles[kind][(wy % TILE_SIZE) * 48 + (wx % TILE_SIZE)];
    }
    // `top` blended over `under` (opaque result).
    static Color Over(Color top, Color under) {
        // Rounded integer alpha blend. For example, dim's red 8 at alpha 150 over red 100 gives (8
        // * 150 + 100 * 105 + 127) / 255 = 46.
        auto mix = [&](int a, int b) { return static_cast<unsigned char>((a * top.a + b * (255 - top.a) + 127) / 255); };
        return Color{mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), 255};
    }
    static ::testing::AssertionResult Near(Color got, Color want) {
        // A tolerance of 3 per channel absorbs rounding differences between the renderer's
        // blending and Over.
        if (std::abs(got.r - want.r) <= 3 && std::abs(got.g - want.g) <= 3 && std::abs(got.b - want.b) <= 3)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "got " << int(got.r) << "," << int(got.g) << "," << int(got.b)
                                             << " want " << int(want.r) << "," << int(want.g) << "," << int(want.b);
    }

    Color tiles[TERRAIN_TILE_KINDS][48 * 48];
    std::vector<unsigned char> frame;
};

TEST_F(TerrainDrawTest, GroundFogAndFrameByState) {
    SeeFrom(5, 3, 1.0f);  // a plus of five tiles around (5, 3): explored later
    SeeFrom(1, 0, 1.5f);  // visible now: (0..2, 0) and (0..2, 1)
    // The second fog update replaces visibility. The first plus around (5, 3) drops to explored
    // (1), the second unit's area is visible (2), and (3, 3), never seen, stays unexplored (0).
    ASSERT_EQ(TerrainGrid_GetFogState(5, 3), 1);
    ASSERT_EQ(TerrainGrid_GetFogState(1, 1), 2);
    ASSERT_EQ(TerrainGrid_GetFogState(3, 3), 0);
    const Color black = {0, 0, 0, 255};
    const Color dim = {8, 12, 18, 150};
    const Color frameLine = {0, 180, 220, 180};
    const Color bracket = {0, 240, 255, 255};
    // Zero offset, zero target and zoom 1 make screen pixels equal world pixels.
    Render(Camera2D{{0, 0}, {0, 0}, 0.0f, 1.0f});

    struct Case {
        const char *what;
        int x, y;  // screen = world here
        Color want;
    } cases[] = {
        {"visible tile: its ground as painted", 58, 58, Over(Texel(58, 58), black)},
        {"visible tile, another texel", 48 + 23, 48 + 23, Over(Texel(71, 71), black)},
        {"explored tile: ground dimmed", 5 * 48 + 10, 3 * 48 + 10, Over(dim, Over(Texel(250, 154), black))},
        {"explored neighbour", 4 * 48 + 30, 3 * 48 + 5, Over(dim, Over(Texel(222, 149), black))},
        {"unexplored tile: dark cover", 3 * 48 + 10, 3 * 48 + 10, Color{10, 14, 20, 255}},
        {"unexplored tile, lower half", 3 * 48 + 40, 3 * 48 + 40, Color{10, 14, 20, 255}},
        {"corner bracket along the top edge", 20, 1, bracket},
        {"corner bracket down the left edge", 1, 30, bracket},
        {"map frame on visible ground", 100, 1, Over(frameLine, Over(Texel(100, 1), black))},
        {"map frame under the fog of an unexplored tile", 1, 110, Color{10, 14, 20, 255}},
        {"visible ground just inside the frame", 100, 4, Over(Texel(100, 4), black)},
    };
    for (const Case &c : cases) EXPECT_TRUE(Near(At(c.x, c.y), c.want)) << c.what << " at " << c.x << "," << c.y;

    // The scan line across the middle of an unexplored tile.
    bool scan = false;
    // Accepts the scan-line colour on any of five rows around the tile's middle, so a one- or
    // two-pixel shift still passes.
    for (int y = 3 * 48 + 22; y <= 3 * 48 + 26; y++) scan = scan || Near(At(3 * 48 + 10, y), Color{14, 20, 28, 255});
    EXPECT_TRUE(scan);

    // Reveal-all: every tile shows its ground and no fog is drawn.
    TerrainGrid_RevealAll(true);
    // With everything revealed, the unexplored tile (3, 3) shows its ground, the explored tile (5,
    // 3) is no longer dimmed, and the frame at (1, 110) lies over ground instead of fog.
    Render(Camera2D{{0, 0}, {0, 0}, 0.0f, 1.0f});
    EXPECT_TRUE(Near(At(3 * 48 + 10, 3 * 48 + 10), Over(Texel(154, 154), black)));
    EXPECT_TRUE(Near(At(5 * 48 + 10, 3 * 48 + 10), Over(Texel(250, 154), black)));
    EXPECT_TRUE(Near(At(1, 110), Over(frameLine, Over(Texel(1, 110), black))));
}

TEST_F(TerrainDrawTest, CameraViewAndFarCorner) {
    // Reveals everything so the fog does not hide the ground being checked.
    TerrainGrid_RevealAll(true);
    // Zoom 2 onto tile (10, 10): every texel covers 2 x 2 pixels, and the
    // tile range reaches the bottom-right pixel of the screen.
    Render(Camera2D{{0, 0}, {480, 480}, 0.0f, 2.0f});
    // The points include the last pixel (W - 1, H - 1), which checks that the drawn tile range
    // reaches the screen's far corner.
    for (auto [sx, sy] : {std::pair{1, 1}, {21, 21}, {95, 40}, {W - 1, H - 1}, {W - 2, 7}}) {
        // At zoom 2 with no offset, world = target + screen / 2. For example, (319, 239) maps to
        // (639, 599).
        int wx = 480 + sx / 2, wy = 480 + sy / 2;
        EXPECT_TRUE(Near(At(sx, sy), Over(Texel(wx, wy), Color{0, 0, 0, 255}))) << sx << "," << sy;
    }

    // The south-east corner of the 48-tile map (2304, 2304) at the screen centre.
    const int m = N * TILE_SIZE;
    // The offset puts world (m, m) at the screen centre (160, 120), so pixels up and left of it
    // are on the map and pixels right or below are off it.
    Render(Camera2D{{W / 2.0f, H / 2.0f}, {static_cast<float>(m), static_cast<float>(m)}, 0.0f, 1.0f});
    // Screen (140, 119) is world (m - 20, m - 1), the map's last row.
    EXPECT_TRUE(Near(At(W / 2 - 20, H / 2 - 1), Color{0, 240, 255, 255})) << "bracket along the bottom edge";
    EXPECT_TRUE(Near(At(W / 2 - 1, H / 2 - 20), Color{0, 240, 255, 255})) << "bracket up the right edge";
    EXPECT_TRUE(Near(At(W / 2 - 60, H / 2 - 2), Over(Color{0, 180, 220, 180}, Over(Texel(m - 60, m - 2), {0, 0, 0, 255}))))
        << "plain frame past the bracket";
    // Off the map only the black clear remains: no ground, frame or fog.
    EXPECT_TRUE(Near(At(W / 2 + 10, H / 2 + 10), Color{0, 0, 0, 255})) << "nothing beyond the map";
    EXPECT_TRUE(Near(At(W / 2 - 10, H / 2 + 10), Color{0, 0, 0, 255})) << "nothing below the map";
}

TEST_F(TerrainDrawTest, FrameFollowsTheMapSize) {
    // The size changes after SetUp initialised the grid for 48 tiles, so the ground edge and the
    // frame must follow the size current at draw time.
    Config_SetMapSizeTiles(32);
    TerrainGrid_RevealAll(true);
    const int m = 32 * TILE_SIZE;
    Render(Camera2D{{W / 2.0f, H / 2.0f}, {static_cast<float>(m), static_cast<float>(m)}, 0.0f, 1.0f});
    EXPECT_TRUE(Near(At(W / 2 - 20, H / 2 - 1), Color{0, 240, 255, 255})) << "bracket at the 32-tile corner";
    EXPECT_TRUE(Near(At(W / 2 - 10, H / 2 - 10), Over(Texel(m - 10, m - 10), Color{0, 0, 0, 255})));
    // World (m + 10, m - 10) lies past the 32-tile edge.
    EXPECT_TRUE(Near(At(W / 2 + 10, H / 2 - 10), Color{0, 0, 0, 255})) << "no ground beyond a small map";
}

TEST_F(TerrainDrawTest, NothingWhenClosed) {
    // After Close, neither draw call may paint anything. TearDown closes the grid again, so a
    // second Close must be harmless.
    TerrainGrid_Close();
    Render(Camera2D{{0, 0}, {0, 0}, 0.0f, 1.0f});
    // The points cover the top-left corner, the top bracket, mid-screen and the far corner, all
    // expected black.
    for (auto [x, y] : {std::pair{1, 1}, {20, 1}, {100, 100}, {W - 1, H - 1}})
        EXPECT_TRUE(Near(At(x, y), Color{0, 0, 0, 255})) << x << "," << y;
}

}  // namespace
