// The headquarters upgrade played by the scripted player as a person
// would, at 4x: a wafer foundry and two fusion plants from the Master Deck,
// the HQ selected and upgraded to Lv.2, a heavy war factory and a quantum
// relay placed, a trojan injector produced, the HQ upgraded to Lv.3 and a
// cyber security center placed. F2 tops the stocks up before each order.
#include <gtest/gtest.h>

#include <string>

#include "support/play_script_run.h"

namespace {

const char *const SCRIPT =
        "wait 2\n"
        "key F2\n"
        "click left @speed_4x\n"
        "key Tab\n"
        "wait 20\n"
        "click left @card_building_3\n"
        "click left world 677 485\n"
        "key Tab\n"
        "wait 20\n"
        "key F2\n"
        "click left @card_building_2\n"
        "click left world 677 629\n"
        "key Tab\n"
        "wait 20\n"
        "key F2\n"
        "click left @card_building_2\n"
        "click left world 293 485\n"
        "state base_placed\n"
        "wait-seconds 8\n"
        "state base\n"
        "click left building 1\n"
        "wait 20\n"
        "key F2\n"
        "click left @card_hq_upgrade\n"
        "state lv2_started\n"
        "wait-seconds 8\n"
        "state lv2\n"
        "click left world 700 820\n"
        "wait 5\n"
        "key Tab\n"
        "wait 20\n"
        "key 2\n"
        "wait 2\n"
        "key F2\n"
        "click left @card_building_7\n"
        "click left world 845 509\n"
        "key Tab\n"
        "wait 20\n"
        "key 1\n"
        "wait 2\n"
        "key F2\n"
        "click left @card_building_1\n"
        "click left world 293 629\n"
        "state lab_placed\n"
        "wait-seconds 10\n"
        "state lab\n"
        "click left world 869 533\n"
        "wait 20\n"
        "key F2\n"
        "click left @card_unit_3\n"
        "state trojan\n"
        "click left building 1\n"
        "wait 20\n"
        "key F2\n"
        "click left @card_hq_upgrade\n"
        "state lv3_started\n"
        "wait-seconds 12\n"
        "state lv3\n"
        "click left world 700 820\n"
        "wait 5\n"
        "key Tab\n"
        "wait 20\n"
        "key 2\n"
        "wait 2\n"
        "key F2\n"
        "click left @card_building_8\n"
        "click left world 293 773\n"
        "state citadel\n";

TEST(HqUpgradePlay, FromFoundryToCitadel) {
    const std::string out = PlayScriptOutDir("hq_upgrade_play");
    // The tutorial's opponent stays at home: the standard one's first wave
    // reaches the base before the Lv.3 step is done and razes the factory.
    ASSERT_EQ(RunPlayScript(out, std::string("click left @title_tutorial\n") + SCRIPT, "--fps 20 --size 1280x720"), 0) << ReadTextFile(out + "/stderr.txt");

    const Json base = ReadStateJson(out, "base");
    EXPECT_EQ(base.Num("factions.0.buildings.3"), 1);  // the wafer foundry stands
    EXPECT_GE(base.Num("factions.0.chipCap"), 750);     // Lv.3's price fits now
    EXPECT_EQ(base.Num("factions.0.hqLevel"), 1);

    const Json started = ReadStateJson(out, "lv2_started");
    EXPECT_EQ(started.Str("hud.toast"), "大本营开始升级至 Lv.2");
    EXPECT_GE(started.Num("factions.0.hqUpgrade"), 0);
    EXPECT_EQ(started.Num("factions.0.hqLevel"), 1);

    const Json lv2 = ReadStateJson(out, "lv2");
    EXPECT_EQ(lv2.Num("factions.0.hqLevel"), 2);
    EXPECT_EQ(lv2.Num("factions.0.hqUpgrade"), -1);
    EXPECT_EQ(lv2.Str("hud.toast"), "大本营升级完成：Lv.2 · 已解锁 量子路由 / 维护中心 / 重工车间");

    // Both Lv.2 buildings were taken from the deck as sites.
    const Json placed = ReadStateJson(out, "lab_placed");
    EXPECT_EQ(placed.Num("factions.0.buildingsUnderConstruction.7"), 1);
    EXPECT_EQ(placed.Num("factions.0.buildingsUnderConstruction.1"), 1);

    const Json trojan = ReadStateJson(out, "trojan");
    EXPECT_EQ(trojan.Num("selection.buildingType"), 7);
    EXPECT_EQ(trojan.Num("selection.buildingQueue"), 1);
    EXPECT_EQ(trojan.Str("hud.toast"), "生产任务已加入产线队列");

    const Json started3 = ReadStateJson(out, "lv3_started");
    EXPECT_EQ(started3.Str("hud.toast"), "大本营开始升级至 Lv.3");

    const Json lv3 = ReadStateJson(out, "lv3");
    EXPECT_EQ(lv3.Num("factions.0.hqLevel"), 3);
    EXPECT_EQ(lv3.Str("hud.toast"), "大本营升级完成：Lv.3 · 已解锁 防御要塞");
    EXPECT_EQ(lv3.Num("factions.0.units.3"), 1);  // the trojan injector rolled out

    const Json citadel = ReadStateJson(out, "citadel");
    EXPECT_EQ(citadel.Num("factions.0.buildingsUnderConstruction.8"), 1);
    EXPECT_EQ(citadel.Num("factions.0.hqLevel"), 3);
}

}  // namespace
