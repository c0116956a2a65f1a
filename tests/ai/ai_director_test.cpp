// The computer opponent on small hand-built worlds: the macro rule order as
// a table of base states, the site search, the production table by phase,
// waves (gathering, minimum, targets, flankers) and the switches that keep
// it still.
//
// Where a decision depends on a random draw, the test reads the coming
// draws of the shared sequence first (restart, skip, read, restart, skip)
// and predicts from the draw order: macro timer; production timer and
// pick; wave timer, node draw (waves 1 and 2), building draw, flank draw.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "ai/ai_director.h"
#include "platform/platform_sys.h"
#include "core/config.h"
#include "sim/entity_manager.h"
#include "sim/pathfinder.h"
#include "sim/strike.h"

namespace {

const Vector2 FALLBACK = {384.0f, 384.0f};
const Vector2 FLANK_EVEN = {1632.0f, 384.0f};
const Vector2 FLANK_ODD = {384.0f, 1632.0f};

void FreshWorld(int difficulty) {
    Config_SetMapSizeTiles(48);
    Pathfinder_Clear();
    EntityManager_Init();
    AI_SetDifficulty(difficulty);
    AI_Init();
    GameRand_Reset();
}

// Plenty of money, power short (no production at all): a macro step can
// always pay, and rule 1 wants fusion plants. It earns chips as the
// single-player opponent does from the start, from its relay node. The
// stores are half full: nothing piles up against a cap.
Economy RichEconomy(bool powerShort) {
    Economy e = {};
    e.chipRate = 4.0f;
    e.chips = e.compute = 1e6f;
    e.chipCap = e.computeCap = 2e6f;
    e.power = e.powerCap = 800.0f;
    if (!powerShort) {
        e.powerProduction = 300.0f;
        e.powerDemand = 0.0f;
        e.powerNet = 300.0f;
    }
    return e;
}

Economy BrokeEconomy() {
    Economy e = RichEconomy(false);
    e.chips = e.compute = 0.0f;
    return e;
}

// The next n draws after `skip` draws from a restarted sequence; the
// sequence is left right after the skipped draws, ready for the AI.
std::vector<int> PeekDraws(int skip, int n) {
    GameRand_Reset();
    for (int i = 0; i < skip; i++) GameRand();
    std::vector<int> v;
    for (int i = 0; i < n; i++) v.push_back(GameRand());
    GameRand_Reset();
    for (int i = 0; i < skip; i++) GameRand();
    return v;
}

int ActiveBuildingCount() {
    int n = 0, c = 0;
    const Building *b = EntityManager_GetAllBuildings(&n);
    for (int i = 0; i < n; i++) c += b[i].active;
    return c;
}

// The type of the one construction site of faction 2 at or beyond pool slot
// `from`; -1 when there is none.
int NewSiteType(int from) {
    int n = 0, type = -1, count = 0;
    const Building *b = EntityManager_GetAllBuildings(&n);
    for (int i = from; i < n; i++) {
        if (!b[i].active || b[i].faction != 2 || !b[i].underConstruction) continue;
        type = b[i].type;
        count++;
    }
    EXPECT_LE(count, 1);
    return type;
}

Building *PlaceComplete(int type, int faction, int x, int y) {
    Building *b = EntityManager_SpawnBuilding(type, faction, x, y, true);
    EXPECT_NE(b, nullptr);
    return b;
}

bool Near(Vector2 a, Vector2 b) { return fabsf(a.x - b.x) < 0.01f && fabsf(a.y - b.y) < 0.01f; }

Vector2 Centre(const Building *b) {
    return {(b->tileX + b->widthTiles * 0.5f) * 48.0f, (b->tileY + b->heightTiles * 0.5f) * 48.0f};
}

// Armed idle worms of faction 2 in a row in the computer's corner.
std::vector<int> SpawnWorms(int count) {
    std::vector<int> ids;
    for (int i = 0; i < count; i++) {
        Unit *u = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 2, 1200.0f + 40.0f * (i % 8), 1500.0f + 40.0f * (i / 8));
        EXPECT_NE(u, nullptr);
        ids.push_back(u->id);
    }
    return ids;
}

// As many engineers as any difficulty keeps, so that no update of a test
// queues one at the HQ.
void KeepEngineers() {
    for (int i = 0; i < 3; i++) EXPECT_NE(EntityManager_SpawnUnit(UNIT_COMPILER, 2, 200.0f + 40.0f * i, 2000.0f), nullptr);
}

bool Untouched(const Unit *u) { return u->order == ORDER_NONE && u->pathCount == 0; }

}  // namespace

// ---------------------------------------------------------------- macro

TEST(AiMacro, RuleOrderByBaseState) {
    enum { F = BUILDING_FUSION_PLANT, W = BUILDING_WAFER_FOUNDRY, B = BUILDING_BATTERY_NEXUS,
           R = BUILDING_ROBOTICS_FACTORY, HV = BUILDING_HEAVY_WAR_FACTORY, T = BUILDING_LASER_TURRET,
           C = BUILDING_CYBER_SECURITY_CENTER, HB = BUILDING_MAINTENANCE_HUB, NONE = -1 };
    struct Row {
        const char *what;
        int difficulty;
        float time;  // seconds of match time at the decision
        bool powerShort;
        float powerCap;
        std::vector<int> base;  // complete faction-2 buildings
        std::vector<int> sites;  // faction-2 construction sites (they count too)
        int expected;
    };
    const std::vector<int> fullStd = {R, R, W, W, B, T, T, HV, HB, C};
    const std::vector<int> fullHard = {R, R, W, W, W, B, T, T, T, T, HV, HB, C, C};
    const Row rows[] = {
        {"every base opens with a foundry, power short or not", 0, 10, true, 800, {}, {}, W},
        {"hardcore opens with a foundry too", 1, 10, false, 800, {F, F, F}, {}, W},
        {"power short, a foundry", 0, 10, true, 800, {W}, {}, F},
        {"power fine, a foundry", 0, 10, false, 800, {W}, {}, R},
        {"power short but the fusion limit is reached: move on", 0, 10, true, 800, {F, F, F, W}, {}, R},
        {"hardcore allows a fourth fusion plant", 1, 10, true, 800, {F, F, F, W}, {}, F},
        {"a factory site counts as a factory", 0, 10, false, 800, {W}, {R}, W},
        {"foundries below the minimum", 0, 10, false, 800, {R, W}, {}, W},
        {"hardcore wants three foundries", 1, 10, false, 800, {R, W, W}, {}, W},
        {"no battery while the store is small", 0, 10, false, 800, {R, W, W}, {}, B},
        {"no battery needed with a large store", 0, 10, false, 1200, {R, W, W}, {}, T},
        {"turrets below the minimum", 0, 10, false, 800, {R, W, W, B, T}, {}, T},
        {"hardcore wants four turrets", 1, 10, false, 800, {R, W, W, W, B, T, T}, {}, T},
        {"too early for heavy: second light factory", 0, 35, false, 800, {R, W, W, B, T, T}, {}, R},
        {"too early for heavy, two light factories: nothing", 0, 30, false, 800, {R, R, W, W, B, T, T}, {}, NONE},
        {"heavy after 35 s", 0, 36, false, 800, {R, R, W, W, B, T, T}, {}, HV},
        {"hardcore heavy after 20 s", 1, 21, false, 800, {R, R, W, W, W, B, T, T, T, T}, {}, HV},
        {"too early for a hub", 0, 55, false, 800, {R, R, W, W, B, T, T, HV}, {}, NONE},
        {"hub after 55 s", 0, 56, false, 800, {R, R, W, W, B, T, T, HV}, {}, HB},
        {"too early for a citadel: second light factory", 0, 70, false, 800, {R, W, W, B, T, T, HV, HB}, {}, R},
        {"citadel after 70 s", 0, 71, false, 800, {R, R, W, W, B, T, T, HV, HB}, {}, C},
        {"hardcore second citadel after 40 s", 1, 41, false, 800, {R, R, W, W, W, B, T, T, T, T, HV, HB, C}, {}, C},
        {"full standard base: never a second heavy", 0, 900, false, 800, fullStd, {}, NONE},
        {"full base with one light factory: the second first", 1, 900, false, 800,
         {R, W, W, W, B, T, T, T, T, HV, HB, C, C}, {}, R},
        {"hardcore second heavy after 50 s", 1, 51, false, 800, fullHard, {}, HV},
        {"hardcore second heavy not before", 1, 49, false, 800, fullHard, {}, NONE},
        {"hardcore with two heavies: nothing, never a third light factory", 1, 900, false, 800,
         {R, R, W, W, W, B, T, T, T, T, HV, HV, HB, C, C}, {}, NONE},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        FreshWorld(row.difficulty);
        // The existing base stands in rows along the top edge, away from the
        // sites the search will look at.
        int slot = 0;
        for (int type : row.base) {
            PlaceComplete(type, 2, 1 + 4 * (slot % 10), 1 + 4 * (slot / 10));
            slot++;
        }
        for (int type : row.sites) {
            ASSERT_NE(EntityManager_SpawnBuilding(type, 2, 1 + 4 * (slot % 10), 1 + 4 * (slot / 10), false), nullptr);
            slot++;
        }
        Economy econ = RichEconomy(row.powerShort);
        econ.powerCap = row.powerCap;
        const int from = EntityManager_GetBuildingHighWater();
        AI_Update(row.time, &econ, nullptr, 0);
        EXPECT_EQ(NewSiteType(from), row.expected);
    }
}

