// The spatial index on its own: on random crowded pools every search holds
// every slot a plain scan would accept at that radius, in both pools, for
// bodies far outside the map and for broken positions; rebuilding forgets
// what left; a refiled unit is found where it went. The whole-world proof
// (searches through the index give the world a plain scan gives, frame by
// frame) runs the entity update and combat in entity_update_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/geometry.h"
#include "sim/spatial_index.h"

namespace {

uint32_t Lcg(uint32_t *state) {
    *state = *state * 1664525u + 1013904223u;
    return *state >> 8;
}

float Uniform(uint32_t *state, float lo, float hi) { return lo + (hi - lo) * (float)(Lcg(state) % 100000) / 100000.0f; }

template <int WORDS>
bool Has(const SpatialSlotSet<WORDS> &set, int slot) {
    bool found = false;
    SpatialIndex_ForEachSlot(set, [&](int s) { found = found || s == slot; });
    return found;
}

template <int WORDS>
std::vector<int> Slots(const SpatialSlotSet<WORDS> &set) {
    std::vector<int> out;
    SpatialIndex_ForEachSlot(set, [&](int s) { out.push_back(s); });
    return out;
}

struct Pools {
    std::vector<Unit> units = std::vector<Unit>(MAX_UNITS);
    std::vector<Building> buildings = std::vector<Building>(MAX_BUILDINGS);
};

// Units anywhere from far outside the map to its far side, many on shared
// lattice points; some slots empty; buildings of every footprint size.
void Fill(Pools *p, uint32_t seed) {
    uint32_t rng = seed;
    for (int i = 0; i < MAX_UNITS; i++) {
        Unit &u = p->units[i];
        u = {};
        u.active = Lcg(&rng) % 5 != 0;
        u.type = (int)(Lcg(&rng) % UNIT_TYPE_COUNT);
        u.faction = (int)(Lcg(&rng) % 3);
        if (Lcg(&rng) % 3 == 0) u.pos = {96.0f * (float)(Lcg(&rng) % 40), 96.0f * (float)(Lcg(&rng) % 40)};
        else u.pos = {Uniform(&rng, -2000.0f, 5000.0f), Uniform(&rng, -2000.0f, 5000.0f)};
    }
    for (int i = 0; i < MAX_BUILDINGS; i++) {
        Building &b = p->buildings[i];
        b = {};
        b.active = Lcg(&rng) % 4 != 0;
        b.widthTiles = 1 + (int)(Lcg(&rng) % 5);
        b.heightTiles = 1 + (int)(Lcg(&rng) % 5);
        b.tileX = (int)(Lcg(&rng) % 80) - 8;
        b.tileY = (int)(Lcg(&rng) % 80) - 8;
    }
}

TEST(SpatialIndex, EverySearchHoldsEverySlotAPlainScanAccepts) {
    for (uint32_t seed = 1; seed <= 6; seed++) {
        SCOPED_TRACE(seed);
        Pools p;
        Fill(&p, seed);
        const int unitCount = 200 + (int)(seed * 131 % 824);
        SpatialIndex_Build(p.units.data(), unitCount, p.buildings.data(), MAX_BUILDINGS);
        uint32_t rng = seed * 7919u;
        const float radii[] = {0.0f, 5.0f, 40.0f, 95.9f, 96.0f, 240.0f, 336.0f, 1500.0f};
        int accepted = 0;
        for (int q = 0; q < 300; q++) {
            Vector2 c = {Uniform(&rng, -2500.0f, 5500.0f), Uniform(&rng, -2500.0f, 5500.0f)};
            if (q % 4 == 0) c = p.units[Lcg(&rng) % (uint32_t)unitCount].pos;  // right on a body
            const float r = radii[q % 8];
            SpatialUnitSet us;
            SpatialIndex_QueryUnits(c, r, &us);
            for (int i = 0; i < MAX_UNITS; i++) {
                const bool inRange = i < unitCount && p.units[i].active && Dist(c, p.units[i].pos) <= r;
                if (!inRange) continue;
                accepted++;
                ASSERT_TRUE(Has(us, i)) << "unit " << i << " query " << q;
            }
            for (int s : Slots(us)) {
                ASSERT_LT(s, unitCount);
                ASSERT_TRUE(p.units[s].active) << "an empty slot was filed";
            }
            SpatialBuildingSet bs;
            SpatialIndex_QueryBuildings(c, r, &bs);
            for (int i = 0; i < MAX_BUILDINGS; i++) {
                const Building *b = &p.buildings[i];
                if (!b->active || Dist(c, BuildingCentre(b)) > r) continue;
                ASSERT_TRUE(Has(bs, i)) << "building " << i;
            }
        }
        EXPECT_GT(accepted, 1000);  // the searches did find bodies
    }
}

// The searches narrowed by side hold exactly the wider search's slots whose
// body is of the asked sides, for every searching faction (one outside the
// table too), with the index on and off, after units moved and changed side.
TEST(SpatialIndex, SideSearchesKeepExactlyTheAskedSides) {
    Pools p;
    Fill(&p, 11);
    for (int i = 0; i < MAX_UNITS; i += 7) p.units[i].faction = 1 + i % 4;  // all five sides present
    p.units[3].faction = 9;                                                  // a value outside the table
    SpatialIndex_Build(p.units.data(), MAX_UNITS, p.buildings.data(), MAX_BUILDINGS);
    for (int i = 0; i < MAX_UNITS; i += 5) {  // moves and side changes after the build
        if (!p.units[i].active) continue;
        p.units[i].pos.x += 150.0f;
        p.units[i].faction = (p.units[i].faction + 1) % FACTION_COUNT;
        SpatialIndex_UnitMoved(i, &p.units[i]);
    }
    const SpatialUnitBodies *bodies = SpatialIndex_UnitBodies();
    uint32_t rng = 77;
    for (bool enabled : {true, false}) {
        SpatialIndex_SetEnabled(enabled);
        for (int q = 0; q < 60; q++) {
            const Vector2 c = {Uniform(&rng, -500.0f, 3500.0f), Uniform(&rng, -500.0f, 3500.0f)};
            const float r = q % 3 == 0 ? 1500.0f : 240.0f;
            const int faction = q % 7 == 6 ? 9 : q % 5;
            SCOPED_TRACE(testing::Message() << "enabled " << enabled << " query " << q << " faction " << faction);
            SpatialUnitSet all, enemies, friends;
            SpatialIndex_QueryUnits(c, r, &all);
            SpatialIndex_QueryEnemyUnits(c, r, faction, &enemies);
            SpatialIndex_QueryFactionUnits(c, r, faction, &friends);
            for (int s : Slots(all)) {
                const int f = bodies->faction[s];
                const bool enemy = f != faction && f != FACTION_NEUTRAL;
                ASSERT_EQ(Has(enemies, s), enemy || (faction == 9 && f == 9)) << "slot " << s;
                ASSERT_EQ(Has(friends, s), f == faction) << "slot " << s;
            }
            for (int s : Slots(enemies)) ASSERT_TRUE(Has(all, s));
            for (int s : Slots(friends)) ASSERT_TRUE(Has(all, s));
        }
    }
    SpatialIndex_SetEnabled(true);
}

TEST(SpatialIndex, BodiesAndFootprintMaximaFollowTheBuild) {
    Pools p;
    Fill(&p, 3);
    SpatialIndex_Build(p.units.data(), MAX_UNITS, p.buildings.data(), MAX_BUILDINGS);
    const SpatialUnitBodies *bodies = SpatialIndex_UnitBodies();
    float reach = 0.0f, halfWidth = 0.0f;
    for (const Building &b : p.buildings) {
        if (!b.active) continue;
        reach = std::fmax(reach, (b.widthTiles + b.heightTiles) * 12.0f);
        halfWidth = std::fmax(halfWidth, b.widthTiles * 24.0f);
    }
    EXPECT_FLOAT_EQ(SpatialIndex_MaxBuildingReach(), reach);
    EXPECT_FLOAT_EQ(SpatialIndex_MaxBuildingHalfWidth(), halfWidth);
    for (int i = 0; i < MAX_UNITS; i++) {
        const Unit &u = p.units[i];
        if (u.active) {
            EXPECT_EQ(bodies->x[i], u.pos.x);
            EXPECT_EQ(bodies->y[i], u.pos.y);
            EXPECT_EQ(bodies->faction[i], u.faction);
            EXPECT_EQ(bodies->radius[i], G_UNIT_CFG[u.type].radius);
        } else {
            EXPECT_EQ(bodies->faction[i], FACTION_NEUTRAL);
            EXPECT_LT(bodies->radius[i], 0.0f);
        }
    }
    SpatialIndex_Build(nullptr, 0, nullptr, 0);
    EXPECT_EQ(SpatialIndex_MaxBuildingReach(), 0.0f);
}

// A rebuild after slots emptied, a smaller pool and a unit walking across
// the map: nothing stale is handed back, and the walker is found where it
// is, never where it was.
TEST(SpatialIndex, RebuildsAndMovesLeaveNothingStale) {
    Pools p;
    Fill(&p, 5);
    SpatialIndex_Build(p.units.data(), MAX_UNITS, p.buildings.data(), MAX_BUILDINGS);
    for (int i = 0; i < MAX_UNITS; i += 2) p.units[i].active = 0;
    SpatialIndex_Build(p.units.data(), 600, p.buildings.data(), 100);
    SpatialUnitSet us;
    SpatialIndex_QueryUnits({1500.0f, 1500.0f}, 1e6f, &us);
    for (int s : Slots(us)) {
        ASSERT_LT(s, 600);
        ASSERT_EQ(s % 2, 1);
    }
    SpatialBuildingSet bs;
    SpatialIndex_QueryBuildings({1500.0f, 1500.0f}, 1e6f, &bs);
    for (int s : Slots(bs)) ASSERT_LT(s, 100);

    Unit &walker = p.units[1];
    walker.active = 1;
    walker.pos = {100.0f, 100.0f};
    SpatialIndex_UnitMoved(1, &walker);
    walker.pos = {2900.0f, 2900.0f};
    SpatialIndex_UnitMoved(1, &walker);
    SpatialIndex_QueryUnits({100.0f, 100.0f}, 10.0f, &us);
    EXPECT_FALSE(Has(us, 1));
    SpatialIndex_QueryUnits({2900.0f, 2900.0f}, 0.0f, &us);
    EXPECT_TRUE(Has(us, 1));
    EXPECT_EQ(SpatialIndex_UnitBodies()->x[1], 2900.0f);

    // A slot beyond the build's count joins when it is filed.
    Unit &late = p.units[900];
    late.active = 1;
    late.pos = {50.0f, 50.0f};
    SpatialIndex_UnitMoved(900, &late);
    SpatialIndex_QueryUnits({50.0f, 50.0f}, 1.0f, &us);
    EXPECT_TRUE(Has(us, 900));
    SpatialIndex_UnitMoved(MAX_UNITS, &late);  // outside the pool: ignored
    SpatialIndex_UnitMoved(-1, &late);
}

// Broken positions go to a border cell instead of past the grid, and a
// search from a broken centre still answers.
TEST(SpatialIndex, NonFinitePositionsStayInsideTheGrid) {
    Pools p;
    for (Unit &u : p.units) u = {};
    for (Building &b : p.buildings) b = {};
    const float inf = INFINITY;
    const Vector2 odd[] = {{NAN, NAN}, {inf, -inf}, {-inf, 10.0f}, {1e30f, 1e30f}};
    for (int i = 0; i < 4; i++) {
        p.units[i].active = 1;
        p.units[i].pos = odd[i];
    }
    SpatialIndex_Build(p.units.data(), 4, p.buildings.data(), 0);
    SpatialUnitSet us;
    SpatialIndex_QueryUnits({0.0f, 0.0f}, 1.0f, &us);
    EXPECT_TRUE(Has(us, 0));  // NaN files at the origin corner
    SpatialIndex_QueryUnits({1e30f, 1e30f}, 1.0f, &us);
    EXPECT_TRUE(Has(us, 3));
    SpatialIndex_QueryUnits({NAN, NAN}, NAN, &us);
    EXPECT_TRUE(Has(us, 0));
}

// Switched off, every search is the plain scan: every slot below the mark,
// filed or not, in ascending order.
TEST(SpatialIndex, SwitchedOffEverySearchIsThePlainScan) {
    Pools p;
    Fill(&p, 9);
    SpatialIndex_SetEnabled(false);
    SpatialIndex_Build(p.units.data(), 130, p.buildings.data(), 70);
    SpatialUnitSet us;
    SpatialIndex_QueryUnits({-5000.0f, -5000.0f}, 0.0f, &us);
    std::vector<int> expected;
    for (int i = 0; i < 130; i++) expected.push_back(i);
    EXPECT_EQ(Slots(us), expected);
    SpatialBuildingSet bs;
    SpatialIndex_QueryBuildings({0.0f, 0.0f}, 0.0f, &bs);
    EXPECT_EQ(Slots(bs).size(), 70u);
    p.units[200].active = 1;
    SpatialIndex_UnitMoved(200, &p.units[200]);
    SpatialIndex_QueryUnits({0.0f, 0.0f}, 0.0f, &us);
    EXPECT_EQ(Slots(us).size(), 201u);
    SpatialIndex_SetEnabled(true);
}

}  // namespace
