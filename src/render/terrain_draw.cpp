// The terrain's look: six ground tiles painted with the software canvas at
// start-up, drawn where the local player has explored, under the map frame,
// and the fog laid over the world last.
//
// Ground tiles and fog squares never overlap one another, so the order they
// go in changes no pixel. Everything opaque goes first, unblended (tiles
// whose every texel is opaque, the dark squares over unexplored ground with
// their scan lines), then what must blend (tiles with translucent traces,
// the dimming over explored ground): a software rasteriser then reads the
// picture below only where it shows through.
#include "render/terrain_draw.h"

#include "core/geometry.h"
#include "platform/platform_sys.h"
#include "render/canvas.h"

static constexpr int TILE_PX = TERRAIN_TILE_PIXELS;

static Texture2D s_tileTextures[TERRAIN_TILE_KINDS];
static bool s_tileOpaque[TERRAIN_TILE_KINDS];  // every texel of the painted tile at alpha 255
static bool s_ready = false;

static constexpr Color Rgba(unsigned char r, unsigned char g, unsigned char b, unsigned char a = 255) {
    return Color{r, g, b, a};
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

// ---------------------------------------------------------------- lifecycle

void TerrainDraw_Init(void) {
    if (s_ready) return;
    // Painted once at start-up; a static buffer spares the allocation.
    static Color pixels[TILE_PX * TILE_PX];
    for (int kind = 0; kind < TERRAIN_TILE_KINDS; kind++) {
        TerrainGrid_PaintTile(kind, pixels);
        s_tileTextures[kind] = TCanvas_UploadTexture(pixels);
        bool opaque = true;
        for (const Color &c : pixels) opaque = opaque && c.a == 255;
        s_tileOpaque[kind] = opaque;
    }
    s_ready = true;
}

void TerrainDraw_Close(void) {
    for (Texture2D &tex : s_tileTextures) {
        if (tex.id != 0) UnloadTexture(tex);
        tex = Texture2D{};
    }
    s_ready = false;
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

// ---------------------------------------------------------------- drawing

void TerrainGrid_Draw(Camera2D camera, int screenWidth, int screenHeight) {
    if (!TerrainGrid_IsReady()) return;
    const int n = MapSizeTiles();
    int x0, y0, x1, y1;
    VisibleTileRange(camera, screenWidth, screenHeight, n, &x0, &y0, &x1, &y1);
    // Opaque tiles unblended first, then the ones with translucent traces.
    for (int pass = 0; pass < 2; pass++) {
        const bool opaquePass = pass == 0;
        if (opaquePass) Platform_BeginOpaque();
        for (int y = y0; y <= y1; y++) {
            for (int x = x0; x <= x1; x++) {
                if (TerrainGrid_GetFogState(x, y) == FOG_UNEXPLORED) continue;
                const int kind = TerrainGrid_GetTileKind(x, y);
                if (s_tileOpaque[kind] != opaquePass) continue;
                const Texture2D &tex = s_tileTextures[kind];
                if (tex.id == 0) continue;
                DrawTextureV(tex, Vector2{static_cast<float>(x * TILE_SIZE), static_cast<float>(y * TILE_SIZE)},
                             WHITE);
            }
        }
        if (opaquePass) Platform_EndOpaque();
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
    if (!TerrainGrid_IsReady() || TerrainGrid_IsRevealedAll()) return;
    const int n = MapSizeTiles();
    int x0, y0, x1, y1;
    VisibleTileRange(camera, screenWidth, screenHeight, n, &x0, &y0, &x1, &y1);
    // The opaque squares of unexplored tiles (each with its scan line, which
    // stays inside it) unblended first, then the dimming of explored ones.
    Platform_BeginOpaque();
    for (int y = y0; y <= y1; y++) {
        for (int x = x0; x <= x1; x++) {
            if (TerrainGrid_GetFogState(x, y) != FOG_UNEXPLORED) continue;
            const int px = x * TILE_SIZE;
            const int py = y * TILE_SIZE;
            DrawRectangle(px, py, TILE_SIZE, TILE_SIZE, Rgba(10, 14, 20));
            DrawLine(px, py + TILE_SIZE / 2, px + TILE_SIZE, py + TILE_SIZE / 2, Rgba(14, 20, 28));
        }
    }
    Platform_EndOpaque();
    for (int y = y0; y <= y1; y++) {
        for (int x = x0; x <= x1; x++) {
            if (TerrainGrid_GetFogState(x, y) != FOG_EXPLORED) continue;
            DrawRectangle(x * TILE_SIZE, y * TILE_SIZE, TILE_SIZE, TILE_SIZE, Rgba(8, 12, 18, 150));
        }
    }
}
