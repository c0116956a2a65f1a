// The LAN host and client: room discovery by beacon, hosting a room with
// four seats, joining one, seats, factions and readiness, chat, the relay
// of player commands, pings and the orderly end of a connection.
//
// One module state per process, driven by Lan_Update once per frame on the
// game thread. Every socket is non-blocking and nothing here ever waits:
// packets go into a per-connection queue of whole packets that each update
// flushes as far as the socket takes; a connection whose queue overflows is
// ended as a visible disconnect. Errors the player must see are kept in the
// last-error text; progress and departures go to the chat log.
#pragma once

#include <cstdint>

#include "lan/lan_protocol.h"

constexpr int LAN_MAX_ROOMS = 16;
constexpr int LAN_CHAT_LINES = 32;
constexpr int LAN_ERROR_SIZE = 128;
// Commands received and not yet polled. Large enough for a burst of orders
// from three players between two frames; an overflow is counted.
constexpr int LAN_COMMAND_QUEUE = 1024;
// Bytes of whole packets waiting to go out on one connection: room for
// everything one update can relay from the other connections (each is read
// at most LAN_RX_BUFFER_SIZE bytes per update) several times over.
constexpr int LAN_TX_QUEUE_SIZE = 262144;
// A room not heard from for this long leaves the list.
constexpr uint32_t LAN_ROOM_EXPIRY_MS = 3000;

struct LanRoomInfo {
    char ip[32];
    int32_t port;
    char roomName[LAN_ROOM_NAME_SIZE];
    char hostName[LAN_NAME_SIZE];
    int32_t humanCount;  // 0..4
    int32_t maxPlayers;  // 4
    int32_t started;     // 0 or 1
    int32_t mapSize;     // 0..2
    uint32_t lastSeen;
};

struct LanChatLine {
    char sender[LAN_NAME_SIZE];
    char text[LAN_CHAT_TEXT_SIZE];
    uint32_t tick;
};

// ---------------------------------------------------------------- set-up

// Starts the socket layer once and resets the room to the lobby defaults.
// Every other entry point calls it first when needed. False on failure,
// with the error text set.
bool Lan_Init(void);
// Ends hosting, the client connection and discovery; closes everything.
void Lan_Shutdown(void);

// ---------------------------------------------------------------- discovery

// Opens the beacon listener on UDP port 25564. When the port cannot be
// bound, discovery stays off and the error text says so.
void Lan_StartDiscovery(void);
void Lan_StopDiscovery(void);  // the list stays and ages out
bool Lan_IsDiscoveryActive(void);
// Drops rooms not heard for 3 s, copies up to `max` rooms to `out` and
// returns that number; with null `out` or max <= 0 returns the count.
int Lan_GetDiscoveredRooms(LanRoomInfo *out, int max);

// ---------------------------------------------------------------- hosting

// Ends any earlier room or client connection and opens a room on `port`
// (25565 when <= 0). False with the error text when the port cannot be
// listened on.
bool Lan_StartHost(const char *roomName, const char *hostName, int port);
void Lan_StopHost(void);
bool Lan_IsHosting(void);
bool Lan_IsHost(void);
void Lan_HostSetRoomName(const char *name);
void Lan_HostSetMapSize(int mapSize);  // 0, 1 or 2; others ignored
// Seat 1..3 becomes a computer seat (faction 1..4, difficulty 0..1). A
// seat held by an accepted connection is left alone.
void Lan_SetSlotAI(int slot, int faction, int difficulty);
// The first open seat without an accepted connection becomes a computer seat.
void Lan_AddAISlot(int faction, int difficulty);
void Lan_RemoveAISlot(int slot);
void Lan_SetAISlotDifficulty(int slot, int difficulty);
// A host whose room has not started, with a taken seat among 1..3 and
// every human seat among them ready.
bool Lan_CanStartGame(void);
void Lan_StartGame(void);

// ---------------------------------------------------------------- joining

// Ends any room or earlier connection and starts connecting to the dotted
// IPv4 address `ip` ("127.0.0.1" when empty) on `port` (25565 when <= 0).
bool Lan_Connect(const char *ip, int port, const char *playerName);
void Lan_Disconnect(void);
bool Lan_IsConnected(void);   // hosting, or a client with an open connection
bool Lan_IsConnecting(void);  // a client whose connection is still opening
bool Lan_IsClient(void);

// ---------------------------------------------------------------- both sides

