// Range rings: the weapon reach of every selected unit and of the selected
// building, the sight of scouts and aircraft, a repair hub's reach. Drawn in
// world space, inside the camera transform.
//
// Half the army selected means hundreds of reach rings at once, and a ring
// tessellated as a disc and two one-pixel bands is some two hundred
// triangles. So the disc and both outlines come from a small set of baked
// ring pictures, one per screen radius from 8 to about 450 pixels in steps
// of a quarter: a ring is one textured quad, scaled up by at most a quarter
// from the level at or below its on-screen radius, so its rim stays one
// to one and a quarter pixels wide, as the tessellated band is. All the
// quads of a frame go out before any tick or dash, so they share one batch.
// Rings too small or too large for the set, or drawn before RangeRings_Init,
// are tessellated as before.
//
// The sight ring of a scout or an aircraft is 24 dashes and a sweep: fifty
// triangles as lines, and a fifth of the army may fly. Its dashes repeat
// every quarter turn, so each level also has a baked quarter of the dashed
// ring, and a sight ring is four copies of it turned a quarter apart (plus
// the turning of the ring itself), eight triangles. They follow every tick
// and sweep, grouped by level like the discs.
#include "render/range_rings.h"

#include <cmath>
#include <cstdint>

#include "core/geometry.h"
#include "core/theme.h"

static const int LEVEL_COUNT = 19;  // fits the bit set of levels in use
static const float LEVEL_FIRST = 8.0f;
static const float LEVEL_RATIO = 1.25f;
// Texel alphas of the baked ring, chosen so that a tint of alpha A (the
// outline's 200 * pulse) gives the outline A, the inner outline 80/200 of A
// and the disc about 10.
static const unsigned char RIM_ALPHA = 255;
static const unsigned char INNER_ALPHA = 102;
static const unsigned char DISC_ALPHA = 13;
static const float UNIT_OUTLINE_ALPHA = 200.0f;

static const unsigned char DASH_ALPHA = 140;
static const float SIGHT_DASH_ARC = 0.0850848f;  // radians of turn a dash spans
static const float SIGHT_DASH_WIDTH = 1.2f;       // line width of a dash
static const int SIGHT_DASHES_PER_QUARTER = 6;    // every other 48th of a turn

// Selection marks: one-pixel outlines of every whole screen radius from
// OUTLINE_FIRST to OUTLINE_LAST pixels. A mark is scaled up from the radius
// at or below its own by less than a pixel, so its rim stays one pixel wide
// to within a fifth (a quarter at the smallest radius).
static const int OUTLINE_FIRST = 4;
static const int OUTLINE_LAST = 64;
static const int OUTLINE_COUNT = OUTLINE_LAST - OUTLINE_FIRST + 1;

static Texture2D s_levels[LEVEL_COUNT];
static Texture2D s_outlines[OUTLINE_COUNT];
static Texture2D s_sightQuarters[LEVEL_COUNT];
static int s_levelRadius[LEVEL_COUNT];
static bool s_ready = false;

static Color FactionColor(int faction) { return Theme_FactionColour(faction); }

// A white ring of radius R texels on a (2R + 2)-texel square: the rim one
// texel wide just inside R at `rim`, the inner outline the texel ring
// inside that at `inner`, and the disc within at `disc`, each texel judged
// at its centre. A selection mark is the rim alone.
static Texture2D BakeRing(int R, unsigned char rim, unsigned char inner, unsigned char disc) {
    const int size = 2 * R + 2;
    Image img = GenImageColor(size, size, Color{255, 255, 255, 0});
    if (!img.data) return Texture2D{};
    Color *px = (Color *)img.data;
    const float c = (float)size * 0.5f;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const float d = hypotf((float)x + 0.5f - c, (float)y + 0.5f - c);
            unsigned char a = 0;
            if (d < (float)R - 2.0f) a = disc;
            else if (d < (float)R - 1.0f) a = inner;
            else if (d < (float)R) a = rim;
            px[y * size + x].a = a;
        }
    }
    Texture2D tex = LoadTextureFromImage(img);
    UnloadImage(img);
    if (tex.id != 0) SetTextureFilter(tex, TEXTURE_FILTER_POINT);
    return tex;
}

