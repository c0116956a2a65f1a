// The tutorial's steps on small worlds built with the entity manager: the
// step texts against what the game really does, the hooks, the per-frame
// checks, the training drone (also when something other than the player
// kills it), the repair step, and where each step's marker stands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/data_model.h"
#include "sim/combat.h"
#include "sim/economy.h"
#include "sim/entity_manager.h"
#include "sim/pathfinder.h"
#include "sim/territory.h"
#include "support/figures.h"
#include "tutorial/tutorial.h"

namespace {

class TutorialTest : public ::testing::Test {
protected:
    TutorialState t = {};
    RelayNode *nodes = nullptr;
    int nodeCount = 0;

    void SetUp() override {
        Config_SetMapSizeTiles(48);
        Pathfinder_Init();
        Pathfinder_Clear();
        EntityManager_Init();
        Combat_Init();
        Territory_Init();
        nodes = Territory_GetNodes(&nodeCount);
        Tutorial_Init(&t);
    }

    // One per-frame check over the whole pools.
    void Update(float dt) {
        int unitCount = 0, buildingCount = 0;
        Unit *units = EntityManager_GetAllUnits(&unitCount);
        const Building *buildings = EntityManager_GetAllBuildings(&buildingCount);
        Tutorial_Update(&t, dt, buildings, buildingCount, units, unitCount, nodes, nodeCount);
    }

    // The tutorial at `step` with a clean message slot.
    void At(int step) {
        t.step = step;
        t.stepTimer = 0.0f;
        t.justAdvanced = false;
        t.message[0] = '\0';
    }

    static Unit *Spawn(int type, int faction, float x, float y) {
        Unit *u = EntityManager_SpawnUnit(type, faction, x, y);
        EXPECT_NE(u, nullptr);
        return u;
    }

