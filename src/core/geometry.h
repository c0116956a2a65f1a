// Small geometry and colour helpers several modules share: one definition
// each, so the simulation, the AI and the presentation agree to the last bit
// on where a building's centre is or how far apart two points are.
#pragma once

#include <cmath>

#include "core/config.h"
#include "core/data_model.h"

constexpr float GEO_PI = 3.14159265f;
constexpr float GEO_TWO_PI = 6.28318531f;
constexpr float GEO_DEG2RAD = GEO_PI / 180.0f;

// Edge of the table that holds per-tile data (terrain, fog, path grid).
constexpr int GEO_MAX_MAP_TILES = 64;

// `v` kept within [lo, hi]; a NaN comes back as lo, so a broken value can
// never slip past every later comparison.
inline float Clamp(float v, float lo, float hi) {
    if (!(v >= lo)) v = lo;
    if (v > hi) v = hi;
    return v;
}
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

inline float Dist(Vector2 a, Vector2 b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return sqrtf(dx * dx + dy * dy);
}

// The colour with its alpha replaced; alpha kept within 0..255.
inline Color ColorWithAlpha(Color c, int alpha) {
    c.a = (unsigned char)Clamp(alpha, 0, 255);
    return c;
}

// The current map edge in tiles, kept within the 64-tile tables.
inline int MapSizeTiles(void) { return Clamp(Config_GetMapSizeTiles(), 1, GEO_MAX_MAP_TILES); }
// The current map edge in world units.
inline float MapWorldSize(void) { return (float)(Config_GetMapSizeTiles() * TILE_SIZE); }

// The centre of a building's footprint in world units.
inline Vector2 BuildingCentre(const Building *b) {
    return {(b->tileX + b->widthTiles * 0.5f) * TILE_SIZE, (b->tileY + b->heightTiles * 0.5f) * TILE_SIZE};
}

// The point of a building's footprint rectangle nearest to `from`.
inline Vector2 NearestFootprintPoint(const Building *b, Vector2 from) {
    const float x0 = (float)(b->tileX * TILE_SIZE);
    const float y0 = (float)(b->tileY * TILE_SIZE);
    const float x1 = (float)((b->tileX + b->widthTiles) * TILE_SIZE);
    const float y1 = (float)((b->tileY + b->heightTiles) * TILE_SIZE);
    Vector2 p = from;
    if (p.x < x0) p.x = x0;
    if (p.x > x1) p.x = x1;
    if (p.y < y0) p.y = y0;
    if (p.y > y1) p.y = y1;
    return p;
}
