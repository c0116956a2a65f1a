// The commander's orders in the simulation: a unit's list of waiting
// orders (Shift), the attack-move (Ctrl) and a producing building's rally
// point, each through the one applier and the unit and building passes.
#include <gtest/gtest.h>

#include <cmath>

#include "core/config.h"
#include "platform/platform_sys.h"
#include "sim/combat.h"
#include "sim/economy.h"
#include "sim/entity_manager.h"
#include "sim/order_apply.h"
#include "sim/pathfinder.h"
#include "support/two_bases.h"
#include "sim/strike.h"

namespace {

class OrderList : public TwoBasesTest {
public:
    void SetUp() override { BuildTwoBases(40); }

    int Move(int id, float x, float y, int flags) {
        PlayerOrder o = Order(PLAYER_ORDER_MOVE, {id}, flags);
        o.point = {x, y};
        return OrderApply_Apply(&o);
    }
    static Unit *U(int id) { return EntityManager_GetUnit(id); }
    // Simulated seconds of the entity update and combat, 1/30 s a step.
    static void Run(float seconds) {
        int unitCount = 0, buildingCount = 0;
        Unit *units = EntityManager_GetAllUnits(&unitCount);
        Building *buildings = EntityManager_GetAllBuildings(&buildingCount);
        for (int i = 0; i < (int)(seconds * 30.0f); i++) {
            EntityManager_Update(1.0f / 30.0f);
            Combat_Update(1.0f / 30.0f, units, unitCount, buildings, buildingCount);
        }
    }

};

// Shift: an idle unit starts the first at once, the rest wait in order, at
// most eight; a plain order and the stop tactic empty the list.
TEST_F(OrderList, QueuedOrdersWaitInOrderUpToEightAndPlainOrdersReplaceThem) {
    ASSERT_EQ(Move(worm, 900, 600, PLAYER_ORDER_FLAG_QUEUE), ORDER_APPLIED);
    EXPECT_EQ(U(worm)->order, ORDER_MOVE);
    EXPECT_EQ(U(worm)->orderListCount, 0) << "an idle unit starts a queued order at once";
    for (int k = 0; k < UNIT_ORDER_LIST_MAX + 3; k++) Move(worm, 700.0f + 10.0f * (float)k, 800.0f, PLAYER_ORDER_FLAG_QUEUE);
    ASSERT_EQ(U(worm)->orderListCount, UNIT_ORDER_LIST_MAX) << "the list holds eight; the rest are dropped";
    for (int k = 0; k < UNIT_ORDER_LIST_MAX; k++) {
        EXPECT_EQ(U(worm)->orderList[k].kind, UNIT_LISTED_MOVE);
        EXPECT_EQ(U(worm)->orderList[k].point.x, 700.0f + 10.0f * (float)k) << k;
    }
    EXPECT_EQ(U(worm)->orderTarget.x, 900.0f) << "the order under way is untouched";

    ASSERT_EQ(Move(worm, 1000, 1000, 0), ORDER_APPLIED);
    EXPECT_EQ(U(worm)->orderListCount, 0) << "a plain order replaces the list";
    EXPECT_EQ(U(worm)->orderTarget.x, 1000.0f);

    Move(worm, 1000, 1100, PLAYER_ORDER_FLAG_QUEUE);
    ASSERT_EQ(U(worm)->orderListCount, 1);
    PlayerOrder stop = Order(PLAYER_ORDER_TACTIC, {worm});
    stop.value = TACTIC_STOP;
    ASSERT_EQ(OrderApply_Apply(&stop), ORDER_APPLIED);
    EXPECT_EQ(U(worm)->orderListCount, 0) << "stop drops everything";
}

// The unit pass starts the next order when the one under way is done, and
// skips those that no longer make sense (a target gone, a site finished).
TEST_F(OrderList, TheUnitPassWalksTheListInTurnAndSkipsStaleOrders) {
    Move(worm, 800, 600, PLAYER_ORDER_FLAG_QUEUE);
    Move(worm, 800, 800, PLAYER_ORDER_FLAG_QUEUE);
    Move(worm, 600, 800, PLAYER_ORDER_FLAG_QUEUE);
    float lastX = 0.0f;
    bool sawSecondLeg = false;
    for (int s = 0; s < 40 && (U(worm)->order != ORDER_NONE || U(worm)->orderListCount > 0); s++) {
        Run(0.25f);
        if (U(worm)->orderListCount == 1) {
            sawSecondLeg = true;
            EXPECT_GT(U(worm)->pos.x, 780.0f) << "the second leg begins at the first point";
        }
        lastX = U(worm)->pos.x;
    }
    EXPECT_TRUE(sawSecondLeg);
    EXPECT_NEAR(lastX, 600.0f, 1.0f);
    EXPECT_NEAR(U(worm)->pos.y, 800.0f, 1.0f);

    // Attacks queued on an enemy that dies before its turn, and a
    // construction queued on a site that is finished: both are skipped.
    Unit *enemy = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 2, 1400.0f, 1400.0f);
    const int enemyId = enemy->id;
    Move(worm, 650, 800, 0);
    PlayerOrder attack = Order(PLAYER_ORDER_ATTACK, {worm}, PLAYER_ORDER_FLAG_QUEUE);
    attack.targetId = enemyId;
    ASSERT_EQ(OrderApply_Apply(&attack), ORDER_APPLIED);
    Move(worm, 700, 900, PLAYER_ORDER_FLAG_QUEUE);
    ASSERT_EQ(U(worm)->orderListCount, 2);
    EntityManager_DestroyUnit(enemyId);
    Run(3.0f);
    EXPECT_EQ(U(worm)->orderListCount, 0);
    EXPECT_NEAR(U(worm)->pos.x, 700.0f, 1.0f) << "the dead target's attack was passed over";
    EXPECT_NEAR(U(worm)->pos.y, 900.0f, 1.0f);
}

