/*
 * Simulates an IPv4 relay between peers addressed as hosts 1..peers of one /24 block. Receive
 * reads each packet's destination, and Route applies cut and freeze events, loss, delay, jitter,
 * reordering and duplication. Packets are copied into a fixed slot pool and queued in a min-heap
 * by (due time, arrival number), and Next pops the ones due. Init must come first; SetLink and
 * AddEvent configure the links and events. All of these share the free list, the heap, the
 * per-path hold and the per-path lastDue_ times.
 */
#include "support/relay_core.h"

#include <cstring>

namespace {

uint32_t Max3(uint32_t a, uint32_t b, uint32_t c) {
    const uint32_t m = a > b ? a : b;
    return m > c ? m : c;
}

}  // namespace

// Peer count is clamped to 0..RELAY_MAX_PEERS, and base keeps only its top 24 bits. The free list
// is filled in reverse, so the first Alloc returns slot 0 from free_[RELAY_POOL_SIZE-1].
void RelayCore::Init(int peers, uint32_t base, uint64_t seed) {
    peers_ = peers < 0 ? 0 : (peers > RELAY_MAX_PEERS ? RELAY_MAX_PEERS : peers);
    base_ = base & 0xFFFFFF00u;
    rng_ = seed;
    seq_ = 0;
    all_ = RelayLink();
    for (RelayLink &l : extra_) l = RelayLink();
    eventCount_ = 0;
    memset(lastDue_, 0, sizeof lastDue_);
    for (auto &row : hold_)
        for (Hold &h : row) h = Hold();
    freeCount_ = RELAY_POOL_SIZE;
    for (int i = 0; i < RELAY_POOL_SIZE; i++) free_[i] = RELAY_POOL_SIZE - 1 - i;
    heapCount_ = 0;
    stats_ = RelayStats();
}

void RelayCore::SetLink(int peer, const RelayLink &link) {
    // A negative peer sets the link shared by every path. Peers at or above peers_ are ignored
    // silently.
    if (peer < 0) all_ = link;
    else if (peer < peers_) extra_[peer] = link;
}

bool RelayCore::AddEvent(const RelayEvent &e) {
    // An event is refused when the table is full, when its peer is outside -1..peers_-1 (-1
    // meaning every peer), or when its window is empty or backward.
    if (eventCount_ >= RELAY_MAX_EVENTS || e.peer >= peers_ || e.peer < -1 || e.untilUs <= e.fromUs) return false;
    if (e.kind != RELAY_CUT && e.kind != RELAY_FREEZE) return false;
    events_[eventCount_++] = e;
    return true;
}

