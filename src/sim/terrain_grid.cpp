// The terrain grid owns the ground map and the local faction's fog of war
// (their drawing, and the painted ground tiles, live in render/terrain_draw). The ground map has no seed: every run and every
// match shows the same ground. The fog's explored memory outlives matches;
// only Init (program start) clears it.
#include "sim/terrain_grid.h"

#include <cmath>
#include <cstdint>

#include "core/geometry.h"
#include "core/sim_state.h"

static constexpr int GRID = TERRAIN_GRID_SIZE;

// Tile (x, y) lives at index x * 64 + y in both tables.
static uint8_t s_tileMap[GRID * GRID];
static int32_t s_fogState[GRID * GRID];
static int32_t s_fogFaction = 1;
static bool s_revealAllFog = false;
static bool s_terrainInitialized = false;

// The part of the world held here, for the replay's keyframes.
[[maybe_unused]] static const bool s_stateRegistered =
    SimState_Register(s_fogState, sizeof s_fogState) &&
    SimState_Register(&s_fogFaction, sizeof s_fogFaction);

// ---------------------------------------------------------------- helpers

static_assert(GRID == GEO_MAX_MAP_TILES, "the tables hold the largest map");

static int Index(int x, int y) { return x * GRID + y; }

// The ground kind of a tile, from a fixed integer hash of its coordinates;
// the thresholds give the kinds shares of 55, 20, 10, 8, 4 and 3 percent.
static uint8_t GroundKind(int x, int y) {
    uint32_t t = static_cast<uint32_t>(y) * 668265263u + static_cast<uint32_t>(x) * 374761393u;
    uint32_t u = (t ^ (t >> 13)) * 1274126177u;
    uint32_t v = (u ^ (u >> 16)) % 100u;
    if (v <= 54) return 0;
    if (v <= 74) return 1;
    if (v <= 84) return 2;
    if (v <= 92) return 3;
    if (v <= 96) return 4;
    return 5;
}

// A tile bound in [0, n - 1], clamped while still a float: a huge sight
// radius gives bounds far outside int, and casting those is undefined.
static int TileBound(float v, int n) {
    if (!(v > 0.0f)) return 0;
    if (v >= static_cast<float>(n - 1)) return n - 1;
    return static_cast<int>(v);
}

// Every tile whose centre lies within r tiles of (cx, cy), in tile units,
// becomes visible. Defined for any radius: an infinite one reveals the whole
// map, a negative or NaN one nothing (callers pass 6 for those).
static void RevealCircle(float cx, float cy, float r, int n) {
    // A circle that cannot touch the map (or a position that is not a
    // number) reveals nothing.
    const float limit = static_cast<float>(n) + 1.0f;
    if (!(cx + r >= -1.0f && cx - r <= limit && cy + r >= -1.0f && cy - r <= limit)) return;
    const int x0 = TileBound(std::floor(cx - r), n);
    const int x1 = TileBound(std::ceil(cx + r), n);
    const int y0 = TileBound(std::floor(cy - r), n);
    const int y1 = TileBound(std::ceil(cy + r), n);
    const float r2 = r * r;
    for (int x = x0; x <= x1; x++) {
        for (int y = y0; y <= y1; y++) {
            float dx = static_cast<float>(x) + 0.5f - cx;
            float dy = static_cast<float>(y) + 0.5f - cy;
            if (dx * dx + dy * dy <= r2) s_fogState[Index(x, y)] = FOG_VISIBLE;
        }
    }
}

int TerrainGrid_GetTileKind(int tileX, int tileY) {
    if (tileX < 0 || tileY < 0 || tileX >= GRID || tileY >= GRID) return 0;
    return s_tileMap[Index(tileX, tileY)];
}

// ---------------------------------------------------------------- lifecycle

