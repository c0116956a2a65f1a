// Non-blocking BSD sockets for LAN play. Every call returns at once: "would
// block" is reported as 0 (or NET_INVALID_SOCKET from accept), a broken or
// closed connection as -1. Sends use MSG_NOSIGNAL so a peer that vanished
// never raises SIGPIPE in the game. Addresses and ports cross this API in
// host byte order.
#include "platform/platform_sys.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

static constexpr uint32_t LOOPBACK_ADDR = 0x7F000001u;

static int s_lastError = 0;

static sockaddr_in MakeAddr(uint32_t addr, uint16_t port) {
    sockaddr_in sa;
    memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(addr);
    sa.sin_port = htons(port);
    return sa;
}

static bool WouldBlock(int err) {
    return err == EAGAIN || err == EWOULDBLOCK || err == EINTR;
}

static void SetOption(int sock, int level, int name, int value) {
    setsockopt(sock, level, name, &value, sizeof value);
}

bool Net_Init(void) {
    return true;
}

void Net_Shutdown(void) {}

int Net_UdpOpen(uint16_t port, bool broadcast) {
    int sock = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (sock < 0) return NET_INVALID_SOCKET;
    SetOption(sock, SOL_SOCKET, SO_REUSEADDR, 1);
    if (broadcast) SetOption(sock, SOL_SOCKET, SO_BROADCAST, 1);
    sockaddr_in sa = MakeAddr(INADDR_ANY, port);
    if (bind(sock, (sockaddr *)&sa, sizeof sa) != 0) {
        close(sock);
        return NET_INVALID_SOCKET;
    }
    return sock;
}

// A full send buffer reports 0 (nothing sent), like the TCP send.
int Net_UdpSendTo(int sock, const void *data, int len, uint32_t addr, uint16_t port) {
    if (sock < 0 || (data == nullptr && len > 0) || len < 0) return -1;
    sockaddr_in sa = MakeAddr(addr, port);
    ssize_t n = sendto(sock, data, (size_t)len, MSG_NOSIGNAL | MSG_DONTWAIT, (sockaddr *)&sa, sizeof sa);
    if (n >= 0) return (int)n;
    return WouldBlock(errno) ? 0 : -1;
}

// An ICMP "port unreachable" left over from an earlier send is not an error
// of this socket: it reads as "nothing waiting".
// MSG_TRUNC makes the kernel report the datagram's real length even when
// only cap bytes fit, which is how a cut datagram is told apart from one
// that was exactly cap long.
int Net_UdpRecvFrom(int sock, void *buf, int cap, uint32_t *fromAddr, uint16_t *fromPort, bool *truncated) {
    if (truncated != nullptr) *truncated = false;
    if (sock < 0 || buf == nullptr || cap <= 0) return -1;
    sockaddr_in sa;
    socklen_t salen = sizeof sa;
    memset(&sa, 0, sizeof sa);
    ssize_t n = recvfrom(sock, buf, (size_t)cap, MSG_DONTWAIT | MSG_TRUNC, (sockaddr *)&sa, &salen);
    if (n < 0) {
        return (WouldBlock(errno) || errno == ECONNREFUSED) ? 0 : -1;
    }
    if (fromAddr != nullptr) *fromAddr = ntohl(sa.sin_addr.s_addr);
    if (fromPort != nullptr) *fromPort = ntohs(sa.sin_port);
    if (n > cap) {
        if (truncated != nullptr) *truncated = true;
        n = cap;
    }
    return (int)n;
}

int Net_TcpListen(uint16_t port, int backlog) {
    int sock = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (sock < 0) return NET_INVALID_SOCKET;
    SetOption(sock, SOL_SOCKET, SO_REUSEADDR, 1);
    sockaddr_in sa = MakeAddr(INADDR_ANY, port);
    if (bind(sock, (sockaddr *)&sa, sizeof sa) != 0 || listen(sock, backlog > 0 ? backlog : 1) != 0) {
        close(sock);
        return NET_INVALID_SOCKET;
    }
    return sock;
}

