// Entity manager: pools, ids, lookups, the order operations with their
// refusals, and the production queues. Each test starts from a fresh match
// (EntityManager_Init + an empty obstacle grid).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "core/config.h"
#include "sim/entity_manager.h"
#include "sim/pathfinder.h"

namespace {

// Fixture shared by every test: SetUp sets a 48-tile map, initialises and clears the pathfinder's
// obstacle grid, then resets the entity pools, so ids, slots, high-water marks and blocked tiles
// all start from zero. Tests that try other map sizes repeat the size, clear and init calls
// themselves, in the same order, before each case.
class EntityManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Config_SetMapSizeTiles(48);
        Pathfinder_Init();
        Pathfinder_Clear();
        EntityManager_Init();
    }
    // Puts the map back to 48 tiles after tests that loop over 32- and 64-tile maps, so a later
    // test does not inherit the last case's size.
    void TearDown() override { Config_SetMapSizeTiles(48); }
    // Slot index by pointer arithmetic against the pool base; passing nullptr skips the count
    // output. A pointer to the 501st unit gives 500, which is how the tests check that spawns
    // reuse the lowest free slot.
    static int SlotOf(const Unit *u) {
        return (int)(u - EntityManager_GetAllUnits(nullptr));
    }
    // Same slot arithmetic for the building pool.
    static int SlotOf(const Building *b) {
        return (int)(b - EntityManager_GetAllBuildings(nullptr));
    }
};

// ---------------------------------------------------------------- pools and ids

TEST_F(EntityManagerTest, FreshPoolsAfterInit) {
    // The unit pool holds 1024 entries and the building pool 256, and each getter reports that
    // capacity through the count pointer.
    int n = 0;
    Unit *units = EntityManager_GetAllUnits(&n);
    EXPECT_EQ(n, 1024);
    for (int i = 0; i < n; i++) ASSERT_EQ(units[i].active, 0);
    Building *buildings = EntityManager_GetAllBuildings(&n);
    EXPECT_EQ(n, 256);
    for (int i = 0; i < n; i++) ASSERT_EQ(buildings[i].active, 0);
    EXPECT_EQ(EntityManager_GetMaxUnits(), 1024);
    EXPECT_EQ(EntityManager_GetMaxBuildings(), 256);
    // High-water marks count slots ever taken, so zero means no spawn has happened yet; -1 is the
    // "no building selected" value.
    EXPECT_EQ(EntityManager_GetUnitHighWater(), 0);
    EXPECT_EQ(EntityManager_GetBuildingHighWater(), 0);
    EXPECT_EQ(EntityManager_GetSelectedBuildingId(), -1);

    // A second match starts its ids and creation order from 1 again.
    EntityManager_SpawnUnit(UNIT_COMPILER, 1, 0, 0);
    // Arguments are type, faction, tile column, tile row and whether the building starts finished.
    EntityManager_SpawnBuilding(BUILDING_FUSION_PLANT, 1, 2, 2, true);
    EntityManager_SetSelectedBuildingId(1);
    // Re-initialising mid-test must reset the selection, the high-water marks and both id
    // counters, not just the active flags.
    EntityManager_Init();
    EXPECT_EQ(EntityManager_GetSelectedBuildingId(), -1);
    EXPECT_EQ(EntityManager_GetUnitHighWater(), 0);
    Unit *u = EntityManager_SpawnUnit(UNIT_COMPILER, 1, 0, 0);
    Building *b = EntityManager_SpawnBuilding(BUILDING_FUSION_PLANT, 1, 5, 5, true);
    ASSERT_TRUE(u && b);
    EXPECT_EQ(u->id, 1);
    EXPECT_EQ(b->id, 1);
    // Units and buildings draw from one shared creation counter (powerSeq) but keep separate id
    // counters: the unit spawned first gets sequence 1 and the building after it 2, though both
    // have id 1.
    EXPECT_EQ(u->powerSeq, 1);
    EXPECT_EQ(b->powerSeq, 2);
}

TEST_F(EntityManagerTest, SpawnedUnitCopiesItsConfigAndClearsTheRest) {
    // Dirty a slot first, free it, and spawn into it again: nothing of the
    // old unit may survive.
    Unit *old = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 2, 10, 10);
    ASSERT_NE(old, nullptr);
    // Every field set here is one a spawn could leave behind in a reused slot.
    old->vel = {5, 5};
    old->bodyAngle = 1.0f;
    old->turretAngle = 2.0f;
    old->offline = 1;
    old->selected = 1;
    old->order = ORDER_WORK;
    old->pathCount = 7;
    old->pathIndex = 3;
    old->path[0] = {9, 9};
    old->fireCooldown = 0.5f;
    old->muzzleFlashTimer = 0.1f;
    old->animClock = 3.0f;
    // Destroying the only unit frees slot 0, so the first spawn in the loop below lands in the
    // dirtied slot.
    EntityManager_DestroyUnit(old->id);

    struct Case {
        int type;
        float altitude;
    };
    // Each case pairs a type with the altitude a fresh unit of that type must start at, 0 or 22.
    const Case cases[] = {{UNIT_WORM_PROBE, 0.0f}, {UNIT_ROOT_ESCALATOR, 22.0f}, {UNIT_PING_SCOUT, 22.0f},
                          {UNIT_COMPILER, 0.0f}};
    // The dirtied unit already used id 1 and sequence number 1, so the loop's first spawn expects
    // 2 for both, and each later one one more.
    int expectedId = 2;
    int expectedSeq = 2;
    for (const Case &c : cases) {
        SCOPED_TRACE(G_UNIT_CFG[c.type].id);
        Unit *u = EntityManager_SpawnUnit(c.type, 1, 100.0f, 200.0f);
        ASSERT_NE(u, nullptr);
        const UnitConfig &cfg = G_UNIT_CFG[c.type];
        Unit expected;
        // Zeroing the whole struct, padding included, means every field not assigned below must
        // also read as zero in the spawned unit for the byte comparison to pass.
        memset(&expected, 0, sizeof(expected));
        expected.id = expectedId++;
        expected.type = c.type;
        expected.faction = 1;
        expected.pos = {100.0f, 200.0f};
        expected.altitude = c.altitude;
        expected.hp = cfg.maxHp;
        expected.maxHp = cfg.maxHp;
        expected.speed = cfg.speed;
        expected.attackRange = cfg.attackRange;
        expected.damage = cfg.damage;
        expected.sightTiles = cfg.sightTiles;
        expected.powerUpkeep = cfg.powerUpkeep;
        expected.isAir = cfg.isAir;
        expected.isRecon = cfg.isRecon;
        expected.fireRate = cfg.fireRate;
        expected.projectileKind = cfg.projectileKind;
        expected.active = 1;
        expected.powerSeq = expectedSeq++;
        expected.order = ORDER_NONE;
        // Target ids of -1 mean no target, and orderTarget starts at the spawn point.
        expected.targetUnitId = -1;
        expected.targetBuildingId = -1;
        expected.orderTarget = {100.0f, 200.0f};
        // memcmp compares raw bytes, padding included, so it only passes if spawn clears the
        // entire slot before filling it; the two checks after it give readable failures on the
        // fields most likely to differ.
        EXPECT_EQ(memcmp(u, &expected, sizeof(Unit)), 0);
        EXPECT_EQ(u->altitude, c.altitude);
        EXPECT_EQ(u->hp, cfg.maxHp);
    }
}

