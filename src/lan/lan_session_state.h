// The LAN module's one state record and the functions its files share.
// Local to src/lan: the rest of the game goes through lan_session.h.
//
// The module is one host or one client per process (plus discovery); every
// file of it reads and writes the record below, driven by Lan_Update on the
// game thread.
#pragma once

#include <cstdint>

#include "lan/lan_lockstep.h"
#include "lan/lan_protocol.h"
#include "lan/lan_session.h"
#include "platform/platform_sys.h"

namespace lan_detail {


inline constexpr const char * SYSTEM_SENDER = "系统";
inline constexpr const char * DEFAULT_ROOM_NAME = "赛博联阵房间 #1";
inline constexpr const char * DEFAULT_HOST_NAME = "HostCommander";
inline constexpr const char * DEFAULT_PLAYER_NAME = "Commander";
inline constexpr const char * DEFAULT_HOST_IP = "127.0.0.1";
inline constexpr const char * LOCAL_SENDER = "我方";
inline constexpr const char * AI_SEAT_NAME = "AI 机器人";
inline constexpr const char * REJECT_FULL = "房间已满，无法加入";
inline constexpr const char * REJECT_STARTED = "游戏已开始，禁止中途加入";
inline constexpr const char * ERROR_LOST_HOST = "与服务器断开连接";
inline constexpr const char * TEXT_HOST_LEFT = "主机已离开，对局结束";
inline constexpr const char * TEXT_LOCAL_DROPPED = "你已与对局断开";

inline constexpr uint32_t BROADCAST_ADDR = 0xFFFFFFFFu;
inline constexpr uint32_t LOOPBACK_ADDR = 0x7F000001u;
inline constexpr float BEACON_PERIOD = 1.0f;
inline constexpr float PING_PERIOD = 2.0f;
// During a match the host pings every half second: the round trips set the
// input delay, and it re-judges the delay once a second.
inline constexpr float MATCH_PING_PERIOD = 0.5f;
inline constexpr float DELAY_REVIEW_PERIOD = 1.0f;
// A lower delay is taken only after this many reviews in a row asked for it,
// so that one quick ping does not shrink the window a slow one still needs.
inline constexpr int DELAY_LOWER_REVIEWS = 3;
// Every machine resends its last tick report when it has sent none for this
// long: a seat that waits for another still shows it is alive.
inline constexpr uint32_t HEARTBEAT_MS = 500;
inline constexpr int LISTEN_BACKLOG = 4;
// Refused connections wait here, sending half shut, until the peer has read
// its REJECT and closed, or this long at most.
inline constexpr int MAX_REFUSED = 8;
inline constexpr uint32_t REFUSED_LINGER_MS = 2000;
// One update reads at most this many rounds of a full receive buffer from
// one connection, and this many beacons, so a flood cannot hold the frame
// nor, relayed, overflow the other connections' send queues.
inline constexpr int MAX_READ_ROUNDS = 2;
inline constexpr int MAX_BEACONS_PER_UPDATE = 256;
// Larger than a beacon, so that a longer datagram shows its true length.
inline constexpr int BEACON_READ_SIZE = 512;
// A host announces its room on at most this many networks of its own.
inline constexpr int BEACON_MAX_NETWORKS = 16;
inline constexpr const char * HINT_NO_NETWORK = "房间广播无法发出：本机未连接任何局域网，其他电脑看不到此房间";
// A connection held by a test has no socket; flushing skips it.
inline constexpr int FAKE_SOCKET = -2;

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

struct HostDispatchCtx {
    int seat;
};

struct LanState {
    LanState();

    bool lanInitialized;
    int netRefCount;
    char lastError[LAN_ERROR_SIZE];
    LanRoomState roomState;
    bool gameStarted;
    // A fixed seed for the matches this machine hosts (tests and studies only).
    struct {
        bool set;
        uint32_t seed;
    } fixedStartSeed;
    bool lockstepLive;        // the match's lockstep runs (record below)
    int lockstepInputDelay;   // this machine's window, ticks

    bool discoveryActive;
    int beaconRecvSock;
    int discoveredRoomCount;
    LanRoomInfo discoveredRooms[LAN_MAX_ROOMS];

    bool isHosting;
    int hostPort;
    int hostListenSock;
    int hostBeaconSock;
    const char *beaconHint;  // why no other machine sees the room, "" when it can
    float hostBeaconTimer;
    float hostPingTimer;
    LanConnection hostClients[LAN_MAX_SEATS];
    LanRefused refused[MAX_REFUSED];
    uint8_t lastRefusal[LAN_HEADER_SIZE + LAN_REJECT_SIZE];
    int lastRefusalSize;

