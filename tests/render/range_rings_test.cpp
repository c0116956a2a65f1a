// Range rings drawn headless and read back as pixels: a selected unit's
// reach in its faction colour, a scout's sight dashes and sweep, the
// selected building's reach or repair ring, and nothing for the rest.
#include "render/range_rings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/platform_test.h"
#include "sim/entity_manager.h"

namespace {

// The rings drawn headless at camera zoom 1 with the world origin at the
// screen's top-left, read back as pixels.
class RangeRingDrawing : public ::testing::Test {
protected:
    static constexpr int W = 800;
    static constexpr int H = 800;
    std::vector<unsigned char> frame;

    void SetUp() override {
        EntityManager_Init();
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        InitWindow(W, H, "range rings");
        ASSERT_TRUE(IsWindowReady());
        RangeRings_Init();
        frame.assign((size_t)W * H * 4, 0);
    }
    void TearDown() override {
        RangeRings_Close();
        CloseWindow();
    }
    void Draw(int selectedBuildingIndex, float time) {
        int nu = 0, nb = 0;
        const Unit *u = EntityManager_GetAllUnits(&nu);
        const Building *b = EntityManager_GetAllBuildings(&nb);
        BeginDrawing();
        ClearBackground(BLACK);
        BeginMode2D({{0, 0}, {0, 0}, 0, 1});
        Combat_DrawAllSelectionRings(u, nu, b, nb, selectedBuildingIndex, time, 1.0f);
        EndMode2D();
        EndDrawing();
        ASSERT_TRUE(Platform_ReadFrame(frame.data(), W, H));
    }
    // Draws with the camera on world (1000, 1000) at screen (400, 400) and
    // the given zoom, over black, and reads the frame back.
    static std::vector<unsigned char> Shot(float zoom, const std::function<void()> &draw) {
        BeginDrawing();
        ClearBackground(BLACK);
        BeginMode2D({{400, 400}, {1000, 1000}, 0, zoom});
        draw();
        EndMode2D();
        EndDrawing();
        std::vector<unsigned char> out((size_t)W * H * 4);
        EXPECT_TRUE(Platform_ReadFrame(out.data(), W, H));
        return out;
    }
    // Every selection ring of the pool, from the baked pictures or not.
    static std::vector<unsigned char> SelectionShot(bool baked, float zoom, float time) {
        if (baked) RangeRings_Init();
        else RangeRings_Close();
        int nu = 0;
        const Unit *u = EntityManager_GetAllUnits(&nu);
        return Shot(zoom, [&] { Combat_DrawAllSelectionRings(u, nu, nullptr, 0, -1, time, zoom); });
    }
    static void SetUp_Hub() {
        EntityManager_Init();
        EntityManager_SpawnBuilding(BUILDING_MAINTENANCE_HUB, 2, 7, 7, true);  // centre (384, 384)
    }
    const unsigned char *At(int x, int y) const { return &frame[((size_t)y * W + (size_t)x) * 4]; }
    // The brightest pixel of a small square: rings are one pixel wide and
    // their exact raster position is the platform's business.
    int Brightest(int x, int y, int channel) const {
        int best = 0;
        for (int dy = -2; dy <= 2; dy++)
            for (int dx = -2; dx <= 2; dx++) best = std::max(best, (int)At(x + dx, y + dy)[channel]);
        return best;
    }
    int Lit() const {
        int n = 0;
        for (size_t i = 0; i < frame.size(); i += 4) n += (frame[i] | frame[i + 1] | frame[i + 2]) > 40;
        return n;
    }
};

TEST_F(RangeRingDrawing, SelectedUnitShowsItsReachInItsFactionColour) {
    Unit *worm = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 2, 400, 400);  // reach 168, red
    Unit *other = EntityManager_SpawnUnit(UNIT_OVERFLOW_DISRUPTOR, 1, 100, 100);  // not selected
    (void)other;
    Draw(-1, 0.0f);
    EXPECT_EQ(Lit(), 0) << "nothing is selected";

