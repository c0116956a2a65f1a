// The HUD's picture on hand-built pools in a headless window: the layout
// round trip (every named rectangle shows its own control's colours), every
// HUD text drawable with the font's glyph set, and the mended faults (the
// folded terminal, the drawer's thresholds, the popover over the terminal,
// the tooltip over everything, the footprint over the HUD, the radar's
// camera frame, fog and pings, the scale bound, the settings button).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/config.h"
#include "platform/platform_test.h"
#include "render/font_renderer.h"
#include "sim/economy.h"
#include "sim/terrain_grid.h"
#include "sim/territory.h"
#include "ui/hud_view.h"
#include "tutorial/tutorial.h"
#include "ui/hud_widgets.h"

namespace {

constexpr int WIN_W = 1600;
constexpr int WIN_H = 900;
const Color BACKGROUND = {255, 0, 255, 255};  // no HUD colour is magenta

struct Frame {
    std::vector<unsigned char> px = std::vector<unsigned char>(WIN_W * WIN_H * 4);
    Color At(int x, int y) const {
        x = std::clamp(x, 0, WIN_W - 1);
        y = std::clamp(y, 0, WIN_H - 1);
        const unsigned char *p = &px[(y * WIN_W + x) * 4];
        return {p[0], p[1], p[2], 255};
    }
    Color At(Vector2 v) const { return At((int)v.x, (int)v.y); }
};

bool Near(Color a, Color b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

Color Over(Color fill, Color under) {
    auto mix = [&](int o, int u) { return (unsigned char)((o * fill.a + u * (255 - fill.a)) / 255); };
    return {mix(fill.r, under.r), mix(fill.g, under.g), mix(fill.b, under.b), 255};
}

Vector2 Centre(Rectangle r) { return {r.x + r.width * 0.5f, r.y + r.height * 0.5f}; }

struct Pools {
    Building buildings[8] = {};
    Unit units[8] = {};
    Economy econ = {};
    int nextId = 1;
    Building *Add(int type, int faction, int tx, int ty) {
        for (Building &b : buildings)
            if (!b.active) {
                b = {};
                b.id = nextId++;
                b.type = type;
                b.faction = faction;
                b.active = 1;
                b.tileX = tx;
                b.tileY = ty;
                b.widthTiles = G_BUILDING_CFG[type].widthTiles;
                b.heightTiles = G_BUILDING_CFG[type].heightTiles;
                b.hp = b.maxHp = G_BUILDING_CFG[type].maxHp;
                b.hqLevel = type == BUILDING_SUPERCOMPUTE_HQ ? 1 : 0;
                return &b;
            }
        return nullptr;
    }
    Unit *AddUnit(int type, int faction, float x, float y) {
        for (Unit &u : units)
            if (!u.active) {
                u = {};
                u.id = nextId++;
                u.type = type;
                u.faction = faction;
                u.active = 1;
                u.pos = {x, y};
                u.hp = u.maxHp = G_UNIT_CFG[type].maxHp;
                u.powerUpkeep = G_UNIT_CFG[type].powerUpkeep;
                u.isAir = G_UNIT_CFG[type].isAir;
                return &u;
            }
        return nullptr;
    }
};

class HudDrawTest : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        InitWindow(WIN_W, WIN_H, "hud draw test");
        FontRenderer_Init();
        TerrainGrid_Init();
    }
    static void TearDownTestSuite() {
        TerrainGrid_Close();
        FontRenderer_Close();
        CloseWindow();
    }

    Pools p;
    HUDState hud = {};
    Camera2D cam = {{640, 360}, {576, 576}, 0.0f, 1.0f};
    RelayNode *nodes = nullptr;
    int nodeCount = 0;

    void SetUp() override {
        p = Pools{};
        Config_SetMapSizeTiles(48);
        TerrainGrid_RevealAll(false);
        TerrainGrid_SetFogFaction(FACTION_BLUE);
        Territory_Init();
        nodes = Territory_GetNodes(&nodeCount);
        HUDView_Init(&hud);
        hud.toastText[0] = '\0';
        hud.toastTime = 0;
        Economy_Init(&p.econ, FACTION_BLUE);
        p.Add(BUILDING_SUPERCOMPUTE_HQ, 1, 8, 8);      // index 0
        p.Add(BUILDING_ROBOTICS_FACTORY, 1, 14, 8);    // index 1
        p.Add(BUILDING_SUPERCOMPUTE_HQ, 2, 36, 36);    // index 2
        p.Add(BUILDING_WAFER_FOUNDRY, 1, 14, 14);      // index 3
        p.AddUnit(UNIT_COMPILER, 1, 480, 576);          // index 0
        p.AddUnit(UNIT_WORM_PROBE, 1, 528, 672);        // index 1
        p.AddUnit(UNIT_WORM_PROBE, 2, 1700, 1700);      // index 2
        TerrainGrid_UpdateFog(p.units, 8, p.buildings, 8);
        MoveMouse(5, 700);  // over nothing of any layout below
    }

