// The headquarters upgrade played through the game's own frames: the HQ
// selected by a click in the world, its upgrade card clicked at the centre
// of the layout's "card_hq_upgrade", then the toasts, sounds, stocks, the
// texts the HUD draws, the clock against pause and game speed, and the
// cards the new level unlocks.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_system.h"
#include "platform/platform_test.h"
#include "shell/game.h"
#include "shell/lan_commands.h"
#include "ui/main_menu.h"
#include "shell/match_setup.h"
#include "sim/entity_manager.h"
#include "sim/hq_upgrade.h"
#include "ui/hud_view.h"
#include "ui/hud_widgets.h"
#include "shell/match_engine.h"
#include "support/headless_game.h"

namespace {

std::set<std::string> s_drawn;
// The match record's orders of one kind since `from`, with their targets.
std::vector<int> RecordedTargets(int kind, int from) {
    std::vector<int> out;
    const MatchRecord *r = MatchEngine_GetRecord();
    for (int i = from; i < r->orderCount; i++)
        if (r->orders[i].kind == kind) out.push_back(r->orders[i].targetId);
    return out;
}
void Collect(const char *text) { s_drawn.insert(text); }

bool SameColour(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
const Color CRIMSON = {255, 45, 65, 255};
const Color GREEN = {45, 250, 110, 255};

class HqUpgradeGame : public HeadlessMatch {
protected:
    void SetUp() override {
        Platform_SetFrameTime(0.016f);
        Move(800, 450);
        MatchSetup_Reset(false);
        Frame();
        hq = &EntityManager_GetAllBuildings(nullptr)[0];
        ASSERT_EQ(hq->type, BUILDING_SUPERCOMPUTE_HQ);
        ASSERT_EQ(hq->faction, FACTION_BLUE);
        // The HQ selected by a click on it; the drawer opens on its deck.
        const Vector2 c = GetWorldToScreen2D({9.5f * TILE_SIZE, 9.5f * TILE_SIZE}, g_cam);
        Click(c.x, c.y);
        for (int i = 0; i < 40; i++) Frame();
        ASSERT_GE(g_hud.selectedBuilding, 0);
        g_hud.paused = true;  // still stocks while the test counts them
        Rich();
    }
    void TearDown() override {
        HUDText_SetObserver(nullptr);
        Platform_InjectMouseButton(MOUSE_BUTTON_LEFT, false);
        Platform_PollInput();
    }

    static void Frame() { ASSERT_TRUE(Game_Frame()); }
    static void Move(float x, float y) {
        Platform_InjectMouseMove(x, y);
        Platform_PollInput();
    }
    static void Click(float x, float y) {
        Move(x, y);
        Platform_InjectMouseButton(MOUSE_BUTTON_LEFT, true);
        Platform_PollInput();
        Frame();
        Platform_InjectMouseButton(MOUSE_BUTTON_LEFT, false);
        Platform_PollInput();
        Frame();
        // An order given takes effect at the next tick; the test holds the
        // match paused, so it runs that tick itself.
        if (MatchEngine_PendingOrders() > 0) MatchEngine_RunTicks(1);
    }
    static bool Has(const char *name) {
        static UiLayoutList list;
        Game_CollectLayout(&list);
        return UiLayout_Find(&list, name) != nullptr;
    }
    static void ClickCard() {
        static UiLayoutList list;
        Game_CollectLayout(&list);
        const UiNamedRect *r = UiLayout_Find(&list, "card_hq_upgrade");
        ASSERT_NE(r, nullptr);
        Click(r->rect.x + r->rect.width / 2, r->rect.y + r->rect.height / 2);
    }
    static void Rich() {
        g_playerEcon.chips = g_playerEcon.chipCap = 2000.0f;
        g_playerEcon.compute = g_playerEcon.computeCap = 2000.0f;
    }
    // One frame's drawn HUD texts.
    static void DrawnTexts() {
        s_drawn.clear();
        HUDText_SetObserver(Collect);
        Frame();
        HUDText_SetObserver(nullptr);
    }
    static std::set<int> LockedMasterCards() {
        std::set<int> locked;
        HUDState h = g_hud;
        h.masterDeck = true;
        h.sidebarSlide = 1.0f;
        int n = 0;
        const Building *b = EntityManager_GetAllBuildings(&n);
        int un = 0;
        const Unit *u = EntityManager_GetAllUnits(&un);
        h.selectedBuilding = -1;
        HUDFacts f;
        HUDView_GatherFacts(&h, b, n, u, un, &f);
        HUDLayout l;
        for (int tab = 0; tab < 3; tab++) {
            h.activeTab = tab;
            HUDLayout_Compute(&h, &f, &g_playerEcon, 1600, 900, 1.0f, &l);
            for (int i = 0; i < l.cardCount; i++)
                if (l.cards[i].locked)
                    locked.insert(l.cards[i].kind == HUD_CARD_UNIT ? HUD_UNIT_CARD_BASE + l.cards[i].value
                                                                   : l.cards[i].value);
        }
        return locked;
    }

    Building *hq = nullptr;
};

// The card follows the HQ's two unit cards and reads the next step.
TEST_F(HqUpgradeGame, TheCardFollowsTheUnitCardsAndReadsTheNextStep) {
    const HUDLayout *l = HUDView_GetLastLayout();
    ASSERT_EQ(l->deck, HUD_DECK_PRODUCTION);
    ASSERT_EQ(l->cardCount, 3);
    EXPECT_EQ(l->cards[0].kind, HUD_CARD_UNIT);
    EXPECT_EQ(l->cards[1].kind, HUD_CARD_UNIT);
    EXPECT_EQ(l->cards[2].kind, HUD_CARD_HQ_UPGRADE);
    EXPECT_GT(l->cards[2].rect.y, l->cards[1].rect.y + l->cards[1].rect.height);
    EXPECT_GE(l->rects[HUD_RECT_PROD_QUEUE].rect.y, l->cards[2].rect.y + l->cards[2].rect.height);
    DrawnTexts();
    for (const char *t : {"升级至 Lv.2", "⚙380 C  ✦180 H  ⏱30s", "解锁: 量子路由 / 维护中心 / 重工车间", "当前 Lv.1",
                          "科技等级 Lv.1", "科技等级 Lv.1 // 队列: 0/8"})
        EXPECT_TRUE(s_drawn.count(t)) << t;
    hq->hqLevel = 2;
    DrawnTexts();
    for (const char *t : {"升级至 Lv.3", "⚙750 C  ✦240 H  ⏱45s", "解锁: 防御要塞", "科技等级 Lv.2"})
        EXPECT_TRUE(s_drawn.count(t)) << t;
    hq->hqLevel = 3;
    DrawnTexts();
    EXPECT_TRUE(s_drawn.count("已达最高等级 Lv.3"));
    EXPECT_FALSE(s_drawn.count("升级至 Lv.4"));
    // A running upgrade reads its progress on the card and the panel.
    hq->hqLevel = 1;
    hq->upgrading = 1;
    hq->upgradeDuration = 30.0f;
    hq->upgradeElapsed = 11.2f;
    DrawnTexts();
    EXPECT_TRUE(s_drawn.count("升级中 37%"));
    EXPECT_TRUE(s_drawn.count("科技等级 Lv.1 · 升级中 37%"));
    EXPECT_FALSE(s_drawn.count("升级至 Lv.2"));
}

// Every refusal in its order, crimson, with the denial sound and the stocks
// untouched; then a start that charges once.
TEST_F(HqUpgradeGame, RefusalsInOrderThenASingleCharge) {
    ASSERT_TRUE(AudioSystem_IsReady());
    // Only a started upgrade becomes an order (a LAN match sends it as kind 4).
    const int recordFrom = MatchEngine_GetRecord()->orderCount;
    struct Case {
        const char *name;
        bool site, busy, top, poor;
        const char *toast;
    };
    const Case cases[] = {
        {"site", true, true, true, true, "大本营未就绪，无法升级"},
        {"busy", false, true, true, true, "大本营正在升级中"},
        {"top level", false, false, true, true, "大本营已达最高等级 Lv.3"},
        {"poor", false, false, false, true, "资源不足！无法升级大本营"},
    };
    for (const Case &c : cases) {
        hq->underConstruction = c.site;
        hq->upgrading = c.busy;
        hq->upgradeDuration = c.busy ? 30.0f : 0.0f;
        hq->upgradeElapsed = 0.0f;
        hq->hqLevel = c.top ? 3 : 1;
        g_playerEcon.chips = c.poor ? 379.0f : 2000.0f;
        const float chips = g_playerEcon.chips, compute = g_playerEcon.compute;
        const int voice = AudioSystem_GetSFXVoiceIndex(SFX_DENIED);
        ClickCard();
        EXPECT_EQ(std::string(g_hud.toastText), c.toast) << c.name;
        EXPECT_TRUE(SameColour(g_hud.toastColor, CRIMSON)) << c.name;
        EXPECT_NE(AudioSystem_GetSFXVoiceIndex(SFX_DENIED), voice) << c.name;
        EXPECT_EQ(g_playerEcon.chips, chips) << c.name;
        EXPECT_EQ(g_playerEcon.compute, compute) << c.name;
        EXPECT_EQ(hq->hqLevel, c.top ? 3 : 1) << c.name;
    }
    hq->underConstruction = 0;
    hq->upgrading = 0;
    hq->upgradeDuration = 0.0f;
    hq->hqLevel = 1;
    // Full stores within the real caps (400 C, 250 H), which the tick's
    // economy step keeps.
    g_playerEcon.chips = 400.0f;
    g_playerEcon.compute = 250.0f;
    ClickCard();
    EXPECT_EQ(std::string(g_hud.toastText), "大本营开始升级至 Lv.2");
    EXPECT_EQ(hq->upgrading, 1);
    // Charged at its tick, which also brings a tick's income (6 H/s).
    EXPECT_NEAR(g_playerEcon.chips, 400.0f - 380.0f, 0.5f);
    EXPECT_NEAR(g_playerEcon.compute, 250.0f - 180.0f, 0.5f);
    const float chips = g_playerEcon.chips, compute = g_playerEcon.compute;
    for (int i = 0; i < 3; i++) ClickCard();
    EXPECT_EQ(std::string(g_hud.toastText), "大本营正在升级中");
    EXPECT_EQ(g_playerEcon.chips, chips);
    EXPECT_EQ(g_playerEcon.compute, compute);
    const std::vector<int> upgrades = RecordedTargets(PLAYER_ORDER_HQ_UPGRADE, recordFrom);
    ASSERT_EQ(upgrades.size(), 1u);
    EXPECT_EQ(upgrades[0], hq->id);
}

// Pause holds the clock; at 4x it runs four times as fast as at 1x over the
// same frames.
TEST_F(HqUpgradeGame, PauseStopsItAndFourTimesSpeedsItUp) {
    ClickCard();
    ASSERT_EQ(hq->upgrading, 1);
    const float start = hq->upgradeElapsed;
    for (int i = 0; i < 20; i++) Frame();
    EXPECT_EQ(hq->upgradeElapsed, start);
    g_hud.paused = false;
    ASSERT_TRUE(HUDView_SetGameSpeed(&g_hud, 1.0f));
    const float a = hq->upgradeElapsed;
    for (int i = 0; i < 25; i++) Frame();
    const float one = hq->upgradeElapsed - a;
    ASSERT_TRUE(HUDView_SetGameSpeed(&g_hud, 4.0f));
    const float b = hq->upgradeElapsed;
    for (int i = 0; i < 25; i++) Frame();
    const float four = hq->upgradeElapsed - b;
    EXPECT_NEAR(one, 25 * 0.016f, 1e-3f);
    EXPECT_NEAR(four, 4.0f * one, 1e-3f);
}

// Lv.2 unlocks exactly the quantum relay, the maintenance hub and the heavy
// war factory, Lv.3 exactly the cyber security center; the heavy units still
// wait for their factory. Each end is a green toast with the chime.
TEST_F(HqUpgradeGame, CompletionUnlocksExactlyTheRightCards) {
    const int trojan = HUD_UNIT_CARD_BASE + UNIT_TROJAN_INJECTOR;
    const int disruptor = HUD_UNIT_CARD_BASE + UNIT_OVERFLOW_DISRUPTOR;
    const int escalator = HUD_UNIT_CARD_BASE + UNIT_ROOT_ESCALATOR;
    // No factory stands yet: their units stay locked whatever the level.
    const std::set<int> heavy = {HUD_UNIT_CARD_BASE + UNIT_WORM_PROBE, HUD_UNIT_CARD_BASE + UNIT_BOTNET_SWARM, trojan,
                                 disruptor, escalator};
    std::set<int> want = heavy;
    want.insert({BUILDING_QUANTUM_RELAY, BUILDING_MAINTENANCE_HUB, BUILDING_HEAVY_WAR_FACTORY,
                 BUILDING_CYBER_SECURITY_CENTER});
    EXPECT_EQ(LockedMasterCards(), want);

    ClickCard();
    g_hud.paused = false;
    ASSERT_TRUE(HUDView_SetGameSpeed(&g_hud, 4.0f));
    Platform_SetFrameTime(0.05f);  // 0.2 simulated seconds a frame
    const int chime = AudioSystem_GetSFXVoiceIndex(SFX_PLACE);
    for (int i = 0; i < 2000 && hq->hqLevel < 2; i++) Frame();
    ASSERT_EQ(hq->hqLevel, 2);
    EXPECT_EQ(std::string(g_hud.toastText), "大本营升级完成：Lv.2 · 已解锁 量子路由 / 维护中心 / 重工车间");
    EXPECT_TRUE(SameColour(g_hud.toastColor, GREEN));
    EXPECT_NE(AudioSystem_GetSFXVoiceIndex(SFX_PLACE), chime);
    want = heavy;
    want.insert(BUILDING_CYBER_SECURITY_CENTER);
    EXPECT_EQ(LockedMasterCards(), want);

    // Lv.3's 750 C is past the starting chip cap: a wafer foundry raises it.
    ASSERT_NE(EntityManager_SpawnBuilding(BUILDING_WAFER_FOUNDRY, FACTION_BLUE, 14, 12, true), nullptr);
    for (int i = 0; i < 3; i++) Frame();
    EXPECT_GE(g_playerEcon.chipCap, 750.0f);
    g_hud.paused = true;
    Rich();
    ClickCard();
    ASSERT_EQ(hq->upgrading, 1) << g_hud.toastText;
    g_hud.paused = false;
    for (int i = 0; i < 3000 && hq->hqLevel < 3; i++) Frame();
    ASSERT_EQ(hq->hqLevel, 3);
    EXPECT_EQ(std::string(g_hud.toastText), "大本营升级完成：Lv.3 · 已解锁 防御要塞");
    EXPECT_EQ(LockedMasterCards(), heavy);
    // The heavy units come with their factory, not with the level.
    Building *lab = EntityManager_SpawnBuilding(BUILDING_HEAVY_WAR_FACTORY, FACTION_BLUE, 14, 8, true);
    ASSERT_NE(lab, nullptr);
    EXPECT_EQ(LockedMasterCards(), std::set<int>({HUD_UNIT_CARD_BASE + UNIT_WORM_PROBE,
                                                  HUD_UNIT_CARD_BASE + UNIT_BOTNET_SWARM}));
}

// The HQ falls mid-upgrade: nothing comes back, no completion follows, and
// the deck and its card go with the selection.
TEST_F(HqUpgradeGame, AnHqDestroyedMidUpgrade) {
    ClickCard();
    ASSERT_EQ(hq->upgrading, 1);
    const float chips = g_playerEcon.chips, compute = g_playerEcon.compute;
    g_hud.toastTime = 0.0f;
    g_hud.toastText[0] = '\0';
    const int id = hq->id;
    EntityManager_DestroyBuilding(id);
    g_hud.paused = false;
    ASSERT_TRUE(HUDView_SetGameSpeed(&g_hud, 4.0f));
    Platform_SetFrameTime(0.05f);
    for (int i = 0; i < 60; i++) Frame();  // 12 simulated seconds
    EXPECT_FALSE(Has("card_hq_upgrade"));
    EXPECT_EQ(g_playerEcon.chips, chips);
    EXPECT_EQ(g_playerEcon.compute, compute);
    EXPECT_EQ(std::string(g_hud.toastText).find("大本营升级完成"), std::string::npos);
}

}  // namespace
