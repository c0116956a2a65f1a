// The economy as a table of small worlds built with the entity manager:
// incomes and caps, the power grid's brown-out and restoration, the
// hardcore opponent, and the stock operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "sim/economy.h"
#include "sim/entity_manager.h"
#include "sim/territory.h"

namespace {

// A fresh match with no relay node held by anyone, so income comes only
// from what a test builds.
class EconomyWorld : public ::testing::Test {
protected:
    void SetUp() override {
        Economy_SetDifficulty(0);
        EntityManager_Init();
        Territory_Init();
        SetNodeOwners(0, 0, 0, 0);
        nextTile = 2;
    }
    void TearDown() override { Economy_SetDifficulty(0); }

    static void SetNodeOwners(int a, int b, int c, int d) {
        RelayNode *nodes = Territory_GetNodes(nullptr);
        nodes[0].owner = a;
        nodes[1].owner = b;
        nodes[2].owner = c;
        nodes[3].owner = d;
    }

    // Buildings go side by side along one row so footprints never overlap.
    Building *Build(int type, int faction = 1, bool complete = true) {
        Building *b = EntityManager_SpawnBuilding(type, faction, nextTile, 2, complete);
        EXPECT_NE(b, nullptr);
        nextTile += 4;
        return b;
    }
    Unit *Spawn(int type, int faction = 1) {
        Unit *u = EntityManager_SpawnUnit(type, faction, 500.0f, 500.0f);
        EXPECT_NE(u, nullptr);
        return u;
    }

    void Step(Economy *econ, float dt, int faction) {
        int nb = 0, nu = 0;
        Building *b = EntityManager_GetAllBuildings(&nb);
        Unit *u = EntityManager_GetAllUnits(&nu);
        Economy_Update(econ, dt, b, nb, u, nu, faction);
    }

    int nextTile = 2;
};

// ---------------------------------------------------------------- incomes and caps

struct IncomeCase {
    const char *name;
    int type;         // building type, -1 for none
    bool complete;
    bool offline;     // flag set before the update
    float production, chipRate, computeRate;
    float powerCap, chipCap, computeCap;
    float demand;
    int offlineCount;
};

TEST_F(EconomyWorld, IncomeAndCapsByBuilding) {
    const IncomeCase cases[] = {
        {"nothing", -1, true, false, 0, 0, 0, 300, 400, 250, 0, 0},
        {"hq", BUILDING_SUPERCOMPUTE_HQ, true, false, 15, 0, 6, 300, 400, 250, 0, 0},
        {"hq flagged offline still yields", BUILDING_SUPERCOMPUTE_HQ, true, true, 15, 0, 6, 300, 400, 250, 0, 0},
        {"fusion plant", BUILDING_FUSION_PLANT, true, false, 60, 0, 0, 300, 400, 250, 0, 0},
        {"offline fusion plant", BUILDING_FUSION_PLANT, true, true, 0, 0, 0, 300, 400, 250, 0, 0},
        {"foundry", BUILDING_WAFER_FOUNDRY, true, false, 0, 20, 0, 300, 900, 250, 20, 0},
        {"offline foundry keeps its cap", BUILDING_WAFER_FOUNDRY, true, true, 0, 0, 0, 300, 900, 250, 0, 1},
        {"foundry under construction", BUILDING_WAFER_FOUNDRY, false, false, 0, 0, 0, 300, 400, 250, 0, 0},
        {"relay", BUILDING_QUANTUM_RELAY, true, false, 0, 0, 15, 300, 400, 600, 25, 0},
        {"offline relay keeps its cap", BUILDING_QUANTUM_RELAY, true, true, 0, 0, 0, 300, 400, 600, 0, 1},
        {"relay under construction", BUILDING_QUANTUM_RELAY, false, false, 0, 0, 0, 300, 400, 250, 0, 0},
        {"battery", BUILDING_BATTERY_NEXUS, true, false, 0, 0, 0, 1100, 400, 250, 5, 0},
        {"offline battery keeps its cap", BUILDING_BATTERY_NEXUS, true, true, 0, 0, 0, 1100, 400, 250, 0, 1},
        {"battery under construction", BUILDING_BATTERY_NEXUS, false, false, 0, 0, 0, 300, 400, 250, 0, 0},
        {"turret under construction draws nothing", BUILDING_LASER_TURRET, false, false, 0, 0, 0, 300, 400, 250, 0, 0},
    };
    for (const IncomeCase &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.type >= 0) {
            Building *b = Build(c.type, 1, c.complete);
            b->offline = c.offline;
        }
        Build(BUILDING_FUSION_PLANT, 2);  // another faction's plant counts for nothing
        Economy econ;
        Economy_Init(&econ, 1);
        Step(&econ, 0.01f, 1);
        EXPECT_FLOAT_EQ(econ.powerProduction, c.production);
        EXPECT_FLOAT_EQ(econ.chipRate, c.chipRate);
        EXPECT_FLOAT_EQ(econ.computeRate, c.computeRate);
        EXPECT_FLOAT_EQ(econ.powerCap, c.powerCap);
        EXPECT_FLOAT_EQ(econ.chipCap, c.chipCap);
        EXPECT_FLOAT_EQ(econ.computeCap, c.computeCap);
        EXPECT_FLOAT_EQ(econ.powerDemand, c.demand);
        EXPECT_FLOAT_EQ(econ.powerNet, c.production - c.demand);
        EXPECT_EQ(econ.offlineCount, c.offlineCount);
    }
}

