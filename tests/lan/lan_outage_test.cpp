// Outages in a running match between separate machines (tools/lan_node,
// each in a network namespace of its own, joined only through
// tools/lan_relay): a client frozen, a link cut, a client killed, the host
// killed. Only the host decides that a seat is gone; the seats that stay
// keep one world (equal hashes, no desync), and a dropped or abandoned
// player is told and given the match's end.
//
// Seats: the host 0, a computer seat 1, Ada 2, Bo 3.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/lan_node_process.h"
#include "support/lan_relay_net.h"

namespace {

using namespace std::chrono_literals;
using Node = LanNodeProcess;
using Clock = std::chrono::steady_clock;


// The tick of the first "dropped seat=S tick=T" line, or -1.
long DropTick(const Node &n, int seat) {
    const std::string head = "dropped seat=" + std::to_string(seat) + " tick=";
    for (const std::string &l : n.Lines())
        if (l.rfind(head, 0) == 0) return atol(l.c_str() + head.size());
    return -1;
}


// Three machines and a computer seat through a relay with a little delay,
// jitter and loss, every human seat giving an order every half second, at
// real time (30 frames a second) for `seconds` of match.
struct OutageMatch {
    static constexpr int SECONDS = 24;
    LanRelayNet net{3, {"--seed", "34", "--delay", "10", "--jitter", "4", "--loss", "1"}};
    std::unique_ptr<Node> host, a, b;

