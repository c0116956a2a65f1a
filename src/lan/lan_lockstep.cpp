// Lockstep bookkeeping for a LAN match; its packets are in lan_protocol.h.
#include "lan/lan_lockstep.h"

#include <cmath>
#include <cstring>

// ---------------------------------------------------------------- schedule

static bool ValidSeat(int seat) { return seat >= 0 && seat < LAN_MAX_SEATS; }

// Every seat starts as if it had already closed ticks 0..DELAY-1 with no commands, so tick 0 can
// run with no report yet. Only the low four bits of pacingMask are kept. heardMs starts now, so
// silence is counted from the start of the match.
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
        ls->dropFrom[s] = LOCKSTEP_NO_DROP;
    }
}

void LanLockstep_SetInputDelay(LanLockstep *ls, int ticks) {
    if (ls == nullptr) return;
    // Clamped to 1..LOCKSTEP_MAX_INPUT_DELAY; 0 becomes 1.
    ls->inputDelay = ticks < 1 ? 1 : ticks > LOCKSTEP_MAX_INPUT_DELAY ? LOCKSTEP_MAX_INPUT_DELAY : ticks;
}

uint32_t LanLockstep_LocalCommandTick(const LanLockstep *ls) {
    if (ls == nullptr || !ValidSeat(ls->localSeat)) return 0;
    // The first tick this machine has not yet closed, so a command stamped with it is still
    // accepted everywhere.
    return ls->reported[ls->localSeat] + 1;
}

bool LanLockstep_Queue(LanLockstep *ls, int seat, uint32_t tick, const LanCommand *cmd) {
    if (ls == nullptr) return false;
    // Refuses ticks already run, ticks at or after the seat's drop, and commands beyond
    // LOCKSTEP_MAX_PENDING. Each refusal is counted in `refused`.
    if (cmd == nullptr || !ValidSeat(seat) || tick < ls->nextTick || tick >= ls->dropFrom[seat] ||
        ls->pendingCount >= LOCKSTEP_MAX_PENDING) {
        ls->refused++;
        return false;
    }
    LockstepPending &p = ls->pending[ls->pendingCount++];
    p.tick = tick;
    p.seat = (uint8_t)seat;
    // A per-seat sequence number that records arrival order, which PopCommand uses to break ties.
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
    // The reported tick only grows, so a late or repeated report cannot move it back.
    if (tick > ls->reported[seat]) ls->reported[seat] = tick;
}

int LanLockstep_AddFrameTime(LanLockstep *ls, float dt) {
    if (ls == nullptr) return 0;
    // NaN, infinite or negative frame times add nothing.
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    ls->clock += dt;
    const float step = 1.0f / (float)LOCKSTEP_TICKS_PER_SECOND;
    int due = (int)(ls->clock / step);
    // When too many ticks are due, the clock is reset and the backlog is dropped instead of being
    // run later. For a 0.05 s step, a clock of 0.12 gives 2 ticks and leaves 0.02.
    if (due > LOCKSTEP_MAX_TICKS_PER_FRAME) {
        ls->clock = 0.0f;
        return LOCKSTEP_MAX_TICKS_PER_FRAME;
    }
    ls->clock -= (float)due * step;
    if (ls->clock < 0.0f) ls->clock = 0.0f;
    return due;
}

// Applies the earliest scheduled change and shifts the rest down one place.
static void ApplyDelayChange(LanLockstep *ls) {
    LanLockstep_SetInputDelay(ls, ls->delayChanges[0].delay);
    ls->delayChangeCount--;
    memmove(&ls->delayChanges[0], &ls->delayChanges[1], sizeof ls->delayChanges[0] * (size_t)ls->delayChangeCount);
}

void LanLockstep_ScheduleInputDelay(LanLockstep *ls, uint32_t tick, int ticks) {
    if (ls == nullptr) return;
    // When the list is full, the earliest change is applied early to make room.
    if (ls->delayChangeCount == LOCKSTEP_DELAY_CHANGES) ApplyDelayChange(ls);
    // Kept in tick order; a later announcement for the same tick wins.
    int at = ls->delayChangeCount;
    while (at > 0 && ls->delayChanges[at - 1].tick > tick) at--;
    if (at > 0 && ls->delayChanges[at - 1].tick == tick) {
        ls->delayChanges[at - 1].delay = ticks;
        return;
    }
    memmove(&ls->delayChanges[at + 1], &ls->delayChanges[at],
            sizeof ls->delayChanges[0] * (size_t)(ls->delayChangeCount - at));
    ls->delayChanges[at].tick = tick;
    ls->delayChanges[at].delay = ticks;
    ls->delayChangeCount++;
}

