// Lockstep: the new packets against hand-written bytes, and whole matches
// of several machines over a simulated star network (host relays, latency,
// different frame rates) whose worlds are a fold of the commands applied
// per tick: equal hashes everywhere, a planted divergence noticed, a
// silent machine dropped by the host alone (clients wait, never drop), the
// waiting notice; a drop's tick and the host's input delays taking effect
// at their ticks.
#include "lan/lan_lockstep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

namespace {

// The timed command is the 92-byte command with its tick appended little-endian at bytes 92 to 95:
// 0x01020304 puts 0x04 at byte 92 and 0x01 at byte 95, while byte 1 holds the sender seat 2.
TEST(LanLockstepWire, PacketsCarryTheirFieldsAtTheirOffsets) {
    LanCommand cmd{};
    cmd.type = LAN_CMD_MOVE;
    cmd.senderSlot = 2;
    cmd.x = 12.5f;
    uint8_t timed[LAN_TIMED_COMMAND_SIZE];
    LanTimedCommand_Encode(&cmd, 0x01020304u, timed);
    EXPECT_EQ(timed[1], 2);
    EXPECT_EQ(timed[92], 0x04);
    EXPECT_EQ(timed[95], 0x01);
    LanCommand back{};
    uint32_t tick = 0;
    ASSERT_TRUE(LanTimedCommand_Decode(timed, LAN_TIMED_COMMAND_SIZE, &back, &tick));
    EXPECT_EQ(tick, 0x01020304u);
    EXPECT_EQ(back.x, 12.5f);
    // A 92-byte command from a machine without lockstep carries no tick.
    EXPECT_FALSE(LanTimedCommand_Decode(timed, LAN_COMMAND_SIZE, &back, &tick));

    // A tick report is eight bytes: the seat in byte 0, three zero bytes, then the tick
    // little-endian, so 777 (0x0309) reads 0x09, 0x03. A seven-byte payload or a seat of 4 is
    // refused.
    uint8_t report[LAN_TICK_REPORT_SIZE];
    LanTickReport_Encode(3, 777, report);
    const uint8_t wantReport[8] = {3, 0, 0, 0, 0x09, 0x03, 0, 0};
    EXPECT_EQ(memcmp(report, wantReport, 8), 0);
    int seat = -1;
    ASSERT_TRUE(LanTickReport_Decode(report, 8, &seat, &tick));
    EXPECT_EQ(seat, 3);
    EXPECT_EQ(tick, 777u);
    EXPECT_FALSE(LanTickReport_Decode(report, 7, &seat, &tick));
    report[0] = 4;
    EXPECT_FALSE(LanTickReport_Decode(report, 8, &seat, &tick));

    // A world hash is sixteen bytes, with the 64-bit hash little-endian in bytes 8 to 15; one byte
    // short is refused.
    uint8_t hash[LAN_WORLD_HASH_SIZE];
    LanWorldHash_Encode(1, 30, 0x1122334455667788ull, hash);
    EXPECT_EQ(hash[8], 0x88);
    EXPECT_EQ(hash[15], 0x11);
    uint64_t h = 0;
    ASSERT_TRUE(LanWorldHash_Decode(hash, 16, &seat, &tick, &h));
    EXPECT_EQ(h, 0x1122334455667788ull);
    EXPECT_EQ(tick, 30u);
    EXPECT_FALSE(LanWorldHash_Decode(hash, 15, &seat, &tick, &h));
}

// Drop and delay share one layout, a first byte and then the tick in bytes 4 to 7, which is why
// the loop below encodes one drop and decodes the same bytes both ways.
TEST(LanLockstepWire, TheHostsDropAndDelayPacketsCarryTheirFieldsAndRefuseWhatNoHostSends) {
    uint8_t drop[LAN_SEAT_DROP_SIZE];
    LanSeatDrop_Encode(2, 0x00010203u, drop);
    // Tick 0x00010203 lands low byte first as 03 02 01 00.
    const uint8_t wantDrop[8] = {2, 0, 0, 0, 0x03, 0x02, 0x01, 0};
    EXPECT_EQ(memcmp(drop, wantDrop, 8), 0);
    uint8_t delay[LAN_INPUT_DELAY_SIZE];
    LanInputDelay_Encode(9, 450, delay);
    // Delay 9 at tick 450 (0x01C2) gives C2 01 in bytes 4 and 5.
    const uint8_t wantDelay[8] = {9, 0, 0, 0, 0xc2, 0x01, 0, 0};
    EXPECT_EQ(memcmp(delay, wantDelay, 8), 0);
    struct Case {
        uint8_t first;
        int length;
        bool dropOk, delayOk;
    };
    // Read off the table, a drop takes seats 0 to 3 and a delay takes 2 to 15 ticks, the bounds
    // LanLockstep_DelayForRtt keeps below; both need eight bytes and ignore any beyond.
    const Case cases[] = {
        {0, 8, true, false},  {3, 8, true, true},    {4, 8, false, true},  {1, 8, true, false},
        {2, 8, true, true},   {15, 8, false, true},  {16, 8, false, false}, {255, 8, false, false},
        {2, 7, false, false}, {2, 64, true, true},
    };
    for (const Case &c : cases) {
        uint8_t bytes[64] = {};
        LanSeatDrop_Encode(0, 77, bytes);
        bytes[0] = c.first;
        int seat = -1, d = -1;
        uint32_t tick = 0;
        EXPECT_EQ(LanSeatDrop_Decode(bytes, c.length, &seat, &tick), c.dropOk) << (int)c.first << " " << c.length;
        if (c.dropOk) {
            EXPECT_EQ(seat, c.first);
        }
        EXPECT_EQ(LanInputDelay_Decode(bytes, c.length, &d, &tick), c.delayOk) << (int)c.first << " " << c.length;
        if (c.delayOk) {
            EXPECT_EQ(d, c.first);
        }
        if (c.dropOk || c.delayOk) {
            EXPECT_EQ(tick, 77u);
        }
    }
    EXPECT_FALSE(LanSeatDrop_Decode(nullptr, 8, nullptr, nullptr));
    EXPECT_FALSE(LanInputDelay_Decode(nullptr, 8, nullptr, nullptr));
}

// Ten seconds of frames at each rate must give 300 ticks within one, i.e. 30 a second whatever the
// frame length, including uneven steps like 1/17 s and 1/144 s.
TEST(LanLockstepClock, FixedTicksAtAnyFrameRateAndBadFrameTimesCountNothing) {
    for (float fps : {30.0f, 60.0f, 144.0f, 17.0f}) {
        LanLockstep ls;
        // Begin takes the local seat and the mask of seats in the match; here seat 0 plays alone.
        LanLockstep_Begin(&ls, 0, 1, 0);
        int ticks = 0;
        for (int f = 0; f < (int)(fps * 10.0f); f++) ticks += LanLockstep_AddFrameTime(&ls, 1.0f / fps);
        EXPECT_NEAR(ticks, 300, 1) << fps;
    }
    LanLockstep ls;
    LanLockstep_Begin(&ls, 0, 1, 0);
    EXPECT_EQ(LanLockstep_AddFrameTime(&ls, -1.0f), 0);
    EXPECT_EQ(LanLockstep_AddFrameTime(&ls, NAN), 0);
    // A 100-second frame is capped at LOCKSTEP_MAX_TICKS_PER_FRAME, and the next zero-length frame
    // yields nothing, so the cut time is thrown away rather than banked.
    EXPECT_EQ(LanLockstep_AddFrameTime(&ls, 100.0f), LOCKSTEP_MAX_TICKS_PER_FRAME);
    EXPECT_EQ(LanLockstep_AddFrameTime(&ls, 0.0f), 0);  // a stall is not replayed later
}

TEST(LanLockstepSchedule, CommandsOfATickComeOutBySeatThenInEachSeatsOrder) {
    LanLockstep ls;
    // Local seat 1 of seats 0 and 1; its first command tick is the input delay because the ticks
    // before it are agreed empty.
    LanLockstep_Begin(&ls, 1, 0x3, 0);
    EXPECT_EQ(LanLockstep_LocalCommandTick(&ls), (uint32_t)LOCKSTEP_INPUT_DELAY);
    LanCommand c{};
    // Queued interleaved for one tick; the expected pop order 20, 21, 10, 11 shows seat 0 first
    // and each seat's commands in arrival order, so every machine applies them identically.
    const int order[][2] = {{1, 10}, {0, 20}, {1, 11}, {0, 21}};  // seat, tag
    for (const auto &o : order) {
        c.targetId = o[1];
        ASSERT_TRUE(LanLockstep_Queue(&ls, o[0], LOCKSTEP_INPUT_DELAY, &c));
    }
    c.targetId = 99;
    // A command one tick later stays pending; it is the one still holding a pool place at the end.
    ASSERT_TRUE(LanLockstep_Queue(&ls, 0, LOCKSTEP_INPUT_DELAY + 1, &c));
    for (int t = 0; t < LOCKSTEP_INPUT_DELAY; t++) {
        EXPECT_TRUE(LanLockstep_CanRun(&ls, 0)) << "the first ticks carry no commands by agreement";
        EXPECT_FALSE(LanLockstep_PopCommand(&ls, &c, nullptr));
        LanLockstep_FinishTick(&ls);
    }
    // Seat 0 reports the first commanded tick closed and local seat 1 closes its own; only with
    // both may that tick run.
    LanLockstep_OnReport(&ls, 0, LOCKSTEP_INPUT_DELAY, 0);
    ASSERT_TRUE(LanLockstep_CloseLocal(&ls) >= LOCKSTEP_INPUT_DELAY);
    ASSERT_TRUE(LanLockstep_CanRun(&ls, 0));
    std::vector<int> seen;
    int seat = -1;
    while (LanLockstep_PopCommand(&ls, &c, &seat)) seen.push_back(c.targetId);
    EXPECT_EQ(seen, (std::vector<int>{20, 21, 10, 11}));
    LanLockstep_FinishTick(&ls);
    // A command for a tick already run, a bad seat, a null command: refused.
    EXPECT_FALSE(LanLockstep_Queue(&ls, 0, 1, &c));
    EXPECT_FALSE(LanLockstep_Queue(&ls, 4, 100, &c));
    EXPECT_FALSE(LanLockstep_Queue(&ls, 0, 100, nullptr));
    // Each refusal is counted once, so the three calls above make 3.
    EXPECT_EQ(ls.refused, 3);
    // A full pool refuses rather than overwrite.
    int queued = 0;
    while (LanLockstep_Queue(&ls, 0, 200, &c)) queued++;
    EXPECT_EQ(queued + 1, LOCKSTEP_MAX_PENDING);  // the tick-4 command still waits
}

// ---------------------------------------------------------------- matches

// A machine of the simulated match: its lockstep record and a toy world
// that folds in every command applied and every tick run.
struct Machine {
    // Each machine keeps its own lockstep record, as a real peer would.
    LanLockstep ls;
    // The world starts at the FNV-1a 64-bit offset basis that Fold continues.
    uint64_t world = 1469598103934665603ull;
    float fps = 60.0f;
    bool alive = true;
    // Kept in double and advanced by 1000/fps, so a 144 fps machine frames every 6.94 ms on
    // average instead of a rounded 7.
    double nextFrameMs = 0.0;
    std::vector<std::pair<uint32_t, uint64_t>> hashes;  // (tick, hash) at hash ticks
    // Zero means no desync noticed yet.
    uint32_t desyncNoticedMs = 0;
};

// Feeds the eight bytes of v low byte first through the FNV-1a step (xor, then multiply by the
// 64-bit prime); the result depends on order, so the same commands popped in another order give
// another world.
void Fold(uint64_t *w, uint64_t v) {
    for (int i = 0; i < 8; i++) {
        *w ^= (v >> (8 * i)) & 0xff;
        *w *= 1099511628211ull;
    }
}

// One packet in flight: atMs is the earliest delivery time, from and to are seats, and payload is
// the body without the header.
struct Message {
    uint32_t atMs;
    int from;
    int to;
    int type;
    std::vector<uint8_t> payload;
};

// A star: seat 0 hosts; a client's packet reaches the host after `latency`
// and the other clients after twice that (relayed).
struct Match {
    std::vector<Machine> m;
    std::deque<Message> wire;
    uint32_t latencyMs = 5;
    uint32_t now = 0;
    // Counts header plus body once per hop, so a client-to-client packet counts twice.
    uint64_t bytesSent = 0;
    // -1 plants nothing; otherwise that seat flips a world bit at plantedTick.
    int plantedSeat = -1;
    uint32_t plantedTick = 0;