    static void MoveMouse(float x, float y) {
        Platform_InjectMouseMove(x, y);
        Platform_PollInput();
    }

    Frame Draw(int W, int H) {
        cam.offset = {W * 0.5f, H * 0.5f};
        BeginDrawing();
        ClearBackground(BACKGROUND);
        HUDView_Draw(&hud, &p.econ, p.buildings, 8, p.units, 8, nodes, nodeCount, &cam, W, H, 1.0f);
        EndDrawing();
        Frame f;
        EXPECT_TRUE(Platform_ReadFrame(f.px.data(), WIN_W, WIN_H));
        return f;
    }

    HUDLayout Layout(int W, int H) {
        HUDFacts facts;
        HUDView_GatherFacts(&hud, p.buildings, 8, p.units, 8, &facts);
        HUDLayout l;
        HUDLayout_Compute(&hud, &facts, &p.econ, W, H, HUDLayout_GetScale(hud.uiScaleSetting, W, H), &l);
        return l;
    }

    void OpenDrawer() {
        hud.sidebarClosed = false;
        hud.sidebarSlide = 1.0f;
    }
    void Select(int unitIndex) {
        for (Unit &u : p.units) u.selected = 0;
        if (unitIndex >= 0) p.units[unitIndex].selected = 1;
    }
};

// ---------------------------------------------------------------- layout round trip

// The fill of each control and of the panel it sits on, as the HUD paints
// them in its resting look (nothing hovered, drawer open, strike charging).
constexpr int QUEUED = 3;  // entries in the production case's queue

struct Fill {
    Color fill;
    int parent;  // HudRectId below it, -1 for the world
};

Fill FillOf(const HUDState &hud, int id) {
    const Color box = {14, 24, 38, 220};
    switch (id) {
        case HUD_RECT_TOP_BAR: return {{8, 14, 24, 245}, -1};
        case HUD_RECT_CHIPS_BOX:
        case HUD_RECT_POWER_BOX:
        case HUD_RECT_COMPUTE_BOX:
        case HUD_RECT_UNIT_COUNT:
        case HUD_RECT_CLOCK:
        case HUD_RECT_PAUSE:
        case HUD_RECT_SETTINGS:
        case HUD_RECT_SPEED_2X:
        case HUD_RECT_SPEED_4X: return {box, HUD_RECT_TOP_BAR};
        case HUD_RECT_SPEED_1X: return {{0, 140, 200, 200}, HUD_RECT_TOP_BAR};
        case HUD_RECT_POPOVER: return {{8, 14, 24, 252}, -1};
        case HUD_RECT_RADAR: return {{10, 16, 26, 240}, -1};
        case HUD_RECT_RADAR_MAP: return {{6, 10, 18, 255}, HUD_RECT_RADAR};
        case HUD_RECT_RADAR_BASE:
        case HUD_RECT_RADAR_UNITS: return {{16, 28, 44, 220}, HUD_RECT_RADAR};
        case HUD_RECT_DRAWER_HANDLE: return {box, -1};
        case HUD_RECT_DRAWER: return {{10, 16, 26, 240}, -1};
        case HUD_RECT_DRAWER_COLLAPSE: return {{14, 24, 38, 240}, -1};
        case HUD_RECT_STRIKE_BAR: return {{14, 22, 34, 255}, HUD_RECT_DRAWER};
        case HUD_RECT_STRIKE_BUTTON: return {{24, 34, 48, 200}, HUD_RECT_DRAWER};
        case HUD_RECT_PROD_QUEUE: return {{14, 20, 30, 220}, HUD_RECT_DRAWER};
        case HUD_RECT_SELECTION_PANEL: return {{10, 16, 26, 245}, -1};
        case HUD_RECT_COMMS_AREA:
            return {hud.commsMinimized ? Color{10, 16, 26, 235} : Color{10, 16, 26, 248}, -1};
        case HUD_RECT_COMMS_TAB: return {{10, 16, 26, 235}, -1};
        case HUD_RECT_COMMS_INTEL_TAB:
        case HUD_RECT_COMMS_CHAT_TAB: {
            const bool on = (id == HUD_RECT_COMMS_CHAT_TAB) == (hud.commsTab == 1);
            return {on ? Color{0, 70, 120, 220} : Color{16, 26, 40, 160}, HUD_RECT_COMMS_AREA};
        }
        case HUD_RECT_COMMS_COLLAPSE: return {{18, 28, 44, 200}, HUD_RECT_COMMS_AREA};
        case HUD_RECT_CHAT_INPUT: return {{12, 18, 28, 200}, HUD_RECT_COMMS_AREA};
        case HUD_RECT_CHAT_SEND: return {{0, 60, 100, 220}, HUD_RECT_COMMS_AREA};
        default: break;
    }
    // The production case below queues QUEUED entries: their slots are
    // filled, the rest empty.
    if (id >= HUD_RECT_QUEUE_SLOT_0 && id <= HUD_RECT_QUEUE_SLOT_7)
        return {id - HUD_RECT_QUEUE_SLOT_0 < QUEUED ? Color{0, 80, 130, 200} : Color{8, 14, 22, 200},
                HUD_RECT_PROD_QUEUE};
    if (id >= HUD_RECT_DECK_TAB_0 && id <= HUD_RECT_DECK_TAB_3)
        return {id - HUD_RECT_DECK_TAB_0 == hud.activeTab ? Color{0, 140, 200, 200} : Color{14, 22, 34, 220},
                HUD_RECT_DRAWER};
    if (id >= HUD_RECT_BUILDER_TAB_0 && id <= HUD_RECT_BUILDER_TAB_2)
        return {id - HUD_RECT_BUILDER_TAB_0 == hud.builderTab ? Color{0, 70, 120, 220} : Color{14, 22, 34, 200},
                HUD_RECT_DRAWER};
    return {{0, 0, 0, 0}, -1};
}