// Every base opens with a foundry before every other rule, whether it earns
// chips from a relay node or not: what it holds at the start must not
// change its opening.
TEST(AiMacro, EveryBaseOpensWithAFoundryWhateverItEarns) {
    struct Case {
        const char *what;
        float chipRate;
        bool foundrySite;
        int expected;
    } cases[] = {
        {"no chip income, no foundry", 0.0f, false, BUILDING_WAFER_FOUNDRY},
        {"no chip income, a foundry site already stands", 0.0f, true, BUILDING_FUSION_PLANT},
        {"a little chip income", 0.5f, false, BUILDING_WAFER_FOUNDRY},
        {"a relay node's income", 4.0f, false, BUILDING_WAFER_FOUNDRY},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FreshWorld(0);
        if (c.foundrySite) {
            ASSERT_NE(EntityManager_SpawnBuilding(BUILDING_WAFER_FOUNDRY, 2, 1, 1, false), nullptr);
        }
        Economy econ = RichEconomy(true);
        econ.chipRate = c.chipRate;
        const int from = EntityManager_GetBuildingHighWater();
        AI_Update(2.0f, &econ, nullptr, 0);
        EXPECT_EQ(NewSiteType(from), c.expected);
    }
}

TEST(AiMacro, PaysThenSpawnsAConstructionSiteOrDoesNothing) {
    FreshWorld(0);
    Economy econ = RichEconomy(true);
    econ.chips = 1000.0f;
    econ.compute = 100.0f;
    AI_Update(2.0f, &econ, nullptr, 0);  // only the macro timer (2.0) runs out
    const Building *site = EntityManager_GetBuilding(1);
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->type, BUILDING_WAFER_FOUNDRY);
    EXPECT_EQ(site->faction, 2);
    EXPECT_TRUE(site->underConstruction);
    // The first cell of ring 2 around (38, 38) on an empty map.
    EXPECT_EQ(site->tileX, 36);
    EXPECT_EQ(site->tileY, 36);
    EXPECT_EQ(econ.chips, 1000.0f - 180.0f);
    EXPECT_EQ(econ.compute, 100.0f - 40.0f);

    // Without the money nothing is built and nothing is spent.
    FreshWorld(0);
    econ = RichEconomy(true);
    econ.chips = 179.0f;
    AI_Update(2.0f, &econ, nullptr, 0);
    EXPECT_EQ(ActiveBuildingCount(), 0);
    EXPECT_EQ(econ.chips, 179.0f);

    // Nor without a site: the whole search area is blocked.
    FreshWorld(0);
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 48; x++) Pathfinder_SetObstacle(x, y, 1);
    econ = RichEconomy(true);
    AI_Update(2.0f, &econ, nullptr, 0);
    EXPECT_EQ(ActiveBuildingCount(), 0);
    EXPECT_EQ(econ.chips, 1e6f);
}

TEST(AiMacro, DefencesAreSitedTowardTheMiddle) {
    FreshWorld(0);
    for (int type : {BUILDING_ROBOTICS_FACTORY, BUILDING_WAFER_FOUNDRY, BUILDING_WAFER_FOUNDRY,
                     BUILDING_BATTERY_NEXUS})
        PlaceComplete(type, 2, 1 + 4 * ActiveBuildingCount(), 1);
    Economy econ = RichEconomy(false);
    const int from = EntityManager_GetBuildingHighWater();
    AI_Update(2.0f, &econ, nullptr, 0);
    ASSERT_EQ(NewSiteType(from), BUILDING_LASER_TURRET);
    const Building *turret = EntityManager_GetAllBuildings(nullptr) + from;
    // The first cell of ring 1 around (33, 33).
    EXPECT_EQ(turret->tileX, 32);
    EXPECT_EQ(turret->tileY, 32);
}

// ---------------------------------------------------------------- site search

TEST(AiSiteSearch, SpiralOrderRingByRingRowByRow) {
    // Expected order of ring 2 around (20, 20): rows from the top, left to
    // right, border cells only.
    std::vector<std::pair<int, int>> ring2;
    for (int dy = -2; dy <= 2; dy++)
        for (int dx = -2; dx <= 2; dx++)
            if (abs(dx) == 2 || abs(dy) == 2) ring2.push_back({20 + dx, 20 + dy});
    ASSERT_EQ(ring2.size(), 16u);

    // Only the given cells' 2x2 areas (a 1x1 building plus its strip) free.
    auto onlyOpen = [](std::vector<std::pair<int, int>> cells) {
        Config_SetMapSizeTiles(48);
        Pathfinder_Clear();
        for (int y = 0; y < 48; y++)
            for (int x = 0; x < 48; x++) Pathfinder_SetObstacle(x, y, 1);
        for (auto [x, y] : cells)
            for (int j = 0; j < 2; j++)
                for (int i = 0; i < 2; i++) Pathfinder_SetObstacle(x + i, y + j, 0);
    };
    for (size_t k = 0; k < ring2.size(); k++) {
        SCOPED_TRACE(k);
        int x = -1, y = -1;
        onlyOpen({ring2[k]});
        ASSERT_TRUE(AI_FindClearBuildingLocation(20, 20, 1, 1, 2, 2, &x, &y));
        EXPECT_EQ(std::make_pair(x, y), ring2[k]);
        if (k + 1 < ring2.size()) {
            // Of two open cells the earlier one in the spiral wins.
            onlyOpen({ring2[k + 1], ring2[k]});
            ASSERT_TRUE(AI_FindClearBuildingLocation(20, 20, 1, 1, 2, 2, &x, &y));
            EXPECT_EQ(std::make_pair(x, y), ring2[k]);
        }
    }
    // An inner ring wins over an outer one even when the outer cell comes
    // first in row order; the centre itself is never a candidate.
    int x = -1, y = -1;
    onlyOpen({{17, 17}, {22, 22}, {20, 20}});
    ASSERT_TRUE(AI_FindClearBuildingLocation(20, 20, 1, 1, 1, 3, &x, &y));
    EXPECT_EQ(x, 22);
    EXPECT_EQ(y, 22);
    onlyOpen({{20, 20}});
    EXPECT_FALSE(AI_FindClearBuildingLocation(20, 20, 1, 1, 1, 3, &x, &y));
    EXPECT_EQ(x, 22);  // outputs untouched on failure
}

