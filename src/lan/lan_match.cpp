// The match's lockstep over the connections: its packets in and out, the
// start of a match and the per-tick entry points the game calls.
#include <cstdio>

#include "lan/lan_lockstep.h"
#include "lan/lan_session.h"
#include "lan/lan_session_state.h"

using namespace lan_detail;

namespace lan_detail {

// A lockstep packet that arrived from `fromSeat` (host: the client itself;
// client: whoever the host relayed). Returns false when it was not one.
bool lockstepReceive(int type, const uint8_t *payload, int length, int fromSeat) {
    const uint32_t now = GetTickCount();
    if (type == PKT_TICK_REPORT) {
        int seat = 0;
        uint32_t tick = 0;
        if (!g_lan.lockstepLive || !LanTickReport_Decode(payload, length, &seat, &tick)) return false;
        if (fromSeat >= 0 && (seat != fromSeat || g_lan.lockstep.dropFrom[seat] != LOCKSTEP_NO_DROP)) return false;
        LanLockstep_OnReport(&g_lan.lockstep, seat, tick, now);
        return true;
    }
    if (type == PKT_WORLD_HASH) {
        int seat = 0;
        uint32_t tick = 0;
        uint64_t hash = 0;
        if (!g_lan.lockstepLive || !LanWorldHash_Decode(payload, length, &seat, &tick, &hash)) return false;
        if (fromSeat >= 0 && (seat != fromSeat || g_lan.lockstep.dropFrom[seat] != LOCKSTEP_NO_DROP)) return false;
        LanLockstep_Heard(&g_lan.lockstep, seat, now);
        LanLockstep_OnHash(&g_lan.lockstep, seat, tick, hash);
        return true;
    }
    return false;
}

// Starts the match's lockstep: every human seat of the room paces it.
void lockstepBegin(void) {
    uint8_t mask = 0;
    for (int i = 0; i < LAN_MAX_SEATS; i++)
        if (g_lan.roomState.slots[i].kind == LAN_SLOT_HUMAN) mask = (uint8_t)(mask | (1u << i));
    mask = (uint8_t)(mask | (1u << g_lan.localSlotIdx));
    const uint32_t now = GetTickCount();
    LanLockstep_Begin(&g_lan.lockstep, g_lan.localSlotIdx, mask, now);
    LanLockstep_SetInputDelay(&g_lan.lockstep, g_lan.lockstepInputDelay);
    for (int i = 0; i < LAN_MAX_SEATS; i++)
        LanText_Copy(g_lan.lockstepNames[i], LAN_NAME_SIZE, g_lan.roomState.slots[i].name);
    g_lan.lockstepLive = true;
    g_lan.matchEnd = LAN_MATCH_ON;
    g_lan.heartbeatMs = now;
    g_lan.announcedDelay = g_lan.lockstep.inputDelay;
    g_lan.lowerReviews = 0;
    g_lan.delayReviewTimer = 0.0f;
    // The lobby's pings already tell the host what the seats need: the
    // match starts with it rather than a second later.
    if (g_lan.isHosting) hostMatchUpdate(0.0f);
}

void lockstepHeartbeat(void) {
    if (!g_lan.lockstepLive || g_lan.matchEnd != LAN_MATCH_ON) return;
    const uint32_t now = GetTickCount();
    if (now - g_lan.heartbeatMs < HEARTBEAT_MS) return;
    g_lan.heartbeatMs = now;
    uint8_t payload[LAN_TICK_REPORT_SIZE];
    LanTickReport_Encode(g_lan.localSlotIdx, g_lan.lockstep.reported[g_lan.localSlotIdx], payload);
    lockstepSend(PKT_TICK_REPORT, payload, LAN_TICK_REPORT_SIZE);
}

// ---------------------------------------------------------------- host: drops and the input delay

void hostDropSeat(int seat, const char *why) {
    LanLockstep &ls = g_lan.lockstep;
    if (!g_lan.isHosting || !g_lan.lockstepLive || seat < 1 || seat >= LAN_MAX_SEATS) return;
    if ((ls.pacingMask & (1u << seat)) == 0 || ls.dropFrom[seat] != LOCKSTEP_NO_DROP) return;
    const uint32_t tick = LanLockstep_DropTick(&ls, seat);
    LanLockstep_DropSeat(&ls, seat, tick);
    uint8_t payload[LAN_SEAT_DROP_SIZE];
    LanSeatDrop_Encode(seat, tick, payload);
    for (int j = 1; j < LAN_MAX_SEATS; j++)
        if (g_lan.hostClients[j].inUse && g_lan.hostClients[j].joined) hostSend(j, PKT_SEAT_DROP, payload, LAN_SEAT_DROP_SIZE);
    char line[LAN_CHAT_TEXT_SIZE];
    snprintf(line, sizeof line, "[系统] 玩家 %.31s %s，移出对局 (单位保留)", g_lan.lockstepNames[seat], why);
    systemChat(line);
}

void hostNoteRoundTrip(int seat, float ms) {
    if (seat < 0 || seat >= LAN_MAX_SEATS || !(ms >= 0.0f && ms < 60000.0f)) return;
    if (!g_lan.rttKnown[seat]) {
        g_lan.rttKnown[seat] = true;
        g_lan.rttMs[seat] = ms;
        g_lan.rttVarMs[seat] = ms * 0.25f;
        return;
    }
    // A pong held up by an outage says nothing of the link's delay once it
    // is back: one sample may at most double the estimate (and 200 ms), so
    // a slower link is still followed within a few pings.
    const float cap = g_lan.rttMs[seat] * 2.0f + 200.0f;
    if (ms > cap) ms = cap;
    // Smoothed as a transport smooths its own round trips: the mean follows
    // by an eighth, the variation by a quarter.
    const float err = ms - g_lan.rttMs[seat];
    g_lan.rttMs[seat] += err * 0.125f;
    g_lan.rttVarMs[seat] += ((err < 0.0f ? -err : err) - g_lan.rttVarMs[seat]) * 0.25f;
}

void hostAnnounceDelay(int delay) {
    LanLockstep &ls = g_lan.lockstep;
    // Past everything the host has closed: no client can have run that tick
    // yet, since the host's later reports follow this packet.
    const uint32_t tick = ls.reported[ls.localSeat] + 1;
    LanLockstep_ScheduleInputDelay(&ls, tick, delay);
    g_lan.announcedDelay = delay;
    uint8_t payload[LAN_INPUT_DELAY_SIZE];
    LanInputDelay_Encode(delay, tick, payload);
    for (int j = 1; j < LAN_MAX_SEATS; j++)
        if (g_lan.hostClients[j].inUse && g_lan.hostClients[j].joined)
            hostSend(j, PKT_INPUT_DELAY, payload, LAN_INPUT_DELAY_SIZE);
}

void hostMatchUpdate(float dt) {
    LanLockstep &ls = g_lan.lockstep;
    const uint32_t now = GetTickCount();
    for (int seat = LanLockstep_SilentSeat(&ls, now); seat >= 0; seat = LanLockstep_SilentSeat(&ls, now))
        hostDropSeat(seat, "已超时");
    if (g_lan.delayFixed) return;
    g_lan.delayReviewTimer -= dt;
    if (g_lan.delayReviewTimer > 0.0f) return;
    g_lan.delayReviewTimer = DELAY_REVIEW_PERIOD;
    // The slowest seat still in the match sets the delay for everybody.
    int target = 0;
    for (int s = 1; s < LAN_MAX_SEATS; s++) {
        if ((ls.pacingMask & (1u << s)) == 0 || ls.dropFrom[s] != LOCKSTEP_NO_DROP || !g_lan.rttKnown[s]) continue;
        const int need = LanLockstep_DelayForRtt(g_lan.rttMs[s], g_lan.rttVarMs[s]);
        if (need > target) target = need;
    }
    if (target == 0) return;
    if (target > g_lan.announcedDelay) {
        g_lan.lowerReviews = 0;
        hostAnnounceDelay(target);
    } else if (target < g_lan.announcedDelay) {
        if (++g_lan.lowerReviews >= DELAY_LOWER_REVIEWS) {
            g_lan.lowerReviews = 0;
            hostAnnounceDelay(target);
        }
    } else {
        g_lan.lowerReviews = 0;
    }
}

// ---------------------------------------------------------------- client: what the host decided

void clientMatchControl(int type, const uint8_t *payload, int length) {
    if (!g_lan.lockstepLive) return;
    LanLockstep &ls = g_lan.lockstep;
    uint32_t tick = 0;
    if (type == PKT_INPUT_DELAY) {
        int delay = 0;
        if (!g_lan.delayFixed && LanInputDelay_Decode(payload, length, &delay, &tick))
            LanLockstep_ScheduleInputDelay(&ls, tick, delay);
        return;
    }
    int seat = 0;
    if (type != PKT_SEAT_DROP || !LanSeatDrop_Decode(payload, length, &seat, &tick) || seat == 0) return;
    if ((ls.droppedMask & (1u << seat)) != 0) return;
    LanLockstep_DropSeat(&ls, seat, tick);
    char line[LAN_CHAT_TEXT_SIZE];
    if (seat == g_lan.localSlotIdx) {
        g_lan.matchEnd = LAN_MATCH_DROPPED;
        snprintf(line, sizeof line, "[系统] %s", TEXT_LOCAL_DROPPED);
    } else {
        snprintf(line, sizeof line, "[系统] 玩家 %.31s 已移出对局 (单位保留)", g_lan.lockstepNames[seat]);
    }
    systemChat(line);
}

// To every other machine: the host sends to each client, a client to the
// host (which relays).
void lockstepSend(int type, const uint8_t *payload, int length) {
    if (g_lan.isHosting) hostRelayRaw(type, payload, length, -1);
    else if (g_lan.isClient && g_lan.clientConnected) clientSend(type, payload, length);
}

}  // namespace lan_detail

