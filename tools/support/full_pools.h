// The full-pool battle the frame benchmarks and the frame-rate probe run:
// 1024 units in two armies marching on each other's HQ and 256 buildings in
// two bases, on the 48-tile map.
#pragma once

// Replaces the current match's entities (and their footprints and shots)
// with the full-pool battle.
void FullPools_Fill(void);

// Units still standing.
int FullPools_ActiveUnits(void);
