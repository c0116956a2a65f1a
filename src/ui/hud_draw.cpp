// The HUD's frame. The layout is computed here by the very function (and
// from the very record, facts and scale) the input used this frame, so a
// control is drawn exactly where it is clicked and exactly while it can be.
#include "ui/hud_draw.h"

#include <cmath>
#include <cstdio>

#include "core/config.h"
#include "core/theme.h"
#include "render/font_renderer.h"
#include "sim/hq_upgrade.h"
#include "sim/terrain_grid.h"
#include "tutorial/tutorial_guidance.h"
#include "ui/command_drawer.h"
#include "ui/hud_input.h"
#include "ui/hud_layout.h"
#include "ui/hud_widgets.h"

// Too large for the stack of a per-frame call.
static HUDLayout s_layout;

// Hot requires the rect to be visible, so a hidden control never shows a hover edge even if its
// stale rectangle lies under the mouse.
static Rectangle R(const HUDLayout *l, int id) { return l->rects[id].rect; }
static bool Visible(const HUDLayout *l, int id) { return l->rects[id].visible; }
static bool Hot(const HUDLayout *l, int id, Vector2 m) { return Visible(l, id) && HUDLayout_Contains(R(l, id), m); }

// The fill ratio is clamped into 0..1. A non-positive or NaN cap, and a NaN or negative ratio,
// give 0. For example, 150 of 200 gives 0.75.
static float Fill(float stock, float cap) {
    if (!(cap > 0)) return 0.0f;
    const float f = stock / cap;
    if (!(f > 0)) return 0.0f;
    return f > 1 ? 1.0f : f;
}

// The alpha is clamped into 0..255, with NaN going to 0, before the cast to unsigned char, so the
// cast always receives a value in range.
static Color Alpha(Color c, float a) {
    if (!(a > 0)) a = 0;
    if (a > 255) a = 255;
    c.a = (unsigned char)a;
    return c;
}

// ---------------------------------------------------------------- top bar

static void ResourceBox(const HUDLayout *l, int id, Vector2 mouse, Color hotEdge, Color edge) {
    // A resource box's outline switches to its hot colour while the mouse is over it and the box
    // is visible.
    const Rectangle r = R(l, id);
    DrawRectangleRounded(r, 0.35f, 4, THEME_BOX);
    DrawRectangleRoundedLines(r, 0.35f, 4, 1.0f, Hot(l, id, mouse) ? hotEdge : edge);
}