    explicit Match(std::vector<float> fps) : m(fps.size()) {
        // One bit per machine: three machines give 0b111, and each machine begins as its own seat.
        uint8_t mask = (uint8_t)((1u << fps.size()) - 1);
        for (size_t i = 0; i < fps.size(); i++) {
            LanLockstep_Begin(&m[i].ls, (int)i, mask, 0);
            m[i].fps = fps[i];
        }
    }

    // A client's packet to another client is delayed by two hops to model the host's relay, though
    // it never passes through the host's code.
    void Send(int from, int type, const uint8_t *p, int n) {
        for (int to = 0; to < (int)m.size(); to++) {
            if (to == from) continue;
            uint32_t hops = (from == 0 || to == 0) ? 1 : 2;
            wire.push_back({now + hops * latencyMs, from, to, type, std::vector<uint8_t>(p, p + n)});
            bytesSent += (uint64_t)(LAN_HEADER_SIZE + n) * (from == 0 || to == 0 ? 1 : 2);
        }
    }

    // Delivers every message due by now in wire order; messages not yet due stay where they are.
    void Deliver() {
        for (auto it = wire.begin(); it != wire.end();) {
            if (it->atMs > now) { ++it; continue; }
            Machine &dst = m[it->to];
            if (dst.alive) {  // what a dead machine sent before it died still arrives
                // Heard records the last contact from the sender, the time SilentSeat later
                // measures silence from.
                LanLockstep_Heard(&dst.ls, it->from, now);
                int seat;
                uint32_t tick;
                uint64_t h;
                LanCommand c;
                // A command is queued under the seat written inside it, not under the message's
                // sender, so a relayed command keeps its origin; payloads that fail to decode are
                // discarded.
                if (it->type == PKT_COMMAND && LanTimedCommand_Decode(it->payload.data(), (int)it->payload.size(), &c, &tick))
                    LanLockstep_Queue(&dst.ls, c.senderSlot, tick, &c);
                else if (it->type == PKT_TICK_REPORT && LanTickReport_Decode(it->payload.data(), (int)it->payload.size(), &seat, &tick))
                    LanLockstep_OnReport(&dst.ls, seat, tick, now);
                else if (it->type == PKT_WORLD_HASH && LanWorldHash_Decode(it->payload.data(), (int)it->payload.size(), &seat, &tick, &h))
                    LanLockstep_OnHash(&dst.ls, seat, tick, h);
                else if (it->type == PKT_SEAT_DROP && LanSeatDrop_Decode(it->payload.data(), (int)it->payload.size(), &seat, &tick))
                    LanLockstep_DropSeat(&dst.ls, seat, tick);
            }
            // A due message leaves the wire whether delivered or not, so a dead machine loses what
            // arrived while it was dead.
            it = wire.erase(it);
        }
    }

