// The command drawer drawn from the HUD layout: the handle and the body
// show exactly while the layout marks them visible (the same flags the
// input tests), the cards are the layout's cards, and texts hang off the
// drawer's sliding left edge.
#include "ui/command_drawer.h"

#include <cmath>
#include <cstdio>

#include "core/theme.h"
#include "sim/hq_upgrade.h"
#include "ui/hud_widgets.h"

// Shared text colours: COLOUR_SUBTITLE serves the header's third line and the HQ card's time-left
// line, COLOUR_TAG the right-aligned tags, COLOUR_LOCK_TEXT the prerequisite line of locked cards,
// and COLOUR_LOCKED_STATS the stats and cost of locked cards.
static const Color COLOUR_SUBTITLE = {150, 190, 220, 200};
static const Color COLOUR_TAG = {140, 180, 210, 180};
static const Color COLOUR_LOCK_TEXT = {255, 140, 100, 220};
static const Color COLOUR_LOCKED_STATS = {100, 120, 135, 160};

// Master-deck unit titles and roles are indexed by the card's position, not by unit type.
// DrawUnitCard sends any position outside 0..6 to entry 0.
static const char *const S_MASTER_UNIT_TITLES[7] = {"纳米编译器", "PING侦察机", "自复制蠕虫", "泛洪战机",
                                                    "特洛伊木马", "解构重炮",   "黑客母机"};
static const char *const S_MASTER_UNIT_ROLES[7] = {"工程", "侦察", "突进", "空优", "破防", "攻城", "旗舰"};
// Queue glyphs are indexed by unit type. DrawQueue checks IsValidUnitType before it reads them.
static const char *const S_QUEUE_GLYPHS[UNIT_TYPE_COUNT] = {"侦", "蠕", "洪", "木", "炮", "母", "编"};
// The tactic tables are indexed by the tactic value, and entry 0 is an empty placeholder.
// DrawTacticButton turns any value outside TACTIC_MOVE..TACTIC_PATROL into 0 and returns before
// drawing, so the placeholder is never shown.
static const char *const S_TACTIC_KEYS[5] = {"", "[M]", "[S]", "[A]", "[P]"};
static const char *const S_TACTIC_TITLES[5] = {"", "战术移动", "原地驻守", "强制攻击", "区域巡检"};
static const char *const S_TACTIC_TEXTS[5] = {"", "设定机动目标点坐标", "阻断当前寻址立即停机", "全功率泛洪交战敌方",
                                              "在巡检航线往返警戒"};
// These are the resting edge colours. A flashing or hovered button takes another edge and ignores
// this table.
static const Color S_TACTIC_COLOURS[5] = {THEME_CYAN, THEME_CYAN, THEME_STEEL, THEME_CRIMSON, THEME_AMBER};

// Both helpers read the layout's rect table by id without a range check, so callers pass HUD_RECT_
// constants or ids offset from them within their run.
static bool Visible(const HUDLayout *l, int id) { return l->rects[id].visible; }
static Rectangle R(const HUDLayout *l, int id) { return l->rects[id].rect; }

// The fill goes down first, so the outline stays visible on top of it.
static void Box(Rectangle r, Color fill, float line, Color edge) {
    DrawRectangleRec(r, fill);
    DrawRectangleLinesEx(r, line, edge);
}

// ---------------------------------------------------------------- handle and body

static void DrawHandle(const HUDLayout *l, Vector2 mouse) {
    // The handle lights up while the mouse is inside its rectangle. Its label is one glyph per row
    // on a column 14s from the left edge: rows start 26s below the top and step 18s, so at s = 1
    // they sit at 26, 44, 62 and 80.
    const Rectangle r = R(l, HUD_RECT_DRAWER_HANDLE);
    const float s = l->s;
    const bool hot = HUDLayout_Contains(r, mouse);
    Box(r, hot ? Color{20, 42, 68, 240} : THEME_BOX, 1.2f, hot ? THEME_BRIGHT_CYAN : THEME_CYAN);
    HUDWidget_DrawHoloCorners(r.x, r.y, r.width, r.height, 4 * s, THEME_CYAN);
    const float cx = r.x + 14 * s;
    HUDText_DrawCentered("◀", cx, r.y + 8 * s, 13 * s, THEME_CYAN);
    static const char *const WORD[4] = {"指", "令", "面", "板"};
    for (int i = 0; i < 4; i++) HUDText_DrawCentered(WORD[i], cx, r.y + (26 + 18 * i) * s, 12 * s, THEME_WHITE);
}