int LanLockstep_DelayForRtt(float rttMs, float jitterMs) {
    // Unknown or broken figures count as none; an endless one as the most.
    if (std::isnan(rttMs) || rttMs < 0.0f) rttMs = 0.0f;
    if (std::isnan(jitterMs) || jitterMs < 0.0f) jitterMs = 0.0f;
    const float tickMs = 1000.0f / (float)LOCKSTEP_TICKS_PER_SECOND;
    // The last closed tick must arrive before the window's other ticks have
    // run: (delay - 1) ticks cover the trip, its jitter twice over, and a
    // frame at each end of it.
    const float needMs = rttMs + 2.0f * jitterMs + 2.0f * tickMs * 0.5f;
    const float ticks = std::ceil(needMs / tickMs) + 1.0f;
    // Also catches an infinite or NaN result, which returns the maximum.
    if (!(ticks < (float)LAN_MAX_INPUT_DELAY)) return LAN_MAX_INPUT_DELAY;
    return ticks < (float)LAN_MIN_INPUT_DELAY ? LAN_MIN_INPUT_DELAY : (int)ticks;
}

int64_t LanLockstep_CloseLocal(LanLockstep *ls) {
    if (ls == nullptr || !ValidSeat(ls->localSeat)) return -1;
    while (ls->delayChangeCount > 0 && ls->delayChanges[0].tick <= ls->nextTick) ApplyDelayChange(ls);
    // Never below the agreed start (every seat counts as closed through
    // DELAY - 1), whatever window this machine uses.
    const int delay = ls->inputDelay > 0 ? ls->inputDelay : LOCKSTEP_INPUT_DELAY;
    const uint32_t through = ls->nextTick + (uint32_t)delay - 1;
    // With nextTick 10 and delay 3, through is 12. If the local seat has already closed that far
    // (for example after the delay shrank), nothing is closed and -1 is returned, so the report
    // never moves back.
    if (ls->reported[ls->localSeat] >= through) return -1;
    ls->reported[ls->localSeat] = through;
    return through;
}

// The first pacing seat (slot order) that has not reported nextTick, or -1.
static int FirstBehind(const LanLockstep *ls) {
    for (int s = 0; s < LAN_MAX_SEATS; s++) {
        // Seats outside the pacing mask, and seats dropped at or before nextTick, never hold the
        // match.
        if ((ls->pacingMask & (1u << s)) == 0 || ls->nextTick >= ls->dropFrom[s]) continue;
        if (ls->reported[s] < ls->nextTick) return s;
    }
    return -1;
}

bool LanLockstep_CanRun(LanLockstep *ls, uint32_t nowMs) {
    if (ls == nullptr || ls->desync) return false;
    if (FirstBehind(ls) < 0) {
        ls->waiting = false;
        return true;
    }
    // The wait start is taken only at the first failed check, so LanLockstep_WaitingSeat measures
    // from the start of the stall.
    if (!ls->waiting) {
        ls->waiting = true;
        ls->waitSinceMs = nowMs;
    }
    return false;
}

// A seat dropped from a tick already reached paces no more.
static void RetireDropped(LanLockstep *ls) {
    for (int s = 0; s < LAN_MAX_SEATS; s++)
        if (ls->nextTick >= ls->dropFrom[s]) ls->pacingMask = (uint8_t)(ls->pacingMask & ~(1u << s));
}

void LanLockstep_DropSeat(LanLockstep *ls, int seat, uint32_t tick) {
    if (ls == nullptr || !ValidSeat(seat)) return;
    // Ticks already run cannot be undone, so a drop takes effect at nextTick at the earliest.
    if (tick < ls->nextTick) tick = ls->nextTick;
    // Only an earlier drop replaces one already set; a later or repeated drop changes nothing.
    if (tick >= ls->dropFrom[seat]) return;
    ls->dropFrom[seat] = tick;
    ls->droppedMask = (uint8_t)(ls->droppedMask | (1u << seat));
    for (int i = 0; i < ls->pendingCount;) {
        if (ls->pending[i].seat == seat && ls->pending[i].tick >= tick)
            ls->pending[i] = ls->pending[--ls->pendingCount];
        else
            i++;
    }
    RetireDropped(ls);
}