TEST_F(EntityManagerTest, InvalidTypesAreRejectedWithoutSideEffects) {
    // Type values outside the config tables, both negative and past the end, must return null.
    const int badUnits[] = {-1, 7, 100, -1000};
    for (int t : badUnits) EXPECT_EQ(EntityManager_SpawnUnit(t, 1, 0, 0), nullptr) << t;
    const int badBuildings[] = {-1, 10, 100};
    for (int t : badBuildings) EXPECT_EQ(EntityManager_SpawnBuilding(t, 1, 0, 0, true), nullptr) << t;
    // Refused spawns must take no slot, id or creation number, which the first valid spawns below
    // confirm by getting id 1 and sequences 1 and 2.
    EXPECT_EQ(EntityManager_GetUnitHighWater(), 0);
    EXPECT_EQ(EntityManager_GetBuildingHighWater(), 0);
    Unit *u = EntityManager_SpawnUnit(UNIT_COMPILER, 1, 0, 0);
    Building *b = EntityManager_SpawnBuilding(BUILDING_LASER_TURRET, 1, 0, 0, true);
    EXPECT_EQ(u->id, 1);
    EXPECT_EQ(b->id, 1);
    EXPECT_EQ(u->powerSeq, 1);
    EXPECT_EQ(b->powerSeq, 2);
}

TEST_F(EntityManagerTest, FullUnitPoolRefusesAndChangesNothing) {
    // Fills every slot in order, so slot i holds the unit with id i + 1.
    for (int i = 0; i < 1024; i++) ASSERT_NE(EntityManager_SpawnUnit(UNIT_WORM_PROBE, 1, (float)i, 0), nullptr);
    EXPECT_EQ(EntityManager_GetUnitHighWater(), 1024);

    int n = 0;
    Unit *pool = EntityManager_GetAllUnits(&n);
    // Static because a snapshot of 1024 units is a large object for the stack; the byte comparison
    // then shows the refused spawn wrote nothing anywhere in the pool.
    static Unit before[MAX_UNITS];
    memcpy(before, pool, sizeof(before));
    EXPECT_EQ(EntityManager_SpawnUnit(UNIT_COMPILER, 2, 5, 5), nullptr);
    EXPECT_EQ(memcmp(before, pool, sizeof(before)), 0);

    // After one dies the next spawn takes exactly its slot, with a fresh id
    // (the failed spawn consumed neither an id nor a sequence number).
    EntityManager_DestroyUnit(501);
    Unit *u = EntityManager_SpawnUnit(UNIT_COMPILER, 2, 5, 5);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(SlotOf(u), 500);
    // 1024 ids were handed out before, so the next is 1025; the equal sequence number shows the
    // refused spawn consumed none either.
    EXPECT_EQ(u->id, 1025);
    EXPECT_EQ(u->powerSeq, 1025);
    EXPECT_EQ(EntityManager_GetUnit(501), nullptr);
    EXPECT_EQ(EntityManager_GetUnit(1025), u);
}

TEST_F(EntityManagerTest, FullBuildingPoolRefusesAndChangesNothing) {
    for (int i = 0; i < 256; i++) {
        // Turrets are one tile each, laid row by row across the 48-tile width: 256 of them cover
        // rows 0 to 4 fully and row 5 up to column 15, leaving tile (40, 40) free.
        ASSERT_NE(EntityManager_SpawnBuilding(BUILDING_LASER_TURRET, 1, i % 48, i / 48, true), nullptr);
    }
    Building *pool = EntityManager_GetAllBuildings(nullptr);
    static Building before[MAX_BUILDINGS];
    memcpy(before, pool, sizeof(before));
    EXPECT_EQ(EntityManager_SpawnBuilding(BUILDING_FUSION_PLANT, 1, 40, 40, true), nullptr);
    EXPECT_EQ(memcmp(before, pool, sizeof(before)), 0);
    EXPECT_FALSE(Pathfinder_IsObstacle(40, 40));  // the refused building left no footprint

    // Building id 10 lives in slot 9, which the fusion plant must then take.
    EntityManager_DestroyBuilding(10);
    Building *b = EntityManager_SpawnBuilding(BUILDING_FUSION_PLANT, 1, 40, 40, true);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SlotOf(b), 9);
    EXPECT_EQ(b->id, 257);
}

TEST_F(EntityManagerTest, SlotsAreReusedLowestFirstWhileIdsKeepRising) {
    Unit *u[6];
    // Ids 1 to 6 fill slots 0 to 5.
    for (int i = 0; i < 6; i++) u[i] = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 1, 0, 0);
    EntityManager_DestroyUnit(5);  // slot 4
    EntityManager_DestroyUnit(3);  // slot 2
    EXPECT_EQ(EntityManager_GetUnitHighWater(), 6);  // never lowered

    // Free slots are 2, 4 and then the untouched 6, taken in that order; the high-water mark rises
    // to 7 only when slot 6 is first used.
    Unit *a = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 1, 0, 0);
    Unit *b = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 1, 0, 0);
    Unit *c = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 1, 0, 0);
    EXPECT_EQ(a, u[2]);
    EXPECT_EQ(b, u[4]);
    EXPECT_EQ(SlotOf(c), 6);
    EXPECT_EQ(a->id, 7);
    EXPECT_EQ(b->id, 8);
    EXPECT_EQ(c->id, 9);
    EXPECT_EQ(EntityManager_GetUnitHighWater(), 7);

    // Buildings the same way, on their own id sequence.
    Building *bs[3];
    // Turrets at tiles 0, 2 and 4 get ids 1 to 3 in slots 0 to 2; destroying id 1 frees slot 0,
    // which the next turret takes with id 4 while the high-water mark stays 3.
    for (int i = 0; i < 3; i++) bs[i] = EntityManager_SpawnBuilding(BUILDING_LASER_TURRET, 1, i * 2, 0, true);
    EntityManager_DestroyBuilding(1);
    Building *nb = EntityManager_SpawnBuilding(BUILDING_LASER_TURRET, 1, 10, 0, true);
    EXPECT_EQ(nb, bs[0]);
    EXPECT_EQ(nb->id, 4);
    EXPECT_EQ(EntityManager_GetBuildingHighWater(), 3);
}

TEST_F(EntityManagerTest, LookupsOfNoneIdsReturnNull) {
    Unit *u = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 1, 0, 0);
    Building *b = EntityManager_SpawnBuilding(BUILDING_FUSION_PLANT, 1, 4, 4, true);
    // A live slot that (wrongly) carries id 0 must still never answer id 0.
    Unit *units = EntityManager_GetAllUnits(nullptr);
    // Slot 7 was never spawned into, so setting active by hand makes a live entry whose id was
    // never assigned; lookups and destroys of non-positive ids must not match it.
    units[7].active = 1;
    Building *buildings = EntityManager_GetAllBuildings(nullptr);
    buildings[7].active = 1;

    // -2147483647 - 1 is the most negative int, written this way because the literal 2147483648
    // does not fit in an int.
    const int none[] = {0, -1, -7, -2147483647 - 1};
    for (int id : none) {
        EXPECT_EQ(EntityManager_GetUnit(id), nullptr) << id;
        EXPECT_EQ(EntityManager_GetBuilding(id), nullptr) << id;
        // Destroy with these ids must be a no-op too; the active checks after the loop show the
        // hand-made live slots survived.
        EntityManager_DestroyUnit(id);
        EntityManager_DestroyBuilding(id);
    }
    EXPECT_EQ(units[7].active, 1);
    EXPECT_EQ(buildings[7].active, 1);
    EXPECT_EQ(EntityManager_GetUnit(1), u);
    EXPECT_EQ(EntityManager_GetBuilding(1), b);
    // Id 2 was never handed out by either counter, so both lookups must miss rather than match a
    // free slot.
    EXPECT_EQ(EntityManager_GetUnit(2), nullptr);     // never spawned
    EXPECT_EQ(EntityManager_GetBuilding(2), nullptr);

    EntityManager_DestroyUnit(1);
    EntityManager_DestroyBuilding(1);
    EXPECT_EQ(EntityManager_GetUnit(1), nullptr);
    EXPECT_EQ(EntityManager_GetBuilding(1), nullptr);
}

