// Hosting a room: admitting and refusing connections, the host's dispatcher,
// relaying commands and chat, seats, computer seats and the start.
#include <cstdio>
#include <cstring>

#include "lan/lan_session.h"
#include "lan/lan_session_state.h"

using namespace lan_detail;

namespace lan_detail {

// Does nothing for a seat with no connection. The packet joins the seat's send queue before the
// flush, so when the socket takes only part of the queue the rest waits there in order.
void hostSend(int seat, int type, const uint8_t *payload, int length) {
    LanConnection &c = g_lan.hostClients[seat];
    if (!c.inUse) return;
    txPush(&c.tx, type, payload, length);
    if (!txFlush(c.sock, &c.tx)) c.tx.overflow = true;  // ended at the next update
}

// The room is encoded once and sent to every connected seat from 1 on, including connections that
// have not sent JOIN yet. Seat 0 is the host's own seat (hostOpenRoomState marks it isHostSeat),
// so it is never sent to.
void hostBroadcastLobbyUpdate(void) {
    uint8_t payload[LAN_ROOM_STATE_SIZE];
    LanRoom_Encode(&g_lan.roomState, payload);
    for (int j = 1; j < LAN_MAX_SEATS; j++)
        if (g_lan.hostClients[j].inUse) hostSend(j, PKT_ROOM_STATE, payload, LAN_ROOM_STATE_SIZE);
}

// Chat goes to joined clients only, never back to the one it came from.
void hostBroadcastChat(const char *sender, const char *text, int exceptSeat) {
    // Encoded once and shared by every recipient.
    uint8_t payload[LAN_CHAT_SIZE];
    LanChat_Encode(sender, text, payload);
    for (int j = 1; j < LAN_MAX_SEATS; j++)
        if (j != exceptSeat && g_lan.hostClients[j].inUse && g_lan.hostClients[j].joined)
            hostSend(j, PKT_CHAT, payload, LAN_CHAT_SIZE);
}

// Shown in the host's own chat and sent to every joined client; -1 matches no seat, so nobody is
// skipped.
void hostSystemChat(const char *text) {
    systemChat(text);
    hostBroadcastChat(SYSTEM_SENDER, text, -1);
}

// Only resets fields and does not close the socket. Callers holding an open socket close it first,
// as hostEndClient and hostEndRoom do.
void clearConnection(LanConnection *c) {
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
void hostEndClient(int seat) {
    LanConnection &c = g_lan.hostClients[seat];
    if (!c.inUse) return;
    // A player who has plainly left is not waited for: its seat leaves the
    // match at once, from its last report on.
    hostDropSeat(seat, "已断开连接");
    // The line is built before clearConnection empties playerName.
    char line[LAN_CHAT_TEXT_SIZE];
    snprintf(line, sizeof line, "[系统] 玩家 %s 已断开连接", c.playerName);
    Net_Close(c.sock);
    clearConnection(&c);
    // Only a human seat is reopened. A connection that never sent JOIN sits on a seat still marked
    // open, so there is nothing to reset for it.
    LanSlot &s = g_lan.roomState.slots[seat];
    if (s.kind == LAN_SLOT_HUMAN) {
        s.kind = LAN_SLOT_OPEN;
        s.name[0] = '\0';
        s.ready = 0;
        s.ping = 0.0f;
    }
    // The lobby update goes out after the connection is cleared, so it reaches only the clients
    // that remain.
    hostBroadcastLobbyUpdate();
    hostSystemChat(line);
}

// The untimed path: the decoded command is encoded again and sent to joined clients, except the
// one that sent it.
void hostRelayCommand(const LanCommand *cmd, int exceptSeat) {
    uint8_t payload[LAN_COMMAND_SIZE];
    LanCommand_Encode(cmd, payload);
    for (int j = 1; j < LAN_MAX_SEATS; j++)
        if (j != exceptSeat && g_lan.hostClients[j].inUse && g_lan.hostClients[j].joined)
            hostSend(j, PKT_COMMAND, payload, LAN_COMMAND_SIZE);
}

// Relays a lockstep packet of one client to the other clients unchanged.
void hostRelayRaw(int type, const uint8_t *payload, int length, int exceptSeat) {
    for (int j = 1; j < LAN_MAX_SEATS; j++)
        if (j != exceptSeat && g_lan.hostClients[j].inUse && g_lan.hostClients[j].joined) hostSend(j, type, payload, length);
}

// One complete packet from the client in `seat`. Returns false when the
// packet ended the connection.
bool hostDispatchPacket(void *ctxPtr, int type, const uint8_t *payload, int length) {
    // readAndDispatch passes the context through as void*; it carries only the seat the bytes were
    // read from.
    const int seat = ((HostDispatchCtx *)ctxPtr)->seat;
    LanConnection &c = g_lan.hostClients[seat];
    // An earlier packet in the same read may already have ended this connection.
    if (!c.inUse) return false;
    // Every packet type refreshes lastPacketTick, including PING and malformed ones.
    c.lastPacketTick = GetTickCount();
    // Anything from a seat of the match shows it is alive.
    if (g_lan.lockstepLive && c.joined) LanLockstep_Heard(&g_lan.lockstep, seat, c.lastPacketTick);
    LanSlot &slot = g_lan.roomState.slots[seat];
    switch (type) {
        // A second JOIN, or one that fails to decode, is ignored. The joiner takes the seat
        // hostAdmit gave it, with the first free faction, and starts not ready.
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
            // ACCEPT carries the seat number and the whole room. It is queued before the lobby
            // broadcast, so the joiner gets it first.
            uint8_t accept[LAN_ACCEPT_SIZE];
            LanAccept_Encode(seat, &g_lan.roomState, accept);
            hostSend(seat, PKT_ACCEPT, accept, LAN_ACCEPT_SIZE);
            hostBroadcastLobbyUpdate();
            char line[LAN_CHAT_TEXT_SIZE];
            // Seats are shown counted from 1; seat 1 reads as "槽位 2".
            snprintf(line, sizeof line, "[系统] 玩家 %s 已加入房间 (槽位 %d)", c.playerName, seat + 1);
            hostSystemChat(line);
            break;
        }
        case PKT_SLOT_UPDATE: {
            int target = 0, field = 0, value = 0;
            // Seat changes are accepted only from joined clients, and only before the start.
            if (!c.joined || g_lan.roomState.started) break;
            // A client may change only its own seat.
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
            // LanCommand_Decode is given no length, so the size is checked here first.
            if (!c.joined || length < LAN_COMMAND_SIZE) break;
            LanCommand cmd;
            LanCommand_Decode(payload, &cmd);
            // The command must name the sender's own seat and the faction that seat holds, so one
            // client cannot issue orders for another seat.
            if (cmd.senderSlot != seat || cmd.senderFaction != slot.faction) break;
            if (cmd.unitCount > LAN_MAX_COMMAND_UNITS) break;
            uint32_t tick = 0;
            // In a live match a timed command carries its tick. It is relayed byte for byte at
            // LAN_TIMED_COMMAND_SIZE rather than re-encoded.
            if (g_lan.lockstepLive && LanTimedCommand_Decode(payload, length, &cmd, &tick)) {
                // Only what the host schedules goes on: a command refused
                // here (a dropped seat's, one for a tick already run) must
                // not be applied anywhere else either.
                if (LanLockstep_Queue(&g_lan.lockstep, seat, tick, &cmd))
                    hostRelayRaw(PKT_COMMAND, payload, LAN_TIMED_COMMAND_SIZE, seat);
                break;
            }
            // With no live lockstep, or a payload without a tick, the command is applied on the
            // host at once and then relayed.
            queueCommand(&cmd);
            hostRelayCommand(&cmd, seat);
            break;
        }
        case PKT_TICK_REPORT:
        case PKT_WORLD_HASH:
            // Relayed only when lockstepReceive accepts it; the relay length follows the packet
            // type.
            if (c.joined && lockstepReceive(type, payload, length, seat))
                hostRelayRaw(type, payload, type == PKT_TICK_REPORT ? LAN_TICK_REPORT_SIZE : LAN_WORLD_HASH_SIZE, seat);
            break;
        // The sender name inside the packet is decoded but not used. The connection's own name is
        // shown, so a client cannot speak under another name.
        case PKT_CHAT: {
            char sender[LAN_NAME_SIZE], text[LAN_CHAT_TEXT_SIZE];
            if (!c.joined || !LanChat_Decode(payload, length, sender, text)) break;
            addChat(c.playerName, text);
            hostBroadcastChat(c.playerName, text, seat);
            break;
        }
        case PKT_PING:
            // The client's ping is echoed back unchanged, so the client measures its own round
            // trip.
            hostSend(seat, PKT_PONG, payload, length);
            break;
        case PKT_PONG: {
            uint32_t sent = 0;
            if (!LanPong_Decode(payload, length, &sent)) break;
            // `sent` is the host's own clock, written by LanPing_Encode. The unsigned subtraction
            // survives the clock wrapping: sent 4294967290 and now 10 give 16 ms.
            c.ping = (float)(uint32_t)(GetTickCount() - sent);
            // An unjoined connection keeps its ping only in the connection, not in a seat.
            if (c.joined) {
                slot.ping = c.ping;
                hostNoteRoundTrip(seat, c.ping);
            }
            break;
        }
        case PKT_DISCONNECT:
            hostEndClient(seat);
            // Returning false stops readAndDispatch from reading more for this seat.
            return false;
        default:
            break;
    }
    return true;
}

// Gives an arriving connection the first open seat not held by another
// connection, or refuses it. Returns the seat, or -1 when refused.
int hostAdmit(int sock, uint32_t addr) {
    // A started room refuses everyone. Otherwise the seat must be marked open in the room and also
    // not held by a connection, so AI seats and seats of unjoined connections are skipped.
    const char *reason = nullptr;
    int seat = -1;
    if (g_lan.roomState.started) {
        reason = REJECT_STARTED;
    } else {
        for (int j = 1; j < LAN_MAX_SEATS && seat < 0; j++)
            if (g_lan.roomState.slots[j].kind == LAN_SLOT_OPEN && !g_lan.hostClients[j].inUse) seat = j;
        if (seat < 0) reason = REJECT_FULL;
    }
    if (reason != nullptr) {
        uint8_t payload[LAN_REJECT_SIZE];
        LanReject_Encode(reason, payload);
        // The encoded refusal is kept in g_lan.lastRefusal, even when there is no socket to send
        // it on.
        g_lan.lastRefusalSize = LanPacket_Write(g_lan.lastRefusal, (int)sizeof g_lan.lastRefusal, PKT_REJECT, payload,
                                            LAN_REJECT_SIZE);
        if (sock >= 0) {
            // The REJECT goes out, then the end of our stream; the socket is
            // closed by a later update once the peer has read it, so that
            // closing with its JOIN unread cannot reset the REJECT away.
            Net_TcpSend(sock, g_lan.lastRefusal, g_lan.lastRefusalSize);
            Net_TcpShutdownSend(sock);
            // Picks where to park the refused socket: an empty entry if there is one (the last
            // such entry), otherwise the entry refused longest ago. Entry 0 starts as the
            // candidate and is replaced by any later empty entry, or by an older one while it is
            // still occupied.
            int k = 0;
            for (int i = 1; i < MAX_REFUSED; i++)
                if (g_lan.refused[i].sock == NET_INVALID_SOCKET ||
                    (g_lan.refused[k].sock != NET_INVALID_SOCKET && g_lan.refused[i].since < g_lan.refused[k].since))
                    k = i;
            // When every entry is busy, the oldest refused socket is closed to make room.
            if (g_lan.refused[k].sock != NET_INVALID_SOCKET) Net_Close(g_lan.refused[k].sock);
            g_lan.refused[k].sock = sock;
            g_lan.refused[k].since = GetTickCount();
        }
        return -1;
    }
    LanConnection &c = g_lan.hostClients[seat];
    // The connection is cleared before use, so nothing from the seat's previous occupant carries
    // over.
    clearConnection(&c);
    c.sock = sock;
    c.inUse = c.connected = 1;
    // The connection stays unjoined until its JOIN arrives. Chat, commands and lobby changes are
    // ignored until then.
    c.joined = 0;
    c.slot = (uint8_t)seat;
    // The new player's round trip is measured afresh instead of being taken from the previous
    // occupant of the seat.
    g_lan.rttKnown[seat] = false;
    Net_FormatIPv4(addr, c.ip, (int)sizeof c.ip);
    c.lastPacketTick = GetTickCount();
    return seat;
}

void hostEndRoom(void) {
    // Each client is sent a final DISCONNECT and one flush before its socket closes.
    for (int j = 1; j < LAN_MAX_SEATS; j++) {
        LanConnection &c = g_lan.hostClients[j];
        if (!c.inUse) continue;
        txPush(&c.tx, PKT_DISCONNECT, nullptr, 0);
        txFlush(c.sock, &c.tx);
        Net_Close(c.sock);
        clearConnection(&c);
    }
    for (LanRefused &r : g_lan.refused) {
        Net_Close(r.sock);
        r.sock = NET_INVALID_SOCKET;
    }
    Net_Close(g_lan.hostListenSock);
    Net_Close(g_lan.hostBeaconSock);
    g_lan.hostListenSock = NET_INVALID_SOCKET;
    g_lan.hostBeaconSock = NET_INVALID_SOCKET;
    g_lan.isHosting = false;
    g_lan.gameStarted = false;
    g_lan.lockstepLive = false;
    systemChat("[系统] 主机已关闭");
}

void hostOpenRoomState(const char *roomName, const char *hostName) {
    // The whole room is zeroed first, so nothing from a previous room survives.
    memset(&g_lan.roomState, 0, sizeof g_lan.roomState);
    // A null or empty name falls back to the default.
    LanText_Copy(g_lan.roomState.roomName, LAN_ROOM_NAME_SIZE,
                 roomName != nullptr && roomName[0] != '\0' ? roomName : DEFAULT_ROOM_NAME);
    LanText_Copy(g_lan.roomState.hostName, LAN_NAME_SIZE,
                 hostName != nullptr && hostName[0] != '\0' ? hostName : DEFAULT_HOST_NAME);
    // Map size starts at 1, within the 0..2 range that Lan_HostSetMapSize accepts.
    g_lan.roomState.mapSize = 1;
    g_lan.roomState.maxPlayers = LAN_MAX_SEATS;
    // The host's seat 0 is human and always ready; Lan_CanStartGame never checks it.
    LanSlot &h = g_lan.roomState.slots[0];
    h.kind = LAN_SLOT_HUMAN;
    LanText_Copy(h.name, LAN_NAME_SIZE, g_lan.roomState.hostName);
    h.faction = 1;
    h.ready = 1;
    h.isHostSeat = 1;
    for (int i = 1; i < LAN_MAX_SEATS; i++) openSeat(&g_lan.roomState.slots[i], 2);
    // Every connection entry is cleared, seat 0's included, though only seats 1 and up are ever
    // used.
    for (LanConnection &c : g_lan.hostClients) clearConnection(&c);
    g_lan.isHosting = true;
    g_lan.gameStarted = false;
    g_lan.matchEnd = LAN_MATCH_ON;
    g_lan.lockstepLive = false;
    g_lan.localSlotIdx = 0;
    g_lan.hostBeaconTimer = 0.0f;
    g_lan.hostPingTimer = 0.0f;
    clearCommandQueue();
    char line[LAN_CHAT_TEXT_SIZE];
    snprintf(line, sizeof line, "[系统] 主机建立成功: %s (端口 %d)", g_lan.roomState.roomName, g_lan.hostPort);
    systemChat(line);
}

// Runs in this order: beacon, ping, one accept, reading from every client, pending drops, the
// match, flushing every send queue, then refused sockets. Flushing after the match sends anything
// queued during this call in the same update.
void hostUpdate(float dt) {
    g_lan.hostBeaconTimer += dt;
    if (g_lan.hostBeaconTimer >= BEACON_PERIOD) {
        // The timer is reset rather than reduced by the period, so time beyond the period is
        // dropped.
        g_lan.hostBeaconTimer = 0.0f;
        hostSendBeaconBroadcast();
    }
    g_lan.hostPingTimer += dt;
    // A live match pings on its own period (MATCH_PING_PERIOD) instead of the lobby's.
    if (g_lan.hostPingTimer >= (g_lan.lockstepLive ? MATCH_PING_PERIOD : PING_PERIOD)) {
        g_lan.hostPingTimer = 0.0f;
        uint8_t ping[LAN_PING_SIZE];
        LanPing_Encode(GetTickCount(), ping);
        for (int j = 1; j < LAN_MAX_SEATS; j++)
            if (g_lan.hostClients[j].inUse) hostSend(j, PKT_PING, ping, LAN_PING_SIZE);
    }

    uint32_t addr = 0;
    // At most one new connection is taken per update; others wait in the listen backlog.
    const int sock = Net_TcpAccept(g_lan.hostListenSock, &addr);
    if (sock != NET_INVALID_SOCKET) hostAdmit(sock, addr);

    for (int j = 1; j < LAN_MAX_SEATS; j++) {
        LanConnection &c = g_lan.hostClients[j];
        if (!c.inUse || c.sock < 0) continue;
        HostDispatchCtx ctx = {j};
        bool failed = false;
        readAndDispatch(c.sock, c.rx, &c.rxCount, hostDispatchPacket, &ctx, &failed);
        // The dispatcher may already have ended this client (DISCONNECT); inUse guards against
        // ending it twice.
        if (failed && c.inUse) hostEndClient(j);
    }
    processPendingDrops();
    if (g_lan.lockstepLive) hostMatchUpdate(dt);
    for (int j = 1; j < LAN_MAX_SEATS; j++) {
        LanConnection &c = g_lan.hostClients[j];
        // A failed flush ends the client here, including a queue that hostSend marked as
        // overflowed.
        if (c.inUse && !txFlush(c.sock, &c.tx)) hostEndClient(j);
    }

    // Refused connections: read and discard until the peer closes.
    const uint32_t now = GetTickCount();
    for (LanRefused &r : g_lan.refused) {
        if (r.sock == NET_INVALID_SOCKET) continue;
        uint8_t sink[512];
        int n = 0;
        // Drains everything the refused peer has sent, so its unread JOIN cannot cause a reset.
        while ((n = Net_TcpRecv(r.sock, sink, (int)sizeof sink)) > 0) {
        }
        // Closed on a read error, or once REFUSED_LINGER_MS has passed; the unsigned subtraction
        // survives the clock wrapping.
        if (n < 0 || now - r.since >= REFUSED_LINGER_MS) {
            Net_Close(r.sock);
            r.sock = NET_INVALID_SOCKET;
        }
    }
}

}  // namespace lan_detail

