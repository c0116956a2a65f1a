// The computer opponent. It always plays faction 2, pays from the economy
// record it is handed, and acts through the entity manager directly: it adds
// buildings to its base, queues combat units and sends idle armed units out
// in attack waves. Three independent countdowns drive it (macro, production,
// wave); hardcore shortens them and raises its limits.
//
// It draws every random number from GameRand, in a fixed order, so the same
// match replays the same way.
#pragma once

#include "sim/economy.h"
#include "sim/territory.h"

// Match start (and program start): match time 0, the three timers at the
// current difficulty's first values, no waves, tutorial mode off.
void AI_Init(void);

// 1 selects hardcore, anything else standard. Before the first update of a
// match the three timers follow the new difficulty; afterwards only the
// limits and the future timer values change.
void AI_SetDifficulty(int level);
int AI_GetDifficulty(void);

// While on, AI_Update does nothing at all (the tutorial's passive opponent).
void AI_SetTutorialMode(bool on);
bool AI_IsTutorialMode(void);

float AI_GetTimeUntilNextWave(void);
int AI_GetWaveCount(void);  // waves triggered, also those too small to leave

// One simulated frame after both economy updates: advances the match time
// and the timers, then runs the macro, production and wave steps whose timer
// ran out, in that order. `nodes` may be null (waves then never aim at a
// node). Nothing happens for a null economy or in tutorial mode.
void AI_Update(float dt, Economy *econ, const RelayNode *nodes, int nodeCount);

// Active faction-2 buildings of `type`, construction sites included.
int CountEnemyBuildings(int type);

// The first tile (x, y) on rings firstRing..lastRing around (centerX,
// centerY) where a widthTiles x heightTiles building fits with a free strip
// one tile wide on its right and bottom and keeps clear of the last two
// rows and columns of the map. Rings are walked row by row from the top
// (dy outer, dx inner, -r..r), border cells only. False when no cell
// qualifies; the outputs are then untouched. Null outputs are not written.
bool FindClearBuildingLocation(int centerX, int centerY, int widthTiles, int heightTiles, int firstRing,
                               int lastRing, int *outX, int *outY);
