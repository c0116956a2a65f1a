// The HUD's small drawing routines. Positions inside a panel hang off the
// layout's rectangle of that panel, so a panel moves as one piece.
#include "ui/hud_widgets.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/theme.h"
#include "render/font_renderer.h"

// Colours of the popover's indented source and consumer lines and of the rule under its title.
static const Color COLOUR_BULLET = {180, 210, 240, 220};
static const Color COLOUR_DIVIDER = {0, 100, 140, 140};

// Set by HUDText_SetObserver. The three HUDText draw routines pass it every non-null string just
// before the font draws it. While it is null, nothing is passed.
static void (*s_textObserver)(const char *text) = nullptr;
// The chat log that the chat page reads: a line count and a getter by index. Either may be null.
// HUDView_SetChatSource replaces it whole.
static HUDChatSource s_chat = {nullptr, nullptr};
// Fills in the labels of one tutorial step for the intel page. When it is null or returns false,
// the step badge stays blank and no title, goal or help is drawn.
static bool (*s_tutorialText)(int step, HUDTutorialText *out) = nullptr;

// ---------------------------------------------------------------- text

void HUDText_SetObserver(void (*observer)(const char *text)) { s_textObserver = observer; }

// Shrinks the size in proportion to the overflow, assuming width grows linearly with size.
// Example: text measuring 200 at size 20 in a width of 150 gives 20 * 150 / 200 = 15. Text that
// already fits, or that measures 0, keeps its size.
float HUDText_FitSize(const char *text, float size, float width) {
    const float w = FontRenderer_MeasureText(text, size);
    return w > width && w > 0 ? size * width / w : size;
}

// Text that already begins with "[sender]" is copied as it is, so the tag is not doubled; any
// other text becomes "[sender]: text". Example: sender "A" and text "[A] hi" give "[A] hi", while
// text "hi" gives "[A]: hi". A null sender or text counts as empty. A null or empty buffer returns
// an empty literal rather than `out`.
const char *HUDText_ChatLine(char *out, int size, const char *sender, const char *text) {
    if (!out || size <= 0) return "";
    if (!sender) sender = "";
    if (!text) text = "";
    const size_t n = strlen(sender);
    // text[n + 1] is read only after strncmp has matched n non-NUL bytes, so it lies within the
    // string (at worst on its NUL). With an empty sender, "[]" counts as tagged.
    const bool tagged = text[0] == '[' && strncmp(text + 1, sender, n) == 0 && text[n + 1] == ']';
    // snprintf cuts either form to size - 1 bytes and always ends it with a NUL.
    if (tagged) snprintf(out, (size_t)size, "%s", text);
    else snprintf(out, (size_t)size, "[%s]: %s", sender, text);
    return out;
}

void HUDText_Draw(const char *text, float x, float y, float size, Color colour) {
    // A null text skips the observer but is still handed to the font renderer.
    if (s_textObserver && text) s_textObserver(text);
    FontRenderer_DrawText(text, x, y, size, colour);
}

void HUDText_DrawCentered(const char *text, float centreX, float y, float size, Color colour) {
    if (s_textObserver && text) s_textObserver(text);
    FontRenderer_DrawTextCentered(text, centreX, y, size, colour);
}

void HUDText_DrawRight(const char *text, float rightX, float y, float size, Color colour) {
    if (s_textObserver && text) s_textObserver(text);
    FontRenderer_DrawTextRight(text, rightX, y, size, colour);
}

// ---------------------------------------------------------------- shapes and icons

void HUDWidget_DrawHoloCorners(float x, float y, float w, float h, float len, Color c) {
    // Two strokes per corner, each `len` long along its edge and pointing inward; the rest of the
    // outline is not drawn.
    const float r = x + w, b = y + h;
    DrawLineEx({x, y}, {x + len, y}, 1.5f, c);
    DrawLineEx({x, y}, {x, y + len}, 1.5f, c);
    DrawLineEx({r, y}, {r - len, y}, 1.5f, c);
    DrawLineEx({r, y}, {r, y + len}, 1.5f, c);
    DrawLineEx({x, b}, {x + len, b}, 1.5f, c);
    DrawLineEx({x, b}, {x, b - len}, 1.5f, c);
    DrawLineEx({r, b}, {r - len, b}, 1.5f, c);
    DrawLineEx({r, b}, {r, b - len}, 1.5f, c);
}

void HUDWidget_DrawIconClose(float x, float y, float size, Color c) {
    // Both arms reach 0.35 size from the centre each way, so the cross covers 70% of `size`.
    const float d = 0.35f * size;
    DrawLineEx({x - d, y - d}, {x + d, y + d}, 2.5f, c);
    DrawLineEx({x - d, y + d}, {x + d, y - d}, 2.5f, c);
}

void HUDWidget_DrawIconWafer(float x, float y, float size, Color c) {
    // Six vertices at radius 0.45 size, 60 degrees apart, starting at angle 0 (pointing right).
    const float r = 0.45f * size;
    Vector2 p[6];
    for (int i = 0; i < 6; i++) {
        const float a = (float)i * 3.14159265f / 3.0f;
        p[i] = {x + r * cosf(a), y + r * sinf(a)};
    }
    // The spokes are always faint teal; only the rim and the hub dot take `c`.
    for (int i = 0; i < 6; i++) DrawLineV({x, y}, p[i], ThemeAlpha(THEME_TEAL, 120));
    for (int i = 0; i < 6; i++) DrawLineEx(p[i], p[(i + 1) % 6], 1.5f, c);
    DrawCircleV({x, y}, 2.5f, c);
}