    worm->selected = 1;
    Draw(-1, 0.0f);
    // The outline (alpha 200 * 0.93) on the circle, red dominant.
    for (Vector2 p : {Vector2{568, 400}, Vector2{232, 400}, Vector2{400, 568}, Vector2{400, 232}}) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_GT(Brightest((int)p.x, (int)p.y, 0), 180);
        EXPECT_LT(Brightest((int)p.x, (int)p.y, 2), 80);
    }
    // The ticks cross the ring: 5 units out on the right, 5 in at the top.
    EXPECT_GT(Brightest(573, 400, 0), 150);
    EXPECT_GT(Brightest(400, 237, 0), 150);
    // Inside only the faint fill (alpha 10); outside nothing.
    EXPECT_LT(At(480, 400)[0], 25);
    EXPECT_GT(At(480, 400)[0], 3);
    EXPECT_EQ(At(620, 400)[0], 0);
    EXPECT_EQ(At(400 + 130, 400 + 130)[0], 0);
}

TEST_F(RangeRingDrawing, ScoutDrawsOnlyItsSightDashesAndSweep) {
    Unit *scout = EntityManager_SpawnUnit(UNIT_PING_SCOUT, 1, 0, 400);  // unarmed, sight 18 tiles = 864
    scout->selected = 1;
    scout->pos = {400, 400};
    scout->sightTiles = 6;  // 288: keep the circle on screen
    Draw(-1, 0.0f);
    // The sweep at angle 0: a faint cyan line to the right of the scout.
    EXPECT_GT(Brightest(500, 400, 2), 25);
    // Dash 0 starts at angle 0 on the circle; the gap after dash 0 is dark.
    EXPECT_GT(Brightest(687, 401, 2), 100);
    const float gap = 3.0f * 2.0f * 3.14159265f / 96.0f;  // middle of the first gap
    EXPECT_LT(Brightest((int)(400 + 288 * std::cos(gap)), (int)(400 + 288 * std::sin(gap)), 2), 20);
    // No weapon ring: the area within 288 stays black away from the sweep.
    EXPECT_EQ(At(400, 300)[2], 0);
}

TEST_F(RangeRingDrawing, SelectedBuildingRings) {
    // A firewall turret (reach 230) at tile (7, 7): centre (360, 360).
    Building *turret = EntityManager_SpawnBuilding(BUILDING_LASER_TURRET, 1, 7, 7, true);
    (void)turret;
    Draw(0, 0.0f);
    EXPECT_GT(Brightest(590, 360, 2), 180);
    EXPECT_GT(Brightest(590, 360, 1), 150);
    EXPECT_LT(Brightest(590, 360, 0), 40);
    Draw(1, 0.0f);  // an empty slot draws nothing
    EXPECT_EQ(Lit(), 0);
    Draw(MAX_BUILDINGS, 0.0f);  // outside the pool
    EXPECT_EQ(Lit(), 0);

    // A maintenance hub shows its repair reach of 336 in green with crosses.
    SetUp_Hub();
    Draw(0, 0.0f);
    EXPECT_GT(Brightest(384 + 336, 384, 1), 150);
    EXPECT_LT(Brightest(384 + 336, 384, 0), 80);
    EXPECT_GT(At(384 + 336, 384 - 5)[1], 200);  // the cross's vertical arm, opaque
    // A plant has no ring at all.
    EntityManager_Init();
    EntityManager_SpawnBuilding(BUILDING_FUSION_PLANT, 1, 7, 7, true);
    Draw(0, 0.0f);
    EXPECT_EQ(Lit(), 0);
}

