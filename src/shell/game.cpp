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
#include "render/sprite_sheet.h"
#include "render/sprite_sheet_draw.h"
#include "shell/match_setup.h"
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
static const float PI_F = 3.14159265f;
// Where a single-player match opens the camera: between the two bases.
static const Vector2 START_CAMERA_TARGET = {576.0f, 576.0f};

static const char *const TOAST_VICTORY = "【战役大捷】敌方核心超算中心已被歼灭！";
static const char *const TOAST_DEFEAT = "【战役失利】我方核心超算中心已沦陷！";
static const Color COLOUR_SUCCESS = {45, 250, 110, 255};
static const Color COLOUR_DEFEAT = {255, 50, 50, 255};

static int s_gameSpeed = 1;
static float s_matchTime = 0.0f;
static const char *s_lastToast = nullptr;
static Color s_lastToastColour = {0, 0, 0, 0};

int Game_GetGameSpeed(void) { return s_gameSpeed; }

void Game_SetGameSpeed(int speed) {
    if (speed == 1 || speed == 2 || speed == 4) s_gameSpeed = speed;
}

float Game_GetMatchTime(void) { return s_matchTime; }

const char *Game_GetLastToast(Color *colour) {
    if (colour) *colour = s_lastToastColour;
    return s_lastToast;
}

// Every player-visible match message goes through here: the HUD's toast
// slot (newest wins) takes it over once the HUD exists.
static void ShowMatchToast(const char *text, Color colour) {
    s_lastToast = text;
    s_lastToastColour = colour;
    HUDView_ShowToast(&g_hud, text, colour);
}

// A fresh single-player match on an empty 48-tile map: every simulation
// module reset, the economies started, the match flags cleared and the
// camera placed. The starting bases come with match set-up, which takes
// this over as ResetGame(false).
static void StartSinglePlayerMatch(void) {
    g_isMultiplayerActive = false;
    g_localPlayerFaction = FACTION_BLUE;
    TerrainGrid_SetFogFaction(g_localPlayerFaction);
    Pathfinder_Clear();
    EntityManager_Init();
    Combat_Init();
    Territory_Init();
    Economy_Init(&g_playerEcon, FACTION_BLUE);
    Economy_Init(&g_enemyEcon, FACTION_RED);
    g_gameOver = false;
    g_playerWon = false;
    g_gameOverTimer = 0.0f;
    g_isBoxSelecting = false;
    g_moveMarkerTimer = 0.0f;
    s_matchTime = 0.0f;
    s_lastToast = nullptr;
    g_cam.offset = {GetScreenWidth() * 0.5f, GetScreenHeight() * 0.5f};
    g_cam.target = START_CAMERA_TARGET;
    g_cam.rotation = 0.0f;
    g_cam.zoom = 1.0f;
}

void Game_Init(void) {
    SetConfigFlags(FLAG_WINDOW_RESIZABLE | FLAG_MSAA_4X_HINT | FLAG_VSYNC_HINT);
    InitWindow(WINDOW_WIDTH, WINDOW_HEIGHT, WINDOW_TITLE);
    SetExitKey(0);
    SetWindowMinSize(WINDOW_MIN_WIDTH, WINDOW_MIN_HEIGHT);
    SetTargetFPS(TARGET_FPS);

    // Start-up order. Still to join, each at its place: FontRenderer_Init
    // first; FXManager_Init after the sprites; MainMenu_Init(g_menu) after
    // AI_Init, Lan_Init after HUDView_Init; the main menu opens last.
    AudioSystem_Init();
    TerrainGrid_Init();
    SpriteSheet_Init();
    Pathfinder_Init();
    EntityManager_Init();
    Combat_Init();
    Territory_Init();
    AI_Init();
    HUDView_Init(&g_hud);
    Combat_SetFXCallbacks(OnCombatMuzzleFlash, OnCombatImpact, OnCombatExplosion);
    StartSinglePlayerMatch();
}

