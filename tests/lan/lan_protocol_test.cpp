// The wire format against hand-written bytes, and the framing over the
// stream shapes a network really produces: split, merged, garbage, an
// oversized header, a magic split across reads.
#include "lan/lan_protocol.h"

#include "core/data_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds the 8-byte frame header: the magic "HMBQ", then the payload length and the type, each as
// two little-endian bytes. For example, length 160 gives A0 00. Only the low 16 bits of each value
// are kept, so 9000 still fits as 28 23.
Bytes Header(int length, int type) {
    return {'H', 'M', 'B', 'Q', (uint8_t)length, (uint8_t)(length >> 8), (uint8_t)type, (uint8_t)(type >> 8)};
}

// The header's length field is always the payload's size, so the frame is well formed unless the
// payload is over 65535 bytes.
Bytes Packet(int type, const Bytes &payload) {
    Bytes b = Header((int)payload.size(), type);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// Joins the parts in the order given, so a case's stream reads left to right as the bytes arrive.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Keeps each delivered packet's type and payload in delivery order, so a case can compare both
// order and content.
struct Seen {
    std::vector<std::pair<int, Bytes>> packets;
};

// The handler passed to LanFrame_Drain, with `ctx` as a Seen. It copies the payload because the
// next read writes over the receive buffer. Returning true lets the drain go on to the next
// packet.
bool Record(void *ctx, int type, const uint8_t *payload, int length) {
    ((Seen *)ctx)->packets.push_back({type, Bytes(payload, payload + length)});
    return true;
}

// Feeds `stream` in the given chunk sizes (the rest in one last chunk)
// through a receive buffer, draining after each read like a connection.
Seen FeedInChunks(const Bytes &stream, const std::vector<int> &chunks, int *left = nullptr) {
    Seen seen;
    // The buffer is static, so bytes from an earlier call stay in it, but `count` starts at 0, so
    // they are never read.
    static uint8_t buf[LAN_RX_BUFFER_SIZE];
    int count = 0;
    size_t pos = 0;
    size_t k = 0;
    while (pos < stream.size()) {
        // Takes the next listed chunk size, or the whole rest once the list runs out. For example,
        // {3, 5, 1, 100} over a 16-byte ping plus a 168-byte chat reads 3, 5, 1, 100 and then the
        // last 75 bytes.
        size_t n = k < chunks.size() ? (size_t)chunks[k++] : stream.size() - pos;
        // A listed size past the end is cut to what is left, so a case may overstate its last
        // chunk.
        if (n > stream.size() - pos) n = stream.size() - pos;
        // Appends after whatever the previous drain left. This relies on LanFrame_Drain keeping
        // its unconsumed bytes at the start of `buf`.
        memcpy(buf + count, stream.data() + pos, n);
        count += (int)n;
        pos += n;
        // Draining after every read, rather than once at the end, is what makes a header or magic
        // split across reads a real test.
        LanFrame_Drain(buf, &count, Record, &seen, nullptr);
        // Whatever the drain leaves must still fit the receive buffer, so no stream shape may make
        // it keep more than that.
        EXPECT_LE(count, LAN_RX_BUFFER_SIZE);
    }
    // `left` is the byte count the last drain kept: a partial packet, or a tail that might still
    // start a magic.
    if (left) *left = count;
    return seen;
}

TEST(LanFrame, StreamShapesDeliverWholePacketsInOrder) {
    const Bytes a = Packet(PKT_CHAT, Bytes(160, 'a'));
    const Bytes b = Packet(PKT_PING, {1, 2, 3, 4, 1, 2, 3, 4});
    const Bytes c = Packet(PKT_DISCONNECT, {});
    // Holds a false start, "HMB" then 'y', and ends in "HM". Followed by a packet, this gives
    // "HMHMBQ", so the real magic starts two bytes after the first 'H'.
    const Bytes garbage = {'x', 'H', 'M', 'B', 'y', 0, 0, 0, 0, 0, 'H', 'M'};
    Bytes oversized = Header(9000, PKT_CHAT);  // 9000 > 8192: its 8 bytes go
    // `types` is the expected delivery order, and `left` is the byte count the final drain must
    // keep. With 50 bytes of 'g' that is 3, because a magic could still begin in the last 3 bytes.
    struct Case {
        const char *name;
        Bytes stream;
        std::vector<int> chunks;
        std::vector<int> types;
        int left;
    } cases[] = {
        {"one read", Cat({a, b, c}), {}, {PKT_CHAT, PKT_PING, PKT_DISCONNECT}, 0},
        {"merged into one read", Cat({a, b}), {(int)(a.size() + b.size())}, {PKT_CHAT, PKT_PING}, 0},
        {"split byte by byte", Cat({a, b}), std::vector<int>(a.size() + b.size(), 1), {PKT_CHAT, PKT_PING}, 0},
        {"split inside the header", Cat({b, a}), {3, 5, 1, 100}, {PKT_PING, PKT_CHAT}, 0},
        {"garbage before a packet", Cat({garbage, b}), {}, {PKT_PING}, 0},
        {"magic split across reads after garbage", Cat({Bytes(40, 'z'), b}), {42, 1, 1}, {PKT_PING}, 0},
        {"9000-byte header then a packet", Cat({oversized, Bytes(20, 'q'), a}), {}, {PKT_CHAT}, 0},
        {"garbage with no magic keeps 3 bytes", Bytes(50, 'g'), {}, {}, 3},
        {"incomplete packet waits", Cat({a, Bytes(b.begin(), b.begin() + 10)}), {}, {PKT_CHAT}, 10},
        {"unknown types still framed", Cat({Packet(0, {}), Packet(999, {7}), c}), {}, {0, 999, PKT_DISCONNECT}, 0},
    };
    // A case whose stream ends mid-packet, such as a chat followed by the first 10 bytes of a
    // ping, delivers the chat and keeps exactly those 10 bytes.
    for (const Case &tc : cases) {
        int left = -1;
        Seen seen = FeedInChunks(tc.stream, tc.chunks, &left);
        std::vector<int> types;
        for (auto &p : seen.packets) types.push_back(p.first);
        EXPECT_EQ(types, tc.types) << tc.name;
        EXPECT_EQ(left, tc.left) << tc.name;
        for (auto &p : seen.packets) {
            // Every chat in the cases carries 160 'a' bytes. Checking that content catches any
            // stray 'q' or garbage byte taken into the payload.
            if (p.first == PKT_CHAT) {
                EXPECT_EQ(p.second, Bytes(160, 'a')) << tc.name;
            }
        }
    }
}

TEST(LanFrame, NextIsPureAndFollowsTheResyncRule) {
    // One byte over the 8192 limit: only the 8 header bytes are discarded, and the bytes after
    // them are searched again.
    const Bytes oversized = Header(8193, 5);
    LanFrameStep s = LanFrame_Next(oversized.data(), (int)oversized.size());
    EXPECT_EQ(s.action, LAN_FRAME_DISCARD);
    EXPECT_EQ(s.consume, 8);
    // Exactly 8192 is accepted, and the step consumes the 8-byte header plus the payload: 8 + 8192
    // = 8200.
    const Bytes limit = Cat({Header(8192, 5), Bytes(8192, 0)});
    s = LanFrame_Next(limit.data(), (int)limit.size());
    EXPECT_EQ(s.action, LAN_FRAME_PACKET);
    EXPECT_EQ(s.length, 8192);
    EXPECT_EQ(s.consume, 8200);
    // The packet is one byte short, so nothing is consumed and the frame waits.
    s = LanFrame_Next(limit.data(), 8199);
    EXPECT_EQ(s.action, LAN_FRAME_NEED_MORE);
    // With fewer than 8 bytes there is not yet a whole header to judge.
    s = LanFrame_Next(limit.data(), 7);
    EXPECT_EQ(s.action, LAN_FRAME_NEED_MORE);
    // The magic is searched from offset 1 to count - 4.
    const Bytes tail = {'H', 'x', 'x', 'x', 'x', 'H', 'M', 'B', 'Q'};
    // The 'H' at offset 0 is not followed by "MBQ", and the search starts at offset 1, so the
    // frame always moves forward. The magic is found at offset 5, so the 5 bytes before it are
    // dropped.
    s = LanFrame_Next(tail.data(), (int)tail.size());
    EXPECT_EQ(s.action, LAN_FRAME_DISCARD);
    EXPECT_EQ(s.consume, 5);
}

// Only the first packet reaches the handler. Its false return makes the drain report 1 packet, set
// `stopped` and set `count` to 0, so the ping behind it is discarded rather than kept for a later
// read.
TEST(LanFrame, StoppingHandlerEmptiesTheBuffer) {
    Bytes stream = Cat({Packet(PKT_DISCONNECT, {}), Packet(PKT_PING, {1, 2, 3, 4, 5, 6, 7, 8})});
    uint8_t buf[64];
    memcpy(buf, stream.data(), stream.size());
    int count = (int)stream.size();
    bool stopped = false;
    int calls = 0;
    // The lambda counts its calls through `ctx` and refuses each packet.
    auto stop = [](void *ctx, int, const uint8_t *, int) {
        ++*(int *)ctx;
        return false;
    };
    EXPECT_EQ(LanFrame_Drain(buf, &count, stop, &calls, &stopped), 1);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(calls, 1);
}

// LanPacket_Write returns the number of bytes written, or 0 when it refuses.
TEST(LanPacket, WriteRefusesWhatCannotBeSent) {
    static uint8_t big[LAN_HEADER_SIZE + LAN_MAX_SEND_PAYLOAD + 1];
    static uint8_t payload[LAN_MAX_SEND_PAYLOAD + 1];
    // The largest allowed payload fills the frame to 8 + LAN_MAX_SEND_PAYLOAD = 32768 bytes.
    EXPECT_EQ(LanPacket_Write(big, (int)sizeof big, 9, payload, LAN_MAX_SEND_PAYLOAD), 32768);
    EXPECT_EQ(LanPacket_Write(big, (int)sizeof big, 9, payload, LAN_MAX_SEND_PAYLOAD + 1), 0);
    // A 3-byte payload needs 11 bytes, more than the 10 given.
    EXPECT_EQ(LanPacket_Write(big, 10, 9, payload, 3), 0);
    // A null payload is refused when its length is not zero.
    EXPECT_EQ(LanPacket_Write(big, 10, 9, nullptr, 2), 0);
    // A null, empty payload gives a bare header that exactly fills 8 bytes.
    EXPECT_EQ(LanPacket_Write(big, 8, PKT_DISCONNECT, nullptr, 0), 8);
    EXPECT_EQ(Bytes(big, big + 8), Header(0, PKT_DISCONNECT));
}

// ---------------------------------------------------------------- records

Bytes Text(const char *s, int size) {
    // A fixed-size field padded with zeros, as the encoders write it. `s` must fit within `size`
    // bytes.
    Bytes b(size, 0);
    memcpy(b.data(), s, strlen(s));
    return b;
}
// Little-endian: 0x01020304 gives 04 03 02 01.
Bytes U32(uint32_t v) { return {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)}; }
// The float's bit pattern, little-endian. -0.0f gives 00 00 00 80.
Bytes F32(float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    return U32(v);
}

