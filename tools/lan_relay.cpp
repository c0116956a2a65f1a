// lan_relay: a network between LAN peers that behaves like a bad one. Each
// peer lives in its own network namespace; the relay puts a tun device
// ("lat0", 10.88.0.N/24, peer i at N = i + 1) into each and forwards every
// IPv4 packet between them through RelayCore: delay, jitter, loss,
// reordering, duplication, and timed cuts and freezes. TCP between the
// peers sees real lost and late segments and recovers from them as it
// would on a real network. The kernel here has no netem.
//
// Run it only inside a private namespace (scripts/netns-run); the peers'
// namespaces are made there (`unshare --net sleep ...`) and named by
// their /proc/PID/ns/net.
//
// usage:
//   lan_relay --netns PATH [--netns PATH ...] [--seed N]
//             [--delay MS] [--jitter MS] [--loss PCT] [--reorder PCT] [--dup PCT]
//             [--peer-delay I:MS] [--cut I:FROM:FOR] [--freeze I:FROM:FOR] [--seconds S]
// Times of --cut/--freeze are seconds since the relay started; I is the
// peer's index (its --netns order), -1 for all.
//
// Standard input takes commands, one a line, applied at once:
//   cut I SECONDS | freeze I SECONDS | delay MS [I] | jitter MS [I] | loss PCT [I]
//   stats | quit
// Printed lines: "ready peers=N", "ok COMMAND" or "bad COMMAND", and
// "stats received=... delivered=... lost=... cut=... held=... duplicated=...
// reordered=... overflow=... unroutable=... pending=..." (on "stats" and at
// the end).
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/relay_core.h"

namespace {

constexpr uint32_t SUBNET = 0x0A580000u;  // 10.88.0.0/24
constexpr int MAX_LINE = 256;

RelayCore s_core;  // large (its pool): static, never on the stack
volatile sig_atomic_t s_stop = 0;

void OnSignal(int) { s_stop = 1; }

uint64_t NowUs(void) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u;
}

void Usage(void) {
    fprintf(stderr,
            "usage: lan_relay --netns PATH [--netns PATH ...] [--seed N] [--delay MS] [--jitter MS]\n"
            "                 [--loss PCT] [--reorder PCT] [--dup PCT] [--peer-delay I:MS]\n"
            "                 [--cut I:FROM:FOR] [--freeze I:FROM:FOR] [--seconds S]\n");
}

// A number in [lo, hi], the whole text; false otherwise.
bool ParseNumber(const char *text, double lo, double hi, double *out) {
    if (text == nullptr || *text == '\0') return false;
    char *end = nullptr;
    errno = 0;
    const double v = strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !(v >= lo && v <= hi)) return false;
    *out = v;
    return true;
}

uint32_t Ppm(double percent) { return (uint32_t)(percent * 10000.0 + 0.5); }
uint32_t Us(double ms) { return (uint32_t)(ms * 1000.0 + 0.5); }

bool SetInterface(int sock, const char *name, uint32_t addr, uint32_t mask, uint32_t brd) {
    ifreq r;
    auto set = [&](unsigned long op, uint32_t value) {
        memset(&r, 0, sizeof r);
        strncpy(r.ifr_name, name, IFNAMSIZ - 1);
        sockaddr_in *sa = (sockaddr_in *)&r.ifr_addr;
        sa->sin_family = AF_INET;
        sa->sin_addr.s_addr = htonl(value);
        return ioctl(sock, op, &r) == 0;
    };
    if (addr != 0 && (!set(SIOCSIFADDR, addr) || !set(SIOCSIFNETMASK, mask) || !set(SIOCSIFBRDADDR, brd)))
        return false;
    memset(&r, 0, sizeof r);
    strncpy(r.ifr_name, name, IFNAMSIZ - 1);
    if (ioctl(sock, SIOCGIFFLAGS, &r) != 0) return false;
    r.ifr_flags = (short)(r.ifr_flags | IFF_UP | IFF_RUNNING);
    return ioctl(sock, SIOCSIFFLAGS, &r) == 0;
}

