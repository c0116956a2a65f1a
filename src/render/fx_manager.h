// The effects manager: short-lived purely visual effects of the battlefield.
// Effects never feed back into the simulation.
#pragma once

// Four small sparks at a construction site (white and pale cyan, falling
// slightly); spawned while a compiler works on a building.
void FXManager_SpawnConstructionSparks(float x, float y);
