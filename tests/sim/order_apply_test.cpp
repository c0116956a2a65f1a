// The one applier of orders: every kind through OrderApply_Apply, each with
// what it does for its own faction and its refusals (wrong owner, missing
// entity, unaffordable, locked by the HQ level, invalid), a refusal leaving
// the whole world as it was.
#include "sim/order_apply.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/config.h"
#include "platform/platform_sys.h"
#include "shell/world_hash.h"
#include "sim/combat.h"
#include "sim/economy.h"
#include "sim/entity_manager.h"
#include "sim/pathfinder.h"
#include "sim/strike.h"
#include "support/two_bases.h"

namespace {

// Fixture on top of the two bases: adds a faction 2 worm, an unfinished own site and an unfinished
// enemy site, so that every order kind has a foreign or missing target to be refused against.
class OrderApply : public TwoBasesTest {
public:
    void SetUp() override {
        // Rebuilds the shared world; the table test calls SetUp again for each row, so this is the
        // reset point between rows.
        BuildTwoBases(36);
        // The foreign unit for the owner refusals of move, attack, repair and tactic, and the
        // target of the applied attack.
        enemy = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 2, 1500.0f, 1500.0f)->id;
        // A damaged own worm to mend and an unfinished own site to build.
        EntityManager_GetUnit(worm)->hp *= 0.5f;
        // Faction 1's construct target; the last argument is the same one the build row expects to
        // come back as underConstruction.
        site = EntityManager_SpawnBuilding(BUILDING_FUSION_PLANT, 1, 14, 14, false)->id;
        // Same kind of site for faction 2, so the construct refusal is about ownership and not
        // about the building type.
        enemySite = EntityManager_SpawnBuilding(BUILDING_FUSION_PLANT, 2, 30, 30, false)->id;
    }
    // Ids rather than pointers, read back through EntityManager lookups after each rebuild.
    int enemy = 0, site = 0, enemySite = 0;
};

// Each row: the order (built once the world stands), the answer, and for an
// applied order what must hold afterwards.
struct Row {
    const char *what;
    // Built after prepare has run, so it can read ids and stocks that prepare changed.
    std::function<PlayerOrder(OrderApply &)> order;
    std::function<void(OrderApply &)> prepare;  // may be empty
    // The exact ORDER_* code OrderApply_Apply must return.
    int result;
    std::function<bool(OrderApply &)> applied;  // checked only for ORDER_APPLIED
};

