// The match's controls played by the scripted player: clicks at the centres
// of the HUD's named rectangles (@NAME), drags and right clicks in the
// world, keys and typed Chinese, then the state it writes. The HUD's click
// targets are checked at three UI scales (window sizes 1280x720, 1600x900
// and 1920x1080 give 1, 1.25 and 1.5).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "core/data_model.h"
#include "support/play_script_run.h"

namespace {

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
    bool found = false;
};

Rect FindRect(const Json &layout, const std::string &name) {
    Rect r;
    for (const Json &item : layout.At("rects").items) {
        if (item.Str("name") != name) continue;
        r = {item.Num("x"), item.Num("y"), item.Num("w"), item.Num("h"), true};
    }
    EXPECT_TRUE(r.found) << name;
    return r;
}

std::string Point(double x, double y) {
    char text[64];
    snprintf(text, sizeof text, "%d %d", (int)floor(x), (int)floor(y));
    return text;
}

// The first whole pixel left of, right of or above a rectangle (a right
// edge at 277.5 leaves pixel 277 inside).
std::string LeftOf(const Rect &r) { return Point(r.x - 1, r.y + r.h / 2); }
std::string RightOf(const Rect &r) { return Point(ceil(r.x + r.w), r.y + r.h / 2); }
std::string Above(const Rect &r) { return Point(r.x + r.w / 2, r.y - 1); }

std::string IdList(const Json &state) {
    std::string s;
    for (const Json &id : state.At("selection.units").items) s += std::to_string((int)id.number) + " ";
    return s;
}

struct Scale {
    const char *size;
    double s;
};

class HudPlayScale : public ::testing::TestWithParam<Scale> {};

