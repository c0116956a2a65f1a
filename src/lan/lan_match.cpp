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
        if (fromSeat >= 0 && seat != fromSeat) return false;
        LanLockstep_OnReport(&g_lan.lockstep, seat, tick, now);
        return true;
    }
    if (type == PKT_WORLD_HASH) {
        int seat = 0;
        uint32_t tick = 0;
        uint64_t hash = 0;
        if (!g_lan.lockstepLive || !LanWorldHash_Decode(payload, length, &seat, &tick, &hash)) return false;
        if (fromSeat >= 0 && seat != fromSeat) return false;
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
    LanLockstep_Begin(&g_lan.lockstep, g_lan.localSlotIdx, mask, GetTickCount());
    LanLockstep_SetInputDelay(&g_lan.lockstep, g_lan.lockstepInputDelay);
    for (int i = 0; i < LAN_MAX_SEATS; i++)
        LanText_Copy(g_lan.lockstepNames[i], LAN_NAME_SIZE, g_lan.roomState.slots[i].name);
    g_lan.lockstepLive = true;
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
    g_lan.lockstepInputDelay = ticks;
    if (g_lan.lockstepLive) LanLockstep_SetInputDelay(&g_lan.lockstep, ticks);
}

const LanLockstep *Lan_GetLockstep(void) { return g_lan.lockstepLive ? &g_lan.lockstep : nullptr; }

int64_t Lan_SendTimedCommand(const LanCommand *cmd) {
    if (!g_lan.lockstepLive || cmd == nullptr || cmd->unitCount > LAN_MAX_COMMAND_UNITS) return -1;
    const uint32_t tick = LanLockstep_LocalCommandTick(&g_lan.lockstep);
    if (!LanLockstep_Queue(&g_lan.lockstep, g_lan.localSlotIdx, tick, cmd)) return -1;
    uint8_t payload[LAN_TIMED_COMMAND_SIZE];
    LanTimedCommand_Encode(cmd, tick, payload);
    lockstepSend(PKT_COMMAND, payload, LAN_TIMED_COMMAND_SIZE);
    return tick;
}

int Lan_LockstepTicksDue(float dt) { return g_lan.lockstepLive ? LanLockstep_AddFrameTime(&g_lan.lockstep, dt) : 0; }

bool Lan_LockstepBeginTick(void) {
    if (!g_lan.lockstepLive) return false;
    const int64_t closed = LanLockstep_CloseLocal(&g_lan.lockstep);
    if (closed >= 0) {
        uint8_t payload[LAN_TICK_REPORT_SIZE];
        LanTickReport_Encode(g_lan.localSlotIdx, (uint32_t)closed, payload);
        lockstepSend(PKT_TICK_REPORT, payload, LAN_TICK_REPORT_SIZE);
    }
    const uint8_t droppedBefore = g_lan.lockstep.droppedMask;
    const bool run = LanLockstep_CanRun(&g_lan.lockstep, GetTickCount());
    const uint8_t dropped = (uint8_t)(g_lan.lockstep.droppedMask & ~droppedBefore);
    for (int s = 0; s < LAN_MAX_SEATS; s++) {
        if ((dropped & (1u << s)) == 0) continue;
        char line[LAN_CHAT_TEXT_SIZE];
        snprintf(line, sizeof line, "[系统] 玩家 %.31s 已超时，移出对局 (单位保留)", g_lan.lockstepNames[s]);
        systemChat(line);
    }
    return run;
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