bool Lan_LockstepActive(void) { return g_lan.lockstepLive; }

void Lan_SetLockstepInputDelay(int ticks) {
    g_lan.delayFixed = ticks > 0;
    g_lan.lockstepInputDelay = ticks > 0 ? ticks : LOCKSTEP_INPUT_DELAY;
    if (g_lan.lockstepLive) LanLockstep_SetInputDelay(&g_lan.lockstep, g_lan.lockstepInputDelay);
}

LanMatchEnd Lan_GetMatchEnd(void) { return g_lan.matchEnd; }

const char *Lan_GetMatchEndText(void) {
    if (g_lan.matchEnd == LAN_MATCH_DROPPED) return TEXT_LOCAL_DROPPED;
    if (g_lan.matchEnd == LAN_MATCH_HOST_LEFT) return TEXT_HOST_LEFT;
    return nullptr;
}

int Lan_LockstepInputDelay(void) { return g_lan.lockstepLive ? g_lan.lockstep.inputDelay : 0; }

bool Lan_LockstepWaitInfo(LanWaitInfo *out) {
    if (!g_lan.lockstepLive || g_lan.matchEnd != LAN_MATCH_ON) return false;
    const LanLockstep &ls = g_lan.lockstep;
    const uint32_t now = GetTickCount();
    int seat = LanLockstep_WaitingSeat(&ls, now);
    if (seat < 0) return false;
    // Everything a client hears comes through the host: when the host has
    // been silent as long as the seat that is behind, it is the host that
    // is awaited.
    if (!g_lan.isHosting && seat != 0 && LanLockstep_SilenceMs(&ls, 0, now) >= LanLockstep_SilenceMs(&ls, seat, now))
        seat = 0;
    if (out != nullptr) {
        // The host drops a seat silent for 10 s; a client counts a host
        // silent for 30 s as gone.
        const uint32_t limit = seat == 0 ? LAN_HOST_LOST_MS : LOCKSTEP_DROP_MS;
        const uint32_t silent = LanLockstep_SilenceMs(&ls, seat, now);
        out->seat = seat;
        out->name = g_lan.lockstepNames[seat];
        out->waitedMs = now - ls.waitSinceMs;
        out->dropInMs = silent >= limit ? 0 : limit - silent;
        out->canDrop = g_lan.isHosting && seat != 0;
    }
    return true;
}