// The body is the panel box, its corner marks and the collapse tab with its arrow. The collapse
// tab is a separate layout rect, so it can be hit independently of the body.
static void DrawBody(const HUDLayout *l) {
    const Rectangle r = R(l, HUD_RECT_DRAWER);
    const float s = l->s;
    Box(r, THEME_PANEL, 1.2f, THEME_NAVY);
    HUDWidget_DrawHoloCorners(r.x, r.y, r.width, r.height, 8 * s, THEME_CYAN);
    const Rectangle c = R(l, HUD_RECT_DRAWER_COLLAPSE);
    Box(c, {14, 24, 38, 240}, 1.0f, THEME_CYAN);
    HUDText_DrawCentered("▶", c.x + c.width * 0.5f, c.y + 7 * s, 13 * s, THEME_CYAN);
}

// ---------------------------------------------------------------- header and tabs

static void DrawHeader(const HUDLayout *l, const HUDState *hud, const HUDFacts *f, const Building *buildings) {
    // Text is placed from drawerX, the drawer's sliding left edge, and every offset is in unscaled
    // units multiplied by s. A header therefore slides with the drawer and scales with the UI.
    const float s = l->s, X = l->drawerX, top = R(l, HUD_RECT_DRAWER).y;
    const char *label = "", *title = "";
    // These defaults suit the master deck. The other decks override the badge width, label size,
    // title x and title size so their longer labels fit.
    float bw = 90, labelSize = 11, tx = 110, titleSize = 15;
    char sub[64];
    sub[0] = '\0';
    // A deck other than the four named ones returns here and draws no header at all.
    switch (l->deck) {
        case HUD_DECK_MASTER: label = "CYBER-DECK"; title = "完全体指令栏"; break;
        case HUD_DECK_COMPILER:
            label = "COMPILER-DECK";
            title = "纳米编译器 // 架构部署";
            bw = 104;
            labelSize = 10.5f;
            tx = 120;
            titleSize = 14.5f;
            break;
        case HUD_DECK_TACTICS:
            label = "UNIT-TACTICS";
            title = "战术指令面板";
            bw = 100;
            tx = 118;
            snprintf(sub, sizeof sub, "指挥作战编队 // 4 组战术指令");
            break;
        case HUD_DECK_PRODUCTION: {
            label = "PROD-DECK";
            // The production title is chosen from the selected building's type. Any type not named
            // falls back to a generic workshop title.
            const int t = f->ownSelectedBuildingType;
            title = t == BUILDING_SUPERCOMPUTE_HQ      ? "AI核心超算 // 智能体编译"
                    : t == BUILDING_ROBOTICS_FACTORY  ? "轻型智能体工场 // 战备编译"
                    : t == BUILDING_HEAVY_WAR_FACTORY ? "重型军工战厂 // 战备编译"
                                                      : "战备生产车间";
            tx = 108;
            titleSize = 14;
            // Without a pool or a selected building the queue count is 0. The same guard is
            // repeated before the HQ level is read.
            const int q = buildings && f->ownSelectedBuilding >= 0 ? buildings[f->ownSelectedBuilding].queueCount : 0;
            if (t == BUILDING_SUPERCOMPUTE_HQ && buildings && f->ownSelectedBuilding >= 0) {
                const int lv = buildings[f->ownSelectedBuilding].hqLevel;
                // The level is shown as at least 1. An HQ with hqLevel 0 and two queued units
                // reads "Lv.1" with a queue of 2/MAX_QUEUE.
                snprintf(sub, sizeof sub, "科技等级 Lv.%d // 队列: %d/%d", lv < 1 ? 1 : lv, q, MAX_QUEUE);
            } else {
                snprintf(sub, sizeof sub, "设施产线载荷 // 队列: %d/%d", q, MAX_QUEUE);
            }
            break;
        }
        default: return;
    }
    (void)hud;
    // The badge sits 10s in and 8s down with width bw·s. Its label is centred 3s lower than the
    // badge top, and the title starts at tx·s on the same top line.
    const Rectangle badge = {X + 10 * s, top + 8 * s, bw * s, 20 * s};
    Box(badge, {0, 45, 75, 200}, 1.0f, THEME_CYAN);
    HUDText_DrawCentered(label, badge.x + badge.width * 0.5f, top + 11 * s, labelSize * s, THEME_CYAN);
    HUDText_Draw(title, X + tx * s, top + 8 * s, titleSize * s, THEME_WHITE);
    // The third line appears only for the tactics and production decks; the master and compiler
    // decks leave `sub` empty.
    if (sub[0]) HUDText_Draw(sub, X + 12 * s, top + 34 * s, 12 * s, COLOUR_SUBTITLE);
}