    bool isClient;
    bool clientConnecting;
    bool clientConnected;
    bool clientJoined;
    int clientSock;
    char clientHostIp[64];
    int clientPort;
    char clientPlayerName[LAN_NAME_SIZE];
    uint8_t clientRxBuf[LAN_RX_BUFFER_SIZE];
    int clientRxCount;
    LanTxQueue clientTx;
    float clientPingTimer;
    int localSlotIdx;

    LanChatLine chatHistory[LAN_CHAT_LINES];
    int chatCount;

    LanCommand cmdQueue[LAN_COMMAND_QUEUE];
    int cmdQueueHead;  // next to poll
    int cmdQueueCount;
    int cmdDropped;
    uint64_t bytesQueued;  // every framed byte this machine queued to send

    // The match's lockstep (timed commands, tick reports, world hashes); live
    // from the start of a match until the connection ends.
    LanLockstep lockstep;
    // The seats' names at the start: a client that leaves loses its seat in
    // the room, but the match still waits for it by name.
    char lockstepNames[LAN_MAX_SEATS][LAN_NAME_SIZE];
    bool delayFixed;         // a tool chose the window: the host does not adapt it
    uint32_t heartbeatMs;    // when this machine last sent a tick report
    LanMatchEnd matchEnd;    // how the match ended for this machine, if it did
    // The host's view of each seat's round trip (ms) and its variation.
    float rttMs[LAN_MAX_SEATS];
    float rttVarMs[LAN_MAX_SEATS];
    bool rttKnown[LAN_MAX_SEATS];
    int announcedDelay;      // the last input delay the host announced
    int lowerReviews;        // reviews in a row that asked for less
    float delayReviewTimer;
};

extern LanState g_lan;

// ---------------------------------------------------------------- send queues, reading, errors (lan_session.cpp)

bool validFaction(int f);
void setError(const char *text);
void txClear(LanTxQueue *q);
void txPush(LanTxQueue *q, int type, const uint8_t *payload, int length);
bool txFlush(int sock, LanTxQueue *q);
bool readAndDispatch(int sock, uint8_t *buf, int *count, LanPacketHandler handler, void *ctx, bool *failed);
void processPendingDrops(void);

// ---------------------------------------------------------------- room, chat and the command queue (lan_room.cpp)

void addChat(const char *sender, const char *text);
void systemChat(const char *text);
void clearCommandQueue(void);
void queueCommand(const LanCommand *cmd);
void openSeat(LanSlot *s, int faction);
void resetRoomToLobbyDefaults(void);
void sanitizeRoom(LanRoomState *room);
int firstFreeFaction(int seat);

// ---------------------------------------------------------------- host (lan_host.cpp)

void hostSend(int seat, int type, const uint8_t *payload, int length);
void hostBroadcastLobbyUpdate(void);
void hostBroadcastChat(const char *sender, const char *text, int exceptSeat);
void hostSystemChat(const char *text);
void clearConnection(LanConnection *c);
void hostEndClient(int seat);
void hostRelayCommand(const LanCommand *cmd, int exceptSeat);
void hostRelayRaw(int type, const uint8_t *payload, int length, int exceptSeat);
bool hostDispatchPacket(void *ctxPtr, int type, const uint8_t *payload, int length);
int hostAdmit(int sock, uint32_t addr);
void hostEndRoom(void);
void hostOpenRoomState(const char *roomName, const char *hostName);
void hostUpdate(float dt);

// ---------------------------------------------------------------- client (lan_client.cpp)

void clientDisconnectWithError(const char *text);
void clientSend(int type, const uint8_t *payload, int length);
bool clientDispatchPacket(void *ctx, int type, const uint8_t *payload, int length);
void clientUpdate(float dt);

// ---------------------------------------------------------------- beacons and discovery (lan_discovery.cpp)

void hostSendBeaconBroadcast(void);
void purgeExpiredRooms(void);
void discoveryUpdate(void);

// ---------------------------------------------------------------- the match's lockstep over the connections (lan_match.cpp)

bool lockstepReceive(int type, const uint8_t *payload, int length, int fromSeat);
void lockstepBegin(void);
void lockstepSend(int type, const uint8_t *payload, int length);
// Resends the local seat's last report when none went out for HEARTBEAT_MS.
void lockstepHeartbeat(void);
// Host: the seat leaves the match from its last heard report on, on every
// machine (PKT_SEAT_DROP to every client, the dropped one included). `why`
// goes into the chat line. Ignored for a seat not in the match.
void hostDropSeat(int seat, const char *why);
// Host: a round trip of `seat` measured (ms).
void hostNoteRoundTrip(int seat, float ms);
// Host: drops seats silent too long, re-judges the input delay.
void hostMatchUpdate(float dt);
// Host: announces `delay` from the first tick it has not closed.
void hostAnnounceDelay(int delay);
// Client: a PKT_SEAT_DROP or PKT_INPUT_DELAY from the host.
void clientMatchControl(int type, const uint8_t *payload, int length);

}  // namespace lan_detail
