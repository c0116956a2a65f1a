// Victory by headquarters as a function of the building pool alone: who
// stands, when the match is decided, and who won, for two to four sides.
#include <gtest/gtest.h>

#include <vector>

#include "sim/victory.h"

namespace {

// One pool entry as the test describes it: owning faction, whether it still stands, and building
// type.
struct Hq {
    int faction;
    bool active;
    int type;
};

// Builds a zeroed Building per entry with only faction, active and type filled in, the three
// fields this test varies.
std::vector<Building> Pool(const std::vector<Hq> &hqs) {
    std::vector<Building> pool(hqs.size());
    for (size_t i = 0; i < hqs.size(); i++) {
        pool[i] = {};
        pool[i].faction = hqs[i].faction;
        pool[i].active = hqs[i].active ? 1 : 0;
        pool[i].type = hqs[i].type;
    }
    return pool;
}

const int HQ = BUILDING_SUPERCOMPUTE_HQ;

}  // namespace

// The standing mask sets bit f for faction f, so 0x6 is factions 1 and 2, 0x14 is 2 and 4, and
// 0x12 is 1 and 4. A match is decided once at most one side stands, and the winner is that side or
// 0.
TEST(Victory, WhoStandsAndWhoWins) {
    struct Case {
        const char *what;
        std::vector<Hq> pool;
        unsigned standing;
        bool decided;
        int winner;
    } cases[] = {
        {"two sides, both stand", {{1, true, HQ}, {2, true, HQ}}, 0x6, false, 0},
        {"two sides, red's HQ gone", {{1, true, HQ}, {2, false, HQ}}, 0x2, true, 1},
        {"two sides, blue's gone: red wins", {{1, false, HQ}, {2, true, HQ}}, 0x4, true, 2},
        {"both fell in one frame: decided, nobody wins", {{1, false, HQ}, {2, false, HQ}}, 0x0, true, 0},
        {"four sides, two left", {{1, false, HQ}, {2, true, HQ}, {3, false, HQ}, {4, true, HQ}}, 0x14, false, 0},
        {"four sides, green last", {{1, false, HQ}, {2, false, HQ}, {3, true, HQ}, {4, false, HQ}}, 0x8, true, 3},
        {"a second HQ keeps a side alive", {{4, false, HQ}, {4, true, HQ}, {1, true, HQ}}, 0x12, false, 0},
        {"two seats of one faction are one side", {{3, true, HQ}, {3, true, HQ}}, 0x8, true, 3},
        {"other buildings never count", {{1, true, HQ}, {2, true, BUILDING_FUSION_PLANT}}, 0x2, true, 1},
        {"neutral and unknown factions never count", {{0, true, HQ}, {7, true, HQ}, {2, true, HQ}}, 0x4, true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Building> pool = Pool(c.pool);
        const MatchOutcome o = Victory_Evaluate(pool.data(), (int)pool.size());
        EXPECT_EQ(o.standing, c.standing);
        EXPECT_EQ(o.decided != 0, c.decided);
        EXPECT_EQ(o.winner, c.winner);
        // Victory_IsStanding must agree with bit f of the expected mask for each player faction 1
        // to 4.
        for (int f = 1; f <= 4; f++) EXPECT_EQ(Victory_IsStanding(&o, f), ((c.standing >> f) & 1u) != 0) << f;
    }
}

TEST(Victory, EmptyOrBadInput) {
    // A null pool with a positive count reads as nobody standing, which is decided with no winner.
    const MatchOutcome none = Victory_Evaluate(nullptr, 5);
    EXPECT_EQ(none.standing, 0u);
    EXPECT_TRUE(none.decided);
    EXPECT_EQ(none.winner, 0);
    Building one = {};
    one.active = 1;
    one.faction = 2;
    one.type = HQ;
    // Zero and negative counts give an empty mask even when the pointer holds a standing HQ.
    EXPECT_EQ(Victory_Evaluate(&one, 0).standing, 0u);
    EXPECT_EQ(Victory_Evaluate(&one, -3).standing, 0u);
    EXPECT_FALSE(Victory_IsStanding(nullptr, 2));
    // Factions 0 and 5 lie outside 1 to 4 and get no bit; faction 4 gets 1 << 4 = 0x10.
    EXPECT_EQ(Victory_FactionBit(0), 0u);
    EXPECT_EQ(Victory_FactionBit(5), 0u);
    EXPECT_EQ(Victory_FactionBit(4), 0x10u);
}