// The tab rects are consecutive ids starting at firstId, and tab k is highlighted when k equals
// `active`. A hidden tab is skipped but keeps its index, so labels stay tied to positions. `count`
// must not exceed the chosen table (4 master, 3 builder).
static void DrawTabRow(const HUDLayout *l, int firstId, int count, int active, bool master) {
    static const char *const MASTER[4] = {"⚡资源", "🛡军工", "🤖智能", "🛰超武"};
    static const char *const BUILDER[3] = {"基建工程", "军工防御", "战术指令"};
    const float s = l->s;
    for (int k = 0; k < count; k++) {
        if (!Visible(l, firstId + k)) continue;
        const Rectangle r = R(l, firstId + k);
        const bool on = k == active;
        // The active tab gets a bright fill, the master row's brighter than the builder's.
        // Inactive tabs share one dark fill and differ only slightly in alpha.
        const Color fill = on ? (master ? Color{0, 140, 200, 200} : Color{0, 70, 120, 220})
                              : (master ? Color{14, 22, 34, 220} : Color{14, 22, 34, 200});
        Box(r, fill, 1.0f, on ? THEME_CYAN : THEME_NAVY);
        HUDText_DrawCentered(master ? MASTER[k] : BUILDER[k], r.x + r.width * 0.5f, r.y + (master ? 8 : 6) * s,
                             (master ? 14 : 12) * s, on ? THEME_WHITE : Color{160, 190, 220, 200});
    }
}

// ---------------------------------------------------------------- cards

struct CardLook {
    Color fill, edge, title, key, stats;
};

// Hover is checked before lock, so a hovered locked card looks exactly like a hovered unlocked
// one. Only the resting look shows the greyed locked palette.
static CardLook LookOf(bool hovered, bool locked) {
    if (hovered) return {{20, 36, 56, 240}, THEME_CYAN, THEME_BRIGHT_CYAN, THEME_CYAN, ThemeAlpha(THEME_CYAN, 220)};
    if (locked)
        return {{10, 14, 20, 220}, {60, 70, 80, 160}, {120, 130, 140, 180}, {100, 110, 120, 180}, COLOUR_LOCKED_STATS};
    return {{14, 22, 34, 220}, THEME_NAVY, THEME_WHITE, THEME_CYAN, ThemeAlpha(THEME_CYAN, 220)};
}

// The corner marks use the look's edge colour, so a hovered card's corners brighten along with its
// outline.
static void CardFrame(Rectangle r, const CardLook &look, float s) {
    Box(r, look.fill, 1.2f, look.edge);
    HUDWidget_DrawHoloCorners(r.x, r.y, r.width, r.height, 6 * s, look.edge);
}

// A position inside 0..HUD_CARD_KEY_COUNT-1 shows its hotkey letter in brackets; any other
// position shows "[?]". The 8-byte buffer holds the three characters and the terminator.
static void KeyLabel(int position, float x, float y, float size, Color c) {
    char key[8];
    snprintf(key, sizeof key, "[%c]", position >= 0 && position < HUD_CARD_KEY_COUNT ? HUD_CARD_KEY_LETTERS[position] : '?');
    HUDText_Draw(key, x, y, size, c);
}

// A building card's hover id is its raw building type. CommandDrawer_DrawTooltip decodes ids below
// HUD_UNIT_CARD_BASE the same way.
static void DrawBuildingCard(const HUDLayout *l, const HudCard &c, int hoverCard) {
    const float s = l->s;
    const Rectangle r = c.rect;
    const int b = c.value;
    const CardLook look = LookOf(hoverCard == b, c.locked);
    CardFrame(r, look, s);
    // The thumbnail is a 42s square at (8s, 12s). A locked card draws a translucent dark square of
    // the same size over it to dim it.
    HUDWidget_DrawCardThumbnail(r.x + 8 * s, r.y + 12 * s, 42 * s, 42 * s, false, b);
    if (c.locked) DrawRectangleRec({r.x + 8 * s, r.y + 12 * s, 42 * s, 42 * s}, {10, 14, 20, 160});
    KeyLabel(c.position, r.x + 58 * s, r.y + 8 * s, 13 * s, look.key);
    const BuildingUiDef *d = HUDNumbers_Building(b);
    HUDText_Draw(d->cardName, r.x + 84 * s, r.y + 7 * s, 15 * s, look.title);
    char line[64];
    if (c.locked) {
        // A locked card replaces its tag with the prerequisite's short name, right-aligned to 256s
        // from the card's left edge like the unlocked tag.
        snprintf(line, sizeof line, "[🔒] 需: %s", HUDView_GetPrerequisiteShortName(HUDView_GetBuildingPrerequisite(b)));
        HUDText_DrawRight(line, r.x + 256 * s, r.y + 8 * s, 12 * s, COLOUR_LOCK_TEXT);
    } else {
        HUDText_DrawRight(d->shortTag, r.x + 256 * s, r.y + 8 * s, 12 * s, COLOUR_TAG);
    }
    // Both prices and the yield may outgrow the card: then they are drawn smaller.
    HUDText_Draw(d->cardStats, r.x + 58 * s, r.y + 36 * s, HUDText_FitSize(d->cardStats, 13 * s, 198 * s), look.stats);
}

