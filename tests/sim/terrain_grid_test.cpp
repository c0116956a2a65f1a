// Terrain grid: the ground map, the painted ground tiles pixel by pixel, and
// the fog of war (sight circles, explored memory, reveal-all).
#include "sim/terrain_grid.h"

#include "core/config.h"

#include <gtest/gtest.h>

#include <limits>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/platform_test.h"
#include "support/frame.h"

namespace {

constexpr int N = 48;  // default map edge
constexpr float T = static_cast<float>(TILE_SIZE);


// A fresh fog: Close then Init is the only way to forget explored tiles.
class FogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Config_SetMapSizeTiles(N);
        TerrainGrid_Close();
        TerrainGrid_Init();
        TerrainGrid_RevealAll(false);
        TerrainGrid_SetFogFaction(1);
    }
    void TearDown() override {
        TerrainGrid_RevealAll(false);
        Config_SetMapSizeTiles(N);
    }

    Unit &AddUnit(int faction, float x, float y, float sight) {
        Unit &u = units[unitCount++];
        u = Unit{};
        u.active = 1;
        u.faction = faction;
        u.pos = {x, y};
        u.sightTiles = sight;
        return u;
    }
    Building &AddBuilding(int type, int faction, int tx, int ty) {
        Building &b = buildings[buildingCount++];
        b = Building{};
        b.active = 1;
        b.type = type;
        b.faction = faction;
        b.tileX = tx;
        b.tileY = ty;
        if (type >= 0 && type < BUILDING_TYPE_COUNT) {
            b.widthTiles = G_BUILDING_CFG[type].widthTiles;
            b.heightTiles = G_BUILDING_CFG[type].heightTiles;
        }
        return b;
    }
    void Update() { TerrainGrid_UpdateFog(units, unitCount, buildings, buildingCount); }

    Unit units[8]{};
    int unitCount = 0;
    Building buildings[8]{};
    int buildingCount = 0;
};

// ---------------------------------------------------------------- ground map

TEST_F(FogTest, GroundMapKindsFollowTheirShares) {
    EXPECT_EQ(TerrainGrid_GetTileKind(0, 0), 0) << "the hash of tile (0, 0) is 0";
    int counts[TERRAIN_TILE_KINDS] = {};
    for (int x = 0; x < N; x++)
        for (int y = 0; y < N; y++) {
            int k = TerrainGrid_GetTileKind(x, y);
            ASSERT_GE(k, 0);
            ASSERT_LT(k, TERRAIN_TILE_KINDS);
            counts[k]++;
        }
    const double share[TERRAIN_TILE_KINDS] = {55, 20, 10, 8, 4, 3};
    for (int k = 0; k < TERRAIN_TILE_KINDS; k++) {
        double pct = 100.0 * counts[k] / (N * N);
        EXPECT_NEAR(pct, share[k], 3.0) << "kind " << k;
    }
    // Only the start-up map square is generated; beyond it lie plain plates.
    for (int x = N; x < TERRAIN_GRID_SIZE; x++)
        for (int y = 0; y < TERRAIN_GRID_SIZE; y++) ASSERT_EQ(TerrainGrid_GetTileKind(x, y), 0) << x << "," << y;
    EXPECT_EQ(TerrainGrid_GetTileKind(-1, 0), 0);
    EXPECT_EQ(TerrainGrid_GetTileKind(0, 64), 0);

    // No seed: a second start-up paints the same ground.
    int before[N * N];
    for (int i = 0; i < N * N; i++) before[i] = TerrainGrid_GetTileKind(i / N, i % N);
    TerrainGrid_Close();
    TerrainGrid_Init();
    for (int i = 0; i < N * N; i++) ASSERT_EQ(TerrainGrid_GetTileKind(i / N, i % N), before[i]) << i;
}

// ---------------------------------------------------------------- ground tiles