uint32_t LanLockstep_DropTick(const LanLockstep *ls, int seat) {
    if (ls == nullptr || !ValidSeat(seat)) return 0;
    // The first tick the seat has not closed, but never a tick already run.
    const uint32_t after = ls->reported[seat] + 1;
    return after > ls->nextTick ? after : ls->nextTick;
}

uint32_t LanLockstep_SilenceMs(const LanLockstep *ls, int seat, uint32_t nowMs) {
    if (ls == nullptr || !ValidSeat(seat)) return 0;
    // Unsigned subtraction survives the clock wrapping.
    return nowMs - ls->heardMs[seat];
}

int LanLockstep_SilentSeat(const LanLockstep *ls, uint32_t nowMs) {
    if (ls == nullptr) return -1;
    for (int s = 0; s < LAN_MAX_SEATS; s++) {
        // The local seat, seats outside the pacing mask and seats already dropped are never
        // reported as silent.
        if (s == ls->localSeat || (ls->pacingMask & (1u << s)) == 0 || ls->dropFrom[s] != LOCKSTEP_NO_DROP) continue;
        if (nowMs - ls->heardMs[s] >= LOCKSTEP_DROP_MS) return s;
    }
    return -1;
}

int LanLockstep_WaitingSeat(const LanLockstep *ls, uint32_t nowMs) {
    // Names a seat only after the current stall has lasted LOCKSTEP_WAIT_NOTICE_MS.
    if (ls == nullptr || !ls->waiting || nowMs - ls->waitSinceMs < LOCKSTEP_WAIT_NOTICE_MS) return -1;
    return FirstBehind(ls);
}

bool LanLockstep_PopCommand(LanLockstep *ls, LanCommand *out, int *seat) {
    if (ls == nullptr) return false;
    int best = -1;
    for (int i = 0; i < ls->pendingCount; i++) {
        const LockstepPending &p = ls->pending[i];
        if (p.tick != ls->nextTick) continue;
        // Among the commands for nextTick, the lowest seat wins, then the earliest sequence. This
        // gives the same order on every machine, whatever order the commands arrived in.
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
        // Any command left for this tick or an earlier one is discarded before the tick advances.
        if (ls->pending[i].tick <= ls->nextTick)
            ls->pending[i] = ls->pending[--ls->pendingCount];
        else
            i++;
    }
    ls->nextTick++;
    RetireDropped(ls);
}

bool LanLockstep_IsHashTick(uint32_t tick) { return tick % LOCKSTEP_HASH_INTERVAL == 0; }

static const LockstepHash *FindHash(const LanLockstep *ls, int seat, uint32_t tick) {
    // A ring indexed by tick / LOCKSTEP_HASH_INTERVAL. An entry counts only when its stored tick
    // matches, so an overwritten older tick is not found.
    const LockstepHash &h = ls->hashes[seat][(tick / LOCKSTEP_HASH_INTERVAL) % LOCKSTEP_HASH_HISTORY];
    return (h.valid && h.tick == tick) ? &h : nullptr;
}

static bool Compare(LanLockstep *ls, int seat, uint32_t tick) {
    const LockstepHash *mine = FindHash(ls, ls->localSeat, tick);
    const LockstepHash *theirs = FindHash(ls, seat, tick);
    // A missing hash on either side counts as agreement. Only the first mismatch is recorded, and
    // later ones still return false.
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
    // Invalid input is reported as agreement.
    if (ls == nullptr || !ValidSeat(seat) || !ValidSeat(ls->localSeat)) return true;
    // A dropped seat's world after its drop is its own affair.
    if (seat != ls->localSeat && tick >= ls->dropFrom[seat]) return true;
    LockstepHash &h = ls->hashes[seat][(tick / LOCKSTEP_HASH_INTERVAL) % LOCKSTEP_HASH_HISTORY];
    h.tick = tick;
    h.hash = hash;
    h.valid = true;
    // A remote hash is compared with the local one; the local hash is compared with every other
    // seat's.
    if (seat != ls->localSeat) return Compare(ls, seat, tick);
    bool ok = true;
    for (int s = 0; s < LAN_MAX_SEATS; s++)
        if (s != seat && !Compare(ls, s, tick)) ok = false;
    return ok;
}