TEST(AiSiteSearch, KeepsAFreeStripRightAndBelowAndClearOfTheMapEdge) {
    Config_SetMapSizeTiles(48);
    int x = -1, y = -1;
    struct Case {
        const char *what;
        int obstacleX, obstacleY;  // -1: none
        int cx, cy, w, h;
        bool found;
        int ex, ey;
    };
    // Ring 0 only: the centre cell itself is the single candidate.
    const Case cases[] = {
        {"free ground", -1, -1, 10, 10, 2, 2, true, 10, 10},
        {"blocked strip on the right", 12, 10, 10, 10, 2, 2, false, 0, 0},
        {"blocked strip below", 11, 12, 10, 10, 2, 2, false, 0, 0},
        {"blocked strip corner", 12, 12, 10, 10, 2, 2, false, 0, 0},
        {"obstacle one beyond the strip", 13, 10, 10, 10, 2, 2, true, 10, 10},
        {"x + w must stay below N - 2", -1, -1, 44, 10, 2, 2, false, 0, 0},
        {"x + w = N - 3 is fine", -1, -1, 43, 10, 2, 2, true, 43, 10},
        {"y + h must stay below N - 2", -1, -1, 10, 45, 1, 1, false, 0, 0},
        {"the 3x3 HQ needs a 4x4 area", 20, 23, 20, 20, 3, 3, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Pathfinder_Clear();
        if (c.obstacleX >= 0) Pathfinder_SetObstacle(c.obstacleX, c.obstacleY, 1);
        const bool found = AI_FindClearBuildingLocation(c.cx, c.cy, c.w, c.h, 0, 0, &x, &y);
        EXPECT_EQ(found, c.found);
        if (c.found && found) {
            EXPECT_EQ(x, c.ex);
            EXPECT_EQ(y, c.ey);
        }
    }
    // On a smaller map the edge limit follows the map size.
    Config_SetMapSizeTiles(32);
    Pathfinder_Clear();
    EXPECT_FALSE(AI_FindClearBuildingLocation(28, 10, 2, 2, 0, 0, &x, &y));
    EXPECT_TRUE(AI_FindClearBuildingLocation(27, 10, 2, 2, 0, 0, &x, &y));
    Config_SetMapSizeTiles(48);
}

// ---------------------------------------------------------------- production

namespace {

int ExpectedUnit(int phase, int r) {
    struct Band {
        int upTo, type;
    };
    static const std::vector<Band> table[3] = {
        {{54, UNIT_WORM_PROBE}, {84, UNIT_BOTNET_SWARM}, {99, UNIT_PING_SCOUT}},
        {{29, UNIT_WORM_PROBE}, {59, UNIT_BOTNET_SWARM}, {87, UNIT_TROJAN_INJECTOR}, {99, UNIT_OVERFLOW_DISRUPTOR}},
        {{19, UNIT_BOTNET_SWARM}, {49, UNIT_TROJAN_INJECTOR}, {79, UNIT_OVERFLOW_DISRUPTOR}, {99, UNIT_ROOT_ESCALATOR}},
    };
    for (const Band &b : table[phase])
        if (r <= b.upTo) return b.type;
    return -1;
}

int TotalQueued() {
    int n = 0, c = 0;
    const Building *b = EntityManager_GetAllBuildings(&n);
    for (int i = 0; i < n; i++)
        if (b[i].active) c += b[i].queueCount;
    return c;
}

// The type most recently queued at any faction-2 factory with `before`
// entries queued in total before.
int LastQueuedType(const int *queueBefore) {
    int n = 0;
    const Building *b = EntityManager_GetAllBuildings(&n);
    for (int i = 0; i < n; i++)
        if (b[i].active && b[i].queueCount > queueBefore[i]) return b[i].queue[b[i].queueCount - 1].unitType;
    return -1;
}

}  // namespace

TEST(AiProduction, UnitTypeByPhaseAndDraw) {
    struct Phase {
        int difficulty;
        int time;  // match time at the purchase
        int phase;  // 0 early, 1 middle, 2 late
    };
    const Phase phases[] = {
        {0, 10, 0}, {0, 59, 0}, {0, 60, 1}, {0, 159, 1}, {0, 160, 2}, {0, 400, 2},
        {1, 10, 0}, {1, 34, 0}, {1, 35, 1}, {1, 99, 1}, {1, 100, 2}, {1, 400, 2},
    };
    std::set<int> seen[2][3];
    for (const Phase &p : phases) {
        // Standard production timers are 2 or 3 s and the macro timer at
        // least 3.5 s; hardcore 1 or 2 s and 2 or 3 s: a last update of 3 s
        // (2 s) always buys, and the macro step may only run before it at
        // hardcore, which shows as a new site (power is short, money ample).
        const float last = p.difficulty == 1 ? 2.0f : 3.0f;
        // Enough draws that every band edge comes up.
        for (int k = 0; k < 250; k++) {
            SCOPED_TRACE(testing::Message() << "difficulty " << p.difficulty << " time " << p.time << " skip " << k);
            FreshWorld(p.difficulty);
            PlaceComplete(BUILDING_SUPERCOMPUTE_HQ, 2, 1, 1);
            PlaceComplete(BUILDING_ROBOTICS_FACTORY, 2, 5, 1);
            PlaceComplete(BUILDING_HEAVY_WAR_FACTORY, 2, 9, 1);
            KeepEngineers();
            Economy econ = RichEconomy(true);
            AI_Update((float)p.time - last, &econ, nullptr, 0);

            int queueBefore[MAX_BUILDINGS] = {};
            int n = 0;
            const Building *b = EntityManager_GetAllBuildings(&n);
            for (int i = 0; i < n; i++) queueBefore[i] = b[i].active ? b[i].queueCount : 0;
            const int queued = TotalQueued();
            const int buildings = ActiveBuildingCount();
            const std::vector<int> draws = PeekDraws(k, 3);
            AI_Update(last, &econ, nullptr, 0);

            ASSERT_EQ(TotalQueued(), queued + 1);
            const bool macroRan = ActiveBuildingCount() > buildings;
            if (p.difficulty == 0) {
                EXPECT_FALSE(macroRan);
            }
            const int r = draws[macroRan ? 2 : 1] % 100;
            const int type = LastQueuedType(queueBefore);
            EXPECT_EQ(type, ExpectedUnit(p.phase, r)) << "r " << r;
            seen[p.difficulty][p.phase].insert(type);
        }
    }
    // Every row of the table came up at both difficulties.
    for (int d = 0; d < 2; d++) {
        EXPECT_EQ(seen[d][0].size(), 3u);
        EXPECT_EQ(seen[d][1].size(), 4u);
        EXPECT_EQ(seen[d][2].size(), 4u);
    }
}

TEST(AiProduction, PaysOnlyWhenAFactoryTakesTheOrder) {
    FreshWorld(0);
    PlaceComplete(BUILDING_WAFER_FOUNDRY, 2, 20, 1);
    Economy econ = RichEconomy(false);
    AI_Update(3.0f, &econ, nullptr, 0);  // no factory at all
    // Only the macro step's robotics factory (300 / 100) was paid for.
    ASSERT_EQ(NewSiteType(0), BUILDING_ROBOTICS_FACTORY);
    EXPECT_EQ(econ.chips, 1e6f - 300.0f);
    EXPECT_EQ(econ.compute, 1e6f - 100.0f);
    EXPECT_EQ(TotalQueued(), 0);

    FreshWorld(0);
    PlaceComplete(BUILDING_SUPERCOMPUTE_HQ, 2, 1, 1);
    PlaceComplete(BUILDING_ROBOTICS_FACTORY, 2, 5, 1);
    KeepEngineers();
    econ = RichEconomy(false);
    econ.chips = 1000.0f;
    econ.compute = 1000.0f;
    const std::vector<int> draws = PeekDraws(0, 3);
    AI_Update(2.5f, &econ, nullptr, 0);  // macro (2.0) and production (2.5)
    // Power is fine and the factory stands, so the macro step buys a
    // foundry (180 / 40); then the unit is queued and paid.
    const int type = ExpectedUnit(0, draws[2] % 100);
    EXPECT_EQ(TotalQueued(), 1);
    EXPECT_FLOAT_EQ(econ.chips, 1000.0f - 180.0f - G_UNIT_CFG[type].costChips);
    EXPECT_FLOAT_EQ(econ.compute, 1000.0f - 40.0f - G_UNIT_CFG[type].costCompute);
}

// ---------------------------------------------------------------- waves

TEST(AiWave, TooFewMembersLeaveNobodyButSpendTheWave) {
    struct Case {
        const char *what;
        int difficulty;
        int armedIdle;
        bool leaves;
    };
    const Case cases[] = {
        {"standard, one armed unit", 0, 1, false},
        {"standard, none", 0, 0, false},
        {"standard, two", 0, 2, true},
        {"hardcore, three", 1, 3, false},
        {"hardcore, four", 1, 4, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FreshWorld(c.difficulty);
        PlaceComplete(BUILDING_SUPERCOMPUTE_HQ, 1, 8, 8);
        // Never members: a scout, a compiler, a busy unit, an offline one
        // and a player's unit.
        Unit *scout = EntityManager_SpawnUnit(UNIT_PING_SCOUT, 2, 1500, 1500);
        Unit *compiler = EntityManager_SpawnUnit(UNIT_COMPILER, 2, 1540, 1500);
        Unit *busy = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 2, 1580, 1500);
        EntityManager_UnitMoveTo(busy, 1580, 1700);
        Unit *offline = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 2, 1620, 1500);
        offline->offline = 1;
        Unit *player = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 1, 600, 600);
        const std::vector<int> armed = SpawnWorms(c.armedIdle);
        Economy econ = BrokeEconomy();
        const float first = c.difficulty == 1 ? 18.0f : 28.0f;
        AI_Update(first, &econ, nullptr, 0);

        EXPECT_EQ(AI_GetWaveCount(), 1);
        const float t = AI_GetTimeUntilNextWave();
        if (c.difficulty == 1) {
            EXPECT_TRUE(t >= 16.0f && t <= 21.0f) << t;
        } else {
            EXPECT_TRUE(t >= 30.0f && t <= 37.0f) << t;
        }
        EXPECT_TRUE(Untouched(scout));
        EXPECT_TRUE(Untouched(compiler));
        EXPECT_TRUE(Untouched(offline));
        EXPECT_TRUE(Untouched(player));
        EXPECT_EQ(busy->order, ORDER_MOVE);
        for (int id : armed) {
            const Unit *u = EntityManager_GetUnit(id);
            EXPECT_EQ(u->order, c.leaves ? ORDER_ATTACK : ORDER_NONE);
            EXPECT_EQ(u->targetBuildingId, c.leaves ? 1 : -1);
        }
    }
}