TEST(TerrainTiles, PaintedPixels) {
    const Color base = {16, 22, 30, 255};
    const Color frame = {28, 42, 58, 255};
    const Color trace = {0, 160, 210, 140};
    const Color node = {0, 230, 255, 230};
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
    Color tiles[TERRAIN_TILE_KINDS][48 * 48];
    for (int k = 0; k < TERRAIN_TILE_KINDS; k++) TerrainGrid_PaintTile(k, tiles[k]);
    for (const Px &p : cases) {
        Color got = tiles[p.kind][p.y * 48 + p.x];
        EXPECT_TRUE(SameColour(got, p.c)) << "kind " << p.kind << " pixel (" << p.x << ", " << p.y << ") is "
                                          << int(got.r) << "," << int(got.g) << "," << int(got.b) << "," << int(got.a);
    }
    // Every pixel of every tile is painted: the fill covers the whole tile.
    for (int k = 0; k < TERRAIN_TILE_KINDS; k++)
        for (int i = 0; i < 48 * 48; i++) ASSERT_NE(tiles[k][i].a, 0) << "kind " << k << " pixel " << i;

    Color untouched[48 * 48];
    std::memset(untouched, 7, sizeof untouched);
    TerrainGrid_PaintTile(6, untouched);
    TerrainGrid_PaintTile(-1, untouched);
    TerrainGrid_PaintTile(0, nullptr);
    for (const Color &c : untouched) ASSERT_EQ(c.r, 7);
}

// ---------------------------------------------------------------- fog

TEST_F(FogTest, SightCircleEdges) {
    AddUnit(1, 24.0f, 24.0f, 6.0f);  // centre (0.5, 0.5) in tile units
    Update();
    struct Case {
        int x, y, state;
    } cases[] = {
        {0, 0, 2}, {6, 0, 2},  {7, 0, 0}, {0, 6, 2}, {0, 7, 0},
        {4, 4, 2},             // 16 + 16 = 32 <= 36
        {5, 4, 0},             // 25 + 16 = 41
        {-1, 0, 0}, {0, -1, 0}, {N, 0, 0},  // outside the map
    };
    for (const Case &c : cases) EXPECT_EQ(TerrainGrid_GetFogState(c.x, c.y), c.state) << c.x << "," << c.y;
    EXPECT_TRUE(TerrainGrid_IsPosVisible(-10.0f, 24.0f)) << "x in (-48, 0) truncates to column 0";
    EXPECT_FALSE(TerrainGrid_IsPosVisible(-50.0f, 24.0f));
    EXPECT_TRUE(TerrainGrid_IsPosVisible(6 * T + 47.0f, 1.0f));
    EXPECT_FALSE(TerrainGrid_IsPosVisible(7 * T, 1.0f));
    EXPECT_FALSE(TerrainGrid_IsTileVisible(N, 0));
    EXPECT_FALSE(TerrainGrid_IsTileExplored(-1, 0));
}

TEST_F(FogTest, WhoSees) {
    Unit &blind = AddUnit(1, 20 * T + 24, 20 * T + 24, 0.0f);  // no sight set: 6 tiles
    (void)blind;
    AddUnit(2, 40 * T + 24, 5 * T + 24, 8.0f);                  // another faction
    Unit &gone = AddUnit(1, 5 * T + 24, 40 * T + 24, 8.0f);
    gone.active = 0;
    Building &site = AddBuilding(BUILDING_SUPERCOMPUTE_HQ, 1, 30, 30);  // sight 10 from (31.5, 31.5)
    site.underConstruction = 1;
    site.buildProgress = 0.05f;
    Building &dark = AddBuilding(BUILDING_LASER_TURRET, 1, 2, 2);  // sight 7
    dark.offline = 1;
    Building &bogus = AddBuilding(99, 1, 10, 40);
    bogus.widthTiles = 2;
    bogus.heightTiles = 2;
    Update();
    struct Case {
        const char *what;
        int x, y;
        bool visible;
    } cases[] = {
        {"sight <= 0 counts as 6", 26, 20, true},
        {"... and not 7", 27, 20, false},
        {"other factions do not reveal", 40, 5, false},
        {"inactive units do not reveal", 5, 40, false},
        {"a construction site sees at once, from its true centre", 41, 31, true},
        {"... exactly ten tiles", 42, 31, false},
        {"offline buildings see", 9, 2, true},
        {"invalid building types do not", 10, 40, false},
    };
    for (const Case &c : cases) EXPECT_EQ(TerrainGrid_IsTileVisible(c.x, c.y), c.visible) << c.what;
}

