// Configuration helpers shared by the shell, the simulation and the UI: the
// edge of the current map in tiles and the UI scale factor every HUD, menu
// and overlay length is multiplied by. Settings live in memory only.
#pragma once

// The edge N of the current map in tiles: always 32, 48 or 64 (48 unless a
// match set another).
int Config_GetMapSizeTiles(void);

// Stores the map edge when it is one of the three map sizes, 32, 48 or 64.
// Any other value (a LAN room or a test may hand in anything) sets the
// default 48 rather than keeping the previous size, so the result depends
// on the argument alone and every machine given the same value agrees.
void Config_SetMapSizeTiles(int size);

// The map sizes a room offers, by the index the lobby and the wire carry:
// 0 small, 1 standard, 2 large.
constexpr int CONFIG_MAP_SIZE_CHOICES = 3;
constexpr int CONFIG_MAP_SIZE_STANDARD = 1;
// The edge in tiles of map size `index`: 32, 48 or 64; the standard 48 for
// an index outside 0..2.
int Config_MapTilesOfIndex(int index);

// The UI scale for a setting (0 automatic, 1..4 the presets 1.0, 1.25, 1.5,
// 2.0) on a screen of the given size. Automatic is screenHeight / 720 kept
// within [1, 2.5]; the result is then lowered to screenWidth / 1200 when it
// is larger and that width factor is at least 1 (a narrow screen never
// lowers it). Any other setting value counts as automatic.
float Config_GetUIScale(int setting, int screenWidth, int screenHeight);
