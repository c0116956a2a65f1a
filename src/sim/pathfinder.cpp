// The pathfinder owns the obstacle grid (tiles under standing buildings) and
// the scratch space of the one search that may run at a time: a node per
// tile, the open list and the raw path. Nothing is cleared between searches;
// a generation stamp tells which nodes belong to the current one.
#include "sim/pathfinder.h"

#include <cmath>
#include <cstdint>

#include "core/config.h"
#include "core/geometry.h"
#include "core/sim_state.h"

namespace {

constexpr int GRID = PATHFINDER_GRID_SIZE;
constexpr float SQRT2 = 1.4142135f;
constexpr float UNREACHED = 1e9f;
// A raw path never visits a tile twice, so it fits in one point per tile;
// the walk back from the goal stops two short of that.
constexpr int RAW_CAPACITY = GRID * GRID;
constexpr int RAW_LIMIT = RAW_CAPACITY - 2;
constexpr int SUBSTITUTE_RINGS = 5;

struct SearchNode {
    float g;
    float h;
    float f;
    int32_t parent;  // x in the low 16 bits, y in the high 16 bits; -1 = none
    int32_t stamp;   // generation that last initialised this node
    uint8_t closed;
    uint8_t open;
};

struct HeapEntry {
    int32_t x;
    int32_t y;
    float f;
};

struct Dir {
    int32_t dx;
    int32_t dy;
};

// Expansion order matters for ties: straight steps first, then diagonals.
constexpr Dir DIRS[8] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
constexpr float DIR_COSTS[8] = {1.0f, 1.0f, 1.0f, 1.0f, SQRT2, SQRT2, SQRT2, SQRT2};

}  // namespace

static uint8_t s_obstacleGrid[GRID * GRID];
static SearchNode s_nodes[GRID * GRID];
static HeapEntry s_heap[PATHFINDER_HEAP_CAPACITY];
static int32_t s_heapSize = 0;
static int32_t s_searchCounter = 0;
static Vector2 s_rawPath[RAW_CAPACITY];

// The part of the world held here, for the replay's keyframes.
[[maybe_unused]] static const bool s_stateRegistered =
    SimState_Register(s_obstacleGrid, sizeof s_obstacleGrid) &&
    SimState_Register(s_nodes, sizeof s_nodes) &&
    SimState_Register(&s_searchCounter, sizeof s_searchCounter);

// ---------------------------------------------------------------- helpers

static_assert(GRID == GEO_MAX_MAP_TILES, "the grid holds the largest map");

static int Index(int x, int y) { return x * GRID + y; }

static bool InMap(int x, int y, int n) { return x >= 0 && y >= 0 && x < n && y < n; }

static bool Blocked(int x, int y, int n) { return !InMap(x, y, n) || s_obstacleGrid[Index(x, y)] != 0; }

static Vector2 TileCentre(int x, int y) {
    return Vector2{(static_cast<float>(x) + 0.5f) * TILE_SIZE, (static_cast<float>(y) + 0.5f) * TILE_SIZE};
}

// Truncation toward zero, as a C cast does: a point just left of the map
// edge still lands in column 0. A point far beyond any map (or not a number
// at all, as a garbled order might carry) is first pinned well outside it:
// casting it raw would be undefined and once sent the line-of-sight walk
// round in circles forever.
static int WorldToTile(float v) {
    const float far = 65536.0f;
    float t = v / static_cast<float>(TILE_SIZE);
    if (t != t) return -1;  // NaN: off the map, so blocked
    if (t > far) t = far;
    if (t < -far) t = -far;
    return static_cast<int>(t);
}


static float Octile(int ax, int ay, int bx, int by) {
    int a = ax > bx ? ax - bx : bx - ax;
    int b = ay > by ? ay - by : by - ay;
    if (a > b) return static_cast<float>(b) * SQRT2 + static_cast<float>(a - b);
    return static_cast<float>(a) * SQRT2 + static_cast<float>(b - a);
}

static int32_t PackParent(int x, int y) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                                static_cast<uint32_t>(static_cast<uint16_t>(x)));
}