TEST(AiWave, FlankersOnlyAtHardcoreAboveFiveMembers) {
    struct Case {
        int difficulty;
        int candidates;
        int members;   // after the wave maximum
        int flankers;  // the first floor(2 * members / 5) members
    };
    const Case cases[] = {
        {0, 8, 8, 0}, {0, 10, 8, 0}, {1, 5, 5, 0}, {1, 6, 6, 2}, {1, 10, 10, 4}, {1, 18, 16, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << ", " << c.candidates << " candidates");
        FreshWorld(c.difficulty);
        const Building *hq = PlaceComplete(BUILDING_SUPERCOMPUTE_HQ, 1, 8, 8);
        const std::vector<int> ids = SpawnWorms(c.candidates);
        Economy econ = BrokeEconomy();
        AI_Update(c.difficulty == 1 ? 18.0f : 28.0f, &econ, nullptr, 0);

        Vector2 corner = {0, 0};
        for (int k = 0; k < c.candidates; k++) {
            const Unit *u = EntityManager_GetUnit(ids[k]);
            if (k >= c.members) {
                EXPECT_TRUE(Untouched(u)) << "unit " << k << " is beyond the wave maximum";
                continue;
            }
            EXPECT_EQ(u->order, ORDER_ATTACK);
            EXPECT_EQ(u->targetBuildingId, hq->id);
            EXPECT_EQ(u->targetUnitId, -1);
            const bool flanker = u->pathCount >= 2 && Near(u->path[u->pathCount - 1], Centre(hq)) &&
                                 (Near(u->path[u->pathCount - 2], FLANK_EVEN) ||
                                  Near(u->path[u->pathCount - 2], FLANK_ODD));
            EXPECT_EQ(flanker, k < c.flankers) << "unit " << k;
            if (flanker) {
                // One corner for the whole wave.
                if (k == 0) corner = u->path[u->pathCount - 2];
                EXPECT_TRUE(Near(u->path[u->pathCount - 2], corner));
            }
        }
    }
}

TEST(AiWave, FlankCornerFollowsTheLastDraw) {
    for (int k = 0; k < 12; k++) {
        SCOPED_TRACE(k);
        FreshWorld(1);
        const Building *hq = PlaceComplete(BUILDING_SUPERCOMPUTE_HQ, 1, 8, 8);
        const std::vector<int> ids = SpawnWorms(6);
        Economy econ = BrokeEconomy();
        // macro 1, production 2, wave timer 1, node 1, building 1, flank 1.
        const std::vector<int> draws = PeekDraws(k, 7);
        AI_Update(18.0f, &econ, nullptr, 0);
        const Unit *u = EntityManager_GetUnit(ids[0]);
        ASSERT_GE(u->pathCount, 2);
        EXPECT_TRUE(Near(u->path[u->pathCount - 2], draws[6] % 2 == 0 ? FLANK_EVEN : FLANK_ODD));
        EXPECT_TRUE(Near(u->path[u->pathCount - 1], Centre(hq)));
    }
}

TEST(AiWave, TargetClassByDrawAndNeverNeutral) {
    enum Cls { HQ, DEF, FAC, ECO, NOTHING };
    struct Setup {
        const char *what;
        std::vector<std::pair<int, int>> playerBuildings;  // type, faction
        std::vector<std::array<int, 3>> bands;  // {lowest r, highest r, class picked}
    };
    const Setup setups[] = {
        {"every class",
         {{BUILDING_SUPERCOMPUTE_HQ, 1}, {BUILDING_LASER_TURRET, 1}, {BUILDING_ROBOTICS_FACTORY, 1},
          {BUILDING_FUSION_PLANT, 1}, {BUILDING_BATTERY_NEXUS, 1}, {BUILDING_QUANTUM_RELAY, 1}},
         {{0, 39, DEF}, {40, 69, FAC}, {70, 84, ECO}, {85, 99, HQ}}},
        {"headquarters and economy",
         {{BUILDING_BATTERY_NEXUS, 1}, {BUILDING_WAFER_FOUNDRY, 1}, {BUILDING_SUPERCOMPUTE_HQ, 1}},
         {{0, 84, ECO}, {85, 99, HQ}}},
        {"a heavy factory of another player, nothing else",
         {{BUILDING_HEAVY_WAR_FACTORY, 3}},
         {{0, 99, FAC}}},
        {"no headquarters: defence, else economy, else defence again",
         {{BUILDING_MAINTENANCE_HUB, 1}, {BUILDING_CYBER_SECURITY_CENTER, 1}, {BUILDING_BATTERY_NEXUS, 1}},
         {{0, 39, DEF}, {40, 84, ECO}, {85, 99, DEF}}},
        {"only an economy building",
         {{BUILDING_QUANTUM_RELAY, 1}, {BUILDING_FUSION_PLANT, 1}},
         {{0, 99, ECO}}},
    };
    for (const Setup &s : setups) {
        for (int k = 0; k < 40; k++) {
            SCOPED_TRACE(testing::Message() << s.what << ", skip " << k);
            FreshWorld(0);
            // Neutral buildings of every class come first in the pool.
            PlaceComplete(BUILDING_SUPERCOMPUTE_HQ, 0, 20, 2);
            PlaceComplete(BUILDING_LASER_TURRET, 0, 24, 2);
            PlaceComplete(BUILDING_ROBOTICS_FACTORY, 0, 26, 2);
            PlaceComplete(BUILDING_FUSION_PLANT, 0, 29, 2);
            int id[4] = {-1, -1, -1, -1};
            int x = 2;
            for (auto [type, faction] : s.playerBuildings) {
                const Building *b = PlaceComplete(type, faction, x, 12);
                x += 4;
                const int cls = type == BUILDING_SUPERCOMPUTE_HQ ? HQ
                                : (type == BUILDING_LASER_TURRET || type == BUILDING_CYBER_SECURITY_CENTER) ? DEF
                                : (type == BUILDING_ROBOTICS_FACTORY || type == BUILDING_HEAVY_WAR_FACTORY) ? FAC
                                : (type == BUILDING_FUSION_PLANT || type == BUILDING_WAFER_FOUNDRY ||
                                   type == BUILDING_MAINTENANCE_HUB)
                                    ? ECO
                                    : NOTHING;
                if (cls != NOTHING && id[cls] < 0) id[cls] = b->id;
            }
            const std::vector<int> ids = SpawnWorms(2);
            Economy econ = BrokeEconomy();
            const std::vector<int> draws = PeekDraws(k, 6);
            AI_Update(28.0f, &econ, nullptr, 0);
            const int r = draws[5] % 100;
            int expected = -1;
            for (const auto &band : s.bands)
                if (r >= band[0] && r <= band[1]) expected = id[band[2]];
            ASSERT_GT(expected, 0) << "r " << r;
            for (int unitId : ids) {
                const Unit *u = EntityManager_GetUnit(unitId);
                EXPECT_EQ(u->order, ORDER_ATTACK);
                EXPECT_EQ(u->targetBuildingId, expected) << "r " << r;
                EXPECT_EQ(u->targetUnitId, -1);
            }
        }
    }
}

TEST(AiWave, WithoutEnemyBuildingsAUnitThenTheFallbackPoint) {
    for (int wave : {1, 3}) {
        for (bool enemyUnit : {false, true}) {
            for (int k = 0; k < 10; k++) {
                SCOPED_TRACE(testing::Message() << "wave " << wave << (enemyUnit ? ", an enemy unit" : "") << ", skip "
                                                << k);
                FreshWorld(0);
                // Neutral things and what is never a target.
                PlaceComplete(BUILDING_SUPERCOMPUTE_HQ, 0, 20, 2);
                PlaceComplete(BUILDING_LASER_TURRET, 0, 24, 2);
                PlaceComplete(BUILDING_BATTERY_NEXUS, 1, 2, 12);
                PlaceComplete(BUILDING_QUANTUM_RELAY, 1, 6, 12);
                EntityManager_SpawnUnit(UNIT_WORM_PROBE, 0, 900, 900);
                int enemyId = -1;
                if (enemyUnit) {
                    EntityManager_SpawnUnit(UNIT_WORM_PROBE, 2, 1000, 1000);  // own, skipped
                    enemyId = EntityManager_SpawnUnit(UNIT_COMPILER, 4, 700, 800)->id;
                    EntityManager_SpawnUnit(UNIT_WORM_PROBE, 1, 650, 650);  // a later one
                }
                const std::vector<int> ids = SpawnWorms(3);
                Economy econ = BrokeEconomy();
                // Spend waves with too few members to reach the wave number.
                for (int w = 1; w < wave; w++) {
                    for (int id : ids) EntityManager_GetUnit(id)->offline = 1;
                    AI_Update(40.0f, &econ, nullptr, 0);
                    for (int id : ids) EntityManager_GetUnit(id)->offline = 0;
                }
                PeekDraws(k, 0);
                AI_Update(40.0f, &econ, nullptr, 0);
                ASSERT_EQ(AI_GetWaveCount(), wave);
                for (int id : ids) {
                    const Unit *u = EntityManager_GetUnit(id);
                    EXPECT_EQ(u->order, ORDER_ATTACK);
                    EXPECT_EQ(u->targetBuildingId, -1);
                    EXPECT_EQ(u->targetUnitId, enemyUnit ? enemyId : -1);
                    if (!enemyUnit) {
                        ASSERT_GE(u->pathCount, 1);
                        EXPECT_TRUE(Near(u->path[u->pathCount - 1], FALLBACK));
                        EXPECT_TRUE(Near(u->orderTarget, FALLBACK));
                    }
                }
            }
        }
    }
}

