// Territory: the relay-node table and the capture rule.
//
// The meter moves 12 points per second per unit of weight difference. It
// has hysteresis on purpose: a node changes hands at +-75, goes neutral only
// inside +-20, and in between keeps whoever held it, so a brief skirmish on
// a node does not flip its income back and forth.
#include "sim/territory.h"

#include <cmath>

#include "core/sim_state.h"

static RelayNode s_nodes[TERRITORY_NODE_COUNT];
// The faction below zero on each node's meter (2, 3 or 4), kept beside the
// table: the sign of the meter tells faction 1 from the rest.
static int32_t s_negativeSide[TERRITORY_NODE_COUNT];

// The part of the world held here, for the replay's keyframes.
[[maybe_unused]] static const bool s_stateRegistered =
    SimState_Register(s_nodes, sizeof s_nodes) &&
    SimState_Register(s_negativeSide, sizeof s_negativeSide);

static const RelayNode S_START_NODES[TERRITORY_NODE_COUNT] = {
    {1, 14, 16, 1, 100.0f, 216.0f},
    {2, 20, 28, 0, 0.0f, 216.0f},
    {3, 28, 20, 0, 0.0f, 216.0f},
    {4, 34, 32, 2, -100.0f, 216.0f},
};

static const float NODE_RADIUS = 216.0f;
static const float METER_LIMIT = 100.0f;

// Corner-base layouts. The bases' HQs stand at an inset of 4, 7 or 9 tiles
// (32, 48, 64) with their centres mirrored about (n - 1) / 2 tiles, and a
// node's centre lies on a tile corner, so a node centred k tiles in from
// the north-west corner has its mirror images at n - 1 - k: the four
// together keep every symmetry of the four bases. k puts each node some
// six to eleven tiles in front of its base, a walk for its engineers and
// a fight for anyone else.
struct CornerLayout {
    int mapTiles;
    int nodeCentre;  // k, in tiles from the top-left edge
};
static const CornerLayout S_CORNER_LAYOUTS[] = {{32, 10}, {48, 15}, {64, 18}};

static const float CAPTURE_RATE = 12.0f;    // meter points per second per weight
static const float TAKE_THRESHOLD = 75.0f;  // at or beyond: the side holds it
static const float NEUTRAL_BAND = 20.0f;    // strictly inside: nobody holds it

// How much a unit leans on a node: scouts lightly, the heavy types double.
static float CaptureWeight(const Unit *u) {
    if (u->isRecon) return 0.5f;
    if (u->type == UNIT_TROJAN_INJECTOR || u->type == UNIT_OVERFLOW_DISRUPTOR ||
        u->type == UNIT_ROOT_ESCALATOR)
        return 2.0f;
    return 1.0f;
}

void Territory_Init(void) {
    for (int i = 0; i < TERRITORY_NODE_COUNT; i++) {
        s_nodes[i] = S_START_NODES[i];
        s_negativeSide[i] = FACTION_RED;
    }
}

void Territory_InitCorners(int mapTiles, const int cornerFaction[TERRITORY_NODE_COUNT]) {
    int k = S_CORNER_LAYOUTS[1].nodeCentre;
    for (const CornerLayout &l : S_CORNER_LAYOUTS)
        if (l.mapTiles == mapTiles) k = l.nodeCentre;
    const int n = mapTiles == 32 || mapTiles == 64 ? mapTiles : 48;
    const int near = k, far = n - 1 - k;
    // Seat order: north-west, south-east, north-east, south-west.
    const int xs[TERRITORY_NODE_COUNT] = {near, far, far, near};
    const int ys[TERRITORY_NODE_COUNT] = {near, far, near, far};
    for (int i = 0; i < TERRITORY_NODE_COUNT; i++) {
        const int f = cornerFaction ? cornerFaction[i] : FACTION_NEUTRAL;
        const bool held = f >= FACTION_BLUE && f <= FACTION_YELLOW;
        RelayNode &node = s_nodes[i];
        node.id = i + 1;
        node.tileX = xs[i] - 1;  // the centre is the far corner of the top-left tile
        node.tileY = ys[i] - 1;
        node.owner = held ? f : FACTION_NEUTRAL;
        node.capture = !held ? 0.0f : f == FACTION_BLUE ? METER_LIMIT : -METER_LIMIT;
        node.captureRadius = NODE_RADIUS;
        s_negativeSide[i] = held && f != FACTION_BLUE ? f : FACTION_RED;
    }
}