// Long matches spawn many thousands of units; lookups must stay exact for
// old survivors, for recycled slots, and for slots freed by clearing
// `active` directly (as combat does).
TEST_F(EntityManagerTest, LookupsStayExactOverManyThousandSpawns) {
    // The veteran stays in slot 0 for the whole test, so every loop spawn lands in slot 1, freed
    // at the end of the previous iteration.
    Unit *veteran = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 1, 0, 0);  // id 1, slot 0
    Building *hq = EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, 1, 0, 0, true);  // id 1
    int lastDead = 0;
    for (int i = 0; i < 9000; i++) {
        Unit *u = EntityManager_SpawnUnit(UNIT_COMPILER, 2, (float)i, 0);
        ASSERT_NE(u, nullptr);
        ASSERT_EQ(SlotOf(u), 1);  // always the lowest free slot
        ASSERT_EQ(EntityManager_GetUnit(u->id), u);
        // Odd iterations free the slot by clearing active only, so a lookup must check the slot's
        // own flag rather than depend on bookkeeping done by DestroyUnit.
        if (i % 2) {
            u->active = 0;  // removed the way combat removes a unit
        } else {
            EntityManager_DestroyUnit(u->id);
        }
        ASSERT_EQ(EntityManager_GetUnit(u->id), nullptr);
        // The loop spawns ids 2 to 9001 (9000 units after the veteran's id 1), so the last one
        // recorded is 9001.
        lastDead = u->id;
    }
    for (int i = 0; i < 3000; i++) {
        // Each turret goes on the same tile, clear of the HQ's 3x3 footprint at the origin, and
        // lands in slot 1 just as the units above do.
        Building *b = EntityManager_SpawnBuilding(BUILDING_LASER_TURRET, 2, 10, 10, true);
        ASSERT_EQ(EntityManager_GetBuilding(b->id), b);
        b->active = 0;
        ASSERT_EQ(EntityManager_GetBuilding(b->id), nullptr);
    }
    EXPECT_EQ(lastDead, 9001);
    EXPECT_EQ(EntityManager_GetUnit(1), veteran);
    EXPECT_EQ(EntityManager_GetBuilding(1), hq);
    // Dead ids from across the run must all miss, even though each of them once occupied slot 1.
    for (int id : {2, 4097, 4098, 8193, 9001}) EXPECT_EQ(EntityManager_GetUnit(id), nullptr) << id;
    EXPECT_EQ(EntityManager_GetUnit(9002), nullptr);  // not spawned yet
    // Only slots 0 and 1 were ever taken, however many spawns went through them.
    EXPECT_EQ(EntityManager_GetUnitHighWater(), 2);
}

TEST_F(EntityManagerTest, DestroyUnitDeselectsIt) {
    Unit *u = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 1, 0, 0);
    u->selected = 1;
    EntityManager_DestroyUnit(u->id);
    EXPECT_EQ(u->active, 0);
    EXPECT_EQ(u->selected, 0);
    // Id 1 is already free, so this call finds no live unit and must change nothing, the
    // high-water mark included.
    EntityManager_DestroyUnit(1);  // a second destroy finds nothing
    EXPECT_EQ(EntityManager_GetUnitHighWater(), 1);
}

TEST_F(EntityManagerTest, BuildingSpawnStatesAndFootprint) {
    struct Case {
        int type;
        bool complete;
        float hp;
        float progress;
        int underConstruction;
        int hqLevel;
    };
    // Finished buildings start at full hit points and progress 1; unfinished sites start at
    // progress 0.05 with underConstruction set; hqLevel is 1 only for the HQ type. Example: the
    // unfinished HQ starts at 250, a tenth of its 2500.
    const Case cases[] = {
        {BUILDING_SUPERCOMPUTE_HQ, true, 2500.0f, 1.0f, 0, 1},
        {BUILDING_QUANTUM_RELAY, false, 140.0f, 0.05f, 1, 0},
        {BUILDING_LASER_TURRET, true, 1000.0f, 1.0f, 0, 0},
        {BUILDING_HEAVY_WAR_FACTORY, false, 180.0f, 0.05f, 1, 0},
        // No construction work needed: finished at once, but with the
        // site's 10 % hit points.
        {BUILDING_SUPERCOMPUTE_HQ, false, 250.0f, 1.0f, 0, 1},
    };
    // Each case moves 4 tiles right, enough to keep 3-tile footprints from touching.
    int x = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << G_BUILDING_CFG[c.type].id << " complete=" << c.complete);
        Building *b = EntityManager_SpawnBuilding(c.type, 2, x, 6, c.complete);
        ASSERT_NE(b, nullptr);
        const BuildingConfig &cfg = G_BUILDING_CFG[c.type];
        EXPECT_EQ(b->type, c.type);
        EXPECT_EQ(b->faction, 2);
        EXPECT_EQ(b->tileX, x);
        EXPECT_EQ(b->tileY, 6);
        EXPECT_EQ(b->widthTiles, cfg.widthTiles);
        EXPECT_EQ(b->heightTiles, cfg.heightTiles);
        EXPECT_EQ(b->maxHp, cfg.maxHp);
        EXPECT_EQ(b->buildTime, cfg.buildTime);
        EXPECT_FLOAT_EQ(b->hp, c.hp);
        EXPECT_FLOAT_EQ(b->buildProgress, c.progress);
        EXPECT_EQ(b->underConstruction, c.underConstruction);
        EXPECT_EQ(b->hqLevel, c.hqLevel);
        EXPECT_EQ(b->active, 1);
        EXPECT_EQ(b->offline, 0);
        EXPECT_EQ(b->queueCount, 0);
        EXPECT_EQ(b->age, 0.0f);
        // The whole footprint blocks, and nothing right of or below it.
        for (int tx = x; tx < x + cfg.widthTiles; tx++)
            for (int ty = 6; ty < 6 + cfg.heightTiles; ty++) EXPECT_TRUE(Pathfinder_IsObstacle(tx, ty));
        // Checks the first tile past each edge, so a footprint one tile too large would fail.
        EXPECT_FALSE(Pathfinder_IsObstacle(x + cfg.widthTiles, 6));
        EXPECT_FALSE(Pathfinder_IsObstacle(x, 6 + cfg.heightTiles));
        x += 4;
    }
}