Color Resting(const HUDState &hud, int id) {
    const Fill f = FillOf(hud, id);
    return Over(f.fill, f.parent < 0 ? BACKGROUND : Resting(hud, f.parent));
}

// The share of the rectangle (3 pixels in from its edges) within 4 of `c`.
double Share(const Frame &f, Rectangle r, Color c) {
    int n = 0, hit = 0;
    for (int y = (int)r.y + 3; y < (int)(r.y + r.height) - 3; y++)
        for (int x = (int)r.x + 3; x < (int)(r.x + r.width) - 3; x++) {
            n++;
            hit += Near(f.At(x, y), c, 4) ? 1 : 0;
        }
    return n ? (double)hit / n : 0.0;
}

TEST_F(HudDrawTest, EveryNamedRectangleShowsItsOwnControl) {
    struct Case {
        const char *name;
        void (*setUp)(HudDrawTest *t);
    };
    const Case cases[] = {
        {"opening", [](HudDrawTest *) {}},
        {"master tab 0", [](HudDrawTest *t) { t->OpenDrawer(), t->hud.masterDeck = true, t->hud.activeTab = 0; }},
        {"master tab 1", [](HudDrawTest *t) { t->OpenDrawer(), t->hud.masterDeck = true, t->hud.activeTab = 1; }},
        {"master tab 2", [](HudDrawTest *t) { t->OpenDrawer(), t->hud.masterDeck = true, t->hud.activeTab = 2; }},
        {"master tab 3", [](HudDrawTest *t) { t->OpenDrawer(), t->hud.masterDeck = true, t->hud.activeTab = 3; }},
        {"compiler page 0", [](HudDrawTest *t) { t->OpenDrawer(), t->Select(0), t->hud.builderTab = 0; }},
        {"compiler page 1", [](HudDrawTest *t) { t->OpenDrawer(), t->Select(0), t->hud.builderTab = 1; }},
        {"compiler page 2", [](HudDrawTest *t) { t->OpenDrawer(), t->Select(0), t->hud.builderTab = 2; }},
        {"tactics", [](HudDrawTest *t) { t->OpenDrawer(), t->Select(1); }},
        {"production",
         [](HudDrawTest *t) {
             t->OpenDrawer();
             HUDView_SelectBuilding(&t->hud, 1, t->p.buildings, 8);
             Building &f = t->p.buildings[1];
             f.queueCount = QUEUED;
             for (int j = 0; j < QUEUED; j++) f.queue[j] = {UNIT_WORM_PROBE, 0.0f, 6.0f};
         }},
        {"terminal intel", [](HudDrawTest *t) { t->hud.commsMinimized = false, t->hud.commsTab = 0; }},
        {"terminal chat", [](HudDrawTest *t) { t->hud.commsMinimized = false, t->hud.commsTab = 1; }},
        {"chips popover", [](HudDrawTest *t) { t->hud.openPopover = 3; }},
        {"power popover", [](HudDrawTest *t) { t->hud.openPopover = 2; }},
        {"compute popover", [](HudDrawTest *t) { t->hud.openPopover = 1; }},
    };
    struct Screen {
        int w, h, setting;
    };
    const Screen screens[] = {{1600, 900, 0}, {1280, 720, 0}, {1600, 900, 3}};
    int checked = 0;
    for (const Screen &sc : screens) {
        for (const Case &c : cases) {
            SetUp();
            hud.uiScaleSetting = sc.setting;
            c.setUp(this);
            const Frame f = Draw(sc.w, sc.h);
            const HUDLayout l = Layout(sc.w, sc.h);
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(sc.w) + "x" + std::to_string(sc.h) +
                         " setting " + std::to_string(sc.setting));
            const HudLayoutRect &pop = l.rects[HUD_RECT_POPOVER];
            for (int id = 0; id < HUD_RECT_COUNT; id++) {
                if (!l.rects[id].visible || id == HUD_RECT_POWER_ALARM) continue;
                const Rectangle r = l.rects[id].rect;
                // The terminal's parts under an open popover are covered by it.
                if (pop.visible && id >= HUD_RECT_COMMS_AREA && CheckCollisionRecs(r, pop.rect)) continue;
                EXPECT_FALSE(Near(f.At(Centre(r)), BACKGROUND, 10)) << HUDLayout_RectName(id) << ": nothing drawn";
                const Color want = Resting(hud, id);
                EXPECT_GT(Share(f, r, want), 0.10) << HUDLayout_RectName(id) << ": its fill is missing";
                checked++;
            }
            for (int i = 0; i < l.cardCount; i++) {
                const HudCard &card = l.cards[i];
                const Color fill = card.kind == HUD_CARD_TACTIC ? Color{14, 22, 34, 230}
                                   : card.locked               ? Color{10, 14, 20, 220}
                                                               : Color{14, 22, 34, 220};
                const Color want = Over(fill, Resting(hud, HUD_RECT_DRAWER));
                EXPECT_GT(Share(f, card.rect, want), 0.10) << "card " << i << " value " << card.value;
                checked++;
            }
        }
    }
    EXPECT_GT(checked, 400);
}