LanRoomState SampleRoom(void) {
    LanRoomState r;
    // Zeroing first makes the padding bytes equal too, which the memcmp after decoding depends on.
    memset(&r, 0, sizeof r);
    strcpy(r.roomName, "赛博联阵房间 #1");
    strcpy(r.hostName, "Host");
    r.mapSize = 2;
    r.started = 1;
    r.maxPlayers = 4;
    for (int i = 0; i < 4; i++) {
        // Kinds are 2, 2, 3, 1 for seats 0 to 3, so each slot's bytes differ; pings are 0, 12.5,
        // 25 and 37.5.
        r.slots[i].kind = (uint8_t)(i == 3 ? 1 : i == 2 ? 3 : 2);
        snprintf(r.slots[i].name, sizeof r.slots[i].name, "P%d", i);
        r.slots[i].faction = (uint8_t)(i + 1);
        r.slots[i].aiDifficulty = (uint8_t)(i == 2);
        r.slots[i].ready = 1;
        r.slots[i].isHostSeat = (uint8_t)(i == 0);
        r.slots[i].ping = 12.5f * (float)i;
    }
    r.startTick = 0xA1B2C3D4u;
    return r;
}

// Room name 64 + host name 32 + 4 bytes = 100. Each slot is kind 1 + name 32 + 7 bytes + ping 4 =
// 44, and four slots make 176. With the 4-byte start tick the total is 280.
Bytes SampleRoomBytes(void) {
    Bytes b = Cat({Text("赛博联阵房间 #1", 64), Text("Host", 32), {2, 1, 4, 0}});
    for (int i = 0; i < 4; i++) {
        char name[8];
        snprintf(name, sizeof name, "P%d", i);
        b = Cat({b, {(uint8_t)(i == 3 ? 1 : i == 2 ? 3 : 2)}, Text(name, 32),
                 {(uint8_t)(i + 1), (uint8_t)(i == 2), 1, (uint8_t)(i == 0), 0, 0, 0}, F32(12.5f * (float)i)});
    }
    // The start tick 0xA1B2C3D4 in little-endian order.
    return Cat({b, {0xD4, 0xC3, 0xB2, 0xA1}});
}

