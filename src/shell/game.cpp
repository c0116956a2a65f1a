// The application shell: start-up, the frame loop, the victory and defeat
// check by headquarters, and shutdown.
//
// The frame order below is the contract between the subsystems; a module
// that joins the game adds its calls at its place in these lists, never
// elsewhere, because later steps read what earlier ones wrote this frame.
#include "shell/game.h"
#include "core/theme.h"

#include "core/version.h"

#include <cmath>
#include <cstdio>

#include "ai/ai_director.h"
#include "platform/platform_sys.h"
#include "audio/audio_system.h"
#include "core/player_order.h"
#include "lan/lan_lockstep.h"
#include "lan/lan_session.h"
#include "render/font_renderer.h"
#include "render/draw_interp.h"
#include "render/fx_manager.h"
#include "render/range_rings.h"
#include "render/sprite_sheet.h"
#include "core/config.h"
#include "render/terrain_draw.h"
#include "shell/lan_commands.h"
#include "shell/match_engine.h"
#include "shell/match_setup.h"
#include "shell/replay_viewer.h"
#include "shell/startup_screen.h"
#include "shell/world_input.h"
#include "shell/world_view.h"
#include "sim/combat.h"
#include "sim/entity_manager.h"
#include "sim/pathfinder.h"
#include "sim/strike.h"
#include "sim/terrain_grid.h"
#include "sim/territory.h"
#include "sim/victory.h"
#include "tutorial/tutorial.h"
#include "ui/hud_view.h"
#include "ui/main_menu.h"
#include "ui/hud_widgets.h"
#include "ui/perf_overlay.h"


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
// Glyphs of the ordinary font atlas rasterised ahead of need per frame
// (about a millisecond); the whole set is ready within a second of
// start-up, so a first-time glyph in a match rarely costs anything.
static const int FONT_GLYPHS_PER_FRAME = 40;
// Beats of the music loop made per frame until it is complete (a beat is
// about a millisecond and a half of work): about half a second of frames.
static const int MUSIC_BEATS_PER_FRAME = 2;

// The performance overlay (F3), the figures of the frame being run, and the
// renderer line it shows.
static PerfOverlay s_perf;
static PerfFrameTimes s_perfFrame;
static char s_rendererLine[64];

// The HUD layout handed out by Game_CollectLayout (too large for the stack
// of a caller that runs every frame).
static HUDLayout s_collected;

// A fresh single-player match (the tutorial when asked). The set-up's fresh
// HUD brings the match clock back to 0 and the speed to 1x, also after R at 4x.
static void StartSinglePlayerMatch(bool tutorial) { MatchSetup_Reset(tutorial); }

// Leaves a LAN match for good before anything else replaces it, so no
// connection stays open with nobody pumping it. Nothing to do outside one.
static void LeaveLanMatch(void) {
    if (!g_match.multiplayer) return;
    Lan_Disconnect();
    Lan_StopHost();
    g_match.multiplayer = false;
    PlayerOrder_SetSink(nullptr);
}

// The comms terminal reads the LAN chat log through this.
static bool ChatLineForHud(int index, const char **sender, const char **text) {
    const LanChatLine *line = Lan_GetChatMessage(index);
    if (!line) return false;
    *sender = line->sender;
    *text = line->text;
    return true;
}

// The comms terminal reads the tutorial's step texts through this.
static bool TutorialTextForHud(int step, HUDTutorialText *out) {
    const TutorialStepDef *d = Tutorial_GetStepDef(step);
    if (!d || !out) return false;
    *out = {d->label, d->title, d->goal, d->help};
    return true;
}