    // One frame of machine i: give an order now and then, then run the
    // ticks its clock wants and the lockstep allows.
    void Frame(int i, float dt) {
        Machine &mc = m[i];
        LanLockstep &ls = mc.ls;
        // Seat 0 hosts: only it decides that a silent seat is gone.
        for (int gone = i == 0 ? LanLockstep_SilentSeat(&ls, now) : -1; gone >= 0;
             gone = LanLockstep_SilentSeat(&ls, now)) {
            // The drop starts one past the silent seat's last reported tick; the host applies it
            // itself, then tells each client one hop later. The loop ends because a dropped seat
            // is not named silent again.
            const uint32_t from = LanLockstep_DropTick(&ls, gone);
            LanLockstep_DropSeat(&ls, gone, from);
            uint8_t buf[LAN_SEAT_DROP_SIZE];
            LanSeatDrop_Encode(gone, from, buf);
            for (int to = 1; to < (int)m.size(); to++)
                wire.push_back({now + latencyMs, 0, to, PKT_SEAT_DROP, std::vector<uint8_t>(buf, buf + sizeof buf)});
        }
        // Orders depend on the world and on a tick phase per seat, so seats give orders on
        // different ticks and at varying times.
        if ((mc.world >> 7) % 5 == 0 && ls.nextTick % 4 == (uint32_t)i % 4) {
            LanCommand c{};
            c.senderSlot = (uint8_t)i;
            c.targetId = (int32_t)(mc.world & 0xffff);
            // The sender queues its own command for the same tick it sends, so it applies the
            // order when every other machine does, never at once.
            uint32_t t = LanLockstep_LocalCommandTick(&ls);
            uint8_t buf[LAN_TIMED_COMMAND_SIZE];
            LanTimedCommand_Encode(&c, t, buf);
            Send(i, PKT_COMMAND, buf, sizeof buf);
            LanLockstep_Queue(&ls, i, t, &c);
        }
        int due = LanLockstep_AddFrameTime(&ls, dt);
        for (int k = 0; k < due; k++) {
            // The local tick is closed and reported before CanRun is asked, so a machine that must
            // wait still tells the others how far it has closed.
            int64_t closed = LanLockstep_CloseLocal(&ls);
            if (closed >= 0) {
                uint8_t buf[LAN_TICK_REPORT_SIZE];
                LanTickReport_Encode(i, (uint32_t)closed, buf);
                Send(i, PKT_TICK_REPORT, buf, sizeof buf);
            }
            // When some pacing seat has not closed the tick, the rest of this frame's due ticks
            // are not run here.
            if (!LanLockstep_CanRun(&ls, now)) break;
            LanCommand c;
            int seat;
            while (LanLockstep_PopCommand(&ls, &c, &seat)) Fold(&mc.world, ((uint64_t)seat << 32) | (uint32_t)c.targetId);
            // Folding the tick number changes the world on every tick, even one without commands.
            Fold(&mc.world, ls.nextTick);
            // Flipped after the tick's fold, so from here only the planted seat's world differs.
            if (i == plantedSeat && ls.nextTick == plantedTick) mc.world ^= 1;
            // At a hash tick the machine records and broadcasts its hash and hands it to its own
            // OnHash, which compares it with the others'; the planted test shows the spacing: a
            // flip at 307 is first compared at 330.
            if (LanLockstep_IsHashTick(ls.nextTick)) {
                mc.hashes.push_back({ls.nextTick, mc.world});
                uint8_t buf[LAN_WORLD_HASH_SIZE];
                LanWorldHash_Encode(i, ls.nextTick, mc.world, buf);
                Send(i, PKT_WORLD_HASH, buf, sizeof buf);
                LanLockstep_OnHash(&ls, i, ls.nextTick, mc.world);
            }
            // FinishTick advances nextTick, so the checks above saw the tick being run.
            LanLockstep_FinishTick(&ls);
        }
    }