// Every box's contents are placed from that box's layout rect. The bar is drawn before the boxes
// so they sit on top of it.
static void DrawTopBar(const HUDState *hud, const HUDLayout *l, const HUDFacts *f, const Economy *e, Vector2 mouse,
                       float time) {
    const float s = l->s;
    const Rectangle bar = R(l, HUD_RECT_TOP_BAR);
    DrawRectangleRec(bar, {8, 14, 24, 245});
    DrawLineEx({bar.x, bar.y + bar.height}, {bar.x + bar.width, bar.y + bar.height}, 1.5f, {0, 100, 140, 140});
    // A null economy is replaced by a zeroed one. All numbers then read 0 and every fill bar is
    // empty.
    const Economy zero = {};
    if (!e) e = &zero;
    char text[32];
    // Each box's contents hang off its own rectangle; the icon centre line
    // and text rows sit at fixed heights inside it.
    {
        const Rectangle r = R(l, HUD_RECT_CHIPS_BOX);
        ResourceBox(l, HUD_RECT_CHIPS_BOX, mouse, THEME_WHITE, ThemeAlpha(THEME_TEAL, 220));
        HUDWidget_DrawIconWafer(r.x + 14 * s, r.y + 17 * s, 17 * s, THEME_TEAL);
        snprintf(text, sizeof text, "%.0f/%.0f C", e->chips, e->chipCap);
        HUDText_Draw(text, r.x + 28 * s, r.y + 8 * s, 13.5f * s, THEME_WHITE);
        snprintf(text, sizeof text, "(+%.0f C/s)", e->chipRate);
        HUDText_Draw(text, r.x + 127 * s, r.y + 9 * s, 12 * s, THEME_GREEN);
        // The fill strip is 183s at full and scales with Fill. Chips 150 of cap 200 draw a strip
        // 137.25s wide at s = 1.
        DrawRectangleRec({r.x + 6 * s, r.y + 30 * s, 183 * s * Fill(e->chips, e->chipCap), 2.5f * s}, ThemeAlpha(THEME_TEAL, 220));
    }
    {
        const Rectangle r = R(l, HUD_RECT_POWER_BOX);
        ResourceBox(l, HUD_RECT_POWER_BOX, mouse, {255, 230, 80, 255}, THEME_AMBER);
        HUDWidget_DrawIconLightning(r.x + 14 * s, r.y + 17 * s, 17 * s, THEME_AMBER);
        snprintf(text, sizeof text, "%.0f/%.0f E", e->power, e->powerCap);
        HUDText_Draw(text, r.x + 28 * s, r.y + 8 * s, 13.5f * s, THEME_WHITE);
        snprintf(text, sizeof text, "(%+.0f E/s)", e->powerNet);
        // The net-power text is anchored from the box's right edge. It moves 20s further left
        // while any building is offline, and turns red when the net is negative.
        const float rx = r.x + r.width - (e->offlineCount > 0 ? 88 : 68) * s;
        HUDText_Draw(text, rx, r.y + 9 * s, 12 * s, e->powerNet >= 0 ? THEME_GREEN : THEME_RED);
        DrawRectangleRec({r.x + 6 * s, r.y + 30 * s, 198 * s * Fill(e->power, e->powerCap), 2.5f * s}, THEME_AMBER);
    }
    if (Visible(l, HUD_RECT_POWER_ALARM)) {
        const Rectangle r = R(l, HUD_RECT_POWER_ALARM);
        // The alarm's alpha pulses as (sin 8t · 0.5 + 0.5) · 230, between 0 and 230, repeating
        // about every 0.785 seconds.
        DrawRectangleRec(r, Alpha({220, 20, 30, 255}, (sinf(8 * time) * 0.5f + 0.5f) * 230));
        DrawRectangleLinesEx(r, 1.0f, THEME_AMBER);
        HUDText_DrawCentered("!", r.x + r.width * 0.5f, r.y + 3 * s, 13 * s, THEME_WHITE);
    }
    {
        const Rectangle r = R(l, HUD_RECT_COMPUTE_BOX);
        ResourceBox(l, HUD_RECT_COMPUTE_BOX, mouse, THEME_BRIGHT_CYAN, THEME_CYAN);
        HUDWidget_DrawIconChip(r.x + 14 * s, r.y + 17 * s, 17 * s, THEME_CYAN);
        snprintf(text, sizeof text, "%.0f/%.0f H", e->compute, e->computeCap);
        HUDText_Draw(text, r.x + 28 * s, r.y + 8 * s, 13.5f * s, THEME_WHITE);
        snprintf(text, sizeof text, "(+%.0f H/s)", e->computeRate);
        HUDText_Draw(text, r.x + 127 * s, r.y + 9 * s, 12 * s, THEME_GREEN);
        DrawRectangleRec({r.x + 6 * s, r.y + 30 * s, 183 * s * Fill(e->compute, e->computeCap), 2.5f * s}, THEME_CYAN);
    }
    {
        const Rectangle r = R(l, HUD_RECT_UNIT_COUNT);
        DrawRectangleRounded(r, 0.35f, 4, THEME_BOX);
        DrawRectangleRoundedLines(r, 0.35f, 4, 1.0f, THEME_NAVY);
        // Only the count: no cap of own units exists (the pools are shared),
        // so the bar names none.
        snprintf(text, sizeof text, "载荷%d", f->ownUnitCount);
        HUDText_Draw(text, r.x + 8 * s, r.y + 8 * s, 13 * s, THEME_CYAN);
    }
    // The idle badge is drawn only while the layout marks it visible. Its magnifier is a circle
    // plus a short diagonal handle drawn from the circle's lower right.
    if (l->rects[HUD_RECT_IDLE_BADGE].visible) {
        // Idle compilers waste the economy's best hands: amber, with a
        // search mark, so the eye finds it beside the unit count.
        const Rectangle r = R(l, HUD_RECT_IDLE_BADGE);
        const bool hot = HUDLayout_Contains(r, mouse);
        DrawRectangleRounded(r, 0.35f, 4, hot ? Color{70, 55, 10, 240} : Color{45, 35, 8, 230});
        DrawRectangleRoundedLines(r, 0.35f, 4, 1.0f, THEME_AMBER);
        DrawCircleLinesV({r.x + 11 * s, r.y + r.height * 0.5f}, 5 * s, THEME_AMBER);
        DrawLineEx({r.x + 14 * s, r.y + r.height * 0.5f + 3 * s}, {r.x + 19 * s, r.y + r.height * 0.5f + 8 * s}, 2.0f * s,
                   THEME_AMBER);
        snprintf(text, sizeof text, "%d", f->idleCompilerCount);
        HUDText_Draw(text, r.x + 23 * s, r.y + 5 * s, 13 * s, THEME_AMBER);
    }
    {
        const Rectangle r = R(l, HUD_RECT_CLOCK);
        DrawRectangleRounded(r, 0.35f, 4, THEME_BOX);
        DrawRectangleRoundedLines(r, 0.35f, 4, 1.0f, THEME_NAVY);
        const Vector2 c = {r.x + 14 * s, r.y + 17 * s};
        const float rad = 6.4f * s;
        DrawCircleLinesV(c, rad, THEME_CYAN);
        DrawLineEx(c, {c.x, c.y - 0.65f * rad}, 1.5f, THEME_CYAN);
        DrawLineEx(c, {c.x + 0.5f * rad, c.y}, 1.5f, THEME_CYAN);
        // Match time is clamped into 0..5999999 seconds before it is split into minutes and
        // seconds, so the text fits the 16-byte buffer. For example, 3725.4 reads "62:05".
        float t = hud->matchTime;
        if (!(t > 0)) t = 0;
        if (t > 5999999) t = 5999999;
        char clock[16];
        const int secs = (int)t;
        snprintf(clock, sizeof clock, "%02d:%02d", secs / 60, secs % 60);
        HUDText_Draw(clock, r.x + 28 * s, r.y + 8 * s, 14 * s, THEME_WHITE);
    }
    // A speed button lights when gameSpeed is within 0.1 of its value. A speed of 1.95 lights 2x,
    // and a speed of 3 lights none.
    static const char *const SPEED_LABELS[3] = {"1x", "2x", "4x"};
    static const float SPEEDS[3] = {1, 2, 4};
    for (int k = 0; k < 3; k++) {
        const Rectangle r = R(l, HUD_RECT_SPEED_1X + k);
        const bool on = fabsf(hud->gameSpeed - SPEEDS[k]) <= 0.1f;
        DrawRectangleRounded(r, 0.3f, 4, on ? Color{0, 140, 200, 200} : THEME_BOX);
        DrawRectangleRoundedLines(r, 0.3f, 4, 1.0f, on ? THEME_CYAN : THEME_NAVY);
        HUDText_DrawCentered(SPEED_LABELS[k], r.x + r.width * 0.5f, r.y + 8 * s, 13 * s,
                             on ? THEME_WHITE : Color{160, 190, 220, 200});
    }
    {
        // When paused the button shows a play triangle on a red fill. Otherwise it shows two pause
        // bars.
        const Rectangle r = R(l, HUD_RECT_PAUSE);
        const float c = r.x + r.width * 0.5f, cy = r.y + 17 * s;
        DrawRectangleRounded(r, 0.3f, 4, hud->paused ? Color{160, 40, 50, 220} : THEME_BOX);
        DrawRectangleRoundedLines(r, 0.3f, 4, 1.0f, hud->paused ? THEME_RED : THEME_NAVY);
        if (hud->paused) {
            DrawTriangle({c - 3.75f * s, cy - 5.25f * s}, {c - 3.75f * s, cy + 5.25f * s}, {c + 6 * s, cy}, THEME_WHITE);
        } else {
            DrawRectangleRec({c - 3.75f * s, cy - 4.875f * s, 2.4f * s, 9.75f * s}, THEME_WHITE);
            DrawRectangleRec({c + 1.35f * s, cy - 4.875f * s, 2.4f * s, 9.75f * s}, THEME_WHITE);
        }
    }
    {
        // The settings icon is three bars at -3.3s, 0 and +3.3s from the centre line. Their
        // thickness is a fixed 2 px that does not scale.
        const Rectangle r = R(l, HUD_RECT_SETTINGS);
        DrawRectangleRounded(r, 0.3f, 4, THEME_BOX);
        DrawRectangleRoundedLines(r, 0.3f, 4, 1.0f, THEME_CYAN);
        const float lx = r.x + 14 * s - 4.875f * s, cy = r.y + 17 * s;
        for (int k = -1; k <= 1; k++) DrawRectangleRec({lx, cy + 3.3f * s * k - 1.0f, 9.75f * s, 2.0f}, THEME_CYAN);
        HUDText_Draw("设置", r.x + 28 * s, r.y + 8 * s, 14 * s, THEME_WHITE);
    }
}

