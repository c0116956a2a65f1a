// Lockstep bookkeeping for a LAN match; its packets are in lan_protocol.h.
#include "lan/lan_lockstep.h"

#include <cmath>
#include <cstring>

// ---------------------------------------------------------------- schedule

static bool ValidSeat(int seat) { return seat >= 0 && seat < LAN_MAX_SEATS; }

void LanLockstep_Begin(LanLockstep *ls, int localSeat, uint8_t pacingMask, uint32_t nowMs) {
    if (ls == nullptr) return;
    memset(ls, 0, sizeof *ls);
    ls->localSeat = localSeat;
    ls->inputDelay = LOCKSTEP_INPUT_DELAY;
    ls->pacingMask = (uint8_t)(pacingMask & 0x0f);
    ls->desyncSeat = -1;
    for (int s = 0; s < LAN_MAX_SEATS; s++) {
        ls->reported[s] = LOCKSTEP_INPUT_DELAY - 1;
        ls->heardMs[s] = nowMs;
    }
}

void LanLockstep_SetInputDelay(LanLockstep *ls, int ticks) {
    if (ls == nullptr) return;
    ls->inputDelay = ticks < 1 ? 1 : ticks > LOCKSTEP_MAX_INPUT_DELAY ? LOCKSTEP_MAX_INPUT_DELAY : ticks;
}

uint32_t LanLockstep_LocalCommandTick(const LanLockstep *ls) {
    if (ls == nullptr || !ValidSeat(ls->localSeat)) return 0;
    return ls->reported[ls->localSeat] + 1;
}

bool LanLockstep_Queue(LanLockstep *ls, int seat, uint32_t tick, const LanCommand *cmd) {
    if (ls == nullptr) return false;
    if (cmd == nullptr || !ValidSeat(seat) || tick < ls->nextTick || ls->pendingCount >= LOCKSTEP_MAX_PENDING) {
        ls->refused++;
        return false;
    }
    LockstepPending &p = ls->pending[ls->pendingCount++];
    p.tick = tick;
    p.seat = (uint8_t)seat;
    p.seq = ls->seqBySeat[seat]++;
    p.cmd = *cmd;
    return true;
}

void LanLockstep_Heard(LanLockstep *ls, int seat, uint32_t nowMs) {
    if (ls == nullptr || !ValidSeat(seat)) return;
    ls->heardMs[seat] = nowMs;
}

void LanLockstep_OnReport(LanLockstep *ls, int seat, uint32_t tick, uint32_t nowMs) {
    if (ls == nullptr || !ValidSeat(seat)) return;
    ls->heardMs[seat] = nowMs;
    if (tick > ls->reported[seat]) ls->reported[seat] = tick;
}

int LanLockstep_AddFrameTime(LanLockstep *ls, float dt) {
    if (ls == nullptr) return 0;
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    ls->clock += dt;
    const float step = 1.0f / (float)LOCKSTEP_TICKS_PER_SECOND;
    int due = (int)(ls->clock / step);
    if (due > LOCKSTEP_MAX_TICKS_PER_FRAME) {
        ls->clock = 0.0f;
        return LOCKSTEP_MAX_TICKS_PER_FRAME;
    }
    ls->clock -= (float)due * step;
    if (ls->clock < 0.0f) ls->clock = 0.0f;
    return due;
}

int64_t LanLockstep_CloseLocal(LanLockstep *ls) {
    if (ls == nullptr || !ValidSeat(ls->localSeat)) return -1;
    // Never below the agreed start (every seat counts as closed through
    // DELAY - 1), whatever window this machine uses.
    const int delay = ls->inputDelay > 0 ? ls->inputDelay : LOCKSTEP_INPUT_DELAY;
    const uint32_t through = ls->nextTick + (uint32_t)delay - 1;
    if (ls->reported[ls->localSeat] >= through) return -1;
    ls->reported[ls->localSeat] = through;
    return through;
}

// The first pacing seat (slot order) that has not reported nextTick, or -1.
static int FirstBehind(const LanLockstep *ls) {
    for (int s = 0; s < LAN_MAX_SEATS; s++) {
        if ((ls->pacingMask & (1u << s)) == 0) continue;
        if (ls->reported[s] < ls->nextTick) return s;
    }
    return -1;
}

