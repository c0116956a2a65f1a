// Watching a finished match again, played by the scripted player as a
// person would: a single-player match decided, "[V] 观看回放" on the result
// panel, the replay bar's pause, 8x, seeks back and forth on the timeline,
// the faction view, the end panel's "再看一遍", a planted fault in the held
// record, and "退出回放" to the title screen.
#include <gtest/gtest.h>

#include <string>

#include "support/play_script_run.h"

namespace {

// The player gives a few orders (the injection, two moves) and then loses
// to the standard opponent at 4x. At 20 frames a second 1x runs 1.5 ticks
// a frame and 8x runs 12.
const char *const SCRIPT = R"(click left @title_start
wait 2
click left @speed_4x
key F2
click left unit 2
click right world 900 700
wait 5
click left unit 3
click right world 1000 600
wait-match 20
state live20
wait-until decided 900
state decided
key v
wait 2
state started
key Space
state paused
seek-replay 20
wait-replay
state seek20
key F2
click right world 700 700
wait 3
state no_orders
click left @replay_view_2
wait-replay
state view2
click left @replay_view_1
wait-replay
state view1
click left @replay_view_0
wait 1
click left @replay_speed_8
key Space
state fast_from
wait 50
state fast_to
seek-replay 150
wait-replay
key Space
state seek150
seek-replay 40
wait-replay
state seek40
click left @replay_forward30
wait-replay
state forward30
click left @replay_back30
wait-replay
state back30
key Space
wait 500
state ended
plant-order
click left @replay_again
state again
seek-replay 60
wait-replay
state planted
wait 30
state planted_later
shot planted
click left @replay_leave
wait 2
state left
)";

class ReplayPlay : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_out = new std::string(PlayScriptOutDir("replay_play"));
        s_status = RunPlayScript(*s_out, SCRIPT, "--fps 20");
    }
    static void TearDownTestSuite() {
        delete s_out;
        s_out = nullptr;
    }
    void SetUp() override { ASSERT_EQ(s_status, 0) << ReadTextFile(*s_out + "/stderr.txt"); }
    static Json State(const char *name) { return ReadStateJson(*s_out, name); }

    static std::string *s_out;
    static int s_status;
};

std::string *ReplayPlay::s_out = nullptr;
int ReplayPlay::s_status = -1;

TEST_F(ReplayPlay, StartsFromTheResultPanelAtTheFirstTickAndKeepsTheRecord) {
    const Json decided = State("decided"), started = State("started"), paused = State("paused");
    ASSERT_EQ(decided.Str("screen"), "decided");
    EXPECT_FALSE(decided.Bool("replay.active"));
    EXPECT_EQ(started.Str("screen"), "replay");
    EXPECT_TRUE(started.Bool("replay.active"));
    EXPECT_TRUE(started.Bool("replay.playing"));
    EXPECT_EQ(started.Num("replay.speed"), 1);
    // Two frames of play at 1x: the replay runs from its first tick.
    EXPECT_LE(started.Num("tick"), 4);
    EXPECT_EQ(started.Num("replay.endTick"), decided.Num("record.ticks"));
    // Full vision by default, the match's two factions offered.
    EXPECT_EQ(started.Num("replay.view"), 0);
    EXPECT_TRUE(started.Bool("fog.revealAll"));
    EXPECT_EQ(started.Num("replay.factions"), (1 << 1) | (1 << 2));
    EXPECT_FALSE(paused.Bool("replay.playing"));
    // Replaying leaves the held record as it was.
    for (const char *field : {"record.ticks", "record.orders", "record.hashes", "record.bytes"})
        EXPECT_EQ(paused.Num(field), decided.Num(field)) << field;
    EXPECT_GE(decided.Num("record.orders"), 3);
}

TEST_F(ReplayPlay, ShowsTheSameWorldAsTheLiveMatchAtTheSameTick) {
    const Json live = State("live20"), seek = State("seek20");
    ASSERT_EQ(live.Num("tick"), 600);
    EXPECT_EQ(seek.Num("tick"), 600);
    EXPECT_EQ(seek.Str("sharedHash"), live.Str("sharedHash"));
    EXPECT_EQ(seek.Str("worldHash"), live.Str("worldHash"));
    EXPECT_EQ(seek.Num("factions.0.chips"), live.Num("factions.0.chips"));
    EXPECT_EQ(seek.Num("factions.1.chips"), live.Num("factions.1.chips"));
}

TEST_F(ReplayPlay, GivesNoOrders) {
    const Json seek = State("seek20"), after = State("no_orders");
    // F2 and a right click on the ground in a paused replay: nothing reaches
    // the world or the record, and the replay still checks out.
    EXPECT_EQ(after.Num("tick"), seek.Num("tick"));
    EXPECT_EQ(after.Str("worldHash"), seek.Str("worldHash"));
    EXPECT_EQ(after.Num("record.orders"), seek.Num("record.orders"));
    EXPECT_FALSE(after.Bool("replay.failed"));
    EXPECT_EQ(after.At("selection.units").items.size(), 0u);
}

