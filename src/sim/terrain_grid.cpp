// The terrain grid owns the ground map, the six ground tile textures and the
// local faction's fog of war. The ground map has no seed: every run and every
// match shows the same ground. The fog's explored memory outlives matches;
// only Init (program start) clears it.
#include "sim/terrain_grid.h"

#include <cmath>
#include <cstdint>

#include "render/canvas.h"
#include "core/config.h"

static constexpr int GRID = TERRAIN_GRID_SIZE;
static constexpr int TILE_PX = TERRAIN_TILE_PIXELS;

// Tile (x, y) lives at index x * 64 + y in both tables.
static uint8_t g_tileMap[GRID * GRID];
static int32_t g_fogState[GRID * GRID];
static Texture2D g_tileTextures[TERRAIN_TILE_KINDS];
static int32_t s_fogFaction = 1;
static bool g_revealAllFog = false;
static bool g_terrainInitialized = false;

// ---------------------------------------------------------------- helpers

static int MapSize(void) {
    int n = Config_GetMapSizeTiles();
    if (n > GRID) n = GRID;
    if (n < 1) n = 1;
    return n;
}

static int Index(int x, int y) { return x * GRID + y; }

static constexpr Color Rgba(unsigned char r, unsigned char g, unsigned char b, unsigned char a = 255) {
    return Color{r, g, b, a};
}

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
            if (dx * dx + dy * dy <= r2) g_fogState[Index(x, y)] = FOG_VISIBLE;
        }
    }
}

// Tiles under the camera's view plus a one-tile margin, clamped to the map.
static void VisibleTileRange(Camera2D camera, int screenWidth, int screenHeight, int n, int *x0, int *y0, int *x1,
                             int *y1) {
    Vector2 a = GetScreenToWorld2D(Vector2{0.0f, 0.0f}, camera);
    Vector2 b = GetScreenToWorld2D(Vector2{static_cast<float>(screenWidth), static_cast<float>(screenHeight)}, camera);
    *x0 = static_cast<int>(a.x / TILE_SIZE) - 1;
    *y0 = static_cast<int>(a.y / TILE_SIZE) - 1;
    *x1 = static_cast<int>(b.x / TILE_SIZE) + 1;
    *y1 = static_cast<int>(b.y / TILE_SIZE) + 1;
    if (*x0 < 0) *x0 = 0;
    if (*y0 < 0) *y0 = 0;
    if (*x1 > n - 1) *x1 = n - 1;
    if (*y1 > n - 1) *y1 = n - 1;
}

// ---------------------------------------------------------------- tiles

