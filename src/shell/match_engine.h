// The match engine: one clock and one order path for every match.
//
// Every match (single player, the tutorial, LAN, the tools) advances in
// fixed ticks of 1/30 s. A tick applies the orders due at it through the
// one applier (sim/order_apply.h), steps the world by 1/30 s, runs the
// tutorial's step check, and decides the match when at most one faction's
// HQ stands. Single player runs as many ticks as the frame's time at the
// game speed asks for (at most a few per frame, so a slow frame never
// spirals); a LAN match runs the ticks its lockstep allows
// (shell/lan_commands.h) through the same three calls.
//
// The engine keeps the match's record in memory: the set-up, the seed, every
// order with its tick and seat, and the world hash once a second. The
// record alone plays the match again bit for bit (MatchSetup_Replay).
// Nothing is written to disk.
#pragma once

#include <cstdint>

#include "core/player_order.h"
#include "lan/lan_protocol.h"

constexpr int MATCH_TICKS_PER_SECOND = 30;
constexpr float MATCH_TICK_SECONDS = 1.0f / (float)MATCH_TICKS_PER_SECOND;
// A frame runs at most this many ticks; time beyond that is dropped, so
// the match slows down instead of spiralling.
constexpr int MATCH_MAX_TICKS_PER_FRAME = 8;
// Orders given since the last tick (single player).
constexpr int MATCH_PENDING_ORDERS = 256;
// The record's capacity: about 1.6 MB in all. A formation order of a big
// army carries up to 16 unit ids per record, so the id list has twelve
// places per order: an hour of a busy player moving an army of hundreds
// every few seconds fills both at about the same time.
constexpr int MATCH_RECORD_MAX_ORDERS = 16384;
constexpr int MATCH_RECORD_MAX_IDS = 196608;
constexpr int MATCH_RECORD_MAX_HASHES = 4 * 3600;

enum MatchKind : int32_t { MATCH_KIND_SINGLE = 0, MATCH_KIND_TUTORIAL = 1, MATCH_KIND_LAN = 2 };

// What a match is built from: with the seed, enough to build it again.
struct MatchSetup {
    int32_t kind;        // MatchKind
    int32_t difficulty;  // single player: the computer's difficulty
    uint32_t seed;       // the simulation's random state before the set-up
    int32_t localSeat;   // LAN: the seat this machine plays (the view only)
    LanRoomState room;   // LAN: the room as it started
};

// One order of the record, compact: its unit ids live in the record's id list.
struct RecordedOrder {
    uint32_t tick;
    uint32_t firstId;  // index of its first unit id in MatchRecord::ids
    int32_t targetId;
    int32_t value;
    int32_t tileX, tileY;
    float x, y;
    int16_t groupFirst, groupSize;
    int8_t kind, seat, faction, unitCount;
    int8_t targetFlag;
};

struct MatchRecord {
    MatchSetup setup;
    int32_t orderCount;
    int32_t idCount;
    int32_t hashCount;   // hashes[i]: the world after tick i * 30
    uint32_t ticks;      // ticks the record plays: every tick run, or once
                         // full, those before the tick whose order did not fit
    bool full;           // an order did not fit: only the first `ticks` replay
    RecordedOrder orders[MATCH_RECORD_MAX_ORDERS];
    int32_t ids[MATCH_RECORD_MAX_IDS];
    uint64_t hashes[MATCH_RECORD_MAX_HASHES];
};

// Starts the engine on a match the set-up has just built: tick 0, no
// pending order, a fresh record of `setup`. The sink of the local player's
// orders becomes the engine's (single player: the next tick; LAN: the
// caller installs the LAN sink after this). Null does nothing.
void MatchEngine_Begin(const MatchSetup *setup);

// Ticks run so far; the match clock is this / 30.
uint32_t MatchEngine_GetTick(void);
float MatchEngine_GetMatchTime(void);

// The sink of a single-player match: the order takes effect at the next tick.
bool MatchEngine_SubmitLocal(const PlayerOrder *order);

// Orders given and waiting for their tick (single player).
int MatchEngine_PendingOrders(void);

