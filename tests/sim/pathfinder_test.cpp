// Pathfinder: obstacle bookkeeping, tile line of sight, the search's edge
// cases, the smoothing and capacity cut on a constructed raw path, and a
// property sweep over random obstacle layouts against a plain Dijkstra.
#include "sim/pathfinder.h"

#include "core/config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <queue>
#include <random>
#include <vector>

namespace {

constexpr int N = 48;  // default map edge
constexpr float T = static_cast<float>(TILE_SIZE);

Vector2 Centre(int x, int y) { return Vector2{(x + 0.5f) * T, (y + 0.5f) * T}; }

bool Same(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }

float Dist(Vector2 a, Vector2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

void Block(int x0, int y0, int x1, int y1) {
    for (int x = x0; x <= x1; x++)
        for (int y = y0; y <= y1; y++) Pathfinder_SetObstacle(x, y, 1);
}

bool Sees(Vector2 a, Vector2 b) { return Pathfinder_HasLineOfSight(a.x, a.y, b.x, b.y); }

// Shortest 8-neighbour path in tiles with the same corner rule as the search
// (a diagonal step is refused only when both orthogonal tiles are blocked).
// Fills `dist` for every tile (index x * N + y); unreachable tiles get -1.
std::vector<double> Dijkstra(int sx, int sy) {
    std::vector<double> dist(N * N, -1.0);
    using Item = std::pair<double, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    dist[sx * N + sy] = 0.0;
    open.push({0.0, sx * N + sy});
    const int dirs[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    while (!open.empty()) {
        auto [d, i] = open.top();
        open.pop();
        if (d > dist[i]) continue;
        int x = i / N, y = i % N;
        for (int k = 0; k < 8; k++) {
            int nx = x + dirs[k][0], ny = y + dirs[k][1];
            if (Pathfinder_IsObstacle(nx, ny)) continue;
            if (k >= 4 && Pathfinder_IsObstacle(nx, y) && Pathfinder_IsObstacle(x, ny)) continue;
            double nd = d + (k >= 4 ? std::sqrt(2.0) : 1.0);
            int j = nx * N + ny;
            if (dist[j] < 0 || nd < dist[j] - 1e-9) {
                dist[j] = nd;
                open.push({nd, j});
            }
        }
    }
    return dist;
}

double Octile(int ax, int ay, int bx, int by) {
    int a = std::abs(ax - bx), b = std::abs(ay - by);
    return a > b ? b * std::sqrt(2.0) + (a - b) : a * std::sqrt(2.0) + (b - a);
}

class PathfinderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Config_SetMapSizeTiles(N);
        Pathfinder_Init();
    }
    void TearDown() override { Config_SetMapSizeTiles(N); }
};

// ---------------------------------------------------------------- grid

TEST_F(PathfinderTest, ObstacleGridKeepsToTheMap) {
    Pathfinder_SetObstacle(-1, 3, 1);
    Pathfinder_SetObstacle(N, 3, 1);
    Pathfinder_SetObstacle(3, 4, 7);
    EXPECT_TRUE(Pathfinder_IsObstacle(3, 4)) << "any non-zero byte blocks";
    EXPECT_FALSE(Pathfinder_IsObstacle(4, 3));
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {N, 0}, {0, N}, {1000, 1000}})
        EXPECT_TRUE(Pathfinder_IsObstacle(x, y)) << x << "," << y << " lies outside the map";
    Pathfinder_SetObstacle(3, 4, 0);
    EXPECT_FALSE(Pathfinder_IsObstacle(3, 4));

    Pathfinder_SetObstacle(5, 5, 1);
    Pathfinder_Clear();
    EXPECT_FALSE(Pathfinder_IsObstacle(5, 5));
}

