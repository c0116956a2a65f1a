// The per-frame entity update, tested on tiny worlds built with the entity
// manager and advanced with EntityManager_Update. Every behaviour test runs
// twice, once through the spatial index and once with plain scans; a last
// group runs random worlds both ways, the entity update and combat alike
// (both search through the one index), and demands identical pools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform_sys.h"
#include "core/config.h"
#include "sim/combat.h"
#include "sim/entity_manager.h"
#include "sim/entity_update.h"
#include "sim/pathfinder.h"
#include "sim/spatial_index.h"

namespace {

constexpr float kPi = 3.14159265f;

// Centre of a building's footprint in world units. For example, a 2x2 building at tiles (20, 20)
// with 48-unit tiles gives ((20 + 1) * 48, (20 + 1) * 48) = (1008, 1008), and a 1x1 turret there
// gives (984, 984). Several tests place units relative to this point.
Vector2 Centre(const Building *b) {
    return {(b->tileX + b->widthTiles * 0.5f) * TILE_SIZE, (b->tileY + b->heightTiles * 0.5f) * TILE_SIZE};
}

float Dist(Vector2 a, Vector2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Brings an angle into [-pi, pi] by whole turns, so that 4.0 becomes 4.0 - 2pi = -2.28. The tests
// only pass it finite turret errors, and it loops once per turn of excess.
float Wrap(float a) {
    while (a > kPi) a -= 2 * kPi;
    while (a < -kPi) a += 2 * kPi;
    return a;
}

// Counts only the active slots among the n projectile slots that combat reports, so freed slots
// left in the array do not count as shots.
int ActiveProjectiles() {
    int n = 0;
    const Projectile *p = Combat_GetProjectiles(&n);
    int active = 0;
    for (int i = 0; i < n; i++) active += p[i].active ? 1 : 0;
    return active;
}

// The most recently spawned projectile (highest id), or null.
const Projectile *LastProjectile() {
    // Scans every slot and keeps the active one with the largest id. A test can then read the shot
    // fired in the last frame without knowing which slot it landed in.
    int n = 0;
    const Projectile *p = Combat_GetProjectiles(&n);
    const Projectile *best = nullptr;
    for (int i = 0; i < n; i++) {
        if (p[i].active && (!best || p[i].id > best->id)) best = &p[i];
    }
    return best;
}

// Advances only the entity update. Combat_Update is not called, so shots are spawned and counted
// but never fly or hit. SimFrames below is the variant that also runs combat.
void Frames(float dt, int frames) {
    for (int i = 0; i < frames; i++) EntityManager_Update(dt);
}

// Order matters: the map size is set before the pathfinder and entity pools are reset so they see
// the new size. Combat is cleared so no projectile survives into the next case. The game sequence
// is reset so every case draws from the same start.
void ResetWorld(int mapSize = 48) {
    Config_SetMapSizeTiles(mapSize);
    Pathfinder_Clear();  // not Init: restarting the search generation would revive stale nodes
    EntityManager_Init();
    Combat_Init();
    GameRand_Reset();
}

// Each test runs once with the spatial index on and once with it off; GetParam() is that switch.
class EntityUpdate : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ResetWorld();
        SpatialIndex_SetEnabled(GetParam());
    }
    // Leaves the index enabled afterwards, so the plain TEST cases at the end and any later suite
    // start from the indexed default.
    void TearDown() override { SpatialIndex_SetEnabled(true); }

    // EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
    // returning void. A failed spawn is reported and the null is handed back.
    Unit *Spawn(int type, int faction, float x, float y) {
        Unit *u = EntityManager_SpawnUnit(type, faction, x, y);
        EXPECT_NE(u, nullptr);
        return u;
    }
    Building *Build(int type, int faction, int tx, int ty, bool complete = true) {
        Building *b = EntityManager_SpawnBuilding(type, faction, tx, ty, complete);
        EXPECT_NE(b, nullptr);
        return b;
    }
};

// The name generator turns the bool into the suffix Indexed or PlainScan on each test name.
INSTANTIATE_TEST_SUITE_P(IndexOnAndOff, EntityUpdate, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Indexed" : "PlainScan"; });

// ---------------------------------------------------------------- movement

TEST_P(EntityUpdate, OrderToOwnPositionArrivesInTheSameFrame) {
    // The order point is the unit's own position, so the single waypoint is reached without any
    // movement.
    Unit *u = Spawn(UNIT_WORM_PROBE, 1, 500.5f, 600.25f);
    EntityManager_UnitMoveTo(u, u->pos.x, u->pos.y);
    ASSERT_EQ(u->order, ORDER_MOVE);
    EntityManager_Update(0.016f);
    EXPECT_EQ(u->order, ORDER_NONE);
    // pathIndex 1 means the one waypoint was consumed, and the move ended in that same update.
    EXPECT_EQ(u->pathIndex, 1);
    EXPECT_FLOAT_EQ(u->pos.x, 500.5f);
    EXPECT_FLOAT_EQ(u->pos.y, 600.25f);
    EXPECT_EQ(u->vel.x, 0.0f);
}

// The hull turns at 4.2 rad/s first, then the speed follows the heading
// error that remains: above 1.2 rad 0.3x, above 0.5 rad 0.75x, else full.
TEST_P(EntityUpdate, SpeedFactorFollowsHeadingErrorAfterTheTurn) {
    // Each case places a waypoint 800 away at the given bearing, starting from heading 0. One
    // frame turns the hull 4.2 * 0.01 = 0.042 rad, so the error left is the bearing minus 0.042.
    // For example, 0.54 leaves 0.498, which is full speed; 0.55 leaves 0.508, which is 0.75x; 1.23
    // leaves 1.188, which is 0.75x; 1.25 leaves 1.208, which is 0.3x.
    struct Case {
        float waypointAngle;
        float factor;
    } cases[] = {{0.3f, 1.0f},   {0.54f, 1.0f},  {0.55f, 0.75f}, {-0.9f, 0.75f},
                 {1.23f, 0.75f}, {1.25f, 0.3f},  {2.5f, 0.3f},   {-2.0f, 0.3f}, {kPi, 0.3f}};
    const float dt = 0.01f;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.waypointAngle);
        // Each case gets a fresh world, so earlier cases leave no units behind.
        ResetWorld();
        Unit *u = Spawn(UNIT_WORM_PROBE, 1, 1000, 1000);
        u->path[0] = {1000 + 800 * cosf(c.waypointAngle), 1000 + 800 * sinf(c.waypointAngle)};
        u->pathCount = 1;
        u->order = ORDER_MOVE;
        EntityManager_Update(dt);
        float turn = 4.2f * dt;
        // The turn direction is taken from the waypoint as stored rather than from the case angle,
        // since for kPi the rounded waypoint may lie just off the axis, on either side.
        float a = atan2f(u->path[0].y - 1000, u->path[0].x - 1000);
        float expectHeading = a > 0 ? turn : -turn;
        EXPECT_NEAR(u->bodyAngle, expectHeading, 1e-6f);
        // The unit moves along its new hull heading, not straight at the waypoint. The distance
        // covered is the 100 units/s speed times the factor times dt.
        float moved = Dist(u->pos, {1000, 1000});
        EXPECT_NEAR(moved, 100.0f * c.factor * dt, 1e-3f);
        EXPECT_NEAR(atan2f(u->pos.y - 1000, u->pos.x - 1000), expectHeading, 1e-3f);
        EXPECT_NEAR(std::hypot(u->vel.x, u->vel.y), 100.0f * c.factor, 1e-3f);
    }
}

TEST_P(EntityUpdate, WaypointsAreWalkedInOrderAndTheMoveEnds) {
    // Two waypoints give an L-shaped route: 200 units east, then 300 units south.
    Unit *u = Spawn(UNIT_PING_SCOUT, 1, 200, 200);
    u->path[0] = {400, 200};
    u->path[1] = {400, 500};
    u->pathCount = 2;
    u->order = ORDER_MOVE;
    bool passedFirst = false;
    // The loop is capped at 400 frames (8 s) in case the move never ends, and it stops as soon as
    // the order leaves ORDER_MOVE.
    for (int i = 0; i < 400 && u->order == ORDER_MOVE; i++) {
        EntityManager_Update(0.02f);
        if (u->pathIndex == 1 && !passedFirst) {
            passedFirst = true;
            EXPECT_EQ(u->pos.x, 400.0f);  // snapped onto the waypoint
            EXPECT_EQ(u->pos.y, 200.0f);
        }
    }
    EXPECT_TRUE(passedFirst);
    EXPECT_EQ(u->order, ORDER_NONE);
    EXPECT_EQ(u->pos.x, 400.0f);
    EXPECT_EQ(u->pos.y, 500.0f);
    EXPECT_EQ(u->vel.x, 0.0f);
    EXPECT_EQ(u->vel.y, 0.0f);
}

