// The replay's keyframes: exact snapshots of the replayed world
// (core/sim_state.h) taken as the replay passes whole minutes, so that a
// seek lands by loading the nearest one before its target and running the
// few ticks from there, instead of running the match again from its start.
//
// The keyframes live in one fixed arena. They start a minute apart; when
// every slot is taken, every other one is dropped and the spacing doubles,
// so any match length fits and a seek never runs more than one spacing of
// ticks. A snapshot holds the fog as the replay's view saw it: the viewer
// clears them when the view changes. Tick 0's keyframe is never dropped.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int REPLAY_KEYFRAME_SLOTS = 8;
// The arena: room for REPLAY_KEYFRAME_SLOTS snapshots of today's world
// (about 0.8 MB each) with space to grow.
constexpr size_t REPLAY_KEYFRAME_ARENA_BYTES = (size_t)8 << 20;
constexpr uint32_t REPLAY_KEYFRAME_FIRST_SPACING = 60 * 30;  // a minute of ticks

// Drops every keyframe; the spacing starts at a minute again.
void ReplayKeyframes_Clear(void);

// The next tick after `tick` at which a keyframe is due (the viewer stops
// its run there to offer one).
uint32_t ReplayKeyframes_NextDue(uint32_t tick);

// Takes a keyframe of the world as it stands between ticks, when its tick
// is due and not held yet (making room by doubling the spacing). Does
// nothing outside a replay or when a snapshot does not fit a slot.
void ReplayKeyframes_Offer(void);

// Replay only: runs the held record's ticks up to `until` (MatchEngine_
// ReplayRun), stopping at every keyframe's tick to offer one. Returns -1,
// or the tick whose world hash differed from the recorded one.
int64_t ReplayKeyframes_Run(uint32_t until);

// The tick of the newest keyframe at or before `tick`, or -1 when none.
int64_t ReplayKeyframes_Find(uint32_t tick);

// Loads the newest keyframe at or before `tick`: the world, its clock and
// its random sequence exactly as they were. False (nothing changed) when
// none is held or no replay is on show.
bool ReplayKeyframes_Restore(uint32_t tick);

// Keyframes held, and the bytes of one snapshot (0 when it does not fit or
// a part of the world could not be registered: then no keyframe is taken
// and every seek back runs from the start).
int ReplayKeyframes_Count(void);
size_t ReplayKeyframes_SnapshotBytes(void);