// ---------------------------------------------------------------- radar

static Color SideColour(int faction, int local) {
    if (faction == local) return THEME_CYAN;
    return faction == FACTION_NEUTRAL ? THEME_STEEL : THEME_CRIMSON;
}

static void DrawRadar(const HUDState *hud, const HUDLayout *l, const Building *buildings, int buildingCount,
                      const Unit *units, int unitCount, const RelayNode *nodes, int nodeCount, const Camera2D *camera) {
    const float s = l->s;
    const Rectangle p = R(l, HUD_RECT_RADAR);
    DrawRectangleRec(p, THEME_PANEL);
    DrawRectangleLinesEx(p, 1.2f, THEME_NAVY);
    HUDWidget_DrawHoloCorners(p.x, p.y, p.width, p.height, 8 * s, THEME_CYAN);
    HUDText_Draw("拓扑雷达网 // RADAR", p.x + 8 * s, p.y + 5 * s, 12 * s, THEME_CYAN);
    const Rectangle a = R(l, HUD_RECT_RADAR_MAP);
    DrawRectangleRec(a, {6, 10, 18, 255});
    DrawRectangleLinesEx(a, 1.0f, {0, 140, 200, 100});
    const Vector2 c = {a.x + a.width * 0.5f, a.y + a.height * 0.5f};
    DrawLineV({a.x, c.y}, {a.x + a.width, c.y}, {0, 140, 200, 40});
    DrawLineV({c.x, a.y}, {c.x, a.y + a.height}, {0, 140, 200, 40});
    // spinAngle is stored in degrees and converted here. The sweep line reaches 0.48 of the map's
    // width and height from its centre.
    const float ang = hud->spinAngle * 3.14159265f / 180.0f;
    DrawLineEx(c, {c.x + 0.48f * a.width * cosf(ang), c.y + 0.48f * a.height * sinf(ang)}, 1.5f, THEME_CYAN);

    // kx and ky convert tiles to radar pixels across a square map of M tiles. World positions are
    // first divided by TILE_SIZE to get tiles.
    const float M = (float)Config_GetMapSizeTiles();
    const float kx = a.width / M, ky = a.height / M;
    const int local = hud->localFaction;
    const bool reveal = TerrainGrid_IsRevealedAll();
    // Node and building marker sizes are floored, and their corners are floored and shifted 2 px,
    // so markers land on whole pixels around their tile.
    const float node = floorf(5 * s), bsz = floorf(4 * s), dot = 4 * s;
    for (int i = 0; nodes && i < nodeCount; i++) {
        const RelayNode &n = nodes[i];
        // Slots with a non-positive id are skipped, here and in the territory count below.
        if (n.id <= 0) continue;
        DrawRectangleRec({floorf(a.x + n.tileX * kx) - 2, floorf(a.y + n.tileY * ky) - 2, node, node},
                         SideColour(n.owner, local));
    }
    for (int i = 0; buildings && i < buildingCount; i++) {
        const Building &b = buildings[i];
        if (!b.active) continue;
        // Another player's building shows once its corner was explored, as
        // in the world view.
        if (b.faction != local && b.faction != FACTION_NEUTRAL && !reveal && !TerrainGrid_IsTileExplored(b.tileX, b.tileY))
            continue;
        // Own and neutral buildings always show. Other players' buildings show only under
        // reveal-all or once their tile was explored.
        DrawRectangleRec({floorf(a.x + b.tileX * kx) - 2, floorf(a.y + b.tileY * ky) - 2, bsz, bsz},
                         SideColour(b.faction, local));
    }
    // Units as small quads (a circle per unit costs a fan at full pools);
    // another player's only where the world view shows it.
    for (int i = 0; units && i < unitCount; i++) {
        const Unit &u = units[i];
        if (!u.active) continue;
        const bool own = u.faction == local;
        // An enemy unit shows only where its position is visible now. Buildings use "explored"
        // instead, so a building stays on the radar after units vanish from it.
        if (!own && !reveal && !TerrainGrid_IsPosVisible(u.pos.x, u.pos.y)) continue;
        const float x = a.x + u.pos.x / TILE_SIZE * kx, y = a.y + u.pos.y / TILE_SIZE * ky;
        DrawRectangleRec({x - dot * 0.5f, y - dot * 0.5f, dot, dot}, own ? THEME_CYAN : THEME_CRIMSON);
    }
    // The camera frame: the world rectangle the screen really shows.
    if (camera && camera->zoom > 0) {
        const Vector2 w0 = GetScreenToWorld2D({0, 0}, *camera);
        const Vector2 w1 = GetScreenToWorld2D({(float)l->W, (float)l->H}, *camera);
        const float x0 = a.x + w0.x / TILE_SIZE * kx, y0 = a.y + w0.y / TILE_SIZE * ky;
        const float x1 = a.x + w1.x / TILE_SIZE * kx, y1 = a.y + w1.y / TILE_SIZE * ky;
        BeginScissorMode((int)a.x, (int)a.y, (int)ceilf(a.width), (int)ceilf(a.height));
        DrawRectangleLinesEx({x0, y0, x1 - x0, y1 - y0}, 1.0f, THEME_WHITE);
        EndScissorMode();
    }
    // Pings are kept relative to the map area, so a resize keeps them on
    // the spot that was clicked.
    const int pings = hud->radarPingCount < HUD_MAX_PINGS ? hud->radarPingCount : HUD_MAX_PINGS;
    for (int i = 0; i < pings; i++) {
        const float life = hud->radarPingLife[i];
        if (!(life > 0)) continue;
        // Ping positions are fractions of the map area. The ring grows as life falls: at life 0.25
        // the radius is 15s and the alpha about 64.
        const Vector2 q = {a.x + hud->radarPings[i].x * a.width, a.y + hud->radarPings[i].y * a.height};
        DrawCircleLinesV(q, (1 - life) * 20 * s, Alpha(THEME_CYAN, life * 255));
    }

    // Territory shares.
    int own = 0, enemy = 0, counted = 0;
    for (int i = 0; nodes && i < nodeCount; i++) {
        if (nodes[i].id <= 0) continue;
        counted++;
        if (nodes[i].owner == local)
            own++;
        else if (nodes[i].owner != FACTION_NEUTRAL)
            enemy++;
    }
    // With no counted nodes the divisor is 1. Every share is then 0 and neutral takes the full
    // 100.
    const int n = counted > 0 ? counted : 1;
    // Integer division truncates, and neutral takes the remainder so the three shares sum to 100.
    // With 3 own and 2 enemy nodes out of 7, the shares are 42, 28 and 30.
    const int ownPct = own * 100 / n, enemyPct = enemy * 100 / n, neutralPct = 100 - ownPct - enemyPct;
    char text[64];
    snprintf(text, sizeof text, "盟%d%% | 中%d%% | 敌%d%%", ownPct, neutralPct, enemyPct);
    const float ty = a.y + a.height;  // the map's foot: 81 s above the screen's
    HUDText_Draw(text, a.x, ty + 5 * s, 11 * s, THEME_WHITE);
    const float by = ty + 19 * s, bw = a.width;
    // The three segments are laid end to end from the map's left edge in the order own, neutral,
    // enemy, each as wide as its share of the map width.
    DrawRectangleRec({a.x, by, bw * ownPct / 100.0f, 5 * s}, THEME_CYAN);
    DrawRectangleRec({a.x + bw * ownPct / 100.0f, by, bw * neutralPct / 100.0f, 5 * s}, THEME_STEEL);
    DrawRectangleRec({a.x + bw * (ownPct + neutralPct) / 100.0f, by, bw * enemyPct / 100.0f, 5 * s}, THEME_CRIMSON);

    // Both radar buttons take their rectangles from the layout. Their labels name the keys that do
    // the same jobs.
    static const int BUTTONS[2] = {HUD_RECT_RADAR_BASE, HUD_RECT_RADAR_UNITS};
    static const char *const LABELS[2] = {"[空格] 基地", "[H] 单位群"};
    for (int k = 0; k < 2; k++) {
        const Rectangle r = R(l, BUTTONS[k]);
        DrawRectangleRec(r, {16, 28, 44, 220});
        DrawRectangleLinesEx(r, 1.0f, THEME_NAVY);
        HUDText_DrawCentered(LABELS[k], r.x + r.width * 0.5f, r.y + 3 * s, 11 * s, THEME_CYAN);
    }
}

