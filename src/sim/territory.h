// Territory: the four capturable relay nodes and their capture meters.
//
// Units of every player faction (1..4) standing inside a node's radius push
// its meter toward their side; the holder of a node earns a fixed income from it,
// which the economy adds when it walks this table. Only Territory_Init and
// Territory_Update write the table; everyone else reads it in place.
#pragma once

#include "core/data_model.h"

struct Economy;

constexpr int TERRITORY_NODE_COUNT = 4;

// One relay node. Its centre is the shared corner of the 2x2 tiles starting
// at (tileX, tileY): ((tileX + 1) * 48, (tileY + 1) * 48).
struct RelayNode {
    int32_t id;       // 1..4; a node with id <= 0 is ignored
    int32_t tileX;
    int32_t tileY;
    int32_t owner;    // 0 neutral, else the holding faction 1..4
    // -100..+100: positive toward faction 1, negative toward the faction
    // Territory_GetLeaning names (2, 3 or 4).
    float capture;
    float captureRadius;  // world units
};

// Writes the single-player table of the 48-tile map: node 1 held by faction
// 1 at +100, node 4 by faction 2 at -100, nodes 2 and 3 neutral, all with
// radius 216, at fixed tiles beside the bases at (8, 8) and (36, 36).
void Territory_Init(void);

// Writes the table of a corner-base match on an n-tile map (32, 48 or 64;
// any other size is laid out as 48): one node on the diagonal in front of
// each of the four corner bases (the LAN seats' corners, in seat order
// north-west, south-east, north-east, south-west), all four the same
// distance from their own base and every base seeing the same distances to
// the other three, so no corner out-earns another. Node i starts held by
// cornerFaction[i] (at full meter) when that is a player faction 1..4, else
// neutral: the nodes taken at the start are those of the seats in play.
// A null array leaves every node neutral.
void Territory_InitCorners(int mapTiles, const int cornerFaction[TERRITORY_NODE_COUNT]);

// The table (always 4 records); stores 4 in *count when count is not null.
RelayNode *Territory_GetNodes(int *count);

// The faction node `index` (0..3, table order) leans toward: 1 while its
// meter is above zero; below zero the faction that pushed it there (2, 3
// or 4; 2 for a meter written by hand); 0 at zero or for a bad index.
int Territory_GetLeaning(int index);

// The capture step over the whole unit pool. The meter leans toward one
// faction at a time; it moves 12 points per second by the leaning faction's
// weight less the summed weight of every other faction inside, and once it
// passes zero it leans toward the strongest of the others (the lower faction
// on a tie). With only factions 1 and 2 about, that is the plain tug of war
// between them. Moves no meter for a null pool or a count <= 0.
void Territory_Update(float dt, const Unit *units, int unitCount);

// Node income reaches the stocks through Economy_Update alone, which reads
// the owners from this table and adds it to the rates; nothing else credits
// nodes, so each pays exactly once.
