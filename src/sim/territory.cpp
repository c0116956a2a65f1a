// Territory: the relay-node table and the capture rule.
//
// The meter moves 12 points per second per unit of weight difference. It
// has hysteresis on purpose: a node changes hands at +-75, goes neutral only
// inside +-20, and in between keeps whoever held it, so a brief skirmish on
// a node does not flip its income back and forth.
#include "sim/territory.h"

#include <cmath>

static RelayNode s_nodes[TERRITORY_NODE_COUNT];
// The faction below zero on each node's meter (2, 3 or 4), kept beside the
// table: the sign of the meter tells faction 1 from the rest.
static int32_t s_negativeSide[TERRITORY_NODE_COUNT];

static const RelayNode S_START_NODES[TERRITORY_NODE_COUNT] = {
    {1, 14, 16, 1, 100.0f, 216.0f},
    {2, 20, 28, 0, 0.0f, 216.0f},
    {3, 28, 20, 0, 0.0f, 216.0f},
    {4, 34, 32, 2, -100.0f, 216.0f},
};

static const float CAPTURE_RATE = 12.0f;    // meter points per second per weight
static const float METER_LIMIT = 100.0f;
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
