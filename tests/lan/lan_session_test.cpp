// The host's and the client's dispatchers and send queues, in one process
// with fake connections (bytes in, queued bytes out): the join handshake,
// what a host accepts from whom and what it relays to whom, refusals, the
// client's checks of what a host sends, the chat log, the command queue
// and a send queue that overflows; in a match, the host's drops and input
// delays and how a client takes them, and the host leaving. No socket is
// opened here.
#include "lan/lan_session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "lan/lan_lockstep.h"
#include "lan/lan_session_test.h"
#include "platform/platform_sys.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One framed packet as LanFrame_Drain hands it over: its type and its own copy of the payload
// bytes.
struct Pkt {
    int type;
    Bytes payload;
};

// Callback for LanFrame_Drain. ctx must point to a std::vector<Pkt>; each packet is appended with
// its payload copied, so the result stays valid after the drain buffer is reused. It always
// returns true.
bool Collect(void *ctx, int type, const uint8_t *payload, int length) {
    ((std::vector<Pkt> *)ctx)->push_back({type, Bytes(payload, payload + length)});
    return true;
}

// Everything queued for `seat` (-1: a client's queue to its host), framed.
std::vector<Pkt> Sent(int seat) {
    // Static and as large as a whole send queue, so one take holds everything queued for a seat.
    // Each call overwrites the bytes of the one before, which is why payloads are copied into Pkt.
    static uint8_t buf[LAN_TX_QUEUE_SIZE];
    // Tests also call Sent only to empty a queue before the step they check, so taking the bytes
    // must leave the queue empty.
    int n = LanTest_TakeSent(seat, buf, (int)sizeof buf);
    std::vector<Pkt> out;
    // n goes in by address; its value after the drain is not used here.
    LanFrame_Drain(buf, &n, Collect, &out, nullptr);
    return out;
}

// Packet types in queue order, for comparing with an expected sequence such as ACCEPT, ROOM_STATE,
// CHAT.
std::vector<int> Types(const std::vector<Pkt> &pkts) {
    std::vector<int> t;
    for (const Pkt &p : pkts) t.push_back(p.type);
    return t;
}

// A whole packet as a peer would put it on the wire: LAN_HEADER_SIZE header bytes, then the
// payload. A chat frame is LAN_HEADER_SIZE + LAN_CHAT_SIZE bytes.
Bytes Frame(int type, const uint8_t *payload, int length) {
    Bytes b(LAN_HEADER_SIZE + length);
    LanPacket_Write(b.data(), (int)b.size(), type, payload, length);
    return b;
}

// Hands the frame to the host's fake connection for seat as one read. The last argument false
// means the read did not fail; tests pass true to have the connection close right after these
// bytes.
void HostGets(int seat, int type, const uint8_t *payload, int length) {
    Bytes b = Frame(type, payload, length);
    LanTest_HostFeed(seat, b.data(), (int)b.size(), false);
}

// The client-side counterpart of HostGets, fed to the fake connection to the host.
void ClientGets(int type, const uint8_t *payload, int length) {
    Bytes b = Frame(type, payload, length);
    LanTest_ClientFeed(b.data(), (int)b.size(), false);
}

// Sends a JOIN carrying the encoded name from seat's connection. Until it arrives, the seat stays
// open and the host takes nothing else from that connection.
void Join(int seat, const char *name) {
    uint8_t join[LAN_JOIN_SIZE];
    LanJoin_Encode(name, join);
    HostGets(seat, PKT_JOIN, join, LAN_JOIN_SIZE);
}

// The command is zeroed first, so fields not set here encode the same way every time. The uint8_t
// casts keep 200 and 255 as they are, which lets cases send out-of-range seats and id counts.
LanCommand Move(int seat, int faction, int count) {
    LanCommand c;
    memset(&c, 0, sizeof c);
    c.type = LAN_CMD_MOVE;
    c.senderSlot = (uint8_t)seat;
    c.senderFaction = (uint8_t)faction;
    c.unitCount = (uint8_t)count;
    c.x = 100.0f;
    c.y = 200.0f;
    return c;
}

// The untimed command form of LAN_COMMAND_SIZE bytes; the match fixture sends the timed form
// instead.
void HostGetsCommand(int seat, const LanCommand &c) {
    uint8_t p[LAN_COMMAND_SIZE];
    LanCommand_Encode(&c, p);
    HostGets(seat, PKT_COMMAND, p, LAN_COMMAND_SIZE);
}

// Empties the local command queue and returns how many commands it held, so a test counts exactly
// what reached the game since its last drain.
int Drain(void) {
    int n = 0;
    LanCommand c;
    while (Lan_PollCommand(&c)) n++;
    return n;
}

// Text of the newest chat line. When the log is empty, the index is -1 and Lan_GetChatMessage
// returns null there, so an empty string comes back.
std::string LastChat(void) {
    const LanChatLine *l = Lan_GetChatMessage(Lan_GetChatCount() - 1);
    return l ? l->text : "";
}

// Each test starts with a fake host, room "Room", player "Host", in seat 0 and with no
// connections.
class LanSession : public ::testing::Test {
  protected:
    void SetUp() override {
        LanTest_HostOpenFake("Room", "Host");
        // So command counts in a test start from an empty queue.
        Drain();
    }
    // LanTest_CheckInvariants returns null while the session's invariants hold. Shutting down
    // afterwards lets the next test open a fresh session.
    void TearDown() override {
        EXPECT_EQ(LanTest_CheckInvariants(), nullptr);
        Lan_Shutdown();
    }
};