TEST(LanRecords, RoomStateMatchesItsWrittenLayout) {
    const LanRoomState room = SampleRoom();
    uint8_t out[LAN_ROOM_STATE_SIZE];
    LanRoom_Encode(&room, out);
    EXPECT_EQ(Bytes(out, out + 280), SampleRoomBytes());
    LanRoomState back;
    LanRoom_Decode(out, &back);
    // Decoding must give back the very struct, padding included, not merely equal fields.
    EXPECT_EQ(memcmp(&back, &room, sizeof room), 0);
}

TEST(LanRecords, CommandMatchesItsWrittenLayout) {
    LanCommand c;
    // Zeroed so that unset unit ids encode as 0 and the memcmp below can pass.
    memset(&c, 0, sizeof c);
    c.type = LAN_CMD_BUILD;
    c.senderSlot = 2;
    c.senderFaction = 3;
    c.unitCount = 2;
    c.unitIds[0] = 7;
    c.unitIds[1] = -2;
    c.targetId = 0x01020304;
    c.targetKind = -1;
    c.tileX = 2147483647;
    c.tileY = 5;
    c.x = 1.5f;
    c.y = -0.0f;
    // The four leading bytes are type, sender slot, sender faction and unit count; LAN_CMD_BUILD
    // is written as 2.
    Bytes expect = {2, 2, 3, 2};
    expect = Cat({expect, U32(7), U32(0xFFFFFFFEu)});
    for (int i = 2; i < 16; i++) expect = Cat({expect, U32(0)});
    // Then 16 ids of 4 bytes and six 4-byte fields: 4 + 64 + 24 = 92. Negatives are written in
    // two's complement, -2 as FE FF FF FF, and -0.0f keeps its sign bit.
    expect = Cat({expect, U32(0x01020304), U32(0xFFFFFFFFu), U32(0x7FFFFFFF), U32(5), F32(1.5f), {0, 0, 0, 0x80}});
    uint8_t out[LAN_COMMAND_SIZE];
    LanCommand_Encode(&c, out);
    EXPECT_EQ(Bytes(out, out + 92), expect);
    LanCommand back;
    LanCommand_Decode(out, &back);
    EXPECT_EQ(memcmp(&back, &c, sizeof c), 0);
}

