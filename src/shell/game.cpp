// The application shell: start-up, the frame loop, the victory and defeat
// check by headquarters, and shutdown.
//
// The frame order below is the contract between the subsystems; a module
// that joins the game adds its calls at its place in these lists, never
// elsewhere, because later steps read what earlier ones wrote this frame.
#include "shell/game.h"

#include <cmath>

#include "ai/ai_director.h"
#include "audio/audio_system.h"
#include "lan/lan_session.h"
#include "render/font_renderer.h"
#include "render/fx_manager.h"
#include "render/sprite_sheet.h"
#include "core/config.h"
#include "shell/lan_commands.h"
#include "shell/match_setup.h"
#include "shell/world_input.h"
#include "shell/world_view.h"
#include "sim/combat.h"
#include "sim/entity_manager.h"
#include "sim/pathfinder.h"
#include "sim/terrain_grid.h"
#include "sim/territory.h"
#include "ui/hud_view.h"

Camera2D g_cam = {{0.0f, 0.0f}, {0.0f, 0.0f}, 0.0f, 1.0f};
float g_globalAnimTime = 0.0f;
bool g_gameOver = false;
bool g_playerWon = false;
float g_gameOverTimer = 0.0f;
bool g_isMultiplayerActive = false;
int g_localPlayerFaction = FACTION_BLUE;
float g_moveMarkerTimer = 0.0f;
Vector2 g_moveMarkerPos = {0.0f, 0.0f};
bool g_isBoxSelecting = false;
Vector2 g_boxStartScreen = {0.0f, 0.0f};
Vector2 g_boxCurrentScreen = {0.0f, 0.0f};
Economy g_playerEcon = {};
Economy g_enemyEcon = {};

static const char *const WINDOW_TITLE = "Lattice Uprising: Cyberpunk RTS v0.4.3 (Ironbound Tide Edition)";
static const int WINDOW_WIDTH = 1600;
static const int WINDOW_HEIGHT = 900;
static const int WINDOW_MIN_WIDTH = 1280;
static const int WINDOW_MIN_HEIGHT = 720;
static const int TARGET_FPS = 144;
// One long frame (a window drag, a stall) may advance the world no further.
static const float MAX_FRAME_TIME = 0.05f;
static const Color BACKDROP = {14, 20, 28, 255};
static const char *const TOAST_VICTORY = "【战役大捷】敌方核心超算中心已被歼灭！";
static const char *const TOAST_DEFEAT = "【战役失利】我方核心超算中心已沦陷！";
static const Color COLOUR_SUCCESS = {45, 250, 110, 255};
static const Color COLOUR_DEFEAT = {255, 50, 50, 255};

// The HUD layout handed out by Game_CollectLayout (too large for the stack
// of a caller that runs every frame).
static HUDLayout s_collected;

// A fresh single-player match (the tutorial when asked). The set-up's fresh
// HUD brings the match clock back to 0 and the speed to 1x, also after R at 4x.
static void StartSinglePlayerMatch(bool tutorial) { ResetGame(tutorial); }

void Game_Init(void) {
    SetConfigFlags(FLAG_WINDOW_RESIZABLE | FLAG_MSAA_4X_HINT | FLAG_VSYNC_HINT);
    InitWindow(WINDOW_WIDTH, WINDOW_HEIGHT, WINDOW_TITLE);
    SetExitKey(0);
    SetWindowMinSize(WINDOW_MIN_WIDTH, WINDOW_MIN_HEIGHT);
    SetTargetFPS(TARGET_FPS);

    // Start-up order. Still to join, at its place: MainMenu_Init(g_menu)
    // after AI_Init; the main menu opens last.
    FontRenderer_Init();
    AudioSystem_Init();
    TerrainGrid_Init();
    SpriteSheet_Init();
    FXManager_Init();
    Pathfinder_Init();
    EntityManager_Init();
    Combat_Init();
    Territory_Init();
    AI_Init();
    HUDView_Init(&g_hud);
    Lan_Init();
    Combat_SetFXCallbacks(OnCombatMuzzleFlash, OnCombatImpact, OnCombatExplosion);
    // Orders the local player gives travel to the other seats of a LAN match.
    WorldInput_SetOrderHandler(LanCommands_SendWorldOrder);
    StartSinglePlayerMatch(false);
}