// A reused building slot keeps nothing of its last occupant: queue, turret,
// timers, offline flag and age all start from zero again.
// A building's tiles feed the path grid, world positions (tile * 48) and
// spawn points, so only a footprint wholly on the map is accepted; a refused
// spawn leaves the pools and the path grid as they were.
TEST_F(EntityManagerTest, BuildingsOnlyOnAFootprintInsideTheMap) {
    // An HQ at tile 45 on a 48-tile map covers 45, 46 and 47, the last column; at 46 it would need
    // column 48 and must be refused.
    const int HQ = BUILDING_SUPERCOMPUTE_HQ;  // 3 x 3
    const int TURRET = BUILDING_LASER_TURRET;  // 1 x 1
    // Overflow cases: 2147483646 plus the HQ's width of 3 passes the int maximum, and 50000000
    // tiles times 48 is 2.4 billion, beyond 2147483647, so a bounds test built on those sums would
    // wrap; every one must still be refused.
    struct Case {
        const char *name;
        int map, type, tileX, tileY;
        bool accepted;
    } cases[] = {
        {"top-left corner", 48, HQ, 0, 0, true},
        {"bottom-right corner", 48, HQ, 45, 45, true},
        {"one column past the right edge", 48, HQ, 46, 45, false},
        {"one row past the bottom edge", 48, HQ, 45, 46, false},
        {"left of the map", 48, TURRET, -1, 10, false},
        {"above the map", 48, TURRET, 10, -1, false},
        {"last tile", 48, TURRET, 47, 47, true},
        {"just outside", 48, TURRET, 48, 47, false},
        {"footprint sum overflows int", 48, HQ, 2147483646, 10, false},
        {"footprint sum overflows int (y)", 48, HQ, 10, 2147483646, false},
        {"world position overflows int", 48, TURRET, 50000000, 50000000, false},
        {"most negative", 48, TURRET, -2147483647 - 1, 0, false},
        {"small map edge", 32, HQ, 29, 29, true},
        {"outside the small map", 32, HQ, 30, 0, false},
        {"large map edge", 64, HQ, 61, 61, true},
        {"outside the large map", 64, TURRET, 64, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case re-initialises with its own map size, so acceptance is judged against that
        // size: on 32 tiles the HQ fits at 29 (covering 29 to 31) but not at 30.
        Config_SetMapSizeTiles(c.map);
        Pathfinder_Clear();
        EntityManager_Init();
        Building *b = EntityManager_SpawnBuilding(c.type, 1, c.tileX, c.tileY, true);
        EXPECT_EQ(b != nullptr, c.accepted);
        EXPECT_EQ(EntityManager_GetBuildingHighWater(), c.accepted ? 1 : 0);
        // Counting blocked tiles over the whole map shows an accepted spawn blocks exactly width
        // times height tiles and a refused one blocks none.
        int blocked = 0;
        for (int x = 0; x < c.map; x++)
            for (int y = 0; y < c.map; y++) blocked += Pathfinder_IsObstacle(x, y) ? 1 : 0;
        const int area = G_BUILDING_CFG[c.type].widthTiles * G_BUILDING_CFG[c.type].heightTiles;
        EXPECT_EQ(blocked, c.accepted ? area : 0);
    }
}

// Move and patrol targets come from the mouse, the HUD and the LAN: a point
// that is not a number is refused (the unit keeps its order), any finite
// point is clamped onto the map so that no unit walks off it for good.
TEST_F(EntityManagerTest, MoveAndPatrolTargetsStayOnTheMap) {
    // Clamped targets land in [0, map tiles * 48 - 1]: on 48 tiles the far edge is 2303, so 1e30,
    // the float maximum and exactly 2304 all become 2303, and -50 becomes 0. NaN and infinities
    // are refused, not clamped.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float big = std::numeric_limits<float>::max();
    struct Case {
        const char *name;
        int map;
        float x, y;
        bool accepted;
        float expectX, expectY;
    } cases[] = {
        {"on the map", 48, 700.0f, 300.0f, true, 700.0f, 300.0f},
        {"left of the map", 48, -50.0f, 300.0f, true, 0.0f, 300.0f},
        {"far below", 48, 300.0f, 1e30f, true, 300.0f, 48 * 48 - 1.0f},
        {"far beyond both", 48, big, -big, true, 48 * 48 - 1.0f, 0.0f},
        {"just past the edge", 48, 48 * 48.0f, 48 * 48.0f, true, 48 * 48 - 1.0f, 48 * 48 - 1.0f},
        {"large map", 64, 1e9f, 3000.0f, true, 64 * 48 - 1.0f, 3000.0f},
        {"small map", 32, 2000.0f, 10.0f, true, 32 * 48 - 1.0f, 10.0f},
        {"NaN x", 48, nan, 300.0f, false, 0, 0},
        {"NaN y", 48, 300.0f, nan, false, 0, 0},
        {"infinite", 48, inf, 300.0f, false, 0, 0},
        {"minus infinite", 48, -inf, -inf, false, 0, 0},
    };
    // Runs every case once as a move and once as a patrol, each on a ground and an air unit.
    for (bool patrol : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << (patrol ? "patrol, " : "move, ") << c.name);
            Config_SetMapSizeTiles(c.map);
            Pathfinder_Clear();
            EntityManager_Init();
            Unit *u = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 1, 100, 100);
            Unit *air = EntityManager_SpawnUnit(UNIT_BOTNET_SWARM, 1, 100, 100);
            ASSERT_NE(u, nullptr);
            ASSERT_NE(air, nullptr);
            for (Unit *w : {u, air}) {
                EntityManager_UnitMoveTo(w, 500, 600);  // the order a refusal must keep
                if (patrol) {
                    EntityManager_UnitPatrol(w, c.x, c.y);
                } else {
                    EntityManager_UnitMoveTo(w, c.x, c.y);
                }
                // A refused target must leave the earlier move untouched, down to a path whose
                // last waypoint is still (500, 600); an accepted one ends its path at the clamped
                // point.
                if (!c.accepted) {
                    EXPECT_EQ(w->order, ORDER_MOVE);
                    EXPECT_EQ(w->orderTarget.x, 500.0f);
                    EXPECT_EQ(w->orderTarget.y, 600.0f);
                    ASSERT_GT(w->pathCount, 0);
                    EXPECT_EQ(w->path[w->pathCount - 1].x, 500.0f);
                    EXPECT_EQ(w->path[w->pathCount - 1].y, 600.0f);
                    continue;
                }
                EXPECT_EQ(w->order, patrol ? ORDER_PATROL : ORDER_MOVE);
                EXPECT_EQ(w->orderTarget.x, c.expectX);
                EXPECT_EQ(w->orderTarget.y, c.expectY);
                ASSERT_GT(w->pathCount, 0);
                EXPECT_EQ(w->path[w->pathCount - 1].x, c.expectX);
                EXPECT_EQ(w->path[w->pathCount - 1].y, c.expectY);
            }
        }
    }
}

TEST_F(EntityManagerTest, SpawnedBuildingClearsTheOldSlot) {
    struct Case {
        int type;
        bool complete;
        float hp, progress;
        int underConstruction, hqLevel;
    };
    const Case cases[] = {
        {BUILDING_FUSION_PLANT, false, 90.0f, 0.05f, 1, 0},
        {BUILDING_SUPERCOMPUTE_HQ, true, 2500.0f, 1.0f, 0, 1},
    };
    // Only buildings spawn here, so ids and sequence numbers rise together: case 1's old factory
    // takes 1 and the new building 2; case 2's old factory takes 3 and the new one 4. Each counter
    // is bumped once for the old spawn and once when the expected record is filled.
    int expectedId = 1;
    int expectedSeq = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(G_BUILDING_CFG[c.type].id);
        Building *old = EntityManager_SpawnBuilding(BUILDING_HEAVY_WAR_FACTORY, 2, 3, 3, true);
        ASSERT_NE(old, nullptr);
        expectedId++;
        expectedSeq++;
        // The heavy war factory is the trojan's factory type, so all three queue calls succeed and
        // the queue really holds entries before the slot is freed.
        for (int i = 0; i < 3; i++) EntityManager_QueueUnit(old, UNIT_TROJAN_INJECTOR);
        old->queue[0].elapsed = 2.0f;
        old->offline = 1;
        old->turretAngle = 1.5f;
        old->fireCooldown = 0.7f;
        old->muzzleFlashTimer = 0.1f;
        old->age = 42.0f;
        // The building from the previous case was destroyed at its end, so the old factory and
        // then the new building both take the lowest free slot.
        const int oldSlot = SlotOf(old);
        EntityManager_DestroyBuilding(old->id);

        Building *b = EntityManager_SpawnBuilding(c.type, 1, 10, 12, c.complete);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(SlotOf(b), oldSlot);
        const BuildingConfig &cfg = G_BUILDING_CFG[c.type];
        Building expected;
        // Zero-filling the expected record means the queue, timers, turret angle, offline flag and
        // age must all come back as zero.
        memset(&expected, 0, sizeof(expected));
        expected.id = expectedId++;
        expected.type = c.type;
        expected.faction = 1;
        expected.tileX = 10;
        expected.tileY = 12;
        expected.widthTiles = cfg.widthTiles;
        expected.heightTiles = cfg.heightTiles;
        expected.hp = c.hp;
        expected.maxHp = cfg.maxHp;
        expected.active = 1;
        expected.underConstruction = (uint8_t)c.underConstruction;
        expected.buildProgress = c.progress;
        expected.buildTime = cfg.buildTime;
        expected.powerSeq = expectedSeq++;
        expected.hqLevel = c.hqLevel;
        EXPECT_EQ(memcmp(b, &expected, sizeof(Building)), 0);
        EntityManager_DestroyBuilding(b->id);
    }
}

