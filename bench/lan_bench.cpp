// What one LAN update costs at its worst: a full 32 KB receive buffer of
// commands framed, and the same buffer dispatched by a host that checks
// each command and relays it to two other clients.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "lan/lan_protocol.h"
#include "lan/lan_session.h"
#include "lan/lan_session_test.h"

namespace {

// As many whole command packets from seat 1 (faction 2) as fit in 32 KB.
std::vector<uint8_t> CommandStream(void) {
    LanCommand c;
    memset(&c, 0, sizeof c);
    c.type = LAN_CMD_MOVE;
    c.senderSlot = 1;
    c.senderFaction = 2;
    c.unitCount = 16;
    uint8_t payload[LAN_COMMAND_SIZE];
    LanCommand_Encode(&c, payload);
    std::vector<uint8_t> out;
    uint8_t pkt[LAN_HEADER_SIZE + LAN_COMMAND_SIZE];
    LanPacket_Write(pkt, (int)sizeof pkt, PKT_COMMAND, payload, LAN_COMMAND_SIZE);
    while (out.size() + sizeof pkt <= (size_t)LAN_RX_BUFFER_SIZE) out.insert(out.end(), pkt, pkt + sizeof pkt);
    return out;
}

bool Count(void *ctx, int, const uint8_t *, int) {
    ++*(int *)ctx;
    return true;
}

void BM_LanFrameFullBuffer(benchmark::State &state) {
    const std::vector<uint8_t> stream = CommandStream();
    static uint8_t buf[LAN_RX_BUFFER_SIZE];
    int packets = 0;
    for (auto _ : state) {
        memcpy(buf, stream.data(), stream.size());
        int count = (int)stream.size();
        LanFrame_Drain(buf, &count, Count, &packets, nullptr);
        benchmark::DoNotOptimize(count);
    }
    state.counters["packets"] = (double)(stream.size() / (LAN_HEADER_SIZE + LAN_COMMAND_SIZE));
}
BENCHMARK(BM_LanFrameFullBuffer);

void BM_LanHostRelayFullBuffer(benchmark::State &state) {
    const std::vector<uint8_t> stream = CommandStream();
    LanTest_HostOpenFake("Bench", "Host");
    for (int seat = 1; seat <= 3; seat++) {
        LanTest_HostAttachFake();
        uint8_t join[LAN_JOIN_SIZE];
        LanJoin_Encode("P", join);
        uint8_t pkt[LAN_HEADER_SIZE + LAN_JOIN_SIZE];
        LanPacket_Write(pkt, (int)sizeof pkt, PKT_JOIN, join, LAN_JOIN_SIZE);
        LanTest_HostFeed(seat, pkt, (int)sizeof pkt, false);
    }
    static uint8_t sink[LAN_TX_QUEUE_SIZE];
    for (auto _ : state) {
        LanTest_HostFeed(1, stream.data(), (int)stream.size(), false);
        LanCommand c;
        while (Lan_PollCommand(&c)) {
        }
        for (int seat = 1; seat <= 3; seat++) LanTest_TakeSent(seat, sink, (int)sizeof sink);
    }
    Lan_Shutdown();
}
BENCHMARK(BM_LanHostRelayFullBuffer);

}  // namespace