// A click at the centre of every named control triggers it; one pixel
// outside reaches the layer below (the panel it sits on, or the world).
TEST_P(HudPlayScale, EveryNamedControlAnswersAtItsCentreAndOnlyThere) {
    const Scale sc = GetParam();
    const std::string size = std::string("--fps 20 --size ") + sc.size;
    const std::string out = PlayScriptOutDir(std::string("hud_controls_") + sc.size);

    // The layouts: the resting HUD and the open Master Deck.
    ASSERT_EQ(RunPlayScript(out, std::string("click left @title_start\n") + "wait 2\nlayout base\nkey Tab\nwait 20\nlayout master\n", size), 0)
        << ReadTextFile(out + "/stderr.txt");
    const Json base = ReadStateJson(out, "base");
    const Json master = ReadStateJson(out, "master");
    // The geometry scales with s.
    const Rect chips = FindRect(base, "chips_box");
    EXPECT_NEAR(chips.x, 14 * sc.s, 0.01);
    EXPECT_NEAR(chips.w, 195 * sc.s, 0.01);
    const Rect speed2 = FindRect(base, "speed_2x");
    const Rect radar = FindRect(base, "radar");
    const Rect panel = FindRect(base, "selection_panel");
    const Rect handle = FindRect(base, "drawer_handle");
    const Rect commsTab = FindRect(base, "comms_tab");
    const Rect card = FindRect(master, "card_building_2");

    const std::string script =
        "wait 2\n"
        // Top bar: popovers, speed, pause.
        "click left @chips_box\nstate chips\nkey Escape\n"
        "click left " + LeftOf(chips) + "\nstate chips_out\n"
        "click left @power_box\nstate power\nkey Escape\n"
        "click left @compute_box\nstate compute\nkey Escape\n"
        "click left @speed_2x\nstate speed2\n"
        "click left @speed_4x\nclick left " + LeftOf(speed2) + "\nstate speed4\n"
        "click left @speed_1x\nstate speed1\n"
        "click left @pause\nwait 5\nstate paused\nwait 5\nstate paused_later\n"
        "click left @pause\nstate running\n"
        // Radar: the map moves the camera and pings; the buttons focus.
        "click left @radar_map\nstate radar_map\n"
        "click left @radar_units\nstate radar_units\n"
        "click left @radar_base\nstate radar_base\n"
        // The world under the radar's edge, the panel's edge and the handle's edge.
        "click left unit 1\nclick left @radar_units\nstate on_radar\n"
        "click left " + RightOf(radar) + "\nstate off_radar\n"
        "click left unit 1\nclick left @selection_panel\nstate on_panel\n"
        "click left " + Above(panel) + "\nstate off_panel\n"
        "click left " + LeftOf(handle) + "\nstate off_handle\n"
        // Comms terminal: folded tab (its edge is still the terminal's area).
        "click left " + RightOf(commsTab) + "\nstate off_comms_tab\n"
        "click left @comms_tab\nstate comms_open\n"
        "click left @comms_chat_tab\nclick left @chat_input\nstate chat_focus\n"
        "text 中文\nclick left @chat_send\nstate chat_sent\n"
        "click left @comms_intel_tab\nstate comms_intel\n"
        "click left @comms_collapse\nstate comms_folded\n"
        // Drawer: handle, tabs, cards, strike button, collapse.
        "click left @drawer_handle\nwait 20\nstate drawer\n"
        "click left @deck_tab_1\nstate tab1\n"
        "click left @deck_tab_0\nclick left " + LeftOf(card) + "\nstate off_card\n"
        "click left @card_building_2\nstate card\nclick right 700 500\nstate card_cancelled\n"
        "wait 20\nclick left @drawer_handle\nwait 20\nclick left @deck_tab_2\nkey F2\nclick left @card_unit_6\nstate unit_card\n"
        "click left @deck_tab_3\nclick left @strike_button\nstate strike\n"
        "click left @drawer_collapse\nwait 20\nstate collapsed\n"
        // The compiler's deck: pages and tactics.
        "click left unit 1\nwait 20\nclick left @builder_tab_2\nstate builder\n"
        "click left @tactic_stop\nstate tactic\n";
    ASSERT_EQ(RunPlayScript(out, std::string("click left @title_start\n") + script, size), 0) << ReadTextFile(out + "/stderr.txt");
    auto S = [&](const char *name) { return ReadStateJson(out, name); };

    EXPECT_EQ(S("chips").Num("hud.openPopover"), 3);
    EXPECT_EQ(S("chips_out").Num("hud.openPopover"), 0);
    EXPECT_EQ(S("power").Num("hud.openPopover"), 2);
    EXPECT_EQ(S("compute").Num("hud.openPopover"), 1);
    EXPECT_EQ(S("speed2").Num("gameSpeed"), 2);
    EXPECT_EQ(S("speed4").Num("gameSpeed"), 4);  // the gap beside 2x is the bar
    EXPECT_EQ(S("speed1").Num("gameSpeed"), 1);
    EXPECT_TRUE(S("paused").Bool("paused"));
    EXPECT_EQ(S("paused").Num("matchTime"), S("paused_later").Num("matchTime"));
    EXPECT_FALSE(S("running").Bool("paused"));

    const Json map = S("radar_map");
    const double edge = map.Num("mapSizeTiles") * 48;
    EXPECT_NEAR(map.Num("camera.x"), edge / 2, edge / 50);
    EXPECT_EQ(map.Num("hud.radarPings"), 1);
    EXPECT_LT(S("radar_units").Num("camera.x"), 600);
    EXPECT_NEAR(S("radar_base").Num("camera.x"), 9.5 * 48, 1);

    EXPECT_EQ(IdList(S("on_radar")), "1 ");
    EXPECT_EQ(IdList(S("off_radar")), "");
    EXPECT_EQ(IdList(S("on_panel")), "1 ");
    EXPECT_EQ(IdList(S("off_panel")), "");
    EXPECT_FALSE(S("off_handle").Bool("hud.drawer.masterDeck"));

    EXPECT_TRUE(S("off_comms_tab").Bool("hud.comms.minimized"));
    EXPECT_FALSE(S("comms_open").Bool("hud.comms.minimized"));
    EXPECT_EQ(S("chat_focus").Num("hud.comms.tab"), 1);
    EXPECT_TRUE(S("chat_focus").Bool("hud.comms.chatFocused"));
    EXPECT_EQ(S("chat_sent").Str("hud.comms.chatInput"), "");
    EXPECT_FALSE(S("chat_sent").Bool("hud.comms.chatFocused"));
    EXPECT_EQ(S("comms_intel").Num("hud.comms.tab"), 0);
    EXPECT_TRUE(S("comms_folded").Bool("hud.comms.minimized"));

    EXPECT_TRUE(S("drawer").Bool("hud.drawer.masterDeck"));
    EXPECT_EQ(S("drawer").Num("hud.drawer.slide"), 1);
    EXPECT_EQ(S("tab1").Num("hud.drawer.activeTab"), 1);
    EXPECT_FALSE(S("off_card").Bool("hud.placing"));
    EXPECT_TRUE(S("off_card").Bool("hud.drawer.masterDeck"));  // the drawer took it
    EXPECT_TRUE(S("card").Bool("hud.placing"));
    EXPECT_EQ(S("card").Num("hud.placingType"), 2);
    EXPECT_FALSE(S("card_cancelled").Bool("hud.placing"));
    EXPECT_TRUE(S("card_cancelled").Bool("hud.drawer.closed"));
    EXPECT_EQ(S("unit_card").Num("factions.0.queued"), 1);
    EXPECT_EQ(S("strike").Str("hud.toast"), "战略超武尚未充能完毕");
    EXPECT_TRUE(S("collapsed").Bool("hud.drawer.closed"));
    EXPECT_EQ(S("builder").Num("hud.drawer.deck"), 2);
    EXPECT_EQ(S("builder").Num("hud.drawer.builderTab"), 2);
    EXPECT_EQ(S("tactic").Num("hud.tacticFlash"), 2);
}

