// The simulation's state as a list of memory regions, for exact world
// snapshots (the replay's keyframes).
//
// Every module that holds part of the world (pools, counters, hints,
// caches that later ticks read, the random sequence's stand-ins) registers
// the static storage it owns, once, at program start. A snapshot is a copy
// of every region into one block; loading it puts every byte back, so the
// world continues exactly as it did from that tick: the same world hash,
// tick after tick. Addresses stay valid because every region is static.
// Presentation (effects, sound, the camera, the HUD apart from the
// tutorial) is no part of it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int SIM_STATE_MAX_REGIONS = 128;

// Adds a region; returns true (so a module can register from a static
// initialiser). Null, empty or a full list: false, nothing added.
bool SimState_Register(void *data, size_t bytes);

// False once a region could not be added: a snapshot would miss part of
// the world, so none may be taken.
bool SimState_IsComplete(void);

// Bytes of one snapshot: the sum of every region.
size_t SimState_Bytes(void);

// Copies every region into `out` (SimState_Bytes() bytes at least) / back
// from `in`. Null does nothing.
void SimState_Save(uint8_t *out);
void SimState_Load(const uint8_t *in);
