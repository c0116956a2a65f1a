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
