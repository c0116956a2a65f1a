// The HUD's balance texts: the words are fixed here, every figure in them is
// read from the balance tables, the economy's yields, the HQ's levels and
// the hub's repair rate when the texts are written.
#include "ui/hud_numbers.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "sim/economy.h"
#include "sim/entity_update.h"
#include "sim/hq_upgrade.h"

// Longest text: a tooltip sentence of some 40 Chinese characters (3 bytes
// each) with two figures.
static const int TEXT_SIZE = 192;

// The words of each building's texts; the figures are filled in below.
struct BuildingWords {
    const char *tag;
    const char *shortTag;
    const char *cardName;
    const char *tooltip;  // a plain sentence, or a format taking the figures
};

static const BuildingWords S_BUILDING_WORDS[BUILDING_TYPE_COUNT] = {
    {"[主基地]", "主基地", "超算大本营", "最高指挥核心，升级科技等级解锁高阶军工与天基超武"},
    {"[算力]", "算力", "量子路由", "高维算力枢纽，持续提供+%s H/s算力并提供+%s H算力储量上限"},
    {"[发电]", "发电", "光子电站", "核心电网供能设施，维持全网能量平衡"},
    {"[产晶]", "产晶", "晶圆工厂", "纳米光刻铸造车间，持续生产工业芯片(+%s C/s)并提供+%s C芯片储量上限"},
    {"[扩容]", "扩容", "储能中心", "量子超导电容矩阵，大幅提升电网储能容量上限(+%s E)"},
    {"[维保]", "维保", "维护中心", "纳米工程基站，自动建造范围内建筑，广播修复受损单位"},
    {"[轻工]", "轻工", "载荷工厂", "神经载荷编译器，负责组装蠕虫、泛洪战机等轻装战备"},
    {"[重工]", "重工", "重工车间", "零日重工装配所，制造特洛伊木马、解构重炮与空天母机"},
    {"[要塞]", "要塞", "防御要塞", "重型装甲防御中枢，具备超远距离阻断射程与反隐雷达"},
    {"[哨塔]", "哨塔", "激光哨塔", "高频脉冲防空防地哨塔，自动索敌打击入侵目标"},
};

struct BuildingBuffers {
    char summary[TEXT_SIZE];
    char cardStats[TEXT_SIZE];
    char load[TEXT_SIZE];
    char tooltip[TEXT_SIZE];
    char metrics[TEXT_SIZE];
    char placement[TEXT_SIZE];
};

struct UnitBuffers {
    char cardCost[TEXT_SIZE];
    char tooltipVitals[TEXT_SIZE];
    char tooltipReach[TEXT_SIZE];
    char tooltipUpkeep[TEXT_SIZE];
    char panelCombat[TEXT_SIZE];
    char panelUpkeep[TEXT_SIZE];
};

static bool s_written = false;
static BuildingBuffers s_buildingText[BUILDING_TYPE_COUNT];
static BuildingUiDef s_buildings[BUILDING_TYPE_COUNT];
static UnitBuffers s_unitText[UNIT_TYPE_COUNT];
static UnitUiTexts s_units[UNIT_TYPE_COUNT];
static char s_hqTopTitle[TEXT_SIZE];
static char s_hqTopToast[TEXT_SIZE];
static char s_hqHint[TEXT_SIZE];

const char *HUDNumbers_Figure(float value, char *out, int size) {
    if (!out || size <= 0) return "";
    // A figure that rounds to a whole number at one decimal shows none:
    // 45 x 1.4 is 63, not 62.999996.
    const double v = (double)value;
    if (std::fabs(v - std::round(v)) < 0.05) snprintf(out, (size_t)size, "%.0f", std::round(v));
    else snprintf(out, (size_t)size, "%.1f", v);
    return out;
}

// Writes one text; one that would outgrow its buffer is cut (a test keeps
// every text well inside).
__attribute__((format(printf, 2, 3))) static void Put(char *out, const char *format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(out, TEXT_SIZE, format, args);
    va_end(args);
}

// One figure per call site: a few small buffers used in turn, enough for
// the most figures any one text holds.
static const char *F(float value) {
    static char ring[6][24];
    static int next = 0;
    char *out = ring[next];
    next = (next + 1) % 6;
    return HUDNumbers_Figure(value, out, (int)sizeof ring[0]);
}