// `factory` selects the production-deck variant: a larger thumbnail, the name from the unit config
// and the build time. Otherwise it is the master-deck variant, whose title and role come from the
// card position.
static void DrawUnitCard(const HUDLayout *l, const HudCard &c, int hoverCard, bool factory) {
    const float s = l->s;
    const Rectangle r = c.rect;
    const int u = c.value;
    // An invalid type draws nothing. This keeps the G_UNIT_CFG and HUDNumbers_Unit lookups in
    // range.
    if (!IsValidUnitType(u)) return;
    const UnitConfig &cfg = G_UNIT_CFG[u];
    // A unit card's hover id is HUD_UNIT_CARD_BASE plus its type, which keeps it apart from
    // building ids in the shared hoverCard value.
    const CardLook look = LookOf(hoverCard == HUD_UNIT_CARD_BASE + u, c.locked);
    CardFrame(r, look, s);
    // The factory variant uses a 44s thumbnail at 12s down with its key at 58s. The master variant
    // uses 38s at 10s with its key at 54s, so the narrower title column fits.
    const float thumb = (factory ? 44 : 38) * s, ty = r.y + (factory ? 12 : 10) * s;
    HUDWidget_DrawCardThumbnail(r.x + 8 * s, ty, thumb, thumb, true, u);
    if (c.locked) DrawRectangleRec({r.x + 8 * s, ty, thumb, thumb}, {10, 14, 20, 160});
    const float kx = r.x + (factory ? 58 : 54) * s;
    KeyLabel(c.position, kx, r.y + 8 * s, 13 * s, look.key);
    char line[64];
    if (factory) {
        HUDText_Draw(cfg.nameZh, r.x + 84 * s, r.y + 7 * s, 15 * s, look.title);
    } else {
        // The position is clamped into the seven-entry title table. Any position out of range
        // shows the first title rather than reading past the table.
        const int p = c.position >= 0 && c.position < 7 ? c.position : 0;
        HUDText_Draw(S_MASTER_UNIT_TITLES[p], r.x + 78 * s, r.y + 7 * s, 14 * s, look.title);
    }
    if (c.locked) {
        snprintf(line, sizeof line, "[🔒] 需: %s", HUDView_GetPrerequisiteShortName(HUDView_GetUnitPrerequisite(u)));
        HUDText_DrawRight(line, r.x + 256 * s, r.y + 8 * s, 11.5f * s, COLOUR_LOCK_TEXT);
    } else if (factory) {
        // The build time is printed with no decimals, so 7.6 seconds shows as "8s".
        snprintf(line, sizeof line, "⏱ %.0fs", cfg.buildTime);
        HUDText_DrawRight(line, r.x + 256 * s, r.y + 8 * s, 12 * s, COLOUR_TAG);
    } else {
        const int p = c.position >= 0 && c.position < 7 ? c.position : 0;
        HUDText_DrawRight(S_MASTER_UNIT_ROLES[p], r.x + 256 * s, r.y + 8 * s, 11.5f * s, COLOUR_TAG);
    }
    // The cost line starts under the key label (kx). It is greyed on a locked card and light cyan
    // otherwise.
    const Color costColour = c.locked ? COLOUR_LOCKED_STATS : Color{120, 230, 255, 220};
    HUDText_Draw(HUDNumbers_Unit(u)->cardCost, kx, r.y + 36 * s, (factory ? 12.5f : 12.0f) * s, costColour);
}

// The tactic value is mapped to 0 unless it lies in TACTIC_MOVE..TACTIC_PATROL, and 0 returns at
// once. Every table lookup below therefore uses an index that holds real text.
static void DrawTacticButton(const HUDLayout *l, const HudCard &c, const HUDState *hud, Vector2 mouse) {
    const float s = l->s;
    const Rectangle r = c.rect;
    const int t = c.value >= TACTIC_MOVE && c.value <= TACTIC_PATROL ? c.value : 0;
    if (!t) return;
    Color fill, edge;
    // The green flash takes priority over hover, and hover over the resting colour. The flash
    // shows only for the tactic named in tacticFlash while tacticFlashTime is still positive.
    if (hud->tacticFlash == t && hud->tacticFlashTime > 0) {
        fill = {20, 60, 45, 245};
        edge = THEME_GREEN;
    } else if (HUDLayout_Contains(r, mouse)) {
        fill = {20, 36, 56, 245};
        edge = THEME_BRIGHT_CYAN;
    } else {
        fill = {14, 22, 34, 230};
        edge = S_TACTIC_COLOURS[t];
    }
    Box(r, fill, 1.2f, edge);
    HUDWidget_DrawHoloCorners(r.x, r.y, r.width, r.height, 6 * s, edge);
    HUDText_Draw(S_TACTIC_KEYS[t], r.x + 10 * s, r.y + 10 * s, 15 * s, edge);
    HUDText_Draw(S_TACTIC_TITLES[t], r.x + 42 * s, r.y + 9 * s, 15 * s, THEME_WHITE);
    HUDText_Draw(S_TACTIC_TEXTS[t], r.x + 42 * s, r.y + 28 * s, 11.5f * s, {150, 185, 215, 200});
}

