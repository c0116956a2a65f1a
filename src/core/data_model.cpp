// The balance tables of every unit and building type. These numbers are the
// game's balance: the economy, combat, the HUD and the AI all read them, so a
// change here is a change to the game everywhere at once.
#include "core/data_model.h"

// Unit fields in order: id, nameZh, nameEn, descZh, maxHp, speed,
// attackRange, damage, fireRate, sightTiles, costChips, costCompute,
// powerUpkeep, buildTime, isAir, isRecon, projectileKind, factoryType, radius.
// 0.33f and 0.8f are the nearest single-precision values to those decimals.
const UnitConfig G_UNIT_CFG[UNIT_TYPE_COUNT] = {
    // 0 ping_scout
    {"ping_scout", "PING空天侦察机", "Ping Scout",
     "超高频空天侦察机。飞行单位，18格超远侦察视野，无武装，专破迷雾",
     90.0f, 150.0f, 0.0f, 0.0f, 1.0f, 18.0f, 40.0f, 60.0f, 1.0f, 4.0f, 1, 1, PROJECTILE_PULSE, BUILDING_SUPERCOMPUTE_HQ, 14.0f},
    // 1 worm_probe
    {"worm_probe", "自复制代码蠕虫", "Worm Daemon",
     "高速多节装甲履带侦察车。快速渗透节点，攻击发射高频腐蚀代码流",
     160.0f, 100.0f, 168.0f, 15.0f, 2.0f, 6.0f, 60.0f, 90.0f, 2.0f, 5.0f, 0, 0, PROJECTILE_CORROSION, BUILDING_ROBOTICS_FACTORY, 16.0f},
    // 2 botnet_swarm
    {"botnet_swarm", "DDoS泛洪集群", "Botnet Flooder",
     "悬浮空优三机编队。越过地面阻挡，高频垃圾数据包造成18点伤害及40%减速",
     140.0f, 130.0f, 160.0f, 18.0f, 1.25f, 7.0f, 80.0f, 140.0f, 3.0f, 7.0f, 1, 0, PROJECTILE_FLOOD, BUILDING_ROBOTICS_FACTORY, 18.0f},
    // 3 trojan_injector
    {"trojan_injector", "零日特洛伊木马", "Zero-Day Trojan",
     "重装多足机械蜘蛛。重型突防装甲，发射穿透钻弹持续吸取敌方算力",
     420.0f, 90.0f, 190.0f, 35.0f, 0.8f, 7.0f, 160.0f, 220.0f, 5.0f, 10.0f, 0, 0, PROJECTILE_DRILL, BUILDING_HEAVY_WAR_FACTORY, 22.0f},
    // 4 overflow_disruptor
    {"overflow_disruptor", "栈溢出解构重炮", "Overflow Disruptor",
     "超重型双联履带攻城坦克。独立旋转重炮发射超视距解构光束(12格)，75伤害带40溅射破防建筑",
     480.0f, 70.0f, 576.0f, 75.0f, 0.33f, 12.0f, 220.0f, 300.0f, 6.0f, 12.0f, 0, 0, PROJECTILE_SIEGE, BUILDING_HEAVY_WAR_FACTORY, 26.0f},
    // 5 root_escalator
    {"root_escalator", "提权黑客母机", "Root Escalator",
     "空中战略战役巡洋舰。释放广域EMP冲击波大范围瘫痪敌阵并造成55点伤害",
     500.0f, 85.0f, 220.0f, 55.0f, 0.4f, 10.0f, 320.0f, 460.0f, 8.0f, 16.0f, 1, 0, PROJECTILE_EMP, BUILDING_HEAVY_WAR_FACTORY, 28.0f},
    // 6 compiler
    {"compiler", "纳米编译器", "Nano Compiler",
     "全功能工程架构机。消耗少量一次性算力生成，负责战地建造与抢修",
     200.0f, 100.0f, 0.0f, 0.0f, 1.0f, 8.0f, 0.0f, 35.0f, 0.0f, 4.0f, 0, 0, PROJECTILE_PULSE, BUILDING_SUPERCOMPUTE_HQ, 16.0f},
};

