// The battlefield view: camera input, the F1/F2 keys, the world layers of a
// match frame in their fixed order, and the result panel.
//
// Drawing order is the picture's contract: later layers cover earlier ones
// (effects over units, fog over everything of the world, the result panel
// over the HUD), so a layer that joins goes to its place in WorldView_DrawWorld.
#include "shell/world_view.h"

#include <cmath>
#include <cstdio>

#include "core/theme.h"
#include "core/player_order.h"

#include "render/font_renderer.h"
#include "render/fx_manager.h"
#include "render/order_lines.h"
#include "render/range_rings.h"
#include "render/terrain_draw.h"
#include "render/sprite_sheet_draw.h"
#include "core/config.h"
#include "core/geometry.h"
#include "shell/game.h"
#include "shell/replay_viewer.h"
#include "sim/combat.h"
#include "sim/economy.h"
#include "sim/pathfinder.h"
#include "sim/terrain_grid.h"
#include "ui/hud_view.h"

static const float PI_F = GEO_PI;

// Camera.
static const float EDGE_SCROLL_BAND = 18.0f;  // pixels at each window edge
static const float WHEEL_ZOOM_STEP = 0.12f;
static const float MAP_MARGIN = 50.0f;  // world units the view may look past the map


static const float MOVE_MARKER_TIME = 0.6f;
static const float STRIKE_RETICLE_RADIUS = 180.0f;

static const char *const TOAST_REVEAL_ON = "全战场迷雾全景透视已开启";
static const char *const TOAST_REVEAL_OFF = "全域雷达迷雾遮蔽已恢复";
static const char *const TOAST_INJECT = "战略资材应急注入 (+800 芯片 / +800 算力 / +500 GW)";
static const char *const TOAST_CHEATS_OFF_IN_LAN = "局域网对战中 F1/F2 调试指令已禁用";

static const char *const RESULT_TITLE_WON = "战 役 大 捷";
static const char *const RESULT_TITLE_LOST = "战 役 失 利";
static const char *const RESULT_TEXT_WON = "敌方核心已彻底歼灭，战役取得胜利！";
static const char *const RESULT_TEXT_LOST = "我方核心遭受破坏沦陷，战役宣告失败！";
static const char *const RESULT_HINT = "按 [R] 重新开始  |  按 [ESC] 返回主菜单";
static const char *const RESULT_HINT_REPLAY = "按 [R] 重新开始  |  [V] 观看回放  |  按 [ESC] 返回主菜单";

// Result panel layout, in UI-scale units.
static const float PANEL_WIDTH = 560.0f;
static const float PANEL_HEIGHT = 180.0f;
static const float PANEL_TITLE_Y = 24.0f;
static const float PANEL_TEXT_Y = 74.0f;
static const float PANEL_HINT_Y = 124.0f;
static const float PANEL_TITLE_SIZE = 30.0f;
static const float PANEL_TEXT_SIZE = 15.0f;

static Color WithAlpha(Color c, int alpha) { return ColorWithAlpha(c, alpha); }

static Color FactionOverlayColour(int faction) { return Theme_FactionColour(faction); }

// A player other than the local one (neutral entities are never hidden).
static bool IsOtherPlayer(int faction) { return faction != g_localPlayerFaction && faction != FACTION_NEUTRAL; }

// ---------------------------------------------------------------- keys and camera

static void HandleCheatKeys(void) {
    // A replay shows what was played: its view is the bar's, and it takes
    // no order, not even the injection.
    if (ReplayViewer_IsActive()) return;
    // On the LAN one machine's reveal or injection would be a cheat (and the
    // injection would leave the others' worlds behind): both keys are off.
    if (g_isMultiplayerActive && (IsKeyPressed(KEY_F1) || IsKeyPressed(KEY_F2))) {
        HUDView_ShowToast(&g_hud, TOAST_CHEATS_OFF_IN_LAN, THEME_AMBER);
        return;
    }
    if (IsKeyPressed(KEY_F1)) {
        TerrainGrid_RevealAll(!TerrainGrid_IsRevealedAll());
        HUDView_ShowToast(&g_hud, TerrainGrid_IsRevealedAll() ? TOAST_REVEAL_ON : TOAST_REVEAL_OFF, THEME_CYAN);
    }
    if (IsKeyPressed(KEY_F2)) {
        // Even a cheat takes effect at a tick, so the match's record holds it.
        PlayerOrder order = {};
        order.kind = PLAYER_ORDER_INJECT;
        order.faction = g_localPlayerFaction;
        PlayerOrder_Submit(&order);
        HUDView_ShowToast(&g_hud, TOAST_INJECT, THEME_AMBER);
    }
}