bool Lan_StartHost(const char *roomName, const char *hostName, int port) {
    if (!Lan_Init()) return false;
    // Any room already hosted, and any client session, ends before the new room opens.
    Lan_StopHost();
    Lan_Disconnect();
    // A port outside 1..65535 falls back to LAN_DEFAULT_PORT.
    g_lan.hostPort = port > 0 && port <= 65535 ? port : LAN_DEFAULT_PORT;
    const int sock = Net_TcpListen((uint16_t)g_lan.hostPort, LISTEN_BACKLOG);
    // On failure the previous room is already closed and isHosting stays false.
    if (sock == NET_INVALID_SOCKET) {
        char text[LAN_ERROR_SIZE];
        snprintf(text, sizeof text, "端口 %d 已被占用，绑定失败", g_lan.hostPort);
        setError(text);
        return false;
    }
    g_lan.hostListenSock = sock;
    // Port 0 with broadcast enabled. If this open fails, hostSendBeaconBroadcast returns at once
    // and the room is simply not announced.
    g_lan.hostBeaconSock = Net_UdpOpen(0, true);
    hostOpenRoomState(roomName, hostName);
    // The first beacon goes out at once instead of waiting a whole BEACON_PERIOD.
    hostSendBeaconBroadcast();
    return true;
}