// The baked ring and the tessellated one look the same: at the default zoom,
// zoomed out and zoomed in, along every ray from the centre the rim lies at
// the same radius (within a couple of pixels) with nearly the same
// strength, and the disc inside has the same faint tint.
TEST_F(RangeRingDrawing, BakedRingMatchesTheTessellatedOne) {
    Unit *worm = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 2, 1000, 1000);  // reach 168, red
    worm->selected = 1;
    for (float zoom : {1.0f, 0.45f, 1.6f}) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        const std::vector<unsigned char> tess = SelectionShot(false, zoom, 0.0f);
        const std::vector<unsigned char> baked = SelectionShot(true, zoom, 0.0f);
        auto red = [](const std::vector<unsigned char> &f, int x, int y) { return (int)f[((size_t)y * W + x) * 4]; };
        // A one-pixel band rasterised may leave a pinhole on a diagonal; the
        // brightest of a pixel and its four neighbours bridges it.
        auto lit = [&](const std::vector<unsigned char> &f, int x, int y) {
            return std::max({red(f, x, y), red(f, x + 1, y), red(f, x - 1, y), red(f, x, y + 1), red(f, x, y - 1)});
        };
        const float screenR = 168.0f * zoom;
        // Rays that miss the ticks (they sit at 0, 90, 180 and 270 degrees):
        // walk each across the rim in quarter pixels and note where the rim
        // is lit and how strongly.
        for (int deg = 5; deg < 360; deg += 10) {
            const float a = (float)deg * 3.14159265f / 180.0f;
            struct Rim {
                int peak = 0;
                float sum = 0.0f;
                int hits = 0;
            } t, k;
            for (int step = -24; step <= 24; step++) {
                const float rr = screenR + 0.25f * (float)step;
                const int x = (int)std::floor(400 + rr * std::cos(a)), y = (int)std::floor(400 + rr * std::sin(a));
                for (auto [f, rim] : {std::pair{&tess, &t}, {&baked, &k}}) {
                    const int v = lit(*f, x, y);
                    rim->peak = std::max(rim->peak, v);
                    if (v > 100) rim->sum += rr, rim->hits++;
                }
            }
            ASSERT_GT(t.hits, 0) << deg;
            ASSERT_GT(k.hits, 0) << deg;
            EXPECT_GT(t.peak, 150) << deg;
            EXPECT_GT(k.peak, 150) << deg;
            EXPECT_LE(std::abs(t.peak - k.peak), 40) << deg;
            // The baked picture is placed on whole pixels and sampled per
            // pixel, the tessellated band cut per triangle: they may part by
            // a little over two pixels at a 270-pixel radius, never more.
            EXPECT_LE(std::fabs(t.sum / t.hits - k.sum / k.hits), 2.5f) << deg << ": where the rim lies";
            const int mx = (int)(400 + 0.5f * screenR * std::cos(a)), my = (int)(400 + 0.5f * screenR * std::sin(a));
            EXPECT_LE(std::abs(red(tess, mx, my) - red(baked, mx, my)), 3) << deg << ": the disc";
            EXPECT_GT(red(baked, mx, my), 3) << deg;
        }
    }
}

// The baked sight dashes and the dashes drawn as lines look the same at the
// default zoom, with the ring turned two ways: every pixel the one lights
// the other lights too, give or take the one pixel a rasterised edge may
// move. Zoomed right out a line is half a pixel wide and breaks up where it
// misses pixel centres; the baked dash stays whole there, so it lights at
// least as much. At both zooms every dash is lit at its middle and every
// gap between dashes is dark.
TEST_F(RangeRingDrawing, BakedSightDashesMatchTheLines) {
    Unit *scout = EntityManager_SpawnUnit(UNIT_PING_SCOUT, 1, 1000, 1000);
    scout->selected = 1;
    scout->sightTiles = 6;  // 288: the whole circle on screen at zoom 1
    for (float zoom : {1.0f, 0.45f}) {
        for (float time : {0.0f, 1.3f}) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << " time " << time);
            const std::vector<unsigned char> lines = SelectionShot(false, zoom, time);
            const std::vector<unsigned char> baked = SelectionShot(true, zoom, time);
            auto blue = [](const std::vector<unsigned char> &f, int x, int y) { return (int)f[((size_t)y * W + x) * 4 + 2]; };
            auto near = [&](const std::vector<unsigned char> &f, int x, int y) {
                int best = 0;
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++) best = std::max(best, blue(f, x + dx, y + dy));
                return best;
            };
            int litLines = 0, litBaked = 0;
            for (int y = 2; y < H - 2; y++) {
                for (int x = 2; x < W - 2; x++) {
                    const int a = blue(lines, x, y), b = blue(baked, x, y);
                    litLines += a > 60;
                    litBaked += b > 60;
                    if (zoom != 1.0f) continue;
                    ASSERT_LE(a, near(baked, x, y) + 40) << x << "," << y << ": lit only as lines";
                    ASSERT_LE(b, near(lines, x, y) + 40) << x << "," << y << ": lit only when baked";
                }
            }
            EXPECT_GT(litLines, 0);
            if (zoom == 1.0f) {
                EXPECT_NEAR(litBaked, litLines, litLines / 4);
            } else {
                EXPECT_GE(litBaked, litLines);
            }
            // The brightest pixel across the rim along a ray (a dash is a
            // chord, a little inside the circle).
            const float r = 288.0f * zoom;
            auto across = [&](const std::vector<unsigned char> &f, float a) {
                int best = 0;
                for (float rr = r - 4.0f; rr <= r + 2.0f; rr += 0.5f)
                    best = std::max(best, near(f, (int)std::lround(400 + rr * std::cos(a)), (int)std::lround(400 + rr * std::sin(a))));
                return best;
            };
            for (int i = 0; i < 48; i += 2) {
                const float mid = (float)i * 2.0f * 3.14159265f / 48.0f + 0.25f * time + 0.0425f;
                const float gap = mid + 2.0f * 3.14159265f / 48.0f;
                EXPECT_GT(across(baked, mid), 60) << "dash " << i;
                EXPECT_LT(across(baked, gap), 20) << "gap after dash " << i;
                EXPECT_LT(across(lines, gap), 20) << "gap after dash " << i;
                if (zoom == 1.0f) {
                    EXPECT_GT(across(lines, mid), 60) << "dash " << i;
                }
            }
        }
    }
}

}  // namespace