// Every row starts from a rebuilt world. A refusal must leave the world hash and both factions'
// chips as they were; an applied order must pass its own check.
TEST_F(OrderApply, EveryKindAppliesForItsOwnerAndRefusesWithTheWorldUntouched) {
    const Row rows[] = {
        // move / formation
        {"move", [](OrderApply &t) { auto o = t.Order(PLAYER_ORDER_MOVE, {t.worm}); o.point = {900, 900}; return o; },
         nullptr, ORDER_APPLIED, [](OrderApply &t) { return EntityManager_GetUnit(t.worm)->order == ORDER_MOVE; }},
        {"move of a foreign unit",
         [](OrderApply &t) { auto o = t.Order(PLAYER_ORDER_MOVE, {t.worm, t.enemy}); o.point = {900, 900}; return o; },
         nullptr, ORDER_REFUSED_OWNER, nullptr},
        {"move to no point",
         [](OrderApply &t) { auto o = t.Order(PLAYER_ORDER_MOVE, {t.worm}); o.point = {NAN, 3}; return o; }, nullptr,
         ORDER_REFUSED_INVALID, nullptr},
        {"move of a fallen unit does nothing",
         [](OrderApply &t) { auto o = t.Order(PLAYER_ORDER_MOVE, {9999}); o.point = {9, 9}; return o; }, nullptr,
         ORDER_APPLIED, [](OrderApply &) { return true; }},
        {"formation",
         [](OrderApply &t) {
             // Two ids take consecutive places starting at groupFirst: the worm place 2, the
             // compiler place 3.
             auto o = t.Order(PLAYER_ORDER_FORMATION, {t.worm, t.compiler});
             o.point = {900, 900};
             o.groupFirst = 2;
             o.groupSize = 4;
             return o;
         },
         nullptr, ORDER_APPLIED,
         [](OrderApply &t) {
             // Places 2 and 3 of a 2 x 2 grid: the lower row.
             const Unit *u = EntityManager_GetUnit(t.worm);
             // Place 2 is the left cell of the lower row, so the worm's target is 18 left of and
             // 18 below the 900,900 centre.
             return u->order == ORDER_MOVE && u->orderTarget.x == 882.0f && u->orderTarget.y == 918.0f;
         }},
        {"formation place outside its grid",
         [](OrderApply &t) {
             auto o = t.Order(PLAYER_ORDER_FORMATION, {t.worm, t.compiler});
             o.point = {900, 900};
             // Starting at place 3, two units would need places 3 and 4, but a grid of size 4 has
             // places 0 to 3 only.
             o.groupFirst = 3;
             o.groupSize = 4;
             return o;
         },
         nullptr, ORDER_REFUSED_INVALID, nullptr},
        // attack
        {"attack", [](OrderApply &t) { auto o = t.Order(PLAYER_ORDER_ATTACK, {t.worm}); o.targetId = t.enemy; return o; },
         nullptr, ORDER_APPLIED, [](OrderApply &t) { return EntityManager_GetUnit(t.worm)->targetUnitId == t.enemy; }},
        {"attack with a foreign unit",
         [](OrderApply &t) { auto o = t.Order(PLAYER_ORDER_ATTACK, {t.enemy}); o.targetId = t.worm; return o; }, nullptr,
         ORDER_REFUSED_OWNER, nullptr},
        // repair / construct
        {"repair",
         [](OrderApply &t) { auto o = t.Order(PLAYER_ORDER_REPAIR, {t.compiler}); o.targetId = t.worm; return o; },
         nullptr, ORDER_APPLIED, [](OrderApply &t) { return EntityManager_GetUnit(t.compiler)->targetUnitId == t.worm; }},
        {"repair of a foreign unit",
         [](OrderApply &t) { auto o = t.Order(PLAYER_ORDER_REPAIR, {t.compiler}); o.targetId = t.enemy; return o; },
         nullptr, ORDER_REFUSED_OWNER, nullptr},
        {"repair of nobody",
         [](OrderApply &t) { auto o = t.Order(PLAYER_ORDER_REPAIR, {t.compiler}); o.targetId = 9999; return o; },
         nullptr, ORDER_REFUSED_MISSING, nullptr},
        {"construct",
         [](OrderApply &t) { auto o = t.Order(PLAYER_ORDER_CONSTRUCT, {t.compiler}); o.targetId = t.site; return o; },
         nullptr, ORDER_APPLIED,
         [](OrderApply &t) { return EntityManager_GetUnit(t.compiler)->targetBuildingId == t.site; }},
        {"construct a foreign site",
         [](OrderApply &t) { auto o = t.Order(PLAYER_ORDER_CONSTRUCT, {t.compiler}); o.targetId = t.enemySite; return o; },
         nullptr, ORDER_REFUSED_OWNER, nullptr},
        {"construct nothing",
         [](OrderApply &t) { auto o = t.Order(PLAYER_ORDER_CONSTRUCT, {t.compiler}); o.targetId = 9999; return o; },
         nullptr, ORDER_REFUSED_MISSING, nullptr},
        // build
        {"build",
         [](OrderApply &t) {
             auto o = t.Order(PLAYER_ORDER_BUILD, {t.compiler});
             o.value = BUILDING_WAFER_FOUNDRY;
             o.tileX = 20;
             o.tileY = 10;
             return o;
         },
         nullptr, ORDER_APPLIED,
         [](OrderApply &t) {
             const Unit *c = EntityManager_GetUnit(t.compiler);
             const Building *b = EntityManager_GetBuilding(c->targetBuildingId);
             // The new site is found through the compiler's targetBuildingId, so an applied build
             // both places the site and assigns the builder. The price is taken at once, from the
             // 3000 chips the check assumes faction 1 starts with.
             return b != nullptr && b->type == BUILDING_WAFER_FOUNDRY && b->tileX == 20 && b->underConstruction &&
                    t.econ[1].chips == 3000.0f - G_BUILDING_CFG[BUILDING_WAFER_FOUNDRY].costChips;
         }},
        {"build locked by the HQ level",
         [](OrderApply &t) {
             // No builder ids are given; the refusal comes from the HQ level alone.
             auto o = t.Order(PLAYER_ORDER_BUILD);
             o.value = BUILDING_QUANTUM_RELAY;
             o.tileX = 20;
             o.tileY = 10;
             return o;
         },
         nullptr, ORDER_REFUSED_LOCKED, nullptr},
        {"build unaffordable",
         [](OrderApply &t) {
             auto o = t.Order(PLAYER_ORDER_BUILD);
             o.value = BUILDING_WAFER_FOUNDRY;
             o.tileX = 20;
             o.tileY = 10;
             return o;
         },
         [](OrderApply &t) { t.econ[1].chips = 10.0f; }, ORDER_REFUSED_UNAFFORDABLE, nullptr},
        {"build on the HQ",
         [](OrderApply &t) {
             auto o = t.Order(PLAYER_ORDER_BUILD);
             o.value = BUILDING_WAFER_FOUNDRY;
             // By the row's name this tile lies under faction 1's HQ, so placement is judged
             // invalid before any price is taken.
             o.tileX = 8;
             o.tileY = 8;
             return o;
         },
         nullptr, ORDER_REFUSED_INVALID, nullptr},
        {"build off the map",
         [](OrderApply &t) {
             auto o = t.Order(PLAYER_ORDER_BUILD);
             o.value = BUILDING_WAFER_FOUNDRY;
             // The row expects this site to run past the map edge and be refused as invalid, not
             // clamped.
             o.tileX = 47;
             o.tileY = 2;
             return o;
         },
         nullptr, ORDER_REFUSED_INVALID, nullptr},
        // produce
        {"produce",
         [](OrderApply &t) {
             auto o = t.Order(PLAYER_ORDER_PRODUCE);
             o.targetId = t.hq1->id;
             o.value = UNIT_COMPILER;
             return o;
         },
         nullptr, ORDER_APPLIED,
         [](OrderApply &t) {
             // Queueing charges the unit's chip cost at once and adds exactly one entry.
             return t.hq1->queueCount == 1 && t.econ[1].chips == 3000.0f - G_UNIT_CFG[UNIT_COMPILER].costChips;
         }},
        {"produce at a foreign factory",
         [](OrderApply &t) {
             auto o = t.Order(PLAYER_ORDER_PRODUCE);
             o.targetId = t.hq2->id;
             o.value = UNIT_COMPILER;
             return o;
         },
         nullptr, ORDER_REFUSED_OWNER, nullptr},
        {"produce at no factory",
         [](OrderApply &t) {
             auto o = t.Order(PLAYER_ORDER_PRODUCE);
             o.targetId = 9999;
             o.value = UNIT_COMPILER;
             return o;
         },
         nullptr, ORDER_REFUSED_MISSING, nullptr},
        {"produce unaffordable",
         [](OrderApply &t) {
             auto o = t.Order(PLAYER_ORDER_PRODUCE);
             o.targetId = t.hq1->id;
             o.value = UNIT_COMPILER;
             return o;
         },
         [](OrderApply &t) {
             // Both stocks are cut, so the unit is unaffordable whichever of them it costs.
             t.econ[1].chips = 1.0f;
             t.econ[1].compute = 1.0f;
         },
         ORDER_REFUSED_UNAFFORDABLE, nullptr},
        {"produce into a full queue",
         [](OrderApply &t) {
             auto o = t.Order(PLAYER_ORDER_PRODUCE);
             o.targetId = t.hq1->id;
             o.value = UNIT_COMPILER;
             return o;
         },
         [](OrderApply &t) {
             // Fills every slot directly, bypassing the applier, so the order under test meets a
             // full queue.
             for (int i = 0; i < MAX_QUEUE; i++) EntityManager_QueueUnit(t.hq1, UNIT_COMPILER);
         },
         ORDER_REFUSED_FULL, nullptr},
        // cancel
        {"cancel",
         [](OrderApply &t) {
             auto o = t.Order(PLAYER_ORDER_CANCEL);
             o.targetId = t.hq1->id;
             o.value = 0;
             return o;
         },
         [](OrderApply &t) {
             EntityManager_QueueUnit(t.hq1, UNIT_PING_SCOUT);
             // Set after queueing, so the refund check has a known base: 1000 plus the scout's
             // chip cost.
             t.econ[1].chips = 1000.0f;
         },
         ORDER_APPLIED,
         [](OrderApply &t) {
             return t.hq1->queueCount == 0 && t.econ[1].chips == 1000.0f + G_UNIT_CFG[UNIT_PING_SCOUT].costChips;
         }},
        {"cancel an empty slot",
         [](OrderApply &t) {
             auto o = t.Order(PLAYER_ORDER_CANCEL);
             o.targetId = t.hq1->id;
             // Slot 3 of an empty queue holds nothing to cancel.
             o.value = 3;
             return o;
         },
         nullptr, ORDER_REFUSED_INVALID, nullptr},
        {"cancel at a foreign factory",
         [](OrderApply &t) {
             auto o = t.Order(PLAYER_ORDER_CANCEL);
             o.targetId = t.hq2->id;
             o.value = 0;
             // Something is queued at the enemy HQ, so the refusal is for ownership and not for an
             // empty slot.
             return o;
         },
         [](OrderApply &t) { EntityManager_QueueUnit(t.hq2, UNIT_PING_SCOUT); }, ORDER_REFUSED_OWNER, nullptr},
        {"cancel at no factory",
         [](OrderApply &t) {
             auto o = t.Order(PLAYER_ORDER_CANCEL);
             o.targetId = 9999;
             // The slot is left as Order builds it; the missing building is refused before the
             // slot matters.
             return o;
         },
         nullptr, ORDER_REFUSED_MISSING, nullptr},
        // tactic
        {"tactic patrol",
         [](OrderApply &t) { auto o = t.Order(PLAYER_ORDER_TACTIC, {t.worm}); o.value = TACTIC_PATROL; return o; },
         nullptr, ORDER_APPLIED, [](OrderApply &t) { return EntityManager_GetUnit(t.worm)->order == ORDER_PATROL; }},
        {"tactic unknown",
         [](OrderApply &t) { auto o = t.Order(PLAYER_ORDER_TACTIC, {t.worm}); o.value = 9; return o; }, nullptr,
         ORDER_REFUSED_INVALID, nullptr},
        {"tactic of a foreign unit",
         [](OrderApply &t) { auto o = t.Order(PLAYER_ORDER_TACTIC, {t.enemy}); o.value = TACTIC_STOP; return o; },
         nullptr, ORDER_REFUSED_OWNER, nullptr},
        // strike
        {"strike before the charge is full",
         [](OrderApply &t) { auto o = t.Order(PLAYER_ORDER_STRIKE); o.point = {1700, 1700}; return o; }, nullptr,
         ORDER_REFUSED_NOT_READY, nullptr},
        {"strike",
         [](OrderApply &t) { auto o = t.Order(PLAYER_ORDER_STRIKE); o.point = {1700, 1700}; return o; },
         [](OrderApply &) { Strike_SetCharge(1, STRIKE_FULL_CHARGE); }, ORDER_APPLIED,
         [](OrderApply &) {
             int n = 0;
             // The applied strike must have spawned an active projectile of the strike kind for
             // faction 1 somewhere in the combat array.
             const Projectile *p = Combat_GetProjectiles(&n);
             bool fell = false;
             for (int i = 0; i < n; i++)
                 fell |= p[i].active && p[i].kind == STRIKE_PROJECTILE_KIND && p[i].faction == 1;
             // The charge is per faction: firing empties faction 1's charge, and faction 2's
             // charge was never filled, so it stays not ready.
             return fell && Strike_GetCharge(1) == 0.0f && Strike_IsReady(2) == false;
         }},
        {"strike at no point",
         [](OrderApply &t) { auto o = t.Order(PLAYER_ORDER_STRIKE); o.point = {INFINITY, 0}; return o; },
         [](OrderApply &) { Strike_SetCharge(1, STRIKE_FULL_CHARGE); }, ORDER_REFUSED_INVALID, nullptr},
        // HQ upgrade
        {"HQ upgrade",
         [](OrderApply &t) { auto o = t.Order(PLAYER_ORDER_HQ_UPGRADE); o.targetId = t.hq1->id; return o; }, nullptr,
         ORDER_APPLIED, [](OrderApply &t) { return t.hq1->upgrading == 1; }},
        {"HQ upgrade of a foreign HQ",
         [](OrderApply &t) { auto o = t.Order(PLAYER_ORDER_HQ_UPGRADE); o.targetId = t.hq2->id; return o; }, nullptr,
         ORDER_REFUSED_OWNER, nullptr},
        {"HQ upgrade of no HQ",
         [](OrderApply &t) { auto o = t.Order(PLAYER_ORDER_HQ_UPGRADE); o.targetId = 9999; return o; }, nullptr,
         ORDER_REFUSED_MISSING, nullptr},
        {"HQ upgrade unaffordable",
         [](OrderApply &t) { auto o = t.Order(PLAYER_ORDER_HQ_UPGRADE); o.targetId = t.hq1->id; return o; },
         [](OrderApply &t) { t.econ[1].chips = 5.0f; }, ORDER_REFUSED_UNAFFORDABLE, nullptr},
        // single-player kinds
        {"injection", [](OrderApply &t) { return t.Order(PLAYER_ORDER_INJECT); },
         [](OrderApply &t) { t.econ[1].chips = 100.0f; }, ORDER_APPLIED,
         [](OrderApply &t) { return t.econ[1].chips == 100.0f + ORDER_INJECT_CHIPS; }},
        {"tutorial news changes nothing", [](OrderApply &t) { return t.Order(PLAYER_ORDER_TUTORIAL); }, nullptr,
         ORDER_APPLIED, [](OrderApply &) { return true; }},
        // anybody
        {"unknown kind", [](OrderApply &t) { return t.Order(77); }, nullptr, ORDER_REFUSED_INVALID, nullptr},
        {"no faction",
         [](OrderApply &t) {
             // Even an order that needs no entity is refused without a faction.
             auto o = t.Order(PLAYER_ORDER_INJECT);
             o.faction = 0;
             return o;
         },
         nullptr, ORDER_REFUSED_INVALID, nullptr},
        {"more ids than a record holds",
         [](OrderApply &t) {
             auto o = t.Order(PLAYER_ORDER_TACTIC, {t.worm});
             o.value = TACTIC_STOP;
             // Only one id is set, but the count alone exceeds the record's capacity and makes the
             // order invalid.
             o.unitCount = PLAYER_ORDER_MAX_UNITS + 1;
             return o;
         },
         nullptr, ORDER_REFUSED_INVALID, nullptr},
    };
    for (const Row &r : rows) {
        // Rebuilding here keeps one row's spawns, spending and queues out of the next row.
        SetUp();
        if (r.prepare) r.prepare(*this);
        // Built after prepare; the hash below is taken after both, so prepare's own changes belong
        // to the baseline.
        const PlayerOrder o = r.order(*this);
        const uint64_t before = Game_WorldHash();
        // Chips of both factions are also compared directly, besides the hash.
        const float chips1 = econ[1].chips, chips2 = econ[2].chips;
        EXPECT_EQ(OrderApply_Apply(&o), r.result) << r.what;
        if (r.result == ORDER_APPLIED) {
            // applied is only called here; refusal rows leave it as nullptr, and calling it would
            // throw.
            EXPECT_TRUE(r.applied(*this)) << r.what;
        } else {
            EXPECT_EQ(Game_WorldHash(), before) << r.what << ": a refusal changed the world";
            EXPECT_EQ(econ[1].chips, chips1) << r.what;
            EXPECT_EQ(econ[2].chips, chips2) << r.what;
        }
    }
    // A null order is answered as invalid rather than dereferenced.
    EXPECT_EQ(OrderApply_Apply(nullptr), ORDER_REFUSED_INVALID);
}