void Lan_StopHost(void) {
    if (g_lan.isHosting) hostEndRoom();
}

bool Lan_IsHosting(void) { return g_lan.isHosting; }

bool Lan_IsHost(void) { return g_lan.isHosting; }

void Lan_HostSetRoomName(const char *name) {
    // A null or empty name leaves the room name unchanged.
    if (!g_lan.isHosting || name == nullptr || name[0] == '\0') return;
    LanText_Copy(g_lan.roomState.roomName, LAN_ROOM_NAME_SIZE, name);
    hostBroadcastLobbyUpdate();
}

void Lan_HostSetMapSize(int mapSize) {
    // The same 0..2 range that discovery clamps incoming beacons to.
    if (!g_lan.isHosting || mapSize < 0 || mapSize > 2) return;
    g_lan.roomState.mapSize = (uint8_t)mapSize;
    hostBroadcastLobbyUpdate();
}

void Lan_SetSlotAI(int slot, int faction, int difficulty) {
    // Only seats 1..3 without a connection can be made AI seats, so a connected player is never
    // replaced.
    if (!g_lan.isHosting || slot < 1 || slot > 3 || g_lan.hostClients[slot].inUse) return;
    if (!validFaction(faction)) return;
    LanSlot &s = g_lan.roomState.slots[slot];
    // The seat is zeroed first, so nothing from its earlier state survives.
    memset(&s, 0, sizeof s);
    s.kind = LAN_SLOT_AI;
    LanText_Copy(s.name, LAN_NAME_SIZE, AI_SEAT_NAME);
    s.faction = (uint8_t)faction;
    // A difficulty outside 0..2 becomes 0.
    s.aiDifficulty = (uint8_t)(difficulty >= 0 && difficulty <= 2 ? difficulty : 0);
    // AI seats are always ready, so they never hold up Lan_CanStartGame.
    s.ready = 1;
    hostBroadcastLobbyUpdate();
}

