// The tutorial played by the scripted player through the interface only:
// the title screen's 作战教程, then clicks and keys at named rectangles,
// units and world points, as a new player would follow the steps. No record
// is written directly and no stocks are topped up: every step has to be
// affordable with what the tutorial really gives.
#include <gtest/gtest.h>

#include <string>

#include "support/play_script_run.h"

namespace {

const char *const ARGS = "--fps 20 --size 1280x720";

// The player's own units and the opponent's, by type index, as the state
// writes them.
std::string Units(const Json &state, int factionIndex, int type) {
    const Json &n = state.At("factions." + std::to_string(factionIndex) + ".units." + std::to_string(type));
    return n.kind == Json::NUMBER ? std::to_string((int)n.number) : "0";
}

// Step 0 select, 1 move, 2 kill the drone, 3 repair, 4 fusion plant (Tab
// with the worm still selected), 5 wafer foundry, 6 robotics factory, 7 a
// worm from the factory's drawer, 8 the relay node; then the pause panel's
// restart.
const char *const WALKTHROUGH =
        "click left @title_tutorial\n"
        "wait 5\n"
        "state t0\n"
        "click left unit 3\n"
        // The click selects on the release; the toast follows a frame later.
        "wait 1\n"
        "state t1\n"
        "click right world 744 696\n"
        "state t2\n"
        // The drone stands east of the screen's middle: the arrow keys pan.
        "keydown Right\n"
        "wait 8\n"
        "keyup Right\n"
        "click right unit 7\n"
        "wait-step 3 60\n"
        "state t3\n"
        // The damaged worm drives to the compiler.
        "click right unit 1\n"
        "wait-step 4 60\n"
        "state t4\n"
        "key Tab\n"
        "wait 10\n"
        "state t4deck\n"
        "click left @card_building_2\n"
        "click left world 672 480\n"
        "state t5\n"
        "key Tab\n"
        "wait 10\n"
        "click left @card_building_3\n"
        "click left world 528 816\n"
        "state t6\n"
        "click left @speed_4x\n"
        // The foundry pays for the factory.
        "wait-seconds 10\n"
        "state t6funds\n"
        "key Tab\n"
        "wait 10\n"
        "key 2\n"
        "wait 2\n"
        "click left @card_building_6\n"
        "click left world 720 672\n"
        "state t7\n"
        "wait-seconds 15\n"
        "click left building 5\n"
        "wait 10\n"
        "click left @card_unit_1\n"
        "state t8\n"
        "drag world 380 380 world 900 800\n"
        "state t8army\n"
        "keydown Down\n"
        "wait 22\n"
        "keyup Down\n"
        "click right world 1008 1392\n"
        "wait-step 9 120\n"
        "state t9\n"
        "wait 10\n"
        "key Escape\n"
        "wait 2\n"
        "click left @pause_restart\n"
        "wait 2\n"
        "state restarted\n";

TEST(TutorialPlay, ANewPlayerCompletesEveryStepThroughTheInterface) {
    const std::string out = PlayScriptOutDir("tutorial_walkthrough");
    ASSERT_EQ(RunPlayScript(out, WALKTHROUGH, ARGS), 0) << ReadTextFile(out + "/stderr.txt");

    const Json t0 = ReadStateJson(out, "t0");
    EXPECT_EQ(t0.Str("screen"), "match");
    EXPECT_TRUE(t0.Bool("tutorial.active"));
    EXPECT_EQ(t0.Num("tutorial.step"), 0);
    EXPECT_TRUE(t0.Bool("ai.tutorialMode"));
    // What the player starts with, as the top bar shows it.
    EXPECT_EQ(t0.Num("factions.0.chips"), 400);
    EXPECT_EQ(t0.Num("factions.0.compute"), 250);

    struct Advance {
        const char *state;
        int step;
        const char *toast;
    };
    const Advance advances[] = {
        {"t1", 1, "✓ 步骤 1 完成：已选定作战单位，请右键指派机动目标"},
        {"t2", 2, "✓ 步骤 2 完成：机动指令已执行，准备右键进攻敌方靶机"},
        {"t3", 3, "✓ 步骤 3 完成：已歼灭敌方靶机！请指挥受损蠕虫靠近开局编译器回血"},
        {"t4", 4, "✓ 指令达成！新步骤: 电网基建与聚变电站"},
        {"t5", 5, "✓ 步骤 5 完成：聚变电站已并网！准备建造晶圆制造厂扩容"},
        {"t6", 6, "✓ 步骤 6 完成：晶圆厂已投产！准备建造轻型智能体工场（兵营）"},
        {"t7", 7, "✓ 步骤 7 完成：兵营已就绪！点击兵营并在右侧抽屉面板生产兵种"},
        {"t8", 8, "✓ 步骤 8 完成：战术部队已装配下线！进驻夺取中央量子路由"},
        {"t9", 9, "★ 核心战备推演全面达成！您已掌握指挥官全套战术指令！"},
    };
    for (const Advance &a : advances) {
        SCOPED_TRACE(a.state);
        const Json s = ReadStateJson(out, a.state);
        EXPECT_EQ(s.Num("tutorial.step"), a.step);
        EXPECT_EQ(s.Str("hud.toast"), a.toast);
    }

    // Step 2 brought out the training drone (the seventh unit of the match).
    const Json t2 = ReadStateJson(out, "t2");
    EXPECT_EQ(t2.Num("tutorial.droneId"), 7);
    EXPECT_EQ(Units(t2, 1, 1), "2");
    // It died by the player's worm, which waits damaged for the repair.
    const Json t3 = ReadStateJson(out, "t3");
    EXPECT_EQ(Units(t3, 1, 1), "1");
    EXPECT_EQ(t3.Num("tutorial.guidedUnitId"), 3);

    // Tab opened the Master Deck although the worm was still selected.
    const Json deck = ReadStateJson(out, "t4deck");
    EXPECT_EQ(deck.At("selection.units").items.size(), 1u);
    EXPECT_TRUE(deck.Bool("hud.drawer.masterDeck"));
    EXPECT_EQ(deck.Num("hud.drawer.deck"), 1);

    // Each building was really placed and paid from the tutorial's stocks.
    EXPECT_EQ(ReadStateJson(out, "t5").Num("factions.0.buildingsUnderConstruction.2"), 1);
    EXPECT_EQ(ReadStateJson(out, "t6").Num("factions.0.buildingsUnderConstruction.3"), 1);
    EXPECT_GE(ReadStateJson(out, "t6funds").Num("factions.0.chips"), 300);
    EXPECT_EQ(ReadStateJson(out, "t7").Num("factions.0.buildingsUnderConstruction.6"), 1);
    const Json t8 = ReadStateJson(out, "t8");
    EXPECT_EQ(t8.Num("selection.buildingType"), 6);
    EXPECT_EQ(t8.Num("selection.buildingQueue"), 1);

    const Json t9 = ReadStateJson(out, "t9");
    EXPECT_TRUE(t9.Bool("tutorial.completed"));
    EXPECT_TRUE(t9.Bool("tutorial.active"));
    EXPECT_LT(t9.Num("matchTime"), 15 * 60);
    EXPECT_GE(t9.Num("factions.0.units.1"), 2);  // the produced worm rolled out

    // The pause panel's restart after the last step: the tutorial again,
    // from step 0, with a fresh base and no drone.
    const Json again = ReadStateJson(out, "restarted");
    EXPECT_EQ(again.Str("screen"), "match");
    EXPECT_TRUE(again.Bool("tutorial.active"));
    EXPECT_EQ(again.Num("tutorial.step"), 0);
    EXPECT_EQ(again.Num("tutorial.droneId"), -1);
    EXPECT_TRUE(again.Bool("ai.tutorialMode"));
    EXPECT_LT(again.Num("matchTime"), 1);
    EXPECT_EQ(Units(again, 1, 1), "1");
    EXPECT_FALSE(again.Has("factions.0.buildings.6"));
}

// The drone dies by the player's HQ, not by a player unit: the player's
// worm shoots it once, so that it turns on the worm, and drives home; the
// drone follows into the HQ's range and the HQ's shot kills it. That kill
// has no faction-1 killer, so the step stays; the drone comes back and the
// worm's own kill completes the step. A restart from the pause panel during
// the tutorial begins it again at step 0.
const char *const HQ_KILL =
        "click left @title_tutorial\n"
        "wait 5\n"
        "click left unit 3\n"
        "click right world 744 696\n"
        "wait-step 2 5\n"
        "keydown Right\n"
        "wait 8\n"
        "keyup Right\n"
        "wait-seconds 3\n"
        "click right unit 7\n"
        "wait 33\n"
        "click right world 560 420\n"
        "wait-seconds 10\n"
        "state hq_kill\n"
        "click right unit 8\n"
        "wait-step 3 60\n"
        "state worm_kill\n"
        "key Escape\n"
        "wait 2\n"
        "state paused\n"
        "click left @pause_restart\n"
        "wait 2\n"
        "state restarted\n";

TEST(TutorialPlay, ADroneKilledByTheHqComesBackAndTheStepCanStillBeDone) {
    const std::string out = PlayScriptOutDir("tutorial_hq_kill");
    ASSERT_EQ(RunPlayScript(out, HQ_KILL, ARGS), 0) << ReadTextFile(out + "/stderr.txt");

    const Json hq = ReadStateJson(out, "hq_kill");
    EXPECT_EQ(hq.Num("tutorial.step"), 2);
    EXPECT_EQ(hq.Num("tutorial.droneId"), 8) << "drone 7 should have fallen to the HQ and a new one stand";
    EXPECT_EQ(Units(hq, 1, 1), "2");  // the opponent's worm and the new drone
    EXPECT_EQ(Units(hq, 0, 1), "1");  // the player's worm lives

    const Json done = ReadStateJson(out, "worm_kill");
    EXPECT_EQ(done.Num("tutorial.step"), 3);
    EXPECT_EQ(done.Str("hud.toast"), "✓ 步骤 3 完成：已歼灭敌方靶机！请指挥受损蠕虫靠近开局编译器回血");
    EXPECT_EQ(Units(done, 1, 1), "1");

    EXPECT_EQ(ReadStateJson(out, "paused").Str("screen"), "pause");
    const Json again = ReadStateJson(out, "restarted");
    EXPECT_EQ(again.Str("screen"), "match");
    EXPECT_TRUE(again.Bool("tutorial.active"));
    EXPECT_EQ(again.Num("tutorial.step"), 0);
    EXPECT_EQ(again.Num("tutorial.droneId"), -1);
    EXPECT_EQ(again.Num("tutorial.guidedUnitId"), -1);
    EXPECT_LT(again.Num("matchTime"), 1);
}

// Outside the tutorial Tab keeps its rule: with an own unit selected it
// leaves the drawer on the unit's deck.
TEST(TutorialPlay, TabWithASelectionOpensTheMasterDeckOnlyInTheTutorial) {
    struct Case {
        const char *name;
        const char *start;
        bool masterDeck;
    };
    const Case cases[] = {
        {"tutorial", "@title_tutorial", true},
        {"campaign", "@title_start", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = PlayScriptOutDir(std::string("tutorial_tab_") + c.name);
        const std::string script = std::string("click left ") + c.start +
                                   "\nwait 5\nclick left unit 3\nwait 10\nkey Tab\nwait 10\nstate tab\n"
                                   "key Tab\nwait 10\nstate tab_again\n";
        ASSERT_EQ(RunPlayScript(out, script, ARGS), 0) << ReadTextFile(out + "/stderr.txt");
        const Json tab = ReadStateJson(out, "tab");
        EXPECT_EQ(tab.At("selection.units").items.size(), 1u);
        EXPECT_EQ(tab.Bool("hud.drawer.masterDeck"), c.masterDeck);
        EXPECT_EQ(tab.Num("hud.drawer.deck"), c.masterDeck ? 1 : 3);
        // A second Tab puts the unit's own deck back.
        const Json back = ReadStateJson(out, "tab_again");
        EXPECT_FALSE(back.Bool("hud.drawer.masterDeck"));
        EXPECT_EQ(back.Num("hud.drawer.deck"), 3);
        EXPECT_FALSE(back.Bool("hud.drawer.closed"));
    }
}

}  // namespace