TEST_F(EntityManagerTest, DestroyBuildingFreesFootprintAndSelection) {
    // The heavy factory covers tiles 10 to 12 on both axes, all of which must be free again after
    // its destroy.
    Building *a = EntityManager_SpawnBuilding(BUILDING_HEAVY_WAR_FACTORY, 1, 10, 10, true);
    Building *b = EntityManager_SpawnBuilding(BUILDING_FUSION_PLANT, 1, 20, 20, true);
    EntityManager_SetSelectedBuildingId(b->id);
    EntityManager_DestroyBuilding(a->id);  // not the selected one
    EXPECT_EQ(EntityManager_GetSelectedBuildingId(), b->id);
    for (int tx = 10; tx < 13; tx++)
        for (int ty = 10; ty < 13; ty++) EXPECT_FALSE(Pathfinder_IsObstacle(tx, ty));
    EntityManager_DestroyBuilding(b->id);
    // Destroying the selected building resets the selection to -1.
    EXPECT_EQ(EntityManager_GetSelectedBuildingId(), -1);
    EXPECT_FALSE(Pathfinder_IsObstacle(20, 20));
    EXPECT_EQ(b->active, 0);
}

// ---------------------------------------------------------------- orders

// Every order operation, as one callable, for the refusal table.
struct OrderOp {
    const char *name;
    std::function<void(Unit *)> apply;
};

// Captures the ids by value because the lambdas outlive this function's parameters; enemyUnitId
// serves as both attack and repair unit target, buildingId as attack, construct and repair
// building.
std::vector<OrderOp> AllOrders(int enemyUnitId, int buildingId) {
    return {
        {"move", [](Unit *u) { EntityManager_UnitMoveTo(u, 900, 900); }},
        {"patrol", [](Unit *u) { EntityManager_UnitPatrol(u, 900, 900); }},
        {"attack unit", [=](Unit *u) { EntityManager_UnitAttackTarget(u, enemyUnitId, -1); }},
        {"attack building", [=](Unit *u) { EntityManager_UnitAttackTarget(u, -1, buildingId); }},
        {"construct", [=](Unit *u) { EntityManager_UnitConstructBuilding(u, buildingId); }},
        {"repair unit", [=](Unit *u) { EntityManager_UnitRepairTarget(u, enemyUnitId, -1); }},
        {"repair building", [=](Unit *u) { EntityManager_UnitRepairTarget(u, -1, buildingId); }},
    };
}

TEST_F(EntityManagerTest, OrdersToOfflineOrDeadUnitsAreIgnored) {
    Unit *enemy = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 2, 600, 600);
    // An unfinished site, so the construct order names a building still under construction.
    Building *site = EntityManager_SpawnBuilding(BUILDING_FUSION_PLANT, 1, 15, 15, false);
    for (int type : {UNIT_WORM_PROBE, UNIT_COMPILER}) {
        for (const OrderOp &op : AllOrders(enemy->id, site->id)) {
            for (int state = 0; state < 2; state++) {
                SCOPED_TRACE(::testing::Message() << op.name << " type=" << type << (state ? " dead" : " offline"));
                // State 0 marks the new unit offline, state 1 destroys it before the order; either
                // way the order must leave every byte of the unit unchanged.
                Unit *u = EntityManager_SpawnUnit(type, 1, 100, 100);
                if (state == 0)
                    u->offline = 1;
                else
                    EntityManager_DestroyUnit(u->id);
                Unit before = *u;
                op.apply(u);
                EXPECT_EQ(memcmp(&before, u, sizeof(Unit)), 0);
                // In the dead state this second destroy finds nothing, like any destroy of an
                // already freed id.
                EntityManager_DestroyUnit(u->id);
            }
        }
        // A null unit is ignored by every operation.
        for (const OrderOp &op : AllOrders(enemy->id, site->id)) op.apply(nullptr);
        // Stop is checked apart from the table because it is the one order an offline unit still
        // obeys.
        EntityManager_UnitStop(nullptr);
    }
}

TEST_F(EntityManagerTest, OrdersRefusedByUnitKind) {
    Unit *enemy = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 2, 600, 600);
    Building *site = EntityManager_SpawnBuilding(BUILDING_FUSION_PLANT, 1, 15, 15, false);
    struct Case {
        const char *what;
        int type;
        std::function<void(Unit *)> apply;
    };
    const int eid = enemy->id;
    const int sid = site->id;
    // Attacks need an armed unit; construction and repair are refused for armed units and the
    // scout; construction is also refused for ids 0, -1 and one never spawned.
    const Case cases[] = {
        {"unarmed scout attacks unit", UNIT_PING_SCOUT, [=](Unit *u) { EntityManager_UnitAttackTarget(u, eid, -1); }},
        {"unarmed compiler attacks building", UNIT_COMPILER, [=](Unit *u) { EntityManager_UnitAttackTarget(u, -1, sid); }},
        {"armed unit constructs", UNIT_WORM_PROBE, [=](Unit *u) { EntityManager_UnitConstructBuilding(u, sid); }},
        {"scout constructs", UNIT_PING_SCOUT, [=](Unit *u) { EntityManager_UnitConstructBuilding(u, sid); }},
        {"armed unit repairs", UNIT_TROJAN_INJECTOR, [=](Unit *u) { EntityManager_UnitRepairTarget(u, -1, sid); }},
        {"scout repairs unit", UNIT_PING_SCOUT, [=](Unit *u) { EntityManager_UnitRepairTarget(u, eid, -1); }},
        {"compiler constructs id 0", UNIT_COMPILER, [](Unit *u) { EntityManager_UnitConstructBuilding(u, 0); }},
        {"compiler constructs id -1", UNIT_COMPILER, [](Unit *u) { EntityManager_UnitConstructBuilding(u, -1); }},
        {"compiler constructs unknown id", UNIT_COMPILER, [](Unit *u) { EntityManager_UnitConstructBuilding(u, 99); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Unit *u = EntityManager_SpawnUnit(c.type, 1, 100, 100);
        EntityManager_UnitMoveTo(u, 300, 100);  // an order in progress must survive
        Unit before = *u;
        c.apply(u);
        // Byte equality shows the refused order left the move order, its path and its targets
        // untouched.
        EXPECT_EQ(memcmp(&before, u, sizeof(Unit)), 0);
        EntityManager_DestroyUnit(u->id);
    }
}

TEST_F(EntityManagerTest, StopClearsEverythingEvenWhenOffline) {
    Unit *u = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 1, 100, 100);
    Unit *enemy = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 2, 400, 100);
    EntityManager_UnitAttackTarget(u, enemy->id, -1);
    u->pos = {150, 120};
    u->vel = {30, 0};
    u->offline = 1;
    // Stop works on an offline unit, unlike the other orders, and pins orderTarget to the unit's
    // current position (150, 120) rather than the old attack goal.
    EntityManager_UnitStop(u);
    EXPECT_EQ(u->order, ORDER_NONE);
    EXPECT_EQ(u->targetUnitId, -1);
    EXPECT_EQ(u->targetBuildingId, -1);
    EXPECT_EQ(u->pathCount, 0);
    EXPECT_EQ(u->pathIndex, 0);
    EXPECT_EQ(u->vel.x, 0.0f);
    EXPECT_EQ(u->vel.y, 0.0f);
    EXPECT_EQ(u->orderTarget.x, 150.0f);
    EXPECT_EQ(u->orderTarget.y, 120.0f);
}

