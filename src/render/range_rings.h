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