TEST(AiWave, EarlyWavesMayGoForARelayNode) {
    // Node order: an unnumbered entry, one the computer holds, then the target.
    const RelayNode nodes[4] = {
        {0, 10, 10, 1, 100.0f, 216.0f},
        {2, 20, 20, 2, -100.0f, 216.0f},
        {3, 14, 30, 0, 0.0f, 216.0f},
        {4, 30, 14, 1, 100.0f, 216.0f},
    };
    const Vector2 nodeCentre = {(14 + 1) * 48.0f, (30 + 1) * 48.0f};
    int toNode = 0, toHq = 0;
    for (int k = 0; k < 40; k++) {
        SCOPED_TRACE(k);
        FreshWorld(0);
        const Building *hq = PlaceComplete(BUILDING_SUPERCOMPUTE_HQ, 1, 8, 8);
        const std::vector<int> ids = SpawnWorms(2);
        Economy econ = BrokeEconomy();
        const std::vector<int> draws = PeekDraws(k, 5);
        AI_Update(28.0f, &econ, nodes, 4);
        const bool node = draws[4] % 100 < 30;
        for (int id : ids) {
            const Unit *u = EntityManager_GetUnit(id);
            EXPECT_EQ(u->order, ORDER_ATTACK);
            if (node) {
                EXPECT_EQ(u->targetBuildingId, -1);
                EXPECT_EQ(u->targetUnitId, -1);
                EXPECT_TRUE(Near(u->orderTarget, nodeCentre));
            } else {
                EXPECT_EQ(u->targetBuildingId, hq->id);
            }
        }
        (node ? toNode : toHq)++;
    }
    EXPECT_GT(toNode, 0);
    EXPECT_GT(toHq, 0);

    // From the third wave on, never a node (and no node draw).
    FreshWorld(0);
    const Building *hq = PlaceComplete(BUILDING_SUPERCOMPUTE_HQ, 1, 8, 8);
    Economy econ = BrokeEconomy();
    AI_Update(28.0f, &econ, nodes, 4);
    AI_Update(40.0f, &econ, nodes, 4);
    const std::vector<int> ids = SpawnWorms(2);
    for (int k = 0; k < 20; k++) {
        for (int id : ids) EntityManager_UnitStop(EntityManager_GetUnit(id));
        AI_Update(40.0f, &econ, nodes, 4);
        for (int id : ids) EXPECT_EQ(EntityManager_GetUnit(id)->targetBuildingId, hq->id);
    }
}

// ---------------------------------------------------------------- switches

TEST(AiSwitches, TutorialModeAndNullEconomyChangeNothing) {
    FreshWorld(0);
    SpawnWorms(4);
    Economy econ = RichEconomy(true);
    AI_SetTutorialMode(true);
    AI_Update(100.0f, &econ, nullptr, 0);
    EXPECT_TRUE(AI_IsTutorialMode());
    EXPECT_EQ(AI_GetWaveCount(), 0);
    EXPECT_EQ(AI_GetTimeUntilNextWave(), 28.0f);
    EXPECT_EQ(ActiveBuildingCount(), 0);
    EXPECT_EQ(econ.chips, 1e6f);
    // Not even the match clock ran: the difficulty may still reset the timers.
    AI_SetDifficulty(1);
    EXPECT_EQ(AI_GetTimeUntilNextWave(), 18.0f);

    AI_SetDifficulty(0);
    AI_SetTutorialMode(false);
    AI_Update(100.0f, nullptr, nullptr, 0);
    EXPECT_EQ(AI_GetWaveCount(), 0);
    EXPECT_EQ(AI_GetTimeUntilNextWave(), 28.0f);
    AI_SetDifficulty(1);
    EXPECT_EQ(AI_GetTimeUntilNextWave(), 18.0f);

    // AI_Init switches tutorial mode off again.
    AI_SetTutorialMode(true);
    AI_Init();
    EXPECT_FALSE(AI_IsTutorialMode());
}

TEST(AiSwitches, DifficultyAfterTheFirstUpdateKeepsTheRunningTimers) {
    FreshWorld(0);
    Economy econ = BrokeEconomy();
    AI_Update(1.0f, &econ, nullptr, 0);
    EXPECT_EQ(AI_GetTimeUntilNextWave(), 27.0f);
    AI_SetDifficulty(1);
    EXPECT_EQ(AI_GetDifficulty(), 1);
    EXPECT_EQ(AI_GetTimeUntilNextWave(), 27.0f);
    // ...but the next wave timer is a hardcore one.
    AI_Update(27.0f, &econ, nullptr, 0);
    const float t = AI_GetTimeUntilNextWave();
    EXPECT_TRUE(t >= 16.0f && t <= 21.0f) << t;

    AI_SetDifficulty(7);  // anything but 1 is standard
    EXPECT_EQ(AI_GetDifficulty(), 0);
    AI_Init();
    EXPECT_EQ(AI_GetTimeUntilNextWave(), 28.0f);
}

TEST(AiCount, CountsActiveFactionTwoBuildingsWithSites) {
    FreshWorld(0);
    PlaceComplete(BUILDING_LASER_TURRET, 2, 2, 2);
    EntityManager_SpawnBuilding(BUILDING_LASER_TURRET, 2, 4, 2, false);
    PlaceComplete(BUILDING_LASER_TURRET, 1, 6, 2);
    PlaceComplete(BUILDING_LASER_TURRET, 0, 8, 2);
    const Building *gone = PlaceComplete(BUILDING_LASER_TURRET, 2, 10, 2);
    EntityManager_DestroyBuilding(gone->id);
    EXPECT_EQ(AI_CountEnemyBuildings(BUILDING_LASER_TURRET), 2);
    EXPECT_EQ(AI_CountEnemyBuildings(BUILDING_FUSION_PLANT), 0);
}

