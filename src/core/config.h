// Configuration helpers shared by the shell, the simulation and the UI: the
// edge of the current map in tiles and the UI scale factor every HUD, menu
// and overlay length is multiplied by. Settings live in memory only.
#pragma once

// The edge N of the current map in tiles (48 unless a match set it); a
// stored value that is not positive is first reset to 48.
int Config_GetMapSizeTiles(void);

// Stores the map edge; 48 when size <= 0.
void Config_SetMapSizeTiles(int size);

// The UI scale for a setting (0 automatic, 1..4 the presets 1.0, 1.25, 1.5,
// 2.0) on a screen of the given size. Automatic is screenHeight / 720 kept
// within [1, 2.5]; the result is then lowered to screenWidth / 1200 when it
// is larger and that width factor is at least 1 (a narrow screen never
// lowers it). Any other setting value counts as automatic.
float Config_GetUIScale(int setting, int screenWidth, int screenHeight);
