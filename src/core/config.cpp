// Configuration helpers: the map edge of the running match and the UI scale.
#include "core/config.h"

#include "core/sim_state.h"

static const int S_MAP_TILES[CONFIG_MAP_SIZE_CHOICES] = {32, 48, 64};
static const int DEFAULT_MAP_SIZE_TILES = S_MAP_TILES[CONFIG_MAP_SIZE_STANDARD];
// The scale is designed at 720 pixels of height and 1200 of width.
static const float UI_REFERENCE_HEIGHT = 720.0f;
static const float UI_REFERENCE_WIDTH = 1200.0f;
static const float UI_AUTO_MIN = 1.0f;
static const float UI_AUTO_MAX = 2.5f;
static const float S_UI_SCALE_PRESETS[4] = {1.0f, 1.25f, 1.5f, 2.0f};

static int s_mapSizeTiles = DEFAULT_MAP_SIZE_TILES;

// The part of the world held here, for the replay's keyframes.
[[maybe_unused]] static const bool s_stateRegistered =
    SimState_Register(&s_mapSizeTiles, sizeof s_mapSizeTiles);

int Config_GetMapSizeTiles(void) { return s_mapSizeTiles; }

// Tables (terrain, fog, path grid) are sized for 64 tiles and the world view
// multiplies the edge by the tile size as an int; only the three sizes the
// game offers are ever stored.
void Config_SetMapSizeTiles(int size) {
    s_mapSizeTiles = DEFAULT_MAP_SIZE_TILES;
    for (int tiles : S_MAP_TILES)
        if (size == tiles) s_mapSizeTiles = size;
}

int Config_MapTilesOfIndex(int index) {
    return index >= 0 && index < CONFIG_MAP_SIZE_CHOICES ? S_MAP_TILES[index] : DEFAULT_MAP_SIZE_TILES;
}

float Config_GetUIScale(int setting, int screenWidth, int screenHeight) {
    float a = (float)screenHeight / UI_REFERENCE_HEIGHT;
    if (!(a >= UI_AUTO_MIN)) a = UI_AUTO_MIN;  // also a NaN-free floor for odd sizes
    if (a > UI_AUTO_MAX) a = UI_AUTO_MAX;
    if (setting >= 1 && setting <= 4) a = S_UI_SCALE_PRESETS[setting - 1];
    const float w = (float)screenWidth / UI_REFERENCE_WIDTH;
    if (a > w && w >= 1.0f) return w;
    return a;
}