// The per-frame pump: beacons, pings, accepting, reading and dispatching
// every connection, flushing the send queues, discovery.
void Lan_Update(float dt);
const LanRoomState *Lan_GetRoomState(void);
int Lan_GetLocalSlotIndex(void);
// Seat 0..3 and faction 1..4; anything else is ignored. A client may set
// only its own seat.
void Lan_SetSlotFaction(int slot, int faction);
void Lan_ToggleLocalReady(void);
bool Lan_HasGameStarted(void);
// Clears the started flag (the caller has launched the match).
void Lan_ResetGameStartedFlag(void);
void Lan_SendChat(const char *text);
int Lan_GetChatCount(void);
const LanChatLine *Lan_GetChatMessage(int index);
// Queues the command locally and sends it (host: to every joined client;
// client: to the host). Null, or unitCount above 16, ignored.
void Lan_SendCommand(const LanCommand *cmd);
// The oldest queued command; false when the queue is empty.
bool Lan_PollCommand(LanCommand *out);
// Commands dropped because the queue was full, since the module started.
int Lan_GetDroppedCommandCount(void);
// Bytes (headers included) this machine has put into its send queues since
// the module started: what it costs the network.
uint64_t Lan_GetBytesSent(void);
const char *Lan_GetLastError(void);

// ---------------------------------------------------------------- lockstep
// From the start of a match until the connection ends, every machine runs
// the same fixed ticks (lan_lockstep.h). A tick's frame: BeginTick (false:
// wait), PopCommand until false (seat order, the local seat's own included),
// the simulation's tick, EndTick with the world hash when IsHashTick.
struct LanLockstep;
bool Lan_LockstepActive(void);

// How the match ended for this machine when the network ended it: the host
// dropped this seat, or the host left (its connection ended, or it was
// silent for LAN_HOST_LOST_MS). Stays until the next match begins.
enum LanMatchEnd { LAN_MATCH_ON = 0, LAN_MATCH_DROPPED = 1, LAN_MATCH_HOST_LEFT = 2 };
LanMatchEnd Lan_GetMatchEnd(void);
// The text the player is shown for a match end ("你已与对局断开",
// "主机已离开，对局结束"), null while the match is on.
const char *Lan_GetMatchEndText(void);
// A client waits this long for a silent host before it counts the host as
// gone; far beyond the 10 s after which the host drops a silent client.
constexpr uint32_t LAN_HOST_LOST_MS = 30000;

// What a waiting machine shows: set (true) after 2 s of waiting for a seat.
struct LanWaitInfo {
    int seat;
    const char *name;
    uint32_t waitedMs;
    uint32_t dropInMs;  // until the host drops the seat (a client waiting for
                        // the host: until it counts the host as gone)
    bool canDrop;       // this machine is the host: it may drop the seat now
};
bool Lan_LockstepWaitInfo(LanWaitInfo *out);
// Host only: drops a seat of the running match now (the waiting panel's
// button). Ignored for the host's own seat or a seat not in the match.
void Lan_HostDropSeat(int seat);
// The input delay in effect, in ticks (0 outside a match).
int Lan_LockstepInputDelay(void);
// The window of ticks this machine closes ahead in the next (or running)
// match. By default (0) it starts at LOCKSTEP_INPUT_DELAY and follows the
// host, which sets it from the seats' round trips; a tool that asks for a
// fixed window (ticks > 0) keeps it, and a host with one does not adapt.
void Lan_SetLockstepInputDelay(int ticks);
const LanLockstep *Lan_GetLockstep(void);  // null outside a lockstep match
// Schedules the command at the local seat's first open tick here and sends
// it to every other machine; returns that tick, or -1 when not in a
// lockstep match, null, over 16 ids or the schedule is full.
int64_t Lan_SendTimedCommand(const LanCommand *cmd);
// Ticks the fixed clock wants for `dt` seconds of frame time.
int Lan_LockstepTicksDue(float dt);
// Closes (and reports) the local seat's commands up to the input delay,
// then says whether the next tick may run. Seats leave the match only when
// the host drops them (a chat line says so).
bool Lan_LockstepBeginTick(void);
bool Lan_LockstepPopCommand(LanCommand *out, int *seat);
bool Lan_LockstepIsHashTick(void);
// Ends the tick; at a hash tick `hash` is sent and compared.
void Lan_LockstepEndTick(uint64_t hash);
// The name of the seat waited for more than 2 s, else null.
const char *Lan_LockstepWaitingName(void);
// The lobby's one-line description of the network layer this game really
// runs on (non-blocking POSIX sockets, UDP beacons, TCP rooms).
const char *Lan_GetTransportLabel(void);
// While hosting: why other machines cannot see the room ("" while its
// beacon leaves this machine on some network).
const char *Lan_GetDiscoveryHint(void);
void Lan_SetLastError(const char *text);