TEST_F(LanSession, JoinTakesTheReservedSeatAndTellsEverybody) {
    // Attaching a fake connection reserves the next free seat: 1, then 2.
    ASSERT_EQ(LanTest_HostAttachFake(), 1);
    ASSERT_EQ(LanTest_HostAttachFake(), 2);
    // The seat stays open until the JOIN arrives.
    EXPECT_EQ(Lan_GetRoomState()->slots[1].kind, LAN_SLOT_OPEN);
    Join(1, "Ada");
    const LanSlot &s = Lan_GetRoomState()->slots[1];
    EXPECT_EQ(s.kind, LAN_SLOT_HUMAN);
    EXPECT_STREQ(s.name, "Ada");
    EXPECT_EQ(s.ready, 0);
    // Seat index 1 appears as 2 in the chat text, since chat numbers seats from one.
    EXPECT_EQ(LastChat(), "[系统] 玩家 Ada 已加入房间 (槽位 2)");
    // The joiner hears ACCEPT, then the room state, then the join chat, in that order.
    EXPECT_EQ(Types(Sent(1)), (std::vector<int>{PKT_ACCEPT, PKT_ROOM_STATE, PKT_CHAT}));
    // The unjoined connection hears the room state but no chat.
    EXPECT_EQ(Types(Sent(2)), (std::vector<int>{PKT_ROOM_STATE}));
}

// Field 0 is faction and field 1 is ready. The cases run in order on one room, and each
// expectation includes the effect of every earlier case.
TEST_F(LanSession, HostTakesSeatChangesOnlyForTheSendersOwnSeatAndInRange) {
    LanTest_HostAttachFake();
    LanTest_HostAttachFake();
    Join(1, "Ada");
    Join(2, "Bob");
    Sent(1);
    Sent(2);
    struct Case {
        int from, seat, field, value;
        int expectFaction1, expectReady1, expectFaction2;
    } cases[] = {
        {1, 1, 0, 3, 3, 0, 3},    // own faction (Bob joined on 3, the first free)
        {1, 2, 0, 4, 3, 0, 3},    // another player's seat: ignored
        {1, 1, 0, 9, 3, 0, 3},    // faction 9: ignored
        {1, 1, 0, 0, 3, 0, 3},    // faction 0: ignored
        {1, 1, 1, 2, 3, 0, 3},    // ready 2: ignored
        {1, 1, 1, 1, 3, 1, 3},    // ready
        {1, 200, 0, 1, 3, 1, 3},  // seat 200: ignored
        {1, 1, 7, 1, 3, 1, 3},    // unknown field
        {2, 2, 0, 4, 3, 1, 4},
    };
    // from is the connection the update arrives on; seat is the seat named inside it, and the two
    // may differ.
    for (const Case &c : cases) {
        uint8_t p[LAN_SLOT_UPDATE_SIZE];
        LanSlotUpdate_Encode(c.seat, c.field, c.value, p);
        HostGets(c.from, PKT_SLOT_UPDATE, p, LAN_SLOT_UPDATE_SIZE);
        const LanRoomState *r = Lan_GetRoomState();
        EXPECT_EQ(r->slots[1].faction, c.expectFaction1) << c.seat << "/" << c.field << "/" << c.value;
        EXPECT_EQ(r->slots[1].ready, c.expectReady1) << c.seat << "/" << c.field << "/" << c.value;
        EXPECT_EQ(r->slots[2].faction, c.expectFaction2) << c.seat << "/" << c.field << "/" << c.value;
    }
    // The API takes seats 0..3 and factions 1..4 only.
    Lan_SetSlotFaction(-1, 3);
    Lan_SetSlotFaction(4, 3);
    Lan_SetSlotFaction(5, 3);
    Lan_SetSlotFaction(0, 0);
    Lan_SetSlotFaction(0, 5);
    EXPECT_EQ(Lan_GetRoomState()->slots[0].faction, 1);
    Lan_SetSlotFaction(0, 4);
    EXPECT_EQ(Lan_GetRoomState()->slots[0].faction, 4);
}

// Connection 3 is attached but never joins. Every case is sent on Ada's connection (seat 1,
// faction 2). A relayed command reaches Bob only, and it also lands once in the host's own queue.
TEST_F(LanSession, HostRelaysOnlyWellFormedCommandsOfTheSendersSeatToOtherJoinedClients) {
    LanTest_HostAttachFake();
    LanTest_HostAttachFake();
    LanTest_HostAttachFake();
    Join(1, "Ada");
    Join(2, "Bob");  // seat 3 stays unjoined
    for (int s = 1; s <= 3; s++) Sent(s);
    struct Case {
        const char *what;
        LanCommand cmd;
        bool relayed;
    } cases[] = {
        {"own seat and faction", Move(1, 2, 3), true},
        {"sixteen ids", Move(1, 2, 16), true},
        {"another seat", Move(2, 2, 1), false},
        {"another faction", Move(1, 1, 1), false},
        {"17 ids", Move(1, 2, 17), false},
        {"255 ids", Move(1, 2, 255), false},
        {"seat 200", Move(200, 2, 1), false},
    };
    // Only the first two cases pass. Sixteen ids is the most a command may carry; 17 and 255 are
    // refused, as are a foreign seat or faction and seat 200.
    for (const Case &c : cases) {
        HostGetsCommand(1, c.cmd);
        const std::vector<Pkt> toBob = Sent(2);
        EXPECT_EQ(toBob.size(), c.relayed ? 1u : 0u) << c.what;
        EXPECT_TRUE(Sent(1).empty()) << "never back to the sender: " << c.what;
        EXPECT_TRUE(Sent(3).empty()) << "never to an unjoined connection: " << c.what;
        EXPECT_EQ(Drain(), c.relayed ? 1 : 0) << c.what;
    }
    // Nothing but a JOIN is taken from a connection that has not joined.
    HostGetsCommand(3, Move(3, 2, 1));
    uint8_t chat[LAN_CHAT_SIZE];
    LanChat_Encode("x", "spam", chat);
    HostGets(3, PKT_CHAT, chat, LAN_CHAT_SIZE);
    uint8_t upd[LAN_SLOT_UPDATE_SIZE];
    LanSlotUpdate_Encode(3, 1, 1, upd);
    HostGets(3, PKT_SLOT_UPDATE, upd, LAN_SLOT_UPDATE_SIZE);
    // None of the three packets from the unjoined connection queued a command, posted a chat line,
    // set a ready flag or was relayed to Ada.
    EXPECT_EQ(Drain(), 0);
    EXPECT_NE(LastChat(), "spam");
    EXPECT_EQ(Lan_GetRoomState()->slots[3].ready, 0);
    EXPECT_TRUE(Sent(1).empty());
}

