// The application shell: opens the window, starts every subsystem once, and
// runs the frame loop (menus or the match: input, victory check, simulation,
// drawing). It owns the globals that belong to no subsystem.
//
// `main` is a loop over Game_Frame; tests and tools drive real frames the
// same way (headless under SDL_VIDEODRIVER=dummy, with a fixed frame time).
#pragma once

#include "platform/platform.h"
#include "sim/economy.h"
#include "ui/perf_overlay.h"
#include "ui/ui_layout.h"

// The world camera: offset is half the screen, target the world point at the
// screen centre, rotation 0, zoom 0.45..2.2.
extern Camera2D g_cam;
// Seconds of (clamped) frame time since start, menus included; the clock of
// every animated drawing.
extern float g_globalAnimTime;
extern bool g_gameOver;        // the match has been decided
extern bool g_playerWon;       // valid while g_gameOver
extern float g_gameOverTimer;  // seconds since the match was decided
extern bool g_isMultiplayerActive;
extern int g_localPlayerFaction;  // default 1
// The ground move-order marker: a 0.6 s countdown and where it stands.
extern float g_moveMarkerTimer;
extern Vector2 g_moveMarkerPos;
// The drag-selection rectangle, in screen points.
extern bool g_isBoxSelecting;
extern Vector2 g_boxStartScreen;
extern Vector2 g_boxCurrentScreen;
// The local player's economy and the opponent's (faction 2 when the local
// faction is 1, else faction 1).
extern Economy g_playerEcon;
extern Economy g_enemyEcon;

// Opens the 1600 x 900 window with its flags, shows the start-up progress
// picture, initialises every subsystem in start-up order, starts the
// background single-player match (both bases, computer opponent at the
// menu's difficulty) and opens the title screen over it. Call once.
void Game_Init(void);

// Runs one frame: a menu frame while the title screen or the pause panel is
// open, else a match frame. Returns false when the program should end (the
// window was asked to close, or "退出游戏" was chosen); the caller then
// calls Game_Shutdown.
bool Game_Frame(void);

// Releases every subsystem in shutdown order and closes the window.
void Game_Shutdown(void);

// The simulation of one match frame on simulation time sdt, in frame order:
// territory, both economies, the computer opponent (single player), the
// entity update, combat, fog. The frame loop calls it unless the match is
// decided; headless tools call it directly so they run the very same steps.
void Game_StepSimulation(float sdt);

// The named clickable rectangles of the screen on show this frame (title,
// settings, pause panel, lobby or the match HUD), as its input sees them.
// Empty while the screen on show has no controls. Null ignored.
void Game_CollectLayout(UiLayoutList *out);

// The performance overlay's record (F3 shows it): the figures of the last
// frames, recorded whether or not it is on show. Tools read it.
const PerfOverlay *Game_GetPerfOverlay(void);
