// The impairment relay's decisions, on a clock the test moves by hand:
// each impairment does what it is set to do, nothing else, and the relay
// takes any bytes without harm.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "support/relay_core.h"

namespace {

constexpr uint32_t NET = 0x0A580000u;  // 10.88.0.0/24

// A minimal IPv4 packet to `dst` whose payload carries `id`.
std::vector<uint8_t> Packet(uint32_t dst, uint32_t id) {
    std::vector<uint8_t> p(28, 0);
    p[0] = 0x45;
    p[16] = (uint8_t)(dst >> 24), p[17] = (uint8_t)(dst >> 16), p[18] = (uint8_t)(dst >> 8), p[19] = (uint8_t)dst;
    memcpy(p.data() + 20, &id, sizeof id);
    return p;
}

struct Out {
    int to;
    uint32_t id;
    uint64_t at;
};

// Runs the clock from `from` to `until` in steps of `step` µs, collecting
// what falls due.
void Drain(RelayCore &r, uint64_t from, uint64_t until, uint64_t step, std::vector<Out> *out) {
    uint8_t buf[RELAY_PACKET_MAX];
    for (uint64_t t = from; t <= until; t += step) {
        int to = -1, n;
        while ((n = r.Next(t, &to, buf, (int)sizeof buf)) >= 0) {
            uint32_t id = 0;
            if (n >= 24) memcpy(&id, buf + 20, sizeof id);
            out->push_back({to, id, t});
        }
    }
}

std::unique_ptr<RelayCore> Core(int peers, uint64_t seed = 7) {
    auto r = std::make_unique<RelayCore>();
    r->Init(peers, NET, seed);
    return r;
}

void Send(RelayCore &r, int from, int toPeer, uint32_t id, uint64_t at) {
    const auto p = Packet(NET + (uint32_t)toPeer + 1, id);
    r.Receive(from, p.data(), (int)p.size(), at);
}

std::vector<uint32_t> Ids(const std::vector<Out> &out) {
    std::vector<uint32_t> ids;
    for (const Out &o : out) ids.push_back(o.id);
    return ids;
}

TEST(RelayCore, DelaysAddUpOverTheSharedLinkAndBothEndsAndNothingLeavesEarly) {
    auto r = Core(3);
    RelayLink all, slow;
    all.delayUs = 20000;
    slow.delayUs = 60000;
    r->SetLink(-1, all);
    r->SetLink(2, slow);
    Send(*r, 0, 1, 1, 1000);  // 20 ms
    Send(*r, 0, 2, 2, 1000);  // 20 + 60 ms: to the slow peer
    Send(*r, 2, 1, 3, 1000);  // from the slow peer
    EXPECT_EQ(r->NextDueUs(), 21000u);
    std::vector<Out> out;
    Drain(*r, 0, 200000, 100, &out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].to, 1);
    EXPECT_EQ(out[0].id, 1u);
    EXPECT_EQ(out[0].at, 21000u);
    for (int k : {1, 2}) EXPECT_EQ(out[(size_t)k].at, 81000u) << k;
    EXPECT_EQ(out[1].to, 2);
    EXPECT_EQ(out[2].to, 1);
    EXPECT_EQ(r->Pending(), 0);
    EXPECT_EQ(r->NextDueUs(), UINT64_MAX);
}

TEST(RelayCore, BroadcastsReachEveryOtherPeerAndStrangersAreDropped) {
    auto r = Core(3);
    for (uint32_t dst : {NET | 0xFFu, 0xFFFFFFFFu}) {
        const auto p = Packet(dst, 9);
        r->Receive(1, p.data(), (int)p.size(), 0);
    }
    for (uint32_t dst : {NET + 4u /* no fourth peer */, NET + 2u /* the sender itself */, 0x0A590002u, NET}) {
        const auto p = Packet(dst, 5);
        r->Receive(1, p.data(), (int)p.size(), 0);
    }
    std::vector<Out> out;
    Drain(*r, 0, 0, 1, &out);
    ASSERT_EQ(out.size(), 4u);
    for (const Out &o : out) {
        EXPECT_NE(o.to, 1);
        EXPECT_EQ(o.id, 9u);
    }
    EXPECT_EQ(r->Stats().unroutable, 4u);
}