// Single player: adds `simSeconds` (frame time x game speed; 0 while paused)
// to the clock and runs the ticks it asks for, at most
// MATCH_MAX_TICKS_PER_FRAME. Returns the ticks run.
int MatchEngine_RunFrame(float simSeconds);

// Runs exactly `ticks` ticks whatever the clock (tools and tests).
int MatchEngine_RunTicks(int ticks);

// How far the picture stands between the last tick and the next: 0..1.
float MatchEngine_GetAlpha(void);
// Set by a LAN match from its lockstep clock.
void MatchEngine_SetAlpha(float alpha);

// One tick in three calls (the LAN glue runs them between its lockstep
// calls): Begin keeps the state drawing interpolates from; ApplyOrder
// carries out one order of `seat` and records it; End steps the world,
// records the hash once a second and decides the match.
void MatchEngine_BeginTick(void);
int MatchEngine_ApplyOrder(int seat, const PlayerOrder *order);
void MatchEngine_EndTick(void);

// The world hash recorded after the last tick when it was a hash tick
// (every 30th, from tick 0), else 0.
uint64_t MatchEngine_GetTickHash(void);

// True once the match is decided: by its HQs after a tick (winner: the one
// faction standing, or 0 when none), or ended by a desync (winner 0). The
// engine runs no more ticks then. Null pointers skipped.
bool MatchEngine_IsDecided(int *winner, uint32_t *tick, bool *desync);

// Ends the match at once with no winner: the machines of a LAN match went
// apart (the shell reports it to the player).
void MatchEngine_EndByDesync(uint32_t tick);

// Ends the match at once with no winner because the network ended it for
// this machine (it was dropped, or the host left): `reason` (a string that
// outlives the match) is what the result panel says. Ignored once decided.
void MatchEngine_EndByNetwork(uint32_t tick, const char *reason);
// That reason (a desync's too: "同步校验失败，对局结束"), or null when the
// match was not ended by the network.
const char *MatchEngine_EndReason(void);

// The record of the match being played (or just played).
const MatchRecord *MatchEngine_GetRecord(void);

// Bytes of the record in use (the set-up, its orders, ids and hashes).
int MatchEngine_RecordBytes(const MatchRecord *record);

// Runs the ticks of `record` (not the engine's own: copy it first) on a
// match just rebuilt from its set-up (MatchSetup_Replay does both), applying
// its orders at their ticks; after every hash tick up to `untilTick` the
// world hash is compared with the recorded one. Returns -1 when every hash
// matched, else the first tick whose hash differs. A full, null or the
// engine's own record: 0. The replayed match records itself afresh.
int64_t MatchEngine_ReplayTicks(const MatchRecord *record, uint32_t untilTick);

// ---------------------------------------------------------------- replays
// The viewer plays the match just played again from the engine's own
// record, which stays untouched: a replayed tick records nothing, so the
// same record can be watched again and again until a new match replaces it.

// Arms the next MatchEngine_Begin (the set-up the caller then runs from the
// record's own set-up) to start a replay of the held record instead of a
// new match: the record is kept, and the sink refuses every order. Any
// later Begin that was not armed ends the replay and starts a fresh record.
// A full record replays the ticks it holds. False (nothing armed) when the
// record holds no tick.
bool MatchEngine_ArmReplay(void);

// True while the match on show is a replay of the held record.
bool MatchEngine_IsReplaying(void);

// Replay only: runs the record's ticks with its orders up to `untilTick`
// (or the record's end, or a decided world), comparing every second's
// world hash with the recorded one. Returns -1 when all matched, else the
// tick whose hash differs (no tick runs after it); 0 outside a replay.
int64_t MatchEngine_ReplayRun(uint32_t untilTick);

// The world's step by `dt` simulated seconds, in its fixed order: territory,
// every economy, the strike charges, the computer opponents, the entity
// update, combat, fog. A tick is this step by 1/30 s.
void MatchEngine_StepWorld(float dt);

// Test-only: the held record, writable, so a test can plant a fault in it.
MatchRecord *MatchEngine_TestMutableRecord(void);

// Test-only: called after every tick's world step.
typedef void (*MatchTickObserver)(uint32_t tick);
void MatchEngine_SetTickObserver(MatchTickObserver observer);
