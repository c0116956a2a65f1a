// Rooms are found on a LAN without a router: two machines joined by a
// cable (a veth pair between two network namespaces) with no default
// route, where 255.255.255.255 goes nowhere, and peers behind the
// impairment relay's tunnel devices. A host whose beacon cannot leave the
// machine at all says so.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform_sys.h"
#include "support/lan_node_process.h"
#include "support/lan_relay_net.h"

namespace {

using namespace std::chrono_literals;
using Node = LanNodeProcess;

const char *const HINT = "hint 房间广播无法发出";

// A second machine joined to this one by a veth pair, 10.77.1.1/24 here
// and 10.77.1.2/24 there, and no route anywhere else on either side.
class CableMachine {
  public:
    CableMachine() {
        pid_ = fork();
        if (pid_ == 0) {
            execlp("unshare", "unshare", "--net", "sleep", "120", (char *)nullptr);
            _exit(127);
        }
        std::this_thread::sleep_for(300ms);
        const std::string pid = std::to_string(pid_);
        const std::string setup = "ip link add ca type veth peer name cb netns " + pid +
                                  " && ip addr add 10.77.1.1/24 dev ca && ip link set ca up && nsenter -t " + pid +
                                  " -n sh -c 'ip link set lo up && ip addr add 10.77.1.2/24 dev cb && ip link set cb up'";
        ok_ = system(setup.c_str()) == 0;
    }
    ~CableMachine() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        if (system("ip link del ca 2>/dev/null") != 0) {
        }
    }
    bool Ok() const { return ok_; }
    std::vector<std::string> Enter() const { return {"nsenter", "-t", std::to_string(pid_), "-n", "--"}; }

  private:
    pid_t pid_ = -1;
    bool ok_ = false;
};

TEST(LanSubnetDiscovery, ARoomIsListedAcrossACableWithNoDefaultRouteBothWays) {
    CableMachine far;
    ASSERT_TRUE(far.Ok()) << "the veth pair could not be set up";
    ASSERT_NE(system("ip route show default | grep -q ."), 0) << "this side must have no default route";
    // This side's own view of its networks: the cable's subnet, never loopback.
    uint32_t brd[8];
    ASSERT_EQ(Net_BroadcastAddresses(brd, 8), 1);
    EXPECT_EQ(brd[0], 0x0A4D01FFu);

    Node here(std::vector<std::string>{"browse", "--seconds", "10"});
    Node there(std::vector<std::string>{"browse", "--seconds", "10"}, far.Enter());
    ASSERT_GE(there.WaitFor("browsing"), 0) << there.Dump();
    ASSERT_GE(here.WaitFor("browsing"), 0) << here.Dump();
    Node hostHere(std::vector<std::string>{"host", "--room", "Near", "--port", "34910", "--seconds", "8"});
    Node hostThere(std::vector<std::string>{"host", "--room", "Far", "--port", "34920", "--seconds", "8"},
                   far.Enter());
    EXPECT_GE(there.WaitFor("Near@10.77.1.1:34910 humans=1", 8s), 0) << there.Dump();
    EXPECT_GE(here.WaitFor("Far@10.77.1.2:34920 humans=1", 8s), 0) << here.Dump();
    // Both rooms' beacons left their machines: no hint on either host.
    for (Node *h : {&hostHere, &hostThere}) {
        ASSERT_GE(h->WaitFor("hosting"), 0) << h->Dump();
        h->Pump(0);
        EXPECT_EQ(h->Count(HINT), 0) << h->Dump();
    }
    // And the room found is the one to join.
    Node join(std::vector<std::string>{"join", "--ip", "10.77.1.2", "--port", "34920", "--name", "Cab", "--seconds",
                                       "3"});
    EXPECT_GE(join.WaitFor("joined seat=1"), 0) << join.Dump();
}

// Tunnel devices have no broadcast flag; their subnet's broadcast still
// carries the room to a machine on the far side of the relay.
TEST(LanSubnetDiscovery, ARoomIsListedThroughTheRelaysTunnels) {
    LanRelayNet net(2, {"--delay", "10"});
    ASSERT_TRUE(net.Ok()) << net.Relay().Dump();
    Node browser(std::vector<std::string>{"browse", "--seconds", "8"}, net.Enter(1));
    ASSERT_GE(browser.WaitFor("browsing"), 0) << browser.Dump();
    Node host(std::vector<std::string>{"host", "--room", "Tun", "--port", "34930", "--seconds", "6"}, net.Enter(0));
    EXPECT_GE(browser.WaitFor("rooms 1 Tun@" + net.Ip(0) + ":34930", 8s), 0) << browser.Dump();
}

// A machine on no network: the beacon cannot leave, and the host says
// why; it still reaches browsers on the same machine.
TEST(LanSubnetDiscovery, AHostOnNoNetworkSaysWhyNobodyElseSeesItsRoom) {
    LanRelayNet alone(2, {});  // only for a spare namespace: its own loopback, a tunnel we take down
    ASSERT_TRUE(alone.Ok()) << alone.Relay().Dump();
    std::vector<std::string> enter = alone.Enter(0);
    std::vector<std::string> down = enter;
    for (const char *a : {"ip", "link", "set", "lat0", "down"}) down.push_back(a);
    std::string cmd;
    for (const std::string &a : down) cmd += a + " ";
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    Node browser(std::vector<std::string>{"browse", "--seconds", "6"}, enter);
    ASSERT_GE(browser.WaitFor("browsing"), 0) << browser.Dump();
    Node host(std::vector<std::string>{"host", "--room", "Lone", "--port", "34940", "--seconds", "4"}, enter);
    EXPECT_GE(host.WaitFor(HINT, 6s), 0) << host.Dump();
    EXPECT_GE(browser.WaitFor("rooms 1 Lone@127.0.0.1:34940"), 0) << browser.Dump();
}

}  // namespace