// The HQ's upgrade card: the next level with its price, time and unlocks;
// while an upgrade runs its progress; at the top level an inert notice.
static void DrawHqUpgradeCard(const HUDLayout *l, const HudCard &c, const Building *buildings, int buildingCount,
                              Vector2 mouse) {
    // The card's value is an index into the building pool. A missing pool or an index outside
    // 0..buildingCount-1 draws nothing.
    if (!buildings || c.value < 0 || c.value >= buildingCount) return;
    const Building &hq = buildings[c.value];
    const float s = l->s;
    const Rectangle r = c.rect;
    // A level below 1 is read as 1, so the next step looked up is at least level 2.
    const int level = hq.hqLevel < 1 ? 1 : hq.hqLevel;
    // A null step means there is no further level to upgrade to.
    const HqUpgradeStep *step = HqUpgrade_GetStep(level + 1);
    // The card is inert only with no next step and no upgrade running. An upgrade that is running
    // still shows its progress, even if no step exists past the current level.
    const bool inert = !step && !hq.upgrading;
    // An inert card takes the locked look and never the hover look, since there is nothing to
    // click.
    const CardLook look = LookOf(!inert && HUDLayout_Contains(r, mouse), inert);
    CardFrame(r, look, s);
    HUDWidget_DrawCardThumbnail(r.x + 8 * s, r.y + 12 * s, 44 * s, 44 * s, false, BUILDING_SUPERCOMPUTE_HQ);
    KeyLabel(c.position, r.x + 58 * s, r.y + 8 * s, 13 * s, look.key);
    char line[96], unlocks[80];
    snprintf(line, sizeof line, "当前 Lv.%d", level);
    HUDText_DrawRight(line, r.x + 256 * s, r.y + 8 * s, 12 * s, COLOUR_TAG);
    if (inert) {
        HUDText_Draw(HUDNumbers_HqTopLevelTitle(), r.x + 84 * s, r.y + 7 * s, 15 * s, look.title);
        HUDText_Draw("全部高阶军工与防御设施已解锁", r.x + 58 * s, r.y + 36 * s, 12 * s, look.stats);
        return;
    }
    // The upgrade-running branch uses only the building's own fields and returns before `step` is
    // read, so a null step is harmless here.
    if (hq.upgrading) {
        // The progress p scales both the percentage and the bar. A value of 0.42 prints 42% and
        // fills 42% of the 198s bar.
        const float p = HqUpgrade_GetProgress(&hq);
        snprintf(line, sizeof line, "升级中 %d%%", (int)(p * 100.0f));
        HUDText_Draw(line, r.x + 84 * s, r.y + 7 * s, 15 * s, THEME_GREEN);
        const Rectangle bar = {r.x + 58 * s, r.y + 36 * s, 198 * s, 12 * s};
        DrawRectangleRec(bar, {8, 12, 18, 255});
        DrawRectangleRec({bar.x, bar.y, bar.width * p, bar.height}, THEME_GREEN);
        DrawRectangleLinesEx(bar, 1.0f, THEME_NAVY);
        // Time left is duration minus elapsed, floored at 0. The `!(left > 0)` test also turns NaN
        // into 0.
        float left = hq.upgradeDuration - hq.upgradeElapsed;
        if (!(left > 0)) left = 0;
        snprintf(line, sizeof line, "→ Lv.%d  剩余 %.0fs", level + 1, (double)left);
        HUDText_Draw(line, r.x + 58 * s, r.y + 51 * s, 11 * s, COLOUR_SUBTITLE);
        return;
    }
    // `step` is non-null here, because both the inert case and the running-upgrade case have
    // already returned.
    snprintf(line, sizeof line, "升级至 Lv.%d", step->toLevel);
    HUDText_Draw(line, r.x + 84 * s, r.y + 7 * s, 15 * s, look.title);
    snprintf(line, sizeof line, "⚙%.0f C  ✦%.0f H  ⏱%.0fs", step->costChips, step->costCompute, step->duration);
    HUDText_Draw(line, r.x + 58 * s, r.y + 30 * s, 12.5f * s, {120, 230, 255, 220});
    // HUDView_FormatHqUnlocks fills the 80-byte `unlocks` buffer, and its result is printed after
    // the prefix in the 96-byte line.
    snprintf(line, sizeof line, "解锁: %s", HUDView_FormatHqUnlocks(step->toLevel, unlocks, (int)sizeof unlocks));
    HUDText_Draw(line, r.x + 58 * s, r.y + 48 * s, 11 * s, THEME_AMBER);
}

