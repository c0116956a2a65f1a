// Relay-node capture: the meter's timings, the weights by unit type, who
// counts at all, and the settle rules with their hysteresis.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "sim/entity_manager.h"
#include "sim/territory.h"

namespace {

const float FRAME = 1.0f / 60.0f;

// A state reached at time `exact` is first seen at the end of the frame that
// crosses it: no earlier than `exact`, no later than one frame after (with a
// little slack for the meter's float sums).
void ExpectFirstFrameAfter(float seen, float exact) {
    EXPECT_GE(seen, exact - 1e-3f);
    EXPECT_LE(seen, exact + FRAME + 1e-3f);
}

class TerritoryWorld : public ::testing::Test {
protected:
    void SetUp() override {
        EntityManager_Init();
        Territory_Init();
    }
    static RelayNode *Node(int index) { return &Territory_GetNodes(nullptr)[index]; }
    static Vector2 Centre(const RelayNode *n) {
        return {(float)((n->tileX + 1) * TILE_SIZE), (float)((n->tileY + 1) * TILE_SIZE)};
    }
    static void Step(float dt) {
        int count = 0;
        const Unit *units = EntityManager_GetAllUnits(&count);
        Territory_Update(dt, units, count);
    }
};

TEST_F(TerritoryWorld, StartingTable) {
    int count = 0;
    const RelayNode *nodes = Territory_GetNodes(&count);
    ASSERT_EQ(count, 4);
    const RelayNode expected[4] = {
        {1, 14, 16, 1, 100, 216}, {2, 20, 28, 0, 0, 216}, {3, 28, 20, 0, 0, 216}, {4, 34, 32, 2, -100, 216}};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(nodes[i].id, expected[i].id);
        EXPECT_EQ(nodes[i].tileX, expected[i].tileX);
        EXPECT_EQ(nodes[i].tileY, expected[i].tileY);
        EXPECT_EQ(nodes[i].owner, expected[i].owner);
        EXPECT_FLOAT_EQ(nodes[i].capture, expected[i].capture);
        EXPECT_FLOAT_EQ(nodes[i].captureRadius, expected[i].captureRadius);
    }
    // A second Init after play restores it.
    nodes = Territory_GetNodes(nullptr);
    Territory_GetNodes(nullptr)[1].owner = 2;
    Territory_GetNodes(nullptr)[1].capture = -80;
    Territory_Init();
    EXPECT_EQ(nodes[1].owner, 0);
    EXPECT_FLOAT_EQ(nodes[1].capture, 0);
}

// One ordinary red unit contesting blue's node 1 at +100: below 75 after
// 25/12 s (still blue), neutral inside +-20 after 80/12 s, red at -75 after
// 175/12 s. Each moment must come within one frame of the written time.
TEST_F(TerritoryWorld, ContestedNodeTimingsFromFullBlueToRed) {
    RelayNode *node = Node(0);
    Vector2 c = Centre(node);
    ASSERT_NE(EntityManager_SpawnUnit(UNIT_WORM_PROBE, FACTION_RED, c.x + 30, c.y - 40), nullptr);

    float t = 0, belowTake = -1, neutral = -1, red = -1;
    for (int frame = 0; frame < 60 * 20 && red < 0; frame++) {
        Step(FRAME);
        t += FRAME;
        if (belowTake < 0 && node->capture < 75) {
            belowTake = t;
            EXPECT_EQ(node->owner, 1) << "below 75 keeps the holder";
        }
        if (neutral < 0 && node->owner == 0) {
            neutral = t;
            EXPECT_LT(std::fabs(node->capture), 20.0f);
        }
        if (red < 0 && node->owner == 2) red = t;
        if (neutral < 0 && belowTake > 0) {
            EXPECT_EQ(node->owner, 1) << "between 20 and 75 nothing changes";
        }
    }
    ExpectFirstFrameAfter(belowTake, 25.0f / 12.0f);
    ExpectFirstFrameAfter(neutral, 80.0f / 12.0f);
    ExpectFirstFrameAfter(red, 175.0f / 12.0f);

    // Left alone it settles at -100 and stays red.
    for (int frame = 0; frame < 60 * 10; frame++) Step(FRAME);
    EXPECT_FLOAT_EQ(node->capture, -100);
    EXPECT_EQ(node->owner, 2);
}

