// The computer opponents. One director per player faction (up to four, a
// fixed table): each plays its faction from that faction's corner, pays from
// that faction's economy and acts through the entity manager directly: it
// adds buildings to its base, queues combat units and sends idle armed units
// out in attack waves. Three independent countdowns drive each one (macro,
// production, wave); hardcore shortens them and raises its limits.
//
// Besides the three countdowns, a director plays by the rules a player
// plays by, once a second and without drawing a number: it keeps its
// engineers and sends idle ones to its unfinished sites, cancels a site
// nobody started for a minute (with its refund), defends its base, holds
// and retakes the relay nodes on its side of the map, gathers a wave before
// it leaves, switches a wave off a target it cannot hurt, pulls a beaten
// wave home, scouts with its scouts and fires its orbital strike at the
// richest cluster of enemy buildings and units when it is charged.
//
// In single player the one director plays faction 2. Every director draws
// its random numbers from GameRand, in a fixed order, and the directors run
// in faction order, so every machine that runs the same match makes the
// same decisions.
#pragma once

#include "sim/economy.h"
#include "sim/territory.h"

constexpr int AI_MAX_DIRECTORS = 4;  // one per player faction 1..4

// Difficulty levels, as the menu and the LAN seat's byte hold them.
constexpr int AI_DIFFICULTY_STANDARD = 0;  // 标准演训, the default
constexpr int AI_DIFFICULTY_HARDCORE = 1;  // 硬核推演
constexpr int AI_DIFFICULTY_EASY = 2;      // 入门演训: builds and attacks slowly, never rushes
constexpr int AI_DIFFICULTY_COUNT = 3;

// The level after `level` where a setting cycles through them: standard,
// hardcore, easy, standard again. Anything else counts as standard.
constexpr int AI_NextDifficulty(int level) {
    return level == AI_DIFFICULTY_STANDARD ? AI_DIFFICULTY_HARDCORE
           : level == AI_DIFFICULTY_HARDCORE ? AI_DIFFICULTY_EASY
                                             : AI_DIFFICULTY_STANDARD;
}

// Match start (and program start): every director at match time 0 with its
// three timers at its difficulty's first values and no waves; the faction-2
// director (the single-player opponent) on, the others off; tutorial mode
// off. Difficulties live on.
void AI_Init(void);

// The faction-2 director's difficulty: 1 selects hardcore, 2 easy, anything
// else standard. Before its first update of a match the three timers follow the
// new difficulty; afterwards only the limits and the future timer values
// change.
void AI_SetDifficulty(int level);
int AI_GetDifficulty(void);

// ---------------------------------------------------------------- per faction

// Switches every director off (a LAN set-up, before it names its computer
// seats).
void AI_ClearFactions(void);

// Starts a director for `faction` (1..4) at `difficulty` (1 hardcore, 2
// easy, else standard): match time 0, first timers, no waves, on. Its base is sited
// around the faction's first HQ in the building pool (spawn the HQ first);
// without one it keeps the corner it had. Other factions are ignored.
void AI_InitFaction(int faction, int difficulty);

bool AI_IsFactionActive(int faction);
int AI_GetFactionDifficulty(int faction);  // 0 for a faction outside 1..4
int AI_GetFactionWaveCount(int faction);   // waves triggered; 0 outside 1..4
// Waves that left with enough members (each sent its members at a target).
int AI_GetFactionWavesSent(int faction);
// Orbital strikes fired, HQ upgrades started and unstarted sites cancelled
// by the faction's director this match; 0 outside 1..4.
int AI_GetFactionStrikes(int faction);
int AI_GetFactionUpgrades(int faction);
int AI_GetFactionSitesCancelled(int faction);

// One simulated frame of every director that is on, in faction order, each
// paying from Economy_ForFaction(its faction). A director whose faction has
// no HQ left (it has lost) does nothing. Nothing in tutorial mode.
void AI_UpdateAll(float dt, const RelayNode *nodes, int nodeCount);

// Active buildings of `faction` with `type`, construction sites included.
int AI_CountFactionBuildings(int faction, int type);

// While on, AI_Update does nothing at all (the tutorial's passive opponent).
void AI_SetTutorialMode(bool on);
bool AI_IsTutorialMode(void);

// Of the faction-2 director.
float AI_GetTimeUntilNextWave(void);
int AI_GetWaveCount(void);  // waves triggered, also those too small to leave

// One simulated frame of the faction-2 director paying from `econ`, whether
// it is on or not: advances its match time and timers, then runs the macro,
// production and wave steps whose timer ran out, in that order. `nodes` may
// be null (waves then never aim at a node). Nothing happens for a null
// economy or in tutorial mode.
void AI_Update(float dt, Economy *econ, const RelayNode *nodes, int nodeCount);

// Active faction-2 buildings of `type`, construction sites included.
int AI_CountEnemyBuildings(int type);

// The first tile (x, y) on rings firstRing..lastRing around (centerX,
// centerY) where a widthTiles x heightTiles building fits with a free strip
// one tile wide on its right and bottom and keeps clear of the last two
// rows and columns of the map. Rings are walked row by row from the top
// (dy outer, dx inner, -r..r), border cells only. False when no cell
// qualifies; the outputs are then untouched. Null outputs are not written.
bool AI_FindClearBuildingLocation(int centerX, int centerY, int widthTiles, int heightTiles, int firstRing,
                               int lastRing, int *outX, int *outY);