// A garbled position (far away, infinite or not a number) reveals nothing
// and is never visible, instead of going through an undefined tile cast.
TEST_F(FogTest, NonFinitePositionsRevealNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    AddUnit(1, nan, 24.0f, 6.0f);
    AddUnit(1, 24.0f, inf, 6.0f);
    AddUnit(1, -inf, -inf, 6.0f);
    AddUnit(1, 1e30f, 1e30f, 6.0f);
    Update();
    int seen = 0;
    for (int x = 0; x < N; x++)
        for (int y = 0; y < N; y++) seen += TerrainGrid_GetFogState(x, y) != 0;
    EXPECT_EQ(seen, 0);
    const float points[][2] = {{nan, 0.0f}, {0.0f, nan}, {inf, 0.0f}, {-inf, 24.0f}, {1e30f, 1e30f}, {-3e9f, 24.0f}};
    for (const auto &p : points) EXPECT_FALSE(TerrainGrid_IsPosVisible(p[0], p[1])) << p[0] << "," << p[1];
}

// The sight radius is a float from the record; whatever it holds, the
// reveal is defined: huge and infinite radii cover the whole map (their
// tile bounds are far outside int), radii that are not positive fall back
// to six tiles.
TEST_F(FogTest, AnySightRadiusIsSafe) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *name;
        float sight;
        int expectSeen;  // visible tiles of the 48 x 48 map, unit at tile (10, 20)
    } cases[] = {
        {"six tiles", 6.0f, 113},
        {"beyond int", 3e9f, N * N},
        {"near the float limit", std::numeric_limits<float>::max(), N * N},
        {"infinite", inf, N * N},
        {"negative huge counts as six", -1e30f, 113},
        {"negative infinite counts as six", -inf, 113},
        {"NaN counts as six", nan, 113},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        unitCount = 0;
        AddUnit(1, 10.5f * T, 20.5f * T, c.sight);
        Update();
        int seen = 0;
        for (int x = 0; x < N; x++)
            for (int y = 0; y < N; y++) seen += TerrainGrid_GetFogState(x, y) == FOG_VISIBLE;
        EXPECT_EQ(seen, c.expectSeen);
        EXPECT_EQ(TerrainGrid_GetFogState(10, 20), FOG_VISIBLE);
    }
}

TEST_F(FogTest, ExploredMemoryOutlivesTheMatch) {
    AddUnit(1, 10 * T, 10 * T, 3.0f);
    Update();
    ASSERT_EQ(TerrainGrid_GetFogState(10, 10), 2);
    ASSERT_EQ(TerrainGrid_GetFogState(20, 20), 0);

    // A new match: the set-up sets the fog faction again and the start-up
    // init is not repeated (a second call does nothing). The new world has
    // other units elsewhere.
    TerrainGrid_Init();
    TerrainGrid_SetFogFaction(1);
    unitCount = 0;
    AddUnit(1, 30 * T, 30 * T, 3.0f);
    Update();
    EXPECT_EQ(TerrainGrid_GetFogState(10, 10), 1) << "seen last match, remembered";
    EXPECT_TRUE(TerrainGrid_IsTileExplored(10, 10));
    EXPECT_FALSE(TerrainGrid_IsTileVisible(10, 10));
    EXPECT_EQ(TerrainGrid_GetFogState(30, 30), 2);
    EXPECT_EQ(TerrainGrid_GetFogState(20, 20), 0);

    // A LAN seat of another faction keeps the same memory.
    TerrainGrid_SetFogFaction(3);
    EXPECT_EQ(TerrainGrid_GetFogFaction(), 3);
    Update();
    EXPECT_EQ(TerrainGrid_GetFogState(30, 30), 1) << "faction 1's units no longer see for the fog";
}