    // `clientExtra`: seconds the clients run on past the host. Each peer
    // runs its frames at real time, also while it waits, so peers end their
    // runs apart by the time each stood still; the host ends first, so that
    // no client leaving at the end of its run is dropped while the host
    // still plays (that is a departure, not an outage).
    explicit OutageMatch(const std::string &tag, int clientExtra = 6) {
        EXPECT_TRUE(net.Ok()) << net.Relay().Dump();
        const std::string dir = testing::TempDir(), s = std::to_string(SECONDS),
                          cs = std::to_string(SECONDS + clientExtra);
        std::vector<std::string> orders;
        for (int k = 0; k < 3; k++) {
            orders.push_back(dir + "/outage_" + tag + "_" + std::to_string(k) + ".txt");
            std::ofstream(orders.back()) << LanBusyOrders(k, SECONDS);
        }
        host = std::make_unique<Node>(
            std::vector<std::string>{"host", "--room", "Outage", "--port", "34900", "--ai-seat", "4:1",
                                     "--start-when-ready", "--humans", "3", "--seed", "34", "--orders", orders[0],
                                     "--seconds", s, "--fps", "30"},
            net.Enter(0));
        EXPECT_GE(host->WaitFor("hosting"), 0) << host->Dump();
        a = std::make_unique<Node>(std::vector<std::string>{"join", "--ip", net.Ip(0), "--port", "34900", "--name",
                                                            "Ada", "--faction", "2", "--ready", "--orders", orders[1],
                                                            "--seconds", cs, "--fps", "30"},
                                   net.Enter(1));
        EXPECT_GE(a->WaitFor("joined seat=2"), 0) << a->Dump();
        b = std::make_unique<Node>(std::vector<std::string>{"join", "--ip", net.Ip(0), "--port", "34900", "--name",
                                                            "Bo", "--faction", "3", "--ready", "--orders", orders[2],
                                                            "--seconds", cs, "--fps", "30"},
                                   net.Enter(2));
        for (Node *n : All()) EXPECT_GE(n->WaitFor("start seat="), 0) << n->Dump();
    }
    std::vector<Node *> All() { return {host.get(), a.get(), b.get()}; }
    // Reads every live peer for `ms`, so that none blocks on a full pipe.
    void Pump(std::chrono::milliseconds ms) {
        const auto end = Clock::now() + ms;
        while (Clock::now() < end)
            for (Node *n : All())
                if (!n->Ended()) n->Pump(5);
    }
    void FinishAll() {
        const auto end = Clock::now() + 90s;
        while (Clock::now() < end && (!host->Ended() || !a->Ended() || !b->Ended())) Pump(50ms);
        for (Node *n : All()) n->Finish(1s);
    }
};

// Every tick hashed by both has the same hash, and they share at least
// `atLeast` ticks; ticks from `until` on are not compared.
void ExpectSameWorld(const Node &x, const Node &y, size_t atLeast, long until = 1L << 30) {
    const auto hx = x.TickHashes(), hy = y.TickHashes();
    size_t same = 0;
    for (const auto &p : hx) {
        if (p.first >= until) break;
        for (const auto &q : hy)
            if (q.first == p.first) {
                EXPECT_EQ(p.second, q.second) << "tick " << p.first << "\n" << x.Dump() << "\n----\n" << y.Dump();
                same++;
            }
    }
    EXPECT_GE(same, atLeast) << x.Dump() << "\n----\n" << y.Dump();
}

void ExpectNoDesync(const std::vector<Node *> &nodes) {
    for (const Node *n : nodes) {
        EXPECT_EQ(n->Count("desync"), 0) << n->Dump();
        EXPECT_EQ(n->Count("check FAIL"), 0) << n->Dump();
    }
}

// Bo (seat 3) was dropped, by the host, at one tick everywhere: once the
// match is over, nobody dropped anybody else, the two that stay are one
// world to the end, and Bo's world was theirs up to its drop.
void ExpectOnlyBoDropped(OutageMatch &m) {
    m.FinishAll();
    EXPECT_EQ(DropTick(*m.a, 3), DropTick(*m.host, 3)) << "one drop tick everywhere";
    for (Node *n : m.All()) EXPECT_EQ(n->Count("dropped seat=0") + n->Count("dropped seat=2"), 0) << n->Dump();
    ExpectNoDesync(m.All());
    ExpectSameWorld(*m.host, *m.a, 8);
    ExpectSameWorld(*m.host, *m.b, 4, DropTick(*m.host, 3));
}

TEST(LanOutage, AClientFrozenThreeSecondsIsAwaitedWithThePanelAndNobodyIsDropped) {
    OutageMatch m("freeze3");
    ASSERT_GE(m.b->WaitFor("tickhash 150", 30s), 0) << m.b->Dump();
    m.b->Kill(SIGSTOP);
    m.Pump(3000ms);
    m.b->Kill(SIGCONT);
    m.FinishAll();
    // Both others showed the panel for Bo, with the host's countdown running.
    for (Node *n : {m.host.get(), m.a.get()}) EXPECT_GE(n->Count("waiting Bo dropin="), 1) << n->Dump();
    for (Node *n : m.All()) EXPECT_EQ(n->Count("dropped"), 0) << n->Dump();
    ExpectNoDesync(m.All());
    ExpectSameWorld(*m.host, *m.a, 8);
    ExpectSameWorld(*m.host, *m.b, 8);
}

TEST(LanOutage, AClientFrozenTwelveSecondsIsDroppedByTheHostAndToldWhenItWakes) {
    OutageMatch m("freeze12");
    ASSERT_GE(m.b->WaitFor("tickhash 150", 30s), 0) << m.b->Dump();
    m.b->Kill(SIGSTOP);
    const auto frozen = Clock::now();
    ASSERT_GE(m.host->WaitFor("dropped seat=3", 15s), 0) << m.host->Dump();
    EXPECT_GE(Clock::now() - frozen, 9s) << "ten seconds of silence, not less";
    ASSERT_GE(m.a->WaitFor("dropped seat=3", 5s), 0) << m.a->Dump();
    m.Pump(std::chrono::milliseconds(12000) - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - frozen));
    m.b->Kill(SIGCONT);
    ASSERT_GE(m.b->WaitFor("ended 你已与对局断开", 10s), 0) << m.b->Dump();
    ExpectOnlyBoDropped(m);
}

