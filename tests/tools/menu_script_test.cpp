// The application's screens as a player uses them, through the scripted
// player: every click lands on the centre of a named rectangle of the
// screen on show (@NAME), and the state it writes tells what happened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/play_script_run.h"

namespace {

// Each state line in the script writes a snapshot under its name, and the assertions compare those
// snapshots in pairs; for example, paused and still_paused are taken 30 frames apart and must hold
// the same clock.
TEST(MenuScript, TitlePauseResumeAndRestart) {
    const std::string out = PlayScriptOutDir("menu_pause_restart");
    const std::string script = R"(state opened
click left @title_start
wait 30
state playing
key Escape
state paused
wait 30
state still_paused
click left @pause_resume
wait 10
state resumed
key Escape
click left @pause_restart
state restarted
wait 1
state after_restart
)";
    // The expected 1/60 s per frame below comes from this --fps 60. A nonzero status stops the
    // test and prints what the tool wrote to stderr.
    ASSERT_EQ(RunPlayScript(out, script, "--fps 60"), 0) << ReadTextFile(out + "/stderr.txt");
    const Json opened = ReadStateJson(out, "opened");
    const Json playing = ReadStateJson(out, "playing");
    const Json paused = ReadStateJson(out, "paused");
    const Json still = ReadStateJson(out, "still_paused");
    const Json resumed = ReadStateJson(out, "resumed");
    const Json restarted = ReadStateJson(out, "restarted");
    const Json after = ReadStateJson(out, "after_restart");

    EXPECT_EQ(opened.Str("screen"), "title");
    EXPECT_EQ(opened.Num("matchTime"), 0.0) << "the match behind the title screen runs";
    EXPECT_EQ(playing.Str("screen"), "match");
    // 30 waited frames at 60 fps are 0.5 s, so this bound leaves margin below the full half
    // second.
    EXPECT_GT(playing.Num("matchTime"), 0.4);

    EXPECT_EQ(paused.Str("screen"), "pause");
    EXPECT_TRUE(paused.Bool("paused"));
    EXPECT_EQ(still.Str("screen"), "pause") << "the pause panel closed itself";
    // This is exact equality, not nearness, because even one tick run under the panel would move
    // the clock.
    EXPECT_EQ(still.Num("matchTime"), paused.Num("matchTime")) << "the world ran under the pause panel";
    EXPECT_EQ(resumed.Str("screen"), "match");
    EXPECT_GT(resumed.Num("matchTime"), still.Num("matchTime"));

    // The click's release frame is the fresh match's first; its clock runs
    // in whole ticks of 1/30 s.
    EXPECT_EQ(restarted.Str("screen"), "match");
    // The window is 1/60 ± (1/30 + 1e-4), which is about −0.0168 to 0.0501 s. It accepts 0 or
    // 0.0333 s (zero or one tick) and rejects two ticks (0.0667 s).
    EXPECT_NEAR(restarted.Num("matchTime"), 1.0 / 60.0, 1.0 / 30.0 + 1e-4);
    EXPECT_EQ(restarted.Num("gameSpeed"), 1);
    // One waited frame may add at most one tick. A speed that ran two ticks in that frame would
    // land at 0.0667 s, outside the window.
    EXPECT_NEAR(after.Num("matchTime") - restarted.Num("matchTime"), 1.0 / 60.0, 1.0 / 30.0 + 1e-4)
        << "the fresh match does not run at 1x";
    // A restart from a plain match leaves the tutorial off.
    EXPECT_FALSE(after.Bool("tutorial.active"));
}