TEST_F(ReplayPlay, FactionViewShowsThatFactionsFogAndEconomy) {
    const Json full = State("seek20"), red = State("view2"), blue = State("view1");
    const double tiles = full.Num("mapSizeTiles") * full.Num("mapSizeTiles");
    // Switching the view runs the match again to the same tick.
    EXPECT_EQ(red.Num("tick"), full.Num("tick"));
    EXPECT_EQ(red.Str("worldHash"), full.Str("worldHash"));
    for (const Json *v : {&red, &blue}) {
        EXPECT_FALSE(v->Bool("fog.revealAll"));
        EXPECT_GT(v->Num("fog.visibleTiles"), 0);
        EXPECT_LT(v->Num("fog.visibleTiles"), tiles);
        EXPECT_LT(v->Num("fog.exploredTiles"), tiles);
        EXPECT_GE(v->Num("fog.exploredTiles"), v->Num("fog.visibleTiles"));
    }
    // Each view is its own faction's: the HUD's faction, the top bar's
    // record and the sight differ.
    EXPECT_EQ(red.Num("replay.view"), 2);
    EXPECT_EQ(red.Num("localFaction"), 2);
    EXPECT_EQ(red.Num("replay.economy.faction"), 2);
    EXPECT_EQ(red.Num("replay.economy.chips"), red.Num("factions.1.chips"));
    EXPECT_EQ(red.Num("replay.economy.compute"), red.Num("factions.1.compute"));
    EXPECT_EQ(blue.Num("localFaction"), 1);
    EXPECT_EQ(blue.Num("replay.economy.faction"), 1);
    EXPECT_EQ(blue.Num("replay.economy.chips"), blue.Num("factions.0.chips"));
    EXPECT_NE(red.Num("replay.economy.chips"), blue.Num("replay.economy.chips"));
    EXPECT_NE(red.Num("fog.exploredTiles"), blue.Num("fog.exploredTiles"));
}

TEST_F(ReplayPlay, PlaysAtEightTimesAndSeeksAndSkipsBackAndForth) {
    const Json from = State("fast_from"), to = State("fast_to");
    EXPECT_EQ(to.Num("replay.speed"), 8);
    EXPECT_TRUE(to.Bool("replay.playing"));
    // 50 frames of 1/20 s at 8x: 20 simulated seconds.
    EXPECT_EQ(to.Num("tick") - from.Num("tick"), 600);
    const Json forward = State("seek150"), back = State("seek40");
    EXPECT_EQ(forward.Num("tick"), 4500);
    EXPECT_EQ(back.Num("tick"), 1200);
    EXPECT_EQ(back.Num("replay.tick"), 1200);
    EXPECT_DOUBLE_EQ(back.Num("matchTime"), 40.0);
    EXPECT_FALSE(back.Bool("replay.seeking"));
    // The skips: 30 s forward, then back again, to the same world.
    const Json plus = State("forward30"), minus = State("back30");
    EXPECT_EQ(plus.Num("tick"), 2100);
    EXPECT_EQ(minus.Num("tick"), 1200);
    EXPECT_EQ(minus.Str("worldHash"), back.Str("worldHash"));
    for (const Json *j : {&forward, &back, &plus, &minus}) EXPECT_FALSE(j->Bool("replay.failed"));
}

TEST_F(ReplayPlay, EndsAndPlaysAgainFromTheStart) {
    const Json decided = State("decided"), ended = State("ended"), again = State("again");
    EXPECT_TRUE(ended.Bool("replay.ended"));
    EXPECT_FALSE(ended.Bool("replay.playing"));
    EXPECT_FALSE(ended.Bool("replay.failed"));
    // The replay ends where the match did, on the very same world.
    EXPECT_EQ(ended.Num("tick"), decided.Num("tick"));
    EXPECT_EQ(ended.Str("worldHash"), decided.Str("worldHash"));
    EXPECT_FALSE(again.Bool("replay.ended"));
    EXPECT_TRUE(again.Bool("replay.playing"));
    EXPECT_LT(again.Num("tick"), 30);
}

TEST_F(ReplayPlay, APlantedOrderStopsTheReplayAtTheNextCheck) {
    const Json planted = State("planted"), later = State("planted_later");
    const double at = planted.Num("replay.plantedTick");
    ASSERT_GE(at, 0);
    EXPECT_TRUE(planted.Bool("replay.failed"));
    EXPECT_GE(planted.Num("replay.failedTick"), at);
    EXPECT_LE(planted.Num("replay.failedTick"), at + 30);
    EXPECT_FALSE(planted.Bool("replay.seeking"));
    EXPECT_FALSE(planted.Bool("replay.playing"));
    // A stopped replay stays stopped.
    EXPECT_EQ(later.Num("tick"), planted.Num("tick"));
    EXPECT_TRUE(later.Bool("replay.failed"));
}

TEST_F(ReplayPlay, LeavesToTheTitleWithTheViewPutBack) {
    const Json decided = State("decided"), left = State("left");
    EXPECT_EQ(left.Str("screen"), "title");
    EXPECT_FALSE(left.Bool("replay.active"));
    EXPECT_EQ(left.Bool("fog.revealAll"), decided.Bool("fog.revealAll"));
    EXPECT_EQ(left.Num("localFaction"), 1);
    EXPECT_EQ(left.Num("tick"), 0);
}

}  // namespace