// The sender name inside the chat packet is ignored and replaced with the name the connection
// joined under.
TEST_F(LanSession, ChatFromAClientCarriesItsJoinedNameAndGoesToTheOthers) {
    LanTest_HostAttachFake();
    LanTest_HostAttachFake();
    Join(1, "Ada");
    Join(2, "Bob");
    Sent(1);
    Sent(2);
    uint8_t p[LAN_CHAT_SIZE];
    LanChat_Encode("Impostor", "gg", p);
    HostGets(1, PKT_CHAT, p, LAN_CHAT_SIZE);
    // A payload one byte short of LAN_CHAT_SIZE is refused whole, so exactly one chat line and one
    // packet to Bob result.
    HostGets(1, PKT_CHAT, p, LAN_CHAT_SIZE - 1);  // short: ignored
    const LanChatLine *l = Lan_GetChatMessage(Lan_GetChatCount() - 1);
    ASSERT_NE(l, nullptr);
    EXPECT_STREQ(l->sender, "Ada");
    EXPECT_STREQ(l->text, "gg");
    const std::vector<Pkt> toBob = Sent(2);
    ASSERT_EQ(toBob.size(), 1u);
    char sender[32], text[128];
    LanChat_Decode(toBob[0].payload.data(), LAN_CHAT_SIZE, sender, text);
    EXPECT_STREQ(sender, "Ada");
    EXPECT_TRUE(Sent(1).empty());
}

// Seat 1 is reserved by a connection whose JOIN has not been read. The computer seat skips it and
// takes seat 2, and turning seat 1 into a computer seat is refused.
TEST_F(LanSession, ComputerSeatsNeverTakeASeatHeldByAConnection) {
    ASSERT_EQ(LanTest_HostAttachFake(), 1);  // accepted, JOIN not yet read
    Lan_AddAISlot(3, 1);
    EXPECT_EQ(Lan_GetRoomState()->slots[1].kind, LAN_SLOT_OPEN);
    EXPECT_EQ(Lan_GetRoomState()->slots[2].kind, LAN_SLOT_AI);
    EXPECT_STREQ(Lan_GetRoomState()->slots[2].name, "AI 机器人");
    Lan_SetSlotAI(1, 2, 0);
    EXPECT_EQ(Lan_GetRoomState()->slots[1].kind, LAN_SLOT_OPEN);
    Join(1, "Ada");
    EXPECT_EQ(Lan_GetRoomState()->slots[1].kind, LAN_SLOT_HUMAN);
    // Seat 3 is free; the next connection takes it, the one after is refused.
    EXPECT_EQ(LanTest_HostAttachFake(), 3);
    EXPECT_EQ(LanTest_HostAttachFake(), -1);
    // The refusal is a whole frame: a header followed by a REJECT payload whose text starts right
    // after the header.
    uint8_t refusal[LAN_HEADER_SIZE + LAN_REJECT_SIZE];
    ASSERT_EQ(LanTest_TakeRefusal(refusal, (int)sizeof refusal), (int)sizeof refusal);
    EXPECT_STREQ((const char *)refusal + LAN_HEADER_SIZE, "房间已满，无法加入");
}

// A computer seat keeps each of the three levels (0 standard, 1 hardcore,
// 2 easy); anything else is standard. A fixed start seed (tests and
// studies) replaces the clock in the room's start tick.
TEST_F(LanSession, ComputerSeatsKeepEveryLevelAndAFixedSeedStartsTheMatch) {
    // Seat index 1 becomes the computer seat and keeps level 2.
    Lan_AddAISlot(2, 2);
    EXPECT_EQ(Lan_GetRoomState()->slots[1].aiDifficulty, 2);
    // 7 and -1 both become 0. The loop ends on -1, so the level is 0 until it is set back to 2.
    for (int level : {1, 0, 2, 7, -1}) {
        Lan_SetAISlotDifficulty(1, level);
        EXPECT_EQ(Lan_GetRoomState()->slots[1].aiDifficulty, level >= 0 && level <= 2 ? level : 0) << level;
    }
    Lan_SetAISlotDifficulty(1, 2);
    // The fixed seed is switched off again right after the start, so only this match uses 4242 as
    // its start tick.
    LanTest_SetStartSeed(true, 4242u);
    ASSERT_TRUE(Lan_CanStartGame());
    Lan_StartGame();
    LanTest_SetStartSeed(false, 0);
    EXPECT_EQ(Lan_GetRoomState()->startTick, 4242u);
    EXPECT_EQ(Lan_GetRoomState()->slots[1].aiDifficulty, 2);
}

