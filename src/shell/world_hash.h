// A fingerprint of the match: FNV-1a over every field that makes up the
// world (units, buildings with their queues, relay nodes, the economy and
// the strike charge of every faction in play, every computer opponent's
// wave count). Two runs that diverge anywhere show it within a step; tools
// and tests compare it, LAN peers exchange it.
#pragma once

#include <cstdint>

uint64_t Game_WorldHash(void);

// What lockstep peers compare: the same fingerprint, every part of which
// every machine of a LAN match simulates alike.
uint64_t Game_SharedWorldHash(void);