// Building fields in order: id, nameZh, nameEn, descZh, maxHp, widthTiles,
// heightTiles, costChips, costCompute, buildTime, powerOutput, powerUpkeep,
// powerCapBonus, chipCapBonus, computeCapBonus, chipIncome, computeIncome,
// sightTiles, requiredHqLevel, hasWeapon, attackRange, damage, fireRate,
// projectileKind.
const BuildingConfig G_BUILDING_CFG[BUILDING_TYPE_COUNT] = {
    // 0 supercompute_hq
    {"supercompute_hq", "AI核心超算中心", "Master AI Cluster",
     "最高指挥核心，持续产出+6 H/s算力与+15 E/s供能，升级科技等级解锁高阶军工",
     2500.0f, 3, 3, 0.0f, 0.0f, 0.0f, 15.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 6.0f, 10.0f, 1, 1, 250.0f, 45.0f, 1.2f, PROJECTILE_PULSE},
    // 1 quantum_relay
    {"quantum_relay", "量子路由网关", "Quantum Gateway",
     "高维算力枢纽，持续提供+15 H/s算力并提供+350 H储量上限",
     1400.0f, 2, 2, 400.0f, 200.0f, 10.0f, 0.0f, 25.0f, 0.0f, 0.0f, 350.0f, 0.0f, 15.0f, 8.0f, 2, 0, 0.0f, 0.0f, 0.0f, PROJECTILE_PULSE},
    // 2 fusion_plant
    {"fusion_plant", "光子超导电站", "Fusion Plant",
     "核心电网供能设施，提供+60 E/s高效供能，维持全网能量平衡",
     900.0f, 2, 2, 150.0f, 30.0f, 8.0f, 60.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 6.0f, 1, 0, 0.0f, 0.0f, 0.0f, PROJECTILE_PULSE},
    // 3 wafer_foundry
    {"wafer_foundry", "高精晶圆制造厂", "Wafer Foundry",
     "纳米光刻铸造车间，持续生产工业芯片(+20 C/s)并提供+500 C储量上限",
     950.0f, 2, 2, 180.0f, 40.0f, 10.0f, 0.0f, 20.0f, 0.0f, 500.0f, 0.0f, 20.0f, 0.0f, 6.0f, 1, 0, 0.0f, 0.0f, 0.0f, PROJECTILE_PULSE},
    // 4 battery_nexus
    {"battery_nexus", "量子蓄电中心", "Battery Nexus",
     "量子超导储能中枢，大幅提升电网储能容量上限(+800 E)",
     850.0f, 2, 2, 120.0f, 20.0f, 6.0f, 0.0f, 5.0f, 800.0f, 0.0f, 0.0f, 0.0f, 0.0f, 5.0f, 1, 0, 0.0f, 0.0f, 0.0f, PROJECTILE_PULSE},
    // 5 maintenance_hub
    {"maintenance_hub", "纳米维护中心", "Maintenance Hub",
     "纳米工程基站，自动建造范围内建筑，广播修复受损单位",
     1100.0f, 2, 2, 450.0f, 180.0f, 8.0f, 0.0f, 20.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 7.5f, 2, 0, 0.0f, 0.0f, 0.0f, PROJECTILE_PULSE},
    // 6 robotics_factory
    {"robotics_factory", "神经载荷编译器", "Robotics Factory",
     "神经载荷编译器，负责组装蠕虫、泛洪战机等轻装战备",
     1300.0f, 2, 2, 300.0f, 100.0f, 10.0f, 0.0f, 25.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 6.0f, 1, 0, 0.0f, 0.0f, 0.0f, PROJECTILE_PULSE},
    // 7 heavy_war_factory
    {"heavy_war_factory", "零日漏洞研发所", "Exploit Lab",
     "零日重工装配所，制造特洛伊木马、解构重炮与空天母机",
     1800.0f, 3, 3, 550.0f, 220.0f, 14.0f, 0.0f, 45.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 6.0f, 2, 0, 0.0f, 0.0f, 0.0f, PROJECTILE_PULSE},
    // 8 cyber_security_center
    {"cyber_security_center", "网络安全防御要塞", "Defense Citadel",
     "重型装甲防御中枢，具备超远距离阻断射程与反隐雷达",
     2200.0f, 2, 2, 750.0f, 300.0f, 12.0f, 0.0f, 35.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 9.0f, 3, 1, 280.0f, 80.0f, 1.0f, PROJECTILE_DRILL},
    // 9 laser_turret
    {"laser_turret", "硬件防火墙哨塔", "Firewall Turret",
     "高频脉冲防空防地哨塔，自动索敌打击入侵目标",
     1000.0f, 1, 1, 130.0f, 20.0f, 5.0f, 0.0f, 15.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 7.0f, 1, 1, 230.0f, 45.0f, 1.4f, PROJECTILE_PULSE},
};