// One second of presence on neutral node 2 moves the meter by 12 x weight,
// toward the unit's side.
TEST_F(TerritoryWorld, WeightsByType) {
    struct Case {
        int type;
        float weight;
    } cases[] = {
        {UNIT_PING_SCOUT, 0.5f},       {UNIT_WORM_PROBE, 1.0f},         {UNIT_BOTNET_SWARM, 1.0f},
        {UNIT_TROJAN_INJECTOR, 2.0f},  {UNIT_OVERFLOW_DISRUPTOR, 2.0f}, {UNIT_ROOT_ESCALATOR, 2.0f},
        {UNIT_COMPILER, 1.0f},
    };
    for (const Case &c : cases) {
        for (int faction = 1; faction <= 2; faction++) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << " faction " << faction);
            SetUp();
            RelayNode *node = Node(1);
            Vector2 p = Centre(node);
            ASSERT_NE(EntityManager_SpawnUnit(c.type, faction, p.x, p.y), nullptr);
            for (int i = 0; i < 10; i++) Step(0.1f);
            const float sign = faction == 1 ? 1.0f : -1.0f;
            EXPECT_NEAR(node->capture, sign * 12.0f * c.weight, 1e-3f);
            EXPECT_EQ(node->owner, 0);  // 6..24 points: a neutral node stays neutral
            EXPECT_FLOAT_EQ(Node(2)->capture, 0);  // node 3 is far away
        }
    }
}

// Units that do not count: switched off, dead, neutral, just outside the
// circle. A unit exactly on the circle counts.
TEST_F(TerritoryWorld, OnlyLiveOnlinePlayerUnitsInsideCount) {
    RelayNode *node = Node(1);
    Vector2 p = Centre(node);
    Unit *offline = EntityManager_SpawnUnit(UNIT_TROJAN_INJECTOR, 1, p.x, p.y);
    offline->offline = 1;
    Unit *dead = EntityManager_SpawnUnit(UNIT_TROJAN_INJECTOR, 1, p.x, p.y);
    EntityManager_DestroyUnit(dead->id);
    EntityManager_SpawnUnit(UNIT_TROJAN_INJECTOR, 0, p.x, p.y);
    EntityManager_SpawnUnit(UNIT_TROJAN_INJECTOR, 7, p.x, p.y);  // no player faction
    EntityManager_SpawnUnit(UNIT_TROJAN_INJECTOR, 1, p.x + 216.5f, p.y);
    EntityManager_SpawnUnit(UNIT_TROJAN_INJECTOR, 1, p.x, p.y - 216.5f);
    for (int i = 0; i < 10; i++) Step(0.1f);
    EXPECT_FLOAT_EQ(node->capture, 0);

    EntityManager_SpawnUnit(UNIT_WORM_PROBE, 2, p.x - 216.0f, p.y);  // on the circle
    Step(1.0f);
    EXPECT_NEAR(node->capture, -12.0f, 1e-4f);

    // Switched back on, the trojan outweighs the worm.
    offline->offline = 0;
    Step(1.0f);
    EXPECT_NEAR(node->capture, 0.0f, 1e-4f);
}

TEST_F(TerritoryWorld, EqualWeightsHoldTheMeterAndEmptyPoolsMoveNothing) {
    RelayNode *node = Node(2);
    Vector2 p = Centre(node);
    node->capture = 40;
    node->owner = 1;
    EntityManager_SpawnUnit(UNIT_ROOT_ESCALATOR, 2, p.x + 10, p.y);
    EntityManager_SpawnUnit(UNIT_WORM_PROBE, 1, p.x - 10, p.y);
    EntityManager_SpawnUnit(UNIT_BOTNET_SWARM, 1, p.x, p.y + 10);
    for (int i = 0; i < 60; i++) Step(FRAME);
    EXPECT_FLOAT_EQ(node->capture, 40);
    EXPECT_EQ(node->owner, 1);

    int count = 0;
    const Unit *units = EntityManager_GetAllUnits(&count);
    EntityManager_SpawnUnit(UNIT_WORM_PROBE, 1, p.x, p.y);
    Territory_Update(1.0f, units, 0);
    Territory_Update(1.0f, nullptr, count);
    EXPECT_FLOAT_EQ(node->capture, 40);
}

// The settle rules on their own, from a set meter with no units present.
TEST_F(TerritoryWorld, SettleRules) {
    struct Case {
        float capture;
        int ownerBefore;
        float captureAfter;
        int ownerAfter;
    } cases[] = {
        {-150, 0, -100, 2}, {-100.5f, 1, -100, 2}, {-100, 1, -100, 2}, {-75, 1, -75, 2},
        {-74.9f, 1, -74.9f, 1}, {-20, 1, -20, 1}, {-19.9f, 2, -19.9f, 0}, {0, 2, 0, 0},
        {19.9f, 1, 19.9f, 0}, {20, 2, 20, 2}, {50, 0, 50, 0}, {74.9f, 2, 74.9f, 2},
        {75, 0, 75, 1}, {130, 2, 100, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "capture " << c.capture << " owner " << c.ownerBefore);
        RelayNode *node = Node(1);
        node->capture = c.capture;
        node->owner = c.ownerBefore;
        Step(FRAME);  // the pool is empty: only the settle step acts
        EXPECT_FLOAT_EQ(node->capture, c.captureAfter);
        EXPECT_EQ(node->owner, c.ownerAfter);
    }
}