// The yields the HUD quotes are what the update really adds: one running
// building of each type, one held node, at both difficulties.
TEST_F(EconomyWorld, PublishedYieldsAreWhatTheUpdateAdds) {
    for (int level : {0, 1}) {
        for (int type = -1; type < BUILDING_TYPE_COUNT; type++) {
            SCOPED_TRACE(testing::Message() << "level " << level << " type " << type);
            SetUp();
            Economy_SetDifficulty(level);
            const int faction = FACTION_RED;  // the hardcore faction at level 1
            const float k = Economy_IncomeFactor(faction);
            EXPECT_FLOAT_EQ(k, level ? 1.5f : 1.0f);
            EconomyYield y = Economy_NodeYield();  // type -1: a held node alone
            if (type >= 0) {
                Build(type, faction);
                y = Economy_BuildingYield(type);
            } else {
                SetNodeOwners(faction, 0, 0, 0);
            }
            const EconomyYield base = Economy_BaseCaps();
            Economy econ;
            Economy_Init(&econ, faction);
            Step(&econ, 0.01f, faction);
            EXPECT_FLOAT_EQ(econ.chipRate, k * y.chipRate);
            EXPECT_FLOAT_EQ(econ.computeRate, k * y.computeRate);
            EXPECT_FLOAT_EQ(econ.powerProduction, k * y.powerRate);
            if (level == 0) {  // the hardcore floors hide the caps
                EXPECT_FLOAT_EQ(econ.chipCap, base.chipCap + y.chipCap);
                EXPECT_FLOAT_EQ(econ.computeCap, base.computeCap + y.computeCap);
                EXPECT_FLOAT_EQ(econ.powerCap, base.powerCap + y.powerCap);
            }
        }
    }
    EXPECT_FLOAT_EQ(Economy_BuildingYield(BUILDING_TYPE_COUNT).computeRate, 0.0f);
}