void Game_Init(void) {
    SetConfigFlags(FLAG_WINDOW_RESIZABLE | FLAG_MSAA_4X_HINT | FLAG_VSYNC_HINT);
    InitWindow(WINDOW_WIDTH, WINDOW_HEIGHT, LATTICE_WINDOW_TITLE);
    SetExitKey(0);
    SetWindowMinSize(WINDOW_MIN_WIDTH, WINDOW_MIN_HEIGHT);
    SetTargetFPS(TARGET_FPS);
    PerfOverlay_Reset(&s_perf);
    s_perfFrame = PerfFrameTimes{};
    // The same line the settings panel shows.
    snprintf(s_rendererLine, sizeof s_rendererLine, "%s", PerfOverlay_RendererLine());
    // The window shows the start-up picture at once and after each long
    // stage, instead of staying black until the title screen.
    StartupScreen_Present(0.0f, "PREPARING FONTS");

    // Start-up order.
    FontRenderer_Init();
    StartupScreen_Present(0.15f, "SYNTHESISING SOUND");
    // The music loop is made a few beats a frame after start-up: the player
    // sees the title half a start-up sooner, and hears the music a second
    // later.
    AudioSystem_DeferMusic(true);
    AudioSystem_Init();
    StartupScreen_Present(0.45f, "PAINTING TERRAIN");
    TerrainGrid_Init();
    TerrainDraw_Init();
    StartupScreen_Present(0.55f, "PAINTING SPRITES");
    SpriteSheet_Init();
    RangeRings_Init();
    StartupScreen_Present(0.9f, "STARTING SYSTEMS");
    FXManager_Init();
    Pathfinder_Init();
    EntityManager_Init();
    Combat_Init();
    Territory_Init();
    AI_Init();
    MainMenu_Init(&g_menu);
    HUDView_Init(&g_hud);
    Lan_Init();
    // The match set-up wires the simulation's effect callbacks.
    HUDView_SetChatSource({Lan_GetChatCount, ChatLineForHud});
    HUDView_SetTutorialTextSource(TutorialTextForHud);
    // A match stands behind the title screen; the player's start replaces it.
    StartSinglePlayerMatch(false);
    MainMenu_OpenMainMenu(&g_menu);
}

void Game_Shutdown(void) {
    Lan_Shutdown();
    RangeRings_Close();
    SpriteSheet_Close();
    TerrainDraw_Close();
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
    const MatchOutcome outcome = Victory_Evaluate(buildings, buildingCount);
    const bool ownHq = Victory_IsStanding(&outcome, g_match.localFaction);
    const bool enemyHq = (outcome.standing & ~Victory_FactionBit(g_match.localFaction)) != 0;
    bool desync = false;
    MatchEngine_IsDecided(nullptr, nullptr, &desync);
    if (!g_match.over) {
        if (desync || MatchEngine_EndReason() != nullptr) {
            // The machines went apart, or the network ended the match here
            // (told by the LAN glue): nobody wins.
            g_match.over = true;
            g_match.playerWon = false;
        } else if (!ownHq) {
            g_match.over = true;
            g_match.playerWon = false;
            HUDView_ShowToast(&g_hud, TOAST_DEFEAT, THEME_RED);
        } else if (!enemyHq) {
            g_match.over = true;
            g_match.playerWon = true;
            HUDView_ShowToast(&g_hud, TOAST_VICTORY, THEME_GREEN);
        }
    }
    if (g_match.over) {
        g_match.overTimer += dt;
        // Always a fresh single-player match, whatever the finished one was;
        // a LAN match is left first. While the chat line takes keys, R is a
        // letter.
        if (IsKeyPressed(KEY_R) && !g_hud.chatFocused) {
            LeaveLanMatch();
            StartSinglePlayerMatch(false);
        } else if (IsKeyPressed(KEY_V) && !g_hud.chatFocused && ReplayViewer_CanStart()) {
            // The match just played, again from its first tick. Every seat of
            // a LAN match holds the whole record; the connection is left first.
            LeaveLanMatch();
            ReplayViewer_Start();
        }
    }
}

void Game_StepSimulation(float sdt) { MatchEngine_StepWorld(sdt); }

