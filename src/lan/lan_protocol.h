// Every byte LAN play puts on the network: the room beacon, the framing of
// the room connection and the records carried on it. Pure functions over
// byte buffers; no sockets, no module state.
//
// Integers and floats are little-endian. Text fields are fixed-size,
// zero-terminated UTF-8: a sender writes at most size - 1 bytes and a zero;
// a receiver reads only within the field and, when a field holds no zero,
// stops it at its last byte (that byte is replaced by the terminator here, so
// every decoded text is a safe C string).
//
// ROOM BEACON (UDP to port 25564, exactly 108 bytes, once per second per
// hosted room, to 255.255.255.255 and a copy to 127.0.0.1)
//
//   off size field       meaning
//     0   4  magic       "HMBQ" (uint32 0x51424d48)
//     4   2  version     uint16, 1 (not examined by receivers)
//     6   2  port        uint16, the host's TCP room port
//     8  64  roomName
//    72  32  hostName
//   104   1  humanCount  seats of kind 2
//   105   1  maxPlayers  4
//   106   1  started     1 once the match has started
//   107   1  mapSize     0 = 32, 1 = 48, 2 = 64 tiles
//
// A receiver takes only datagrams of exactly 108 bytes that begin with the
// magic; the sender's address becomes the room's address.
//
// TCP FRAMING (room port, 25565 by default)
//
//   off size field    meaning
//     0   4  magic    "HMBQ"
//     4   2  length   uint16 payload bytes
//     6   2  type     uint16 message type
//     8   n  payload
//
// Senders never exceed 32760 payload bytes. A receiver drops a header whose
// length exceeds 8192 (the 8 header bytes go) and resynchronises: while 8 or
// more bytes are held, a buffer not starting with the magic loses the bytes
// before the next magic found at offsets 1..count-4, or all but its last 3
// bytes when there is none.
//
// MESSAGES (payload bytes; a shorter payload of a known type is ignored, a
// longer one accepted with its surplus ignored)
//
//   type name              dir      bytes content
//     2 PKT_JOIN           c -> h     36  uint32 1, playerName[32]
//     3 PKT_ACCEPT         h -> c    284  seat u8, u8 0, u16 0, room state[280]
//     4 PKT_REJECT         h -> c     64  reason[64]
//     5 PKT_ROOM_STATE     h -> c    280  room state
//     6 PKT_SLOT_UPDATE    c -> h      4  seat u8, field u8 (0 faction, 1 ready),
//                                         value u8, u8 0
//     7 PKT_START          h -> c    288  seat u8, u8 0, u16 0, room state[280],
//                                         start tick u32
//     8 PKT_COMMAND        both       92  player command
//     9 PKT_CHAT           both      160  senderName[32], text[128]
//    10 PKT_PING           both   8 (any) two copies of the sender's u32 tick
//    11 PKT_PONG           both        8  the ping's payload unchanged
//    12 PKT_DISCONNECT     both        0  -
//
// Types 0, 1 and any other value are ignored. A host ignores 3, 4, 5 and 7;
// a client ignores 2, 6 and 12.
//
// ROOM STATE (280)                    SEAT, LanSlot (44)
//   off size field                      off size field
//     0  64  roomName                     0   1  kind (1 open, 2 human, 3 computer)
//    64  32  hostName                     1  32  name
//    96   1  mapSize                     33   1  faction 1..4
//    97   1  started                     34   1  aiDifficulty (0 standard, 1 hardcore, 2 easy)
//    98   1  maxPlayers (4)              35   1  ready
//    99   1  zero                        36   1  isHostSeat
//   100 176  slots[4]                    37   3  zero
//   276   4  startTick u32               40   4  ping (float ms)
//
// PLAYER COMMAND, LanCommand (92)
//   off size field
//     0   1  type (0 move, 1 attack, 2 build, 3 produce, 4 HQ upgrade,
//                  5 repair, 6 construct, 7 cancel production, 8 tactic,
//                  9 strike, 10 formation move, 11 rally point)
//     1   1  senderSlot
//     2   1  senderFaction
//     3   1  unitCount (0..16)
//     4  64  unitIds[16] int32
//    68   4  targetId int32 (attack: target; produce: factory building id;
//                              HQ upgrade: the HQ's building id)
//    72   4  targetKind int32 (attack: -1 unit, 1 building; build: BuildingType;
//                                produce: UnitType)
//    76   4  tileX int32 (build)
//    80   4  tileY int32 (build)
//    84   4  x float (move)
//    88   4  y float (move)
//
// The later kinds reuse these fields:
//   4 HQ upgrade         targetId = the HQ
//   5 repair             unitIds, targetId, targetKind -1 unit / 1 building
//   6 construct          unitIds, targetId = the unfinished building
//   7 cancel production  targetId = the factory, tileX = queue slot
//   8 tactic             unitIds, targetKind 1 move, 2 stop, 3 attack, 4 patrol
//   9 strike             x, y = the aim point
//  10 formation move     unitIds, x, y = the grid's centre, tileX = the
//                        first unit's place k0 in the grid, tileY = the
//                        grid's unit count n: unit i goes to place k0 + i
//                        of a ceil(sqrt(n)) column square grid, 36 apart
//  11 rally point       targetId = the producing building, x, y = the point,
//                        targetKind = what was clicked there (-1 a unit,
//                        1 a building, 0 the ground), tileX = its id
// A build may name its builders (own compilers) in unitIds; with none the
// nearest idle compiler builds.
//
// The modifiers of an order for units (1 queued with Shift, 2 attack-move
// with Ctrl) ride in a field the type leaves free: targetKind for move,
// formation move (1 | 2) and construct (1), tileX for attack and repair
// (1), targetId for build (1). A command with any other bit set there is
// refused on arrival.
#pragma once