void HUDWidget_DrawIconChip(float x, float y, float size, Color c) {
    // f is half the side of the chip body and p the pin length. The inner dark square is 60% of
    // the body, leaving a border of `c`.
    const float f = 0.32f * size, p = 0.18f * size;
    DrawRectangleRec({x - f, y - f, 2 * f, 2 * f}, c);
    DrawRectangleRec({x - 0.6f * f, y - 0.6f * f, 1.2f * f, 1.2f * f}, {10, 16, 26, 255});
    // Three pins per side, at -0.55 f, 0 and +0.55 f from the centre line.
    for (int k = -1; k <= 1; k++) {
        const float o = 0.55f * f * (float)k;
        DrawLineEx({x + o, y - f}, {x + o, y - f - p}, 1.5f, c);
        DrawLineEx({x + o, y + f}, {x + o, y + f + p}, 1.5f, c);
        DrawLineEx({x - f, y + o}, {x - f - p, y + o}, 1.5f, c);
        DrawLineEx({x + f, y + o}, {x + f + p, y + o}, 1.5f, c);
    }
}

// One triangle whatever the winding of its points.
static void Triangle(Vector2 a, Vector2 b, Vector2 c, Color col) {
    // The sign of the cross product of ab and ac gives the winding. raylib's DrawTriangle fills
    // only one winding, so b and c are swapped when the cross is not negative; the triangle then
    // draws whichever way its points were given.
    const float cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (cross < 0)
        DrawTriangle(a, b, c, col);
    else
        DrawTriangle(a, c, b, col);
}

void HUDWidget_DrawIconLightning(float x, float y, float size, Color c) {
    // g offsets the two inner joints Hh and R in opposite directions from the centre. F-A-Hh and
    // F-Hh-R form the upper blade, and Hh-B-O and Hh-O-R the lower one, giving a slanted zigzag
    // from F at the top to B at the bottom.
    const float g = 0.05f * size;
    const Vector2 F = {x + 0.15f * size, y - 0.5f * size}, A = {x - 0.4f * size, y + g}, Hh = {x - g, y + g},
                  B = {x - 0.2f * size, y + 0.5f * size}, O = {x + 0.4f * size, y - g}, R = {x + g, y - g};
    Triangle(F, A, Hh, c);
    Triangle(Hh, B, O, c);
    Triangle(Hh, O, R, c);
    Triangle(F, Hh, R, c);
}

// ---------------------------------------------------------------- pictographs

static void UnitPictograph(float m, float c, float k, int type) {
    // Every case is drawn at fixed pixel offsets around (m, c), except the scout, whose points
    // scale with k. A type not listed gets a plain dot.
    switch (type) {
        case UNIT_PING_SCOUT: {
            const Vector2 l = {m - 0.4f * k, c + 0.35f * k}, t = {m, c - 0.4f * k}, r = {m + 0.4f * k, c + 0.35f * k};
            DrawLineEx(l, t, 2.0f, THEME_CYAN);
            DrawLineEx(t, r, 2.0f, THEME_CYAN);
            DrawLineEx(l, {m, c + 0.15f * k}, 1.5f, THEME_CYAN);
            DrawLineEx(r, {m, c + 0.15f * k}, 1.5f, THEME_CYAN);
            break;
        }
        case UNIT_WORM_PROBE:
            // Five dots along a sine curve, radius (3 - |i|) * 2.2 + 1: 7.6 in the middle down to
            // 3.2 at both ends.
            for (int i = -2; i <= 2; i++)
                DrawCircleV({m + 4.5f * i, c + 3.0f * sinf(1.5f * i)}, (3 - abs(i)) * 2.2f + 1.0f, THEME_CYAN);
            break;
        case UNIT_BOTNET_SWARM:
            DrawCircleLinesV({m, c - 4}, 5, THEME_CYAN);
            DrawCircleLinesV({m - 7, c + 5}, 4, THEME_CYAN);
            DrawCircleLinesV({m + 7, c + 5}, 4, THEME_CYAN);
            break;
        case UNIT_TROJAN_INJECTOR:
            DrawRectangleLinesEx({m - 7, c - 7, 14, 14}, 1.0f, THEME_CYAN);
            DrawCircleV({m, c}, 3, THEME_AMBER);
            break;
        case UNIT_OVERFLOW_DISRUPTOR:
            DrawRectangleLinesEx({m - 9, c - 5, 18, 12}, 1.0f, THEME_CYAN);
            DrawLineEx({m, c - 5}, {m, c - 12}, 3.0f, THEME_CYAN);
            break;
        case UNIT_ROOT_ESCALATOR:
            DrawCircleLinesV({m, c}, 10, THEME_CYAN);
            DrawCircleV({m, c}, 4, {180, 50, 240, 255});
            break;
        case UNIT_COMPILER:
            DrawRectangleLinesEx({m - 6, c - 6, 12, 12}, 1.0f, {50, 240, 160, 255});
            DrawLineEx({m - 8, c - 8}, {m - 3, c - 3}, 2.0f, THEME_CYAN);
            DrawLineEx({m + 8, c - 8}, {m + 3, c - 3}, 2.0f, THEME_CYAN);
            DrawCircleV({m, c}, 2.5f, {80, 255, 200, 255});
            break;
        default: DrawCircleV({m, c}, 6, THEME_CYAN); break;
    }
}

