// The LAN host and client over the platform's non-blocking sockets: the
// module's record, set-up, the per-frame pump, send queues and reading.
// The host, the client, discovery, the room and the match's lockstep each
// have their own file; they share lan_session_state.h.
//
// Star topology: one host, up to three clients. The host owns the room
// state and relays commands and chat; every machine simulates the match
// itself. Nothing is trusted from the wire: seat indices, factions, ready
// flags, unit counts and texts are checked before they touch a record, and
// a connection that has not sent its JOIN gets nothing but room states.
//
// Sending never blocks and never cuts a packet: whole packets go into a
// per-connection queue, and each update writes out as much as the socket
// accepts, so a partial write only delays the rest. A queue that cannot
// take a packet ends that connection at the next update.
#include "lan/lan_session.h"

#include <cstring>

#include "lan/lan_session_state.h"

using namespace lan_detail;

namespace lan_detail {

LanState g_lan;

LanState::LanState() {
    fixedStartSeed.set = false;
    fixedStartSeed.seed = 0;
    lockstepInputDelay = LOCKSTEP_INPUT_DELAY;
    beaconRecvSock = NET_INVALID_SOCKET;
    hostPort = LAN_DEFAULT_PORT;
    hostListenSock = NET_INVALID_SOCKET;
    hostBeaconSock = NET_INVALID_SOCKET;
    beaconHint = "";
    for (LanRefused &r : refused) {
        r.sock = NET_INVALID_SOCKET;
        r.since = 0;
    }
    clientSock = NET_INVALID_SOCKET;
    LanText_Copy(clientHostIp, (int)sizeof clientHostIp, "127.0.0.1");
    clientPort = LAN_DEFAULT_PORT;
    LanText_Copy(clientPlayerName, LAN_NAME_SIZE, "Commander");
}

bool validFaction(int f) { return f >= 1 && f <= 4; }

void setError(const char *text) { LanText_Copy(g_lan.lastError, LAN_ERROR_SIZE, text); }

void txClear(LanTxQueue *q) {
    q->count = 0;
    q->overflow = false;
}

void txPush(LanTxQueue *q, int type, const uint8_t *payload, int length) {
    if (q->overflow) return;
    if (q->count + LAN_HEADER_SIZE + length > LAN_TX_QUEUE_SIZE) {
        q->overflow = true;
        return;
    }
    const int written = LanPacket_Write(q->bytes + q->count, LAN_TX_QUEUE_SIZE - q->count, type, payload, length);
    q->count += written;
    g_lan.bytesQueued += (uint64_t)written;
}

// Writes out what the socket takes now. False when the connection broke.
bool txFlush(int sock, LanTxQueue *q) {
    if (sock < 0 || q->count == 0) return true;
    int sent = 0;
    while (sent < q->count) {
        const int n = Net_TcpSend(sock, q->bytes + sent, q->count - sent);
        if (n < 0) return false;
        if (n == 0) break;
        sent += n;
    }
    if (sent > 0) {
        memmove(q->bytes, q->bytes + sent, (size_t)(q->count - sent));
        q->count -= sent;
    }
    return true;
}

// Reads what the socket holds into the receive buffer and dispatches every
// complete packet; a full buffer is drained and read again, a few rounds at
// most. A failed read still dispatches the complete packets that arrived
// before it (`*failed` tells the caller to end the connection). Returns
// false when a packet ended the connection.
bool readAndDispatch(int sock, uint8_t *buf, int *count, LanPacketHandler handler, void *ctx,
                            bool *failed) {
    *failed = false;
    for (int round = 0; round < MAX_READ_ROUNDS; round++) {
        while (*count < LAN_RX_BUFFER_SIZE) {
            const int n = Net_TcpRecv(sock, buf + *count, LAN_RX_BUFFER_SIZE - *count);
            if (n < 0) *failed = true;
            if (n <= 0) break;
            *count += n;
        }
        const bool wasFull = *count == LAN_RX_BUFFER_SIZE;
        bool stopped = false;
        LanFrame_Drain(buf, count, handler, ctx, &stopped);
        if (stopped) return false;
        if (*failed || !wasFull) return true;
    }
    return true;
}

// Ends every connection whose send queue overflowed or broke. The overflow
// is found while sending, often in the middle of another connection's
// dispatch, where ending a client would send more; so it waits for here.
void processPendingDrops(void) {
    for (int j = 1; j < LAN_MAX_SEATS; j++)
        if (g_lan.hostClients[j].inUse && g_lan.hostClients[j].tx.overflow) hostEndClient(j);
    // An end can overflow another queue; one more pass settles it, and any
    // further overflow waits for the next update.
    for (int j = 1; j < LAN_MAX_SEATS; j++)
        if (g_lan.hostClients[j].inUse && g_lan.hostClients[j].tx.overflow) hostEndClient(j);
    if (g_lan.isClient && g_lan.clientTx.overflow) clientDisconnectWithError(ERROR_LOST_HOST);
}

}  // namespace lan_detail

bool Lan_Init(void) {
    if (g_lan.lanInitialized) return true;
    if (!Net_Init()) {
        setError("套接字库启动失败");
        return false;
    }
    g_lan.lanInitialized = true;
    g_lan.netRefCount++;
    resetRoomToLobbyDefaults();
    for (LanConnection &c : g_lan.hostClients) clearConnection(&c);
    for (LanRefused &r : g_lan.refused) r.sock = NET_INVALID_SOCKET;
    txClear(&g_lan.clientTx);
    return true;
}

void Lan_Shutdown(void) {
    if (!g_lan.lanInitialized) return;
    Lan_StopHost();
    Lan_Disconnect();
    Lan_StopDiscovery();
    if (g_lan.netRefCount > 0) {
        Net_Shutdown();
        g_lan.netRefCount--;
    }
    g_lan.lanInitialized = false;
}

void Lan_Update(float dt) {
    if (!g_lan.lanInitialized) return;
    // Timers only: a broken clock stops them, a stall advances them once.
    if (!(dt >= 0.0f)) dt = 0.0f;
    if (dt > 1.0f) dt = 1.0f;
    if (g_lan.isHosting && g_lan.hostListenSock != NET_INVALID_SOCKET) hostUpdate(dt);
    if (g_lan.isClient && g_lan.clientSock != NET_INVALID_SOCKET) clientUpdate(dt);
    if (g_lan.discoveryActive && g_lan.beaconRecvSock != NET_INVALID_SOCKET) discoveryUpdate();
    lockstepHeartbeat();
}

bool Lan_HasGameStarted(void) { return g_lan.gameStarted; }

void Lan_ResetGameStartedFlag(void) { g_lan.gameStarted = false; }

uint64_t Lan_GetBytesSent(void) { return g_lan.bytesQueued; }

const char *Lan_GetLastError(void) { return g_lan.lastError; }

const char *Lan_GetTransportLabel(void) { return "POSIX 非阻塞套接字原生架构 · UDP极速广播探测 · TCP房间同步"; }

void Lan_SetLastError(const char *text) { setError(text); }