// Two sites with Shift for one compiler: the first is built, then the second.
TEST_F(OrderList, ACompilerBuildsShiftQueuedSitesInTurn) {
    PlayerOrder a = Order(PLAYER_ORDER_BUILD, {compiler}, PLAYER_ORDER_FLAG_QUEUE);
    a.value = BUILDING_FUSION_PLANT;
    a.tileX = 14, a.tileY = 12;
    // Far enough apart that a compiler done with the first would not find
    // the second by its own search for work.
    PlayerOrder b = a;
    b.tileX = 30;
    ASSERT_EQ(OrderApply_Apply(&a), ORDER_APPLIED);
    ASSERT_EQ(OrderApply_Apply(&b), ORDER_APPLIED);
    const int first = U(compiler)->targetBuildingId;
    ASSERT_EQ(U(compiler)->orderListCount, 1);
    const int second = U(compiler)->orderList[0].targetId;
    ASSERT_NE(first, second);
    bool secondBegun = false;
    for (int s = 0; s < 200 && !secondBegun; s++) {
        Run(0.25f);
        if (U(compiler)->targetBuildingId == second) {
            secondBegun = true;
            EXPECT_FALSE(EntityManager_GetBuilding(first)->underConstruction) << "the first stands before the second begins";
        }
    }
    ASSERT_TRUE(secondBegun);
    EXPECT_GT(EntityManager_GetBuilding(second)->buildProgress, 0.0f - 1e-6f);
    Run(40.0f);
    EXPECT_FALSE(EntityManager_GetBuilding(second)->underConstruction);
}

