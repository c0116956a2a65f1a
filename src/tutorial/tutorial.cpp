// The tutorial's steps: the step table, the per-frame checks, the hooks the
// world input, the HUD and combat call, the training drone and the guided
// worm, and where each step's world marker stands.
#include "tutorial/tutorial.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "sim/economy.h"
#include "sim/entity_manager.h"
#include "sim/territory.h"

enum TutorialStep : int {
    STEP_SELECT = 0,
    STEP_MOVE = 1,
    STEP_TRAINING_DRONE = 2,
    STEP_REPAIR = 3,
    STEP_POWER = 4,
    STEP_FOUNDRY = 5,
    STEP_BARRACKS = 6,
    STEP_PRODUCE = 7,
    STEP_RELAY = 8,
};

// The texts the player reads. Step 2's help names the keys that really pan
// the camera (the arrow keys; A and S are tactic keys, and S would even
// issue a stop). The goals and helps of steps 5 to 7 are formats: their
// prices, rates and caps are filled in from the balance tables and the
// economy (WriteFigures), so a balance change can never leave them stale.
static const TutorialStepDef S_STEP_WORDS[TUTORIAL_STEP_COUNT] = {
    {"步骤 1/9", "单位选择与编队框选", "鼠标左键单选己方单位，或按住鼠标左键拖拽进行批量框选",
     "【操作说明】左键点击选择自复制蠕虫；按住左键拖拽可多选部队。选定后下方控制台将展示构型参数。",
     "己方作战部队 (左键单选或框选)"},
    {"步骤 2/9", "战场机动与集结点指派", "选中作战部队后，鼠标右键点击地面目标坐标下达移动指令",
     "【操作说明】右键点击青色全息引导光圈，部队将自主寻路并避开地形障碍。按方向键 [↑↓←→] 或拖拽中键可平移视野。",
     "战术集结坐标 (右键机动)"},
    {"步骤 3/9", "实战交火与自卫反击", "指挥战斗蠕虫右键攻击敌方侦察靶机，体验射程判定与敌方自卫反击！",
     "【操作说明】右键锁定红色敌方靶机。进入射程后主炮自动射击。注意：靶机会自动还击，但我方护甲充沛，摧毁它！",
     "敌方侦察靶机 (右键锁定开火)"},
    {"步骤 4/9", "靠近编译器获得自动修复", "指挥受损战斗蠕虫靠近基地旁的【编译器】，进入其光圈自动获得纳米回血",
     "【操作说明】编译器是核心后勤单位，拥有半径 3 格的纳米修复光环。靠近后无需手动操作即可自动快速回血！已标出开局编译器位置。",
     "开局后勤编译器 (靠近自动回血)"},
    {"步骤 5/9", "电网基建与聚变电站", "按 [Tab] 或点击右侧拉手呼出指令面板，选择【光子聚变电站】放置在基地空地",
     "【操作说明】全网欠压会导致建筑停摆！点击右侧 [◀ 指令面板] -> [光子聚变电站] (耗资 %s 芯片、%s 算力)，编译器会自动前往施工。",
     "推荐电站部署点 (面板选电站放置)"},
    {"步骤 6/9", "芯片产能与物理储能扩建", "建造【晶圆制造厂】以建立芯片持续产出 (+%s/s)，并将芯片存储上限提升 +%s",
     "【操作说明】高级建筑受物理容量限制（铁砧城邦机制）。开局上限仅%s芯片，建造晶圆厂扩容至%s，方可建造高级兵工厂！",
     "推荐晶圆厂部署点 (面板选晶圆厂放置)"},
    {"步骤 7/9", "建造兵营与装配生产线", "呼出指令面板，选择【轻型智能体工场】（兵营）放置在基地空地，等待编译器施工",
     "【操作说明】兵营是生产作战力量的核心设施。在指令面板选中【轻型智能体工场】(%s芯片、%s算力) 部署在空地，由编译器完成实体建造！",
     "兵营推荐部署点 (放置智能体工场)"},
    {"步骤 8/9", "兵营生产与战术兵种装配", "点击刚建好的轻型兵营，在右侧滑出的生产面板中点击【自复制代码蠕虫】进行生产",
     "【操作说明】选中轻型兵营，右侧抽屉面板将自动滑出。点击单位卡牌投入算力与芯片加入生产队列，稍后单位将出厂就绪！",
     "轻型智能体兵营 (抽屉面板生产兵种)"},
    {"步骤 9/9", "量子路由夺取与全胜推演", "指挥全军集结进驻中央【量子路由节点】夺取控制权，赢得战役全面胜利！",
     "【操作说明】中央路由节点提供极高战略算力与领地扩散。进驻光圈完成占领，全套微操、基建、后勤与生产战术至此融会贯通！",
     "中央量子路由节点 (移动进驻占领)"},
};