#include "core/player_order.h"
#include <cstdint>

constexpr uint32_t LAN_MAGIC = 0x51424d48u;  // "HMBQ" read as little-endian
constexpr uint16_t LAN_BEACON_PORT = 25564;
constexpr uint16_t LAN_DEFAULT_PORT = 25565;
constexpr int LAN_BEACON_SIZE = 108;
constexpr int LAN_HEADER_SIZE = 8;
constexpr int LAN_MAX_RECV_PAYLOAD = 8192;   // longer headers are dropped
constexpr int LAN_MAX_SEND_PAYLOAD = 32760;  // header + payload <= 32768
constexpr int LAN_RX_BUFFER_SIZE = 32768;
constexpr int LAN_MAX_SEATS = 4;
constexpr int LAN_MAX_COMMAND_UNITS = 16;
constexpr int LAN_NAME_SIZE = 32;
constexpr int LAN_ROOM_NAME_SIZE = 64;
constexpr int LAN_CHAT_TEXT_SIZE = 128;
constexpr int LAN_REASON_SIZE = 64;

enum LanPacketType : int {
    PKT_JOIN = 2,
    PKT_ACCEPT = 3,
    PKT_REJECT = 4,
    PKT_ROOM_STATE = 5,
    PKT_SLOT_UPDATE = 6,
    PKT_START = 7,
    PKT_COMMAND = 8,
    PKT_CHAT = 9,
    PKT_PING = 10,
    PKT_PONG = 11,
    PKT_DISCONNECT = 12,
};

// Payload sizes as sent (and the minimum a receiver reads).
constexpr int LAN_JOIN_SIZE = 36;
constexpr int LAN_ACCEPT_SIZE = 284;
constexpr int LAN_REJECT_SIZE = 64;
constexpr int LAN_ROOM_STATE_SIZE = 280;
constexpr int LAN_SLOT_UPDATE_SIZE = 4;
constexpr int LAN_START_SIZE = 288;
constexpr int LAN_COMMAND_SIZE = 92;
constexpr int LAN_CHAT_SIZE = 160;
constexpr int LAN_PING_SIZE = 8;
constexpr int LAN_SLOT_SIZE = 44;

