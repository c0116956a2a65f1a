// The game's palette: the colours its screens share, named once. Cyan is
// the player's own side and the interface's voice; crimson the enemy and
// alarms; green what is healthy or done; amber what wants attention.
// A screen's one-off shades stay beside the code that draws them.
#pragma once

#include "platform/platform.h"

constexpr Color THEME_CYAN = {0, 220, 255, 255};
constexpr Color THEME_BRIGHT_CYAN = {0, 240, 255, 255};
constexpr Color THEME_TEAL = {0, 240, 200, 255};
constexpr Color THEME_NAVY = {0, 90, 160, 255};
constexpr Color THEME_GREEN = {45, 250, 110, 255};
constexpr Color THEME_AMBER = {255, 205, 10, 255};
constexpr Color THEME_WARM = {255, 215, 80, 255};
constexpr Color THEME_RED = {255, 50, 50, 255};
constexpr Color THEME_CRIMSON = {255, 45, 65, 255};
constexpr Color THEME_STEEL = {160, 180, 200, 255};
constexpr Color THEME_WHITE = {255, 255, 255, 255};
// The dark glass of panels and of the boxes on them.
constexpr Color THEME_PANEL = {10, 16, 26, 240};
constexpr Color THEME_BOX = {14, 24, 38, 220};

// The sides' colours in the interface and on the map's overlays: blue,
// red, green and yellow for factions 1..4, steel for anyone else.
constexpr Color THEME_FACTION_GREEN = {46, 204, 113, 255};
constexpr Color THEME_FACTION_YELLOW = {255, 200, 40, 255};
constexpr Color Theme_FactionColour(int faction) {
    return faction == 1   ? THEME_CYAN
           : faction == 2 ? THEME_CRIMSON
           : faction == 3 ? THEME_FACTION_GREEN
           : faction == 4 ? THEME_FACTION_YELLOW
                          : THEME_STEEL;
}

// A palette colour at another opacity.
constexpr Color ThemeAlpha(Color c, unsigned char alpha) { return {c.r, c.g, c.b, alpha}; }
