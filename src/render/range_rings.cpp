// Range rings: the weapon reach of every selected unit and of the selected
// building, the sight of scouts and aircraft, a repair hub's reach. Drawn in
// world space, inside the camera transform.
#include "render/range_rings.h"

#include <cmath>

#include "core/geometry.h"

static const Color REPAIR_GREEN = {45, 250, 110, 255};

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

// Weapon reach: a faint disc, two pulsing outlines and four ticks across
// the ring at its right, left, bottom and top.
static void DrawReachRing(Vector2 c, float r, Color color, float k, float outlineAlpha, float tick) {
    const int x = (int)c.x, y = (int)c.y;
    DrawCircle(x, y, r, Alpha(color, 10));
    DrawCircleLines(x, y, r, Alpha(color, outlineAlpha * k));
    DrawCircleLines(x, y, r - 1.0f, Alpha(color, 80.0f * k));
    const Color t = Alpha(color, outlineAlpha * k);
    const float h = tick * 0.5f;
    DrawLine((int)(c.x + r - h), y, (int)(c.x + r + h), y, t);
    DrawLine((int)(c.x - r - h), y, (int)(c.x - r + h), y, t);
    DrawLine(x, (int)(c.y + r - h), x, (int)(c.y + r + h), t);
    DrawLine(x, (int)(c.y - r - h), x, (int)(c.y - r + h), t);
}

void Combat_DrawUnitRangeRings(const Unit *unit, float time) {
    if (!unit || !unit->active) return;
    const Color color = FactionColor(unit->faction);
    if (unit->attackRange > 0.0f) {
        const float k = 0.93f + 0.07f * sinf(3.5f * time);
        DrawReachRing(unit->pos, unit->attackRange, color, k, 200.0f, 12.0f);
    }
    if (unit->isRecon || unit->isAir) {
        // Sight: 24 dashes slowly turning, and a radar sweep.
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
}

void Combat_DrawBuildingRangeRings(const Building *building, float time) {
    if (!building || !building->active || !IsValidBuildingType(building->type)) return;
    const BuildingConfig &cfg = G_BUILDING_CFG[building->type];
    const Vector2 c = BuildingCentre(building);
    if (building->type == BUILDING_SUPERCOMPUTE_HQ || cfg.hasWeapon ||
        building->type == BUILDING_CYBER_SECURITY_CENTER || building->type == BUILDING_LASER_TURRET) {
        const float k = 0.94f + 0.06f * sinf(3.0f * time);
        const float r = cfg.attackRange > 0.0f ? cfg.attackRange : 250.0f;
        DrawReachRing(c, r, FactionColor(building->faction), k, 210.0f, 16.0f);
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
                                  int selectedBuildingIndex, float time) {
    for (int i = 0; units && i < unitCount; i++) {
        if (units[i].active && units[i].selected) Combat_DrawUnitRangeRings(&units[i], time);
    }
    if (buildings && selectedBuildingIndex >= 0 && selectedBuildingIndex < buildingCount &&
        buildings[selectedBuildingIndex].active) {
        Combat_DrawBuildingRangeRings(&buildings[selectedBuildingIndex], time);
    }
}
