// The shared match state's storage (shell/match_state.h).
#include "shell/match_state.h"

#include "core/data_model.h"

// Positional values follow MatchFlags' field order: not over, not won, timer 0, single player,
// faction blue.
MatchFlags g_match = {false, false, 0.0f, false, FACTION_BLUE};
Camera2D g_cam = {{0.0f, 0.0f}, {0.0f, 0.0f}, 0.0f, 1.0f};
float g_globalAnimTime = 0.0f;
float g_moveMarkerTimer = 0.0f;
Vector2 g_moveMarkerPos = {0.0f, 0.0f};
bool g_isBoxSelecting = false;
Vector2 g_boxStartScreen = {0.0f, 0.0f};
Vector2 g_boxCurrentScreen = {0.0f, 0.0f};
// Both stay zeroed until a set-up's BindEconomies binds and initialises them.
Economy g_playerEcon = {};
Economy g_enemyEcon = {};
