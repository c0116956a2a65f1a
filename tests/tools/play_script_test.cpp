// The scripted player drives the real game: camera keys and wheel, the two
// cheat keys, a whole match to its decision and R for a new one, as the
// state it writes shows. Also its errors and its repeatability.
#include <gtest/gtest.h>

#include <string>

#include "support/play_script_run.h"

namespace {

TEST(PlayScript, DrivesTodaysGameFromPanToRestart) {
    const std::string out = PlayScriptOutDir("drives_todays_game");
    const std::string script = R"(# a person at the keyboard and mouse
click left @title_start
wait 2
state start
keydown Right
wait 30
keyup Right
state panned
wheel 3 800 450
state zoomed
key F2
state injected
key F1
wait 1
state revealed
shot revealed
wait-until decided 900
state decided
key R
wait 2
state restarted
)";
    ASSERT_EQ(RunPlayScript(out, script, "--fps 20"), 0) << ReadTextFile(out + "/stderr.txt");

    const Json start = ReadStateJson(out, "start");
    const Json panned = ReadStateJson(out, "panned");
    const Json zoomed = ReadStateJson(out, "zoomed");
    const Json injected = ReadStateJson(out, "injected");
    const Json revealed = ReadStateJson(out, "revealed");
    const Json decided = ReadStateJson(out, "decided");
    const Json restarted = ReadStateJson(out, "restarted");

    EXPECT_EQ(start.Str("screen"), "match");
    EXPECT_EQ(start.Num("localFaction"), 1);
    // The right arrow pans toward +x at the same zoom.
    EXPECT_GT(panned.Num("camera.x"), start.Num("camera.x") + 100.0);
    EXPECT_EQ(panned.Num("camera.zoom"), start.Num("camera.zoom"));
    // Wheel steps away from the player zoom in.
    EXPECT_GT(zoomed.Num("camera.zoom"), panned.Num("camera.zoom"));

    // F2 fills the own stocks (the injection exceeds the starting caps) and
    // shows its toast; the opponent gets nothing.
    EXPECT_EQ(injected.Num("factions.0.chips"), injected.Num("factions.0.chipCap"));
    EXPECT_EQ(injected.Num("factions.0.compute"), injected.Num("factions.0.computeCap"));
    EXPECT_LT(start.Num("factions.0.chips"), start.Num("factions.0.chipCap"));
    EXPECT_NE(injected.Str("hud.toast").find("应急注入"), std::string::npos);
    EXPECT_LT(injected.Num("factions.1.chips"), injected.Num("factions.1.chipCap"));

    // F1 reveals every tile of the map.
    const double tiles = revealed.Num("mapSizeTiles") * revealed.Num("mapSizeTiles");
    EXPECT_LT(start.Num("fog.visibleTiles"), tiles);
    EXPECT_TRUE(revealed.Bool("fog.revealAll"));
    EXPECT_EQ(revealed.Num("fog.visibleTiles"), tiles);

    // A passive player loses to the standard opponent; R starts afresh.
    EXPECT_EQ(decided.Str("screen"), "decided");
    EXPECT_TRUE(decided.Bool("gameOver"));
    EXPECT_FALSE(decided.Bool("playerWon"));
    EXPECT_GT(decided.Num("matchTime"), 60.0);
    EXPECT_EQ(restarted.Str("screen"), "match");
    EXPECT_FALSE(restarted.Bool("gameOver"));
    EXPECT_LT(restarted.Num("matchTime"), 1.0);
    EXPECT_EQ(restarted.Num("factions.0.buildings.0"), 1);
    EXPECT_EQ(restarted.Num("factions.1.buildings.0"), 1);
    EXPECT_EQ(restarted.At("factions.1.units").members.size(), start.At("factions.1.units").members.size());
}

TEST(PlayScript, SameScriptSameStateTwice) {
    const std::string script = "click left @title_start\nwait 3\ndrag 700 400 900 500 5\nclick right world 900 700\nkey F2\nwait 90\nstate s\nlayout l\n";
    std::string text[2];
    for (int run = 0; run < 2; run++) {
        const std::string out = PlayScriptOutDir("same_twice_" + std::to_string(run));
        ASSERT_EQ(RunPlayScript(out, script), 0) << ReadTextFile(out + "/stderr.txt");
        text[run] = ReadTextFile(out + "/s.json");
        Json parsed;
        ASSERT_TRUE(ParseJson(text[run], &parsed));
        ASSERT_TRUE(parsed.Has("worldHash"));
        Json layout;
        ASSERT_TRUE(ParseJson(ReadTextFile(out + "/l.json"), &layout));
        EXPECT_EQ(layout.At("rects").kind, Json::ARRAY);
    }
    EXPECT_EQ(text[0], text[1]);
}

// Every script error names its line and stops the tool before the game
// starts (status 2); a point that names nothing fails the run (status 1).
TEST(PlayScript, ErrorsNameTheLine) {
    struct Case {
        const char *script;
        int status;
        const char *message;
    } cases[] = {
        {"wait 1\n# fine\njump 3\n", 2, "line 3: unknown command 'jump'"},
        {"wait x\n", 2, "line 1:"},
        {"click sideways 1 2\n", 2, "line 1:"},
        {"key NoSuchKey\n", 2, "line 1:"},
        {"\n\ndrag 1 2\n", 2, "line 3:"},
        {"shot ../escape\n", 2, "line 1:"},
        {"wait 1\nclick left @no_such_control\n", 1, "line 2:"},
        {"click left @title_start\nwait 1\nmove unit 999999\n", 1, "line 3:"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const std::string out = PlayScriptOutDir("errors_" + std::to_string(n++));
        EXPECT_EQ(RunPlayScript(out, c.script), c.status) << c.script;
        EXPECT_NE(ReadTextFile(out + "/stderr.txt").find(c.message), std::string::npos)
            << c.script << "\n" << ReadTextFile(out + "/stderr.txt");
    }
    const std::string out = PlayScriptOutDir("errors_unreadable");
    const char *bin = getenv("LATTICE_BINARY_DIR");
    const std::string cmd = std::string(bin ? bin : ".") + "/play_script /nonexistent/script.txt '" + out + "' 2>/dev/null";
    const int status = system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