TEST_F(FogTest, RevealAllOnAndOff) {
    TerrainGrid_RevealAll(true);
    EXPECT_TRUE(TerrainGrid_IsRevealedAll());
    EXPECT_EQ(TerrainGrid_GetFogState(40, 3), 2);
    EXPECT_TRUE(TerrainGrid_IsTileVisible(-5, 3)) << "reveal-all answers before the map bounds";
    Update();
    TerrainGrid_RevealAll(false);
    EXPECT_FALSE(TerrainGrid_IsRevealedAll());
    for (int x = 0; x < N; x += 7)
        for (int y = 0; y < N; y += 5) ASSERT_EQ(TerrainGrid_GetFogState(x, y), 2) << "still lit until the next update";
    AddUnit(1, 24.0f, 24.0f, 2.0f);
    Update();
    EXPECT_EQ(TerrainGrid_GetFogState(0, 0), 2);
    for (int x = 0; x < N; x++) {
        for (int y = 0; y < N; y++) {
            if (x > 3 || y > 3) {
                ASSERT_EQ(TerrainGrid_GetFogState(x, y), 1) << x << "," << y << " stays explored";
            }
        }
    }
    EXPECT_EQ(TerrainGrid_GetFogState(N, 0), 0);
}

TEST_F(FogTest, MapSizeBoundsTheFog) {
    // A 32-tile match: sight stops at the map edge.
    Config_SetMapSizeTiles(32);
    AddUnit(1, 31.5f * T, 5.5f * T, 3.0f);
    Update();
    EXPECT_EQ(TerrainGrid_GetFogState(31, 5), 2);
    EXPECT_EQ(TerrainGrid_GetFogState(32, 5), 0) << "outside this map";
    TerrainGrid_RevealAll(true);
    Update();
    TerrainGrid_RevealAll(false);
    EXPECT_EQ(TerrainGrid_GetFogState(20, 20), 2);

    // The next match is larger: nothing beyond the small map was touched.
    Config_SetMapSizeTiles(64);
    EXPECT_EQ(TerrainGrid_GetFogState(32, 5), 0);
    EXPECT_EQ(TerrainGrid_GetFogState(40, 40), 0);
    unitCount = 0;
    AddUnit(1, 60.5f * T, 60.5f * T, 2.0f);
    Update();
    EXPECT_EQ(TerrainGrid_GetFogState(62, 60), 2);
    EXPECT_EQ(TerrainGrid_GetFogState(20, 20), 1);
}

TEST_F(FogTest, GroundMapCoversTheStartUpMapOnly) {
    TerrainGrid_Close();
    Config_SetMapSizeTiles(32);
    TerrainGrid_Init();
    Config_SetMapSizeTiles(64);
    int beyond = 0, inside = 0;
    for (int x = 0; x < 64; x++)
        for (int y = 0; y < 64; y++) {
            if (TerrainGrid_GetTileKind(x, y) == 0) continue;
            if (x < 32 && y < 32) inside++;
            else beyond++;
        }
    EXPECT_GT(inside, 32 * 32 / 3);
    EXPECT_EQ(beyond, 0) << "a larger map later shows plain plates beyond the start-up square";
}

