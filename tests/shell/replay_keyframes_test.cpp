// The replay's keyframes: a world loaded from one and run on to a tick is,
// byte for byte, the world a run from the start has at that tick; the
// slots thin out as the replay goes on, and a seek never runs more than one
// spacing of ticks.
#include "shell/replay_keyframes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "core/player_order.h"
#include "core/sim_state.h"
#include "platform/platform_sys.h"
#include "shell/game.h"
#include "shell/match_engine.h"
#include "shell/match_setup.h"
#include "shell/world_hash.h"
#include "sim/entity_manager.h"
#include "support/headless_game.h"
#include "ui/main_menu.h"

namespace {

// A busy player: every 20 s its whole army moves to the other of two
// points, and every minute it tops its stocks up and queues units at the HQ.
void Orders(uint32_t tick) {
    const uint32_t next = tick + 1;
    if (next % 600 != 0) return;
    int n = 0, count = 0;
    static int ids[MAX_UNITS];
    const Unit *u = EntityManager_GetAllUnits(&n);
    for (int i = 0; i < n; i++)
        if (u[i].active && u[i].faction == FACTION_BLUE) ids[count++] = u[i].id;
    PlayerOrder o = {};
    o.faction = FACTION_BLUE;
    o.kind = PLAYER_ORDER_FORMATION;
    o.point = (next / 600) % 2 ? Vector2{900.0f, 800.0f} : Vector2{500.0f, 600.0f};
    PlayerOrder_SubmitUnits(&o, ids, count);
    if (next % 1800 != 0) return;
    o = {};
    o.faction = FACTION_BLUE;
    o.kind = PLAYER_ORDER_INJECT;
    PlayerOrder_Submit(&o);
    int nb = 0;
    const Building *b = EntityManager_GetAllBuildings(&nb);
    for (int i = 0; i < nb; i++) {
        if (!b[i].active || b[i].faction != FACTION_BLUE || b[i].type != BUILDING_SUPERCOMPUTE_HQ) continue;
        o.kind = PLAYER_ORDER_PRODUCE;
        o.targetId = b[i].id;
        o.value = UNIT_WORM_PROBE;
        PlayerOrder_Submit(&o);
    }
}

std::vector<uint8_t> Snapshot() {
    std::vector<uint8_t> bytes(SimState_Bytes());
    SimState_Save(bytes.data());
    return bytes;
}

class ReplayKeyframesTest : public HeadlessMatch {};

TEST_F(ReplayKeyframesTest, ALoadedKeyframeRunsOnToTheSameWorldAsARunFromTheStart) {
    ASSERT_GT(ReplayKeyframes_SnapshotBytes(), 0u) << "a snapshot fits a slot";
    ASSERT_EQ(ReplayKeyframes_SnapshotBytes(), SimState_Bytes());

    // The live match: eleven minutes of the tutorial, whose opponent waits
    // (its steps, the drone and their state are part of the world too).
    GameRand_Reset();
    MatchSetup_Reset(true);
    MatchEngine_SetTickObserver(Orders);
    MatchEngine_RunTicks(11 * 60 * 30);
    MatchEngine_SetTickObserver(nullptr);
    const MatchRecord *record = MatchEngine_GetRecord();
    int winner = 0;
    uint32_t decidedAt = 0;
    ASSERT_FALSE(MatchEngine_IsDecided(&winner, &decidedAt, nullptr)) << decidedAt << " " << winner;
    ASSERT_GE(record->orderCount, 40);
    const uint32_t end = record->ticks;

    // One replay from the start, taking keyframes as it goes, with the
    // whole world kept at the ticks a seek will go to.
    const uint32_t targets[] = {0, 1799, 1800, 1801, 7 * 1800 + 17, 14399, 17990, end - 1};
    std::map<uint32_t, std::vector<uint8_t>> straight;
    ASSERT_TRUE(MatchEngine_ArmReplay());
    MatchSetup_Rebuild(&record->setup);
    ReplayKeyframes_Clear();
    ReplayKeyframes_Offer();
    for (uint32_t t : targets) {
        ASSERT_EQ(ReplayKeyframes_Run(t), -1);
        ASSERT_EQ(MatchEngine_GetTick(), t);
        straight[t] = Snapshot();
    }
    ASSERT_EQ(ReplayKeyframes_Run(end), -1);
    const uint64_t endHash = Game_WorldHash();

    // The slots thinned out: at most eight, a keyframe at tick 0, the rest
    // two minutes apart after eleven minutes.
    EXPECT_LE(ReplayKeyframes_Count(), REPLAY_KEYFRAME_SLOTS);
    EXPECT_EQ(ReplayKeyframes_Find(0), 0);
    EXPECT_EQ(ReplayKeyframes_Find(end), 10 * 1800);
    EXPECT_EQ(ReplayKeyframes_Find(9 * 1800), 8 * 1800);
    EXPECT_EQ(ReplayKeyframes_NextDue(10 * 1800), 12 * 1800u);

    // Seeks back and forth in an order no straight run takes: each lands on
    // the very world of the straight run, byte for byte.
    const uint32_t order[] = {17990, 1801, end - 1, 0, 14399, 1799, 7 * 1800 + 17, 1800};
    for (uint32_t t : order) {
        SCOPED_TRACE(t);
        ASSERT_TRUE(ReplayKeyframes_Restore(t));
        EXPECT_LE(t - MatchEngine_GetTick(), 2u * 1800u) << "at most one spacing of ticks to run";
        ASSERT_EQ(ReplayKeyframes_Run(t), -1);
        ASSERT_EQ(MatchEngine_GetTick(), t);
        const std::vector<uint8_t> now = Snapshot();
        EXPECT_EQ(memcmp(now.data(), straight[t].data(), now.size()), 0);
    }
    // And on to the end, every second's hash checked, to the same world.
    EXPECT_EQ(ReplayKeyframes_Run(end), -1);
    EXPECT_EQ(Game_WorldHash(), endHash);

    // Outside a replay nothing runs and nothing is restored over a match.
    MatchSetup_Reset(false);
    EXPECT_EQ(ReplayKeyframes_Run(100), -1);
    EXPECT_FALSE(ReplayKeyframes_Restore(end));
    EXPECT_EQ(MatchEngine_GetTick(), 0u);
}

}  // namespace
