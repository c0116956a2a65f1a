// Joining a room: connecting, the client's dispatcher and its pings.
#include <cstdio>
#include <cstring>

#include "lan/lan_session.h"
#include "lan/lan_session_state.h"

using namespace lan_detail;

namespace lan_detail {

// A null text keeps the current error. The match outcome is set before Lan_Disconnect because that
// call clears lockstepLive but not matchEnd, so LAN_MATCH_HOST_LEFT stays for the shell.
void clientDisconnectWithError(const char *text) {
    if (text != nullptr) setError(text);
    // During a match the host's end is the match's end here: a clear
    // outcome, never a dead screen (the shell shows it).
    if (g_lan.lockstepLive && g_lan.matchEnd == LAN_MATCH_ON) {
        g_lan.matchEnd = LAN_MATCH_HOST_LEFT;
        char line[LAN_CHAT_TEXT_SIZE];
        snprintf(line, sizeof line, "[系统] %s", TEXT_HOST_LEFT);
        systemChat(line);
    }
    Lan_Disconnect();
}

// Does nothing unless the TCP connect has finished. A failed flush only marks overflow;
// clientUpdate then ends the connection on its next pass.
void clientSend(int type, const uint8_t *payload, int length) {
    if (!g_lan.isClient || !g_lan.clientConnected) return;
    txPush(&g_lan.clientTx, type, payload, length);
    if (!txFlush(g_lan.clientSock, &g_lan.clientTx)) g_lan.clientTx.overflow = true;
}

// One complete packet from the host. Returns false when it ended the
// connection.
bool clientDispatchPacket(void *ctx, int type, const uint8_t *payload, int length) {
    (void)ctx;
    if (!g_lan.isClient) return false;
    // All traffic comes through the host: anything shows the host alive.
    if (g_lan.lockstepLive) LanLockstep_Heard(&g_lan.lockstep, 0, GetTickCount());
    switch (type) {
        case PKT_ACCEPT: {
            int seat = 0;
            LanRoomState room;
            if (!LanAccept_Decode(payload, length, &seat, &room)) break;
            // A joiner may only hold seats 1 to 3; seat 0 is the one whose silence is tracked as
            // the host's.
            if (seat < 1 || seat > 3) {
                clientDisconnectWithError("主机分配了无效的槽位，连接已断开");
                return false;
            }
            sanitizeRoom(&room);
            g_lan.localSlotIdx = seat;
            g_lan.roomState = room;
            g_lan.clientConnected = true;
            g_lan.clientConnecting = false;
            g_lan.clientJoined = true;
            char line[LAN_CHAT_TEXT_SIZE];
            // The seat is shown one-based, so seat 1 appears as slot 2.
            snprintf(line, sizeof line, "[系统] 成功加入房间！分配至槽位 %d", seat + 1);
            systemChat(line);
            break;
        }
        case PKT_REJECT: {
            char reason[LAN_REJECT_SIZE];
            // A reject that fails to decode is ignored. One that decodes ends the connection, and
            // returning false stops the reader from handling more packets.
            if (!LanReject_Decode(payload, length, reason)) break;
            setError(reason);
            char line[LAN_CHAT_TEXT_SIZE];
            snprintf(line, sizeof line, "[拒绝] %s", reason);
            systemChat(line);
            Lan_Disconnect();
            return false;
        }
        case PKT_ROOM_STATE:
            // A short room packet is dropped and the previous room state is kept.
            if (length < LAN_ROOM_STATE_SIZE) break;
            LanRoom_Decode(payload, &g_lan.roomState);
            sanitizeRoom(&g_lan.roomState);
            break;
        case PKT_START: {
            int seat = 0;
            uint32_t tick = 0;
            LanRoomState room;
            if (!LanStart_Decode(payload, length, &seat, &room, &tick)) break;
            if (seat < 1 || seat > 3) {
                clientDisconnectWithError("主机分配了无效的槽位，连接已断开");
                return false;
            }
            sanitizeRoom(&room);
            // Commands queued before the start are dropped, so none from the lobby reach the
            // match.
            clearCommandQueue();
            g_lan.localSlotIdx = seat;
            g_lan.roomState = room;
            g_lan.roomState.started = 1;
            g_lan.roomState.startTick = tick;
            g_lan.gameStarted = true;
            lockstepBegin();
            systemChat("[系统] 战斗开始！房间已锁定，禁止其他玩家加入。");
            break;
        }
        case PKT_COMMAND: {
            // A timed command during a live match goes to the lockstep under its sender's seat and
            // tick. It also counts as hearing from that seat. One with an out-of-range sender is
            // dropped rather than queued plainly. Outside lockstep, commands go to the plain
            // queue.
            if (length < LAN_COMMAND_SIZE) break;
            LanCommand cmd;
            LanCommand_Decode(payload, &cmd);
            if (cmd.unitCount > LAN_MAX_COMMAND_UNITS) break;
            uint32_t tick = 0;
            if (g_lan.lockstepLive && LanTimedCommand_Decode(payload, length, &cmd, &tick)) {
                if (cmd.senderSlot < LAN_MAX_SEATS) {
                    LanLockstep_Heard(&g_lan.lockstep, cmd.senderSlot, GetTickCount());
                    LanLockstep_Queue(&g_lan.lockstep, cmd.senderSlot, tick, &cmd);
                }
                break;
            }
            queueCommand(&cmd);
            break;
        }
        case PKT_TICK_REPORT:
        case PKT_WORLD_HASH:
            lockstepReceive(type, payload, length, -1);
            break;
        case PKT_CHAT: {
            char sender[LAN_NAME_SIZE], text[LAN_CHAT_TEXT_SIZE];
            if (LanChat_Decode(payload, length, sender, text)) addChat(sender, text);
            break;
        }
        case PKT_PING:
            // The ping's payload is echoed unchanged so the sender can measure its own round trip.
            clientSend(PKT_PONG, payload, length);
            break;
        case PKT_SEAT_DROP:
        case PKT_INPUT_DELAY:
            clientMatchControl(type, payload, length);
            break;
        case PKT_DISCONNECT:
            // Outside a match the end of the stream says the same.
            if (!g_lan.lockstepLive) break;
            clientDisconnectWithError(ERROR_LOST_HOST);
            return false;
        case PKT_PONG: {
            uint32_t sent = 0;
            if (!LanPong_Decode(payload, length, &sent)) break;
            // Unsigned subtraction survives the tick counter wrapping. For example, sent
            // 0xFFFFFF00 and now 0x00000064 give 0x164, which is 356 ms.
            if (g_lan.localSlotIdx >= 0 && g_lan.localSlotIdx < LAN_MAX_SEATS)
                g_lan.roomState.slots[g_lan.localSlotIdx].ping = (float)(uint32_t)(GetTickCount() - sent);
            break;
        }
        default:
            break;
    }
    return true;
}

// Runs once per frame in a fixed order: finish the connect, check host silence, ping, read and
// dispatch, then flush what dispatch queued (pongs among it).
void clientUpdate(float dt) {
    if (g_lan.clientConnecting && !g_lan.clientConnected) {
        const int r = Net_TcpConnectPoll(g_lan.clientSock);
        // The poll result means: 0 still pending, negative failed, positive connected.
        if (r == 0) return;
        if (r < 0) {
            clientDisconnectWithError("连接服务器失败 (连接被重置)");
            return;
        }
        g_lan.clientConnecting = false;
        // clientConnected must be true before the JOIN, or clientSend would drop it.
        g_lan.clientConnected = true;
        uint8_t join[LAN_JOIN_SIZE];
        LanJoin_Encode(g_lan.clientPlayerName, join);
        clientSend(PKT_JOIN, join, LAN_JOIN_SIZE);
    }
    if (!g_lan.clientConnected) return;
    // Host silence counts only while a match is live and not yet ended.
    if (g_lan.lockstepLive && g_lan.matchEnd == LAN_MATCH_ON &&
        LanLockstep_SilenceMs(&g_lan.lockstep, 0, GetTickCount()) >= LAN_HOST_LOST_MS) {
        clientDisconnectWithError(ERROR_LOST_HOST);
        return;
    }
    g_lan.clientPingTimer += dt;
    if (g_lan.clientPingTimer >= PING_PERIOD) {
        g_lan.clientPingTimer = 0.0f;
        uint8_t ping[LAN_PING_SIZE];
        LanPing_Encode(GetTickCount(), ping);
        clientSend(PKT_PING, ping, LAN_PING_SIZE);
    }
    bool failed = false;
    readAndDispatch(g_lan.clientSock, g_lan.clientRxBuf, &g_lan.clientRxCount, clientDispatchPacket, nullptr, &failed);
    // Checked before `failed` so a connection already ended by a packet is not reported lost a
    // second time.
    if (!g_lan.isClient) return;  // a packet ended the connection
    if (failed) {
        clientDisconnectWithError(ERROR_LOST_HOST);
        return;
    }
    // A failed flush now, or an overflow left by an earlier clientSend, ends the connection.
    if (!txFlush(g_lan.clientSock, &g_lan.clientTx) || g_lan.clientTx.overflow) clientDisconnectWithError(ERROR_LOST_HOST);
}

}  // namespace lan_detail

