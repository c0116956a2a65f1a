// The tutorial state: reset, the on/off switch and the enemy-killed hook.
// This is the part match set-up and the combat callbacks reach; the steps'
// per-frame checks and the other hooks join with the tutorial module.
#include "tutorial/tutorial.h"

#include <cstring>

#include "core/data_model.h"
#include "sim/entity_manager.h"

static const int STEP_TRAINING_DRONE = 2;
// The worm starts the repair step visibly damaged.
static const float GUIDED_WORM_HP = 55.0f;
static const char *const MSG_DRONE_DOWN = "✓ 步骤 3 完成：已歼灭敌方靶机！请指挥受损蠕虫靠近开局编译器回血";

void Tutorial_Init(TutorialState *t) {
    if (!t) return;
    memset(t, 0, sizeof(*t));
    t->active = true;
    t->droneId = -1;
    t->guidedUnitId = -1;
}

void Tutorial_Reset(TutorialState *t) { Tutorial_Init(t); }

void Tutorial_SetActive(TutorialState *t, bool active) {
    if (t) t->active = active;
}

bool Tutorial_IsActive(const TutorialState *t) { return t && t->active && t->step < TUTORIAL_STEP_COUNT; }

static void Advance(TutorialState *t, const char *message) {
    if (t->step >= 0 && t->step < TUTORIAL_STEP_COUNT) t->stepDone[t->step] = true;
    t->step++;
    t->stepTimer = 0.0f;
    t->justAdvanced = true;
    strncpy(t->message, message, TUTORIAL_MESSAGE_SIZE - 1);
    t->message[TUTORIAL_MESSAGE_SIZE - 1] = '\0';
}

// The first own worm becomes the guided unit of the repair step, damaged.
static void PrepareGuidedWorm(TutorialState *t) {
    int count = 0;
    Unit *units = EntityManager_GetAllUnits(&count);
    for (int i = 0; i < count; i++) {
        Unit &u = units[i];
        if (!u.active || u.faction != FACTION_BLUE || u.type != UNIT_WORM_PROBE) continue;
        u.hp = GUIDED_WORM_HP;
        t->guidedUnitId = u.id;
        return;
    }
}

void Tutorial_NotifyEnemyKilled(TutorialState *t, int unitId) {
    if (!t || !t->active || t->step != STEP_TRAINING_DRONE) return;
    if (unitId != t->droneId && t->droneId >= 1) return;
    Advance(t, MSG_DRONE_DOWN);
    PrepareGuidedWorm(t);
}
