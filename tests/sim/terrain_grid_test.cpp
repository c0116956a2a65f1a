// Terrain grid: the ground map and the fog of war (sight circles, explored
// memory, reveal-all).
#include "sim/terrain_grid.h"

#include "core/config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

constexpr int N = 48;  // default map edge
// Tile edge in world units; positions such as 20 * T + 24 are the centre of a tile, as the unit at
// (24, 24) sitting at (0.5, 0.5) tiles shows.
constexpr float T = static_cast<float>(TILE_SIZE);

// A fresh fog: Close then Init is the only way to forget explored tiles.
class FogTest : public ::testing::Test {
protected:
    // The map size is set before Init because Init paints ground only for the map square
    // configured at that moment. RevealAll is cleared because that flag survives Close and Init.
    void SetUp() override {
        Config_SetMapSizeTiles(N);
        TerrainGrid_Close();
        TerrainGrid_Init();
        TerrainGrid_RevealAll(false);
        TerrainGrid_SetFogFaction(1);
    }
    // Fog, reveal-all and map size are process-wide, and some tests change the size to 32 or 64,
    // so both are put back for the next test.
    void TearDown() override {
        TerrainGrid_RevealAll(false);
        Config_SetMapSizeTiles(N);
    }

    // Appends to the fixture's eight-unit pool; tests that reuse slots reset unitCount to 0 first,
    // and the Unit{} assignment wipes what the slot held.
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
        // An out-of-range type such as 99 is not looked up in G_BUILDING_CFG and keeps a zero
        // footprint unless the caller sets one.
        if (type >= 0 && type < BUILDING_TYPE_COUNT) {
            b.widthTiles = G_BUILDING_CFG[type].widthTiles;
            b.heightTiles = G_BUILDING_CFG[type].heightTiles;
        }
        return b;
    }
    // Every call hands over the whole pools, so inactive or foreign entries must be filtered by
    // the fog itself.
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
    // Expected percentage of each kind; they sum to 100 and each must be met within 3 points over
    // the 2304 tiles of a 48-tile map.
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
    // Index i maps to x = i / N, y = i % N, so i = 50 is tile (1, 2).
    for (int i = 0; i < N * N; i++) before[i] = TerrainGrid_GetTileKind(i / N, i % N);
    TerrainGrid_Close();
    TerrainGrid_Init();
    for (int i = 0; i < N * N; i++) ASSERT_EQ(TerrainGrid_GetTileKind(i / N, i % N), before[i]) << i;
}

// ---------------------------------------------------------------- fog

TEST_F(FogTest, SightCircleEdges) {
    // Visible tiles are those whose squared tile distance is at most 36: (6, 0) gives 36, (7, 0)
    // gives 49. State 2 means visible, 0 never seen.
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
    // Truncation toward zero sends -10 / 48 to column 0, while -50 / 48 truncates to -1, outside
    // the map.
    EXPECT_TRUE(TerrainGrid_IsPosVisible(-10.0f, 24.0f)) << "x in (-48, 0) truncates to column 0";
    EXPECT_FALSE(TerrainGrid_IsPosVisible(-50.0f, 24.0f));
    // 6 * 48 + 47 = 335 still falls in column 6, inside the circle; 336 is the first pixel of
    // column 7.
    EXPECT_TRUE(TerrainGrid_IsPosVisible(6 * T + 47.0f, 1.0f));
    EXPECT_FALSE(TerrainGrid_IsPosVisible(7 * T, 1.0f));
    EXPECT_FALSE(TerrainGrid_IsTileVisible(N, 0));
    EXPECT_FALSE(TerrainGrid_IsTileExplored(-1, 0));
}