// Stops any hosting and any earlier client first. An empty ip or name takes its default, and a
// port outside 1..65535 takes the default port. Only the connect is started here; clientUpdate
// completes it. True means the attempt began.
bool Lan_Connect(const char *ip, int port, const char *playerName) {
    if (!Lan_Init()) return false;
    Lan_StopHost();
    Lan_Disconnect();
    LanText_Copy(g_lan.clientHostIp, (int)sizeof g_lan.clientHostIp, ip != nullptr && ip[0] != '\0' ? ip : DEFAULT_HOST_IP);
    g_lan.clientPort = port > 0 && port <= 65535 ? port : LAN_DEFAULT_PORT;
    LanText_Copy(g_lan.clientPlayerName, LAN_NAME_SIZE,
                 playerName != nullptr && playerName[0] != '\0' ? playerName : DEFAULT_PLAYER_NAME);
    uint32_t addr = 0;
    int sock = NET_INVALID_SOCKET;
    int code = -1;
    // Text that is not an IPv4 address leaves the socket invalid, and the error reports code -1.
    if (Net_ParseIPv4(g_lan.clientHostIp, &addr)) {
        sock = Net_TcpConnectStart(addr, (uint16_t)g_lan.clientPort);
        if (sock == NET_INVALID_SOCKET) code = Net_GetLastError();
    }
    if (sock == NET_INVALID_SOCKET) {
        char text[LAN_ERROR_SIZE];
        snprintf(text, sizeof text, "连接服务器 %s 失败 (错误码 %d)", g_lan.clientHostIp, code);
        setError(text);
        return false;
    }
    g_lan.clientSock = sock;
    g_lan.isClient = true;
    g_lan.clientConnecting = true;
    g_lan.clientConnected = false;
    g_lan.clientJoined = false;
    g_lan.clientRxCount = 0;
    txClear(&g_lan.clientTx);
    g_lan.clientPingTimer = 0.0f;
    g_lan.gameStarted = false;
    g_lan.lockstepLive = false;
    g_lan.matchEnd = LAN_MATCH_ON;
    // Seat 0 is held only until PKT_ACCEPT or PKT_START gives the real seat.
    g_lan.localSlotIdx = 0;
    clearCommandQueue();
    resetRoomToLobbyDefaults();
    setError(nullptr);
    char line[LAN_CHAT_TEXT_SIZE];
    snprintf(line, sizeof line, "[系统] 正在连接主机 %s:%d ...", g_lan.clientHostIp, g_lan.clientPort);
    systemChat(line);
    return true;
}