void Lan_HostDropSeat(int seat) { hostDropSeat(seat, "已被主机移出"); }

const LanLockstep *Lan_GetLockstep(void) { return g_lan.lockstepLive ? &g_lan.lockstep : nullptr; }

int64_t Lan_SendTimedCommand(const LanCommand *cmd) {
    if (!g_lan.lockstepLive || g_lan.matchEnd != LAN_MATCH_ON || cmd == nullptr ||
        cmd->unitCount > LAN_MAX_COMMAND_UNITS)
        return -1;
    const uint32_t tick = LanLockstep_LocalCommandTick(&g_lan.lockstep);
    if (!LanLockstep_Queue(&g_lan.lockstep, g_lan.localSlotIdx, tick, cmd)) return -1;
    uint8_t payload[LAN_TIMED_COMMAND_SIZE];
    LanTimedCommand_Encode(cmd, tick, payload);
    lockstepSend(PKT_COMMAND, payload, LAN_TIMED_COMMAND_SIZE);
    return tick;
}

int Lan_LockstepTicksDue(float dt) { return g_lan.lockstepLive ? LanLockstep_AddFrameTime(&g_lan.lockstep, dt) : 0; }

bool Lan_LockstepBeginTick(void) {
    if (!g_lan.lockstepLive || g_lan.matchEnd != LAN_MATCH_ON) return false;
    const int64_t closed = LanLockstep_CloseLocal(&g_lan.lockstep);
    if (closed >= 0) {
        uint8_t payload[LAN_TICK_REPORT_SIZE];
        LanTickReport_Encode(g_lan.localSlotIdx, (uint32_t)closed, payload);
        lockstepSend(PKT_TICK_REPORT, payload, LAN_TICK_REPORT_SIZE);
        g_lan.heartbeatMs = GetTickCount();
    }
    return LanLockstep_CanRun(&g_lan.lockstep, GetTickCount());
}

