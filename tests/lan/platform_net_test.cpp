// Sockets over loopback inside the private network namespace every test of
// this folder runs in: UDP datagrams, a TCP connection end to end, the
// non-blocking results (0 when empty or full, -1 when the peer is gone, no
// SIGPIPE), and the strict dotted-quad parser.
#include "platform/platform_sys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr uint32_t LOOPBACK = 0x7F000001u;

// Repeats `step` until it returns something other than `pending`, for at
// most two seconds; returns the last result.
template <typename Fn>
int Until(Fn step, int pending) {
    auto end = std::chrono::steady_clock::now() + 2s;
    int r = step();
    while (r == pending && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(1ms);
        r = step();
    }
    return r;
}

TEST(NetParseIPv4, AcceptsOnlyFourDecimalParts) {
    struct Case {
        const char *text;
        bool ok;
        uint32_t addr;
    } cases[] = {
        {"127.0.0.1", true, 0x7F000001u},
        {"0.0.0.0", true, 0u},
        {"255.255.255.255", true, 0xFFFFFFFFu},
        {"192.168.1.20", true, 0xC0A80114u},
        {"10.0.255.9", true, 0x0A00FF09u},
        {"256.0.0.1", false, 0},
        {"1.2.3.256", false, 0},
        {"1.2.3", false, 0},
        {"1.2.3.4.5", false, 0},
        {"1.2.3.", false, 0},
        {".1.2.3", false, 0},
        {"1..2.3", false, 0},
        {"", false, 0},
        {" 1.2.3.4", false, 0},
        {"1.2.3.4 ", false, 0},
        {"1.2.3.4\n", false, 0},
        {"+1.2.3.4", false, 0},
        {"1.-2.3.4", false, 0},
        {"0x7f.0.0.1", false, 0},
        {"1.2.3.4a", false, 0},
        {"01.2.3.4", false, 0},
        {"1.2.3.004", false, 0},
        {"1.2.3.1000", false, 0},
        {"99999999999.1.1.1", false, 0},
        {"localhost", false, 0},
        {"1,2,3,4", false, 0},
    };
    for (const Case &c : cases) {
        uint32_t addr = 0xDEADBEEFu;
        EXPECT_EQ(Net_ParseIPv4(c.text, &addr), c.ok) << '"' << c.text << '"';
        if (c.ok) EXPECT_EQ(addr, c.addr) << c.text;
        else EXPECT_EQ(addr, 0xDEADBEEFu) << "a refused text leaves the output alone: " << c.text;
    }
    EXPECT_FALSE(Net_ParseIPv4(nullptr, nullptr));
    EXPECT_TRUE(Net_ParseIPv4("1.2.3.4", nullptr));
}

TEST(NetFormatIPv4, RoundTripsAndCuts) {
    for (uint32_t a : {0u, LOOPBACK, 0xC0A80114u, 0xFFFFFFFFu}) {
        char text[16];
        Net_FormatIPv4(a, text, sizeof text);
        uint32_t back = 0;
        ASSERT_TRUE(Net_ParseIPv4(text, &back)) << text;
        EXPECT_EQ(back, a);
    }
    char small[6];
    Net_FormatIPv4(0xC0A80114u, small, sizeof small);
    EXPECT_STREQ(small, "192.1");
    Net_FormatIPv4(LOOPBACK, nullptr, 16);  // ignored
}

