// Lockstep for a LAN match: every machine runs the same fixed ticks, runs
// tick T only when every human seat still in the match has said that its
// commands up to T are sent, applies the commands of a tick in one order
// everywhere, and compares world hashes to notice a machine that went its
// own way. Pure bookkeeping over a record: no sockets, no clock of its own
// (the caller passes milliseconds), no allocation.
//
// PACKETS: the timed command (8, 96 bytes), the tick report (13) and the
// world hash (14), in the table of lan_protocol.h.
//
// A command of 92 bytes (no tick) comes from a machine without lockstep and
// is not scheduled. A host relays 13 and 14 from a client to the other
// clients unchanged, as it relays commands.
//
// DROPS. Only the host decides that a seat has left (its connection closed,
// or silent for LOCKSTEP_DROP_MS) and tells every client the tick from which
// that seat's commands stop (PKT_SEAT_DROP): the seat's last report the host
// heard, plus one. Every report and command of the seat up to that tick went
// through the host before the drop, in order, so every machine applies the
// same commands of it; a client never drops a seat on its own.
//
// INPUT DELAY. The host may change the delay (PKT_INPUT_DELAY) from a tick
// it names, past everything it has closed, so every machine switches at that
// same tick.
//
// TICKS. Ticks 0 .. DELAY-1 carry no commands by agreement, so every seat
// starts having reported DELAY-1. A command given while the machine is about
// to run tick N executes at the first tick its seat has not yet closed
// (N + DELAY in steady play): about 100 ms of input delay at 30 ticks/s.
#pragma once

#include <cstdint>

#include "lan/lan_protocol.h"

constexpr int LOCKSTEP_TICKS_PER_SECOND = 30;
constexpr int LOCKSTEP_INPUT_DELAY = 3;          // ticks, 100 ms
constexpr int LOCKSTEP_MAX_INPUT_DELAY = 90;     // ticks a machine may close ahead
constexpr uint32_t LOCKSTEP_WAIT_NOTICE_MS = 2000;
constexpr uint32_t LOCKSTEP_DROP_MS = 10000;
constexpr int LOCKSTEP_HASH_INTERVAL = LOCKSTEP_TICKS_PER_SECOND;  // one hash a second
constexpr int LOCKSTEP_MAX_PENDING = 512;        // commands waiting for their tick
constexpr int LOCKSTEP_HASH_HISTORY = 16;        // hashed ticks kept per seat
constexpr int LOCKSTEP_MAX_TICKS_PER_FRAME = 8;  // catching up after a stall
constexpr int LOCKSTEP_DELAY_CHANGES = 8;        // announced delays not yet in effect
constexpr uint32_t LOCKSTEP_NO_DROP = 0xFFFFFFFFu;

// ---------------------------------------------------------------- schedule

struct LockstepPending {
    uint32_t tick;
    uint32_t seq;  // arrival order within the sender's stream
    uint8_t seat;
    LanCommand cmd;
};

struct LockstepHash {
    uint32_t tick;
    uint64_t hash;
    bool valid;
};

struct LanLockstep {
    int localSeat;
    int inputDelay;       // ticks this machine closes ahead (LOCKSTEP_INPUT_DELAY)
    uint8_t pacingMask;   // human seats whose reports gate a tick
    uint8_t droppedMask;  // seats the host dropped
    uint32_t dropFrom[LAN_MAX_SEATS];  // the first tick without the seat's commands
    struct {
        uint32_t tick;
        int delay;
    } delayChanges[LOCKSTEP_DELAY_CHANGES];  // by tick, oldest first
    int delayChangeCount;
    uint32_t nextTick;    // the tick to run next
    uint32_t reported[LAN_MAX_SEATS];
    uint32_t heardMs[LAN_MAX_SEATS];
    uint32_t seqBySeat[LAN_MAX_SEATS];
    float clock;          // seconds of frame time not yet turned into ticks
    bool waiting;
    uint32_t waitSinceMs;
    LockstepPending pending[LOCKSTEP_MAX_PENDING];
    int pendingCount;
    int refused;          // commands refused: pool full, tick already run, bad seat
    LockstepHash hashes[LAN_MAX_SEATS][LOCKSTEP_HASH_HISTORY];
    bool desync;
    uint32_t desyncTick;
    int desyncSeat;
    uint64_t desyncLocal;
    uint64_t desyncRemote;
};

// Starts a match at tick 0: `pacingMask` has bit s set for every human seat
// (the local one included), `nowMs` counts as heard from everybody.
void LanLockstep_Begin(LanLockstep *ls, int localSeat, uint8_t pacingMask, uint32_t nowMs);