    // Steps one millisecond at a time, delivering first so packets due now are heard before any
    // frame, then running each live machine whose frame time has come.
    void Run(uint32_t untilMs) {
        for (; now < untilMs; now++) {
            Deliver();
            for (int i = 0; i < (int)m.size(); i++) {
                Machine &mc = m[i];
                if (!mc.alive || now < mc.nextFrameMs) continue;
                mc.nextFrameMs += 1000.0 / mc.fps;
                Frame(i, 1.0f / mc.fps);
                // Keeps the first millisecond a machine saw the desync.
                if (mc.ls.desync && mc.desyncNoticedMs == 0) mc.desyncNoticedMs = now;
            }
        }
    }
};

TEST(LanLockstepMatch, FourMachinesAtDifferentFrameRatesKeepOneWorld) {
    struct Case {
        std::vector<float> fps;
        uint32_t latency;
    };
    // Frame rates from 30 to 144 and one-hop latencies from 5 to 40 ms; with the relay, 40 ms is
    // 80 ms between clients.
    const Case cases[] = {
        {{60, 60, 60}, 5},
        {{60, 30, 144}, 5},
        {{144, 30, 60, 45}, 20},
        {{30, 144}, 40},
    };
    for (const Case &cs : cases) {
        Match match(cs.fps);
        match.latencyMs = cs.latency;
        match.Run(60 * 1000);
        const Machine &ref = match.m[0];
        // Sixty seconds at 30 ticks a second give about 60 hashes at one per 30 ticks, so 55 or
        // more shows the host was not held back.
        ASSERT_GE(ref.hashes.size(), 55u) << "the host kept pace with real time";
        for (const Machine &mc : match.m) {
            EXPECT_FALSE(mc.ls.desync);
            // No command came for a tick already run, so the input delay covered the latency in
            // every case.
            EXPECT_EQ(mc.ls.refused, 0);
            // Machines are compared over the hashes both have, and none may end more than two
            // hashes short of the host.
            size_t n = std::min(mc.hashes.size(), ref.hashes.size());
            EXPECT_GE(n + 2, ref.hashes.size()) << "no machine falls behind";
            for (size_t k = 0; k < n; k++) ASSERT_EQ(mc.hashes[k], ref.hashes[k]) << "second " << k;
        }
        // Commands really flowed: worlds would match trivially without them.
        EXPECT_GT(match.bytesSent, 60u * 30u * LAN_TICK_REPORT_SIZE);
    }
}

TEST(LanLockstepMatch, APlantedDivergenceIsNoticedWithinTwoSecondsEverywhere) {
    Match match({60, 30, 144});
    match.plantedSeat = 2;
    match.plantedTick = 300 + 7;  // between two hash ticks
    match.Run(20 * 1000);
    // 307 ticks at 30 a second is 10233 ms, so every machine must notice by 12233 ms.
    const uint32_t plantedMs = match.plantedTick * 1000 / LOCKSTEP_TICKS_PER_SECOND;
    for (const Machine &mc : match.m) {
        ASSERT_TRUE(mc.ls.desync);
        // 330 is the first hash tick after the flip at 307, where the worlds are first compared.
        EXPECT_EQ(mc.ls.desyncTick, 330u);
        EXPECT_NE(mc.ls.desyncLocal, mc.ls.desyncRemote);
        EXPECT_LE(mc.desyncNoticedMs, plantedMs + 2000);
        // Noticing at 330, a machine runs at most 60 more ticks, two seconds' worth.
        EXPECT_LE(mc.ls.nextTick, 331u + 2 * LOCKSTEP_TICKS_PER_SECOND) << "a machine that noticed stops";
    }
}

TEST(LanLockstepMatch, ASilentMachineIsAwaitedThenDroppedByTheHostAndTheOthersGoOn) {
    Match match({60, 60, 30});
    match.Run(5000);
    match.m[1].alive = false;
    const uint32_t killed = match.now;
    const uint32_t tickAtKill = match.m[0].ls.nextTick;
    // Past the notice time, the host and seat 2 both name seat 1 as the seat they wait for, having
    // run at most the input delay plus one past the kill.
    match.Run(killed + LOCKSTEP_WAIT_NOTICE_MS + 500);
    for (int i : {0, 2}) {
        EXPECT_EQ(LanLockstep_WaitingSeat(&match.m[i].ls, match.now), 1) << i;
        EXPECT_LE(match.m[i].ls.nextTick, tickAtKill + LOCKSTEP_INPUT_DELAY + 1);
    }
    // By 12 s the host has dropped seat 1 and seat 2 has applied the host's drop packet; both run
    // more than a second past the kill and still agree.
    match.Run(killed + 12000);
    for (int i : {0, 2}) {
        EXPECT_EQ(match.m[i].ls.droppedMask, 1u << 1);
        EXPECT_EQ(LanLockstep_WaitingSeat(&match.m[i].ls, match.now), -1);
        EXPECT_GT(match.m[i].ls.nextTick, tickAtKill + LOCKSTEP_TICKS_PER_SECOND) << "going on again";
        EXPECT_FALSE(match.m[i].ls.desync);
    }
    size_t n = std::min(match.m[0].hashes.size(), match.m[2].hashes.size());
    for (size_t k = 0; k < n; k++) ASSERT_EQ(match.m[0].hashes[k], match.m[2].hashes[k]);
}

// Seats 1 and 2 find the host silent, but Frame acts on SilentSeat only for seat 0, so neither
// drops it and both stall within two input delays.
TEST(LanLockstepMatch, ClientsNeverDropAnybodyOnTheirOwnAndWaitForASilentHost) {
    Match match({60, 60, 30});
    match.Run(5000);
    match.m[0].alive = false;
    const uint32_t tick = match.m[1].ls.nextTick;
    match.Run(match.now + 3 * LOCKSTEP_DROP_MS);
    for (int i : {1, 2}) {
        EXPECT_EQ(match.m[i].ls.droppedMask, 0u) << i;
        EXPECT_EQ(LanLockstep_WaitingSeat(&match.m[i].ls, match.now), 0) << i;
        EXPECT_LE(match.m[i].ls.nextTick, tick + 2 * LOCKSTEP_INPUT_DELAY) << "nobody plays on alone";
        EXPECT_EQ(LanLockstep_SilentSeat(&match.m[i].ls, match.now), 0) << "the host is silent, and only that";
    }
}

// Seat 0 of three; seat 1 queues for ticks 5, 9, 10 and 12 and reports only up to 9, while seats 0
// and 2 report up to 40.
TEST(LanLockstepDrop, ADroppedSeatsCommandsFromItsTickApplyNowhereAndItStopsPacingThere) {
    LanLockstep ls;
    LanLockstep_Begin(&ls, 0, 0x7, 0);
    LanCommand c{};
    for (uint32_t t : {5u, 9u, 10u, 12u}) ASSERT_TRUE(LanLockstep_Queue(&ls, 1, t, &c));
    ASSERT_TRUE(LanLockstep_Queue(&ls, 2, 12, &c));
    LanLockstep_OnReport(&ls, 1, 9, 0);
    LanLockstep_OnReport(&ls, 2, 40, 0);
    LanLockstep_OnReport(&ls, 0, 40, 0);
    EXPECT_EQ(LanLockstep_DropTick(&ls, 1), 10u) << "its last report plus one";
    LanLockstep_DropSeat(&ls, 1, 10);
    EXPECT_EQ(ls.droppedMask, 1u << 1);
    EXPECT_EQ(ls.pendingCount, 3) << "ticks 5 and 9 of seat 1 and seat 2's stay";
    EXPECT_FALSE(LanLockstep_Queue(&ls, 1, 10, &c)) << "late commands of the seat are refused";
    EXPECT_TRUE(LanLockstep_Queue(&ls, 1, 9, &c)) << "before its drop tick it still counts";
    LanLockstep_DropSeat(&ls, 1, 20);
    EXPECT_EQ(ls.dropFrom[1], 10u) << "a second drop keeps the earlier tick";
    // Its hash after the drop is ignored, before it compared as ever.
    EXPECT_TRUE(LanLockstep_OnHash(&ls, 0, 30, 111));
    EXPECT_TRUE(LanLockstep_OnHash(&ls, 1, 30, 222));
    EXPECT_FALSE(ls.desync);
    // Ticks up to 9 wait for it as before; from 10 on nothing does.
    int ran = 0;
    // Runs ticks 0 to 29: seat 1's report of 9 covers every tick up to its drop, and the other
    // seats reported 40.
    while (LanLockstep_CanRun(&ls, 0) && ls.nextTick < 30) {
        LanCommand out;
        int seat = -1;
        while (LanLockstep_PopCommand(&ls, &out, &seat)) EXPECT_TRUE(seat != 1 || ls.nextTick < 10) << ls.nextTick;
        LanLockstep_FinishTick(&ls);
        ran++;
    }
    EXPECT_EQ(ls.nextTick, 30u);
    EXPECT_EQ(ls.pacingMask & (1u << 1), 0u);
    // Nothing has been heard since time 0, so at twice the drop time seat 2 is named while the
    // dropped seat 1 is skipped.
    EXPECT_EQ(LanLockstep_SilentSeat(&ls, LOCKSTEP_DROP_MS * 2), 2) << "a dropped seat is not dropped again";
    // A drop for a tick already run takes effect at the next one.
    LanLockstep_DropSeat(&ls, 2, 3);
    EXPECT_EQ(ls.dropFrom[2], 30u);
}

TEST(LanLockstepDelay, AnnouncedDelaysTakeEffectAtTheirTickInOrder) {
    LanLockstep ls;
    LanLockstep_Begin(&ls, 0, 0x1, 0);
    LanLockstep_ScheduleInputDelay(&ls, 6, 9);
    LanLockstep_ScheduleInputDelay(&ls, 4, 5);
    LanLockstep_ScheduleInputDelay(&ls, 6, 7);  // the later word for tick 6 wins
    struct Step {
        uint32_t tick;
        int delay;
        int64_t closed;
    };
    // The closed tick is nextTick plus the delay minus one: tick 4 with delay 5 closes 8, tick 6
    // with delay 7 closes 12. At tick 0 the tick it would close, 2, lies within the first delay
    // ticks, so it returns -1.
    const Step steps[] = {{0, 3, -1}, {1, 3, 3}, {3, 3, 5}, {4, 5, 8}, {5, 5, 9}, {6, 7, 12}, {7, 7, 13}};
    for (const Step &st : steps) {
        ls.nextTick = st.tick;
        EXPECT_EQ(LanLockstep_CloseLocal(&ls), st.closed) << "tick " << st.tick;
        EXPECT_EQ(ls.inputDelay, st.delay) << "tick " << st.tick;
    }
    // A shorter window never reopens what is closed: commands still go
    // after the last closed tick.
    LanLockstep_ScheduleInputDelay(&ls, 8, 2);
    ls.nextTick = 8;
    // Tick 8 with delay 2 would close 9, already behind 13, so nothing closes and the next local
    // command goes to 14.
    EXPECT_EQ(LanLockstep_CloseLocal(&ls), -1);
    EXPECT_EQ(ls.inputDelay, 2);
    EXPECT_EQ(LanLockstep_LocalCommandTick(&ls), 14u);
    // More announcements than places: the oldest takes effect early, none is lost.
    for (int k = 0; k < LOCKSTEP_DELAY_CHANGES + 2; k++) LanLockstep_ScheduleInputDelay(&ls, 100 + (uint32_t)k, 3 + k);
    // Far past every scheduled tick, so all announcements are applied: the last one's delay
    // remains and no change is left waiting.
    ls.nextTick = 200;
    LanLockstep_CloseLocal(&ls);
    EXPECT_EQ(ls.inputDelay, 3 + LOCKSTEP_DELAY_CHANGES + 1);
    EXPECT_EQ(ls.delayChangeCount, 0);
}

// Worked case: 130 ms with 10 ms jitter needs 130 + 20 + 33.3 = 183.3 ms, 5.5 ticks, rounded up to
// 6, plus one gives 7; 520 ms with 20 would need 19 and is capped at 15; negative or NaN input
// gives the floor 2 and infinity the cap.
TEST(LanLockstepDelay, TheDelayCoversTheRoundTripAndItsJitterWithinTwoToFifteenTicks) {
    struct Case {
        float rtt, jitter;
        int ticks;
    };
    // 33.3 ms a tick; need = rtt + 2 jitter + a tick, rounded up, plus one.
    const Case cases[] = {
        {0, 0, 2},     {5, 1, 3},     {40, 5, 4},    {130, 10, 7},  {320, 15, 13},
        {520, 20, 15}, {5000, 0, 15}, {-1, -1, 2},   {NAN, 0, 2},   {INFINITY, 0, 15},
    };
    for (const Case &c : cases) EXPECT_EQ(LanLockstep_DelayForRtt(c.rtt, c.jitter), c.ticks) << c.rtt << " " << c.jitter;
    // The window it gives really covers the trip: (ticks - 1) ticks are at
    // least the round trip up to the cap.
    for (float rtt = 0; rtt < 400; rtt += 7)
        EXPECT_GE((LanLockstep_DelayForRtt(rtt, 0) - 1) * 1000.0f / LOCKSTEP_TICKS_PER_SECOND, rtt) << rtt;
}

}  // namespace