// ---------------------------------------------------------------- texts

std::set<std::string> s_texts;
void Collect(const char *text) { s_texts.insert(text); }

bool InGlyphSet(int cp) {
    int n = 0;
    const int *set = FontRenderer_GetGlyphSet(&n);
    return std::binary_search(set, set + n, cp);
}

bool ChatCount3Lines(int index, const char **sender, const char **text) {
    static const char *const S[4] = {"系统", "玩家二", "玩家三", "玩家四"};
    static const char *const T[4] = {"玩家三 已加入房间", "集结到中继节点", "收到，正在前往", "敌方核心已暴露"};
    if (index < 0 || index > 3) return false;
    *sender = S[index];
    *text = T[index];
    return true;
}

TEST_F(HudDrawTest, EveryHudTextIsInTheFontsGlyphSet) {
    s_texts.clear();
    HUDText_SetObserver(Collect);
    HUDView_SetChatSource({[]() { return 4; }, ChatCount3Lines});
    auto all = [&](int W, int H) {
        // Every deck and page, with a tooltip over each card.
        for (int tab = 0; tab < 4; tab++) {
            SetUp();
            OpenDrawer();
            hud.masterDeck = true;
            hud.activeTab = tab;
            const HUDLayout l = Layout(W, H);
            Draw(W, H);
            for (int i = 0; i < l.cardCount; i++) {
                const HudCard &c = l.cards[i];
                hud.hoverCard = c.kind == HUD_CARD_UNIT ? HUD_UNIT_CARD_BASE + c.value : c.value;
                MoveMouse(Centre(c.rect).x, Centre(c.rect).y);
                Draw(W, H);
            }
            hud.strikeReady = true;
            Draw(W, H);
        }
        for (int page = 0; page < 3; page++) {
            SetUp();
            OpenDrawer();
            Select(0);
            hud.builderTab = page;
            Draw(W, H);
        }
        SetUp();
        OpenDrawer();
        Select(1);
        hud.tacticFlash = TACTIC_ATTACK;
        hud.tacticFlashTime = 1;
        Draw(W, H);
        p.units[1].order = ORDER_MOVE;
        Draw(W, H);
        p.units[1].order = ORDER_ATTACK;
        p.units[0].selected = 1;  // two selected: "(x2)"
        Draw(W, H);
        Select(2);  // an enemy unit
        Draw(W, H);
        // Every factory's production deck, and the selection panel of every
        // own building type, then an enemy's.
        for (int type = 0; type < BUILDING_TYPE_COUNT; type++) {
            SetUp();
            OpenDrawer();
            Building &b = p.buildings[1];
            b.type = type;
            b.queueCount = 2;
            b.queue[0] = {UNIT_COMPILER, 1.0f, 4.0f};
            b.queue[1] = {UNIT_PING_SCOUT, 0.0f, 4.0f};
            b.underConstruction = type == BUILDING_LASER_TURRET;
            b.offline = type == BUILDING_CYBER_SECURITY_CENTER;
            HUDView_SelectBuilding(&hud, 1, p.buildings, 8);
            Draw(W, H);
        }
        HUDView_SelectBuilding(&hud, 2, p.buildings, 8);
        Draw(W, H);
        // Popovers in every power state; the top bar with its alarm.
        for (int kind = 1; kind <= 3; kind++) {
            SetUp();
            hud.openPopover = kind;
            Draw(W, H);
            p.econ.powerNet = -5;
            Draw(W, H);
            p.econ.offlineCount = 2;
            Draw(W, H);
        }
        // The terminal folded (with and without the alert) and open on both
        // pages, the tutorial's briefing and its end, with and without chat.
        SetUp();
        hud.commsAlert = true;
        Draw(W, H);
        hud.commsMinimized = false;
        hud.commsTab = 0;
        Draw(W, H);
        hud.tutorial.active = true;
        hud.tutorial.step = 3;
        Draw(W, H);
        hud.tutorial.step = 9;
        Draw(W, H);
        hud.commsTab = 1;
        Draw(W, H);
        hud.chatFocused = true;
        Draw(W, H);
        strcpy(hud.chatInput, "集结到中继节点");
        Draw(W, H);
        HUDView_SetChatSource({nullptr, nullptr});
        hud.chatInput[0] = '\0';
        hud.chatFocused = false;
        Draw(W, H);
        HUDView_SetChatSource({[]() { return 4; }, ChatCount3Lines});
        // Placement footprint, affordable and not; a toast.
        SetUp();
        HUDView_StartPlacement(&hud, BUILDING_FUSION_PLANT);
        MoveMouse(W * 0.5f, H * 0.5f);
        Draw(W, H);
        p.econ.chips = 0;
        Draw(W, H);
        HUDView_ShowToast(&hud, "生产任务已加入产线队列", {45, 250, 110, 255});
        Draw(W, H);
    };
    all(1600, 900);
    all(1280, 720);
    HUDText_SetObserver(nullptr);
    HUDView_SetChatSource({nullptr, nullptr});

    std::string missing;
    for (const std::string &t : s_texts) {
        std::vector<char> buf(t.size() * 2 + 32);
        const char *drawn = FontRenderer_ProcessFallback(t.c_str(), buf.data(), (int)buf.size());
        for (const char *q = drawn; *q;) {
            int n = 1;
            const int cp = GetCodepointNext(q, &n);
            q += n;
            if (cp >= 0x80 && !InGlyphSet(cp)) missing += "U+" + std::to_string(cp) + " in \"" + t + "\"\n";
        }
    }
    EXPECT_TRUE(missing.empty()) << missing;
    // The sweep did reach the texts of every part.
    for (const char *must : {"设置", "拓扑雷达网 // RADAR", "完全体指令栏", "纳米编译器 // 架构部署", "战术指令面板",
                             "AI核心超算 // 智能体编译", "产线编译队列 (2/8)", "⚡ 引导算力奇点打击", "◀ 收起",
                             "[玩家四]: 敌方核心已暴露", "★ 核心战备推演全面达成！", "战术主控台 // STANDBY",
                             "生产任务已加入产线队列",
                             "状态: ⚡ 欠压熔断警告！2 处设施休眠停摆！", "[▶ 信息获取 (!)]",
                             "建造提示: 左键点击后在己方领地网格内放置", "单位特性: 空天编队，越过地形"})
        EXPECT_TRUE(s_texts.count(must)) << must;
    EXPECT_FALSE(s_texts.count("[系统]: 玩家三 已加入房间")) << "only the newest three chat lines";
    EXPECT_TRUE(s_texts.count(HUDNumbers_Building(BUILDING_FUSION_PLANT)->placement));
    EXPECT_GT(s_texts.size(), 150u);
}

