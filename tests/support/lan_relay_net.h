// A LAN of separate machines behind tools/lan_relay, for multi-process
// tests: each peer gets a network namespace of its own (made inside the
// private namespace the test runs in), joined to the others only through
// the relay, which delays, loses, reorders, duplicates, cuts and freezes
// their packets as told. Peer i has the address 10.88.0.(i + 1); run a
// peer with Enter(i) as its LanNodeProcess prefix. Freeze a peer's
// process with node.Kill(SIGSTOP) and thaw it with Kill(SIGCONT); cut or
// freeze its link with Cut/Freeze.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/lan_node_process.h"

// A busy seat's orders file for lan_node: an order every half second of
// simulated time (formation moves, tactics and production), shifted per
// seat so that the seats' orders interleave, up to a second before the end.
inline std::string LanBusyOrders(int seat, int seconds) {
    std::ostringstream s;
    int i = 0;
    for (double t = 1.0 + seat * 0.13; t < seconds - 1; t += 0.5, i++) {
        if (i % 4 == 3) s << t << " produce hq 6\n";
        else if (i % 4 == 1) s << t << " tactic " << 1 + i % 4 << "\n";
        else s << t << " move-all " << 500 + (i * 97 + seat * 31) % 1200 << " " << 500 + (i * 53) % 1200 << "\n";
    }
    return s.str();
}

class LanRelayNet {
  public:
    // `impairment`: lan_relay options for every link ("--loss", "10", ...).
    LanRelayNet(int peers, const std::vector<std::string> &impairment) {
        for (int i = 0; i < peers; i++) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a test that died
                execlp("unshare", "unshare", "--net", "sleep", "3600", (char *)nullptr);
                _exit(127);
            }
            holders_.push_back(pid);
        }
        // The holder must have entered its namespace before the relay
        // looks it up.
        std::vector<std::string> args;
        for (pid_t pid : holders_) {
            const std::string self = "/proc/self/ns/net", ns = "/proc/" + std::to_string(pid) + "/ns/net";
            for (int k = 0; k < 200 && SameFile(self, ns); k++) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            args.push_back("--netns");
            args.push_back(ns);
        }
        args.insert(args.end(), impairment.begin(), impairment.end());
        relay_ = std::make_unique<LanNodeProcess>(args, std::vector<std::string>{}, "lan_relay");
        ok_ = relay_->WaitFor("ready peers=" + std::to_string(peers), std::chrono::seconds(10)) >= 0;
    }
    ~LanRelayNet() {
        relay_.reset();
        for (pid_t pid : holders_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    LanRelayNet(const LanRelayNet &) = delete;
    LanRelayNet &operator=(const LanRelayNet &) = delete;

    bool Ok() const { return ok_; }
    std::string Ip(int peer) const { return "10.88.0." + std::to_string(peer + 1); }
    std::vector<std::string> Enter(int peer) const {
        return {"nsenter", "-t", std::to_string(holders_[(size_t)peer]), "-n", "--"};
    }
    // The relay's own process: its output ("stats ...") and its commands.
    LanNodeProcess &Relay() { return *relay_; }
    // Every packet from and to `peer` is lost (Cut) or held (Freeze) for
    // `seconds`, from now; peer -1 is everyone. False if the relay refused.
    bool Cut(int peer, double seconds) { return Command("cut " + std::to_string(peer) + " " + Seconds(seconds)); }
    bool Freeze(int peer, double seconds) {
        return Command("freeze " + std::to_string(peer) + " " + Seconds(seconds));
    }
    // Sets the one-way delay every packet gets (peer -1) or the extra for
    // packets from and to `peer`.
    bool Delay(double ms, int peer = -1) {
        return Command("delay " + Seconds(ms) + (peer >= 0 ? " " + std::to_string(peer) : ""));
    }
    // The relay's counters now ("stats received=... delivered=... ...").
    std::string Stats() {
        const size_t from = relay_->Lines().size();
        if (!relay_->Write("stats\n")) return "";
        const int at = relay_->WaitFor("stats ", std::chrono::seconds(5), from);
        return at >= 0 ? relay_->Lines()[(size_t)at] : "";
    }

  private:
    static bool SameFile(const std::string &a, const std::string &b) {
        char la[128] = "", lb[128] = "";
        const ssize_t na = readlink(a.c_str(), la, sizeof la - 1), nb = readlink(b.c_str(), lb, sizeof lb - 1);
        return na > 0 && nb > 0 && std::string(la, (size_t)na) == std::string(lb, (size_t)nb);
    }
    static std::string Seconds(double v) {
        char b[32];
        snprintf(b, sizeof b, "%.3f", v);
        return b;
    }
    bool Command(const std::string &line) {
        const size_t from = relay_->Lines().size();
        if (!relay_->Write(line + "\n")) return false;
        const int at = relay_->WaitFor(" " + line, std::chrono::seconds(5), from);
        return at >= 0 && relay_->Lines()[(size_t)at].rfind("ok ", 0) == 0;
    }

    std::vector<pid_t> holders_;
    std::unique_ptr<LanNodeProcess> relay_;
    bool ok_ = false;
};
