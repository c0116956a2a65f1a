// Where everything of the menu screens sits: pure functions from the screen
// size and the UI-scale setting to the rectangles of the title screen, the
// pause panel and the system console (the lobby's are in ui/lobby_layout). The menus' input
// hit-tests these rectangles and their drawing draws into them; the named
// lists the scripted player clicks are made from the same records.
//
// Every length is in scaled pixels. The menu scale is the UI scale of the
// setting, lowered where the screen on show would not fit at it (a 200 %
// preset on a short window would push the last title button off screen).
#pragma once

#include "platform/platform.h"
#include "ui/main_menu.h"
#include "ui/ui_layout.h"

constexpr int MENU_SETTINGS_ROWS = 3;
constexpr int MENU_SPEC_ROWS = 5;
constexpr int MENU_CODEX_CARDS = 6;
constexpr int MENU_CODEX_COMMANDS = 6;  // the commander's conveniences, beside the unit cards

struct MenuTitleLayout {
    float s;
    Rectangle header;        // the protocol plate
    float titleY;            // top of the title line
    float subtitleY;
    Rectangle divider;       // 1.5 px high
    Rectangle buttons[MENU_TITLE_BUTTONS];
};

struct MenuPauseLayout {
    float s;
    Rectangle panel;
    float titleY;
    Rectangle line;  // 1 px high
    Rectangle buttons[MENU_PAUSE_BUTTONS];
};

struct MenuConsoleLayout {
    float s;
    Rectangle panel;
    Rectangle closeBox;
    float titleX, titleY;
    Rectangle tabs[2];  // settings, codex
    Rectangle tabLine;  // 1 px high
    // Settings tab.
    Rectangle rows[MENU_SETTINGS_ROWS];  // sound, difficulty, UI scale
    Rectangle saveButton;
    Rectangle specsLine;  // 1 px wide
    float specsHeadingX, specsHeadingY;
    Rectangle specRows[MENU_SPEC_ROWS];
    // Codex tab.
    float codexHeadingX, codexHeadingY;
    Rectangle cards[MENU_CODEX_CARDS];
    float commandHeadingX, commandHeadingY;
    Rectangle commands[MENU_CODEX_COMMANDS];
    Rectangle backButton;
};

// The scale the given menu screen is laid out at: Config_GetUIScale of the
// setting, lowered to the largest value at which that screen fits.
float MenuLayout_Scale(MenuScreen screen, int uiScaleIndex, int screenWidth, int screenHeight);

MenuTitleLayout MenuLayout_Title(int uiScaleIndex, int screenWidth, int screenHeight);
MenuPauseLayout MenuLayout_Pause(int uiScaleIndex, int screenWidth, int screenHeight);
MenuConsoleLayout MenuLayout_Console(int uiScaleIndex, int screenWidth, int screenHeight);

// The named rectangles of each screen ("title_start", "pause_resume",
// "settings_sound", "codex_card_3", ...), appended to `out`.
void MenuLayout_AddTitle(const MenuTitleLayout *l, UiLayoutList *out);
void MenuLayout_AddPause(const MenuPauseLayout *l, UiLayoutList *out);
// The console's frame and tabs, then the rectangles of the tab on show.
void MenuLayout_AddConsole(const MenuConsoleLayout *l, int consoleTab, UiLayoutList *out);