// Starting needs at least one joined human other than the host, and every human seat ready. The
// connection that never joins does not block the start.
TEST_F(LanSession, StartGoesOnlyToJoinedClientsAndLateConnectionsAreRefused) {
    EXPECT_FALSE(Lan_CanStartGame()) << "the host alone can never start";
    LanTest_HostAttachFake();
    LanTest_HostAttachFake();
    Join(1, "Ada");
    EXPECT_FALSE(Lan_CanStartGame()) << "a human seat not ready";
    uint8_t upd[LAN_SLOT_UPDATE_SIZE];
    LanSlotUpdate_Encode(1, 1, 1, upd);
    HostGets(1, PKT_SLOT_UPDATE, upd, LAN_SLOT_UPDATE_SIZE);
    EXPECT_TRUE(Lan_CanStartGame());
    Sent(1);
    Sent(2);
    // Sent before the start: relayed to Ada at once, then cleared from the host's own queue by the
    // start.
    const LanCommand own = Move(0, 1, 1);
    Lan_SendCommand(&own);
    EXPECT_EQ(Types(Sent(1)), (std::vector<int>{PKT_COMMAND}));
    Lan_StartGame();
    EXPECT_EQ(Drain(), 0) << "commands from before the start never reach the match";
    EXPECT_TRUE(Lan_HasGameStarted());
    EXPECT_EQ(LastChat(), "[系统] 战斗开始！房间已固定锁定，禁止后续玩家加入。");
    const std::vector<Pkt> toAda = Sent(1);
    ASSERT_EQ(Types(toAda), (std::vector<int>{PKT_START}));
    // The first START payload byte is the recipient's seat.
    EXPECT_EQ(toAda[0].payload[0], 1);
    EXPECT_TRUE(Sent(2).empty()) << "no START to a connection that never joined";
    EXPECT_EQ(LanTest_HostAttachFake(), -1);
    uint8_t refusal[LAN_HEADER_SIZE + LAN_REJECT_SIZE];
    LanTest_TakeRefusal(refusal, (int)sizeof refusal);
    EXPECT_STREQ((const char *)refusal + LAN_HEADER_SIZE, "游戏已开始，禁止中途加入");
    // Seat changes after the start are ignored.
    LanSlotUpdate_Encode(1, 0, 4, upd);
    // Faction 4 sent after the start leaves Ada on faction 2, the one she joined on.
    HostGets(1, PKT_SLOT_UPDATE, upd, LAN_SLOT_UPDATE_SIZE);
    EXPECT_EQ(Lan_GetRoomState()->slots[1].faction, 2);
}

// A DISCONNECT with an empty payload releases the connection, opens the seat and clears its name.
TEST_F(LanSession, ALeavingClientFreesItsSeatAndIsNamed) {
    LanTest_HostAttachFake();
    Join(1, "Ada");
    HostGets(1, PKT_DISCONNECT, nullptr, 0);
    EXPECT_FALSE(LanTest_HostConnectionInUse(1));
    EXPECT_EQ(Lan_GetRoomState()->slots[1].kind, LAN_SLOT_OPEN);
    EXPECT_STREQ(Lan_GetRoomState()->slots[1].name, "");
    EXPECT_EQ(LastChat(), "[系统] 玩家 Ada 已断开连接");
    EXPECT_EQ(LanTest_HostAttachFake(), 1) << "the next connection takes the freed seat";
}

TEST_F(LanSession, AFailedReadStillDispatchesThePacketsBeforeIt) {
    LanTest_HostAttachFake();
    Join(1, "Ada");
    uint8_t p[LAN_CHAT_SIZE];
    LanChat_Encode("Ada", "last words", p);
    Bytes b = Frame(PKT_CHAT, p, LAN_CHAT_SIZE);
    // The chat and the failed read arrive together. The chat is dispatched first, so the log gains
    // two lines: the words, then the leave notice.
    LanTest_HostFeed(1, b.data(), (int)b.size(), true);
    ASSERT_GE(Lan_GetChatCount(), 2);
    EXPECT_STREQ(Lan_GetChatMessage(Lan_GetChatCount() - 2)->text, "last words");
    EXPECT_EQ(LastChat(), "[系统] 玩家 Ada 已断开连接");
}

// Each 8192-byte ping comes back whole as a pong on Ada's queue, which she never reads, so the
// queue overflows after a few pings.
TEST_F(LanSession, AClientThatNeverReadsOverflowsItsQueueAndIsEndedVisibly) {
    LanTest_HostAttachFake();
    Join(1, "Ada");
    // Each 8192-byte ping is echoed whole: the queue fills after a few.
    Bytes ping(8192, 0x5A);
    // The loop stops after 60 pings or earlier once the connection is released. The invariants
    // must hold after every ping, overflowing ones included.
    for (int i = 0; i < 60 && LanTest_HostConnectionInUse(1); i++) {
        HostGets(1, PKT_PING, ping.data(), (int)ping.size());
        EXPECT_EQ(LanTest_CheckInvariants(), nullptr);
    }
    EXPECT_TRUE(LanTest_HostConnectionInUse(1)) << "the end waits for the update";
    // The overflowing connection is only marked; it is closed and its seat freed when pending work
    // runs here.
    LanTest_ProcessPending();
    EXPECT_FALSE(LanTest_HostConnectionInUse(1));
    EXPECT_EQ(LastChat(), "[系统] 玩家 Ada 已断开连接");
    EXPECT_EQ(Lan_GetRoomState()->slots[1].kind, LAN_SLOT_OPEN);
}

// Lan_Init alone opens no host, so each chat line is stored locally under the local sender name.
TEST_F(LanSession, ChatKeepsTheLast32Lines) {
    Lan_Shutdown();
    Lan_Init();
    const int before = Lan_GetChatCount();
    for (int i = 0; i < 40; i++) Lan_SendChat(("line " + std::to_string(i)).c_str());
    EXPECT_EQ(Lan_GetChatCount(), 32);
    EXPECT_STREQ(Lan_GetChatMessage(31)->text, "line 39");
    EXPECT_STREQ(Lan_GetChatMessage(0)->text, "line 8");
    EXPECT_STREQ(Lan_GetChatMessage(0)->sender, "我方");
    EXPECT_EQ(Lan_GetChatMessage(32), nullptr);
    EXPECT_EQ(Lan_GetChatMessage(-1), nullptr);
    (void)before;
    // The fake host is reopened, so TearDown checks and shuts down the same kind of session as the
    // other tests.
    LanTest_HostOpenFake("Room", "Host");
}