// "⚙400 C ✦200 H": both prices a building is paid with.
static void Price(char *out, const BuildingConfig &c) {
    Put(out, "⚙%s C ✦%s H", F(c.costChips), F(c.costCompute));
}

// The texts of a building that earns one resource (`unit`, "H" or "C") and
// raises its cap: the relay and the foundry. `tooltip` takes rate and cap.
static void WriteEarner(BuildingBuffers *t, const char *tooltip, const char *price, float rate, float cap,
                        const char *unit) {
    Put(t->summary, "产出: +%s %s/s  储量: +%s %s", F(rate), unit, F(cap), unit);
    Put(t->cardStats, "%s  +%s %s/s  储量+%s %s", price, F(rate), unit, F(cap), unit);
    Put(t->tooltip, tooltip, F(rate), F(cap));
    Put(t->metrics, "产出: +%s %s/s | %s", F(rate), unit, t->load);
}

static void WriteBuilding(int type) {
    const BuildingConfig &c = G_BUILDING_CFG[type];
    const BuildingWords &w = S_BUILDING_WORDS[type];
    const EconomyYield y = Economy_BuildingYield(type);
    BuildingBuffers &t = s_buildingText[type];
    const float dps = HUDNumbers_DamagePerSecond(c.damage, c.fireRate);
    char price[TEXT_SIZE];
    Price(price, c);

    Put(t.load, "负载 %s E/s", F(c.powerUpkeep));
    Put(t.tooltip, "%s", w.tooltip);
    t.metrics[0] = '\0';
    switch (type) {
        case BUILDING_SUPERCOMPUTE_HQ:
            Put(t.summary, "指挥中心 & 基础产能 (Lv.1-%d)", HQ_MAX_LEVEL);
            // The HQ is never built, so its card shows its yield alone.
            Put(t.cardStats, "最高核心  +%s H/s  供能+%s E/s", F(y.computeRate), F(y.powerRate));
            Put(t.load, "供能: +%s E/s", F(y.powerRate));
            // An income the HQ does not have is left out rather than shown as +0.
            if (y.chipRate > 0.0f)
                Put(t.metrics, "产出: +%s C/s, +%s H/s | 供能: +%s E/s", F(y.chipRate),
                         F(y.computeRate), F(y.powerRate));
            else
                Put(t.metrics, "产出: +%s H/s | 供能: +%s E/s", F(y.computeRate), F(y.powerRate));
            break;
        case BUILDING_QUANTUM_RELAY: WriteEarner(&t, w.tooltip, price, y.computeRate, y.computeCap, "H"); break;
        case BUILDING_FUSION_PLANT:
            Put(t.summary, "供能: +%s E/s", F(y.powerRate));
            Put(t.cardStats, "%s  供能: +%s E/s  ⏱%ss", price, F(y.powerRate), F(c.buildTime));
            Put(t.load, "供能: +%s E/s", F(y.powerRate));
            Put(t.metrics, "%s", t.summary);
            break;
        case BUILDING_WAFER_FOUNDRY: WriteEarner(&t, w.tooltip, price, y.chipRate, y.chipCap, "C"); break;
        case BUILDING_BATTERY_NEXUS:
            Put(t.summary, "储量: +%s E", F(y.powerCap));
            Put(t.cardStats, "%s  储量: +%s E  ⚡%s E/s", price, F(y.powerCap), F(c.powerUpkeep));
            Put(t.tooltip, w.tooltip, F(y.powerCap));
            break;
        case BUILDING_MAINTENANCE_HUB:
            Put(t.summary, "自动建造 & 修复 %sHP/s", F(HUB_REPAIR_HP_PER_SECOND));
            Put(t.cardStats, "%s  修复 %sHP/s  ⚡%s E/s", price, F(HUB_REPAIR_HP_PER_SECOND),
                     F(c.powerUpkeep));
            break;
        case BUILDING_ROBOTICS_FACTORY:
            Put(t.summary, "解锁轻型/空军载荷");
            Put(t.cardStats, "%s  轻装/空军产线  ⚡%s E/s", price, F(c.powerUpkeep));
            break;
        case BUILDING_HEAVY_WAR_FACTORY:
            Put(t.summary, "解锁重装战车/重炮");
            Put(t.cardStats, "%s  重装/重炮研发  ⚡%s E/s", price, F(c.powerUpkeep));
            break;
        case BUILDING_CYBER_SECURITY_CENTER:
            Put(t.summary, "双联要塞炮 %s DPS", F(dps));
            Put(t.cardStats, "%s  要塞炮: %sDPS  ⚡%s E/s", price, F(dps), F(c.powerUpkeep));
            break;
        default:  // BUILDING_LASER_TURRET
            Put(t.summary, "拦截火力 %s DPS", F(dps));
            Put(t.cardStats, "%s  拦截火力 %sDPS ⚡%s E/s", price, F(dps), F(c.powerUpkeep));
            break;
    }
    if (!t.metrics[0]) Put(t.metrics, "%s | %s", t.summary, t.load);
    Put(t.placement, "%s (⚙ %s C  ✦ %s H)", c.nameZh, F(c.costChips), F(c.costCompute));
    s_buildings[type] = {w.tag, w.shortTag, w.cardName, t.summary, t.cardStats, t.load, t.tooltip, t.metrics,
                         t.placement};
}