TEST_F(FogTest, UninitialisedAnswersVisible) {
    AddUnit(1, 24.0f, 24.0f, 2.0f);
    Update();
    TerrainGrid_Close();
    EXPECT_EQ(TerrainGrid_GetFogState(30, 30), 2);
    EXPECT_EQ(TerrainGrid_GetFogState(-3, 100), 2);
    EXPECT_TRUE(TerrainGrid_IsTileVisible(30, 30));
    EXPECT_TRUE(TerrainGrid_IsTileExplored(30, 30));
    EXPECT_TRUE(TerrainGrid_IsPosVisible(9999.0f, 9999.0f));
    TerrainGrid_UpdateFog(units, unitCount, buildings, buildingCount);  // ignored
    TerrainGrid_UpdateFog(nullptr, 5, nullptr, 5);
    TerrainGrid_Init();
    EXPECT_EQ(TerrainGrid_GetFogState(0, 0), 0) << "a fresh start-up forgets everything";
    TerrainGrid_UpdateFog(nullptr, 5, nullptr, 5);
    EXPECT_EQ(TerrainGrid_GetFogState(0, 0), 0);
}

// ---------------------------------------------------------------- drawing

// Headless frames of the ground and the fog under a camera, read back.
class TerrainDrawTest : public ::testing::Test {
protected:
    static constexpr int W = 320;
    static constexpr int H = 240;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        Config_SetMapSizeTiles(N);
        InitWindow(W, H, "terrain");
        ASSERT_TRUE(IsWindowReady());
        TerrainGrid_Close();
        TerrainGrid_Init();  // after the window: the tiles are uploaded
        TerrainGrid_RevealAll(false);
        TerrainGrid_SetFogFaction(1);
        for (int k = 0; k < TERRAIN_TILE_KINDS; k++) TerrainGrid_PaintTile(k, tiles[k]);
        frame.assign(static_cast<size_t>(W) * H * 4, 0);
    }
    void TearDown() override {
        TerrainGrid_RevealAll(false);
        TerrainGrid_Close();
        CloseWindow();
        Config_SetMapSizeTiles(N);
    }

    // One unit of faction 1 with the given sight at the centre of a tile.
    void SeeFrom(int tx, int ty, float sight) {
        Unit u{};
        u.active = 1;
        u.faction = 1;
        u.pos = {(tx + 0.5f) * T, (ty + 0.5f) * T};
        u.sightTiles = sight;
        TerrainGrid_UpdateFog(&u, 1, nullptr, 0);
    }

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

    Color At(int x, int y) const {
        const unsigned char *p = &frame[(static_cast<size_t>(y) * W + x) * 4];
        return Color{p[0], p[1], p[2], 255};
    }
    // The painted texel of world point (wx, wy) (whole pixels).
    Color Texel(int wx, int wy) const {
        int kind = TerrainGrid_GetTileKind(wx / TILE_SIZE, wy / TILE_SIZE);
        return tiles[kind][(wy % TILE_SIZE) * 48 + (wx % TILE_SIZE)];
    }
    // `top` blended over `under` (opaque result).
    static Color Over(Color top, Color under) {
        auto mix = [&](int a, int b) { return static_cast<unsigned char>((a * top.a + b * (255 - top.a) + 127) / 255); };
        return Color{mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), 255};
    }
    static ::testing::AssertionResult Near(Color got, Color want) {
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
    ASSERT_EQ(TerrainGrid_GetFogState(5, 3), 1);
    ASSERT_EQ(TerrainGrid_GetFogState(1, 1), 2);
    ASSERT_EQ(TerrainGrid_GetFogState(3, 3), 0);
    const Color black = {0, 0, 0, 255};
    const Color dim = {8, 12, 18, 150};
    const Color frameLine = {0, 180, 220, 180};
    const Color bracket = {0, 240, 255, 255};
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
    for (int y = 3 * 48 + 22; y <= 3 * 48 + 26; y++) scan = scan || Near(At(3 * 48 + 10, y), Color{14, 20, 28, 255});
    EXPECT_TRUE(scan);

    // Reveal-all: every tile shows its ground and no fog is drawn.
    TerrainGrid_RevealAll(true);
    Render(Camera2D{{0, 0}, {0, 0}, 0.0f, 1.0f});
    EXPECT_TRUE(Near(At(3 * 48 + 10, 3 * 48 + 10), Over(Texel(154, 154), black)));
    EXPECT_TRUE(Near(At(5 * 48 + 10, 3 * 48 + 10), Over(Texel(250, 154), black)));
    EXPECT_TRUE(Near(At(1, 110), Over(frameLine, Over(Texel(1, 110), black))));
}