RelayNode *Territory_GetNodes(int *count) {
    if (count) *count = TERRITORY_NODE_COUNT;
    return s_nodes;
}

// The faction with the most weight, skipping `except`; the lower faction on
// a tie, 0 when nobody other than `except` has any.
static int Strongest(const float *weight, int except) {
    int best = FACTION_NEUTRAL;
    for (int f = FACTION_BLUE; f <= FACTION_YELLOW; f++) {
        if (f == except || !(weight[f] > 0.0f)) continue;
        if (best == FACTION_NEUTRAL || weight[f] > weight[best]) best = f;
    }
    return best;
}

int Territory_GetLeaning(int index) {
    if (index < 0 || index >= TERRITORY_NODE_COUNT) return FACTION_NEUTRAL;
    const float capture = s_nodes[index].capture;
    if (capture > 0.0f) return FACTION_BLUE;
    if (capture < 0.0f) {
        const int side = s_negativeSide[index];
        return side >= FACTION_RED && side <= FACTION_YELLOW ? side : FACTION_RED;
    }
    return FACTION_NEUTRAL;
}

void Territory_Update(float dt, const Unit *units, int unitCount) {
    for (int n = 0; n < TERRITORY_NODE_COUNT; n++) {
        RelayNode *node = &s_nodes[n];
        if (node->id <= 0) continue;

        // The meter as an amount toward one faction.
        int lean = Territory_GetLeaning(n);
        float amount = fabsf(node->capture);

        if (units && unitCount > 0) {
            const float cx = (float)((node->tileX + 1) * TILE_SIZE);
            const float cy = (float)((node->tileY + 1) * TILE_SIZE);
            float weight[FACTION_COUNT] = {};
            for (int i = 0; i < unitCount; i++) {
                const Unit *u = &units[i];
                if (!u->active || u->offline) continue;
                if (u->faction < FACTION_BLUE || u->faction > FACTION_YELLOW) continue;
                const float dx = u->pos.x - cx, dy = u->pos.y - cy;
                if (sqrtf(dx * dx + dy * dy) > node->captureRadius) continue;  // on the circle counts
                weight[u->faction] += CaptureWeight(u);
            }
            // A meter at zero leans toward whoever pushes hardest now.
            if (lean == FACTION_NEUTRAL) lean = Strongest(weight, FACTION_NEUTRAL);
            if (lean != FACTION_NEUTRAL) {
                float others = 0.0f;
                for (int f = FACTION_BLUE; f <= FACTION_YELLOW; f++)
                    if (f != lean) others += weight[f];
                amount += CAPTURE_RATE * (weight[lean] - others) * dt;
                // Pushed past zero: the meter now leans toward the strongest
                // of the others by what is left over.
                if (amount < 0.0f) {
                    lean = Strongest(weight, lean);
                    amount = -amount;
                }
            }
        }

        if (amount > METER_LIMIT) amount = METER_LIMIT;
        if (amount >= TAKE_THRESHOLD) node->owner = lean;
        else if (amount < NEUTRAL_BAND) node->owner = FACTION_NEUTRAL;
        // A meter that stands exactly at zero is a plain (positive) zero.
        if (amount == 0.0f || lean == FACTION_NEUTRAL) {
            node->capture = 0.0f;
        } else {
            node->capture = lean == FACTION_BLUE ? amount : -amount;
            if (lean != FACTION_BLUE) s_negativeSide[n] = lean;
        }
    }
}