static void WriteUnit(int type) {
    const UnitConfig &c = G_UNIT_CFG[type];
    UnitBuffers &t = s_unitText[type];
    Put(t.cardCost, "✦%sH  ⚙%sC  ⚡%sE/s", F(c.costCompute), F(c.costChips), F(c.powerUpkeep));
    if (c.damage > 0.0f)
        Put(t.tooltipVitals, "生命: %s HP    伤害: %s (%s DPS)", F(c.maxHp), F(c.damage),
                 F(HUDNumbers_DamagePerSecond(c.damage, c.fireRate)));
    else
        Put(t.tooltipVitals, "生命: %s HP    伤害: %s", F(c.maxHp), F(c.damage));
    Put(t.tooltipReach, "射程: %s    移速: %s    视野: %s", F(c.attackRange), F(c.speed),
             F(c.sightTiles));
    Put(t.tooltipUpkeep, "维运: %s E/s    生产: %ss", F(c.powerUpkeep), F(c.buildTime));
    Put(t.panelCombat, "伤害: %s | 移速: %s | 射程: %s", F(c.damage), F(c.speed), F(c.attackRange));
    Put(t.panelUpkeep, "维护: %s E/s", F(c.powerUpkeep));
    s_units[type] = {t.cardCost, t.tooltipVitals, t.tooltipReach, t.tooltipUpkeep, t.panelCombat, t.panelUpkeep};
}

void HUDNumbers_Init(void) {
    for (int b = 0; b < BUILDING_TYPE_COUNT; b++) WriteBuilding(b);
    for (int u = 0; u < UNIT_TYPE_COUNT; u++) WriteUnit(u);
    Put(s_hqTopTitle, "已达最高等级 Lv.%d", HQ_MAX_LEVEL);
    Put(s_hqTopToast, "大本营已达最高等级 Lv.%d", HQ_MAX_LEVEL);
    // "Lv.2 / Lv.3": every level an upgrade leads to.
    char levels[TEXT_SIZE] = "";
    int used = 0;
    for (int l = 2; l <= HQ_MAX_LEVEL && used < TEXT_SIZE; l++)
        used += snprintf(levels + used, (size_t)(TEXT_SIZE - used), "%sLv.%d", l > 2 ? " / " : "", l);
    Put(s_hqHint, "大本营可一键升级至 %s 解锁高阶军工科技。", levels);
    s_written = true;
}

static void EnsureWritten(void) {
    if (!s_written) HUDNumbers_Init();
}

const BuildingUiDef *HUDNumbers_Building(int type) {
    EnsureWritten();
    return &s_buildings[IsValidBuildingType(type) ? type : 0];
}

const UnitUiTexts *HUDNumbers_Unit(int type) {
    EnsureWritten();
    return &s_units[IsValidUnitType(type) ? type : 0];
}

const char *HUDNumbers_HqTopLevelTitle(void) {
    EnsureWritten();
    return s_hqTopTitle;
}

const char *HUDNumbers_HqTopLevelToast(void) {
    EnsureWritten();
    return s_hqTopToast;
}

const char *HUDNumbers_HqUpgradeHint(void) {
    EnsureWritten();
    return s_hqHint;
}