// The first quarter turn of a sight ring of radius R texels, its centre at
// texel corner (0, 0): the six dashes of that quarter as lines of the dash
// width between their end points on the circle, each texel judged at its
// centre, as a rasteriser judges a pixel.
static Texture2D BakeSightQuarter(int R) {
    const int size = R + 2;
    Image img = GenImageColor(size, size, Color{255, 255, 255, 0});
    if (!img.data) return Texture2D{};
    Color *px = (Color *)img.data;
    const float half = SIGHT_DASH_WIDTH * 0.5f;
    for (int j = 0; j < SIGHT_DASHES_PER_QUARTER; j++) {
        const float a0 = (float)(2 * j) * 2.0f * GEO_PI / 48.0f;
        const float a1 = a0 + SIGHT_DASH_ARC;
        const float x0 = cosf(a0) * (float)R, y0 = sinf(a0) * (float)R;
        const float x1 = cosf(a1) * (float)R, y1 = sinf(a1) * (float)R;
        const float dx = x1 - x0, dy = y1 - y0;
        const float len = sqrtf(dx * dx + dy * dy);
        const float ux = dx / len, uy = dy / len;
        const int bx0 = Clamp((int)floorf(fminf(x0, x1) - 2.0f), 0, size - 1);
        const int bx1 = Clamp((int)ceilf(fmaxf(x0, x1) + 2.0f), 0, size - 1);
        const int by0 = Clamp((int)floorf(fminf(y0, y1) - 2.0f), 0, size - 1);
        const int by1 = Clamp((int)ceilf(fmaxf(y0, y1) + 2.0f), 0, size - 1);
        for (int y = by0; y <= by1; y++) {
            for (int x = bx0; x <= bx1; x++) {
                const float px0 = (float)x + 0.5f - x0, py0 = (float)y + 0.5f - y0;
                const float along = px0 * ux + py0 * uy;
                const float across = px0 * uy - py0 * ux;
                if (along >= 0.0f && along <= len && fabsf(across) <= half) px[y * size + x].a = 255;
            }
        }
    }
    Texture2D tex = LoadTextureFromImage(img);
    UnloadImage(img);
    if (tex.id != 0) SetTextureFilter(tex, TEXTURE_FILTER_POINT);
    return tex;
}

void RangeRings_Init(void) {
    if (s_ready) return;
    float r = LEVEL_FIRST;
    for (int i = 0; i < LEVEL_COUNT; i++) {
        s_levelRadius[i] = (int)r;
        s_levels[i] = BakeRing(s_levelRadius[i], RIM_ALPHA, INNER_ALPHA, DISC_ALPHA);
        s_sightQuarters[i] = BakeSightQuarter(s_levelRadius[i]);
        r *= LEVEL_RATIO;
    }
    for (int i = 0; i < OUTLINE_COUNT; i++) s_outlines[i] = BakeRing(OUTLINE_FIRST + i, 255, 0, 0);
    s_ready = true;
}

void RangeRings_Close(void) {
    for (int i = 0; i < LEVEL_COUNT; i++) {
        if (s_levels[i].id != 0) UnloadTexture(s_levels[i]);
        if (s_sightQuarters[i].id != 0) UnloadTexture(s_sightQuarters[i]);
        s_levels[i] = Texture2D{};
        s_sightQuarters[i] = Texture2D{};
    }
    for (Texture2D &t : s_outlines) {
        if (t.id != 0) UnloadTexture(t);
        t = Texture2D{};
    }
    s_ready = false;
}

// The baked level for a ring of world radius r at this zoom: the largest at
// or below its screen radius, if that is within a quarter of it; else -1.
static int LevelFor(float r, float zoom) {
    if (!s_ready) return -1;
    const float screen = r * zoom;
    if (!(screen >= (float)s_levelRadius[0]) || screen > (float)s_levelRadius[LEVEL_COUNT - 1] * LEVEL_RATIO) return -1;
    int best = -1;
    for (int i = 0; i < LEVEL_COUNT && (float)s_levelRadius[i] <= screen; i++) best = i;
    if (best < 0 || s_levels[best].id == 0) return -1;
    return best;
}

void RangeRings_DrawOutline(Vector2 centre, float r, Color colour, float zoom) {
    const float screen = r * zoom;
    const int level = s_ready && screen >= (float)OUTLINE_FIRST && screen < (float)(OUTLINE_LAST + 1)
                          ? (int)screen - OUTLINE_FIRST
                          : -1;
    if (level < 0 || s_outlines[level].id == 0) {
        DrawCircleLinesV(centre, r, colour);
        return;
    }
    const Texture2D &tex = s_outlines[level];
    const float size = (float)tex.width;
    const float world = size * r / (float)(OUTLINE_FIRST + level);
    DrawTexturePro(tex, Rectangle{0.0f, 0.0f, size, size}, Rectangle{centre.x, centre.y, world, world},
                   Vector2{world * 0.5f, world * 0.5f}, 0.0f, colour);
}

