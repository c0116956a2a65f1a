// Several LAN peers as separate processes (tools/lan_node), talking over
// loopback inside the private network namespace this test runs in: room
// discovery and expiry, joining, seats, factions, readiness and chat,
// refusals, a killed client, a host that stops, a hostile peer, and a
// two-player match whose orders arrive and are applied on the other side.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lan/lan_protocol.h"
#include "platform/platform_sys.h"
#include "support/lan_node_process.h"
#include "support/tool_run.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using Node = LanNodeProcess;

std::vector<std::string> Args(std::initializer_list<std::string> a) { return a; }

// ---------------------------------------------------------------- raw peer

constexpr uint32_t LOOPBACK = 0x7F000001u;

// A hand-driven connection: sends framed packets, reads framed packets.
class RawPeer {
  public:
    explicit RawPeer(int port) {
        sock_ = Net_TcpConnectStart(LOOPBACK, (uint16_t)port);
        const auto end = Clock::now() + 5s;
        while (Net_TcpConnectPoll(sock_) == 0 && Clock::now() < end) std::this_thread::sleep_for(2ms);
    }
    ~RawPeer() { Net_Close(sock_); }
    // Sends all bytes, waiting while the socket is full. False when the host
    // closed the connection or `timeout` passed.
    bool SendAll(const uint8_t *data, int n, std::chrono::milliseconds timeout = 20s) {
        const auto end = Clock::now() + timeout;
        int sent = 0;
        while (sent < n) {
            const int r = Net_TcpSend(sock_, data + sent, n - sent);
            if (r < 0) return false;
            if (r == 0) {
                if (Clock::now() >= end) return false;
                std::this_thread::sleep_for(1ms);
            }
            sent += r;
        }
        return true;
    }
    bool Send(int type, const uint8_t *payload, int length) {
        std::vector<uint8_t> b(LAN_HEADER_SIZE + length);
        LanPacket_Write(b.data(), (int)b.size(), type, payload, length);
        return SendAll(b.data(), (int)b.size());
    }
    // Reads until a packet of `type` arrives; returns its payload, empty
    // and false on timeout or a closed connection.
    bool ReadUntil(int type, std::vector<uint8_t> *payload, std::chrono::milliseconds timeout = 5s) {
        const auto end = Clock::now() + timeout;
        while (Clock::now() < end) {
            const int n = Net_TcpRecv(sock_, rx_ + count_, (int)sizeof rx_ - count_);
            if (n < 0) return false;
            count_ += n;
            for (;;) {
                LanFrameStep s = LanFrame_Next(rx_, count_);
                if (s.action == LAN_FRAME_NEED_MORE) break;
                const bool hit = s.action == LAN_FRAME_PACKET && s.type == type;
                if (hit && payload) payload->assign(rx_ + LAN_HEADER_SIZE, rx_ + LAN_HEADER_SIZE + s.length);
                memmove(rx_, rx_ + s.consume, (size_t)(count_ - s.consume));
                count_ -= s.consume;
                if (hit) return true;
            }
            if (n == 0) std::this_thread::sleep_for(2ms);
        }
        return false;
    }

  private:
    int sock_ = NET_INVALID_SOCKET;
    uint8_t rx_[65536];
    int count_ = 0;
};

LanCommand Command(int type, int seat, int faction, int count) {
    LanCommand c;
    memset(&c, 0, sizeof c);
    c.type = (uint8_t)type;
    c.senderSlot = (uint8_t)seat;
    c.senderFaction = (uint8_t)faction;
    c.unitCount = (uint8_t)count;
    return c;
}

bool SendCommand(RawPeer &p, const LanCommand &c) {
    uint8_t b[LAN_COMMAND_SIZE];
    LanCommand_Encode(&c, b);
    return p.Send(PKT_COMMAND, b, LAN_COMMAND_SIZE);
}

// ---------------------------------------------------------------- tests

TEST(LanNodes, RoomsAreListedUpToSixteenAndExpireThreeSecondsAfterTheirHostDies) {
    Node browser(Args({"browse", "--seconds", "40"}));
    ASSERT_GE(browser.WaitFor("browsing"), 0) << browser.Dump();
    std::vector<std::unique_ptr<Node>> hosts;
    for (int i = 0; i < 17; i++)
        hosts.push_back(std::make_unique<Node>(Args({"host", "--room", "Room" + std::to_string(i), "--port",
                                                     std::to_string(31000 + i), "--seconds", "40"})));
    for (auto &h : hosts) ASSERT_GE(h->WaitFor("hosting"), 0) << h->Dump();
    ASSERT_GE(browser.WaitFor("rooms 16"), 0) << browser.Dump();
    // Beacons keep coming every second; the 17th room stays out.
    std::this_thread::sleep_for(2500ms);
    browser.Pump(10);
    EXPECT_EQ(browser.Count("rooms 17"), 0) << browser.Dump();
    EXPECT_NE(browser.Lines().back().find("rooms 16"), std::string::npos) << browser.Dump();
    EXPECT_NE(browser.Lines().back().find("@127.0.0.1:310"), std::string::npos) << browser.Dump();
    EXPECT_NE(browser.Lines().back().find("humans=1 started=0 map=1"), std::string::npos) << browser.Dump();

    const size_t mark = browser.Lines().size();
    const auto killed = Clock::now();
    for (auto &h : hosts) h->Kill(SIGKILL);
    ASSERT_GE(browser.WaitFor("rooms 0", 10s, mark), 0) << browser.Dump();
    const double waited = std::chrono::duration<double>(Clock::now() - killed).count();
    EXPECT_GE(waited, 1.9) << "a room stays listed until 3 s after its last beacon";
}

