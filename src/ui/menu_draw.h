// Drawing of the menu screens and of the look they share: the animated grid
// background, framed cyber buttons with their icons, modal backdrops,
// corner brackets and the close cross. Draws only; every rectangle comes
// from the screen's layout (ui/menu_layout.h), every state from the record.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "ui/main_menu.h"
#include "ui/menu_layout.h"

// Button icons; any other value draws the tutorial mark.
enum MenuIcon : int {
    MENU_ICON_PLAY = 0,
    MENU_ICON_NETWORK = 1,
    MENU_ICON_TUTORIAL = 2,
    MENU_ICON_SLIDERS = 3,
    MENU_ICON_CROSS = 4,
    MENU_ICON_CIRCULAR_ARROW = 5,
    MENU_ICON_HOUSE = 6,
};

// Gradient, scrolling grid, sixteen falling sparks and the top and bottom
// vignettes over the whole screen.
void DrawAtmosphericBackground(int width, int height, float time);
// A framed button: fill and outline brighten with `hover` (0..1; negative
// draws the disabled look), corner brackets, a pulsing glow while hovered,
// the icon and the label. Buttons at least 160 x scale wide use the large
// icon and text.
void DrawCyberButton(Rectangle rect, const char *text, int icon, uint8_t r, uint8_t g, uint8_t b, float hover,
                     float time, float scale);
// Three faint halos `spread` apart outside the rectangle, the filled
// rectangle, its outline and corner brackets.
void DrawCyberModalBackdrop(Rectangle rect, Color border, Color fill, float spread);
// An L of two bars at each corner of the rectangle grown by 2 px.
void DrawCyberCornerBrackets(Rectangle rect, float length, float thickness, Color color);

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