void WorldView_HandleKeysAndCamera(float dt, int screenWidth, int screenHeight) {
    HandleCheatKeys();

    // One speed for the whole frame, from the zoom before the wheel acts.
    const float step = WORLD_VIEW_PAN_SPEED / g_cam.zoom * dt;
    if (IsKeyDown(KEY_UP)) g_cam.target.y -= step;
    if (IsKeyDown(KEY_DOWN)) g_cam.target.y += step;
    if (IsKeyDown(KEY_LEFT)) g_cam.target.x -= step;
    if (IsKeyDown(KEY_RIGHT)) g_cam.target.x += step;

    const Vector2 mouse = GetMousePosition();
    // Only while the window has the pointer: outside it (or before any
    // pointer ever entered) the last known position means nothing.
    if (!g_gameOver && IsWindowFocused() && IsCursorOnScreen()) {
        const float w = (float)screenWidth, h = (float)screenHeight;
        if (mouse.x >= 0.0f && mouse.x <= EDGE_SCROLL_BAND) g_cam.target.x -= step;
        if (mouse.x >= w - EDGE_SCROLL_BAND && mouse.x <= w) g_cam.target.x += step;
        if (mouse.y >= 0.0f && mouse.y <= EDGE_SCROLL_BAND) g_cam.target.y -= step;
        if (mouse.y >= h - EDGE_SCROLL_BAND && mouse.y <= h) g_cam.target.y += step;
    }

    if (IsMouseButtonDown(MOUSE_BUTTON_MIDDLE)) {
        const Vector2 d = GetMouseDelta();
        g_cam.target.x -= d.x / g_cam.zoom;
        g_cam.target.y -= d.y / g_cam.zoom;
    }

    // The offset must already be this frame's screen centre, or the point
    // under the mouse drifts in the frame the window was resized.
    g_cam.offset = {screenWidth * 0.5f, screenHeight * 0.5f};
    const float m = GetMouseWheelMove();
    if (m != 0.0f) {
        const Vector2 before = GetScreenToWorld2D(mouse, g_cam);
        g_cam.zoom = Clamp(g_cam.zoom + WHEEL_ZOOM_STEP * m, WORLD_VIEW_MIN_ZOOM, WORLD_VIEW_MAX_ZOOM);
        const Vector2 after = GetScreenToWorld2D(mouse, g_cam);
        g_cam.target.x += before.x - after.x;
        g_cam.target.y += before.y - after.y;
    }

    const float mapEdge = MapWorldSize();
    g_cam.target.x = Clamp(g_cam.target.x, -MAP_MARGIN, mapEdge + MAP_MARGIN);
    g_cam.target.y = Clamp(g_cam.target.y, -MAP_MARGIN, mapEdge + MAP_MARGIN);
    g_cam.offset = {screenWidth * 0.5f, screenHeight * 0.5f};
}

bool WorldView_GetPlacementTile(Vector2 world, int type, int *tileX, int *tileY) {
    // Floor, not truncation: a point just left of or above the map lies on
    // tile -1, not on tile 0.
    const float fx = floorf(world.x / (float)TILE_SIZE), fy = floorf(world.y / (float)TILE_SIZE);
    const int tx = std::isfinite(fx) && fabsf(fx) < 1e6f ? (int)fx : -1;
    const int ty = std::isfinite(fy) && fabsf(fy) < 1e6f ? (int)fy : -1;
    if (tileX) *tileX = tx;
    if (tileY) *tileY = ty;
    if (!IsValidBuildingType(type)) return false;
    const int w = G_BUILDING_CFG[type].widthTiles;
    const int h = G_BUILDING_CFG[type].heightTiles;
    const int n = Config_GetMapSizeTiles();
    if (tx < 0 || ty < 0 || tx + w > n || ty + h > n) return false;
    return Pathfinder_IsAreaWalkable(tx, ty, w, h);
}

// ---------------------------------------------------------------- world layers

