// The effects manager: short-lived purely visual effects of the battlefield.
// Effects never feed back into the simulation.
#pragma once

#include "platform/platform.h"

// Four small sparks at a construction site (white and pale cyan, falling
// slightly); spawned while a compiler works on a building.
void FXManager_SpawnConstructionSparks(float x, float y);

// Program start and every match set-up: readies the effect pools (cleared
// only on the first call, so effects alive at a restart play out).
void FXManager_Init(void);
// A flash at a barrel tip pointing along `angle` (radians), styled by the
// projectile kind.
void FXManager_SpawnMuzzleFlash(float x, float y, float angle, int kind);
// An expanding blast; radius <= 0 means 28.
void FXManager_SpawnExplosion(float x, float y, float radius, Color colour);
// `count` sparks flying out from (x, y).
void FXManager_SpawnSparks(float x, float y, int count, Color colour);