// The dropped count is taken as a difference because the counter is read before the burst and can
// already hold drops from earlier.
TEST_F(LanSession, TheCommandQueueTakesABurstAndCountsWhatOverflows) {
    LanTest_HostAttachFake();
    Join(1, "Ada");
    const int dropped = Lan_GetDroppedCommandCount();
    // LAN_COMMAND_QUEUE + 5 commands arrive before any drain: the queue keeps LAN_COMMAND_QUEUE of
    // them, and exactly 5 are counted as dropped.
    for (int i = 0; i < LAN_COMMAND_QUEUE + 5; i++) HostGetsCommand(1, Move(1, 2, 1));
    EXPECT_EQ(Lan_GetDroppedCommandCount() - dropped, 5);
    EXPECT_EQ(Drain(), LAN_COMMAND_QUEUE);
}

// ---------------------------------------------------------------- client side

class LanClient : public ::testing::Test {
  protected:
    // A fake client named Ada; the first and only packet it queues for the host is its JOIN.
    void SetUp() override {
        LanTest_ClientOpenFake("Ada");
        Drain();
        EXPECT_EQ(Types(Sent(-1)), (std::vector<int>{PKT_JOIN}));
    }
    void TearDown() override {
        EXPECT_EQ(LanTest_CheckInvariants(), nullptr);
        Lan_Shutdown();
    }
    // Builds a plausible room state. A fake host is opened briefly and its state copied by value,
    // then the client is reopened and its JOIN discarded, so the test is back at a freshly opened
    // client.
    static LanRoomState Room(void) {
        LanTest_HostOpenFake("Room", "Host");
        LanRoomState r = *Lan_GetRoomState();
        LanTest_ClientOpenFake("Ada");
        Sent(-1);
        return r;
    }
};

// Seat 0 belongs to the host, and 4 or more do not exist. Each bad seat, in ACCEPT or in START,
// ends the client.
TEST_F(LanClient, AcceptsOnlySeatsOneToThreeFromAHost) {
    const LanRoomState room = Room();
    for (int seat : {0, 4, 200}) {
        // Reopened before each packet, because the previous bad packet closed the client.
        LanTest_ClientOpenFake("Ada");
        uint8_t p[LAN_ACCEPT_SIZE];
        LanAccept_Encode(seat, &room, p);
        ClientGets(PKT_ACCEPT, p, LAN_ACCEPT_SIZE);
        EXPECT_FALSE(Lan_IsClient()) << "seat " << seat;
        EXPECT_STRNE(Lan_GetLastError(), "") << "seat " << seat;
        LanTest_ClientOpenFake("Ada");
        uint8_t s[LAN_START_SIZE];
        LanStart_Encode(seat, &room, 5, s);
        ClientGets(PKT_START, s, LAN_START_SIZE);
        EXPECT_FALSE(Lan_HasGameStarted()) << "seat " << seat;
        EXPECT_FALSE(Lan_IsClient()) << "seat " << seat;
    }
    LanTest_ClientOpenFake("Ada");
    uint8_t p[LAN_ACCEPT_SIZE];
    LanAccept_Encode(3, &room, p);
    ClientGets(PKT_ACCEPT, p, LAN_ACCEPT_SIZE);
    EXPECT_TRUE(Lan_IsConnected());
    EXPECT_EQ(Lan_GetLocalSlotIndex(), 3);
    // Seat index 3 appears as 4 in the chat text.
    EXPECT_EQ(LastChat(), "[系统] 成功加入房间！分配至槽位 4");
}

TEST_F(LanClient, ARoomStateIsHeldToRangeBeforeUse) {
    LanRoomState room = Room();
    room.mapSize = 200;
    room.slots[1].faction = 9;
    room.slots[2].kind = 77;
    room.slots[3].ready = 5;
    uint8_t p[LAN_ROOM_STATE_SIZE];
    LanRoom_Encode(&room, p);
    // The room and host names are filled with 'A' and have no terminator.
    memset(p, 'A', 96);  // unterminated room and host names
    ClientGets(PKT_ROOM_STATE, p, LAN_ROOM_STATE_SIZE);
    const LanRoomState *r = Lan_GetRoomState();
    // Each field is held to range on arrival: map size 200 becomes 1, faction 9 becomes 2, kind 77
    // becomes open and ready 5 becomes 1. The name is cut to 63 characters.
    EXPECT_EQ(r->mapSize, 1);
    EXPECT_EQ(r->slots[1].faction, 2);
    EXPECT_EQ(r->slots[2].kind, LAN_SLOT_OPEN);
    EXPECT_EQ(r->slots[3].ready, 1);
    EXPECT_EQ(strlen(r->roomName), 63u);
}