TEST(NetUdp, DatagramsOverLoopback) {
    ASSERT_TRUE(Net_Init());
    int rx = Net_UdpOpen(40001, false);
    int tx = Net_UdpOpen(0, true);
    ASSERT_NE(rx, NET_INVALID_SOCKET);
    ASSERT_NE(tx, NET_INVALID_SOCKET);

    char buf[256];
    EXPECT_EQ(Net_UdpRecvFrom(rx, buf, sizeof buf, nullptr, nullptr), 0) << "empty socket reads 0, without blocking";

    EXPECT_EQ(Net_UdpSendTo(tx, "beacon", 6, LOOPBACK, 40001), 6);
    uint32_t from = 0;
    uint16_t fromPort = 0;
    int n = Until([&] { return Net_UdpRecvFrom(rx, buf, sizeof buf, &from, &fromPort); }, 0);
    ASSERT_EQ(n, 6);
    EXPECT_EQ(std::string(buf, 6), "beacon");
    EXPECT_EQ(from, LOOPBACK);
    EXPECT_NE(fromPort, 0);

    // The reply goes back to the port the datagram came from.
    EXPECT_EQ(Net_UdpSendTo(rx, "pong", 4, from, fromPort), 4);
    n = Until([&] { return Net_UdpRecvFrom(tx, buf, sizeof buf, nullptr, nullptr); }, 0);
    EXPECT_EQ(n, 4);

    // A datagram longer than the buffer is cut, the rest dropped.
    std::vector<char> big(108, 'x');
    big[0] = 'L';
    ASSERT_EQ(Net_UdpSendTo(tx, big.data(), (int)big.size(), LOOPBACK, 40001), 108);
    n = Until([&] { return Net_UdpRecvFrom(rx, buf, 10, nullptr, nullptr); }, 0);
    EXPECT_EQ(n, 10);
    EXPECT_EQ(buf[0], 'L');
    EXPECT_EQ(Net_UdpRecvFrom(rx, buf, sizeof buf, nullptr, nullptr), 0);

    // A second socket on the same port is allowed for UDP (SO_REUSEADDR).
    int rx2 = Net_UdpOpen(40001, true);
    EXPECT_NE(rx2, NET_INVALID_SOCKET);
    Net_Close(rx2);

    EXPECT_EQ(Net_UdpRecvFrom(NET_INVALID_SOCKET, buf, sizeof buf, nullptr, nullptr), -1);
    EXPECT_EQ(Net_UdpSendTo(NET_INVALID_SOCKET, "x", 1, LOOPBACK, 40001), -1);
    Net_Close(rx);
    Net_Close(tx);
    Net_Close(NET_INVALID_SOCKET);
    Net_Shutdown();
}