// ---------------------------------------------------------------- strike panel and queue

static void DrawStrikePanel(const HUDLayout *l, const HUDState *hud) {
    // The strike panel exists only while the layout shows its bar. Its two caption lines sit 50s
    // and 24s above the bar.
    if (!Visible(l, HUD_RECT_STRIKE_BAR)) return;
    const float s = l->s;
    const Rectangle bar = R(l, HUD_RECT_STRIKE_BAR);
    HUDText_Draw("APT 零日算力奇点", bar.x, bar.y - 50 * s, 18 * s, THEME_AMBER);
    HUDText_Draw("近地轨道天基动能打击", bar.x, bar.y - 24 * s, 12.5f * s, {180, 200, 220, 200});
    // The charge ratio is 0 when the maximum is not positive. It is then clamped into 0..1, with
    // NaN going to 0, before it scales the bar.
    float c = hud->strikeChargeMax > 0 ? hud->strikeCharge / hud->strikeChargeMax : 0.0f;
    if (!(c > 0)) c = 0;
    if (c > 1) c = 1;
    DrawRectangleRec(bar, {14, 22, 34, 255});
    DrawRectangleRec({bar.x, bar.y, bar.width * c, bar.height},
                     hud->strikeReady ? THEME_CYAN : Color{180, 50, 240, 255});
    DrawRectangleLinesEx(bar, 1.2f, THEME_NAVY);
    char line[32];
    if (hud->strikeReady) {
        HUDText_Draw("充能就绪 READY", bar.x + 2 * s, bar.y + 22 * s, 14 * s, THEME_GREEN);
    } else {
        float left = hud->strikeChargeMax - hud->strikeCharge;
        if (!(left > 0)) left = 0;
        // Capping at 359999 seconds keeps the minutes at most 5999, so "MM:SS" stays short. For
        // example, 125.7 seconds left becomes 125 and reads "02:05".
        if (left > 359999) left = 359999;
        const int secs = (int)left;
        snprintf(line, sizeof line, "充能中 %02d:%02d", secs / 60, secs % 60);
        HUDText_Draw(line, bar.x + 2 * s, bar.y + 22 * s, 14 * s, {200, 200, 200, 200});
    }
    // The strike button is bright with an amber edge when the strike is ready, and dim with a
    // waiting label otherwise.
    const Rectangle b = R(l, HUD_RECT_STRIKE_BUTTON);
    if (hud->strikeReady) {
        Box(b, {0, 140, 200, 220}, 1.0f, THEME_AMBER);
        HUDText_DrawCentered("⚡ 引导算力奇点打击", b.x + b.width * 0.5f, b.y + 13 * s, 15 * s, THEME_WHITE);
    } else {
        Box(b, {24, 34, 48, 200}, 1.0f, THEME_NAVY);
        HUDText_DrawCentered("[ 奇点充能蓄能中... ]", b.x + b.width * 0.5f, b.y + 13 * s, 15 * s, {140, 160, 180, 200});
    }
}

