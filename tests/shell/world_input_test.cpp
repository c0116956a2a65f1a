// The player's input in a running match, through real frames: injected
// mouse and keys, Game_Frame, then the world and the HUD record. Clicks on
// the HUD aim at the centres of its named rectangles, as handed out by
// Game_CollectLayout. The match is paused where a test counts resources,
// so no income moves the stocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/config.h"
#include "platform/platform_test.h"
#include "shell/game.h"
#include "ui/main_menu.h"
#include "shell/match_setup.h"
#include "shell/world_input.h"
#include "shell/world_view.h"
#include "sim/combat.h"
#include "sim/strike.h"
#include "sim/entity_manager.h"
#include "sim/pathfinder.h"
#include "sim/terrain_grid.h"
#include "ui/hud_view.h"
#include "shell/match_engine.h"
#include "support/headless_game.h"

namespace {

// The orders the match applied since the test began (the record keeps them).
int s_recordFrom = 0;
std::vector<RecordedOrder> Given() {
    const MatchRecord *r = MatchEngine_GetRecord();
    std::vector<RecordedOrder> out;
    for (int i = s_recordFrom; i < r->orderCount; i++)
        if (r->orders[i].kind != PLAYER_ORDER_TUTORIAL) out.push_back(r->orders[i]);
    return out;
}

std::vector<std::string> s_chatSent;
void RecordChat(const char *text) { s_chatSent.push_back(text); }

class WorldInputTest : public HeadlessMatch {
protected:
    void SetUp() override {
        Platform_SetFrameTime(0.016f);
        Move(800, 450);
        MatchSetup_Reset(false);
        s_recordFrom = 0;
        MainMenu_CloseMenus(&g_menu);  // a test may have left the pause panel open
        TerrainGrid_RevealAll(false);
        s_chatSent.clear();
        HUDView_SetChatLink({RecordChat, nullptr});
        Frame();
    }
    void TearDown() override {
        Platform_InjectMouseButton(MOUSE_BUTTON_LEFT, false);
        Platform_InjectMouseButton(MOUSE_BUTTON_RIGHT, false);
        Platform_PollInput();
        HUDView_SetChatLink({nullptr, nullptr});
    }