static void BuildingPictograph(float m, float c, float k, int type) {
    // Shapes use fixed pixel sizes except the fusion plant and the wafer foundry, which hand k to
    // their icon routines as the icon size.
    switch (type) {
        case BUILDING_QUANTUM_RELAY:
            DrawCircleLinesV({m, c}, 9, THEME_BRIGHT_CYAN);
            DrawCircleLinesV({m, c}, 5, {0, 180, 240, 200});
            DrawCircleV({m, c}, 2.5f, THEME_WHITE);
            break;
        case BUILDING_FUSION_PLANT: HUDWidget_DrawIconLightning(m, c, k, THEME_AMBER); break;
        case BUILDING_WAFER_FOUNDRY: HUDWidget_DrawIconWafer(m, c, k, THEME_TEAL); break;
        case BUILDING_BATTERY_NEXUS:
            DrawRectangleLinesEx({m - 8, c - 10, 16, 20}, 1.0f, THEME_AMBER);
            DrawRectangleRec({m - 4, c - 13, 8, 3}, THEME_AMBER);
            DrawRectangleRec({m - 6, c - 2, 12, 10}, {255, 200, 0, 180});
            break;
        case BUILDING_MAINTENANCE_HUB:
            DrawRectangleRec({m - 3, c - 9, 6, 18}, THEME_GREEN);
            DrawRectangleRec({m - 9, c - 3, 18, 6}, THEME_GREEN);
            break;
        case BUILDING_ROBOTICS_FACTORY:
            DrawRectangleLinesEx({m - 9, c - 9, 18, 18}, 1.0f, THEME_CYAN);
            // The chip icon inside gets a fixed size of 14, whatever k is.
            HUDWidget_DrawIconChip(m, c, 14, THEME_CYAN);
            break;
        case BUILDING_HEAVY_WAR_FACTORY:
            DrawRectangleLinesEx({m - 11, c - 11, 22, 22}, 1.0f, THEME_CYAN);
            DrawLineEx({m - 7, c}, {m + 7, c}, 2.0f, THEME_AMBER);
            break;
        case BUILDING_CYBER_SECURITY_CENTER:
            DrawRectangleLinesEx({m - 9, c - 9, 18, 18}, 1.0f, THEME_CYAN);
            DrawCircleV({m, c}, 4, THEME_CRIMSON);
            break;
        case BUILDING_LASER_TURRET:
            DrawCircleLinesV({m, c}, 8, THEME_CYAN);
            DrawLineEx({m, c}, {m + 8, c - 8}, 2.0f, THEME_CYAN);
            break;
        default: DrawRectangleLinesEx({m - 8, c - 8, 16, 16}, 1.0f, THEME_CYAN); break;
    }
}

void HUDWidget_DrawCardThumbnail(float x, float y, float w, float h, bool isUnit, int type) {
    // The dark fill and thin frame come first, then the pictograph, centred, with k = 0.55 w as
    // its scale.
    DrawRectangleRec({x, y, w, h}, {8, 14, 22, 240});
    DrawRectangleLinesEx({x, y, w, h}, 1.0f, {0, 140, 200, 100});
    const float m = x + w * 0.5f, c = y + h * 0.5f, k = 0.55f * w;
    if (isUnit)
        UnitPictograph(m, c, k, type);
    else
        BuildingPictograph(m, c, k, type);
}

void HUDWidget_DrawEntityPortrait(float x, float y, float w, float h, const Unit *unit, const Building *building, float time,
                        int localFaction) {
    // Drawn in layers: background, frame, corner marks, scan line, and then the subject on top.
    DrawRectangleRec({x, y, w, h}, {8, 14, 22, 255});
    DrawRectangleLinesEx({x, y, w, h}, 1.2f, THEME_NAVY);
    HUDWidget_DrawHoloCorners(x, y, w, h, 6, THEME_CYAN);
    if (h > 0) {
        // The scan line moves down at 30 px per second and wraps to the top. Example: h = 60 and
        // time = 3 give 90 mod 60 = 30, halfway down. The h > 0 check keeps fmodf from a zero
        // divisor.
        const float scan = y + fmodf(30.0f * fabsf(time), h);
        DrawLineV({x, scan}, {x + w, scan}, ThemeAlpha(THEME_CYAN, 60));
    }
    // The outline tint tells the local faction (cyan) from any other faction (crimson).
    const Color own = ThemeAlpha(THEME_CYAN, 60), other = ThemeAlpha(THEME_CRIMSON, 60);
    if (unit) {
        HUDWidget_DrawCardThumbnail(x + 4, y + 4, w - 8, h - 8, true, unit->type);
        // The ring's radius swings 2 px either side of 0.38 w, at 4 radians per second of `time`.
        DrawCircleLinesV({x + w * 0.5f, y + h * 0.5f}, 0.38f * w + 2.0f * sinf(4.0f * time),
                         unit->faction == localFaction ? own : other);
    } else if (building) {
        HUDWidget_DrawCardThumbnail(x + 4, y + 4, w - 8, h - 8, false, building->type);
        DrawRectangleLinesEx({x + 6, y + 6, w - 12, h - 12}, 1.0f, building->faction == localFaction ? own : other);
    } else {
        // With neither, an idle radar is drawn: two rings and a hand turning at 2.5 radians per
        // second.
        const Vector2 c = {x + w * 0.5f, y + h * 0.5f};
        DrawCircleLinesV(c, 0.32f * w, {0, 140, 200, 80});
        DrawCircleLinesV(c, 0.192f * w, {0, 140, 200, 50});
        DrawCircleV(c, 2.5f, THEME_CYAN);
        const float a = 2.5f * time;
        DrawLineEx(c, {c.x + 0.32f * w * cosf(a), c.y + 0.32f * w * sinf(a)}, 1.2f, THEME_CYAN);
    }
}

