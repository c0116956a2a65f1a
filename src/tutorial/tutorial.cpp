// The tutorial state: reset, the on/off switch and the action hooks. The
// steps' per-frame checks join with the tutorial's step table.
#include "tutorial/tutorial.h"

#include <cstring>

#include "core/data_model.h"
#include "sim/entity_manager.h"

static const int STEP_SELECT = 0;
static const int STEP_MOVE = 1;
static const int STEP_TRAINING_DRONE = 2;
static const int STEP_POWER = 4;
static const int STEP_FOUNDRY = 5;
static const int STEP_BARRACKS = 6;
static const int STEP_PRODUCE = 7;
static const char *const MSG_SELECTED = "✓ 步骤 1 完成：已选定作战单位，请右键指派机动目标";
static const char *const MSG_MOVED = "✓ 步骤 2 完成：机动指令已执行，准备右键进攻敌方靶机";
static const char *const MSG_POWER = "✓ 步骤 5 完成：聚变电站已并网！准备建造晶圆制造厂扩容";
static const char *const MSG_FOUNDRY = "✓ 步骤 6 完成：晶圆厂已投产！准备建造轻型智能体工场（兵营）";
static const char *const MSG_BARRACKS = "✓ 步骤 7 完成：兵营已就绪！点击兵营并在右侧抽屉面板生产兵种";
static const char *const MSG_PRODUCED = "✓ 步骤 8 完成：战术部队已装配下线！进驻夺取中央量子路由";
// The training drone: a weak, slow worm of the opponent east of the base.
static const Vector2 DRONE_SPOT = {1056.0f, 672.0f};
static const float DRONE_HP = 45.0f;
static const float DRONE_SPEED = 85.0f;
static const float DRONE_RANGE = 120.0f;
static const float DRONE_DAMAGE = 4.0f;
static const float DRONE_FIRE_RATE = 1.0f;
static const float PI_F = 3.14159265f;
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

// A failed spawn (full pool) leaves droneId as it was.
static void SpawnTrainingDrone(TutorialState *t) {
    Unit *u = EntityManager_SpawnUnit(UNIT_WORM_PROBE, FACTION_RED, DRONE_SPOT.x, DRONE_SPOT.y);
    if (!u) return;
    u->hp = u->maxHp = DRONE_HP;
    u->speed = DRONE_SPEED;
    u->attackRange = DRONE_RANGE;
    u->damage = DRONE_DAMAGE;
    u->bodyAngle = u->turretAngle = PI_F;
    u->fireRate = DRONE_FIRE_RATE;
    u->projectileKind = 0;
    u->order = ORDER_NONE;
    u->targetUnitId = u->targetBuildingId = -1;
    u->pathCount = u->pathIndex = 0;
    t->droneId = u->id;
}

void Tutorial_NotifyActionExecuted(TutorialState *t, int action) {
    if (!t || !t->active) return;
    if (action == 1 && t->step == STEP_SELECT) {
        Advance(t, MSG_SELECTED);
    } else if (action == 2 && t->step == STEP_MOVE) {
        Advance(t, MSG_MOVED);
        SpawnTrainingDrone(t);
    }
}

void Tutorial_NotifyBuildingPlaced(TutorialState *t, int buildingType) {
    (void)buildingType;
    if (!t || !t->active) return;
    if (t->step == STEP_POWER)
        Advance(t, MSG_POWER);
    else if (t->step == STEP_FOUNDRY)
        Advance(t, MSG_FOUNDRY);
    else if (t->step == STEP_BARRACKS)
        Advance(t, MSG_BARRACKS);
}

void Tutorial_NotifyUnitCompiled(TutorialState *t, int unitType) {
    (void)unitType;
    if (!t || !t->active) return;
    if (t->step == STEP_PRODUCE) Advance(t, MSG_PRODUCED);
}
