// A fingerprint of the match: FNV-1a over every field that makes up the
// world (units, buildings with their queues, relay nodes, both economies,
// the computer's wave count). Two runs that diverge anywhere show it within
// a step; tools and tests compare it, LAN peers exchange it.
#pragma once

#include <cstdint>

uint64_t Game_WorldHash(void);

// The part of the world every machine of a LAN match holds alike (units,
// buildings with their queues, relay nodes): what lockstep peers compare.
uint64_t Game_SharedWorldHash(void);