// Each decoder must also refuse a payload one byte short of its fixed size.
TEST(LanRecords, EveryMessagePayloadAgainstHandWrittenBytes) {
    const LanRoomState room = SampleRoom();
    uint8_t buf[400];

    LanJoin_Encode("Ada", buf);
    // A 4-byte value of 1 before the 32-byte name, 36 bytes in all.
    EXPECT_EQ(Bytes(buf, buf + 36), Cat({U32(1), Text("Ada", 32)}));
    char name[32];
    ASSERT_TRUE(LanJoin_Decode(buf, 36, name));
    EXPECT_STREQ(name, "Ada");
    EXPECT_FALSE(LanJoin_Decode(buf, 35, name));

    LanAccept_Encode(2, &room, buf);
    // The seat as 4 bytes, then the 280-byte room: 284.
    EXPECT_EQ(Bytes(buf, buf + 284), Cat({{2, 0, 0, 0}, SampleRoomBytes()}));
    int seat = -1;
    LanRoomState r2;
    ASSERT_TRUE(LanAccept_Decode(buf, 284, &seat, &r2));
    EXPECT_EQ(seat, 2);
    EXPECT_FALSE(LanAccept_Decode(buf, 283, &seat, &r2));

    LanReject_Encode("房间已满，无法加入", buf);
    EXPECT_EQ(Bytes(buf, buf + 64), Text("房间已满，无法加入", 64));
    char reason[64];
    ASSERT_TRUE(LanReject_Decode(buf, 64, reason));
    EXPECT_STREQ(reason, "房间已满，无法加入");
    EXPECT_FALSE(LanReject_Decode(buf, 63, reason));

    LanSlotUpdate_Encode(3, 1, 1, buf);
    // Seat, field and value, then a zero byte.
    EXPECT_EQ(Bytes(buf, buf + 4), Bytes({3, 1, 1, 0}));
    int f = 0, v = 0;
    ASSERT_TRUE(LanSlotUpdate_Decode(buf, 4, &seat, &f, &v));
    // Packs the three decoded values into one number, so 3, 1, 1 reads as 311.
    EXPECT_EQ(seat * 100 + f * 10 + v, 311);
    EXPECT_FALSE(LanSlotUpdate_Decode(buf, 3, &seat, &f, &v));

    LanStart_Encode(1, &room, 0x11223344u, buf);
    // Seat 4 + room 280 + start tick 4 = 288.
    EXPECT_EQ(Bytes(buf, buf + 288), Cat({{1, 0, 0, 0}, SampleRoomBytes(), {0x44, 0x33, 0x22, 0x11}}));
    uint32_t tick = 0;
    ASSERT_TRUE(LanStart_Decode(buf, 288, &seat, &r2, &tick));
    EXPECT_EQ(tick, 0x11223344u);
    EXPECT_FALSE(LanStart_Decode(buf, 287, &seat, &r2, &tick));

    LanChat_Encode("系统", "hello", buf);
    // A 32-byte sender and 128 bytes of text: 160.
    EXPECT_EQ(Bytes(buf, buf + 160), Cat({Text("系统", 32), Text("hello", 128)}));
    char sender[32], text[128];
    ASSERT_TRUE(LanChat_Decode(buf, 160, sender, text));
    EXPECT_STREQ(text, "hello");
    EXPECT_FALSE(LanChat_Decode(buf, 159, sender, text));

    LanPing_Encode(0xCAFEBABEu, buf);
    // A ping carries its value twice, and LanPong_Decode reads that value back from the ping
    // payload.
    EXPECT_EQ(Bytes(buf, buf + 8), Cat({U32(0xCAFEBABEu), U32(0xCAFEBABEu)}));
    ASSERT_TRUE(LanPong_Decode(buf, 8, &tick));
    EXPECT_EQ(tick, 0xCAFEBABEu);
    EXPECT_FALSE(LanPong_Decode(buf, 7, &tick));
}