void Game_Shutdown(void) {
    // Shutdown order; Lan_Shutdown comes first, FXManager_Close and
    // FontRenderer_Close after the terrain.
    SpriteSheet_Close();
    TerrainGrid_Close();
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
            ShowMatchToast(TOAST_DEFEAT, COLOUR_DEFEAT);
        } else if (!enemyHq) {
            g_gameOver = true;
            g_playerWon = true;
            ShowMatchToast(TOAST_VICTORY, COLOUR_SUCCESS);
        }
    }
    if (g_gameOver) {
        g_gameOverTimer += dt;
        // Always a fresh single-player match, whatever the finished one was.
        if (IsKeyPressed(KEY_R)) StartSinglePlayerMatch();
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
    // in a LAN match on the host (that check joins with the LAN module).
    if (!g_isMultiplayerActive) AI_Update(sdt, &g_enemyEcon, nodes, nodeCount);
    EntityManager_Update(sdt);
    Combat_Update(sdt, units, unitCount, buildings, buildingCount);
    TerrainGrid_UpdateFog(units, unitCount, buildings, buildingCount);
    // Still to join: FXManager_Update, then HUDView_Update with the tutorial.
    s_matchTime += sdt;
}

// Faction colours of the world overlays: only the two classic sides have
// their own; everyone else is drawn in steel.
static const Color COLOUR_CYAN = {0, 220, 255, 255};
static const Color COLOUR_CRIMSON = {255, 45, 65, 255};
static const Color COLOUR_STEEL = {160, 180, 200, 255};
static const float MOVE_MARKER_TIME = 0.6f;

static Color FactionOverlayColour(int faction) {
    if (faction == FACTION_BLUE) return COLOUR_CYAN;
    if (faction == FACTION_RED) return COLOUR_CRIMSON;
    return COLOUR_STEEL;
}

static Color WithAlpha(Color c, int alpha) {
    c.a = (unsigned char)alpha;
    return c;
}

// A player other than the local one (neutral entities are never hidden).
static bool IsOtherPlayer(int faction) {
    return faction != g_localPlayerFaction && faction != FACTION_NEUTRAL;
}

// The relay nodes: capture circle (steady and breathing), core ring, hub,
// four orbiting dots, and the capture meter above, filled from the centre
// toward the side that leads.
static void DrawRelayNodes(const RelayNode *nodes, int nodeCount) {
    const float t = g_globalAnimTime;
    for (int i = 0; i < nodeCount; i++) {
        const RelayNode &n = nodes[i];
        const Vector2 c = {(n.tileX + 1) * (float)TILE_SIZE, (n.tileY + 1) * (float)TILE_SIZE};
        const Color col = FactionOverlayColour(n.owner);
        DrawCircleLinesV(c, n.captureRadius, WithAlpha(col, 80));
        DrawCircleLinesV(c, n.captureRadius + 3.0f * sinf((float)i + 2.5f * t), WithAlpha(col, 40));
        DrawCircleLinesV(c, 36.0f, col);
        DrawCircleV(c, 8.0f, col);
        for (int k = 0; k < 4; k++) {
            const float a = k * (PI_F * 0.5f) + 1.5f * t;
            DrawCircleV({c.x + cosf(a) * 36.0f, c.y + sinf(a) * 36.0f}, 2.5f, col);
        }
        const float y0 = c.y - 48.0f;
        const Rectangle bar = {c.x - 30.0f - 1.0f, y0 - 1.0f, 62.0f, 8.0f};
        DrawRectangleRec(bar, {10, 15, 24, 200});
        DrawRectangleLinesEx(bar, 1.0f, {80, 100, 120, 200});
        DrawLineV({c.x, y0}, {c.x, y0 + 6.0f}, {150, 150, 150, 255});
        const float p = n.capture;
        if (p > 0.0f) {
            DrawRectangleRec({c.x, y0, 30.0f * p / 100.0f, 6.0f}, COLOUR_CYAN);
        } else if (p < 0.0f) {
            const float w = 30.0f * -p / 100.0f;
            DrawRectangleRec({c.x - w, y0, w, 6.0f}, COLOUR_CRIMSON);
        }
        // The label "中继节点 #<id>" (size 13, centred at (c.x, y0 - 18))
        // joins with the font renderer.
    }
}