// splitmix64: small, fast, and the same sequence on every machine.
uint64_t RelayCore::Random(void) {
    // The state advances by a fixed step on each call, so the same seed gives the same sequence.
    uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Returns -2 for broadcast: all-ones, or host 255 inside the base block. Returns -1 for addresses
// outside the block, host 0 or hosts above peers_. Otherwise returns host-1, so host 3 with four
// peers is peer 2.
int RelayCore::PeerOf(uint32_t addr) const {
    if (addr == 0xFFFFFFFFu) return -2;
    if ((addr & 0xFFFFFF00u) != base_) return -1;
    const uint32_t host = addr & 0xFFu;
    if (host == 0xFFu) return -2;
    if (host >= 1u && host <= (uint32_t)peers_) return (int)host - 1;
    return -1;
}

int RelayCore::Alloc(void) {
    // Returns -1 when the pool is exhausted, which callers count as overflow.
    if (freeCount_ == 0) return -1;
    return free_[--freeCount_];
}

// A binary heap ordered by (due time, arrival order): packets due together
// leave in the order they came.
void RelayCore::Push(int slot, uint64_t dueUs) {
    Slot &s = pool_[slot];
    s.dueUs = dueUs;
    // seq_ grows on every push, so equal due times break ties by push order. The sift-up stops
    // once the parent is earlier.
    s.seq = seq_++;
    int i = heapCount_++;
    heap_[i] = {dueUs, s.seq, slot};
    while (i > 0) {
        const int parent = (i - 1) / 2;
        const HeapEntry &p = heap_[parent], &c = heap_[i];
        if (p.dueUs < c.dueUs || (p.dueUs == c.dueUs && p.seq < c.seq)) break;
        const HeapEntry t = heap_[parent];
        heap_[parent] = heap_[i];
        heap_[i] = t;
        i = parent;
    }
}

// Finds the latest end among events of this kind whose window [fromUs, untilUs) covers nowUs and
// that name either endpoint or every peer. AddEvent requires untilUs > fromUs, so an active window
// never ends at 0, and 0 safely means none is active.
uint64_t RelayCore::WindowEnd(int kind, int from, int to, uint64_t nowUs) const {
    uint64_t end = 0;
    for (int i = 0; i < eventCount_; i++) {
        const RelayEvent &e = events_[i];
        if (e.kind != kind || nowUs < e.fromUs || nowUs >= e.untilUs) continue;
        if (e.peer != -1 && e.peer != from && e.peer != to) continue;
        if (e.untilUs > end) end = e.untilUs;
    }
    return end;
}

// A packet held back for reordering goes out right behind the next packet
// on its path, or on its own when none came in time.
void RelayCore::ReleaseHolds(uint64_t nowUs) {
    // An expired hold is queued at its own untilUs time. lastDue_ is raised so later packets on
    // that path cannot leave ahead of it.
    for (int a = 0; a < peers_; a++)
        for (int b = 0; b < peers_; b++) {
            Hold &h = hold_[a][b];
            if (h.slot < 0 || h.untilUs > nowUs) continue;
            Push(h.slot, h.untilUs);
            if (h.untilUs > lastDue_[a][b]) lastDue_[a][b] = h.untilUs;
            h.slot = -1;
        }
}

void RelayCore::Route(int from, int to, const uint8_t *data, int len, uint64_t nowUs) {
    // A cut drops the packet before loss, delay or any pool slot applies.
    if (WindowEnd(RELAY_CUT, from, to, nowUs) != 0) {
        stats_.cut++;
        return;
    }
    const RelayLink &a = extra_[from], &b = extra_[to];
    // Loss takes the largest of the shared link's and both endpoints' rates, while delays and
    // jitters add up. Example: delays 1000+500+0 and jitters summing to 200 give a due time of
    // now+1500 plus 0..200.
    if (Chance(Max3(all_.lossPpm, a.lossPpm, b.lossPpm))) {
        stats_.lost++;
        return;
    }
    const uint64_t jitter = (uint64_t)all_.jitterUs + a.jitterUs + b.jitterUs;
    uint64_t due = nowUs + all_.delayUs + a.delayUs + b.delayUs + (jitter > 0 ? Random() % (jitter + 1) : 0);
    // A freeze never drops a packet; it only pushes the due time out to the window's end.
    const uint64_t frozenUntil = WindowEnd(RELAY_FREEZE, from, to, nowUs);
    if (frozenUntil != 0) {
        stats_.held++;
        if (due < frozenUntil) due = frozenUntil;
    }
    // Jitter alone never reorders a path: a link keeps its order unless a
    // packet is picked to be reordered.
    if (due < lastDue_[from][to]) due = lastDue_[from][to];
    const int slot = Alloc();
    if (slot < 0) {
        stats_.overflow++;
        return;
    }
    Slot &s = pool_[slot];
    s.to = (int16_t)to;
    s.len = (int16_t)len;
    // Receive has already bounded len by RELAY_PACKET_MAX, and that is what keeps this copy inside
    // the slot.
    memcpy(s.data, data, (size_t)len);

    Hold &h = hold_[from][to];
    // A path holds at most one packet. Its own lastDue_ is not raised, so the next packet on the
    // path can overtake it. If none comes, it leaves at due + reorderHoldUs_.
    if (h.slot < 0 && Chance(Max3(all_.reorderPpm, a.reorderPpm, b.reorderPpm))) {
        h.slot = slot;
        h.untilUs = due + reorderHoldUs_;
        stats_.reordered++;
    } else {
        Push(slot, due);
        lastDue_[from][to] = due;
        // Example: A is held and B arrives with due 100. B is queued, then A is queued at 100 with
        // a later arrival number, so B leaves first.
        if (h.slot >= 0) {
            Push(h.slot, due);  // right behind: the same time, a later arrival number
            h.slot = -1;
        }
    }
    // The copy is queued at the original's due time, even when the original is being held.
    if (Chance(Max3(all_.dupPpm, a.dupPpm, b.dupPpm))) {
        const int copy = Alloc();
        if (copy < 0) {
            stats_.overflow++;
            return;
        }
        pool_[copy].to = (int16_t)to;
        pool_[copy].len = (int16_t)len;
        memcpy(pool_[copy].data, data, (size_t)len);
        Push(copy, due);
        stats_.duplicated++;
    }
}

void RelayCore::Receive(int from, const uint8_t *data, int len, uint64_t nowUs) {
    stats_.received++;
    // Holds are checked on every arrival, including arrivals that are then rejected. Every call
    // counts as received.
    ReleaseHolds(nowUs);
    // An IPv4 header at least, and a length the pool can hold.
    if (from < 0 || from >= peers_ || data == nullptr || len < 20 || len > RELAY_PACKET_MAX || (data[0] >> 4) != 4) {
        stats_.unroutable++;
        return;
    }
    // The IPv4 destination address is in bytes 16..19, big-endian.
    const uint32_t dst = (uint32_t)data[16] << 24 | (uint32_t)data[17] << 16 | (uint32_t)data[18] << 8 | data[19];
    const int to = PeerOf(dst);
    // A broadcast goes through Route once per other peer, so each copy draws its own loss, delay
    // and duplication.
    if (to == -2) {
        for (int p = 0; p < peers_; p++)
            if (p != from) Route(from, p, data, len, nowUs);
        return;
    }
    if (to < 0 || to == from) {
        stats_.unroutable++;
        return;
    }
    Route(from, to, data, len, nowUs);
}

uint64_t RelayCore::NextDueUs(void) const {
    // Returns the earliest time among the heap top and all pending holds, or UINT64_MAX when
    // nothing waits. A caller can sleep until that time.
    uint64_t due = heapCount_ > 0 ? heap_[0].dueUs : UINT64_MAX;
    for (int a = 0; a < peers_; a++)
        for (int b = 0; b < peers_; b++)
            if (hold_[a][b].slot >= 0 && hold_[a][b].untilUs < due) due = hold_[a][b].untilUs;
    return due;
}

int RelayCore::Next(uint64_t nowUs, int *to, uint8_t *buf, int cap) {
    // Holds are released first, so a hold whose time has come can be delivered in this same call.
    ReleaseHolds(nowUs);
    if (heapCount_ == 0 || heap_[0].dueUs > nowUs) return -1;
    const int slot = heap_[0].slot;
    // The last entry moves to the root and sifts down by the same (due, arrival) order that Push
    // keeps.
    heap_[0] = heap_[--heapCount_];
    int i = 0;
    for (;;) {
        const int l = 2 * i + 1, r = l + 1;
        int m = i;
        auto less = [&](int x, int y) {
            return heap_[x].dueUs < heap_[y].dueUs || (heap_[x].dueUs == heap_[y].dueUs && heap_[x].seq < heap_[y].seq);
        };
        if (l < heapCount_ && less(l, m)) m = l;
        if (r < heapCount_ && less(r, m)) m = r;
        if (m == i) break;
        const HeapEntry t = heap_[m];
        heap_[m] = heap_[i];
        heap_[i] = t;
        i = m;
    }
    const Slot &s = pool_[slot];
    // At most cap bytes are copied, and that count is returned, so a short buffer truncates the
    // packet. The slot goes back to the free list either way.
    const int n = s.len < cap ? s.len : cap;
    if (buf != nullptr && n > 0) memcpy(buf, s.data, (size_t)n);
    if (to != nullptr) *to = s.to;
    free_[freeCount_++] = slot;
    stats_.delivered++;
    return n;
}