void TerrainGrid_Init(void) {
    if (s_terrainInitialized) return;
    // Only the square of the map size at start-up is generated; a later,
    // larger map shows plain plates beyond it.
    const int n = MapSizeTiles();
    for (int i = 0; i < GRID * GRID; i++) {
        s_tileMap[i] = 0;
        s_fogState[i] = FOG_UNEXPLORED;
    }
    for (int x = 0; x < n; x++) {
        for (int y = 0; y < n; y++) s_tileMap[Index(x, y)] = GroundKind(x, y);
    }
    s_revealAllFog = false;
    s_terrainInitialized = true;
}

void TerrainGrid_Close(void) { s_terrainInitialized = false; }

bool TerrainGrid_IsReady(void) { return s_terrainInitialized; }

// ---------------------------------------------------------------- fog

void TerrainGrid_SetFogFaction(int faction) { s_fogFaction = faction; }

void TerrainGrid_ForgetFog(void) {
    for (int i = 0; i < GRID * GRID; i++) s_fogState[i] = FOG_UNEXPLORED;
}

int TerrainGrid_GetFogFaction(void) { return s_fogFaction; }

void TerrainGrid_UpdateFog(const Unit *units, int unitCount, const Building *buildings, int buildingCount) {
    if (!s_terrainInitialized) return;
    const int n = MapSizeTiles();
    if (s_revealAllFog) {
        for (int x = 0; x < n; x++) {
            for (int y = 0; y < n; y++) s_fogState[Index(x, y)] = FOG_VISIBLE;
        }
        return;
    }
    for (int i = 0; i < GRID * GRID; i++) {
        if (s_fogState[i] == FOG_VISIBLE) s_fogState[i] = FOG_EXPLORED;
    }
    const float tile = static_cast<float>(TILE_SIZE);
    for (int i = 0; units && i < unitCount; i++) {
        const Unit &u = units[i];
        if (!u.active || u.faction != s_fogFaction) continue;
        float r = u.sightTiles > 0.0f ? u.sightTiles : 6.0f;
        RevealCircle(u.pos.x / tile, u.pos.y / tile, r, n);
    }
    // Sites under construction and offline buildings keep their sight.
    for (int i = 0; buildings && i < buildingCount; i++) {
        const Building &b = buildings[i];
        if (!b.active || b.faction != s_fogFaction || !IsValidBuildingType(b.type)) continue;
        float r = G_BUILDING_CFG[b.type].sightTiles;
        if (r <= 0.0f) r = 6.0f;
        RevealCircle(static_cast<float>(b.tileX) + static_cast<float>(b.widthTiles) * 0.5f,
                     static_cast<float>(b.tileY) + static_cast<float>(b.heightTiles) * 0.5f, r, n);
    }
}

int TerrainGrid_GetFogState(int tileX, int tileY) {
    if (!s_terrainInitialized || s_revealAllFog) return FOG_VISIBLE;
    const int n = MapSizeTiles();
    if (tileX < 0 || tileY < 0 || tileX >= n || tileY >= n) return FOG_UNEXPLORED;
    return s_fogState[Index(tileX, tileY)];
}

bool TerrainGrid_IsTileVisible(int tileX, int tileY) { return TerrainGrid_GetFogState(tileX, tileY) == FOG_VISIBLE; }

bool TerrainGrid_IsTileExplored(int tileX, int tileY) {
    return TerrainGrid_GetFogState(tileX, tileY) != FOG_UNEXPLORED;
}

bool TerrainGrid_IsPosVisible(float worldX, float worldY) {
    // Truncation toward zero: a point just left of or above the map edge
    // still reads column or row 0.
    // Points far off the map (or not numbers) are never visible; checking
    // first keeps the tile cast defined.
    const float tile = static_cast<float>(TILE_SIZE);
    const float far = 65536.0f * tile;
    if (!(worldX > -far && worldX < far && worldY > -far && worldY < far)) return !s_terrainInitialized || s_revealAllFog;
    return TerrainGrid_GetFogState(static_cast<int>(worldX / tile), static_cast<int>(worldY / tile)) == FOG_VISIBLE;
}

void TerrainGrid_RevealAll(bool reveal) { s_revealAllFog = reveal; }

bool TerrainGrid_IsRevealedAll(void) { return s_revealAllFog; }