// ---------------------------------------------------------------- selection panel

static void HealthBar(float x, float y, float s, float hp, float maxHp, Color fill) {
    // The bar is 160s wide. Its fill is hp/maxHp clamped into 0..1, and a non-positive maxHp gives
    // an empty bar.
    const Rectangle bar = {x, y, 160 * s, 9 * s};
    DrawRectangleRec(bar, {12, 18, 28, 255});
    float f = maxHp > 0 ? hp / maxHp : 0.0f;
    if (!(f > 0)) f = 0;
    if (f > 1) f = 1;
    DrawRectangleRec({x, y, 160 * s * f, 9 * s}, fill);
    DrawRectangleLinesEx(bar, 1.0f, THEME_NAVY);
}

static void Badge(Rectangle r, Color fill, Color edge, const char *text, Color textColour, float s) {
    DrawRectangleRec(r, fill);
    DrawRectangleLinesEx(r, 1.0f, edge);
    HUDText_DrawCentered(text, r.x + r.width * 0.5f, r.y + 3 * s, 11 * s, textColour);
}

// The control groups the selection belongs to, as numbered badges along the
// panel's foot, so a player sees which number brings these units back.
static void DrawGroupBadges(float x, float y, float s, int groups) {
    // Bit g-1 of the mask stands for group g. Badges are packed 16s apart in ascending order, so a
    // mask of 0b101 draws "1" at x and "3" at x + 16s.
    int k = 0;
    for (int g = 1; g <= 9; g++) {
        if (!(groups & (1 << (g - 1)))) continue;
        const char digit[2] = {(char)('0' + g), '\0'};
        Badge({x + (float)k * 16 * s, y, 13 * s, 14 * s}, {0, 45, 75, 220}, THEME_CYAN, digit, THEME_WHITE, s);
        k++;
    }
}