// Wrapping by repeated subtraction never ends for an infinite or NaN angle;
// such a heading snaps onto the direction it is turned toward instead.
TEST_P(EntityUpdate, NonFiniteHeadingsRecoverInsteadOfHanging) {
    Unit *u = Spawn(UNIT_WORM_PROBE, 1, 400, 400);
    // The hull and turret both start non-finite, and a move straight down (+y) gives a hull target
    // of pi/2.
    u->bodyAngle = INFINITY;
    u->turretAngle = NAN;
    EntityManager_UnitMoveTo(u, 400, 800);
    EntityManager_Update(0.02f);
    EXPECT_NEAR(u->bodyAngle, kPi / 2, 1e-5f);
    EXPECT_TRUE(std::isfinite(u->turretAngle));
    // The same recovery is checked for a building turret, aiming at an offline enemy 100 units
    // directly below its centre.
    Building *t = Build(BUILDING_LASER_TURRET, 1, 20, 20);
    t->turretAngle = -INFINITY;
    Unit *e = Spawn(UNIT_PING_SCOUT, 2, Centre(t).x, Centre(t).y + 100);
    e->offline = 1;
    EntityManager_Update(0.02f);
    EXPECT_NEAR(t->turretAngle, kPi / 2, 1e-5f);
}

// ---------------------------------------------------------------- target choice

// Worm range 168: an armed enemy at 160 scores 160, an unarmed compiler at
// 140 scores 172, so the armed one is chosen.
TEST_P(EntityUpdate, IdleUnitPrefersArmedEnemyOverNearerUnarmedOne) {
    // Only the worm is checked. Both enemies are in range and differ only in being armed, so the
    // unarmed compiler's +32 score penalty decides the choice.
    Unit *worm = Spawn(UNIT_WORM_PROBE, 1, 1000, 1000);
    Unit *compiler = Spawn(UNIT_COMPILER, 2, 1000, 1140);
    Unit *armed = Spawn(UNIT_WORM_PROBE, 2, 1160, 1000);
    EntityManager_Update(0.016f);
    EXPECT_EQ(worm->order, ORDER_ATTACK);
    EXPECT_EQ(worm->targetUnitId, armed->id);
    EXPECT_NE(worm->targetUnitId, compiler->id);
    EXPECT_EQ(worm->targetBuildingId, -1);
}

// Each case places one enemy due east at the given distance and checks whether the worm at (1000,
// 1000) takes it. Unarmed targets must be within 168 - 32 = 136, so 135 is taken and 137 is not.
// Factions 3 and 4 show that any other non-zero faction counts as hostile.
TEST_P(EntityUpdate, AcquisitionRangeAndEligibility) {
    struct Case {
        const char *name;
        int enemyType;
        int enemyFaction;
        float distance;
        int order;
        bool acquired;
    } cases[] = {
        {"armed at range", UNIT_WORM_PROBE, 2, 168, ORDER_NONE, true},
        {"armed beyond range", UNIT_WORM_PROBE, 2, 169, ORDER_NONE, false},
        {"unarmed within range-32", UNIT_COMPILER, 2, 135, ORDER_NONE, true},
        {"unarmed beyond range-32", UNIT_COMPILER, 2, 137, ORDER_NONE, false},
        {"neutral never", UNIT_WORM_PROBE, 0, 50, ORDER_NONE, false},
        {"own faction never", UNIT_WORM_PROBE, 1, 50, ORDER_NONE, false},
        {"patrol engages", UNIT_WORM_PROBE, 3, 100, ORDER_PATROL, true},
        {"attack order re-acquires", UNIT_WORM_PROBE, 4, 100, ORDER_ATTACK, true},
        {"move order ignores", UNIT_WORM_PROBE, 2, 100, ORDER_MOVE, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        Unit *u = Spawn(UNIT_WORM_PROBE, 1, 1000, 1000);
        u->order = c.order;
        u->path[0] = {1000, 1400};  // a long way to go, so a move stays a move
        u->pathCount = 1;
        Unit *e = Spawn(c.enemyType, c.enemyFaction, 1000 + c.distance, 1000);
        // One frame is enough: acquisition happens in the same update that sees the enemy.
        EntityManager_Update(0.016f);
        EXPECT_EQ(u->targetUnitId == e->id, c.acquired);
        if (c.acquired) {
            EXPECT_EQ(u->order, ORDER_ATTACK);
        } else {
            EXPECT_EQ(u->targetUnitId, -1);
        }
    }
}

// All three enemies are exactly 100 away, so only their place in the pool separates them. c,
// spawned last, is the one expected.
TEST_P(EntityUpdate, EquallyNearEnemiesGoToTheLaterSlot) {
    Unit *u = Spawn(UNIT_WORM_PROBE, 1, 1000, 1000);
    Unit *a = Spawn(UNIT_WORM_PROBE, 2, 1100, 1000);
    Unit *b = Spawn(UNIT_WORM_PROBE, 2, 900, 1000);
    Unit *c = Spawn(UNIT_WORM_PROBE, 2, 1000, 1100);
    (void)a;
    (void)b;
    EntityManager_Update(0.016f);
    EXPECT_EQ(u->targetUnitId, c->id);
}

TEST_P(EntityUpdate, UnitsAreTargetedBeforeBuildings) {
    Unit *u = Spawn(UNIT_WORM_PROBE, 1, 1000, 1000);
    // The plant's gap is under 10 while the scout scores 130 + 32 = 162, yet the unit is still
    // preferred. Units are searched first, and buildings are considered only when no unit
    // qualifies.
    Building *plant = Build(BUILDING_FUSION_PLANT, 2, 21, 20);  // centre (1056, 1008), gap under 10
    Unit *scout = Spawn(UNIT_PING_SCOUT, 2, 1000, 1130);        // unarmed: scores 162
    EntityManager_Update(0.016f);
    EXPECT_EQ(u->targetUnitId, scout->id);
    EXPECT_EQ(u->targetBuildingId, -1);

    // Without the scout the plant is taken, aimed at through its centre.
    EntityManager_DestroyUnit(scout->id);
    // Stop clears the attack order so the next update runs idle acquisition again instead of
    // walking the old chase.
    EntityManager_UnitStop(u);
    EntityManager_Update(0.016f);
    EXPECT_EQ(u->targetBuildingId, plant->id);
    EXPECT_EQ(u->targetUnitId, -1);
    EXPECT_EQ(u->order, ORDER_ATTACK);
}

// A turret 111 beyond its reach allowance scores 88.8 and beats a plant 96.8
// beyond its own: armed buildings count at 0.8 of their distance.
TEST_P(EntityUpdate, ArmedBuildingsArePreferredByFactor) {
    // The turret centre is 135 away, minus its 24 allowance leaves 111, times 0.8 gives 88.8. The
    // plant centre (1488, 1056) is sqrt(120^2 + 81^2) = 144.8 away, minus its 48 allowance leaves
    // 96.8.
    Unit *u = Spawn(UNIT_WORM_PROBE, 1, 1368, 975);
    Building *turret = Build(BUILDING_LASER_TURRET, 2, 28, 17);  // centre (1368, 840)
    Building *plant = Build(BUILDING_FUSION_PLANT, 2, 30, 21);   // centre (1488, 1056)
    EntityManager_Update(0.016f);
    EXPECT_EQ(u->targetBuildingId, turret->id);
    EXPECT_NE(u->targetBuildingId, plant->id);
}

// In range of a building means range + (w + h) * 12 from its centre.
TEST_P(EntityUpdate, BuildingReachGrowsWithTheFootprint) {
    // The allowances follow (w + h) * 12: 3x3 gives 72, 2x2 gives 48, 1x1 gives 24.
    struct Case {
        int type;
        float allowance;
    } cases[] = {{BUILDING_SUPERCOMPUTE_HQ, 72}, {BUILDING_FUSION_PLANT, 48}, {BUILDING_LASER_TURRET, 24}};
    for (const Case &c : cases) {
        for (float beyond : {-1.0f, 1.0f}) {
            SCOPED_TRACE(::testing::Message() << "type " << c.type << " offset " << beyond);
            ResetWorld();
            Building *b = Build(c.type, 2, 20, 20);
            Vector2 centre = Centre(b);
            // The unit stands due west of the centre at range + allowance plus or minus 1. For the
            // HQ that is 168 + 72 - 1 = 239 (in range) or 241 (out of range). Its turret faces
            // east toward the building from the start.
            Unit *u = Spawn(UNIT_WORM_PROBE, 1, centre.x - (168 + c.allowance + beyond), centre.y);
            EntityManager_UnitAttackTarget(u, -1, b->id);
            ASSERT_GT(u->pathCount, 0);
            Vector2 before = u->pos;
            EntityManager_Update(0.016f);
            bool inRange = beyond < 0;
            EXPECT_EQ(u->pathCount == 0, inRange);
            EXPECT_EQ(u->muzzleFlashTimer == 0.12f, inRange);  // aimed from the start: fires at once
            EXPECT_EQ(ActiveProjectiles() == 1, inRange);
            if (inRange) {
                EXPECT_EQ(u->pos.x, before.x);
                // A fresh cooldown of 1 / 2 s means the worm fires twice a second.
                EXPECT_FLOAT_EQ(u->fireCooldown, 1.0f / 2.0f);
                EXPECT_EQ(u->order, ORDER_ATTACK);
            } else {
                EXPECT_GT(Dist(u->pos, before), 0.5f);  // closing in
            }
        }
    }
}

// dt = 1/64 keeps the cooldown arithmetic exact: 0.5 s is 32 frames.
TEST_P(EntityUpdate, UnitFiresOnlyWhenAimedAndCooledDown) {
    // Fire rate 2/s and a turret turn rate of 6.2 rad/s are what the frame counts below are built
    // from.
    Unit *u = Spawn(UNIT_WORM_PROBE, 1, 1000, 1000);
    Unit *e = Spawn(UNIT_PING_SCOUT, 2, 1000, 1100);  // straight below: angle pi/2
    e->offline = 1;                                   // stays put
    u->turretAngle = -kPi / 2;                        // facing the other way
    EntityManager_UnitAttackTarget(u, e->id, -1);
    std::vector<int> shots;
    const float dt = 1.0f / 64;
    for (int f = 0; f < 150; f++) {
        // The error is captured before the update, so the first shot can be checked against the
        // aim it had entering that frame.
        float errBefore = fabsf(Wrap(kPi / 2 - u->turretAngle));
        EntityManager_Update(dt);
        if (u->muzzleFlashTimer == 0.12f) {
            shots.push_back(f);
            EXPECT_LT(fabsf(Wrap(kPi / 2 - u->turretAngle)), 0.35f);
            if (shots.size() == 1) {
                EXPECT_GE(errBefore, 0.35f);  // not a frame early
            }
        }
    }
    ASSERT_GE(shots.size(), 2u);
    EXPECT_EQ(shots[0], 28);  // (pi - 0.35) / (6.2 / 64) = 28.8 frames of turning
    // Every later shot comes exactly 0.5 s (32 frames of 1/64 s) after the previous one. The aim
    // is already held, so only the cooldown gates fire.
    for (size_t i = 1; i < shots.size(); i++) EXPECT_EQ(shots[i] - shots[i - 1], 32);
    const Projectile *p = LastProjectile();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ownerId, u->id);
    EXPECT_EQ(u->pos.x, 1000.0f);  // in range: it never moved
}