INSTANTIATE_TEST_SUITE_P(Scales, HudPlayScale,
                         ::testing::Values(Scale{"1280x720", 1.0}, Scale{"1600x900", 1.25},
                                           Scale{"1920x1080", 1.5}),
                         [](const ::testing::TestParamInfo<Scale> &info) {
                             return std::string("s") + std::to_string((int)(info.param.s * 100));
                         });

// Box selection, the formation of a ground move, attack, repair and
// construction orders.
TEST(HudPlay, SelectAndOrder) {
    const std::string out = PlayScriptOutDir("hud_select_order");
    const std::string script =
        "wait 2\nclick left @pause\n"
        "drag world 400 540 world 560 720\nstate boxed\n"
        "click right world 900 700\ntick\nstate moved\n"
        // The radar brings the opponent's base into view.
        "key F1\nclick left 198 755\n"
        "click right unit 6\ntick\nstate attack\n"
        "click left @radar_base\nclick left unit 1\nclick right unit 3\ntick\nstate repair\n"
        "wait 20\nclick left @card_building_2\nclick left world 677 485\ntick\n"
        "click left unit 1\nclick right world 677 485\ntick\nstate construct\n";
    ASSERT_EQ(RunPlayScript(out, std::string("click left @title_start\n") + script, "--fps 20"), 0) << ReadTextFile(out + "/stderr.txt");
    EXPECT_EQ(IdList(ReadStateJson(out, "boxed")), "1 2 3 ");

    // Three units: a 2 x 2 grid centred on the click, 36 apart.
    const Json moved = ReadStateJson(out, "moved");
    ASSERT_EQ(moved.At("selection.orders").items.size(), 3u);
    for (int k = 0; k < 3; k++) {
        const Json &o = moved.At("selection.orders").items[k];
        EXPECT_NEAR(o.Num("targetX"), 900 + (k % 2 - 0.5) * 36, 0.01) << k;
        EXPECT_NEAR(o.Num("targetY"), 700 + (k / 2 - 0.5) * 36, 0.01) << k;
    }

    const Json attack = ReadStateJson(out, "attack");
    EXPECT_EQ(attack.At("selection.orders").items[2].Num("targetUnit"), 6);  // the armed worm
    EXPECT_EQ(attack.Str("hud.toast"), "指令下发：锁定敌方目标全功率泛洪交战！");
    const Json repair = ReadStateJson(out, "repair");
    // The worm is unhurt: the compiler's step at the order's tick finds
    // nothing to mend and lets go; the order itself was given.
    EXPECT_EQ(repair.Str("hud.toast"), "纳米编译器已指派战地工程抢修！");
    const Json construct = ReadStateJson(out, "construct");
    EXPECT_GT(construct.At("selection.orders").items[0].Num("targetBuilding"), 0);
    EXPECT_EQ(construct.Str("hud.toast"), "纳米编译器已部署前往扩建施工！");
}

// A fusion plant costs 150 C once; a blocked site and an unaffordable one
// are refused with the stocks unchanged.
TEST(HudPlay, PlacingFusionPlants) {
    const std::string out = PlayScriptOutDir("hud_place");
    const std::string script =
        "wait 2\nclick left @pause\nkey F2\ntick\nstate start\n"
        "key Tab\nwait 20\nclick left @card_building_2\n"
        "click left building 1\nstate blocked\n"
        "click left world 677 485\ntick\nstate first\n"
        "key Tab\nwait 20\nclick left @card_building_2\nclick left world 821 485\ntick\nstate second\n"
        "key Tab\nwait 20\nclick left @card_building_2\nclick left world 677 629\ntick\nstate third\n";
    ASSERT_EQ(RunPlayScript(out, std::string("click left @title_start\n") + script, "--fps 20"), 0) << ReadTextFile(out + "/stderr.txt");
    const Json start = ReadStateJson(out, "start"), blocked = ReadStateJson(out, "blocked");
    const Json first = ReadStateJson(out, "first"), second = ReadStateJson(out, "second");
    const Json third = ReadStateJson(out, "third");
    const double chips = start.Num("factions.0.chips");
    ASSERT_EQ(chips, 400);
    EXPECT_EQ(blocked.Num("factions.0.chips"), chips);
    EXPECT_EQ(blocked.Str("hud.toast"), "部署位置受阻：存在地形障碍或网元干涉");
    EXPECT_TRUE(blocked.Bool("hud.placing"));
    EXPECT_NEAR(first.Num("factions.0.chips"), chips - 150, 1.0);  // plus a tick's income
    EXPECT_EQ(first.Num("factions.0.buildingsUnderConstruction.2"), 1);
    EXPECT_FALSE(first.Bool("hud.placing"));
    EXPECT_NEAR(second.Num("factions.0.chips"), chips - 300, 1.0);
    EXPECT_NEAR(third.Num("factions.0.chips"), chips - 300, 1.0);
    EXPECT_EQ(third.Str("hud.toast"), "资源不足！无法部署该网元");
    EXPECT_EQ(third.Num("factions.0.buildingsUnderConstruction.2"), 2);
}