TEST_F(EntityManagerTest, MoveAndPatrolPlanAPathToTheirPoint) {
    Unit *u = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 1, 100, 100);
    // Stale values that a new move order must reset.
    u->targetUnitId = 4;
    u->targetBuildingId = 5;
    u->pathIndex = 3;
    EntityManager_UnitMoveTo(u, 700, 300);
    EXPECT_EQ(u->order, ORDER_MOVE);
    EXPECT_EQ(u->targetUnitId, -1);
    EXPECT_EQ(u->targetBuildingId, -1);
    EXPECT_EQ(u->orderTarget.x, 700.0f);
    EXPECT_EQ(u->orderTarget.y, 300.0f);
    ASSERT_EQ(u->pathCount, 1);  // open ground: straight there
    EXPECT_EQ(u->pathIndex, 0);
    EXPECT_EQ(u->path[0].x, 700.0f);
    EXPECT_EQ(u->path[0].y, 300.0f);

    EntityManager_UnitPatrol(u, 200, 800);
    EXPECT_EQ(u->order, ORDER_PATROL);
    EXPECT_EQ(u->orderTarget.y, 800.0f);
    EXPECT_EQ(u->path[u->pathCount - 1].x, 200.0f);
    EXPECT_EQ(u->path[u->pathCount - 1].y, 800.0f);

    // A wall of buildings between start and goal: the ground unit gets a
    // detour ending exactly at the goal; an air unit still flies straight.
    for (int ty = 0; ty < 20; ty += 2) EntityManager_SpawnBuilding(BUILDING_FUSION_PLANT, 1, 8, ty, true);
    Unit *g = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 1, 5 * 48, 5 * 48);
    EntityManager_UnitMoveTo(g, 14 * 48, 5 * 48);
    EXPECT_GT(g->pathCount, 1);
    EXPECT_EQ(g->path[g->pathCount - 1].x, 14.0f * 48);
    EXPECT_EQ(g->path[g->pathCount - 1].y, 5.0f * 48);
    Unit *air = EntityManager_SpawnUnit(UNIT_BOTNET_SWARM, 1, 5 * 48, 5 * 48);
    EntityManager_UnitMoveTo(air, 14 * 48, 5 * 48);
    EXPECT_EQ(air->pathCount, 1);
}

TEST_F(EntityManagerTest, AttackGoalByTarget) {
    Unit *enemy = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 2, 640, 120);
    // A 3x3 HQ at tiles 20..22: footprint x, y in [960, 1104].
    Building *hq = EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, 2, 20, 20, true);
    Building *gone = EntityManager_SpawnBuilding(BUILDING_FUSION_PLANT, 2, 30, 30, true);
    int goneId = gone->id;
    EntityManager_DestroyBuilding(goneId);

    struct Case {
        const char *what;
        int unitId, buildingId;
        float gx, gy;
    };
    // A building goal is the unit's position clamped into the footprint: from (500, 1000), x
    // clamps to 960 and y 1000 is already inside. A unit id other than -1 takes precedence over
    // the building id, so id 0 with a live HQ falls back to the attacker's own position, as do
    // targets that are gone.
    const Case cases[] = {
        {"enemy unit", enemy->id, -1, 640, 120},
        {"building: nearest footprint point", -1, hq->id, 960, 1000},
        {"building gone: own position", -1, goneId, 500, 1000},
        {"unit gone: own position", 999, -1, 500, 1000},
        {"unit id 0 with building: own position", 0, hq->id, 500, 1000},
        {"both none: own position", -1, -1, 500, 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Unit *u = EntityManager_SpawnUnit(UNIT_TROJAN_INJECTOR, 1, 500, 1000);
        EntityManager_UnitAttackTarget(u, c.unitId, c.buildingId);
        EXPECT_EQ(u->order, ORDER_ATTACK);
        // Target ids are stored as given even when nothing answers them, and the order is ATTACK
        // in every case.
        EXPECT_EQ(u->targetUnitId, c.unitId);
        EXPECT_EQ(u->targetBuildingId, c.buildingId);
        EXPECT_EQ(u->orderTarget.x, c.gx);
        EXPECT_EQ(u->orderTarget.y, c.gy);
        ASSERT_GE(u->pathCount, 1);
        EXPECT_EQ(u->pathIndex, 0);
        EXPECT_EQ(u->path[u->pathCount - 1].x, c.gx);
        EXPECT_EQ(u->path[u->pathCount - 1].y, c.gy);
        EntityManager_DestroyUnit(u->id);
    }
}

TEST_F(EntityManagerTest, ConstructionApproachesTheNearestFootprintEdge) {
    // A 2x2 site at tiles 10..11: footprint [480, 576] on both axes, centre 528.
    Building *site = EntityManager_SpawnBuilding(BUILDING_FUSION_PLANT, 1, 10, 10, false);
    struct Case {
        float x, y;    // compiler position
        float ax, ay;  // expected approach point
    };
    // The approach point is the compiler's position clamped into [480, 576] on each axis: (300,
    // 500) gives (480, 500), and (300, 300) clamps both axes to the corner (480, 480).
    const Case cases[] = {
        {300, 500, 480, 500},  // left of it: left edge, same height
        {700, 530, 576, 530},  // right
        {520, 200, 520, 480},  // above
        {500, 900, 500, 576},  // below
        {300, 300, 480, 480},  // diagonal: the corner
        {800, 800, 576, 576},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "compiler at " << c.x << "," << c.y);
        Unit *u = EntityManager_SpawnUnit(UNIT_COMPILER, 1, c.x, c.y);
        // A stale unit target that the construct order must clear.
        u->targetUnitId = 12;
        EntityManager_UnitConstructBuilding(u, site->id);
        // Construction runs as a move order with the site in targetBuildingId; orderTarget holds
        // the site centre, 480 + 48 = 528, while only the path ends at the edge.
        EXPECT_EQ(u->order, ORDER_MOVE);
        EXPECT_EQ(u->targetBuildingId, site->id);
        EXPECT_EQ(u->targetUnitId, -1);
        EXPECT_EQ(u->orderTarget.x, 528.0f);  // the job point stays the centre
        EXPECT_EQ(u->orderTarget.y, 528.0f);
        ASSERT_GE(u->pathCount, 1);
        EXPECT_EQ(u->pathIndex, 0);
        EXPECT_EQ(u->path[u->pathCount - 1].x, c.ax);
        EXPECT_EQ(u->path[u->pathCount - 1].y, c.ay);
        EntityManager_DestroyUnit(u->id);
    }
}

TEST_F(EntityManagerTest, RepairGoesToTheTargetLikeAnAttack) {
    Unit *friendUnit = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 1, 700, 100);
    Building *b = EntityManager_SpawnBuilding(BUILDING_FUSION_PLANT, 1, 10, 10, true);
    Unit *c = EntityManager_SpawnUnit(UNIT_COMPILER, 1, 300, 500);

    // Repairing a building uses the same clamped footprint point as an attack: from (300, 500)
    // against [480, 576] it is (480, 500), and unlike construction it is stored in orderTarget
    // itself. The order is MOVE.
    EntityManager_UnitRepairTarget(c, -1, b->id);
    EXPECT_EQ(c->order, ORDER_MOVE);
    EXPECT_EQ(c->targetUnitId, -1);
    EXPECT_EQ(c->targetBuildingId, b->id);
    EXPECT_EQ(c->orderTarget.x, 480.0f);
    EXPECT_EQ(c->orderTarget.y, 500.0f);

    // Switching to a unit target clears the building id, and the goal becomes the friendly unit's
    // own position.
    EntityManager_UnitRepairTarget(c, friendUnit->id, -1);
    EXPECT_EQ(c->targetUnitId, friendUnit->id);
    EXPECT_EQ(c->targetBuildingId, -1);
    EXPECT_EQ(c->orderTarget.x, 700.0f);
    EXPECT_EQ(c->orderTarget.y, 100.0f);
    EXPECT_EQ(c->path[c->pathCount - 1].x, 700.0f);
}

