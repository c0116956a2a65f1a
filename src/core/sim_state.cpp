// The simulation's state regions: a fixed list filled at program start.
#include "core/sim_state.h"

#include <cstring>

struct SimStateRegion {
    void *data;
    size_t bytes;
};

// Zero before any static initialiser runs, so registering from one is safe.
static SimStateRegion s_regions[SIM_STATE_MAX_REGIONS];
static int s_regionCount = 0;
static size_t s_bytes = 0;
static bool s_incomplete = false;

bool SimState_Register(void *data, size_t bytes) {
    if (data == nullptr || bytes == 0 || s_regionCount >= SIM_STATE_MAX_REGIONS) {
        s_incomplete = true;
        return false;
    }
    s_regions[s_regionCount++] = {data, bytes};
    s_bytes += bytes;
    return true;
}

bool SimState_IsComplete(void) { return !s_incomplete; }

size_t SimState_Bytes(void) { return s_bytes; }

void SimState_Save(uint8_t *out) {
    if (out == nullptr) return;
    for (int i = 0; i < s_regionCount; i++) {
        memcpy(out, s_regions[i].data, s_regions[i].bytes);
        out += s_regions[i].bytes;
    }
}

void SimState_Load(const uint8_t *in) {
    if (in == nullptr) return;
    for (int i = 0; i < s_regionCount; i++) {
        memcpy(s_regions[i].data, in, s_regions[i].bytes);
        in += s_regions[i].bytes;
    }
}