bool Lan_LockstepPopCommand(LanCommand *out, int *seat) {
    return g_lan.lockstepLive && LanLockstep_PopCommand(&g_lan.lockstep, out, seat);
}

bool Lan_LockstepIsHashTick(void) { return g_lan.lockstepLive && LanLockstep_IsHashTick(g_lan.lockstep.nextTick); }

void Lan_LockstepEndTick(uint64_t hash) {
    if (!g_lan.lockstepLive) return;
    const uint32_t tick = g_lan.lockstep.nextTick;
    if (LanLockstep_IsHashTick(tick)) {
        uint8_t payload[LAN_WORLD_HASH_SIZE];
        LanWorldHash_Encode(g_lan.localSlotIdx, tick, hash, payload);
        lockstepSend(PKT_WORLD_HASH, payload, LAN_WORLD_HASH_SIZE);
        LanLockstep_OnHash(&g_lan.lockstep, g_lan.localSlotIdx, tick, hash);
    }
    LanLockstep_FinishTick(&g_lan.lockstep);
}

const char *Lan_LockstepWaitingName(void) {
    if (!g_lan.lockstepLive) return nullptr;
    const int seat = LanLockstep_WaitingSeat(&g_lan.lockstep, GetTickCount());
    return seat < 0 ? nullptr : g_lan.lockstepNames[seat];
}