TEST_F(EntityManagerTest, NearestIdleCompiler) {
    // With no compilers on the map at all the search returns null.
    EXPECT_EQ(EntityManager_FindNearestIdleCompiler(1, 0, 0), nullptr);
    Unit *far = EntityManager_SpawnUnit(UNIT_COMPILER, 1, 400, 0);
    Unit *tieA = EntityManager_SpawnUnit(UNIT_COMPILER, 1, 100, 0);
    // tieA and tieB are both 100 from the origin, so the lower slot, tieA's, wins.
    Unit *tieB = EntityManager_SpawnUnit(UNIT_COMPILER, 1, 0, 100);  // same distance, later slot
    Unit *busy = EntityManager_SpawnUnit(UNIT_COMPILER, 1, 10, 0);
    // A move order makes this compiler busy, so it is skipped although it is closer than both
    // ties; the offline one, the other faction's and the probe at the origin are skipped too.
    EntityManager_UnitMoveTo(busy, 50, 50);
    Unit *offline = EntityManager_SpawnUnit(UNIT_COMPILER, 1, 5, 0);
    offline->offline = 1;
    EntityManager_SpawnUnit(UNIT_COMPILER, 2, 1, 0);    // other faction
    EntityManager_SpawnUnit(UNIT_WORM_PROBE, 1, 0, 0);  // not a compiler

    EXPECT_EQ(EntityManager_FindNearestIdleCompiler(1, 0, 0), tieA);
    EntityManager_DestroyUnit(tieA->id);
    EXPECT_EQ(EntityManager_FindNearestIdleCompiler(1, 0, 0), tieB);
    // From (390, 0) the far compiler is 10 away, against about 403 for tieB.
    EXPECT_EQ(EntityManager_FindNearestIdleCompiler(1, 390, 0), far);
    // Faction 3 owns no compilers.
    EXPECT_EQ(EntityManager_FindNearestIdleCompiler(3, 0, 0), nullptr);
}

// ---------------------------------------------------------------- production

TEST_F(EntityManagerTest, EachUnitQueuesOnlyAtItsFactoryType) {
    Building *at[BUILDING_TYPE_COUNT];
    // Buildings sit on a five-column grid 6 tiles apart, so no two footprints overlap.
    for (int t = 0; t < BUILDING_TYPE_COUNT; t++) at[t] = EntityManager_SpawnBuilding(t, 1, (t % 5) * 6, (t / 5) * 6, true);
    // For each unit type, the index of the one building type whose queue must accept it; every
    // other pairing must be refused and leave queueCount as it was.
    const int factoryOf[UNIT_TYPE_COUNT] = {0, 6, 6, 7, 7, 7, 0};
    for (int u = 0; u < UNIT_TYPE_COUNT; u++) {
        for (int t = 0; t < BUILDING_TYPE_COUNT; t++) {
            int count = at[t]->queueCount;
            bool ok = EntityManager_QueueUnit(at[t], u);
            EXPECT_EQ(ok, t == factoryOf[u]) << G_UNIT_CFG[u].id << " at " << G_BUILDING_CFG[t].id;
            EXPECT_EQ(at[t]->queueCount, count + (ok ? 1 : 0));
            // An accepted entry goes at the end with zero elapsed time and the unit's config build
            // time as its duration.
            if (ok) {
                const ProductionSlot &s = at[t]->queue[at[t]->queueCount - 1];
                EXPECT_EQ(s.unitType, u);
                EXPECT_EQ(s.elapsed, 0.0f);
                EXPECT_EQ(s.duration, G_UNIT_CFG[u].buildTime);
            }
        }
    }
}

TEST_F(EntityManagerTest, QueueRefusals) {
    struct Case {
        const char *what;
        std::function<Building *()> make;
        int unitType;
    };
    const Case cases[] = {
        {"null building", [] { return (Building *)nullptr; }, UNIT_COMPILER},
        {"destroyed", [] {
             Building *b = EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, 1, 0, 0, true);
             EntityManager_DestroyBuilding(b->id);
             return b;
         }, UNIT_COMPILER},
        {"under construction", [] { return EntityManager_SpawnBuilding(BUILDING_ROBOTICS_FACTORY, 1, 0, 0, false); },
         UNIT_WORM_PROBE},
        {"offline", [] {
             Building *b = EntityManager_SpawnBuilding(BUILDING_ROBOTICS_FACTORY, 1, 0, 0, true);
             b->offline = 1;
             return b;
         }, UNIT_WORM_PROBE},
        {"type -1", [] { return EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, 1, 0, 0, true); }, -1},
        {"type 7", [] { return EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, 1, 0, 0, true); }, 7},
        {"ninth entry", [] {
             Building *b = EntityManager_SpawnBuilding(BUILDING_HEAVY_WAR_FACTORY, 1, 0, 0, true);
             // Eight entries fill the queue, so the ninth request is the one that must be refused.
             for (int i = 0; i < 8; i++) EXPECT_TRUE(EntityManager_QueueUnit(b, UNIT_TROJAN_INJECTOR));
             return b;
         }, UNIT_TROJAN_INJECTOR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from fresh pools and a clear grid, since every maker spawns at tile (0,
        // 0).
        EntityManager_Init();
        Pathfinder_Clear();
        Building *b = c.make();
        Building before;
        // The snapshot is taken only for a real building; for the null case there is nothing to
        // compare.
        if (b) before = *b;
        EXPECT_FALSE(EntityManager_QueueUnit(b, c.unitType));
        if (b) {
            EXPECT_EQ(memcmp(&before, b, sizeof(Building)), 0);
        }
    }
}

TEST_F(EntityManagerTest, PendingProductionTime) {
    // Pending time is the sum of all queued durations minus the head's elapsed time, with the
    // head's share floored at zero.
    Building *hq = EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, 1, 0, 0, true);
    EXPECT_EQ(EntityManager_GetPendingProductionTime(nullptr), 0.0f);
    EXPECT_EQ(EntityManager_GetPendingProductionTime(hq), 0.0f);
    EntityManager_QueueUnit(hq, UNIT_PING_SCOUT);  // 4 s
    EntityManager_QueueUnit(hq, UNIT_COMPILER);    // 4 s
    EntityManager_QueueUnit(hq, UNIT_PING_SCOUT);  // 4 s
    EXPECT_FLOAT_EQ(EntityManager_GetPendingProductionTime(hq), 12.0f);
    hq->queue[0].elapsed = 1.5f;
    // 12 - 1.5 = 10.5.
    EXPECT_FLOAT_EQ(EntityManager_GetPendingProductionTime(hq), 10.5f);
    hq->queue[0].elapsed = 6.0f;  // overrun head counts as nothing left, not negative
    // The head's 4 s minus 6 s elapsed floors to 0, leaving 4 + 4 = 8.
    EXPECT_FLOAT_EQ(EntityManager_GetPendingProductionTime(hq), 8.0f);
    hq->queue[1].elapsed = 3.0f;  // only the head's progress counts
    EXPECT_FLOAT_EQ(EntityManager_GetPendingProductionTime(hq), 8.0f);
    EntityManager_DestroyBuilding(hq->id);
    // A destroyed building reports zero pending time, as null does.
    EXPECT_EQ(EntityManager_GetPendingProductionTime(hq), 0.0f);
}

