// Control groups and the selection's conveniences, played by the scripted
// player: Ctrl+number stores, a number recalls and twice quickly centres the
// camera, the dead drop out of their groups, Shift adds and takes out, a
// double click takes a whole kind on the screen, and 1..4 stay the Master
// Deck's tab keys while the deck is open.
//
// The start of every match: own compiler 1 at (480, 576), scout 2 at
// (432, 672), worm probe 3 at (528, 672); the opponent's base is around
// (1700, 1650).
#include <gtest/gtest.h>

#include <string>

#include "support/play_script_run.h"

namespace {

const char *const ARGS = "--fps 20";
// The box around the three own units of the start.
const char *const BOX_ALL = "drag world 400 540 world 560 720\n";

std::string Ctrl(int group) { return "keydown Ctrl\nkey " + std::to_string(group) + "\nkeyup Ctrl\n"; }

std::string IdList(const Json &array) {
    std::string s;
    for (const Json &id : array.items) s += std::to_string((int)id.number) + " ";
    return s;
}

std::string Selected(const Json &state) { return IdList(state.At("selection.units")); }

class GroupsPlay : public ::testing::Test {
protected:
    std::string out;
    void Run(const std::string &name, const std::string &script) {
        out = PlayScriptOutDir(name);
        ASSERT_EQ(RunPlayScript(out, std::string("click left @title_start\n") + script, ARGS), 0) << ReadTextFile(out + "/stderr.txt");
    }
    Json S(const char *name) const { return ReadStateJson(out, name); }
};

// Ctrl+1 stores, Ctrl+2 stores another (a unit may be in both), a plain
// number recalls whatever is selected before; Ctrl again replaces. The
// camera moves only on a second press of the same number within 0.35 s.
TEST_F(GroupsPlay, StoreRecallReplaceAndDoubleTapCentres) {
    Run("groups_assign",
        std::string("wait 2\nclick left @pause\n") + BOX_ALL + Ctrl(1) + "state stored\n" +
            "click left unit 1\n" + Ctrl(2) + "state stored2\n" +
            "click left world 700 900\nstate cleared\n"
            "key 1\nstate recall1\n"
            "key 2\nstate recall2\n"
            // Away from the base, then: one press, a slow second, a quick pair.
            "keydown Right\nwait 40\nkeyup Right\nstate panned\n"
            "key 1\nstate single\n"
            "wait 20\nkey 1\nstate slow\n"
            "wait 20\nkey 1\nkey 1\nstate double\n"
            // Two different numbers in quick succession are no pair.
            "keydown Right\nwait 40\nkeyup Right\nkey 2\nkey 1\nstate mixed\n"
            // Ctrl again replaces the group.
            "click left unit 2\n" + Ctrl(1) + "click left world 700 900\nwait 20\nkey 1\nstate replaced\n");

    const Json stored = S("stored");
    EXPECT_EQ(IdList(stored.At("groups.1")), "1 2 3 ");
    EXPECT_EQ(IdList(stored.At("selection.groups")), "1 ");
    EXPECT_EQ(stored.Str("hud.toast"), "作战编队 1 已记录：3 个单位");
    const Json stored2 = S("stored2");
    EXPECT_EQ(IdList(stored2.At("groups.2")), "1 ");
    EXPECT_EQ(IdList(stored2.At("selection.groups")), "1 2 ");  // what the selection panel shows
    EXPECT_EQ(Selected(S("cleared")), "");
    EXPECT_EQ(IdList(S("cleared").At("selection.groups")), "");

    const Json recall1 = S("recall1");
    EXPECT_EQ(Selected(recall1), "1 2 3 ");
    EXPECT_FALSE(recall1.Bool("hud.drawer.closed"));  // the units' drawer opens
    EXPECT_EQ(Selected(S("recall2")), "1 ");
    EXPECT_EQ(IdList(S("recall2").At("selection.groups")), "1 2 ");

    const Json panned = S("panned");
    ASSERT_GT(panned.Num("camera.x"), 1200);  // the base is far off
    for (const char *name : {"single", "slow"}) {
        EXPECT_EQ(Selected(S(name)), "1 2 3 ") << name;
        EXPECT_EQ(S(name).Num("camera.x"), panned.Num("camera.x")) << name;
        EXPECT_EQ(S(name).Num("camera.y"), panned.Num("camera.y")) << name;
    }
    // The quick pair centres on the group's mean position (the paused
    // units stand where they started).
    const Json dbl = S("double");
    EXPECT_NEAR(dbl.Num("camera.x"), (480 + 432 + 528) / 3.0, 0.01);
    EXPECT_NEAR(dbl.Num("camera.y"), (576 + 672 + 672) / 3.0, 0.01);
    const Json mixed = S("mixed");
    EXPECT_GT(mixed.Num("camera.x"), 1200);
    EXPECT_EQ(Selected(mixed), "1 2 3 ");

    const Json replaced = S("replaced");
    EXPECT_EQ(IdList(replaced.At("groups.1")), "2 ");
    EXPECT_EQ(Selected(replaced), "2 ");
}

// A member that dies leaves its group; a group whose members all died
// recalls nothing and leaves the selection as it was.
TEST_F(GroupsPlay, DeadUnitsDropOut) {
    Run("groups_dead",
        std::string("wait 2\n") + BOX_ALL + Ctrl(1) + "click left unit 3\n" + Ctrl(3) +
            // The worm probe alone into the opponent's base at 4x.
            "key F1\nclick left @speed_4x\nclick left 198 755\nclick right world 1700 1650\n"
            "wait-seconds 10\nstate fought\n"
            "click left @radar_base\nclick left world 700 900\n"
            "key 1\nstate recall1\n"
            "key 3\nstate recall3\n");
    const Json fought = S("fought");
    ASSERT_FALSE(fought.Has("factions.0.units.1")) << "the worm probe must have fallen for this test";
    EXPECT_EQ(IdList(fought.At("groups.1")), "1 2 ");
    EXPECT_FALSE(fought.Has("groups.3"));
    EXPECT_EQ(Selected(S("recall1")), "1 2 ");
    EXPECT_EQ(Selected(S("recall3")), "1 2 ");
}

// Shift+click adds an own unit or takes a selected one out, Shift+drag adds
// a box; a Shift+click on the ground keeps the selection; a plain box
// replaces it again.
TEST_F(GroupsPlay, ShiftAddsAndRemoves) {
    Run("groups_shift",
        "wait 2\nclick left @pause\n"
        "click left unit 1\n"
        "keydown Shift\n"
        "click left unit 2\nstate add\n"
        "click left unit 1\nstate remove\n"
        "drag world 500 640 world 560 700\nstate box\n"
        "click left world 700 900\nstate ground\n"
        "keyup Shift\n"
        "drag world 500 640 world 560 700\nstate plain\n");
    EXPECT_EQ(Selected(S("add")), "1 2 ");
    EXPECT_EQ(Selected(S("remove")), "2 ");
    EXPECT_EQ(Selected(S("box")), "2 3 ");
    EXPECT_EQ(Selected(S("ground")), "2 3 ");
    EXPECT_EQ(Selected(S("plain")), "3 ");
}

// A double click on an own unit selects every own unit of its kind whose
// point is on the screen; a slow second click is a single click.
TEST_F(GroupsPlay, DoubleClickSelectsTheKindOnScreen) {
    Run("groups_double_click",
        std::string("wait 2\nkey F2\nclick left @speed_4x\n") +
            // Scout 2 flies far east (group 5 finds it again).
            "click left unit 2\nclick right world 1800 450\n" + Ctrl(5) +
            // Two more scouts from the headquarters.
            "click left world 700 900\nkey Tab\nwait 20\nclick left @deck_tab_2\n"
            "click left @card_unit_0\nclick left @card_unit_0\nkey Tab\n"
            "wait-seconds 4\nstate made\n"
            // Out east, the other scouts are off the screen.
            "key 5\nkey 5\nclick left unit 2\nclick left unit 2\nstate alone\n"
            // Home again, all three are on it.
            "click right world 480 680\nwait-seconds 3\nclick left @radar_base\n"
            "click left unit 2\nwait 20\nclick left unit 2\nstate slow\n"
            "click left unit 2\nstate all\n");
    ASSERT_EQ(S("made").Num("factions.0.units.0"), 3);
    EXPECT_EQ(Selected(S("alone")), "2 ");
    EXPECT_EQ(Selected(S("slow")), "2 ");
    const Json all = S("all");
    const Json &orders = all.At("selection.orders");
    ASSERT_EQ(orders.items.size(), 3u);
    for (const Json &o : orders.items) EXPECT_EQ(o.Num("type"), 0) << o.Num("id");
}

// While the Master Deck is open, 1..4 pick its tabs and recall nothing;
// 5..9 still recall (and shut the deck); with the deck shut 1..4 recall.
TEST_F(GroupsPlay, TabKeysKeepTheirMeaningInTheMasterDeck) {
    Run("groups_deck",
        std::string("wait 2\nclick left @pause\n") + BOX_ALL + Ctrl(1) + "click left unit 1\n" + Ctrl(5) +
            "click left world 700 900\nkey Tab\nwait 20\nstate open\n"
            "key 3\nstate tab3\n"
            "click left @deck_tab_0\nkey 2\nstate tab2\n"
            "key 1\nstate tab1\n"
            "key 5\nstate recall5\n"
            "key 1\nstate recall1\n");
    EXPECT_TRUE(S("open").Bool("hud.drawer.masterDeck"));
    const Json tab3 = S("tab3");
    EXPECT_EQ(tab3.Num("hud.drawer.activeTab"), 2);
    EXPECT_TRUE(tab3.Bool("hud.drawer.masterDeck"));
    EXPECT_EQ(Selected(tab3), "");
    EXPECT_EQ(S("tab2").Num("hud.drawer.activeTab"), 1);
    EXPECT_EQ(S("tab1").Num("hud.drawer.activeTab"), 0);
    EXPECT_EQ(Selected(S("tab1")), "");
    const Json recall5 = S("recall5");
    EXPECT_EQ(Selected(recall5), "1 ");
    EXPECT_FALSE(recall5.Bool("hud.drawer.masterDeck"));
    EXPECT_EQ(Selected(S("recall1")), "1 2 3 ");
}

}  // namespace
