// The LAN side of a match frame: pumping the connection, applying the
// commands of the other seats to this machine's world, telling the player
// when the connection is lost or commands were dropped, and building the
// commands this machine sends after an order has been carried out locally.
#pragma once

#include "core/data_model.h"
#include "lan/lan_protocol.h"

// The faction a seat plays in a LAN match: its own faction when it is 1..4,
// otherwise 1 for seat 0 and 2 for any other seat. The set-up and the
// command checks use this one value. Null room or a seat outside 0..3: 0.
int LanCommands_SeatFaction(const LanRoomState *room, int seat);

// Applies one received command for its sender's faction to the world.
// Returns false when it was refused as a whole: the local seat's own, a
// sender seat outside 0..3 or a faction that is not that seat's, more than
// 16 ids, any id naming a living unit of another faction (the sender
// check), an unknown kind, a move to a non-finite point or a formation
// place outside its grid, a building (factory, HQ, repair or construction
// target) that is not the sender's, a build of a type outside 1..9 or on a
// footprint outside the map, blocked or overlapping, a price the sender's
// economy record cannot pay (a build also over its caps), a full queue, a strike before the sender's charge is
// full again, an HQ upgrade its HQ cannot start (HqUpgrade_Apply's checks).
// Ids of fallen units do nothing.
bool LanCommands_Apply(const LanCommand *cmd, const LanRoomState *room, int localSeat);

// Step 3 of a LAN match frame: Lan_Update, then every queued command of
// another seat applied in arrival order, then a toast when the connection
// was lost during the match or commands overflowed the queue.
void LanCommands_MatchFrame(float dt);

// Tools and replays may watch every polled command of another seat and
// whether it was applied; null stops watching.
typedef void (*LanCommandObserver)(const LanCommand *cmd, bool applied);
void LanCommands_SetObserver(LanCommandObserver observer);

// The lockstep side of a match frame (instead of MatchFrame plus the
// simulation step): Lan_Update, then every fixed tick the clock wants and
// every human seat allows, each applying its commands in seat order (the
// local seat's own too) and stepping the simulation by 1/30 s, with the
// shared world hash sent every second. A hash mismatch ends the match
// ("同步校验失败", both hashes and the tick in the log); a peer awaited over
// 1 s shows "等待玩家 %s ...". Returns the ticks run.
int LanCommands_LockstepFrame(float dt);

// True once the lockstep match is over: decided by the simulation after a
// tick (at most one faction's HQ stands: `winner` is that faction, or 0),
// or ended by a desync (winner 0, the tick of the mismatch). Every machine
// reaches the same answer at the same tick. Either pointer may be null.
bool LanCommands_IsMatchOver(int *winner, uint32_t *tick);

// In a lockstep match every machine runs one clock: a speed other than 1x
// or the HUD's pause is set back, with an amber toast saying why.
void LanCommands_RefuseSpeedAndPause(void);

// Sends an order as a timed command of the local seat; it takes effect
// here at its tick like everybody's. False outside a lockstep match.
bool LanCommands_SendTimed(const LanCommand *cmd);

// The sink of the local player's orders (PlayerOrder_SetSink): in a
// lockstep match it sends the order as timed commands (16 units each, all
// for the same tick) and returns true, so that the caller leaves its world
// alone until the tick; otherwise false (the caller applies it at once).
struct PlayerOrder;
bool LanCommands_SubmitOrder(const PlayerOrder *order);

// Timed commands refused at their tick in this match (sender check, price,
// site, a dead factory ...); every machine counts the same.
int LanCommands_GetRefusedCount(void);

// Test-only: after tick `tick` this machine nudges one unit (a planted
// divergence); -1 turns it off.
void LanCommands_TestPlantDivergence(int64_t tick);

// Builds the LAN match from the room this machine has joined or hosts
// (ResetGameMultiplayer with the local seat) and clears the module's
// started flag, so that reopening the lobby never starts a match again.
void LanCommands_LaunchMatch(void);

// Senders, for orders already carried out locally. Each sends only in a LAN
// match with a live connection and only when it names something: the first
// 16 of the given own units, or a building that was really placed.
void LanCommands_SendMove(Unit *const *units, int count, float x, float y);
void LanCommands_SendAttack(Unit *const *units, int count, int targetId, bool targetIsBuilding);
void LanCommands_SendBuild(const Building *placed);
void LanCommands_SendProduce(const Building *factory, int unitType);
// An upgrade started on an own HQ (kind 4, the HQ's id as the target).
void LanCommands_SendHqUpgrade(const Building *hq);
// Kind 7: the entry at `slot` of an own factory's queue is cancelled (and
// refunded on every machine).
void LanCommands_SendCancel(const Building *factory, int slot);

// The HUD's order handler: a production, HQ upgrade or cancel the deck just applied
// here goes out as its command (HUD_ORDER_* kinds, see ui/hud_input.h).
void LanCommands_SendHudOrder(int kind, int buildingId, int value);

// The world input's order handler: a move, attack or placement the local
// player just gave (and that was applied here) goes out to the other seats.
// Outside a connected LAN match nothing is sent. Null ignored.
struct WorldOrder;
void LanCommands_SendWorldOrder(const WorldOrder *order);