TEST(LanRecords, TextsAreCutAndTerminated) {
    // A sender cuts to size - 1 bytes and never splits a character.
    char field[8];
    LanText_Copy(field, 8, "abcdefghij");
    EXPECT_STREQ(field, "abcdefg");
    LanText_Copy(field, 8, "ab中文");  // 2 + 3 + 3 bytes: the second ideograph would be cut
    // "ab" is 2 bytes and each ideograph 3. Seven bytes would split the second ideograph, so 5
    // bytes are kept.
    EXPECT_STREQ(field, "ab中");
    LanText_Copy(field, 8, nullptr);
    EXPECT_STREQ(field, "");
    // A receiver reads an unterminated field only within its size.
    Bytes chat(160, 'A');
    char sender[32], text[128];
    ASSERT_TRUE(LanChat_Decode(chat.data(), 160, sender, text));
    EXPECT_EQ(strlen(sender), 31u);
    EXPECT_EQ(strlen(text), 127u);
}

TEST(LanBeacon, OnlyExactly108BytesWithTheMagic) {
    LanBeacon b;
    memset(&b, 0, sizeof b);
    b.version = 1;
    b.port = 25565;
    strcpy(b.roomName, "Room");
    strcpy(b.hostName, "Host");
    b.humanCount = 2;
    b.maxPlayers = 4;
    b.started = 1;
    b.mapSize = 0;
    // Four spare bytes, so the 109-byte decode reads initialised memory.
    uint8_t out[LAN_BEACON_SIZE + 4] = {};
    LanBeacon_Encode(&b, out);
    EXPECT_EQ(Bytes(out, out + 108),
              Cat({{'H', 'M', 'B', 'Q', 1, 0, 0xDD, 0x63}, Text("Room", 64), Text("Host", 32), {2, 4, 1, 0}}));
    LanBeacon back;
    EXPECT_TRUE(LanBeacon_Decode(out, 108, &back));
    EXPECT_EQ(back.port, 25565);
    EXPECT_STREQ(back.hostName, "Host");
    EXPECT_FALSE(LanBeacon_Decode(out, 107, &back));
    EXPECT_FALSE(LanBeacon_Decode(out, 109, &back));
    out[0] = 'X';
    EXPECT_FALSE(LanBeacon_Decode(out, 108, &back));
}

}  // namespace