static void UnpackParent(int32_t p, int *x, int *y) {
    *x = static_cast<int16_t>(static_cast<uint32_t>(p) & 0xFFFFu);
    *y = static_cast<int16_t>((static_cast<uint32_t>(p) >> 16) & 0xFFFFu);
}

// False when the open list is full: the caller abandons the search rather
// than write past it. Moves a hole instead of swapping; the order is the same
// as swapping while the parent's f is strictly greater.
static bool HeapPush(int x, int y, float f) {
    if (s_heapSize >= PATHFINDER_HEAP_CAPACITY) return false;
    int i = s_heapSize++;
    while (i > 0) {
        const int parent = (i - 1) / 2;
        if (!(s_heap[parent].f > f)) break;
        s_heap[i] = s_heap[parent];
        i = parent;
    }
    s_heap[i] = HeapEntry{x, y, f};
    return true;
}

// Takes the root; the last entry sinks from the root, following the smaller
// child (the left one on equal f) while that child's f is strictly smaller.
static HeapEntry HeapPop(void) {
    const HeapEntry top = s_heap[0];
    const int size = --s_heapSize;
    if (size > 0) {
        const HeapEntry last = s_heap[size];
        int i = 0;
        for (;;) {
            const int l = 2 * i + 1;
            if (l >= size) break;
            const int r = l + 1;
            const int c = (r < size && s_heap[r].f < s_heap[l].f) ? r : l;
            if (!(s_heap[c].f < last.f)) break;
            s_heap[i] = s_heap[c];
            i = c;
        }
        s_heap[i] = last;
    }
    return top;
}

static int NoPath(int gx, int gy, Vector2 *out) {
    out[0] = TileCentre(gx, gy);
    return 1;
}