void TerrainGrid_PaintTile(int kind, Color *pixels) {
    if (!pixels || kind < 0 || kind >= TERRAIN_TILE_KINDS) return;
    Canvas tile{TILE_PX, TILE_PX, pixels};
    Canvas_FillRect(&tile, 0, 0, TILE_PX, TILE_PX, Rgba(16, 22, 30));
    TCanvas_DrawRectLines(&tile, 0, 0, TILE_PX, TILE_PX, Rgba(28, 42, 58));

    const Color trace = Rgba(0, 160, 210, 140);
    const Color node = Rgba(0, 230, 255, 230);
    switch (kind) {
    case 0: {  // plate
        TCanvas_DrawRectLines(&tile, 1, 1, 46, 46, Rgba(22, 30, 42));
        for (int a = 0; a <= 10; a++) {
            for (int b = 0; b <= 10; b++) Canvas_SetPixel(&tile, 3 + 4 * a, 3 + 4 * b, Rgba(19, 26, 36));
        }
        const int rivets[4][2] = {{4, 4}, {43, 4}, {4, 43}, {43, 43}};
        for (const auto &rv : rivets) {
            const Color head = Rgba(48, 66, 88);
            Canvas_SetPixel(&tile, rv[0], rv[1], head);
            Canvas_SetPixel(&tile, rv[0] + 1, rv[1], head);
            Canvas_SetPixel(&tile, rv[0], rv[1] + 1, head);
            Canvas_SetPixel(&tile, rv[0] + 1, rv[1] + 1, Rgba(10, 14, 20));
        }
        break;
    }
    case 1:  // circuit
        TCanvas_DrawLine(&tile, 14, 0, 14, 47, trace);
        TCanvas_DrawLine(&tile, 34, 0, 34, 47, trace);
        TCanvas_DrawLine(&tile, 0, 24, 47, 24, trace);
        TCanvas_DrawLine(&tile, 14, 12, 24, 12, trace);
        TCanvas_DrawLine(&tile, 24, 12, 24, 24, trace);
        TCanvas_DrawLine(&tile, 24, 24, 34, 36, trace);
        Canvas_SetPixel(&tile, 14, 12, node);
        Canvas_SetPixel(&tile, 14, 24, node);
        Canvas_SetPixel(&tile, 34, 24, node);
        Canvas_SetPixel(&tile, 24, 12, node);
        Canvas_SetPixel(&tile, 34, 36, node);
        break;
    case 2:  // diagonal traces
        TCanvas_DrawLine(&tile, 0, 16, 31, 47, trace);
        TCanvas_DrawLine(&tile, 0, 22, 25, 47, trace);
        TCanvas_DrawLine(&tile, 28, 0, 47, 19, trace);
        TCanvas_DrawLine(&tile, 34, 0, 47, 13, trace);
        Canvas_SetPixel(&tile, 16, 32, node);
        Canvas_SetPixel(&tile, 40, 6, node);
        break;
    case 3: {  // vent
        Canvas_FillRect(&tile, 8, 8, 32, 32, Rgba(10, 14, 20));
        TCanvas_DrawRectLines(&tile, 8, 8, 32, 32, Rgba(36, 50, 68));
        const Color slat = Rgba(44, 60, 80);
        for (int l = 12; l <= 36; l += 6) {
            TCanvas_DrawLine(&tile, 8, l, l, 8, slat);
            TCanvas_DrawLine(&tile, l, 40, 40, l, slat);
        }
        break;
    }
    case 4:  // conduit
        Canvas_FillRect(&tile, 0, 18, TILE_PX, 13, Rgba(12, 16, 22));
        TCanvas_DrawLine(&tile, 0, 18, 47, 18, Rgba(28, 42, 58));
        TCanvas_DrawLine(&tile, 0, 29, 47, 29, Rgba(28, 42, 58));
        TCanvas_DrawLine(&tile, 0, 21, 47, 21, Rgba(20, 70, 120));
        TCanvas_DrawLine(&tile, 0, 27, 47, 27, Rgba(20, 70, 120));
        TCanvas_DrawLine(&tile, 0, 24, 47, 24, Rgba(160, 130, 20));
        Canvas_SetPixel(&tile, 24, 14, Rgba(45, 240, 120));
        Canvas_SetPixel(&tile, 24, 34, Rgba(0, 220, 255));
        break;
    case 5: {  // chip
        Canvas_FillRect(&tile, 14, 14, 20, 20, Rgba(24, 34, 48));
        TCanvas_DrawRectLines(&tile, 14, 14, 20, 20, Rgba(28, 42, 58));
        const Color pin = Rgba(240, 200, 30);
        for (int p = 16; p <= 28; p += 4) {
            Canvas_SetPixel(&tile, p, 12, pin);
            Canvas_SetPixel(&tile, p, 35, pin);
            Canvas_SetPixel(&tile, 12, p, pin);
            Canvas_SetPixel(&tile, 35, p, pin);
        }
        Canvas_FillRect(&tile, 21, 21, 6, 6, Rgba(10, 16, 24));
        const Color core = Rgba(0, 220, 255);
        Canvas_SetPixel(&tile, 23, 23, core);
        Canvas_SetPixel(&tile, 24, 23, core);
        Canvas_SetPixel(&tile, 23, 24, core);
        Canvas_SetPixel(&tile, 24, 24, core);
        break;
    }
    default:
        break;
    }
}

int TerrainGrid_GetTileKind(int tileX, int tileY) {
    if (tileX < 0 || tileY < 0 || tileX >= GRID || tileY >= GRID) return 0;
    return g_tileMap[Index(tileX, tileY)];
}

// ---------------------------------------------------------------- lifecycle

void TerrainGrid_Init(void) {
    if (g_terrainInitialized) return;
    // Painted once at start-up; a static buffer spares the allocation.
    static Color pixels[TILE_PX * TILE_PX];
    for (int kind = 0; kind < TERRAIN_TILE_KINDS; kind++) {
        TerrainGrid_PaintTile(kind, pixels);
        g_tileTextures[kind] = TCanvas_UploadTexture(pixels);
    }
    // Only the square of the map size at start-up is generated; a later,
    // larger map shows plain plates beyond it.
    const int n = MapSize();
    for (int i = 0; i < GRID * GRID; i++) {
        g_tileMap[i] = 0;
        g_fogState[i] = FOG_UNEXPLORED;
    }
    for (int x = 0; x < n; x++) {
        for (int y = 0; y < n; y++) g_tileMap[Index(x, y)] = GroundKind(x, y);
    }
    g_revealAllFog = false;
    g_terrainInitialized = true;
}

void TerrainGrid_Close(void) {
    for (Texture2D &tex : g_tileTextures) {
        if (tex.id != 0) UnloadTexture(tex);
        tex = Texture2D{};
    }
    g_terrainInitialized = false;
}