// A build's site and price are judged for the order's own faction: the
// other faction's stocks and HQ level never count.
TEST_F(OrderApply, ABuildIsPaidAndUnlockedByItsOwnFactionOnly) {
    // Only the enemy HQ is raised, and faction 1 has no chips, so faction 1 gets neither the
    // unlock nor the money from faction 2.
    hq2->hqLevel = 2;
    econ[1].chips = 0.0f;
    PlayerOrder o = Order(PLAYER_ORDER_BUILD);
    o.value = BUILDING_QUANTUM_RELAY;
    o.tileX = 20;
    o.tileY = 10;
    // Locked and broke at once, and the answer is LOCKED, so the lock is reported ahead of the
    // price.
    EXPECT_EQ(OrderApply_Apply(&o), ORDER_REFUSED_LOCKED);
    o.faction = 2;
    // Faction 2's own site; the same kind now passes on faction 2's HQ level.
    o.tileX = 26;
    o.tileY = 30;
    EXPECT_EQ(OrderApply_Apply(&o), ORDER_APPLIED);
    // The price comes from faction 2's 3000 chips, while faction 1's zero stays untouched.
    EXPECT_EQ(econ[2].chips, 3000.0f - G_BUILDING_CFG[BUILDING_QUANTUM_RELAY].costChips);
    EXPECT_EQ(econ[1].chips, 0.0f);
}

}  // namespace