// The substitute for a blocked goal: the free tile nearest the start on the
// smallest ring around the goal that has one. False when rings 1..5 are all
// blocked or off the map.
static bool FindSubstituteGoal(int sx, int sy, int *gx, int *gy, int n) {
    for (int r = 1; r <= SUBSTITUTE_RINGS; r++) {
        float best = UNREACHED;
        int bx = -1;
        int by = -1;
        for (int x = *gx - r; x <= *gx + r; x++) {
            for (int y = *gy - r; y <= *gy + r; y++) {
                int cx = x > *gx ? x - *gx : *gx - x;
                int cy = y > *gy ? y - *gy : *gy - y;
                if ((cx > cy ? cx : cy) != r) continue;
                if (Blocked(x, y, n)) continue;
                float d = Octile(x, y, sx, sy);
                if (d < best) {
                    best = d;
                    bx = x;
                    by = y;
                }
            }
        }
        if (bx >= 0) {
            *gx = bx;
            *gy = by;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- grid

void Pathfinder_Init(void) {
    for (int i = 0; i < GRID * GRID; i++) s_obstacleGrid[i] = 0;
    // The generation restarts at 0, so stamps left by earlier searches must
    // go too, or the next search would take their nodes for its own.
    for (SearchNode &node : s_nodes) node = SearchNode{};
    s_heapSize = 0;
    s_searchCounter = 0;
}

void Pathfinder_Clear(void) {
    for (int i = 0; i < GRID * GRID; i++) s_obstacleGrid[i] = 0;
}

void Pathfinder_SetObstacle(int x, int y, int value) {
    if (!InMap(x, y, MapSizeTiles())) return;
    s_obstacleGrid[Index(x, y)] = static_cast<uint8_t>(value);
}

bool Pathfinder_IsObstacle(int x, int y) { return Blocked(x, y, MapSizeTiles()); }

void Pathfinder_RegisterBuilding(const Building *building, bool occupy) {
    if (!building || building->widthTiles <= 0 || building->heightTiles <= 0) return;
    int n = MapSizeTiles();
    for (int x = building->tileX; x < building->tileX + building->widthTiles; x++) {
        for (int y = building->tileY; y < building->tileY + building->heightTiles; y++) {
            if (InMap(x, y, n)) s_obstacleGrid[Index(x, y)] = occupy ? 1 : 0;
        }
    }
}

bool Pathfinder_IsAreaWalkable(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return true;
    int n = MapSizeTiles();
    for (int tx = x; tx < x + w; tx++) {
        for (int ty = y; ty < y + h; ty++) {
            if (Blocked(tx, ty, n)) return false;
        }
    }
    return true;
}

bool Pathfinder_HasLineOfSight(float ax, float ay, float bx, float by) {
    int n = MapSizeTiles();
    int x = WorldToTile(ax);
    int y = WorldToTile(ay);
    int x1 = WorldToTile(bx);
    int y1 = WorldToTile(by);
    if (x < 0) return false;
    int sx = x1 > x ? 1 : -1;
    int sy = y1 > y ? 1 : -1;
    int dx = x1 > x ? x1 - x : x - x1;
    int dy = y1 > y ? y1 - y : y - y1;
    int err = dx - dy;
    for (;;) {
        if (y < 0 || x >= n || y >= n || s_obstacleGrid[Index(x, y)] != 0) return false;
        if (x == x1 && y == y1) return true;
        const int e2 = 2 * err;
        const bool stepX = e2 > -dy;
        const bool stepY = e2 < dx;
        // The search refuses to squeeze between two blocked tiles that touch
        // at a corner; a sight line through that corner must not reopen it.
        if (stepX && stepY && Blocked(x + sx, y, n) && Blocked(x, y + sy, n)) return false;
        if (stepX) {
            err -= dy;
            x += sx;
            if (x < 0) return false;
        }
        if (stepY) {
            err += dx;
            y += sy;
        }
    }
}

// ---------------------------------------------------------------- search

int Pathfinder_SmoothPath(int sx, int sy, const Vector2 *raw, int rawCount, Vector2 *out, int capacity) {
    if (!raw || !out || rawCount < 1 || capacity < 1) return 0;
    const Vector2 start = TileCentre(sx, sy);
    const Vector2 goal = raw[rawCount - 1];
    // The anchor -1 is the start tile; 0.. are raw points. Keeping the start
    // apart from raw point 0 lets a start that sees nothing further still
    // step onto the first raw tile instead of cutting a blocked corner.
    int j = -1;
    int k = 0;
    while (k < capacity - 1) {
        const Vector2 anchor = j < 0 ? start : raw[j];
        int l = j + 1;
        for (int cand = rawCount - 1; cand > j; cand--) {
            if (Pathfinder_HasLineOfSight(anchor.x, anchor.y, raw[cand].x, raw[cand].y)) {
                l = cand;
                break;
            }
        }
        if (l >= rawCount) break;
        out[k++] = raw[l];
        j = l;
    }
    if (k == 0) {
        out[0] = goal;
        return 1;
    }
    if (out[k - 1].x == goal.x && out[k - 1].y == goal.y) return k;
    out[k] = goal;
    return k + 1;
}

int Pathfinder_FindPathGrid(int sx, int sy, int gx, int gy, bool direct, Vector2 *out, int capacity) {
    if (!out || capacity < 1) return 0;
    const int n = MapSizeTiles();
    sx = Clamp(sx, 0, n - 1);
    sy = Clamp(sy, 0, n - 1);
    gx = Clamp(gx, 0, n - 1);
    gy = Clamp(gy, 0, n - 1);
    if (direct) return NoPath(gx, gy, out);
    if (Blocked(gx, gy, n) && !FindSubstituteGoal(sx, sy, &gx, &gy, n)) return NoPath(gx, gy, out);
    if (sx == gx && sy == gy) return NoPath(gx, gy, out);

    const int32_t gen = ++s_searchCounter;
    SearchNode *startNode = &s_nodes[Index(sx, sy)];
    startNode->stamp = gen;
    startNode->g = 0.0f;
    startNode->h = Octile(sx, sy, gx, gy);
    startNode->f = startNode->h;
    startNode->parent = -1;
    startNode->closed = 0;
    startNode->open = 1;
    s_heapSize = 0;

    int cx = sx;
    int cy = sy;
    int budget = PATHFINDER_SEARCH_BUDGET;
    bool found = false;
    for (;;) {
        SearchNode *cur = &s_nodes[Index(cx, cy)];
        cur->closed = 1;
        if (cx == gx && cy == gy) {
            found = true;
            break;
        }
        // The four straight neighbours' blocked flags, read once: the
        // diagonals' corner rule reuses them.
        bool blocked[8];
        for (int d = 0; d < 4; d++) blocked[d] = Blocked(cx + DIRS[d].dx, cy + DIRS[d].dy, n);
        for (int d = 4; d < 8; d++) {
            const int sxFlag = DIRS[d].dx > 0 ? 0 : 1;  // (nx, y): straight step east or west
            const int syFlag = DIRS[d].dy > 0 ? 2 : 3;  // (x, ny): straight step south or north
            // Squeezing between two blocked tiles that touch at a corner is
            // refused; brushing past one blocked corner is fine.
            blocked[d] = (blocked[sxFlag] && blocked[syFlag]) || Blocked(cx + DIRS[d].dx, cy + DIRS[d].dy, n);
        }
        bool overflow = false;
        for (int d = 0; d < 8; d++) {
            if (blocked[d]) continue;
            const int nx = cx + DIRS[d].dx;
            const int ny = cy + DIRS[d].dy;
            const float g2 = cur->g + DIR_COSTS[d];
            SearchNode *nb = &s_nodes[Index(nx, ny)];
            if (nb->stamp != gen) {
                nb->stamp = gen;
                nb->g = UNREACHED;
                nb->h = Octile(nx, ny, gx, gy);
                nb->closed = 0;
                nb->open = 0;
                nb->parent = -1;
            } else if (nb->closed) {
                continue;
            } else if (!(g2 < nb->g)) {
                continue;
            }
            // New or improved: an improved node is pushed again and its older
            // entry goes stale.
            nb->g = g2;
            nb->f = g2 + nb->h;
            nb->parent = PackParent(cx, cy);
            nb->open = 1;
            if (!HeapPush(nx, ny, nb->f)) {
                overflow = true;
                break;
            }
        }
        if (overflow) break;
        if (s_heapSize == 0) break;
        bool next = false;
        while (s_heapSize > 0) {
            if (--budget <= 0) break;
            HeapEntry e = HeapPop();
            if (!s_nodes[Index(e.x, e.y)].closed) {
                cx = e.x;
                cy = e.y;
                next = true;
                break;
            }
        }
        if (!next) break;
    }
    if (!found) return NoPath(gx, gy, out);

    // Walk the parents back from the goal; the start tile is not written.
    int r = 0;
    int px = gx;
    int py = gy;
    while (r < RAW_LIMIT && !(px == sx && py == sy)) {
        s_rawPath[r++] = TileCentre(px, py);
        const int32_t parent = s_nodes[Index(px, py)].parent;
        if (parent == -1) break;
        UnpackParent(parent, &px, &py);
    }
    if (r == 0) return NoPath(gx, gy, out);
    for (int a = 0, b = r - 1; a < b; a++, b--) {
        Vector2 t = s_rawPath[a];
        s_rawPath[a] = s_rawPath[b];
        s_rawPath[b] = t;
    }
    return Pathfinder_SmoothPath(sx, sy, s_rawPath, r, out, capacity);
}

int Pathfinder_FindPathWorld(Vector2 start, Vector2 goal, bool isAir, Vector2 *out, int capacity) {
    if (!out || capacity <= 0) return 0;
    if (isAir || Pathfinder_HasLineOfSight(start.x, start.y, goal.x, goal.y)) {
        out[0] = goal;
        return 1;
    }
    int count = Pathfinder_FindPathGrid(WorldToTile(start.x), WorldToTile(start.y), WorldToTile(goal.x),
                                        WorldToTile(goal.y), false, out, capacity);
    if (count == 0) return 0;
    // The unit ends where it was sent, even inside a footprint the search
    // had to stop short of.
    out[count - 1] = goal;
    return count;
}