TEST(LanOutage, ALinkCutFiveSecondsDropsNobodyAndTheWorldStaysOne) {
    OutageMatch m("cut5");
    ASSERT_GE(m.b->WaitFor("tickhash 150", 30s), 0) << m.b->Dump();
    ASSERT_TRUE(m.net.Cut(2, 5.0));
    m.FinishAll();
    for (Node *n : m.All()) EXPECT_EQ(n->Count("dropped"), 0) << n->Dump();
    // Bo, cut off, waited (for whichever seat it heard last from), without
    // a drop of its own.
    EXPECT_GE(m.b->Count("waiting "), 1) << m.b->Dump();
    ExpectNoDesync(m.All());
    ExpectSameWorld(*m.host, *m.a, 8);
    ExpectSameWorld(*m.host, *m.b, 8);
}

TEST(LanOutage, ALinkCutFifteenSecondsDropsThatClientOnlyAndItIsToldWhenTheLinkReturns) {
    OutageMatch m("cut15");
    ASSERT_GE(m.b->WaitFor("tickhash 150", 30s), 0) << m.b->Dump();
    ASSERT_TRUE(m.net.Cut(2, 15.0));
    ASSERT_GE(m.host->WaitFor("dropped seat=3", 15s), 0) << m.host->Dump();
    ASSERT_GE(m.a->WaitFor("dropped seat=3", 5s), 0) << m.a->Dump();
    // Cut off, Bo waits for the host and plays on alone never.
    EXPECT_EQ(m.b->Count("dropped"), 0) << m.b->Dump();
    ASSERT_GE(m.b->WaitFor("ended 你已与对局断开", 40s), 0) << m.b->Dump();
    ExpectOnlyBoDropped(m);
}

TEST(LanOutage, AKilledClientIsDroppedAtOnceAndTheOthersPlayOnAsOneWorld) {
    OutageMatch m("kill");
    ASSERT_GE(m.b->WaitFor("tickhash 150", 30s), 0) << m.b->Dump();
    m.b->Kill(SIGKILL);
    const auto killed = Clock::now();
    ASSERT_GE(m.host->WaitFor("dropped seat=3", 5s), 0) << m.host->Dump();
    EXPECT_LT(Clock::now() - killed, 3s) << "a closed connection is not waited for";
    m.FinishAll();
    EXPECT_EQ(DropTick(*m.a, 3), DropTick(*m.host, 3));
    ExpectNoDesync({m.host.get(), m.a.get()});
    ExpectSameWorld(*m.host, *m.a, 8);
}

TEST(LanOutage, AKilledHostEndsTheMatchAtOnceOnEveryClientWithItsOutcome) {
    OutageMatch m("host");
    ASSERT_GE(m.a->WaitFor("tickhash 150", 30s), 0) << m.a->Dump();
    m.host->Kill(SIGKILL);
    const auto killed = Clock::now();
    for (Node *n : {m.a.get(), m.b.get()}) ASSERT_GE(n->WaitFor("ended 主机已离开，对局结束", 5s), 0) << n->Dump();
    EXPECT_LT(Clock::now() - killed, 4s);
    m.FinishAll();
    for (Node *n : {m.a.get(), m.b.get()}) {
        EXPECT_EQ(n->Count("dropped"), 0) << n->Dump();
        EXPECT_GE(n->Count("result tick="), 1) << "the match's result, not a dead end\n" << n->Dump();
    }
    ExpectNoDesync({m.a.get(), m.b.get()});
    ExpectSameWorld(*m.a, *m.b, 5);
}

TEST(LanOutage, AHostFrozenTwelveSecondsIsWaitedForAndNobodyIsDropped) {
    OutageMatch m("hostfreeze", 14);
    ASSERT_GE(m.a->WaitFor("tickhash 150", 30s), 0) << m.a->Dump();
    m.host->Kill(SIGSTOP);
    m.Pump(12000ms);
    m.host->Kill(SIGCONT);
    m.FinishAll();
    for (Node *n : m.All()) EXPECT_EQ(n->Count("dropped"), 0) << n->Dump();
    // The clients waited for the host: all their traffic goes through it.
    for (Node *n : {m.a.get(), m.b.get()}) EXPECT_GE(n->Count("waiting Host"), 1) << n->Dump();
    ExpectNoDesync(m.All());
    ExpectSameWorld(*m.host, *m.a, 8);
    ExpectSameWorld(*m.host, *m.b, 8);
}

}  // namespace
