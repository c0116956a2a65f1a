// The headquarters upgrade in the simulation: the order's checks in their
// order with nothing changed on a refusal, the single charge, the clock on
// simulated time beside the production queue, the completion report, and
// an HQ that falls mid-upgrade.
#include <gtest/gtest.h>

#include <vector>

#include "core/config.h"
#include "platform/platform_sys.h"
#include "sim/combat.h"
#include "sim/economy.h"
#include "sim/entity_manager.h"
#include "sim/hq_upgrade.h"
#include "sim/pathfinder.h"

namespace {

struct Done {
    int id, faction, level;
};
std::vector<Done> s_done;
void Record(int id, int faction, int level) { s_done.push_back({id, faction, level}); }

class HqUpgrade : public ::testing::Test {
protected:
    void SetUp() override {
        Config_SetMapSizeTiles(48);
        Pathfinder_Clear();
        EntityManager_Init();
        Combat_Init();
        GameRand_Reset();
        s_done.clear();
        HqUpgrade_SetCompletedCallback(Record);
        econ = Rich();
    }
    void TearDown() override { HqUpgrade_SetCompletedCallback(nullptr); }

    static Economy Rich() {
        Economy e = {};
        e.chips = e.chipCap = 2000.0f;
        e.compute = e.computeCap = 2000.0f;
        return e;
    }
    static void Run(float seconds, float dt = 0.05f) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) EntityManager_Update(dt);
    }

    Economy econ = {};
};

TEST(HqUpgradeSteps, TheTwoStepsAndNoOthers) {
    const HqUpgradeStep *two = HqUpgrade_GetStep(2), *three = HqUpgrade_GetStep(3);
    ASSERT_NE(two, nullptr);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(two->costChips, 380.0f);
    EXPECT_EQ(two->costCompute, 180.0f);
    EXPECT_EQ(two->duration, 30.0f);
    EXPECT_EQ(three->costChips, 750.0f);
    EXPECT_EQ(three->costCompute, 240.0f);
    EXPECT_EQ(three->duration, 45.0f);
    for (int level : {-1, 0, 1, 4, 99}) EXPECT_EQ(HqUpgrade_GetStep(level), nullptr) << level;
}

// Each row breaks the checks from one on, so the first broken check is the
// one that answers; a refusal leaves the HQ and the stocks as they were.
TEST_F(HqUpgrade, RefusalsComeInTheirOrderAndChangeNothing) {
    struct Case {
        const char *name;
        bool foreign, site, busy, maxLevel, poor, dead, notHq;
        int expected;
    };
    const Case cases[] = {
        {"ready", false, false, false, false, false, false, false, HQ_UPGRADE_STARTED},
        {"foreign before all", true, true, true, true, true, false, false, HQ_UPGRADE_NOT_READY},
        {"site before busy", false, true, true, true, true, false, false, HQ_UPGRADE_NOT_READY},
        {"fallen", false, false, true, false, true, true, false, HQ_UPGRADE_NOT_READY},
        {"not an HQ", false, false, false, false, false, false, true, HQ_UPGRADE_NOT_READY},
        {"busy before max", false, false, true, true, true, false, false, HQ_UPGRADE_BUSY},
        {"max before price", false, false, false, true, true, false, false, HQ_UPGRADE_MAX_LEVEL},
        {"price last", false, false, false, false, true, false, false, HQ_UPGRADE_CANNOT_AFFORD},
    };
    for (const Case &c : cases) {
        SetUp();
        Building *b = EntityManager_SpawnBuilding(c.notHq ? BUILDING_FUSION_PLANT : BUILDING_SUPERCOMPUTE_HQ,
                                                  c.foreign ? FACTION_RED : FACTION_BLUE, 8, 8, !c.site);
        ASSERT_NE(b, nullptr);
        if (c.site) b->underConstruction = 1;  // an HQ spawns finished; a relayed site may not be
        if (c.busy) {
            b->upgrading = 1;
            b->upgradeDuration = 30.0f;
            b->upgradeElapsed = 3.0f;
        }
        if (c.maxLevel) b->hqLevel = 3;
        if (c.poor) econ.chips = 379.0f;
        if (c.dead) b->hp = 0.0f;
        const Building before = *b;
        const Economy stocks = econ;
        EXPECT_EQ(HqUpgrade_Apply(b, FACTION_BLUE, &econ), c.expected) << c.name;
        if (c.expected == HQ_UPGRADE_STARTED) continue;
        EXPECT_EQ(b->upgrading, before.upgrading) << c.name;
        EXPECT_EQ(b->upgradeElapsed, before.upgradeElapsed) << c.name;
        EXPECT_EQ(b->hqLevel, before.hqLevel) << c.name;
        EXPECT_EQ(econ.chips, stocks.chips) << c.name;
        EXPECT_EQ(econ.compute, stocks.compute) << c.name;
    }
    EXPECT_EQ(HqUpgrade_Apply(nullptr, FACTION_BLUE, &econ), HQ_UPGRADE_NOT_READY);
    SetUp();
    Building *b = EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, FACTION_BLUE, 8, 8, true);
    EXPECT_EQ(HqUpgrade_Apply(b, FACTION_BLUE, nullptr), HQ_UPGRADE_CANNOT_AFFORD);
    EXPECT_EQ(b->upgrading, 0);
}