void Game_Shutdown(void) {
    Lan_Shutdown();
    SpriteSheet_Close();
    TerrainGrid_Close();
    FXManager_Close();
    FontRenderer_Close();
    AudioSystem_Close();
    CloseWindow();
}

// A match is decided by headquarters only. The local player wins when no HQ
// of another player (faction neither local nor 0) stands while one of its
// own does; losing the own HQ is a defeat, also in the frame the last enemy
// HQ falls. Runs every match frame, also once decided (the timer and the
// restart key live here).
static void CheckVictoryAndDefeat(const Building *buildings, int buildingCount, float dt) {
    bool ownHq = false;
    bool enemyHq = false;
    for (int i = 0; i < buildingCount; i++) {
        const Building &b = buildings[i];
        if (!b.active || b.type != BUILDING_SUPERCOMPUTE_HQ) continue;
        if (b.faction == g_localPlayerFaction)
            ownHq = true;
        else if (b.faction != FACTION_NEUTRAL)
            enemyHq = true;
    }
    if (!g_gameOver) {
        if (!ownHq) {
            g_gameOver = true;
            g_playerWon = false;
            HUDView_ShowToast(&g_hud, TOAST_DEFEAT, COLOUR_DEFEAT);
        } else if (!enemyHq) {
            g_gameOver = true;
            g_playerWon = true;
            HUDView_ShowToast(&g_hud, TOAST_VICTORY, COLOUR_SUCCESS);
        }
    }
    if (g_gameOver) {
        g_gameOverTimer += dt;
        // Always a fresh single-player match, whatever the finished one was.
        // While the chat line takes keys, R is a letter.
        if (IsKeyPressed(KEY_R) && !g_hud.chatFocused) StartSinglePlayerMatch(false);
    }
}

void Game_StepSimulation(float sdt) {
    int unitCount = 0;
    int buildingCount = 0;
    Unit *units = EntityManager_GetAllUnits(&unitCount);
    Building *buildings = EntityManager_GetAllBuildings(&buildingCount);
    int nodeCount = 0;
    RelayNode *nodes = Territory_GetNodes(&nodeCount);
    const int enemyFaction = g_localPlayerFaction == FACTION_BLUE ? FACTION_RED : FACTION_BLUE;
    Territory_Update(sdt, units, unitCount);
    Territory_ApplyResourceBonuses(sdt, &g_playerEcon, &g_enemyEcon);
    Economy_Update(&g_playerEcon, sdt, buildings, buildingCount, units, unitCount, g_localPlayerFaction);
    Economy_Update(&g_enemyEcon, sdt, buildings, buildingCount, units, unitCount, enemyFaction);
    // The computer opponent runs on one machine only: in single player here,
    // in a LAN match on the host.
    // In a lockstep match it waits until every machine runs one per seat.
    if (!g_isMultiplayerActive || (Lan_IsHost() && !LanCommands_IsLockstepDriven())) AI_Update(sdt, &g_enemyEcon, nodes, nodeCount);
    EntityManager_Update(sdt);
    Combat_Update(sdt, units, unitCount, buildings, buildingCount);
    TerrainGrid_UpdateFog(units, unitCount, buildings, buildingCount);
    FXManager_Update(sdt);
}

// The match picture: the world with its overlays, the HUD, and over a
// decided match the result panel.
static void DrawMatch(int screenWidth, int screenHeight, const Unit *units, int unitCount, const Building *buildings,
                      int buildingCount, const RelayNode *nodes, int nodeCount) {
    BeginDrawing();
    ClearBackground(BACKDROP);
    // A selection that no longer names its building shows no frame.
    const int selected = HUDView_GetSelectedBuilding(&g_hud, buildings, buildingCount) ? g_hud.selectedBuilding : -1;
    const WorldViewHud hud = {selected, g_hud.placing, g_hud.placingType, g_hud.strikeTargeting};
    WorldView_DrawWorld(screenWidth, screenHeight, units, unitCount, buildings, buildingCount, nodes, nodeCount, &hud);
    // HUDView_Draw joins here (screen space, under the result panel).
    WorldView_DrawResultPanel(screenWidth, screenHeight, g_hud.uiScaleSetting);
    EndDrawing();
}

// The menus open over the match here: the pause panel, or the main menu
// once the match is decided. Any world drag ends first: its release would
// land in the menu.
static void OpenMenuFromMatch(void) {
    WorldInput_CancelDrag();
    // The pause panel and the main menu join here with the menus.
}