enum LanSlotKind : uint8_t { LAN_SLOT_CLEARED = 0, LAN_SLOT_OPEN = 1, LAN_SLOT_HUMAN = 2, LAN_SLOT_AI = 3 };
enum LanCommandType : uint8_t {
    LAN_CMD_MOVE = 0,
    LAN_CMD_ATTACK = 1,
    LAN_CMD_BUILD = 2,
    LAN_CMD_PRODUCE = 3,
    LAN_CMD_HQ_UPGRADE = 4,
    LAN_CMD_REPAIR = 5,
    LAN_CMD_CONSTRUCT = 6,
    LAN_CMD_CANCEL_PRODUCTION = 7,
    LAN_CMD_TACTIC = 8,
    LAN_CMD_STRIKE = 9,
    LAN_CMD_FORMATION_MOVE = 10,
    LAN_CMD_RALLY = 11,
    LAN_CMD_KIND_COUNT = 12,
};
enum LanSlotField : uint8_t { LAN_FIELD_FACTION = 0, LAN_FIELD_READY = 1 };

// In memory the records keep the wire layout (checked below), but every
// byte crosses the wire through the explicit encoders, never by copying
// a struct.
struct LanSlot {
    uint8_t kind;
    char name[LAN_NAME_SIZE];
    uint8_t faction;
    uint8_t aiDifficulty;
    uint8_t ready;
    uint8_t isHostSeat;
    uint8_t reserved[3];
    float ping;
};

struct LanRoomState {
    char roomName[LAN_ROOM_NAME_SIZE];
    char hostName[LAN_NAME_SIZE];
    uint8_t mapSize;
    uint8_t started;
    uint8_t maxPlayers;
    uint8_t reserved;
    LanSlot slots[LAN_MAX_SEATS];
    uint32_t startTick;
};

struct LanCommand {
    uint8_t type;
    uint8_t senderSlot;
    uint8_t senderFaction;
    uint8_t unitCount;
    int32_t unitIds[LAN_MAX_COMMAND_UNITS];
    int32_t targetId;
    int32_t targetKind;  // attack: -1 unit / 1 building; build: BuildingType; produce: UnitType
    int32_t tileX;
    int32_t tileY;
    float x;
    float y;
};

// The faction a seat plays in a LAN match: its own faction when it is 1..4,
// otherwise 1 for seat 0 and 2 for any other seat. The set-up and the
// command checks use this one value. Null room or a seat outside 0..3: 0.
int LanRoom_SeatFaction(const LanRoomState *room, int seat);

// A player's order as it travels (the kinds below PLAYER_ORDER_WIRE_KIND_COUNT
// have the command type's number): the units, the target, the building type
// or unit type, the tile, and a formation's place in its group in the tile
// fields. False (and *cmd untouched) for a null record, another kind or
// more than 16 units.
bool LanCommand_FromOrder(const PlayerOrder *order, LanCommand *cmd);

// The order a command carries, for `faction` (the sender's, checked by the
// caller). False for a null record, an unknown type, more than 16 units,
// modifier bits the type does not allow, or a rally point's clicked kind
// outside -1..1.
bool LanCommand_ToOrder(const LanCommand *cmd, int faction, PlayerOrder *order);

static_assert((int)LAN_CMD_KIND_COUNT == (int)PLAYER_ORDER_WIRE_KIND_COUNT, "every wire order kind is a command type");
static_assert(sizeof(LanSlot) == 44, "LanSlot is 44 bytes on the wire");
static_assert(sizeof(LanRoomState) == 280, "LanRoomState is 280 bytes on the wire");
static_assert(sizeof(LanCommand) == 92, "LanCommand is 92 bytes on the wire");

struct LanBeacon {
    uint16_t version;
    uint16_t port;
    char roomName[LAN_ROOM_NAME_SIZE];
    char hostName[LAN_NAME_SIZE];
    uint8_t humanCount;
    uint8_t maxPlayers;
    uint8_t started;
    uint8_t mapSize;
};

// ---------------------------------------------------------------- text

// Copies `src` (null reads as "") into a field of `size` bytes: at most
// size - 1 bytes, zero-filled after. A cut never splits a UTF-8 sequence.
void LanText_Copy(char *dst, int size, const char *src);

