// Hooks for tests, the fuzzer and tools only; the game never calls these.
//
// A fake host or client runs the very same dispatchers and send queues as a
// real one, with bytes handed in by the caller instead of read from a
// socket, and the queued outgoing bytes taken out by the caller instead of
// being flushed. Fake connections hold no socket.
#pragma once

#include <cstdint>

#include "lan/lan_session.h"

// Opens a room like Lan_StartHost but without sockets.
void LanTest_HostOpenFake(const char *roomName, const char *hostName);

// Tests and studies only: the matches this machine hosts start from `seed`
// (the room's start tick, every machine's simulation seed) instead of the
// clock, so that a LAN match can be repeated; `fixed` false goes back to the
// clock. Real rooms never call it.
void LanTest_SetStartSeed(bool fixed, uint32_t seed);
// A fake connection arrives as if accepted: returns the seat it was given
// (1..3), or -1 when it was refused (the REJECT is then in
// LanTest_TakeRefusal).
int LanTest_HostAttachFake(void);
// Bytes arrive on the connection of `seat`; every complete packet is
// dispatched. `closed` makes it a failed read after those bytes.
void LanTest_HostFeed(int seat, const uint8_t *bytes, int count, bool closed);
// True while `seat` holds an accepted connection / one whose JOIN arrived.
bool LanTest_HostConnectionInUse(int seat);
bool LanTest_HostConnectionJoined(int seat);

// Becomes a connected client without a socket (its JOIN is queued).
void LanTest_ClientOpenFake(const char *playerName);
void LanTest_ClientFeed(const uint8_t *bytes, int count, bool closed);

// Removes and returns up to `cap` bytes queued for sending: to the client
// in `seat` on a host, or to the host when `seat` is -1 on a client.
int LanTest_TakeSent(int seat, uint8_t *out, int cap);
// The last refusal sent to a connection that got no seat (bytes), removed.
int LanTest_TakeRefusal(uint8_t *out, int cap);

// Runs the deferred work of an update that needs no socket: ends the
// connections whose send queue overflowed.
void LanTest_ProcessPending(void);
// A host's per-update match work after `dt` seconds: drops seats silent for
// 10 s and reviews the input delay (at most once a second).
void LanTest_HostMatchUpdate(float dt);

// Checks the module's records: every seat kind, faction, ready flag and
// text field in range, every buffer count within its size, the chat log and
// the command queue within bounds, no queued command with more than 16 ids.
// Returns null when everything holds, else what failed.
const char *LanTest_CheckInvariants(void);