// ACCEPT gives seat 1, but START gives seat 2; the seat in START is the one kept.
TEST_F(LanClient, StartClearsTheQueueAndTakesTheSeat) {
    const LanRoomState room = Room();
    uint8_t p[LAN_ACCEPT_SIZE];
    LanAccept_Encode(1, &room, p);
    ClientGets(PKT_ACCEPT, p, LAN_ACCEPT_SIZE);
    uint8_t c[LAN_COMMAND_SIZE];
    LanCommand old = Move(2, 3, 1);
    LanCommand_Encode(&old, c);
    ClientGets(PKT_COMMAND, c, LAN_COMMAND_SIZE);
    LanCommand huge = Move(2, 3, 17);
    LanCommand_Encode(&huge, c);
    ClientGets(PKT_COMMAND, c, LAN_COMMAND_SIZE);
    uint8_t s[LAN_START_SIZE];
    LanStart_Encode(2, &room, 77, s);
    ClientGets(PKT_START, s, LAN_START_SIZE);
    EXPECT_TRUE(Lan_HasGameStarted());
    EXPECT_EQ(Lan_GetLocalSlotIndex(), 2);
    EXPECT_EQ(Lan_GetRoomState()->startTick, 77u);
    EXPECT_EQ(LastChat(), "[系统] 战斗开始！房间已锁定，禁止其他玩家加入。");
    // Both commands queued before the start are discarded by it.
    EXPECT_EQ(Drain(), 0);
    LanCommand_Encode(&old, c);
    ClientGets(PKT_COMMAND, c, LAN_COMMAND_SIZE);
    LanCommand_Encode(&huge, c);
    ClientGets(PKT_COMMAND, c, LAN_COMMAND_SIZE);
    // After the start the 17-id command is refused and only the well-formed one is queued.
    EXPECT_EQ(Drain(), 1) << "a command with 17 ids is dropped";
}

TEST_F(LanClient, ARejectEndsTheConnectionWithItsReason) {
    uint8_t p[LAN_REJECT_SIZE];
    LanReject_Encode("房间已满，无法加入", p);
    Bytes b = Frame(PKT_REJECT, p, LAN_REJECT_SIZE);
    // The reason in the REJECT is kept as the last error and shown in chat.
    LanTest_ClientFeed(b.data(), (int)b.size(), true);  // the host closed right after
    EXPECT_FALSE(Lan_IsClient());
    EXPECT_STREQ(Lan_GetLastError(), "房间已满，无法加入");
    EXPECT_EQ(LastChat(), "[拒绝] 房间已满，无法加入");
}

TEST_F(LanClient, ALostHostIsReportedAfterItsLastPackets) {
    uint8_t p[LAN_CHAT_SIZE];
    LanChat_Encode("Host", "bye", p);
    Bytes b = Frame(PKT_CHAT, p, LAN_CHAT_SIZE);
    // The chat in the same read is logged before the lost connection is handled.
    LanTest_ClientFeed(b.data(), (int)b.size(), true);
    EXPECT_EQ(LastChat(), "bye");
    EXPECT_FALSE(Lan_IsConnected());
    EXPECT_STREQ(Lan_GetLastError(), "与服务器断开连接");
}

// The client sits in seat 2.
TEST_F(LanClient, AClientChangesOnlyItsOwnSeat) {
    const LanRoomState room = Room();
    uint8_t p[LAN_ACCEPT_SIZE];
    LanAccept_Encode(2, &room, p);
    ClientGets(PKT_ACCEPT, p, LAN_ACCEPT_SIZE);
    Sent(-1);
    // Changing another seat's faction, or choosing faction 9, sends nothing.
    Lan_SetSlotFaction(1, 4);
    Lan_SetSlotFaction(2, 9);
    EXPECT_TRUE(Sent(-1).empty());
    Lan_SetSlotFaction(2, 4);
    Lan_ToggleLocalReady();
    const std::vector<Pkt> out = Sent(-1);
    ASSERT_EQ(Types(out), (std::vector<int>{PKT_SLOT_UPDATE, PKT_SLOT_UPDATE}));
    // Payload bytes are seat, field, value, 0: faction 4 for seat 2, then ready 1, which the
    // toggle raised from 0. The local room reflects both at once.
    EXPECT_EQ(out[0].payload, (Bytes{2, 0, 4, 0}));
    EXPECT_EQ(out[1].payload, (Bytes{2, 1, 1, 0}));
    EXPECT_EQ(Lan_GetRoomState()->slots[2].faction, 4);
    EXPECT_EQ(Lan_GetRoomState()->slots[2].ready, 1);
}

// ---------------------------------------------------------------- the match: drops and the delay

// A started match on a fake host: Ada in seat 1, Bo in seat 2, both ready.
class LanHostMatch : public LanSession {
  protected:
    // Both clients join and send ready before the host starts. The queues are then emptied, so
    // each test sees only what it causes.
    void SetUp() override {
        LanSession::SetUp();
        for (const char *name : {"Ada", "Bo"}) {
            const int seat = LanTest_HostAttachFake();
            Join(seat, name);
            uint8_t upd[LAN_SLOT_UPDATE_SIZE];
            LanSlotUpdate_Encode(seat, LAN_FIELD_READY, 1, upd);
            HostGets(seat, PKT_SLOT_UPDATE, upd, LAN_SLOT_UPDATE_SIZE);
        }
        Lan_StartGame();
        ASSERT_TRUE(Lan_LockstepActive());
        Sent(1);
        Sent(2);
    }
    // Tells the host that seat has sent all its commands through tick.
    static void Report(int seat, uint32_t tick) {
        uint8_t p[LAN_TICK_REPORT_SIZE];
        LanTickReport_Encode(seat, tick, p);
        HostGets(seat, PKT_TICK_REPORT, p, LAN_TICK_REPORT_SIZE);
    }
    // A command for seat's faction, scheduled for the given tick.
    static void Timed(int seat, int faction, uint32_t tick) {
        const LanCommand c = Move(seat, faction, 1);
        uint8_t p[LAN_TIMED_COMMAND_SIZE];
        LanTimedCommand_Encode(&c, tick, p);
        HostGets(seat, PKT_COMMAND, p, LAN_TIMED_COMMAND_SIZE);
    }
    // The timestamp is ageMs in the past, so the host measures a round trip of about ageMs
    // milliseconds for that seat.
    static void Pong(int seat, uint32_t ageMs) {
        uint8_t p[LAN_PING_SIZE];
        LanPing_Encode(GetTickCount() - ageMs, p);
        HostGets(seat, PKT_PONG, p, LAN_PING_SIZE);
    }
};

