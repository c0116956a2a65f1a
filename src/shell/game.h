// The application shell: opens the window, starts every subsystem once, and
// runs the frame loop (menus or the match: input, victory check, simulation,
// drawing). The state its parts share is shell/match_state.h.
//
// `main` is a loop over Game_Frame; tests and tools drive real frames the
// same way (headless under SDL_VIDEODRIVER=dummy, with a fixed frame time).
#pragma once

#include "platform/platform.h"
#include "shell/match_state.h"
#include "ui/perf_overlay.h"
#include "ui/ui_layout.h"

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