static void MatchFrame(float dt) {
    const int screenWidth = GetScreenWidth();
    const int screenHeight = GetScreenHeight();

    // 2. The pools, read in place by every step below.
    int unitCount = 0;
    int buildingCount = 0;
    Unit *units = EntityManager_GetAllUnits(&unitCount);
    Building *buildings = EntityManager_GetAllBuildings(&buildingCount);
    int nodeCount = 0;
    RelayNode *nodes = Territory_GetNodes(&nodeCount);

    // 1. Escape: the match's own links first (chat, popover, placement,
    //    strike aiming, a drag); when none used it, the menus open and the
    //    rest of the match frame is skipped.
    if (IsKeyPressed(KEY_ESCAPE) && !WorldInput_HandleEscape()) {
        OpenMenuFromMatch();
        DrawMatch(screenWidth, screenHeight, units, unitCount, buildings, buildingCount, nodes, nodeCount);
        return;
    }
    //    Then F1, F2, arrows, edge scroll, drag, zoom, clamping, and the
    //    offset at half the screen.
    WorldView_HandleKeysAndCamera(dt, screenWidth, screenHeight);

    // 3. During a LAN match: the connection, and the other seats' commands.
    if (g_isMultiplayerActive) LanCommands_MatchFrame(dt);
    // 4. Victory and defeat.
    CheckVictoryAndDefeat(buildings, buildingCount, dt);
    // 5. Audio runs on wall time, also while the match stands still.
    AudioSystem_Update(dt);
    // 6. The simulation, frozen while the HUD's pause is on and once the
    //    match is decided. The speed is read here, after a restart by R has
    //    set it back.
    const bool running = !g_gameOver && !g_hud.paused;
    const float sdt = running ? dt * g_hud.gameSpeed : 0.0f;
    if (running) Game_StepSimulation(sdt);
    //    The HUD runs every match frame: its clock, strike and tutorial on
    //    simulation time, its drawer, toast and pings on real time.
    HUDView_Update(&g_hud, sdt, dt, &g_playerEcon, buildings, buildingCount, units, unitCount, nodes, nodeCount);

    // 7. HUD input, then its settings button, then the world's mouse.
    const bool hudConsumed = HUDView_HandleInput(
        &g_hud, GetMousePosition(), IsMouseButtonPressed(MOUSE_BUTTON_LEFT), IsMouseButtonPressed(MOUSE_BUTTON_RIGHT),
        &g_playerEcon, buildings, buildingCount, units, unitCount, nodes, nodeCount, &g_cam, screenWidth, screenHeight);
    if (g_hud.settingsRequested) {
        g_hud.settingsRequested = false;
        OpenMenuFromMatch();
    }
    WorldInput_HandleMouse(hudConsumed);

    DrawMatch(screenWidth, screenHeight, units, unitCount, buildings, buildingCount, nodes, nodeCount);
}

bool Game_Frame(void) {
    if (WindowShouldClose()) return false;

    float dt = GetFrameTime();
    if (dt > MAX_FRAME_TIME) dt = MAX_FRAME_TIME;
    if (!(dt >= 0.0f)) dt = 0.0f;  // a broken clock must not run time backwards
    g_globalAnimTime += dt;
    SetExitKey(0);
    if (g_moveMarkerTimer > 0.0f) g_moveMarkerTimer -= dt;

    // The menu frame (main menu or pause menu open) joins here; until the
    // menus exist every frame is a match frame.
    MatchFrame(dt);
    return true;
}

void Game_CollectLayout(UiLayoutList *out) {
    UiLayout_Clear(out);
    // Each screen adds its layout here as it joins: the menus and the lobby;
    // during a match, the HUD's rectangles as its input tests them now.
    int unitCount = 0, buildingCount = 0;
    const Unit *units = EntityManager_GetAllUnits(&unitCount);
    const Building *buildings = EntityManager_GetAllBuildings(&buildingCount);
    const int w = GetScreenWidth(), h = GetScreenHeight();
    HUDFacts facts;
    HUDView_GatherFacts(&g_hud, buildings, buildingCount, units, unitCount, &facts);
    HUDLayout_Compute(&g_hud, &facts, &g_playerEcon, w, h, Config_GetUIScale(g_hud.uiScaleSetting, w, h), &s_collected);
    HUDLayout_ToNamedList(&s_collected, out);
}