// ---------------------------------------------------------------- chasing

TEST_P(EntityUpdate, ChaseReplansOnlyWhenTheQuarryDriftsFar) {
    // The scout is 1000 away, far out of range, so the worm must chase. Offline keeps the scout
    // from moving on its own, so only the test moves it.
    Unit *u = Spawn(UNIT_WORM_PROBE, 1, 400, 400);
    Unit *e = Spawn(UNIT_PING_SCOUT, 2, 1400, 400);
    e->offline = 1;
    EntityManager_UnitAttackTarget(u, e->id, -1);
    EntityManager_Update(0.016f);
    ASSERT_EQ(u->orderTarget.x, 1400.0f);

    // Moving the quarry by hand checks the replan threshold: 30 from the order point keeps the
    // path, 40 replans. The threshold lies between the two.
    e->pos = {1400, 430};  // 30 away from the order point: keep the path
    EntityManager_Update(0.016f);
    EXPECT_EQ(u->orderTarget.y, 400.0f);
    EXPECT_EQ(u->path[u->pathCount - 1].y, 400.0f);

    e->pos = {1400, 440};  // 40 away: plan again
    EntityManager_Update(0.016f);
    EXPECT_EQ(u->orderTarget.y, 440.0f);
    EXPECT_EQ(u->path[u->pathCount - 1].y, 440.0f);
    EXPECT_EQ(u->order, ORDER_ATTACK);
}

TEST_P(EntityUpdate, LosingTheTargetFinishesThePathThenIdles) {
    // The target is 500 away and offline. Ten frames of chasing leave the worm still short of it
    // when it is destroyed.
    Unit *u = Spawn(UNIT_WORM_PROBE, 1, 400, 400);
    Unit *e = Spawn(UNIT_PING_SCOUT, 2, 900, 400);
    e->offline = 1;
    EntityManager_UnitAttackTarget(u, e->id, -1);
    Frames(0.02f, 10);
    EntityManager_DestroyUnit(e->id);
    EntityManager_Update(0.02f);
    EXPECT_EQ(u->targetUnitId, -1);
    EXPECT_EQ(u->order, ORDER_ATTACK);  // still walking the chase path
    // The capped loop walks out the remaining path, which ends at the scout's last known position
    // (900, 400).
    for (int i = 0; i < 500 && u->order == ORDER_ATTACK; i++) EntityManager_Update(0.02f);
    EXPECT_EQ(u->order, ORDER_NONE);
    EXPECT_EQ(u->pos.x, 900.0f);
    EXPECT_EQ(u->pos.y, 400.0f);
}

TEST_P(EntityUpdate, AnEnemyInRangeInterruptsTheOrphanedChase) {
    // The chase target is destroyed after one frame. A new unarmed enemy of another faction sits
    // 20 off the orphaned path.
    Unit *u = Spawn(UNIT_WORM_PROBE, 1, 400, 400);
    Unit *e = Spawn(UNIT_PING_SCOUT, 2, 1400, 400);
    e->offline = 1;
    EntityManager_UnitAttackTarget(u, e->id, -1);
    EntityManager_Update(0.02f);
    EntityManager_DestroyUnit(e->id);
    Unit *ambush = Spawn(UNIT_PING_SCOUT, 3, 700, 420);
    ambush->offline = 1;
    // Updates run until the ambusher is taken, capped at 4 s.
    for (int i = 0; i < 200 && u->targetUnitId != ambush->id; i++) EntityManager_Update(0.02f);
    EXPECT_EQ(u->targetUnitId, ambush->id);
    // Stopped as soon as the unarmed scout came within 168 - 32.
    EXPECT_LE(Dist(u->pos, ambush->pos), 136.0f);
    // Movement is 2 units per frame at 0.02 s, so a distance of more than 130 shows the worm
    // stopped the frame the scout came within 136, rather than walking closer.
    EXPECT_GT(Dist(u->pos, ambush->pos), 130.0f);
}

// A patrol ends standing at its destination, still on patrol, and engages
// whatever comes into range there.
TEST_P(EntityUpdate, PatrolHoldsItsDestinationAndEngages) {
    // At 100 units/s the 200-unit patrol leg takes 2 s, well inside the 3 s run.
    Unit *u = Spawn(UNIT_WORM_PROBE, 1, 400, 400);
    EntityManager_UnitPatrol(u, 600, 400);
    Frames(0.05f, 60);
    EXPECT_EQ(u->order, ORDER_PATROL);
    EXPECT_EQ(u->pos.x, 600.0f);
    EXPECT_EQ(u->vel.x, 0.0f);
    // The enemy is 160 from the patrol point, inside the worm's 168 range.
    Unit *e = Spawn(UNIT_WORM_PROBE, 2, 760, 400);
    e->offline = 1;
    EntityManager_Update(0.05f);
    EXPECT_EQ(u->order, ORDER_ATTACK);
    EXPECT_EQ(u->targetUnitId, e->id);
}

TEST_P(EntityUpdate, FriendlyTargetIsKeptButNeverAttacked) {
    // An attack order aimed by hand at a same-faction unit: the target id survives 20 frames and
    // no shot is fired.
    Unit *u = Spawn(UNIT_WORM_PROBE, 1, 400, 400);
    Unit *friendUnit = Spawn(UNIT_WORM_PROBE, 1, 450, 400);
    u->targetUnitId = friendUnit->id;
    u->order = ORDER_ATTACK;
    Frames(0.02f, 20);
    EXPECT_EQ(u->targetUnitId, friendUnit->id);
    EXPECT_EQ(ActiveProjectiles(), 0);
}

// ---------------------------------------------------------------- compilers

