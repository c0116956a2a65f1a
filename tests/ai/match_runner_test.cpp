// Whole matches through the headless match runner (tools/match_runner): the
// game's own set-up and simulation step against a passive player. The
// computer must win within 40 simulated minutes at every difficulty, and
// the same match must replay identically, in one process and across two.
#include <gtest/gtest.h>

#include "support/tool_run.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string RunnerPath() { return ToolPath("match_runner"); }

// The runner's whole output, or "" when it could not be started or failed.
std::string RunRunner(const std::string &args) { return RunTool("match_runner", args); }

// Simulated seconds of "result mm:ss the computer wins (X s)", or -1.
double ComputerWinTime(const std::string &out) {
    for (const std::string &line : Lines(out, "result ")) {
        const size_t at = line.find("the computer wins (");
        if (at != std::string::npos) return atof(line.c_str() + at + 19);
    }
    return -1.0;
}

}  // namespace

TEST(MatchRunner, TheComputerBeatsAPassivePlayerWithinFortyMinutes) {
    for (int difficulty : {0, 1, 2}) {
        SCOPED_TRACE(difficulty == 1 ? "hardcore" : difficulty == 2 ? "easy" : "standard");
        const std::string out = RunRunner("--difficulty " + std::to_string(difficulty) + " --minutes 40");
        ASSERT_FALSE(out.empty()) << "could not run " << RunnerPath();
        const double won = ComputerWinTime(out);
        EXPECT_GT(won, 0.0) << out;
        EXPECT_LE(won, 40.0 * 60.0) << out;
        // It got there by attacking: a wave left and the player was hit first.
        EXPECT_EQ(Lines(out, "event ").size(), 2u) << out;
        // A timeline line every 30 s until the end.
        EXPECT_EQ((int)Lines(out, "[").size(), (int)(won / 30.0)) << out;
    }
}

TEST(MatchRunner, TheSameMatchReplaysIdentically) {
    for (const char *args :
         {"--difficulty 0 --minutes 6", "--difficulty 1 --minutes 3", "--difficulty 0 --minutes 3 --player scripted"}) {
        SCOPED_TRACE(args);
        // Two runs in one process (the random sequence restarted between
        // them) and a third in another process print the same timelines,
        // world hash included.
        const std::string twice = RunRunner(std::string(args) + " --runs 2");
        const std::string again = RunRunner(args);
        ASSERT_FALSE(twice.empty());
        ASSERT_FALSE(again.empty());
        const std::vector<std::string> all = Lines(twice, "[");
        const std::vector<std::string> single = Lines(again, "[");
        ASSERT_GE(single.size(), 3u);
        ASSERT_EQ(all.size(), 2 * single.size());
        for (size_t i = 0; i < single.size(); i++) {
            EXPECT_EQ(all[i], single[i]);
            EXPECT_EQ(all[single.size() + i], single[i]);
        }
        EXPECT_EQ(Lines(twice, "result ")[0], Lines(again, "result ")[0]);
        // Timelines are not trivially equal: the world changes between them.
        EXPECT_NE(single[0], single[1]);
    }
}

// Every match runs 30 ticks a simulated second whatever the frame rate, and
// the scripted player gives its orders at the same ticks: the runner prints
// the same match at 20, 60 and 144 frames a second.
TEST(MatchRunner, AnyFrameRatePrintsTheSameMatch) {
    const std::string base = RunRunner("--difficulty 2 --minutes 4 --player scripted --fps 60");
    ASSERT_GE(Lines(base, "[").size(), 8u) << base;
    for (const char *fps : {"20", "144"}) {
        const std::string other = RunRunner(std::string("--difficulty 2 --minutes 4 --player scripted --fps ") + fps);
        EXPECT_EQ(Lines(other, "["), Lines(base, "[")) << fps << " fps";
        EXPECT_EQ(Lines(other, "result "), Lines(base, "result ")) << fps << " fps";
    }
}

// The passive matches of both difficulties, pinned: the first wave, the
// first damage and the win at exactly these simulated times. Only what the
// simulation itself does may move them (its rules, the computer's choices,
// the draws it takes from its own sequence); drawing, effects and sound
// never can. A deliberate change to the simulation re-pins them here. (The
// fixed 1/30 s tick re-pinned them once: before it, the runner stepped
// 1/60 s frames and the matches ended at 06:52 (411.6 s) and 04:29 (269.3 s).)
TEST(MatchRunner, PassiveMatchesKeepTheirPinnedTimeline) {
    struct Pin {
        int difficulty;
        const char *wave, *damage, *result;
    } pins[] = {
        {0, "event 01:04 first wave leaves with 6 units (wave 2)", "event 01:41 the computer first damages the player",
         "result 03:03 the computer wins (183.1 s)"},
        {1, "event 00:18 first wave leaves with 7 units (wave 1)", "event 00:27 the computer first damages the player",
         "result 01:40 the computer wins (100.0 s)"},
        // Easy holds its first wave for two and a half minutes.
        {2, "event 02:30 first wave leaves with 6 units (wave 1)", "event 03:16 the computer first damages the player",
         "result 05:56 the computer wins (355.8 s)"},
    };
    for (const Pin &p : pins) {
        SCOPED_TRACE(p.difficulty == 1 ? "hardcore" : p.difficulty == 2 ? "easy" : "standard");
        const std::string out = RunRunner("--difficulty " + std::to_string(p.difficulty) + " --minutes 40");
        ASSERT_FALSE(out.empty()) << "could not run " << RunnerPath();
        const std::vector<std::string> events = Lines(out, "event ");
        ASSERT_EQ(events.size(), 2u) << out;
        EXPECT_EQ(events[0], p.wave);
        EXPECT_EQ(events[1], p.damage);
        const std::vector<std::string> result = Lines(out, "result ");
        ASSERT_EQ(result.size(), 1u) << out;
        EXPECT_EQ(result[0].rfind(p.result, 0), 0u) << result[0];
    }
}
