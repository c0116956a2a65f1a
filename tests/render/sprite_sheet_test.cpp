/*
 * Checks the procedural sprite recipes and the texture sheet built from them. The pixel tests
 * paint each recipe into a fresh transparent buffer through SpriteSheet_GetPaintSize and
 * SpriteSheet_Paint. They then compare hand-worked probe pixels against colours resolved from each
 * faction's palette, check that factions change only accent-family pixels, and check that every
 * silhouette is closed by the outline colour. The texture tests need a window, which the fixture
 * opens once per suite with a dummy video driver. Each of those tests calls SpriteSheet_Close
 * first, because the sheet's texture slots are global state shared across the suite, and then
 * drives Init, the getters and Close in a fixed order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_test.h"
#include "render/canvas.h"
#include "render/sprite_sheet.h"

namespace {

// Palette role a probe expects at its pixel. LIT means the probe carries its own literal colour
// instead of a palette entry, and CLEAR means fully transparent.
enum Ref {
    ACCENT, ACCENT_DARK, ACCENT_LIGHT, HULL, HULL_DARK, HULL_LIGHT, OUTLINE,
    METAL, METAL_DARK, GLASS, HAZARD, LIT, CLEAR,
};

// One expected pixel of one painted picture: layer and type pick the recipe, and x and y must lie
// inside that recipe's paint size. Rows whose ref is not LIT leave literal zero-initialised with
// {}.
struct Probe {
    int layer, type, x, y;
    Ref ref;
    Color literal;  // for LIT
};

// Opaque white, used as the literal for highlight probes and for the glints checked on the drawn
// frame.
constexpr Color WHITE_C = {255, 255, 255, 255};

// Maps a role to its colour in one palette, so the same probe table can be checked against every
// faction. For example, ACCENT resolved with Canvas_GetPalette(3) yields that palette's accent,
// and LIT returns the probe's own literal unchanged.
Color Resolve(const FactionPalette &p, Ref ref, Color literal) {
    switch (ref) {
    case ACCENT: return p.accent;
    case ACCENT_DARK: return p.accentDark;
    case ACCENT_LIGHT: return p.accentLight;
    case HULL: return p.hull;
    case HULL_DARK: return p.hullDark;
    case HULL_LIGHT: return p.hullLight;
    case OUTLINE: return p.outline;
    case METAL: return p.metal;
    case METAL_DARK: return p.metalDark;
    case GLASS: return p.glass;
    case HAZARD: return p.hazard;
    case LIT: return literal;
    case CLEAR: return Color{0, 0, 0, 0};
    }
    // Reached only for a value outside the enumerators; it falls back to the literal.
    return literal;
}

// Compares all four channels, alpha included, so transparent black {0,0,0,0} and opaque black
// {0,0,0,255} count as different.
bool Same(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Row-major picture of w by h pixels. at() indexes y*w+x without a range check, so callers must
// keep coordinates inside the size.
struct Picture {
    int w = 0, h = 0;
    std::vector<Color> px;
    // Casting y to size_t before multiplying keeps the index arithmetic in unsigned width.
    Color at(int x, int y) const { return px[(size_t)y * w + x]; }
};

// Asks the recipe for its size, allocates a buffer of that size, paints into it through a Canvas
// and returns the pixels. EXPECT rather than ASSERT is used so a failed call is recorded and the
// test goes on.
Picture Paint(int layer, int type, int faction) {
    Picture pic;
    EXPECT_TRUE(SpriteSheet_GetPaintSize(layer, type, &pic.w, &pic.h));
    // The buffer starts fully transparent, so any pixel a recipe never touches reads as CLEAR.
    // Both the CLEAR probes and the outline test depend on this starting state.
    pic.px.assign((size_t)pic.w * pic.h, Color{0, 0, 0, 0});
    // The canvas borrows the vector's storage; both live in this function, and painting finishes
    // before pic is returned.
    Canvas c{pic.w, pic.h, pic.px.data()};
    EXPECT_TRUE(SpriteSheet_Paint(layer, type, faction, &c));
    return pic;
}

// Short layer aliases that keep the probe rows compact.
constexpr int UC = SPRITE_UNIT_CHASSIS, UT = SPRITE_UNIT_TURRET, BB = SPRITE_BUILDING_BASE,
              BT = SPRITE_BUILDING_TURRET, BP = SPRITE_BUILDING_PROP;

// Pixels worked out by hand from the recipes: each depends on the exact
// coverage of a primitive, the order of the steps or the outline rule.
const Probe PROBES[] = {
    // Ping scout: canopy light, engine lights, wing stripes beside the
    // leading edge, the nose tip and its outline.
    {UC, 0, 34, 24, LIT, WHITE_C}, {UC, 0, 6, 22, ACCENT, {}}, {UC, 0, 6, 21, ACCENT_LIGHT, {}},
    {UC, 0, 22, 20, HULL_LIGHT, {}}, {UC, 0, 21, 20, HULL, {}}, {UC, 0, 20, 17, ACCENT, {}},
    {UC, 0, 24, 20, ACCENT, {}}, {UC, 0, 14, 22, HULL_LIGHT, {}}, {UC, 0, 42, 24, HULL, {}},
    {UC, 0, 42, 25, HULL_DARK, {}}, {UC, 0, 43, 24, OUTLINE, {}}, {UC, 0, 44, 24, CLEAR, {}},
    {UC, 0, 41, 21, OUTLINE, {}}, {UC, 0, 41, 20, CLEAR, {}}, {UC, 0, 31, 23, GLASS, {}},
    {UC, 0, 23, 9, OUTLINE, {}}, {UC, 0, 24, 9, HULL_DARK, {}},
    {UC, 0, 25, 30, HULL, {}}, {UC, 0, 24, 30, HULL_LIGHT, {}}, {UC, 0, 25, 31, OUTLINE, {}},
    {UC, 0, 27, 38, HULL_DARK, {}}, {UC, 0, 27, 39, OUTLINE, {}}, {UC, 0, 6, 27, ACCENT_LIGHT, {}},
    // Worm probe chassis: tread seam and stud (the last stud sits on the
    // strip's border), bevel corners, core, antenna tip.
    {UC, 1, 9, 14, METAL_DARK, {}}, {UC, 1, 10, 13, HULL_LIGHT, {}}, {UC, 1, 11, 14, METAL, {}},
    {UC, 1, 37, 13, HULL_LIGHT, {}}, {UC, 1, 37, 14, METAL_DARK, {}}, {UC, 1, 17, 18, HULL_LIGHT, {}},
    {UC, 1, 18, 18, HULL_DARK, {}}, {UC, 1, 10, 29, HULL_DARK, {}}, {UC, 1, 24, 23, ACCENT_LIGHT, {}},
    {UC, 1, 23, 23, ACCENT, {}}, {UC, 1, 7, 15, HULL_LIGHT, {}}, {UC, 1, 5, 13, ACCENT_LIGHT, {}},
    {UC, 1, 6, 33, HULL_LIGHT, {}}, {UC, 1, 7, 32, HULL_LIGHT, {}}, {UC, 1, 9, 30, HULL_LIGHT, {}},
    {UC, 1, 5, 34, ACCENT_LIGHT, {}},
    // Worm probe turret.
    {UT, 1, 16, 16, HULL_LIGHT, {}}, {UT, 1, 14, 16, HULL, {}}, {UT, 1, 11, 16, HULL_DARK, {}},
    {UT, 1, 10, 16, OUTLINE, {}}, {UT, 1, 30, 16, ACCENT, {}}, {UT, 1, 31, 16, OUTLINE, {}},
    {UT, 1, 25, 17, ACCENT_LIGHT, {}}, {UT, 1, 19, 13, ACCENT_DARK, {}},
    {UT, 1, 21, 17, ACCENT_DARK, {}}, {UT, 1, 23, 13, ACCENT, {}},
    // Botnet swarm: the links paint over the drones' cores.
    {UC, 2, 33, 24, ACCENT_LIGHT, {}}, {UC, 2, 34, 24, ACCENT, {}}, {UC, 2, 29, 21, METAL_DARK, {}},
    {UC, 2, 37, 24, HULL_LIGHT, {}}, {UC, 2, 10, 37, ACCENT_LIGHT, {}}, {UC, 2, 17, 13, ACCENT_DARK, {}},
    {UC, 2, 16, 13, ACCENT, {}}, {UC, 2, 15, 20, ACCENT_DARK, {}}, {UC, 2, 14, 20, OUTLINE, {}},
    {UC, 2, 13, 20, CLEAR, {}},
    {UC, 2, 11, 38, METAL_DARK, {}}, {UC, 2, 29, 26, ACCENT_DARK, {}}, {UC, 2, 25, 29, ACCENT_DARK, {}},
    // Trojan injector chassis: legs clipped at the edge, body rings.
    {UC, 3, 32, 32, ACCENT_DARK, {}}, {UC, 3, 24, 32, ACCENT_DARK, {}}, {UC, 3, 32, 24, ACCENT, {}},
    {UC, 3, 32, 19, HULL_DARK, {}}, {UC, 3, 32, 22, HULL, {}}, {UC, 3, 32, 6, HULL_LIGHT, {}},
    {UC, 3, 32, 4, METAL_DARK, {}}, {UC, 3, 32, 10, HULL, {}}, {UC, 3, 32, 0, METAL_DARK, {}},
    {UC, 3, 32, 63, METAL_DARK, {}}, {UC, 3, 33, 0, OUTLINE, {}},
    {UC, 3, 6, 62, METAL_DARK, {}}, {UC, 3, 58, 62, METAL_DARK, {}}, {UC, 3, 30, 6, HULL_LIGHT, {}},
    {UC, 3, 34, 6, HULL_LIGHT, {}},
    // Trojan injector turret: drill stripes by (x + y) mod 4, stepped cone.
    {UT, 3, 20, 24, ACCENT, {}}, {UT, 3, 20, 25, HULL_DARK, {}}, {UT, 3, 20, 26, HULL_LIGHT, {}},
    {UT, 3, 40, 24, ACCENT, {}}, {UT, 3, 42, 24, HULL_LIGHT, {}}, {UT, 3, 44, 24, ACCENT, {}},
    {UT, 3, 45, 24, ACCENT_LIGHT, {}}, {UT, 3, 46, 24, OUTLINE, {}}, {UT, 3, 40, 22, OUTLINE, {}},
    {UT, 3, 41, 21, CLEAR, {}}, {UT, 3, 20, 15, HULL_DARK, {}}, {UT, 3, 10, 24, OUTLINE, {}},
    {UT, 3, 29, 20, HULL_DARK, {}}, {UT, 3, 34, 21, HULL_DARK, {}}, {UT, 3, 34, 20, OUTLINE, {}},
    // Overflow disruptor chassis: sloped front, vents under the turret ring.
    {UC, 4, 54, 32, HULL_LIGHT, {}}, {UC, 4, 55, 32, OUTLINE, {}}, {UC, 4, 51, 20, HULL_DARK, {}},
    {UC, 4, 52, 20, OUTLINE, {}}, {UC, 4, 30, 16, OUTLINE, {}}, {UC, 4, 15, 23, METAL_DARK, {}},
    {UC, 4, 15, 24, HULL_DARK, {}}, {UC, 4, 20, 32, METAL_DARK, {}}, {UC, 4, 21, 32, HULL_DARK, {}},
    {UC, 4, 48, 25, ACCENT, {}}, {UC, 4, 43, 32, HULL_DARK, {}}, {UC, 4, 44, 32, HULL, {}},
    {UC, 4, 10, 9, HULL_LIGHT, {}}, {UC, 4, 53, 12, METAL_DARK, {}},
    {UC, 4, 18, 41, METAL_DARK, {}}, {UC, 4, 48, 39, ACCENT, {}}, {UC, 4, 46, 40, ACCENT, {}},
    {UC, 4, 48, 40, HULL_LIGHT, {}},
    // Overflow disruptor turret: rear panel over the bevel, coils, muzzles.
    {UT, 4, 8, 20, ACCENT_DARK, {}}, {UT, 4, 8, 14, HULL_LIGHT, {}}, {UT, 4, 27, 14, HULL_DARK, {}},
    {UT, 4, 15, 20, ACCENT_LIGHT, {}}, {UT, 4, 15, 17, HULL_DARK, {}}, {UT, 4, 28, 18, ACCENT_LIGHT, {}},
    {UT, 4, 29, 18, ACCENT, {}}, {UT, 4, 45, 22, HULL_LIGHT, {}}, {UT, 4, 46, 20, OUTLINE, {}},
    {UT, 4, 28, 25, ACCENT_LIGHT, {}}, {UT, 4, 40, 29, ACCENT, {}}, {UT, 4, 35, 23, OUTLINE, {}},
    {UT, 4, 31, 23, CLEAR, {}}, {UT, 4, 31, 22, OUTLINE, {}},
    // Root escalator hull: shade threshold, truncated taper, pods, bridge.
    {UC, 5, 40, 22, HULL_LIGHT, {}}, {UC, 5, 40, 21, HULL_DARK, {}}, {UC, 5, 17, 28, HULL_LIGHT, {}},
    {UC, 5, 16, 28, OUTLINE, {}}, {UC, 5, 13, 36, HULL_LIGHT, {}}, {UC, 5, 12, 36, OUTLINE, {}},
    {UC, 5, 68, 40, HULL, {}}, {UC, 5, 68, 39, HULL_LIGHT, {}}, {UC, 5, 19, 19, ACCENT_LIGHT, {}},
    {UC, 5, 19, 20, ACCENT, {}}, {UC, 5, 19, 21, OUTLINE, {}}, {UC, 5, 64, 38, GLASS, {}},
    {UC, 5, 67, 40, HULL_LIGHT, {}}, {UC, 5, 40, 24, ACCENT_DARK, {}}, {UC, 5, 40, 40, HULL_DARK, {}},
    {UC, 5, 30, 30, HULL_DARK, {}},
    {UC, 5, 60, 58, HULL_DARK, {}}, {UC, 5, 60, 61, HULL_LIGHT, {}}, {UC, 5, 55, 60, ACCENT_LIGHT, {}},
    {UC, 5, 48, 24, HULL_DARK, {}},
    // Root escalator turret: spokes over the rings.
    {UT, 5, 20, 20, LIT, WHITE_C}, {UT, 5, 20, 13, ACCENT, {}}, {UT, 5, 20, 6, ACCENT_LIGHT, {}},
    {UT, 5, 20, 5, OUTLINE, {}}, {UT, 5, 21, 6, HULL_LIGHT, {}}, {UT, 5, 24, 7, HULL_LIGHT, {}},
    {UT, 5, 24, 6, OUTLINE, {}},
    {UT, 5, 20, 28, ACCENT_LIGHT, {}}, {UT, 5, 34, 20, ACCENT_LIGHT, {}}, {UT, 5, 18, 9, ACCENT_DARK, {}},
    // Compiler chassis: chevrons, status screens, exhaust, core.
    {UC, 6, 11, 18, HAZARD, {}}, {UC, 6, 13, 19, HAZARD, {}}, {UC, 6, 14, 19, LIT, {20, 20, 20, 255}},
    {UC, 6, 15, 20, HAZARD, {}}, {UC, 6, 24, 19, LIT, {10, 36, 45, 255}}, {UC, 6, 25, 19, LIT, {0, 240, 180, 255}},
    {UC, 6, 33, 19, LIT, {10, 36, 45, 255}}, {UC, 6, 38, 20, METAL_DARK, {}}, {UC, 6, 37, 21, HULL_LIGHT, {}},
    {UC, 6, 39, 24, OUTLINE, {}}, {UC, 6, 40, 24, CLEAR, {}}, {UC, 6, 20, 23, ACCENT_LIGHT, {}},
    {UC, 6, 18, 21, ACCENT, {}}, {UC, 6, 9, 9, HULL_LIGHT, {}}, {UC, 6, 39, 9, METAL_DARK, {}},
    {UC, 6, 11, 27, HAZARD, {}}, {UC, 6, 13, 28, HAZARD, {}}, {UC, 6, 14, 28, LIT, {20, 20, 20, 255}},
    {UC, 6, 32, 27, LIT, {0, 240, 180, 255}}, {UC, 6, 24, 29, LIT, {10, 36, 45, 255}},
    // Compiler turret: claws and core.
    {UT, 6, 18, 18, LIT, WHITE_C}, {UT, 6, 17, 18, LIT, {100, 255, 220, 255}}, {UT, 6, 18, 15, LIT, {0, 230, 160, 255}},
    {UT, 6, 18, 13, HULL, {}}, {UT, 6, 18, 12, HULL_LIGHT, {}}, {UT, 6, 32, 14, LIT, WHITE_C},
    {UT, 6, 31, 14, LIT, {0, 255, 200, 255}}, {UT, 6, 30, 13, LIT, {0, 200, 140, 255}}, {UT, 6, 26, 11, METAL_DARK, {}},
    {UT, 6, 32, 21, LIT, WHITE_C}, {UT, 6, 33, 21, OUTLINE, {}}, {UT, 6, 11, 18, HULL_DARK, {}},
    {UT, 6, 10, 18, OUTLINE, {}},
    {UT, 6, 30, 22, LIT, {0, 200, 140, 255}}, {UT, 6, 29, 22, METAL_DARK, {}}, {UT, 6, 27, 23, METAL_DARK, {}},
    {UT, 6, 20, 25, HULL_LIGHT, {}}, {UT, 6, 19, 18, LIT, {100, 255, 220, 255}},
    // Supercomputer HQ: rack lights by multiples of 16 and 24, the core
    // painted over the racks it overlaps, cross hairs, corner blocks.
    {BB, 0, 42, 50, ACCENT, {}}, {BB, 0, 46, 50, HAZARD, {}}, {BB, 0, 50, 50, ACCENT_LIGHT, {}},
    {BB, 0, 98, 50, HAZARD, {}}, {BB, 0, 94, 50, LIT, {45, 240, 120, 255}}, {BB, 0, 90, 50, ACCENT, {}},
    {BB, 0, 42, 74, LIT, {45, 240, 120, 255}}, {BB, 0, 46, 74, HULL_DARK, {}}, {BB, 0, 42, 34, ACCENT, {}},
    {BB, 0, 46, 34, LIT, {45, 240, 120, 255}}, {BB, 0, 98, 34, HAZARD, {}}, {BB, 0, 42, 42, LIT, {45, 240, 120, 255}},
    {BB, 0, 98, 42, ACCENT_LIGHT, {}}, {BB, 0, 46, 98, HAZARD, {}}, {BB, 0, 42, 106, LIT, {45, 240, 120, 255}},
    {BB, 0, 41, 50, LIT, {10, 24, 38, 255}}, {BB, 0, 73, 73, LIT, WHITE_C}, {BB, 0, 72, 72, ACCENT_LIGHT, {}}, {BB, 0, 82, 82, ACCENT, {}},
    {BB, 0, 84, 84, ACCENT_DARK, {}}, {BB, 0, 90, 90, HULL_DARK, {}}, {BB, 0, 72, 40, ACCENT_LIGHT, {}},
    {BB, 0, 72, 39, HULL_DARK, {}}, {BB, 0, 39, 72, HULL_DARK, {}}, {BB, 0, 10, 10, HULL_LIGHT, {}},
    {BB, 0, 37, 10, OUTLINE, {}}, {BB, 0, 10, 37, OUTLINE, {}}, {BB, 0, 20, 20, HULL_DARK, {}},
    {BB, 0, 8, 8, HULL_LIGHT, {}}, {BB, 0, 135, 8, HULL_DARK, {}}, {BB, 0, 44, 14, HAZARD, {}},
    {BB, 0, 44, 129, HAZARD, {}}, {BB, 0, 107, 24, OUTLINE, {}}, {BB, 0, 7, 7, OUTLINE, {}},
    {BB, 0, 6, 6, CLEAR, {}},
    {BB, 0, 100, 14, HAZARD, {}}, {BB, 0, 102, 127, HAZARD, {}}, {BB, 0, 66, 51, ACCENT_DARK, {}},
    {BB, 0, 104, 72, ACCENT_LIGHT, {}},
    // Quantum relay: the links run over the nodes' centre lights.
    {BB, 1, 20, 20, ACCENT_DARK, {}}, {BB, 1, 23, 20, ACCENT_DARK, {}}, {BB, 1, 20, 10, HULL_LIGHT, {}},
    {BB, 1, 14, 20, HULL_DARK, {}}, {BB, 1, 30, 30, ACCENT_DARK, {}}, {BB, 1, 31, 30, HULL, {}},
    {BB, 1, 48, 40, ACCENT, {}}, {BB, 1, 48, 32, HULL_LIGHT, {}}, {BB, 1, 48, 39, HULL_DARK, {}},
    // Fusion plant: the hazard cross runs over the reactor's white heart.
    {BB, 2, 48, 48, HAZARD, {}}, {BB, 2, 49, 49, LIT, WHITE_C}, {BB, 2, 51, 51, ACCENT_LIGHT, {}},
    {BB, 2, 54, 54, ACCENT, {}}, {BB, 2, 28, 44, LIT, {16, 20, 26, 255}}, {BB, 2, 28, 37, METAL_DARK, {}},
    {BB, 2, 28, 30, HULL_LIGHT, {}}, {BB, 2, 28, 33, HULL_DARK, {}}, {BB, 2, 9, 48, HULL, {}},
    {BB, 2, 86, 48, HAZARD, {}}, {BB, 2, 87, 48, HULL_DARK, {}},
    {BB, 2, 48, 10, HAZARD, {}},
    // Wafer foundry.
    {BB, 3, 8, 8, LIT, WHITE_C}, {BB, 3, 87, 8, HULL_DARK, {}}, {BB, 3, 48, 20, LIT, {190, 205, 220, 255}},
    {BB, 3, 14, 14, HULL_LIGHT, {}}, {BB, 3, 37, 14, OUTLINE, {}}, {BB, 3, 20, 20, HULL_DARK, {}},
    {BB, 3, 48, 76, ACCENT_DARK, {}}, {BB, 3, 48, 60, LIT, {20, 28, 38, 255}}, {BB, 3, 48, 36, OUTLINE, {}},
    {BB, 3, 50, 38, HAZARD, {}}, {BB, 3, 85, 40, OUTLINE, {}}, {BB, 3, 48, 41, LIT, {20, 28, 38, 255}},
    {BB, 3, 60, 31, OUTLINE, {}}, {BB, 3, 60, 30, HULL_DARK, {}},
    // Battery nexus: the feeds cover the cells' centre lights.
    {BB, 4, 20, 20, HAZARD, {}}, {BB, 4, 14, 14, HULL_DARK, {}}, {BB, 4, 15, 15, HULL_LIGHT, {}},
    {BB, 4, 18, 19, HULL_DARK, {}}, {BB, 4, 16, 20, HULL_LIGHT, {}}, {BB, 4, 30, 30, HAZARD, {}},
    {BB, 4, 48, 48, LIT, WHITE_C}, {BB, 4, 48, 44, LIT, {240, 200, 255, 255}}, {BB, 4, 48, 40, LIT, {200, 100, 255, 255}},
    {BB, 4, 48, 32, LIT, {180, 80, 255, 255}}, {BB, 4, 48, 34, LIT, {60, 20, 90, 255}},
    {BB, 4, 22, 17, HULL_LIGHT, {}}, {BB, 4, 21, 18, HULL_DARK, {}}, {BB, 4, 48, 43, LIT, {240, 200, 255, 255}},
    // Maintenance hub.
    {BB, 5, 48, 48, LIT, {190, 255, 210, 255}}, {BB, 5, 48, 33, LIT, {50, 255, 120, 255}},
    {BB, 5, 48, 34, LIT, {190, 255, 210, 255}}, {BB, 5, 48, 63, LIT, {50, 255, 120, 255}},
    {BB, 5, 48, 26, LIT, {45, 220, 110, 255}}, {BB, 5, 40, 40, LIT, {24, 34, 46, 255}},
    {BB, 5, 18, 18, LIT, {190, 255, 210, 255}}, {BB, 5, 18, 10, LIT, {50, 255, 120, 255}},
    {BB, 5, 18, 14, HULL_DARK, {}},
    {BB, 5, 62, 48, LIT, {190, 255, 210, 255}}, {BB, 5, 63, 45, LIT, {50, 255, 120, 255}},
    {BB, 5, 78, 70, LIT, {50, 255, 120, 255}}, {BB, 5, 78, 78, LIT, {190, 255, 210, 255}},
    // Robotics factory: translucent skylights, rails past the bay, zigzag.
    {BB, 6, 16, 14, HULL_DARK, {}}, {BB, 6, 20, 15, GLASS, {}}, {BB, 6, 20, 17, HULL_DARK, {}},
    {BB, 6, 20, 19, HULL, {}}, {BB, 6, 36, 83, HULL_LIGHT, {}}, {BB, 6, 36, 84, HAZARD, {}}, {BB, 6, 36, 46, LIT, {16, 22, 30, 255}},
    {BB, 6, 48, 60, ACCENT_LIGHT, {}}, {BB, 6, 54, 60, ACCENT_DARK, {}}, {BB, 6, 24, 84, HAZARD, {}},
    {BB, 6, 27, 87, OUTLINE, {}}, {BB, 6, 26, 86, HAZARD, {}}, {BB, 6, 29, 85, OUTLINE, {}},
    {BB, 6, 16, 38, HULL_DARK, {}}, {BB, 6, 20, 39, GLASS, {}}, {BB, 6, 60, 48, HULL_LIGHT, {}},
    {BB, 6, 30, 84, HAZARD, {}}, {BB, 6, 72, 84, OUTLINE, {}}, {BB, 6, 28, 87, HULL_DARK, {}},
    // Heavy war factory: slats, gantry, exhausts painted over the gantry.
    {BB, 7, 60, 20, HULL_LIGHT, {}}, {BB, 7, 60, 21, METAL, {}}, {BB, 7, 60, 23, LIT, {18, 24, 32, 255}},
    {BB, 7, 92, 20, HULL_LIGHT, {}}, {BB, 7, 92, 21, LIT, {18, 24, 32, 255}}, {BB, 7, 10, 58, OUTLINE, {}},
    {BB, 7, 40, 62, HAZARD, {}}, {BB, 7, 64, 54, HULL_LIGHT, {}}, {BB, 7, 70, 60, HULL_DARK, {}},
    {BB, 7, 72, 63, ACCENT_LIGHT, {}}, {BB, 7, 133, 67, OUTLINE, {}}, {BB, 7, 24, 58, METAL_DARK, {}},
    {BB, 7, 24, 66, METAL_DARK, {}}, {BB, 7, 30, 62, HAZARD, {}}, {BB, 7, 12, 16, HULL_LIGHT, {}},
    {BB, 7, 43, 16, OUTLINE, {}},
    {BB, 7, 60, 116, HULL_LIGHT, {}}, {BB, 7, 60, 117, METAL, {}}, {BB, 7, 110, 127, OUTLINE, {}},
    {BB, 7, 110, 126, HULL_DARK, {}}, {BB, 7, 70, 71, HULL_LIGHT, {}}, {BB, 7, 70, 70, HULL_DARK, {}},
    // Cyber security center base and turret.
    {BB, 8, 12, 12, HULL_LIGHT, {}}, {BB, 8, 29, 12, OUTLINE, {}}, {BB, 8, 16, 20, LIT, {10, 14, 20, 255}},
    {BB, 8, 25, 21, LIT, {10, 14, 20, 255}}, {BB, 8, 20, 15, HULL_DARK, {}}, {BB, 8, 48, 29, HULL_LIGHT, {}},
    {BB, 8, 48, 32, METAL_DARK, {}}, {BB, 8, 48, 34, ACCENT_DARK, {}}, {BB, 8, 48, 48, HULL_DARK, {}},
    {BT, 8, 16, 24, ACCENT_LIGHT, {}}, {BT, 8, 21, 24, ACCENT, {}}, {BT, 8, 22, 24, HULL, {}},
    {BT, 8, 40, 18, ACCENT, {}}, {BT, 8, 41, 18, HULL_DARK, {}}, {BT, 8, 45, 15, HULL_LIGHT, {}},
    {BT, 8, 46, 15, OUTLINE, {}}, {BT, 8, 30, 23, CLEAR, {}}, {BT, 8, 30, 20, OUTLINE, {}},
    {BB, 8, 66, 66, HULL_LIGHT, {}}, {BB, 8, 70, 75, LIT, {10, 14, 20, 255}},
    {BB, 8, 70, 73, HULL_DARK, {}}, {BB, 8, 70, 83, OUTLINE, {}}, {BT, 8, 44, 32, HULL_LIGHT, {}},
    {BT, 8, 44, 33, OUTLINE, {}}, {BT, 8, 40, 30, ACCENT, {}},
    // Laser turret base and head.
    {BB, 9, 12, 12, METAL_DARK, {}}, {BB, 9, 11, 11, OUTLINE, {}}, {BB, 9, 24, 8, HULL_LIGHT, {}},
    {BB, 9, 24, 7, OUTLINE, {}}, {BB, 9, 24, 24, HULL_DARK, {}}, {BB, 9, 24, 15, ACCENT_DARK, {}},
    {BT, 9, 26, 16, ACCENT_LIGHT, {}}, {BT, 9, 29, 16, ACCENT, {}}, {BT, 9, 30, 16, OUTLINE, {}},
    {BT, 9, 19, 14, HULL_DARK, {}}, {BT, 9, 8, 10, HULL_LIGHT, {}}, {BT, 9, 6, 15, HULL_LIGHT, {}},
    {BT, 9, 4, 15, METAL_DARK, {}}, {BT, 9, 5, 15, OUTLINE, {}}, {BT, 9, 7, 15, OUTLINE, {}},
    {BT, 9, 2, 15, CLEAR, {}},
    {BB, 9, 36, 36, METAL_DARK, {}}, {BB, 9, 37, 37, OUTLINE, {}}, {BT, 9, 4, 20, METAL_DARK, {}},
    // Edges and far copies of parts: each moves if its part is placed or
    // sized one pixel off.
    {UC, 0, 28, 26, ACCENT, {}}, {UC, 1, 21, 22, ACCENT, {}}, {UC, 2, 19, 15, ACCENT_DARK, {}},
    {UC, 3, 28, 25, HULL, {}}, {UC, 3, 30, 24, ACCENT, {}}, {UC, 3, 26, 18, CLEAR, {}},
    {UC, 3, 43, 44, HULL, {}}, {UC, 3, 31, 51, OUTLINE, {}}, {UC, 3, 20, 44, OUTLINE, {}},
    {UC, 4, 23, 21, HULL_DARK, {}}, {UC, 5, 66, 38, GLASS, {}}, {UC, 5, 63, 38, HULL_LIGHT, {}},
    {UC, 5, 48, 23, HULL_LIGHT, {}}, {UC, 6, 10, 15, METAL_DARK, {}}, {UC, 6, 10, 30, HULL_LIGHT, {}},
    {UC, 6, 32, 19, LIT, {0, 240, 180, 255}}, {UT, 5, 10, 20, ACCENT_LIGHT, {}}, {UT, 5, 28, 19, HULL_DARK, {}},
    {UT, 6, 18, 14, HULL, {}}, {UT, 6, 16, 23, HULL_LIGHT, {}}, {BB, 0, 106, 10, HULL_LIGHT, {}},
    {BB, 0, 120, 20, HULL_DARK, {}}, {BB, 0, 133, 106, OUTLINE, {}}, {BB, 0, 40, 32, LIT, {10, 24, 38, 255}},
    {BB, 0, 56, 32, HULL_DARK, {}}, {BB, 1, 78, 66, HULL_LIGHT, {}}, {BB, 1, 72, 24, ACCENT_DARK, {}},
    {BB, 2, 45, 44, ACCENT_LIGHT, {}}, {BB, 4, 24, 15, HULL_LIGHT, {}}, {BB, 4, 14, 15, HULL_DARK, {}},
    {BB, 4, 58, 48, LIT, {200, 100, 255, 255}}, {BB, 7, 10, 68, HULL, {}}, {BB, 7, 11, 67, OUTLINE, {}},
    {BB, 7, 12, 126, HULL_LIGHT, {}}, {BB, 7, 12, 127, OUTLINE, {}}, {BB, 7, 24, 46, METAL_DARK, {}},
    {BB, 8, 26, 20, HULL_DARK, {}}, {BB, 8, 28, 66, HULL_LIGHT, {}}, {BB, 9, 36, 11, OUTLINE, {}},
    {UT, 5, 20, 34, ACCENT_LIGHT, {}}, {UC, 3, 35, 18, OUTLINE, {}}, {BB, 4, 46, 33, LIT, {60, 20, 90, 255}},
    {UC, 3, 32, 46, HULL, {}}, {UC, 3, 44, 42, OUTLINE, {}}, {UC, 3, 34, 32, ACCENT_DARK, {}},
    {UC, 4, 24, 21, HULL, {}}, {UC, 5, 32, 25, HULL_DARK, {}}, {UC, 5, 31, 56, HULL, {}},
    {UC, 6, 18, 20, HULL, {}}, {UC, 6, 10, 18, HULL_LIGHT, {}}, {UC, 6, 38, 24, METAL_DARK, {}},
    {UT, 3, 17, 20, HULL, {}}, {UT, 4, 44, 23, OUTLINE, {}}, {UT, 5, 20, 12, ACCENT_LIGHT, {}},
    {UT, 6, 31, 21, LIT, {0, 255, 200, 255}}, {UT, 6, 25, 24, HULL_LIGHT, {}}, {BT, 9, 21, 13, OUTLINE, {}},
    {BB, 0, 69, 65, ACCENT_LIGHT, {}}, {BB, 0, 10, 106, HULL_LIGHT, {}}, {BB, 1, 60, 60, ACCENT_DARK, {}},
    {BB, 1, 48, 31, HULL, {}}, {BB, 2, 28, 36, HULL_DARK, {}}, {BB, 4, 48, 37, LIT, {60, 20, 90, 255}},
    {BB, 5, 45, 26, LIT, {45, 220, 110, 255}}, {BB, 5, 33, 48, LIT, {50, 255, 120, 255}},
    {BB, 5, 32, 54, LIT, {24, 34, 46, 255}}, {BB, 6, 36, 47, LIT, {16, 22, 30, 255}},
};

// Props are painted with fixed colours; the antenna always with faction 1's.
const Probe PROP_PROBES[] = {
    {BP, 1, 24, 6, LIT, {0, 225, 255, 255}}, {BP, 1, 24, 9, LIT, {180, 248, 255, 255}},
    {BP, 1, 24, 24, LIT, {180, 248, 255, 255}}, {BP, 1, 24, 39, HULL_DARK, {}},
    {BP, 1, 24, 40, OUTLINE, {}}, {BP, 1, 24, 3, OUTLINE, {}}, {BP, 1, 30, 24, HULL, {}},
    {BP, 3, 18, 18, LIT, {255, 215, 0, 255}}, {BP, 3, 16, 18, LIT, {180, 140, 20, 255}},
    {BP, 3, 8, 6, LIT, {180, 140, 20, 255}}, {BP, 3, 18, 31, OUTLINE, {}},
    {BP, 3, 18, 32, LIT, {255, 245, 120, 255}}, {BP, 3, 18, 3, OUTLINE, {}}, {BP, 3, 18, 2, CLEAR, {}},
    {BP, 3, 30, 12, LIT, {180, 140, 20, 255}},
    {BP, 3, 12, 5, OUTLINE, {}}, {BP, 1, 18, 9, CLEAR, {}},
    {BP, 1, 28, 24, HULL, {}},
    // The flat edge is opaque paint, so it seeds outline of its own; the
    // outline pass's pixels never do.
    {BP, 3, 25, 32, OUTLINE, {}},
};

}  // namespace

// Pins every recipe's paint size and the slots that have no recipe. A zero width and height in the
// table mark an empty slot.
TEST(SpriteRecipes, SizesAndEmptySlots) {
    struct Size {
        int layer, type, w, h;
    };
    // Chassis exist for unit types 0 to 6, turrets only for types 1 and 3 to 6, bases for building
    // types 0 to 9, building turrets for 8 and 9, and props for 1 and 3.
    const Size sizes[] = {
        {UC, 0, 48, 48}, {UC, 1, 48, 48}, {UC, 2, 48, 48}, {UC, 3, 64, 64}, {UC, 4, 64, 64},
        {UC, 5, 80, 80}, {UC, 6, 48, 48}, {UT, 0, 0, 0},   {UT, 1, 32, 32}, {UT, 2, 0, 0},
        {UT, 3, 48, 48}, {UT, 4, 48, 48}, {UT, 5, 40, 40}, {UT, 6, 36, 36}, {BB, 0, 144, 144},
        {BB, 1, 96, 96}, {BB, 2, 96, 96}, {BB, 3, 96, 96}, {BB, 4, 96, 96}, {BB, 5, 96, 96},
        {BB, 6, 96, 96}, {BB, 7, 144, 144}, {BB, 8, 96, 96}, {BB, 9, 48, 48}, {BT, 8, 48, 48},
        {BT, 9, 32, 32}, {BP, 1, 48, 48}, {BP, 3, 36, 36}, {BP, 0, 0, 0},   {BP, 2, 0, 0},
    };
    // w and h start at -1. Expecting 0 for the empty slots therefore also checks that GetPaintSize
    // writes zeros when it returns false.
    for (const Size &s : sizes) {
        int w = -1, h = -1;
        const bool ok = SpriteSheet_GetPaintSize(s.layer, s.type, &w, &h);
        EXPECT_EQ(ok, s.w > 0) << s.layer << "/" << s.type;
        EXPECT_EQ(w, s.w) << s.layer << "/" << s.type;
        EXPECT_EQ(h, s.h) << s.layer << "/" << s.type;
    }
    // Null output pointers are passed here, so these calls only test whether a recipe exists. Of
    // all the building types, only 8 and 9 have a turret picture.
    for (int t = 0; t < BUILDING_TYPE_COUNT; ++t)
        EXPECT_EQ(SpriteSheet_GetPaintSize(BT, t, nullptr, nullptr), t == 8 || t == 9) << t;
    // A negative type and types at or past the unit count (7 chassis, as counted in the texture
    // test) must be refused.
    for (int bad : {-1, 7, 100})
        EXPECT_FALSE(SpriteSheet_GetPaintSize(UC, bad, nullptr, nullptr)) << bad;
    // Building type 10 is one past the ten bases in the sizes table.
    EXPECT_FALSE(SpriteSheet_GetPaintSize(BB, 10, nullptr, nullptr));
    // A layer equal to the layer count is out of range even with a valid type.
    EXPECT_FALSE(SpriteSheet_GetPaintSize(SPRITE_LAYER_COUNT, 0, nullptr, nullptr));

    // A canvas of the wrong size is refused and left alone.
    std::vector<Color> px(47 * 48, Color{1, 2, 3, 4});
    // The Ping scout chassis needs 48 by 48, so a canvas one column short must be refused.
    Canvas wrong{47, 48, px.data()};
    EXPECT_FALSE(SpriteSheet_Paint(UC, 0, 1, &wrong));
    // Alpha 4 comes from the fill value, so reading it proves the refused call wrote nothing to
    // the first pixel.
    EXPECT_EQ(px[0].a, 4);
}

// Runs every probe against factions 1 to 4 and the neutral faction 0. Each probe repaints its
// picture, so a failure points at one pixel in one palette and does not depend on the probes
// before it.
TEST(SpriteRecipes, ProbePixelsInEveryPalette) {
    for (int faction : {1, 2, 3, 4, 0}) {
        const FactionPalette pal = Canvas_GetPalette(faction);
        for (const Probe &p : PROBES) {
            const Picture pic = Paint(p.layer, p.type, faction);
            // Example: the probe {UC, 0, 6, 22, ACCENT} checked with faction 3 expects
            // Canvas_GetPalette(3).accent at (6,22) of the Ping scout chassis.
            const Color want = Resolve(pal, p.ref, p.literal);
            const Color got = pic.at(p.x, p.y);
            // The channels are cast to int so they print as numbers rather than as characters.
            EXPECT_TRUE(Same(got, want)) << "faction " << faction << " layer " << p.layer << " type " << p.type
                                         << " at (" << p.x << "," << p.y << "): got (" << (int)got.r << ","
                                         << (int)got.g << "," << (int)got.b << "," << (int)got.a << ")";
        }
    }
}

// Every prop probe is resolved with palette 1 while the prop is painted for factions 1, 2 and 0. A
// prop that took its hull or outline from the requested faction would therefore fail for factions
// 2 and 0.
TEST(SpriteRecipes, PropsIgnoreTheFaction) {
    const FactionPalette pal = Canvas_GetPalette(1);
    for (int faction : {1, 2, 0}) {
        for (const Probe &p : PROP_PROBES) {
            const Picture pic = Paint(p.layer, p.type, faction);
            const Color got = pic.at(p.x, p.y);
            EXPECT_TRUE(Same(got, Resolve(pal, p.ref, p.literal)))
                << "faction " << faction << " prop " << p.type << " at (" << p.x << "," << p.y << ")";
        }
    }
}

// Two palette rows of one picture differ only where the accent family is
// used, entry for entry; and every other picture shows its faction
// somewhere. Three recipes show none: the compiler turret and the
// maintenance hub use fixed colours only, and the battery nexus's one accent
// pixel per cell lies under the feed lines painted after it.
TEST(SpriteRecipes, FactionsDifferOnlyInAccentPixels) {
    // Each layer is scanned over BUILDING_TYPE_COUNT types, the larger of the two type counts.
    // Slots with no recipe are skipped by the paint-size check.
    const int layers[] = {UC, UT, BB, BT, BP};
    for (int layer : layers) {
        for (int type = 0; type < BUILDING_TYPE_COUNT; ++type) {
            if (!SpriteSheet_GetPaintSize(layer, type, nullptr, nullptr)) continue;
            // Faction 1 is the reference picture; every other faction's picture is compared
            // against it pixel by pixel.
            const Picture base = Paint(layer, type, 1);
            const FactionPalette p1 = Canvas_GetPalette(1);
            for (int faction : {2, 3, 4, 0}) {
                const FactionPalette pf = Canvas_GetPalette(faction);
                const Picture other = Paint(layer, type, faction);
                int differing = 0, bad = 0;
                // Both pictures share one recipe, so their sizes and indexing match, and position
                // i is the same pixel in each.
                for (size_t i = 0; i < base.px.size(); ++i) {
                    const Color a = base.px[i], b = other.px[i];
                    if (Same(a, b)) continue;
                    ++differing;
                    // A differing pixel is acceptable only when both sides hold the same accent
                    // role. A pixel that is accent in one picture and accentDark in the other
                    // counts as bad.
                    const bool paired = (Same(a, p1.accent) && Same(b, pf.accent)) ||
                                        (Same(a, p1.accentDark) && Same(b, pf.accentDark)) ||
                                        (Same(a, p1.accentLight) && Same(b, pf.accentLight));
                    if (!paired) ++bad;
                }
                EXPECT_EQ(bad, 0) << "layer " << layer << " type " << type << " faction " << faction;
                // differing > 0 must equal expectsTrim. A listed recipe that gains accent pixels
                // fails, and so does any other recipe that loses them. This relies on the accent
                // colours of faction 1 differing from those of each other faction.
                const bool expectsTrim = layer != BP && !(layer == BB && (type == 4 || type == 5)) &&
                                         !(layer == UT && type == 6);
                EXPECT_EQ(differing > 0, expectsTrim) << "layer " << layer << " type " << type << " faction " << faction;
            }
        }
    }
}

// Every recipe ends with the outline pass: no pixel left transparent touches
// a solid one (alpha > 100) of another colour than the outline, and every
// picture carries some outline.
TEST(SpriteRecipes, EverySilhouetteIsClosedByTheOutline) {
    // The outline colour is taken from palette 0 while the pictures below are painted with faction
    // 2. The check therefore assumes the outline colour is the same in these palettes.
    const Color outline = Canvas_GetPalette(0).outline;
    const int layers[] = {UC, UT, BB, BT, BP};
    for (int layer : layers)
        for (int type = 0; type < BUILDING_TYPE_COUNT; ++type) {
            if (!SpriteSheet_GetPaintSize(layer, type, nullptr, nullptr)) continue;
            const Picture pic = Paint(layer, type, 2);
            int leaks = 0, outlined = 0;
            // Outline pixels are counted everywhere, so that a picture with no outline at all
            // fails the second expectation.
            for (int y = 0; y < pic.h; ++y)
                for (int x = 0; x < pic.w; ++x) {
                    if (Same(pic.at(x, y), outline)) ++outlined;
                    // Only fully transparent pixels are examined, each against its eight
                    // neighbours.
                    if (pic.at(x, y).a != 0) continue;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int nx = x + dx, ny = y + dy;
                            // Neighbours beyond the canvas are skipped. A solid pixel on the
                            // border, such as the Trojan injector's clipped legs at (32,0),
                            // therefore cannot cause a leak.
                            if (nx < 0 || ny < 0 || nx >= pic.w || ny >= pic.h) continue;
                            // Only neighbours with alpha above 100 count. Pixels at or below that
                            // alpha may border transparency without an outline between them.
                            if (pic.at(nx, ny).a > 100 && !Same(pic.at(nx, ny), outline)) ++leaks;
                        }
                }
            EXPECT_EQ(leaks, 0) << layer << "/" << type;
            EXPECT_GT(outlined, 0) << layer << "/" << type;
        }
}

// ---------------------------------------------------------------- uploaded textures

class SpriteSheetTextures : public ::testing::Test {
protected:
    // The last argument of setenv is 0, so a video driver already chosen in the environment is
    // kept. Otherwise the dummy driver lets the window open without a display. The 320 by 240 size
    // must match the frame readback later in this suite.
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        SetTraceLogLevel(LOG_WARNING);
        InitWindow(320, 240, "sprite sheet test");
    }
    // The sheet is closed before the window, so its textures are unloaded while the window still
    // exists.
    static void TearDownTestSuite() {
        SpriteSheet_Close();
        CloseWindow();
    }
};

// Covers the getters before Init, while ready, after Close and after a second Init, in that order.
TEST_F(SpriteSheetTextures, GettersBeforeInitAfterCloseAndAfterReinit) {
    ASSERT_TRUE(IsWindowReady());
    // Another test in the suite may have left the sheet initialised, so this test first forces the
    // not-ready state.
    SpriteSheet_Close();
    EXPECT_FALSE(SpriteSheet_IsReady());
    // Before Init the getters return a texture whose id is 0.
    EXPECT_EQ(SpriteSheet_GetUnitChassisTex(1, 0).id, 0u);
    EXPECT_EQ(SpriteSheet_GetBuildingBaseTex(1, 0).id, 0u);

    SpriteSheet_Init();
    ASSERT_TRUE(SpriteSheet_IsReady());
    // Every painted slot holds a texture of its recipe's size; empty slots stay empty.
    for (int row = 0; row < SPRITE_PALETTE_ROWS; ++row) {
        for (int t = 0; t < UNIT_TYPE_COUNT; ++t) {
            // w and h are not initialised here. They rely on GetPaintSize writing zeros for empty
            // slots, as the first test checks.
            int w, h;
            SpriteSheet_GetPaintSize(UC, t, &w, &h);
            EXPECT_NE(SpriteSheet_GetTexture(SPRITE_UNIT_CHASSIS, row, t).id, 0u);
            EXPECT_EQ(SpriteSheet_GetTexture(SPRITE_UNIT_CHASSIS, row, t).width, w);
            EXPECT_EQ(SpriteSheet_GetTexture(SPRITE_UNIT_CHASSIS, row, t).height, h);
            SpriteSheet_GetPaintSize(UT, t, &w, &h);
            // A turret texture exists exactly when the turret recipe has a nonzero size. For empty
            // slots the width must then match the zero written by GetPaintSize.
            EXPECT_EQ(SpriteSheet_GetTexture(SPRITE_UNIT_TURRET, row, t).id != 0, w > 0) << row << "/" << t;
            EXPECT_EQ(SpriteSheet_GetTexture(SPRITE_UNIT_TURRET, row, t).width, w);
        }
        for (int t = 0; t < BUILDING_TYPE_COUNT; ++t) {
            int w, h;
            SpriteSheet_GetPaintSize(BB, t, &w, &h);
            EXPECT_NE(SpriteSheet_GetTexture(SPRITE_BUILDING_BASE, row, t).id, 0u);
            EXPECT_EQ(SpriteSheet_GetTexture(SPRITE_BUILDING_BASE, row, t).width, w);
            // Building turret textures exist only for types 8 and 9, the same types the recipe
            // tests allow.
            EXPECT_EQ(SpriteSheet_GetTexture(SPRITE_BUILDING_TURRET, row, t).id != 0, t == 8 || t == 9);
        }
    }
    // Props are checked only in row 0, and only types 1 and 3 hold a texture.
    for (int t = 0; t < BUILDING_TYPE_COUNT; ++t) EXPECT_EQ(SpriteSheet_GetTexture(SPRITE_BUILDING_PROP, 0, t).id != 0, t == 1 || t == 3) << t;

    // Rows by faction: 2 -> row 1; 0, 7 and -1 -> the neutral row 4.
    EXPECT_EQ(SpriteSheet_GetUnitChassisTex(2, 0).id, SpriteSheet_GetTexture(SPRITE_UNIT_CHASSIS, 1, 0).id);
    // Factions 1 to 4 map to rows 0 to 3; for example faction 4 with unit type 3 reads row 3.
    EXPECT_EQ(SpriteSheet_GetUnitChassisTex(1, 0).id, SpriteSheet_GetTexture(SPRITE_UNIT_CHASSIS, 0, 0).id);
    EXPECT_EQ(SpriteSheet_GetUnitChassisTex(4, 3).id, SpriteSheet_GetTexture(SPRITE_UNIT_CHASSIS, 3, 3).id);
    // Any other faction value, including 0, an out-of-range 7 and a negative number, falls to row
    // 4.
    for (int f : {0, 7, -1}) EXPECT_EQ(SpriteSheet_GetUnitChassisTex(f, 0).id, SpriteSheet_GetTexture(SPRITE_UNIT_CHASSIS, 4, 0).id) << f;
    EXPECT_EQ(SpriteSheet_GetBuildingTurretTex(3, 9).id, SpriteSheet_GetTexture(SPRITE_BUILDING_TURRET, 2, 9).id);
    EXPECT_EQ(SpriteSheet_GetBuildingBaseTex(0, 7).id, SpriteSheet_GetTexture(SPRITE_BUILDING_BASE, 4, 7).id);
    // Pictures that have no turret, and bad types, come back empty (all fields 0).
    for (int t : {0, 2}) {
        // Unit types 0 and 2 have no turret recipe, so the whole returned texture, width included,
        // is zero.
        const Texture2D tex = SpriteSheet_GetUnitTurretTex(1, t);
        EXPECT_EQ(tex.id, 0u);
        EXPECT_EQ(tex.width, 0);
    }
    // An out-of-range unit type gives an empty chassis and an empty turret rather than reading
    // past the slots.
    for (int t : {7, -1}) {
        const Texture2D tex = SpriteSheet_GetUnitChassisTex(1, t);
        EXPECT_EQ(tex.id, 0u);
        EXPECT_EQ(tex.width, 0);
        EXPECT_EQ(SpriteSheet_GetUnitTurretTex(1, t).id, 0u);
    }
    // Building type 10 and -1 are out of range for both bases and turrets.
    for (int t : {10, -1}) {
        EXPECT_EQ(SpriteSheet_GetBuildingBaseTex(1, t).width, 0);
        EXPECT_EQ(SpriteSheet_GetBuildingTurretTex(1, t).id, 0u);
    }
    // Building types 0 to 7 have no turret, whatever the faction.
    for (int t = 0; t < 8; ++t) EXPECT_EQ(SpriteSheet_GetBuildingTurretTex(2, t).id, 0u) << t;

    // A second Init is a no-op.
    const unsigned firstId = SpriteSheet_GetTexture(SPRITE_UNIT_CHASSIS, 0, 0).id;
    // The unchanged id shows that a second Init keeps the existing textures instead of uploading
    // new ones.
    SpriteSheet_Init();
    EXPECT_EQ(SpriteSheet_GetTexture(SPRITE_UNIT_CHASSIS, 0, 0).id, firstId);

    // After Close every getter must return empty textures again, for factions and rows alike,
    // props included.
    SpriteSheet_Close();
    EXPECT_FALSE(SpriteSheet_IsReady());
    EXPECT_EQ(SpriteSheet_GetUnitChassisTex(2, 0).id, 0u);
    EXPECT_EQ(SpriteSheet_GetBuildingTurretTex(1, 8).id, 0u);
    for (int row = 0; row < SPRITE_PALETTE_ROWS; ++row)
        for (int t = 0; t < BUILDING_TYPE_COUNT; ++t) {
            EXPECT_EQ(SpriteSheet_GetTexture(SPRITE_BUILDING_BASE, row, t).id, 0u);
            EXPECT_EQ(SpriteSheet_GetTexture(SPRITE_BUILDING_TURRET, row, t).id, 0u);
        }
    for (int t = 0; t < BUILDING_TYPE_COUNT; ++t) EXPECT_EQ(SpriteSheet_GetTexture(SPRITE_BUILDING_PROP, 0, t).id, 0u);
    SpriteSheet_Close();  // closing twice is harmless

    // A Close followed by Init must make the sheet ready again, with chassis, building turrets and
    // props filled in.
    SpriteSheet_Init();
    EXPECT_TRUE(SpriteSheet_IsReady());
    EXPECT_NE(SpriteSheet_GetUnitChassisTex(2, 0).id, 0u);
    EXPECT_NE(SpriteSheet_GetBuildingTurretTex(1, 8).id, 0u);
    EXPECT_NE(SpriteSheet_GetTexture(SPRITE_BUILDING_PROP, 0, 3).id, 0u);
    SpriteSheet_Close();
}

// Close gives back every texture Init made: no two slots share one (which
// would unload it twice), and none of them is alive afterwards. A second
// Init paints the pictures again, not merely new ids: the red Ping Scout
// drawn from its fresh texture shows its engine light and canopy glint, and
// the compiler shows its own hazard chevrons and claw lights.
TEST_F(SpriteSheetTextures, CloseReleasesEverySlotAndInitPaintsAgain) {
    // Starts from Close followed by Init, so the ids gathered below all come from a single Init.
    ASSERT_TRUE(IsWindowReady());
    SpriteSheet_Close();
    SpriteSheet_Init();
    ASSERT_TRUE(SpriteSheet_IsReady());
    // Copies of every slot, empty ones included, are taken before Close so they can be checked
    // after the sheet is released.
    std::vector<Texture2D> made;
    for (int row = 0; row < SPRITE_PALETTE_ROWS; ++row) {
        for (int t = 0; t < UNIT_TYPE_COUNT; ++t) {
            made.push_back(SpriteSheet_GetTexture(SPRITE_UNIT_CHASSIS, row, t));
            made.push_back(SpriteSheet_GetTexture(SPRITE_UNIT_TURRET, row, t));
        }
        for (int t = 0; t < BUILDING_TYPE_COUNT; ++t) {
            made.push_back(SpriteSheet_GetTexture(SPRITE_BUILDING_BASE, row, t));
            made.push_back(SpriteSheet_GetTexture(SPRITE_BUILDING_TURRET, row, t));
        }
    }
    for (int t = 0; t < BUILDING_TYPE_COUNT; ++t) made.push_back(SpriteSheet_GetTexture(SPRITE_BUILDING_PROP, 0, t));
    std::set<unsigned> ids;
    size_t live = 0;
    for (const Texture2D &tex : made) {
        // Empty slots carry id 0 and are excluded from both the count and the duplicate check.
        if (tex.id == 0) continue;
        ++live;
        EXPECT_TRUE(IsTextureValid(tex)) << tex.id;
        // set::insert returns false in .second when the id is already present, which here means
        // two slots share one texture.
        EXPECT_TRUE(ids.insert(tex.id).second) << "texture " << tex.id << " sits in two slots";
    }
    // 7 chassis + 5 turrets + 10 bases + 2 building turrets per row, 2 props.
    EXPECT_EQ(live, (size_t)(SPRITE_PALETTE_ROWS * (7 + 5 + 10 + 2) + 2));

    // The copies in made still hold the ids from before Close, so each one is checked on its own
    // after release.
    SpriteSheet_Close();
    for (const Texture2D &tex : made) EXPECT_FALSE(IsTextureValid(tex)) << tex.id;

    SpriteSheet_Init();
    // Faction 2 maps to row 1; unit type 0 is the Ping scout chassis.
    const Texture2D scout = SpriteSheet_GetUnitChassisTex(2, 0);
    ASSERT_NE(scout.id, 0u);
    BeginDrawing();
    // The opaque black background makes transparent sprite pixels read back as {0,0,0,255}, which
    // is what the CLEAR probe at (44,24) becomes here.
    ClearBackground(Color{0, 0, 0, 255});
    // The scout is drawn at (10,20) and the compiler parts at x 70 and 130. The at() helper below
    // subtracts the scout's offset, so the compiler pixels are read at 60 and 120 plus their own
    // x.
    DrawTexture(scout, 10, 20, WHITE);
    // The compiler's slots hold its own chassis and manipulator, not another unit's.
    DrawTexture(SpriteSheet_GetUnitChassisTex(2, 6), 70, 20, WHITE);
    DrawTexture(SpriteSheet_GetUnitTurretTex(2, 6), 130, 20, WHITE);
    EndDrawing();
    std::vector<unsigned char> frame(320 * 240 * 4);
    // The frame is read back as four bytes per pixel in rows of 320, with y counted from the top
    // as the indexing below assumes.
    ASSERT_TRUE(Platform_ReadFrame(frame.data(), 320, 240));
    auto at = [&](int x, int y) {
        const unsigned char *p = &frame[((size_t)(y + 20) * 320 + (x + 10)) * 4];
        // Alpha is forced to 255 because only the colour channels of the frame are compared.
        return Color{p[0], p[1], p[2], 255};
    };
    // These four reads repeat picture probes of the Ping scout chassis: accent at (6,22), white at
    // (34,24), outline at (43,24) and transparent at (44,24). Here they are taken from the
    // uploaded texture.
    EXPECT_TRUE(Same(at(6, 22), Canvas_GetPalette(2).accent));
    EXPECT_TRUE(Same(at(34, 24), WHITE_C));
    EXPECT_TRUE(Same(at(43, 24), Canvas_GetPalette(2).outline));
    EXPECT_TRUE(Same(at(44, 24), Color{0, 0, 0, 255}));
    // Example: at(60 + 11, 18) reads frame pixel (81,38), which is compiler chassis pixel (11,18)
    // drawn at (70,20), the HAZARD probe from the table.
    EXPECT_TRUE(Same(at(60 + 11, 18), Canvas_GetPalette(2).hazard));
    EXPECT_TRUE(Same(at(60 + 25, 19), Color{0, 240, 180, 255}));
    // These are the compiler turret's claw-light probes at (32,14) and (30,13), read through the
    // offset of 120.
    EXPECT_TRUE(Same(at(120 + 32, 14), WHITE_C));
    EXPECT_TRUE(Same(at(120 + 30, 13), Color{0, 200, 140, 255}));
    // 36 is the compiler turret's paint size in the sizes table, which shows the slot holds the
    // compiler's own manipulator.
    EXPECT_EQ(SpriteSheet_GetUnitTurretTex(2, 6).width, 36);
    // The sheet is closed again so the suite's teardown starts from an empty sheet.
    SpriteSheet_Close();
}