// Chances over many packets land near what is set; the same seed gives
// the same run, another seed another one.
TEST(RelayCore, LossAndDuplicationFollowTheirChancesAndTheSeed) {
    struct Case {
        uint32_t lossPpm, dupPpm;
    };
    for (const Case c : {Case{100000, 0}, Case{0, 50000}, Case{100000, 100000}}) {
        std::vector<uint32_t> runs[3];
        for (int k = 0; k < 3; k++) {
            auto r = Core(2, k < 2 ? 11 : 12);
            RelayLink l;
            l.lossPpm = c.lossPpm;
            l.dupPpm = c.dupPpm;
            r->SetLink(-1, l);
            std::vector<Out> out;
            for (uint32_t i = 0; i < 10000; i++) {
                Send(*r, 0, 1, i, i * 10);
                Drain(*r, i * 10, i * 10, 1, &out);
            }
            const RelayStats &s = r->Stats();
            EXPECT_NEAR((double)s.lost / 10000.0, c.lossPpm / 1e6, 0.015);
            EXPECT_NEAR((double)s.duplicated / 10000.0, c.dupPpm / 1e6 * (1.0 - c.lossPpm / 1e6), 0.015);
            EXPECT_EQ(out.size(), 10000u - s.lost + s.duplicated);
            // A copy follows its original at once; nothing else is out of order.
            for (size_t i = 1; i < out.size(); i++) EXPECT_GE(out[i].id, out[i - 1].id);
            runs[k] = Ids(out);
        }
        EXPECT_EQ(runs[0], runs[1]);
        EXPECT_NE(runs[0], runs[2]);
    }
}

// A packet picked for reordering goes out right behind the next packet on
// its path; with nobody following it leaves after the hold time.
TEST(RelayCore, ReorderingSwapsAPacketWithItsSuccessorAndJitterAloneNeverDoes) {
    auto r = Core(2);
    RelayLink l;
    l.reorderPpm = RELAY_PPM;
    l.delayUs = 5000;
    r->SetLink(-1, l);
    r->SetReorderHoldUs(30000);
    for (uint32_t i = 1; i <= 5; i++) Send(*r, 0, 1, i, i * 100);
    std::vector<Out> out;
    Drain(*r, 0, 100000, 100, &out);
    EXPECT_EQ(Ids(out), (std::vector<uint32_t>{2, 1, 4, 3, 5}));
    EXPECT_EQ(out.back().at, 500u + 5000u + 30000u);

    auto j = Core(2);
    RelayLink jl;
    jl.jitterUs = 40000;
    j->SetLink(-1, jl);
    for (uint32_t i = 0; i < 500; i++) Send(*j, 0, 1, i, i * 100);
    std::vector<Out> jo;
    Drain(*j, 0, 200000, 100, &jo);
    ASSERT_EQ(jo.size(), 500u);
    bool spread = false;
    for (size_t i = 1; i < jo.size(); i++) {
        EXPECT_EQ(jo[i].id, jo[i - 1].id + 1);
        spread = spread || jo[i].at - i * 100 > 20000;
    }
    EXPECT_TRUE(spread) << "the jitter delays some packets by more than half its width";
}

