// Rooms announced and found: the host's beacon and the listener that keeps
// the list of rooms.
#include <cstdio>
#include <cstring>

#include "lan/lan_session.h"
#include "lan/lan_session_state.h"

using namespace lan_detail;

namespace lan_detail {

void hostSendBeaconBroadcast(void) {
    if (g_lan.hostBeaconSock == NET_INVALID_SOCKET) return;
    LanBeacon b;
    memset(&b, 0, sizeof b);
    b.version = 1;
    b.port = (uint16_t)g_lan.hostPort;
    LanText_Copy(b.roomName, LAN_ROOM_NAME_SIZE, g_lan.roomState.roomName);
    LanText_Copy(b.hostName, LAN_NAME_SIZE, g_lan.roomState.hostName);
    for (int i = 0; i < LAN_MAX_SEATS; i++)
        if (g_lan.roomState.slots[i].kind == LAN_SLOT_HUMAN) b.humanCount++;
    b.maxPlayers = LAN_MAX_SEATS;
    b.started = g_lan.roomState.started;
    b.mapSize = g_lan.roomState.mapSize;
    uint8_t bytes[LAN_BEACON_SIZE];
    LanBeacon_Encode(&b, bytes);
    // To every network this machine is on by its own broadcast address (a
    // LAN without a router has no default route, so 255.255.255.255 alone
    // goes nowhere there), and to 255.255.255.255. When none of them
    // leaves, the lobby says why; the loopback copy still reaches browsers
    // on this machine.
    uint32_t targets[BEACON_MAX_NETWORKS + 1];
    int count = Net_BroadcastAddresses(targets, BEACON_MAX_NETWORKS);
    targets[count++] = BROADCAST_ADDR;
    bool sent = false;
    for (int i = 0; i < count; i++)
        sent = Net_UdpSendTo(g_lan.hostBeaconSock, bytes, LAN_BEACON_SIZE, targets[i], LAN_BEACON_PORT) > 0 || sent;
    g_lan.beaconHint = sent ? "" : HINT_NO_NETWORK;
    Net_UdpSendTo(g_lan.hostBeaconSock, bytes, LAN_BEACON_SIZE, LOOPBACK_ADDR, LAN_BEACON_PORT);
}

void purgeExpiredRooms(void) {
    const uint32_t now = GetTickCount();
    int kept = 0;
    for (int i = 0; i < g_lan.discoveredRoomCount; i++) {
        if (now - g_lan.discoveredRooms[i].lastSeen >= LAN_ROOM_EXPIRY_MS) continue;
        if (kept != i) g_lan.discoveredRooms[kept] = g_lan.discoveredRooms[i];
        kept++;
    }
    g_lan.discoveredRoomCount = kept;
}

void discoveryUpdate(void) {
    uint8_t buf[BEACON_READ_SIZE];
    for (int k = 0; k < MAX_BEACONS_PER_UPDATE; k++) {
        uint32_t from = 0;
        uint16_t fromPort = 0;
        const int n = Net_UdpRecvFrom(g_lan.beaconRecvSock, buf, (int)sizeof buf, &from, &fromPort);
        if (n <= 0) break;
        LanBeacon b;
        if (!LanBeacon_Decode(buf, n, &b)) continue;
        // A room hosted on this machine arrives twice, as its broadcast
        // (from a LAN address of ours) and as its loopback copy: both are
        // the one room at 127.0.0.1.
        if (from != LOOPBACK_ADDR && Net_IsLocalAddress(from)) from = LOOPBACK_ADDR;
        char ip[32];
        Net_FormatIPv4(from, ip, (int)sizeof ip);
        LanRoomInfo *room = nullptr;
        for (int i = 0; i < g_lan.discoveredRoomCount && room == nullptr; i++)
            if (strcmp(g_lan.discoveredRooms[i].ip, ip) == 0 && g_lan.discoveredRooms[i].port == b.port)
                room = &g_lan.discoveredRooms[i];
        if (room == nullptr) {
            if (g_lan.discoveredRoomCount >= LAN_MAX_ROOMS) continue;
            room = &g_lan.discoveredRooms[g_lan.discoveredRoomCount++];
            memset(room, 0, sizeof *room);
            LanText_Copy(room->ip, (int)sizeof room->ip, ip);
            room->port = b.port;
        }
        LanText_Copy(room->roomName, LAN_ROOM_NAME_SIZE, b.roomName);
        LanText_Copy(room->hostName, LAN_NAME_SIZE, b.hostName);
        // A beacon is anybody's datagram: its numbers are held to what a
        // room can have before the lobby shows them.
        room->humanCount = b.humanCount > LAN_MAX_SEATS ? LAN_MAX_SEATS : b.humanCount;
        room->maxPlayers = LAN_MAX_SEATS;
        room->started = b.started ? 1 : 0;
        room->mapSize = b.mapSize > 2 ? 2 : b.mapSize;
        room->lastSeen = GetTickCount();
    }
    purgeExpiredRooms();
}

}  // namespace lan_detail

void Lan_StartDiscovery(void) {
    if (!Lan_Init()) return;
    if (g_lan.discoveryActive && g_lan.beaconRecvSock != NET_INVALID_SOCKET) return;
    g_lan.beaconRecvSock = Net_UdpOpen(LAN_BEACON_PORT, false);
    if (g_lan.beaconRecvSock == NET_INVALID_SOCKET) {
        char text[LAN_ERROR_SIZE];
        snprintf(text, sizeof text, "房间广播端口 %d 无法监听，房间列表不可用", LAN_BEACON_PORT);
        setError(text);
        g_lan.discoveryActive = false;
        return;
    }
    g_lan.discoveryActive = true;
}

void Lan_StopDiscovery(void) {
    Net_Close(g_lan.beaconRecvSock);
    g_lan.beaconRecvSock = NET_INVALID_SOCKET;
    g_lan.discoveryActive = false;
}

bool Lan_IsDiscoveryActive(void) { return g_lan.discoveryActive; }

int Lan_GetDiscoveredRooms(LanRoomInfo *out, int max) {
    purgeExpiredRooms();
    if (out == nullptr || max <= 0) return g_lan.discoveredRoomCount;
    const int n = g_lan.discoveredRoomCount < max ? g_lan.discoveredRoomCount : max;
    for (int i = 0; i < n; i++) out[i] = g_lan.discoveredRooms[i];
    return n;
}

const char *Lan_GetDiscoveryHint(void) {
    return g_lan.hostBeaconSock != NET_INVALID_SOCKET ? g_lan.beaconHint : "";
}