bool LanLockstep_CanRun(LanLockstep *ls, uint32_t nowMs) {
    if (ls == nullptr || ls->desync) return false;
    for (int s = 0; s < LAN_MAX_SEATS; s++) {
        if (s == ls->localSeat || (ls->pacingMask & (1u << s)) == 0) continue;
        if (nowMs - ls->heardMs[s] >= LOCKSTEP_DROP_MS) {
            ls->pacingMask = (uint8_t)(ls->pacingMask & ~(1u << s));
            ls->droppedMask = (uint8_t)(ls->droppedMask | (1u << s));
        }
    }
    if (FirstBehind(ls) < 0) {
        ls->waiting = false;
        return true;
    }
    if (!ls->waiting) {
        ls->waiting = true;
        ls->waitSinceMs = nowMs;
    }
    return false;
}

int LanLockstep_WaitingSeat(const LanLockstep *ls, uint32_t nowMs) {
    if (ls == nullptr || !ls->waiting || nowMs - ls->waitSinceMs < LOCKSTEP_WAIT_NOTICE_MS) return -1;
    return FirstBehind(ls);
}

bool LanLockstep_PopCommand(LanLockstep *ls, LanCommand *out, int *seat) {
    if (ls == nullptr) return false;
    int best = -1;
    for (int i = 0; i < ls->pendingCount; i++) {
        const LockstepPending &p = ls->pending[i];
        if (p.tick != ls->nextTick) continue;
        if (best < 0 || p.seat < ls->pending[best].seat ||
            (p.seat == ls->pending[best].seat && p.seq < ls->pending[best].seq))
            best = i;
    }
    if (best < 0) return false;
    if (out != nullptr) *out = ls->pending[best].cmd;
    if (seat != nullptr) *seat = ls->pending[best].seat;
    ls->pending[best] = ls->pending[--ls->pendingCount];
    return true;
}

void LanLockstep_FinishTick(LanLockstep *ls) {
    if (ls == nullptr) return;
    for (int i = 0; i < ls->pendingCount;) {
        if (ls->pending[i].tick <= ls->nextTick)
            ls->pending[i] = ls->pending[--ls->pendingCount];
        else
            i++;
    }
    ls->nextTick++;
}

bool LanLockstep_IsHashTick(uint32_t tick) { return tick % LOCKSTEP_HASH_INTERVAL == 0; }

static const LockstepHash *FindHash(const LanLockstep *ls, int seat, uint32_t tick) {
    const LockstepHash &h = ls->hashes[seat][(tick / LOCKSTEP_HASH_INTERVAL) % LOCKSTEP_HASH_HISTORY];
    return (h.valid && h.tick == tick) ? &h : nullptr;
}

static bool Compare(LanLockstep *ls, int seat, uint32_t tick) {
    const LockstepHash *mine = FindHash(ls, ls->localSeat, tick);
    const LockstepHash *theirs = FindHash(ls, seat, tick);
    if (mine == nullptr || theirs == nullptr || mine->hash == theirs->hash) return true;
    if (!ls->desync) {
        ls->desync = true;
        ls->desyncTick = tick;
        ls->desyncSeat = seat;
        ls->desyncLocal = mine->hash;
        ls->desyncRemote = theirs->hash;
    }
    return false;
}

bool LanLockstep_OnHash(LanLockstep *ls, int seat, uint32_t tick, uint64_t hash) {
    if (ls == nullptr || !ValidSeat(seat) || !ValidSeat(ls->localSeat)) return true;
    LockstepHash &h = ls->hashes[seat][(tick / LOCKSTEP_HASH_INTERVAL) % LOCKSTEP_HASH_HISTORY];
    h.tick = tick;
    h.hash = hash;
    h.valid = true;
    if (seat != ls->localSeat) return Compare(ls, seat, tick);
    bool ok = true;
    for (int s = 0; s < LAN_MAX_SEATS; s++)
        if (s != seat && !Compare(ls, s, tick)) ok = false;
    return ok;
}