static void DrawSelectionPanel(const HUDState *hud, const HUDLayout *l, const HUDFacts *facts, const Building *buildings,
                               int buildingCount, const Unit *units, int unitCount, float time) {
    const float s = l->s;
    const Rectangle q = R(l, HUD_RECT_SELECTION_PANEL);
    DrawRectangleRec(q, {10, 16, 26, 245});
    DrawLineEx({q.x, q.y}, {q.x + q.width, q.y}, 1.5f, THEME_NAVY);
    HUDWidget_DrawHoloCorners(q.x, q.y, q.width, q.height, 8 * s, THEME_CYAN);
    // Column 1 starts 86s in and column 2 at 210s. col1 is the width left for column 1's text
    // before column 2, and FitSize shrinks long names to it.
    const float x1 = q.x + 86 * s, x2 = q.x + 210 * s, col1 = x2 - x1 - 6 * s;
    auto Y = [&](float up) { return q.y + q.height - up * s; };  // rows measured up from the screen's foot
    const int local = hud->localFaction;
    char line[64];

    // The lead is the first active selected unit. The count includes every active selected unit of
    // the lead's faction, the lead among them.
    const Unit *lead = nullptr;
    int count = 0;
    for (int i = 0; units && i < unitCount; i++) {
        const Unit &u = units[i];
        if (!u.active || !u.selected) continue;
        if (!lead) lead = &u;
        if (u.faction == lead->faction) count++;
    }
    // A building is shown only when no unit is selected, so a unit selection always takes
    // precedence.
    const Building *b = lead ? nullptr : HUDView_GetSelectedBuilding(hud, buildings, buildingCount);
    HUDWidget_DrawEntityPortrait(q.x + 12 * s, Y(80), 64 * s, 64 * s, lead, b, time, local);

    if (lead && IsValidUnitType(lead->type)) {
        const UnitConfig &cfg = G_UNIT_CFG[lead->type];
        const bool own = lead->faction == local;
        if (own) {
            // "(xN)" is added only when more than one unit of the lead's faction is selected.
            if (count > 1)
                snprintf(line, sizeof line, "%s (x%d)", cfg.nameZh, count);
            else
                snprintf(line, sizeof line, "%s", cfg.nameZh);
            HUDText_Draw(line, x1, Y(84), HUDText_FitSize(line, 17 * s, col1), THEME_CYAN);
            HUDText_Draw(lead->isAir ? "空中战术集群" : "地面作战单位", x1, Y(62), 12 * s, {160, 200, 230, 200});
            // The state badge reads ACTIVE for a move order, FIRING for an attack order, and
            // STANDBY for any other order.
            const char *state = lead->order == ORDER_MOVE ? "ACTIVE" : (lead->order == ORDER_ATTACK ? "FIRING" : "STANDBY");
            Badge({x1, Y(42), 64 * s, 18 * s}, {0, 45, 75, 200}, THEME_CYAN, state, THEME_CYAN, s);
            // The lead's orders waiting in its list (Shift), beside its state.
            if (lead->orderListCount > 0) {
                snprintf(line, sizeof line, "队列 %d/%d", lead->orderListCount, UNIT_ORDER_LIST_MAX);
                HUDText_Draw(line, x1 + 70 * s, Y(40), 12 * s, THEME_AMBER);
            }
            DrawGroupBadges(x1, Y(20), s, facts->selectedGroups);
        } else {
            snprintf(line, sizeof line, "%s [敌方]", cfg.nameZh);
            HUDText_Draw(line, x1, Y(84), HUDText_FitSize(line, 17 * s, col1), THEME_CRIMSON);
            HUDText_Draw("敌方作战单位", x1, Y(62), 12 * s, {255, 160, 160, 200});
            Badge({x1, Y(42), 64 * s, 18 * s}, {60, 15, 20, 200}, THEME_CRIMSON, "HOSTILE", THEME_CRIMSON, s);
        }
        snprintf(line, sizeof line, "%.0f / %.0f HP", lead->hp, lead->maxHp);
        HUDText_Draw(line, x2, Y(84), 13 * s, THEME_WHITE);
        // Own health is green above 0.6, gold above 0.3 and red otherwise; an enemy is always
        // crimson. At 45 of 100 HP (0.45) the bar is gold.
        const float f = lead->maxHp > 0 ? lead->hp / lead->maxHp : 0.0f;
        const Color hc = !own ? THEME_CRIMSON : (f > 0.6f ? THEME_GREEN : (f > 0.3f ? Color{255, 215, 0, 255} : THEME_RED));
        HealthBar(x2, Y(66), s, lead->hp, lead->maxHp, hc);
        const UnitUiTexts *t = HUDNumbers_Unit(lead->type);
        HUDText_Draw(t->panelCombat, x2, Y(50), 12 * s, ThemeAlpha(THEME_BRIGHT_CYAN, 230));
        HUDText_Draw(t->panelUpkeep, x2, Y(32), 12 * s, THEME_AMBER);
    } else if (b && IsValidBuildingType(b->type)) {
        const BuildingConfig &cfg = G_BUILDING_CFG[b->type];
        const BuildingUiDef *d = HUDNumbers_Building(b->type);
        const bool own = b->faction == local;
        if (own) {
            snprintf(line, sizeof line, "%s %s", cfg.nameZh, d->tag);
            HUDText_Draw(line, x1, Y(84), HUDText_FitSize(line, 16 * s, col1), THEME_CYAN);
            const char *second = d->summary;
            // For the HQ, the second line is replaced by its level, with the upgrade percentage
            // while an upgrade runs. The level is shown as at least 1.
            if (b->type == BUILDING_SUPERCOMPUTE_HQ) {
                const int lv = b->hqLevel < 1 ? 1 : b->hqLevel;
                if (b->upgrading)
                    snprintf(line, sizeof line, "科技等级 Lv.%d · 升级中 %d%%", lv, (int)(HqUpgrade_GetProgress(b) * 100.0f));
                else
                    snprintf(line, sizeof line, "科技等级 Lv.%d", lv);
                second = line;
            }
            HUDText_Draw(second, x1, Y(62), HUDText_FitSize(second, 12 * s, col1), {160, 200, 230, 200});
            // Construction is checked before offline, so a building under construction reads
            // BUILDING. Its colour is red only when offline and green otherwise.
            const char *state = b->underConstruction ? "BUILDING" : (b->offline ? "OFFLINE" : "ONLINE");
            const Color c = b->offline ? THEME_RED : THEME_GREEN;
            Badge({x1, Y(42), 68 * s, 18 * s}, {0, 45, 75, 200}, c, state, c, s);
            // A producing building's rally point, in tiles, under the state.
            bool producer = false;
            // A building counts as a producer when any unit type names its type as factoryType.
            for (int t = 0; t < UNIT_TYPE_COUNT; t++) producer = producer || G_UNIT_CFG[t].factoryType == b->type;
            if (producer) {
                if (b->hasRally)
                    snprintf(line, sizeof line, "%s (%d, %d)", b->rallyAttack ? "集结·突击" : "集结点",
                             (int)(b->rallyPoint.x / TILE_SIZE), (int)(b->rallyPoint.y / TILE_SIZE));
                else
                    snprintf(line, sizeof line, "集结点: 右键设定");
                const Color rc = !b->hasRally ? Color{150, 180, 210, 180} : b->rallyAttack ? THEME_CRIMSON : THEME_CYAN;
                HUDText_Draw(line, x1, Y(20), HUDText_FitSize(line, 12 * s, col1), rc);
            }
        } else {
            snprintf(line, sizeof line, "%s [敌方]", cfg.nameZh);
            HUDText_Draw(line, x1, Y(84), HUDText_FitSize(line, 16 * s, col1), THEME_CRIMSON);
            HUDText_Draw("敌方战略建筑", x1, Y(62), 12 * s, {255, 160, 160, 200});
            Badge({x1, Y(42), 64 * s, 18 * s}, {60, 15, 20, 200}, THEME_CRIMSON, "HOSTILE", THEME_CRIMSON, s);
        }
        snprintf(line, sizeof line, "%.0f / %.0f HP", b->hp, b->maxHp);
        HUDText_Draw(line, x2, Y(84), 13 * s, THEME_WHITE);
        HealthBar(x2, Y(66), s, b->hp, b->maxHp, own ? THEME_CYAN : THEME_CRIMSON);
        HUDText_Draw(d->metrics, x2, Y(50), 12 * s, ThemeAlpha(THEME_BRIGHT_CYAN, 230));
        HUDText_Draw(d->tooltip, x2, Y(32), 11.5f * s, {180, 210, 235, 220});
    } else {
        HUDText_Draw("战术主控台 // STANDBY", x1, Y(82), 17 * s, THEME_CYAN);
        HUDText_Draw("单击或框选作战单位以指派战术指令", x1, Y(60), 12 * s, {150, 180, 210, 180});
        Badge({x1, Y(40), 72 * s, 18 * s}, {20, 30, 45, 200}, THEME_NAVY, "LISTENING", {0, 180, 255, 180}, s);
    }
}