TEST(MenuScript, SettingsFromThePausePanel) {
    const std::string out = PlayScriptOutDir("menu_settings");
    const std::string script = R"(click left @title_start
wait 5
key Escape
click left @pause_settings
state console
click left @settings_sound
state muted
click left @settings_difficulty
state hardcore
click left @settings_ui_scale
click left @settings_ui_scale
state scale_set
wait 1
state scale_followed
click left @settings_save
state back
click left @pause_main_menu
click left @title_start
state next_match
)";
    // No --fps is given, so this test compares only screens and settings, never times.
    ASSERT_EQ(RunPlayScript(out, script), 0) << ReadTextFile(out + "/stderr.txt");
    const Json console = ReadStateJson(out, "console");
    const Json muted = ReadStateJson(out, "muted");
    const Json hardcore = ReadStateJson(out, "hardcore");
    const Json scaleSet = ReadStateJson(out, "scale_set");
    const Json followed = ReadStateJson(out, "scale_followed");
    const Json back = ReadStateJson(out, "back");
    const Json next = ReadStateJson(out, "next_match");

    EXPECT_EQ(console.Str("screen"), "settings");
    EXPECT_FALSE(console.Bool("audio.muted"));
    // The menu switch and the mixer are read separately, so both must change.
    EXPECT_FALSE(muted.Bool("menu.soundOn"));
    EXPECT_TRUE(muted.Bool("audio.muted")) << "the mixer plays on with the sound switched off";
    EXPECT_EQ(hardcore.Num("menu.difficulty"), 1);
    // The choice is stored in the menu as 1 while the running match keeps 0. Only next_match,
    // reached through the title and a fresh start, carries the 1.
    EXPECT_EQ(hardcore.Num("ai.difficulty"), 0) << "the running match changed difficulty";
    EXPECT_EQ(scaleSet.Num("menu.uiScaleIndex"), 2);  // 自动 -> 100% -> 125%
    // This is read after the wait 1, so the HUD has had one frame to take up the new index.
    EXPECT_EQ(followed.Num("hudUiScaleSetting"), 2);
    EXPECT_EQ(back.Str("screen"), "pause");
    EXPECT_EQ(next.Str("screen"), "match");
    EXPECT_EQ(next.Num("ai.difficulty"), 1) << "the next match's computer is not hardcore";
    // The mute outlives the match it was set in.
    EXPECT_TRUE(next.Bool("audio.muted"));
}

TEST(MenuScript, QuitToTheTitleThenTheTutorial) {
    const std::string out = PlayScriptOutDir("menu_tutorial");
    const std::string script = R"(click left @title_start
wait 5
key Escape
click left @pause_main_menu
state title
click left @title_tutorial
wait 2
state tutorial
)";
    ASSERT_EQ(RunPlayScript(out, script), 0) << ReadTextFile(out + "/stderr.txt");
    const Json title = ReadStateJson(out, "title");
    const Json tutorial = ReadStateJson(out, "tutorial");
    EXPECT_EQ(title.Str("screen"), "title");
    EXPECT_EQ(tutorial.Str("screen"), "match");
    EXPECT_TRUE(tutorial.Bool("tutorial.active"));
    // After two frames the fresh tutorial is still on its first step.
    EXPECT_EQ(tutorial.Num("tutorial.step"), 0);
    EXPECT_TRUE(tutorial.Bool("ai.tutorialMode"));
}