// ---------------------------------------------------------------- beacon

void LanBeacon_Encode(const LanBeacon *beacon, uint8_t out[LAN_BEACON_SIZE]);
// True only for exactly 108 bytes starting with the magic.
bool LanBeacon_Decode(const uint8_t *data, int length, LanBeacon *out);

// ---------------------------------------------------------------- framing

// Writes header + payload into `out`; returns the packet size, or 0 when it
// does not fit `cap`, the payload exceeds 32760 bytes or a payload pointer
// is missing.
int LanPacket_Write(uint8_t *out, int cap, int type, const uint8_t *payload, int length);

// What the front of a receive buffer holds.
enum LanFrameAction {
    LAN_FRAME_NEED_MORE,  // wait for more bytes
    LAN_FRAME_PACKET,     // a whole packet: type, payload at offset 8, `consume` bytes
    LAN_FRAME_DISCARD,    // `consume` bytes of garbage or an oversized header go
};
struct LanFrameStep {
    LanFrameAction action;
    int type;
    int length;   // payload bytes
    int consume;  // bytes to remove from the front
};

// Pure: looks at `count` bytes and says what to do with the front.
LanFrameStep LanFrame_Next(const uint8_t *buf, int count);

// Called with every complete packet in arrival order; return false to stop
// (the connection was closed by the packet).
typedef bool (*LanPacketHandler)(void *ctx, int type, const uint8_t *payload, int length);

// Applies LanFrame_Next until it needs more bytes or the handler stops:
// packets are handed out, garbage removed, and what is left moves to the
// front. `*count` stays within 0..its value on entry; when the handler
// stopped, it is 0 and `*stopped` (optional) is set. Returns the number of
// packets handed out.
int LanFrame_Drain(uint8_t *buf, int *count, LanPacketHandler handler, void *ctx, bool *stopped);

// ---------------------------------------------------------------- payloads
// Encoders write exactly the sent size; decoders read only the minimum
// and return false for a shorter payload.

void LanRoom_Encode(const LanRoomState *room, uint8_t out[LAN_ROOM_STATE_SIZE]);
void LanRoom_Decode(const uint8_t in[LAN_ROOM_STATE_SIZE], LanRoomState *room);

void LanCommand_Encode(const LanCommand *cmd, uint8_t out[LAN_COMMAND_SIZE]);
void LanCommand_Decode(const uint8_t in[LAN_COMMAND_SIZE], LanCommand *cmd);

void LanJoin_Encode(const char *playerName, uint8_t out[LAN_JOIN_SIZE]);
bool LanJoin_Decode(const uint8_t *in, int length, char name[LAN_NAME_SIZE]);

void LanAccept_Encode(int seat, const LanRoomState *room, uint8_t out[LAN_ACCEPT_SIZE]);
bool LanAccept_Decode(const uint8_t *in, int length, int *seat, LanRoomState *room);

void LanReject_Encode(const char *reason, uint8_t out[LAN_REJECT_SIZE]);
bool LanReject_Decode(const uint8_t *in, int length, char reason[LAN_REJECT_SIZE]);

void LanSlotUpdate_Encode(int seat, int field, int value, uint8_t out[LAN_SLOT_UPDATE_SIZE]);
bool LanSlotUpdate_Decode(const uint8_t *in, int length, int *seat, int *field, int *value);

void LanStart_Encode(int seat, const LanRoomState *room, uint32_t tick, uint8_t out[LAN_START_SIZE]);
bool LanStart_Decode(const uint8_t *in, int length, int *seat, LanRoomState *room, uint32_t *tick);

void LanChat_Encode(const char *sender, const char *text, uint8_t out[LAN_CHAT_SIZE]);
bool LanChat_Decode(const uint8_t *in, int length, char sender[LAN_NAME_SIZE], char text[LAN_CHAT_TEXT_SIZE]);

void LanPing_Encode(uint32_t tick, uint8_t out[LAN_PING_SIZE]);
// The second copy of the tick; false for fewer than 8 bytes.
bool LanPong_Decode(const uint8_t *in, int length, uint32_t *tick);