// Ada's command for tick 5 and her report through tick 6 arrive, then her connection closes. The
// drop starts one tick after her last report: 6 + 1 = 7.
TEST_F(LanHostMatch, AClosedConnectionIsDroppedAtOnceFromItsLastReportAndEveryoneIsTold) {
    Timed(1, 2, 5);
    Report(1, 6);
    Bytes none;
    LanTest_HostFeed(1, none.data(), 0, true);
    const LanLockstep *ls = Lan_GetLockstep();
    ASSERT_NE(ls, nullptr);
    EXPECT_EQ(ls->droppedMask, 1u << 1);
    // The chat line before the newest one is the drop notice.
    EXPECT_EQ(ls->dropFrom[1], 7u) << "Ada's commands through tick 6 were all heard and relayed";
    const std::vector<Pkt> toBo = Sent(2);
    ASSERT_GE(toBo.size(), 3u);
    // In this order: Bo has every command of Ada's before it hears of the drop.
    EXPECT_EQ(toBo[0].type, PKT_COMMAND);
    EXPECT_EQ(toBo[1].type, PKT_TICK_REPORT);
    EXPECT_EQ(toBo[2].type, PKT_SEAT_DROP);
    int seat = -1;
    uint32_t tick = 0;
    ASSERT_TRUE(LanSeatDrop_Decode(toBo[2].payload.data(), (int)toBo[2].payload.size(), &seat, &tick));
    EXPECT_EQ(seat, 1);
    EXPECT_EQ(tick, 7u);
    EXPECT_STREQ(Lan_GetChatMessage(Lan_GetChatCount() - 2)->text, "[系统] 玩家 Ada 已断开连接，移出对局 (单位保留)");
}

// Ada has reported through tick 4 when she is dropped.
TEST_F(LanHostMatch, ADroppedSeatsLaterPacketsAreNeitherScheduledNorRelayed) {
    Report(1, 4);
    Sent(2);
    // A drop of seat 0 sends nothing, so only Ada's drop reaches the queues.
    Lan_HostDropSeat(0);  // never the host's own seat
    Lan_HostDropSeat(1);
    EXPECT_EQ(Types(Sent(1)), (std::vector<int>{PKT_SEAT_DROP})) << "the dropped player is told too";
    EXPECT_EQ(Types(Sent(2)), (std::vector<int>{PKT_SEAT_DROP}));
    // Counted after the drop. Ada's later command, report and world hash must add nothing pending,
    // relay nothing and leave her report at 4.
    const int pending = Lan_GetLockstep()->pendingCount;
    Timed(1, 2, 9);
    Report(1, 40);
    uint8_t h[LAN_WORLD_HASH_SIZE];
    LanWorldHash_Encode(1, 30, 99, h);
    HostGets(1, PKT_WORLD_HASH, h, LAN_WORLD_HASH_SIZE);
    EXPECT_TRUE(Sent(2).empty()) << "nothing of Ada's after her drop reaches Bo";
    EXPECT_EQ(Lan_GetLockstep()->pendingCount, pending);
    EXPECT_EQ(Lan_GetLockstep()->reported[1], 4u);
    // Bo still plays: his commands go on to the dropped Ada's connection
    // no more than to anybody (she is still joined and may read them).
    Timed(2, 3, 9);
    EXPECT_EQ(Lan_GetLockstep()->pendingCount, pending + 1);
}

// Ada's round trip is about 20 ms and Bo's about 180 ms. A one-second update runs a review, which
// sends one INPUT_DELAY to every joined client.
TEST_F(LanHostMatch, RoundTripsSetOneDelayForEveryMachineFromATickPastWhatTheHostClosed) {
    Pong(1, 20);
    Pong(2, 180);
    LanTest_HostMatchUpdate(1.0f);
    const std::vector<Pkt> toAda = Sent(1), toBo = Sent(2);
    ASSERT_EQ(Types(toAda), (std::vector<int>{PKT_INPUT_DELAY}));
    EXPECT_EQ(toAda[0].payload, toBo[0].payload) << "one delay, one tick, for everybody";
    int delay = 0;
    uint32_t tick = 0;
    ASSERT_TRUE(LanInputDelay_Decode(toAda[0].payload.data(), LAN_INPUT_DELAY_SIZE, &delay, &tick));
    // The slowest seat (Bo, about 180 ms and its variation) sets it.
    EXPECT_GE(delay, LanLockstep_DelayForRtt(180.0f, 0.0f));
    EXPECT_LE(delay, LanLockstep_DelayForRtt(200.0f, 60.0f));
    // The new delay starts one tick after the last tick the host itself reported.
    EXPECT_EQ(tick, Lan_GetLockstep()->reported[0] + 1);
    // The host itself switches at that tick, not before.
    Report(1, 40);
    Report(2, 40);
    // Until the change tick is reached, the host keeps the default delay; a few ticks run once
    // both seats have reported through 40.
    EXPECT_EQ(Lan_LockstepInputDelay(), LOCKSTEP_INPUT_DELAY);
    for (int k = 0; k < 5; k++) {
        if (Lan_LockstepBeginTick()) Lan_LockstepEndTick(0);
    }
    EXPECT_EQ(Lan_LockstepInputDelay(), delay);
    // Quicker round trips lower it only after three reviews in a row.
    for (int k = 0; k < 40; k++) {
        // Forty quick pongs per seat pull the measured round trips down to about 1 ms.
        Pong(1, 1);
        Pong(2, 1);
    }
    // Only Ada's queue is cleared and checked, since every machine gets the same delay packet.
    Sent(1);
    LanTest_HostMatchUpdate(1.0f);
    LanTest_HostMatchUpdate(1.0f);
    EXPECT_TRUE(Sent(1).empty());
    // Only half a second has passed since the last review, so no review runs.
    LanTest_HostMatchUpdate(0.5f);
    EXPECT_TRUE(Sent(1).empty()) << "at most one review a second";
    // Together with the previous half second, a full second has passed, so the third review runs
    // and sends the lowered delay of 3.
    LanTest_HostMatchUpdate(0.5f);
    const std::vector<Pkt> lower = Sent(1);
    ASSERT_EQ(Types(lower), (std::vector<int>{PKT_INPUT_DELAY}));
    ASSERT_TRUE(LanInputDelay_Decode(lower[0].payload.data(), LAN_INPUT_DELAY_SIZE, &delay, &tick));
    EXPECT_EQ(delay, 3);
}

