// libFuzzer target over the impairment relay's core: the input is a
// script of packets from any peer (any bytes, any length), clock steps,
// link settings and cut/freeze windows, and deliveries drained along the
// way. Nothing may crash, leak out of the pool, or deliver to a peer that
// does not exist.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "support/relay_core.h"

static RelayCore s_core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    const int peers = 1 + data[0] % RELAY_MAX_PEERS;
    s_core.Init(peers, 0x0A580000u, data[1]);
    uint64_t now = 0;
    size_t i = 2;
    uint8_t out[RELAY_PACKET_MAX];
    while (i < size) {
        const uint8_t op = data[i++];
        switch (op % 5) {
        case 0: {  // a packet: from, length, bytes
            if (i + 2 > size) return 0;
            const int from = (int)data[i] - 1;
            size_t len = data[i + 1] * 12u;
            i += 2;
            if (len > size - i) len = size - i;
            s_core.Receive(from, data + i, (int)len, now);
            i += len;
            break;
        }
        case 1:  // time passes
            if (i < size) now += (uint64_t)data[i++] * 997u;
            break;
        case 2: {  // a link: peer, delay, jitter, loss, reorder, dup
            if (i + 6 > size) return 0;
            RelayLink l;
            l.delayUs = data[i + 1] * 1000u;
            l.jitterUs = data[i + 2] * 500u;
            l.lossPpm = data[i + 3] * 3000u;
            l.reorderPpm = data[i + 4] * 3000u;
            l.dupPpm = data[i + 5] * 3000u;
            s_core.SetLink((int)data[i] - 1, l);
            i += 6;
            break;
        }
        case 3: {  // a window: kind, peer, start, length
            if (i + 4 > size) return 0;
            RelayEvent e;
            e.kind = data[i] % 3;
            e.peer = (int)data[i + 1] - 1;
            e.fromUs = now + data[i + 2] * 1000u;
            e.untilUs = e.fromUs + data[i + 3] * 1000u;
            s_core.AddEvent(e);
            i += 4;
            break;
        }
        default: {
            int to = -1, n;
            while ((n = s_core.Next(now, &to, out, (int)sizeof out)) >= 0)
                if (to < 0 || to >= peers || n > RELAY_PACKET_MAX) abort();
            break;
        }
        }
        if (s_core.Pending() < 0 || s_core.Pending() > RELAY_POOL_SIZE) abort();
    }
    // Everything left falls due in the end.
    int to = -1;
    while (s_core.Next(UINT64_MAX - 1, &to, out, (int)sizeof out) >= 0)
        if (to < 0 || to >= peers) abort();
    if (s_core.NextDueUs() != UINT64_MAX) abort();
    return 0;
}