// The faint disc and the two pulsing outlines of a weapon reach. Baked when
// a level fits, else tessellated.
static void DrawReachDisc(Vector2 c, float r, Color color, float k, float outlineAlpha, float zoom) {
    const int level = LevelFor(r, zoom);
    if (level < 0) {
        const int x = (int)c.x, y = (int)c.y;
        DrawCircle(x, y, r, ColorWithAlpha(color, 10));
        DrawCircleLines(x, y, r, ColorWithAlpha(color, (int)(outlineAlpha * k)));
        DrawCircleLines(x, y, r - 1.0f, ColorWithAlpha(color, (int)(80.0f * k)));
        return;
    }
    const Texture2D &tex = s_levels[level];
    const float size = (float)tex.width;
    const float world = size * r / (float)s_levelRadius[level];
    DrawTexturePro(tex, Rectangle{0.0f, 0.0f, size, size}, Rectangle{c.x, c.y, world, world},
                   Vector2{world * 0.5f, world * 0.5f}, 0.0f, ColorWithAlpha(color, (int)(outlineAlpha * k)));
}

// Four ticks across the ring at its right, left, bottom and top.
static void DrawReachTicks(Vector2 c, float r, Color color, float k, float outlineAlpha, float tick) {
    const int x = (int)c.x, y = (int)c.y;
    const Color t = ColorWithAlpha(color, (int)(outlineAlpha * k));
    const float h = tick * 0.5f;
    DrawLine((int)(c.x + r - h), y, (int)(c.x + r + h), y, t);
    DrawLine((int)(c.x - r - h), y, (int)(c.x - r + h), y, t);
    DrawLine(x, (int)(c.y + r - h), x, (int)(c.y + r + h), t);
    DrawLine(x, (int)(c.y - r - h), x, (int)(c.y - r + h), t);
}

static float UnitPulse(float time) { return 0.93f + 0.07f * sinf(3.5f * time); }

static bool HasSight(const Unit *unit) { return unit->isRecon || unit->isAir; }
static float SightRadius(const Unit *unit) { return unit->sightTiles * TILE_SIZE; }

// The 24 dashes of a sight ring, slowly turning: four baked quarters when a
// level fits, else one line each.
static void DrawSightDashes(const Unit *unit, Color color, float time, float zoom) {
    const float r = SightRadius(unit);
    const Color dash = ColorWithAlpha(color, DASH_ALPHA);
    const float turn = 0.25f * time;
    const int level = LevelFor(r, zoom);
    if (level < 0 || s_sightQuarters[level].id == 0) {
        for (int i = 0; i < 48; i += 2) {
            const float a0 = (float)i * 2.0f * GEO_PI / 48.0f + turn;
            const float a1 = a0 + SIGHT_DASH_ARC;
            DrawLineEx({unit->pos.x + cosf(a0) * r, unit->pos.y + sinf(a0) * r},
                       {unit->pos.x + cosf(a1) * r, unit->pos.y + sinf(a1) * r}, SIGHT_DASH_WIDTH, dash);
        }
        return;
    }
    const Texture2D &tex = s_sightQuarters[level];
    const float size = (float)tex.width;
    const float world = size * r / (float)s_levelRadius[level];
    const float degrees = turn * (180.0f / GEO_PI);
    for (int q = 0; q < 4; q++) {
        DrawTexturePro(tex, Rectangle{0.0f, 0.0f, size, size}, Rectangle{unit->pos.x, unit->pos.y, world, world},
                       Vector2{0.0f, 0.0f}, degrees + 90.0f * (float)q, dash);
    }
}

// The radar sweep of a sight ring.
static void DrawSightSweep(const Unit *unit, Color color, float time) {
    const float r = SightRadius(unit);
    const float s = 1.25f * time;
    DrawLineEx(unit->pos, {unit->pos.x + cosf(s) * r, unit->pos.y + sinf(s) * r}, 1.0f, ColorWithAlpha(color, 45));
}

// The shapes of a unit's rings drawn after every disc: ticks and the sweep.
static void DrawUnitOverlay(const Unit *unit, float time) {
    const Color color = FactionColor(unit->faction);
    if (unit->attackRange > 0.0f)
        DrawReachTicks(unit->pos, unit->attackRange, color, UnitPulse(time), UNIT_OUTLINE_ALPHA, 12.0f);
    if (HasSight(unit)) DrawSightSweep(unit, color, time);
}

static void DrawUnitDisc(const Unit *unit, float time, float zoom) {
    if (unit->attackRange > 0.0f)
        DrawReachDisc(unit->pos, unit->attackRange, FactionColor(unit->faction), UnitPulse(time), UNIT_OUTLINE_ALPHA,
                      zoom);
}

