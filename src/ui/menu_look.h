// The look the menu screens and the lobby share, drawn from plain values:
// the animated grid background, framed cyber buttons with their icons,
// modal backdrops and corner brackets.
#pragma once

#include <cstdint>

#include "platform/platform.h"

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
void MenuLook_Background(int width, int height, float time);
// A framed button: fill and outline brighten with `hover` (0..1; negative
// draws the disabled look) in the accent colour, corner brackets, a pulsing glow while hovered,
// the icon and the label. Buttons at least 160 x scale wide use the large
// icon and text.
void MenuLook_Button(Rectangle rect, const char *text, int icon, Color accent, float hover, float time, float scale);
// Three faint halos `spread` apart outside the rectangle, the filled
// rectangle, its outline and corner brackets.
void MenuLook_ModalBackdrop(Rectangle rect, Color border, Color fill, float spread);
// An L of two bars at each corner of the rectangle grown by 2 px.
void MenuLook_CornerBrackets(Rectangle rect, float length, float thickness, Color color);