// A second machine: a network namespace of its own, joined to this one by
// a veth pair (10.77.0.1 here, 10.77.0.2 there), each side with a default
// route so that the broadcast beacon has somewhere to go.
class SecondMachine {
  public:
    SecondMachine() {
        pid_ = fork();
        if (pid_ == 0) {
            execlp("unshare", "unshare", "--net", "sleep", "120", (char *)nullptr);
            _exit(127);
        }
        std::this_thread::sleep_for(300ms);
        const std::string pid = std::to_string(pid_);
        const std::string setup =
            "ip link add va type veth peer name vb netns " + pid +
            " && ip addr add 10.77.0.1/24 dev va && ip link set va up && ip route add default dev va"
            " && nsenter -t " + pid +
            " -n sh -c 'ip link set lo up && ip addr add 10.77.0.2/24 dev vb && ip link set vb up"
            " && ip route add default dev vb'";
        ok_ = system(setup.c_str()) == 0;
    }
    ~SecondMachine() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        if (system("ip link del va 2>/dev/null") != 0) {
        }
    }
    bool Ok() const { return ok_; }
    std::vector<std::string> Enter() const { return {"nsenter", "-t", std::to_string(pid_), "-n", "--"}; }

  private:
    pid_t pid_ = -1;
    bool ok_ = false;
};

TEST(LanNodes, ARoomOnAnotherMachineIsFoundByItsBroadcastAndJoined) {
    SecondMachine far;
    ASSERT_TRUE(far.Ok()) << "the veth pair could not be set up";
    Node localBrowser(Args({"browse", "--seconds", "8"}));
    Node farBrowser(Args({"browse", "--seconds", "8"}), far.Enter());
    ASSERT_GE(farBrowser.WaitFor("browsing"), 0) << farBrowser.Dump();
    Node host(Args({"host", "--room", "Far", "--port", "32500", "--seconds", "10"}));
    ASSERT_GE(host.WaitFor("hosting"), 0);
    // The other machine hears the broadcast from this machine's address;
    // this machine hears the loopback copy.
    EXPECT_GE(farBrowser.WaitFor("rooms 1 Far@10.77.0.1:32500 humans=1"), 0) << farBrowser.Dump();
    EXPECT_GE(localBrowser.WaitFor("rooms 1 Far@127.0.0.1:32500"), 0) << localBrowser.Dump();
    Node remote(Args({"join", "--ip", "10.77.0.1", "--port", "32500", "--name", "Remote", "--seconds", "4"}),
                far.Enter());
    EXPECT_GE(remote.WaitFor("joined seat=1"), 0) << remote.Dump();
    EXPECT_GE(host.WaitFor("seats=2/1/1/Host|2/2/0/Remote"), 0) << host.Dump();
    EXPECT_GE(farBrowser.WaitFor("rooms 1 Far@10.77.0.1:32500 humans=2"), 0) << farBrowser.Dump();
}

TEST(LanNodes, JoinSeatsFactionsReadyAndChat) {
    Node host(Args({"host", "--room", "Lobby", "--port", "32000", "--seconds", "12"}));
    ASSERT_GE(host.WaitFor("hosting"), 0) << host.Dump();
    Node a(Args({"join", "--port", "32000", "--name", "Ada", "--faction", "3", "--ready", "--seconds", "16"}));
    ASSERT_GE(a.WaitFor("joined seat=1"), 0) << a.Dump();
    // Ada chose faction 3 (and is ready) before the next player comes.
    ASSERT_GE(host.WaitFor("2/3/1/Ada"), 0) << host.Dump();
    Node c(Args({"join", "--port", "32000", "--name", "Cyd", "--seconds", "16"}));
    ASSERT_GE(c.WaitFor("joined seat=2"), 0) << c.Dump();
    Node b(Args({"join", "--port", "32000", "--name", "Bo", "--chat-lines", "33", "--seconds", "16"}));
    ASSERT_GE(b.WaitFor("joined seat=3"), 0) << b.Dump();
    // Every peer sees the same seats: Ada faction 3 and ready, the others not,
    // each joiner on the first faction nobody played when it came.
    const std::string seats = "seats=2/1/1/Host|2/3/1/Ada|2/2/0/Cyd|2/4/0/Bo";
    EXPECT_GE(host.WaitFor(seats), 0) << host.Dump();
    EXPECT_GE(a.WaitFor(seats), 0) << a.Dump();
    EXPECT_GE(c.WaitFor(seats), 0) << c.Dump();
    // Chat is relayed to the others with the sender's joined name.
    EXPECT_GE(a.WaitFor("chat Bo: msg 33"), 0) << a.Dump();
    EXPECT_GE(c.WaitFor("chat 系统: [系统] 玩家 Bo 已加入房间 (槽位 4)"), 0) << c.Dump();
    // A fourth client is refused with the text, and nothing changes.
    Node d(Args({"join", "--port", "32000", "--name", "Dee", "--seconds", "3"}));
    EXPECT_GE(d.WaitFor("error 房间已满，无法加入"), 0) << d.Dump();
    EXPECT_GE(d.WaitFor("chat 系统: [拒绝] 房间已满，无法加入"), 0) << d.Dump();
    EXPECT_EQ(d.Count("joined"), 0);

    ASSERT_EQ(host.Finish(), 0) << host.Dump();
    // The log holds 32 lines: the 33rd chat line pushed the oldest lines out.
    EXPECT_GE(host.WaitFor("chatlog 32"), 0) << host.Dump();
    EXPECT_GE(host.WaitFor("chatlog 0 Bo: msg 2"), 0) << host.Dump();
    EXPECT_GE(host.WaitFor("chatlog 31 Bo: msg 33"), 0) << host.Dump();
    EXPECT_EQ(host.Count("check FAIL"), 0) << host.Dump();
    // Every client sees the room close.
    for (Node *n : {&a, &b, &c}) {
        EXPECT_GE(n->WaitFor("error 与服务器断开连接"), 0) << n->Dump();
        EXPECT_GE(n->WaitFor("disconnected"), 0) << n->Dump();
    }
}