TEST_F(PathfinderTest, FootprintsRegisterAndReleaseInsideTheMap) {
    Building hq{};
    hq.tileX = 46;  // a 3x3 footprint hanging one column off the east edge
    hq.tileY = 10;
    hq.widthTiles = 3;
    hq.heightTiles = 3;
    Pathfinder_RegisterBuilding(&hq, true);
    for (int x = 45; x <= 47; x++)
        for (int y = 9; y <= 13; y++)
            EXPECT_EQ(Pathfinder_IsObstacle(x, y), x >= 46 && y >= 10 && y <= 12) << x << "," << y;

    // An overlapping footprint released frees the shared tiles too.
    Building turret{};
    turret.tileX = 46;
    turret.tileY = 12;
    turret.widthTiles = 1;
    turret.heightTiles = 1;
    Pathfinder_RegisterBuilding(&turret, false);
    EXPECT_FALSE(Pathfinder_IsObstacle(46, 12));
    EXPECT_TRUE(Pathfinder_IsObstacle(47, 12));

    Building flat = hq;
    flat.tileX = 0;
    flat.tileY = 0;
    flat.widthTiles = 0;
    Pathfinder_RegisterBuilding(&flat, true);
    Pathfinder_RegisterBuilding(nullptr, true);
    EXPECT_FALSE(Pathfinder_IsObstacle(0, 0));
}