    static void Frame() { ASSERT_TRUE(Game_Frame()); }
    static void Move(float x, float y) {
        Platform_InjectMouseMove(x, y);
        Platform_PollInput();
    }
    static void Button(int b, bool down) {
        Platform_InjectMouseButton(b, down);
        Platform_PollInput();
    }
    // Press in one frame, release in the next.
    static void Click(float x, float y, int b = MOUSE_BUTTON_LEFT) {
        Move(x, y);
        Button(b, true);
        Frame();
        Button(b, false);
        Frame();
    }
    // One tick, where an order given takes effect (also while the test
    // holds the match paused).
    static void Tick() { MatchEngine_RunTicks(1); }
    static void Key(int key) {
        Platform_InjectKey(key, true);
        Platform_PollInput();
        Frame();
        Platform_InjectKey(key, false);
        Platform_PollInput();
    }
    static Vector2 Centre(const char *name) {
        static UiLayoutList list;
        Game_CollectLayout(&list);
        const UiNamedRect *r = UiLayout_Find(&list, name);
        EXPECT_NE(r, nullptr) << name;
        if (!r) return {-1, -1};
        return {r->rect.x + r->rect.width / 2, r->rect.y + r->rect.height / 2};
    }
    static void ClickNamed(const char *name) {
        const Vector2 c = Centre(name);
        Click(c.x, c.y);
    }
    static Vector2 ToScreen(Vector2 w) { return GetWorldToScreen2D(w, g_cam); }
    static Unit *UnitById(int id) { return EntityManager_GetUnit(id); }
    static int SelectedCount() {
        int n = 0, c = 0;
        Unit *u = EntityManager_GetAllUnits(&n);
        for (int i = 0; i < n; i++) c += u[i].active && u[i].selected ? 1 : 0;
        return c;
    }
    // Own units 1-3 as the set-up makes them: compiler, scout, worm.
    static void SelectOnly(std::initializer_list<int> ids) {
        int n = 0;
        Unit *u = EntityManager_GetAllUnits(&n);
        for (int i = 0; i < n; i++) u[i].selected = 0;
        for (int id : ids) UnitById(id)->selected = 1;
    }
};

// ---------------------------------------------------------------- selection

TEST_F(WorldInputTest, BoxSelectionTakesOwnUnitsInsideTheBox) {
    // An enemy unit inside the same box is not taken.
    Unit *enemy = EntityManager_SpawnUnit(UNIT_WORM_PROBE, FACTION_RED, 500.0f, 620.0f);
    ASSERT_NE(enemy, nullptr);
    TerrainGrid_RevealAll(true);
    const Vector2 a = ToScreen({400.0f, 540.0f}), b = ToScreen({560.0f, 700.0f});
    Move(a.x, a.y);
    Button(MOUSE_BUTTON_LEFT, true);
    Frame();
    Move(b.x, b.y);
    Frame();
    EXPECT_TRUE(g_isBoxSelecting);
    Button(MOUSE_BUTTON_LEFT, false);
    Frame();
    EXPECT_FALSE(g_isBoxSelecting);
    EXPECT_TRUE(UnitById(1)->selected && UnitById(2)->selected && UnitById(3)->selected);
    EXPECT_FALSE(enemy->selected);
    EXPECT_EQ(SelectedCount(), 3);
    EXPECT_FALSE(g_hud.sidebarClosed);
    // A drag over empty ground deselects everything.
    const Vector2 c = ToScreen({900.0f, 900.0f}), d = ToScreen({1000.0f, 1000.0f});
    Move(c.x, c.y);
    Button(MOUSE_BUTTON_LEFT, true);
    Frame();
    Move(d.x, d.y);
    Button(MOUSE_BUTTON_LEFT, false);
    Frame();
    EXPECT_EQ(SelectedCount(), 0);
}

// A press and release within 10 pixels is a click even if the mouse moved;
// a click on a unit selects it alone, on an own HQ selects the HQ.
TEST_F(WorldInputTest, ClickSelectsOneUnitOrABuilding) {
    SelectOnly({1, 2});
    const Vector2 worm = ToScreen(UnitById(3)->pos);
    Move(worm.x, worm.y);
    Button(MOUSE_BUTTON_LEFT, true);
    Frame();
    Move(worm.x + 7, worm.y + 7);  // 9.9 px
    Button(MOUSE_BUTTON_LEFT, false);
    Frame();
    EXPECT_TRUE(UnitById(3)->selected);
    EXPECT_EQ(SelectedCount(), 1);
    // The own HQ: drawer opens on its production deck.
    const Vector2 hq = ToScreen({9.5f * 48, 9.5f * 48});
    Click(hq.x, hq.y);
    EXPECT_EQ(SelectedCount(), 0);
    ASSERT_GE(g_hud.selectedBuilding, 0);
    EXPECT_EQ(EntityManager_GetAllBuildings(nullptr)[g_hud.selectedBuilding].type, BUILDING_SUPERCOMPUTE_HQ);
    EXPECT_FALSE(g_hud.sidebarClosed);
}

// A drag released over a HUD panel, or cut by a menu opening, still ends.
TEST_F(WorldInputTest, ADragAlwaysEnds) {
    const Vector2 a = ToScreen({400.0f, 540.0f});
    Move(a.x, a.y);
    Button(MOUSE_BUTTON_LEFT, true);
    Frame();
    ASSERT_TRUE(g_isBoxSelecting);
    const Vector2 bar = Centre("selection_panel");
    Move(bar.x, bar.y);
    Frame();
    Button(MOUSE_BUTTON_LEFT, false);
    Frame();
    EXPECT_FALSE(g_isBoxSelecting);
    // The settings button opens the menu over a drag in progress: it ends.
    Move(a.x, a.y);
    Button(MOUSE_BUTTON_LEFT, true);
    Frame();
    ASSERT_TRUE(g_isBoxSelecting);
    g_hud.settingsRequested = true;
    Frame();
    EXPECT_FALSE(g_isBoxSelecting);
    EXPECT_TRUE(g_menu.paused) << "the settings button opens the pause panel";
    Button(MOUSE_BUTTON_LEFT, false);
    Frame();
}

// ---------------------------------------------------------------- orders

// The grid is centred on the click: one unit goes to the click itself,
// five fill a 3 x 3 grid from 36 up and left of it.
TEST_F(WorldInputTest, GroundMoveInACentredFormation) {
    g_hud.paused = true;
    const Vector2 w = {900.0f, 700.0f};
    const Vector2 p = ToScreen(w);
    SelectOnly({3});
    Click(p.x, p.y, MOUSE_BUTTON_RIGHT);
    Tick();
    EXPECT_FLOAT_EQ(UnitById(3)->orderTarget.x, w.x);
    EXPECT_FLOAT_EQ(UnitById(3)->orderTarget.y, w.y);
    EXPECT_EQ(UnitById(3)->order, ORDER_MOVE);
    ASSERT_EQ(Given().size(), 1u);
    EXPECT_EQ(Given()[0].kind, PLAYER_ORDER_FORMATION);
    EXPECT_EQ(Given()[0].unitCount, 1);
    EXPECT_GT(g_moveMarkerTimer, 0.0f);

    int ids[5] = {3};
    for (int k = 1; k < 5; k++) ids[k] = EntityManager_SpawnUnit(UNIT_WORM_PROBE, FACTION_BLUE, 600.0f + 30 * k, 800.0f)->id;
    SelectOnly({ids[0], ids[1], ids[2], ids[3], ids[4]});
    Click(p.x, p.y, MOUSE_BUTTON_RIGHT);
    Tick();
    for (int k = 0; k < 5; k++) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(UnitById(ids[k])->orderTarget.x, w.x + (k % 3 - 1) * 36.0f, 1e-3f);
        EXPECT_NEAR(UnitById(ids[k])->orderTarget.y, w.y + (k / 3 - 1) * 36.0f, 1e-3f);
    }
    // Near the map's corner the grid is kept on the map.
    g_cam.target = {300.0f, 300.0f};
    const Vector2 c2 = ToScreen({10.0f, 10.0f});
    Click(c2.x, c2.y, MOUSE_BUTTON_RIGHT);
    Tick();
    for (int k = 0; k < 5; k++) {
        EXPECT_GE(UnitById(ids[k])->orderTarget.x, 0.0f);
        EXPECT_GE(UnitById(ids[k])->orderTarget.y, 0.0f);
    }
}