// Selection marks come from baked one-pixel outlines: at every zoom a mark
// lies where DrawCircleLinesV puts it. Every pixel one lights has a lit
// pixel of the other within two (the software renderer cuts the
// tessellated ring's corners to whole pixels, up and left), and the baked
// one lights about as many, never fewer than three quarters and never more
// than a closed one-pixel ring has (a small tessellated band leaves
// pinholes); a ring outside the baked sizes is tessellated, the same pixels
// exactly.
TEST_F(RangeRingDrawing, BakedOutlineLiesWhereTheTessellatedOneDoes) {
    struct Case {
        float r, zoom;
        float cx, cy;
    };
    const Case cases[] = {{22.0f, 1.0f, 1000.0f, 1000.0f},   {22.0f, 0.45f, 1000.0f, 1000.0f},
                          {19.0f, 2.0f, 1000.3f, 999.6f},    {14.3f, 1.3f, 1000.5f, 1000.5f},
                          {4.5f, 1.0f, 1000.0f, 1000.0f},    {150.0f, 1.0f, 1000.0f, 1000.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "r " << c.r << " zoom " << c.zoom);
        const std::vector<unsigned char> tess = Shot(c.zoom, [&] { DrawCircleLinesV({c.cx, c.cy}, c.r, {255, 0, 0, 255}); });
        const std::vector<unsigned char> baked =
            Shot(c.zoom, [&] { RangeRings_DrawOutline({c.cx, c.cy}, c.r, {255, 0, 0, 255}, c.zoom); });
        auto lit = [](const std::vector<unsigned char> &f, int x, int y) {
            return x >= 0 && y >= 0 && x < W && y < H && f[((size_t)y * W + x) * 4] > 100;
        };
        auto near = [&](const std::vector<unsigned char> &f, int x, int y) {
            for (int dy = -2; dy <= 2; dy++)
                for (int dx = -2; dx <= 2; dx++)
                    if (lit(f, x + dx, y + dy)) return true;
            return false;
        };
        int litTess = 0, litBaked = 0, strays = 0, exact = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                const bool t = lit(tess, x, y), b = lit(baked, x, y);
                litTess += t;
                litBaked += b;
                exact += t == b;
                strays += (b && !near(tess, x, y)) + (t && !near(baked, x, y));
            }
        ASSERT_GT(litTess, 0);
        EXPECT_EQ(strays, 0);
        const float screenR = c.r * c.zoom;
        EXPECT_GE(litBaked, litTess * 3 / 4);
        EXPECT_LE(litBaked, std::max(litTess * 5 / 4, (int)(2.0f * 3.14159265f * screenR)) + 2);
        if (screenR > 65.0f) {
            EXPECT_EQ(exact, W * H) << "beyond the baked sizes the ring is tessellated";
        }
    }
}
