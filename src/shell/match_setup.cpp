// Match set-up and the combat callbacks.
//
// The reset order matters: the economy reads the difficulty when it starts
// a record, the AI's first timers follow its difficulty until the first
// update, and the pathfinder must be empty before the bases register their
// footprints. Starting units are spawned in a fixed order so that their ids
// are the same in every match (1-3 the player's, 4.. the computer's).
#include "shell/match_setup.h"
#include "core/theme.h"

#include <cstdio>

#include "ai/ai_director.h"
#include "audio/audio_system.h"
#include "core/sim_state.h"
#include "render/fx_manager.h"
#include "core/config.h"
#include "core/data_model.h"
#include "lan/lan_protocol.h"
#include "platform/platform_sys.h"
#include "shell/match_state.h"
#include "shell/match_engine.h"
#include "sim/combat.h"
#include "sim/entity_manager.h"
#include "sim/entity_update.h"
#include "sim/hq_upgrade.h"
#include "sim/pathfinder.h"
#include "sim/strike.h"
#include "sim/terrain_grid.h"
#include "sim/territory.h"
#include "ui/hud_view.h"
#include "ui/main_menu.h"

static const int SINGLE_PLAYER_MAP_TILES = 48;
static const Vector2 START_CAMERA_TARGET = {576.0f, 576.0f};
static const Color IMPACT_SPARK_COLOUR = {255, 215, 60, 255};
static const int IMPACT_SPARK_COUNT = 6;

static const char *const TOAST_TUTORIAL = "新手指挥官训诫已启动：请按顶栏引导进行战术操作";
static const char *const TOAST_CAMPAIGN = "战役已就绪：夺取量子中继网关，摧毁敌方AI核心超算中心！";


struct StartBuilding {
    int type;
    int tileX, tileY;
};
struct StartUnit {
    int type;
    float x, y;
};

static const StartBuilding S_PLAYER_BUILDINGS[] = {{BUILDING_SUPERCOMPUTE_HQ, 8, 8}};
static const StartUnit S_PLAYER_UNITS[] = {
    {UNIT_COMPILER, 480.0f, 576.0f}, {UNIT_PING_SCOUT, 432.0f, 672.0f}, {UNIT_WORM_PROBE, 528.0f, 672.0f}};

static const StartBuilding S_HARDCORE_BUILDINGS[] = {
    {BUILDING_SUPERCOMPUTE_HQ, 36, 36}, {BUILDING_FUSION_PLANT, 32, 36}, {BUILDING_ROBOTICS_FACTORY, 36, 32}};
static const StartUnit S_HARDCORE_UNITS[] = {
    {UNIT_COMPILER, 1632.0f, 1680.0f},     {UNIT_WORM_PROBE, 1584.0f, 1488.0f},
    {UNIT_WORM_PROBE, 1488.0f, 1584.0f},   {UNIT_WORM_PROBE, 1632.0f, 1632.0f},
    {UNIT_BOTNET_SWARM, 1440.0f, 1440.0f}, {UNIT_BOTNET_SWARM, 1536.0f, 1440.0f}};

static const StartBuilding S_STANDARD_BUILDINGS[] = {{BUILDING_SUPERCOMPUTE_HQ, 36, 36}};
static const StartUnit S_STANDARD_UNITS[] = {
    {UNIT_COMPILER, 1632.0f, 1680.0f}, {UNIT_PING_SCOUT, 1584.0f, 1584.0f}, {UNIT_WORM_PROBE, 1680.0f, 1584.0f}};

// The economies of the two factions other than the local player's and its
// opponent's; every faction has a record of its own.
static Economy s_otherEcon[2];

// The part of the world held here, for the replay's keyframes.
[[maybe_unused]] static const bool s_stateRegistered =
    SimState_Register(s_otherEcon, sizeof s_otherEcon) &&
    SimState_Register(&g_playerEcon, sizeof g_playerEcon) &&
    SimState_Register(&g_enemyEcon, sizeof g_enemyEcon);

// Binds every faction's record: the local player's is g_playerEcon, the
// opposing faction's (2 when the local faction is 1, else 1) g_enemyEcon,
// the remaining two take the spares in faction order. Each starts afresh.
static void BindEconomies(int localFaction) {
    const int enemy = localFaction == FACTION_BLUE ? FACTION_RED : FACTION_BLUE;
    int spare = 0;
    for (int f = FACTION_BLUE; f <= FACTION_YELLOW; f++) {
        Economy *record = f == localFaction ? &g_playerEcon : f == enemy ? &g_enemyEcon : &s_otherEcon[spare++];
        Economy_BindFactionRecord(f, record);
        Economy_Init(record, f);
    }
}