// Site S (2x2 at tiles 30,28) and damaged building D (2x2 at tiles 27,23).
TEST_P(EntityUpdate, CompilerJobSearchWeighsSitesAtSevenTenths) {
    // S spans x 1440..1536 and y 1344..1440; D spans x 1296..1392 and y 1104..1200. Distances are
    // measured to the nearest footprint point. From (1340, 1270), S's corner (1440, 1344) is
    // sqrt(100^2 + 74^2) = 124, times 0.7 gives 87, which loses to D at 70.
    struct Case {
        const char *name;
        Vector2 compiler;
        bool expectSite;
    } cases[] = {
        {"site 100 (70) against damaged 200", {1340, 1400}, true},
        {"site 124 (87) against damaged 70", {1340, 1270}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        Building *damaged = Build(BUILDING_FUSION_PLANT, 1, 27, 23);
        damaged->hp = damaged->maxHp - 100;
        Building *site = Build(BUILDING_WAFER_FOUNDRY, 1, 30, 28, false);
        Unit *u = Spawn(UNIT_COMPILER, 1, c.compiler.x, c.compiler.y);
        EntityManager_Update(0.016f);
        EXPECT_EQ(u->targetBuildingId, c.expectSite ? site->id : damaged->id);
        // A job is first a walk toward the target, so the order reads as a move even when the
        // compiler will work without moving.
        EXPECT_EQ(u->order, ORDER_MOVE);
    }
}

TEST_P(EntityUpdate, CompilerJobTieGoesToTheEarlierSlot) {
    for (bool rightFirst : {true, false}) {
        SCOPED_TRACE(rightFirst);
        ResetWorld();
        // Both sites lie exactly 100 from the compiler at (1340, 1396).
        Building *first = Build(BUILDING_WAFER_FOUNDRY, 1, rightFirst ? 30 : 27, rightFirst ? 28 : 25, false);
        Build(BUILDING_WAFER_FOUNDRY, 1, rightFirst ? 27 : 30, rightFirst ? 25 : 28, false);
        Unit *u = Spawn(UNIT_COMPILER, 1, 1340, 1396);
        EntityManager_Update(0.016f);
        EXPECT_EQ(u->targetBuildingId, first->id);
    }
}

TEST_P(EntityUpdate, CompilerRepairsOnlyOtherDamagedUnitsOfItsFactionWithin240) {
    struct Case {
        const char *name;
        int faction;
        float distance;
        bool repaired;
    } cases[] = {
        {"own at 239", 1, 239, true},
        {"own at 240", 1, 240, false},
        {"enemy at 50", 2, 50, false},
        {"neutral at 50", 0, 50, false},
    };
    // 239 is taken and 240 is not, so patients must be strictly closer than 240. Enemy and neutral
    // units are never patients, however near.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        Unit *u = Spawn(UNIT_COMPILER, 1, 1000, 1000);
        u->hp = 50;  // damaged itself: still never its own patient
        Unit *p = Spawn(UNIT_PING_SCOUT, c.faction, 1000 + c.distance, 1000);
        p->hp = 10;
        p->offline = 1;
        EntityManager_Update(0.016f);
        EXPECT_EQ(u->targetUnitId, c.repaired ? p->id : -1);
        EXPECT_EQ(u->order, c.repaired ? ORDER_MOVE : ORDER_NONE);
    }
    // A lone damaged compiler stays idle for 1 s and does not mend itself.
    ResetWorld();
    Unit *alone = Spawn(UNIT_COMPILER, 1, 1000, 1000);
    alone->hp = 50;
    Frames(0.05f, 20);
    EXPECT_EQ(alone->targetUnitId, -1);
    EXPECT_EQ(alone->hp, 50.0f);
}

TEST_P(EntityUpdate, FinishedUndamagedBuildingClearsTheJob) {
    // The plant is complete and at full health, so the construct order has nothing to do.
    Building *b = Build(BUILDING_FUSION_PLANT, 1, 20, 20);
    Unit *u = Spawn(UNIT_COMPILER, 1, 700, 700);
    EntityManager_UnitConstructBuilding(u, b->id);
    ASSERT_EQ(u->targetBuildingId, b->id);
    EntityManager_Update(0.016f);
    EXPECT_EQ(u->targetBuildingId, -1);
    EXPECT_EQ(u->order, ORDER_NONE);
}

TEST_P(EntityUpdate, JobOnAnotherFactionsBuildingIsDropped) {
    Building *b = Build(BUILDING_FUSION_PLANT, 2, 20, 20, false);
    Unit *u = Spawn(UNIT_COMPILER, 1, 1000, 900);
    u->targetBuildingId = b->id;
    u->order = ORDER_MOVE;
    EntityManager_Update(0.016f);
    EXPECT_EQ(u->targetBuildingId, -1);
    EXPECT_EQ(u->order, ORDER_NONE);
    // 0.05 is a fresh site's starting progress; staying there shows no work was done on the
    // foreign site.
    EXPECT_FLOAT_EQ(b->buildProgress, 0.05f);
}

// A compiler adds 1 / buildTime progress per second; the site's hit points
// follow its progress; at completion the job ends.
TEST_P(EntityUpdate, CompilerConstructsAtOneOverBuildTime) {
    // At buildTime 10 progress rises 0.1 per second, so going from 0.05 to 1.0 takes 9.5 s.
    Building *site = Build(BUILDING_WAFER_FOUNDRY, 1, 30, 28, false);  // buildTime 10
    Unit *u = Spawn(UNIT_COMPILER, 1, 1340, 1400);                      // 100 from its edge
    EntityManager_UnitConstructBuilding(u, site->id);
    const float dt = 0.01f;
    Frames(dt, 100);
    EXPECT_EQ(u->order, ORDER_WORK);
    EXPECT_EQ(u->pathCount, 0);
    EXPECT_EQ(u->vel.x, 0.0f);
    EXPECT_EQ(u->pos.x, 1340.0f);  // works from where it stands
    EXPECT_NEAR(site->buildProgress, 0.05f + 0.1f, 1e-4f);
    // The hit points checked lag the progress by one frame: they match the progress before the
    // last 0.1 * dt step. Hit points run from 0.1 of max at no progress to full at completion.
    float progressBeforeLastFrame = site->buildProgress - 0.1f * dt;
    EXPECT_NEAR(site->hp, (progressBeforeLastFrame * 0.9f + 0.1f) * site->maxHp, 0.05f);
    Vector2 c = Centre(site);
    EXPECT_NEAR(u->bodyAngle, atan2f(c.y - u->pos.y, c.x - u->pos.x), 1e-4f);

    // 100 + 840 frames is 9.4 s, before the 9.5 s finish; 20 more frames reach 9.6 s.
    Frames(dt, 840);  // 9.4 s in all: not yet
    EXPECT_TRUE(site->underConstruction);
    Frames(dt, 20);  // 9.6 s
    EXPECT_FALSE(site->underConstruction);
    EXPECT_EQ(site->buildProgress, 1.0f);
    EXPECT_EQ(site->hp, site->maxHp);
    EXPECT_EQ(u->targetBuildingId, -1);
    EXPECT_EQ(u->order, ORDER_NONE);
}

TEST_P(EntityUpdate, CompilerWalksToADistantSiteThenBuilds) {
    // The plant's west edge is at x 1440, and the compiler starts 840 units short of it.
    Building *site = Build(BUILDING_FUSION_PLANT, 1, 30, 28, false);
    Unit *u = Spawn(UNIT_COMPILER, 1, 600, 1400);
    EntityManager_UnitConstructBuilding(u, site->id);
    // The loop stops the first frame the compiler switches from walking to work.
    for (int i = 0; i < 600 && u->order != ORDER_WORK; i++) EntityManager_Update(0.02f);
    EXPECT_EQ(u->order, ORDER_WORK);
    Vector2 edge = {1440, 1400};
    EXPECT_LE(Dist(u->pos, edge), 140.0f);
    EXPECT_GT(site->buildProgress, 0.05f);
}

TEST_P(EntityUpdate, CompilerRepairsBuildingsAndUnitsAt28PerSecond) {
    Building *b = Build(BUILDING_WAFER_FOUNDRY, 1, 30, 28);
    // 100 hit points at 28 per second: one second leaves 72 missing.
    b->hp = b->maxHp - 100;
    Unit *u = Spawn(UNIT_COMPILER, 1, 1340, 1400);
    EntityManager_UnitRepairTarget(u, -1, b->id);
    Frames(0.01f, 100);
    EXPECT_NEAR(b->hp, b->maxHp - 72, 0.05f);
    EXPECT_EQ(u->order, ORDER_WORK);
    Frames(0.01f, 260);  // 3.6 s in all: 100 hit points need 3.57 s
    EXPECT_EQ(b->hp, b->maxHp);
    EXPECT_EQ(u->targetBuildingId, -1);
    EXPECT_EQ(u->order, ORDER_NONE);

    // The same compiler then heals a unit: 100 hp plus 28 after one second gives 128.
    Unit *patient = Spawn(UNIT_WORM_PROBE, 1, 1340, 1500);
    patient->hp = 100;
    EntityManager_UnitRepairTarget(u, patient->id, -1);
    Frames(0.01f, 100);
    EXPECT_NEAR(patient->hp, 128.0f, 0.05f);
    Frames(0.01f, 120);
    EXPECT_EQ(patient->hp, patient->maxHp);
    EXPECT_EQ(u->targetUnitId, -1);
    EXPECT_EQ(u->order, ORDER_NONE);
}

// Construction raises the work callback once per frame at the footprint
// point the compiler works on, and neither construction, repair, walking nor
// idling draws from the simulation's sequence: what the sparks look like is
// the presentation's business and must not move the world's dice.
std::vector<Vector2> g_workPoints;
// Records every point the construction callback reports, for the test below to inspect.
void OnWork(Vector2 p) { g_workPoints.push_back(p); }