TEST(LanNodes, ALateJoinerIsRefusedAndAKilledClientFreesItsSeat) {
    Node host(Args({"host", "--room", "Late", "--port", "32100", "--seconds", "12"}));
    ASSERT_GE(host.WaitFor("hosting"), 0);
    {
        Node a(Args({"join", "--port", "32100", "--name", "Ada", "--seconds", "20"}));
        ASSERT_GE(a.WaitFor("joined seat=1"), 0) << a.Dump();
        ASSERT_GE(host.WaitFor("seats=2/1/1/Host|2/2/0/Ada"), 0) << host.Dump();
        a.Kill(SIGKILL);
    }
    const int left = host.WaitFor("chat 系统: [系统] 玩家 Ada 已断开连接");
    ASSERT_GE(left, 0) << host.Dump();
    const int reopened = host.WaitFor("seats=2/1/1/Host|1/2/0/|1/2/0/|1/2/0/", 5s, (size_t)left - 1);
    EXPECT_GE(reopened, 0) << host.Dump();
    Node b(Args({"join", "--port", "32100", "--name", "Bo", "--seconds", "20"}));
    EXPECT_GE(b.WaitFor("joined seat=1"), 0) << "the freed seat is taken again\n" << b.Dump();

    // A room whose match has started refuses newcomers.
    Node started(Args({"host", "--room", "Started", "--port", "32101", "--ai-seat", "2:0", "--start-when-ready",
                       "--seconds", "10"}));
    ASSERT_GE(started.WaitFor("start seat=0 faction=1"), 0) << started.Dump();
    Node late(Args({"join", "--port", "32101", "--name", "Late", "--seconds", "3"}));
    EXPECT_GE(late.WaitFor("error 游戏已开始，禁止中途加入"), 0) << late.Dump();
    EXPECT_EQ(late.Count("joined"), 0);
}

TEST(LanNodes, StoppingTheHostIsSeenByEveryClient) {
    Node host(Args({"host", "--room", "Stop", "--port", "32200", "--stop-after", "3", "--seconds", "6"}));
    ASSERT_GE(host.WaitFor("hosting"), 0);
    Node a(Args({"join", "--port", "32200", "--name", "Ada", "--seconds", "8"}));
    Node b(Args({"join", "--port", "32200", "--name", "Bo", "--seconds", "8"}));
    ASSERT_GE(a.WaitFor("joined"), 0) << a.Dump();
    ASSERT_GE(b.WaitFor("joined"), 0) << b.Dump();
    ASSERT_GE(host.WaitFor("stopped"), 0) << host.Dump();
    EXPECT_GE(host.WaitFor("chat 系统: [系统] 主机已关闭"), 0) << host.Dump();
    for (Node *n : {&a, &b}) {
        EXPECT_GE(n->WaitFor("error 与服务器断开连接"), 0) << n->Dump();
        EXPECT_GE(n->WaitFor("disconnected"), 0) << n->Dump();
    }
}

TEST(LanNodes, AHostilePeerLeavesTheHostRunningWithItsRecordsIntact) {
    Node host(Args({"host", "--room", "Hostile", "--port", "32300", "--seconds", "16"}));
    ASSERT_GE(host.WaitFor("hosting"), 0);
    Node observer(Args({"join", "--port", "32300", "--name", "Obs", "--seconds", "18"}));
    ASSERT_GE(observer.WaitFor("joined seat=1"), 0) << observer.Dump();

    RawPeer evil(32300);
    uint8_t join[LAN_JOIN_SIZE];
    memset(join, 'E', sizeof join);  // unterminated name
    ASSERT_TRUE(evil.Send(PKT_JOIN, join, LAN_JOIN_SIZE));
    std::vector<uint8_t> accept;
    ASSERT_TRUE(evil.ReadUntil(PKT_ACCEPT, &accept));
    ASSERT_EQ(accept[0], 2);
    const std::string evilName(31, 'E');
    // The joiner plays the first faction nobody plays: 3 (host 1, Obs 2).

    uint8_t upd[LAN_SLOT_UPDATE_SIZE];
    LanSlotUpdate_Encode(200, 0, 1, upd);
    evil.Send(PKT_SLOT_UPDATE, upd, 4);
    LanSlotUpdate_Encode(2, 0, 9, upd);
    evil.Send(PKT_SLOT_UPDATE, upd, 4);
    LanSlotUpdate_Encode(1, 1, 1, upd);  // another player's seat
    evil.Send(PKT_SLOT_UPDATE, upd, 4);
    SendCommand(evil, Command(LAN_CMD_MOVE, 2, 3, 255));
    SendCommand(evil, Command(LAN_CMD_MOVE, 200, 3, 1));
    SendCommand(evil, Command(LAN_CMD_MOVE, 2, 9, 1));
    uint8_t chat[LAN_CHAT_SIZE];
    memset(chat, 'A', sizeof chat);  // unterminated sender and text
    evil.Send(PKT_CHAT, chat, LAN_CHAT_SIZE);
    const uint8_t bigHeader[8] = {'H', 'M', 'B', 'Q', 0x28, 0x23, 9, 0};  // 9000 bytes announced
    evil.SendAll(bigHeader, 8);
    std::vector<uint8_t> garbage(300, 0xEE);
    evil.SendAll(garbage.data(), (int)garbage.size());
    // Well-formed at the wire: relayed; a receiver in a match skips them.
    LanCommand nanMove = Command(LAN_CMD_MOVE, 2, 3, 1);
    nanMove.unitIds[0] = 777;
    nanMove.x = NAN;
    SendCommand(evil, nanMove);
    LanCommand farBuild = Command(LAN_CMD_BUILD, 2, 3, 0);
    farBuild.targetKind = 2;
    farBuild.tileX = INT_MAX;
    farBuild.tileY = INT_MAX;
    SendCommand(evil, farBuild);
    // 10 000 commands with 255 ids, never read back: none may be relayed.
    std::vector<uint8_t> flood;
    for (int i = 0; i < 10000; i++) {
        uint8_t p[LAN_COMMAND_SIZE];
        LanCommand c = Command(LAN_CMD_ATTACK, 2, 3, 255);
        LanCommand_Encode(&c, p);
        uint8_t pkt[LAN_HEADER_SIZE + LAN_COMMAND_SIZE];
        LanPacket_Write(pkt, (int)sizeof pkt, PKT_COMMAND, p, LAN_COMMAND_SIZE);
        flood.insert(flood.end(), pkt, pkt + sizeof pkt);
    }
    ASSERT_TRUE(evil.SendAll(flood.data(), (int)flood.size()));
    ASSERT_GE(host.WaitFor("seats=2/1/1/Host|2/2/0/Obs|2/3/0/" + evilName), 0) << host.Dump();

    // Big pings whose echoes it never reads: the host's queue for it fills
    // and the host ends that connection, visibly.
    std::vector<uint8_t> ping(8192, 0x11);
    for (int i = 0; i < 4000; i++)
        if (!evil.Send(PKT_PING, ping.data(), (int)ping.size())) break;
    EXPECT_GE(host.WaitFor("chat 系统: [系统] 玩家 " + evilName + " 已断开连接", 20s), 0) << host.Dump();
    EXPECT_GE(observer.WaitFor("chat 系统: [系统] 玩家 " + evilName + " 已断开连接", 5s), 0) << observer.Dump();

    // The host still serves: a new peer takes the freed seat.
    RawPeer next(32300);
    LanJoin_Encode("Next", join);
    ASSERT_TRUE(next.Send(PKT_JOIN, join, LAN_JOIN_SIZE));
    ASSERT_TRUE(next.ReadUntil(PKT_ACCEPT, &accept));
    EXPECT_EQ(accept[0], 2);
    ASSERT_GE(host.WaitFor("seats=2/1/1/Host|2/2/0/Obs|2/3/0/Next"), 0) << host.Dump();

    ASSERT_EQ(host.Finish(40s), 0) << host.Dump();
    EXPECT_EQ(host.Count("check FAIL"), 0) << host.Dump();
    EXPECT_GE(host.Count("check ok"), 10);
    // The observer got exactly the two well-formed commands and nothing else.
    observer.Finish(10s);
    EXPECT_EQ(observer.Count("recv "), 2) << observer.Dump();
    EXPECT_EQ(observer.Count("recv seat=2 faction=3 move ids=777"), 1) << observer.Dump();
    EXPECT_EQ(observer.Count("recv seat=2 faction=3 build"), 1) << observer.Dump();
    EXPECT_EQ(observer.Count("chat AAAA"), 0) << "no chat under a sender name the peer chose itself";
    EXPECT_GE(observer.WaitFor("chat " + evilName + ": " + std::string(127, 'A')), 0) << observer.Dump();
}

