// Whole matches between separate machines (tools/lan_node, each in a
// network namespace of its own) joined only through tools/lan_relay, which
// loses, reorders, duplicates and delays their packets: the lockstep keeps
// one world on every machine however badly the network behaves.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/lan_node_process.h"
#include "support/lan_relay_net.h"

namespace {

using namespace std::chrono_literals;
using Node = LanNodeProcess;
using Clock = std::chrono::steady_clock;



// Seats dropped while the match ran: a client that leaves once its run
// reached the end ("reached") is dropped by the host at once, as any
// closed connection is, and that is no outage.
int DroppedDuringMatch(const Node &n) {
    int dropped = 0;
    for (const std::string &l : n.Lines()) {
        if (l.rfind("reached ", 0) == 0) break;
        if (l.rfind("dropped ", 0) == 0) dropped++;
    }
    return dropped;
}

// The relay's counter `name` from its "stats ..." line.
long Counter(const std::string &stats, const std::string &name) {
    const size_t at = stats.find(" " + name + "=");
    return at == std::string::npos ? -1 : atol(stats.c_str() + at + name.size() + 2);
}

TEST(LanRelay, ThreeMachinesAndAComputerSeatHoldOneWorldThroughLossReorderingAndDuplication) {
    LanRelayNet net(3, {"--seed", "36", "--loss", "10", "--reorder", "5", "--dup", "5", "--delay", "5",
                        "--jitter", "5"});
    ASSERT_TRUE(net.Ok()) << net.Relay().Dump();
    const std::string dir = testing::TempDir();
    const int seconds = 40;
    std::vector<std::string> orders;
    for (int seat = 0; seat < 3; seat++) {
        orders.push_back(dir + "/relay_orders_" + std::to_string(seat) + ".txt");
        std::ofstream(orders.back()) << LanBusyOrders(seat, seconds);
    }
    const std::string s = std::to_string(seconds);
    Node host(
        {"host", "--room", "Lossy", "--port", "34700", "--ai-seat", "4:1", "--start-when-ready", "--humans", "3",
         "--seed", "36", "--fast", "--orders", orders[0], "--seconds", s, "--fps", "60"},
        net.Enter(0));
    ASSERT_GE(host.WaitFor("hosting"), 0) << host.Dump();
    Node a({"join", "--ip", net.Ip(0), "--port", "34700", "--name", "Ada", "--faction", "2", "--ready", "--fast",
            "--orders", orders[1], "--seconds", s, "--fps", "30"},
           net.Enter(1));
    ASSERT_GE(a.WaitFor("joined seat=2"), 0) << a.Dump();
    Node b({"join", "--ip", net.Ip(0), "--port", "34700", "--name", "Bo", "--faction", "3", "--ready", "--fast",
            "--orders", orders[2], "--seconds", s, "--fps", "144"},
           net.Enter(2));
    // Read every peer while waiting, so that none blocks on a full pipe.
    const auto end = Clock::now() + 240s;
    while (Clock::now() < end && (!host.Ended() || !a.Ended() || !b.Ended()))
        for (Node *n : {&host, &a, &b}) n->Pump(5);
    for (Node *n : {&host, &a, &b}) EXPECT_EQ(n->Finish(1s), 0) << n->Dump();

    // Every simulated second to the end hashed alike on all three machines.
    const auto hh = host.TickHashes();
    EXPECT_GE(hh.size(), (size_t)seconds - 1) << host.Dump();
    for (const Node *n : {&a, &b}) EXPECT_EQ(n->TickHashes(), hh) << n->Dump();
    for (const Node *n : {&host, &a, &b}) {
        EXPECT_EQ(n->Count("desync"), 0) << n->Dump();
        EXPECT_EQ(DroppedDuringMatch(*n), 0) << n->Dump();
        EXPECT_EQ(n->Count("check FAIL"), 0) << n->Dump();
    }
    // Every seat's orders took effect on the machines of the others.
    // (Seats: the host 0, the computer 1, Ada 2, Bo 3.)
    EXPECT_GE(host.Count("recv seat=3 faction=3 formation"), 20) << host.Dump();
    EXPECT_GE(b.Count("recv seat=2 faction=2 formation"), 20) << b.Dump();
    EXPECT_GE(a.Count("recv seat=0 faction=1 produce"), 5) << a.Dump();
    // ... and the network really was that bad.
    const std::string stats = net.Stats();
    EXPECT_GT(Counter(stats, "lost"), 50) << stats;
    EXPECT_GT(Counter(stats, "reordered"), 20) << stats;
    EXPECT_GT(Counter(stats, "duplicated"), 20) << stats;
}

// The relay's link events mid-match, as a test drives them: a link held
// for 3 s and then one cut for 3 s (both well short of the time after
// which a silent seat is dropped) stall the match and let it go on, the
// same world everywhere, every seat still in.
TEST(LanRelay, ALinkFrozenAndThenCutMidMatchStallsItWithoutSplittingIt) {
    LanRelayNet net(3, {"--seed", "5"});
    ASSERT_TRUE(net.Ok()) << net.Relay().Dump();
    const std::string dir = testing::TempDir();
    std::vector<std::string> orders;
    for (int seat = 0; seat < 3; seat++) {
        orders.push_back(dir + "/relay_stall_" + std::to_string(seat) + ".txt");
        std::ofstream(orders.back()) << LanBusyOrders(seat, 40);
    }
    Node host({"host", "--room", "Stall", "--port", "34710", "--start-when-ready", "--humans", "3", "--seed", "5",
               "--fast", "--orders", orders[0], "--seconds", "40", "--fps", "60"},
              net.Enter(0));
    ASSERT_GE(host.WaitFor("hosting"), 0) << host.Dump();
    Node a({"join", "--ip", net.Ip(0), "--port", "34710", "--name", "Ada", "--faction", "2", "--ready", "--fast",
            "--orders", orders[1], "--seconds", "40", "--fps", "60"},
           net.Enter(1));
    Node b({"join", "--ip", net.Ip(0), "--port", "34710", "--name", "Bo", "--faction", "3", "--ready", "--fast",
            "--orders", orders[2], "--seconds", "40", "--fps", "60"},
           net.Enter(2));
    ASSERT_GE(host.WaitFor("tickhash 300", 60s), 0) << host.Dump();
    ASSERT_TRUE(net.Freeze(2, 3.0)) << net.Relay().Dump();
    // The others wait for Bo, whose orders are held in the relay.
    EXPECT_GE(host.WaitFor("waiting Bo", 5s), 0) << host.Dump();
    const int frozenAt = host.WaitFor("waiting Bo");
    ASSERT_GE(host.WaitFor("tickhash", 20s, (size_t)frozenAt + 1), 0) << "the match goes on after the freeze";
    const size_t mark = host.Lines().size();
    ASSERT_TRUE(net.Cut(1, 3.0)) << net.Relay().Dump();
    EXPECT_GE(host.WaitFor("waiting Ada", 5s, mark), 0) << host.Dump();
    const auto end = Clock::now() + 120s;
    while (Clock::now() < end && (!host.Ended() || !a.Ended() || !b.Ended()))
        for (Node *n : {&host, &a, &b}) n->Pump(5);
    for (Node *n : {&host, &a, &b}) EXPECT_EQ(n->Finish(1s), 0) << n->Dump();

    const auto hh = host.TickHashes();
    EXPECT_GE(hh.size(), 39u) << host.Dump();
    for (const Node *n : {&a, &b}) EXPECT_EQ(n->TickHashes(), hh) << n->Dump();
    for (const Node *n : {&host, &a, &b}) {
        EXPECT_EQ(n->Count("desync"), 0) << n->Dump();
        EXPECT_EQ(DroppedDuringMatch(*n), 0) << n->Dump();
    }
    const std::string stats = net.Stats();
    EXPECT_GT(Counter(stats, "held"), 0) << stats;
    EXPECT_GT(Counter(stats, "cut"), 0) << stats;
}

}  // namespace