// An attack-move: the worm walks, stops for an enemy within reach of its
// way, destroys it and walks on to the goal, where it holds. A plain move
// along the same way passes the enemy by.
TEST_F(OrderList, AnAttackMoveFightsWhatItMeetsThenWalksOnAndHolds) {
    // The compiler out of the way (it would go to mend the worm).
    EntityManager_DestroyUnit(compiler);
    Unit *enemy = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 2, 1000.0f, 700.0f);
    enemy->hp = 30.0f;  // a quick fight
    enemy->damage = 0.0f;  // and a harmless one
    const int enemyId = enemy->id;
    ASSERT_EQ(Move(worm, 1400, 600, PLAYER_ORDER_FLAG_ATTACK_MOVE), ORDER_APPLIED);
    EXPECT_EQ(U(worm)->attackMove, 1);
    bool engaged = false;
    for (int s = 0; s < 120 && EntityManager_GetUnit(enemyId); s++) {
        Run(0.1f);
        if (U(worm)->targetUnitId == enemyId) engaged = true;
    }
    EXPECT_TRUE(engaged);
    ASSERT_EQ(EntityManager_GetUnit(enemyId), nullptr) << "the enemy in the way fell";
    EXPECT_EQ(U(worm)->attackMove, 1) << "still on its attack-move";
    Run(12.0f);
    EXPECT_NEAR(U(worm)->pos.x, 1400.0f, 1.0f);
    EXPECT_NEAR(U(worm)->pos.y, 600.0f, 1.0f);
    EXPECT_EQ(U(worm)->attackMove, 0);
    EXPECT_EQ(U(worm)->order, ORDER_NONE) << "it holds at the goal";

    // The same way as a plain move: the enemy stays unhurt.
    Unit *other = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 2, 1000.0f, 700.0f);
    other->damage = 0.0f;
    const float hp = other->hp;
    const int otherId = other->id;
    U(worm)->pos = {640.0f, 600.0f};
    Move(worm, 1400, 600, 0);
    Run(10.0f);
    ASSERT_NE(EntityManager_GetUnit(otherId), nullptr);
    EXPECT_EQ(EntityManager_GetUnit(otherId)->hp, hp);
}

// Rally points: set on the ground (walk), on an enemy (armed units
// attack-move, unarmed ones walk), taken away by a click on the building
// itself; refused for another's building, a building that makes nothing,
// a bad clicked kind and a point that is not finite.
TEST_F(OrderList, RallyPointsSendNewUnitsAndRefuseWhatCannotHaveOne) {
    Building *factory = EntityManager_SpawnBuilding(BUILDING_ROBOTICS_FACTORY, 1, 16, 8, true);
    Building *plant = EntityManager_SpawnBuilding(BUILDING_FUSION_PLANT, 1, 20, 8, true);
    Unit *foe = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 2, 1600.0f, 1200.0f);
    auto rally = [&](int building, float x, float y, int flag, int clicked) {
        PlayerOrder o = Order(PLAYER_ORDER_RALLY, {});
        o.targetId = building;
        o.point = {x, y};
        o.targetFlag = flag;
        o.value = clicked;
        return OrderApply_Apply(&o);
    };
    EXPECT_EQ(rally(hq2->id, 900, 900, 0, 0), ORDER_REFUSED_OWNER);
    EXPECT_EQ(rally(plant->id, 900, 900, 0, 0), ORDER_REFUSED_INVALID) << "a plant makes nothing";
    EXPECT_EQ(rally(hq1->id, 900, 900, 2, 0), ORDER_REFUSED_INVALID);
    EXPECT_EQ(rally(hq1->id, NAN, 900, 0, 0), ORDER_REFUSED_INVALID);
    EXPECT_EQ(rally(9999, 900, 900, 0, 0), ORDER_REFUSED_MISSING);
    EXPECT_FALSE(hq1->hasRally);

    ASSERT_EQ(rally(hq1->id, 900, 900, 0, 0), ORDER_APPLIED);
    EXPECT_TRUE(hq1->hasRally);
    EXPECT_FALSE(hq1->rallyAttack);
    ASSERT_EQ(rally(factory->id, 1600, 1200, -1, foe->id), ORDER_APPLIED);
    EXPECT_TRUE(factory->rallyAttack);
    ASSERT_EQ(rally(hq1->id, 5000, -20, 0, 0), ORDER_APPLIED);
    EXPECT_EQ(hq1->rallyPoint.x, 48.0f * 48.0f - 1.0f) << "kept on the map";
    EXPECT_EQ(hq1->rallyPoint.y, 0.0f);
    ASSERT_EQ(rally(hq1->id, 900, 900, 0, 0), ORDER_APPLIED);

    EntityManager_QueueUnit(hq1, UNIT_COMPILER);
    EntityManager_QueueUnit(factory, UNIT_WORM_PROBE);
    int unitCount = 0;
    const Unit *units = EntityManager_GetAllUnits(&unitCount);
    const int before = unitCount;
    Run(G_UNIT_CFG[UNIT_WORM_PROBE].buildTime + 0.2f);
    units = EntityManager_GetAllUnits(&unitCount);
    const Unit *madeCompiler = nullptr, *madeWorm = nullptr;
    for (int i = 0; i < unitCount; i++) {
        if (!units[i].active || units[i].id <= foe->id) continue;
        if (units[i].type == UNIT_COMPILER) madeCompiler = &units[i];
        if (units[i].type == UNIT_WORM_PROBE) madeWorm = &units[i];
    }
    ASSERT_GT(unitCount, before - 1);
    ASSERT_NE(madeCompiler, nullptr);
    ASSERT_NE(madeWorm, nullptr);
    EXPECT_EQ(madeWorm->attackMove, 1) << "an armed unit attack-moves to a rally point on an enemy";
    EXPECT_EQ(madeWorm->attackMoveGoal.x, 1600.0f);
    EXPECT_EQ(madeCompiler->attackMove, 0);
    Run(15.0f);
    EXPECT_LT(std::hypot(madeCompiler->pos.x - 900.0f, madeCompiler->pos.y - 900.0f), 2.0f)
        << "the compiler from the HQ stops at its rally point";

    ASSERT_EQ(rally(hq1->id, 0, 0, 1, hq1->id), ORDER_APPLIED);
    EXPECT_FALSE(hq1->hasRally) << "a click on the building itself takes the point away";
}