// How many draws one update takes from the shared sequence, step by step:
// macro 1 (its timer), production 2 (timer, pick), wave 1 (timer), then for
// a wave that leaves: a node draw in waves 1 and 2 only, a building draw
// unless a node was taken (made even with no building at all), and the
// flank draw (made even without flankers). Any extra or missing draw shifts
// every later decision of the match.
TEST(AiDraws, EachStepTakesItsDrawsInOrderAndNoMore) {
    // The value the sequence yields after `n` draws from a restart.
    auto DrawAfter = [](int n) {
        GameRand_Reset();
        for (int i = 0; i < n; i++) GameRand();
        return GameRand();
    };
    struct Case {
        const char *what;
        int difficulty;
        bool tutorial;
        bool rich;
        int worms;
        bool enemyHq;
        bool nodes;
        int wave;    // which wave the last update triggers (0: no wave step)
        float dt;    // the last update
        int draws;   // -1: 6 when the node draw took a node, else 7
    };
    const RelayNode nodes[4] = {
        {1, 14, 16, 1, 100.0f, 216.0f}, {2, 20, 28, 0, 0.0f, 216.0f},
        {3, 28, 20, 0, 0.0f, 216.0f},   {4, 34, 32, 2, -100.0f, 216.0f}};
    const Case cases[] = {
        {"tutorial: nothing", 0, true, true, 4, true, false, 0, 100.0f, 0},
        {"macro only", 0, false, true, 0, false, false, 0, 2.0f, 1},
        {"macro and production, nothing to queue at", 0, false, true, 0, false, false, 0, 2.5f, 3},
        {"macro and production, broke", 0, false, false, 0, false, false, 0, 2.5f, 3},
        {"a wave too small to leave", 0, false, false, 1, true, false, 1, 28.0f, 4},
        {"wave 1 at a building, no node table", 0, false, false, 2, true, false, 1, 28.0f, 7},
        {"wave 1 with no enemy at all", 0, false, false, 2, false, false, 1, 28.0f, 7},
        {"wave 1 with nodes", 0, false, false, 2, true, true, 1, 28.0f, -1},
        {"hardcore wave 1 with flankers", 1, false, false, 8, true, false, 1, 18.0f, 7},
        {"wave 3 makes no node draw", 0, false, false, 2, true, true, 3, 40.0f, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FreshWorld(c.difficulty);
        Economy econ = c.rich ? RichEconomy(true) : BrokeEconomy();
        // Spend the earlier waves with nobody to send.
        for (int w = 1; w < c.wave; w++) AI_Update(w == 1 ? 28.0f : 40.0f, &econ, c.nodes ? nodes : nullptr, 4);
        ASSERT_EQ(AI_GetWaveCount(), c.wave > 0 ? c.wave - 1 : 0);
        if (c.enemyHq) PlaceComplete(BUILDING_SUPERCOMPUTE_HQ, 1, 8, 8);
        SpawnWorms(c.worms);
        AI_SetTutorialMode(c.tutorial);
        int expected = c.draws;
        if (expected < 0) expected = DrawAfter(4) % 100 < 30 ? 6 : 7;
        GameRand_Reset();
        AI_Update(c.dt, &econ, c.nodes ? nodes : nullptr, 4);
        EXPECT_EQ(AI_GetWaveCount(), c.tutorial ? 0 : c.wave);
        const int next = GameRand();
        EXPECT_EQ(next, DrawAfter(expected)) << "expected " << expected << " draws";
        EXPECT_NE(next, DrawAfter(expected + 1));
        EXPECT_NE(next, DrawAfter(expected - 1 < 0 ? 1 : expected - 1));
        AI_SetTutorialMode(false);
    }
}

// ---------------------------------------------------------------- one director per faction

namespace {

// The HQ tile of LAN seat `seat` on an n-tile map (the four corners).
void SeatCorner(int seat, int n, int *x, int *y) {
    const int c = n == 32 ? 4 : n == 48 ? 7 : 9;
    const int e = n - c - 4;
    const int xs[4] = {c, e, e, c};
    const int ys[4] = {c, e, c, e};
    *x = xs[seat];
    *y = ys[seat];
}

// A fresh world of `tiles` with no director running.
void FreshFactionWorld(int tiles) {
    Config_SetMapSizeTiles(tiles);
    Pathfinder_Clear();
    EntityManager_Init();
    AI_Init();
    AI_ClearFactions();
    GameRand_Reset();
}

float Distance(float ax, float ay, float bx, float by) { return sqrtf((ax - bx) * (ax - bx) + (ay - by) * (ay - by)); }

// The only site of `faction` at or beyond slot `from`, or null.
const Building *NewSiteOf(int faction, int from) {
    int n = 0;
    const Building *b = EntityManager_GetAllBuildings(&n);
    for (int i = from; i < n; i++)
        if (b[i].active && b[i].faction == faction && b[i].underConstruction) return &b[i];
    return nullptr;
}

}  // namespace

// On every map size, a director in any of the four corners sites its base
// beside its own HQ and its defences toward the middle of the map, all
// inside the map, paying from its own faction's record.
TEST(AiFactions, EachCornerSitesItsBaseBesideItsOwnHq) {
    for (int tiles : {32, 48, 64}) {
        for (int seat = 0; seat < 4; seat++) {
            for (bool defence : {false, true}) {
                SCOPED_TRACE(testing::Message() << tiles << " tiles, seat " << seat << (defence ? ", turret" : ""));
                FreshFactionWorld(tiles);
                const int faction = 1 + (seat + 2) % 4;  // any faction may sit anywhere
                int hx = 0, hy = 0;
                SeatCorner(seat, tiles, &hx, &hy);
                PlaceComplete(BUILDING_SUPERCOMPUTE_HQ, faction, hx, hy);
                // A base that needs a turret next (rule 5), or power (rule 1).
                if (defence) {
                    for (int type : {BUILDING_ROBOTICS_FACTORY, BUILDING_WAFER_FOUNDRY, BUILDING_WAFER_FOUNDRY,
                                     BUILDING_BATTERY_NEXUS})
                        ASSERT_NE(EntityManager_SpawnBuilding(type, faction, tiles / 2 - 4 + 2 * ActiveBuildingCount(),
                                                              tiles / 2, true),
                                  nullptr);
                }
                Economy econ = RichEconomy(!defence);
                Economy_BindFactionRecord(faction, &econ);
                AI_InitFaction(faction, 0);
                const int from = EntityManager_GetBuildingHighWater();
                AI_UpdateAll(2.0f, nullptr, 0);
                Economy_BindFactionRecord(faction, nullptr);

                const Building *site = NewSiteOf(faction, from);
                ASSERT_NE(site, nullptr);
                EXPECT_EQ(site->type, defence ? BUILDING_LASER_TURRET : BUILDING_WAFER_FOUNDRY);
                EXPECT_GE(site->tileX, 0);
                EXPECT_GE(site->tileY, 0);
                EXPECT_LE(site->tileX + site->widthTiles, tiles - 2);
                EXPECT_LE(site->tileY + site->heightTiles, tiles - 2);
                EXPECT_LT(econ.chips, 1e6f) << "paid from the faction's own record";
                const float hqX = (hx + 1.5f) * 48.0f, hqY = (hy + 1.5f) * 48.0f;
                const Vector2 c = Centre(site);
                EXPECT_LE(Distance(c.x, c.y, hqX, hqY), 11.0f * 48.0f) << "beside its own HQ";
                const float mid = tiles * 24.0f;
                if (defence) {
                    EXPECT_LT(Distance(c.x, c.y, mid, mid), Distance(hqX, hqY, mid, mid)) << "toward the middle";
                }
            }
        }
    }
}

// Only the directors that were started play, each its own faction from its
// own record; the single-player director stays off after AI_ClearFactions.
TEST(AiFactions, OnlyStartedDirectorsPlayEachFromItsOwnRecord) {
    FreshFactionWorld(48);
    EXPECT_FALSE(AI_IsFactionActive(2));
    PlaceComplete(BUILDING_SUPERCOMPUTE_HQ, 3, 37, 7);
    PlaceComplete(BUILDING_SUPERCOMPUTE_HQ, 4, 7, 37);
    PlaceComplete(BUILDING_SUPERCOMPUTE_HQ, 2, 37, 37);
    Economy green = RichEconomy(true), yellow = RichEconomy(true), red = RichEconomy(true);
    yellow.chips = 100.0f;  // cannot pay for a foundry
    Economy_BindFactionRecord(2, &red);
    Economy_BindFactionRecord(3, &green);
    Economy_BindFactionRecord(4, &yellow);
    AI_InitFaction(3, 1);
    AI_InitFaction(4, 0);
    AI_InitFaction(0, 1);  // ignored
    AI_InitFaction(5, 1);  // ignored
    EXPECT_TRUE(AI_IsFactionActive(3));
    EXPECT_EQ(AI_GetFactionDifficulty(3), 1);
    EXPECT_EQ(AI_GetFactionDifficulty(4), 0);
    EXPECT_FALSE(AI_IsFactionActive(0));
    const int from = EntityManager_GetBuildingHighWater();
    AI_UpdateAll(2.0f, nullptr, 0);
    for (int f = 2; f <= 4; f++) Economy_BindFactionRecord(f, nullptr);

    EXPECT_NE(NewSiteOf(3, from), nullptr);
    EXPECT_EQ(green.chips, 1e6f - 180.0f);
    EXPECT_EQ(NewSiteOf(4, from), nullptr) << "yellow cannot pay";
    EXPECT_EQ(yellow.chips, 100.0f);
    EXPECT_EQ(NewSiteOf(2, from), nullptr) << "red has no director";
    EXPECT_EQ(red.chips, 1e6f);
    // Hardcore green ran its first wave timer from 18 s, yellow from 28 s.
    AI_UpdateAll(16.5f, nullptr, 0);
    EXPECT_EQ(AI_GetFactionWaveCount(3), 1);
    EXPECT_EQ(AI_GetFactionWaveCount(4), 0);
    EXPECT_EQ(AI_GetFactionWavesSent(3), 0) << "nobody to send";
    EXPECT_EQ(AI_GetWaveCount(), 0) << "the single-player director never ran";

    // Green's HQ falls: green has lost and its director goes quiet.
    int n = 0;
    Building *b = EntityManager_GetAllBuildings(&n);
    for (int i = 0; i < n; i++)
        if (b[i].active && b[i].faction == 3 && b[i].type == BUILDING_SUPERCOMPUTE_HQ)
            EntityManager_DestroyBuilding(b[i].id);
    AI_UpdateAll(60.0f, nullptr, 0);
    EXPECT_EQ(AI_GetFactionWaveCount(3), 1);
    EXPECT_EQ(AI_GetFactionWaveCount(4), 1) << "yellow plays on";
}

// A wave goes for the nearest opponent HQ; with no opponent at all it walks
// to the corner across the map from its own, whichever corner that is.
TEST(AiFactions, WavesGoForTheNearestOpponentElseAcrossTheMap) {
    for (int seat = 0; seat < 4; seat++) {
        SCOPED_TRACE(seat);
        FreshFactionWorld(64);
        int hx = 0, hy = 0;
        SeatCorner(seat, 64, &hx, &hy);
        PlaceComplete(BUILDING_SUPERCOMPUTE_HQ, 3, hx, hy);
        std::vector<int> ids;
        for (int i = 0; i < 3; i++)
            ids.push_back(EntityManager_SpawnUnit(UNIT_WORM_PROBE, 3, (hx + 5.0f + i) * 48.0f, (hy + 1.0f) * 48.0f)->id);
        Economy econ = BrokeEconomy();
        Economy_BindFactionRecord(3, &econ);
        AI_InitFaction(3, 0);
        AI_UpdateAll(28.0f, nullptr, 0);
        ASSERT_EQ(AI_GetFactionWavesSent(3), 1);
        const float nearCoord = 64 * 8.0f, farCoord = 64 * 34.0f;
        const Vector2 across = {hx < 32 ? farCoord : nearCoord, hy < 32 ? farCoord : nearCoord};
        for (int id : ids) EXPECT_TRUE(Near(EntityManager_GetUnit(id)->orderTarget, across));

        // Two opponents: the nearer HQ is the target, wherever it stands in the pool.
        int fx = 0, fy = 0, nx = 0, ny = 0;
        SeatCorner(seat ^ 1, 64, &fx, &fy);   // the diagonal corner: far
        SeatCorner(seat ^ 2, 64, &nx, &ny);   // a neighbouring corner: near
        PlaceComplete(BUILDING_SUPERCOMPUTE_HQ, 1, fx, fy);
        const int nearId = PlaceComplete(BUILDING_SUPERCOMPUTE_HQ, 4, nx, ny)->id;
        for (int id : ids) {
            Unit *u = EntityManager_GetUnit(id);
            u->order = ORDER_NONE;
            u->pathCount = 0;
        }
        AI_UpdateAll(40.0f, nullptr, 0);
        ASSERT_EQ(AI_GetFactionWavesSent(3), 2);
        for (int id : ids) EXPECT_EQ(EntityManager_GetUnit(id)->targetBuildingId, nearId);
        Economy_BindFactionRecord(3, nullptr);
    }
}

// ---------------------------------------------------------------- a player's rules
// The once-a-second chores draw no number, so these worlds need no peeking.

namespace {

// The single-player opponent's HQ where the 48-tile match puts it.
Building *RedHq() { return PlaceComplete(BUILDING_SUPERCOMPUTE_HQ, 2, 36, 36); }

int QueuedAt(const Building *b, int type) {
    int count = 0;
    for (int q = 0; q < b->queueCount; q++) count += b->queue[q].unitType == type ? 1 : 0;
    return count;
}

// One second of the director, no step timer reaching zero (a broke economy
// keeps the macro and production steps from doing anything).
void Rounds(Economy *econ, int rounds, const RelayNode *nodes = nullptr, int nodeCount = 0) {
    for (int i = 0; i < rounds; i++) AI_Update(1.0f, econ, nodes, nodeCount);
}

}  // namespace

// It keeps as many engineers as its level says (two, three at hardcore),
// queueing one a second at the HQ for every one lost, and never more; an
// idle engineer goes to the nearest unfinished site of its own however far.
TEST(AiChores, KeepsItsEngineersAndSendsThemToEverySite) {
    for (int difficulty : {0, 1, 2}) {
        SCOPED_TRACE(difficulty);
        FreshWorld(difficulty);
        Building *hq = RedHq();
        Economy econ = BrokeEconomy();
        econ.compute = 1000.0f;
        Rounds(&econ, 5);
        const int keep = difficulty == 1 ? 3 : 2;
        EXPECT_EQ(QueuedAt(hq, UNIT_COMPILER), keep);
        EXPECT_FLOAT_EQ(econ.compute, 1000.0f - 35.0f * keep);
    }

    FreshWorld(0);
    Building *hq = RedHq();
    Unit *engineer = EntityManager_SpawnUnit(UNIT_COMPILER, 2, 37.5f * 48, 40.5f * 48);
    Building *far = EntityManager_SpawnBuilding(BUILDING_FUSION_PLANT, 2, 10, 36, false);  // 26 tiles off
    Building *near = EntityManager_SpawnBuilding(BUILDING_WAFER_FOUNDRY, 2, 30, 40, false);
    Building *theirs = EntityManager_SpawnBuilding(BUILDING_WAFER_FOUNDRY, 1, 37, 42, false);
    ASSERT_TRUE(engineer && far && near && theirs);
    Economy econ = BrokeEconomy();
    Rounds(&econ, 1);
    EXPECT_EQ(engineer->targetBuildingId, near->id) << "the nearest of its own sites, never another's";
    EXPECT_EQ(QueuedAt(hq, UNIT_COMPILER), 0) << "broke: it waits for the price";
    // With the near one gone, the far one is next.
    EntityManager_DestroyBuilding(near->id);
    EntityManager_UnitStop(engineer);
    Rounds(&econ, 1);
    EXPECT_EQ(engineer->targetBuildingId, far->id);
}

// A site nobody has started within a minute is cancelled and its price
// comes back; a started site and a younger one stay.
TEST(AiChores, CancelsASiteLeftUnstartedForAMinuteWithItsRefund) {
    FreshWorld(0);
    Building *stale = EntityManager_SpawnBuilding(BUILDING_ROBOTICS_FACTORY, 2, 20, 20, false);
    Building *young = EntityManager_SpawnBuilding(BUILDING_FUSION_PLANT, 2, 26, 20, false);
    Building *started = EntityManager_SpawnBuilding(BUILDING_WAFER_FOUNDRY, 2, 32, 20, false);
    ASSERT_TRUE(stale && young && started);
    const int staleId = stale->id;
    stale->age = 60.5f;
    young->age = 59.5f;
    started->age = 200.0f;
    started->buildProgress = 0.3f;
    Economy econ = BrokeEconomy();
    econ.chipCap = econ.computeCap = 5000.0f;
    Rounds(&econ, 1);
    EXPECT_EQ(EntityManager_GetBuilding(staleId), nullptr);
    EXPECT_FLOAT_EQ(econ.chips, 300.0f);
    EXPECT_FLOAT_EQ(econ.compute, 100.0f);
    EXPECT_TRUE(young->active);
    EXPECT_TRUE(started->active);
    EXPECT_EQ(AI_GetFactionSitesCancelled(2), 1);
}

// What needs a higher HQ level waits for the upgrade, which the macro step
// starts (and pays) first; a price over the compute cap asks for a relay
// first; chips piling up at their cap mean compute limits the base, and a
// relay follows; nothing over the caps is ever waited for.
TEST(AiMacro, UpgradesItsHqAndBuildsRelaysBeforeWhatNeedsThem) {
    enum { W = BUILDING_WAFER_FOUNDRY, B = BUILDING_BATTERY_NEXUS, R = BUILDING_ROBOTICS_FACTORY,
           T = BUILDING_LASER_TURRET, HV = BUILDING_HEAVY_WAR_FACTORY, HB = BUILDING_MAINTENANCE_HUB,
           Q = BUILDING_QUANTUM_RELAY, NONE = -1 };
    struct Row {
        const char *what;
        int hqLevel;
        bool upgrading;
        float chips, chipCap, compute, computeCap;
        std::vector<int> base;
        int expectedSite;
        bool upgradeStarts;
    };
    const std::vector<int> ready = {R, R, W, W, B, T, T};
    const Row rows[] = {
        {"heavy factory at Lv.1: the upgrade first", 1, false, 2000, 4000, 1000, 4000, ready, NONE, true},
        {"upgrade running: on to what it can build", 1, true, 2000, 4000, 1000, 4000, {R, W, W, B, T, T}, R, false},
        {"heavy factory at Lv.2", 2, false, 2000, 4000, 1000, 4000, ready, HV, false},
        {"citadel over the compute cap: a relay first", 3, false, 3000, 4000, 240, 250,
         {R, R, W, W, B, T, T, HV, HB}, Q, false},
        {"chips piling up: a relay", 2, false, 1300, 1400, 200, 250, {R, R, W, W, B, T, T, HV}, Q, false},
        {"the upgrade over the chip cap is never waited for", 1, false, 300, 300, 200, 250, {R, W, W, B, T, T}, R,
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        FreshWorld(0);
        Building *hq = RedHq();
        hq->hqLevel = row.hqLevel;
        hq->upgrading = row.upgrading ? 1 : 0;
        hq->upgradeDuration = 30.0f;
        int slot = 0;
        for (int type : row.base) {
            PlaceComplete(type, 2, 1 + 4 * (slot % 10), 1 + 4 * (slot / 10));
            slot++;
        }
        KeepEngineers();
        Economy econ = RichEconomy(false);
        econ.chips = row.chips;
        econ.chipCap = row.chipCap;
        econ.compute = row.compute;
        econ.computeCap = row.computeCap;
        const int from = EntityManager_GetBuildingHighWater();
        // 80 s in: past every time rule of the standard level.
        AI_Update(80.0f, &econ, nullptr, 0);
        EXPECT_EQ(NewSiteType(from), row.expectedSite);
        EXPECT_EQ(hq->upgrading && !row.upgrading, row.upgradeStarts);
        EXPECT_EQ(AI_GetFactionUpgrades(2), row.upgradeStarts ? 1 : 0);
    }
}

// A wave strung out across the map meets at its members' centre first and
// leaves for the target once three in four stand there; it fights on while
// it holds a third of its strength and then goes home.
TEST(AiWave, GathersBeforeItLeavesAndRetreatsWhenBeaten) {
    FreshWorld(0);
    RedHq();
    KeepEngineers();
    const Building *target = PlaceComplete(BUILDING_SUPERCOMPUTE_HQ, 1, 8, 8);
    std::vector<int> ids;
    const Vector2 spots[] = {{1200, 1500}, {1240, 1500}, {1280, 1500}, {1700, 1000}, {900, 1900}, {1250, 1560}};
    for (Vector2 p : spots) ids.push_back(EntityManager_SpawnUnit(UNIT_WORM_PROBE, 2, p.x, p.y)->id);
    Economy econ = BrokeEconomy();
    AI_Update(28.0f, &econ, nullptr, 0);
    ASSERT_EQ(AI_GetFactionWavesSent(2), 1);
    Vector2 rally = EntityManager_GetUnit(ids[0])->orderTarget;
    for (int id : ids) {
        const Unit *u = EntityManager_GetUnit(id);
        EXPECT_EQ(u->order, ORDER_MOVE) << "gathering, not yet attacking";
        EXPECT_TRUE(Near(u->orderTarget, rally));
    }
    // Four of six stand there: not yet three in four.
    Rounds(&econ, 1);
    EXPECT_EQ(EntityManager_GetUnit(ids[0])->order, ORDER_MOVE);
    EntityManager_GetUnit(ids[3])->pos = rally;
    Rounds(&econ, 1);
    for (int id : ids) {
        EXPECT_EQ(EntityManager_GetUnit(id)->order, ORDER_ATTACK);
        EXPECT_EQ(EntityManager_GetUnit(id)->targetBuildingId, target->id);
    }
    // Two of six left: below a third, the wave is pulled home.
    for (int k = 0; k < 4; k++) EntityManager_DestroyUnit(ids[k]);
    Rounds(&econ, 1);
    for (int k = 4; k < 6; k++) {
        const Unit *u = EntityManager_GetUnit(ids[k]);
        EXPECT_EQ(u->order, ORDER_MOVE);
        EXPECT_LT(Distance(u->orderTarget.x, u->orderTarget.y, 37.5f * 48, 37.5f * 48), 6.0f * 48) << "home";
    }
}

// A wave at a building that loses nothing for twelve seconds while the
// wave stands by it moves on to the nearest other building; one whose
// target falls moves on as well.
TEST(AiWave, NeverHoldsOnATargetThatTakesNoDamage) {
    FreshWorld(0);
    RedHq();
    KeepEngineers();
    Building *hq = PlaceComplete(BUILDING_SUPERCOMPUTE_HQ, 1, 8, 8);
    std::vector<int> ids = SpawnWorms(3);
    Economy econ = BrokeEconomy();
    AI_Update(28.0f, &econ, nullptr, 0);
    ASSERT_EQ(EntityManager_GetUnit(ids[0])->targetBuildingId, hq->id);
    const Building *foundry = PlaceComplete(BUILDING_WAFER_FOUNDRY, 1, 14, 8);
    for (int id : ids) EntityManager_GetUnit(id)->pos = {10 * 48.0f, 13 * 48.0f};
    Rounds(&econ, 11);
    EXPECT_EQ(EntityManager_GetUnit(ids[0])->targetBuildingId, hq->id) << "eleven seconds: it keeps trying";
    Rounds(&econ, 2);
    for (int id : ids) EXPECT_EQ(EntityManager_GetUnit(id)->targetBuildingId, foundry->id);
    // Damage keeps it on: the foundry loses hit points every second.
    Building *f = EntityManager_GetBuilding(foundry->id);
    for (int s = 0; s < 20; s++) {
        f->hp -= 5.0f;
        Rounds(&econ, 1);
    }
    EXPECT_EQ(EntityManager_GetUnit(ids[0])->targetBuildingId, foundry->id);
    // It falls: on to what is left.
    EntityManager_DestroyBuilding(foundry->id);
    Rounds(&econ, 1);
    EXPECT_EQ(EntityManager_GetUnit(ids[0])->targetBuildingId, hq->id);
}

// Enemy units near its HQ draw every idle armed unit of the base; a node on
// its side of the map that it does not hold gets a squad patrolling there;
// an idle scout flies out; scouts never join a fight.
TEST(AiChores, DefendsItsBaseHoldsItsNodesAndScouts) {
    FreshWorld(0);
    RedHq();
    KeepEngineers();
    PlaceComplete(BUILDING_SUPERCOMPUTE_HQ, 1, 8, 8);
    std::vector<int> home = SpawnWorms(3);
    Unit *scout = EntityManager_SpawnUnit(UNIT_PING_SCOUT, 2, 1600, 1600);
    Unit *raider = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 1, 33 * 48.0f, 33 * 48.0f);
    Economy econ = BrokeEconomy();
    Rounds(&econ, 1);
    for (int id : home) {
        EXPECT_EQ(EntityManager_GetUnit(id)->order, ORDER_ATTACK);
        EXPECT_EQ(EntityManager_GetUnit(id)->targetUnitId, raider->id);
    }
    EXPECT_EQ(scout->order, ORDER_NONE) << "a scout never fights";

    EntityManager_DestroyUnit(raider->id);
    for (int id : home) EntityManager_UnitStop(EntityManager_GetUnit(id));
    const RelayNode nodes[4] = {{1, 14, 16, 1, 100.0f, 216.0f}, {2, 20, 28, 0, 0.0f, 216.0f},
                                {3, 28, 20, 0, 0.0f, 216.0f}, {4, 34, 32, 1, 100.0f, 216.0f}};
    Rounds(&econ, 5, nodes, 4);
    // Nodes 2, 3 and 4 lie on its side, none of them its own: squads of two
    // (the standard level's) go out in table order while idle units last;
    // node 1 lies on the player's side and is never sought.
    const Vector2 node2 = {21 * 48.0f, 29 * 48.0f}, node3 = {29 * 48.0f, 21 * 48.0f};
    int atNode2 = 0, atNode3 = 0;
    for (int id : home) {
        const Unit *u = EntityManager_GetUnit(id);
        EXPECT_EQ(u->order, ORDER_PATROL);
        atNode2 += Near(u->orderTarget, node2);
        atNode3 += Near(u->orderTarget, node3);
    }
    EXPECT_EQ(atNode2, 2);
    EXPECT_EQ(atNode3, 1);
    EXPECT_EQ(scout->order, ORDER_MOVE) << "an idle scout flies out";
}

// A charged strike goes at the richest cluster of enemy buildings and units,
// not before the level's first strike time; an HQ counts for most at
// hardcore and for nothing below it (no level but hardcore snipes HQs).
std::vector<Vector2> g_strikes;
void OnStrike(int faction, Vector2 aim) {
    if (faction == 2) g_strikes.push_back(aim);
}

TEST(AiChores, FiresItsStrikeAtTheRichestClusterWhenCharged) {
    for (int difficulty : {1, 0}) {
        SCOPED_TRACE(difficulty);
        FreshWorld(difficulty);
        RedHq();
        KeepEngineers();
        const Building *hq = PlaceComplete(BUILDING_SUPERCOMPUTE_HQ, 1, 8, 8);
        for (int i = 0; i < 3; i++) EntityManager_SpawnUnit(UNIT_WORM_PROBE, 1, 1000.0f + 30 * i, 300.0f);  // 450 C+H
        EntityManager_SpawnUnit(UNIT_ROOT_ESCALATOR, 1, 300.0f, 1500.0f);  // 780 alone
        Strike_Reset();
        Strike_SetCharge(2, STRIKE_FULL_CHARGE);
        g_strikes.clear();
        Strike_SetFiredCallback(OnStrike);
        Economy econ = BrokeEconomy();
        Rounds(&econ, 1);
        if (difficulty == 0) {
            EXPECT_TRUE(g_strikes.empty()) << "standard holds it for the first minutes";
            AI_Update(240.0f, &econ, nullptr, 0);
        }
        ASSERT_EQ(g_strikes.size(), 1u);
        EXPECT_TRUE(Near(g_strikes[0], difficulty == 1 ? Centre(hq) : Vector2{300.0f, 1500.0f}));
        EXPECT_FALSE(Strike_IsReady(2));
        EXPECT_EQ(AI_GetFactionStrikes(2), 1);
        Strike_SetFiredCallback(nullptr);
    }
}

// Easy holds its first wave for two and a half minutes and sends at most
// six; it never rushes.
TEST(AiSwitches, EasyHoldsItsFirstWaveForTwoAndAHalfMinutes) {
    FreshWorld(AI_DIFFICULTY_EASY);
    EXPECT_EQ(AI_GetDifficulty(), AI_DIFFICULTY_EASY);
    RedHq();
    KeepEngineers();
    PlaceComplete(BUILDING_SUPERCOMPUTE_HQ, 1, 8, 8);
    const std::vector<int> ids = SpawnWorms(10);
    Economy econ = BrokeEconomy();
    AI_Update(149.0f, &econ, nullptr, 0);
    EXPECT_EQ(AI_GetWaveCount(), 0);
    AI_Update(1.0f, &econ, nullptr, 0);
    EXPECT_EQ(AI_GetWaveCount(), 1);
    int sent = 0;
    for (int id : ids) sent += EntityManager_GetUnit(id)->order == ORDER_ATTACK;
    EXPECT_EQ(sent, 6);
}