// Compute short by one is refused as well as chips short by one; exactly
// the price is enough.
TEST_F(HqUpgrade, ThePriceCoversBothStocks) {
    Building *b = EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, FACTION_BLUE, 8, 8, true);
    econ.chips = 380.0f;
    econ.compute = 179.0f;
    EXPECT_EQ(HqUpgrade_Apply(b, FACTION_BLUE, &econ), HQ_UPGRADE_CANNOT_AFFORD);
    econ.compute = 180.0f;
    EXPECT_EQ(HqUpgrade_Apply(b, FACTION_BLUE, &econ), HQ_UPGRADE_STARTED);
    EXPECT_EQ(econ.chips, 0.0f);
    EXPECT_EQ(econ.compute, 0.0f);
}

// One charge per step: repeated orders while it runs are refused unpaid,
// and the second step costs its own price once.
TEST_F(HqUpgrade, EachStepIsChargedOnce) {
    Building *b = EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, FACTION_BLUE, 8, 8, true);
    ASSERT_EQ(HqUpgrade_Apply(b, FACTION_BLUE, &econ), HQ_UPGRADE_STARTED);
    EXPECT_EQ(econ.chips, 2000.0f - 380.0f);
    EXPECT_EQ(econ.compute, 2000.0f - 180.0f);
    for (int i = 0; i < 5; i++) {
        Run(2.0f);
        EXPECT_EQ(HqUpgrade_Apply(b, FACTION_BLUE, &econ), HQ_UPGRADE_BUSY);
    }
    EXPECT_EQ(econ.chips, 2000.0f - 380.0f);
    Run(25.0f);
    ASSERT_EQ(b->hqLevel, 2);
    ASSERT_EQ(HqUpgrade_Apply(b, FACTION_BLUE, &econ), HQ_UPGRADE_STARTED);
    EXPECT_EQ(econ.chips, 2000.0f - 380.0f - 750.0f);
    EXPECT_EQ(econ.compute, 2000.0f - 180.0f - 240.0f);
    Run(45.0f);
    EXPECT_EQ(b->hqLevel, 3);
    EXPECT_EQ(HqUpgrade_Apply(b, FACTION_BLUE, &econ), HQ_UPGRADE_MAX_LEVEL);
    EXPECT_EQ(econ.chips, 2000.0f - 380.0f - 750.0f);
}