// How far ahead this machine closes its own ticks (1..90, clamped). Each
// machine may choose its own: the others only see its reports. A longer
// window costs input delay but lets a machine run that many ticks without
// hearing from anybody (the fast test runs use 30). Before any tick runs.
void LanLockstep_SetInputDelay(LanLockstep *ls, int ticks);

// The tick a command the local player gives now executes at (the first
// tick the local seat has not closed).
uint32_t LanLockstep_LocalCommandTick(const LanLockstep *ls);

// Queues a command of `seat` for `tick`; the local machine queues its own
// this way too, so that it applies them at the same tick as everybody.
// Refused (false, counted) for a seat outside 0..3, a tick already run or a
// full pool.
bool LanLockstep_Queue(LanLockstep *ls, int seat, uint32_t tick, const LanCommand *cmd);

// A seat's report that its commands through `tick` are out; any packet from
// a seat counts as hearing from it (LanLockstep_Heard).
void LanLockstep_OnReport(LanLockstep *ls, int seat, uint32_t tick, uint32_t nowMs);
void LanLockstep_Heard(LanLockstep *ls, int seat, uint32_t nowMs);

// Adds frame time (seconds, any frame rate; negative or non-finite counts
// as 0) to the tick clock; returns how many ticks the clock wants now, at
// most LOCKSTEP_MAX_TICKS_PER_FRAME (time beyond that is dropped).
int LanLockstep_AddFrameTime(LanLockstep *ls, float dt);

// Applies the delay changes due, then closes the local seat through
// nextTick + DELAY - 1 and returns that tick when it moved (the caller sends a PKT_TICK_REPORT for it), else -1.
int64_t LanLockstep_CloseLocal(LanLockstep *ls);

// True when nextTick may run: every pacing seat that has not been dropped
// before it has reported it. Tracks how long it has waited. Nobody is
// dropped here: see LanLockstep_DropSeat.
bool LanLockstep_CanRun(LanLockstep *ls, uint32_t nowMs);

// The seat leaves the match from `tick` (at least nextTick): its commands
// for that tick and later are removed and refused, its hashes of them
// ignored, and it paces no tick from there (its bit leaves pacingMask then;
// droppedMask has it at once; its units stay). A second drop keeps the
// earlier tick.
void LanLockstep_DropSeat(LanLockstep *ls, int seat, uint32_t tick);
// The tick a drop decided now takes effect at: the seat's last report plus
// one, never before nextTick.
uint32_t LanLockstep_DropTick(const LanLockstep *ls, int seat);
// Milliseconds since anything was heard from `seat` (0 for a bad seat).
uint32_t LanLockstep_SilenceMs(const LanLockstep *ls, int seat, uint32_t nowMs);
// The first other seat still pacing that has been silent LOCKSTEP_DROP_MS
// or more (the host drops it), else -1.
int LanLockstep_SilentSeat(const LanLockstep *ls, uint32_t nowMs);

// From `tick` this machine closes `ticks` (clamped to 1..90) ahead. Changes
// take effect in tick order when the machine reaches their tick (in
// LanLockstep_CloseLocal); a change for a tick already reached takes effect
// at the next close. With LOCKSTEP_DELAY_CHANGES waiting, the oldest is
// applied at once to make room.
void LanLockstep_ScheduleInputDelay(LanLockstep *ls, uint32_t tick, int ticks);

// The input delay, in ticks, that a round trip of `rttMs` with `jitterMs`
// of variation asks for: a command must reach every other machine through
// the host (two of the measured one-way trips at most, about the round trip)
// before the ticks closed ahead run out, with two frames of slack, clamped to
// LAN_MIN_INPUT_DELAY..LAN_MAX_INPUT_DELAY.
int LanLockstep_DelayForRtt(float rttMs, float jitterMs);

// The seat being waited for after more than 1 s of waiting, else -1.
int LanLockstep_WaitingSeat(const LanLockstep *ls, uint32_t nowMs);

// Next command of nextTick in the order every machine uses (seat, then the
// seat's own order); false when there is none left.
bool LanLockstep_PopCommand(LanLockstep *ls, LanCommand *out, int *seat);

// Ends nextTick (its remaining commands are discarded) and moves on.
void LanLockstep_FinishTick(LanLockstep *ls);

// True when `tick` is one whose world hash every machine sends.
bool LanLockstep_IsHashTick(uint32_t tick);

// Records a seat's hash of a tick (the local seat's own too) and compares
// it with the local one when both are known; a mismatch sets `desync` with
// the tick, the seat and both hashes. Returns false on a mismatch.
bool LanLockstep_OnHash(LanLockstep *ls, int seat, uint32_t tick, uint64_t hash);
