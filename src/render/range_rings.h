// Range rings of the selection, drawn in world space inside the camera
// transform: weapon reach, the sight of scouts and aircraft, and the reach
// of a repair hub.
#pragma once

#include "platform/platform.h"
#include "core/data_model.h"

// After the window exists: bakes the ring pictures (a second call does
// nothing). Without them every ring is tessellated, which looks the same
// and costs far more.
void RangeRings_Init(void);
// Shutdown: unloads the ring pictures.
void RangeRings_Close(void);

// A one-pixel circle outline as DrawCircleLinesV draws it (the rim just
// inside `r`), from a baked picture when the window has them and the ring
// is 4 to 64 pixels on screen at this `zoom`, else tessellated. Selection
// marks are drawn with it: hundreds at once when half the army is picked.
void RangeRings_DrawOutline(Vector2 centre, float r, Color colour, float zoom);

// `time` is the global animation clock, `zoom` the camera's zoom (it picks
// the ring picture whose rim stays one pixel wide). Each ignores a null or
// inactive entity.
void Combat_DrawUnitRangeRings(const Unit *unit, float time, float zoom);
void Combat_DrawBuildingRangeRings(const Building *building, float time, float zoom);
// The rings of every selected unit (every reach disc first, then every
// tick and sight mark, so the discs share a batch), then those of the
// building at `selectedBuildingIndex` when that is a valid pool index of
// an active one.
void Combat_DrawAllSelectionRings(const Unit *units, int unitCount, const Building *buildings, int buildingCount,
                                  int selectedBuildingIndex, float time, float zoom);