// The modifiers each kind may carry; anything else is a malformed order.
TEST_F(OrderList, OnlyTheModifiersAKindCarriesAreAccepted) {
    struct Case {
        int kind;
        int flags;
        bool valid;
    } cases[] = {
        {PLAYER_ORDER_MOVE, PLAYER_ORDER_FLAG_QUEUE | PLAYER_ORDER_FLAG_ATTACK_MOVE, true},
        {PLAYER_ORDER_FORMATION, PLAYER_ORDER_FLAG_ATTACK_MOVE, true},
        {PLAYER_ORDER_MOVE, 4, false},
        {PLAYER_ORDER_ATTACK, PLAYER_ORDER_FLAG_QUEUE, true},
        {PLAYER_ORDER_ATTACK, PLAYER_ORDER_FLAG_ATTACK_MOVE, false},
        {PLAYER_ORDER_REPAIR, PLAYER_ORDER_FLAG_ATTACK_MOVE, false},
        {PLAYER_ORDER_CONSTRUCT, -1, false},
        {PLAYER_ORDER_BUILD, PLAYER_ORDER_FLAG_ATTACK_MOVE, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " flags " << c.flags);
        PlayerOrder o = Order(c.kind, {worm}, c.flags);
        o.point = {800, 800};
        o.groupSize = 1;
        o.targetId = c.kind == PLAYER_ORDER_BUILD ? c.flags : hq2->id;
        o.targetFlag = 1;
        o.value = c.kind == PLAYER_ORDER_BUILD ? BUILDING_FUSION_PLANT : c.flags;
        o.tileX = 20, o.tileY = 20;
        const int r = OrderApply_Apply(&o);
        if (c.valid) {
            EXPECT_NE(r, ORDER_REFUSED_INVALID);
        } else {
            EXPECT_EQ(r, ORDER_REFUSED_INVALID);
        }
    }
}

}  // namespace