TEST_P(EntityUpdate, ConstructionReportsWorkAndDrawsNothingFromTheSequence) {
    Building *site = Build(BUILDING_WAFER_FOUNDRY, 1, 30, 28, false);
    Building *damaged = Build(BUILDING_FUSION_PLANT, 1, 24, 28);  // its edge 92 from the compiler
    damaged->hp = 100;
    Unit *builder = Spawn(UNIT_COMPILER, 1, 1340, 1400);  // 100 from the site's edge
    Unit *walker = Spawn(UNIT_WORM_PROBE, 1, 300, 300);
    EntityManager_UnitMoveTo(walker, 800, 300);
    EntityManager_UnitConstructBuilding(builder, site->id);
    g_workPoints.clear();
    // The callback and the sequence reset are installed after the orders are given, so only the 12
    // update frames are observed.
    EntityManager_SetConstructionWorkCallback(OnWork);
    GameRand_Reset();
    Frames(0.01f, 12);
    ASSERT_EQ(builder->order, ORDER_WORK);
    EXPECT_EQ(GameRand(), 41) << "the first value of the sequence: nothing was drawn";
    ASSERT_EQ(g_workPoints.size(), 12u);
    for (Vector2 p : g_workPoints) {
        EXPECT_FLOAT_EQ(p.x, 30 * 48.0f);  // the site's west edge, nearest the compiler
        EXPECT_FLOAT_EQ(p.y, 1400.0f);
    }

    EntityManager_UnitRepairTarget(builder, -1, damaged->id);
    g_workPoints.clear();
    GameRand_Reset();
    Frames(0.01f, 30);
    ASSERT_EQ(builder->order, ORDER_WORK);
    ASSERT_GT(damaged->hp, 100.0f);
    ASSERT_GT(walker->pos.x, 300.0f);
    EXPECT_EQ(GameRand(), 41);
    EXPECT_TRUE(g_workPoints.empty()) << "repair is not construction";
    // The callback is global, so it is removed before other tests run.
    EntityManager_SetConstructionWorkCallback(nullptr);
}

// ---------------------------------------------------------------- sites and hubs

// A site's hit points follow its progress less what it was dealt: damage
// lasts, an unattended site under fire dies like any building, and a
// damaged site that is finished stays short by what it took.
void SimFrames(float dt, int frames) {
    // Runs combat over the full pools after each entity update, so fired shots fly and deal
    // damage, unlike Frames.
    for (int i = 0; i < frames; i++) {
        EntityManager_Update(dt);
        int uc = 0, bc = 0;
        Unit *units = EntityManager_GetAllUnits(&uc);
        Building *buildings = EntityManager_GetAllBuildings(&bc);
        Combat_Update(dt, units, uc, buildings, bc);
    }
}

TEST_P(EntityUpdate, ASiteKeepsItsDamageAndDiesAtZero) {
    // The raider stands at (1008, 1160), 152 below the site's centre (1008, 1008).
    Building *site = Build(BUILDING_FUSION_PLANT, 1, 20, 20, false);  // 900 hp, buildTime 8
    const int siteId = site->id;
    Unit *raider = Spawn(UNIT_WORM_PROBE, 2, 20 * 48.0f + 48.0f, 20 * 48.0f + 200.0f);
    EntityManager_UnitAttackTarget(raider, -1, siteId);
    SimFrames(1.0f / 30, 45);  // a few shots in
    ASSERT_NE(EntityManager_GetBuilding(siteId), nullptr);
    EXPECT_GT(site->siteDamage, 0.0f);
    // Hit points are the progress share (0.05 * 0.9 + 0.1 = 0.145 of max) less the recorded
    // siteDamage. Nobody builds, so the progress is still 0.05.
    EXPECT_FLOAT_EQ(site->hp, (0.05f * 0.9f + 0.1f) * site->maxHp - site->siteDamage);
    // Twenty more seconds of fire take the site to zero, and the building is gone from the
    // manager.
    SimFrames(1.0f / 30, 30 * 20);
    EXPECT_EQ(EntityManager_GetBuilding(siteId), nullptr) << "a site nobody builds falls to a lone worm";

    // Damaged, then finished by a compiler: full hit points less the damage.
    Building *second = Build(BUILDING_FUSION_PLANT, 1, 20, 20, false);
    const int secondId = second->id;
    // The same raider is reused for a second site on the freed tiles: it is put back at its start
    // and aimed at the new id.
    raider->pos = {20 * 48.0f + 48.0f, 20 * 48.0f + 200.0f};
    EntityManager_UnitAttackTarget(raider, -1, secondId);
    SimFrames(1.0f / 30, 45);
    EntityManager_DestroyUnit(raider->id);
    const float dealt = second->siteDamage;
    ASSERT_GT(dealt, 0.0f);
    // The builder starts 60 west of the site's west edge. It is capped at 12 s of frames to finish
    // the build.
    Unit *builder = Spawn(UNIT_COMPILER, 1, 20 * 48.0f - 60.0f, 21 * 48.0f);
    EntityManager_UnitConstructBuilding(builder, secondId);
    for (int i = 0; i < 30 * 12 && second->underConstruction; i++) SimFrames(1.0f / 30, 1);
    ASSERT_FALSE(second->underConstruction);
    EXPECT_FLOAT_EQ(second->hp, second->maxHp - dealt);
    EntityManager_DestroyUnit(builder->id);  // it would go on to repair it
    SimFrames(1.0f / 30, 10);
    EXPECT_FLOAT_EQ(second->hp, second->maxHp - dealt) << "finished: only repair mends it";
}

TEST_P(EntityUpdate, ZeroTimeSitesFinishAtOnce) {
    Building *site = Build(BUILDING_FUSION_PLANT, 1, 20, 20, false);
    // A buildTime of 0 completes on the first update, with full progress and hit points.
    site->buildTime = 0;
    EntityManager_Update(0.016f);
    EXPECT_FALSE(site->underConstruction);
    EXPECT_EQ(site->buildProgress, 1.0f);
    EXPECT_EQ(site->hp, site->maxHp);
}

// A fresh site (0.05) with buildTime 8 beside one hub gains 0.1 per second
// and completes after 9.5 s; a site earlier in the pool than the hub
// notices one frame later.
TEST_P(EntityUpdate, HubBuildsASiteInNineAndAHalfSeconds) {
    // The site is built either after or before the hub, so both pool orders are run.
    for (bool hubFirst : {true, false}) {
        SCOPED_TRACE(hubFirst);
        ResetWorld();
        Building *site = nullptr;
        if (!hubFirst) site = Build(BUILDING_FUSION_PLANT, 1, 24, 20, false);
        Build(BUILDING_MAINTENANCE_HUB, 1, 20, 20);
        if (hubFirst) site = Build(BUILDING_FUSION_PLANT, 1, 24, 20, false);
        const float dt = 0.05f;
        // 20 frames of 0.05 s is 1 s, giving 0.05 + 0.1 = 0.15. 168 more frames bring the total to
        // 9.4 s, and 4 more reach 9.6 s. The finish at 9.5 s (plus one frame when the site comes
        // first) falls between the two checks.
        Frames(dt, 20);
        EXPECT_NEAR(site->buildProgress, 0.15f, 1e-4f);
        Frames(dt, 168);  // 9.4 s
        EXPECT_TRUE(site->underConstruction);
        Frames(dt, 4);  // 9.6 s
        EXPECT_FALSE(site->underConstruction);
        EXPECT_EQ(site->hp, site->maxHp);
    }
}

TEST_P(EntityUpdate, TwoHubsAddTheirRates) {
    Build(BUILDING_MAINTENANCE_HUB, 1, 20, 20);
    Build(BUILDING_MAINTENANCE_HUB, 1, 28, 20);
    Building *site = Build(BUILDING_FUSION_PLANT, 1, 24, 20, false);
    // The site at tiles 40,40 is outside both hubs' reach and keeps its starting 0.05.
    Building *far = Build(BUILDING_FUSION_PLANT, 1, 40, 40, false);
    Frames(0.05f, 20);
    // Each hub adds 0.8 / buildTime per second: two hubs give 2 * 0.8 / 8 = 0.2 over the 1 s run.
    EXPECT_NEAR(site->buildProgress, 0.05f + 2 * 0.8f / 8.0f, 1e-4f);
    EXPECT_FLOAT_EQ(far->buildProgress, 0.05f);
}

