// The wire glue of a LAN match: the local player's orders leave as timed
// commands, and each tick's commands of every seat (this one's too) are
// checked for their sender and handed to the match engine, which carries
// them out through the one applier. What the connection does to the match
// (a desync, a peer awaited, speed and pause refused) is told here too.
#pragma once

#include <cstdint>

#include "lan/lan_protocol.h"

struct PlayerOrder;

// Carries out one command of another seat for its sender's faction through
// the match engine. Returns false when it was refused as a whole: the
// local seat's own (it arrives through the lockstep instead), a sender seat
// outside 0..3 or a faction that is not that seat's (LanRoom_SeatFaction),
// more than 16 ids, an unknown kind; or anything the applier refuses
// (sim/order_apply.h). Ids of fallen units do nothing.
bool LanCommands_Apply(const LanCommand *cmd, const LanRoomState *room, int localSeat);

// Tools may watch every command of a tick and whether it was applied; null
// stops watching.
typedef void (*LanCommandObserver)(const LanCommand *cmd, bool applied);
void LanCommands_SetObserver(LanCommandObserver observer);

// The match frame's ticks: Lan_Update, then every fixed tick the clock wants
// and every human seat allows, each applying its commands in seat order
// through the engine (MatchEngine_BeginTick / ApplyOrder / EndTick), with
// the world hash sent every second. A hash mismatch ends the match
// (MatchEngine_EndByDesync, "同步校验失败", both hashes and the tick in the
// log); a peer awaited over 1 s shows "等待玩家 %s ...". Sets the drawing's
// fraction of a tick. Returns the ticks run.
int LanCommands_LockstepFrame(float dt);

// In a lockstep match every machine runs one clock: a speed other than 1x
// or the HUD's pause is set back, with an amber toast saying why.
void LanCommands_RefuseSpeedAndPause(void);

// Sends a command as a timed command of the local seat; it takes effect
// here at its tick like everybody's. False outside a lockstep match.
bool LanCommands_SendTimed(const LanCommand *cmd);

// The sink of the local player's orders in a LAN match (PlayerOrder_SetSink):
// the order leaves as one timed command and returns true; the world is left
// alone until its tick. An order no machine could carry (a kind that does
// not travel) is taken and dropped. False outside a lockstep match.
bool LanCommands_SubmitOrder(const PlayerOrder *order);

// Timed commands refused at their tick in this match (sender check, price,
// site, a dead factory ...); every machine counts the same.
int LanCommands_GetRefusedCount(void);

// Test-only: after tick `tick` this machine nudges one unit (a planted
// divergence); -1 turns it off.
void LanCommands_TestPlantDivergence(int64_t tick);

// Begins the LAN side of the match the set-up has just built from the room
// (MatchSetup_ResetMultiplayer): the local player's orders travel as timed
// commands from now on, and the session's started flag is cleared, so that
// reopening the lobby never starts a match again.
void LanCommands_BeginMatch(void);