// Capture circle (steady and breathing), core ring, hub, four orbiting
// dots, the capture meter filled from the centre toward the side that
// leads, and the label.
static void DrawRelayNodes(const RelayNode *nodes, int nodeCount) {
    const float t = g_globalAnimTime;
    char label[32];
    for (int i = 0; i < nodeCount; i++) {
        const RelayNode &n = nodes[i];
        const Vector2 c = {(n.tileX + 1) * (float)TILE_SIZE, (n.tileY + 1) * (float)TILE_SIZE};
        const Color col = FactionOverlayColour(n.owner);
        DrawCircleLinesV(c, n.captureRadius, WithAlpha(col, 80));
        DrawCircleLinesV(c, n.captureRadius + 3.0f * sinf((float)i + 2.5f * t), WithAlpha(col, 40));
        DrawCircleLinesV(c, 36.0f, col);
        DrawCircleV(c, 8.0f, col);
        for (int k = 0; k < 4; k++) {
            const float a = (float)k * (PI_F * 0.5f) + 1.5f * t;
            DrawCircleV({c.x + cosf(a) * 36.0f, c.y + sinf(a) * 36.0f}, 2.5f, col);
        }
        const float y0 = c.y - 48.0f;
        const Rectangle bar = {c.x - 30.0f - 1.0f, y0 - 1.0f, 62.0f, 8.0f};
        DrawRectangleRec(bar, {10, 15, 24, 200});
        DrawRectangleLinesEx(bar, 1.0f, {80, 100, 120, 200});
        DrawLineV({c.x, y0}, {c.x, y0 + 6.0f}, {150, 150, 150, 255});
        const float p = n.capture;
        if (p > 0.0f) {
            DrawRectangleRec({c.x, y0, 30.0f * p / 100.0f, 6.0f}, THEME_CYAN);
        } else if (p < 0.0f) {
            // Below zero the meter leans toward faction 2, 3 or 4.
            const float w = 30.0f * -p / 100.0f;
            DrawRectangleRec({c.x - w, y0, w, 6.0f}, FactionOverlayColour(Territory_GetLeaning(i)));
        }
        snprintf(label, sizeof label, "中继节点 #%d", n.id);
        FontRenderer_DrawTextCentered(label, c.x, y0 - 18.0f, 13.0f, col);
    }
}

static void DrawBuildings(const Building *buildings, int buildingCount, int selectedBuilding, bool revealAll) {
    for (int i = 0; i < buildingCount; i++) {
        const Building &b = buildings[i];
        if (!b.active) continue;
        if (IsOtherPlayer(b.faction) && !revealAll && !TerrainGrid_IsTileExplored(b.tileX, b.tileY)) continue;
        SpriteSheet_DrawBuilding(&b, g_globalAnimTime);
        if (i == selectedBuilding) {
            const Rectangle frame = {b.tileX * (float)TILE_SIZE - 3.0f, b.tileY * (float)TILE_SIZE - 3.0f,
                                     b.widthTiles * (float)TILE_SIZE + 6.0f, b.heightTiles * (float)TILE_SIZE + 6.0f};
            DrawRectangleLinesEx(frame, 2.0f, FactionOverlayColour(b.faction));
        }
    }
}

static void DrawUnits(const Unit *units, int unitCount, bool revealAll) {
    for (int i = 0; i < unitCount; i++) {
        const Unit &u = units[i];
        if (!u.active) continue;
        if (IsOtherPlayer(u.faction) && !revealAll && !TerrainGrid_IsPosVisible(u.pos.x, u.pos.y)) continue;
        SpriteSheet_DrawUnit(&u, g_globalAnimTime, g_cam.zoom);
        if (u.selected && IsValidUnitType(u.type)) {
            const float r = G_UNIT_CFG[u.type].radius + 4.0f;
            const Color col = FactionOverlayColour(u.faction);
            RangeRings_DrawOutline(u.pos, r, col, g_cam.zoom);
            RangeRings_DrawOutline(u.pos, r + 1.0f, WithAlpha(col, 120), g_cam.zoom);
        }
    }
}

// What the local player's selection has still to come: the rally point of
// an own selected building, the dashed paths of own selected units.
static void DrawOrderLines(const Unit *units, int unitCount, const Building *buildings, int buildingCount,
                           int selectedBuilding) {
    if (buildings && selectedBuilding >= 0 && selectedBuilding < buildingCount &&
        buildings[selectedBuilding].faction == g_localPlayerFaction)
        OrderLines_DrawRally(&buildings[selectedBuilding], g_cam.zoom);
    for (int i = 0; units && i < unitCount; i++)
        if (units[i].active && units[i].selected && units[i].faction == g_localPlayerFaction)
            OrderLines_DrawUnitPath(&units[i], g_cam.zoom);
}

static void DrawMoveMarker(void) {
    if (g_moveMarkerTimer <= 0.0f) return;
    const float k = g_moveMarkerTimer / MOVE_MARKER_TIME;
    const Color col = WithAlpha(THEME_CYAN, (int)(200.0f * k));
    DrawCircleLinesV(g_moveMarkerPos, 24.0f * (1.0f - k) + 6.0f, col);
    DrawCircleV(g_moveMarkerPos, 3.0f, col);
}