// Uses the first seat that is both marked open and free of a connection; when there is none,
// nothing changes.
void Lan_AddAISlot(int faction, int difficulty) {
    if (!g_lan.isHosting) return;
    for (int j = 1; j < LAN_MAX_SEATS; j++) {
        if (g_lan.roomState.slots[j].kind == LAN_SLOT_OPEN && !g_lan.hostClients[j].inUse) {
            Lan_SetSlotAI(j, faction, difficulty);
            return;
        }
    }
}

void Lan_RemoveAISlot(int slot) {
    if (!g_lan.isHosting || slot < 1 || slot > 3 || g_lan.roomState.slots[slot].kind != LAN_SLOT_AI) return;
    LanSlot &s = g_lan.roomState.slots[slot];
    const uint8_t faction = s.faction;
    // The seat reopens with the faction the AI had.
    openSeat(&s, faction);
    hostBroadcastLobbyUpdate();
}

void Lan_SetAISlotDifficulty(int slot, int difficulty) {
    if (!g_lan.isHosting || slot < 1 || slot > 3 || g_lan.roomState.slots[slot].kind != LAN_SLOT_AI) return;
    // A difficulty outside 0..2 becomes 0.
    g_lan.roomState.slots[slot].aiDifficulty = (uint8_t)(difficulty >= 0 && difficulty <= 2 ? difficulty : 0);
    hostBroadcastLobbyUpdate();
}

