// Every figure the HUD shows a player against its source: the card, tooltip,
// selection-panel and placement texts against the balance tables and the
// economy's yields, the resource popovers against the economy record of a
// small world. A table change can never leave a stale text behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "render/font_renderer.h"
#include "sim/economy.h"
#include "sim/entity_manager.h"
#include "sim/entity_update.h"
#include "sim/hq_upgrade.h"
#include "sim/territory.h"
#include "support/figures.h"
#include "ui/hud_numbers.h"
#include "ui/hud_widgets.h"

namespace {

using Figures = std::vector<float>;

// Empty when the text shows exactly `expected` (each as the HUD rounds a
// figure: to one decimal at most), else what is wrong.
std::string Mismatch(const char *text, const Figures &expected) {
    const Figures got = FiguresOf(text);
    bool same = got.size() == expected.size();
    for (size_t i = 0; same && i < got.size(); i++) same = std::fabs(got[i] - expected[i]) <= 0.051f;
    if (same) return "";
    std::string why = std::string("\"") + text + "\" shows";
    for (float f : got) why += " " + std::to_string(f);
    why += ", the sources say";
    for (float f : expected) why += " " + std::to_string(f);
    return why;
}

// The building texts, in BuildingUiDef's order of figure-bearing fields.
enum BuildingField { SUMMARY, CARD, LOAD, TOOLTIP, METRICS, PLACEMENT, BUILDING_FIELDS };
const char *const BUILDING_FIELD_NAMES[BUILDING_FIELDS] = {"summary", "card", "load", "tooltip", "metrics", "placement"};

const char *BuildingText(int type, int field) {
    const BuildingUiDef *d = HUDNumbers_Building(type);
    const char *const texts[BUILDING_FIELDS] = {d->summary, d->cardStats, d->load, d->tooltip, d->metrics, d->placement};
    return texts[field];
}

// What each building text must show, read from the sources: the balance
// table row, the economy's yield of one such building, the HQ's levels and
// the hub's repair rate.
Figures ExpectedBuilding(int type, int field) {
    const BuildingConfig &c = G_BUILDING_CFG[type];
    const EconomyYield y = Economy_BuildingYield(type);
    const float dps = c.damage * c.fireRate;
    const float upkeep = c.powerUpkeep, cc = c.costChips, ch = c.costCompute;
    if (field == PLACEMENT) return {cc, ch};
    switch (type) {
        case BUILDING_SUPERCOMPUTE_HQ: {
            const Figures metrics = y.chipRate > 0 ? Figures{y.chipRate, y.computeRate, y.powerRate}
                                                   : Figures{y.computeRate, y.powerRate};
            const Figures f[] = {{1, (float)HQ_MAX_LEVEL}, {y.computeRate, y.powerRate}, {y.powerRate}, {}, metrics};
            return f[field];
        }
        case BUILDING_QUANTUM_RELAY:
        case BUILDING_WAFER_FOUNDRY: {  // each earns one resource and stores more of it
            const bool relay = type == BUILDING_QUANTUM_RELAY;
            const float rate = relay ? y.computeRate : y.chipRate, cap = relay ? y.computeCap : y.chipCap;
            const Figures f[] = {{rate, cap}, {cc, ch, rate, cap}, {upkeep}, {rate, cap}, {rate, upkeep}};
            return f[field];
        }
        case BUILDING_FUSION_PLANT: {
            const Figures f[] = {{y.powerRate}, {cc, ch, y.powerRate, c.buildTime}, {y.powerRate}, {}, {y.powerRate}};
            return f[field];
        }
        case BUILDING_BATTERY_NEXUS: {
            const Figures f[] = {{y.powerCap}, {cc, ch, y.powerCap, upkeep}, {upkeep}, {y.powerCap}, {y.powerCap, upkeep}};
            return f[field];
        }
        case BUILDING_MAINTENANCE_HUB: {
            const float hub = HUB_REPAIR_HP_PER_SECOND;
            const Figures f[] = {{hub}, {cc, ch, hub, upkeep}, {upkeep}, {}, {hub, upkeep}};
            return f[field];
        }
        case BUILDING_CYBER_SECURITY_CENTER:
        case BUILDING_LASER_TURRET: {
            const Figures f[] = {{dps}, {cc, ch, dps, upkeep}, {upkeep}, {}, {dps, upkeep}};
            return f[field];
        }
        default: {  // the two factories
            const Figures f[] = {{}, {cc, ch, upkeep}, {upkeep}, {}, {upkeep}};
            return f[field];
        }
    }
}

enum UnitField { COST, VITALS, REACH, UPKEEP, PANEL_COMBAT, PANEL_UPKEEP, UNIT_FIELDS };

const char *UnitText(int type, int field) {
    const UnitUiTexts *t = HUDNumbers_Unit(type);
    const char *const texts[UNIT_FIELDS] = {t->cardCost,      t->tooltipVitals, t->tooltipReach,
                                            t->tooltipUpkeep, t->panelCombat,   t->panelUpkeep};
    return texts[field];
}

Figures ExpectedUnit(int type, int field) {
    const UnitConfig &c = G_UNIT_CFG[type];
    const Figures vitals = c.damage > 0 ? Figures{c.maxHp, c.damage, c.damage * c.fireRate} : Figures{c.maxHp, c.damage};
    const Figures f[UNIT_FIELDS] = {{c.costCompute, c.costChips, c.powerUpkeep}, vitals,
                                    {c.attackRange, c.speed, c.sightTiles},     {c.powerUpkeep, c.buildTime},
                                    {c.damage, c.speed, c.attackRange},         {c.powerUpkeep}};
    return f[field];
}

TEST(HudNumbers, EveryTextShowsTheFiguresOfItsSources) {
    HUDNumbers_Init();
    for (int type = 0; type < BUILDING_TYPE_COUNT; type++)
        for (int field = 0; field < BUILDING_FIELDS; field++) {
            SCOPED_TRACE(std::string(G_BUILDING_CFG[type].id) + " " + BUILDING_FIELD_NAMES[field]);
            EXPECT_EQ(Mismatch(BuildingText(type, field), ExpectedBuilding(type, field)), "");
        }
    for (int type = 0; type < UNIT_TYPE_COUNT; type++)
        for (int field = 0; field < UNIT_FIELDS; field++) {
            SCOPED_TRACE(std::string(G_UNIT_CFG[type].id) + " field " + std::to_string(field));
            EXPECT_EQ(Mismatch(UnitText(type, field), ExpectedUnit(type, field)), "");
        }
    Figures upgradeLevels;
    for (int l = 2; l <= HQ_MAX_LEVEL; l++) upgradeLevels.push_back((float)l);
    EXPECT_EQ(Mismatch(HUDNumbers_HqUpgradeHint(), upgradeLevels), "");
    EXPECT_EQ(Mismatch(HUDNumbers_HqTopLevelTitle(), {(float)HQ_MAX_LEVEL}), "");
    EXPECT_EQ(Mismatch(HUDNumbers_HqTopLevelToast(), {(float)HQ_MAX_LEVEL}), "");
    // Out-of-range types fall back to the first row rather than read past the tables.
    EXPECT_EQ(HUDNumbers_Building(-1), HUDNumbers_Building(0));
    EXPECT_EQ(HUDNumbers_Unit(UNIT_TYPE_COUNT), HUDNumbers_Unit(0));
}

// The check itself tells a stale figure: the texts the HUD carried before
// it read the tables fail it, the words around the figures survive.
TEST(HudNumbers, StaleTextsFailTheCheck) {
    struct Stale {
        const char *text;
        int type, field;
    };
    const Stale stale[] = {
        {"最高核心  +4 H/s  供能+15 E/s", BUILDING_SUPERCOMPUTE_HQ, CARD},
        {"产出: +4 C/s, +4 H/s | 供能: +15 E/s", BUILDING_SUPERCOMPUTE_HQ, METRICS},
        {"拦截火力 45 DPS", BUILDING_LASER_TURRET, SUMMARY},
        {"⚙130 C  拦截火力 45DPS ⚡15 E/s", BUILDING_LASER_TURRET, CARD},
        {"⚙400 C  +15 H/s  储量+350 H", BUILDING_QUANTUM_RELAY, CARD},  // the compute price was missing
        {"光子超导电站 (⚙ 150 C)", BUILDING_FUSION_PLANT, PLACEMENT},
    };
    for (const Stale &s : stale) {
        SCOPED_TRACE(s.text);
        EXPECT_NE(Mismatch(s.text, ExpectedBuilding(s.type, s.field)), "");
    }
    const BuildingUiDef *turret = HUDNumbers_Building(BUILDING_LASER_TURRET);
    EXPECT_NE(strstr(turret->summary, "拦截火力 "), nullptr);
    EXPECT_NE(strstr(turret->summary, " DPS"), nullptr);
}

// ---------------------------------------------------------------- popovers

// The resource popovers of a small world, drawn headless: each total is the
// economy record's, each source line its count times the economy's yield,
// and the source lines add up to the total.
class PopoverNumbers : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        InitWindow(800, 600, "popover numbers");
        FontRenderer_Init();
    }
    static void TearDownTestSuite() {
        FontRenderer_Close();
        CloseWindow();
    }
    static std::vector<std::string> s_lines;
    static void Collect(const char *text) { s_lines.push_back(text); }

    void SetUp() override {
        Economy_SetDifficulty(0);
        EntityManager_Init();
        Territory_Init();
        RelayNode *nodes = Territory_GetNodes(&nodeCount);
        for (int i = 0; i < nodeCount; i++) nodes[i].owner = i < 2 ? FACTION_BLUE : 0;  // two held
        int tile = 2;
        for (int type : {BUILDING_SUPERCOMPUTE_HQ, BUILDING_WAFER_FOUNDRY, BUILDING_WAFER_FOUNDRY,
                         BUILDING_FUSION_PLANT, BUILDING_QUANTUM_RELAY, BUILDING_BATTERY_NEXUS}) {
            ASSERT_NE(EntityManager_SpawnBuilding(type, FACTION_BLUE, tile, 2, true), nullptr);
            tile += 4;
        }
        EntityManager_SpawnBuilding(BUILDING_WAFER_FOUNDRY, FACTION_BLUE, tile, 2, false);  // a site earns nothing
        ASSERT_NE(EntityManager_SpawnUnit(UNIT_WORM_PROBE, FACTION_BLUE, 500.0f, 500.0f), nullptr);
    }
    void TearDown() override {
        Economy_SetHardcoreFaction(FACTION_BLUE, false);
        Economy_SetDifficulty(0);
    }

    // Draws popover `kind` over the economy of the world and returns its lines.
    std::vector<std::string> Popover(int kind, Economy *econ) {
        int nb = 0, nu = 0;
        Building *b = EntityManager_GetAllBuildings(&nb);
        Unit *u = EntityManager_GetAllUnits(&nu);
        Economy_Init(econ, FACTION_BLUE);
        Economy_Update(econ, 0.1f, b, nb, u, nu, FACTION_BLUE);
        s_lines.clear();
        HUDText_SetObserver(Collect);
        BeginDrawing();
        HUDWidget_DrawResourcePopover(kind, {10, 48, 370, 280}, econ, b, nb, u, nu, Territory_GetNodes(nullptr), nodeCount,
                            1.0f, FACTION_BLUE);
        EndDrawing();
        HUDText_SetObserver(nullptr);
        return s_lines;
    }

    int nodeCount = 0;
};
std::vector<std::string> PopoverNumbers::s_lines;

