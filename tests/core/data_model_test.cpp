// The balance tables are the game's balance: every number and text is
// checked against the rows written out below, field by field, so a single
// wrong digit (or a column shifted by one) fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/data_model.h"

namespace {

// Splits "a | b | c" into its cells, trimmed.
std::vector<std::string> Cells(const char *row) {
    // Each getline call yields the text up to the next '|', so "0 ping_scout | 90 | 150" gives "0
    // ping_scout", "90", "150"; the spaces around each cell are then cut off.
    std::vector<std::string> out;
    std::stringstream ss(row);
    std::string cell;
    while (std::getline(ss, cell, '|')) {
        // a and b bound the first and last non-space characters. When the cell is all spaces, a is
        // npos and the cell is stored as an empty string rather than taking substr with a bad
        // range.
        size_t a = cell.find_first_not_of(' ');
        size_t b = cell.find_last_not_of(' ');
        out.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
    }
    return out;
}

// The nearest single-precision value to the decimal text, as the compiler
// turns the literal into a float.
float F(const std::string &s) { return std::strtof(s.c_str(), nullptr); }
// atoi reads the leading integer of the text and gives 0 when there is none, so the flag and kind
// columns must hold plain whole numbers.
int I(const std::string &s) { return std::atoi(s.c_str()); }

// type, id | maxHp | speed | attackRange | damage | fireRate | sightTiles |
// costChips | costCompute | powerUpkeep | buildTime | isAir | isRecon |
// projectileKind | factoryType | radius
const char *const UNIT_ROWS[UNIT_TYPE_COUNT] = {
    "0 ping_scout | 90 | 150 | 0 | 0 | 1.0 | 18 | 40 | 60 | 1 | 4 | 1 | 1 | 0 | 0 | 14",
    "1 worm_probe | 160 | 100 | 168 | 15 | 2.0 | 6 | 60 | 90 | 2 | 5 | 0 | 0 | 2 | 6 | 16",
    "2 botnet_swarm | 140 | 130 | 160 | 18 | 1.25 | 7 | 80 | 140 | 3 | 7 | 1 | 0 | 3 | 6 | 18",
    "3 trojan_injector | 420 | 90 | 190 | 35 | 0.8 | 7 | 160 | 220 | 5 | 10 | 0 | 0 | 1 | 7 | 22",
    "4 overflow_disruptor | 480 | 70 | 576 | 75 | 0.33 | 12 | 220 | 300 | 6 | 12 | 0 | 0 | 4 | 7 | 26",
    "5 root_escalator | 500 | 85 | 220 | 55 | 0.4 | 10 | 320 | 460 | 8 | 16 | 1 | 0 | 5 | 7 | 28",
    "6 compiler | 200 | 100 | 0 | 0 | 1.0 | 8 | 0 | 35 | 0 | 4 | 0 | 0 | 0 | 0 | 16",
};

// type, id | maxHp | w | h | costChips | costCompute | buildTime | powerOutput |
// powerUpkeep | powerCapBonus | chipCapBonus | computeCapBonus | chipIncome |
// computeIncome | sightTiles | requiredHqLevel | hasWeapon | attackRange |
// damage | fireRate | projectileKind
const char *const BUILDING_ROWS[BUILDING_TYPE_COUNT] = {
    "0 supercompute_hq | 2500 | 3 | 3 | 0 | 0 | 0 | 15 | 0 | 0 | 0 | 0 | 0 | 6 | 10 | 1 | 1 | 250 | 45 | 1.2 | 0",
    "1 quantum_relay | 1400 | 2 | 2 | 400 | 200 | 10 | 0 | 25 | 0 | 0 | 350 | 0 | 15 | 8 | 2 | 0 | 0 | 0 | 0 | 0",
    "2 fusion_plant | 900 | 2 | 2 | 150 | 30 | 8 | 60 | 0 | 0 | 0 | 0 | 0 | 0 | 6 | 1 | 0 | 0 | 0 | 0 | 0",
    "3 wafer_foundry | 950 | 2 | 2 | 180 | 40 | 10 | 0 | 20 | 0 | 500 | 0 | 20 | 0 | 6 | 1 | 0 | 0 | 0 | 0 | 0",
    "4 battery_nexus | 850 | 2 | 2 | 120 | 20 | 6 | 0 | 5 | 800 | 0 | 0 | 0 | 0 | 5 | 1 | 0 | 0 | 0 | 0 | 0",
    "5 maintenance_hub | 1100 | 2 | 2 | 450 | 180 | 8 | 0 | 20 | 0 | 0 | 0 | 0 | 0 | 7.5 | 2 | 0 | 0 | 0 | 0 | 0",
    "6 robotics_factory | 1300 | 2 | 2 | 300 | 100 | 10 | 0 | 25 | 0 | 0 | 0 | 0 | 0 | 6 | 1 | 0 | 0 | 0 | 0 | 0",
    "7 heavy_war_factory | 1800 | 3 | 3 | 550 | 220 | 14 | 0 | 45 | 0 | 0 | 0 | 0 | 0 | 6 | 2 | 0 | 0 | 0 | 0 | 0",
    "8 cyber_security_center | 2200 | 2 | 2 | 750 | 300 | 12 | 0 | 35 | 0 | 0 | 0 | 0 | 0 | 9 | 3 | 1 | 280 | 80 | 1.0 | 1",
    "9 laser_turret | 1000 | 1 | 1 | 130 | 20 | 5 | 0 | 15 | 0 | 0 | 0 | 0 | 0 | 7 | 1 | 1 | 230 | 45 | 1.4 | 0",
};

// The four strings of one row, compared byte for byte with the configuration, so the Chinese texts
// must match in encoding as well as in wording.
struct Texts {
    const char *id, *nameZh, *nameEn, *descZh;
};

// Ordered by unit type like UNIT_ROWS. The array length is fixed by UNIT_TYPE_COUNT, so a row too
// many does not compile.
const Texts UNIT_TEXTS[UNIT_TYPE_COUNT] = {
    {"ping_scout", "PING空天侦察机", "Ping Scout", "超高频空天侦察机。飞行单位，18格超远侦察视野，无武装，专破迷雾"},
    {"worm_probe", "自复制代码蠕虫", "Worm Daemon", "高速多节装甲履带侦察车。快速渗透节点，攻击发射高频腐蚀代码流"},
    {"botnet_swarm", "DDoS泛洪集群", "Botnet Flooder", "悬浮空优三机编队。越过地面阻挡，高频垃圾数据包造成18点伤害及40%减速"},
    {"trojan_injector", "零日特洛伊木马", "Zero-Day Trojan", "重装多足机械蜘蛛。重型突防装甲，发射穿透钻弹持续吸取敌方算力"},
    {"overflow_disruptor", "栈溢出解构重炮", "Overflow Disruptor", "超重型双联履带攻城坦克。独立旋转重炮发射超视距解构光束(12格)，75伤害带40溅射破防建筑"},
    {"root_escalator", "提权黑客母机", "Root Escalator", "空中战略战役巡洋舰。释放广域EMP冲击波大范围瘫痪敌阵并造成55点伤害"},
    {"compiler", "纳米编译器", "Nano Compiler", "全功能工程架构机。消耗少量一次性算力生成，负责战地建造与抢修"},
};

// Ordered by building type, in the same order as BUILDING_ROWS.
const Texts BUILDING_TEXTS[BUILDING_TYPE_COUNT] = {
    {"supercompute_hq", "AI核心超算中心", "Master AI Cluster", "最高指挥核心，持续产出+6 H/s算力与+15 E/s供能，升级科技等级解锁高阶军工"},
    {"quantum_relay", "量子路由网关", "Quantum Gateway", "高维算力枢纽，持续提供+15 H/s算力并提供+350 H储量上限"},
    {"fusion_plant", "光子超导电站", "Fusion Plant", "核心电网供能设施，提供+60 E/s高效供能，维持全网能量平衡"},
    {"wafer_foundry", "高精晶圆制造厂", "Wafer Foundry", "纳米光刻铸造车间，持续生产工业芯片(+20 C/s)并提供+500 C储量上限"},
    {"battery_nexus", "量子蓄电中心", "Battery Nexus", "量子超导储能中枢，大幅提升电网储能容量上限(+800 E)"},
    {"maintenance_hub", "纳米维护中心", "Maintenance Hub", "纳米工程基站，自动建造范围内建筑，广播修复受损单位"},
    {"robotics_factory", "神经载荷编译器", "Robotics Factory", "神经载荷编译器，负责组装蠕虫、泛洪战机等轻装战备"},
    {"heavy_war_factory", "零日漏洞研发所", "Exploit Lab", "零日重工装配所，制造特洛伊木马、解构重炮与空天母机"},
    {"cyber_security_center", "网络安全防御要塞", "Defense Citadel", "重型装甲防御中枢，具备超远距离阻断射程与反隐雷达"},
    {"laser_turret", "硬件防火墙哨塔", "Firewall Turret", "高频脉冲防空防地哨塔，自动索敌打击入侵目标"},
};

// The limits are compared against literal numbers, so changing any capacity or enum value fails
// here first.
TEST(DataModel, LimitsAndEnumValues) {
    EXPECT_EQ(TILE_SIZE, 48);
    EXPECT_EQ(MAX_UNITS, 1024);
    EXPECT_EQ(MAX_BUILDINGS, 256);
    EXPECT_EQ(MAX_QUEUE, 8);
    EXPECT_EQ(MAX_PATH_POINTS, 32);
    EXPECT_EQ(UNIT_TYPE_COUNT, 7);
    EXPECT_EQ(BUILDING_TYPE_COUNT, 10);
    // sizeof of the member array divided by the size of one element gives its element count. This
    // ties the path and queue lengths in the structs to the limits checked above.
    EXPECT_EQ(sizeof(Unit::path) / sizeof(Unit::path[0]), 32u);
    EXPECT_EQ(sizeof(Building::queue) / sizeof(Building::queue[0]), 8u);

    // The enums must run from 0 without gaps, because the tables are indexed directly by these
    // values, as in G_UNIT_CFG[t].
    const int orders[] = {ORDER_NONE, ORDER_MOVE, ORDER_ATTACK, ORDER_PATROL, ORDER_WORK};
    for (int i = 0; i < 5; i++) EXPECT_EQ(orders[i], i);
    const int factions[] = {FACTION_NEUTRAL, FACTION_BLUE, FACTION_RED, FACTION_GREEN, FACTION_YELLOW};
    for (int i = 0; i < 5; i++) EXPECT_EQ(factions[i], i);
    const int units[] = {UNIT_PING_SCOUT, UNIT_WORM_PROBE, UNIT_BOTNET_SWARM, UNIT_TROJAN_INJECTOR,
                         UNIT_OVERFLOW_DISRUPTOR, UNIT_ROOT_ESCALATOR, UNIT_COMPILER};
    for (int i = 0; i < UNIT_TYPE_COUNT; i++) EXPECT_EQ(units[i], i);
    const int buildings[] = {BUILDING_SUPERCOMPUTE_HQ, BUILDING_QUANTUM_RELAY, BUILDING_FUSION_PLANT,
                             BUILDING_WAFER_FOUNDRY, BUILDING_BATTERY_NEXUS, BUILDING_MAINTENANCE_HUB,
                             BUILDING_ROBOTICS_FACTORY, BUILDING_HEAVY_WAR_FACTORY,
                             BUILDING_CYBER_SECURITY_CENTER, BUILDING_LASER_TURRET};
    for (int i = 0; i < BUILDING_TYPE_COUNT; i++) EXPECT_EQ(buildings[i], i);

    // The valid range is 0 to count - 1; both ends and one step past each end are checked.
    EXPECT_TRUE(IsValidUnitType(0));
    EXPECT_TRUE(IsValidUnitType(6));
    EXPECT_FALSE(IsValidUnitType(-1));
    EXPECT_FALSE(IsValidUnitType(7));
    EXPECT_TRUE(IsValidBuildingType(9));
    EXPECT_FALSE(IsValidBuildingType(10));
    EXPECT_FALSE(IsValidBuildingType(-1));
}

TEST(DataModel, UnitTableMatchesEveryField) {
    for (int t = 0; t < UNIT_TYPE_COUNT; t++) {
        // SCOPED_TRACE attaches the row text to every failure in this iteration, so a failed field
        // names its unit.
        SCOPED_TRACE(UNIT_ROWS[t]);
        std::vector<std::string> c = Cells(UNIT_ROWS[t]);
        // ASSERT ends this row when the column count is wrong, for example when a '|' is missing.
        // Without it the lookups below would index past the vector.
        ASSERT_EQ(c.size(), 16u);
        const UnitConfig &u = G_UNIT_CFG[t];
        // The first cell joins the index and the id. A row sitting in the wrong slot therefore
        // fails here: slot 2 must read "2 botnet_swarm".
        EXPECT_EQ(c[0], std::to_string(t) + " " + u.id);
        // The float fields are compared exactly. F rounds the text the same way the table's
        // literal is rounded, so "0.33" matches only if the table holds that same decimal.
        EXPECT_EQ(u.maxHp, F(c[1]));
        EXPECT_EQ(u.speed, F(c[2]));
        EXPECT_EQ(u.attackRange, F(c[3]));
        EXPECT_EQ(u.damage, F(c[4]));
        EXPECT_EQ(u.fireRate, F(c[5]));
        EXPECT_EQ(u.sightTiles, F(c[6]));
        EXPECT_EQ(u.costChips, F(c[7]));
        EXPECT_EQ(u.costCompute, F(c[8]));
        EXPECT_EQ(u.powerUpkeep, F(c[9]));
        EXPECT_EQ(u.buildTime, F(c[10]));
        // The flags go through I, so "1" gives 1. A bool field compares equal to it after
        // promotion to int.
        EXPECT_EQ(u.isAir, I(c[11]));
        EXPECT_EQ(u.isRecon, I(c[12]));
        EXPECT_EQ(u.projectileKind, I(c[13]));
        EXPECT_EQ(u.factoryType, I(c[14]));
        EXPECT_EQ(u.radius, F(c[15]));

        // STREQ compares content rather than pointers, so the texts may live anywhere but must be
        // identical.
        EXPECT_STREQ(u.id, UNIT_TEXTS[t].id);
        EXPECT_STREQ(u.nameZh, UNIT_TEXTS[t].nameZh);
        EXPECT_STREQ(u.nameEn, UNIT_TEXTS[t].nameEn);
        EXPECT_STREQ(u.descZh, UNIT_TEXTS[t].descZh);
    }
}

// The building rows have 21 cells, in the column order of the comment above BUILDING_ROWS.
TEST(DataModel, BuildingTableMatchesEveryField) {
    for (int t = 0; t < BUILDING_TYPE_COUNT; t++) {
        SCOPED_TRACE(BUILDING_ROWS[t]);
        std::vector<std::string> c = Cells(BUILDING_ROWS[t]);
        ASSERT_EQ(c.size(), 21u);
        const BuildingConfig &b = G_BUILDING_CFG[t];
        EXPECT_EQ(c[0], std::to_string(t) + " " + b.id);
        EXPECT_EQ(b.maxHp, F(c[1]));
        // The footprint is in whole tiles: the HQ is 3 by 3 and the turret 1 by 1.
        EXPECT_EQ(b.widthTiles, I(c[2]));
        EXPECT_EQ(b.heightTiles, I(c[3]));
        EXPECT_EQ(b.costChips, F(c[4]));
        EXPECT_EQ(b.costCompute, F(c[5]));
        EXPECT_EQ(b.buildTime, F(c[6]));
        EXPECT_EQ(b.powerOutput, F(c[7]));
        EXPECT_EQ(b.powerUpkeep, F(c[8]));
        EXPECT_EQ(b.powerCapBonus, F(c[9]));
        EXPECT_EQ(b.chipCapBonus, F(c[10]));
        EXPECT_EQ(b.computeCapBonus, F(c[11]));
        EXPECT_EQ(b.chipIncome, F(c[12]));
        EXPECT_EQ(b.computeIncome, F(c[13]));
        EXPECT_EQ(b.sightTiles, F(c[14]));
        EXPECT_EQ(b.requiredHqLevel, I(c[15]));
        // Only the HQ, the security center and the turret have hasWeapon set to 1, and only those
        // rows carry a range, damage and fire rate.
        EXPECT_EQ(b.hasWeapon, I(c[16]));
        EXPECT_EQ(b.attackRange, F(c[17]));
        EXPECT_EQ(b.damage, F(c[18]));
        EXPECT_EQ(b.fireRate, F(c[19]));
        EXPECT_EQ(b.projectileKind, I(c[20]));

        EXPECT_STREQ(b.id, BUILDING_TEXTS[t].id);
        EXPECT_STREQ(b.nameZh, BUILDING_TEXTS[t].nameZh);
        EXPECT_STREQ(b.nameEn, BUILDING_TEXTS[t].nameEn);
        EXPECT_STREQ(b.descZh, BUILDING_TEXTS[t].descZh);
    }
}

// Every unit type names a factory that really is one of the three producing
// building types, so no unit is unbuildable.
TEST(DataModel, EveryUnitHasAProducingFactory) {
    // Reads the factory field of each unit type as stored, not the row text.
    for (int t = 0; t < UNIT_TYPE_COUNT; t++) {
        // From the rows above: the compiler and the scout name 0 (the HQ), the worm probe and the
        // swarm name 6, and the three heavy units name 7. Any other value would match no producer.
        int f = G_UNIT_CFG[t].factoryType;
        EXPECT_TRUE(f == BUILDING_SUPERCOMPUTE_HQ || f == BUILDING_ROBOTICS_FACTORY || f == BUILDING_HEAVY_WAR_FACTORY)
            << G_UNIT_CFG[t].id;
    }
}

}  // namespace