// Game packets are small and latency matters more than throughput, so
// connected sockets send at once (TCP_NODELAY).
int Net_TcpAccept(int listenSock, uint32_t *peerAddr) {
    if (listenSock < 0) return NET_INVALID_SOCKET;
    sockaddr_in sa;
    socklen_t salen = sizeof sa;
    memset(&sa, 0, sizeof sa);
    int sock = accept4(listenSock, (sockaddr *)&sa, &salen, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (sock < 0) return NET_INVALID_SOCKET;
    SetOption(sock, IPPROTO_TCP, TCP_NODELAY, 1);
    if (peerAddr != nullptr) *peerAddr = ntohl(sa.sin_addr.s_addr);
    return sock;
}

int Net_TcpConnectStart(uint32_t addr, uint16_t port) {
    int sock = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (sock < 0) return NET_INVALID_SOCKET;
    SetOption(sock, IPPROTO_TCP, TCP_NODELAY, 1);
    sockaddr_in sa = MakeAddr(addr, port);
    if (connect(sock, (sockaddr *)&sa, sizeof sa) != 0 && errno != EINPROGRESS && errno != EINTR) {
        s_lastError = errno;
        close(sock);
        return NET_INVALID_SOCKET;
    }
    return sock;
}

int Net_TcpConnectPoll(int sock) {
    if (sock < 0) return -1;
    pollfd p{sock, POLLOUT, 0};
    int r = poll(&p, 1, 0);
    if (r < 0) return WouldBlock(errno) ? 0 : -1;
    if (r == 0) return 0;
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return -1;
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return -1;
    return (p.revents & POLLOUT) ? 1 : 0;
}

int Net_TcpSend(int sock, const void *data, int len) {
    if (sock < 0 || len < 0 || (data == nullptr && len > 0)) return -1;
    if (len == 0) return 0;
    ssize_t n = send(sock, data, (size_t)len, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) return (int)n;
    if (WouldBlock(errno)) return 0;
    s_lastError = errno;
    return -1;
}

int Net_TcpRecv(int sock, void *buf, int cap) {
    if (sock < 0 || buf == nullptr || cap < 0) return -1;
    if (cap == 0) return 0;
    ssize_t n = recv(sock, buf, (size_t)cap, MSG_DONTWAIT);
    if (n > 0) return (int)n;
    if (n == 0) return -1;  // orderly shutdown by the peer
    return WouldBlock(errno) ? 0 : -1;
}

void Net_Close(int sock) {
    if (sock >= 0) close(sock);
}

void Net_TcpShutdownSend(int sock) {
    if (sock >= 0) shutdown(sock, SHUT_WR);
}

int Net_GetLastError(void) { return s_lastError; }

// Exactly four dot-separated decimal parts, each 0..255, with no signs,
// spaces, empty parts or trailing text. A part with a leading zero ("010")
// is refused: other parsers read it as octal, and a room address must mean
// the same thing everywhere.
bool Net_ParseIPv4(const char *text, uint32_t *addr) {
    if (text == nullptr) return false;
    uint32_t value = 0;
    const char *p = text;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (*p != '.') return false;
            ++p;
        }
        if (*p < '0' || *p > '9') return false;
        if (*p == '0' && p[1] >= '0' && p[1] <= '9') return false;
        int n = 0, digits = 0;
        while (*p >= '0' && *p <= '9') {
            if (++digits > 3) return false;
            n = n * 10 + (*p - '0');
            ++p;
        }
        if (n > 255) return false;
        value = (value << 8) | (uint32_t)n;
    }
    if (*p != '\0') return false;
    if (addr != nullptr) *addr = value;
    return true;
}

void Net_FormatIPv4(uint32_t addr, char *out, int outSize) {
    if (out == nullptr || outSize <= 0) return;
    snprintf(out, (size_t)outSize, "%u.%u.%u.%u", (addr >> 24) & 0xFFu, (addr >> 16) & 0xFFu, (addr >> 8) & 0xFFu,
             addr & 0xFFu);
}

uint32_t Net_LocalAddress(void) {
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0) return LOOPBACK_ADDR;
    uint32_t found = LOOPBACK_ADDR;
    for (ifaddrs *it = list; it != nullptr; it = it->ifa_next) {
        if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET) continue;
        if (!(it->ifa_flags & IFF_UP) || (it->ifa_flags & IFF_LOOPBACK)) continue;
        uint32_t a = ntohl(((const sockaddr_in *)it->ifa_addr)->sin_addr.s_addr);
        if ((a >> 24) == 127u || a == 0u) continue;
        found = a;
        break;
    }
    freeifaddrs(list);
    return found;
}

bool Net_IsLocalAddress(uint32_t addr) {
    if ((addr >> 24) == 127u) return true;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (ifaddrs *it = list; it != nullptr && !found; it = it->ifa_next) {
        if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET || !(it->ifa_flags & IFF_UP)) continue;
        found = ntohl(((const sockaddr_in *)it->ifa_addr)->sin_addr.s_addr) == addr;
    }
    freeifaddrs(list);
    return found;
}

// Asked of the kernel through ioctls into fixed buffers rather than
// getifaddrs: a host sends its beacon from the frame loop, which must not
// allocate.
int Net_BroadcastAddresses(uint32_t *out, int max) {
    if (out == nullptr || max <= 0) return 0;
    const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0) return 0;
    ifreq reqs[32];
    ifconf conf;
    conf.ifc_len = (int)sizeof reqs;
    conf.ifc_req = reqs;
    int count = 0;
    if (ioctl(sock, SIOCGIFCONF, &conf) != 0) conf.ifc_len = 0;
    const int n = conf.ifc_len / (int)sizeof(ifreq);
    for (int i = 0; i < n && count < max; i++) {
        ifreq r = reqs[i];
        if (r.ifr_addr.sa_family != AF_INET) continue;
        const uint32_t addr = ntohl(((const sockaddr_in *)&r.ifr_addr)->sin_addr.s_addr);
        if (ioctl(sock, SIOCGIFFLAGS, &r) != 0) continue;
        const int flags = r.ifr_flags;
        if (!(flags & IFF_UP) || (flags & IFF_LOOPBACK) || (addr >> 24) == 127u) continue;
        uint32_t brd = 0;
        r = reqs[i];
        if ((flags & IFF_BROADCAST) && ioctl(sock, SIOCGIFBRDADDR, &r) == 0)
            brd = ntohl(((const sockaddr_in *)&r.ifr_broadaddr)->sin_addr.s_addr);
        // A device with no broadcast flag (a tunnel to a switch) still has
        // a subnet, and the subnet a broadcast address.
        r = reqs[i];
        if (brd == 0 && ioctl(sock, SIOCGIFNETMASK, &r) == 0) {
            const uint32_t mask = ntohl(((const sockaddr_in *)&r.ifr_netmask)->sin_addr.s_addr);
            if (mask != 0xFFFFFFFFu && mask != 0xFFFFFFFEu) brd = addr | ~mask;
        }
        if (brd == 0 || brd == 0xFFFFFFFFu) continue;
        bool seen = false;
        for (int k = 0; k < count && !seen; k++) seen = out[k] == brd;
        if (!seen) out[count++] = brd;
    }
    close(sock);
    return count;
}