// ---------------------------------------------------------------- placement and toast

static void DrawPlacementFootprint(const HUDState *hud, const HUDLayout *l, const Economy *e, const Camera2D *camera,
                                   Vector2 mouse, bool overHud) {
    // The footprint needs an active placement with a valid type and a camera. It is skipped while
    // the mouse is over the HUD, where a click would not place.
    if (!hud->placing || !IsValidBuildingType(hud->placingType) || !camera || overHud) return;
    const BuildingConfig &cfg = G_BUILDING_CFG[hud->placingType];
    const float s = l->s;
    const Vector2 w = GetScreenToWorld2D(mouse, *camera);
    // The mouse's world point is snapped down to its tile. A non-finite result, as from an
    // unusable camera, draws nothing.
    const float tx = floorf(w.x / TILE_SIZE), ty = floorf(w.y / TILE_SIZE);
    if (!std::isfinite(tx) || !std::isfinite(ty)) return;
    const Vector2 p = GetWorldToScreen2D({tx * TILE_SIZE, ty * TILE_SIZE}, *camera);
    const float z = camera->zoom;
    // The footprint's corner is its tile's screen point. Its size is the building's tiles times
    // TILE_SIZE times the zoom, so it matches the world at any zoom.
    const Rectangle r = {p.x, p.y, cfg.widthTiles * TILE_SIZE * z, cfg.heightTiles * TILE_SIZE * z};
    // Placing pays both prices, so the footprint warns when either is short.
    const bool afford = Economy_CanAfford(e, cfg.costChips, cfg.costCompute);
    const Color fill = afford ? ThemeAlpha(THEME_CYAN, 50) : ThemeAlpha(THEME_RED, 50);
    const Color edge = afford ? ThemeAlpha(THEME_CYAN, 120) : ThemeAlpha(THEME_RED, 140);
    DrawRectangleRec(r, fill);
    DrawRectangleLinesEx(r, 1.5f, edge);
    HUDWidget_DrawHoloCorners(r.x, r.y, r.width, r.height, 10 * z, edge);
    // The placement label sits 18s above the footprint in the same colour as its edge, so it turns
    // red too when the player is short.
    HUDText_Draw(HUDNumbers_Building(hud->placingType)->placement, r.x, r.y - 18 * s, 14 * s, edge);
}

