// The application's screens as a player uses them, through the scripted
// player: every click lands on the centre of a named rectangle of the
// screen on show (@NAME), and the state it writes tells what happened.
#include <gtest/gtest.h>

#include <string>

#include "support/play_script_run.h"

namespace {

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
    EXPECT_GT(playing.Num("matchTime"), 0.4);

    EXPECT_EQ(paused.Str("screen"), "pause");
    EXPECT_TRUE(paused.Bool("paused"));
    EXPECT_EQ(still.Str("screen"), "pause") << "the pause panel closed itself";
    EXPECT_EQ(still.Num("matchTime"), paused.Num("matchTime")) << "the world ran under the pause panel";
    EXPECT_EQ(resumed.Str("screen"), "match");
    EXPECT_GT(resumed.Num("matchTime"), still.Num("matchTime"));

    // The click's release frame is the fresh match's first; its clock runs
    // in whole ticks of 1/30 s.
    EXPECT_EQ(restarted.Str("screen"), "match");
    EXPECT_NEAR(restarted.Num("matchTime"), 1.0 / 60.0, 1.0 / 30.0 + 1e-4);
    EXPECT_EQ(restarted.Num("gameSpeed"), 1);
    EXPECT_NEAR(after.Num("matchTime") - restarted.Num("matchTime"), 1.0 / 60.0, 1.0 / 30.0 + 1e-4)
        << "the fresh match does not run at 1x";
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
    EXPECT_FALSE(muted.Bool("menu.soundOn"));
    EXPECT_TRUE(muted.Bool("audio.muted")) << "the mixer plays on with the sound switched off";
    EXPECT_EQ(hardcore.Num("menu.difficulty"), 1);
    EXPECT_EQ(hardcore.Num("ai.difficulty"), 0) << "the running match changed difficulty";
    EXPECT_EQ(scaleSet.Num("menu.uiScaleIndex"), 2);  // 自动 -> 100% -> 125%
    EXPECT_EQ(followed.Num("hudUiScaleSetting"), 2);
    EXPECT_EQ(back.Str("screen"), "pause");
    EXPECT_EQ(next.Str("screen"), "match");
    EXPECT_EQ(next.Num("ai.difficulty"), 1) << "the next match's computer is not hardcore";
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
    EXPECT_EQ(tutorial.Num("tutorial.step"), 0);
    EXPECT_TRUE(tutorial.Bool("ai.tutorialMode"));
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
    ASSERT_EQ(RunPlayScript(out, "state before\nclick left @title_exit\nwait 5\nstate after\n"), 0)
        << ReadTextFile(out + "/stderr.txt");
    EXPECT_EQ(ReadStateJson(out, "before").Str("screen"), "title");
    EXPECT_EQ(ReadTextFile(out + "/after.json"), "") << "frames ran after 退出游戏";
}

}  // namespace
