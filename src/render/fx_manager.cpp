// The effects manager. Its particle pools, drawing and spawn recipes are
// filled in by the effects module; until then the entry points the
// simulation already calls exist and do nothing, so the simulation links and
// runs headless.
#include "render/fx_manager.h"

void FXManager_SpawnConstructionSparks(float x, float y) {
    // Placeholder until the effects module lands: the sparks are cosmetic.
    (void)x;
    (void)y;
}

// Placeholders until the effects module lands, like the one above: the match
// set-up and the combat callbacks already call these, and every one of them
// is purely cosmetic.
void FXManager_Init(void) {}

void FXManager_SpawnMuzzleFlash(float x, float y, float angle, int kind) {
    (void)x;
    (void)y;
    (void)angle;
    (void)kind;
}

void FXManager_SpawnExplosion(float x, float y, float radius, Color colour) {
    (void)x;
    (void)y;
    (void)radius;
    (void)colour;
}

void FXManager_SpawnSparks(float x, float y, int count, Color colour) {
    (void)x;
    (void)y;
    (void)count;
    (void)colour;
}