TEST_F(PathfinderTest, AreaWalkability) {
    Pathfinder_SetObstacle(10, 10, 1);
    struct Case {
        int x, y, w, h;
        bool walkable;
    } cases[] = {
        {10, 10, 0, 3, true},    // empty rectangle, even on a blocked tile
        {10, 10, 2, -1, true},
        {8, 8, 2, 2, true},
        {9, 9, 2, 2, false},     // covers the blocked tile
        {10, 10, 1, 1, false},
        {46, 0, 3, 1, false},    // runs off the east edge
        {0, -1, 1, 2, false},    // starts above the map
        {45, 45, 3, 3, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Pathfinder_IsAreaWalkable(c.x, c.y, c.w, c.h), c.walkable) << c.x << "," << c.y << " " << c.w << "x" << c.h;
}

TEST_F(PathfinderTest, LineOfSightWalksTiles) {
    Pathfinder_SetObstacle(10, 5, 1);
    // Two blocked tiles that touch only at a corner.
    Pathfinder_SetObstacle(20, 20, 1);
    Pathfinder_SetObstacle(21, 21, 1);
    struct Case {
        const char *what;
        Vector2 a, b;
        bool sees;
    } cases[] = {
        {"same free tile", {100, 100}, {120, 130}, true},
        {"open row", Centre(0, 5), Centre(9, 5), true},
        {"row through a blocked tile", Centre(0, 5), Centre(20, 5), false},
        {"end tile blocked", Centre(5, 5), Centre(10, 5), false},
        {"start tile blocked", Centre(10, 5), Centre(12, 5), false},
        {"x in (-48, 0) truncates to column 0", {-10.0f, 24.0f}, Centre(8, 0), true},
        {"x below -48 is off the map", {-50.0f, 24.0f}, Centre(8, 0), false},
        {"y off the top", {24.0f, -60.0f}, Centre(0, 8), false},
        {"end beyond the east edge", Centre(40, 0), {N * T + 10.0f, 24.0f}, false},
        {"end beyond the south edge", Centre(0, 40), {24.0f, N * T + 1.0f}, false},
        // As for the search, a diagonal step between two blocked tiles that
        // touch at a corner is refused; past a single blocked corner it is not.
        {"diagonal through a corner gap", Centre(21, 20), Centre(20, 21), false},
        {"long line through a corner gap", Centre(24, 17), Centre(17, 24), false},
        {"diagonal past one blocked corner", Centre(20, 19), Centre(19, 20), true},
        {"diagonal past the other blocked corner", Centre(21, 22), Centre(22, 21), true},
    };
    for (const Case &c : cases) EXPECT_EQ(Sees(c.a, c.b), c.sees) << c.what;
}

// Points far beyond any map or not numbers at all (a garbled order) see
// nothing and still give an answer: the walk used to circle forever when
// such an x became a tile index.
TEST_F(PathfinderTest, FarAndNonFinitePointsSeeNothingAndNeverHang) {
    const float odd[] = {1e12f, -1e12f, NAN, INFINITY, -INFINITY, 3e9f, -3e9f};
    const Vector2 here = Centre(0, 0);
    for (float v : odd) {
        SCOPED_TRACE(v);
        EXPECT_FALSE(Sees(here, {v, here.y}));
        EXPECT_FALSE(Sees(here, {here.x, v}));
        EXPECT_FALSE(Sees({v, here.y}, here));
        EXPECT_FALSE(Sees({here.x, v}, here));
        Vector2 out[MAX_PATH_POINTS];
        const int n = Pathfinder_FindPathWorld(Centre(3, 3), {v, Centre(3, 3).y}, false, out, MAX_PATH_POINTS);
        ASSERT_GE(n, 1);
        ASSERT_LE(n, MAX_PATH_POINTS);
        if (v == v) {
            EXPECT_EQ(out[n - 1].x, v) << "the exact goal stays last";
        }
    }
}

TEST_F(PathfinderTest, SmallAndLargeMaps) {
    Config_SetMapSizeTiles(32);
    EXPECT_TRUE(Pathfinder_IsObstacle(32, 0));
    EXPECT_FALSE(Pathfinder_IsObstacle(31, 31));
    Pathfinder_SetObstacle(40, 3, 1);  // off this map: ignored
    Building b{};
    b.tileX = 31;
    b.tileY = 5;
    b.widthTiles = 2;
    b.heightTiles = 2;
    Pathfinder_RegisterBuilding(&b, true);
    EXPECT_TRUE(Pathfinder_IsObstacle(31, 6));
    EXPECT_FALSE(Pathfinder_IsAreaWalkable(30, 0, 3, 1));
    EXPECT_TRUE(Sees(Centre(0, 0), Centre(31, 0)));
    EXPECT_FALSE(Sees(Centre(0, 0), Centre(32, 0)));
    Vector2 out[MAX_PATH_POINTS];
    ASSERT_EQ(Pathfinder_FindPathGrid(0, 0, 40, 3, false, out, MAX_PATH_POINTS), 1);
    EXPECT_TRUE(Same(out[0], Centre(31, 3))) << "the goal is clamped to this map";

    Config_SetMapSizeTiles(64);
    EXPECT_FALSE(Pathfinder_IsObstacle(40, 3));
    EXPECT_FALSE(Pathfinder_IsObstacle(32, 5)) << "only the part inside the small map was registered";
    EXPECT_TRUE(Sees(Centre(0, 0), Centre(63, 63)));
    Block(50, 0, 50, 20);
    const Vector2 start = Centre(45, 10), goal = {60.5f * T, 10.25f * T};
    int n = Pathfinder_FindPathWorld(start, goal, false, out, MAX_PATH_POINTS);
    ASSERT_GE(n, 2);
    EXPECT_TRUE(Same(out[n - 1], goal));
    Vector2 prev = start;
    bool throughGap = false;
    for (int i = 0; i < n; i++) {
        EXPECT_TRUE(Sees(prev, out[i])) << "leg " << i;
        throughGap = throughGap || out[i].y > 20.0f * T;
        prev = out[i];
    }
    EXPECT_TRUE(throughGap);
}

// ---------------------------------------------------------------- search edge cases

struct Rect {
    int x0, y0, x1, y1;
};

struct EdgeCase {
    const char *what;
    std::vector<Rect> blocked;
    bool grid;  // call the grid search with the tiles of start and goal
    Vector2 start, goal;
    bool isAir;
    int capacity;
    int count;          // expected count; -1 = at least 2
    Vector2 last;       // expected last point when count != 0
    bool checkFirst;
    Vector2 first;
};

TEST_F(PathfinderTest, EdgeCases) {
    const Vector2 hqCentre = {21.5f * T, 21.5f * T};
    const std::vector<EdgeCase> cases = {
        {"start and goal in one tile", {}, false, {100, 100}, {130, 120}, false, 32, 1, {130, 120}, false, {}},
        {"one tile, and that tile blocked", {{2, 2, 2, 2}}, false, {100, 100}, {130, 120}, false, 32, 1, {130, 120}, false, {}},
        {"goal inside an HQ: the exact goal is still last", {{20, 20, 22, 22}}, false, Centre(12, 14), hqCentre, false, 32, 1,
         hqCentre, false, {}},
        {"goal inside an HQ: the grid search stops on the ring tile nearest the start", {{20, 20, 22, 22}}, true,
         Centre(12, 14), hqCentre, false, 32, 1, Centre(19, 19), false, {}},
        {"start inside a footprint searches and steps out first", {{10, 10, 11, 11}}, false, Centre(10, 10), Centre(5, 5),
         false, 32, 2, Centre(5, 5), true, Centre(9, 9)},
        {"air unit flies straight over walls", {{20, 0, 20, 47}}, false, Centre(5, 5), Centre(40, 5), true, 32, 1,
         Centre(40, 5), false, {}},
        {"detour through the gap of a wall", {{20, 0, 20, 40}}, false, Centre(10, 10), {30.2f * T, 10.7f * T}, false, 32, -1,
         {30.2f * T, 10.7f * T}, false, {}},
        // The only crossing is a diagonal between two blocked tiles that
        // touch at a corner: refused, so there is no path.
        {"diagonal squeeze between corner-touching tiles", {{10, 0, 10, 20}, {11, 21, 11, 47}}, true, Centre(5, 20),
         Centre(16, 20), false, 32, 1, Centre(16, 20), false, {}},
        {"walled-in goal: no path, straight to the goal", {{30, 30, 34, 30}, {30, 34, 34, 34}, {30, 31, 30, 33}, {34, 31, 34, 33}},
         false, Centre(5, 5), {32.3f * T, 32.9f * T}, false, 32, 1, {32.3f * T, 32.9f * T}, false, {}},
        {"blocked goal with no free tile within five rings", {{15, 15, 25, 25}}, true, Centre(2, 2), Centre(20, 20), false,
         32, 1, Centre(20, 20), false, {}},
        {"tiles outside the map are clamped", {}, true, {-5 * T, -5 * T}, {100 * T, 3.5f * T}, false, 32, 1, Centre(47, 3),
         false, {}},
        // A reachable goal behind two walls with their gaps at opposite ends:
        // about 2100 tiles tie or beat the best route's cost, more than the
        // budget of pops, so the search gives up and goes straight.
        {"budget spent on a long detour", {{20, 0, 20, 46}, {36, 1, 36, 47}}, false, Centre(0, 0), Centre(47, 47), false,
         32, 1, Centre(47, 47), false, {}},
        {"the same walls with the start past the first one", {{20, 0, 20, 46}, {36, 1, 36, 47}}, false, Centre(25, 0),
         Centre(47, 47), false, 32, -1, Centre(47, 47), false, {}},
        {"capacity 1 keeps only the goal", {{20, 0, 20, 40}}, false, Centre(10, 10), Centre(30, 10), false, 1, 1,
         Centre(30, 10), false, {}},
        {"capacity 0 writes nothing", {}, false, Centre(1, 1), Centre(3, 3), false, 0, 0, {}, false, {}},
    };
    for (const EdgeCase &c : cases) {
        SCOPED_TRACE(c.what);
        Pathfinder_Clear();
        for (const Rect &r : c.blocked) Block(r.x0, r.y0, r.x1, r.y1);
        Vector2 out[64];
        const Vector2 sentinel = {-777.0f, -777.0f};
        for (Vector2 &p : out) p = sentinel;
        int n = c.grid ? Pathfinder_FindPathGrid(static_cast<int>(c.start.x / T), static_cast<int>(c.start.y / T),
                                                 static_cast<int>(c.goal.x / T), static_cast<int>(c.goal.y / T), false, out,
                                                 c.capacity)
                       : Pathfinder_FindPathWorld(c.start, c.goal, c.isAir, out, c.capacity);
        if (c.count < 0) {
            EXPECT_GE(n, 2);
        } else {
            EXPECT_EQ(n, c.count);
        }
        EXPECT_LE(n, c.capacity);
        EXPECT_TRUE(Same(out[c.capacity > 0 ? c.capacity : 0], sentinel)) << "wrote past the capacity";
        if (n > 0) {
            EXPECT_TRUE(Same(out[n - 1], c.last)) << out[n - 1].x << "," << out[n - 1].y;
        }
        if (c.checkFirst && n > 0) {
            EXPECT_TRUE(Same(out[0], c.first)) << out[0].x << "," << out[0].y;
        }
    }
}

TEST_F(PathfinderTest, NullOutputAndDirectRequests) {
    EXPECT_EQ(Pathfinder_FindPathWorld(Centre(1, 1), Centre(5, 5), false, nullptr, 32), 0);
    EXPECT_EQ(Pathfinder_FindPathGrid(1, 1, 5, 5, false, nullptr, 32), 0);
    Vector2 out[4];
    EXPECT_EQ(Pathfinder_FindPathGrid(1, 1, 5, 5, false, out, 0), 0);
    Block(3, 0, 3, 40);
    ASSERT_EQ(Pathfinder_FindPathGrid(1, 1, 5, 1, true, out, 4), 1);
    EXPECT_TRUE(Same(out[0], Centre(5, 1))) << "direct skips the search";
}

// A repeated start-up restarts the search generation; the nodes stamped by
// earlier searches must not pass for the new search's own.
TEST_F(PathfinderTest, SearchesAfterARepeatedInitStartClean) {
    Vector2 first[MAX_PATH_POINTS], again[MAX_PATH_POINTS];
    Block(10, 5, 10, 15);
    const int n = Pathfinder_FindPathGrid(0, 10, 20, 10, false, first, MAX_PATH_POINTS);
    ASSERT_GE(n, 2) << "a detour round the wall";
    Pathfinder_Init();
    Block(10, 5, 10, 15);
    ASSERT_EQ(Pathfinder_FindPathGrid(0, 10, 20, 10, false, again, MAX_PATH_POINTS), n);
    for (int i = 0; i < n; i++) EXPECT_TRUE(Same(first[i], again[i])) << i;
}

// The detour around the wall goes through its gap and every leg is clear.
TEST_F(PathfinderTest, DetourLegsAreClear) {
    Block(20, 0, 20, 40);
    Vector2 start = Centre(10, 10), goal = Centre(30, 10);
    Vector2 out[MAX_PATH_POINTS];
    int n = Pathfinder_FindPathWorld(start, goal, false, out, MAX_PATH_POINTS);
    ASSERT_GE(n, 2);
    Vector2 prev = start;
    bool belowWall = false;
    for (int i = 0; i < n; i++) {
        EXPECT_TRUE(Sees(prev, out[i])) << "leg " << i;
        if (out[i].y > 41.0f * T) belowWall = true;
        prev = out[i];
    }
    EXPECT_TRUE(belowWall);
    EXPECT_TRUE(Same(out[n - 1], goal));
}

// ---------------------------------------------------------------- smoothing and capacity

// A zigzag of 40 tiles through a checkerboard: every step between them is a
// diagonal squeeze, so no point sees any other and smoothing has no shortcut
// to take at all.
class ZigzagTest : public PathfinderTest {
protected:
    void SetUp() override {
        PathfinderTest::SetUp();
        for (int x = 0; x <= 41; x++)
            for (int y = 0; y <= 2; y++)
                if ((x + y) % 2 == 1) Pathfinder_SetObstacle(x, y, 1);
        for (int i = 0; i < 40; i++) raw[i] = Centre(i + 1, (i + 1) % 2);
    }
    Vector2 raw[40];
};

TEST_F(ZigzagTest, CapacityCutKeepsThirtyOnePointsAndTheGoal) {
    for (int i = -1; i < 40; i++)
        for (int j = i + 1; j < 40; j++)
            ASSERT_FALSE(Sees(i < 0 ? Centre(0, 0) : raw[i], raw[j])) << "the fixture must have no shortcut " << i << "-" << j;
    Vector2 out[MAX_PATH_POINTS + 1];
    out[MAX_PATH_POINTS] = {-1, -1};
    int n = Pathfinder_SmoothPath(0, 0, raw, 40, out, MAX_PATH_POINTS);
    ASSERT_EQ(n, MAX_PATH_POINTS);
    // The first raw tile comes first: the start, seeing nothing, steps onto
    // it rather than jumping to the second one through a blocked tile.
    for (int i = 0; i < 31; i++) EXPECT_TRUE(Same(out[i], raw[i])) << i;
    EXPECT_TRUE(Same(out[31], raw[39])) << "the rest is cut and the goal appended";
    EXPECT_TRUE(Same(out[MAX_PATH_POINTS], Vector2{-1, -1}));
}

TEST_F(ZigzagTest, RoomyCapacityKeepsEveryTile) {
    Vector2 out[64];
    ASSERT_EQ(Pathfinder_SmoothPath(0, 0, raw, 40, out, 64), 40);
    for (int i = 0; i < 40; i++) EXPECT_TRUE(Same(out[i], raw[i])) << i;
    ASSERT_EQ(Pathfinder_SmoothPath(0, 0, raw, 40, out, 1), 1);
    EXPECT_TRUE(Same(out[0], raw[39]));
    ASSERT_EQ(Pathfinder_SmoothPath(0, 0, raw, 40, out, 2), 2);
    EXPECT_TRUE(Same(out[0], raw[0]));
    EXPECT_TRUE(Same(out[1], raw[39]));
}

TEST_F(PathfinderTest, SmoothingTakesTheFarthestVisiblePoint) {
    // An L around a blocked square: along the row, then down the column.
    Block(5, 6, 9, 10);
    Vector2 raw[11];
    for (int i = 0; i < 6; i++) raw[i] = Centre(5 + i, 5);
    for (int i = 6; i < 11; i++) raw[i] = Centre(10, i);
    Vector2 out[8];
    ASSERT_EQ(Pathfinder_SmoothPath(4, 5, raw, 11, out, 8), 2);
    EXPECT_TRUE(Same(out[0], Centre(10, 5))) << "the corner is the farthest point the start sees";
    EXPECT_TRUE(Same(out[1], Centre(10, 10)));

    Pathfinder_Clear();
    ASSERT_EQ(Pathfinder_SmoothPath(4, 5, raw, 11, out, 8), 1) << "with the square gone the goal is in sight";
    EXPECT_TRUE(Same(out[0], Centre(10, 10)));

    EXPECT_EQ(Pathfinder_SmoothPath(4, 5, nullptr, 11, out, 8), 0);
    EXPECT_EQ(Pathfinder_SmoothPath(4, 5, raw, 0, out, 8), 0);
    EXPECT_EQ(Pathfinder_SmoothPath(4, 5, raw, 11, nullptr, 8), 0);
}

// ---------------------------------------------------------------- random layouts

TEST_F(PathfinderTest, RandomLayoutsGiveShortClearPathsToTheExactGoal) {
    std::mt19937 rng(20261214u);
    auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int searched = 0, unreachable = 0, gaveUp = 0;
    double worstRatio = 1.0;
    for (int layout = 0; layout < 400; layout++) {
        SCOPED_TRACE(layout);
        Pathfinder_Clear();
        const int density = uni(5, 30);  // percent of single blocked tiles
        for (int x = 0; x < N; x++)
            for (int y = 0; y < N; y++)
                if (uni(0, 99) < density) Pathfinder_SetObstacle(x, y, 1);
        for (int b = uni(0, 8); b > 0; b--) {
            Building site{};
            site.tileX = uni(0, N - 1);
            site.tileY = uni(0, N - 1);
            site.widthTiles = uni(1, 6);
            site.heightTiles = uni(1, 12);
            Pathfinder_RegisterBuilding(&site, true);
        }
        int sx, sy, gx, gy;
        do {
            sx = uni(0, N - 1);
            sy = uni(0, N - 1);
        } while (Pathfinder_IsObstacle(sx, sy));
        do {
            gx = uni(0, N - 1);
            gy = uni(0, N - 1);
        } while (Pathfinder_IsObstacle(gx, gy) || (gx == sx && gy == sy));

        // Any point in the goal tile ends the path exactly.
        Vector2 offGoal = {gx * T + uni(0, 47) + 0.25f, gy * T + uni(0, 47) + 0.5f};
        Vector2 offStart = {sx * T + uni(0, 47) + 0.75f, sy * T + uni(0, 47)};
        Vector2 out[MAX_PATH_POINTS];
        int n = Pathfinder_FindPathWorld(offStart, offGoal, false, out, MAX_PATH_POINTS);
        ASSERT_GE(n, 1);
        ASSERT_LE(n, MAX_PATH_POINTS);
        EXPECT_TRUE(Same(out[n - 1], offGoal));

        // From centre to centre, the length compares with the reference.
        const Vector2 start = Centre(sx, sy), goal = Centre(gx, gy);
        n = Pathfinder_FindPathWorld(start, goal, false, out, MAX_PATH_POINTS);
        ASSERT_GE(n, 1);
        EXPECT_TRUE(Same(out[n - 1], goal));
        const std::vector<double> dist = Dijkstra(sx, sy);
        const double ref = dist[gx * N + gy];
        const bool fellBack = n == 1 && !Sees(start, goal);
        if (ref < 0) {
            unreachable++;
            EXPECT_EQ(n, 1) << "no path means one straight waypoint";
            continue;
        }
        // Tiles A* must pop before it can close the goal: each is popped at
        // most once plus once per improvement (at most 7 stale entries).
        int mustPop = 0;
        for (int x = 0; x < N; x++)
            for (int y = 0; y < N; y++) {
                double g = dist[x * N + y];
                if (g >= 0 && g + Octile(x, y, gx, gy) <= ref + 1e-6) mustPop++;
            }
        if (fellBack) {
            gaveUp++;
            EXPECT_GT(mustPop * 8, PATHFINDER_SEARCH_BUDGET) << "gave up although the budget sufficed";
            continue;
        }
        searched += n > 1;
        double length = 0.0;
        Vector2 prev = start;
        for (int i = 0; i < n; i++) {
            if (i < n - 1 || n < MAX_PATH_POINTS) {
                EXPECT_TRUE(Sees(prev, out[i])) << "leg " << i;
            }
            length += Dist(prev, out[i]);
            prev = out[i];
        }
        const double ratio = length / (ref * T);
        worstRatio = std::min(worstRatio, ratio);
        // Never longer than the shortest 8-neighbour path (shortcuts only
        // shorten it) and at most the any-angle saving shorter.
        EXPECT_LE(ratio, 1.0 + 1e-4);
        // Every leg is a free Bresenham line with no corner squeeze, which
        // an 8-neighbour path can follow at its octile cost; the octile cost
        // exceeds the straight length by at most 8.24 %.
        EXPECT_GE(ratio, 1.0 / 1.0824);
    }
    // The sweep must exercise real searches and unreachable goals.
    EXPECT_GT(searched, 150);
    EXPECT_GT(unreachable, 5);
    RecordProperty("searched", searched);
    RecordProperty("unreachable", unreachable);
    RecordProperty("gaveUp", gaveUp);
    std::printf("searched %d, unreachable %d, gave up %d, shortest ratio %.4f\n", searched, unreachable, gaveUp, worstRatio);
}

}  // namespace
