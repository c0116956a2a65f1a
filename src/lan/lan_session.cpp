// The LAN host and client over the platform's non-blocking sockets.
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

#include "lan/lan_lockstep.h"

#include <cstdio>
#include <cstring>

#include "lan/lan_session_test.h"
#include "platform/platform_sys.h"

static const char *const SYSTEM_SENDER = "系统";
static const char *const DEFAULT_ROOM_NAME = "赛博联阵房间 #1";
static const char *const DEFAULT_HOST_NAME = "HostCommander";
static const char *const DEFAULT_PLAYER_NAME = "Commander";
static const char *const DEFAULT_HOST_IP = "127.0.0.1";
static const char *const LOCAL_SENDER = "我方";
static const char *const AI_SEAT_NAME = "AI 机器人";
static const char *const REJECT_FULL = "房间已满，无法加入";
static const char *const REJECT_STARTED = "游戏已开始，禁止中途加入";
static const char *const ERROR_LOST_HOST = "与服务器断开连接";

static constexpr uint32_t BROADCAST_ADDR = 0xFFFFFFFFu;
static constexpr uint32_t LOOPBACK_ADDR = 0x7F000001u;
static constexpr float BEACON_PERIOD = 1.0f;
static constexpr float PING_PERIOD = 2.0f;
static constexpr int LISTEN_BACKLOG = 4;
// Refused connections wait here, sending half shut, until the peer has read
// its REJECT and closed, or this long at most.
static constexpr int MAX_REFUSED = 8;
static constexpr uint32_t REFUSED_LINGER_MS = 2000;
// One update reads at most this many rounds of a full receive buffer from
// one connection, and this many beacons, so a flood cannot hold the frame
// nor, relayed, overflow the other connections' send queues.
static constexpr int MAX_READ_ROUNDS = 2;
static constexpr int MAX_BEACONS_PER_UPDATE = 256;
// Larger than a beacon, so that a longer datagram shows its true length.
static constexpr int BEACON_READ_SIZE = 512;
// A connection held by a test has no socket; flushing skips it.
static constexpr int FAKE_SOCKET = -2;

struct LanTxQueue {
    uint8_t bytes[LAN_TX_QUEUE_SIZE];
    int count;
    bool overflow;  // a packet did not fit: the connection ends at the next update
};

struct LanConnection {
    int sock;
    uint8_t inUse;
    uint8_t connected;
    uint8_t joined;
    uint8_t slot;
    char playerName[LAN_NAME_SIZE];
    char ip[32];
    int32_t port;
    uint32_t lastPacketTick;
    float ping;
    uint8_t rx[LAN_RX_BUFFER_SIZE];
    int rxCount;
    LanTxQueue tx;
};

struct LanRefused {
    int sock;
    uint32_t since;
};

static bool s_lanInitialized = false;
static int s_netRefCount = 0;
static char s_lastError[LAN_ERROR_SIZE] = "";
static LanRoomState s_roomState;
static bool s_gameStarted = false;
// A fixed seed for the matches this machine hosts (tests and studies only).
static struct {
    bool set;
    uint32_t seed;
} s_fixedStartSeed = {false, 0};
static bool s_lockstepLive = false;  // the match's lockstep runs (record below)
static int s_lockstepInputDelay = LOCKSTEP_INPUT_DELAY;  // this machine's window, ticks

static bool s_discoveryActive = false;
static int s_beaconRecvSock = NET_INVALID_SOCKET;
static int s_discoveredRoomCount = 0;
static LanRoomInfo s_discoveredRooms[LAN_MAX_ROOMS];

static bool s_isHosting = false;
static int s_hostPort = LAN_DEFAULT_PORT;
static int s_hostListenSock = NET_INVALID_SOCKET;
static int s_hostBeaconSock = NET_INVALID_SOCKET;
static float s_hostBeaconTimer = 0.0f;
static float s_hostPingTimer = 0.0f;
static LanConnection s_hostClients[LAN_MAX_SEATS];
static LanRefused s_refused[MAX_REFUSED] = {{NET_INVALID_SOCKET, 0}, {NET_INVALID_SOCKET, 0}, {NET_INVALID_SOCKET, 0},
                                             {NET_INVALID_SOCKET, 0}, {NET_INVALID_SOCKET, 0}, {NET_INVALID_SOCKET, 0},
                                             {NET_INVALID_SOCKET, 0}, {NET_INVALID_SOCKET, 0}};
static uint8_t s_lastRefusal[LAN_HEADER_SIZE + LAN_REJECT_SIZE];
static int s_lastRefusalSize = 0;

static bool s_isClient = false;
static bool s_clientConnecting = false;
static bool s_clientConnected = false;
static bool s_clientJoined = false;
static int s_clientSock = NET_INVALID_SOCKET;
static char s_clientHostIp[64] = "127.0.0.1";
static int s_clientPort = LAN_DEFAULT_PORT;
static char s_clientPlayerName[LAN_NAME_SIZE] = "Commander";
static uint8_t s_clientRxBuf[LAN_RX_BUFFER_SIZE];
static int s_clientRxCount = 0;
static LanTxQueue s_clientTx;
static float s_clientPingTimer = 0.0f;
static int s_localSlotIdx = 0;

static LanChatLine s_chatHistory[LAN_CHAT_LINES];
static int s_chatCount = 0;

static LanCommand s_cmdQueue[LAN_COMMAND_QUEUE];
static int s_cmdQueueHead = 0;  // next to poll
static int s_cmdQueueCount = 0;
static int s_cmdDropped = 0;
static uint64_t s_bytesQueued = 0;  // every framed byte this machine queued to send

// The match's lockstep (timed commands, tick reports, world hashes); live
// from the start of a match until the connection ends.
static LanLockstep s_lockstep;
// The seats' names at the start: a client that leaves loses its seat in
// the room, but the match still waits for it by name.
static char s_lockstepNames[LAN_MAX_SEATS][LAN_NAME_SIZE];

// ---------------------------------------------------------------- small helpers

static bool validFaction(int f) { return f >= 1 && f <= 4; }

static void setError(const char *text) { LanText_Copy(s_lastError, LAN_ERROR_SIZE, text); }

static void addChat(const char *sender, const char *text) {
    if (s_chatCount == LAN_CHAT_LINES) {
        memmove(&s_chatHistory[0], &s_chatHistory[1], sizeof(LanChatLine) * (LAN_CHAT_LINES - 1));
        s_chatCount--;
    }
    LanChatLine &line = s_chatHistory[s_chatCount++];
    LanText_Copy(line.sender, LAN_NAME_SIZE, sender);
    LanText_Copy(line.text, LAN_CHAT_TEXT_SIZE, text);
    line.tick = GetTickCount();
}

static void systemChat(const char *text) { addChat(SYSTEM_SENDER, text); }

static void clearCommandQueue(void) {
    s_cmdQueueHead = 0;
    s_cmdQueueCount = 0;
}

static void queueCommand(const LanCommand *cmd) {
    if (s_cmdQueueCount == LAN_COMMAND_QUEUE) {
        s_cmdDropped++;
        return;
    }
    s_cmdQueue[(s_cmdQueueHead + s_cmdQueueCount) % LAN_COMMAND_QUEUE] = *cmd;
    s_cmdQueueCount++;
}

static void openSeat(LanSlot *s, int faction) {
    memset(s, 0, sizeof *s);
    s->kind = LAN_SLOT_OPEN;
    s->faction = (uint8_t)faction;
}