// The match picture: the world with its overlays, the HUD, and over a
// decided match the result panel.
static void DrawMatch(int screenWidth, int screenHeight, const Unit *units, int unitCount, const Building *buildings,
                      int buildingCount, const RelayNode *nodes, int nodeCount) {
    BeginDrawing();
    ClearBackground(BACKDROP);
    // A selection that no longer names its building shows no frame.
    const int selected = HUDView_GetSelectedBuilding(&g_hud, buildings, buildingCount) ? g_hud.selectedBuilding : -1;
    // The world's ghost hides where the HUD takes the mouse: a click there
    // would not place.
    const bool ghost = g_hud.placing && !HUDView_IsMouseOverHUD(&g_hud, GetMousePosition(), buildings, buildingCount,
                                                                units, unitCount, screenWidth, screenHeight);
    const WorldViewHud hud = {selected, ghost, g_hud.placingType, g_hud.strikeTargeting};
    const double worldStart = GetTime();
    // What moves is drawn between the last two ticks; the HUD reads the
    // last tick's own state.
    DrawInterp_Apply(MatchEngine_GetAlpha());
    WorldView_DrawWorld(screenWidth, screenHeight, units, unitCount, buildings, buildingCount, nodes, nodeCount, &hud);
    DrawInterp_Restore();
    const double hudStart = GetTime();
    s_perfFrame.world = static_cast<float>(hudStart - worldStart);
    const float s = HUDLayout_GetScale(g_hud.uiScaleSetting, screenWidth, screenHeight);
    if (ReplayViewer_IsActive()) {
        // A replay gives no orders: the top bar and the radar, then its bar.
        HUDView_DrawSpectator(&g_hud, ReplayViewer_ShownEconomy(), buildings, buildingCount, units, unitCount, nodes,
                              nodeCount, &g_cam, screenWidth, screenHeight, g_globalAnimTime);
        ReplayViewer_Draw(screenWidth, screenHeight, s);
    } else {
        HUDView_Draw(&g_hud, &g_playerEcon, buildings, buildingCount, units, unitCount, nodes, nodeCount, &g_cam,
                     screenWidth, screenHeight, g_globalAnimTime);
        WorldView_DrawResultPanel(screenWidth, screenHeight, s);
        if (g_match.multiplayer) WorldView_DrawWaitPanel(screenWidth, screenHeight, s);
    }
    s_perfFrame.hud = static_cast<float>(GetTime() - hudStart);
    PerfOverlay_Draw(&s_perf, screenWidth, screenHeight, s, s_rendererLine);
    EndDrawing();
}

// The menus' picture: the map as backdrop (no entities), the menu on top.
static void DrawMenuFrame(int screenWidth, int screenHeight) {
    BeginDrawing();
    ClearBackground(BACKDROP);
    const double worldStart = GetTime();
    TerrainGrid_Draw(g_cam, screenWidth, screenHeight);
    const double menuStart = GetTime();
    s_perfFrame.world = static_cast<float>(menuStart - worldStart);
    MainMenu_Draw(&g_menu, screenWidth, screenHeight);
    s_perfFrame.hud = static_cast<float>(GetTime() - menuStart);
    PerfOverlay_Draw(&s_perf, screenWidth, screenHeight,
                     HUDLayout_GetScale(g_hud.uiScaleSetting, screenWidth, screenHeight), s_rendererLine);
    EndDrawing();
}