template <int NB, int NU>
static void SpawnBase(int faction, const StartBuilding (&buildings)[NB], const StartUnit (&units)[NU]) {
    for (const StartBuilding &b : buildings) EntityManager_SpawnBuilding(b.type, faction, b.tileX, b.tileY, true);
    for (const StartUnit &u : units) EntityManager_SpawnUnit(u.type, faction, u.x, u.y);
}

// The part every set-up shares: every simulation module emptied, the
// callbacks wired, the match flags cleared.
static void CommonReset(int mapSizeTiles) {
    Config_SetMapSizeTiles(mapSizeTiles);
    Pathfinder_Clear();
    EntityManager_Init();
    Combat_Init();
    Combat_SetFXCallbacks(MatchSetup_OnCombatMuzzleFlash, MatchSetup_OnCombatImpact, MatchSetup_OnCombatExplosion);
    Combat_SetUnitKilledCallback(MatchSetup_OnCombatUnitKilled);
    EntityManager_SetConstructionWorkCallback(MatchSetup_OnConstructionWork);
    HqUpgrade_SetCompletedCallback(MatchSetup_OnHqUpgraded);
    Strike_SetFiredCallback(MatchSetup_OnStrikeFired);
    Territory_Init();
    Strike_Reset();
    AI_Init();
    FXManager_Init();
    g_match.over = false;
    g_match.playerWon = false;
    g_match.overTimer = 0.0f;
    g_isBoxSelecting = false;
    g_moveMarkerTimer = 0.0f;
}

// Every active building's footprint, as an obstacle.
static void RegisterAllFootprints(void) {
    int count = 0;
    Building *buildings = EntityManager_GetAllBuildings(&count);
    for (int i = 0; i < count; i++)
        if (buildings[i].active) Pathfinder_RegisterBuilding(&buildings[i], true);
}

void MatchSetup_Reset(bool tutorial) {
    // The random state before anything of the set-up draws from it: with the
    // set-up, the seed of the match's record.
    const uint32_t seed = GameRand_GetState();
    g_match.multiplayer = false;
    g_match.localFaction = FACTION_BLUE;
    TerrainGrid_SetFogFaction(FACTION_BLUE);
    CommonReset(SINGLE_PLAYER_MAP_TILES);

    const int difficulty = tutorial ? 0 : g_menu.difficulty;
    Economy_SetDifficulty(difficulty);
    AI_SetDifficulty(difficulty);
    Economy_SetFactionsInPlay((1u << FACTION_BLUE) | (1u << FACTION_RED));
    BindEconomies(FACTION_BLUE);
    // The tutorial opens with full stores (400 C, 250 H, 300 E). Stocks
    // above the caps would not last: the first economy update recomputes
    // the caps from the buildings and clamps the stocks to them. Full
    // stores pay for every building step in turn: the fusion plant and the
    // foundry at once, the factory from what the foundry then yields.
    if (tutorial) {
        g_playerEcon.chips = g_playerEcon.chipCap;
        g_playerEcon.compute = g_playerEcon.computeCap;
        g_playerEcon.power = g_playerEcon.powerCap;
    }
    HUDView_Init(&g_hud);

    SpawnBase(FACTION_BLUE, S_PLAYER_BUILDINGS, S_PLAYER_UNITS);
    if (!tutorial && difficulty == 1) {
        SpawnBase(FACTION_RED, S_HARDCORE_BUILDINGS, S_HARDCORE_UNITS);
    } else {
        SpawnBase(FACTION_RED, S_STANDARD_BUILDINGS, S_STANDARD_UNITS);
        if (tutorial) g_hud.tutorial.droneId = -1;
    }
    RegisterAllFootprints();

    g_cam.offset = {GetScreenWidth() * 0.5f, GetScreenHeight() * 0.5f};
    g_cam.target = START_CAMERA_TARGET;
    g_cam.rotation = 0.0f;
    g_cam.zoom = 1.0f;

    AI_SetTutorialMode(tutorial);
    if (tutorial) {
        Tutorial_Reset(&g_hud.tutorial);
        Tutorial_SetActive(&g_hud.tutorial, true);
        HUDView_ShowToast(&g_hud, TOAST_TUTORIAL, THEME_CYAN);
    } else {
        Tutorial_SetActive(&g_hud.tutorial, false);
        HUDView_ShowToast(&g_hud, TOAST_CAMPAIGN, THEME_CYAN);
    }
    MatchSetup setup = {};
    setup.kind = tutorial ? MATCH_KIND_TUTORIAL : MATCH_KIND_SINGLE;
    setup.difficulty = difficulty;
    setup.seed = seed;
    MatchEngine_Begin(&setup);
}