TEST(LanNodes, ATwoPlayerMatchCarriesEachSidesOrdersToTheOther) {
    const std::string dir = testing::TempDir();
    const std::string hostOrders = dir + "/lan_host_orders.txt";
    const std::string clientOrders = dir + "/lan_client_orders.txt";
    // Seat 0 (faction 1): HQ 1, units 1-3; seat 1 (faction 2): HQ 2, units 4-6.
    std::ofstream(hostOrders) << "0.5 move 600 640 2 3\n1.0 attack unit 6 3\n1.5 build 2 14 7\n2.0 produce 1 6\n";
    std::ofstream(clientOrders) << "0.5 move 1200 1180 5 6\n1.0 attack building 1 6\n1.5 build 2 30 37\n"
                                   "2.0 produce 2 6\n";
    Node host(Args({"host", "--room", "Match", "--port", "32400", "--start-when-ready", "--orders", hostOrders,
                    "--seconds", "8"}));
    ASSERT_GE(host.WaitFor("hosting"), 0);
    Node client(Args({"join", "--port", "32400", "--name", "Ada", "--ready", "--orders", clientOrders, "--seconds",
                      "8"}));
    ASSERT_GE(host.WaitFor("start seat=0 faction=1 units=6"), 0) << host.Dump();
    ASSERT_GE(client.WaitFor("start seat=1 faction=2 units=6"), 0) << client.Dump();
    // The client's orders, applied on the host to the client's units.
    EXPECT_GE(host.WaitFor("applied move unit=5 faction=2 order=1 target=1200,1180"), 0) << host.Dump();
    EXPECT_GE(host.WaitFor("applied move unit=6 faction=2 order=1 target=1200,1180"), 0) << host.Dump();
    EXPECT_GE(host.WaitFor("applied attack unit=6 faction=2 order=2"), 0) << host.Dump();
    EXPECT_GE(host.WaitFor("buildingTarget=1"), 0) << host.Dump();
    EXPECT_GE(host.WaitFor("type=2 faction=2 at 30,37 site=1"), 0) << host.Dump();
    EXPECT_GE(host.WaitFor("applied produce factory=2 faction=2 queue=1"), 0) << host.Dump();
    // The host's orders, applied on the client to the host's units.
    EXPECT_GE(client.WaitFor("applied move unit=2 faction=1 order=1 target=600,640"), 0) << client.Dump();
    EXPECT_GE(client.WaitFor("applied move unit=3 faction=1 order=1 target=600,640"), 0) << client.Dump();
    EXPECT_GE(client.WaitFor("applied attack unit=3 faction=1 order=2"), 0) << client.Dump();
    EXPECT_GE(client.WaitFor("unitTarget=6"), 0) << client.Dump();
    EXPECT_GE(client.WaitFor("type=2 faction=1 at 14,7 site=1"), 0) << client.Dump();
    EXPECT_GE(client.WaitFor("applied produce factory=1 faction=1 queue=1"), 0) << client.Dump();
    // Every machine applies its own orders too, at their tick, exactly once:
    // two moves and an attack each.
    ASSERT_EQ(host.Finish(), 0);
    client.Finish();
    EXPECT_EQ(host.Count("faction=1 order"), 3) << host.Dump();
    EXPECT_EQ(client.Count("faction=2 order"), 3) << client.Dump();
    EXPECT_EQ(host.Count("faction=2 order"), 3) << host.Dump();
    EXPECT_EQ(client.Count("faction=1 order"), 3) << client.Dump();
    EXPECT_EQ(host.Count("skipped"), 0) << host.Dump();
    EXPECT_GE(host.Count("tickhash "), 4);
}

}  // namespace

