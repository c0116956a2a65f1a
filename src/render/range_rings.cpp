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
#include "render/range_rings.h"

#include <cmath>
#include <cstdint>

#include "core/geometry.h"

static const Color REPAIR_GREEN = {45, 250, 110, 255};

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

static Texture2D s_levels[LEVEL_COUNT];
static int s_levelRadius[LEVEL_COUNT];
static bool s_ready = false;

static Color FactionColor(int faction) {
    switch (faction) {
        case 1: return {0, 220, 255, 255};
        case 2: return {255, 45, 65, 255};
        case 3: return {46, 204, 113, 255};
        case 4: return {255, 200, 40, 255};
        default: return {160, 180, 200, 255};
    }
}

static Color Alpha(Color c, float alpha) { return ColorWithAlpha(c, (int)alpha); }

// A white ring of radius R texels on a (2R + 2)-texel square: the rim one
// texel wide just inside R, the inner outline the texel ring inside that,
// and the faint disc within, each texel judged at its centre.
static Texture2D BakeRing(int R) {
    const int size = 2 * R + 2;
    Image img = GenImageColor(size, size, Color{255, 255, 255, 0});
    if (!img.data) return Texture2D{};
    Color *px = (Color *)img.data;
    const float c = (float)size * 0.5f;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const float d = hypotf((float)x + 0.5f - c, (float)y + 0.5f - c);
            unsigned char a = 0;
            if (d < (float)R - 2.0f) a = DISC_ALPHA;
            else if (d < (float)R - 1.0f) a = INNER_ALPHA;
            else if (d < (float)R) a = RIM_ALPHA;
            px[y * size + x].a = a;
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
        s_levels[i] = BakeRing(s_levelRadius[i]);
        r *= LEVEL_RATIO;
    }
    s_ready = true;
}

void RangeRings_Close(void) {
    for (Texture2D &t : s_levels) {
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

// The faint disc and the two pulsing outlines of a weapon reach. Baked when
// a level fits, else tessellated.
static void DrawReachDisc(Vector2 c, float r, Color color, float k, float outlineAlpha, float zoom) {
    const int level = LevelFor(r, zoom);
    if (level < 0) {
        const int x = (int)c.x, y = (int)c.y;
        DrawCircle(x, y, r, Alpha(color, 10));
        DrawCircleLines(x, y, r, Alpha(color, outlineAlpha * k));
        DrawCircleLines(x, y, r - 1.0f, Alpha(color, 80.0f * k));
        return;
    }
    const Texture2D &tex = s_levels[level];
    const float size = (float)tex.width;
    const float world = size * r / (float)s_levelRadius[level];
    DrawTexturePro(tex, Rectangle{0.0f, 0.0f, size, size}, Rectangle{c.x, c.y, world, world},
                   Vector2{world * 0.5f, world * 0.5f}, 0.0f, Alpha(color, outlineAlpha * k));
}

// Four ticks across the ring at its right, left, bottom and top.
static void DrawReachTicks(Vector2 c, float r, Color color, float k, float outlineAlpha, float tick) {
    const int x = (int)c.x, y = (int)c.y;
    const Color t = Alpha(color, outlineAlpha * k);
    const float h = tick * 0.5f;
    DrawLine((int)(c.x + r - h), y, (int)(c.x + r + h), y, t);
    DrawLine((int)(c.x - r - h), y, (int)(c.x - r + h), y, t);
    DrawLine(x, (int)(c.y + r - h), x, (int)(c.y + r + h), t);
    DrawLine(x, (int)(c.y - r - h), x, (int)(c.y - r + h), t);
}

static float UnitPulse(float time) { return 0.93f + 0.07f * sinf(3.5f * time); }

// Sight of a scout or an aircraft: 24 dashes slowly turning, and a radar
// sweep.
static void DrawSight(const Unit *unit, Color color, float time) {
    const float r = unit->sightTiles * TILE_SIZE;
    const Color dash = Alpha(color, 140);
    for (int i = 0; i < 48; i += 2) {
        const float a0 = (float)i * 2.0f * GEO_PI / 48.0f + 0.25f * time;
        const float a1 = a0 + 0.0850848f;
        DrawLineEx({unit->pos.x + cosf(a0) * r, unit->pos.y + sinf(a0) * r},
                   {unit->pos.x + cosf(a1) * r, unit->pos.y + sinf(a1) * r}, 1.2f, dash);
    }
    const float s = 1.25f * time;
    DrawLineEx(unit->pos, {unit->pos.x + cosf(s) * r, unit->pos.y + sinf(s) * r}, 1.0f, Alpha(color, 45));
}

// The parts of a unit's rings drawn after every disc: ticks and sight.
static void DrawUnitOverlay(const Unit *unit, float time) {
    const Color color = FactionColor(unit->faction);
    if (unit->attackRange > 0.0f)
        DrawReachTicks(unit->pos, unit->attackRange, color, UnitPulse(time), UNIT_OUTLINE_ALPHA, 12.0f);
    if (unit->isRecon || unit->isAir) DrawSight(unit, color, time);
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
        DrawCircle(x, y, r, Alpha(REPAIR_GREEN, 8));
        DrawCircleLines(x, y, r, Alpha(REPAIR_GREEN, 180.0f * k));
        for (int i = 0; i < 4; i++) {
            const float a = (float)i * GEO_PI * 0.5f;
            const float px = c.x + cosf(a) * r, py = c.y + sinf(a) * r;
            DrawLine((int)(px - 6.0f), (int)py, (int)(px + 6.0f), (int)py, REPAIR_GREEN);
            DrawLine((int)px, (int)(py - 6.0f), (int)px, (int)(py + 6.0f), REPAIR_GREEN);
        }
    }
}

void Combat_DrawAllSelectionRings(const Unit *units, int unitCount, const Building *buildings, int buildingCount,
                                  int selectedBuildingIndex, float time, float zoom) {
    // Discs grouped by ring picture, so that each picture is one batch;
    // the tessellated ones (no fitting picture) go first.
    static int8_t s_level[MAX_UNITS];
    if (unitCount > MAX_UNITS) unitCount = MAX_UNITS;
    uint32_t used = 0;
    for (int i = 0; units && i < unitCount; i++) {
        s_level[i] = -1;
        const Unit &u = units[i];
        if (!u.active || !u.selected || !(u.attackRange > 0.0f)) continue;
        const int level = LevelFor(u.attackRange, zoom);
        if (level < 0) {
            DrawUnitDisc(&u, time, zoom);
            continue;
        }
        s_level[i] = (int8_t)level;
        used |= 1u << level;
    }
    for (int level = 0; level < LEVEL_COUNT; level++) {
        if (!(used & (1u << level))) continue;
        for (int i = 0; i < unitCount; i++) {
            if (s_level[i] == level) DrawUnitDisc(&units[i], time, zoom);
        }
    }
    for (int i = 0; units && i < unitCount; i++) {
        if (units[i].active && units[i].selected) DrawUnitOverlay(&units[i], time);
    }
    if (buildings && selectedBuildingIndex >= 0 && selectedBuildingIndex < buildingCount &&
        buildings[selectedBuildingIndex].active) {
        Combat_DrawBuildingRangeRings(&buildings[selectedBuildingIndex], time, zoom);
    }
}