// A started match on a fake client in seat 2.
class LanClientMatch : public LanClient {
  protected:
    // The room gets Ada in seat 1 and Bo in seat 2. The START puts this client in seat 2 with
    // start tick 77.
    void SetUp() override {
        LanClient::SetUp();
        LanRoomState room = Room();
        room.slots[1].kind = LAN_SLOT_HUMAN;
        LanText_Copy(room.slots[1].name, LAN_NAME_SIZE, "Ada");
        room.slots[2].kind = LAN_SLOT_HUMAN;
        LanText_Copy(room.slots[2].name, LAN_NAME_SIZE, "Bo");
        uint8_t s[LAN_START_SIZE];
        LanStart_Encode(2, &room, 77, s);
        ClientGets(PKT_START, s, LAN_START_SIZE);
        ASSERT_TRUE(Lan_LockstepActive());
    }
    // Both control payloads are 8 bytes. first is the seat for a drop, or the delay for a delay
    // change.
    static void Control(int type, int first, uint32_t tick) {
        uint8_t p[8];
        if (type == PKT_SEAT_DROP) LanSeatDrop_Encode(first, tick, p);
        else LanInputDelay_Encode(first, tick, p);
        ClientGets(type, p, 8);
    }
};

// A delay of 7 from tick 3 is recorded as one scheduled change, not applied at once.
TEST_F(LanClientMatch, TheHostsDropAndDelayAreTakenAndItsOwnDropEndsTheMatchHere) {
    Control(PKT_INPUT_DELAY, 7, 3);
    const LanLockstep *ls = Lan_GetLockstep();
    ASSERT_EQ(ls->delayChangeCount, 1);
    EXPECT_EQ(ls->delayChanges[0].tick, 3u);
    EXPECT_EQ(ls->delayChanges[0].delay, 7);
    // A drop of seat 0 is ignored, so no seat is marked dropped.
    Control(PKT_SEAT_DROP, 0, 10);  // the host's seat is nobody's to drop
    EXPECT_EQ(ls->droppedMask, 0u);
    Control(PKT_SEAT_DROP, 1, 10);
    EXPECT_EQ(ls->droppedMask, 1u << 1);
    EXPECT_EQ(ls->dropFrom[1], 10u);
    EXPECT_EQ(LastChat(), "[系统] 玩家 Ada 已移出对局 (单位保留)");
    EXPECT_EQ(Lan_GetMatchEnd(), LAN_MATCH_ON);
    EXPECT_EQ(Lan_GetMatchEndText(), nullptr);
    // Dropping its own seat ends the match for this client. Its ticks stop, and
    // Lan_SendTimedCommand returns -1 without queueing a COMMAND.
    Control(PKT_SEAT_DROP, 2, 12);
    EXPECT_EQ(Lan_GetMatchEnd(), LAN_MATCH_DROPPED);
    EXPECT_STREQ(Lan_GetMatchEndText(), "你已与对局断开");
    EXPECT_EQ(LastChat(), "[系统] 你已与对局断开");
    EXPECT_FALSE(Lan_LockstepBeginTick()) << "no tick runs here after its own drop";
    Sent(-1);
    LanCommand c = Move(2, 3, 1);
    EXPECT_EQ(Lan_SendTimedCommand(&c), -1) << "its orders after the drop go nowhere";
    for (int type : Types(Sent(-1))) EXPECT_NE(type, PKT_COMMAND);
}

// Both ways the host can leave are covered, with the same outcome: a DISCONNECT packet, or a
// failed empty read.
TEST_F(LanClientMatch, TheHostLeavingEndsTheMatchWithItsOwnOutcome) {
    for (bool byPacket : {true, false}) {
        if (byPacket) {
            ClientGets(PKT_DISCONNECT, nullptr, 0);
        } else {
            // SetUp runs again to reopen the client and restart the match after the first case
            // ended it.
            SetUp();
            Bytes none;
            LanTest_ClientFeed(none.data(), 0, true);
        }
        EXPECT_FALSE(Lan_IsConnected());
        EXPECT_EQ(Lan_GetMatchEnd(), LAN_MATCH_HOST_LEFT) << byPacket;
        EXPECT_STREQ(Lan_GetMatchEndText(), "主机已离开，对局结束");
        EXPECT_STREQ(Lan_GetChatMessage(Lan_GetChatCount() - 1)->text, "[系统] 主机已离开，对局结束");
    }
}

// Outside a match, a DISCONNECT packet leaves the client open and the match-end state
// LAN_MATCH_ON.
TEST_F(LanClient, ADisconnectFromTheHostOutsideAMatchChangesNothing) {
    ClientGets(PKT_DISCONNECT, nullptr, 0);
    EXPECT_TRUE(Lan_IsClient());
    EXPECT_EQ(Lan_GetMatchEnd(), LAN_MATCH_ON);
}

}  // namespace