TEST_P(EntityUpdate, HubHealsItsOwnWithin336) {
    Building *hub = Build(BUILDING_MAINTENANCE_HUB, 1, 20, 20);  // centre (1008, 1008)
    hub->hp = hub->maxHp - 100;
    // The two scouts sit 336 and 337 east of the hub's centre, so reach is inclusive at 336.
    Unit *near = Spawn(UNIT_PING_SCOUT, 1, 1008 + 336, 1008);
    Unit *far = Spawn(UNIT_PING_SCOUT, 1, 1008 + 337, 1008);
    Unit *enemy = Spawn(UNIT_PING_SCOUT, 2, 1008, 1108);
    Building *plant = Build(BUILDING_FUSION_PLANT, 1, 26, 20);  // centre 1296: 288 away
    // The remote plant's centre is sqrt(336^2 + 96^2) = 349 from the hub, so it is out of reach
    // even though its footprint comes nearer.
    Building *remote = Build(BUILDING_FUSION_PLANT, 1, 27, 22);  // centre (1344, 1104): 349 away
    plant->offline = 1;                                         // offline buildings are healed too
    for (Unit *u : {near, far, enemy}) {
        u->hp = 10;
        u->offline = 1;
    }
    plant->hp = remote->hp = 100;
    Frames(0.05f, 20);
    // 1 s of healing adds 22 hit points to each unit within reach. The hub itself is healed too,
    // going from 100 short to 78 short.
    EXPECT_NEAR(near->hp, 32.0f, 1e-3f);
    EXPECT_NEAR(near->hp - 10.0f, HUB_REPAIR_HP_PER_SECOND, 1e-3f) << "the rate the hub's card quotes";
    EXPECT_EQ(far->hp, 10.0f);
    EXPECT_EQ(enemy->hp, 10.0f);
    EXPECT_NEAR(plant->hp, 122.0f, 1e-3f);
    EXPECT_EQ(remote->hp, 100.0f);
    EXPECT_NEAR(hub->hp, hub->maxHp - 78, 1e-3f);
}

// ---------------------------------------------------------------- production

Unit *NewestUnit() {
    // Returns the active unit with the highest id, or null when there are none.
    int n = 0;
    Unit *units = EntityManager_GetAllUnits(&n);
    Unit *best = nullptr;
    for (int i = 0; i < n; i++) {
        if (units[i].active && (!best || units[i].id > best->id)) best = &units[i];
    }
    return best;
}

TEST_P(EntityUpdate, FactoryDeliversBesideItselfAndSendsTheUnitOff) {
    Building *f = Build(BUILDING_ROBOTICS_FACTORY, 1, 10, 10);
    // Two items are queued so the test can watch the queue advance after the first finishes.
    ASSERT_TRUE(EntityManager_QueueUnit(f, UNIT_WORM_PROBE));
    ASSERT_TRUE(EntityManager_QueueUnit(f, UNIT_BOTNET_SWARM));
    Frames(0.1f, 49);  // 4.9 s of 5
    EXPECT_EQ(NewestUnit(), nullptr);
    // The frames stop just short of the 5 s duration. The first item is then set 0.0005 s from
    // done, so one 0.001 s step finishes it with almost no walking.
    f->queue[0].elapsed = f->queue[0].duration - 0.0005f;
    EntityManager_Update(0.001f);
    Unit *u = NewestUnit();
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->type, UNIT_WORM_PROBE);
    EXPECT_EQ(u->faction, 1);
    // A 2x2 factory at tiles 10,10 delivers at the middle of its right side, tile (12, 11).
    EXPECT_LT(Dist(u->pos, {12.5f * 48, 11.5f * 48}), 0.2f);  // tile (12, 11), one short step along
    EXPECT_EQ(u->orderTarget.x, 12.5f * 48 + 64);
    EXPECT_EQ(u->orderTarget.y, 11.5f * 48 + 64);
    EXPECT_EQ(u->order, ORDER_MOVE);
    EXPECT_EQ(f->queueCount, 1);
    EXPECT_EQ(f->queue[0].unitType, UNIT_BOTNET_SWARM);
    EXPECT_EQ(f->queue[0].elapsed, 0.0f);

    // The walk of sqrt(2) * 64 = 91 units needs about 0.9 s; 2 s of frames end the move exactly on
    // the order point (664, 616).
    Frames(0.05f, 40);
    EXPECT_EQ(u->order, ORDER_NONE);
    EXPECT_EQ(u->pos.x, 664.0f);
    EXPECT_EQ(u->pos.y, 616.0f);
}

// Right, bottom, top, left side middles in that order, then the tile right
// of the top-right corner even when blocked.
TEST_P(EntityUpdate, SpawnPointTriesTheFourSidesInOrder) {
    // The footprint of a 2x2 factory at 10,10 covers tiles 10-11. The right middle is (12, 11),
    // the bottom (11, 12), the top (11, 9) and the left (9, 11). At 46,46 on a 48-tile map the
    // right and bottom tiles fall off the map, so the top, (47, 45), is taken.
    struct Case {
        const char *name;
        int mapSize;
        int factoryX, factoryY;
        std::vector<std::pair<int, int>> blocked;
        int expectX, expectY;
    } cases[] = {
        {"right", 48, 10, 10, {}, 12, 11},
        {"bottom", 48, 10, 10, {{12, 11}}, 11, 12},
        {"top", 48, 10, 10, {{12, 11}, {11, 12}}, 11, 9},
        {"left", 48, 10, 10, {{12, 11}, {11, 12}, {11, 9}}, 9, 11},
        {"fallback", 48, 10, 10, {{12, 11}, {11, 12}, {11, 9}, {9, 11}, {12, 10}}, 12, 10},
        {"map edge right", 48, 46, 10, {}, 47, 12},
        {"map corner", 48, 46, 46, {}, 47, 45},
        {"map corner, top blocked", 48, 46, 46, {{47, 45}}, 45, 47},
        {"small map edge", 32, 30, 10, {}, 31, 12},
        {"large map, not an edge", 64, 46, 10, {}, 48, 11},
        {"3x3 factory", 48, 10, 10, {}, 13, 11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld(c.mapSize);
        // Only the "3x3 factory" case uses the heavy factory and a unit it can build.
        bool heavy = std::string(c.name) == "3x3 factory";
        Building *f = Build(heavy ? BUILDING_HEAVY_WAR_FACTORY : BUILDING_ROBOTICS_FACTORY, 1, c.factoryX, c.factoryY);
        for (auto [x, y] : c.blocked) Pathfinder_SetObstacle(x, y, 1);
        ASSERT_TRUE(EntityManager_QueueUnit(f, heavy ? UNIT_TROJAN_INJECTOR : UNIT_WORM_PROBE));
        // Setting elapsed to the full duration makes the first update deliver the unit.
        f->queue[0].elapsed = f->queue[0].duration;
        EntityManager_Update(0.0001f);
        Unit *u = NewestUnit();
        ASSERT_NE(u, nullptr);
        Vector2 expect = {(c.expectX + 0.5f) * 48, (c.expectY + 0.5f) * 48};
        EXPECT_LT(Dist(u->pos, expect), 0.05f);
        // The unit walks off 64 units down and right, but never off the map:
        // beside the edge its walk ends at the map's last world unit.
        const float edge = (float)(c.mapSize * 48) - 1.0f;
        EXPECT_EQ(u->orderTarget.x, std::min(expect.x + 64, edge));
        EXPECT_EQ(u->orderTarget.y, std::min(expect.y + 64, edge));
    }
}

TEST_P(EntityUpdate, FullPoolSwallowsTheFinishedUnit) {
    Building *f = Build(BUILDING_SUPERCOMPUTE_HQ, 1, 10, 10);
    ASSERT_TRUE(EntityManager_QueueUnit(f, UNIT_COMPILER));
    ASSERT_TRUE(EntityManager_QueueUnit(f, UNIT_COMPILER));
    // The queue is filled before the pool. Every one of the MAX_UNITS slots then holds an offline
    // scout, so delivery finds no free slot.
    for (int i = 0; i < MAX_UNITS; i++) {
        Unit *u = EntityManager_SpawnUnit(UNIT_PING_SCOUT, 1, 100.0f + (i % 32) * 20, 100.0f + (i / 32) * 20);
        ASSERT_NE(u, nullptr);
        u->offline = 1;
    }
    f->queue[0].elapsed = f->queue[0].duration;
    EntityManager_Update(0.01f);
    // The finished item is still removed from the queue, and the newest unit is still a scout, so
    // nothing was spawned.
    EXPECT_EQ(f->queueCount, 1);
    EXPECT_EQ(NewestUnit()->type, UNIT_PING_SCOUT);
}

// ---------------------------------------------------------------- turrets

TEST_P(EntityUpdate, TurretPrefersUnitsOverNearerBuildings) {
    Building *t = Build(BUILDING_LASER_TURRET, 1, 20, 20);  // centre (984, 984), range 230
    // The enemy plant's footprint lies nearer the turret than the scout at 200, yet the scout is
    // shot first.
    Building *plant = Build(BUILDING_FUSION_PLANT, 2, 22, 19);
    Unit *far = Spawn(UNIT_PING_SCOUT, 2, 984 + 200, 984);
    far->offline = 1;
    t->turretAngle = 0;
    EntityManager_Update(0.01f);
    const Projectile *p = LastProjectile();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->target.x, far->pos.x);
    EXPECT_EQ(p->target.y, far->pos.y);
    // Shots fired by buildings carry owner id -1.
    EXPECT_EQ(p->ownerId, -1);

    // With the unit gone the plant's centre is the mark.
    EntityManager_DestroyUnit(far->id);
    // Combat is cleared and the cooldown zeroed, so the next shot found is the first one aimed at
    // the plant.
    Combat_Init();
    t->fireCooldown = 0;
    for (int i = 0; i < 100 && ActiveProjectiles() == 0; i++) EntityManager_Update(0.01f);
    p = LastProjectile();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->target.x, Centre(plant).x);
    EXPECT_EQ(p->target.y, Centre(plant).y);
}

