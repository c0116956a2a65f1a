// The LAN wire format (layout table in lan_protocol.h): explicit
// little-endian readers and writers, so the bytes on the wire never depend
// on how the compiler lays out a struct, and the framing state machine as a
// pure function of the bytes held.
#include "lan/lan_protocol.h"

#include <cstring>

// ---------------------------------------------------------------- bytes

static void Put16(uint8_t *p, uint16_t v) {
    // Writes the low byte first, so 0x1234 goes out as 0x34 then 0x12 whatever the machine's own
    // byte order; every multi-byte field of the wire goes through Put16 or Put32.
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
// Same low-byte-first order over four bytes: 0x11223344 becomes 44 33 22 11.
static void Put32(uint8_t *p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}
// Sends the float's bit pattern, not its value as text or an integer; memcpy moves the bits
// without a pointer cast, so the bytes match LanCommand and slot floats on every machine of the
// same float format.
static void PutF32(uint8_t *p, float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    Put32(p, v);
}
static uint16_t Get16(const uint8_t *p) { return (uint16_t)(p[0] | (p[1] << 8)); }
// Each byte is widened to uint32 before its shift, so the top byte shifted by 24 never lands in a
// signed int.
static uint32_t Get32(const uint8_t *p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
static float GetF32(const uint8_t *p) {
    uint32_t v = Get32(p);
    float f;
    memcpy(&f, &v, 4);
    return f;
}

// A text field as sent: the text cut to size - 1 bytes, zero-filled.
static void PutText(uint8_t *p, int size, const char *text) { LanText_Copy((char *)p, size, text); }

// A text field as received: at most `size` bytes read; a field without a
// zero loses its last byte to the terminator.
static void GetText(char *dst, const uint8_t *p, int size) {
    // Always copies all `size` bytes, so `dst` must hold `size`; a 32-byte field with no zero
    // comes back as 31 characters.
    memcpy(dst, p, (size_t)size);
    dst[size - 1] = '\0';
}

void LanText_Copy(char *dst, int size, const char *src) {
    // The whole destination is zeroed first, so the unused bytes of a wire field are zero on every
    // machine and a null `src` gives an empty field.
    if (dst == nullptr || size <= 0) return;
    memset(dst, 0, (size_t)size);
    if (src == nullptr) return;
    // n stops at the text's end or at size - 1. With size 4 and "a" followed by a three-byte
    // character, n stops at 3 on a continuation byte and backs up to 1, so only "a" is kept; a
    // text that ends early sees its zero there and is not cut.
    int n = 0;
    while (n < size - 1 && src[n] != '\0') n++;
    // Cut before a UTF-8 sequence the limit would split: back up over
    // continuation bytes to the lead byte when the sequence runs past n.
    if (((uint8_t)src[n] & 0xC0u) == 0x80u) {
        while (n > 0 && ((uint8_t)src[n] & 0xC0u) == 0x80u) n--;
    }
    // The remaining bytes stay zero from the memset, so the result is always terminated.
    memcpy(dst, src, (size_t)n);
}

// ---------------------------------------------------------------- beacon

void LanBeacon_Encode(const LanBeacon *b, uint8_t out[LAN_BEACON_SIZE]) {
    // Zeroed first so bytes no field covers go out as zero. The offsets are fixed numbers:
    // resizing LAN_ROOM_NAME_SIZE or LAN_NAME_SIZE means moving every later offset.
    memset(out, 0, LAN_BEACON_SIZE);
    if (b == nullptr) return;
    Put32(out, LAN_MAGIC);
    Put16(out + 4, b->version);
    Put16(out + 6, b->port);
    PutText(out + 8, LAN_ROOM_NAME_SIZE, b->roomName);
    PutText(out + 72, LAN_NAME_SIZE, b->hostName);
    out[104] = b->humanCount;
    out[105] = b->maxPlayers;
    out[106] = b->started;
    out[107] = b->mapSize;
}

bool LanBeacon_Decode(const uint8_t *data, int length, LanBeacon *out) {
    // A beacon must have exactly LAN_BEACON_SIZE bytes and the magic; with a null `out` the call
    // only tests that.
    if (data == nullptr || length != LAN_BEACON_SIZE || Get32(data) != LAN_MAGIC) return false;
    if (out == nullptr) return true;
    out->version = Get16(data + 4);
    out->port = Get16(data + 6);
    GetText(out->roomName, data + 8, LAN_ROOM_NAME_SIZE);
    GetText(out->hostName, data + 72, LAN_NAME_SIZE);
    out->humanCount = data[104];
    out->maxPlayers = data[105];
    out->started = data[106];
    out->mapSize = data[107];
    return true;
}

// ---------------------------------------------------------------- framing

int LanPacket_Write(uint8_t *out, int cap, int type, const uint8_t *payload, int length) {
    // Returns 0 for any refusal, else the bytes written. The header holds the magic, then the
    // payload length, then the type.
    if (out == nullptr || length < 0 || length > LAN_MAX_SEND_PAYLOAD) return 0;
    if (length > 0 && payload == nullptr) return 0;
    if (cap < LAN_HEADER_SIZE + length) return 0;
    Put32(out, LAN_MAGIC);
    Put16(out + 4, (uint16_t)length);
    Put16(out + 6, (uint16_t)type);
    // memmove rather than memcpy, so the payload may already lie inside `out`.
    if (length > 0) memmove(out + LAN_HEADER_SIZE, payload, (size_t)length);
    return LAN_HEADER_SIZE + length;
}

LanFrameStep LanFrame_Next(const uint8_t *buf, int count) {
    // The default asks for more bytes and consumes none, the answer for a null buffer or a partial
    // header.
    LanFrameStep step = {LAN_FRAME_NEED_MORE, 0, 0, 0};
    if (buf == nullptr || count < LAN_HEADER_SIZE) return step;
    if (Get32(buf) == LAN_MAGIC) {
        const int length = Get16(buf + 4);
        // Only the header is skipped, not the claimed payload, so the next step scans the
        // following bytes for a magic.
        if (length > LAN_MAX_RECV_PAYLOAD) {
            step.action = LAN_FRAME_DISCARD;
            step.consume = LAN_HEADER_SIZE;
            return step;
        }
        // A valid header with the payload still arriving consumes nothing; the caller keeps the
        // bytes and waits.
        if (count < LAN_HEADER_SIZE + length) return step;
        step.action = LAN_FRAME_PACKET;
        step.type = Get16(buf + 6);
        step.length = length;
        step.consume = LAN_HEADER_SIZE + length;
        return step;
    }
    // Garbage at the front: skip to the next magic, or keep only the tail
    // that could be the start of a magic split across two reads.
    step.action = LAN_FRAME_DISCARD;
    // With no magic found, all but the last three bytes go: three bytes may be the start of a
    // four-byte magic split across reads. With 10 bytes held and no magic, 7 are consumed and 3
    // kept.
    step.consume = count - 3;
    // Starts at 1 since offset 0 is already known not to be a magic, and stops at count - 4 so
    // Get32 stays inside the buffer.
    for (int i = 1; i <= count - 4; i++) {
        if (Get32(buf + i) == LAN_MAGIC) {
            step.consume = i;
            break;
        }
    }
    return step;
}

int LanFrame_Drain(uint8_t *buf, int *count, LanPacketHandler handler, void *ctx, bool *stoppedOut) {
    if (stoppedOut != nullptr) *stoppedOut = false;
    if (buf == nullptr || count == nullptr) return 0;
    // A negative count is treated as an empty buffer.
    int held = *count;
    if (held < 0) held = 0;
    int start = 0;
    int packets = 0;
    bool stopped = false;
    while (!stopped) {
        const LanFrameStep step = LanFrame_Next(buf + start, held - start);
        // Each other step consumes at least one byte, so the loop ends.
        if (step.action == LAN_FRAME_NEED_MORE) break;
        if (step.action == LAN_FRAME_PACKET) {
            packets++;
            // The payload pointer points into `buf`, which is compacted after the loop, so a
            // handler must copy what it keeps; with no handler, packets are counted and skipped.
            if (handler != nullptr &&
                !handler(ctx, step.type, buf + start + LAN_HEADER_SIZE, step.length))
                stopped = true;
        }
        start += step.consume;
    }
    // A stop discards every byte held, including complete packets after the one that stopped.
    if (stopped) {
        // The handler ended the connection; nothing more is read from it.
        *count = 0;
        if (stoppedOut != nullptr) *stoppedOut = true;
        return packets;
    }
    // The kept tail is moved to the front; the ranges overlap, hence memmove. When everything was
    // consumed, count becomes 0 with nothing moved.
    if (start > 0 && start < held) memmove(buf, buf + start, (size_t)(held - start));
    *count = held - start;
    return packets;
}

// ---------------------------------------------------------------- records

static void EncodeSlot(const LanSlot *s, uint8_t *p) {
    // Bytes 37..39 stay zero so the ping float starts at offset 40.
    memset(p, 0, LAN_SLOT_SIZE);
    p[0] = s->kind;
    PutText(p + 1, LAN_NAME_SIZE, s->name);
    p[33] = s->faction;
    p[34] = s->aiDifficulty;
    p[35] = s->ready;
    p[36] = s->isHostSeat;
    PutF32(p + 40, s->ping);
}

static void DecodeSlot(const uint8_t *p, LanSlot *s) {
    // The whole record is zeroed first, so fields the wire does not carry come back as 0.
    memset(s, 0, sizeof *s);
    s->kind = p[0];
    GetText(s->name, p + 1, LAN_NAME_SIZE);
    s->faction = p[33];
    s->aiDifficulty = p[34];
    s->ready = p[35];
    s->isHostSeat = p[36];
    s->ping = GetF32(p + 40);
}

void LanRoom_Encode(const LanRoomState *room, uint8_t out[LAN_ROOM_STATE_SIZE]) {
    memset(out, 0, LAN_ROOM_STATE_SIZE);
    if (room == nullptr) return;
    PutText(out, LAN_ROOM_NAME_SIZE, room->roomName);
    PutText(out + 64, LAN_NAME_SIZE, room->hostName);
    out[96] = room->mapSize;
    out[97] = room->started;
    out[98] = room->maxPlayers;
    for (int i = 0; i < LAN_MAX_SEATS; i++) EncodeSlot(&room->slots[i], out + 100 + i * LAN_SLOT_SIZE);
    // The fixed 276 assumes the slots end there: 100 + LAN_MAX_SEATS * LAN_SLOT_SIZE must not pass
    // it.
    Put32(out + 276, room->startTick);
}

void LanRoom_Decode(const uint8_t in[LAN_ROOM_STATE_SIZE], LanRoomState *room) {
    if (room == nullptr) return;
    memset(room, 0, sizeof *room);
    GetText(room->roomName, in, LAN_ROOM_NAME_SIZE);
    GetText(room->hostName, in + 64, LAN_NAME_SIZE);
    room->mapSize = in[96];
    room->started = in[97];
    room->maxPlayers = in[98];
    for (int i = 0; i < LAN_MAX_SEATS; i++) DecodeSlot(in + 100 + i * LAN_SLOT_SIZE, &room->slots[i]);
    room->startTick = Get32(in + 276);
}

void LanCommand_Encode(const LanCommand *c, uint8_t out[LAN_COMMAND_SIZE]) {
    memset(out, 0, LAN_COMMAND_SIZE);
    if (c == nullptr) return;
    out[0] = c->type;
    out[1] = c->senderSlot;
    out[2] = c->senderFaction;
    out[3] = c->unitCount;
    // Every unit slot is written, not just unitCount of them. Signed fields travel as their two's
    // complement bits: -1 goes out as FF FF FF FF and Decode turns it back into -1.
    for (int i = 0; i < LAN_MAX_COMMAND_UNITS; i++) Put32(out + 4 + 4 * i, (uint32_t)c->unitIds[i]);
    Put32(out + 68, (uint32_t)c->targetId);
    Put32(out + 72, (uint32_t)c->targetKind);
    Put32(out + 76, (uint32_t)c->tileX);
    Put32(out + 80, (uint32_t)c->tileY);
    PutF32(out + 84, c->x);
    PutF32(out + 88, c->y);
}

void LanCommand_Decode(const uint8_t in[LAN_COMMAND_SIZE], LanCommand *c) {
    if (c == nullptr) return;
    memset(c, 0, sizeof *c);
    c->type = in[0];
    c->senderSlot = in[1];
    c->senderFaction = in[2];
    c->unitCount = in[3];
    for (int i = 0; i < LAN_MAX_COMMAND_UNITS; i++) c->unitIds[i] = (int32_t)Get32(in + 4 + 4 * i);
    c->targetId = (int32_t)Get32(in + 68);
    c->targetKind = (int32_t)Get32(in + 72);
    c->tileX = (int32_t)Get32(in + 76);
    c->tileY = (int32_t)Get32(in + 80);
    c->x = GetF32(in + 84);
    c->y = GetF32(in + 88);
}

// ---------------------------------------------------------------- payloads

void LanJoin_Encode(const char *playerName, uint8_t out[LAN_JOIN_SIZE]) {
    memset(out, 0, LAN_JOIN_SIZE);
    // The leading word is written as 1; LanJoin_Decode does not read it.
    Put32(out, 1u);
    PutText(out + 4, LAN_NAME_SIZE, playerName);
}

bool LanJoin_Decode(const uint8_t *in, int length, char name[LAN_NAME_SIZE]) {
    // Unlike the beacon, longer payloads are accepted and their extra bytes ignored.
    if (in == nullptr || length < LAN_JOIN_SIZE) return false;
    GetText(name, in + 4, LAN_NAME_SIZE);
    return true;
}

void LanAccept_Encode(int seat, const LanRoomState *room, uint8_t out[LAN_ACCEPT_SIZE]) {
    memset(out, 0, LAN_ACCEPT_SIZE);
    out[0] = (uint8_t)seat;
    LanRoom_Encode(room, out + 4);
}

bool LanAccept_Decode(const uint8_t *in, int length, int *seat, LanRoomState *room) {
    if (in == nullptr || length < LAN_ACCEPT_SIZE) return false;
    *seat = in[0];
    LanRoom_Decode(in + 4, room);
    return true;
}

void LanReject_Encode(const char *reason, uint8_t out[LAN_REJECT_SIZE]) { PutText(out, LAN_REJECT_SIZE, reason); }

bool LanReject_Decode(const uint8_t *in, int length, char reason[LAN_REJECT_SIZE]) {
    if (in == nullptr || length < LAN_REJECT_SIZE) return false;
    GetText(reason, in, LAN_REJECT_SIZE);
    return true;
}

void LanSlotUpdate_Encode(int seat, int field, int value, uint8_t out[LAN_SLOT_UPDATE_SIZE]) {
    out[0] = (uint8_t)seat;
    out[1] = (uint8_t)field;
    // Each value keeps only its low byte: 300 goes out as 44.
    out[2] = (uint8_t)value;
    out[3] = 0;
}

bool LanSlotUpdate_Decode(const uint8_t *in, int length, int *seat, int *field, int *value) {
    if (in == nullptr || length < LAN_SLOT_UPDATE_SIZE) return false;
    *seat = in[0];
    *field = in[1];
    *value = in[2];
    return true;
}

void LanStart_Encode(int seat, const LanRoomState *room, uint32_t tick, uint8_t out[LAN_START_SIZE]) {
    memset(out, 0, LAN_START_SIZE);
    out[0] = (uint8_t)seat;
    LanRoom_Encode(room, out + 4);
    // The tick follows the room record, which ends with startTick at 276..279, so 4 + 280 = 284.
    Put32(out + 284, tick);
}

bool LanStart_Decode(const uint8_t *in, int length, int *seat, LanRoomState *room, uint32_t *tick) {
    if (in == nullptr || length < LAN_START_SIZE) return false;
    *seat = in[0];
    LanRoom_Decode(in + 4, room);
    *tick = Get32(in + 284);
    return true;
}

void LanChat_Encode(const char *sender, const char *text, uint8_t out[LAN_CHAT_SIZE]) {
    PutText(out, LAN_NAME_SIZE, sender);
    // The text field starts right after the sender field, with no padding.
    PutText(out + LAN_NAME_SIZE, LAN_CHAT_TEXT_SIZE, text);
}

bool LanChat_Decode(const uint8_t *in, int length, char sender[LAN_NAME_SIZE], char text[LAN_CHAT_TEXT_SIZE]) {
    if (in == nullptr || length < LAN_CHAT_SIZE) return false;
    GetText(sender, in, LAN_NAME_SIZE);
    GetText(text, in + LAN_NAME_SIZE, LAN_CHAT_TEXT_SIZE);
    return true;
}

void LanPing_Encode(uint32_t tick, uint8_t out[LAN_PING_SIZE]) {
    // The tick is written twice; LanPong_Decode reads the copy at offset 4.
    Put32(out, tick);
    Put32(out + 4, tick);
}

bool LanPong_Decode(const uint8_t *in, int length, uint32_t *tick) {
    if (in == nullptr || length < LAN_PING_SIZE) return false;
    *tick = Get32(in + 4);
    return true;
}

int LanRoom_SeatFaction(const LanRoomState *room, int seat) {
    if (room == nullptr || seat < 0 || seat >= LAN_MAX_SEATS) return 0;
    const int f = room->slots[seat].faction;
    // A stored faction of 1..4 is used as is; anything else falls back to 1 for seat 0 and 2 for
    // other seats. Null room or bad seat gives 0.
    if (f >= 1 && f <= 4) return f;
    return seat == 0 ? 1 : 2;
}

bool LanCommand_FromOrder(const PlayerOrder *o, LanCommand *c) {
    // Every check runs before anything is written, and the command is built in `out`, so `c` is
    // untouched on failure.
    if (o == nullptr || c == nullptr) return false;
    if (o->kind < 0 || o->kind >= PLAYER_ORDER_WIRE_KIND_COUNT) return false;
    if (o->unitCount < 0 || o->unitCount > LAN_MAX_COMMAND_UNITS) return false;
    LanCommand out;
    memset(&out, 0, sizeof out);
    out.type = (uint8_t)o->kind;
    out.senderFaction = (uint8_t)o->faction;
    out.unitCount = (uint8_t)o->unitCount;
    // Only unitCount ids are copied; the rest stay zero from the memset.
    for (int i = 0; i < o->unitCount; i++) out.unitIds[i] = o->unitIds[i];
    out.targetId = o->targetId;
    // The one "kind" field of the wire: the target's flag, or the type.
    switch (o->kind) {
    case PLAYER_ORDER_ATTACK:
    case PLAYER_ORDER_REPAIR: out.targetKind = o->targetFlag; break;
    case PLAYER_ORDER_BUILD:
    case PLAYER_ORDER_PRODUCE:
    case PLAYER_ORDER_TACTIC: out.targetKind = o->value; break;
    case PLAYER_ORDER_RALLY: out.targetKind = o->targetFlag; break;
    // The modifiers (a build's ride in targetId, copied above).
    case PLAYER_ORDER_MOVE:
    case PLAYER_ORDER_FORMATION:
    case PLAYER_ORDER_CONSTRUCT: out.targetKind = o->value; break;
    default: break;
    }
    out.tileX = o->tileX;
    out.tileY = o->tileY;
    // These lines overwrite tileX set just above, so cancel, rally, attack and repair orders lose
    // their tile X on the wire; formation loses both tile fields.
    if (o->kind == PLAYER_ORDER_CANCEL) out.tileX = o->value;  // the queue slot
    if (o->kind == PLAYER_ORDER_RALLY) out.tileX = o->value;   // the id clicked on
    if (o->kind == PLAYER_ORDER_ATTACK || o->kind == PLAYER_ORDER_REPAIR) out.tileX = o->value;  // the modifiers
    if (o->kind == PLAYER_ORDER_FORMATION) {
        out.tileX = o->groupFirst;
        out.tileY = o->groupSize;
    }
    out.x = o->point.x;
    out.y = o->point.y;
    *c = out;
    return true;
}

bool LanCommand_ToOrder(const LanCommand *c, int faction, PlayerOrder *o) {
    if (c == nullptr || o == nullptr) return false;
    // type is a byte, so only the upper bound needs a check.
    if (c->type >= PLAYER_ORDER_WIRE_KIND_COUNT || c->unitCount > LAN_MAX_COMMAND_UNITS) return false;
    PlayerOrder out = {};
    out.kind = c->type;
    out.faction = faction;
    out.unitCount = c->unitCount;
    for (int i = 0; i < c->unitCount; i++) out.unitIds[i] = c->unitIds[i];
    out.targetId = c->targetId;
    out.point = {c->x, c->y};
    out.tileX = c->tileX;
    out.tileY = c->tileY;
    switch (c->type) {
    case PLAYER_ORDER_ATTACK:
    case PLAYER_ORDER_REPAIR: out.targetFlag = c->targetKind; break;
    case PLAYER_ORDER_BUILD:
    case PLAYER_ORDER_PRODUCE:
    case PLAYER_ORDER_TACTIC: out.value = c->targetKind; break;
    case PLAYER_ORDER_CANCEL: out.value = c->tileX; break;
    case PLAYER_ORDER_FORMATION:
        out.groupFirst = c->tileX;
        out.groupSize = c->tileY;
        out.value = c->targetKind;
        break;
    case PLAYER_ORDER_MOVE:
    case PLAYER_ORDER_CONSTRUCT: out.value = c->targetKind; break;
    case PLAYER_ORDER_RALLY:
        // A rally's flag must be -1, 0 or 1; any other value refuses the whole command.
        if (c->targetKind < -1 || c->targetKind > 1) return false;
        out.targetFlag = c->targetKind;
        out.value = c->tileX;
        break;
    default: break;
    }
    // Runs after the switch, so attack and repair take their modifiers from tileX, mirroring
    // LanCommand_FromOrder.
    if (c->type == PLAYER_ORDER_ATTACK || c->type == PLAYER_ORDER_REPAIR) out.value = c->tileX;
    // Modifier bits the type does not carry are a malformed command.
    if ((PlayerOrder_GetFlags(&out) & ~PlayerOrder_AllowedFlags(out.kind)) != 0) return false;
    *o = out;
    // Reached only after the flag check, so `o` is written only for a command whose kind allows
    // every flag it carries.
    return true;
}