TEST(NetTcp, ListenConnectAcceptExchangeAndClose) {
    int listener = Net_TcpListen(40002, 4);
    ASSERT_NE(listener, NET_INVALID_SOCKET);
    EXPECT_EQ(Net_TcpListen(40002, 4), NET_INVALID_SOCKET) << "the port is taken";
    EXPECT_EQ(Net_TcpAccept(listener, nullptr), NET_INVALID_SOCKET) << "nobody waiting: no blocking";

    int client = Net_TcpConnectStart(LOOPBACK, 40002);
    ASSERT_NE(client, NET_INVALID_SOCKET);
    EXPECT_EQ(Until([&] { return Net_TcpConnectPoll(client); }, 0), 1);
    uint32_t peer = 0;
    int server = Until([&] { return Net_TcpAccept(listener, &peer); }, NET_INVALID_SOCKET);
    ASSERT_NE(server, NET_INVALID_SOCKET);
    EXPECT_EQ(peer, LOOPBACK);

    char buf[64];
    EXPECT_EQ(Net_TcpRecv(server, buf, sizeof buf), 0) << "nothing waiting reads 0";
    EXPECT_EQ(Net_TcpSend(client, "join:alice", 10), 10);
    int n = Until([&] { return Net_TcpRecv(server, buf, sizeof buf); }, 0);
    ASSERT_EQ(n, 10);
    EXPECT_EQ(std::string(buf, 10), "join:alice");
    EXPECT_EQ(Net_TcpSend(server, "ok", 2), 2);
    n = Until([&] { return Net_TcpRecv(client, buf, sizeof buf); }, 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(Net_TcpSend(client, buf, 0), 0);

    // Nobody reads the server side: sends fill the buffers and then report
    // 0 instead of blocking.
    std::vector<char> chunk(64 * 1024, 'z');
    int result = 1;
    for (int i = 0; i < 10000 && result > 0; ++i) result = Net_TcpSend(client, chunk.data(), (int)chunk.size());
    EXPECT_EQ(result, 0);

    // The server goes away: the client drains what is left and then reads
    // -1; its sends turn to -1 instead of killing the process with SIGPIPE.
    Net_Close(server);
    int r = Until([&] { return Net_TcpRecv(client, buf, sizeof buf); }, 0);
    EXPECT_EQ(r, -1);
    int s = 0;
    for (int i = 0; i < 200 && s != -1; ++i) {
        s = Net_TcpSend(client, "late", 4);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(s, -1);
    Net_Close(client);
    Net_Close(listener);
}

TEST(NetTcp, PeerCloseReadsMinusOneAfterTheLastBytes) {
    int listener = Net_TcpListen(40003, 1);
    ASSERT_NE(listener, NET_INVALID_SOCKET);
    int client = Net_TcpConnectStart(LOOPBACK, 40003);
    ASSERT_EQ(Until([&] { return Net_TcpConnectPoll(client); }, 0), 1);
    int server = Until([&] { return Net_TcpAccept(listener, nullptr); }, NET_INVALID_SOCKET);
    ASSERT_NE(server, NET_INVALID_SOCKET);
    ASSERT_EQ(Net_TcpSend(server, "bye", 3), 3);
    Net_Close(server);
    char buf[16];
    EXPECT_EQ(Until([&] { return Net_TcpRecv(client, buf, sizeof buf); }, 0), 3);
    EXPECT_EQ(Until([&] { return Net_TcpRecv(client, buf, sizeof buf); }, 0), -1);
    Net_Close(client);
    Net_Close(listener);
}

// A reader of fixed-size packets must be able to tell a datagram that was
// cut to its buffer from one that fitted exactly; the stored bytes are the
// datagram's first ones either way, and the cut rest never shows up later.
TEST(NetUdp, ReportsDatagramsLongerThanTheBuffer) {
    ASSERT_TRUE(Net_Init());
    int rx = Net_UdpOpen(40005, false);
    int tx = Net_UdpOpen(0, false);
    ASSERT_NE(rx, NET_INVALID_SOCKET);
    ASSERT_NE(tx, NET_INVALID_SOCKET);
    struct Case {
        int length, cap;
        bool truncated;
    } cases[] = {
        {1, 108, false}, {107, 108, false}, {108, 108, false}, {109, 108, true},
        {200, 108, true}, {1500, 108, true}, {11, 10, true}, {2, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " bytes into " << c.cap);
        std::vector<char> out((size_t)c.length);
        for (int i = 0; i < c.length; i++) out[(size_t)i] = (char)('a' + i % 26);
        ASSERT_EQ(Net_UdpSendTo(tx, out.data(), c.length, LOOPBACK, 40005), c.length);
        std::vector<char> in((size_t)c.cap + 1, '#');  // one guard byte after the buffer
        bool truncated = !c.truncated;
        int n = Until([&] { return Net_UdpRecvFrom(rx, in.data(), c.cap, nullptr, nullptr, &truncated); }, 0);
        const int stored = c.length < c.cap ? c.length : c.cap;
        EXPECT_EQ(n, stored);
        EXPECT_EQ(truncated, c.truncated);
        EXPECT_EQ(std::string(in.data(), (size_t)stored), std::string(out.data(), (size_t)stored));
        EXPECT_EQ(in[(size_t)c.cap], '#') << "nothing written past the buffer";
        truncated = true;
        EXPECT_EQ(Net_UdpRecvFrom(rx, in.data(), c.cap, nullptr, nullptr, &truncated), 0) << "the cut rest is gone";
        EXPECT_FALSE(truncated);
    }
    bool truncated = true;
    char buf[8];
    EXPECT_EQ(Net_UdpRecvFrom(NET_INVALID_SOCKET, buf, sizeof buf, nullptr, nullptr, &truncated), -1);
    EXPECT_FALSE(truncated);
    Net_Close(rx);
    Net_Close(tx);
    Net_Shutdown();
}

TEST(NetTcp, ConnectToAClosedPortFails) {
    int client = Net_TcpConnectStart(LOOPBACK, 40004);
    if (client != NET_INVALID_SOCKET) {
        EXPECT_EQ(Until([&] { return Net_TcpConnectPoll(client); }, 0), -1);
        Net_Close(client);
    }
    EXPECT_EQ(Net_TcpConnectPoll(NET_INVALID_SOCKET), -1);
    EXPECT_EQ(Net_TcpSend(NET_INVALID_SOCKET, "x", 1), -1);
    char buf[4];
    EXPECT_EQ(Net_TcpRecv(NET_INVALID_SOCKET, buf, sizeof buf), -1);
}

// Inside the test namespace the only interface is loopback, so the local
// address falls back to 127.0.0.1; a veth interface added to the same
// private namespace is then found. No packet is ever sent to it.
TEST(NetLocalAddress, SkipsLoopbackAndFindsAnInterfaceAddress) {
    uint32_t before = Net_LocalAddress();
    if (before != LOOPBACK) GTEST_SKIP() << "not in a loopback-only namespace";
    if (system("ip link add lattice0 type veth peer name lattice1 2>/dev/null && ip addr add 10.213.7.5/32 dev lattice0 && "
               "ip link set lattice0 up") != 0) {
        GTEST_SKIP() << "cannot add an interface here";
    }
    EXPECT_EQ(Net_LocalAddress(), 0x0AD50705u);
    EXPECT_EQ(system("ip link del lattice0"), 0);
    EXPECT_EQ(Net_LocalAddress(), LOOPBACK);
}

}  // namespace