namespace {

// An order through the wire and back: FromOrder, the 92 bytes, ToOrder.
bool RoundTrip(const PlayerOrder &in, PlayerOrder *out) {
    LanCommand c;
    // Fails at once when the order cannot become a command, without encoding anything.
    if (!LanCommand_FromOrder(&in, &c)) return false;
    uint8_t bytes[LAN_COMMAND_SIZE];
    LanCommand_Encode(&c, bytes);
    LanCommand back;
    LanCommand_Decode(bytes, &back);
    // The faction is handed to LanCommand_ToOrder from the original order as an argument.
    return LanCommand_ToOrder(&back, in.faction, out);
}

}  // namespace

// Shift and Ctrl travel with the orders they modify, and the rally point
// as a command of its own, each field coming back as it left.
TEST(LanCommands, ModifiersAndTheRallyPointCrossTheWire) {
    struct Case {
        int kind, flags;
    } cases[] = {
        {PLAYER_ORDER_MOVE, PLAYER_ORDER_FLAG_QUEUE | PLAYER_ORDER_FLAG_ATTACK_MOVE},
        {PLAYER_ORDER_FORMATION, PLAYER_ORDER_FLAG_ATTACK_MOVE},
        {PLAYER_ORDER_ATTACK, PLAYER_ORDER_FLAG_QUEUE},
        {PLAYER_ORDER_REPAIR, PLAYER_ORDER_FLAG_QUEUE},
        {PLAYER_ORDER_CONSTRUCT, PLAYER_ORDER_FLAG_QUEUE},
        {PLAYER_ORDER_BUILD, PLAYER_ORDER_FLAG_QUEUE},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.kind);
        PlayerOrder o = {};
        o.kind = k.kind;
        o.faction = 2;
        o.unitCount = 2;
        o.unitIds[0] = 7, o.unitIds[1] = 9;
        o.point = {321.5f, 654.25f};
        // Each kind fills only the fields it carries, and only those are compared below.
        if (k.kind == PLAYER_ORDER_ATTACK || k.kind == PLAYER_ORDER_REPAIR) o.targetId = 44, o.targetFlag = 1;
        if (k.kind == PLAYER_ORDER_CONSTRUCT) o.targetId = 45;
        if (k.kind == PLAYER_ORDER_FORMATION) o.groupFirst = 16, o.groupSize = 20;
        if (k.kind == PLAYER_ORDER_BUILD) o.value = BUILDING_FUSION_PLANT, o.tileX = 12, o.tileY = 30;
        PlayerOrder_SetFlags(&o, k.flags);
        PlayerOrder back;
        ASSERT_TRUE(RoundTrip(o, &back));
        EXPECT_EQ(PlayerOrder_GetFlags(&back), k.flags);
        EXPECT_EQ(back.unitCount, 2);
        EXPECT_EQ(back.unitIds[1], 9);
        if (k.kind == PLAYER_ORDER_MOVE || k.kind == PLAYER_ORDER_FORMATION) {
            EXPECT_EQ(back.point.x, 321.5f);
            EXPECT_EQ(back.point.y, 654.25f);
        }
        if (k.kind == PLAYER_ORDER_ATTACK || k.kind == PLAYER_ORDER_REPAIR) {
            EXPECT_EQ(back.targetId, 44);
            EXPECT_EQ(back.targetFlag, 1);
        }
        if (k.kind == PLAYER_ORDER_CONSTRUCT) {
            EXPECT_EQ(back.targetId, 45);
        }
        if (k.kind == PLAYER_ORDER_FORMATION) {
            EXPECT_EQ(back.groupFirst, 16);
            EXPECT_EQ(back.groupSize, 20);
        }
        if (k.kind == PLAYER_ORDER_BUILD) {
            EXPECT_EQ(back.value, BUILDING_FUSION_PLANT);
            EXPECT_EQ(back.tileX, 12);
            EXPECT_EQ(back.tileY, 30);
        }
    }

    PlayerOrder rally = {};
    rally.kind = PLAYER_ORDER_RALLY;
    rally.faction = 3;
    rally.targetId = 6;
    // -1 is one of the three clicked kinds a rally point accepts.
    rally.targetFlag = -1;
    rally.value = 77;
    rally.point = {900.0f, 1200.5f};
    PlayerOrder back;
    ASSERT_TRUE(RoundTrip(rally, &back));
    EXPECT_EQ(back.kind, PLAYER_ORDER_RALLY);
    EXPECT_EQ(back.targetId, 6);
    EXPECT_EQ(back.targetFlag, -1);
    EXPECT_EQ(back.value, 77);
    EXPECT_EQ(back.point.y, 1200.5f);
}