TEST_F(HudDrawTest, ClockTerritoryAndSpeedTexts) {
    s_texts.clear();
    HUDText_SetObserver(Collect);
    hud.matchTime = 75 * 60 + 3.9f;
    for (int i = 0; i < nodeCount; i++) nodes[i].id = 0;  // no counted nodes
    Draw(1280, 720);
    HUDText_SetObserver(nullptr);
    EXPECT_TRUE(s_texts.count("75:03"));
    EXPECT_TRUE(s_texts.count("盟0% | 中100% | 敌0%"));
    // The unit count is the own units' (two of the three), with no cap the
    // game does not have.
    EXPECT_TRUE(s_texts.count("载荷2")) << "own units";
    for (const std::string &t : s_texts) EXPECT_EQ(t.find("载荷2/"), std::string::npos) << t;
}

// The selection panel numbers the groups the selected units belong to: the
// worm in groups 1 and 3 adds the badges "1" and "3", nothing else.
TEST_F(HudDrawTest, SelectionPanelShowsTheSelectionsGroups) {
    Select(1);
    s_texts.clear();
    HUDText_SetObserver(Collect);
    Draw(1600, 900);
    const std::set<std::string> ungrouped = s_texts;
    for (int g : {1, 3}) ASSERT_EQ(HUDView_StoreGroup(&hud, g, p.units, 8), 1);
    ASSERT_EQ(HUDView_StoreGroup(&hud, 5, p.units, 0), 0);  // an empty group stays empty
    Select(1);
    s_texts.clear();
    Draw(1600, 900);
    HUDText_SetObserver(nullptr);
    std::set<std::string> added;
    for (const std::string &t : s_texts)
        if (!ungrouped.count(t)) added.insert(t);
    EXPECT_EQ(added, (std::set<std::string>{"1", "3"}));
}

// ---------------------------------------------------------------- mended faults

// The folded terminal draws only its tab, and only the tab keeps the mouse
// from the world.
TEST_F(HudDrawTest, FoldedTerminalTakesOnlyItsTab) {
    const HUDLayout l = Layout(1280, 720);
    const Rectangle tab = l.rects[HUD_RECT_COMMS_TAB].rect;
    EXPECT_TRUE(l.rects[HUD_RECT_COMMS_TAB].visible);
    const Frame f = Draw(1280, 720);
    const Vector2 inTab = Centre(tab), inOldArea = {300, 150};
    EXPECT_FALSE(Near(f.At(inTab), BACKGROUND, 10));
    EXPECT_TRUE(Near(f.At(inOldArea), BACKGROUND, 0));
    EXPECT_TRUE(HUDView_IsMouseOverHUD(&hud, inTab, p.buildings, 8, p.units, 8, 1280, 720));
    EXPECT_FALSE(HUDView_IsMouseOverHUD(&hud, inOldArea, p.buildings, 8, p.units, 8, 1280, 720));
    hud.commsMinimized = false;
    EXPECT_TRUE(HUDView_IsMouseOverHUD(&hud, inOldArea, p.buildings, 8, p.units, 8, 1280, 720));
}