static const char *const MSG_NEXT_STEP = "✓ 指令达成！新步骤: %s";
static const char *const MSG_ALL_DONE = "★ 核心战备推演全面达成！您已掌握指挥官全套战术指令！";
static const char *const MSG_SELECTED = "✓ 步骤 1 完成：已选定作战单位，请右键指派机动目标";
static const char *const MSG_MOVED = "✓ 步骤 2 完成：机动指令已执行，准备右键进攻敌方靶机";
static const char *const MSG_DRONE_DOWN = "✓ 步骤 3 完成：已歼灭敌方靶机！请指挥受损蠕虫靠近开局编译器回血";
static const char *const MSG_POWER = "✓ 步骤 5 完成：聚变电站已并网！准备建造晶圆制造厂扩容";
static const char *const MSG_FOUNDRY = "✓ 步骤 6 完成：晶圆厂已投产！准备建造轻型智能体工场（兵营）";
static const char *const MSG_BARRACKS = "✓ 步骤 7 完成：兵营已就绪！点击兵营并在右侧抽屉面板生产兵种";
static const char *const MSG_PRODUCED = "✓ 步骤 8 完成：战术部队已装配下线！进驻夺取中央量子路由";
static const char *const LABEL_HQ_PRODUCTION = "超算中心 (抽屉面板生产兵种)";

// The training drone: a weak, slow worm of the opponent east of the base.
static const float DRONE_HP = 45.0f;
static const float DRONE_SPEED = 85.0f;
static const float DRONE_RANGE = 120.0f;
static const float DRONE_DAMAGE = 4.0f;
static const float DRONE_FIRE_RATE = 1.0f;
static const float DRONE_RESPAWN_DELAY = 2.0f;  // seconds into step 2 before a missing drone comes back
static const float PI_F = 3.14159265f;

// The worm starts the repair step visibly damaged.
static const float GUIDED_WORM_HP = 55.0f;
static const float REPAIR_FORCE_UNTIL = 1.0f;  // seconds: a worm near full health is damaged again
static const float REPAIR_HEALTHY_MARGIN = 5.0f;
static const float REPAIR_DONE_MARGIN = 2.0f;
static const float REPAIR_DONE_AFTER = 1.5f;
static const float REPAIR_NEAR_AFTER = 2.0f;
static const float REPAIR_TIMEOUT = 30.0f;

static const int MIN_UNITS_AFTER_PRODUCTION = 4;
// The relay step: the second node, taken or nearly so; or, with the first
// node held, a unit long enough near the second one.
static const float RELAY_CAPTURE_DONE = 80.0f;
static const float RELAY_NEAR_AFTER = 10.0f;
static const float RELAY_NEAR_REACH = 240.0f;
static const Vector2 RELAY_NEAR_SPOT = {984.0f, 1368.0f};
static const Vector2 RELAY_FALLBACK_MARKER = {960.0f, 1344.0f};