// Production from the Master Deck, then from the HQ's own deck up to a full
// queue: the eighth entry is taken, the ninth refused.
TEST(HudPlay, ProductionQueues) {
    const std::string out = PlayScriptOutDir("hud_produce");
    std::string script = "wait 2\nclick left @pause\nkey F2\nkey Tab\nwait 20\nkey 3\n"
                         "click left @card_unit_0\ntick\nstate master\nkey Tab\n"
                         "click left building 1\nwait 20\n";
    for (int k = 2; k <= 9; k++)
        script += "key F2\ntick\nclick left @card_unit_0\ntick\nstate q" + std::to_string(k) + "\n";
    ASSERT_EQ(RunPlayScript(out, std::string("click left @title_start\n") + script, "--fps 20"), 0) << ReadTextFile(out + "/stderr.txt");
    const Json m = ReadStateJson(out, "master");
    EXPECT_EQ(m.Num("factions.0.queued"), 1);
    EXPECT_EQ(m.Str("hud.toast"), "生产任务已加入队列");
    const Json q8 = ReadStateJson(out, "q8"), q9 = ReadStateJson(out, "q9");
    EXPECT_EQ(q8.Num("selection.buildingQueue"), 8);
    EXPECT_EQ(q8.Str("hud.toast"), "生产任务已加入产线队列");
    EXPECT_EQ(q9.Num("selection.buildingQueue"), 8);
    EXPECT_EQ(q9.Num("factions.0.compute"), q9.Num("factions.0.computeCap"));  // nothing paid
    EXPECT_EQ(q9.Str("hud.toast"), "设施停机或产线已满！");
}

// A click on an occupied slot of the HQ's queue cancels that entry and
// gives its whole price back; the later entries move up. A click on an
// empty slot does nothing. The match is paused (the script steps single
// ticks for the orders to act, each with a tick's income), so nothing completes.
TEST(HudPlay, AQueueSlotClickCancelsItsEntryWithAFullRefund) {
    const std::string out = PlayScriptOutDir("hud_cancel");
    const std::string script = "wait 2\nclick left @pause\nkey F2\ntick\nclick left building 1\nwait 20\n"
                               "click left @card_unit_6\nclick left @card_unit_0\nclick left @card_unit_6\ntick\n"
                               "state queued\n"
                               "click left @queue_slot_1\ntick\nstate middle\n"
                               "click left @queue_slot_7\ntick\nstate empty\n"
                               "click left @queue_slot_0\ntick\nstate head\n";
    ASSERT_EQ(RunPlayScript(out, std::string("click left @title_start\n") + script, "--fps 20"), 0)
        << ReadTextFile(out + "/stderr.txt");
    const Json queued = ReadStateJson(out, "queued"), middle = ReadStateJson(out, "middle");
    const Json empty = ReadStateJson(out, "empty"), head = ReadStateJson(out, "head");
    const UnitConfig &scout = G_UNIT_CFG[UNIT_PING_SCOUT], &compiler = G_UNIT_CFG[UNIT_COMPILER];
    ASSERT_EQ(queued.Num("selection.buildingQueue"), 3);
    // The scout in the middle: out, and its price back.
    EXPECT_EQ(middle.Num("selection.buildingQueue"), 2);
    EXPECT_NEAR(middle.Num("factions.0.chips"), queued.Num("factions.0.chips") + scout.costChips, 1.0);
    EXPECT_NEAR(middle.Num("factions.0.compute"), queued.Num("factions.0.compute") + scout.costCompute, 1.0);
    EXPECT_EQ(middle.Str("hud.toast"), std::string("已取消生产：") + scout.nameZh + "，退还 " +
                                           std::to_string((int)scout.costChips) + " 芯片 / " +
                                           std::to_string((int)scout.costCompute) + " 算力");
    // An empty slot: nothing changes.
    EXPECT_EQ(empty.Num("selection.buildingQueue"), 2);
    EXPECT_NEAR(empty.Num("factions.0.chips"), middle.Num("factions.0.chips"), 1.0);
    EXPECT_NEAR(empty.Num("factions.0.compute"), middle.Num("factions.0.compute"), 1.0);
    // The head: the compiler behind it moves up.
    EXPECT_EQ(head.Num("selection.buildingQueue"), 1);
    EXPECT_NEAR(head.Num("factions.0.compute"), empty.Num("factions.0.compute") + compiler.costCompute, 1.0);
    EXPECT_EQ(head.Num("factions.0.queued"), 1);
}

