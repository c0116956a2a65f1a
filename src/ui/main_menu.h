// The menu record (g_menu) and everything the player sees outside the
// running battle: the title screen, the pause panel, the system console
// (settings and codex tabs) and the entry into the LAN lobby.
//
// Immediate mode: MainMenu_Update reads the mouse and the keys, moves the
// hover glows and returns an action code the shell carries out;
// MainMenu_Draw draws from the same record. Both take their rectangles
// from the screen's layout (ui/menu_layout.h), so what is drawn is what is
// clickable. Settings (sound, difficulty, UI scale) live in memory only.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "ui/lobby_state.h"
#include "ui/ui_layout.h"

constexpr int MENU_TITLE_BUTTONS = 5;
constexpr int MENU_PAUSE_BUTTONS = 4;

// What sits on top of the title screen or the pause panel.
enum MenuOverlay : int32_t {
    MENU_OVERLAY_NONE = 0,
    MENU_OVERLAY_CONSOLE = 1,
    MENU_OVERLAY_LOBBY = 3,
};

enum MenuConsoleTab : int32_t {
    MENU_TAB_SETTINGS = 0,
    MENU_TAB_CODEX = 1,
};

// What MainMenu_Update asks the shell to do.
enum MenuAction : int {
    MENU_ACTION_NONE = 0,
    MENU_ACTION_START_CAMPAIGN = 1,
    MENU_ACTION_START_LAN = 2,
    MENU_ACTION_START_TUTORIAL = 3,
    MENU_ACTION_RESUME = 4,
    MENU_ACTION_RESTART = 5,
    MENU_ACTION_QUIT_TO_TITLE = 6,
    MENU_ACTION_EXIT = 7,
};

// The screen on show, for the shell, its layout hand-out and the tools.
enum MenuScreen : int {
    MENU_SCREEN_NONE = 0,  // no menu: the match runs
    MENU_SCREEN_TITLE,
    MENU_SCREEN_PAUSE,
    MENU_SCREEN_SETTINGS,  // console, settings tab
    MENU_SCREEN_CODEX,     // console, codex tab
    MENU_SCREEN_LOBBY,
};

struct MainMenu {
    uint8_t mainMenuOpen;  // the title screen is shown
    uint8_t paused;        // the pause panel is shown over a running match
    int32_t overlay;       // MenuOverlay
    uint8_t soundOn;       // 1 = sound on; the shell keeps the mixer's mute in step
    int32_t difficulty;    // 0 standard "标准演训", 1 hardcore "硬核推演", 2 easy "入门演训"; read at the next single-player start
    int32_t uiScaleIndex;  // 0 automatic, 1..4 = 100/125/150/200 %; handed to the HUD every frame
    int32_t consoleTab;    // MenuConsoleTab
    float animTime;        // seconds, advanced by every MainMenu_Update
    float hoverMain[MENU_TITLE_BUTTONS];
    // In the order of the pause panel's buttons: resume, settings, restart,
    // main menu.
    float hoverPause[MENU_PAUSE_BUTTONS];
    LobbyState lobby;  // what the lobby shows and the player types there
    // The mouse as the last update saw it: the console's close box, tabs and
    // save button light up while under it, with no glow to fade.
    Vector2 mouse;
};

extern MainMenu g_menu;

// Clears the record, then: title screen open, sound on, the player name
// (MainMenu_DefaultPlayerName), address "127.0.0.1". Null ignored.
void MainMenu_Init(MainMenu *menu);
// The name a player recognises as their own: the login name of the account
// the game runs under (printable ASCII, cut to 31 bytes), or
// "Commander_%02d" with a random 1..99 when the system gives none. Written
// into `out`; null or size <= 0 ignored.
void MainMenu_DefaultPlayerName(char *out, int size);
// The title screen, nothing on top, not paused. Null ignored.
void MainMenu_OpenMainMenu(MainMenu *menu);
// No menu at all: the match runs. Null ignored.
void MainMenu_CloseMenus(MainMenu *menu);
// Ignored while the title screen is open; with an overlay open it only
// closes the overlay; otherwise flips the pause panel. Null ignored.
void MainMenu_TogglePause(MainMenu *menu);

// One menu frame's input: Escape and P, then the open screen's buttons
// (`clicked` is the left button's press this frame). Returns a MenuAction.
// Escape closes the console, steps out of the lobby (its dialog, then its
// text field, then the room), or resumes from the pause panel; P only
// resumes from the pause panel (it never closes an overlay, where it may be
// typed). Null gives 0.
int MainMenu_Update(MainMenu *menu, float dt, Vector2 mouse, bool clicked, int screenWidth, int screenHeight);

// Draws whichever screen is on show, over the world the shell drew.
void MainMenu_Draw(const MainMenu *menu, int screenWidth, int screenHeight);

// The screen on show; MENU_SCREEN_NONE for null or while no menu is open.
MenuScreen MainMenu_GetScreen(const MainMenu *menu);
// A stable name of a screen ("none", "title", "pause", "settings", "codex",
// "lobby") for tools.
const char *MainMenu_ScreenName(MenuScreen screen);

// The named rectangles of the screen on show, exactly as its input and
// drawing use them. Empties `out` first; null arguments ignored.
void MainMenu_CollectLayout(const MainMenu *menu, int screenWidth, int screenHeight, UiLayoutList *out);