// Carries out a menu action. Returns false when the program is to end.
static bool ApplyMenuAction(int action) {
    switch (action) {
    case MENU_ACTION_START_CAMPAIGN:
        LeaveLanMatch();
        StartSinglePlayerMatch(false);
        MainMenu_CloseMenus(&g_menu);
        break;
    case MENU_ACTION_START_LAN:
        // Only the lobby returns this, once its room has started: the match
        // is built from the room, then its orders start to travel.
        MatchSetup_ResetMultiplayer(Lan_GetRoomState(), Lan_GetLocalSlotIndex());
        LanCommands_BeginMatch();
        MainMenu_CloseMenus(&g_menu);
        break;
    case MENU_ACTION_START_TUTORIAL:
        LeaveLanMatch();
        StartSinglePlayerMatch(true);
        MainMenu_CloseMenus(&g_menu);
        break;
    case MENU_ACTION_RESUME: g_menu.paused = 0; break;
    case MENU_ACTION_RESTART:
        if (g_match.multiplayer) {
            // A LAN match cannot be restarted alone: restarting leaves it.
            LeaveLanMatch();
            MainMenu_OpenMainMenu(&g_menu);
            break;
        }
        // The tutorial record's own switch, not "is active": that turns
        // false at the last step, and a finished tutorial restarts as one.
        StartSinglePlayerMatch(g_hud.tutorial.active);
        g_menu.paused = 0;
        break;
    case MENU_ACTION_QUIT_TO_TITLE:
        LeaveLanMatch();
        MainMenu_OpenMainMenu(&g_menu);
        break;
    case MENU_ACTION_EXIT: return false;
    default: break;
    }
    return true;
}

// One frame of the menus over the frozen world. Returns false when the
// program is to end.
static bool MenuFrame(float dt) {
    const int screenWidth = GetScreenWidth();
    const int screenHeight = GetScreenHeight();
    const int action = MainMenu_Update(&g_menu, dt, GetMousePosition(), IsMouseButtonPressed(MOUSE_BUTTON_LEFT),
                                       screenWidth, screenHeight);
    if (!ApplyMenuAction(action)) return false;
    // Muted exactly while the sound is switched off.
    if (AudioSystem_IsMuted() == (g_menu.soundOn != 0)) AudioSystem_SetMuted(g_menu.soundOn == 0);
    DrawMenuFrame(screenWidth, screenHeight);
    return !WindowShouldClose();
}

// The menu end of the Escape chain, after every HUD link had nothing to
// cancel: a decided match goes back to the title screen (leaving a LAN
// match), a running one opens the pause panel.
static void EscapeOpensMenu(void) {
    if (g_match.over) {
        LeaveLanMatch();
        MainMenu_OpenMainMenu(&g_menu);
    } else {
        MainMenu_TogglePause(&g_menu);
    }
}

// The menus open over the match here: the pause panel, or the main menu
// once the match is decided. Any world drag ends first: its release would
// land in the menu.
static void OpenMenuFromMatch(void) {
    WorldInput_CancelDrag();
    EscapeOpensMenu();
}

// A frame of a replay: the camera, the replay's own clock, the presentation,
// the HUD's clocks and the bar's input, then the picture. No HUD or world
// input runs, so nothing here gives an order; Escape or "退出回放" leaves to
// the title screen, where a fresh match replaces the replayed one.
static void ReplayFrame(float dt) {
    const int screenWidth = GetScreenWidth();
    const int screenHeight = GetScreenHeight();
    int unitCount = 0, buildingCount = 0, nodeCount = 0;
    Unit *units = EntityManager_GetAllUnits(&unitCount);
    Building *buildings = EntityManager_GetAllBuildings(&buildingCount);
    RelayNode *nodes = Territory_GetNodes(&nodeCount);
    const float s = HUDLayout_GetScale(g_hud.uiScaleSetting, screenWidth, screenHeight);
    if (ReplayViewer_HandleInput(GetMousePosition(), IsMouseButtonPressed(MOUSE_BUTTON_LEFT), screenWidth,
                                 screenHeight, s)) {
        ReplayViewer_Leave();
        StartSinglePlayerMatch(false);
        MainMenu_OpenMainMenu(&g_menu);
        DrawMenuFrame(screenWidth, screenHeight);
        return;
    }
    WorldView_HandleKeysAndCamera(dt, screenWidth, screenHeight);
    const double simStart = GetTime();
    const int ticks = ReplayViewer_RunFrame(dt);
    s_perfFrame.sim = static_cast<float>(GetTime() - simStart);
    AudioSystem_Update(dt);
    if (ReplayViewer_WorldRuns()) FXManager_Update(dt * (float)ReplayViewer_GetView()->speed);
    HUDView_Update(&g_hud, (float)ticks * MATCH_TICK_SECONDS, dt, ReplayViewer_ShownEconomy(), buildings,
                   buildingCount, units, unitCount, nodes, nodeCount);
    g_hud.matchTime = MatchEngine_GetMatchTime();
    DrawMatch(screenWidth, screenHeight, units, unitCount, buildings, buildingCount, nodes, nodeCount);
}