// A cut loses everything from and to the peer during the window; a freeze
// holds it and lets it all go, in order, when the window ends. Other paths
// are untouched.
TEST(RelayCore, CutsLoseAndFreezesHoldOnlyTheirPeersTraffic) {
    for (int kind : {RELAY_CUT, RELAY_FREEZE}) {
        SCOPED_TRACE(kind == RELAY_CUT ? "cut" : "freeze");
        auto r = Core(3);
        RelayEvent e;
        e.kind = kind;
        e.peer = 2;
        e.fromUs = 10000;
        e.untilUs = 50000;
        ASSERT_TRUE(r->AddEvent(e));
        std::vector<Out> out;
        for (uint32_t t = 0; t < 80; t++) {
            const uint64_t now = (uint64_t)t * 1000;
            Send(*r, 0, 2, 1000 + t, now);
            Send(*r, 2, 1, 2000 + t, now);
            Send(*r, 0, 1, 3000 + t, now);
            Drain(*r, now, now, 1, &out);
        }
        Drain(*r, 80000, 80000, 1, &out);
        std::vector<uint32_t> toTwo, fromTwo, between;
        for (const Out &o : out) {
            (o.id >= 3000 ? between : o.id >= 2000 ? fromTwo : toTwo).push_back(o.id);
            if (o.id < 3000 && o.id % 1000 >= 10 && o.id % 1000 < 50) {
                EXPECT_EQ(kind, RELAY_FREEZE) << o.id;
                EXPECT_EQ(o.at, 50000u) << o.id;
            }
        }
        EXPECT_EQ(between.size(), 80u);
        const size_t expected = kind == RELAY_CUT ? 40u : 80u;
        EXPECT_EQ(toTwo.size(), expected);
        EXPECT_EQ(fromTwo.size(), expected);
        for (size_t i = 1; i < toTwo.size(); i++) EXPECT_GT(toTwo[i], toTwo[i - 1]);
        EXPECT_EQ(r->Stats().cut, kind == RELAY_CUT ? 80u : 0u);
    }
}

// Any bytes at all, a pool run full and events out of range: counted,
// refused or dropped, never a crash or a packet out of the pool.
TEST(RelayCore, TakesAnyInputAndAFullPoolDropsTheSurplus) {
    auto r = Core(4);
    RelayLink l;
    l.delayUs = 1000000;
    l.dupPpm = 300000;
    l.reorderPpm = 300000;
    r->SetLink(-1, l);
    uint64_t x = 1;
    std::vector<uint8_t> junk(RELAY_PACKET_MAX + 100);
    for (int i = 0; i < 20000; i++) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        for (uint8_t &b : junk) b = (uint8_t)(x >> ((&b - junk.data()) % 56));
        if (i % 3 == 0) junk[0] = 0x45, junk[16] = 10, junk[17] = 88, junk[18] = 0, junk[19] = (uint8_t)(x % 6);
        const int len = (int)(x % junk.size());
        r->Receive((int)(x % 7) - 1, i % 5 == 0 ? nullptr : junk.data(), len, (uint64_t)i);
        EXPECT_LE(r->Pending(), RELAY_POOL_SIZE);
    }
    // Then more broadcasts than the pool holds.
    for (uint32_t i = 0; i < RELAY_POOL_SIZE; i++) Send(*r, 0, 254, i, 20000);
    EXPECT_EQ(r->Pending(), RELAY_POOL_SIZE);
    EXPECT_GT(r->Stats().overflow, 0u);
    EXPECT_GT(r->Stats().unroutable, 0u);
    std::vector<Out> out;
    Drain(*r, 20000, 3000000, 100000, &out);
    EXPECT_EQ(r->Pending(), 0);
    EXPECT_EQ(out.size(), r->Stats().delivered);
    for (const Out &o : out) EXPECT_TRUE(o.to >= 0 && o.to < 4);

    RelayEvent bad;
    bad.peer = 4;
    bad.untilUs = 10;
    EXPECT_FALSE(r->AddEvent(bad));
    bad.peer = 0;
    bad.fromUs = 10;
    EXPECT_FALSE(r->AddEvent(bad)) << "an empty window";
    bad.untilUs = 20;
    for (int i = 0; i < RELAY_MAX_EVENTS; i++) EXPECT_TRUE(r->AddEvent(bad));
    EXPECT_FALSE(r->AddEvent(bad)) << "a full table";
}

}  // namespace