void Combat_DrawUnitRangeRings(const Unit *unit, float time, float zoom) {
    if (!unit || !unit->active) return;
    DrawUnitDisc(unit, time, zoom);
    DrawUnitOverlay(unit, time);
    if (HasSight(unit)) DrawSightDashes(unit, FactionColor(unit->faction), time, zoom);
}

void Combat_DrawBuildingRangeRings(const Building *building, float time, float zoom) {
    if (!building || !building->active || !IsValidBuildingType(building->type)) return;
    const BuildingConfig &cfg = G_BUILDING_CFG[building->type];
    const Vector2 c = BuildingCentre(building);
    if (building->type == BUILDING_SUPERCOMPUTE_HQ || cfg.hasWeapon ||
        building->type == BUILDING_CYBER_SECURITY_CENTER || building->type == BUILDING_LASER_TURRET) {
        const float k = 0.94f + 0.06f * sinf(3.0f * time);
        const float r = cfg.attackRange > 0.0f ? cfg.attackRange : 250.0f;
        DrawReachDisc(c, r, FactionColor(building->faction), k, 210.0f, zoom);
        DrawReachTicks(c, r, FactionColor(building->faction), k, 210.0f, 16.0f);
    } else if (building->type == BUILDING_MAINTENANCE_HUB) {
        // Repair reach with a small cross on the ring at the four compass points.
        const float k = 0.92f + 0.08f * sinf(4.0f * time);
        const float r = 336.0f;
        const int x = (int)c.x, y = (int)c.y;
        DrawCircle(x, y, r, ColorWithAlpha(THEME_GREEN, 8));
        DrawCircleLines(x, y, r, ColorWithAlpha(THEME_GREEN, (int)(180.0f * k)));
        for (int i = 0; i < 4; i++) {
            const float a = (float)i * GEO_PI * 0.5f;
            const float px = c.x + cosf(a) * r, py = c.y + sinf(a) * r;
            DrawLine((int)(px - 6.0f), (int)py, (int)(px + 6.0f), (int)py, THEME_GREEN);
            DrawLine((int)px, (int)(py - 6.0f), (int)px, (int)(py + 6.0f), THEME_GREEN);
        }
    }
}

// draw(unit) for every active selected unit to which radius(unit) gives a
// ring (> 0), grouped by ring picture so that each picture is one batch;
// rings with no fitting picture go first, in pool order.
template <typename RadiusFn, typename DrawFn>
static void DrawByPicture(const Unit *units, int unitCount, float zoom, const Texture2D *pictures, RadiusFn radius,
                          DrawFn draw) {
    static int8_t s_level[MAX_UNITS];
    uint32_t used = 0;
    for (int i = 0; i < unitCount; i++) {
        s_level[i] = -1;
        const Unit &u = units[i];
        if (!u.active || !u.selected || !(radius(u) > 0.0f)) continue;
        const int level = LevelFor(radius(u), zoom);
        if (level < 0 || pictures[level].id == 0) {
            draw(u);
            continue;
        }
        s_level[i] = (int8_t)level;
        used |= 1u << level;
    }
    for (int level = 0; level < LEVEL_COUNT; level++) {
        if (!(used & (1u << level))) continue;
        for (int i = 0; i < unitCount; i++) {
            if (s_level[i] == level) draw(units[i]);
        }
    }
}

void Combat_DrawAllSelectionRings(const Unit *units, int unitCount, const Building *buildings, int buildingCount,
                                  int selectedBuildingIndex, float time, float zoom) {
    if (unitCount > MAX_UNITS) unitCount = MAX_UNITS;
    if (!units) unitCount = 0;
    // Every reach disc, then every tick and sweep (shapes, which never break
    // a batch), then every sight ring's dashes.
    DrawByPicture(
        units, unitCount, zoom, s_levels, [](const Unit &u) { return u.attackRange; },
        [&](const Unit &u) { DrawUnitDisc(&u, time, zoom); });
    for (int i = 0; i < unitCount; i++) {
        if (units[i].active && units[i].selected) DrawUnitOverlay(&units[i], time);
    }
    DrawByPicture(
        units, unitCount, zoom, s_sightQuarters, [](const Unit &u) { return HasSight(&u) ? SightRadius(&u) : 0.0f; },
        [&](const Unit &u) { DrawSightDashes(&u, FactionColor(u.faction), time, zoom); });
    if (buildings && selectedBuildingIndex >= 0 && selectedBuildingIndex < buildingCount &&
        buildings[selectedBuildingIndex].active) {
        Combat_DrawBuildingRangeRings(&buildings[selectedBuildingIndex], time, zoom);
    }
}
