// The lines of orders still to come, drawn in world space inside the camera
// transform while their owner is selected: a producing building's rally
// point (a thin dashed line from the building to a small flag) and a
// unit's walk with its waiting orders (a dashed path through each point).
#pragma once

#include "core/data_model.h"
#include "platform/platform.h"

// World units of one dash and of one gap at zoom 1; at other zooms they
// keep their length on the screen.
constexpr float ORDER_LINE_DASH = 10.0f;
constexpr float ORDER_LINE_GAP = 7.0f;

// A dashed line from `a` to `b`, one pixel thick on the screen at `zoom`,
// starting with a dash at `a`. Nothing for a zero-length line or a line
// with a coordinate that is not finite; at most 256 dashes (a longer line
// draws its dashes longer).
void OrderLines_DrawDashed(Vector2 a, Vector2 b, float zoom, Color colour);

// The small flag of a rally point: a pole standing on `at` with a pennant.
void OrderLines_DrawFlag(Vector2 at, float zoom, Color colour);

// The rally line and flag of `building` when it is active and has a rally
// point: cyan for a walk, crimson for an attack-move.
void OrderLines_DrawRally(const Building *building, float zoom);

// The dashed path of `unit` while it has waiting orders (Shift): from where
// it stands to where its current walk, attack-move or job leads, then
// through every waiting order's point in turn, with a dot at each point.
// Nothing for a null or inactive unit or one with no waiting order.
void OrderLines_DrawUnitPath(const Unit *unit, float zoom);