static void resetRoomToLobbyDefaults(void) {
    memset(&s_roomState, 0, sizeof s_roomState);
    s_roomState.mapSize = 1;
    s_roomState.maxPlayers = LAN_MAX_SEATS;
    openSeat(&s_roomState.slots[0], 1);
    s_roomState.slots[0].isHostSeat = 1;
    for (int i = 1; i < LAN_MAX_SEATS; i++) openSeat(&s_roomState.slots[i], 2);
}

// A room state from a host is shown and played from: every value is forced
// into range so that a broken or hostile host cannot index past a table.
static void sanitizeRoom(LanRoomState *room) {
    if (room->mapSize > 2) room->mapSize = 1;
    room->started = room->started ? 1 : 0;
    room->maxPlayers = LAN_MAX_SEATS;
    for (int i = 0; i < LAN_MAX_SEATS; i++) {
        LanSlot &s = room->slots[i];
        if (s.kind < LAN_SLOT_OPEN || s.kind > LAN_SLOT_AI) s.kind = LAN_SLOT_OPEN;
        if (!validFaction(s.faction)) s.faction = (uint8_t)(i == 0 ? 1 : 2);
        // 0 standard, 1 hardcore, 2 easy; anything else is read as standard.
        s.aiDifficulty = s.aiDifficulty <= 2 ? s.aiDifficulty : 0;
        s.ready = s.ready ? 1 : 0;
        s.isHostSeat = s.isHostSeat ? 1 : 0;
        if (!(s.ping >= 0.0f && s.ping < 1.0e7f)) s.ping = 0.0f;
    }
}

// The faction a player joining `seat` starts with: the first of 1..4 that no
// other taken seat plays, so two players never share an economy unless one
// of them chooses it. With all four taken, the seat keeps its own.
static int firstFreeFaction(int seat) {
    for (int f = 1; f <= 4; f++) {
        bool used = false;
        for (int i = 0; i < LAN_MAX_SEATS; i++) {
            const LanSlot &s = s_roomState.slots[i];
            if (i != seat && (s.kind == LAN_SLOT_HUMAN || s.kind == LAN_SLOT_AI) && s.faction == f) used = true;
        }
        if (!used) return f;
    }
    return s_roomState.slots[seat].faction;
}

// ---------------------------------------------------------------- send queues

static void txClear(LanTxQueue *q) {
    q->count = 0;
    q->overflow = false;
}

static void txPush(LanTxQueue *q, int type, const uint8_t *payload, int length) {
    if (q->overflow) return;
    if (q->count + LAN_HEADER_SIZE + length > LAN_TX_QUEUE_SIZE) {
        q->overflow = true;
        return;
    }
    const int written = LanPacket_Write(q->bytes + q->count, LAN_TX_QUEUE_SIZE - q->count, type, payload, length);
    q->count += written;
    s_bytesQueued += (uint64_t)written;
}