// ---------------------------------------------------------------- popovers

namespace {
// What the popover counts of the local faction: the running buildings that
// earn, the held nodes and the grid's load, each as the economy counts it.
struct OwnCounts {
    // HQs, relays, foundries and fusion plants are the earning building types, each counted
    // separately. `nodes` counts held relay nodes.
    int hqs, relays, foundries, plants, nodes;
    // The summed power upkeep of counted buildings and of units.
    float buildingUpkeep, unitUpkeep;
};
}  // namespace

static OwnCounts CountOwn(const Building *buildings, int buildingCount, const Unit *units, int unitCount,
                          const RelayNode *nodes, int nodeCount, int faction) {
    OwnCounts n = {0, 0, 0, 0, 0, 0.0f, 0.0f};
    for (int i = 0; buildings && i < buildingCount; i++) {
        const Building &b = buildings[i];
        // Only finished, online buildings of the faction count. An invalid type is skipped before
        // it can index G_BUILDING_CFG.
        if (!b.active || b.underConstruction || b.offline || b.faction != faction) continue;
        if (!IsValidBuildingType(b.type)) continue;
        if (b.type == BUILDING_SUPERCOMPUTE_HQ) n.hqs++;
        if (b.type == BUILDING_QUANTUM_RELAY) n.relays++;
        if (b.type == BUILDING_WAFER_FOUNDRY) n.foundries++;
        if (b.type == BUILDING_FUSION_PLANT) n.plants++;
        // Upkeep adds up over every building that passed the filter, not just the four earning
        // types.
        n.buildingUpkeep += G_BUILDING_CFG[b.type].powerUpkeep;
    }
    for (int i = 0; units && i < unitCount; i++) {
        const Unit &u = units[i];
        // Units have no construction state; being active, online and of the faction is enough.
        if (u.active && !u.offline && u.faction == faction) n.unitUpkeep += u.powerUpkeep;
    }
    // A node counts when its id is positive and the faction owns it.
    for (int i = 0; nodes && i < nodeCount; i++)
        if (nodes[i].id > 0 && nodes[i].owner == faction) n.nodes++;
    return n;
}

// The words of one popover: the stock line, the total line, the three
// source lines (the HQ, the one building type that earns it, the held
// nodes) and, for chips and compute, the fixed lines below them.
struct PopoverWords {
    const char *title;
    const char *total;       // format taking the figure
    const char *sources[3];  // formats: the HQ's takes the figure, the others the count then the figure
    const char *unit;        // " C/s"
    int sourceType;          // the building type of the second source line
    const char *below[4];    // heading, two lines, status; null for the power grid's live lines
};

// Indexed directly by HudPopover. Row 0 (HUD_POPOVER_NONE) is empty and is never read, because the
// draw routine rejects kinds outside 1..3.
static const PopoverWords S_POPOVER_WORDS[4] = {
    {},
    {"✦ 算力资源详细拓扑 // COMPUTE", "总产出速率: +%s",
     {"• AI核心超算中心产出: +%s", "• 量子路由网关 (%d座): +%s", "• 战略路由节点分流 (%d处): +%s"}, " H/s",
     BUILDING_QUANTUM_RELAY,
     {"维护负载与消耗: 任务动态编译", "• 战备单位编译产线: 按任务扣除", "• 战略天基奇点聚束: 充能蓄能中",
      "运行状态: 算力矩阵充盈，网络编译通道通畅"}},
    {"⚡ 全网电网负荷与储能 // POWER GRID", "电网总发电功率: +%s",
     {"• 核心超算核反应堆: +%s", "• 光子聚变电站 (%d座): +%s", "• 战略路由节点分流 (%d处): +%s"}, " E/s",
     BUILDING_FUSION_PLANT, {nullptr, nullptr, nullptr, nullptr}},
    {"◆ 芯片硬件物理基质 // SILICON", "光刻产出速率: +%s",
     {"• 核心超算硬件注模: +%s", "• 高精晶圆制造厂 (%d座): +%s", "• 战略路由节点分流 (%d处): +%s"}, " C/s",
     BUILDING_WAFER_FOUNDRY,
     {"消耗去向: 装甲底座与设施光刻", "• 战略设施光刻铸造: 建造消耗", "• 智能载荷底座封装: 编译消耗",
      "运行状态: 芯片基质充沛，结构硬件生产良好"}},
};