static void DrawStrikeReticle(void) {
    const Vector2 w = GetScreenToWorld2D(GetMousePosition(), g_cam);
    const float r = STRIKE_RETICLE_RADIUS;
    DrawCircleLinesV(w, r, THEME_CYAN);
    DrawCircleLinesV(w, r * 0.5f, WithAlpha(THEME_CYAN, 120));
    DrawLineV({w.x - r, w.y}, {w.x + r, w.y}, THEME_CYAN);
    DrawLineV({w.x, w.y - r}, {w.x, w.y + r}, THEME_CYAN);
}

static void DrawPlacementGhost(int type) {
    const Vector2 w = GetScreenToWorld2D(GetMousePosition(), g_cam);
    int tx = 0, ty = 0;
    const bool valid = WorldView_GetPlacementTile(w, type, &tx, &ty);
    SpriteSheet_DrawGhostBuilding(type, tx, ty, valid, g_globalAnimTime);
}

static void DrawSelectionBox(void) {
    if (!g_isBoxSelecting) return;
    const float x0 = fminf(g_boxStartScreen.x, g_boxCurrentScreen.x);
    const float y0 = fminf(g_boxStartScreen.y, g_boxCurrentScreen.y);
    const Rectangle box = {x0, y0, fabsf(g_boxCurrentScreen.x - g_boxStartScreen.x),
                           fabsf(g_boxCurrentScreen.y - g_boxStartScreen.y)};
    DrawRectangleRec(box, WithAlpha(THEME_CYAN, 30));
    DrawRectangleLinesEx(box, 1.5f, THEME_CYAN);
}

void WorldView_DrawWorld(int screenWidth, int screenHeight, const Unit *units, int unitCount,
                         const Building *buildings, int buildingCount, const RelayNode *nodes, int nodeCount,
                         const WorldViewHud *hud) {
    const WorldViewHud none = {-1, false, 0, false};
    if (!hud) hud = &none;
    const bool revealAll = TerrainGrid_IsRevealedAll();
    int projectileCount = 0;
    const Projectile *projectiles = Combat_GetProjectiles(&projectileCount);

    BeginMode2D(g_cam);
    TerrainGrid_Draw(g_cam, screenWidth, screenHeight);
    if (nodes) DrawRelayNodes(nodes, nodeCount);
    if (buildings) DrawBuildings(buildings, buildingCount, hud->selectedBuilding, revealAll);
    if (hud->placing) DrawPlacementGhost(hud->placingType);
    if (units) DrawUnits(units, unitCount, revealAll);
    Combat_DrawAllSelectionRings(units, units ? unitCount : 0, buildings, buildings ? buildingCount : 0,
                                 hud->selectedBuilding, g_globalAnimTime, g_cam.zoom);
    DrawOrderLines(units, units ? unitCount : 0, buildings, buildings ? buildingCount : 0, hud->selectedBuilding);
    FXManager_DrawProjectiles(projectiles, projectileCount, g_globalAnimTime);
    FXManager_Draw();
    DrawMoveMarker();
    if (hud->strikeTargeting) DrawStrikeReticle();
    TerrainGrid_DrawFog(g_cam, screenWidth, screenHeight);
    EndMode2D();

    DrawSelectionBox();
}

void WorldView_DrawResultPanel(int screenWidth, int screenHeight, float s) {
    if (!g_gameOver) return;
    if (!(s > 0.0f) || !std::isfinite(s)) s = 1.0f;
    const float cx = screenWidth * 0.5f;
    DrawRectangle(0, 0, screenWidth, screenHeight, {0, 0, 0, 160});
    const float panelY = screenHeight * 0.5f - PANEL_HEIGHT * 0.5f * s;
    const Rectangle panel = {cx - PANEL_WIDTH * 0.5f * s, panelY, PANEL_WIDTH * s, PANEL_HEIGHT * s};
    const Color edge = g_playerWon ? THEME_CYAN : THEME_RED;
    DrawRectangleRounded(panel, 0.08f, 4, {10, 16, 26, 245});
    DrawRectangleRoundedLines(panel, 0.08f, 4, 1.0f, edge);
    FontRenderer_DrawTextTitleCentered(g_playerWon ? RESULT_TITLE_WON : RESULT_TITLE_LOST, cx,
                                       panelY + PANEL_TITLE_Y * s, PANEL_TITLE_SIZE * s,
                                       g_playerWon ? THEME_GREEN : THEME_RED);
    FontRenderer_DrawTextCentered(g_playerWon ? RESULT_TEXT_WON : RESULT_TEXT_LOST, cx, panelY + PANEL_TEXT_Y * s,
                                  PANEL_TEXT_SIZE * s, THEME_STEEL);
    FontRenderer_DrawTextCentered(ReplayViewer_CanStart() ? RESULT_HINT_REPLAY : RESULT_HINT, cx,
                                  panelY + PANEL_HINT_Y * s, PANEL_TEXT_SIZE * s, THEME_AMBER);
}
