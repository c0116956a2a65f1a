// The replay's keyframes: a fixed arena of world snapshots.
#include "shell/replay_keyframes.h"

#include "core/sim_state.h"
#include "platform/platform_sys.h"
#include "render/draw_interp.h"
#include "shell/match_engine.h"

// Bookkeeping for one slot; slot i's snapshot lives at s_arena + i * SlotBytes(), and held false
// marks the slot free.
struct Keyframe {
    bool held;
    uint32_t tick;
    uint32_t rand;  // the simulation's random state at that tick
};

alignas(16) static uint8_t s_arena[REPLAY_KEYFRAME_ARENA_BYTES];
static Keyframe s_keyframes[REPLAY_KEYFRAME_SLOTS];
// Only Offer changes this, by doubling it, and only Clear sets it back to the first spacing.
static uint32_t s_spacing = REPLAY_KEYFRAME_FIRST_SPACING;

// Bytes of one slot: one whole snapshot, when the arena has room for all
// slots.
static size_t SlotBytes(void) {
    if (!SimState_IsComplete()) return 0;
    const size_t bytes = SimState_Bytes();
    // Yields 0 unless all slots fit: 8 << 20 is 8,388,608 bytes, so a 1,100,000-byte world
    // (8,800,000 for eight slots) gets no keyframes at all.
    return bytes * REPLAY_KEYFRAME_SLOTS <= REPLAY_KEYFRAME_ARENA_BYTES ? bytes : 0;
}

size_t ReplayKeyframes_SnapshotBytes(void) { return SlotBytes(); }

void ReplayKeyframes_Clear(void) {
    for (Keyframe &k : s_keyframes) k = Keyframe{};
    s_spacing = REPLAY_KEYFRAME_FIRST_SPACING;
}

int ReplayKeyframes_Count(void) {
    int n = 0;
    for (const Keyframe &k : s_keyframes) n += k.held;
    return n;
}

// Always strictly after `tick`: with spacing 1800, tick 1799 gives 1800 and tick 1800 gives 3600.
uint32_t ReplayKeyframes_NextDue(uint32_t tick) { return (tick / s_spacing + 1) * s_spacing; }

// Newest held keyframe at or before `tick`, whichever slot holds it; -1 when none qualifies.
static int FindSlot(uint32_t tick) {
    int best = -1;
    for (int i = 0; i < REPLAY_KEYFRAME_SLOTS; i++)
        if (s_keyframes[i].held && s_keyframes[i].tick <= tick &&
            (best < 0 || s_keyframes[i].tick > s_keyframes[best].tick))
            best = i;
    return best;
}

void ReplayKeyframes_Offer(void) {
    const size_t bytes = SlotBytes();
    const uint32_t tick = MatchEngine_GetTick();
    if (bytes == 0 || tick % s_spacing != 0 || !MatchEngine_IsReplaying()) return;
    int free = -1;
    for (int i = 0; i < REPLAY_KEYFRAME_SLOTS; i++) {
        // A tick already held is never stored twice.
        if (s_keyframes[i].held && s_keyframes[i].tick == tick) return;
        if (!s_keyframes[i].held && free < 0) free = i;
    }
    if (free < 0) {
        // Every slot taken: keep every other keyframe and space them twice
        // as far apart from now on.
        s_spacing *= 2;
        for (Keyframe &k : s_keyframes)
            if (k.held && k.tick % s_spacing != 0) k.held = false;
        // A tick that is due under the old spacing but not the new one, such as 5400 at spacing
        // 3600, is not stored.
        if (tick % s_spacing != 0) return;
        for (int i = 0; i < REPLAY_KEYFRAME_SLOTS && free < 0; i++)
            if (!s_keyframes[i].held) free = i;
        if (free < 0) return;
    }
    SimState_Save(s_arena + (size_t)free * bytes);
    s_keyframes[free] = {true, tick, GameRand_GetState()};
}

int64_t ReplayKeyframes_Find(uint32_t tick) {
    const int slot = FindSlot(tick);
    return slot < 0 ? -1 : (int64_t)s_keyframes[slot].tick;
}

bool ReplayKeyframes_Restore(uint32_t tick) {
    const size_t bytes = SlotBytes();
    const int slot = FindSlot(tick);
    if (bytes == 0 || slot < 0 || !MatchEngine_IsReplaying()) return false;
    SimState_Load(s_arena + (size_t)slot * bytes);
    // The stored random state puts the random sequence back where it was at the keyframe's tick.
    GameRand_Seed(s_keyframes[slot].rand);
    // Nothing to move smoothly from: the picture starts at the keyframe.
    DrawInterp_Reset();
    return true;
}

int64_t ReplayKeyframes_Run(uint32_t until) {
    if (!MatchEngine_IsReplaying()) return -1;
    while (MatchEngine_GetTick() < until && !MatchEngine_IsDecided(nullptr, nullptr, nullptr)) {
        const uint32_t due = ReplayKeyframes_NextDue(MatchEngine_GetTick());
        const uint32_t before = MatchEngine_GetTick();
        // Stopping at `due` lets Offer see each keyframe tick; a value of 0 or more is the tick
        // whose hash differed.
        const int64_t bad = MatchEngine_ReplayRun(due < until ? due : until);
        if (bad >= 0) return bad;
        // No tick ran, so looping again would never make progress.
        if (MatchEngine_GetTick() == before) break;  // the record ends here
        ReplayKeyframes_Offer();
    }
    return -1;
}