// Can be called in any state: without a client socket it only resets fields. The disconnect packet
// goes out only over a finished connection.
void Lan_Disconnect(void) {
    if (g_lan.isClient && g_lan.clientSock != NET_INVALID_SOCKET) {
        if (g_lan.clientConnected) {
            txPush(&g_lan.clientTx, PKT_DISCONNECT, nullptr, 0);
            txFlush(g_lan.clientSock, &g_lan.clientTx);
        }
        Net_Close(g_lan.clientSock);
    }
    g_lan.clientSock = NET_INVALID_SOCKET;
    g_lan.isClient = false;
    g_lan.clientConnecting = false;
    g_lan.clientConnected = false;
    g_lan.clientJoined = false;
    g_lan.clientRxCount = 0;
    txClear(&g_lan.clientTx);
    g_lan.gameStarted = false;
    g_lan.lockstepLive = false;
    clearCommandQueue();
}

// The host side counts as connected. A client counts once TCP is up, even before it is accepted
// into a room.
bool Lan_IsConnected(void) { return g_lan.isHosting || (g_lan.isClient && g_lan.clientConnected); }

bool Lan_IsConnecting(void) { return g_lan.isClient && g_lan.clientConnecting; }

bool Lan_IsClient(void) { return g_lan.isClient; }
