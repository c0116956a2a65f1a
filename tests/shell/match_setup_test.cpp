// Match set-up: the starting bases and ids of the three single-player
// set-ups, economies, difficulty and greeting, what a set-up resets, and the
// combat callbacks (sounds by kind, the tutorial's kill hook) as wired by the
// set-up itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

#include "ai/ai_director.h"
#include "audio/audio_system.h"
#include "render/fx_manager.h"
#include "core/config.h"
#include "lan/lan_protocol.h"
#include "shell/game.h"
#include "shell/match_setup.h"
#include "shell/world_hash.h"
#include "platform/platform_sys.h"
#include "sim/combat.h"
#include "sim/economy.h"
#include "sim/entity_manager.h"
#include "sim/pathfinder.h"
#include "sim/terrain_grid.h"
#include "ui/hud_view.h"
#include "ui/main_menu.h"

namespace {

struct ExpectedUnit {
    int id, type, faction;
    float x, y;
};
struct ExpectedBuilding {
    int id, type, faction, tileX, tileY;
};

const char *const TOAST_TUTORIAL = "新手指挥官训诫已启动：请按顶栏引导进行战术操作";
const char *const TOAST_CAMPAIGN = "战役已就绪：夺取量子中继网关，摧毁敌方AI核心超算中心！";

const std::vector<ExpectedUnit> PLAYER_UNITS = {
    {1, UNIT_COMPILER, 1, 480, 576}, {2, UNIT_PING_SCOUT, 1, 432, 672}, {3, UNIT_WORM_PROBE, 1, 528, 672}};
const std::vector<ExpectedUnit> STANDARD_AI_UNITS = {
    {4, UNIT_COMPILER, 2, 1632, 1680}, {5, UNIT_PING_SCOUT, 2, 1584, 1584}, {6, UNIT_WORM_PROBE, 2, 1680, 1584}};
const std::vector<ExpectedUnit> HARDCORE_AI_UNITS = {
    {4, UNIT_COMPILER, 2, 1632, 1680},     {5, UNIT_WORM_PROBE, 2, 1584, 1488},
    {6, UNIT_WORM_PROBE, 2, 1488, 1584},   {7, UNIT_WORM_PROBE, 2, 1632, 1632},
    {8, UNIT_BOTNET_SWARM, 2, 1440, 1440}, {9, UNIT_BOTNET_SWARM, 2, 1536, 1440}};
const std::vector<ExpectedBuilding> STANDARD_BUILDINGS = {{1, BUILDING_SUPERCOMPUTE_HQ, 1, 8, 8},
                                                          {2, BUILDING_SUPERCOMPUTE_HQ, 2, 36, 36}};
const std::vector<ExpectedBuilding> HARDCORE_BUILDINGS = {{1, BUILDING_SUPERCOMPUTE_HQ, 1, 8, 8},
                                                          {2, BUILDING_SUPERCOMPUTE_HQ, 2, 36, 36},
                                                          {3, BUILDING_FUSION_PLANT, 2, 32, 36},
                                                          {4, BUILDING_ROBOTICS_FACTORY, 2, 36, 32}};

int ActiveUnits() {
    int n = 0, count = 0;
    const Unit *u = EntityManager_GetAllUnits(&n);
    for (int i = 0; i < n; i++) count += u[i].active ? 1 : 0;
    return count;
}

int ActiveBuildings() {
    int n = 0, count = 0;
    const Building *b = EntityManager_GetAllBuildings(&n);
    for (int i = 0; i < n; i++) count += b[i].active ? 1 : 0;
    return count;
}

bool SameStocks(const Economy &a, const Economy &b) {
    return a.chips == b.chips && a.compute == b.compute && a.power == b.power && a.powerCap == b.powerCap &&
           a.chipCap == b.chipCap && a.computeCap == b.computeCap;
}

// Leaves the previous match in a state a set-up must clear.
void DirtyEverything() {
    g_match.over = true;
    g_match.playerWon = true;
    g_match.overTimer = 4.0f;
    g_isBoxSelecting = true;
    g_moveMarkerTimer = 0.5f;
    g_match.multiplayer = true;
    g_match.localFaction = 3;
    TerrainGrid_SetFogFaction(3);
    Config_SetMapSizeTiles(64);
    g_cam.target = {10.0f, 10.0f};
    g_cam.zoom = 2.0f;
    g_cam.rotation = 30.0f;
    for (int i = 0; i < 20; i++) EntityManager_SpawnUnit(UNIT_WORM_PROBE, 3, 100.0f + i, 100.0f);
    EntityManager_SpawnBuilding(BUILDING_LASER_TURRET, 3, 20, 20, true);
    g_hud.tutorial.step = 5;
    g_playerEcon.chips = 1.0f;
}

}  // namespace