TEST_F(EconomyWorld, StocksGrowByRateTimesDtAndUnitsDrawUpkeep) {
    Build(BUILDING_SUPERCOMPUTE_HQ);
    Build(BUILDING_WAFER_FOUNDRY);
    Build(BUILDING_FUSION_PLANT);
    Spawn(UNIT_TROJAN_INJECTOR);        // 5 E/s
    Spawn(UNIT_COMPILER);               // no upkeep
    Spawn(UNIT_WORM_PROBE, 2);          // the other faction's
    Economy econ;
    Economy_Init(&econ, 1);
    econ.chips = 100;
    econ.compute = 50;
    econ.power = 100;
    Step(&econ, 0.5f, 1);
    EXPECT_FLOAT_EQ(econ.chips, 100 + 20 * 0.5f);
    EXPECT_FLOAT_EQ(econ.compute, 50 + 6 * 0.5f);
    EXPECT_FLOAT_EQ(econ.powerDemand, 20 + 5);
    EXPECT_FLOAT_EQ(econ.powerNet, 75 - 25);
    EXPECT_FLOAT_EQ(econ.power, 100 + 50 * 0.5f);
}

TEST_F(EconomyWorld, HeldNodesPayOnce) {
    SetNodeOwners(1, 1, 2, 0);
    Economy mine, theirs;
    Economy_Init(&mine, 1);
    Economy_Init(&theirs, 2);
    mine.chips = theirs.chips = 0;
    Step(&mine, 1.0f, 1);
    Step(&theirs, 1.0f, 2);
    EXPECT_FLOAT_EQ(mine.chipRate, 8);
    EXPECT_FLOAT_EQ(mine.computeRate, 12);
    EXPECT_FLOAT_EQ(mine.powerProduction, 20);
    EXPECT_FLOAT_EQ(mine.chips, 8);
    EXPECT_FLOAT_EQ(theirs.chipRate, 4);
    EXPECT_FLOAT_EQ(theirs.computeRate, 6);
    EXPECT_FLOAT_EQ(theirs.powerProduction, 10);
    EXPECT_FLOAT_EQ(theirs.chips, 4);
}

// ---------------------------------------------------------------- brown-out

// Production 75 (HQ + plant) against a demand of 107 (worm 2, foundry 20,
// turret 15, heavy factory 45, robotics 25) with an empty store: the grid
// must shed worm, foundry and turret (the oldest) and stop there, even
// though the heavy factory alone would close the gap. The robotics factory
// is the newest but sits in a lower pool slot than the others, so slot
// order must not decide.
TEST_F(EconomyWorld, BrownOutShedsOldestConsumersAndNoMore) {
    Build(BUILDING_SUPERCOMPUTE_HQ);
    Build(BUILDING_FUSION_PLANT);
    Building *placeholder = Build(BUILDING_LASER_TURRET);
    Unit *worm = Spawn(UNIT_WORM_PROBE);
    Building *foundry = Build(BUILDING_WAFER_FOUNDRY);
    Building *turret = Build(BUILDING_LASER_TURRET);
    Building *heavy = Build(BUILDING_HEAVY_WAR_FACTORY);
    EntityManager_DestroyBuilding(placeholder->id);
    Building *robotics = Build(BUILDING_ROBOTICS_FACTORY);
    ASSERT_EQ(robotics, placeholder);  // reused the low slot, newest sequence
    Unit *enemy = Spawn(UNIT_ROOT_ESCALATOR, 2);

    Economy econ;
    Economy_Init(&econ, 1);
    econ.power = 0;
    Step(&econ, 0.1f, 1);

    EXPECT_TRUE(worm->offline);
    EXPECT_TRUE(foundry->offline);
    EXPECT_TRUE(turret->offline);
    EXPECT_FALSE(heavy->offline);
    EXPECT_FALSE(robotics->offline);
    EXPECT_FALSE(enemy->offline);
    EXPECT_EQ(econ.offlineCount, 3);
    EXPECT_FLOAT_EQ(econ.powerDemand, 70);
    EXPECT_FLOAT_EQ(econ.powerNet, 5);
    EXPECT_FLOAT_EQ(econ.power, 0);

    // The next frame the foundry no longer yields; the grid is balanced, the
    // store (5 E/s × 1 s) stays under the reserve, so nobody comes back.
    econ.chips = 0;
    Step(&econ, 1.0f, 1);
    EXPECT_FLOAT_EQ(econ.chipRate, 0);
    EXPECT_FLOAT_EQ(econ.power, 5);
    EXPECT_EQ(econ.offlineCount, 3);
    EXPECT_TRUE(worm->offline);
}