// The rate of one resource (a HudPopover) out of a yield.
static float RateOf(const EconomyYield &y, int kind) {
    // Any kind other than compute or power is read as chips.
    return kind == HUD_POPOVER_COMPUTE ? y.computeRate : (kind == HUD_POPOVER_POWER ? y.powerRate : y.chipRate);
}

// "20.0": chips and compute show one decimal; power figures are mostly
// whole, so they show a decimal only where there is one (a hardcore half),
// and the sources still add up to the total.
static const char *PopoverFigure(int kind, float value, char *out, int size) {
    // Power figures go through HUDNumbers_Figure; compute and chips always print one decimal.
    if (kind == HUD_POPOVER_POWER) return HUDNumbers_Figure(value, out, size);
    snprintf(out, (size_t)size, "%.1f", (double)value);
    return out;
}

void HUDWidget_DrawResourcePopover(int kind, Rectangle panel, const Economy *e, const Building *buildings, int buildingCount,
                         const Unit *units, int unitCount, const RelayNode *nodes, int nodeCount, float s,
                         int localFaction) {
    // Nothing is drawn for a null economy or a kind outside 1..3, so S_POPOVER_WORDS is only
    // indexed at 1..3.
    if (!e || kind < HUD_POPOVER_COMPUTE || kind > HUD_POPOVER_CHIPS) return;
    const PopoverWords &w = S_POPOVER_WORDS[kind];
    const Color col = kind == HUD_POPOVER_CHIPS ? THEME_TEAL : (kind == HUD_POPOVER_POWER ? THEME_AMBER : THEME_CYAN);
    DrawRectangleRounded(panel, 0.08f, 4, {8, 14, 24, 252});
    DrawRectangleRoundedLines(panel, 0.08f, 4, 1.0f, col);
    HUDWidget_DrawHoloCorners(panel.x, panel.y, panel.width, panel.height, 12 * s, col);
    // The counts are gathered again on every draw, so they follow the pools as they change.
    const OwnCounts n = CountOwn(buildings, buildingCount, units, unitCount, nodes, nodeCount, localFaction);
    // Rows sit at fixed heights below the bar; the panel's top is 48 s.
    const float x = panel.x + 16 * s, xb = panel.x + 22 * s;
    // Rows are given in panel-space heights offset by 48. Example: with s = 1.5, Y(96) = panel.y +
    // 72.
    auto Y = [&](float row) { return panel.y + (row - 48.0f) * s; };
    char line[128], figure[24];
    HUDText_Draw(w.title, x, Y(62), 16 * s, col);
    DrawLineV({x, Y(86)}, {panel.x + panel.width - 16 * s, Y(86)}, COLOUR_DIVIDER);
    const float bullet = 13 * s;

    // The stock line: chips held, power against its cap, or compute held, each with no decimals.
    if (kind == HUD_POPOVER_CHIPS) snprintf(line, sizeof line, "晶圆物理总库存: %.0f C", e->chips);
    else if (kind == HUD_POPOVER_POWER) snprintf(line, sizeof line, "电池储能容量: %.0f / %.0f E", e->power, e->powerCap);
    else snprintf(line, sizeof line, "算力总储备: %.0f H", e->compute);
    HUDText_Draw(line, x, Y(96), 15 * s, THEME_WHITE);

    // The total is the record's; every source line is its count times the
    // economy's own yield of one, so the lines add up to it.
    const float total = kind == HUD_POPOVER_CHIPS ? e->chipRate : (kind == HUD_POPOVER_POWER ? e->powerProduction : e->computeRate);
    // The total's format takes one %s. The unit is appended afterwards with strncat, bounded so
    // `line` stays terminated within its 128 bytes.
    snprintf(line, sizeof line, w.total, PopoverFigure(kind, total, figure, 24));
    strncat(line, w.unit, sizeof line - strlen(line) - 1);
    HUDText_Draw(line, x, Y(122), 14 * s, THEME_GREEN);
    // Each source figure is income factor * yield of one * count. Example: 2 relays yielding 5
    // each at factor 1 give "+10.0".
    const float k = Economy_IncomeFactor(localFaction);
    const int typeCount = kind == HUD_POPOVER_CHIPS ? n.foundries : (kind == HUD_POPOVER_POWER ? n.plants : n.relays);
    const int counts[3] = {n.hqs, typeCount, n.nodes};
    const float each[3] = {RateOf(Economy_BuildingYield(BUILDING_SUPERCOMPUTE_HQ), kind),
                           RateOf(Economy_BuildingYield(w.sourceType), kind), RateOf(Economy_NodeYield(), kind)};
    for (int i = 0; i < 3; i++) {
        PopoverFigure(kind, k * each[i] * (float)counts[i], figure, 24);
        // The HQ format takes only the figure; the relay/plant/foundry and node formats take the
        // count, then the figure.
        if (i == 0) snprintf(line, sizeof line, w.sources[i], figure);
        else snprintf(line, sizeof line, w.sources[i], counts[i], figure);
        strncat(line, w.unit, sizeof line - strlen(line) - 1);
        HUDText_Draw(line, xb, Y(146 + 22 * (float)i), bullet, COLOUR_BULLET);
    }

    // Compute and chips have fixed text in `below`. Power has nulls there and falls through to its
    // live load lines.
    if (w.below[0]) {
        HUDText_Draw(w.below[0], x, Y(214), 14 * s, THEME_WARM);
        HUDText_Draw(w.below[1], xb, Y(236), bullet, COLOUR_BULLET);
        HUDText_Draw(w.below[2], xb, Y(256), bullet, COLOUR_BULLET);
        HUDText_Draw(w.below[3], x, Y(282), 13 * s, THEME_GREEN);
        return;
    }
    snprintf(line, sizeof line, "全网运行总负荷: -%.0f E/s", e->powerDemand);
    // The load line is amber while net power is zero or positive, and red when it is negative.
    HUDText_Draw(line, x, Y(214), 14 * s, e->powerNet >= 0 ? THEME_AMBER : THEME_RED);
    snprintf(line, sizeof line, "• 战略设施与防御要塞: -%.0f E/s", n.buildingUpkeep);
    HUDText_Draw(line, xb, Y(236), bullet, COLOUR_BULLET);
    snprintf(line, sizeof line, "• 巡航战备载荷维护: -%.0f E/s", n.unitUpkeep);
    HUDText_Draw(line, xb, Y(256), bullet, COLOUR_BULLET);
    // %+ always prints the sign, so a surplus shows "+".
    snprintf(line, sizeof line, "净功率流向: %+.0f E/s", e->powerNet);
    HUDText_Draw(line, x, Y(280), 14 * s, e->powerNet >= 0 ? THEME_GREEN : THEME_RED);
    // Status lines, in order of priority: offline facilities first, then a battery deficit, else
    // balanced.
    if (e->offlineCount > 0) {
        snprintf(line, sizeof line, "状态: ⚡ 欠压熔断警告！%d 处设施休眠停摆！", (int)e->offlineCount);
        HUDText_Draw(line, x, Y(304), 13 * s, THEME_RED);
    } else if (e->powerNet < 0) {
        HUDText_Draw("状态: ⚠ 储能赤字：蓄电池正在放电维运！", x, Y(304), 13 * s, THEME_AMBER);
    } else {
        HUDText_Draw("状态: 供能平衡：全域电网运行良好", x, Y(304), 13 * s, THEME_GREEN);
    }
}