// Step markers that stand at fixed places.
static const Vector2 COMPILER_FALLBACK_MARKER = {480.0f, 576.0f};
static const Vector2 POWER_SITE = {672.0f, 480.0f};
static const Vector2 FOUNDRY_SITE = {528.0f, 816.0f};
static const Vector2 BARRACKS_SITE = {720.0f, 672.0f};

// ---------------------------------------------------------------- record

static void WriteFigures(void);

void Tutorial_Init(TutorialState *t) {
    if (!t) return;
    WriteFigures();  // before the first frame that shows a step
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

bool Tutorial_IsCompleted(const TutorialState *t) { return t && t->step >= TUTORIAL_STEP_COUNT; }

// The step texts with their figures in, written once: the tables are constant.
static TutorialStepDef s_steps[TUTORIAL_STEP_COUNT];
static char s_goal[TUTORIAL_STEP_COUNT][256];
static char s_help[TUTORIAL_STEP_COUNT][384];
static bool s_stepsWritten = false;

static const char *Whole(float value, char *out) {
    snprintf(out, 16, "%.0f", (double)value);
    return out;
}

static void WriteFigures(void) {
    for (int i = 0; i < TUTORIAL_STEP_COUNT; i++) s_steps[i] = S_STEP_WORDS[i];
    char a[16], b[16];
    const BuildingConfig &plant = G_BUILDING_CFG[BUILDING_FUSION_PLANT];
    const BuildingConfig &barracks = G_BUILDING_CFG[BUILDING_ROBOTICS_FACTORY];
    const EconomyYield foundry = Economy_BuildingYield(BUILDING_WAFER_FOUNDRY);
    const float baseCap = Economy_BaseCaps().chipCap;
    snprintf(s_help[STEP_POWER], sizeof s_help[0], S_STEP_WORDS[STEP_POWER].help, Whole(plant.costChips, a),
             Whole(plant.costCompute, b));
    snprintf(s_goal[STEP_FOUNDRY], sizeof s_goal[0], S_STEP_WORDS[STEP_FOUNDRY].goal, Whole(foundry.chipRate, a),
             Whole(foundry.chipCap, b));
    snprintf(s_help[STEP_FOUNDRY], sizeof s_help[0], S_STEP_WORDS[STEP_FOUNDRY].help, Whole(baseCap, a),
             Whole(baseCap + foundry.chipCap, b));
    snprintf(s_help[STEP_BARRACKS], sizeof s_help[0], S_STEP_WORDS[STEP_BARRACKS].help,
             Whole(barracks.costChips, a), Whole(barracks.costCompute, b));
    s_steps[STEP_POWER].help = s_help[STEP_POWER];
    s_steps[STEP_FOUNDRY].goal = s_goal[STEP_FOUNDRY];
    s_steps[STEP_FOUNDRY].help = s_help[STEP_FOUNDRY];
    s_steps[STEP_BARRACKS].help = s_help[STEP_BARRACKS];
    s_stepsWritten = true;
}

const TutorialStepDef *Tutorial_GetStepDef(int step) {
    if (step < 0 || step >= TUTORIAL_STEP_COUNT) return nullptr;
    if (!s_stepsWritten) WriteFigures();
    return &s_steps[step];
}

// ---------------------------------------------------------------- helpers

static float Distance(Vector2 a, Vector2 b) { return hypotf(a.x - b.x, a.y - b.y); }

static bool IsOwn(const Unit &u) { return u.active && u.faction == FACTION_BLUE; }

// A step's record closes and the next one opens with `message`.
static void Advance(TutorialState *t, const char *message) {
    if (t->step >= 0 && t->step < TUTORIAL_STEP_COUNT) t->stepDone[t->step] = true;
    t->step++;
    t->stepTimer = 0.0f;
    t->justAdvanced = true;
    snprintf(t->message, sizeof t->message, "%s", message);
}

// The first own unit of `type` in the pool, or null. (Templates: the checks
// write through what they find, the marker only reads.)
template <typename U>
static U *FirstOwnOfType(U *units, int unitCount, int type) {
    for (int i = 0; units && i < unitCount; i++)
        if (IsOwn(units[i]) && units[i].type == type) return &units[i];
    return nullptr;
}

// The active unit with `id` in the pool, or null.
template <typename U>
static U *FindUnit(U *units, int unitCount, int id) {
    if (id <= 0) return nullptr;
    for (int i = 0; units && i < unitCount; i++)
        if (units[i].active && units[i].id == id) return &units[i];
    return nullptr;
}

// A failed spawn (full pool) leaves droneId as it was.
static void SpawnTrainingDrone(TutorialState *t) {
    Unit *u = EntityManager_SpawnUnit(UNIT_WORM_PROBE, FACTION_RED, TUTORIAL_DRONE_X, TUTORIAL_DRONE_Y);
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

// The first own worm becomes the guided unit of the repair step, damaged.
static void PrepareGuidedWorm(TutorialState *t, Unit *units, int unitCount) {
    Unit *u = FirstOwnOfType(units, unitCount, UNIT_WORM_PROBE);
    if (!u) return;
    u->hp = GUIDED_WORM_HP;
    t->guidedUnitId = u->id;
}

// The advance the per-frame check makes, with what arriving at the new step
// brings.
static void AdvanceByCheck(TutorialState *t, Unit *units, int unitCount) {
    const TutorialStepDef *next = Tutorial_GetStepDef(t->step + 1);
    if (next) {
        char text[TUTORIAL_MESSAGE_SIZE];
        snprintf(text, sizeof text, MSG_NEXT_STEP, next->title);
        Advance(t, text);
    } else {
        Advance(t, MSG_ALL_DONE);
    }
    if (t->step == STEP_TRAINING_DRONE) SpawnTrainingDrone(t);
    if (t->step == STEP_REPAIR) PrepareGuidedWorm(t, units, unitCount);
}

// ---------------------------------------------------------------- checks

static bool AnyOwnSelected(const Unit *units, int unitCount) {
    for (int i = 0; units && i < unitCount; i++)
        if (IsOwn(units[i]) && units[i].selected) return true;
    return false;
}

static bool AnyOwnNear(const Unit *units, int unitCount, Vector2 p, float reach) {
    for (int i = 0; units && i < unitCount; i++)
        if (IsOwn(units[i]) && Distance(units[i].pos, p) < reach) return true;
    return false;
}

// Any own building of one of the types, finished or still a site.
static bool HasOwnBuilding(const Building *buildings, int buildingCount, int typeA, int typeB) {
    for (int i = 0; buildings && i < buildingCount; i++) {
        const Building &b = buildings[i];
        if (b.active && b.faction == FACTION_BLUE && (b.type == typeA || b.type == typeB)) return true;
    }
    return false;
}

static int CountOwnUnits(const Unit *units, int unitCount) {
    int n = 0;
    for (int i = 0; units && i < unitCount; i++) n += IsOwn(units[i]) ? 1 : 0;
    return n;
}

// Step 2 only waits for the drone's death by the player's hand. A drone
// that died any other way (a building's shot, a shell whose shooter was
// gone, the orbital strike: no faction-1 killer, so no hook) is forgotten
// here, so that it comes back as if it had never spawned; otherwise the
// step could never end.
static void CheckTrainingDrone(TutorialState *t, Unit *units, int unitCount) {
    if (t->droneId > 0 && !FindUnit(units, unitCount, t->droneId)) t->droneId = -1;
    if (t->droneId <= 0 && t->stepTimer > DRONE_RESPAWN_DELAY) SpawnTrainingDrone(t);
}

static bool CheckRepair(TutorialState *t, Unit *units, int unitCount) {
    Unit *guided = FindUnit(units, unitCount, t->guidedUnitId);
    if (!guided) {
        guided = FirstOwnOfType(units, unitCount, UNIT_WORM_PROBE);
        if (guided) t->guidedUnitId = guided->id;
    }
    if (guided && t->stepTimer < REPAIR_FORCE_UNTIL && guided->hp >= guided->maxHp - REPAIR_HEALTHY_MARGIN)
        guided->hp = GUIDED_WORM_HP;
    const Unit *compiler = FirstOwnOfType(units, unitCount, UNIT_COMPILER);
    if (t->stepTimer > REPAIR_TIMEOUT) return true;
    if (!guided) return false;
    if (guided->hp >= guided->maxHp - REPAIR_DONE_MARGIN && t->stepTimer > REPAIR_DONE_AFTER) return true;
    return compiler && Distance(compiler->pos, guided->pos) <= TUTORIAL_REPAIR_REACH &&
           guided->hp >= guided->maxHp - REPAIR_HEALTHY_MARGIN && t->stepTimer > REPAIR_NEAR_AFTER;
}

static bool CheckRelay(const TutorialState *t, const Unit *units, int unitCount, const RelayNode *nodes,
                       int nodeCount) {
    if (!nodes || nodeCount < 2) return false;
    const RelayNode &first = nodes[0], &second = nodes[1];
    if (second.owner == FACTION_BLUE || second.capture > RELAY_CAPTURE_DONE) return true;
    return first.owner == FACTION_BLUE && t->stepTimer > RELAY_NEAR_AFTER &&
           AnyOwnNear(units, unitCount, RELAY_NEAR_SPOT, RELAY_NEAR_REACH);
}

void Tutorial_Update(TutorialState *t, float dt, const Building *buildings, int buildingCount, Unit *units,
                     int unitCount, const RelayNode *nodes, int nodeCount) {
    if (!t || !t->active || t->step < 0 || t->step >= TUTORIAL_STEP_COUNT) return;
    if (std::isfinite(dt) && dt > 0.0f) t->stepTimer += dt;
    if (!units) unitCount = 0;
    if (!buildings) buildingCount = 0;
    bool done = false;
    switch (t->step) {
        case STEP_SELECT: done = AnyOwnSelected(units, unitCount); break;
        case STEP_MOVE:
            done = AnyOwnNear(units, unitCount, {TUTORIAL_MOVE_SPOT_X, TUTORIAL_MOVE_SPOT_Y}, TUTORIAL_MOVE_REACH);
            break;
        case STEP_TRAINING_DRONE: CheckTrainingDrone(t, units, unitCount); break;
        case STEP_REPAIR: done = CheckRepair(t, units, unitCount); break;
        case STEP_POWER: done = HasOwnBuilding(buildings, buildingCount, BUILDING_FUSION_PLANT, -1); break;
        case STEP_FOUNDRY:
            done = HasOwnBuilding(buildings, buildingCount, BUILDING_WAFER_FOUNDRY, BUILDING_BATTERY_NEXUS);
            break;
        case STEP_BARRACKS: done = HasOwnBuilding(buildings, buildingCount, BUILDING_ROBOTICS_FACTORY, -1); break;
        case STEP_PRODUCE: done = CountOwnUnits(units, unitCount) >= MIN_UNITS_AFTER_PRODUCTION; break;
        case STEP_RELAY: done = CheckRelay(t, units, unitCount, nodes, nodeCount); break;
        default: break;
    }
    if (done) AdvanceByCheck(t, units, unitCount);
}

// ---------------------------------------------------------------- hooks

void Tutorial_NotifyEnemyKilled(TutorialState *t, int unitId) {
    if (!t || !t->active || t->step != STEP_TRAINING_DRONE) return;
    if (unitId != t->droneId && t->droneId >= 1) return;
    Advance(t, MSG_DRONE_DOWN);
    int count = 0;
    Unit *units = EntityManager_GetAllUnits(&count);
    PrepareGuidedWorm(t, units, count);
}

void Tutorial_NotifyActionExecuted(TutorialState *t, int action) {
    if (!t || !t->active) return;
    if (action == TUTORIAL_ACTION_SELECT && t->step == STEP_SELECT) {
        Advance(t, MSG_SELECTED);
    } else if (action == TUTORIAL_ACTION_MOVE && t->step == STEP_MOVE) {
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

// ---------------------------------------------------------------- marker

static Vector2 BuildingCentre(const Building &b) {
    return {((float)b.tileX + (float)b.widthTiles * 0.5f) * TILE_SIZE,
            ((float)b.tileY + (float)b.heightTiles * 0.5f) * TILE_SIZE};
}

static const Building *FirstOwnBuilding(const Building *buildings, int buildingCount, int type) {
    for (int i = 0; buildings && i < buildingCount; i++) {
        const Building &b = buildings[i];
        if (b.active && b.faction == FACTION_BLUE && b.type == type) return &b;
    }
    return nullptr;
}

bool Tutorial_GetMarker(const TutorialState *t, const Building *buildings, int buildingCount, const Unit *units,
                        int unitCount, const RelayNode *nodes, int nodeCount, Vector2 *point, int *kind,
                        const char **label) {
    if (!Tutorial_IsActive(t) || t->step < 0) return false;
    if (!units) unitCount = 0;
    if (!buildings) buildingCount = 0;
    if (!nodes) nodeCount = 0;
    const TutorialStepDef *def = Tutorial_GetStepDef(t->step);
    const char *text = def->markerLabel;
    int k = TUTORIAL_MARKER_NORMAL;
    Vector2 p = {0.0f, 0.0f};
    switch (t->step) {
        case STEP_SELECT: {
            const Unit *u = FirstOwnOfType(units, unitCount, UNIT_WORM_PROBE);
            for (int i = 0; !u && i < unitCount; i++)
                if (IsOwn(units[i])) u = &units[i];
            if (!u) return false;
            p = u->pos;
            break;
        }
        case STEP_MOVE: p = {TUTORIAL_MOVE_SPOT_X, TUTORIAL_MOVE_SPOT_Y}; break;
        case STEP_TRAINING_DRONE: {
            const Unit *u = FindUnit(units, unitCount, t->droneId);
            for (int i = 0; !u && i < unitCount; i++)
                if (units[i].active && units[i].faction == FACTION_RED) u = &units[i];
            if (!u) return false;
            p = u->pos;
            k = TUTORIAL_MARKER_ENEMY;
            break;
        }
        case STEP_REPAIR: {
            const Unit *c = FirstOwnOfType(units, unitCount, UNIT_COMPILER);
            p = c ? c->pos : COMPILER_FALLBACK_MARKER;
            k = TUTORIAL_MARKER_REPAIR;
            break;
        }
        case STEP_POWER: p = POWER_SITE; break;
        case STEP_FOUNDRY: p = FOUNDRY_SITE; break;
        case STEP_BARRACKS: p = BARRACKS_SITE; break;
        case STEP_PRODUCE: {
            const Building *b = FirstOwnBuilding(buildings, buildingCount, BUILDING_ROBOTICS_FACTORY);
            if (!b) {
                b = FirstOwnBuilding(buildings, buildingCount, BUILDING_SUPERCOMPUTE_HQ);
                text = LABEL_HQ_PRODUCTION;
            }
            if (!b) return false;
            p = BuildingCentre(*b);
            break;
        }
        case STEP_RELAY:
            // The node's centre is the corner its four tiles share.
            if (nodeCount >= 2)
                p = {((float)nodes[1].tileX + 1.0f) * TILE_SIZE, ((float)nodes[1].tileY + 1.0f) * TILE_SIZE};
            else
                p = RELAY_FALLBACK_MARKER;
            break;
        default: return false;
    }
    if (point) *point = p;
    if (kind) *kind = k;
    if (label) *label = text;
    return true;
}