// The tutorial's briefing wraps inside the open terminal: no step's goal or
// help runs out over the world to the right of the panel.
TEST_F(HudDrawTest, TutorialBriefingStaysInsideTheTerminal) {
    HUDView_SetTutorialTextSource([](int step, HUDTutorialText *out) {
        const TutorialStepDef *d = Tutorial_GetStepDef(step);
        if (!d) return false;
        *out = {d->label, d->title, d->goal, d->help};
        return true;
    });
    hud.commsMinimized = false;
    hud.commsTab = 0;
    for (int step = 0; step < TUTORIAL_STEP_COUNT; step++) {
        SCOPED_TRACE(step);
        hud.tutorial.step = step;
        const Rectangle panel = Layout(1280, 720).rects[HUD_RECT_COMMS_AREA].rect;
        const Frame f = Draw(1280, 720);
        int outside = 0, inside = 0;
        for (int y = (int)panel.y + 30; y < (int)(panel.y + panel.height); y++) {
            for (int x = (int)(panel.x + panel.width) + 2; x < (int)(panel.x + panel.width) + 120; x++)
                outside += Near(f.At(x, y), BACKGROUND, 0) ? 0 : 1;
            // The help's last line, low in the panel, is there.
            if (y > panel.y + panel.height - 40)
                for (int x = (int)panel.x + 10; x < (int)(panel.x + panel.width) - 10; x++)
                    inside += f.At(x, y).r > 120 ? 1 : 0;
        }
        EXPECT_EQ(outside, 0);
        EXPECT_GT(inside, 0);
    }
    HUDView_SetTutorialTextSource(nullptr);
}

// Through the slide, each drawer control is drawn exactly while it takes
// the mouse.
TEST_F(HudDrawTest, DrawerControlsAreDrawnExactlyWhileTheyTakeTheMouse) {
    hud.masterDeck = true;
    for (float slide : {0.0f, 0.005f, 0.02f, 0.04f, 0.07f, 0.09f, 0.12f, 0.18f, 0.25f, 0.5f, 0.98f, 0.995f, 1.0f}) {
        hud.sidebarSlide = slide;
        const HUDLayout l = Layout(1280, 720);
        const Frame f = Draw(1280, 720);
        const float x = l.drawerX;
        // The handle's exposed part, the body's middle, the collapse tab's.
        const Vector2 probes[] = {{1276, 146}, {x + (1280 - x) * 0.5f, 500}, {x - 11, 69}};
        for (const Vector2 &q : probes) {
            if (q.x >= 1280) continue;
            const bool drawn = !Near(f.At(q), BACKGROUND, 10);
            const bool takes = HUDView_IsMouseOverHUD(&hud, q, p.buildings, 8, p.units, 8, 1280, 720);
            EXPECT_EQ(drawn, takes) << "slide " << slide << " at " << q.x << "," << q.y;
        }
    }
}

// An open popover stays above the open terminal.
TEST_F(HudDrawTest, PopoverPaintsOverTheTerminal) {
    hud.commsMinimized = false;
    hud.openPopover = 3;
    const Frame f = Draw(1280, 720);
    // Inside the terminal's collapse button and the chips popover alike.
    const Color c = f.At(348, 67);
    EXPECT_TRUE(Near(c, {8, 14, 24, 255}, 5)) << (int)c.r << "," << (int)c.g << "," << (int)c.b;
}

// The tooltip is the last thing but the toast: a low tooltip reaching over
// the selection panel covers it.
TEST_F(HudDrawTest, TooltipCoversTheSelectionPanel) {
    hud.uiScaleSetting = 4;  // as large as 1600 x 900 allows
    OpenDrawer();
    hud.masterDeck = true;
    hud.activeTab = 2;
    const HUDLayout l = Layout(1600, 900);
    const float s = l.s;
    ASSERT_GT(s, 1.3f);
    const HudCard &last = l.cards[l.cardCount - 1];  // unit 5, locked at HQ level 1
    ASSERT_TRUE(last.locked);
    hud.hoverCard = HUD_UNIT_CARD_BASE + last.value;
    const Vector2 mouse = {l.drawerX + 12, Centre(last.rect).y};
    MoveMouse(mouse.x, mouse.y);
    const Frame f = Draw(1600, 900);
    // The tooltip's box as it is placed, and the selection panel below it.
    const float tx = mouse.x - 314 * s, ty = std::min(mouse.y - 12 * s, 900 - 148 * s - 10);
    const Rectangle panel = l.rects[HUD_RECT_SELECTION_PANEL].rect;
    ASSERT_LT(tx + 30, panel.x + panel.width);
    ASSERT_GT(ty + 148 * s, panel.y + 10);
    const int x = (int)std::min(tx + 300 * s, panel.x + panel.width) - 20;
    const int y = (int)std::min(ty + 148 * s, panel.y + panel.height) - 6;
    const Color c = f.At(x, y);
    EXPECT_TRUE(Near(c, {16, 12, 16, 255}, 4)) << (int)c.r << "," << (int)c.g << "," << (int)c.b;
}