// ---------------------------------------------------------------- lockstep

namespace {

// The "tickhash T HEX" lines of a node, by tick.
std::vector<std::pair<long, std::string>> TickHashes(const Node &n) {
    std::vector<std::pair<long, std::string>> out;
    for (const std::string &l : n.Lines()) {
        long t = 0;
        char hex[32];
        if (sscanf(l.c_str(), "tickhash %ld %31s", &t, hex) == 2) out.push_back({t, hex});
    }
    return out;
}

// Every tick hashed by both nodes has the same hash; returns how many.
size_t ExpectSameHashes(const Node &a, const Node &b) {
    const auto ha = TickHashes(a), hb = TickHashes(b);
    const size_t n = std::min(ha.size(), hb.size());
    for (size_t i = 0; i < n; i++) {
        EXPECT_EQ(ha[i], hb[i]) << a.Dump() << "\n----\n" << b.Dump();
        if (ha[i] != hb[i]) return i;
    }
    return n;
}

struct LockstepTrio {
    std::unique_ptr<Node> host, a, b;
    LockstepTrio(int port, const std::string &seconds, const std::string &dir, int fpsA, int fpsB,
                 const std::string &plantB = "") {
        // Seat 0 (faction 1): HQ 1, units 1-3; seat 1 (faction 2): HQ 2,
        // units 4-6; seat 2 (faction 3): HQ 3, units 7-9.
        const std::string oh = dir + "/ls_host.txt", oa = dir + "/ls_a.txt", ob = dir + "/ls_b.txt";
        std::ofstream(oh) << "0.5 move 600 640 2 3\n1.0 attack unit 5 3\n1.5 build 2 14 7\n2.0 produce 1 6\n"
                             "3.0 move 900 900 1 2 3\n";
        std::ofstream(oa) << "0.5 move 1200 1180 5 6\n1.0 attack building 1 6\n1.5 build 2 30 37\n"
                             "2.0 produce 2 6\n2.5 move 800 800 4 5\n";
        std::ofstream(ob) << "0.4 move 700 1000 7 8 9\n1.2 attack unit 2 8 9\n2.2 produce 3 6\n";
        const std::string p = std::to_string(port);
        host = std::make_unique<Node>(Args({"host", "--room", "Step", "--port", p, "--start-when-ready", "--humans",
                                            "3", "--lockstep", "--orders", oh, "--seconds", seconds, "--fps", "60"}));
        EXPECT_GE(host->WaitFor("hosting"), 0);
        a = std::make_unique<Node>(Args({"join", "--port", p, "--name", "Ada", "--faction", "2", "--ready",
                                         "--lockstep", "--orders", oa, "--seconds", seconds, "--fps",
                                         std::to_string(fpsA)}));
        EXPECT_GE(a->WaitFor("joined seat=1"), 0) << a->Dump();
        std::vector<std::string> args = {"join", "--port", p, "--name", "Bo", "--faction", "3", "--ready",
                                         "--lockstep", "--orders", ob, "--seconds", seconds, "--fps",
                                         std::to_string(fpsB)};
        if (!plantB.empty()) {
            args.push_back("--plant-divergence");
            args.push_back(plantB);
        }
        b = std::make_unique<Node>(args);
        EXPECT_GE(host->WaitFor("start seat=0 faction=1"), 0) << host->Dump();
    }
};

TEST(LanNodes, ThreeLockstepMachinesAtDifferentFrameRatesHoldOneWorld) {
    LockstepTrio m(32410, "14", testing::TempDir(), 30, 144);
    ASSERT_EQ(m.host->Finish(40s), 0);
    m.a->Finish();
    m.b->Finish();
    // Each side's orders took effect on the others, at their tick.
    EXPECT_GE(m.host->Count("applied move unit=5 faction=2"), 1) << m.host->Dump();
    EXPECT_GE(m.a->Count("applied attack unit=8 faction=3"), 1) << m.a->Dump();
    EXPECT_GE(m.b->Count("applied produce factory=1 faction=1 queue=1"), 1) << m.b->Dump();
    EXPECT_GE(m.b->Count("type=2 faction=2 at 30,37 site=1"), 1) << m.b->Dump();
    // The same world every second on every machine, and it changed.
    EXPECT_GE(ExpectSameHashes(*m.host, *m.a), 10u);
    EXPECT_GE(ExpectSameHashes(*m.host, *m.b), 10u);
    const auto h = TickHashes(*m.host);
    ASSERT_GE(h.size(), 3u);
    EXPECT_NE(h.front().second, h.back().second);
    for (const Node *n : {m.host.get(), m.a.get(), m.b.get()}) EXPECT_EQ(n->Count("desync"), 0) << n->Dump();
}

// The "final unit ..." lines of a node: every unit standing at its end.
std::vector<std::string> FinalUnits(const Node &n) {
    std::vector<std::string> out;
    for (const std::string &l : n.Lines())
        if (l.rfind("final unit ", 0) == 0) out.push_back(l);
    return out;
}

// A rally point and a Shift-queued path given on one seat (the host, faction
// 1) play out alike on all three machines: the commands arrive and apply
// everywhere, every second's world hash agrees, and at the end every unit
// stands at the same place on every machine: the three compilers made
// after the rally point at it, the worm at the end of its queued path.
TEST(LanNodes, ARallyPointAndAQueuedPathPlayOutAlikeOnThreeMachines) {
    const std::string dir = testing::TempDir();
    const std::string oh = dir + "/cv_host.txt", oa = dir + "/cv_a.txt", ob = dir + "/cv_b.txt";
    std::ofstream(oh) << "0.3 rally 700 900\n0.5 produce 1 6\n0.6 produce 1 6\n0.7 produce 1 6\n"
                         "0.8 queue 700 700 3\n0.9 queue 900 700 3\n1.0 queue 900 500 3\n";
    std::ofstream(oa) << "0.5 move 1200 1180 5 6\n";
    std::ofstream(ob) << "0.4 move 700 1000 7 8 9\n";
    const std::string p = "32440", seconds = "30";
    Node host(Args({"host", "--room", "Rally", "--port", p, "--start-when-ready", "--humans", "3", "--lockstep",
                    "--fast", "--orders", oh, "--seconds", seconds, "--fps", "60"}));
    ASSERT_GE(host.WaitFor("hosting"), 0) << host.Dump();
    Node a(Args({"join", "--port", p, "--name", "Ada", "--faction", "2", "--ready", "--lockstep", "--fast", "--orders",
                 oa, "--seconds", seconds, "--fps", "30"}));
    ASSERT_GE(a.WaitFor("joined seat=1"), 0) << a.Dump();
    Node b(Args({"join", "--port", p, "--name", "Bo", "--faction", "3", "--ready", "--lockstep", "--fast", "--orders",
                 ob, "--seconds", seconds, "--fps", "144"}));
    const auto end = Clock::now() + 120s;
    while (Clock::now() < end && (!host.Ended() || !a.Ended() || !b.Ended()))
        for (Node *n : {&host, &a, &b}) n->Pump(5);
    for (Node *n : {&host, &a, &b}) ASSERT_EQ(n->Finish(1s), 0) << n->Dump();

    for (const Node *n : {&a, &b}) {
        EXPECT_EQ(n->Count("applied rally factory=1 faction=1 set=1 at 700,900 attack=0"), 1) << n->Dump();
        EXPECT_EQ(n->Count("applied move unit=3 faction=1 order=1 target=700,700 unitTarget=-1 buildingTarget=-1 "
                           "list=2"),
                  1)
            << n->Dump();
    }
    const auto hh = TickHashes(host);
    EXPECT_GE(hh.size(), 25u);
    EXPECT_EQ(ExpectSameHashes(host, a), hh.size());
    EXPECT_EQ(ExpectSameHashes(host, b), hh.size());
    for (const Node *n : {&host, &a, &b}) EXPECT_EQ(n->Count("desync"), 0) << n->Dump();

    const std::vector<std::string> units = FinalUnits(host);
    EXPECT_EQ(FinalUnits(a), units);
    EXPECT_EQ(FinalUnits(b), units);
    int atRally = 0;
    bool wormDone = false;
    for (const std::string &l : units) {
        int id = 0, type = 0, faction = 0, order = 0, list = 0;
        float x = 0, y = 0;
        ASSERT_EQ(sscanf(l.c_str(), "final unit id=%d type=%d faction=%d at %f,%f order=%d list=%d", &id, &type,
                         &faction, &x, &y, &order, &list),
                  7)
            << l;
        if (faction == 1 && type == 6 && id > 9 && std::hypot(x - 700.0f, y - 900.0f) < 2.0f) atRally++;
        if (id == 3) wormDone = std::hypot(x - 900.0f, y - 500.0f) < 2.0f && list == 0;
    }
    EXPECT_EQ(atRally, 3) << host.Dump();
    EXPECT_TRUE(wormDone) << host.Dump();
}

TEST(LanNodes, APlantedDivergenceEndsTheLockstepMatchOnEveryMachine) {
    LockstepTrio m(32420, "10", testing::TempDir(), 60, 60, "95");
    for (Node *n : {m.host.get(), m.a.get(), m.b.get()}) {
        ASSERT_GE(n->WaitFor("desync tick=120", 20s), 0) << n->Dump();
        EXPECT_GE(n->WaitFor("同步校验失败", 1s), 0) << n->Dump();  // the toast, or the log line
    }
    // The first hash tick after the nudge (tick 95) is 120: within 1 s of
    // simulated time; every machine had the matching hashes before it.
    EXPECT_GE(ExpectSameHashes(*m.host, *m.a), 4u);
}

TEST(LanNodes, AKilledLockstepClientIsAwaitedThenDroppedAndTheOthersGoOn) {
    LockstepTrio m(32430, "30", testing::TempDir(), 60, 60);
    ASSERT_GE(m.b->WaitFor("tickhash 90", 15s), 0) << m.b->Dump();
    m.b->Kill(SIGKILL);
    for (Node *n : {m.host.get(), m.a.get()}) {
        ASSERT_GE(n->WaitFor("waiting Bo toast=等待玩家 Bo ...", 5s), 0) << n->Dump();
        ASSERT_GE(n->WaitFor("dropped seat=2", 12s), 0) << n->Dump();
        ASSERT_GE(n->WaitFor("going", 2s), 0) << n->Dump();
    }
    const int after = m.host->WaitFor("dropped seat=2");
    ASSERT_GE(m.host->WaitFor("tickhash", 5s, (size_t)after + 1), 0) << "the match runs again";
    m.host->Finish(30s);
    m.a->Finish(30s);
    EXPECT_GE(ExpectSameHashes(*m.host, *m.a), 5u);
    // Bo's faction (3) keeps its units on both machines that went on (a
    // dropped seat's units are not removed; fights may still cost some).
    for (Node *n : {m.host.get(), m.a.get()}) {
        int u1 = 0, u2 = 0, u3 = 0, u4 = 0;
        bool found = false;
        for (const std::string &l : n->Lines()) {
            const size_t at = l.find(" units=");
            if (l.rfind("result ", 0) == 0 && at != std::string::npos)
                found = sscanf(l.c_str() + at, " units=%d,%d,%d,%d", &u1, &u2, &u3, &u4) == 4;
        }
        ASSERT_TRUE(found) << n->Dump();
        EXPECT_GE(u3, 1) << n->Dump();
    }
}

}  // namespace