// Enters the namespace at `path`, makes and configures the peer's tun
// device there, and comes back. Returns the device's descriptor or -1.
int OpenPeer(const char *path, int home, int index) {
    const int ns = open(path, O_RDONLY | O_CLOEXEC);
    if (ns < 0 || setns(ns, CLONE_NEWNET) != 0) {
        fprintf(stderr, "lan_relay: cannot enter %s: %s\n", path, strerror(errno));
        if (ns >= 0) close(ns);
        return -1;
    }
    close(ns);
    int fd = open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ifreq r;
    memset(&r, 0, sizeof r);
    r.ifr_flags = IFF_TUN | IFF_NO_PI;
    strncpy(r.ifr_name, "lat0", IFNAMSIZ - 1);
    const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const uint32_t addr = SUBNET + (uint32_t)index + 1u;
    if (fd < 0 || ioctl(fd, TUNSETIFF, &r) != 0 || sock < 0 ||
        !SetInterface(sock, "lat0", addr, 0xFFFFFF00u, SUBNET | 0xFFu) || !SetInterface(sock, "lo", 0, 0, 0)) {
        fprintf(stderr, "lan_relay: cannot set up the device in %s: %s\n", path, strerror(errno));
        if (fd >= 0) close(fd);
        fd = -1;
    }
    if (sock >= 0) close(sock);
    if (setns(home, CLONE_NEWNET) != 0) {
        fprintf(stderr, "lan_relay: cannot come back: %s\n", strerror(errno));
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

void PrintStats(void) {
    const RelayStats &s = s_core.Stats();
    printf("stats received=%llu delivered=%llu lost=%llu cut=%llu held=%llu duplicated=%llu reordered=%llu "
           "overflow=%llu unroutable=%llu pending=%d\n",
           (unsigned long long)s.received, (unsigned long long)s.delivered, (unsigned long long)s.lost,
           (unsigned long long)s.cut, (unsigned long long)s.held, (unsigned long long)s.duplicated,
           (unsigned long long)s.reordered, (unsigned long long)s.overflow, (unsigned long long)s.unroutable,
           s_core.Pending());
}

// "I:A:B" into three numbers (the first an integer peer index).
bool ParseWindow(const char *text, int peers, int *peer, double *from, double *length) {
    char buf[64];
    if (strlen(text) >= sizeof buf) return false;
    strcpy(buf, text);
    char *a = strchr(buf, ':');
    char *b = a != nullptr ? strchr(a + 1, ':') : nullptr;
    if (a == nullptr || b == nullptr) return false;
    *a = *b = '\0';
    double p = 0.0;
    if (!ParseNumber(buf, -1, peers - 1, &p) || p != (double)(int)p) return false;
    *peer = (int)p;
    return ParseNumber(a + 1, 0, 1e6, from) && ParseNumber(b + 1, 0.001, 1e6, length);
}

bool AddWindow(int kind, int peer, double fromS, double lengthS, uint64_t startUs) {
    RelayEvent e;
    e.kind = kind;
    e.peer = peer;
    e.fromUs = startUs + (uint64_t)(fromS * 1e6);
    e.untilUs = e.fromUs + (uint64_t)(lengthS * 1e6);
    return s_core.AddEvent(e);
}

// One command line from standard input; false for "quit".
bool Command(char *line, int peers) {
    line[strcspn(line, "\r\n")] = '\0';
    char word[16] = "", a[32] = "", b[32] = "";
    const int n = sscanf(line, "%15s %31s %31s", word, a, b);
    if (n < 1) return true;
    bool ok = false;
    double x = 0.0, y = 0.0;
    if (strcmp(word, "quit") == 0) return false;
    if (strcmp(word, "stats") == 0) {
        PrintStats();
        return true;
    }
    if ((strcmp(word, "cut") == 0 || strcmp(word, "freeze") == 0) && n == 3 && ParseNumber(a, -1, peers - 1, &x) &&
        x == (double)(int)x && ParseNumber(b, 0.001, 1e6, &y)) {
        ok = AddWindow(strcmp(word, "cut") == 0 ? RELAY_CUT : RELAY_FREEZE, (int)x, 0.0, y, NowUs());
    } else if ((strcmp(word, "delay") == 0 || strcmp(word, "jitter") == 0 || strcmp(word, "loss") == 0) && n >= 2) {
        double peer = -1.0;
        const bool loss = strcmp(word, "loss") == 0;
        if (ParseNumber(a, 0, loss ? 100 : 600000, &x) && (n == 2 || (ParseNumber(b, -1, peers - 1, &peer) &&
                                                                       peer == (double)(int)peer))) {
            RelayLink l = s_core.Link((int)peer);
            if (word[0] == 'd') l.delayUs = Us(x);
            else if (word[0] == 'j') l.jitterUs = Us(x);
            else l.lossPpm = Ppm(x);
            s_core.SetLink((int)peer, l);
            ok = true;
        }
    }
    printf("%s %s\n", ok ? "ok" : "bad", line);
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    signal(SIGPIPE, SIG_IGN);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const char *paths[RELAY_MAX_PEERS];
    int peers = 0;
    double seed = 1.0, seconds = 0.0;
    RelayLink all;
    struct Pending {
        int kind, peer;
        double from, length;
    } windows[RELAY_MAX_EVENTS];
    int windowCount = 0;
    struct PeerDelay {
        int peer;
        double ms;
    } peerDelays[RELAY_MAX_PEERS];
    int peerDelayCount = 0;

    for (int i = 1; i < argc; i += 2) {  // every option takes one value
        const char *a = argv[i];
        const char *v = i + 1 < argc ? argv[i + 1] : nullptr;
        double x = 0.0;
        bool ok = v != nullptr;
        if (!ok) {
        } else if (strcmp(a, "--netns") == 0) {
            ok = peers < RELAY_MAX_PEERS;
            if (ok) paths[peers++] = v;
        } else if (strcmp(a, "--seed") == 0) {
            ok = ParseNumber(v, 0, 4e9, &seed);
        } else if (strcmp(a, "--seconds") == 0) {
            ok = ParseNumber(v, 0, 1e6, &seconds);
        } else if (strcmp(a, "--delay") == 0 || strcmp(a, "--jitter") == 0) {
            ok = ParseNumber(v, 0, 600000, &x);
            (a[2] == 'd' ? all.delayUs : all.jitterUs) = Us(x);
        } else if (strcmp(a, "--loss") == 0 || strcmp(a, "--reorder") == 0 || strcmp(a, "--dup") == 0) {
            ok = ParseNumber(v, 0, 100, &x);
            (a[2] == 'l' ? all.lossPpm : a[2] == 'r' ? all.reorderPpm : all.dupPpm) = Ppm(x);
        } else if (strcmp(a, "--peer-delay") == 0) {
            int p = -1;
            double ms = 0.0;
            ok = peerDelayCount < RELAY_MAX_PEERS && sscanf(v, "%d:%lf", &p, &ms) == 2 && p >= 0 &&
                 p < RELAY_MAX_PEERS && ms >= 0.0 && ms <= 600000.0;
            if (ok) peerDelays[peerDelayCount++] = {p, ms};
        } else if (strcmp(a, "--cut") == 0 || strcmp(a, "--freeze") == 0) {
            Pending w;
            w.kind = a[2] == 'c' ? RELAY_CUT : RELAY_FREEZE;
            ok = windowCount < RELAY_MAX_EVENTS && ParseWindow(v, RELAY_MAX_PEERS, &w.peer, &w.from, &w.length);
            if (ok) windows[windowCount++] = w;
        } else {
            ok = false;
        }
        if (!ok) {
            Usage();
            return 2;
        }
    }
    if (peers < 2) {
        Usage();
        return 2;
    }

    s_core.Init(peers, SUBNET, (uint64_t)seed);
    s_core.SetLink(-1, all);
    for (int i = 0; i < peerDelayCount; i++) {
        if (peerDelays[i].peer >= peers) {
            Usage();
            return 2;
        }
        RelayLink l = s_core.Link(peerDelays[i].peer);
        l.delayUs = Us(peerDelays[i].ms);
        s_core.SetLink(peerDelays[i].peer, l);
    }
    const int home = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    int fds[RELAY_MAX_PEERS];
    for (int i = 0; i < peers; i++) {
        fds[i] = home >= 0 ? OpenPeer(paths[i], home, i) : -1;
        if (fds[i] < 0) return 1;
    }
    const uint64_t start = NowUs();
    for (int i = 0; i < windowCount; i++) {
        if (windows[i].peer >= peers ||
            !AddWindow(windows[i].kind, windows[i].peer, windows[i].from, windows[i].length, start)) {
            Usage();
            return 2;
        }
    }
    signal(SIGTERM, OnSignal);
    signal(SIGINT, OnSignal);
    fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    printf("ready peers=%d\n", peers);

    static uint8_t packet[RELAY_PACKET_MAX + 1];
    static char input[MAX_LINE];
    int inputLen = 0;
    bool stdinOpen = true;
    pollfd p[RELAY_MAX_PEERS + 1];
    while (!s_stop) {
        uint64_t now = NowUs();
        if (seconds > 0.0 && now - start >= (uint64_t)(seconds * 1e6)) break;
        const uint64_t due = s_core.NextDueUs();
        int timeoutMs = 100;
        if (due != UINT64_MAX) timeoutMs = due <= now ? 0 : (int)((due - now + 999) / 1000 < 100 ? (due - now + 999) / 1000 : 100);
        for (int i = 0; i < peers; i++) p[i] = {fds[i], POLLIN, 0};
        p[peers] = {stdinOpen ? 0 : -1, POLLIN, 0};
        if (poll(p, (nfds_t)peers + 1, timeoutMs) < 0 && errno != EINTR) break;
        now = NowUs();
        for (int i = 0; i < peers; i++) {
            // A bounded read per device and turn, so one flooding peer
            // cannot starve the others.
            for (int k = 0; k < 64 && (p[i].revents & POLLIN); k++) {
                const ssize_t n = read(fds[i], packet, sizeof packet);
                if (n <= 0) break;
                s_core.Receive(i, packet, n > RELAY_PACKET_MAX ? RELAY_PACKET_MAX + 1 : (int)n, now);
            }
        }
        if (stdinOpen && (p[peers].revents & (POLLIN | POLLHUP))) {
            const ssize_t n = read(0, input + inputLen, (size_t)(MAX_LINE - 1 - inputLen));
            if (n == 0) stdinOpen = false;
            if (n > 0) inputLen += (int)n;
            char *nl;
            bool quit = false;
            while (!quit && (nl = (char *)memchr(input, '\n', (size_t)inputLen)) != nullptr) {
                *nl = '\0';
                quit = !Command(input, peers);
                const int used = (int)(nl - input) + 1;
                memmove(input, nl + 1, (size_t)(inputLen - used));
                inputLen -= used;
            }
            if (inputLen == MAX_LINE - 1) inputLen = 0;  // an endless line is thrown away
            if (quit) break;
        }
        int to = -1, n;
        while ((n = s_core.Next(now, &to, packet, (int)sizeof packet)) >= 0) {
            // A full device queue loses the packet, like a full link.
            if (write(fds[to], packet, (size_t)n) < 0) {
            }
        }
    }
    PrintStats();
    for (int i = 0; i < peers; i++) close(fds[i]);
    return 0;
}