// The clock is the dt the update is given: 29.9 s of it is not enough, 30 s
// is; the end is reported once with the HQ's id, faction and new level. The
// HQ's production queue runs beside it.
TEST_F(HqUpgrade, RunsOnSimulatedTimeBesideTheQueue) {
    Building *b = EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, FACTION_BLUE, 8, 8, true);
    ASSERT_EQ(HqUpgrade_Apply(b, FACTION_BLUE, &econ), HQ_UPGRADE_STARTED);
    ASSERT_TRUE(EntityManager_QueueUnit(b, UNIT_PING_SCOUT));
    EntityManager_Update(0.0f);
    EXPECT_EQ(b->upgradeElapsed, 0.0f);
    Run(15.0f, 0.25f);
    EXPECT_NEAR(HqUpgrade_GetProgress(b), 0.5f, 1e-4f);
    // Production did not stop: the scout is out.
    EXPECT_EQ(b->queueCount, 0);
    int units = 0, scouts = 0;
    const Unit *pool = EntityManager_GetAllUnits(&units);
    for (int i = 0; i < units; i++) scouts += pool[i].active && pool[i].type == UNIT_PING_SCOUT ? 1 : 0;
    EXPECT_EQ(scouts, 1);
    Run(14.75f, 0.25f);
    EXPECT_EQ(b->hqLevel, 1);
    EXPECT_TRUE(s_done.empty());
    EntityManager_Update(0.25f);
    EXPECT_EQ(b->hqLevel, 2);
    EXPECT_EQ(b->upgrading, 0);
    EXPECT_EQ(HqUpgrade_GetProgress(b), 0.0f);
    ASSERT_EQ(s_done.size(), 1u);
    EXPECT_EQ(s_done[0].id, b->id);
    EXPECT_EQ(s_done[0].faction, FACTION_BLUE);
    EXPECT_EQ(s_done[0].level, 2);
    Run(10.0f);
    EXPECT_EQ(s_done.size(), 1u);
    EXPECT_EQ(b->hqLevel, 2);
}

// Shot down mid-upgrade: the upgrade ends with the HQ, nothing comes back,
// nothing completes later, and the HQ that next takes the slot starts plain.
TEST_F(HqUpgrade, AFallenHqTakesItsUpgradeWithIt) {
    Building *b = EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, FACTION_BLUE, 8, 8, true);
    ASSERT_EQ(HqUpgrade_Apply(b, FACTION_BLUE, &econ), HQ_UPGRADE_STARTED);
    const int id = b->id;
    const Economy paid = econ;
    Run(10.0f);
    // A heavy unit of the other side finishes it off.
    b->hp = 30.0f;
    Unit *u = EntityManager_SpawnUnit(UNIT_TROJAN_INJECTOR, FACTION_RED, 9.5f * TILE_SIZE, 13.0f * TILE_SIZE);
    ASSERT_NE(u, nullptr);
    EntityManager_UnitAttackTarget(u, -1, id);
    int units = 0, buildings = 0;
    Unit *up = EntityManager_GetAllUnits(&units);
    Building *bp = EntityManager_GetAllBuildings(&buildings);
    for (int i = 0; i < 600 && EntityManager_GetBuilding(id); i++) {
        EntityManager_Update(0.05f);
        Combat_Update(0.05f, up, units, bp, buildings);
    }
    ASSERT_EQ(EntityManager_GetBuilding(id), nullptr);
    Run(40.0f);
    EXPECT_TRUE(s_done.empty());
    EXPECT_EQ(econ.chips, paid.chips);
    EXPECT_EQ(econ.compute, paid.compute);
    Building *next = EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, FACTION_BLUE, 8, 8, true);
    ASSERT_EQ(next, b);  // the same slot
    EXPECT_EQ(next->upgrading, 0);
    EXPECT_EQ(next->hqLevel, 1);
}

// A record brought to 0 hp that is still in the pool ends its upgrade at the
// next update, before any time is added.
TEST_F(HqUpgrade, ZeroHitPointsEndTheUpgrade) {
    Building *b = EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, FACTION_BLUE, 8, 8, true);
    ASSERT_EQ(HqUpgrade_Apply(b, FACTION_BLUE, &econ), HQ_UPGRADE_STARTED);
    b->upgradeElapsed = 29.99f;
    b->hp = 0.0f;
    EntityManager_Update(1.0f);
    EXPECT_EQ(b->upgrading, 0);
    EXPECT_EQ(b->hqLevel, 1);
    EXPECT_TRUE(s_done.empty());
}

}  // namespace