static void DrawMatch(int screenWidth, int screenHeight, const Unit *units, int unitCount, const Building *buildings,
                      int buildingCount, const RelayNode *nodes, int nodeCount) {
    const bool revealAll = TerrainGrid_IsRevealedAll();
    BeginDrawing();
    ClearBackground(BACKDROP);
    BeginMode2D(g_cam);

    TerrainGrid_Draw(g_cam, screenWidth, screenHeight);
    DrawRelayNodes(nodes, nodeCount);

    // Another player's building stays hidden until its corner tile has been
    // explored; the HUD's selected-building frame joins with the HUD.
    for (int i = 0; i < buildingCount; i++) {
        const Building &b = buildings[i];
        if (!b.active) continue;
        if (IsOtherPlayer(b.faction) && !revealAll && !TerrainGrid_IsTileExplored(b.tileX, b.tileY)) continue;
        SpriteSheet_DrawBuilding(&b, g_globalAnimTime);
    }
    // The placement ghost joins here with the HUD.

    // Another player's unit shows only while it stands in sight.
    for (int i = 0; i < unitCount; i++) {
        const Unit &u = units[i];
        if (!u.active) continue;
        if (IsOtherPlayer(u.faction) && !revealAll && !TerrainGrid_IsPosVisible(u.pos.x, u.pos.y)) continue;
        SpriteSheet_DrawUnit(&u, g_globalAnimTime);
        if (u.selected && IsValidUnitType(u.type)) {
            const float r = G_UNIT_CFG[u.type].radius + 4.0f;
            const Color col = FactionOverlayColour(u.faction);
            DrawCircleLinesV(u.pos, r, col);
            DrawCircleLinesV(u.pos, r + 1.0f, WithAlpha(col, 120));
        }
    }
    // No building is selected until the HUD, which owns that choice, joins.
    Combat_DrawAllSelectionRings(units, unitCount, buildings, buildingCount, -1, g_globalAnimTime);
    // Projectiles and effects join here with the effects manager.

    if (g_moveMarkerTimer > 0.0f) {
        const float k = g_moveMarkerTimer / MOVE_MARKER_TIME;
        const Color col = WithAlpha(COLOUR_CYAN, (int)(200.0f * k));
        DrawCircleLinesV(g_moveMarkerPos, 24.0f * (1.0f - k) + 6.0f, col);
        DrawCircleV(g_moveMarkerPos, 3.0f, col);
    }
    // The strike reticle joins here with the HUD.
    TerrainGrid_DrawFog(g_cam, screenWidth, screenHeight);
    EndMode2D();

    if (g_isBoxSelecting) {
        const float x0 = fminf(g_boxStartScreen.x, g_boxCurrentScreen.x);
        const float y0 = fminf(g_boxStartScreen.y, g_boxCurrentScreen.y);
        const Rectangle box = {x0, y0, fabsf(g_boxCurrentScreen.x - g_boxStartScreen.x),
                               fabsf(g_boxCurrentScreen.y - g_boxStartScreen.y)};
        DrawRectangleRec(box, WithAlpha(COLOUR_CYAN, 30));
        DrawRectangleLinesEx(box, 1.5f, COLOUR_CYAN);
    }
    // The HUD and, once decided, the result panel join here (screen space).
    EndDrawing();
}

static void MatchFrame(float dt) {
    const float sdt = dt * (float)s_gameSpeed;
    const int screenWidth = GetScreenWidth();
    const int screenHeight = GetScreenHeight();

    // 1. Keyboard and camera (Escape chain, F1, F2, arrows, edge scroll,
    //    drag, zoom, clamping) join here; the offset always follows the
    //    screen size.
    g_cam.offset = {screenWidth * 0.5f, screenHeight * 0.5f};

    // 2. The pools, read in place by every step below.
    int unitCount = 0;
    int buildingCount = 0;
    Unit *units = EntityManager_GetAllUnits(&unitCount);
    Building *buildings = EntityManager_GetAllBuildings(&buildingCount);
    int nodeCount = 0;
    RelayNode *nodes = Territory_GetNodes(&nodeCount);

    // 3. LAN commands of the other seats join here.
    // 4. Victory and defeat.
    CheckVictoryAndDefeat(buildings, buildingCount, dt);
    // 5. Audio runs on wall time, also while the match stands still.
    AudioSystem_Update(dt);
    // 6. The simulation, frozen once the match is decided (and, later, while
    //    the HUD's pause is on).
    if (!g_gameOver) Game_StepSimulation(sdt);
    // 7-9. HUD input, its pause request, and world mouse input join here.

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