// The queue needs its layout rect, a pool and a selected own building. The count is clamped into
// 0..MAX_QUEUE so the slot loop never reads past the queue array.
static void DrawQueue(const HUDLayout *l, const HUDFacts *f, const Building *buildings) {
    if (!Visible(l, HUD_RECT_PROD_QUEUE) || !buildings || f->ownSelectedBuilding < 0) return;
    const Building &b = buildings[f->ownSelectedBuilding];
    int q = b.queueCount;
    if (q < 0) q = 0;
    if (q > MAX_QUEUE) q = MAX_QUEUE;
    const float s = l->s;
    const Rectangle p = R(l, HUD_RECT_PROD_QUEUE);
    Box(p, {14, 20, 30, 220}, 1.0f, THEME_NAVY);
    HUDWidget_DrawHoloCorners(p.x, p.y, p.width, p.height, 6 * s, THEME_CYAN);
    char line[64];
    snprintf(line, sizeof line, "产线编译队列 (%d/%d)", q, MAX_QUEUE);
    HUDText_Draw(line, p.x + 8 * s, p.y + 6 * s, 12 * s, THEME_CYAN);
    // Every slot rect is drawn. Slots below the count are filled and show the unit's glyph; the
    // rest are drawn empty.
    for (int j = 0; j < MAX_QUEUE; j++) {
        const Rectangle slot = R(l, HUD_RECT_QUEUE_SLOT_0 + j);
        if (j < q) {
            Box(slot, {0, 80, 130, 200}, 1.0f, THEME_CYAN);
            const int t = b.queue[j].unitType;
            // A slot holding an invalid unit type stays filled but shows no glyph.
            if (IsValidUnitType(t))
                HUDText_DrawCentered(S_QUEUE_GLYPHS[t], slot.x + slot.width * 0.5f, slot.y + 4 * s, 13 * s, THEME_WHITE);
        } else {
            Box(slot, {8, 14, 22, 200}, 1.0f, {40, 50, 60, 150});
        }
    }
    // The progress bar reflects only the first queue entry, the one being built.
    const Rectangle bar = {p.x + 8 * s, p.y + 56 * s, 248 * s, 14 * s};
    DrawRectangleRec(bar, {8, 12, 18, 255});
    if (q == 0) {
        HUDText_DrawCentered("产线空闲 STANDBY", bar.x + bar.width * 0.5f, bar.y + 1 * s, 10.5f * s, {120, 150, 180, 180});
    } else {
        const ProductionSlot &first = b.queue[0];
        // A non-positive duration counts as complete (ratio 1). Elapsed 3 of duration 12 gives
        // 0.25, which fills a quarter of the bar and prints 25%.
        float r = first.duration > 0 ? first.elapsed / first.duration : 1.0f;
        if (!(r > 0)) r = 0;
        if (r > 1) r = 1;
        DrawRectangleRec({bar.x, bar.y, bar.width * r, bar.height}, THEME_GREEN);
        snprintf(line, sizeof line, "编译进度 %d%%", (int)(r * 100.0f));
        HUDText_DrawCentered(line, bar.x + bar.width * 0.5f, bar.y + 1 * s, 10.5f * s, THEME_WHITE);
    }
    DrawRectangleLinesEx(bar, 1.0f, THEME_NAVY);
}

// ---------------------------------------------------------------- the drawer

void CommandDrawer_Draw(const HUDState *hud, const HUDLayout *l, const HUDFacts *f, const Building *buildings,
                        int buildingCount, Vector2 mouse) {
    // The handle is drawn whether or not the body is visible. When the body is hidden, the
    // function returns right after the handle.
    if (!hud || !l || !f) return;
    if (Visible(l, HUD_RECT_DRAWER_HANDLE)) DrawHandle(l, mouse);
    if (!Visible(l, HUD_RECT_DRAWER)) return;
    DrawBody(l);
    DrawHeader(l, hud, f, buildings);
    // Only the master deck has the four resource tabs, and only the compiler deck has the three
    // builder tabs. The active index comes from the matching HUD state field.
    if (l->deck == HUD_DECK_MASTER) DrawTabRow(l, HUD_RECT_DECK_TAB_0, 4, hud->activeTab, true);
    if (l->deck == HUD_DECK_COMPILER) DrawTabRow(l, HUD_RECT_BUILDER_TAB_0, 3, hud->builderTab, false);
    // Each card is dispatched by its kind, and any other kind is skipped. The unit card uses the
    // factory variant exactly on the production deck.
    for (int i = 0; i < l->cardCount; i++) {
        const HudCard &c = l->cards[i];
        if (c.kind == HUD_CARD_BUILDING) DrawBuildingCard(l, c, hud->hoverCard);
        if (c.kind == HUD_CARD_UNIT) DrawUnitCard(l, c, hud->hoverCard, l->deck == HUD_DECK_PRODUCTION);
        if (c.kind == HUD_CARD_TACTIC) DrawTacticButton(l, c, hud, mouse);
        if (c.kind == HUD_CARD_HQ_UPGRADE) DrawHqUpgradeCard(l, c, buildings, buildingCount, mouse);
    }
    // The strike panel belongs to the master deck and the production queue to the production deck.
    // Each also checks its own layout rect.
    if (l->deck == HUD_DECK_MASTER) DrawStrikePanel(l, hud);
    if (l->deck == HUD_DECK_PRODUCTION) DrawQueue(l, f, buildings);
}

// ---------------------------------------------------------------- tooltip