// No footprint where the mouse is over the HUD (a click there would not
// place); over the world it shows.
TEST_F(HudDrawTest, PlacementFootprintHidesOverTheHud) {
    const Frame plain = Draw(1280, 720);
    HUDView_StartPlacement(&hud, BUILDING_FUSION_PLANT);
    MoveMouse(400, 680);  // over the selection panel
    const Frame overPanel = Draw(1280, 720);
    MoveMouse(700, 400);  // over the world
    const Frame overWorld = Draw(1280, 720);
    int changedPanel = 0, changedWorld = 0;
    for (int y = 0; y < 720; y += 2)
        for (int x = 0; x < 1280; x += 2) {
            changedPanel += Near(plain.At(x, y), overPanel.At(x, y), 0) ? 0 : 1;
            changedWorld += Near(plain.At(x, y), overWorld.At(x, y), 0) ? 0 : 1;
        }
    EXPECT_EQ(changedPanel, 0);
    EXPECT_GT(changedWorld, 200);
}

// The radar frame is the world rectangle the screen shows, at every zoom.
TEST_F(HudDrawTest, RadarFrameIsTheVisibleWorld) {
    for (float zoom : {0.5f, 1.0f, 2.0f}) {
        cam.zoom = zoom;
        cam.target = {1152, 1152};  // the map's centre: the frame lies inside the map area
        const Frame f = Draw(1280, 720);
        const HUDLayout l = Layout(1280, 720);
        const Rectangle a = l.rects[HUD_RECT_RADAR_MAP].rect;
        int minX = 9999, maxX = -1, minY = 9999, maxY = -1;
        for (int y = (int)a.y; y < (int)(a.y + a.height); y++)
            for (int x = (int)a.x; x < (int)(a.x + a.width); x++)
                if (Near(f.At(x, y), {255, 255, 255, 255}, 0)) {
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
        const float mapWorld = 48.0f * 48.0f;
        const float wantW = std::min(a.width, 1280 / zoom / mapWorld * a.width);
        const float wantH = std::min(a.height, 720 / zoom / mapWorld * a.height);
        EXPECT_NEAR(maxX - minX + 1, wantW, 2.5f) << "zoom " << zoom;
        EXPECT_NEAR(maxY - minY + 1, wantH, 2.5f) << "zoom " << zoom;
    }
}

// An enemy in the fog is not on the radar; F1's reveal-all shows it.
TEST_F(HudDrawTest, RadarHidesEnemiesInTheFog) {
    const HUDLayout l = Layout(1280, 720);
    const Rectangle a = l.rects[HUD_RECT_RADAR_MAP].rect;
    auto crimsonNear = [&](const Frame &f, const Unit &u) {
        const float x = a.x + u.pos.x / (48.0f * 48.0f) * a.width, y = a.y + u.pos.y / (48.0f * 48.0f) * a.height;
        return Near(f.At((int)x, (int)y), {255, 45, 65, 255}, 3);
    };
    const Unit &enemy = p.units[2];
    ASSERT_FALSE(TerrainGrid_IsPosVisible(enemy.pos.x, enemy.pos.y));
    EXPECT_FALSE(crimsonNear(Draw(1280, 720), enemy));
    TerrainGrid_RevealAll(true);
    EXPECT_TRUE(crimsonNear(Draw(1280, 720), enemy));
    TerrainGrid_RevealAll(false);
    // Seen by an own unit standing next to it: shown.
    p.units[1].pos = {enemy.pos.x - 40, enemy.pos.y};
    TerrainGrid_UpdateFog(p.units, 8, p.buildings, 8);
    EXPECT_TRUE(crimsonNear(Draw(1280, 720), enemy));
}

// A ping stays on the clicked spot of the map whatever the screen size.
TEST_F(HudDrawTest, RadarPingsFollowTheMapAcrossAResize) {
    const HUDLayout small = Layout(1280, 720);
    const Rectangle a = small.rects[HUD_RECT_RADAR_MAP].rect;
    const Vector2 click = {a.x + a.width * 0.25f, a.y + a.height * 0.5f};
    Platform_InjectMouseMove(click.x, click.y);
    Platform_PollInput();
    HUDView_HandleInput(&hud, click, true, false, &p.econ, p.buildings, 8, p.units, 8, nodes, nodeCount, &cam, 1280, 720);
    ASSERT_EQ(hud.radarPingCount, 1);
    EXPECT_NEAR(hud.radarPings[0].x, 0.25f, 0.01f);
    EXPECT_NEAR(hud.radarPings[0].y, 0.5f, 0.01f);
    hud.radarPingLife[0] = 0.5f;  // a ring of radius 10 s at half alpha
    hud.spinAngle = 270;          // the sweep points up, away from the ring
    cam.target = {2000, 2000};    // the camera frame far from it
    const HUDLayout big = Layout(1600, 900);
    const Rectangle b = big.rects[HUD_RECT_RADAR_MAP].rect;
    const Frame f = Draw(1600, 900);
    const Vector2 c = {b.x + b.width * 0.25f, b.y + b.height * 0.5f};
    const float r = 10.0f * big.s;
    int hits = 0;
    for (int k = 0; k < 36; k++) {
        const float a = k * 10.0f * 3.14159265f / 180.0f;
        bool hit = false;
        for (float dr : {-1.0f, 0.0f, 1.0f}) {
            const Color q = f.At((int)roundf(c.x + (r + dr) * cosf(a)), (int)roundf(c.y + (r + dr) * sinf(a)));
            hit = hit || (q.r < 60 && q.g > 70 && q.b > 90);
        }
        hits += hit ? 1 : 0;
    }
    EXPECT_GE(hits, 20);  // a one-pixel ring: most of 36 sampled directions
}

// The HUD's scale keeps every panel on screen and apart; the automatic
// setting is what it always was.
TEST(HudScale, PresetsFitTheWindowAndAutomaticIsUnchanged) {
    for (int W : {1280, 1366, 1600, 1920, 2560, 3840})
        for (int H : {720, 768, 900, 1080, 1440, 2160}) {
            EXPECT_FLOAT_EQ(HUDLayout_GetScale(0, W, H), Config_GetUIScale(0, W, H)) << W << "x" << H;
            for (int setting = 0; setting <= 4; setting++) {
                HUDState hud;
                HUDView_Init(&hud);
                hud.masterDeck = true;
                hud.sidebarSlide = 1;
                hud.sidebarClosed = false;
                hud.commsMinimized = false;
                hud.activeTab = 2;  // the tallest deck
                hud.openPopover = 2;  // the tallest popover
                HUDFacts facts = {};
                facts.leadUnit = facts.ownSelectedBuilding = -1;
                HUDLayout l;
                const float s = HUDLayout_GetScale(setting, W, H);
                HUDLayout_Compute(&hud, &facts, nullptr, W, H, s, &l);
                SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H) + " setting " + std::to_string(setting));
                for (int id = 0; id < HUD_RECT_COUNT; id++) {
                    const Rectangle r = l.rects[id].rect;
                    if (!l.rects[id].visible) continue;
                    EXPECT_GE(r.x, 0) << HUDLayout_RectName(id);
                    EXPECT_LE(r.x + r.width, W + 0.01f) << HUDLayout_RectName(id);
                    EXPECT_LE(r.y + r.height, H + 0.01f) << HUDLayout_RectName(id);
                }
                for (int i = 0; i < l.cardCount; i++) EXPECT_LE(l.cards[i].rect.y + l.cards[i].rect.height, H);
                const Rectangle radar = l.rects[HUD_RECT_RADAR].rect, pop = l.rects[HUD_RECT_POPOVER].rect;
                EXPECT_FALSE(CheckCollisionRecs(radar, pop));
                EXPECT_FALSE(CheckCollisionRecs(radar, l.rects[HUD_RECT_COMMS_AREA].rect));
                EXPECT_LT(l.rects[HUD_RECT_COMPUTE_BOX].rect.x + l.rects[HUD_RECT_COMPUTE_BOX].rect.width,
                          l.rects[HUD_RECT_UNIT_COUNT].rect.x);
            }
        }
    // The case that overlapped: 1600 x 720 at 150 %.
    EXPECT_LE(HUDLayout_GetScale(3, 1600, 720), 720.0f / 552.0f);
}

}  // namespace

// A chat line names its sender once: the LAN module's system lines already
// open with their tag, a player's text never counts as one unless it is
// exactly "[sender]".
TEST(ChatLine, TheSenderIsNamedOnce) {
    struct Case {
        const char *sender, *text, *shown;
    } cases[] = {
        {"系统", "[系统] 主机已关闭", "[系统] 主机已关闭"},
        {"系统", "玩家三 已加入房间", "[系统]: 玩家三 已加入房间"},
        {"玩家二", "集结到中继节点", "[玩家二]: 集结到中继节点"},
        {"玩家", "[玩家二] 收到", "[玩家]: [玩家二] 收到"},
        {"系统", "[系统", "[系统]: [系统"},
        {"", "", "[]: "},
    };
    char line[128];
    for (const Case &c : cases) EXPECT_STREQ(HUDText_ChatLine(line, (int)sizeof line, c.sender, c.text), c.shown);
    char small[8];
    HUDText_ChatLine(small, (int)sizeof small, "abc", "defghijk");
    EXPECT_STREQ(small, "[abc]: ") << "cut to the buffer";
}
