// libFuzzer target over everything the LAN module reads from the wire: the
// framing of a receive buffer, the host's dispatcher (three fake client
// connections) and the client's dispatcher, driven by one input.
//
// Input: the whole input is first fed through the framing in chunks; then
// it is read as records [selector u8][length u16 LE][bytes] where the
// selector picks the receiver: 0..2 the host's seats 1..3, 3 the client,
// 4 a host-side action (start the match, add or remove a computer seat,
// run the deferred work, re-admit a connection, run lockstep ticks, give a
// timed command of its own, drop a seat, review the input delay). The
// client runs lockstep ticks after each feed.
//
// It stops (abort) when the receive buffer would exceed its size, when a
// dispatched packet is not a whole, magic-led packet of at most 8192
// payload bytes, when anything the module queues to send does not frame
// cleanly, when a polled command (timed or not) carries more than 16 ids or
// comes from a seat outside 0..3, when the lockstep's pending pool
// overflows or it runs a tick twice, or when the module's own record
// checks fail.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lan/lan_lockstep.h"
#include "lan/lan_protocol.h"
#include "lan/lan_session.h"
#include "lan/lan_session_test.h"

namespace {

void Fail(const char *what) {
    fprintf(stderr, "lan_fuzz: %s\n", what);
    abort();
}

struct FrameCheck {
    const uint8_t *buf;
    int count;
};

bool CheckPacket(void *ctx, int type, const uint8_t *payload, int length) {
    (void)type;
    const FrameCheck *c = (const FrameCheck *)ctx;
    if (length < 0 || length > LAN_MAX_RECV_PAYLOAD) Fail("dispatched payload too long");
    const uint8_t *head = payload - LAN_HEADER_SIZE;
    if (head < c->buf || payload + length > c->buf + c->count) Fail("dispatched packet outside the buffer");
    if (memcmp(head, "HMBQ", 4) != 0) Fail("dispatched packet without magic");
    if ((head[4] | (head[5] << 8)) != length) Fail("dispatched length differs from its header");
    return true;
}

uint8_t s_rx[LAN_RX_BUFFER_SIZE];

void FuzzFraming(const uint8_t *data, size_t size) {
    int count = 0;
    size_t pos = 0;
    unsigned chunkSeed = size > 0 ? data[0] : 1;
    while (pos < size) {
        size_t n = 1 + (chunkSeed * 131u + pos) % 997u;
        if (n > size - pos) n = size - pos;
        if (n > (size_t)(LAN_RX_BUFFER_SIZE - count)) n = (size_t)(LAN_RX_BUFFER_SIZE - count);
        memcpy(s_rx + count, data + pos, n);
        count += (int)n;
        pos += n;
        FrameCheck ctx = {s_rx, count};
        const int before = count;
        LanFrame_Drain(s_rx, &count, CheckPacket, &ctx, nullptr);
        if (count < 0 || count > before || count > LAN_RX_BUFFER_SIZE) Fail("buffer count out of range");
        // A full buffer must always make progress, or the stream would stall.
        if (before == LAN_RX_BUFFER_SIZE && count == LAN_RX_BUFFER_SIZE) Fail("full buffer not drained");
        chunkSeed = chunkSeed * 1103515245u + 12345u;
    }
}

// Everything queued for sending must frame into whole packets of known types.
bool CheckSent(void *, int type, const uint8_t *, int length) {
    if (type < PKT_JOIN || type > PKT_INPUT_DELAY)
        Fail("sent an unknown type");
    if (length > LAN_MAX_RECV_PAYLOAD) Fail("sent a payload a receiver would drop");
    return true;
}

uint8_t s_sent[LAN_TX_QUEUE_SIZE];

void DrainSent(int seat) {
    int n = LanTest_TakeSent(seat, s_sent, (int)sizeof s_sent);
    if (n <= 0) return;
    LanFrame_Drain(s_sent, &n, CheckSent, nullptr, nullptr);
    if (n != 0) Fail("queued bytes do not frame into whole packets");
}

void CheckModule(void) {
    const char *fail = LanTest_CheckInvariants();
    if (fail != nullptr) Fail(fail);
    LanCommand c;
    while (Lan_PollCommand(&c))
        if (c.unitCount > LAN_MAX_COMMAND_UNITS) Fail("polled a command with more than 16 ids");
}

// Runs the lockstep ticks `dt` asks for, as a match frame does, with the
// hash taken from `seed`.
void RunTicks(float dt, unsigned seed) {
    const int due = Lan_LockstepTicksDue(dt);
    for (int k = 0; k < due; k++) {
        if (!Lan_LockstepBeginTick()) break;
        const LanLockstep *ls = Lan_GetLockstep();
        const uint32_t tick = ls != nullptr ? ls->nextTick : 0;
        LanCommand c;
        int seat = -1;
        while (Lan_LockstepPopCommand(&c, &seat)) {
            if (c.unitCount > LAN_MAX_COMMAND_UNITS) Fail("popped a command with more than 16 ids");
            if (seat < 0 || seat >= LAN_MAX_SEATS) Fail("popped a command of no seat");
        }
        Lan_LockstepEndTick(Lan_LockstepIsHashTick() ? 0x9e3779b97f4a7c15ull * (seed + tick) : 0);
        ls = Lan_GetLockstep();
        if (ls != nullptr && ls->nextTick != tick + 1) Fail("a tick did not advance by one");
        if (ls != nullptr && (ls->pendingCount < 0 || ls->pendingCount > LOCKSTEP_MAX_PENDING))
            Fail("pending pool out of range");
    }
}

void HostAction(const uint8_t *p, int n) {
    const int op = n > 0 ? p[0] % 10 : 0;
    const int arg = n > 1 ? p[1] : 0;
    switch (op) {
        case 0: Lan_StartGame(); break;
        case 1: Lan_AddAISlot(arg % 6, arg / 6 % 3); break;
        case 2: Lan_RemoveAISlot(arg % 5); break;
        case 3: LanTest_ProcessPending(); break;
        case 4: LanTest_HostAttachFake(); break;
        case 5: RunTicks((float)arg / 60.0f, (unsigned)arg); break;
        case 6:
            if (n >= 2 + LAN_COMMAND_SIZE) {
                LanCommand c;
                LanCommand_Decode(p + 2, &c);
                Lan_SendTimedCommand(&c);
            }
            break;
        case 8: Lan_HostDropSeat(arg % 5); break;
        case 9: LanTest_HostMatchUpdate((float)arg / 60.0f); break;
        default: Lan_SetSlotFaction(arg % 7 - 1, arg / 7 % 6); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzFraming(data, size);

    LanTest_HostOpenFake("Fuzz", "Host");
    for (int i = 0; i < 3; i++) LanTest_HostAttachFake();
    // The client lives in the same module state as the host, so its records
    // are collected first and fed after the host's run.
    static uint8_t clientBytes[1 << 16];
    size_t clientCount = 0;
    size_t pos = 0;
    while (pos + 3 <= size) {
        const int selector = data[pos] % 5;
        size_t n = (size_t)(data[pos + 1] | (data[pos + 2] << 8));
        pos += 3;
        if (n > size - pos) n = size - pos;
        const uint8_t *p = data + pos;
        pos += n;
        if (selector < 3) {
            LanTest_HostFeed(selector + 1, p, (int)n, false);
        } else if (selector == 3) {
            if (clientCount + n <= sizeof clientBytes) {
                memcpy(clientBytes + clientCount, p, n);
                clientCount += n;
            }
        } else {
            HostAction(p, (int)n);
        }
        for (int seat = 1; seat <= 3; seat++) DrainSent(seat);
        CheckModule();
    }
    Lan_StopHost();
    CheckModule();

    LanTest_ClientOpenFake("Fuzzer");
    DrainSent(-1);
    size_t at = 0;
    while (at < clientCount && Lan_IsClient()) {
        size_t n = 1 + (clientBytes[at] % 200);
        if (n > clientCount - at) n = clientCount - at;
        LanTest_ClientFeed(clientBytes + at, (int)n, false);
        RunTicks((float)(clientBytes[at] % 8) / 30.0f, clientBytes[at]);
        at += n;
        DrainSent(-1);
        CheckModule();
    }
    Lan_Shutdown();
    CheckModule();
    return 0;
}