void CommandDrawer_DrawTooltip(const HUDState *hud, const HUDLayout *l, const HUDFacts *f, Vector2 mouse) {
    // A negative hoverCard means no card is hovered. A slide not above 0.3, including NaN, hides
    // the tooltip while the drawer is still mostly closed.
    if (!hud || !l || !f || hud->hoverCard < 0 || !(hud->sidebarSlide > 0.3f)) return;
    if (!Visible(l, HUD_RECT_DRAWER) || !HUDLayout_Contains(R(l, HUD_RECT_DRAWER), mouse)) return;
    // The hover id is decoded as described at the cards: ids at or above HUD_UNIT_CARD_BASE are
    // unit types after subtracting the base, and smaller ids are building types.
    const bool unit = hud->hoverCard >= HUD_UNIT_CARD_BASE;
    const int type = unit ? hud->hoverCard - HUD_UNIT_CARD_BASE : hud->hoverCard;
    // The type is validated before it indexes the unlock arrays, configs and UI tables.
    if (unit ? !IsValidUnitType(type) : !IsValidBuildingType(type)) return;
    const bool locked = unit ? !f->unitUnlocked[type] : !f->buildingUnlocked[type];
    // The box is 300s by 148s and normally sits 314s left of the mouse. If that would start within
    // 10 px of the screen's left edge, it flips to 20 px right of the mouse: at s = 1 with mouse.x
    // = 200, x would be -114, so it becomes 220.
    const float s = l->s, w = 300 * s, h = 148 * s;
    float x = mouse.x - 314 * s;
    if (x < 10) x = mouse.x + 20;
    float y = mouse.y - 12 * s;
    // Only the bottom is clamped. The box is lifted so its foot stays 10 px above the screen's
    // bottom.
    if (y + h > (float)l->H - 10) y = (float)l->H - h - 10;
    const Rectangle box = {x, y, w, h};
    const Color edge = locked ? Color{255, 90, 90, 200} : THEME_CYAN;
    DrawRectangleRounded(box, 0.12f, 4, locked ? Color{16, 12, 16, 252} : Color{10, 16, 26, 252});
    DrawRectangleRoundedLines(box, 0.12f, 4, 1.0f, edge);
    HUDWidget_DrawHoloCorners(x, y, w, h, 8 * s, edge);
    const char *name = unit ? G_UNIT_CFG[type].nameZh : G_BUILDING_CFG[type].nameZh;
    HUDText_Draw(name, x + 14 * s, y + 10 * s, 16 * s, locked ? Color{255, 140, 100, 255} : THEME_CYAN);
    DrawLineV({x + 14 * s, y + 32 * s}, {x + 286 * s, y + 32 * s}, locked ? Color{90, 50, 50, 200} : THEME_NAVY);
    // The text column starts 14s inside the box. Its width of 272s leaves the same 14s margin on
    // the right.
    const float tx = x + 14 * s, inner = 272 * s;
    // Lines keep inside the box: a long one is drawn smaller.
    auto Line = [&](const char *text, float row, float size, Color c) {
        HUDText_Draw(text, tx, y + row * s, HUDText_FitSize(text, size * s, inner), c);
    };
    char line[128];
    // Rows sit at 42s, 66s, 90s and 116s below the box top. Every row goes through Line, so any
    // long text shrinks to the column width.
    if (unit) {
        const UnitUiTexts *t = HUDNumbers_Unit(type);
        Line(t->tooltipVitals, 42, 12, THEME_WHITE);
        Line(t->tooltipReach, 66, 12, THEME_WHITE);
        Line(t->tooltipUpkeep, 90, 12, THEME_GREEN);
    } else {
        const BuildingConfig &c = G_BUILDING_CFG[type];
        const BuildingUiDef *d = HUDNumbers_Building(type);
        // The footprint is printed as whole tiles, and HP and build time without decimals.
        snprintf(line, sizeof line, "生命: %.0f HP    占地: %dx%d 格    耗时: %.0fs", c.maxHp, (int)c.widthTiles,
                 (int)c.heightTiles, c.buildTime);
        Line(line, 42, 12, THEME_WHITE);
        snprintf(line, sizeof line, "指标: %s  (%s)", d->summary, d->load);
        Line(line, 66, 12, THEME_AMBER);
        Line(d->tooltip, 90, 12.5f, {170, 215, 245, 230});
    }
    // The last row shows the missing prerequisite on a locked card. Otherwise it shows a movement
    // trait for a unit or a placement hint for a building.
    if (locked) {
        const int pre = unit ? HUDView_GetUnitPrerequisite(type) : HUDView_GetBuildingPrerequisite(type);
        snprintf(line, sizeof line, "【🔒 前置科技未满足】需先建造: %s", HUDView_GetPrerequisiteFullName(pre));
        Line(line, 116, 12, {255, 90, 90, 255});
    } else if (unit) {
        Line(G_UNIT_CFG[type].isAir ? "单位特性: 空天编队，越过地形" : "单位特性: 地面机动渗透", 116, 12,
             {160, 200, 230, 200});
    } else {
        Line("建造提示: 左键点击后在己方领地网格内放置", 116, 12, {160, 200, 230, 200});
    }
}