    bool GetMarker(Vector2 *p, int *kind, const char **label) {
        int unitCount = 0, buildingCount = 0;
        const Unit *units = EntityManager_GetAllUnits(&unitCount);
        const Building *buildings = EntityManager_GetAllBuildings(&buildingCount);
        return Tutorial_GetMarker(&t, buildings, buildingCount, units, unitCount, nodes, nodeCount, p, kind, label);
    }
};

// ---------------------------------------------------------------- texts

TEST(TutorialSteps, NineRowsWithEveryTextAndNoneOutside) {
    for (int i = 0; i < TUTORIAL_STEP_COUNT; i++) {
        SCOPED_TRACE(i);
        const TutorialStepDef *d = Tutorial_GetStepDef(i);
        ASSERT_NE(d, nullptr);
        for (const char *text : {d->label, d->title, d->goal, d->help, d->markerLabel}) {
            ASSERT_NE(text, nullptr);
            EXPECT_GT(strlen(text), 0u);
        }
        char badge[32];
        snprintf(badge, sizeof badge, "步骤 %d/9", i + 1);
        EXPECT_STREQ(d->label, badge);
    }
    EXPECT_EQ(Tutorial_GetStepDef(-1), nullptr);
    EXPECT_EQ(Tutorial_GetStepDef(9), nullptr);
}

// The texts tell the player what the game really does: the camera pans
// with the arrow keys (A and S are tactic keys here, and S would even issue
// a stop), and every price a text names is the building's price and within
// the opening chip cap of 400.
TEST(TutorialSteps, TheTextsNameTheRealKeysAndPrices) {
    const std::string panHelp = Tutorial_GetStepDef(1)->help;
    EXPECT_EQ(panHelp.find("W/A/S/D"), std::string::npos);
    EXPECT_NE(panHelp.find("方向键"), std::string::npos);
    EXPECT_NE(panHelp.find("中键"), std::string::npos);

    struct Price {
        int step;
        int buildingType;
        const char *format;  // how the text writes the price
    };
    const Price prices[] = {
        {4, BUILDING_FUSION_PLANT, "耗资 %d 芯片"},
        {6, BUILDING_ROBOTICS_FACTORY, "(%d芯片、"},
    };
    for (const Price &p : prices) {
        SCOPED_TRACE(p.step);
        const int cost = (int)G_BUILDING_CFG[p.buildingType].costChips;
        char written[64];
        snprintf(written, sizeof written, p.format, cost);
        EXPECT_NE(std::string(Tutorial_GetStepDef(p.step)->help).find(written), std::string::npos) << written;
        EXPECT_LE(cost, 400);
    }
    // The foundry's promise: +20 chips a second and 500 more storage.
    EXPECT_EQ(G_BUILDING_CFG[BUILDING_WAFER_FOUNDRY].chipIncome, 20.0f);
    EXPECT_EQ(G_BUILDING_CFG[BUILDING_WAFER_FOUNDRY].chipCapBonus, 500.0f);
}

// ---------------------------------------------------------------- record

TEST_F(TutorialTest, InitResetAndTheTwoReadOuts) {
    EXPECT_TRUE(t.active);
    EXPECT_EQ(t.step, 0);
    EXPECT_EQ(t.droneId, -1);
    EXPECT_EQ(t.guidedUnitId, -1);
    EXPECT_TRUE(Tutorial_IsActive(&t));
    EXPECT_FALSE(Tutorial_IsCompleted(&t));
    t.step = 9;
    EXPECT_FALSE(Tutorial_IsActive(&t));
    EXPECT_TRUE(Tutorial_IsCompleted(&t));
    Tutorial_Reset(&t);
    EXPECT_EQ(t.step, 0);
    Tutorial_SetActive(&t, false);
    EXPECT_FALSE(Tutorial_IsActive(&t));
    EXPECT_FALSE(Tutorial_IsActive(nullptr));
    EXPECT_FALSE(Tutorial_IsCompleted(nullptr));
    // Null records are ignored everywhere.
    Tutorial_Init(nullptr);
    Tutorial_Update(nullptr, 1.0f, nullptr, 0, nullptr, 0, nullptr, 0);
    Tutorial_NotifyActionExecuted(nullptr, 1);
    Tutorial_NotifyEnemyKilled(nullptr, 1);
    Tutorial_NotifyBuildingPlaced(nullptr, 2);
    Tutorial_NotifyUnitCompiled(nullptr, 1);
}

// ---------------------------------------------------------------- hooks

TEST_F(TutorialTest, EachHookCompletesOnlyItsOwnStep) {
    enum Hook { ACTION, KILL, PLACED, COMPILED };
    struct Case {
        const char *name;
        int step;
        Hook hook;
        int arg;
        bool advances;
        const char *message;
    };
    const Case cases[] = {
        {"select at step 0", 0, ACTION, TUTORIAL_ACTION_SELECT, true, "✓ 步骤 1 完成：已选定作战单位，请右键指派机动目标"},
        {"move at step 0", 0, ACTION, TUTORIAL_ACTION_MOVE, false, ""},
        {"move at step 1", 1, ACTION, TUTORIAL_ACTION_MOVE, true, "✓ 步骤 2 完成：机动指令已执行，准备右键进攻敌方靶机"},
        {"attack at step 1", 1, ACTION, TUTORIAL_ACTION_ATTACK, false, ""},
        {"repair order at step 3", 3, ACTION, TUTORIAL_ACTION_REPAIR, false, ""},
        {"select at step 4", 4, ACTION, TUTORIAL_ACTION_SELECT, false, ""},
        {"any placement at step 4", 4, PLACED, BUILDING_LASER_TURRET, true,
         "✓ 步骤 5 完成：聚变电站已并网！准备建造晶圆制造厂扩容"},
        {"placement at step 5", 5, PLACED, BUILDING_WAFER_FOUNDRY, true,
         "✓ 步骤 6 完成：晶圆厂已投产！准备建造轻型智能体工场（兵营）"},
        {"placement at step 6", 6, PLACED, BUILDING_ROBOTICS_FACTORY, true,
         "✓ 步骤 7 完成：兵营已就绪！点击兵营并在右侧抽屉面板生产兵种"},
        {"placement at step 7", 7, PLACED, BUILDING_FUSION_PLANT, false, ""},
        {"queued unit at step 7", 7, COMPILED, UNIT_BOTNET_SWARM, true,
         "✓ 步骤 8 完成：战术部队已装配下线！进驻夺取中央量子路由"},
        {"queued unit at step 6", 6, COMPILED, UNIT_WORM_PROBE, false, ""},
        {"a kill at step 3", 3, KILL, 5, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        At(c.step);
        switch (c.hook) {
            case ACTION: Tutorial_NotifyActionExecuted(&t, c.arg); break;
            case KILL: Tutorial_NotifyEnemyKilled(&t, c.arg); break;
            case PLACED: Tutorial_NotifyBuildingPlaced(&t, c.arg); break;
            case COMPILED: Tutorial_NotifyUnitCompiled(&t, c.arg); break;
        }
        EXPECT_EQ(t.step, c.advances ? c.step + 1 : c.step);
        EXPECT_EQ(t.justAdvanced, c.advances);
        EXPECT_EQ(t.stepDone[c.step], c.advances);
        EXPECT_STREQ(t.message, c.message);
        // Inactive, the same hook does nothing.
        At(c.step);
        Tutorial_SetActive(&t, false);
        Tutorial_NotifyActionExecuted(&t, c.arg);
        Tutorial_NotifyBuildingPlaced(&t, c.arg);
        Tutorial_NotifyUnitCompiled(&t, c.arg);
        EXPECT_EQ(t.step, c.step);
    }
}

// ---------------------------------------------------------------- per-frame checks

TEST_F(TutorialTest, PerFrameChecksCompleteTheirSteps) {
    struct Case {
        const char *name;
        int step;
        void (*build)(RelayNode *nodes);
        bool advances;
    };
    const Case cases[] = {
        {"an own unit selected", 0, [](RelayNode *) { Spawn(UNIT_PING_SCOUT, 1, 100, 100)->selected = 1; }, true},
        {"only an enemy selected", 0, [](RelayNode *) { Spawn(UNIT_PING_SCOUT, 2, 100, 100)->selected = 1; }, false},
        {"an own unit at the rally point", 1, [](RelayNode *) { Spawn(UNIT_PING_SCOUT, 1, 744 + 86, 696); }, true},
        {"just outside the rally point", 1, [](RelayNode *) { Spawn(UNIT_PING_SCOUT, 1, 744 + 87, 696); }, false},
        {"a fusion plant site", 4,
         [](RelayNode *) { EntityManager_SpawnBuilding(BUILDING_FUSION_PLANT, 1, 10, 10, false); }, true},
        {"an enemy fusion plant", 4,
         [](RelayNode *) { EntityManager_SpawnBuilding(BUILDING_FUSION_PLANT, 2, 10, 10, true); }, false},
        {"a battery nexus", 5,
         [](RelayNode *) { EntityManager_SpawnBuilding(BUILDING_BATTERY_NEXUS, 1, 10, 10, false); }, true},
        {"a robotics factory", 6,
         [](RelayNode *) { EntityManager_SpawnBuilding(BUILDING_ROBOTICS_FACTORY, 1, 10, 10, true); }, true},
        {"four own units", 7,
         [](RelayNode *) {
             for (int i = 0; i < 4; i++) Spawn(UNIT_WORM_PROBE, 1, 100.0f + 40 * i, 100);
         },
         true},
        {"three own units", 7,
         [](RelayNode *) {
             for (int i = 0; i < 3; i++) Spawn(UNIT_WORM_PROBE, 1, 100.0f + 40 * i, 100);
             Spawn(UNIT_WORM_PROBE, 2, 900, 900);
         },
         false},
        {"the second node taken", 8, [](RelayNode *n) { n[1].owner = 1; }, true},
        {"the second node's meter above 80", 8, [](RelayNode *n) { n[1].capture = 80.5f; }, true},
        {"the second node's meter at 80", 8, [](RelayNode *n) { n[1].capture = 80.0f; }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        At(c.step);
        c.build(nodes);
        Update(0.016f);
        EXPECT_EQ(t.step, c.advances ? c.step + 1 : c.step);
        if (c.advances) {
            char expected[TUTORIAL_MESSAGE_SIZE];
            snprintf(expected, sizeof expected, "✓ 指令达成！新步骤: %s",
                     c.step < 8 ? Tutorial_GetStepDef(c.step + 1)->title : "");
            if (c.step == 8)
                EXPECT_STREQ(t.message, "★ 核心战备推演全面达成！您已掌握指挥官全套战术指令！");
            else
                EXPECT_STREQ(t.message, expected);
            EXPECT_EQ(t.stepTimer, 0.0f);
        }
    }
}

TEST_F(TutorialTest, TheRelayStepNearTheNodeNeedsTenSecondsAndTwoNodes) {
    At(8);
    Spawn(UNIT_WORM_PROBE, 1, 984 + 200, 1368);  // within 240 of the spot
    Update(9.9f);
    EXPECT_EQ(t.step, 8);
    Update(0.2f);
    EXPECT_EQ(t.step, 9);

    // With fewer than two nodes the last step never completes.
    At(8);
    nodes[1].owner = 1;
    Tutorial_Update(&t, 20.0f, nullptr, 0, EntityManager_GetAllUnits(nullptr), MAX_UNITS, nodes, 1);
    EXPECT_EQ(t.step, 8);
    // Once completed, nothing more happens.
    t.step = 9;
    t.stepTimer = 0.0f;
    Update(1.0f);
    EXPECT_EQ(t.step, 9);
    EXPECT_EQ(t.stepTimer, 0.0f);
}

TEST_F(TutorialTest, PausedFramesCountNoTime) {
    At(2);
    t.droneId = -1;
    Update(0.0f);
    Update(-5.0f);
    Update(NAN);
    EXPECT_EQ(t.stepTimer, 0.0f);
    EXPECT_EQ(t.droneId, -1);  // the 2 s have not passed
}

// ---------------------------------------------------------------- the drone

TEST_F(TutorialTest, TheDroneComesOutWhenStep2Begins) {
    At(1);
    Tutorial_NotifyActionExecuted(&t, TUTORIAL_ACTION_MOVE);
    ASSERT_EQ(t.step, 2);
    const Unit *d = EntityManager_GetUnit(t.droneId);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->faction, FACTION_RED);
    EXPECT_EQ(d->type, UNIT_WORM_PROBE);
    EXPECT_EQ(d->pos.x, 1056.0f);
    EXPECT_EQ(d->pos.y, 672.0f);
    EXPECT_EQ(d->hp, 45.0f);
    EXPECT_EQ(d->maxHp, 45.0f);
    EXPECT_EQ(d->speed, 85.0f);
    EXPECT_EQ(d->attackRange, 120.0f);
    EXPECT_EQ(d->damage, 4.0f);
    EXPECT_EQ(d->fireRate, 1.0f);
    EXPECT_EQ(d->order, ORDER_NONE);
    EXPECT_FLOAT_EQ(d->bodyAngle, 3.14159265f);

    // Arriving by the per-frame check brings it out too.
    SetUp();
    At(1);
    Spawn(UNIT_PING_SCOUT, 1, 744, 696);
    Update(0.016f);
    ASSERT_EQ(t.step, 2);
    EXPECT_NE(EntityManager_GetUnit(t.droneId), nullptr);
}

TEST_F(TutorialTest, AFullPoolDelaysTheDroneUntilASlotIsFree) {
    for (int i = 0; i < MAX_UNITS; i++) Spawn(UNIT_PING_SCOUT, 1, 100.0f + (float)(i % 30), 100.0f);
    At(1);
    Tutorial_NotifyActionExecuted(&t, TUTORIAL_ACTION_MOVE);
    EXPECT_EQ(t.droneId, -1);
    Unit *units = EntityManager_GetAllUnits(nullptr);
    EntityManager_DestroyUnit(units[5].id);
    Update(1.9f);
    EXPECT_EQ(t.droneId, -1);  // not before 2 s
    Update(0.2f);
    EXPECT_GT(t.droneId, 0);
    EXPECT_NE(EntityManager_GetUnit(t.droneId), nullptr);
}

// The drone can die without the player's hand: a building's shot, a shell
// whose shooter is gone, the orbital strike. No hook reports that, so the
// tutorial notices the missing drone itself and brings out another; a kill
// without a faction-1 killer still never completes the step.
TEST_F(TutorialTest, ADroneKilledByAnythingButThePlayerComesBack) {
    // Combat's kill report, wired as the match set-up wires it.
    static TutorialState *s_t = nullptr;
    s_t = &t;
    Combat_SetUnitKilledCallback([](int victim, int victimFaction, int killerFaction) {
        if (victimFaction == FACTION_RED && killerFaction == FACTION_BLUE) Tutorial_NotifyEnemyKilled(s_t, victim);
    });
    Unit *worm = Spawn(UNIT_WORM_PROBE, 1, 500, 500);
    Spawn(UNIT_WORM_PROBE, 2, 1600, 1600);  // another enemy, never the target
    At(1);
    Tutorial_NotifyActionExecuted(&t, TUTORIAL_ACTION_MOVE);
    const int first = t.droneId;
    ASSERT_GT(first, 0);
    Update(3.0f);

    Combat_ApplyDamageToUnit(EntityManager_GetUnit(first), 1000.0f, nullptr);  // no killer
    ASSERT_EQ(EntityManager_GetUnit(first), nullptr);
    EXPECT_EQ(t.step, 2);
    Update(0.016f);
    EXPECT_EQ(t.step, 2);
    const int second = t.droneId;
    EXPECT_GT(second, first);
    ASSERT_NE(EntityManager_GetUnit(second), nullptr);

    // The player's kill of the new drone completes the step.
    Combat_ApplyDamageToUnit(EntityManager_GetUnit(second), 1000.0f, worm);
    EXPECT_EQ(t.step, 3);
    EXPECT_EQ(t.guidedUnitId, worm->id);
    EXPECT_EQ(worm->hp, 55.0f);
    Combat_SetUnitKilledCallback(nullptr);
}

// While the drone lives only the drone counts; with no drone at all any
// enemy the player kills does.
TEST_F(TutorialTest, OnlyTheDroneCountsWhileItLives) {
    Unit *other = Spawn(UNIT_WORM_PROBE, 2, 1600, 1600);
    At(1);
    Tutorial_NotifyActionExecuted(&t, TUTORIAL_ACTION_MOVE);
    Tutorial_NotifyEnemyKilled(&t, other->id);
    EXPECT_EQ(t.step, 2);
    Tutorial_NotifyEnemyKilled(&t, t.droneId);
    EXPECT_EQ(t.step, 3);

    At(2);
    t.droneId = -1;
    Tutorial_NotifyEnemyKilled(&t, other->id);
    EXPECT_EQ(t.step, 3);
}

// ---------------------------------------------------------------- repair

TEST_F(TutorialTest, TheRepairStepStartsDamagedAndEndsWhenHealedNearTheCompiler) {
    Unit *compiler = Spawn(UNIT_COMPILER, 1, 480, 576);
    Unit *worm = Spawn(UNIT_WORM_PROBE, 1, 900, 900);
    At(2);
    t.droneId = -1;
    Tutorial_NotifyEnemyKilled(&t, 99);
    ASSERT_EQ(t.step, 3);
    EXPECT_EQ(worm->hp, 55.0f);

    // Healed within the first second: damaged again.
    worm->hp = worm->maxHp;
    Update(0.5f);
    EXPECT_EQ(worm->hp, 55.0f);
    EXPECT_EQ(t.step, 3);

    // Healed far from the compiler after 1.5 s: done.
    Update(1.2f);
    worm->hp = worm->maxHp - 2.0f;
    Update(0.016f);
    EXPECT_EQ(t.step, 4);

    // Near the compiler, nearly healed, after 2 s: done too.
    At(3);
    worm->pos = {compiler->pos.x + 139.0f, compiler->pos.y};
    worm->hp = worm->maxHp - 5.0f;
    Update(1.9f);
    EXPECT_EQ(t.step, 3);
    worm->hp = worm->maxHp - 5.0f;
    Update(0.2f);
    EXPECT_EQ(t.step, 4);
}

TEST_F(TutorialTest, TheRepairStepKeepsADamagedWormAndTimesOut) {
    Unit *worm = Spawn(UNIT_WORM_PROBE, 1, 900, 900);
    At(3);
    t.guidedUnitId = -1;
    worm->hp = 30.0f;
    Update(0.5f);
    EXPECT_EQ(worm->hp, 30.0f);  // already damaged: kept
    EXPECT_EQ(t.guidedUnitId, worm->id);
    Update(29.4f);
    EXPECT_EQ(t.step, 3);
    Update(0.2f);
    EXPECT_EQ(t.step, 4);  // 30 s without a repair
}

// ---------------------------------------------------------------- markers

TEST_F(TutorialTest, EachStepsMarkerStandsAtItsGoal) {
    Spawn(UNIT_PING_SCOUT, 1, 432, 672);
    const Unit *worm = Spawn(UNIT_WORM_PROBE, 1, 528, 672);
    const Unit *compiler = Spawn(UNIT_COMPILER, 1, 470, 580);
    Spawn(UNIT_WORM_PROBE, 2, 1600, 1600);
    EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, 1, 8, 8, true);
    const Building *factory = EntityManager_SpawnBuilding(BUILDING_ROBOTICS_FACTORY, 1, 14, 8, false);
    At(1);
    Tutorial_NotifyActionExecuted(&t, TUTORIAL_ACTION_MOVE);  // brings out the drone
    const Unit *drone = EntityManager_GetUnit(t.droneId);
    ASSERT_NE(drone, nullptr);

    struct Case {
        int step;
        Vector2 point;
        int kind;
    };
    // The relay node's centre is the corner its four tiles share.
    const Vector2 node2 = {(nodes[1].tileX + 1.0f) * 48.0f, (nodes[1].tileY + 1.0f) * 48.0f};
    const Case cases[] = {
        {0, worm->pos, TUTORIAL_MARKER_NORMAL},
        {1, {744, 696}, TUTORIAL_MARKER_NORMAL},
        {2, drone->pos, TUTORIAL_MARKER_ENEMY},
        {3, compiler->pos, TUTORIAL_MARKER_REPAIR},
        {4, {672, 480}, TUTORIAL_MARKER_NORMAL},
        {5, {528, 816}, TUTORIAL_MARKER_NORMAL},
        {6, {720, 672}, TUTORIAL_MARKER_NORMAL},
        {7, {(14 + 1) * 48.0f, (8 + 1) * 48.0f}, TUTORIAL_MARKER_NORMAL},
        {8, node2, TUTORIAL_MARKER_NORMAL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        t.step = c.step;
        Vector2 p = {};
        int kind = -1;
        const char *label = nullptr;
        ASSERT_TRUE(GetMarker(&p, &kind, &label));
        EXPECT_FLOAT_EQ(p.x, c.point.x);
        EXPECT_FLOAT_EQ(p.y, c.point.y);
        EXPECT_EQ(kind, c.kind);
        EXPECT_STREQ(label, Tutorial_GetStepDef(c.step)->markerLabel);
    }
    EXPECT_EQ(node2.x, 1008.0f);
    EXPECT_EQ(node2.y, 1392.0f);
    EXPECT_EQ(factory->tileX, 14);

    // Nothing once completed or switched off.
    t.step = 9;
    EXPECT_FALSE(GetMarker(nullptr, nullptr, nullptr));
    t.step = 4;
    Tutorial_SetActive(&t, false);
    EXPECT_FALSE(GetMarker(nullptr, nullptr, nullptr));
}

TEST_F(TutorialTest, MarkersFallBackWhenTheirTargetIsGone) {
    Vector2 p = {};
    int kind = -1;
    const char *label = nullptr;
    // No own unit at all: step 0 shows nothing; no enemy: step 2 neither.
    At(0);
    EXPECT_FALSE(GetMarker(&p, &kind, &label));
    At(2);
    t.droneId = 50;
    EXPECT_FALSE(GetMarker(&p, &kind, &label));
    // With the drone gone, the first enemy unit.
    const Unit *enemy = Spawn(UNIT_BOTNET_SWARM, 2, 1300, 1200);
    ASSERT_TRUE(GetMarker(&p, &kind, &label));
    EXPECT_EQ(p.x, enemy->pos.x);
    EXPECT_EQ(kind, TUTORIAL_MARKER_ENEMY);
    // No worm: step 0 points at the first own unit.
    const Unit *scout = Spawn(UNIT_PING_SCOUT, 1, 200, 300);
    At(0);
    ASSERT_TRUE(GetMarker(&p, &kind, &label));
    EXPECT_EQ(p.x, scout->pos.x);
    // No compiler: where the starting one stood.
    At(3);
    ASSERT_TRUE(GetMarker(&p, &kind, &label));
    EXPECT_EQ(p.x, 480.0f);
    EXPECT_EQ(p.y, 576.0f);
    EXPECT_EQ(kind, TUTORIAL_MARKER_REPAIR);
    // No barracks: the HQ with its own label; neither: nothing.
    At(7);
    EXPECT_FALSE(GetMarker(&p, &kind, &label));
    EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, 1, 8, 8, true);
    ASSERT_TRUE(GetMarker(&p, &kind, &label));
    EXPECT_EQ(p.x, (8 + 1.5f) * 48.0f);
    EXPECT_EQ(p.y, (8 + 1.5f) * 48.0f);
    EXPECT_STREQ(label, "超算中心 (抽屉面板生产兵种)");
    // Fewer than two nodes: the fixed spot.
    At(8);
    int unitCount = 0;
    const Unit *units = EntityManager_GetAllUnits(&unitCount);
    ASSERT_TRUE(Tutorial_GetMarker(&t, nullptr, 0, units, unitCount, nodes, 1, &p, &kind, &label));
    EXPECT_EQ(p.x, 960.0f);
    EXPECT_EQ(p.y, 1344.0f);
}

}  // namespace