TEST_F(TerritoryWorld, IgnoredNodeAndFarNodeFour) {
    // A node with id 0 is skipped entirely, even by the settle step.
    RelayNode *node = Node(1);
    node->id = 0;
    node->capture = 500;
    node->owner = 0;
    Vector2 p = Centre(node);
    EntityManager_SpawnUnit(UNIT_WORM_PROBE, 1, p.x, p.y);
    Step(1.0f);
    EXPECT_FLOAT_EQ(node->capture, 500);
    EXPECT_EQ(node->owner, 0);

    // Node 4 keeps its place on every map and is contested from inside its
    // radius only: centre (1680, 1584).
    RelayNode *four = Node(3);
    Vector2 c = Centre(four);
    EXPECT_FLOAT_EQ(c.x, 1680);
    EXPECT_FLOAT_EQ(c.y, 1584);
    EntityManager_SpawnUnit(UNIT_TROJAN_INJECTOR, 1, c.x + 100, c.y + 100);
    Step(1.0f);
    EXPECT_FLOAT_EQ(four->capture, -76);
    EXPECT_EQ(four->owner, 2);
}

// Factions 3 and 4 take nodes as 1 and 2 do: a green unit alone turns a
// neutral node green in 75 / 12 s, the meter leaning below zero toward it.
TEST_F(TerritoryWorld, GreenAndYellowCaptureLikeTheOthers) {
    for (int faction : {3, 4}) {
        SCOPED_TRACE(faction);
        SetUp();
        RelayNode *node = Node(1);
        Vector2 p = Centre(node);
        ASSERT_NE(EntityManager_SpawnUnit(UNIT_WORM_PROBE, faction, p.x, p.y), nullptr);
        float t = 0, taken = -1;
        for (int frame = 0; frame < 60 * 10 && taken < 0; frame++) {
            Step(FRAME);
            t += FRAME;
            if (node->owner == faction) taken = t;
        }
        ExpectFirstFrameAfter(taken, 75.0f / 12.0f);
        EXPECT_LT(node->capture, -74.9f);
        EXPECT_EQ(Territory_GetLeaning(1), faction);
        for (int frame = 0; frame < 60 * 5; frame++) Step(FRAME);
        EXPECT_FLOAT_EQ(node->capture, -100);
        EXPECT_EQ(node->owner, faction);
    }
}

// Several sides on one node: the meter moves by the leaning side's weight
// less everyone else's, and once past zero leans to the strongest of the
// others. Each case starts from the meter and owner given, with one second
// of presence.
TEST_F(TerritoryWorld, ContestsBetweenThreeAndFourSides) {
    struct Case {
        const char *what;
        float capture;
        int lean;  // set by a first push when below zero
        int owner;
        std::vector<std::pair<int, int>> units;  // faction, type
        float after;
        int leanAfter, ownerAfter;
    } cases[] = {
        {"green and yellow alike on neutral: green (lower) leans, held at 0", 0, 0, 0,
         {{3, UNIT_WORM_PROBE}, {4, UNIT_WORM_PROBE}}, 0, 0, 0},
        {"yellow heavy beats green worm on neutral", 0, 0, 0,
         {{3, UNIT_WORM_PROBE}, {4, UNIT_TROJAN_INJECTOR}}, -12, 4, 0},
        {"blue's node pushed by red and green together", 100, 1, 1,
         {{2, UNIT_WORM_PROBE}, {3, UNIT_WORM_PROBE}}, 76, 1, 1},
        {"green's node: two green worms hold off a blue heavy", -50, 3, 3,
         {{1, UNIT_TROJAN_INJECTOR}, {3, UNIT_WORM_PROBE}, {3, UNIT_WORM_PROBE}}, -50, 3, 3},
        {"green's node against yellow and red: down by both", -60, 3, 3,
         {{4, UNIT_WORM_PROBE}, {2, UNIT_WORM_PROBE}}, -36, 3, 3},
        {"green's node past zero: the leftover leans to yellow, the stronger", -10, 3, 3,
         {{4, UNIT_WORM_PROBE}, {2, UNIT_PING_SCOUT}}, -8, 4, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        RelayNode *node = Node(1);
        Vector2 p = Centre(node);
        if (c.lean > 1) {
            // Lean the meter to c.lean: a push from zero by a lone unit.
            Unit *u = EntityManager_SpawnUnit(UNIT_WORM_PROBE, c.lean, p.x, p.y);
            Step(0.5f);
            EntityManager_DestroyUnit(u->id);
            ASSERT_EQ(Territory_GetLeaning(1), c.lean);
        }
        node->capture = c.capture;
        node->owner = c.owner;
        for (auto [faction, type] : c.units) ASSERT_NE(EntityManager_SpawnUnit(type, faction, p.x, p.y), nullptr);
        Step(1.0f);
        EXPECT_NEAR(node->capture, c.after, 1e-4f);
        EXPECT_EQ(Territory_GetLeaning(1), c.leanAfter);
        EXPECT_EQ(node->owner, c.ownerAfter);
    }
}

}  // namespace
