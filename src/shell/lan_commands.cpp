// The wire glue of a LAN match.
//
// A command comes from another program over the network: before the
// applier judges it against the world, the sender must be the seat whose
// stream carried it, playing that seat's faction, with at most 16 ids.
#include "shell/lan_commands.h"
#include "core/theme.h"

#include <cstdio>
#include <cstring>

#include "core/player_order.h"
#include "lan/lan_lockstep.h"
#include "lan/lan_session.h"
#include "platform/platform_sys.h"
#include "shell/match_engine.h"
#include "sim/entity_manager.h"
#include "sim/order_apply.h"
#include "ui/hud_state.h"
#include "ui/hud_view.h"

static const char *const TOAST_NO_SPEED_IN_LAN = "局域网对战：所有终端同步运行，无法暂停或变速";

static LanCommandObserver s_observer = nullptr;
static int64_t s_plantTick = -1;
static bool s_desyncShown = false;  // the mismatch of this match was reported
static int s_refusedCount = 0;      // timed commands refused at their tick this match
static bool s_matchConnected = false;  // the match had a live connection

void LanCommands_SetObserver(LanCommandObserver observer) { s_observer = observer; }

int LanCommands_GetRefusedCount(void) { return s_refusedCount; }

void LanCommands_TestPlantDivergence(int64_t tick) { s_plantTick = tick; }

// The sender check and the conversion to the one order record.
static bool ToCheckedOrder(const LanCommand *cmd, const LanRoomState *room, PlayerOrder *out) {
    if (cmd->senderSlot >= LAN_MAX_SEATS) return false;
    const int faction = cmd->senderFaction;
    if (faction != LanRoom_SeatFaction(room, cmd->senderSlot)) return false;
    return LanCommand_ToOrder(cmd, faction, out);
}

bool LanCommands_Apply(const LanCommand *cmd, const LanRoomState *room, int localSeat) {
    if (cmd == nullptr || room == nullptr) return false;
    if (cmd->senderSlot == localSeat) return false;
    PlayerOrder order;
    if (!ToCheckedOrder(cmd, room, &order)) return false;
    return MatchEngine_ApplyOrder(cmd->senderSlot, &order) == ORDER_APPLIED;
}

// The test-only nudge: the first active unit moves one world unit.
static void PlantDivergence(uint32_t tick) {
    if (s_plantTick < 0 || (uint32_t)s_plantTick != tick) return;
    int n = 0;
    Unit *units = EntityManager_GetAllUnits(&n);
    for (int i = 0; i < n; i++) {
        if (!units[i].active) continue;
        units[i].pos.x += 1.0f;
        break;
    }
}

// A lost host (or a host's own room closing) would otherwise only set the
// lobby's error text, which nobody sees during a match.
static void TellLostConnection(void) {
    const bool connected = Lan_IsConnected();
    // A match the network ended says so itself (below).
    if (s_matchConnected && !connected && Lan_GetMatchEnd() == LAN_MATCH_ON) {
        char text[HUD_TOAST_SIZE];
        const char *why = Lan_GetLastError();
        snprintf(text, sizeof text, "局域网连接中断：%s", why[0] != '\0' ? why : "与服务器断开连接");
        HUDView_ShowToast(&g_hud, text, THEME_CRIMSON);
    }
    s_matchConnected = connected;
}

// This machine was dropped, or the host left: the match ends here at once,
// with its result panel and the reason, never a dead screen.
static void EndByNetwork(void) {
    const char *why = Lan_GetMatchEndText();
    if (why == nullptr || MatchEngine_IsDecided(nullptr, nullptr, nullptr)) return;
    const LanLockstep *ls = Lan_GetLockstep();
    MatchEngine_EndByNetwork(ls != nullptr ? ls->nextTick : 0, why);
    HUDView_ShowToast(&g_hud, why, THEME_CRIMSON);
}

int LanCommands_LockstepFrame(float dt) {
    Lan_Update(dt);
    TellLostConnection();
    EndByNetwork();
    if (!Lan_LockstepActive()) return 0;
    const LanRoomState *room = Lan_GetRoomState();
    const LanLockstep *ls = Lan_GetLockstep();
    const int due = Lan_LockstepTicksDue(dt);
    int ran = 0;
    // A player whose HQ fell watches on: its machine keeps running (and
    // reporting) ticks until the match itself is decided.
    for (int k = 0; k < due && !MatchEngine_IsDecided(nullptr, nullptr, nullptr); k++) {
        if (!Lan_LockstepBeginTick()) break;
        const uint32_t tick = ls->nextTick;
        MatchEngine_BeginTick();
        LanCommand cmd;
        int seat = 0;
        while (Lan_LockstepPopCommand(&cmd, &seat)) {
            // The sender's seat is the one whose stream carried it.
            PlayerOrder order;
            const bool applied = cmd.senderSlot == seat && ToCheckedOrder(&cmd, room, &order) &&
                                 MatchEngine_ApplyOrder(seat, &order) == ORDER_APPLIED;
            if (!applied) s_refusedCount++;
            if (s_observer != nullptr) s_observer(&cmd, applied);
        }
        PlantDivergence(tick);
        MatchEngine_EndTick();
        Lan_LockstepEndTick(MatchEngine_GetTickHash());
        ran++;
    }
    // The picture stands as far into the next tick as the lockstep's clock
    // (at most a whole tick while a peer is awaited).
    const bool over = MatchEngine_IsDecided(nullptr, nullptr, nullptr);
    MatchEngine_SetAlpha(over ? 1.0f : ls->clock * (float)LOCKSTEP_TICKS_PER_SECOND);
    if (ls->desync && !s_desyncShown) {
        s_desyncShown = true;
        TraceLog(LOG_ERROR, "[Lan] 同步校验失败 tick %u: local %016llx, seat %d %016llx", ls->desyncTick,
                 (unsigned long long)ls->desyncLocal, ls->desyncSeat, (unsigned long long)ls->desyncRemote);
        HUDView_ShowToast(&g_hud, "同步校验失败", THEME_RED);
        MatchEngine_EndByDesync(ls->desyncTick);
    }
    // Waiting for a seat is shown by the waiting panel (world_view).
    return ran;
}

void LanCommands_RefuseSpeedAndPause(void) {
    if (g_hud.gameSpeed == 1.0f && !g_hud.paused) return;
    g_hud.gameSpeed = 1.0f;
    g_hud.paused = false;
    HUDView_ShowToast(&g_hud, TOAST_NO_SPEED_IN_LAN, THEME_AMBER);
}

bool LanCommands_SendTimed(const LanCommand *cmd) {
    if (cmd == nullptr || !Lan_LockstepActive()) return false;
    LanCommand c = *cmd;
    c.senderSlot = (uint8_t)Lan_GetLocalSlotIndex();
    c.senderFaction = (uint8_t)g_hud.localFaction;
    return Lan_SendTimedCommand(&c) >= 0;
}

bool LanCommands_SubmitOrder(const PlayerOrder *o) {
    if (o == nullptr || !Lan_LockstepActive()) return false;
    LanCommand c;
    // Single-player kinds (the injection, the tutorial's news) never travel.
    if (!LanCommand_FromOrder(o, &c)) return true;
    LanCommands_SendTimed(&c);
    return true;
}

void LanCommands_BeginMatch(void) {
    s_desyncShown = false;
    s_refusedCount = 0;
    // From here the local player's orders travel as timed commands.
    PlayerOrder_SetSink(LanCommands_SubmitOrder);
    Lan_ResetGameStartedFlag();
    s_matchConnected = Lan_IsConnected();
}