// Beside the unit cards the codex lists the commander's conveniences, six
// cards of their own, inside the console and clear of the unit cards and
// the back button, on a large and on the smallest window, at 100 % and 200 %.
TEST(MenuScript, TheCodexListsTheCommandersKeysBesideTheUnitCards) {
    struct Case {
        // scale is a script fragment spliced between opening the settings and the state line. Four
        // clicks take menu.uiScaleIndex from 0 to 4, and an empty fragment keeps the default.
        const char *args, *scale;  // the UI scale row clicked round to 200 % or not
    } cases[] = {{"--size 1600x900", ""},
                 {"--size 1280x720", ""},
                 {"--size 1280x720", "click left @settings_ui_scale\nclick left @settings_ui_scale\n"
                                     "click left @settings_ui_scale\nclick left @settings_ui_scale\n"}};
    for (const Case &k : cases) {
        // A non-empty fragment marks the scaled case, and the trace labels any failure with its
        // window size.
        SCOPED_TRACE(std::string(k.args) + (k.scale[0] ? " at 200 %" : ""));
        // Every case uses the same directory name, so each case reads its files before the next
        // run starts.
        const std::string out = PlayScriptOutDir("menu_codex_commands");
        ASSERT_EQ(RunPlayScript(out,
                                std::string("click left @title_settings\n") + k.scale +
                                    "state settings\nclick left @console_tab_codex\nlayout cards\n",
                                k.args),
                  0)
            << ReadTextFile(out + "/stderr.txt");
        if (k.scale[0]) {
            EXPECT_EQ(ReadStateJson(out, "settings").Num("menu.uiScaleIndex"), 4);
        }
        const Json layout = ReadStateJson(out, "cards");
        struct Box {
            double x, y, w, h;
        };
        auto box = [](const Json &r) { return Box{r.Num("x"), r.Num("y"), r.Num("w"), r.Num("h")}; };
        // The comparisons are strict, so boxes that only share an edge don't overlap. For example,
        // x 0..100 and 100..200 fail on 100 < 100.
        auto overlap = [](Box a, Box b) { return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h; };
        // A box missing from the layout stays all zero. A zero panel then fails the right-edge
        // check, since c.x + c.w is at least 250.
        Box panel = {}, back = {};
        std::vector<Box> units, commands;
        for (const Json &r : layout.At("rects").items) {
            const std::string &n = r.Str("name");
            if (n == "console_panel") panel = box(r);
            if (n == "codex_back") back = box(r);
            // rfind with position 0 matches only at the start, so it serves as a starts-with test.
            if (n.rfind("codex_card_", 0) == 0) units.push_back(box(r));
            if (n.rfind("codex_command_", 0) == 0) commands.push_back(box(r));
        }
        // ASSERT returns from the whole test, so a wrong count also skips the remaining window
        // cases.
        ASSERT_EQ(commands.size(), 6u);
        for (const Box &c : commands) {
            // Only horizontal containment in the panel is checked.
            EXPECT_GE(c.x, panel.x);
            EXPECT_LE(c.x + c.w, panel.x + panel.w);
            EXPECT_GE(c.w, 250.0) << "room for a line of text";
            EXPECT_FALSE(overlap(c, back));
            for (const Box &u : units) EXPECT_FALSE(overlap(c, u));
        }
    }
}

TEST(MenuScript, TheCodexShowsTheSixUnitCards) {
    const std::string out = PlayScriptOutDir("menu_codex");
    const std::string script = R"(click left @title_settings
click left @console_tab_codex
state codex
layout cards
click left @codex_back
state back
)";
    ASSERT_EQ(RunPlayScript(out, script), 0) << ReadTextFile(out + "/stderr.txt");
    EXPECT_EQ(ReadStateJson(out, "codex").Str("screen"), "codex");
    // A codex opened from the title's settings leads back to the title.
    EXPECT_EQ(ReadStateJson(out, "back").Str("screen"), "title");
    const Json layout = ReadStateJson(out, "cards");
    int cards = 0;
    for (const Json &r : layout.At("rects").items) {
        if (r.Str("name").rfind("codex_card_", 0) == 0) cards++;
    }
    EXPECT_EQ(cards, 6);
}

// "退出游戏" ends the program normally: status 0, nothing after it runs.
TEST(MenuScript, ExitGameEndsTheProgramWithStatusZero) {
    const std::string out = PlayScriptOutDir("menu_exit");
    // The wait 5 and state after lines follow the exit click. Status 0 means the program ended
    // normally.
    ASSERT_EQ(RunPlayScript(out, "state before\nclick left @title_exit\nwait 5\nstate after\n"), 0)
        << ReadTextFile(out + "/stderr.txt");
    EXPECT_EQ(ReadStateJson(out, "before").Str("screen"), "title");
    // An empty read means the after snapshot was never written.
    EXPECT_EQ(ReadTextFile(out + "/after.json"), "") << "frames ran after 退出游戏";
}

}  // namespace