TEST_F(WorldInputTest, MoveTargetsAreFiniteAndOnTheMap) {
    const float edge = Config_GetMapSizeTiles() * 48.0f;
    struct Case {
        Vector2 in;
        bool ok;
        Vector2 out;
    };
    const Case cases[] = {
        {{100, 200}, true, {100, 200}},
        {{-500, 200}, true, {0, 200}},
        {{1e9f, -1e9f}, true, {edge - 1, 0}},
        {{NAN, 200}, false, {}},
        {{100, INFINITY}, false, {}},
    };
    for (const Case &c : cases) {
        Vector2 out = {-7, -7};
        EXPECT_EQ(WorldInput_ClampMoveTarget(c.in, &out), c.ok);
        if (c.ok) {
            EXPECT_FLOAT_EQ(out.x, c.out.x);
            EXPECT_FLOAT_EQ(out.y, c.out.y);
        }
    }
}

TEST_F(WorldInputTest, AttackRepairAndConstructOrders) {
    g_hud.paused = true;
    TerrainGrid_RevealAll(true);
    Unit *enemy = EntityManager_SpawnUnit(UNIT_WORM_PROBE, FACTION_RED, 800.0f, 600.0f);
    ASSERT_NE(enemy, nullptr);
    const Vector2 e = ToScreen(enemy->pos);

    // Attack: the armed units take the target; the toast says so.
    SelectOnly({2, 3});
    Click(e.x, e.y, MOUSE_BUTTON_RIGHT);
    Tick();
    EXPECT_EQ(UnitById(3)->targetUnitId, enemy->id);
    EXPECT_EQ(UnitById(3)->order, ORDER_ATTACK);
    EXPECT_STREQ(g_hud.toastText, "指令下发：锁定敌方目标全功率泛洪交战！");
    ASSERT_FALSE(Given().empty());
    EXPECT_EQ(Given().back().kind, PLAYER_ORDER_ATTACK);
    EXPECT_EQ(Given().back().targetId, enemy->id);
    EXPECT_EQ(Given().back().targetFlag, -1);

    // A compiler alone cannot attack: no attack toast, it walks there.
    HUDView_ShowToast(&g_hud, "-", {});
    SelectOnly({1});
    Click(e.x, e.y, MOUSE_BUTTON_RIGHT);
    Tick();
    EXPECT_STRNE(g_hud.toastText, "指令下发：锁定敌方目标全功率泛洪交战！");
    EXPECT_EQ(UnitById(1)->order, ORDER_MOVE);

    // Right click on the worm with the compiler and the scout: repair and move.
    UnitById(3)->hp = 10.0f;
    SelectOnly({1, 2});
    const Vector2 worm = ToScreen(UnitById(3)->pos);
    Click(worm.x, worm.y, MOUSE_BUTTON_RIGHT);
    Tick();
    EXPECT_EQ(UnitById(1)->targetUnitId, 3);
    EXPECT_EQ(UnitById(2)->order, ORDER_MOVE);
    EXPECT_STREQ(g_hud.toastText, "纳米编译器已指派战地工程抢修！");

    // An own building under construction is joined as a construction job.
    Building *site = EntityManager_SpawnBuilding(BUILDING_FUSION_PLANT, FACTION_BLUE, 14, 10, false);
    ASSERT_NE(site, nullptr);
    SelectOnly({1});
    const Vector2 s = ToScreen({15 * 48.0f, 11 * 48.0f});
    Click(s.x, s.y, MOUSE_BUTTON_RIGHT);
    Tick();
    EXPECT_EQ(UnitById(1)->targetBuildingId, site->id);
    EXPECT_STREQ(g_hud.toastText, "纳米编译器已部署前往扩建施工！");

    // With only an enemy unit selected, no own unit counts: the selection clears.
    SelectOnly({});
    enemy->selected = 1;
    Click(s.x, s.y, MOUSE_BUTTON_RIGHT);
    Tick();
    EXPECT_EQ(SelectedCount(), 0);
}

// ---------------------------------------------------------------- placement