// A command with modifier bits its type does not carry, or a rally point
// whose clicked kind is not -1, 0 or 1, is refused on arrival.
TEST(LanCommands, MalformedModifiersAndRallyKindsAreRefused) {
    struct Case {
        const char *what;
        int type;
        int targetId, targetKind, tileX;
        bool taken;
    } cases[] = {
        {"move, queued attack-move", LAN_CMD_MOVE, 0, 3, 0, true},
        {"move, unknown bit", LAN_CMD_MOVE, 0, 4, 0, false},
        {"formation, negative", LAN_CMD_FORMATION_MOVE, 0, -1, 0, false},
        {"attack, queued", LAN_CMD_ATTACK, 5, -1, 1, true},
        {"attack, attack-move", LAN_CMD_ATTACK, 5, -1, 2, false},
        {"repair, unknown bit", LAN_CMD_REPAIR, 5, 1, 8, false},
        {"construct, attack-move", LAN_CMD_CONSTRUCT, 5, 2, 0, false},
        {"build, queued", LAN_CMD_BUILD, 1, BUILDING_FUSION_PLANT, 10, true},
        {"build, attack-move", LAN_CMD_BUILD, 2, BUILDING_FUSION_PLANT, 10, false},
        {"rally on the ground", LAN_CMD_RALLY, 1, 0, 0, true},
        {"rally on a unit", LAN_CMD_RALLY, 1, -1, 12, true},
        {"rally, clicked kind 2", LAN_CMD_RALLY, 1, 2, 12, false},
        {"type 12", 12, 0, 0, 0, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // Zeroing leaves the sender fields at 0; each case then sets only the fields it varies.
        LanCommand c = {};
        c.type = (uint8_t)k.type;
        c.unitCount = 1;
        c.unitIds[0] = 3;
        c.targetId = k.targetId;
        c.targetKind = k.targetKind;
        c.tileX = k.tileX;
        c.tileY = 10;
        c.x = 100.0f;
        c.y = 100.0f;
        PlayerOrder o;
        // The cases read modifier values as 1 queued, 2 attack-move and 3 both. A bit a type does
        // not carry, an unknown bit, a negative value, a clicked kind of 2 or an unknown type 12
        // must each be refused.
        EXPECT_EQ(LanCommand_ToOrder(&c, 1, &o), k.taken);
    }
}