// ---------------------------------------------------------------- ten minutes

namespace {

// The "result ..." line of a node ("" when it printed none).
std::string ResultLine(const Node &n) {
    for (const std::string &l : n.Lines())
        if (l.rfind("result ", 0) == 0) return l;
    return "";
}

// A busy script for one human seat: production at the HQ (one entry
// cancelled), builds by the compilers, formation moves of the whole army
// and its attacks on `attackFaction`'s HQ, tactics, repairs, HQ upgrades,
// until `until` seconds; then the seat's whole army leaves for `evacuate`
// (so that nobody mends its HQ any more). The strikes fire at the given
// times on the given factions' HQs.
std::string SeatScript(int attackFaction, double shift, double until, int evacuate,
                       const std::vector<std::pair<double, int>> &strikes) {
    std::ostringstream s;
    for (int t = 2; t < until; t += 40) s << t + shift << " produce hq 6\n" << t + 20 + shift << " produce hq 0\n";
    s << 3 + shift << " cancel hq 0\n";
    s << 6 + shift << " build-near 2 4 0\n" << 7 + shift << " build-near 3 0 4\n" << 90 + shift << " build-near 4 4 4\n";
    for (int t : {30, 150, 300}) s << t + shift << " upgrade\n";
    for (int t = 40; t + 35 < until; t += 60) {
        s << t + shift << " move-all " << 600 + (t % 7) * 60 << " " << 700 + (t % 5) * 50 << "\n";
        s << t + 25 + shift << " attack-all " << attackFaction << "\n";
        s << t + 30 + shift << " tactic " << 1 + (t / 60) % 4 << "\n";
        s << t + 35 + shift << " repair-hq\n";
    }
    if (evacuate > 0) s << until + shift << " move-all " << evacuate << " " << evacuate << "\n";
    for (const auto &[t, f] : strikes) s << t << " strike " << f << "\n";
    return s.str();
}

struct Outcome {
    std::string line;  // the whole "result ..." line
    std::string hq;    // which factions' HQs stand, "1,0,1,0"
    int over = -1, winner = -1;
    long at = -1;
};

Outcome ResultOf(const Node &n) {
    Outcome o;
    o.line = ResultLine(n);
    char hq[16] = "";
    const size_t h = o.line.find(" hq="), v = o.line.find(" over=");
    if (h != std::string::npos) sscanf(o.line.c_str() + h, " hq=%15s", hq);
    if (v != std::string::npos) sscanf(o.line.c_str() + v, " over=%d winner=%d at=%ld", &o.over, &o.winner, &o.at);
    o.hq = hq;
    return o;
}

// match_runner --replay on a record file: its whole output, "" when it
// could not run.
std::string ReplayRecord(const std::string &path) { return RunTool("match_runner", "--replay " + path, false); }

// A host and two clients (at 60, 30 and 144 frames per second of frame
// time, stepping as fast as they can) plus a computer seat play ten
// simulated minutes on one map size, until the simulation decides the
// match. Returns the host's outcome.
Outcome PlayTenMinutes(int map, int port) {
    const std::string dir = testing::TempDir();
    const std::string oh = dir + "/ten_host.txt", oa = dir + "/ten_a.txt", ob = dir + "/ten_b.txt";
    // Factions: host 1, Ada 2, Bo 3, the computer 4. From 5:30 Ada's and
    // Bo's armies leave for the middle of the map; the strikes (850 each,
    // none on its own side) hit the computer's HQ three at once at 4:05 and
    // once more at 6:05, Bo's by 8:05 and Ada's at 10:05. The computer's
    // engineers mend its HQ between strikes, and its army takes the three
    // human bases, which build no army of their own: the computer wins.
    const int middle = (32 + 16 * map) * 24;
    std::ofstream(oh) << SeatScript(4, 0.0, 600, 0, {{245.5, 4}, {365.5, 4}, {485.5, 3}, {605.5, 2}});
    std::ofstream(oa) << SeatScript(3, 0.3, 330, middle, {{245.5, 4}, {365.5, 3}, {485.5, 3}});
    std::ofstream(ob) << SeatScript(1, 0.6, 330, middle, {{245.5, 4}, {365.5, 2}, {485.5, 2}, {605.5, 2}});
    const std::string p = std::to_string(port), m = std::to_string(map), seconds = "615";
    const std::string rh = dir + "/ten_host.rec", ra = dir + "/ten_a.rec", rb = dir + "/ten_b.rec";
    Node host(Args({"host", "--room", "Ten", "--port", p, "--map", m, "--ai-seat", "4:0", "--start-when-ready",
                    "--humans", "3", "--lockstep", "--fast", "--orders", oh, "--seconds", seconds, "--fps", "60",
                    "--record", rh}));
    EXPECT_GE(host.WaitFor("hosting"), 0) << host.Dump();
    Node a(Args({"join", "--port", p, "--name", "Ada", "--faction", "2", "--ready", "--lockstep", "--fast",
                 "--orders", oa, "--seconds", seconds, "--fps", "30", "--record", ra}));
    EXPECT_GE(a.WaitFor("joined"), 0) << a.Dump();
    Node b(Args({"join", "--port", p, "--name", "Bo", "--faction", "3", "--ready", "--lockstep", "--fast", "--orders",
                 ob, "--seconds", seconds, "--fps", "144", "--record", rb}));
    // Read every peer's output while waiting: a peer whose pipe fills up
    // would block in its printing and fall silent for the others.
    const auto end = Clock::now() + 300s;
    while (Clock::now() < end && (!host.Ended() || !a.Ended() || !b.Ended()))
        for (Node *n : {&host, &a, &b}) n->Pump(5);
    for (Node *n : {&host, &a, &b}) EXPECT_EQ(n->Finish(1s), 0) << n->Dump();

    // One outcome everywhere, decided (or not) at the same tick.
    const Outcome o = ResultOf(host);
    EXPECT_EQ(ResultOf(a).line, o.line);
    EXPECT_EQ(ResultOf(b).line, o.line);
    EXPECT_EQ(o.over, 1) << o.line;
    EXPECT_EQ(o.hq, "0,0,0,1") << o.line;
    EXPECT_EQ(o.winner, 4) << o.line;
    // The same world every simulated second on every machine, to the end.
    const auto hh = TickHashes(host);
    EXPECT_GE(hh.size(), (size_t)(o.over == 1 ? o.at / 30 : 600)) << o.line;
    EXPECT_EQ(ExpectSameHashes(host, a), hh.size());
    EXPECT_EQ(ExpectSameHashes(host, b), hh.size());
    for (const Node *n : {&host, &a, &b}) EXPECT_EQ(n->Count("desync"), 0) << n->Dump();
    // Every seat's strike, and orders of every kind, took effect (here on the host).
    for (const char *seat : {"seat=0", "seat=2", "seat=3"})
        EXPECT_GE(host.Count(std::string("applied strike ") + seat), 1) << seat;
    for (const char *kind : {"applied formation unit", "applied attack unit", "applied build id", "applied produce",
                             "applied upgrade factory", "applied cancel factory", "applied tactic", "applied repair"})
        EXPECT_GE(host.Count(kind), 1) << kind;
    // Each seat's record plays the whole match again, every second's hash
    // checked, to the same end.
    std::string ends;
    for (const std::string &rec : {rh, ra, rb}) {
        const std::string replay = ReplayRecord(rec);
        EXPECT_EQ(replay.rfind("replay ok", 0), 0u) << rec << ": " << replay;
        const size_t at = replay.find("hash=");
        const std::string end = at == std::string::npos ? "none" : replay.substr(at);
        if (ends.empty()) ends = end;
        EXPECT_EQ(end, ends) << rec;
    }
    return o;
}

}  // namespace