TEST_F(EntityManagerTest, CancelQueueEntries) {
    Building *f = EntityManager_SpawnBuilding(BUILDING_HEAVY_WAR_FACTORY, 1, 0, 0, true);
    // Resets queueCount directly and requeues three entries, then gives the head 4 s and the
    // second entry 2 s of progress.
    auto fill = [&] {
        f->queueCount = 0;
        EntityManager_QueueUnit(f, UNIT_TROJAN_INJECTOR);
        EntityManager_QueueUnit(f, UNIT_OVERFLOW_DISRUPTOR);
        EntityManager_QueueUnit(f, UNIT_ROOT_ESCALATOR);
        f->queue[0].elapsed = 4.0f;
        f->queue[1].elapsed = 2.0f;  // stale progress a new head must not keep
    };
    struct Case {
        int index;
        int count;
        int types[3];
        float headElapsed;
    };
    // Cancelling shifts later entries forward with their durations; removing the head resets the
    // new head's elapsed to 0, discarding the 2 s it carried, while cancelling a later entry keeps
    // the head's 4 s. Indexes 3 and -1 lie outside the three entries and change nothing.
    const Case cases[] = {
        {0, 2, {UNIT_OVERFLOW_DISRUPTOR, UNIT_ROOT_ESCALATOR}, 0.0f},  // new head restarts
        {1, 2, {UNIT_TROJAN_INJECTOR, UNIT_ROOT_ESCALATOR}, 4.0f},     // head keeps its progress
        {2, 2, {UNIT_TROJAN_INJECTOR, UNIT_OVERFLOW_DISRUPTOR}, 4.0f},
        {3, 3, {UNIT_TROJAN_INJECTOR, UNIT_OVERFLOW_DISRUPTOR, UNIT_ROOT_ESCALATOR}, 4.0f},  // out of range
        {-1, 3, {UNIT_TROJAN_INJECTOR, UNIT_OVERFLOW_DISRUPTOR, UNIT_ROOT_ESCALATOR}, 4.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        fill();
        EntityManager_CancelQueue(f, c.index);
        ASSERT_EQ(f->queueCount, c.count);
        for (int i = 0; i < c.count; i++) {
            EXPECT_EQ(f->queue[i].unitType, c.types[i]);
            EXPECT_EQ(f->queue[i].duration, G_UNIT_CFG[c.types[i]].buildTime);
        }
        EXPECT_EQ(f->queue[0].elapsed, c.headElapsed);
    }
    // Cancelling the only entry leaves an empty queue.
    f->queueCount = 0;
    EntityManager_QueueUnit(f, UNIT_TROJAN_INJECTOR);
    EntityManager_CancelQueue(f, 0);
    EXPECT_EQ(f->queueCount, 0);
    // A null building is ignored.
    EntityManager_CancelQueue(nullptr, 0);
}

TEST_F(EntityManagerTest, BestFactoryChoice) {
    // No robotics factory exists yet, and -1 and 7 are not unit types, so each search returns
    // null.
    EXPECT_EQ(EntityManager_FindBestFactoryForUnit(UNIT_WORM_PROBE, 1), nullptr);
    EXPECT_EQ(EntityManager_FindBestFactoryForUnit(-1, 1), nullptr);
    EXPECT_EQ(EntityManager_FindBestFactoryForUnit(7, 1), nullptr);

    Building *site = EntityManager_SpawnBuilding(BUILDING_ROBOTICS_FACTORY, 1, 0, 0, false);  // unfinished
    Building *theirs = EntityManager_SpawnBuilding(BUILDING_ROBOTICS_FACTORY, 2, 3, 0, true);
    // Candidates must be finished, owned by the asked faction and of the unit's factory type, so
    // only a (slot 2) and b (slot 3) qualify; the site, the rival faction's factory and the heavy
    // factory are skipped.
    Building *a = EntityManager_SpawnBuilding(BUILDING_ROBOTICS_FACTORY, 1, 6, 0, true);
    Building *b = EntityManager_SpawnBuilding(BUILDING_ROBOTICS_FACTORY, 1, 9, 0, true);
    EntityManager_SpawnBuilding(BUILDING_HEAVY_WAR_FACTORY, 1, 12, 0, true);  // wrong type
    (void)site;
    (void)theirs;

    // Equal (empty) queues: the lower slot.
    EXPECT_EQ(EntityManager_FindBestFactoryForUnit(UNIT_WORM_PROBE, 1), a);
    // Less pending time wins.
    EntityManager_QueueUnit(a, UNIT_WORM_PROBE);  // 5 s
    // a now holds 5 s pending and b none, so b wins even for the other unit type the robotics
    // factory builds.
    EXPECT_EQ(EntityManager_FindBestFactoryForUnit(UNIT_BOTNET_SWARM, 1), b);
    EntityManager_QueueUnit(b, UNIT_WORM_PROBE);  // equal again: lower slot
    EXPECT_EQ(EntityManager_FindBestFactoryForUnit(UNIT_WORM_PROBE, 1), a);
    // b now holds 10 s against a's 5 s.
    EntityManager_QueueUnit(b, UNIT_WORM_PROBE);  // b holds 10 s

    // A full queue is passed over even when it would otherwise win.
    for (int i = 0; i < 7; i++) EntityManager_QueueUnit(a, UNIT_WORM_PROBE);
    a->queue[0].elapsed = 100.0f;  // pending 35 s, but 8 entries
    // Eight entries is the queue's capacity, the same limit the refusal test hits.
    EXPECT_EQ(a->queueCount, 8);
    EXPECT_EQ(EntityManager_FindBestFactoryForUnit(UNIT_WORM_PROBE, 1), b);

    // Offline factories still count as candidates...
    a->queueCount = 0;
    // With its queue emptied by hand, a has 0 s pending and wins again despite being offline.
    a->offline = 1;
    EXPECT_EQ(EntityManager_FindBestFactoryForUnit(UNIT_WORM_PROBE, 1), a);
    // ...so the automatic queue refuses rather than falling back to b.
    EXPECT_FALSE(EntityManager_QueueUnitAuto(UNIT_WORM_PROBE, 1));
    EXPECT_EQ(b->queueCount, 2);
    a->offline = 0;
    // Back online, a takes the swarm with its config build time of 7 s.
    EXPECT_TRUE(EntityManager_QueueUnitAuto(UNIT_BOTNET_SWARM, 1));
    ASSERT_EQ(a->queueCount, 1);
    EXPECT_EQ(a->queue[0].unitType, UNIT_BOTNET_SWARM);
    EXPECT_EQ(a->queue[0].duration, 7.0f);
    EXPECT_FALSE(EntityManager_QueueUnitAuto(UNIT_TROJAN_INJECTOR, 2));  // faction 2 has no heavy factory
    // 9 is not a unit type.
    EXPECT_FALSE(EntityManager_QueueUnitAuto(9, 1));
}

// "At most seven entries" is inclusive: a factory with one free place left
// still competes, and wins on less pending time.
TEST_F(EntityManagerTest, BestFactoryTakesAQueueWithOnePlaceLeft) {
    // a holds seven 10 s trojans, 70 s pending; b holds one entry whose duration is forced to 100
    // s, so a wins on time while it still has one free place.
    Building *a = EntityManager_SpawnBuilding(BUILDING_HEAVY_WAR_FACTORY, 1, 0, 0, true);
    Building *b = EntityManager_SpawnBuilding(BUILDING_HEAVY_WAR_FACTORY, 1, 5, 0, true);
    for (int i = 0; i < 7; i++) ASSERT_TRUE(EntityManager_QueueUnit(a, UNIT_TROJAN_INJECTOR));  // 70 s
    for (int i = 0; i < 1; i++) ASSERT_TRUE(EntityManager_QueueUnit(b, UNIT_ROOT_ESCALATOR));
    b->queue[0].duration = 100.0f;  // b is the busier one
    EXPECT_EQ(EntityManager_FindBestFactoryForUnit(UNIT_TROJAN_INJECTOR, 1), a);
    // The automatic queue fills a's eighth and last place, after which only b remains a candidate.
    EXPECT_TRUE(EntityManager_QueueUnitAuto(UNIT_TROJAN_INJECTOR, 1));
    EXPECT_EQ(a->queueCount, 8);
    // Now full: passed over for the busier b.
    EXPECT_EQ(EntityManager_FindBestFactoryForUnit(UNIT_TROJAN_INJECTOR, 1), b);
}

}  // namespace