// ---------------------------------------------------------------- comms terminal

// Bytes of the UTF-8 character that starts with `lead` (1 for a stray byte).
static int Utf8Length(unsigned char lead) {
    // 0xF0 and above starts 4 bytes, 0xE0 3 and 0xC0 2. ASCII and continuation bytes count as 1,
    // so a stray continuation byte is stepped over one at a time.
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Draws `text` in lines no wider than `width`, `lineHeight` apart, breaking
// between characters (the briefings are Chinese, which may break anywhere);
// at most `maxLines`, the last one taking what is left. Returns the lines
// drawn. A briefing is a sentence or two: a line never holds more than the
// buffer, and a character wider than the width still gets a line of its own.
static int DrawWrapped(const char *text, float x, float y, float width, float size, float lineHeight, int maxLines,
                       Color colour) {
    char line[192];
    int lines = 0;
    const char *p = text;
    while (p && *p && lines < maxLines) {
        int used = 0;
        // The last allowed line skips the width test, so it takes all the remaining text up to the
        // buffer limit.
        const bool last = lines == maxLines - 1;
        while (p[used]) {
            int n = Utf8Length((unsigned char)p[used]);
            // If the text ends in the middle of a character, n shrinks to the bytes actually
            // there, so the copy never reads past the NUL.
            for (int k = 1; k < n; k++)
                if (!p[used + k]) n = k;  // a character cut short by the end of the text
            // Stops before a character would leave no room for the NUL in the 192-byte buffer.
            if (used + n >= (int)sizeof line) break;
            memcpy(line, p, (size_t)(used + n));
            line[used + n] = '\0';
            // The width is tested on a trial copy that includes the next character. The used > 0
            // condition means every line takes at least one character, so an over-wide glyph
            // cannot stall the loop.
            if (!last && used > 0 && FontRenderer_MeasureText(line, size) > width) break;
            used += n;
        }
        // The line is rebuilt from the accepted bytes only, because the trial copy may hold one
        // character that did not fit.
        memcpy(line, p, (size_t)used);
        line[used] = '\0';
        HUDText_Draw(line, x, y + lineHeight * (float)lines, size, colour);
        p += used;
        lines++;
    }
    return lines;
}

void HUDView_SetChatSource(HUDChatSource source) { s_chat = source; }

void HUDView_SetTutorialTextSource(bool (*source)(int step, HUDTutorialText *out)) { s_tutorialText = source; }

// A hidden rectangle never counts as hovered, whatever its coordinates.
static bool Hovered(const HUDLayout *l, int id, Vector2 mouse) {
    return l->rects[id].visible && HUDLayout_Contains(l->rects[id].rect, mouse);
}

static void DrawFolded(const HUDState *hud, const HUDLayout *l, Vector2 mouse) {
    const Rectangle tab = l->rects[HUD_RECT_COMMS_TAB].rect;
    const float s = l->s;
    Color fill, edge, text;
    const char *label;
    float size;
    // An unread alert overrides hover: the tab pulses amber and shows "(!)".
    if (hud->commsAlert) {
        // t swings between 0 and 1 at 8 radians per second of commsTime; it drives the fill
        // brightness and the alpha of the edge and text.
        const float t = 0.5f + 0.5f * sinf(8.0f * hud->commsTime);
        fill = {(unsigned char)(35 + 25 * t), (unsigned char)(28 + 20 * t), 16, 245};
        edge = text = {255, 200, 40, (unsigned char)(150 + 105 * t)};
        label = "[▶ 信息获取 (!)]";
        size = 12 * s;
    } else {
        label = "▶ 信息获取";
        size = 12.5f * s;
        if (Hovered(l, HUD_RECT_COMMS_TAB, mouse)) {
            fill = {20, 36, 56, 245};
            edge = THEME_CYAN;
            text = THEME_WHITE;
        } else {
            fill = {10, 16, 26, 235};
            edge = {0, 140, 200, 180};
            text = {160, 210, 240, 240};
        }
    }
    DrawRectangleRounded(tab, 0.35f, 4, fill);
    DrawRectangleRoundedLines(tab, 0.35f, 4, 1.0f, edge);
    HUDWidget_DrawHoloCorners(tab.x, tab.y, tab.width, tab.height, 6 * s, edge);
    HUDText_DrawCentered(label, tab.x + tab.width * 0.5f, tab.y + 8 * s, size, text);
}

static void DrawChatPage(const HUDState *hud, const HUDLayout *l, Vector2 mouse, Rectangle panel) {
    const float s = l->s;
    const float x = panel.x + 8 * s;
    auto Y = [&](float row) { return panel.y + (row - 50.0f) * s; };
    // A null count function is treated as an empty log.
    const int count = s_chat.count ? s_chat.count() : 0;
    if (count <= 0) {
        HUDText_Draw("[系统] 局域网战术通信链路已就绪", x, Y(86), 11.5f * s, {140, 180, 210, 180});
        HUDText_Draw("在此与联机队友沟通战术或检视系统通报", x, Y(104), 11 * s, {100, 130, 160, 160});
    } else {
        // Only the three newest lines show. Example: count 7 shows indices 4, 5 and 6.
        const int first = count > 3 ? count - 3 : 0;
        char line[256];
        for (int i = first, row = 0; i < count; i++, row++) {
            const char *sender = nullptr, *text = nullptr;
            // A line the source cannot supply leaves its row blank: `continue` still runs the
            // loop's increment, so `row` advances.
            if (!s_chat.message || !s_chat.message(i, &sender, &text) || !sender || !text) continue;
            HUDText_Draw(HUDText_ChatLine(line, (int)sizeof line, sender, text), x, Y(84) + 18 * s * (float)row, 11.5f * s, {200, 230, 255, 230});
        }
    }
    const Rectangle input = l->rects[HUD_RECT_CHAT_INPUT].rect;
    // The focused input box gets a brighter fill and a cyan edge.
    DrawRectangleRec(input, hud->chatFocused ? Color{16, 32, 50, 240} : Color{12, 18, 28, 200});
    DrawRectangleLinesEx(input, 1.0f, hud->chatFocused ? THEME_CYAN : THEME_NAVY);
    const float tx = input.x + 6 * s, ty = input.y + 5 * s;
    // An empty input shows a placeholder that differs with focus.
    if (hud->chatInput[0])
        HUDText_Draw(hud->chatInput, tx, ty, 12 * s, THEME_WHITE);
    else
        HUDText_Draw(hud->chatFocused ? "输入中..." : "点击或按Enter发言...", tx, ty, 11 * s, {100, 130, 160, 180});
    const Rectangle send = l->rects[HUD_RECT_CHAT_SEND].rect;
    const bool hot = Hovered(l, HUD_RECT_CHAT_SEND, mouse);
    DrawRectangleRec(send, hot ? Color{0, 90, 150, 240} : Color{0, 60, 100, 220});
    DrawRectangleLinesEx(send, 1.0f, hot ? THEME_BRIGHT_CYAN : THEME_CYAN);
    HUDText_DrawCentered("发送", send.x + send.width * 0.5f, send.y + 6 * s, 12 * s, THEME_WHITE);
}

static void DrawIntelPage(const HUDState *hud, const HUDLayout *l, Rectangle panel) {
    const float s = l->s;
    const float x = panel.x + 10 * s, xs = panel.x + 8 * s;
    auto Y = [&](float row) { return panel.y + (row - 50.0f) * s; };
    const TutorialState &t = hud->tutorial;
    // A step at or past TUTORIAL_STEP_COUNT means the tutorial has been completed.
    if (t.active && t.step >= TUTORIAL_STEP_COUNT) {
        HUDText_Draw("★ 核心战备推演全面达成！", x, Y(90), 15 * s, THEME_GREEN);
        HUDText_Draw("您已掌握全套微操、基建、后勤与生产指令！", x, Y(112), 12 * s, THEME_WHITE);
        HUDText_Draw("进驻量子路由，发展电网，歼灭敌方AI核心！", x, Y(132), 11.5f * s, {180, 230, 205, 220});
    } else if (t.active && t.step >= 0) {
        HUDTutorialText d = {nullptr, nullptr, nullptr, nullptr};
        // `have` is false when no text source is set or it knows no such step; the badge frame and
        // the progress dots are still drawn.
        const bool have = s_tutorialText && s_tutorialText(t.step, &d);
        const Rectangle badge = {xs, Y(82), 68 * s, 20 * s};
        DrawRectangleRec(badge, {0, 80, 140, 220});
        DrawRectangleLinesEx(badge, 1.0f, THEME_CYAN);
        if (have) HUDText_DrawCentered(d.label, badge.x + badge.width * 0.5f, badge.y + 4 * s, 11 * s, THEME_WHITE);
        // One dot per step, 8 s apart from x + 86 s: past steps green, the current one cyan, and
        // later ones dim.
        for (int i = 0; i < TUTORIAL_STEP_COUNT; i++) {
            const Color c = i < t.step ? THEME_GREEN : (i == t.step ? THEME_CYAN : Color{60, 90, 120, 160});
            DrawCircleV({panel.x + (86 + 8 * i) * s, Y(92)}, 2.5f * s, c);
        }
        if (have) {
            // Goal and help wrap inside the panel: a long one would run out
            // over the world. The help moves down a line under a goal of two.
            const float width = panel.width - 16 * s;
            HUDText_Draw(d.title, xs, Y(106), 14.5f * s, THEME_BRIGHT_CYAN);
            const int goalLines = DrawWrapped(d.goal, xs, Y(126), width, 12 * s, 14 * s, 2, THEME_WHITE);
            // The help starts at row 146, or one 14 s line lower when the goal took two lines. In
            // that case it gets one line fewer (2 instead of 3), so the block ends near the same
            // height.
            const float helpY = Y(146) + (goalLines > 1 ? 14 * s : 0.0f);
            const int helpLines = goalLines > 1 ? 2 : 3;
            DrawWrapped(d.help, xs, helpY, width, 10.5f * s, 12.5f * s, helpLines, {160, 210, 240, 220});
        }
    } else {
        // Shown with no active tutorial (or a negative step): the default mission briefing.
        HUDText_Draw("战略战役任务指令 // SITREP", x, Y(88), 14 * s, THEME_CYAN);
        HUDText_Draw("夺取中央量子路由节点，切断敌方算力供应。", x, Y(110), 12 * s, THEME_WHITE);
        HUDText_Draw("提示：按 [Tab] 或点击右侧拉手呼出全体基建面板。", x, Y(130), 11.5f * s, {160, 210, 240, 200});
        HUDText_Draw(HUDNumbers_HqUpgradeHint(), x, Y(150), 11 * s, THEME_AMBER);
    }
}

static void DrawHeaderTab(const HUDLayout *l, int id, const char *label, bool active) {
    const Rectangle r = l->rects[id].rect;
    const float s = l->s;
    DrawRectangleRounded(r, 0.2f, 4, active ? Color{0, 70, 120, 220} : Color{16, 26, 40, 160});
    DrawRectangleRoundedLines(r, 0.2f, 4, 1.0f, active ? THEME_CYAN : Color{0, 100, 160, 100});
    HUDText_DrawCentered(label, r.x + r.width * 0.5f, r.y + 5 * s, 12 * s,
                         active ? THEME_WHITE : Color{160, 190, 220, 200});
}

void HUDView_DrawCommsTerminal(const HUDState *hud, const HUDLayout *l, Vector2 mouse) {
    if (!hud || !l) return;
    // A minimised terminal draws only its folded tab and nothing of the panel.
    if (hud->commsMinimized) {
        DrawFolded(hud, l, mouse);
        return;
    }
    const float s = l->s;
    const Rectangle panel = l->rects[HUD_RECT_COMMS_AREA].rect;
    DrawRectangleRounded(panel, 0.12f, 4, {10, 16, 26, 248});
    DrawRectangleRoundedLines(panel, 0.12f, 4, 1.0f, {0, 180, 240, 180});
    HUDWidget_DrawHoloCorners(panel.x, panel.y, panel.width, panel.height, 8 * s, THEME_CYAN);
    // The divider runs under the header's buttons, not across them.
    const float divY = panel.y + 26 * s;
    DrawLineV({panel.x + 4 * s, divY}, {panel.x + panel.width - 4 * s, divY}, {0, 140, 200, 100});
    DrawHeaderTab(l, HUD_RECT_COMMS_INTEL_TAB, "★ 信息获取", hud->commsTab == 0);
    DrawHeaderTab(l, HUD_RECT_COMMS_CHAT_TAB, "💬 加密频率", hud->commsTab == 1);
    const Rectangle fold = l->rects[HUD_RECT_COMMS_COLLAPSE].rect;
    const bool hot = Hovered(l, HUD_RECT_COMMS_COLLAPSE, mouse);
    DrawRectangleRounded(fold, 0.2f, 4, hot ? Color{30, 48, 70, 220} : Color{18, 28, 44, 200});
    DrawRectangleRoundedLines(fold, 0.2f, 4, 1.0f, hot ? THEME_BRIGHT_CYAN : THEME_NAVY);
    HUDText_DrawCentered("◀ 收起", fold.x + fold.width * 0.5f, fold.y + 5 * s, 11.5f * s, hot ? THEME_WHITE : THEME_CYAN);
    // Tab 1 is chat; any other value shows the intel page.
    if (hud->commsTab == 1)
        DrawChatPage(hud, l, mouse, panel);
    else
        DrawIntelPage(hud, l, panel);
}