// The strike charges on simulation time (4x), is armed from the
// superweapon tab, cancelled by Escape, armed again and fired; then the
// Escape chain's order: popover, placement.
TEST(HudPlay, StrikeAndTheEscapeChain) {
    const std::string out = PlayScriptOutDir("hud_strike");
    const std::string script =
        "wait 2\nclick left @speed_4x\nwait-seconds 19\nclick left @speed_1x\nstate charged\n"
        "key Tab\nwait 20\nclick left @deck_tab_3\nclick left @strike_button\nstate armed\n"
        "key Escape\nstate cancelled\n"
        "click left @strike_button\nclick left world 800 400\nstate fired\n"
        "click left @deck_tab_0\nclick left @card_building_2\nclick left @chips_box\nstate both\n"
        "key Escape\nstate esc1\nkey Escape\nstate esc2\n";
    ASSERT_EQ(RunPlayScript(out, std::string("click left @title_start\n") + script, "--fps 20"), 0) << ReadTextFile(out + "/stderr.txt");
    const Json charged = ReadStateJson(out, "charged");
    EXPECT_TRUE(charged.Bool("hud.strike.ready"));
    EXPECT_TRUE(ReadStateJson(out, "armed").Bool("hud.strike.targeting"));
    const Json cancelled = ReadStateJson(out, "cancelled");
    EXPECT_FALSE(cancelled.Bool("hud.strike.targeting"));
    EXPECT_TRUE(cancelled.Bool("hud.strike.ready"));
    EXPECT_EQ(cancelled.Str("hud.toast"), "战略奇点打击引导已取消");
    const Json fired = ReadStateJson(out, "fired");
    EXPECT_FALSE(fired.Bool("hud.strike.ready"));
    EXPECT_LT(fired.Num("hud.strike.charge"), 1);
    EXPECT_EQ(fired.Num("hud.strike.shotsInFlight"), 1);
    const Json both = ReadStateJson(out, "both");
    ASSERT_TRUE(both.Bool("hud.placing"));
    ASSERT_EQ(both.Num("hud.openPopover"), 3);
    EXPECT_EQ(ReadStateJson(out, "esc1").Num("hud.openPopover"), 0);
    EXPECT_TRUE(ReadStateJson(out, "esc1").Bool("hud.placing"));
    EXPECT_FALSE(ReadStateJson(out, "esc2").Bool("hud.placing"));
}

// Chat typed in Chinese: Enter opens the line, Backspace takes a whole
// character, Enter sends and empties it; letters typed meanwhile do nothing
// else.
TEST(HudPlay, ChatInChinese) {
    const std::string out = PlayScriptOutDir("hud_chat");
    const std::string script =
        "wait 2\nkey Return\ntext 你好，指挥官\nkey h\nstate typed\n"
        "key Backspace\nstate erased\nkey Return\nstate sent\n";
    ASSERT_EQ(RunPlayScript(out, std::string("click left @title_start\n") + script, "--fps 20"), 0) << ReadTextFile(out + "/stderr.txt");
    const Json typed = ReadStateJson(out, "typed");
    EXPECT_TRUE(typed.Bool("hud.comms.chatFocused"));
    EXPECT_EQ(typed.Str("hud.comms.chatInput"), "你好，指挥官h");
    EXPECT_EQ(ReadStateJson(out, "erased").Str("hud.comms.chatInput"), "你好，指挥官");
    const Json sent = ReadStateJson(out, "sent");
    EXPECT_EQ(sent.Str("hud.comms.chatInput"), "");
    EXPECT_FALSE(sent.Bool("hud.comms.chatFocused"));
}

}  // namespace
