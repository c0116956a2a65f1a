// Hooks for tests, the fuzzer and tools: fake connections driven by bytes
// handed in, and the module's record checks.
#include "lan/lan_session_test.h"

#include <cstring>

#include "lan/lan_session_state.h"

using namespace lan_detail;

// Only records the choice in the shared record, so it has to be set before the hosted match whose
// seed it should fix begins; passing false keeps the old seed value but clears the flag.
void LanTest_SetStartSeed(bool fixed, uint32_t seed) {
    g_lan.fixedStartSeed.set = fixed;
    g_lan.fixedStartSeed.seed = seed;
}

// Any real host or client is shut first, so the fake room starts from a cleared record; the port
// is set by hand because no listen socket is opened to supply it.
void LanTest_HostOpenFake(const char *roomName, const char *hostName) {
    Lan_Init();
    Lan_StopHost();
    Lan_Disconnect();
    g_lan.hostPort = LAN_DEFAULT_PORT;
    hostOpenRoomState(roomName, hostName);
}

// The connection goes through the real admission path with socket -1 from the loopback address;
// only a seat above 0 is marked FAKE_SOCKET, so flushing skips it and its queued bytes stay for
// LanTest_TakeSent.
int LanTest_HostAttachFake(void) {
    if (!g_lan.isHosting) return -1;
    const int seat = hostAdmit(-1, LOOPBACK_ADDR);
    if (seat > 0) g_lan.hostClients[seat].sock = FAKE_SOCKET;
    return seat;
}

// Bytes are copied in chunks no larger than the free room of the receive buffer, and each chunk is
// drained at once. So a feed longer than the buffer still arrives in full: with a 4096-byte buffer
// already holding 100 bytes, a 5000-byte feed goes in as 3996 bytes and then the remaining 1004.
void LanTest_HostFeed(int seat, const uint8_t *bytes, int count, bool closed) {
    // Seat 0 is the host itself and has no connection, so only 1..3 take bytes.
    if (!g_lan.isHosting || seat < 1 || seat > 3) return;
    LanConnection &c = g_lan.hostClients[seat];
    int offset = 0;
    // The loop also stops when a dispatched packet ended the connection, so later bytes are
    // dropped rather than written into a cleared slot.
    while (c.inUse && offset < count) {
        int room = LAN_RX_BUFFER_SIZE - c.rxCount;
        int n = count - offset < room ? count - offset : room;
        memcpy(c.rx + c.rxCount, bytes + offset, (size_t)n);
        c.rxCount += n;
        offset += n;
        HostDispatchCtx ctx = {seat};
        LanFrame_Drain(c.rx, &c.rxCount, hostDispatchPacket, &ctx, nullptr);
    }
    // The close is applied after every complete packet was dispatched, matching a read that fails
    // once the data is consumed.
    if (closed && c.inUse) hostEndClient(seat);
}

bool LanTest_HostConnectionInUse(int seat) { return seat >= 1 && seat <= 3 && g_lan.hostClients[seat].inUse; }

bool LanTest_HostConnectionJoined(int seat) {
    return seat >= 1 && seat <= 3 && g_lan.hostClients[seat].inUse && g_lan.hostClients[seat].joined;
}

// A socketless client marked connected but not yet joined; its JOIN sits in clientTx until
// LanTest_TakeSent(-1) takes it out.
void LanTest_ClientOpenFake(const char *playerName) {
    Lan_Init();
    Lan_StopHost();
    Lan_Disconnect();
    LanText_Copy(g_lan.clientPlayerName, LAN_NAME_SIZE,
                 playerName != nullptr && playerName[0] != '\0' ? playerName : DEFAULT_PLAYER_NAME);
    g_lan.clientSock = FAKE_SOCKET;
    g_lan.isClient = true;
    g_lan.clientConnecting = false;
    g_lan.clientConnected = true;
    g_lan.clientJoined = false;
    // Seat 0 is a placeholder until the host's answer; the invariant check reports a joined client
    // still on seat 0.
    g_lan.localSlotIdx = 0;
    resetRoomToLobbyDefaults();
    uint8_t join[LAN_JOIN_SIZE];
    LanJoin_Encode(g_lan.clientPlayerName, join);
    clientSend(PKT_JOIN, join, LAN_JOIN_SIZE);
}

// Same chunked feeding as the host side; the loop ends early once a packet disconnects the client.
void LanTest_ClientFeed(const uint8_t *bytes, int count, bool closed) {
    int offset = 0;
    while (g_lan.isClient && offset < count) {
        int room = LAN_RX_BUFFER_SIZE - g_lan.clientRxCount;
        int n = count - offset < room ? count - offset : room;
        memcpy(g_lan.clientRxBuf + g_lan.clientRxCount, bytes + offset, (size_t)n);
        g_lan.clientRxCount += n;
        offset += n;
        LanFrame_Drain(g_lan.clientRxBuf, &g_lan.clientRxCount, clientDispatchPacket, nullptr, nullptr);
    }
    if (closed && g_lan.isClient) clientDisconnectWithError(ERROR_LOST_HOST);
}

// Copies up to cap bytes from the front and shifts the rest down, keeping the queue in order. A
// null out discards them. With 10 queued and cap 4, it returns 4 and leaves 6 at the front.
static int takeFrom(LanTxQueue *q, uint8_t *out, int cap) {
    int n = q->count < cap ? q->count : cap;
    if (out != nullptr && n > 0) memcpy(out, q->bytes, (size_t)n);
    memmove(q->bytes, q->bytes + n, (size_t)(q->count - n));
    q->count -= n;
    return n;
}