static void MatchFrame(float dt) {
    if (ReplayViewer_IsActive()) {
        ReplayFrame(dt);
        return;
    }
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
    //    rest of the match frame is skipped. A frame that opens a menu
    //    presents the menu's picture rather than ending undrawn: the input
    //    poll lives in the present, so otherwise the next (menu) frame would
    //    see the same press and close the menu again.
    if (IsKeyPressed(KEY_ESCAPE) && !WorldInput_HandleEscape()) {
        OpenMenuFromMatch();
        if (MainMenu_GetScreen(&g_menu) != MENU_SCREEN_NONE) {
            DrawMenuFrame(screenWidth, screenHeight);
            return;
        }
    }
    //    Then F1, F2, arrows, edge scroll, drag, zoom, clamping, and the
    //    offset at half the screen.
    WorldView_HandleKeysAndCamera(dt, screenWidth, screenHeight);

    // 3. The ticks. Single player runs the ticks the frame's time at the
    //    game speed asks for (none while paused or once decided); a LAN match
    //    pumps its connection and runs the ticks its lockstep allows. Each
    //    tick applies its orders and steps the world by 1/30 s.
    const double simStart = GetTime();
    const int ticks = g_match.multiplayer ? LanCommands_LockstepFrame(dt)
                                            : MatchEngine_RunFrame(g_hud.paused ? 0.0f : dt * g_hud.gameSpeed);
    s_perfFrame.sim = static_cast<float>(GetTime() - simStart);
    // 4. Victory and defeat.
    CheckVictoryAndDefeat(buildings, buildingCount, dt);
    // 5. Audio runs on wall time, also while the match stands still.
    AudioSystem_Update(dt);
    // 6. Effects run on frame time at the game's speed, and stand still with
    //    the world. They draw from their own random sequence, so they never
    //    change the match.
    const bool worldRuns = !g_hud.paused && !MatchEngine_IsDecided(nullptr, nullptr, nullptr);
    if (worldRuns) FXManager_Update(dt * g_hud.gameSpeed);
    //    The HUD runs every match frame: its drawer, toast and pings on real
    //    time; the match clock is the engine's tick count.
    HUDView_Update(&g_hud, (float)ticks * MATCH_TICK_SECONDS, dt, &g_playerEcon, buildings, buildingCount, units,
                   unitCount, nodes, nodeCount);
    g_hud.matchTime = MatchEngine_GetMatchTime();

    //    The F3 overlay's LAN line: the input delay in effect.
    if (g_match.multiplayer && Lan_LockstepInputDelay() > 0) {
        char net[48];
        const int delay = Lan_LockstepInputDelay();
        snprintf(net, sizeof net, "lan delay %d ms (%d ticks)", delay * 1000 / LOCKSTEP_TICKS_PER_SECOND, delay);
        PerfOverlay_SetNetLine(&s_perf, net);
    } else {
        PerfOverlay_SetNetLine(&s_perf, nullptr);
    }

    // 7. The waiting panel's drop button (the host's), HUD input, then its
    //    settings button, then the world's mouse.
    if (g_match.multiplayer && IsMouseButtonPressed(MOUSE_BUTTON_LEFT)) {
        LanWaitInfo wait;
        const float us = HUDLayout_GetScale(g_hud.uiScaleSetting, screenWidth, screenHeight);
        if (Lan_LockstepWaitInfo(&wait) && wait.canDrop &&
            CheckCollisionPointRec(GetMousePosition(), WorldView_WaitPanelDropButton(screenWidth, screenHeight, us)))
            Lan_HostDropSeat(wait.seat);
    }
    const bool hudConsumed = HUDView_HandleInput(
        &g_hud, GetMousePosition(), IsMouseButtonPressed(MOUSE_BUTTON_LEFT), IsMouseButtonPressed(MOUSE_BUTTON_RIGHT),
        &g_playerEcon, buildings, buildingCount, units, unitCount, nodes, nodeCount, &g_cam, screenWidth, screenHeight);
    if (g_hud.settingsRequested) {
        g_hud.settingsRequested = false;
        OpenMenuFromMatch();
    }
    WorldInput_HandleMouse(hudConsumed);
    // Every machine of a lockstep match runs the same clock: speed and pause
    // are refused there.
    if (g_match.multiplayer) LanCommands_RefuseSpeedAndPause();

    DrawMatch(screenWidth, screenHeight, units, unitCount, buildings, buildingCount, nodes, nodeCount);
}