// Two enemies 150 away in different directions: the later slot is chosen,
// and the turret, already facing it, fires at once.
TEST_P(EntityUpdate, TurretTakesTheNearestUnitAndTheLaterSlotOnTies) {
    Building *t = Build(BUILDING_LASER_TURRET, 1, 20, 20);  // centre (984, 984)
    t->turretAngle = kPi / 2;
    Unit *a = Spawn(UNIT_PING_SCOUT, 2, 984 + 150, 984);
    // a and b are each 150 away. The turret already faces b at pi/2, and b sits later in the pool,
    // so it is taken without turning.
    Unit *b = Spawn(UNIT_PING_SCOUT, 3, 984, 984 + 150);
    Unit *c = Spawn(UNIT_PING_SCOUT, 2, 984, 984 + 180);
    Unit *neutral = Spawn(UNIT_PING_SCOUT, 0, 984, 984 + 50);
    for (Unit *u : {a, b, c, neutral}) u->offline = 1;
    EntityManager_Update(0.01f);
    const Projectile *p = LastProjectile();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->target.x, b->pos.x);
    EXPECT_EQ(p->target.y, b->pos.y);

    // Move b one unit out: a is now the single nearest, c stays ignored.
    b->pos.y += 1;
    t->fireCooldown = 0;
    Combat_Init();
    for (int i = 0; i < 100 && ActiveProjectiles() == 0; i++) EntityManager_Update(0.01f);
    p = LastProjectile();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->target.x, a->pos.x);
    EXPECT_EQ(p->target.y, a->pos.y);
}

// Turning at 5 rad/s from the far side, the first shot waits until the
// turret is within 0.35 rad; then one shot per 1/1.4 s.
TEST_P(EntityUpdate, TurretRespectsAimToleranceAndFireRate) {
    // The turret starts at pi, opposite its target due east at angle 0.
    Building *t = Build(BUILDING_LASER_TURRET, 1, 20, 20);
    Unit *e = Spawn(UNIT_PING_SCOUT, 2, 984 + 200, 984);
    e->offline = 1;
    t->turretAngle = kPi;
    const float dt = 0.01f;
    std::vector<int> shots;
    for (int f = 0; f < 400; f++) {
        float errBefore = fabsf(Wrap(0.0f - t->turretAngle));
        EntityManager_Update(dt);
        if (t->muzzleFlashTimer == 0.12f) {
            shots.push_back(f);
            EXPECT_LT(fabsf(Wrap(0.0f - t->turretAngle)), 0.35f);
            if (shots.size() == 1) {
                EXPECT_GE(errBefore, 0.35f);  // not a frame early
            }
        }
    }
    ASSERT_EQ(shots.size(), 5u);
    // Turning 0.05 rad per frame, it needs (pi - 0.35) / 0.05 = 55.8 frames, so the first shot
    // lands in frame 55. Later shots at 127, 199, 271 and 343 give five within 400 frames.
    EXPECT_EQ(shots[0], 55);
    for (size_t i = 1; i < shots.size(); i++) EXPECT_EQ(shots[i] - shots[i - 1], 72);  // ceil(0.714 / 0.01)
    EXPECT_EQ(ActiveProjectiles(), 5);
}

TEST_P(EntityUpdate, TurretIgnoresNeutralsAndOutOfRangeEnemies) {
    // The enemy is one unit beyond the 280 range, and the neutral is close but never a target.
    Building *t = Build(BUILDING_CYBER_SECURITY_CENTER, 1, 20, 20);  // range 280
    Unit *far = Spawn(UNIT_PING_SCOUT, 2, Centre(t).x + 281, Centre(t).y);
    Unit *neutral = Spawn(UNIT_PING_SCOUT, 0, Centre(t).x + 50, Centre(t).y);
    far->offline = neutral->offline = 1;
    Frames(0.05f, 40);
    EXPECT_EQ(ActiveProjectiles(), 0);
}

// ---------------------------------------------------------------- offline

TEST_P(EntityUpdate, OfflineUnitFreezesAndResumes) {
    // The unit is halfway through a move when it goes offline. An armed enemy within range tests
    // that offline units also skip target search.
    Unit *u = Spawn(UNIT_WORM_PROBE, 1, 400, 400);
    EntityManager_UnitMoveTo(u, 900, 400);
    Frames(0.02f, 5);
    Vector2 stopAt = u->pos;
    int index = u->pathIndex;
    u->offline = 1;
    Unit *enemy = Spawn(UNIT_WORM_PROBE, 2, stopAt.x + 100, 400);
    enemy->offline = 1;
    Frames(0.02f, 50);
    EXPECT_EQ(u->pos.x, stopAt.x);
    EXPECT_EQ(u->vel.x, 0.0f);
    EXPECT_EQ(u->order, ORDER_MOVE);
    EXPECT_EQ(u->pathIndex, index);
    EXPECT_EQ(u->targetUnitId, -1);
    EXPECT_EQ(ActiveProjectiles(), 0);
    EntityManager_DestroyUnit(enemy->id);
    // Once back online, the unit resumes the same move and ends on its order point.
    u->offline = 0;
    Frames(0.02f, 300);
    EXPECT_EQ(u->order, ORDER_NONE);
    EXPECT_EQ(u->pos.x, 900.0f);
}

TEST_P(EntityUpdate, OfflineHqNeitherProducesNorFiresAndKeepsItsQueue) {
    Building *hq = Build(BUILDING_SUPERCOMPUTE_HQ, 1, 20, 20);
    // After 1 s a quarter of the 4 s item is done. The offline period must leave that elapsed time
    // untouched.
    ASSERT_TRUE(EntityManager_QueueUnit(hq, UNIT_COMPILER));  // 4 s
    Frames(0.05f, 20);
    float progress = hq->queue[0].elapsed;
    EXPECT_NEAR(progress, 1.0f, 1e-4f);
    hq->offline = 1;
    Unit *e = Spawn(UNIT_PING_SCOUT, 2, Centre(hq).x + 100, Centre(hq).y);
    e->offline = 1;
    Frames(0.05f, 100);
    EXPECT_EQ(hq->queue[0].elapsed, progress);
    EXPECT_EQ(hq->queueCount, 1);
    EXPECT_EQ(ActiveProjectiles(), 0);
    EXPECT_EQ(NewestUnit(), e);

    hq->offline = 0;
    // A further 3.5 s online covers the 3 s left. The HQ also fires at the enemy 100 from its
    // centre.
    Frames(0.05f, 70);
    EXPECT_GT(ActiveProjectiles(), 0);
    EXPECT_EQ(hq->queueCount, 0);
    EXPECT_EQ(NewestUnit()->type, UNIT_COMPILER);
}

TEST_P(EntityUpdate, ClocksRunForEveryLiveEntity) {
    Unit *u = Spawn(UNIT_WORM_PROBE, 1, 400, 400);
    u->offline = 1;
    // The offline unit's clocks and cooldowns still run.
    u->fireCooldown = 0.25f;
    Building *b = Build(BUILDING_FUSION_PLANT, 1, 20, 20, false);
    b->fireCooldown = 0.25f;
    Frames(0.1f, 3);
    // After 0.3 s the unit's animClock reads 1.2, four times the elapsed time, while the
    // building's age tracks the time itself.
    EXPECT_NEAR(u->animClock, 1.2f, 1e-5f);
    EXPECT_NEAR(b->age, 0.3f, 1e-5f);
    // From 0.25, three steps of 0.1 give -0.05. The cooldown stops moving once it is no longer
    // positive.
    EXPECT_NEAR(u->fireCooldown, -0.05f, 1e-5f);  // may end a little below zero
    EXPECT_NEAR(b->fireCooldown, -0.05f, 1e-5f);
    Frames(0.1f, 3);
    EXPECT_NEAR(u->fireCooldown, -0.05f, 1e-5f);  // and stops there
    EXPECT_NEAR(b->fireCooldown, -0.05f, 1e-5f);
}

// ---------------------------------------------------------------- index equivalence

uint32_t Lcg(uint32_t *state) {
    *state = *state * 1664525u + 1013904223u;
    // A linear congruential step on the caller's state. The top 24 bits are returned because the
    // low bits of such a generator repeat with short periods.
    return *state >> 8;
}