static void DrawToast(const HUDState *hud, const HUDLayout *l) {
    // A toast is drawn only while its time is positive and its text is not empty.
    if (!(hud->toastTime > 0) || !hud->toastText[0]) return;
    const float s = l->s;
    // The width is the measured text plus 36s of padding, centred horizontally. The box sits 100s
    // below the screen top.
    const float w = 36 * s + FontRenderer_MeasureText(hud->toastText, 14 * s);
    const float x = ((float)l->W - w) * 0.5f;
    // A toast fades over its last half second, with alpha scaled by toastTime · 2. At 0.25 seconds
    // left the box alpha is 122.5 and the text alpha 127.5.
    const bool fading = hud->toastTime < 0.5f;
    const float a1 = fading ? hud->toastTime * 2 * 245 : 245, a2 = fading ? hud->toastTime * 2 * 255 : 255;
    const Rectangle box = {x, 100 * s, w, 34 * s};
    DrawRectangleRounded(box, 0.3f, 4, Alpha({8, 14, 24, 255}, a1));
    DrawRectangleRoundedLines(box, 0.3f, 4, 1.0f, Alpha(hud->toastColor, a2));
    HUDText_Draw(hud->toastText, x + 18 * s, 108 * s, 14 * s, Alpha(THEME_WHITE, a2));
}