// At least one seat other than the host's must be taken by a human or an AI, and every human there
// must be ready. Seats [host, AI, open, unready human] give false; with that human ready, true.
bool Lan_CanStartGame(void) {
    if (!g_lan.isHosting || g_lan.roomState.started) return false;
    bool taken = false;
    for (int j = 1; j < LAN_MAX_SEATS; j++) {
        const LanSlot &s = g_lan.roomState.slots[j];
        if (s.kind == LAN_SLOT_HUMAN || s.kind == LAN_SLOT_AI) taken = true;
        if (s.kind == LAN_SLOT_HUMAN && !s.ready) return false;
    }
    return taken;
}

void Lan_StartGame(void) {
    if (!g_lan.isHosting || g_lan.roomState.started) return;
    // From here hostAdmit refuses new connections and PKT_SLOT_UPDATE is ignored.
    g_lan.roomState.started = 1;
    // The start tick seeds every machine's simulation: from the clock, unless
    // a test or a study asked for a fixed one.
    g_lan.roomState.startTick = g_lan.fixedStartSeed.set ? g_lan.fixedStartSeed.seed : GetTickCount();
    clearCommandQueue();
    for (int j = 1; j < LAN_MAX_SEATS; j++) {
        if (!g_lan.hostClients[j].inUse || !g_lan.hostClients[j].joined) continue;
        uint8_t payload[LAN_START_SIZE];
        // Each joined client gets its own seat number in START. A connection that has not joined
        // gets nothing.
        LanStart_Encode(j, &g_lan.roomState, g_lan.roomState.startTick, payload);
        hostSend(j, PKT_START, payload, LAN_START_SIZE);
    }
    g_lan.gameStarted = true;
    lockstepBegin();
    systemChat("[系统] 战斗开始！房间已固定锁定，禁止后续玩家加入。");
    // A beacon goes out at once so browsers see the room as started.
    hostSendBeaconBroadcast();
}