// Each map size once: every machine holds the same world every second and
// sees the simulation decide the match at the same tick for the same winner.
TEST(LanNodes, TenMinuteMatchesOnEveryMapSizeStayInStepAndEndAlike) {
    for (int map = 0; map < 3; map++) {
        SCOPED_TRACE("map " + std::to_string(map));
        PlayTenMinutes(map, 32440 + map);
    }
}

// ---------------------------------------------------------------- replays

namespace {

// The "replayhash T HEX" lines of a node (or those of `kind`), by tick.
std::vector<std::pair<long, std::string>> ReplayHashes(const Node &n, const char *kind = "replayhash") {
    std::vector<std::pair<long, std::string>> out;
    const std::string format = std::string(kind) + " %ld %31s";
    for (const std::string &l : n.Lines()) {
        long t = 0;
        char hex[32];
        if (sscanf(l.c_str(), format.c_str(), &t, hex) == 2) out.push_back({t, hex});
    }
    return out;
}

}  // namespace

// Every seat holds the whole record: the host and a client each watch the
// match again through the game's replay viewer, and both see, every
// second, the very world the match had on every machine.
TEST(LanNodes, TheHostAndAClientReplayTheMatchToTheSameWorlds) {
    const std::string dir = testing::TempDir();
    const std::string oh = dir + "/replay_host.txt", oa = dir + "/replay_a.txt";
    // Factions: host 1, Ada 2, the computer 3; two busy seats.
    std::ofstream(oh) << SeatScript(2, 0.0, 100, 0, {});
    std::ofstream(oa) << SeatScript(1, 0.3, 100, 0, {});
    Node host(Args({"host", "--room", "Again", "--port", "32460", "--ai-seat", "3:0", "--start-when-ready",
                    "--humans", "2", "--seed", "4711", "--lockstep", "--fast", "--orders", oh, "--seconds", "120",
                    "--fps", "60", "--watch-replay"}));
    ASSERT_GE(host.WaitFor("hosting"), 0) << host.Dump();
    Node a(Args({"join", "--port", "32460", "--name", "Ada", "--faction", "2", "--ready", "--lockstep", "--fast",
                 "--orders", oa, "--seconds", "120", "--fps", "30", "--watch-replay"}));
    const auto end = Clock::now() + 180s;
    while (Clock::now() < end && (!host.Ended() || !a.Ended()))
        for (Node *n : {&host, &a}) n->Pump(5);
    for (Node *n : {&host, &a}) {
        EXPECT_EQ(n->Finish(1s), 0) << n->Dump();
        EXPECT_EQ(n->Count("replay ok"), 1) << n->Dump();
        EXPECT_EQ(n->Count("replay failed"), 0) << n->Dump();
        EXPECT_EQ(n->Count("desync"), 0) << n->Dump();
    }
    // Orders of both seats are in the record each machine replayed.
    EXPECT_GE(host.Count("recv seat=0 faction=1 formation"), 1) << host.Dump();
    EXPECT_GE(host.Count("recv seat=2 faction=2 formation"), 1) << host.Dump();
    EXPECT_GE(a.Count("recv seat=0 faction=1 formation"), 1) << a.Dump();

    const auto live = TickHashes(host), hostReplay = ReplayHashes(host), clientReplay = ReplayHashes(a);
    ASSERT_GE(hostReplay.size(), 110u) << host.Dump();
    ASSERT_GE(clientReplay.size(), 110u) << a.Dump();
    // The host's replay shows what its live match showed, second by second.
    size_t compared = 0;
    for (const auto &h : hostReplay) {
        for (const auto &l : live) {
            if (l.first != h.first) continue;
            EXPECT_EQ(h.second, l.second) << "tick " << h.first;
            compared++;
        }
    }
    EXPECT_GE(compared, 110u);
    // The client's replay, from its own record, shows the same worlds.
    const size_t n = std::min(hostReplay.size(), clientReplay.size());
    for (size_t i = 0; i < n; i++) EXPECT_EQ(hostReplay[i], clientReplay[i]) << i;
    EXPECT_NE(hostReplay.front().second, hostReplay[n - 1].second);
    // Seeks back and forth (through the keyframes) land on the same worlds.
    for (const Node *node : {&host, &a}) {
        const auto seeks = ReplayHashes(*node, "replayseek");
        EXPECT_EQ(seeks.size(), 5u) << node->Dump();
        for (const auto &s : seeks) {
            bool found = false;
            for (const auto &h : hostReplay) {
                if (h.first != s.first) continue;
                EXPECT_EQ(s.second, h.second) << "tick " << s.first;
                found = true;
            }
            EXPECT_TRUE(found) << "tick " << s.first;
        }
    }
}