TEST_F(EconomyWorld, AlreadyOfflineConsumersArePassedOverByTheBrownOut) {
    Build(BUILDING_SUPERCOMPUTE_HQ);                 // 15 E/s
    Building *old = Build(BUILDING_LASER_TURRET);    // 15, already off
    Building *mid = Build(BUILDING_WAFER_FOUNDRY);   // 20
    Building *young = Build(BUILDING_BATTERY_NEXUS);  // 5
    old->offline = 1;
    Economy econ;
    Economy_Init(&econ, 1);
    econ.power = 0;
    Step(&econ, 0.1f, 1);
    EXPECT_TRUE(old->offline);
    EXPECT_TRUE(mid->offline);
    EXPECT_FALSE(young->offline);
    EXPECT_EQ(econ.offlineCount, 2);
    EXPECT_FLOAT_EQ(econ.powerDemand, 5);
}

TEST_F(EconomyWorld, NoSwitchingWhileTheStoreLastsOrTheGridBalances) {
    struct Case {
        const char *name;
        float power;
        int extraTurrets;  // each 15 E/s against the HQ's 15
    } cases[] = {
        {"deficit but store left", 50, 2},
        {"balanced with an empty store", 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Build(BUILDING_SUPERCOMPUTE_HQ);
        for (int i = 0; i < c.extraTurrets; i++) Build(BUILDING_LASER_TURRET);
        Economy econ;
        Economy_Init(&econ, 1);
        econ.power = c.power;
        Step(&econ, 0.1f, 1);
        EXPECT_EQ(econ.offlineCount, 0);
        EXPECT_FLOAT_EQ(econ.power, std::max(0.0f, c.power + (15.0f - 15.0f * c.extraTurrets) * 0.1f));
    }
}

// ---------------------------------------------------------------- restoration

// Production 75 with three switched-off consumers, oldest first: heavy
// factory 45, a second heavy factory 45, turret 15. With enough in store the
// first comes back, the second does not fit (90 > 75) and stays off, and the
// smaller turret behind it still comes back (60 <= 75).
TEST_F(EconomyWorld, RestorationNeedsReserveAndFitsOldestFirst) {
    struct Case {
        const char *name;
        float power;
        bool restored;
    } cases[] = {
        {"exactly the reserve", 15.0f, false},
        {"just under", 14.9f, false},
        {"above the reserve", 15.5f, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Build(BUILDING_SUPERCOMPUTE_HQ);
        Build(BUILDING_FUSION_PLANT);
        Building *a = Build(BUILDING_HEAVY_WAR_FACTORY);
        Building *b = Build(BUILDING_HEAVY_WAR_FACTORY);
        Building *t = Build(BUILDING_LASER_TURRET);
        a->offline = b->offline = t->offline = 1;
        Economy econ;
        Economy_Init(&econ, 1);
        econ.power = c.power;
        Step(&econ, 0.0f, 1);
        EXPECT_EQ(!a->offline, c.restored);
        EXPECT_TRUE(b->offline);
        EXPECT_EQ(!t->offline, c.restored);
        EXPECT_EQ(econ.offlineCount, c.restored ? 1 : 3);
        EXPECT_FLOAT_EQ(econ.powerDemand, c.restored ? 60.0f : 0.0f);
        EXPECT_FLOAT_EQ(econ.powerNet, c.restored ? 15.0f : 75.0f);
    }
}

// Restoration walks the consumers by creation sequence, units and buildings
// alike, not in the order the list was built (buildings first): production
// 75 against an old escalator (8), then a heavy factory (45), then a
// robotics factory (25). Oldest first, the escalator and the heavy factory
// come back and the robotics factory no longer fits (78 > 75). The sequence
// compares as unsigned, so a sequence number with the top bit set is the
// newest of all and waits behind the two factories.
TEST_F(EconomyWorld, RestorationFollowsCreationOrderAcrossUnitsAndBuildings) {
    struct Case {
        const char *name;
        bool topBitSequence;
        bool unitOn, heavyOn, roboticsOn;
        float demand;
    } cases[] = {
        {"oldest unit first", false, true, true, false, 53},
        {"top-bit sequence is newest", true, false, true, true, 70},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Build(BUILDING_SUPERCOMPUTE_HQ);
        Build(BUILDING_FUSION_PLANT);
        Unit *escalator = Spawn(UNIT_ROOT_ESCALATOR);
        Building *heavy = Build(BUILDING_HEAVY_WAR_FACTORY);
        Building *robotics = Build(BUILDING_ROBOTICS_FACTORY);
        if (c.topBitSequence) escalator->powerSeq = -5;
        escalator->offline = heavy->offline = robotics->offline = 1;
        Economy econ;
        Economy_Init(&econ, 1);
        econ.power = 200;
        Step(&econ, 0.0f, 1);
        EXPECT_EQ(!escalator->offline, c.unitOn);
        EXPECT_EQ(!heavy->offline, c.heavyOn);
        EXPECT_EQ(!robotics->offline, c.roboticsOn);
        EXPECT_FLOAT_EQ(econ.powerDemand, c.demand);
        EXPECT_EQ(econ.offlineCount, 1);
    }
}

TEST_F(EconomyWorld, RestorationNeedsAStrictSurplus) {
    Build(BUILDING_SUPERCOMPUTE_HQ);                // 15
    Build(BUILDING_LASER_TURRET);                   // 15, on: production == demand
    Building *off = Build(BUILDING_BATTERY_NEXUS);  // 5, off
    off->offline = 1;
    Economy econ;
    Economy_Init(&econ, 1);
    econ.power = 200;
    Step(&econ, 0.1f, 1);
    EXPECT_TRUE(off->offline);
    EXPECT_EQ(econ.offlineCount, 1);
    EXPECT_FLOAT_EQ(econ.powerNet, 0);
}

TEST_F(EconomyWorld, NoRestorationInTheFrameOfABrownOut) {
    // The brown-out switches the turret off and the grid then has a surplus,
    // but a store at 0 lets nothing come back in the same frame.
    Build(BUILDING_SUPERCOMPUTE_HQ);                      // 15
    Building *oldOff = Build(BUILDING_BATTERY_NEXUS);     // 5, already off
    Building *turret = Build(BUILDING_LASER_TURRET);      // 15
    Building *battery = Build(BUILDING_BATTERY_NEXUS);    // 5
    oldOff->offline = 1;
    Economy econ;
    Economy_Init(&econ, 1);
    econ.power = 0;
    Step(&econ, 0.1f, 1);
    EXPECT_TRUE(oldOff->offline);
    EXPECT_TRUE(turret->offline);
    EXPECT_FALSE(battery->offline);
    EXPECT_EQ(econ.offlineCount, 2);
}

// ---------------------------------------------------------------- hardcore

TEST_F(EconomyWorld, HardcoreStartOnlyForFactionTwo) {
    struct Case {
        int level, faction;
        float chips, compute, power, powerCap, chipCap, computeCap;
    } cases[] = {
        {0, 1, 350, 120, 250, 300, 400, 250},
        {0, 2, 350, 120, 250, 300, 400, 250},
        {1, 1, 350, 120, 250, 300, 400, 250},
        {1, 2, 600, 400, 600, 800, 800, 600},
        {1, 3, 350, 120, 250, 300, 400, 250},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " faction " << c.faction);
        Economy_SetDifficulty(c.level);
        EXPECT_EQ(Economy_GetDifficulty(), c.level);
        Economy econ;
        Economy_Init(&econ, c.faction);
        EXPECT_FLOAT_EQ(econ.chips, c.chips);
        EXPECT_FLOAT_EQ(econ.compute, c.compute);
        EXPECT_FLOAT_EQ(econ.power, c.power);
        EXPECT_FLOAT_EQ(econ.powerCap, c.powerCap);
        EXPECT_FLOAT_EQ(econ.chipCap, c.chipCap);
        EXPECT_FLOAT_EQ(econ.computeCap, c.computeCap);
        EXPECT_FLOAT_EQ(econ.powerNet, 15);
        EXPECT_FLOAT_EQ(econ.powerProduction, 15);
        EXPECT_FLOAT_EQ(econ.powerDemand, 0);
        EXPECT_FLOAT_EQ(econ.chipRate, 0);
        EXPECT_FLOAT_EQ(econ.computeRate, 6);
        EXPECT_EQ(econ.offlineCount, 0);
    }
}

TEST_F(EconomyWorld, HardcoreOpponentEarnsHalfAgainWithMinimumCaps) {
    Economy_SetDifficulty(1);
    Economy bare;
    Economy_Init(&bare, 2);
    Step(&bare, 0.01f, 2);
    EXPECT_FLOAT_EQ(bare.powerCap, 800);
    EXPECT_FLOAT_EQ(bare.chipCap, 800);
    EXPECT_FLOAT_EQ(bare.computeCap, 600);

    // The same buildings and one node each.
    SetNodeOwners(1, 0, 0, 2);
    for (int f = 1; f <= 2; f++) {
        Build(BUILDING_SUPERCOMPUTE_HQ, f);
        Build(BUILDING_WAFER_FOUNDRY, f);
        Build(BUILDING_QUANTUM_RELAY, f);
        Build(BUILDING_FUSION_PLANT, f);
        Build(BUILDING_BATTERY_NEXUS, f);
    }
    Economy blue, red;
    Economy_Init(&blue, 1);
    Economy_Init(&red, 2);
    Step(&blue, 0.01f, 1);
    Step(&red, 0.01f, 2);
    EXPECT_FLOAT_EQ(blue.chipRate, 20 + 4);
    EXPECT_FLOAT_EQ(blue.computeRate, 6 + 15 + 6);
    EXPECT_FLOAT_EQ(blue.powerProduction, 15 + 60 + 10);
    EXPECT_FLOAT_EQ(red.chipRate, 1.5f * blue.chipRate);
    EXPECT_FLOAT_EQ(red.computeRate, 1.5f * blue.computeRate);
    EXPECT_FLOAT_EQ(red.powerProduction, 1.5f * blue.powerProduction);
    // Real storage above the floors is kept, not replaced by it.
    EXPECT_FLOAT_EQ(red.chipCap, 900);
    EXPECT_FLOAT_EQ(red.computeCap, 600);
    EXPECT_FLOAT_EQ(red.powerCap, 1100);
    EXPECT_FLOAT_EQ(blue.chipCap, 900);
    EXPECT_FLOAT_EQ(blue.computeCap, 600);
}

// ---------------------------------------------------------------- stock operations

TEST_F(EconomyWorld, SpendAndAffordCompareBothStocks) {
    struct Case {
        const char *name;
        float chips, compute;
        bool ok;
    } cases[] = {
        {"exact stocks", 350, 120, true},
        {"free", 0, 0, true},
        {"chips short", 350.01f, 0, false},
        {"compute short", 0, 121, false},
        {"NaN chips", NAN, 0, false},
        {"NaN compute", 0, NAN, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Economy econ;
        Economy_Init(&econ, 1);
        EXPECT_EQ(Economy_CanAfford(&econ, c.chips, c.compute), c.ok);
        EXPECT_EQ(Economy_Spend(&econ, c.chips, c.compute), c.ok);
        EXPECT_FLOAT_EQ(econ.chips, c.ok ? 350 - c.chips : 350);
        EXPECT_FLOAT_EQ(econ.compute, c.ok ? 120 - c.compute : 120);
        EXPECT_FLOAT_EQ(econ.power, 250);
    }
    EXPECT_FALSE(Economy_CanAfford(nullptr, 0, 0));
    EXPECT_FALSE(Economy_Spend(nullptr, 0, 0));
}

TEST_F(EconomyWorld, AddLimitsToCapsAndTheUpdateClampsBelowZero) {
    Economy econ;
    Economy_Init(&econ, 1);
    Economy_Add(&econ, 1000, 1000, 1000);
    EXPECT_FLOAT_EQ(econ.chips, 400);
    EXPECT_FLOAT_EQ(econ.compute, 250);
    EXPECT_FLOAT_EQ(econ.power, 300);

    Economy_Add(&econ, -500, -300, -10);
    EXPECT_FLOAT_EQ(econ.chips, -100);  // not raised to 0 by Add
    EXPECT_FLOAT_EQ(econ.compute, -50);
    EXPECT_FLOAT_EQ(econ.power, 290);

    Step(&econ, 0.1f, 1);  // no buildings: rates 0
    EXPECT_FLOAT_EQ(econ.chips, 0);
    EXPECT_FLOAT_EQ(econ.compute, 0);

    // Caps fall when storage is gone: the update lowers stocks above them.
    Economy rich;
    Economy_Init(&rich, 1);
    rich.chips = 5000;
    rich.compute = 5000;
    rich.power = 5000;
    Step(&rich, 0.1f, 1);
    EXPECT_FLOAT_EQ(rich.chips, 400);
    EXPECT_FLOAT_EQ(rich.compute, 250);
    EXPECT_FLOAT_EQ(rich.power, 300);

    // A NaN that slipped into a stock would fail every later price test and
    // never clamp; the update settles it at 0 like a negative stock.
    Economy broken;
    Economy_Init(&broken, 1);
    Economy_Add(&broken, NAN, NAN, NAN);
    Step(&broken, 0.1f, 1);
    EXPECT_FLOAT_EQ(broken.chips, 0);
    EXPECT_FLOAT_EQ(broken.compute, 0);
    EXPECT_FLOAT_EQ(broken.power, 0);
    EXPECT_TRUE(Economy_CanAfford(&broken, 0, 0));

    Economy_Add(nullptr, 1, 1, 1);
    Economy_Init(nullptr, 1);
    Economy_Update(nullptr, 0.1f, nullptr, 0, nullptr, 0, 1);
}

}  // namespace

// ---------------------------------------------------------------- one record per faction

// Every faction's economy runs on its own record: the update of all factions
// in play credits each with its own buildings and nodes and pays each
// one's upkeep alone; a faction not in play keeps its record untouched.
TEST_F(EconomyWorld, EveryFactionInPlayRunsOnItsOwnRecord) {
    Economy records[5];
    for (int f = 1; f <= 4; f++) {
        Economy_BindFactionRecord(f, &records[f]);
        Economy_Init(&records[f], f);
        EXPECT_EQ(Economy_ForFaction(f), &records[f]);
    }
    Build(BUILDING_SUPERCOMPUTE_HQ, 1);
    Build(BUILDING_WAFER_FOUNDRY, 2);
    Build(BUILDING_FUSION_PLANT, 3);
    Build(BUILDING_FUSION_PLANT, 3);
    Build(BUILDING_LASER_TURRET, 4);
    Spawn(UNIT_TROJAN_INJECTOR, 4);
    SetNodeOwners(3, 3, 0, 4);
    Economy_SetFactionsInPlay(0x1E);  // factions 1..4
    int nb = 0, nu = 0;
    Building *b = EntityManager_GetAllBuildings(&nb);
    Unit *u = EntityManager_GetAllUnits(&nu);
    Economy_UpdateAll(1.0f, b, nb, u, nu);

    struct Expect {
        float production, demand, chipRate, computeRate, chipCap;
    } expected[5] = {
        {},
        {15, 0, 0, 6, 400},     // the HQ
        {0, 20, 20, 0, 900},    // a foundry, its upkeep and its cap
        {140, 0, 8, 12, 400},   // two plants, two nodes
        {10, 20, 4, 6, 400},    // a turret, a trojan, a node
    };
    for (int f = 1; f <= 4; f++) {
        SCOPED_TRACE(f);
        EXPECT_FLOAT_EQ(records[f].powerProduction, expected[f].production);
        EXPECT_FLOAT_EQ(records[f].powerDemand, expected[f].demand);
        EXPECT_FLOAT_EQ(records[f].chipRate, expected[f].chipRate);
        EXPECT_FLOAT_EQ(records[f].computeRate, expected[f].computeRate);
        EXPECT_FLOAT_EQ(records[f].chipCap, expected[f].chipCap);
    }
    // Spending from one faction's record leaves the others alone.
    const Economy before3 = records[3];
    EXPECT_TRUE(Economy_Spend(Economy_ForFaction(4), 100.0f, 50.0f));
    EXPECT_EQ(records[3].chips, before3.chips);
    EXPECT_EQ(records[3].compute, before3.compute);

    // Out of play: the record does not move.
    Economy_SetFactionsInPlay((1u << 1) | (1u << 2));
    const Economy frozen = records[3];
    Economy_UpdateAll(1.0f, b, nb, u, nu);
    EXPECT_EQ(records[3].chips, frozen.chips);
    EXPECT_EQ(records[3].power, frozen.power);
    EXPECT_NE(records[1].power, 250.0f);

    for (int f = 1; f <= 4; f++) Economy_BindFactionRecord(f, nullptr);
    Economy_SetFactionsInPlay((1u << 1) | (1u << 2));
}

TEST_F(EconomyWorld, RecordsOnlyForPlayerFactionsAndHardcoreByFaction) {
    EXPECT_EQ(Economy_ForFaction(0), nullptr);
    EXPECT_EQ(Economy_ForFaction(5), nullptr);
    EXPECT_EQ(Economy_ForFaction(-1), nullptr);
    // Unbound factions have spare records of their own, four distinct ones.
    for (int f = 1; f <= 4; f++) {
        ASSERT_NE(Economy_ForFaction(f), nullptr);
        for (int g = 1; g < f; g++) EXPECT_NE(Economy_ForFaction(f), Economy_ForFaction(g));
    }
    Economy_SetFactionsInPlay(0xFFFFFFFFu);
    EXPECT_EQ(Economy_GetFactionsInPlay(), 0x1Eu) << "only factions 1..4";
    EXPECT_FALSE(Economy_IsFactionInPlay(0));
    Economy_SetFactionsInPlay((1u << 1) | (1u << 2));

    // The level grants faction 2 the hardcore economy; a single faction may
    // be granted it apart from the level, and the level resets the grants.
    Economy_SetDifficulty(1);
    EXPECT_TRUE(Economy_IsHardcoreFaction(2));
    EXPECT_FALSE(Economy_IsHardcoreFaction(3));
    Economy_SetDifficulty(0);
    EXPECT_FALSE(Economy_IsHardcoreFaction(2));
    Economy_SetHardcoreFaction(3, true);
    Economy_SetHardcoreFaction(0, true);  // ignored
    Economy e;
    Economy_Init(&e, 3);
    EXPECT_EQ(e.chips, 600.0f);
    Economy_Init(&e, 2);
    EXPECT_EQ(e.chips, 350.0f);
    EXPECT_FALSE(Economy_IsHardcoreFaction(0));
    Economy_SetDifficulty(0);
    EXPECT_FALSE(Economy_IsHardcoreFaction(3));
}
