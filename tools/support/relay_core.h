// The impairment relay's decisions, apart from any socket or clock: IPv4
// packets come in from numbered peers with the time they arrived, and come
// out addressed to peers at the time they are due, delayed, jittered,
// lost, reordered, duplicated, cut off or frozen as configured. The same
// seed and the same arrivals give the same deliveries.
//
// Peers sit on one /24: peer i has the address base + i + 1, the last
// address of the /24 (and 255.255.255.255) reaches every other peer.
// Memory is fixed: a full pool drops the packet, as a full switch would.
#pragma once

#include <cstdint>

constexpr int RELAY_MAX_PEERS = 8;
constexpr int RELAY_PACKET_MAX = 2048;  // a tun device's 1500-byte frames fit
constexpr int RELAY_POOL_SIZE = 4096;
constexpr int RELAY_MAX_EVENTS = 32;
constexpr uint32_t RELAY_PPM = 1000000u;  // probabilities are in parts per million

// One link's impairment. For a packet from peer A to peer B the relay adds
// the everyone-link's and A's and B's delays and jitters; each chance is
// taken once per packet with the largest of the three.
struct RelayLink {
    uint32_t delayUs = 0;
    uint32_t jitterUs = 0;  // uniform extra delay in [0, jitter]
    uint32_t lossPpm = 0;
    uint32_t reorderPpm = 0;  // the packet waits for the next one on its path
    uint32_t dupPpm = 0;      // a second copy follows right behind
};

enum RelayEventKind {
    RELAY_CUT = 0,     // every packet from or to the peer is lost
    RELAY_FREEZE = 1,  // every packet from or to the peer is held until the end
};

struct RelayEvent {
    int kind = RELAY_CUT;
    int peer = -1;  // -1: every peer
    uint64_t fromUs = 0, untilUs = 0;
};

struct RelayStats {
    uint64_t received = 0, delivered = 0, lost = 0, cut = 0, held = 0, duplicated = 0, reordered = 0,
             overflow = 0, unroutable = 0;
};

class RelayCore {
  public:
    // `base` is the /24 the peers live on (its low byte is ignored).
    void Init(int peers, uint32_t base, uint64_t seed);
    // peer -1: the everyone-link.
    void SetLink(int peer, const RelayLink &link);
    const RelayLink &Link(int peer) const { return peer < 0 || peer >= peers_ ? all_ : extra_[peer]; }
    // A cut or freeze window; false when the table is full or the peer is
    // out of range.
    bool AddEvent(const RelayEvent &e);
    // How long a reordered packet waits for a successor at most.
    void SetReorderHoldUs(uint32_t us) { reorderHoldUs_ = us; }

    // A packet that peer `from` sent, at time `nowUs` (never earlier than
    // the last call's). Anything is accepted; what cannot be routed is
    // counted and dropped.
    void Receive(int from, const uint8_t *data, int len, uint64_t nowUs);
    // The next packet due at or before `nowUs`: copies it into `buf`
    // (cap bytes at most), sets `*to`, returns its length; -1 when none is
    // due.
    int Next(uint64_t nowUs, int *to, uint8_t *buf, int cap);
    // When the next packet falls due (UINT64_MAX when none waits).
    uint64_t NextDueUs(void) const;
    // Packets waiting in the relay.
    int Pending(void) const { return RELAY_POOL_SIZE - freeCount_; }
    const RelayStats &Stats(void) const { return stats_; }

    // The peer owning `addr`, -2 for a broadcast, -1 for neither.
    int PeerOf(uint32_t addr) const;

  private:
    struct Slot {
        uint64_t dueUs;
        uint64_t seq;
        int16_t to;
        int16_t len;
        uint8_t data[RELAY_PACKET_MAX];
    };
    struct HeapEntry {
        uint64_t dueUs;
        uint64_t seq;
        int slot;
    };
    struct Hold {
        int slot = -1;
        uint64_t untilUs = 0;
    };

    uint64_t Random(void);
    bool Chance(uint32_t ppm) { return ppm > 0 && (uint32_t)(Random() % RELAY_PPM) < ppm; }
    int Alloc(void);
    void Push(int slot, uint64_t dueUs);
    void ReleaseHolds(uint64_t nowUs);
    // The end of a window of `kind` covering `nowUs` for the path, 0 when none.
    uint64_t WindowEnd(int kind, int from, int to, uint64_t nowUs) const;
    void Route(int from, int to, const uint8_t *data, int len, uint64_t nowUs);

    int peers_ = 0;
    uint32_t base_ = 0;
    uint64_t rng_ = 0;
    uint64_t seq_ = 0;
    uint32_t reorderHoldUs_ = 50000;
    RelayLink all_;
    RelayLink extra_[RELAY_MAX_PEERS];
    RelayEvent events_[RELAY_MAX_EVENTS];
    int eventCount_ = 0;
    uint64_t lastDue_[RELAY_MAX_PEERS][RELAY_MAX_PEERS] = {};
    Hold hold_[RELAY_MAX_PEERS][RELAY_MAX_PEERS];
    Slot pool_[RELAY_POOL_SIZE];
    int free_[RELAY_POOL_SIZE];
    int freeCount_ = 0;
    HeapEntry heap_[RELAY_POOL_SIZE];
    int heapCount_ = 0;
    RelayStats stats_;
};
