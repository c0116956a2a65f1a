// Drawing of the menu screens; the look they share with the lobby is
// ui/menu_look.h. Draws only: every rectangle comes from the screen's
// layout (ui/menu_layout.h), every state from the record.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "ui/main_menu.h"
#include "ui/menu_layout.h"
#include "ui/menu_look.h"

// The three menu screens, each from its layout and the record.
void MenuDraw_Title(const MainMenu *menu, const MenuTitleLayout *l, int screenWidth, int screenHeight);
void MenuDraw_Pause(const MainMenu *menu, const MenuPauseLayout *l, int screenWidth, int screenHeight);
void MenuDraw_Console(const MainMenu *menu, const MenuConsoleLayout *l, int screenWidth, int screenHeight);

// The labels the screens show, shared with their tests: the settings rows'
// texts for the record's current values (written into `buffer`).
const char *MenuDraw_SettingsRowText(const MainMenu *menu, int row, char *buffer, int bufferSize);
// The codex's cards: name and description of card i (0..5), or null.
const char *MenuDraw_CodexName(int i);
const char *MenuDraw_CodexText(int i);