// ---------------------------------------------------------------- LAN

static const char *const S_CORNER_NAMES[LAN_MAX_SEATS] = {"西北基地 [NW]", "东南基地 [SE]", "东北基地 [NE]",
                                                         "西南基地 [SW]"};
static const char *const S_FACTION_NAMES[FACTION_COUNT] = {"中立", "蓝方", "红方", "绿方", "黄方"};

// Seat i's HQ tile on an n-tile map: the four corners, inset by c.
static void SeatCorner(int seat, int n, int *x, int *y) {
    const int c = n == 32 ? 4 : n == 48 ? 7 : 9;
    const int e = n - c - 4;
    const int xs[LAN_MAX_SEATS] = {c, e, e, c};
    const int ys[LAN_MAX_SEATS] = {c, e, c, e};
    *x = xs[seat];
    *y = ys[seat];
}

void MatchSetup_ResetMultiplayer(const LanRoomState *room, int localSeat) {
    if (room == nullptr) return;
    // Every machine of the match draws the same sequence, from the room's
    // start tick on.
    GameRand_Seed(room->startTick);
    g_match.multiplayer = true;
    const int n = Config_MapTilesOfIndex(room->mapSize);
    CommonReset(n);
    HUDView_Init(&g_hud);
    Tutorial_SetActive(&g_hud.tutorial, false);
    AI_SetTutorialMode(false);

    const int s = localSeat >= 0 && localSeat < LAN_MAX_SEATS ? localSeat : 0;
    g_match.localFaction = LanRoom_SeatFaction(room, s);
    // The HUD's own units (facts, decks, control groups) are the seat's.
    HUDView_SetLocalFaction(&g_hud, g_match.localFaction);
    TerrainGrid_SetFogFaction(g_match.localFaction);

    // Every machine builds the same economies from the room alone: no
    // difficulty left over from an earlier single-player match may reach
    // them. A hardcore computer seat gets the hardcore economy for its
    // faction, as the single-player opponent does; the directors of the
    // computer seats start below, once their HQs stand.
    Economy_SetDifficulty(0);
    AI_ClearFactions();
    uint32_t inPlay = 0;
    for (int i = 0; i < LAN_MAX_SEATS; i++) {
        const LanSlot &seat = room->slots[i];
        if (seat.kind != LAN_SLOT_HUMAN && seat.kind != LAN_SLOT_AI) continue;
        const int f = LanRoom_SeatFaction(room, i);
        inPlay |= 1u << f;
        if (seat.kind == LAN_SLOT_AI && seat.aiDifficulty == 1) Economy_SetHardcoreFaction(f, true);
    }
    Economy_SetFactionsInPlay(inPlay);
    BindEconomies(g_match.localFaction);

    // The map's nodes, one in front of each corner; a seat in play starts
    // holding its own.
    int cornerFaction[TERRITORY_NODE_COUNT] = {};
    for (int i = 0; i < LAN_MAX_SEATS && i < TERRITORY_NODE_COUNT; i++) {
        const LanSlot &seat = room->slots[i];
        if (seat.kind == LAN_SLOT_HUMAN || seat.kind == LAN_SLOT_AI) cornerFaction[i] = LanRoom_SeatFaction(room, i);
    }
    Territory_InitCorners(n, cornerFaction);

    for (int i = 0; i < LAN_MAX_SEATS; i++) {
        const LanSlot &seat = room->slots[i];
        if (seat.kind != LAN_SLOT_HUMAN && seat.kind != LAN_SLOT_AI) continue;
        const int f = LanRoom_SeatFaction(room, i);
        int x = 0, y = 0;
        SeatCorner(i, n, &x, &y);
        EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, f, x, y, true);
        const float t = ((float)x + 1.5f) * TILE_SIZE;
        const float u = ((float)y + 3.5f) * TILE_SIZE;
        EntityManager_SpawnUnit(UNIT_COMPILER, f, t - 24.0f, u);
        EntityManager_SpawnUnit(UNIT_PING_SCOUT, f, t, u + 28.0f);
        EntityManager_SpawnUnit(UNIT_WORM_PROBE, f, t + 24.0f, u);
        // A computer seat's director plays its faction from this corner.
        if (seat.kind == LAN_SLOT_AI) AI_InitFaction(f, seat.aiDifficulty);
    }
    RegisterAllFootprints();

    int lx = 0, ly = 0;
    SeatCorner(s, n, &lx, &ly);
    g_cam.offset = {GetScreenWidth() * 0.5f, GetScreenHeight() * 0.5f};
    g_cam.target = {((float)lx + 1.5f) * TILE_SIZE, ((float)ly + 1.5f) * TILE_SIZE};
    g_cam.rotation = 0.0f;
    g_cam.zoom = 1.0f;

    int unitCount = 0, buildingCount = 0;
    const Unit *units = EntityManager_GetAllUnits(&unitCount);
    const Building *buildings = EntityManager_GetAllBuildings(&buildingCount);
    TerrainGrid_UpdateFog(units, unitCount, buildings, buildingCount);

    char toast[HUD_TOAST_SIZE];
    snprintf(toast, sizeof toast, "局域网战役启动！席位 #%d · 出生点: %s · 阵营: %s", s + 1, S_CORNER_NAMES[s],
             S_FACTION_NAMES[g_match.localFaction % FACTION_COUNT]);
    HUDView_ShowToast(&g_hud, toast, THEME_CYAN);
    MatchSetup setup = {};
    setup.kind = MATCH_KIND_LAN;
    setup.seed = room->startTick;
    setup.localSeat = s;
    setup.room = *room;
    MatchEngine_Begin(&setup);
}