bool Game_Frame(void) {
    if (WindowShouldClose()) return false;

    float dt = GetFrameTime();
    // The last frame's figures, now that its present and wait are known.
    if (dt > 0.0f) {
        s_perfFrame.frame = dt;
        s_perfFrame.present = Platform_GetPresentTime();
        PerfOverlay_Record(&s_perf, &s_perfFrame);
    }
    s_perfFrame = PerfFrameTimes{};
    if (dt > MAX_FRAME_TIME) dt = MAX_FRAME_TIME;
    if (!(dt >= 0.0f)) dt = 0.0f;  // a broken clock must not run time backwards
    g_globalAnimTime += dt;
    SetExitKey(0);
    HUDView_SetUIScaleSetting(&g_hud, g_menu.uiScaleIndex);
    if (g_moveMarkerTimer > 0.0f) g_moveMarkerTimer -= dt;
    FontRenderer_PrepareGlyphs(FONT_GLYPHS_PER_FRAME);
    AudioSystem_PrepareMusic(MUSIC_BEATS_PER_FRAME);
    // F11 is no key of the match or the menus: fullscreen on any screen.
    if (IsKeyPressed(KEY_F11)) ToggleFullscreen();
    // Nor is F3: the performance overlay, over menus and match alike.
    if (IsKeyPressed(KEY_F3)) PerfOverlay_Toggle(&s_perf);

    if (g_menu.mainMenuOpen || g_menu.paused) return MenuFrame(dt);
    MatchFrame(dt);
    return true;
}

const PerfOverlay *Game_GetPerfOverlay(void) { return &s_perf; }

void Game_CollectLayout(UiLayoutList *out) {
    if (!out) return;
    UiLayout_Clear(out);
    // The menus, when one is on show; during a match, the HUD's rectangles
    // as its input tests them now.
    if (MainMenu_GetScreen(&g_menu) != MENU_SCREEN_NONE) {
        MainMenu_CollectLayout(&g_menu, GetScreenWidth(), GetScreenHeight(), out);
        return;
    }
    if (ReplayViewer_IsActive()) {
        const int w = GetScreenWidth(), h = GetScreenHeight();
        ReplayViewer_CollectLayout(w, h, HUDLayout_GetScale(g_hud.uiScaleSetting, w, h), out);
        return;
    }
    int unitCount = 0, buildingCount = 0;
    const Unit *units = EntityManager_GetAllUnits(&unitCount);
    const Building *buildings = EntityManager_GetAllBuildings(&buildingCount);
    const int w = GetScreenWidth(), h = GetScreenHeight();
    HUDFacts facts;
    HUDView_GatherFacts(&g_hud, buildings, buildingCount, units, unitCount, &facts);
    HUDLayout_Compute(&g_hud, &facts, &g_playerEcon, w, h, HUDLayout_GetScale(g_hud.uiScaleSetting, w, h), &s_collected);
    HUDLayout_ToNamedList(&s_collected, out);
}