// Writes out what the socket takes now. False when the connection broke.
static bool txFlush(int sock, LanTxQueue *q) {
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

static void processPendingDrops(void);

// ---------------------------------------------------------------- host helpers

static void hostSend(int seat, int type, const uint8_t *payload, int length) {
    LanConnection &c = s_hostClients[seat];
    if (!c.inUse) return;
    txPush(&c.tx, type, payload, length);
    if (!txFlush(c.sock, &c.tx)) c.tx.overflow = true;  // ended at the next update
}

static void hostBroadcastLobbyUpdate(void) {
    uint8_t payload[LAN_ROOM_STATE_SIZE];
    LanRoom_Encode(&s_roomState, payload);
    for (int j = 1; j < LAN_MAX_SEATS; j++)
        if (s_hostClients[j].inUse) hostSend(j, PKT_ROOM_STATE, payload, LAN_ROOM_STATE_SIZE);
}

// Chat goes to joined clients only, never back to the one it came from.
static void hostBroadcastChat(const char *sender, const char *text, int exceptSeat) {
    uint8_t payload[LAN_CHAT_SIZE];
    LanChat_Encode(sender, text, payload);
    for (int j = 1; j < LAN_MAX_SEATS; j++)
        if (j != exceptSeat && s_hostClients[j].inUse && s_hostClients[j].joined)
            hostSend(j, PKT_CHAT, payload, LAN_CHAT_SIZE);
}

static void hostSystemChat(const char *text) {
    systemChat(text);
    hostBroadcastChat(SYSTEM_SENDER, text, -1);
}

static constexpr int BEACON_MAX_NETWORKS = 16;
static const char *const HINT_NO_NETWORK = "房间广播无法发出：本机未连接任何局域网，其他电脑看不到此房间";
static const char *s_beaconHint = "";

static void hostSendBeaconBroadcast(void) {
    if (s_hostBeaconSock == NET_INVALID_SOCKET) return;
    LanBeacon b;
    memset(&b, 0, sizeof b);
    b.version = 1;
    b.port = (uint16_t)s_hostPort;
    LanText_Copy(b.roomName, LAN_ROOM_NAME_SIZE, s_roomState.roomName);
    LanText_Copy(b.hostName, LAN_NAME_SIZE, s_roomState.hostName);
    for (int i = 0; i < LAN_MAX_SEATS; i++)
        if (s_roomState.slots[i].kind == LAN_SLOT_HUMAN) b.humanCount++;
    b.maxPlayers = LAN_MAX_SEATS;
    b.started = s_roomState.started;
    b.mapSize = s_roomState.mapSize;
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
        sent = Net_UdpSendTo(s_hostBeaconSock, bytes, LAN_BEACON_SIZE, targets[i], LAN_BEACON_PORT) > 0 || sent;
    s_beaconHint = sent ? "" : HINT_NO_NETWORK;
    Net_UdpSendTo(s_hostBeaconSock, bytes, LAN_BEACON_SIZE, LOOPBACK_ADDR, LAN_BEACON_PORT);
}

const char *Lan_GetDiscoveryHint(void) { return s_hostBeaconSock != NET_INVALID_SOCKET ? s_beaconHint : ""; }

static void clearConnection(LanConnection *c) {
    c->sock = NET_INVALID_SOCKET;
    c->inUse = c->connected = c->joined = 0;
    c->slot = 0;
    c->playerName[0] = '\0';
    c->ip[0] = '\0';
    c->port = 0;
    c->lastPacketTick = 0;
    c->ping = 0.0f;
    c->rxCount = 0;
    txClear(&c->tx);
}

// A client is gone (read failure, DISCONNECT, or a send queue that
// overflowed): its seat reopens at once and everybody hears of it.
static void hostEndClient(int seat) {
    LanConnection &c = s_hostClients[seat];
    if (!c.inUse) return;
    char line[LAN_CHAT_TEXT_SIZE];
    snprintf(line, sizeof line, "[系统] 玩家 %s 已断开连接", c.playerName);
    Net_Close(c.sock);
    clearConnection(&c);
    LanSlot &s = s_roomState.slots[seat];
    if (s.kind == LAN_SLOT_HUMAN) {
        s.kind = LAN_SLOT_OPEN;
        s.name[0] = '\0';
        s.ready = 0;
        s.ping = 0.0f;
    }
    hostBroadcastLobbyUpdate();
    hostSystemChat(line);
}

static void hostRelayCommand(const LanCommand *cmd, int exceptSeat) {
    uint8_t payload[LAN_COMMAND_SIZE];
    LanCommand_Encode(cmd, payload);
    for (int j = 1; j < LAN_MAX_SEATS; j++)
        if (j != exceptSeat && s_hostClients[j].inUse && s_hostClients[j].joined)
            hostSend(j, PKT_COMMAND, payload, LAN_COMMAND_SIZE);
}

// Relays a lockstep packet of one client to the other clients unchanged.
static void hostRelayRaw(int type, const uint8_t *payload, int length, int exceptSeat) {
    for (int j = 1; j < LAN_MAX_SEATS; j++)
        if (j != exceptSeat && s_hostClients[j].inUse && s_hostClients[j].joined) hostSend(j, type, payload, length);
}

// A lockstep packet that arrived from `fromSeat` (host: the client itself;
// client: whoever the host relayed). Returns false when it was not one.
static bool lockstepReceive(int type, const uint8_t *payload, int length, int fromSeat) {
    const uint32_t now = GetTickCount();
    if (type == PKT_TICK_REPORT) {
        int seat = 0;
        uint32_t tick = 0;
        if (!s_lockstepLive || !LanTickReport_Decode(payload, length, &seat, &tick)) return false;
        if (fromSeat >= 0 && seat != fromSeat) return false;
        LanLockstep_OnReport(&s_lockstep, seat, tick, now);
        return true;
    }
    if (type == PKT_WORLD_HASH) {
        int seat = 0;
        uint32_t tick = 0;
        uint64_t hash = 0;
        if (!s_lockstepLive || !LanWorldHash_Decode(payload, length, &seat, &tick, &hash)) return false;
        if (fromSeat >= 0 && seat != fromSeat) return false;
        LanLockstep_Heard(&s_lockstep, seat, now);
        LanLockstep_OnHash(&s_lockstep, seat, tick, hash);
        return true;
    }
    return false;
}

// Starts the match's lockstep: every human seat of the room paces it.
static void lockstepBegin(void) {
    uint8_t mask = 0;
    for (int i = 0; i < LAN_MAX_SEATS; i++)
        if (s_roomState.slots[i].kind == LAN_SLOT_HUMAN) mask = (uint8_t)(mask | (1u << i));
    mask = (uint8_t)(mask | (1u << s_localSlotIdx));
    LanLockstep_Begin(&s_lockstep, s_localSlotIdx, mask, GetTickCount());
    LanLockstep_SetInputDelay(&s_lockstep, s_lockstepInputDelay);
    for (int i = 0; i < LAN_MAX_SEATS; i++)
        LanText_Copy(s_lockstepNames[i], LAN_NAME_SIZE, s_roomState.slots[i].name);
    s_lockstepLive = true;
}

struct HostDispatchCtx {
    int seat;
};

// One complete packet from the client in `seat`. Returns false when the
// packet ended the connection.
static bool hostDispatchPacket(void *ctxPtr, int type, const uint8_t *payload, int length) {
    const int seat = ((HostDispatchCtx *)ctxPtr)->seat;
    LanConnection &c = s_hostClients[seat];
    if (!c.inUse) return false;
    c.lastPacketTick = GetTickCount();
    LanSlot &slot = s_roomState.slots[seat];
    switch (type) {
        case PKT_JOIN: {
            char name[LAN_NAME_SIZE];
            if (c.joined || !LanJoin_Decode(payload, length, name)) break;
            LanText_Copy(c.playerName, LAN_NAME_SIZE, name);
            c.joined = 1;
            slot.kind = LAN_SLOT_HUMAN;
            slot.faction = (uint8_t)firstFreeFaction(seat);
            LanText_Copy(slot.name, LAN_NAME_SIZE, name);
            slot.ready = 0;
            slot.isHostSeat = 0;
            slot.ping = 0.0f;
            uint8_t accept[LAN_ACCEPT_SIZE];
            LanAccept_Encode(seat, &s_roomState, accept);
            hostSend(seat, PKT_ACCEPT, accept, LAN_ACCEPT_SIZE);
            hostBroadcastLobbyUpdate();
            char line[LAN_CHAT_TEXT_SIZE];
            snprintf(line, sizeof line, "[系统] 玩家 %s 已加入房间 (槽位 %d)", c.playerName, seat + 1);
            hostSystemChat(line);
            break;
        }
        case PKT_SLOT_UPDATE: {
            int target = 0, field = 0, value = 0;
            if (!c.joined || s_roomState.started) break;
            if (!LanSlotUpdate_Decode(payload, length, &target, &field, &value) || target != seat) break;
            if (field == LAN_FIELD_FACTION && validFaction(value)) {
                slot.faction = (uint8_t)value;
            } else if (field == LAN_FIELD_READY && (value == 0 || value == 1)) {
                slot.ready = (uint8_t)value;
            } else {
                break;
            }
            hostBroadcastLobbyUpdate();
            break;
        }
        case PKT_COMMAND: {
            if (!c.joined || length < LAN_COMMAND_SIZE) break;
            LanCommand cmd;
            LanCommand_Decode(payload, &cmd);
            if (cmd.senderSlot != seat || cmd.senderFaction != slot.faction) break;
            if (cmd.unitCount > LAN_MAX_COMMAND_UNITS) break;
            uint32_t tick = 0;
            if (s_lockstepLive && LanTimedCommand_Decode(payload, length, &cmd, &tick)) {
                LanLockstep_Heard(&s_lockstep, seat, GetTickCount());
                LanLockstep_Queue(&s_lockstep, seat, tick, &cmd);
                hostRelayRaw(PKT_COMMAND, payload, LAN_TIMED_COMMAND_SIZE, seat);
                break;
            }
            queueCommand(&cmd);
            hostRelayCommand(&cmd, seat);
            break;
        }
        case PKT_TICK_REPORT:
        case PKT_WORLD_HASH:
            if (c.joined && lockstepReceive(type, payload, length, seat))
                hostRelayRaw(type, payload, type == PKT_TICK_REPORT ? LAN_TICK_REPORT_SIZE : LAN_WORLD_HASH_SIZE, seat);
            break;
        case PKT_CHAT: {
            char sender[LAN_NAME_SIZE], text[LAN_CHAT_TEXT_SIZE];
            if (!c.joined || !LanChat_Decode(payload, length, sender, text)) break;
            addChat(c.playerName, text);
            hostBroadcastChat(c.playerName, text, seat);
            break;
        }
        case PKT_PING:
            hostSend(seat, PKT_PONG, payload, length);
            break;
        case PKT_PONG: {
            uint32_t sent = 0;
            if (!LanPong_Decode(payload, length, &sent)) break;
            c.ping = (float)(uint32_t)(GetTickCount() - sent);
            if (c.joined) slot.ping = c.ping;
            break;
        }
        case PKT_DISCONNECT:
            hostEndClient(seat);
            return false;
        default:
            break;
    }
    return true;
}

// Gives an arriving connection the first open seat not held by another
// connection, or refuses it. Returns the seat, or -1 when refused.
static int hostAdmit(int sock, uint32_t addr) {
    const char *reason = nullptr;
    int seat = -1;
    if (s_roomState.started) {
        reason = REJECT_STARTED;
    } else {
        for (int j = 1; j < LAN_MAX_SEATS && seat < 0; j++)
            if (s_roomState.slots[j].kind == LAN_SLOT_OPEN && !s_hostClients[j].inUse) seat = j;
        if (seat < 0) reason = REJECT_FULL;
    }
    if (reason != nullptr) {
        uint8_t payload[LAN_REJECT_SIZE];
        LanReject_Encode(reason, payload);
        s_lastRefusalSize = LanPacket_Write(s_lastRefusal, (int)sizeof s_lastRefusal, PKT_REJECT, payload,
                                            LAN_REJECT_SIZE);
        if (sock >= 0) {
            // The REJECT goes out, then the end of our stream; the socket is
            // closed by a later update once the peer has read it, so that
            // closing with its JOIN unread cannot reset the REJECT away.
            Net_TcpSend(sock, s_lastRefusal, s_lastRefusalSize);
            Net_TcpShutdownSend(sock);
            int k = 0;
            for (int i = 1; i < MAX_REFUSED; i++)
                if (s_refused[i].sock == NET_INVALID_SOCKET ||
                    (s_refused[k].sock != NET_INVALID_SOCKET && s_refused[i].since < s_refused[k].since))
                    k = i;
            if (s_refused[k].sock != NET_INVALID_SOCKET) Net_Close(s_refused[k].sock);
            s_refused[k].sock = sock;
            s_refused[k].since = GetTickCount();
        }
        return -1;
    }
    LanConnection &c = s_hostClients[seat];
    clearConnection(&c);
    c.sock = sock;
    c.inUse = c.connected = 1;
    c.joined = 0;
    c.slot = (uint8_t)seat;
    Net_FormatIPv4(addr, c.ip, (int)sizeof c.ip);
    c.lastPacketTick = GetTickCount();
    return seat;
}

// Reads what the socket holds into the receive buffer and dispatches every
// complete packet; a full buffer is drained and read again, a few rounds at
// most. A failed read still dispatches the complete packets that arrived
// before it (`*failed` tells the caller to end the connection). Returns
// false when a packet ended the connection.
static bool readAndDispatch(int sock, uint8_t *buf, int *count, LanPacketHandler handler, void *ctx,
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

static void hostEndRoom(void) {
    for (int j = 1; j < LAN_MAX_SEATS; j++) {
        LanConnection &c = s_hostClients[j];
        if (!c.inUse) continue;
        txPush(&c.tx, PKT_DISCONNECT, nullptr, 0);
        txFlush(c.sock, &c.tx);
        Net_Close(c.sock);
        clearConnection(&c);
    }
    for (LanRefused &r : s_refused) {
        Net_Close(r.sock);
        r.sock = NET_INVALID_SOCKET;
    }
    Net_Close(s_hostListenSock);
    Net_Close(s_hostBeaconSock);
    s_hostListenSock = NET_INVALID_SOCKET;
    s_hostBeaconSock = NET_INVALID_SOCKET;
    s_isHosting = false;
    s_gameStarted = false;
    s_lockstepLive = false;
    systemChat("[系统] 主机已关闭");
}

static void hostOpenRoomState(const char *roomName, const char *hostName) {
    memset(&s_roomState, 0, sizeof s_roomState);
    LanText_Copy(s_roomState.roomName, LAN_ROOM_NAME_SIZE,
                 roomName != nullptr && roomName[0] != '\0' ? roomName : DEFAULT_ROOM_NAME);
    LanText_Copy(s_roomState.hostName, LAN_NAME_SIZE,
                 hostName != nullptr && hostName[0] != '\0' ? hostName : DEFAULT_HOST_NAME);
    s_roomState.mapSize = 1;
    s_roomState.maxPlayers = LAN_MAX_SEATS;
    LanSlot &h = s_roomState.slots[0];
    h.kind = LAN_SLOT_HUMAN;
    LanText_Copy(h.name, LAN_NAME_SIZE, s_roomState.hostName);
    h.faction = 1;
    h.ready = 1;
    h.isHostSeat = 1;
    for (int i = 1; i < LAN_MAX_SEATS; i++) openSeat(&s_roomState.slots[i], 2);
    for (LanConnection &c : s_hostClients) clearConnection(&c);
    s_isHosting = true;
    s_gameStarted = false;
    s_lockstepLive = false;
    s_localSlotIdx = 0;
    s_hostBeaconTimer = 0.0f;
    s_hostPingTimer = 0.0f;
    clearCommandQueue();
    char line[LAN_CHAT_TEXT_SIZE];
    snprintf(line, sizeof line, "[系统] 主机建立成功: %s (端口 %d)", s_roomState.roomName, s_hostPort);
    systemChat(line);
}

static void hostUpdate(float dt) {
    s_hostBeaconTimer += dt;
    if (s_hostBeaconTimer >= BEACON_PERIOD) {
        s_hostBeaconTimer = 0.0f;
        hostSendBeaconBroadcast();
    }
    s_hostPingTimer += dt;
    if (s_hostPingTimer >= PING_PERIOD) {
        s_hostPingTimer = 0.0f;
        uint8_t ping[LAN_PING_SIZE];
        LanPing_Encode(GetTickCount(), ping);
        for (int j = 1; j < LAN_MAX_SEATS; j++)
            if (s_hostClients[j].inUse) hostSend(j, PKT_PING, ping, LAN_PING_SIZE);
    }

    uint32_t addr = 0;
    const int sock = Net_TcpAccept(s_hostListenSock, &addr);
    if (sock != NET_INVALID_SOCKET) hostAdmit(sock, addr);

    for (int j = 1; j < LAN_MAX_SEATS; j++) {
        LanConnection &c = s_hostClients[j];
        if (!c.inUse || c.sock < 0) continue;
        HostDispatchCtx ctx = {j};
        bool failed = false;
        readAndDispatch(c.sock, c.rx, &c.rxCount, hostDispatchPacket, &ctx, &failed);
        if (failed && c.inUse) hostEndClient(j);
    }
    processPendingDrops();
    for (int j = 1; j < LAN_MAX_SEATS; j++) {
        LanConnection &c = s_hostClients[j];
        if (c.inUse && !txFlush(c.sock, &c.tx)) hostEndClient(j);
    }

    // Refused connections: read and discard until the peer closes.
    const uint32_t now = GetTickCount();
    for (LanRefused &r : s_refused) {
        if (r.sock == NET_INVALID_SOCKET) continue;
        uint8_t sink[512];
        int n = 0;
        while ((n = Net_TcpRecv(r.sock, sink, (int)sizeof sink)) > 0) {
        }
        if (n < 0 || now - r.since >= REFUSED_LINGER_MS) {
            Net_Close(r.sock);
            r.sock = NET_INVALID_SOCKET;
        }
    }
}

// ---------------------------------------------------------------- client

static void clientDisconnectWithError(const char *text) {
    if (text != nullptr) setError(text);
    Lan_Disconnect();
}

static void clientSend(int type, const uint8_t *payload, int length) {
    if (!s_isClient || !s_clientConnected) return;
    txPush(&s_clientTx, type, payload, length);
    if (!txFlush(s_clientSock, &s_clientTx)) s_clientTx.overflow = true;
}

// One complete packet from the host. Returns false when it ended the
// connection.
static bool clientDispatchPacket(void *ctx, int type, const uint8_t *payload, int length) {
    (void)ctx;
    if (!s_isClient) return false;
    switch (type) {
        case PKT_ACCEPT: {
            int seat = 0;
            LanRoomState room;
            if (!LanAccept_Decode(payload, length, &seat, &room)) break;
            if (seat < 1 || seat > 3) {
                clientDisconnectWithError("主机分配了无效的槽位，连接已断开");
                return false;
            }
            sanitizeRoom(&room);
            s_localSlotIdx = seat;
            s_roomState = room;
            s_clientConnected = true;
            s_clientConnecting = false;
            s_clientJoined = true;
            char line[LAN_CHAT_TEXT_SIZE];
            snprintf(line, sizeof line, "[系统] 成功加入房间！分配至槽位 %d", seat + 1);
            systemChat(line);
            break;
        }
        case PKT_REJECT: {
            char reason[LAN_REJECT_SIZE];
            if (!LanReject_Decode(payload, length, reason)) break;
            setError(reason);
            char line[LAN_CHAT_TEXT_SIZE];
            snprintf(line, sizeof line, "[拒绝] %s", reason);
            systemChat(line);
            Lan_Disconnect();
            return false;
        }
        case PKT_ROOM_STATE:
            if (length < LAN_ROOM_STATE_SIZE) break;
            LanRoom_Decode(payload, &s_roomState);
            sanitizeRoom(&s_roomState);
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
            clearCommandQueue();
            s_localSlotIdx = seat;
            s_roomState = room;
            s_roomState.started = 1;
            s_roomState.startTick = tick;
            s_gameStarted = true;
            lockstepBegin();
            systemChat("[系统] 战斗开始！房间已锁定，禁止其他玩家加入。");
            break;
        }
        case PKT_COMMAND: {
            if (length < LAN_COMMAND_SIZE) break;
            LanCommand cmd;
            LanCommand_Decode(payload, &cmd);
            if (cmd.unitCount > LAN_MAX_COMMAND_UNITS) break;
            uint32_t tick = 0;
            if (s_lockstepLive && LanTimedCommand_Decode(payload, length, &cmd, &tick)) {
                if (cmd.senderSlot < LAN_MAX_SEATS) {
                    LanLockstep_Heard(&s_lockstep, cmd.senderSlot, GetTickCount());
                    LanLockstep_Queue(&s_lockstep, cmd.senderSlot, tick, &cmd);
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
            clientSend(PKT_PONG, payload, length);
            break;
        case PKT_PONG: {
            uint32_t sent = 0;
            if (!LanPong_Decode(payload, length, &sent)) break;
            if (s_localSlotIdx >= 0 && s_localSlotIdx < LAN_MAX_SEATS)
                s_roomState.slots[s_localSlotIdx].ping = (float)(uint32_t)(GetTickCount() - sent);
            break;
        }
        default:
            break;
    }
    return true;
}

static void clientUpdate(float dt) {
    if (s_clientConnecting && !s_clientConnected) {
        const int r = Net_TcpConnectPoll(s_clientSock);
        if (r == 0) return;
        if (r < 0) {
            clientDisconnectWithError("连接服务器失败 (连接被重置)");
            return;
        }
        s_clientConnecting = false;
        s_clientConnected = true;
        uint8_t join[LAN_JOIN_SIZE];
        LanJoin_Encode(s_clientPlayerName, join);
        clientSend(PKT_JOIN, join, LAN_JOIN_SIZE);
    }
    if (!s_clientConnected) return;
    s_clientPingTimer += dt;
    if (s_clientPingTimer >= PING_PERIOD) {
        s_clientPingTimer = 0.0f;
        uint8_t ping[LAN_PING_SIZE];
        LanPing_Encode(GetTickCount(), ping);
        clientSend(PKT_PING, ping, LAN_PING_SIZE);
    }
    bool failed = false;
    readAndDispatch(s_clientSock, s_clientRxBuf, &s_clientRxCount, clientDispatchPacket, nullptr, &failed);
    if (!s_isClient) return;  // a packet ended the connection
    if (failed) {
        clientDisconnectWithError(ERROR_LOST_HOST);
        return;
    }
    if (!txFlush(s_clientSock, &s_clientTx) || s_clientTx.overflow) clientDisconnectWithError(ERROR_LOST_HOST);
}

// ---------------------------------------------------------------- discovery

static void purgeExpiredRooms(void) {
    const uint32_t now = GetTickCount();
    int kept = 0;
    for (int i = 0; i < s_discoveredRoomCount; i++) {
        if (now - s_discoveredRooms[i].lastSeen >= LAN_ROOM_EXPIRY_MS) continue;
        if (kept != i) s_discoveredRooms[kept] = s_discoveredRooms[i];
        kept++;
    }
    s_discoveredRoomCount = kept;
}

static void discoveryUpdate(void) {
    uint8_t buf[BEACON_READ_SIZE];
    for (int k = 0; k < MAX_BEACONS_PER_UPDATE; k++) {
        uint32_t from = 0;
        uint16_t fromPort = 0;
        const int n = Net_UdpRecvFrom(s_beaconRecvSock, buf, (int)sizeof buf, &from, &fromPort);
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
        for (int i = 0; i < s_discoveredRoomCount && room == nullptr; i++)
            if (strcmp(s_discoveredRooms[i].ip, ip) == 0 && s_discoveredRooms[i].port == b.port)
                room = &s_discoveredRooms[i];
        if (room == nullptr) {
            if (s_discoveredRoomCount >= LAN_MAX_ROOMS) continue;
            room = &s_discoveredRooms[s_discoveredRoomCount++];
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

// ---------------------------------------------------------------- set-up

bool Lan_Init(void) {
    if (s_lanInitialized) return true;
    if (!Net_Init()) {
        setError("套接字库启动失败");
        return false;
    }
    s_lanInitialized = true;
    s_netRefCount++;
    resetRoomToLobbyDefaults();
    for (LanConnection &c : s_hostClients) clearConnection(&c);
    for (LanRefused &r : s_refused) r.sock = NET_INVALID_SOCKET;
    txClear(&s_clientTx);
    return true;
}

void Lan_Shutdown(void) {
    if (!s_lanInitialized) return;
    Lan_StopHost();
    Lan_Disconnect();
    Lan_StopDiscovery();
    if (s_netRefCount > 0) {
        Net_Shutdown();
        s_netRefCount--;
    }
    s_lanInitialized = false;
}

// ---------------------------------------------------------------- discovery API

void Lan_StartDiscovery(void) {
    if (!Lan_Init()) return;
    if (s_discoveryActive && s_beaconRecvSock != NET_INVALID_SOCKET) return;
    s_beaconRecvSock = Net_UdpOpen(LAN_BEACON_PORT, false);
    if (s_beaconRecvSock == NET_INVALID_SOCKET) {
        char text[LAN_ERROR_SIZE];
        snprintf(text, sizeof text, "房间广播端口 %d 无法监听，房间列表不可用", LAN_BEACON_PORT);
        setError(text);
        s_discoveryActive = false;
        return;
    }
    s_discoveryActive = true;
}

void Lan_StopDiscovery(void) {
    Net_Close(s_beaconRecvSock);
    s_beaconRecvSock = NET_INVALID_SOCKET;
    s_discoveryActive = false;
}

bool Lan_IsDiscoveryActive(void) { return s_discoveryActive; }

int Lan_GetDiscoveredRooms(LanRoomInfo *out, int max) {
    purgeExpiredRooms();
    if (out == nullptr || max <= 0) return s_discoveredRoomCount;
    const int n = s_discoveredRoomCount < max ? s_discoveredRoomCount : max;
    for (int i = 0; i < n; i++) out[i] = s_discoveredRooms[i];
    return n;
}

// ---------------------------------------------------------------- hosting API

bool Lan_StartHost(const char *roomName, const char *hostName, int port) {
    if (!Lan_Init()) return false;
    Lan_StopHost();
    Lan_Disconnect();
    s_hostPort = port > 0 && port <= 65535 ? port : LAN_DEFAULT_PORT;
    const int sock = Net_TcpListen((uint16_t)s_hostPort, LISTEN_BACKLOG);
    if (sock == NET_INVALID_SOCKET) {
        char text[LAN_ERROR_SIZE];
        snprintf(text, sizeof text, "端口 %d 已被占用，绑定失败", s_hostPort);
        setError(text);
        return false;
    }
    s_hostListenSock = sock;
    s_hostBeaconSock = Net_UdpOpen(0, true);
    hostOpenRoomState(roomName, hostName);
    hostSendBeaconBroadcast();
    return true;
}

void Lan_StopHost(void) {
    if (s_isHosting) hostEndRoom();
}

bool Lan_IsHosting(void) { return s_isHosting; }
bool Lan_IsHost(void) { return s_isHosting; }

void Lan_HostSetRoomName(const char *name) {
    if (!s_isHosting || name == nullptr || name[0] == '\0') return;
    LanText_Copy(s_roomState.roomName, LAN_ROOM_NAME_SIZE, name);
    hostBroadcastLobbyUpdate();
}

void Lan_HostSetMapSize(int mapSize) {
    if (!s_isHosting || mapSize < 0 || mapSize > 2) return;
    s_roomState.mapSize = (uint8_t)mapSize;
    hostBroadcastLobbyUpdate();
}

void Lan_SetSlotAI(int slot, int faction, int difficulty) {
    if (!s_isHosting || slot < 1 || slot > 3 || s_hostClients[slot].inUse) return;
    if (!validFaction(faction)) return;
    LanSlot &s = s_roomState.slots[slot];
    memset(&s, 0, sizeof s);
    s.kind = LAN_SLOT_AI;
    LanText_Copy(s.name, LAN_NAME_SIZE, AI_SEAT_NAME);
    s.faction = (uint8_t)faction;
    s.aiDifficulty = (uint8_t)(difficulty >= 0 && difficulty <= 2 ? difficulty : 0);
    s.ready = 1;
    hostBroadcastLobbyUpdate();
}

void Lan_AddAISlot(int faction, int difficulty) {
    if (!s_isHosting) return;
    for (int j = 1; j < LAN_MAX_SEATS; j++) {
        if (s_roomState.slots[j].kind == LAN_SLOT_OPEN && !s_hostClients[j].inUse) {
            Lan_SetSlotAI(j, faction, difficulty);
            return;
        }
    }
}

void Lan_RemoveAISlot(int slot) {
    if (!s_isHosting || slot < 1 || slot > 3 || s_roomState.slots[slot].kind != LAN_SLOT_AI) return;
    LanSlot &s = s_roomState.slots[slot];
    const uint8_t faction = s.faction;
    openSeat(&s, faction);
    hostBroadcastLobbyUpdate();
}

void Lan_SetAISlotDifficulty(int slot, int difficulty) {
    if (!s_isHosting || slot < 1 || slot > 3 || s_roomState.slots[slot].kind != LAN_SLOT_AI) return;
    s_roomState.slots[slot].aiDifficulty = (uint8_t)(difficulty >= 0 && difficulty <= 2 ? difficulty : 0);
    hostBroadcastLobbyUpdate();
}

bool Lan_CanStartGame(void) {
    if (!s_isHosting || s_roomState.started) return false;
    bool taken = false;
    for (int j = 1; j < LAN_MAX_SEATS; j++) {
        const LanSlot &s = s_roomState.slots[j];
        if (s.kind == LAN_SLOT_HUMAN || s.kind == LAN_SLOT_AI) taken = true;
        if (s.kind == LAN_SLOT_HUMAN && !s.ready) return false;
    }
    return taken;
}

void Lan_StartGame(void) {
    if (!s_isHosting || s_roomState.started) return;
    s_roomState.started = 1;
    // The start tick seeds every machine's simulation: from the clock, unless
    // a test or a study asked for a fixed one.
    s_roomState.startTick = s_fixedStartSeed.set ? s_fixedStartSeed.seed : GetTickCount();
    clearCommandQueue();
    for (int j = 1; j < LAN_MAX_SEATS; j++) {
        if (!s_hostClients[j].inUse || !s_hostClients[j].joined) continue;
        uint8_t payload[LAN_START_SIZE];
        LanStart_Encode(j, &s_roomState, s_roomState.startTick, payload);
        hostSend(j, PKT_START, payload, LAN_START_SIZE);
    }
    s_gameStarted = true;
    lockstepBegin();
    systemChat("[系统] 战斗开始！房间已固定锁定，禁止后续玩家加入。");
    hostSendBeaconBroadcast();
}

// ---------------------------------------------------------------- joining API

bool Lan_Connect(const char *ip, int port, const char *playerName) {
    if (!Lan_Init()) return false;
    Lan_StopHost();
    Lan_Disconnect();
    LanText_Copy(s_clientHostIp, (int)sizeof s_clientHostIp, ip != nullptr && ip[0] != '\0' ? ip : DEFAULT_HOST_IP);
    s_clientPort = port > 0 && port <= 65535 ? port : LAN_DEFAULT_PORT;
    LanText_Copy(s_clientPlayerName, LAN_NAME_SIZE,
                 playerName != nullptr && playerName[0] != '\0' ? playerName : DEFAULT_PLAYER_NAME);
    uint32_t addr = 0;
    int sock = NET_INVALID_SOCKET;
    int code = -1;
    if (Net_ParseIPv4(s_clientHostIp, &addr)) {
        sock = Net_TcpConnectStart(addr, (uint16_t)s_clientPort);
        if (sock == NET_INVALID_SOCKET) code = Net_GetLastError();
    }
    if (sock == NET_INVALID_SOCKET) {
        char text[LAN_ERROR_SIZE];
        snprintf(text, sizeof text, "连接服务器 %s 失败 (错误码 %d)", s_clientHostIp, code);
        setError(text);
        return false;
    }
    s_clientSock = sock;
    s_isClient = true;
    s_clientConnecting = true;
    s_clientConnected = false;
    s_clientJoined = false;
    s_clientRxCount = 0;
    txClear(&s_clientTx);
    s_clientPingTimer = 0.0f;
    s_gameStarted = false;
    s_lockstepLive = false;
    s_localSlotIdx = 0;
    clearCommandQueue();
    resetRoomToLobbyDefaults();
    setError(nullptr);
    char line[LAN_CHAT_TEXT_SIZE];
    snprintf(line, sizeof line, "[系统] 正在连接主机 %s:%d ...", s_clientHostIp, s_clientPort);
    systemChat(line);
    return true;
}

void Lan_Disconnect(void) {
    if (s_isClient && s_clientSock != NET_INVALID_SOCKET) {
        if (s_clientConnected) {
            txPush(&s_clientTx, PKT_DISCONNECT, nullptr, 0);
            txFlush(s_clientSock, &s_clientTx);
        }
        Net_Close(s_clientSock);
    }
    s_clientSock = NET_INVALID_SOCKET;
    s_isClient = false;
    s_clientConnecting = false;
    s_clientConnected = false;
    s_clientJoined = false;
    s_clientRxCount = 0;
    txClear(&s_clientTx);
    s_gameStarted = false;
    s_lockstepLive = false;
    clearCommandQueue();
}

bool Lan_IsConnected(void) { return s_isHosting || (s_isClient && s_clientConnected); }
bool Lan_IsConnecting(void) { return s_isClient && s_clientConnecting; }
bool Lan_IsClient(void) { return s_isClient; }

// ---------------------------------------------------------------- both sides

void Lan_Update(float dt) {
    if (!s_lanInitialized) return;
    // Timers only: a broken clock stops them, a stall advances them once.
    if (!(dt >= 0.0f)) dt = 0.0f;
    if (dt > 1.0f) dt = 1.0f;
    if (s_isHosting && s_hostListenSock != NET_INVALID_SOCKET) hostUpdate(dt);
    if (s_isClient && s_clientSock != NET_INVALID_SOCKET) clientUpdate(dt);
    if (s_discoveryActive && s_beaconRecvSock != NET_INVALID_SOCKET) discoveryUpdate();
}

const LanRoomState *Lan_GetRoomState(void) { return &s_roomState; }
int Lan_GetLocalSlotIndex(void) { return s_localSlotIdx; }

void Lan_SetSlotFaction(int slot, int faction) {
    if (slot < 0 || slot > 3 || !validFaction(faction)) return;
    if (s_isHosting) {
        if (s_roomState.started) return;
        s_roomState.slots[slot].faction = (uint8_t)faction;
        hostBroadcastLobbyUpdate();
    } else if (s_isClient && s_clientJoined && slot == s_localSlotIdx) {
        s_roomState.slots[slot].faction = (uint8_t)faction;
        uint8_t payload[LAN_SLOT_UPDATE_SIZE];
        LanSlotUpdate_Encode(slot, LAN_FIELD_FACTION, faction, payload);
        clientSend(PKT_SLOT_UPDATE, payload, LAN_SLOT_UPDATE_SIZE);
    }
}

void Lan_ToggleLocalReady(void) {
    if (s_isHosting) {
        s_roomState.slots[0].ready = 1;
    } else if (s_isClient && s_clientJoined && s_localSlotIdx >= 1 && s_localSlotIdx <= 3) {
        LanSlot &s = s_roomState.slots[s_localSlotIdx];
        s.ready = s.ready ? 0 : 1;
        uint8_t payload[LAN_SLOT_UPDATE_SIZE];
        LanSlotUpdate_Encode(s_localSlotIdx, LAN_FIELD_READY, s.ready, payload);
        clientSend(PKT_SLOT_UPDATE, payload, LAN_SLOT_UPDATE_SIZE);
    }
}

bool Lan_HasGameStarted(void) { return s_gameStarted; }
void Lan_ResetGameStartedFlag(void) { s_gameStarted = false; }

void Lan_SendChat(const char *text) {
    if (text == nullptr || text[0] == '\0') return;
    if (s_isHosting) {
        addChat(s_roomState.hostName, text);
        hostBroadcastChat(s_roomState.hostName, text, -1);
    } else if (s_isClient && s_clientConnected) {
        addChat(s_clientPlayerName, text);
        uint8_t payload[LAN_CHAT_SIZE];
        LanChat_Encode(s_clientPlayerName, text, payload);
        clientSend(PKT_CHAT, payload, LAN_CHAT_SIZE);
    } else {
        addChat(LOCAL_SENDER, text);
    }
}

int Lan_GetChatCount(void) { return s_chatCount; }

const LanChatLine *Lan_GetChatMessage(int index) {
    if (index < 0 || index >= s_chatCount) return nullptr;
    return &s_chatHistory[index];
}

void Lan_SendCommand(const LanCommand *cmd) {
    if (cmd == nullptr || cmd->unitCount > LAN_MAX_COMMAND_UNITS) return;
    if (s_isHosting) {
        queueCommand(cmd);
        hostRelayCommand(cmd, -1);
    } else if (s_isClient && s_clientConnected) {
        queueCommand(cmd);
        uint8_t payload[LAN_COMMAND_SIZE];
        LanCommand_Encode(cmd, payload);
        clientSend(PKT_COMMAND, payload, LAN_COMMAND_SIZE);
    }
}

bool Lan_PollCommand(LanCommand *out) {
    if (s_cmdQueueCount == 0) return false;
    if (out != nullptr) *out = s_cmdQueue[s_cmdQueueHead];
    s_cmdQueueHead = (s_cmdQueueHead + 1) % LAN_COMMAND_QUEUE;
    s_cmdQueueCount--;
    return true;
}

int Lan_GetDroppedCommandCount(void) { return s_cmdDropped; }

uint64_t Lan_GetBytesSent(void) { return s_bytesQueued; }

// ---------------------------------------------------------------- lockstep API

// To every other machine: the host sends to each client, a client to the
// host (which relays).
static void lockstepSend(int type, const uint8_t *payload, int length) {
    if (s_isHosting) hostRelayRaw(type, payload, length, -1);
    else if (s_isClient && s_clientConnected) clientSend(type, payload, length);
}

bool Lan_LockstepActive(void) { return s_lockstepLive; }

void Lan_SetLockstepInputDelay(int ticks) {
    s_lockstepInputDelay = ticks;
    if (s_lockstepLive) LanLockstep_SetInputDelay(&s_lockstep, ticks);
}

const LanLockstep *Lan_GetLockstep(void) { return s_lockstepLive ? &s_lockstep : nullptr; }

int64_t Lan_SendTimedCommand(const LanCommand *cmd) {
    if (!s_lockstepLive || cmd == nullptr || cmd->unitCount > LAN_MAX_COMMAND_UNITS) return -1;
    const uint32_t tick = LanLockstep_LocalCommandTick(&s_lockstep);
    if (!LanLockstep_Queue(&s_lockstep, s_localSlotIdx, tick, cmd)) return -1;
    uint8_t payload[LAN_TIMED_COMMAND_SIZE];
    LanTimedCommand_Encode(cmd, tick, payload);
    lockstepSend(PKT_COMMAND, payload, LAN_TIMED_COMMAND_SIZE);
    return tick;
}

int Lan_LockstepTicksDue(float dt) { return s_lockstepLive ? LanLockstep_AddFrameTime(&s_lockstep, dt) : 0; }

bool Lan_LockstepBeginTick(void) {
    if (!s_lockstepLive) return false;
    const int64_t closed = LanLockstep_CloseLocal(&s_lockstep);
    if (closed >= 0) {
        uint8_t payload[LAN_TICK_REPORT_SIZE];
        LanTickReport_Encode(s_localSlotIdx, (uint32_t)closed, payload);
        lockstepSend(PKT_TICK_REPORT, payload, LAN_TICK_REPORT_SIZE);
    }
    const uint8_t droppedBefore = s_lockstep.droppedMask;
    const bool run = LanLockstep_CanRun(&s_lockstep, GetTickCount());
    const uint8_t dropped = (uint8_t)(s_lockstep.droppedMask & ~droppedBefore);
    for (int s = 0; s < LAN_MAX_SEATS; s++) {
        if ((dropped & (1u << s)) == 0) continue;
        char line[LAN_CHAT_TEXT_SIZE];
        snprintf(line, sizeof line, "[系统] 玩家 %.31s 已超时，移出对局 (单位保留)", s_lockstepNames[s]);
        systemChat(line);
    }
    return run;
}

bool Lan_LockstepPopCommand(LanCommand *out, int *seat) {
    return s_lockstepLive && LanLockstep_PopCommand(&s_lockstep, out, seat);
}

bool Lan_LockstepIsHashTick(void) { return s_lockstepLive && LanLockstep_IsHashTick(s_lockstep.nextTick); }

void Lan_LockstepEndTick(uint64_t hash) {
    if (!s_lockstepLive) return;
    const uint32_t tick = s_lockstep.nextTick;
    if (LanLockstep_IsHashTick(tick)) {
        uint8_t payload[LAN_WORLD_HASH_SIZE];
        LanWorldHash_Encode(s_localSlotIdx, tick, hash, payload);
        lockstepSend(PKT_WORLD_HASH, payload, LAN_WORLD_HASH_SIZE);
        LanLockstep_OnHash(&s_lockstep, s_localSlotIdx, tick, hash);
    }
    LanLockstep_FinishTick(&s_lockstep);
}

const char *Lan_LockstepWaitingName(void) {
    if (!s_lockstepLive) return nullptr;
    const int seat = LanLockstep_WaitingSeat(&s_lockstep, GetTickCount());
    return seat < 0 ? nullptr : s_lockstepNames[seat];
}

const char *Lan_GetLastError(void) { return s_lastError; }

const char *Lan_GetTransportLabel(void) { return "POSIX 非阻塞套接字原生架构 · UDP极速广播探测 · TCP房间同步"; }

void Lan_SetLastError(const char *text) { setError(text); }

// ---------------------------------------------------------------- test hooks

void LanTest_SetStartSeed(bool fixed, uint32_t seed) {
    s_fixedStartSeed.set = fixed;
    s_fixedStartSeed.seed = seed;
}

void LanTest_HostOpenFake(const char *roomName, const char *hostName) {
    Lan_Init();
    Lan_StopHost();
    Lan_Disconnect();
    s_hostPort = LAN_DEFAULT_PORT;
    hostOpenRoomState(roomName, hostName);
}

int LanTest_HostAttachFake(void) {
    if (!s_isHosting) return -1;
    const int seat = hostAdmit(-1, LOOPBACK_ADDR);
    if (seat > 0) s_hostClients[seat].sock = FAKE_SOCKET;
    return seat;
}

void LanTest_HostFeed(int seat, const uint8_t *bytes, int count, bool closed) {
    if (!s_isHosting || seat < 1 || seat > 3) return;
    LanConnection &c = s_hostClients[seat];
    int offset = 0;
    while (c.inUse && offset < count) {
        int room = LAN_RX_BUFFER_SIZE - c.rxCount;
        int n = count - offset < room ? count - offset : room;
        memcpy(c.rx + c.rxCount, bytes + offset, (size_t)n);
        c.rxCount += n;
        offset += n;
        HostDispatchCtx ctx = {seat};
        LanFrame_Drain(c.rx, &c.rxCount, hostDispatchPacket, &ctx, nullptr);
    }
    if (closed && c.inUse) hostEndClient(seat);
}

bool LanTest_HostConnectionInUse(int seat) { return seat >= 1 && seat <= 3 && s_hostClients[seat].inUse; }
bool LanTest_HostConnectionJoined(int seat) {
    return seat >= 1 && seat <= 3 && s_hostClients[seat].inUse && s_hostClients[seat].joined;
}

void LanTest_ClientOpenFake(const char *playerName) {
    Lan_Init();
    Lan_StopHost();
    Lan_Disconnect();
    LanText_Copy(s_clientPlayerName, LAN_NAME_SIZE,
                 playerName != nullptr && playerName[0] != '\0' ? playerName : DEFAULT_PLAYER_NAME);
    s_clientSock = FAKE_SOCKET;
    s_isClient = true;
    s_clientConnecting = false;
    s_clientConnected = true;
    s_clientJoined = false;
    s_localSlotIdx = 0;
    resetRoomToLobbyDefaults();
    uint8_t join[LAN_JOIN_SIZE];
    LanJoin_Encode(s_clientPlayerName, join);
    clientSend(PKT_JOIN, join, LAN_JOIN_SIZE);
}

void LanTest_ClientFeed(const uint8_t *bytes, int count, bool closed) {
    int offset = 0;
    while (s_isClient && offset < count) {
        int room = LAN_RX_BUFFER_SIZE - s_clientRxCount;
        int n = count - offset < room ? count - offset : room;
        memcpy(s_clientRxBuf + s_clientRxCount, bytes + offset, (size_t)n);
        s_clientRxCount += n;
        offset += n;
        LanFrame_Drain(s_clientRxBuf, &s_clientRxCount, clientDispatchPacket, nullptr, nullptr);
    }
    if (closed && s_isClient) clientDisconnectWithError(ERROR_LOST_HOST);
}

static int takeFrom(LanTxQueue *q, uint8_t *out, int cap) {
    int n = q->count < cap ? q->count : cap;
    if (out != nullptr && n > 0) memcpy(out, q->bytes, (size_t)n);
    memmove(q->bytes, q->bytes + n, (size_t)(q->count - n));
    q->count -= n;
    return n;
}

int LanTest_TakeSent(int seat, uint8_t *out, int cap) {
    if (seat == -1) return s_isClient ? takeFrom(&s_clientTx, out, cap) : 0;
    if (seat < 1 || seat > 3 || !s_hostClients[seat].inUse) return 0;
    return takeFrom(&s_hostClients[seat].tx, out, cap);
}

int LanTest_TakeRefusal(uint8_t *out, int cap) {
    int n = s_lastRefusalSize < cap ? s_lastRefusalSize : cap;
    if (out != nullptr && n > 0) memcpy(out, s_lastRefusal, (size_t)n);
    s_lastRefusalSize = 0;
    return n;
}

void LanTest_ProcessPending(void) { processPendingDrops(); }

// Ends every connection whose send queue overflowed or broke. The overflow
// is found while sending, often in the middle of another connection's
// dispatch, where ending a client would send more; so it waits for here.
static void processPendingDrops(void) {
    for (int j = 1; j < LAN_MAX_SEATS; j++)
        if (s_hostClients[j].inUse && s_hostClients[j].tx.overflow) hostEndClient(j);
    // An end can overflow another queue; one more pass settles it, and any
    // further overflow waits for the next update.
    for (int j = 1; j < LAN_MAX_SEATS; j++)
        if (s_hostClients[j].inUse && s_hostClients[j].tx.overflow) hostEndClient(j);
    if (s_isClient && s_clientTx.overflow) clientDisconnectWithError(ERROR_LOST_HOST);
}

static bool textTerminated(const char *s, int size) { return memchr(s, 0, (size_t)size) != nullptr; }

const char *LanTest_CheckInvariants(void) {
    const LanRoomState &r = s_roomState;
    if (!textTerminated(r.roomName, LAN_ROOM_NAME_SIZE) || !textTerminated(r.hostName, LAN_NAME_SIZE))
        return "room text unterminated";
    if (r.mapSize > 2) return "map size out of range";
    for (int i = 0; i < LAN_MAX_SEATS; i++) {
        const LanSlot &s = r.slots[i];
        if (s.kind < LAN_SLOT_OPEN || s.kind > LAN_SLOT_AI) return "seat kind out of range";
        if (!validFaction(s.faction)) return "seat faction out of range";
        if (s.ready > 1) return "seat ready flag out of range";
        if (!textTerminated(s.name, LAN_NAME_SIZE)) return "seat name unterminated";
    }
    for (int j = 1; j < LAN_MAX_SEATS; j++) {
        const LanConnection &c = s_hostClients[j];
        if (c.rxCount < 0 || c.rxCount > LAN_RX_BUFFER_SIZE) return "host receive count out of range";
        if (c.tx.count < 0 || c.tx.count > LAN_TX_QUEUE_SIZE) return "host send queue out of range";
        if (c.inUse && c.slot != j) return "connection seat mismatch";
        if (!textTerminated(c.playerName, LAN_NAME_SIZE)) return "player name unterminated";
        if (c.joined && s_roomState.slots[j].kind != LAN_SLOT_HUMAN) return "joined seat not human";
    }
    if (s_clientRxCount < 0 || s_clientRxCount > LAN_RX_BUFFER_SIZE) return "client receive count out of range";
    if (s_clientTx.count < 0 || s_clientTx.count > LAN_TX_QUEUE_SIZE) return "client send queue out of range";
    if (s_localSlotIdx < 0 || s_localSlotIdx > 3) return "local seat out of range";
    if (s_isClient && s_clientJoined && s_localSlotIdx == 0) return "client on the host seat";
    if (s_chatCount < 0 || s_chatCount > LAN_CHAT_LINES) return "chat count out of range";
    for (int i = 0; i < s_chatCount; i++)
        if (!textTerminated(s_chatHistory[i].sender, LAN_NAME_SIZE) ||
            !textTerminated(s_chatHistory[i].text, LAN_CHAT_TEXT_SIZE))
            return "chat line unterminated";
    if (s_cmdQueueCount < 0 || s_cmdQueueCount > LAN_COMMAND_QUEUE) return "command queue count out of range";
    for (int i = 0; i < s_cmdQueueCount; i++)
        if (s_cmdQueue[(s_cmdQueueHead + i) % LAN_COMMAND_QUEUE].unitCount > LAN_MAX_COMMAND_UNITS)
            return "queued command with too many ids";
    if (s_discoveredRoomCount < 0 || s_discoveredRoomCount > LAN_MAX_ROOMS) return "room list out of range";
    return nullptr;
}