void MatchSetup_Rebuild(const MatchSetup *setup) {
    if (setup == nullptr) return;
    if (setup->kind == MATCH_KIND_LAN) {
        MatchSetup_ResetMultiplayer(&setup->room, setup->localSeat);
    } else {
        GameRand_Seed(setup->seed);
        const int difficulty = g_menu.difficulty;
        g_menu.difficulty = setup->difficulty;
        MatchSetup_Reset(setup->kind == MATCH_KIND_TUTORIAL);
        g_menu.difficulty = difficulty;
    }
}

int64_t MatchSetup_Replay(const MatchRecord *record, uint32_t untilTick) {
    if (record == nullptr || record->full || record == MatchEngine_GetRecord()) return 0;
    MatchSetup_Rebuild(&record->setup);
    return MatchEngine_ReplayTicks(record, untilTick);
}

void MatchSetup_OnCombatMuzzleFlash(Vector2 position, float angle, int projectileKind) {
    FXManager_SpawnMuzzleFlash(position.x, position.y, angle, projectileKind);
    int sound = SFX_SHOT;
    switch (projectileKind) {
        case 0: sound = SFX_LASER; break;
        case 1:
        case 4: sound = SFX_HEAVY_SHOT; break;
        case 3:
        case 5: sound = SFX_PULSE; break;
        default: break;
    }
    AudioSystem_PlaySFX(sound);
}

void MatchSetup_OnCombatImpact(Vector2 position, int projectileKind, float damage, float splashRadius) {
    (void)projectileKind;
    (void)damage;
    if (splashRadius > 0.0f) {
        FXManager_SpawnExplosion(position.x, position.y, splashRadius, THEME_CYAN);
        AudioSystem_PlaySFX(SFX_EXPLOSION);
    } else {
        FXManager_SpawnSparks(position.x, position.y, IMPACT_SPARK_COUNT, IMPACT_SPARK_COLOUR);
    }
}

void MatchSetup_OnCombatExplosion(Vector2 position, float radius, Color colour, float duration) {
    (void)duration;
    FXManager_SpawnExplosion(position.x, position.y, radius, colour);
    AudioSystem_PlaySFX(SFX_EXPLOSION);
}

void MatchSetup_OnCombatUnitKilled(int victimId, int victimFaction, int killerFaction) {
    if (victimFaction == FACTION_RED && killerFaction == FACTION_BLUE)
        Tutorial_NotifyEnemyKilled(&g_hud.tutorial, victimId);
}

void MatchSetup_OnConstructionWork(Vector2 point) {
    if (PresentRand() % 3 == 0) FXManager_SpawnConstructionSparks(point.x, point.y);
}

void MatchSetup_OnStrikeFired(int faction, Vector2 aim) {
    (void)faction;
    (void)aim;
    AudioSystem_PlaySFX(SFX_EXPLOSION);
}

void MatchSetup_OnHqUpgraded(int buildingId, int faction, int newLevel) {
    (void)buildingId;
    if (HUDView_NotifyHqUpgraded(&g_hud, faction, newLevel)) AudioSystem_PlaySFX(SFX_PLACE);
}