const std::string *Line(const std::vector<std::string> &lines, const char *start) {
    for (const std::string &l : lines)
        if (l.rfind(start, 0) == 0) return &l;
    return nullptr;
}

float Last(const std::string &line) {
    const Figures f = FiguresOf(line.c_str());
    return f.empty() ? NAN : f.back();
}

TEST_F(PopoverNumbers, SourcesAddUpToTheRecordsRates) {
    struct Case {
        int kind;
        const char *total;  // the line with the record's rate
        float Economy::*rate;
        const char *sources[3];   // source lines, in drawing order
        Figures perSource;        // the yield of one of each
        Figures counts;           // how many of each the world holds
    };
    const EconomyYield hq = Economy_BuildingYield(BUILDING_SUPERCOMPUTE_HQ), node = Economy_NodeYield();
    const Case cases[] = {
        {3, "光刻产出速率", &Economy::chipRate, {"• 核心超算硬件注模", "• 高精晶圆制造厂 (2座)", "• 战略路由节点分流 (2处)"},
         {hq.chipRate, Economy_BuildingYield(BUILDING_WAFER_FOUNDRY).chipRate, node.chipRate}, {1, 2, 2}},
        {2, "电网总发电功率", &Economy::powerProduction, {"• 核心超算核反应堆", "• 光子聚变电站 (1座)", "• 战略路由节点分流 (2处)"},
         {hq.powerRate, Economy_BuildingYield(BUILDING_FUSION_PLANT).powerRate, node.powerRate}, {1, 1, 2}},
        {1, "总产出速率", &Economy::computeRate, {"• AI核心超算中心产出", "• 量子路由网关 (1座)", "• 战略路由节点分流 (2处)"},
         {hq.computeRate, Economy_BuildingYield(BUILDING_QUANTUM_RELAY).computeRate, node.computeRate}, {1, 1, 2}},
    };
    for (bool hardcore : {false, true}) {
        Economy_SetHardcoreFaction(FACTION_BLUE, hardcore);
        const float k = hardcore ? 1.5f : 1.0f;
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "kind " << c.kind << (hardcore ? " hardcore" : ""));
            Economy econ;
            const std::vector<std::string> lines = Popover(c.kind, &econ);
            const std::string *total = Line(lines, c.total);
            ASSERT_NE(total, nullptr);
            EXPECT_NEAR(Last(*total), econ.*c.rate, 0.51f) << *total;
            float sum = 0;
            for (int i = 0; i < 3; i++) {
                const std::string *l = Line(lines, c.sources[i]);
                ASSERT_NE(l, nullptr) << c.sources[i];
                EXPECT_NEAR(Last(*l), k * c.perSource[i] * c.counts[i], 0.051f) << *l;
                sum += Last(*l);
            }
            EXPECT_NEAR(sum, econ.*c.rate, 0.15f) << "the source lines add up to the total";
            EXPECT_GT(econ.*c.rate, 0.0f);
        }
    }
}

TEST_F(PopoverNumbers, PowerLoadLinesAreTheGridsDemand) {
    Economy econ;
    const std::vector<std::string> lines = Popover(2, &econ);
    const std::string *demand = Line(lines, "全网运行总负荷");
    const std::string *buildings = Line(lines, "• 战略设施与防御要塞");
    const std::string *units = Line(lines, "• 巡航战备载荷维护");
    const std::string *store = Line(lines, "电池储能容量");
    ASSERT_TRUE(demand && buildings && units && store);
    EXPECT_NEAR(Last(*demand), econ.powerDemand, 0.51f);
    EXPECT_NEAR(Last(*buildings) + Last(*units), econ.powerDemand, 0.51f);
    EXPECT_NEAR(Last(*units), G_UNIT_CFG[UNIT_WORM_PROBE].powerUpkeep, 0.51f);
    EXPECT_NEAR(Last(*store), econ.powerCap, 0.51f);
    EXPECT_NEAR(econ.powerCap, Economy_BaseCaps().powerCap + Economy_BuildingYield(BUILDING_BATTERY_NEXUS).powerCap, 0.01f);
}

}  // namespace