int LanTest_TakeSent(int seat, uint8_t *out, int cap) {
    if (seat == -1) return g_lan.isClient ? takeFrom(&g_lan.clientTx, out, cap) : 0;
    if (seat < 1 || seat > 3 || !g_lan.hostClients[seat].inUse) return 0;
    return takeFrom(&g_lan.hostClients[seat].tx, out, cap);
}

// The refusal is a single buffer rather than a queue: taking it empties it, and a smaller cap
// loses the tail.
int LanTest_TakeRefusal(uint8_t *out, int cap) {
    int n = g_lan.lastRefusalSize < cap ? g_lan.lastRefusalSize : cap;
    if (out != nullptr && n > 0) memcpy(out, g_lan.lastRefusal, (size_t)n);
    g_lan.lastRefusalSize = 0;
    return n;
}

void LanTest_ProcessPending(void) { processPendingDrops(); }

// Does nothing unless a match's lockstep is live on a host.
void LanTest_HostMatchUpdate(float dt) {
    if (g_lan.isHosting && g_lan.lockstepLive) hostMatchUpdate(dt);
}

// A field counts as terminated when a NUL byte lies anywhere within its size.
static bool textTerminated(const char *s, int size) { return memchr(s, 0, (size_t)size) != nullptr; }

// The checks run in order and the first failure's text is returned.
const char *LanTest_CheckInvariants(void) {
    const LanRoomState &r = g_lan.roomState;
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
    // Starts at 1 because seat 0 belongs to the host and has no connection record.
    for (int j = 1; j < LAN_MAX_SEATS; j++) {
        const LanConnection &c = g_lan.hostClients[j];
        if (c.rxCount < 0 || c.rxCount > LAN_RX_BUFFER_SIZE) return "host receive count out of range";
        if (c.tx.count < 0 || c.tx.count > LAN_TX_QUEUE_SIZE) return "host send queue out of range";
        if (c.inUse && c.slot != j) return "connection seat mismatch";
        if (!textTerminated(c.playerName, LAN_NAME_SIZE)) return "player name unterminated";
        if (c.joined && g_lan.roomState.slots[j].kind != LAN_SLOT_HUMAN) return "joined seat not human";
    }
    if (g_lan.clientRxCount < 0 || g_lan.clientRxCount > LAN_RX_BUFFER_SIZE) return "client receive count out of range";
    if (g_lan.clientTx.count < 0 || g_lan.clientTx.count > LAN_TX_QUEUE_SIZE) return "client send queue out of range";
    if (g_lan.localSlotIdx < 0 || g_lan.localSlotIdx > 3) return "local seat out of range";
    if (g_lan.isClient && g_lan.clientJoined && g_lan.localSlotIdx == 0) return "client on the host seat";
    if (g_lan.chatCount < 0 || g_lan.chatCount > LAN_CHAT_LINES) return "chat count out of range";
    for (int i = 0; i < g_lan.chatCount; i++)
        if (!textTerminated(g_lan.chatHistory[i].sender, LAN_NAME_SIZE) ||
            !textTerminated(g_lan.chatHistory[i].text, LAN_CHAT_TEXT_SIZE))
            return "chat line unterminated";
    if (g_lan.cmdQueueCount < 0 || g_lan.cmdQueueCount > LAN_COMMAND_QUEUE) return "command queue count out of range";
    // The command queue is circular, so live entries are read from the head modulo its size.
    for (int i = 0; i < g_lan.cmdQueueCount; i++)
        if (g_lan.cmdQueue[(g_lan.cmdQueueHead + i) % LAN_COMMAND_QUEUE].unitCount > LAN_MAX_COMMAND_UNITS)
            return "queued command with too many ids";
    if (g_lan.discoveredRoomCount < 0 || g_lan.discoveredRoomCount > LAN_MAX_ROOMS) return "room list out of range";
    const LanLockstep &ls = g_lan.lockstep;
    if (g_lan.matchEnd < LAN_MATCH_ON || g_lan.matchEnd > LAN_MATCH_HOST_LEFT) return "match end out of range";
    if (g_lan.lockstepLive) {
        if (ls.inputDelay < 1 || ls.inputDelay > LOCKSTEP_MAX_INPUT_DELAY) return "input delay out of range";
        if (ls.delayChangeCount < 0 || ls.delayChangeCount > LOCKSTEP_DELAY_CHANGES) return "delay changes out of range";
        // The recorded delay changes must have strictly rising ticks.
        for (int i = 1; i < ls.delayChangeCount; i++)
            if (ls.delayChanges[i - 1].tick >= ls.delayChanges[i].tick) return "delay changes out of order";
        for (int s = 0; s < LAN_MAX_SEATS; s++) {
            const bool dropped = (ls.droppedMask & (1u << s)) != 0;
            // A seat's bit in droppedMask must be set exactly when its dropFrom holds a tick.
            if (dropped != (ls.dropFrom[s] != LOCKSTEP_NO_DROP)) return "drop mask and drop tick disagree";
            if (dropped && s == 0 && !g_lan.isHosting) return "a client dropped the host";
        }
        // No waiting command may be timed at or after its seat's drop tick.
        for (int i = 0; i < ls.pendingCount; i++)
            if (ls.pending[i].tick >= ls.dropFrom[ls.pending[i].seat]) return "a dropped seat's command waits";
    }
    return nullptr;
}