// ---------------------------------------------------------------- the frame

// The frame's facts and the layout drawn from them, shared by the match's
// HUD and the spectator's.
static const HUDLayout *LayOut(HUDState *hud, HUDFacts *facts, const Economy *economy, const Building *buildings,
                               int buildingCount, const Unit *units, int unitCount, int W, int H) {
    // Facts are gathered first because the layout reads them. The result lives in the one static
    // s_layout, so the returned pointer holds only until the next call.
    HUDView_GatherFacts(hud, buildings, buildingCount, units, unitCount, facts);
    HUDLayout_Compute(hud, facts, economy, W, H, HUDLayout_GetScale(hud->uiScaleSetting, W, H), &s_layout);
    return &s_layout;
}

// A null pool has its count set to 0, so every loop below sees an empty pool instead of indexing
// through a null pointer.
void HUDView_Draw(HUDState *hud, const Economy *economy, const Building *buildings, int buildingCount,
                  const Unit *units, int unitCount, const RelayNode *nodes, int nodeCount, const Camera2D *camera,
                  int W, int H, float time) {
    if (!hud) return;
    if (!buildings) buildingCount = 0;
    if (!units) unitCount = 0;
    if (!nodes) nodeCount = 0;
    HUDFacts facts;
    const HUDLayout *l = LayOut(hud, &facts, economy, buildings, buildingCount, units, unitCount, W, H);
    // The mouse is read once, so every hover test this frame uses the same point.
    const Vector2 mouse = GetMousePosition();

    // The draw order is the stacking order: each later call covers what came before. This is why
    // the tooltip and toast come last.
    DrawTopBar(hud, l, &facts, economy, mouse, time);
    DrawRadar(hud, l, buildings, buildingCount, units, unitCount, nodes, nodeCount, camera);
    CommandDrawer_Draw(hud, l, &facts, buildings, buildingCount, mouse);
    DrawSelectionPanel(hud, l, &facts, buildings, buildingCount, units, unitCount, time);
    HUDView_DrawCommsTerminal(hud, l, mouse);
    // The popover hangs below the top bar over the terminal's corner: it is
    // the one the player just opened, so it stays on top of the terminal.
    if (Visible(l, HUD_RECT_POPOVER))
        HUDWidget_DrawResourcePopover(hud->openPopover, R(l, HUD_RECT_POPOVER), economy, buildings, buildingCount, units,
                            unitCount, nodes, nodeCount, l->s, hud->localFaction);
    // The tutorial's marker over the world and the panels, under the
    // footprint and the toast.
    Tutorial_DrawWorldArrow(&hud->tutorial, buildings, buildingCount, units, unitCount, nodes, nodeCount, camera, time);
    // Where a click would not place, no footprint promises it would.
    const bool overHud = HUDView_IsMouseOverHUD(hud, mouse, buildings, buildingCount, units, unitCount, W, H);
    DrawPlacementFootprint(hud, l, economy, camera, mouse, overHud);
    // The tooltip follows the footprint and precedes the toast, so only the toast can cover it.
    CommandDrawer_DrawTooltip(hud, l, &facts, mouse);
    DrawToast(hud, l);
}

// The spectator's frame lays out the HUD the same way but draws only the top bar, the radar and
// the toast: no drawer, selection panel, terminal, marker or footprint.
void HUDView_DrawSpectator(HUDState *hud, const Economy *economy, const Building *buildings, int buildingCount,
                           const Unit *units, int unitCount, const RelayNode *nodes, int nodeCount,
                           const Camera2D *camera, int W, int H, float time) {
    if (!hud) return;
    if (!buildings) buildingCount = 0;
    if (!units) unitCount = 0;
    if (!nodes) nodeCount = 0;
    HUDFacts facts;
    const HUDLayout *l = LayOut(hud, &facts, economy, buildings, buildingCount, units, unitCount, W, H);
    const Vector2 mouse = GetMousePosition();
    DrawTopBar(hud, l, &facts, economy, mouse, time);
    DrawRadar(hud, l, buildings, buildingCount, units, unitCount, nodes, nodeCount, camera);
    DrawToast(hud, l);
}
