// A quick slice of the ladder (tools/ladder): scripted build orders against
// the computer through the game's own set-ups and simulation step. Real
// outcomes, not timings: the standard opponent beats a passive player and a
// worm rush and loses to an economy that builds an army; hardcore beats
// every scripted player on the 48-tile map; nothing ends undecided; and a
// computer-against-computer match replays to the same world.
#include <gtest/gtest.h>

#include "support/tool_run.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string LadderPath() { return ToolPath("ladder"); }

// The ladder's whole output, or "" when it could not be started or failed.
std::string RunLadder(const std::string &args) { return RunTool("ladder", args); }

// "match <player> vs <level> map <n> seed <s>: <result> ..." by its key
// "<player>/<level>/<n>/<s>", the result being "computer wins", "player
// wins" or "undecided".
std::map<std::string, std::string> Results(const std::string &out) {
    std::map<std::string, std::string> r;
    for (const std::string &line : Lines(out, "match ")) {
        char player[32], level[32], result[32];
        int map = 0, seed = 0;
        if (sscanf(line.c_str(), "match %31s vs %31s map %d seed %d: %31[a-z ]", player, level, &map, &seed,
                   result) != 5)
            continue;
        std::string res = result;
        while (!res.empty() && res.back() == ' ') res.pop_back();
        r[std::string(player) + "/" + level + "/" + std::to_string(map) + "/" + std::to_string(seed)] = res;
    }
    return r;
}

}  // namespace

TEST(Ladder, TheLevelsHoldTheirPlaceAgainstTheScriptedPlayers) {
    const std::string out =
        RunLadder("--players passive,rush,ecoarmy --difficulties 0,1 --maps 32,48 --seeds 1 --cvc off");
    ASSERT_FALSE(out.empty()) << "could not run " << LadderPath();
    const std::map<std::string, std::string> r = Results(out);
    ASSERT_EQ(r.size(), 12u) << out;
    struct Expect {
        const char *key, *result;
    } expects[] = {
        {"passive/standard/32/1", "computer wins"},  {"passive/standard/48/1", "computer wins"},
        {"rush/standard/32/1", "computer wins"},     {"rush/standard/48/1", "computer wins"},
        {"ecoarmy/standard/32/1", "player wins"},    {"ecoarmy/standard/48/1", "player wins"},
        {"passive/hardcore/48/1", "computer wins"},  {"rush/hardcore/48/1", "computer wins"},
        {"ecoarmy/hardcore/48/1", "computer wins"},
    };
    for (const Expect &e : expects) {
        ASSERT_TRUE(r.count(e.key)) << e.key << "\n" << out;
        EXPECT_EQ(r.at(e.key), e.result) << e.key;
    }
    for (const auto &[key, result] : r) EXPECT_NE(result, "undecided") << key;
    // The table closes the run, one row per player and level.
    EXPECT_EQ(Lines(out, "ladder (").size(), 1u);
    EXPECT_EQ(Lines(out, "ecoarmy/standard ").size(), 1u) << out;
}

TEST(Ladder, AComputerAgainstComputerMatchReplaysWithItsSeed) {
    const std::string args = "--cvc only --difficulties 0,1 --maps 32 --seeds 2";
    const std::string first = RunLadder(args), second = RunLadder(args);
    ASSERT_FALSE(first.empty()) << "could not run " << LadderPath();
    const std::vector<std::string> a = Lines(first, "cvc "), b = Lines(second, "cvc ");
    ASSERT_EQ(a.size(), 6u) << first;  // standard-standard, standard-hardcore, hardcore-hardcore, two seeds each
    EXPECT_EQ(a, b);
    // The two seeds are two different matches.
    EXPECT_NE(a[0].substr(a[0].find("hash")), a[1].substr(a[1].find("hash")));
    // Hardcore beats standard on the small map.
    EXPECT_NE(a[2].find("seat 2 wins"), std::string::npos) << a[2];
    EXPECT_NE(a[3].find("seat 2 wins"), std::string::npos) << a[3];
}