TEST_F(FogTest, WhoSees) {
    // A sight of 0 falls back to 6 tiles: (26, 20) is 6 columns away and lit, (27, 20) is 7 and
    // dark.
    Unit &blind = AddUnit(1, 20 * T + 24, 20 * T + 24, 0.0f);  // no sight set: 6 tiles
    (void)blind;
    AddUnit(2, 40 * T + 24, 5 * T + 24, 8.0f);                  // another faction
    Unit &gone = AddUnit(1, 5 * T + 24, 40 * T + 24, 8.0f);
    gone.active = 0;
    // Column 41 is visible and 42 is not, so the reach is measured from the footprint's middle
    // (31.5, 31.5); from the corner tile 30, column 41 would already be 11 away.
    Building &site = AddBuilding(BUILDING_SUPERCOMPUTE_HQ, 1, 30, 30);  // sight 10 from (31.5, 31.5)
    // Five percent progress is enough: a site's sight does not wait for completion.
    site.underConstruction = 1;
    site.buildProgress = 0.05f;
    Building &dark = AddBuilding(BUILDING_LASER_TURRET, 1, 2, 2);  // sight 7
    dark.offline = 1;
    // The footprint is set by hand so that only the invalid type, not a zero size, keeps tile (10,
    // 40) dark.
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

// Every player faction's fog shows its own sight and nobody else's: a LAN
// seat playing green or yellow sees as blue and red do.
TEST_F(FogTest, EachOfTheFourFactionsSeesOnlyItsOwn) {
    // Indexed by faction, so row 0 is never used; each spot lies far beyond the 4-tile sight of
    // the others.
    const int spots[5][2] = {{0, 0}, {5, 5}, {40, 40}, {40, 5}, {5, 40}};
    for (int f = 1; f <= 4; f++) AddUnit(f, spots[f][0] * T + 24, spots[f][1] * T + 24, 4.0f);
    AddBuilding(BUILDING_LASER_TURRET, 3, 20, 30);  // green's turret, sight 7
    for (int fog = 1; fog <= 4; fog++) {
        SCOPED_TRACE(fog);
        // Re-running SetUp starts each pass from an unexplored fog; the unit and building pools
        // are fixture fields and stay as they are.
        SetUp();
        TerrainGrid_SetFogFaction(fog);
        Update();
        for (int f = 1; f <= 4; f++)
            EXPECT_EQ(TerrainGrid_IsTileVisible(spots[f][0], spots[f][1]), f == fog) << "unit of faction " << f;
        // (20, 36) is 6 tiles below the turret at (20, 30), inside its 7-tile sight, so only
        // green's fog lights it.
        EXPECT_EQ(TerrainGrid_IsTileVisible(20, 36), fog == 3) << "green's turret";
    }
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
    // -3e9 lies outside the int range, so a plain cast to a tile index would be undefined.
    const float points[][2] = {{nan, 0.0f}, {0.0f, nan}, {inf, 0.0f}, {-inf, 24.0f}, {1e30f, 1e30f}, {-3e9f, 24.0f}};
    for (const auto &p : points) EXPECT_FALSE(TerrainGrid_IsPosVisible(p[0], p[1])) << p[0] << "," << p[1];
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
    // An update while reveal-all is on marks every map tile explored, which is why every far tile
    // below reads 1 rather than 0.
    Update();
    TerrainGrid_RevealAll(false);
    EXPECT_FALSE(TerrainGrid_IsRevealedAll());
    for (int x = 0; x < N; x += 7)
        for (int y = 0; y < N; y += 5) ASSERT_EQ(TerrainGrid_GetFogState(x, y), 2) << "still lit until the next update";
    // Sight 2 from tile (0, 0) reaches at most column or row 2, so every tile outside the 4 by 4
    // corner must drop to explored.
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
    // 31.5 * T is the centre of column 31, the last column of a 32-tile map.
    AddUnit(1, 31.5f * T, 5.5f * T, 3.0f);
    Update();
    EXPECT_EQ(TerrainGrid_GetFogState(31, 5), 2);
    EXPECT_EQ(TerrainGrid_GetFogState(32, 5), 0) << "outside this map";
    // Reveal-all then one update marks the whole 32-tile square explored, and the tiles stay lit
    // until a later update.
    TerrainGrid_RevealAll(true);
    Update();
    TerrainGrid_RevealAll(false);
    EXPECT_EQ(TerrainGrid_GetFogState(20, 20), 2);

    // The next match is larger: nothing beyond the small map was touched.
    Config_SetMapSizeTiles(64);
    // Tiles beyond the old 32-tile square were never marked, even by the reveal-all update.
    EXPECT_EQ(TerrainGrid_GetFogState(32, 5), 0);
    EXPECT_EQ(TerrainGrid_GetFogState(40, 40), 0);
    unitCount = 0;
    // Centre of tile (60, 60); with sight 2, (62, 60) is exactly 2 columns away.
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
    // Kind 0 takes about 55 percent, so well over a third of the 1024 inside tiles, more than 341,
    // should be non-zero.
    EXPECT_GT(inside, 32 * 32 / 3);
    EXPECT_EQ(beyond, 0) << "a larger map later shows plain plates beyond the start-up square";
}

TEST_F(FogTest, UninitialisedAnswersVisible) {
    AddUnit(1, 24.0f, 24.0f, 2.0f);
    Update();
    TerrainGrid_Close();
    // After Close every query answers visible and explored, even for coordinates off any map.
    EXPECT_EQ(TerrainGrid_GetFogState(30, 30), 2);
    EXPECT_EQ(TerrainGrid_GetFogState(-3, 100), 2);
    EXPECT_TRUE(TerrainGrid_IsTileVisible(30, 30));
    EXPECT_TRUE(TerrainGrid_IsTileExplored(30, 30));
    EXPECT_TRUE(TerrainGrid_IsPosVisible(9999.0f, 9999.0f));
    TerrainGrid_UpdateFog(units, unitCount, buildings, buildingCount);  // ignored
    // Null pools with positive counts are ignored while closed.
    TerrainGrid_UpdateFog(nullptr, 5, nullptr, 5);
    TerrainGrid_Init();
    EXPECT_EQ(TerrainGrid_GetFogState(0, 0), 0) << "a fresh start-up forgets everything";
    // Even after Init, null pools with a count of 5 reveal nothing.
    TerrainGrid_UpdateFog(nullptr, 5, nullptr, 5);
    EXPECT_EQ(TerrainGrid_GetFogState(0, 0), 0);
}

}  // namespace