TEST_F(TerrainDrawTest, CameraViewAndFarCorner) {
    TerrainGrid_RevealAll(true);
    // Zoom 2 onto tile (10, 10): every texel covers 2 x 2 pixels, and the
    // tile range reaches the bottom-right pixel of the screen.
    Render(Camera2D{{0, 0}, {480, 480}, 0.0f, 2.0f});
    for (auto [sx, sy] : {std::pair{1, 1}, {21, 21}, {95, 40}, {W - 1, H - 1}, {W - 2, 7}}) {
        int wx = 480 + sx / 2, wy = 480 + sy / 2;
        EXPECT_TRUE(Near(At(sx, sy), Over(Texel(wx, wy), Color{0, 0, 0, 255}))) << sx << "," << sy;
    }

    // The south-east corner of the 48-tile map (2304, 2304) at the screen centre.
    const int m = N * TILE_SIZE;
    Render(Camera2D{{W / 2.0f, H / 2.0f}, {static_cast<float>(m), static_cast<float>(m)}, 0.0f, 1.0f});
    EXPECT_TRUE(Near(At(W / 2 - 20, H / 2 - 1), Color{0, 240, 255, 255})) << "bracket along the bottom edge";
    EXPECT_TRUE(Near(At(W / 2 - 1, H / 2 - 20), Color{0, 240, 255, 255})) << "bracket up the right edge";
    EXPECT_TRUE(Near(At(W / 2 - 60, H / 2 - 2), Over(Color{0, 180, 220, 180}, Over(Texel(m - 60, m - 2), {0, 0, 0, 255}))))
        << "plain frame past the bracket";
    EXPECT_TRUE(Near(At(W / 2 + 10, H / 2 + 10), Color{0, 0, 0, 255})) << "nothing beyond the map";
    EXPECT_TRUE(Near(At(W / 2 - 10, H / 2 + 10), Color{0, 0, 0, 255})) << "nothing below the map";
}

TEST_F(TerrainDrawTest, FrameFollowsTheMapSize) {
    Config_SetMapSizeTiles(32);
    TerrainGrid_RevealAll(true);
    const int m = 32 * TILE_SIZE;
    Render(Camera2D{{W / 2.0f, H / 2.0f}, {static_cast<float>(m), static_cast<float>(m)}, 0.0f, 1.0f});
    EXPECT_TRUE(Near(At(W / 2 - 20, H / 2 - 1), Color{0, 240, 255, 255})) << "bracket at the 32-tile corner";
    EXPECT_TRUE(Near(At(W / 2 - 10, H / 2 - 10), Over(Texel(m - 10, m - 10), Color{0, 0, 0, 255})));
    EXPECT_TRUE(Near(At(W / 2 + 10, H / 2 - 10), Color{0, 0, 0, 255})) << "no ground beyond a small map";
}

TEST_F(TerrainDrawTest, NothingWhenClosed) {
    TerrainGrid_Close();
    Render(Camera2D{{0, 0}, {0, 0}, 0.0f, 1.0f});
    for (auto [x, y] : {std::pair{1, 1}, {20, 1}, {100, 100}, {W - 1, H - 1}})
        EXPECT_TRUE(Near(At(x, y), Color{0, 0, 0, 255})) << x << "," << y;
}

}  // namespace
