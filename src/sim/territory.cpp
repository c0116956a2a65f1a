// Territory: the relay-node table and the capture rule.
//
// The meter moves 12 points per second per unit of weight difference. It
// has hysteresis on purpose: a node changes hands at +-75, goes neutral only
// inside +-20, and in between keeps whoever held it, so a brief skirmish on
// a node does not flip its income back and forth.
#include "sim/territory.h"

#include <cmath>

static RelayNode s_nodes[TERRITORY_NODE_COUNT];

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
    for (int i = 0; i < TERRITORY_NODE_COUNT; i++) s_nodes[i] = S_START_NODES[i];
}

RelayNode *Territory_GetNodes(int *count) {
    if (count) *count = TERRITORY_NODE_COUNT;
    return s_nodes;
}

void Territory_Update(float dt, const Unit *units, int unitCount) {
    for (int n = 0; n < TERRITORY_NODE_COUNT; n++) {
        RelayNode *node = &s_nodes[n];
        if (node->id <= 0) continue;

        if (units && unitCount > 0) {
            const float cx = (float)((node->tileX + 1) * TILE_SIZE);
            const float cy = (float)((node->tileY + 1) * TILE_SIZE);
            float blue = 0.0f, red = 0.0f;
            for (int i = 0; i < unitCount; i++) {
                const Unit *u = &units[i];
                if (!u->active || u->offline) continue;
                if (u->faction != FACTION_BLUE && u->faction != FACTION_RED) continue;
                const float dx = u->pos.x - cx, dy = u->pos.y - cy;
                if (sqrtf(dx * dx + dy * dy) > node->captureRadius) continue;  // on the circle counts
                if (u->faction == FACTION_BLUE) blue += CaptureWeight(u);
                else red += CaptureWeight(u);
            }
            node->capture += CAPTURE_RATE * (blue - red) * dt;
        }

        if (node->capture < -METER_LIMIT) {
            node->capture = -METER_LIMIT;
            node->owner = FACTION_RED;
            continue;
        }
        if (node->capture > METER_LIMIT) node->capture = METER_LIMIT;
        if (node->capture >= TAKE_THRESHOLD) node->owner = FACTION_BLUE;
        else if (node->capture <= -TAKE_THRESHOLD) node->owner = FACTION_RED;
        else if (fabsf(node->capture) < NEUTRAL_BAND) node->owner = FACTION_NEUTRAL;
    }
}