TEST(MatchSetup, EachSetUpBuildsItsBasesWithFixedIds) {
    struct Case {
        const char *name;
        bool tutorial;
        int menuDifficulty;
        const std::vector<ExpectedUnit> *aiUnits;
        const std::vector<ExpectedBuilding> *buildings;
        int difficulty;  // what economy and AI run at
        const char *toast;
    };
    const Case cases[] = {
        {"standard", false, 0, &STANDARD_AI_UNITS, &STANDARD_BUILDINGS, 0, TOAST_CAMPAIGN},
        {"hardcore", false, 1, &HARDCORE_AI_UNITS, &HARDCORE_BUILDINGS, 1, TOAST_CAMPAIGN},
        {"tutorial", true, 0, &STANDARD_AI_UNITS, &STANDARD_BUILDINGS, 0, TOAST_TUTORIAL},
        // The tutorial is always played at standard, whatever the menu says.
        {"tutorial from a hardcore menu", true, 1, &STANDARD_AI_UNITS, &STANDARD_BUILDINGS, 0, TOAST_TUTORIAL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DirtyEverything();
        g_menu.difficulty = c.menuDifficulty;
        MatchSetup_Reset(c.tutorial);

        std::vector<ExpectedUnit> units = PLAYER_UNITS;
        units.insert(units.end(), c.aiUnits->begin(), c.aiUnits->end());
        EXPECT_EQ(ActiveUnits(), (int)units.size());
        for (const ExpectedUnit &e : units) {
            const Unit *u = EntityManager_GetUnit(e.id);
            ASSERT_NE(u, nullptr) << "unit " << e.id;
            EXPECT_EQ(u->type, e.type) << "unit " << e.id;
            EXPECT_EQ(u->faction, e.faction) << "unit " << e.id;
            EXPECT_EQ(u->pos.x, e.x) << "unit " << e.id;
            EXPECT_EQ(u->pos.y, e.y) << "unit " << e.id;
        }
        EXPECT_EQ(ActiveBuildings(), (int)c.buildings->size());
        for (const ExpectedBuilding &e : *c.buildings) {
            const Building *b = EntityManager_GetBuilding(e.id);
            ASSERT_NE(b, nullptr) << "building " << e.id;
            EXPECT_EQ(b->type, e.type);
            EXPECT_EQ(b->faction, e.faction);
            EXPECT_EQ(b->tileX, e.tileX);
            EXPECT_EQ(b->tileY, e.tileY);
            EXPECT_FALSE(b->underConstruction);
            EXPECT_EQ(b->hp, b->maxHp);
            // Footprints block the pathfinder, the free tile below does not.
            EXPECT_TRUE(Pathfinder_IsObstacle(e.tileX, e.tileY));
            EXPECT_TRUE(Pathfinder_IsObstacle(e.tileX + b->widthTiles - 1, e.tileY + b->heightTiles - 1));
            EXPECT_FALSE(Pathfinder_IsObstacle(e.tileX, e.tileY + b->heightTiles));
        }

        // Economies at the difficulty, the tutorial's fixed opening stocks.
        EXPECT_EQ(Economy_GetDifficulty(), c.difficulty);
        EXPECT_EQ(AI_GetDifficulty(), c.difficulty);
        Economy player = {}, enemy = {};
        Economy_Init(&player, 1);
        Economy_Init(&enemy, 2);
        if (c.tutorial) {
            // Full stores at the opening caps.
            player.chips = 400;
            player.compute = 250;
            player.power = 300;
        }
        EXPECT_TRUE(SameStocks(g_playerEcon, player));
        EXPECT_TRUE(SameStocks(g_enemyEcon, enemy));
        if (c.difficulty == 1) {
            EXPECT_EQ(g_enemyEcon.chips, 600.0f);  // the hardcore opponent starts richer
        }

        // The computer: fresh, and switched off in the tutorial.
        EXPECT_EQ(AI_IsTutorialMode(), c.tutorial);
        EXPECT_EQ(AI_GetWaveCount(), 0);
        EXPECT_EQ(AI_GetTimeUntilNextWave(), c.difficulty == 1 ? 18.0f : 28.0f);

        // Flags, map, camera, HUD and tutorial.
        EXPECT_FALSE(g_match.over);
        EXPECT_FALSE(g_match.playerWon);
        EXPECT_EQ(g_match.overTimer, 0.0f);
        EXPECT_FALSE(g_isBoxSelecting);
        EXPECT_EQ(g_moveMarkerTimer, 0.0f);
        EXPECT_FALSE(g_match.multiplayer);
        EXPECT_EQ(g_match.localFaction, 1);
        EXPECT_EQ(TerrainGrid_GetFogFaction(), 1);
        EXPECT_EQ(Config_GetMapSizeTiles(), 48);
        EXPECT_EQ(g_cam.target.x, 576.0f);
        EXPECT_EQ(g_cam.target.y, 576.0f);
        EXPECT_EQ(g_cam.zoom, 1.0f);
        EXPECT_EQ(g_cam.rotation, 0.0f);
        EXPECT_STREQ(g_hud.toastText, c.toast);
        EXPECT_EQ(g_hud.toastTime, 3.5f);
        EXPECT_EQ(g_hud.toastColor.r, 0);
        EXPECT_EQ(g_hud.toastColor.g, 220);
        EXPECT_EQ(g_hud.toastColor.b, 255);
        EXPECT_EQ(g_hud.tutorial.step, 0);
        EXPECT_EQ(g_hud.tutorial.active, c.tutorial);
        EXPECT_EQ(g_hud.tutorial.droneId, -1);
    }
}

TEST(MatchSetup, AStandardMatchAfterTheTutorialIsNormalAgain) {
    MatchSetup_Reset(true);
    g_hud.tutorial.step = 6;
    g_hud.tutorial.droneId = 9;
    AI_Update(30.0f, &g_enemyEcon, nullptr, 0);  // switched off: nothing happens
    EXPECT_EQ(AI_GetWaveCount(), 0);

    g_menu.difficulty = 0;
    MatchSetup_Reset(false);
    Economy player = {};
    Economy_Init(&player, 1);
    EXPECT_TRUE(SameStocks(g_playerEcon, player));
    EXPECT_EQ(g_playerEcon.chips, 350.0f);
    EXPECT_FALSE(g_hud.tutorial.active);
    EXPECT_EQ(g_hud.tutorial.step, 0);
    EXPECT_STREQ(g_hud.toastText, TOAST_CAMPAIGN);
    EXPECT_FALSE(AI_IsTutorialMode());
    AI_Update(30.0f, &g_enemyEcon, nullptr, 0);  // and the computer plays again
    EXPECT_EQ(AI_GetWaveCount(), 1);
}

// The tutorial's opening stocks are the ones the player sees: the first
// economy step recomputes the caps from the base and clamps to them, so
// stocks promised above the opening caps would vanish in the first frame.
TEST(MatchSetup, TheTutorialsOpeningStocksSurviveTheFirstEconomyStep) {
    MatchSetup_Reset(true);
    const Economy before = g_playerEcon;
    int unitCount = 0, buildingCount = 0;
    Unit *units = EntityManager_GetAllUnits(&unitCount);
    Building *buildings = EntityManager_GetAllBuildings(&buildingCount);
    Economy_Update(&g_playerEcon, 0.0f, buildings, buildingCount, units, unitCount, FACTION_BLUE);
    EXPECT_EQ(g_playerEcon.chips, before.chips);
    EXPECT_EQ(g_playerEcon.compute, before.compute);
    EXPECT_EQ(g_playerEcon.power, before.power);
    EXPECT_EQ(g_playerEcon.chipCap, before.chipCap);
    EXPECT_EQ(g_playerEcon.computeCap, before.computeCap);
    EXPECT_EQ(g_playerEcon.powerCap, before.powerCap);
    EXPECT_EQ(g_playerEcon.chips, 400.0f);
    EXPECT_EQ(g_playerEcon.compute, 250.0f);
}

// The kill callback the set-up installs: a kill by faction 1 of a faction-2
// unit reaches the tutorial; a kill by a building (faction 0) never does.
TEST(MatchSetup, KillCallbackAdvancesTheTutorialOnlyForThePlayersKills) {
    struct Case {
        const char *name;
        bool tutorial;
        int droneId;  // the tutorial's drone; the victim is always the worm id 6
        int victimFaction, killerFaction;
        bool advances;
    };
    const Case cases[] = {
        {"player kills the drone", true, 6, 2, 1, true},
        {"a building kills the drone", true, 6, 2, 0, false},
        {"player kills another enemy while the drone lives", true, 99, 2, 1, false},
        {"player kills any enemy while no drone exists", true, -1, 2, 1, true},
        {"the computer kills a player unit", true, 6, 1, 2, false},
        {"no tutorial running", false, 6, 2, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MatchSetup_Reset(c.tutorial);
        g_hud.tutorial.step = 2;
        g_hud.tutorial.droneId = c.droneId;
        MatchSetup_OnCombatUnitKilled(6, c.victimFaction, c.killerFaction);
        EXPECT_EQ(g_hud.tutorial.step, c.advances ? 3 : 2);
        EXPECT_EQ(g_hud.tutorial.justAdvanced, c.advances);
        if (c.advances) {
            EXPECT_STREQ(g_hud.tutorial.message,
                         "✓ 步骤 3 完成：已歼灭敌方靶机！请指挥受损蠕虫靠近开局编译器回血");
            // The player's worm (unit 3) waits damaged for the repair step.
            EXPECT_EQ(g_hud.tutorial.guidedUnitId, 3);
            EXPECT_EQ(EntityManager_GetUnit(3)->hp, 55.0f);
        }
    }
}

TEST(MatchSetup, TheSetUpWiresTheKillCallbackIntoCombat) {
    MatchSetup_Reset(true);
    g_hud.tutorial.step = 2;
    g_hud.tutorial.droneId = 6;
    Unit *drone = EntityManager_GetUnit(6);
    Unit *worm = EntityManager_GetUnit(3);
    ASSERT_NE(drone, nullptr);
    ASSERT_NE(worm, nullptr);
    Combat_ApplyDamageToUnit(drone, 10000.0f, worm);
    EXPECT_EQ(EntityManager_GetUnit(6), nullptr);
    EXPECT_EQ(g_hud.tutorial.step, 3);
}

// The effects the impact and explosion callbacks leave in the effects
// manager: a blast shows as a cyan fireball of the blast radius, a shot with
// no blast as six yellow sparks, a reported ring as a fireball in its own
// colour and radius.
TEST(MatchSetup, ImpactAndExplosionCallbacksSpawnTheirEffects) {
    FXManager_Close();
    FXManager_Init();  // empty pools
    auto Fireballs = [](Vector2 at, float radius, Color colour) {
        int n = 0, count = 0;
        const FxExplosion *e = FXManager_GetExplosions(&n);
        for (int i = 0; i < n; i++)
            count += e[i].active && e[i].pos.x == at.x && e[i].pos.y == at.y && e[i].maxRadius == radius &&
                     e[i].color.r == colour.r && e[i].color.g == colour.g && e[i].color.b == colour.b;
        return count;
    };
    auto Sparks = [](Vector2 at, Color colour) {
        int n = 0, count = 0;
        const FxParticle *p = FXManager_GetParticles(&n);
        for (int i = 0; i < n; i++)
            count += p[i].active && p[i].pos.x == at.x && p[i].pos.y == at.y && p[i].color.r == colour.r &&
                     p[i].color.g == colour.g && p[i].color.b == colour.b;
        return count;
    };
    const Color cyan = {0, 220, 255, 255}, yellow = {255, 215, 60, 255}, red = {255, 45, 65, 255};
    MatchSetup_OnCombatImpact({100, 100}, 4, 75.0f, 40.0f);
    EXPECT_EQ(Fireballs({100, 100}, 40.0f, cyan), 1);
    EXPECT_EQ(Sparks({100, 100}, yellow), 0);

    MatchSetup_OnCombatImpact({200, 200}, 0, 45.0f, 0.0f);
    EXPECT_EQ(Sparks({200, 200}, yellow), 6);
    int n = 0, fireballs = 0;
    const FxExplosion *e = FXManager_GetExplosions(&n);
    for (int i = 0; i < n; i++) fireballs += e[i].active && e[i].pos.x == 200.0f;
    EXPECT_EQ(fireballs, 0);

    MatchSetup_OnCombatExplosion({300, 300}, 54.0f, red, 0.55f);
    EXPECT_EQ(Fireballs({300, 300}, 54.0f, red), 1);
}

// The muzzle-flash callback leaves the flash at the barrel: a white core
// and a coloured flare moving along the turret angle (cyan for bolts and
// beam slugs, amber otherwise) and a grey wisp 6 units out.
TEST(MatchSetup, MuzzleFlashCallbackSpawnsTheFlashAtTheBarrel) {
    struct Case {
        int kind;
        Color flare;
    };
    const Case cases[] = {{0, {0, 220, 255, 255}}, {4, {0, 220, 255, 255}}, {1, {255, 220, 70, 240}},
                          {2, {255, 220, 70, 240}}, {7, {255, 220, 70, 240}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        FXManager_Close();
        FXManager_Init();  // empty pools
        const float angle = 1.0f;
        MatchSetup_OnCombatMuzzleFlash({120.0f, 80.0f}, angle, c.kind);
        const FxParticle *p = FXManager_GetParticles(nullptr);
        ASSERT_TRUE(p[0].active && p[1].active && p[2].active);
        EXPECT_FALSE(p[3].active);
        EXPECT_EQ(p[0].pos.x, 120.0f);
        EXPECT_EQ(p[0].pos.y, 80.0f);
        EXPECT_NEAR(p[0].vel.x, 20.0f * cosf(angle), 1e-4f);
        EXPECT_NEAR(p[1].vel.y, 45.0f * sinf(angle), 1e-4f);
        EXPECT_EQ(p[0].color.r + p[0].color.g + p[0].color.b, 3 * 255);
        EXPECT_TRUE(p[1].color.r == c.flare.r && p[1].color.g == c.flare.g && p[1].color.b == c.flare.b &&
                    p[1].color.a == c.flare.a);
        EXPECT_NEAR(p[2].pos.x, 120.0f + 6.0f * cosf(angle), 1e-4f);
        EXPECT_NEAR(p[2].pos.y, 80.0f + 6.0f * sinf(angle), 1e-4f);
        EXPECT_TRUE(p[2].color.r == 80 && p[2].color.g == 90 && p[2].color.b == 100 && p[2].color.a == 180);
    }
}

// ---------------------------------------------------------------- sounds
// Which effect a callback played shows in that effect's voice counter.

class MatchSetupSounds : public ::testing::Test {
protected:
    static void SetUpTestSuite() { AudioSystem_Init(); }
    static void TearDownTestSuite() { AudioSystem_Close(); }
    void SetUp() override {
        if (!AudioSystem_IsReady()) GTEST_SKIP() << "no audio device";
        AudioSystem_SetMuted(false);
        AudioSystem_SetSFXVolume(0.85f);
    }
    // The ids whose next voice moved on while `fn` ran.
    template <typename Fn>
    static std::vector<int> Played(Fn fn) {
        int before[SFX_COUNT];
        for (int i = 0; i < SFX_COUNT; i++) before[i] = AudioSystem_GetSFXVoiceIndex(i);
        fn();
        std::vector<int> ids;
        for (int i = 0; i < SFX_COUNT; i++)
            if (AudioSystem_GetSFXVoiceIndex(i) != before[i]) ids.push_back(i);
        return ids;
    }
};

TEST_F(MatchSetupSounds, MuzzleFlashSoundByProjectileKind) {
    const struct {
        int kind, sound;
    } cases[] = {{0, 1}, {1, 0}, {2, 2}, {3, 4}, {4, 0}, {5, 4}, {6, 2}, {-1, 2}};
    for (const auto &c : cases) {
        EXPECT_EQ(Played([&] { MatchSetup_OnCombatMuzzleFlash({100, 100}, 0.5f, c.kind); }), std::vector<int>{c.sound})
            << "kind " << c.kind;
    }
}

TEST_F(MatchSetupSounds, ImpactsAndExplosions) {
    EXPECT_EQ(Played([] { MatchSetup_OnCombatImpact({10, 10}, 4, 75.0f, 40.0f); }), std::vector<int>{3});
    EXPECT_EQ(Played([] { MatchSetup_OnCombatImpact({10, 10}, 0, 12.0f, 0.0f); }), std::vector<int>{});
    EXPECT_EQ(Played([] { MatchSetup_OnCombatExplosion({10, 10}, 60.0f, {255, 0, 0, 255}, 0.8f); }), std::vector<int>{3});
}

TEST_F(MatchSetupSounds, TheSetUpWiresTheEffectCallbacksIntoCombat) {
    MatchSetup_Reset(false);
    Unit *worm = EntityManager_GetUnit(3);  // fires kind 2
    ASSERT_NE(worm, nullptr);
    EXPECT_EQ(Played([&] { Combat_FireUnit(worm, -1, 900.0f, 900.0f); }), std::vector<int>{2});
}

// ---------------------------------------------------------------- the step
// The shell's simulation step runs the computer opponents the set-up
// started, on every machine alike: the single-player one, and in a LAN match
// one per computer seat (none without one), whichever machine hosts.

TEST(MatchSetup, TheSimulationStepRunsTheComputersTheSetUpStarted) {
    LanRoomState room;
    memset(&room, 0, sizeof room);
    room.mapSize = 1;
    room.slots[0].kind = LAN_SLOT_HUMAN;
    room.slots[0].faction = 1;
    room.slots[1].kind = LAN_SLOT_HUMAN;
    room.slots[1].faction = 2;
    for (int variant = 0; variant < 3; variant++) {
        const char *what[] = {"single player", "LAN, two humans", "LAN, a computer seat"};
        SCOPED_TRACE(what[variant]);
        g_menu.difficulty = 0;
        room.slots[1].kind = variant == 2 ? 3 : 2;
        if (variant == 0) MatchSetup_Reset(false);
        else MatchSetup_ResetMultiplayer(&room, 0);
        const int before = ActiveBuildings();
        for (int i = 0; i < 30 * 60; i++) Game_StepSimulation(1.0f / 60.0f);
        const bool computer = variant != 1;
        EXPECT_EQ(AI_IsFactionActive(2), computer);
        EXPECT_EQ(AI_GetFactionWaveCount(2), computer ? 1 : 0);
        // The macro step has put up its first building by now.
        EXPECT_EQ(ActiveBuildings() > before, computer);
    }
    g_match.multiplayer = false;
}

// ---------------------------------------------------------------- LAN set-up per faction

namespace {

LanRoomState RoomOf(int mapSetting, std::initializer_list<std::tuple<int, int, int>> seats) {
    LanRoomState room;
    memset(&room, 0, sizeof room);
    room.mapSize = (uint8_t)mapSetting;
    int i = 0;
    for (auto [kind, faction, difficulty] : seats) {
        room.slots[i].kind = (uint8_t)kind;
        room.slots[i].faction = (uint8_t)faction;
        room.slots[i].aiDifficulty = (uint8_t)difficulty;
        i++;
    }
    return room;
}

}  // namespace

// Every faction of a taken seat gets an economy of its own and every
// computer seat a director for its faction at its difficulty; the local
// record the HUD shows is the local seat's faction's. None of it depends on
// a difficulty left over from an earlier single-player match.
TEST(MatchSetup, ALanMatchRunsAnEconomyPerSeatAndADirectorPerComputerSeat) {
    // A hardcore single-player match first: its difficulty must not leak.
    g_menu.difficulty = 1;
    MatchSetup_Reset(false);
    ASSERT_TRUE(Economy_IsHardcoreFaction(2));
    g_menu.difficulty = 0;

    // Seat 0 human green, seat 1 computer red (standard), seat 2 computer
    // yellow (hardcore), seat 3 open; local seat 0.
    const LanRoomState room = RoomOf(0, {{LAN_SLOT_HUMAN, 3, 0}, {LAN_SLOT_AI, 2, 0}, {LAN_SLOT_AI, 4, 1}, {LAN_SLOT_OPEN, 1, 0}});
    MatchSetup_ResetMultiplayer(&room, 0);
    EXPECT_EQ(g_match.localFaction, 3);
    EXPECT_EQ(Economy_GetFactionsInPlay(), (1u << 2) | (1u << 3) | (1u << 4));
    EXPECT_EQ(Economy_ForFaction(3), &g_playerEcon) << "the HUD shows the local faction's record";
    EXPECT_NE(Economy_ForFaction(2), Economy_ForFaction(4));
    EXPECT_FALSE(Economy_IsHardcoreFaction(2)) << "the single-player difficulty stayed behind";
    EXPECT_TRUE(Economy_IsHardcoreFaction(4));
    EXPECT_EQ(Economy_ForFaction(2)->chips, 350.0f);
    EXPECT_EQ(Economy_ForFaction(4)->chips, 600.0f);
    EXPECT_EQ(g_playerEcon.chips, 350.0f);
    EXPECT_FALSE(AI_IsFactionActive(1));
    EXPECT_FALSE(AI_IsFactionActive(3)) << "a human seat has no director";
    EXPECT_TRUE(AI_IsFactionActive(2));
    EXPECT_TRUE(AI_IsFactionActive(4));
    EXPECT_EQ(AI_GetFactionDifficulty(2), 0);
    EXPECT_EQ(AI_GetFactionDifficulty(4), 1);

    // Each machine of the match, whichever seat is local, builds the same
    // world: the same hash from each seat's point of view.
    MatchSetup_ResetMultiplayer(&room, 0);
    const uint64_t fromSeat0 = Game_WorldHash();
    GameRand_Reset();  // the match's sequence starts alike on every machine
    MatchSetup_ResetMultiplayer(&room, 1);
    EXPECT_EQ(g_match.localFaction, 2);
    EXPECT_EQ(Economy_ForFaction(2), &g_playerEcon);
    EXPECT_EQ(Game_WorldHash(), fromSeat0);
    for (int i = 0; i < 60 * 30; i++) Game_StepSimulation(1.0f / 60.0f);
    const uint64_t later1 = Game_WorldHash();
    GameRand_Reset();
    MatchSetup_ResetMultiplayer(&room, 2);
    for (int i = 0; i < 60 * 30; i++) Game_StepSimulation(1.0f / 60.0f);
    EXPECT_NE(later1, fromSeat0);
    EXPECT_EQ(Game_WorldHash(), later1) << "thirty seconds on, seat 2's machine agrees with seat 1's";

    // A single-player match afterwards is the plain two-sided one again.
    MatchSetup_Reset(false);
    EXPECT_EQ(Economy_GetFactionsInPlay(), (1u << 1) | (1u << 2));
    EXPECT_EQ(Economy_ForFaction(1), &g_playerEcon);
    EXPECT_EQ(Economy_ForFaction(2), &g_enemyEcon);
    EXPECT_TRUE(AI_IsFactionActive(2));
    EXPECT_FALSE(AI_IsFactionActive(4));
    g_match.multiplayer = false;
}