// The prices, rates and caps the briefings quote are the balance's: the
// fusion plant's and the barracks' prices, the foundry's output and
// storage, the starting chip cap. No step shows an unfilled format.
TEST(TutorialTexts, BriefingFiguresComeFromTheBalance) {
    const BuildingConfig &plant = G_BUILDING_CFG[BUILDING_FUSION_PLANT];
    const BuildingConfig &barracks = G_BUILDING_CFG[BUILDING_ROBOTICS_FACTORY];
    const EconomyYield foundry = Economy_BuildingYield(BUILDING_WAFER_FOUNDRY);
    const float base = Economy_BaseCaps().chipCap;
    struct Case {
        int step;
        bool help;
        std::vector<float> figures;
    } cases[] = {
        {4, true, {plant.costChips, plant.costCompute}},
        {5, false, {foundry.chipRate, foundry.chipCap}},
        {5, true, {base, base + foundry.chipCap}},
        {6, true, {barracks.costChips, barracks.costCompute}},
    };
    for (const Case &c : cases) {
        const TutorialStepDef *d = Tutorial_GetStepDef(c.step);
        ASSERT_NE(d, nullptr);
        const char *text = c.help ? d->help : d->goal;
        EXPECT_EQ(FiguresOf(text), c.figures) << text;
    }
    for (int step = 0; step < TUTORIAL_STEP_COUNT; step++) {
        const TutorialStepDef *d = Tutorial_GetStepDef(step);
        EXPECT_EQ(strchr(d->goal, '%'), nullptr) << d->goal;
        EXPECT_EQ(strchr(d->help, '%'), nullptr) << d->help;
    }
}