// ---------------------------------------------------------------- fog

void TerrainGrid_SetFogFaction(int faction) { s_fogFaction = faction; }

int TerrainGrid_GetFogFaction(void) { return s_fogFaction; }

void TerrainGrid_UpdateFog(const Unit *units, int unitCount, const Building *buildings, int buildingCount) {
    if (!g_terrainInitialized) return;
    const int n = MapSize();
    if (g_revealAllFog) {
        for (int x = 0; x < n; x++) {
            for (int y = 0; y < n; y++) g_fogState[Index(x, y)] = FOG_VISIBLE;
        }
        return;
    }
    for (int i = 0; i < GRID * GRID; i++) {
        if (g_fogState[i] == FOG_VISIBLE) g_fogState[i] = FOG_EXPLORED;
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
    if (!g_terrainInitialized || g_revealAllFog) return FOG_VISIBLE;
    const int n = MapSize();
    if (tileX < 0 || tileY < 0 || tileX >= n || tileY >= n) return FOG_UNEXPLORED;
    return g_fogState[Index(tileX, tileY)];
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
    if (!(worldX > -far && worldX < far && worldY > -far && worldY < far)) return !g_terrainInitialized || g_revealAllFog;
    return TerrainGrid_GetFogState(static_cast<int>(worldX / tile), static_cast<int>(worldY / tile)) == FOG_VISIBLE;
}

void TerrainGrid_RevealAll(bool reveal) { g_revealAllFog = reveal; }

bool TerrainGrid_IsRevealedAll(void) { return g_revealAllFog; }

// ---------------------------------------------------------------- drawing

void TerrainGrid_Draw(Camera2D camera, int screenWidth, int screenHeight) {
    if (!g_terrainInitialized) return;
    const int n = MapSize();
    int x0, y0, x1, y1;
    VisibleTileRange(camera, screenWidth, screenHeight, n, &x0, &y0, &x1, &y1);
    for (int y = y0; y <= y1; y++) {
        for (int x = x0; x <= x1; x++) {
            if (!g_revealAllFog && g_fogState[Index(x, y)] == FOG_UNEXPLORED) continue;
            const Texture2D &tex = g_tileTextures[g_tileMap[Index(x, y)]];
            if (tex.id == 0) continue;
            DrawTextureV(tex, Vector2{static_cast<float>(x * TILE_SIZE), static_cast<float>(y * TILE_SIZE)}, WHITE);
        }
    }

    const float m = static_cast<float>(n * TILE_SIZE);
    DrawRectangleLinesEx(Rectangle{0.0f, 0.0f, m, m}, 3.0f, Rgba(0, 180, 220, 180));
    const Color bracket = Rgba(0, 240, 255);
    const float len = 40.0f;
    const float thick = 4.0f;
    DrawLineEx(Vector2{0.0f, 0.0f}, Vector2{len, 0.0f}, thick, bracket);
    DrawLineEx(Vector2{0.0f, 0.0f}, Vector2{0.0f, len}, thick, bracket);
    DrawLineEx(Vector2{m, 0.0f}, Vector2{m - len, 0.0f}, thick, bracket);
    DrawLineEx(Vector2{m, 0.0f}, Vector2{m, len}, thick, bracket);
    DrawLineEx(Vector2{0.0f, m}, Vector2{len, m}, thick, bracket);
    DrawLineEx(Vector2{0.0f, m}, Vector2{0.0f, m - len}, thick, bracket);
    DrawLineEx(Vector2{m, m}, Vector2{m - len, m}, thick, bracket);
    DrawLineEx(Vector2{m, m}, Vector2{m, m - len}, thick, bracket);
}

void TerrainGrid_DrawFog(Camera2D camera, int screenWidth, int screenHeight) {
    if (!g_terrainInitialized || g_revealAllFog) return;
    const int n = MapSize();
    int x0, y0, x1, y1;
    VisibleTileRange(camera, screenWidth, screenHeight, n, &x0, &y0, &x1, &y1);
    for (int y = y0; y <= y1; y++) {
        for (int x = x0; x <= x1; x++) {
            const int state = g_fogState[Index(x, y)];
            const int px = x * TILE_SIZE;
            const int py = y * TILE_SIZE;
            if (state == FOG_UNEXPLORED) {
                DrawRectangle(px, py, TILE_SIZE, TILE_SIZE, Rgba(10, 14, 20));
                DrawLine(px, py + TILE_SIZE / 2, px + TILE_SIZE, py + TILE_SIZE / 2, Rgba(14, 20, 28));
            } else if (state == FOG_EXPLORED) {
                DrawRectangle(px, py, TILE_SIZE, TILE_SIZE, Rgba(8, 12, 18, 150));
            }
        }
    }
}
