// Rally lines and queued paths. Plain quads and triangles through the
// platform's batch: nothing is allocated, however many units are selected.
#include "render/order_lines.h"
#include "core/theme.h"

#include <cmath>

#include "sim/entity_manager.h"

static const Color COLOUR_WALK = ThemeAlpha(THEME_CYAN, 200);
static const Color COLOUR_ATTACK = ThemeAlpha(THEME_CRIMSON, 210);
static const Color COLOUR_MEND = ThemeAlpha(THEME_GREEN, 200);
// Caps the dashes of one line; a longer line stretches its dashes and gaps by one shared factor
// rather than drawing more.
static const int MAX_DASHES = 256;

// Converts zoom into world units per screen pixel, so sizes multiplied by it stay fixed on the
// screen; zoom 2 gives 0.5. A zoom at or below 0.01 gives 100 and never divides by zero.
static float PixelWorld(float zoom) { return zoom > 0.01f ? 1.0f / zoom : 100.0f; }

void OrderLines_DrawDashed(Vector2 a, Vector2 b, float zoom, Color colour) {
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return;
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len = sqrtf(dx * dx + dy * dy);
    // The zero-length check also keeps the unit direction below from dividing by zero.
    if (!(len > 0.0f)) return;
    const float px = PixelWorld(zoom);
    float dash = ORDER_LINE_DASH * px, gap = ORDER_LINE_GAP * px;
    const float period = dash + gap;
    if (len / period > (float)MAX_DASHES) {
        const float k = len / (period * (float)MAX_DASHES);
        dash *= k;
        gap *= k;
    }
    const float ux = dx / len, uy = dy / len;
    // Each pass starts a dash at t and then skips the gap. fminf on the next line clips the last
    // dash at b.
    for (float t = 0.0f; t < len; t += dash + gap) {
        const float e = fminf(t + dash, len);
        DrawLineEx({a.x + ux * t, a.y + uy * t}, {a.x + ux * e, a.y + uy * e}, 1.5f * px, colour);
    }
}

void OrderLines_DrawFlag(Vector2 at, float zoom, Color colour) {
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) return;
    const float px = PixelWorld(zoom);
    // Screen y grows downward, so subtracting raises the pole 22 screen pixels above the rally
    // point.
    const float pole = 22.0f * px;
    const Vector2 top = {at.x, at.y - pole};
    DrawLineEx(at, top, 2.0f * px, colour);
    // The pennant, counter-clockwise on the screen.
    DrawTriangle(top, {top.x, top.y + 9.0f * px}, {top.x + 13.0f * px, top.y + 4.5f * px}, colour);
    DrawCircleV(at, 2.5f * px, colour);
}

void OrderLines_DrawRally(const Building *b, float zoom) {
    if (b == nullptr || !b->active || !b->hasRally) return;
    // The footprint centre in world units is the tile origin plus half the footprint. For example,
    // tileX 10 with widthTiles 3 gives 11.5 * TILE_SIZE.
    const Vector2 c = {((float)b->tileX + (float)b->widthTiles * 0.5f) * TILE_SIZE,
                       ((float)b->tileY + (float)b->heightTiles * 0.5f) * TILE_SIZE};
    const Color colour = b->rallyAttack ? COLOUR_ATTACK : COLOUR_WALK;
    OrderLines_DrawDashed(c, b->rallyPoint, zoom, colour);
    OrderLines_DrawFlag(b->rallyPoint, zoom, colour);
}

// Where a unit's current order leads, and its colour; false for none.
static bool CurrentGoal(const Unit *u, Vector2 *goal, Color *colour) {
    // Checks in priority order: a unit target, a building target, an attack-move, then a move or
    // patrol path. An id above zero means a target is set.
    if (u->targetUnitId > 0) {
        const Unit *t = EntityManager_GetUnit(u->targetUnitId);
        // A target that cannot be found gives no current leg, so the waiting orders are drawn from
        // the unit itself.
        if (t == nullptr) return false;
        *goal = t->pos;
        *colour = t->faction == u->faction ? COLOUR_MEND : COLOUR_ATTACK;
        return true;
    }
    if (u->targetBuildingId > 0) {
        const Building *t = EntityManager_GetBuilding(u->targetBuildingId);
        if (t == nullptr) return false;
        *goal = {((float)t->tileX + (float)t->widthTiles * 0.5f) * TILE_SIZE,
                 ((float)t->tileY + (float)t->heightTiles * 0.5f) * TILE_SIZE};
        *colour = t->faction == u->faction ? COLOUR_MEND : COLOUR_ATTACK;
        return true;
    }
    if (u->attackMove) {
        *goal = u->attackMoveGoal;
        *colour = COLOUR_ATTACK;
        return true;
    }
    if (u->order == ORDER_MOVE || u->order == ORDER_PATROL) {
        // pathCount is clamped to the array's capacity. A pathIndex outside 0..n-1, including any
        // index on an empty path, means there is no walk to show.
        const int n = u->pathCount < MAX_PATH_POINTS ? u->pathCount : MAX_PATH_POINTS;
        if (u->pathIndex < 0 || u->pathIndex >= n) return false;
        *goal = u->path[n - 1];
        *colour = COLOUR_WALK;
        return true;
    }
    return false;
}

// Any kind not listed here, including an unknown one, is drawn as a walk.
static Color ListedColour(int kind) {
    switch (kind) {
    case UNIT_LISTED_ATTACK_MOVE:
    case UNIT_LISTED_ATTACK_UNIT:
    case UNIT_LISTED_ATTACK_BUILDING: return COLOUR_ATTACK;
    case UNIT_LISTED_REPAIR_UNIT:
    case UNIT_LISTED_REPAIR_BUILDING:
    case UNIT_LISTED_CONSTRUCT: return COLOUR_MEND;
    default: return COLOUR_WALK;
    }
}

void OrderLines_DrawUnitPath(const Unit *u, float zoom) {
    // Only a list is drawn: a whole army's plain walks and fights would
    // cover the field in dashes (and cost thousands of quads a frame), and
    // the move marker already shows where a plain order goes.
    if (u == nullptr || !u->active || u->orderListCount <= 0) return;
    Vector2 from = u->pos;
    Vector2 goal;
    Color colour;
    const float px = PixelWorld(zoom);
    if (CurrentGoal(u, &goal, &colour)) {
        OrderLines_DrawDashed(from, goal, zoom, colour);
        DrawCircleV(goal, 3.0f * px, colour);
        // The first waiting order's leg starts where the current order ends.
        from = goal;
    }
    // orderListCount is clamped to the array's capacity so the loop never reads past orderList.
    const int n = u->orderListCount < UNIT_ORDER_LIST_MAX ? u->orderListCount : UNIT_ORDER_LIST_MAX;
    for (int k = 0; k < n; k++) {
        const UnitListedOrder &o = u->orderList[k];
        const Color c = ListedColour(o.kind);
        // Each leg runs from the previous point, so the legs form one chained path with a dot at
        // every stop.
        OrderLines_DrawDashed(from, o.point, zoom, c);
        DrawCircleV(o.point, 3.0f * px, c);
        from = o.point;
    }
}