// A value in [lo, hi) from 100000 even steps, driven only by the given state so it never touches
// the game sequence.
float Uniform(uint32_t *state, float lo, float hi) { return lo + (hi - lo) * (float)(Lcg(state) % 100000) / 100000.0f; }

// A crowded random world: every unit and building type, all five factions,
// units stacked on shared lattice points (ties), outside the map, offline,
// damaged; sites, queues, hubs, turrets; and random orders of every kind.
void BuildRandomWorld(uint32_t seed) {
    // All randomness comes from this local state, so a seed rebuilds the same world whatever the
    // index setting is.
    uint32_t rng = seed;
    const int sizes[3] = {32, 48, 64};
    const int n = sizes[Lcg(&rng) % 3];
    ResetWorld(n);
    int buildings = 20 + (int)(Lcg(&rng) % 60);
    for (int i = 0; i < buildings; i++) {
        int type = (int)(Lcg(&rng) % BUILDING_TYPE_COUNT);
        // Tile coordinates run from -1 to n - 2, so some placements hang off the map or overlap. A
        // spawn that returns null is skipped.
        int tx = (int)(Lcg(&rng) % (uint32_t)n) - 1;
        int ty = (int)(Lcg(&rng) % (uint32_t)n) - 1;
        int faction = (int)(Lcg(&rng) % 3);
        bool complete = Lcg(&rng) % 4 != 0;
        Building *b = EntityManager_SpawnBuilding(type, faction, tx, ty, complete);
        if (!b) continue;
        if (Lcg(&rng) % 5 == 0) b->hp = b->maxHp * Uniform(&rng, 0.2f, 0.9f);
        if (Lcg(&rng) % 8 == 0) b->offline = 1;
        for (int q = (int)(Lcg(&rng) % 4); q > 0; q--) {
            // Random queue requests are issued without checking the result, so types the building
            // cannot produce are simply refused.
            EntityManager_QueueUnit(b, (int)(Lcg(&rng) % UNIT_TYPE_COUNT));
        }
    }
    int units = 100 + (int)(Lcg(&rng) % 700);
    float world = (float)(n * TILE_SIZE);
    for (int i = 0; i < units; i++) {
        float x, y;
        if (Lcg(&rng) % 3 == 0) {  // lattice: many exact ties
            x = 48.0f * (float)(Lcg(&rng) % (uint32_t)n);
            y = 48.0f * (float)(Lcg(&rng) % (uint32_t)n);
        } else {
            // Positions may lie up to 100 units outside the map on every side.
            x = Uniform(&rng, -100.0f, world + 100.0f);
            y = Uniform(&rng, -100.0f, world + 100.0f);
        }
        int faction = (int)(Lcg(&rng) % 5);
        Unit *u = EntityManager_SpawnUnit((int)(Lcg(&rng) % UNIT_TYPE_COUNT), faction, x, y);
        // Up to 799 units are asked for. A null result means the pool is full, and the loop ends
        // there.
        if (!u) break;
        if (Lcg(&rng) % 4 == 0) u->hp = u->maxHp * Uniform(&rng, 0.1f, 0.9f);
        if (Lcg(&rng) % 10 == 0) u->offline = 1;
    }
    int unitCount = 0, buildingCount = 0;
    Unit *pool = EntityManager_GetAllUnits(&unitCount);
    Building *bpool = EntityManager_GetAllBuildings(&buildingCount);
    int highUnit = EntityManager_GetUnitHighWater();
    int highBuilding = EntityManager_GetBuildingHighWater();
    // Orders are given to every slot up to the high-water mark. Attack and repair targets are
    // picked at random, so units may target themselves or friends, which exercises those paths
    // too.
    for (int i = 0; i < highUnit; i++) {
        Unit *u = &pool[i];
        switch (Lcg(&rng) % 6) {
        case 0:
            EntityManager_UnitMoveTo(u, Uniform(&rng, 0, world), Uniform(&rng, 0, world));
            break;
        case 1:
            EntityManager_UnitPatrol(u, Uniform(&rng, 0, world), Uniform(&rng, 0, world));
            break;
        case 2:
            EntityManager_UnitAttackTarget(u, pool[Lcg(&rng) % (uint32_t)highUnit].id, -1);
            break;
        case 3:
            if (highBuilding > 0) EntityManager_UnitAttackTarget(u, -1, bpool[Lcg(&rng) % (uint32_t)highBuilding].id);
            break;
        case 4:
            if (highBuilding > 0) EntityManager_UnitConstructBuilding(u, bpool[Lcg(&rng) % (uint32_t)highBuilding].id);
            // Case 4 issues a construct order followed by a repair order on the same unit. The
            // repair target is a random unit or none.
            EntityManager_UnitRepairTarget(u, Lcg(&rng) % 2 ? pool[Lcg(&rng) % (uint32_t)highUnit].id : -1, -1);
            break;
        default:
            break;
        }
    }
}

uint64_t Fnv(const void *data, size_t size, uint64_t h) {
    const unsigned char *p = (const unsigned char *)data;
    // 64-bit FNV-1a: XOR in each byte, then multiply by the FNV prime, chained through h so
    // several buffers fold into one hash.
    for (size_t i = 0; i < size; i++) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

uint64_t WorldHash() {
    int nu = 0, nb = 0, np = 0;
    const Unit *units = EntityManager_GetAllUnits(&nu);
    const Building *buildings = EntityManager_GetAllBuildings(&nb);
    const Projectile *shots = Combat_GetProjectiles(&np);
    // The FNV-1a offset basis starts the chain. Units and buildings are hashed as their raw pool
    // bytes, so any change to any field shows.
    uint64_t h = 1469598103934665603ull;
    h = Fnv(units, sizeof(Unit) * (size_t)nu, h);
    h = Fnv(buildings, sizeof(Building) * (size_t)nb, h);
    // Field by field: a projectile slot's padding is not ours to rely on.
    for (int i = 0; i < np; i++) {
        const Projectile &p = shots[i];
        // Free projectile slots are skipped, so only live shots and their listed fields affect the
        // hash.
        if (!p.active) continue;
        float f[9] = {p.pos.x, p.pos.y, p.vel.x, p.vel.y, p.target.x, p.target.y, p.damage, p.splashRadius, p.life};
        int32_t n[4] = {p.id, p.kind, p.faction, p.ownerId};
        h = Fnv(f, sizeof(f), Fnv(n, sizeof(n), h));
    }
    return h;
}

// Runs a random world with combat, returning the hash after every frame.
// `indexed` switches the searches of both for the whole run.
std::vector<uint64_t> RunRandomWorld(uint32_t seed, bool indexed, int frames) {
    // The index is set before the world is built, so the setup and every frame of the run use the
    // same search.
    SpatialIndex_SetEnabled(indexed);
    BuildRandomWorld(seed);
    std::vector<uint64_t> hashes;
    // A second local stream drives the frame lengths. It depends only on the seed, so the plain
    // and indexed runs see identical dt sequences.
    uint32_t rng = seed ^ 0x9e3779b9u;
    for (int f = 0; f < frames; f++) {
        // Frame lengths run from 5 ms to 200 ms.
        float dt = Uniform(&rng, 0.005f, 0.2f);  // up to a 4x game speed frame
        EntityManager_Update(dt);
        int nu = 0, nb = 0;
        Unit *units = EntityManager_GetAllUnits(&nu);
        Building *buildings = EntityManager_GetAllBuildings(&nb);
        Combat_Update(dt, units, nu, buildings, nb);
        hashes.push_back(WorldHash());
    }
    // The index is turned back on, the default the other tests expect.
    SpatialIndex_SetEnabled(true);
    return hashes;
}

TEST(EntityUpdateIndex, RandomWorldsMatchThePlainScanFrameByFrame) {
    // Twelve seeds run 150 frames each way. The index of the first differing frame is reported,
    // with -1 meaning the pools matched throughout.
    for (uint32_t seed = 1; seed <= 12; seed++) {
        SCOPED_TRACE(seed);
        std::vector<uint64_t> plain = RunRandomWorld(seed, false, 150);
        std::vector<uint64_t> indexed = RunRandomWorld(seed, true, 150);
        int firstDiff = -1;
        for (size_t f = 0; f < plain.size(); f++) {
            if (plain[f] != indexed[f]) {
                firstDiff = (int)f;
                break;
            }
        }
        EXPECT_EQ(firstDiff, -1);
    }
}

TEST(EntityUpdateIndex, SameWorldSameHash) {
    // The same seed run twice with the index on must give identical hashes at every frame.
    std::vector<uint64_t> a = RunRandomWorld(99, true, 60);
    std::vector<uint64_t> b = RunRandomWorld(99, true, 60);
    EXPECT_EQ(a, b);
    // Comparing the first and last hash shows the world actually changed, so matching runs are not
    // matching only because nothing moved.
    EXPECT_NE(a.front(), a.back());  // the world did change
}

}  // namespace