TEST_F(WorldInputTest, PlacingAFusionPlantChargesOnceAndRefusesBadSites) {
    g_hud.paused = true;
    g_playerEcon.chips = 350.0f;
    g_playerEcon.compute = 120.0f;
    const Vector2 free = ToScreen({14 * 48.0f + 5, 10 * 48.0f + 5});
    const Vector2 onHq = ToScreen({9 * 48.0f, 9 * 48.0f});
    struct Case {
        const char *name;
        Vector2 at;
        float chips, chipCap;
        const char *toast;
        bool placed;
    };
    const Case cases[] = {
        {"blocked by the HQ", onHq, 350, 400, "部署位置受阻：存在地形障碍或网元干涉", false},
        {"over the chip cap", free, 350, 100, "资源储量上限不足！需先建造晶圆厂/量子路由提升容量！", false},
        {"unaffordable", free, 100, 400, "资源不足！无法部署该网元", false},
        {"fine", free, 350, 400, "网元部署启动：工程纳米机械阵列开始构建", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_playerEcon.chips = c.chips;
        g_playerEcon.chipCap = c.chipCap;
        HUDView_StartPlacement(&g_hud, BUILDING_FUSION_PLANT);
        int before = 0;
        Building *all = EntityManager_GetAllBuildings(&before);
        before = 0;
        for (int i = 0; i < MAX_BUILDINGS; i++) before += all[i].active;
        Click(c.at.x, c.at.y);
        EXPECT_STREQ(g_hud.toastText, c.toast);
        Tick();
        // The tick also brings a tick's income.
        int after = 0;
        for (int i = 0; i < MAX_BUILDINGS; i++) after += all[i].active;
        EXPECT_EQ(after - before, c.placed ? 1 : 0);
        EXPECT_NEAR(g_playerEcon.chips, c.placed ? c.chips - 150.0f : c.chips, 1.0f);
        EXPECT_NEAR(g_playerEcon.compute, c.placed ? 120.0f - 30.0f : 120.0f, 2.0f);
        EXPECT_EQ(g_hud.placing, !c.placed);
        HUDView_CancelPlacement(&g_hud);
    }
}

// A press on the HUD and a release over the ground is no placement: one
// click acts once, on its press.
TEST_F(WorldInputTest, PlacementActsOncePerClick) {
    g_hud.paused = true;
    const float chips = g_playerEcon.chips;
    HUDView_StartPlacement(&g_hud, BUILDING_FUSION_PLANT);
    const Vector2 panel = Centre("selection_panel");
    Move(panel.x, panel.y);
    Button(MOUSE_BUTTON_LEFT, true);
    Frame();
    const Vector2 free = ToScreen({14 * 48.0f + 5, 10 * 48.0f + 5});
    Move(free.x, free.y);
    Button(MOUSE_BUTTON_LEFT, false);
    Frame();
    EXPECT_TRUE(g_hud.placing);
    EXPECT_FLOAT_EQ(g_playerEcon.chips, chips);
}

// A full building pool is a refusal: nothing paid, no tutorial step, no order.
TEST_F(WorldInputTest, AFullBuildingPoolRefusesAndChargesNothing) {
    MatchSetup_Reset(true);  // the tutorial, to see that it does not advance
    g_hud.paused = true;
    g_hud.tutorial.step = 4;
    for (int i = 0; EntityManager_SpawnBuilding(BUILDING_LASER_TURRET, FACTION_NEUTRAL, 47, 47, true); i++) {
    }
    const float chips = g_playerEcon.chips;
    HUDView_StartPlacement(&g_hud, BUILDING_FUSION_PLANT);
    const Vector2 free = ToScreen({14 * 48.0f + 5, 10 * 48.0f + 5});
    Click(free.x, free.y);
    EXPECT_FLOAT_EQ(g_playerEcon.chips, chips);
    EXPECT_EQ(g_hud.tutorial.step, 4);
    EXPECT_TRUE(Given().empty());
    EXPECT_STREQ(g_hud.toastText, "部署失败：网元编制已满，无法新建设施");
}

// The unlock rule holds at placement too: with the HQ gone, a picked card
// places nothing.
TEST_F(WorldInputTest, PlacementChecksTheUnlockRuleAgain) {
    g_hud.paused = true;
    const float chips = g_playerEcon.chips;
    HUDView_StartPlacement(&g_hud, BUILDING_FUSION_PLANT);
    int n = 0;
    Building *b = EntityManager_GetAllBuildings(&n);
    for (int i = 0; i < n; i++)
        if (b[i].active && b[i].faction == FACTION_BLUE) b[i].underConstruction = 1;
    const Vector2 free = ToScreen({14 * 48.0f + 5, 10 * 48.0f + 5});
    Click(free.x, free.y);
    EXPECT_FLOAT_EQ(g_playerEcon.chips, chips);
    EXPECT_FALSE(g_hud.placing);
    EXPECT_STREQ(g_hud.toastText, "前置科技未满足: 需要先建造并完成 [AI核心超算中心]");
}

// ---------------------------------------------------------------- the strike

// The heavy war factory's deck prints Q W E like every production deck; each
// key queues its card's unit there, in card order, as a click on the card
// would. (The scripted player's card-key round reaches the other decks; this
// one needs an HQ at Lv.3, which a test can simply grant.)
TEST_F(WorldInputTest, TheHeavyFactoryDecksKeysQueueItsCardsUnitsInOrder) {
    int count = 0;
    Building *all = EntityManager_GetAllBuildings(&count);
    for (int i = 0; i < count; i++)
        if (all[i].active && all[i].type == BUILDING_SUPERCOMPUTE_HQ && all[i].faction == FACTION_BLUE) all[i].hqLevel = 3;
    g_playerEcon.chips = g_playerEcon.chipCap = 5000.0f;
    g_playerEcon.compute = g_playerEcon.computeCap = 5000.0f;
    Building *factory = EntityManager_SpawnBuilding(BUILDING_HEAVY_WAR_FACTORY, FACTION_BLUE, 14, 8, true);
    ASSERT_NE(factory, nullptr);
    Pathfinder_RegisterBuilding(factory, true);
    const Vector2 at = ToScreen({48.0f * (14.0f + 0.5f * (float)factory->widthTiles),
                                 48.0f * (8.0f + 0.5f * (float)factory->heightTiles)});
    Click(at.x, at.y);
    ASSERT_GE(g_hud.selectedBuilding, 0);
    ASSERT_EQ(all[g_hud.selectedBuilding].type, BUILDING_HEAVY_WAR_FACTORY);
    for (int i = 0; i < 30; i++) Frame();  // the drawer slides open
    g_hud.paused = true;  // the stocks stay as set: only Tick() runs the match

    static UiLayoutList list;
    Game_CollectLayout(&list);
    std::vector<int> cardUnits;
    for (int i = 0; i < list.count; i++) {
        int type = -1;
        if (sscanf(list.items[i].name, "card_unit_%d", &type) == 1) cardUnits.push_back(type);
    }
    ASSERT_EQ(cardUnits.size(), 3u) << "the heavy deck's cards";
    const int keys[3] = {KEY_Q, KEY_W, KEY_E};
    for (int k = 0; k < 3; k++) {
        // Stocks past the caps: the tick pays before its economy step clamps.
        g_playerEcon.chips = g_playerEcon.compute = 5000.0f;
        Key(keys[k]);
        Tick();
        ASSERT_EQ(factory->queueCount, k + 1) << "key " << k << ": " << g_hud.toastText;
        EXPECT_EQ(factory->queue[k].unitType, cardUnits[k]) << "key " << k;
    }
}

TEST_F(WorldInputTest, StrikeFromTheSuperweaponTab) {
    g_hud.paused = true;
    Key(KEY_TAB);  // the Master Deck
    ASSERT_TRUE(g_hud.masterDeck);
    for (int i = 0; i < 40; i++) Frame();  // the drawer slides out
    ClickNamed("deck_tab_3");
    ASSERT_EQ(g_hud.activeTab, 3);
    ClickNamed("strike_button");  // not charged yet
    EXPECT_FALSE(g_hud.strikeTargeting);
    EXPECT_STREQ(g_hud.toastText, "战略超武尚未充能完毕");
    Strike_SetCharge(FACTION_BLUE, STRIKE_FULL_CHARGE);
    Frame();  // the HUD shows the simulation's charge
    ClickNamed("strike_button");
    ASSERT_TRUE(g_hud.strikeTargeting);

    // With every projectile slot taken the charge is kept.
    for (int i = 0; i < COMBAT_MAX_PROJECTILES; i++)
        Combat_SpawnProjectile({0, 0}, {2000, 2000}, 1, FACTION_RED, 0, 0);
    const Vector2 w = {700.0f, 500.0f};
    const Vector2 p = ToScreen(w);
    Click(p.x, p.y);
    EXPECT_TRUE(g_hud.strikeReady);
    EXPECT_TRUE(g_hud.strikeTargeting);
    Combat_Init();
    Click(p.x, p.y);
    Tick();
    Frame();  // the HUD shows the simulation's charge
    EXPECT_FALSE(g_hud.strikeReady);
    EXPECT_FALSE(g_hud.strikeTargeting);
    EXPECT_NEAR(Strike_GetCharge(FACTION_BLUE), 0.0f, 0.05f);  // and charging again
    EXPECT_STREQ(g_hud.toastText, "天基零日奇点打击已注入目标坐标！");
    int count = 0;
    const Projectile *pr = Combat_GetProjectiles(&count);
    int strikes = 0;
    for (int i = 0; i < count; i++)
        if (pr[i].active && pr[i].kind == 4 && pr[i].faction == FACTION_BLUE && pr[i].damage == 850.0f) {
            strikes++;
            EXPECT_FLOAT_EQ(pr[i].target.x, w.x);
            EXPECT_FLOAT_EQ(pr[i].splashRadius, 160.0f);
        }
    EXPECT_EQ(strikes, 1);
}

// ---------------------------------------------------------------- Escape

TEST_F(WorldInputTest, EscapeChainInItsOrder) {
    g_hud.openPopover = 2;
    g_hud.chatFocused = true;
    g_hud.commsMinimized = false;
    g_hud.commsTab = 1;
    HUDView_StartPlacement(&g_hud, BUILDING_FUSION_PLANT);
    // 0. typing: only the chat line lets go
    Key(KEY_ESCAPE);
    EXPECT_FALSE(g_hud.chatFocused);
    EXPECT_EQ(g_hud.openPopover, 2);
    // 1. the popover
    Key(KEY_ESCAPE);
    EXPECT_EQ(g_hud.openPopover, 0);
    EXPECT_TRUE(g_hud.placing);
    // 2. placement
    Key(KEY_ESCAPE);
    EXPECT_FALSE(g_hud.placing);
    EXPECT_TRUE(g_hud.sidebarClosed);
    // 3. strike aiming
    g_hud.strikeTargeting = true;
    Key(KEY_ESCAPE);
    EXPECT_FALSE(g_hud.strikeTargeting);
    EXPECT_STREQ(g_hud.toastText, "战略奇点打击引导已取消");
    // Then nothing of the match is left to take it: the chain reports so.
    EXPECT_FALSE(WorldInput_HandleEscape());
}

// ---------------------------------------------------------------- HUD controls

TEST_F(WorldInputTest, SpeedButtonsAndPause) {
    const struct {
        const char *name;
        float speed;
    } cases[] = {{"speed_2x", 2}, {"speed_4x", 4}, {"speed_1x", 1}};
    for (const auto &c : cases) {
        ClickNamed(c.name);
        EXPECT_EQ(g_hud.gameSpeed, c.speed) << c.name;
        const float t0 = g_hud.matchTime;
        Frame();
        // Whole ticks: within one of the frame's time at the speed.
        EXPECT_NEAR(g_hud.matchTime - t0, 0.016f * c.speed, 1.0f / 30.0f + 1e-5f) << c.name;
    }
    ClickNamed("pause");
    ASSERT_TRUE(g_hud.paused);
    const float t0 = g_hud.matchTime;
    const Vector2 p0 = UnitById(3)->pos;
    UnitById(3)->selected = 1;
    Click(ToScreen({900, 900}).x, ToScreen({900, 900}).y, MOUSE_BUTTON_RIGHT);
    for (int i = 0; i < 10; i++) Frame();
    EXPECT_EQ(g_hud.matchTime, t0);
    EXPECT_EQ(UnitById(3)->pos.x, p0.x);
    // The order waits for the next tick, which comes when the match runs again.
    EXPECT_NE(UnitById(3)->orderTarget.x, 900.0f);
    // The toast still counts down while paused.
    HUDView_ShowToast(&g_hud, "x", {});
    Frame();
    EXPECT_LT(g_hud.toastTime, 3.5f);
    ClickNamed("pause");
    EXPECT_FALSE(g_hud.paused);
    for (int i = 0; i < 3; i++) Frame();
    EXPECT_EQ(UnitById(3)->orderTarget.x, 900.0f);
}

// Production from the Master Deck and from a factory's own deck; the eighth
// entry of a queue is taken, the ninth refused.
TEST_F(WorldInputTest, ProductionFromTheMasterDeckAndAFactoryDeck) {
    g_hud.paused = true;
    g_playerEcon.chips = g_playerEcon.chipCap = 100000.0f;
    g_playerEcon.compute = g_playerEcon.computeCap = 100000.0f;
    Building *hq = nullptr;
    int n = 0;
    Building *all = EntityManager_GetAllBuildings(&n);
    for (int i = 0; i < n; i++)
        if (all[i].active && all[i].faction == FACTION_BLUE && all[i].type == BUILDING_SUPERCOMPUTE_HQ) hq = &all[i];
    ASSERT_NE(hq, nullptr);
    // Master Deck, units tab: a scout goes to the HQ.
    Key(KEY_TAB);
    Key(KEY_THREE);
    ASSERT_EQ(g_hud.activeTab, 2);
    for (int i = 0; i < 40; i++) Frame();
    ClickNamed("card_unit_0");
    Tick();
    EXPECT_EQ(hq->queueCount, 1);
    EXPECT_STREQ(g_hud.toastText, "生产任务已加入队列");
    // A locked card names its prerequisite.
    ClickNamed("card_unit_3");
    Tick();
    EXPECT_STREQ(g_hud.toastText, "前置科技未满足: 需要先建造并完成 [零日漏洞研发所]");

    // The HQ's own deck.
    Key(KEY_TAB);
    const Vector2 p = ToScreen({9.5f * 48, 9.5f * 48});
    Click(p.x, p.y);
    for (int i = 0; i < 40; i++) Frame();
    for (int k = 2; k <= 8; k++) {
        // The ticks' economy keeps the stocks under the real caps: rich again
        // before each order.
        g_playerEcon.chips = g_playerEcon.compute = 100000.0f;
        const float chips = g_playerEcon.chips;
        ClickNamed("card_unit_0");
        Tick();
        EXPECT_EQ(hq->queueCount, k);
        EXPECT_LT(g_playerEcon.chips, chips);
    }
    EXPECT_STREQ(g_hud.toastText, "生产任务已加入产线队列");
    const float chips = g_playerEcon.chips;
    ClickNamed("card_unit_0");
    Tick();
    EXPECT_EQ(hq->queueCount, 8);
    EXPECT_FLOAT_EQ(g_playerEcon.chips, chips);
    EXPECT_STREQ(g_hud.toastText, "设施停机或产线已满！");
}

// The automatic choice skips an offline factory that could not take the
// order when another has room.
TEST_F(WorldInputTest, AutoProductionSkipsAnOfflineFactory) {
    g_hud.paused = true;
    g_playerEcon.chips = g_playerEcon.compute = 100000.0f;
    Building *a = EntityManager_SpawnBuilding(BUILDING_ROBOTICS_FACTORY, FACTION_BLUE, 20, 8, true);
    Building *b = EntityManager_SpawnBuilding(BUILDING_ROBOTICS_FACTORY, FACTION_BLUE, 24, 8, true);
    ASSERT_TRUE(a && b);
    a->offline = 1;  // empty, so the least busy
    ASSERT_TRUE(EntityManager_QueueUnit(b, UNIT_WORM_PROBE));
    Key(KEY_TAB);
    Key(KEY_THREE);
    for (int i = 0; i < 40; i++) Frame();
    ClickNamed("card_unit_1");
    Tick();
    EXPECT_EQ(a->queueCount, 0);
    EXPECT_EQ(b->queueCount, 2);
    EXPECT_STREQ(g_hud.toastText, "生产任务已加入队列");
}

// Attack and patrol tactics leave a compiler's job search alone.
TEST_F(WorldInputTest, TacticsSkipCompilersForAttackAndPatrol) {
    g_hud.paused = true;
    SelectOnly({1, 3});
    Frame();
    Key(KEY_A);
    Tick();
    // The attack stance lasts until the unit's own step at that tick finds
    // nothing to attack; the order itself names both units.
    ASSERT_EQ(Given().size(), 1u);
    EXPECT_EQ(Given()[0].kind, PLAYER_ORDER_TACTIC);
    EXPECT_EQ(Given()[0].value, TACTIC_ATTACK);
    EXPECT_EQ(Given()[0].unitCount, 2);
    EXPECT_NE(UnitById(1)->order, ORDER_ATTACK);
    Key(KEY_P);
    Tick();
    EXPECT_EQ(UnitById(3)->order, ORDER_PATROL);
    EXPECT_NE(UnitById(1)->order, ORDER_PATROL);
    EXPECT_EQ(g_hud.tacticFlash, TACTIC_PATROL);
    EXPECT_STREQ(g_hud.toastText, "指令下达：[P] 区域巡检模式");
}

// ---------------------------------------------------------------- chat

TEST_F(WorldInputTest, ChatTypedInChinese) {
    Key(KEY_ENTER);
    ASSERT_FALSE(g_hud.commsMinimized);
    ASSERT_TRUE(g_hud.chatFocused);
    Platform_InjectText("集结中路");
    Platform_PollInput();
    Frame();
    EXPECT_STREQ(g_hud.chatInput, "集结中路");
    // Letters are text while typing: H and Tab do nothing else.
    const Vector2 cam = g_cam.target;
    Key(KEY_H);
    Key(KEY_TAB);
    EXPECT_EQ(g_cam.target.x, cam.x);
    EXPECT_TRUE(g_hud.sidebarClosed);
    Key(KEY_BACKSPACE);
    EXPECT_STREQ(g_hud.chatInput, "集结中");
    Key(KEY_ENTER);
    ASSERT_EQ(s_chatSent.size(), 1u);
    EXPECT_EQ(s_chatSent[0], "集结中");
    EXPECT_FALSE(g_hud.chatFocused);
    EXPECT_STREQ(g_hud.chatInput, "");
    // A long line stops at 124 bytes on a whole character.
    Key(KEY_ENTER);
    std::string many;
    for (int i = 0; i < 50; i++) many += "中";
    Platform_InjectText(many.c_str());
    Platform_PollInput();
    Frame();
    EXPECT_EQ(strlen(g_hud.chatInput), 123u);
    // Focus ends when the terminal switches to the intel page.
    ClickNamed("comms_intel_tab");
    EXPECT_EQ(g_hud.commsTab, 0);
    EXPECT_FALSE(g_hud.chatFocused);
    Move(800, 450);  // off the terminal, which holds keys while the mouse is on it
    Key(KEY_TAB);    // no longer typing: Tab opens the Master Deck
    EXPECT_TRUE(g_hud.masterDeck);
    // A press outside the input box ends typing too, and so does folding.
    ClickNamed("comms_chat_tab");
    ClickNamed("chat_input");
    ASSERT_TRUE(g_hud.chatFocused);
    Click(800, 450);
    EXPECT_FALSE(g_hud.chatFocused);
    ClickNamed("chat_input");
    ASSERT_TRUE(g_hud.chatFocused);
    ClickNamed("comms_collapse");
    EXPECT_TRUE(g_hud.commsMinimized);
    EXPECT_FALSE(g_hud.chatFocused);
}

// R restarts a decided match only when it is not a letter of the chat line.
TEST_F(WorldInputTest, RWhileTypingIsALetter) {
    Key(KEY_ENTER);
    ASSERT_TRUE(g_hud.chatFocused);
    int n = 0;
    Building *b = EntityManager_GetAllBuildings(&n);
    for (int i = 0; i < n; i++)
        if (b[i].active && b[i].faction == FACTION_RED) EntityManager_DestroyBuilding(b[i].id);
    Frame();
    ASSERT_TRUE(g_match.over);
    Key(KEY_R);
    EXPECT_TRUE(g_match.over);
}

// ---------------------------------------------------------------- camera

TEST_F(WorldInputTest, NoEdgeScrollingWhileThePointerIsOutside) {
    Move(2, 450);
    const float x0 = g_cam.target.x;
    Frame();
    EXPECT_LT(g_cam.target.x, x0);  // inside, at the edge: it scrolls
    Platform_InjectMouseLeave();
    Platform_PollInput();
    const float x1 = g_cam.target.x;
    for (int i = 0; i < 5; i++) Frame();
    EXPECT_EQ(g_cam.target.x, x1);
    Move(800, 450);
}

// A radar drag follows the mouse only when its press began on the radar.
TEST_F(WorldInputTest, RadarDragNeedsAPressOnTheRadar) {
    const Vector2 map = Centre("radar_map");
    Move(map.x + 600, map.y - 200);
    Button(MOUSE_BUTTON_LEFT, true);
    Frame();
    const Vector2 cam = g_cam.target;
    Move(map.x, map.y);
    Frame();
    EXPECT_EQ(g_cam.target.x, cam.x);
    Button(MOUSE_BUTTON_LEFT, false);
    Frame();
    Click(map.x, map.y);
    const float m = Config_GetMapSizeTiles() * 48.0f;
    EXPECT_NEAR(g_cam.target.x, m / 2, m / 100);
    EXPECT_EQ(g_hud.radarPingCount, 1);
}


// Every tile of every map size can be brought into view at every zoom, clear
// of the HUD: pushed as far as it goes toward each corner, the camera shows
// the corner tile on screen and not under a HUD panel.
TEST_F(WorldInputTest, EveryCornerTileCanBeBroughtIntoView) {
    const int w = GetScreenWidth(), h = GetScreenHeight();
    for (int n : {32, 48, 64}) {
        Config_SetMapSizeTiles(n);
        for (float zoom : {0.45f, 1.0f, 2.2f}) {
            for (int corner = 0; corner < 4; corner++) {
                SCOPED_TRACE(::testing::Message() << "map " << n << " zoom " << zoom << " corner " << corner);
                const float far = 1e6f;
                g_cam.zoom = zoom;
                g_cam.target = {corner % 2 ? far : -far, corner / 2 ? far : -far};
                WorldView_HandleKeysAndCamera(0.0f, w, h);
                const Vector2 tile = {(corner % 2 ? n - 0.5f : 0.5f) * 48, (corner / 2 ? n - 0.5f : 0.5f) * 48};
                const Vector2 p = GetWorldToScreen2D(tile, g_cam);
                EXPECT_TRUE(p.x >= 0 && p.x < w && p.y >= 0 && p.y < h) << p.x << "," << p.y;
                EXPECT_FALSE(HUDView_IsMouseOverHUD(&g_hud, p, nullptr, 0, nullptr, 0, w, h)) << p.x << "," << p.y;
            }
        }
    }
    Config_SetMapSizeTiles(48);
}

TEST_F(WorldInputTest, TheHudHoldsTheMouseOnlyOverItsPanels) {
    const int w = GetScreenWidth(), h = GetScreenHeight();
    int n = 0;
    const Building *b = EntityManager_GetAllBuildings(&n);
    struct Case {
        const char *name;
        Vector2 at;
        bool over;
    };
    const Case cases[] = {
        {"top bar", {800, 10}, true},        {"mid-screen", {800, 450}, false},
        {"radar", Centre("radar"), true},    {"selection panel", Centre("selection_panel"), true},
        {"folded terminal's tab", Centre("comms_tab"), true},
        {"where the folded terminal would open", {100, 150}, false},
        {"drawer handle", Centre("drawer_handle"), true},
        {"right edge below the handle", {(float)w - 5, 400}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HUDView_IsMouseOverHUD(&g_hud, c.at, b, n, nullptr, 0, w, h), c.over) << c.name;
    HUDView_OpenMasterDeck(&g_hud);
    g_hud.sidebarSlide = 1.0f;
    EXPECT_TRUE(HUDView_IsMouseOverHUD(&g_hud, {(float)w - 5, 400}, b, n, nullptr, 0, w, h));
}

// A queue count past its 8 slots (a broken record) is refused, not indexed.
TEST_F(WorldInputTest, AnOverfullQueueIsRefused) {
    g_hud.paused = true;
    int n = 0;
    Building *all = EntityManager_GetAllBuildings(&n);
    Building *hq = nullptr;
    for (int i = 0; i < n; i++)
        if (all[i].active && all[i].faction == FACTION_BLUE) hq = &all[i];
    ASSERT_NE(hq, nullptr);
    hq->queueCount = 12;
    const Vector2 p = ToScreen({9.5f * 48, 9.5f * 48});
    Click(p.x, p.y);
    for (int i = 0; i < 40; i++) Frame();
    const float compute = g_playerEcon.compute;
    ClickNamed("card_unit_6");
    EXPECT_EQ(hq->queueCount, 12);
    EXPECT_TRUE(Given().empty()) << "refused here: no order leaves";
    EXPECT_FLOAT_EQ(g_playerEcon.compute, compute);
    EXPECT_STREQ(g_hud.toastText, "设施停机或产线已满！");
    hq->queueCount = 0;
}

}  // namespace

// ---------------------------------------------------------------- control groups

// Groups and the selection conveniences stay on this machine: storing,
// recalling, centring, Shift and double clicks give no relayed order.
TEST_F(WorldInputTest, GroupsAndSelectionSendNothing) {
    SelectOnly({1, 2});
    Platform_InjectKey(KEY_LEFT_CONTROL, true);
    Key(KEY_ONE);
    Platform_InjectKey(KEY_LEFT_CONTROL, false);
    Frame();
    SelectOnly({});
    Key(KEY_ONE);
    Frame();
    Key(KEY_ONE);
    Frame();
    EXPECT_EQ(SelectedCount(), 2);
    const Vector2 p3 = ToScreen(UnitById(3)->pos);
    Platform_InjectKey(KEY_LEFT_SHIFT, true);
    Click(p3.x, p3.y);
    Platform_InjectKey(KEY_LEFT_SHIFT, false);
    Frame();
    EXPECT_EQ(SelectedCount(), 3);
    const Vector2 p1 = ToScreen(UnitById(1)->pos);
    Click(p1.x, p1.y);
    Click(p1.x, p1.y);
    EXPECT_TRUE(UnitById(1)->selected);
    EXPECT_TRUE(Given().empty());
}

// Every match starts with no groups (unit ids start again at 1, so an old
// group would name the new match's units), and a unit born in a dead
// member's pool slot is in none of its groups.
TEST_F(WorldInputTest, GroupsEndWithTheMatchAndWithTheUnit) {
    int n = 0;
    Unit *units = EntityManager_GetAllUnits(&n);
    SelectOnly({1, 2, 3});
    ASSERT_EQ(HUDView_StoreGroup(&g_hud, 1, units, n), 3);
    MatchSetup_Reset(false);
    units = EntityManager_GetAllUnits(&n);
    for (int i = 0; i < n; i++) EXPECT_EQ(HUDView_GetUnitGroups(&g_hud, units, n, i), 0) << i;
    EXPECT_EQ(HUDView_RecallGroup(&g_hud, 1, units, n), 0);

    SelectOnly({3});
    ASSERT_EQ(HUDView_StoreGroup(&g_hud, 2, units, n), 1);
    const Unit *three = UnitById(3);
    const int slot = (int)(three - units);
    EntityManager_DestroyUnit(3);
    Unit *born = EntityManager_SpawnUnit(UNIT_WORM_PROBE, FACTION_BLUE, 600.0f, 600.0f);
    ASSERT_NE(born, nullptr);
    ASSERT_EQ(born - units, slot);  // the lowest free slot is reused
    EXPECT_EQ(HUDView_GetUnitGroups(&g_hud, units, n, slot), 0);
    SelectOnly({1});
    EXPECT_EQ(HUDView_RecallGroup(&g_hud, 2, units, n), 0);
    EXPECT_TRUE(UnitById(1)->selected);  // an empty group leaves the selection alone
    // Group numbers out of range do nothing.
    EXPECT_EQ(HUDView_StoreGroup(&g_hud, 0, units, n), 0);
    EXPECT_EQ(HUDView_StoreGroup(&g_hud, 10, units, n), 0);
    EXPECT_EQ(HUDView_RecallGroup(&g_hud, -1, units, n), 0);
}
