// Range rings of the selection, drawn in world space inside the camera
// transform: weapon reach, the sight of scouts and aircraft, and the reach
// of a repair hub.
#pragma once

#include "platform/platform.h"
#include "core/data_model.h"

// `time` is the global animation clock. Each ignores a null or inactive entity.
void Combat_DrawUnitRangeRings(const Unit *unit, float time);
void Combat_DrawBuildingRangeRings(const Building *building, float time);
// The rings of every selected unit, then those of the building at
// `selectedBuildingIndex` when that is a valid pool index of an active one.
void Combat_DrawAllSelectionRings(const Unit *units, int unitCount, const Building *buildings, int buildingCount,
                                  int selectedBuildingIndex, float time);
