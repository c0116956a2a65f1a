// Commands from the other machines of a LAN match, applied to this world.
//
// A command comes from another program over the network, so every field is
// checked before it reaches the simulation: the sender must be the seat it
// names with that seat's faction, ids act only on that faction's entities,
// a build is placed only where a local player could place it, and a move
// goes only to a real point on the map.
#include "shell/lan_commands.h"

#include "shell/world_input.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/config.h"
#include "lan/lan_lockstep.h"
#include "lan/lan_session.h"
#include "platform/platform_sys.h"
#include "shell/game.h"
#include "shell/match_setup.h"
#include "shell/world_hash.h"
#include "core/player_order.h"
#include "sim/economy.h"
#include "sim/entity_manager.h"
#include "sim/hq_upgrade.h"
#include "sim/victory.h"
#include "ui/hud_state.h"
#include "sim/pathfinder.h"
#include "ui/hud_view.h"

static const Color COLOUR_CRIMSON = {255, 45, 65, 255};
static const Color COLOUR_AMBER = {255, 205, 10, 255};

static bool CanSendTimed(void) { return g_isMultiplayerActive && Lan_LockstepActive(); }

static bool s_matchConnected = false;  // the LAN match had a live connection
static int s_droppedSeen = 0;
static LanCommandObserver s_observer = nullptr;

void LanCommands_SetObserver(LanCommandObserver observer) { s_observer = observer; }

int LanCommands_SeatFaction(const LanRoomState *room, int seat) {
    if (room == nullptr || seat < 0 || seat >= LAN_MAX_SEATS) return 0;
    const int f = room->slots[seat].faction;
    if (f >= FACTION_BLUE && f <= FACTION_YELLOW) return f;
    return seat == 0 ? FACTION_BLUE : FACTION_RED;
}

// The active unit with this id, when it belongs to `faction`.
static Unit *OwnUnit(int id, int faction) {
    Unit *u = EntityManager_GetUnit(id);
    return u != nullptr && u->faction == faction ? u : nullptr;
}

static float ClampToMap(float v) {
    const float edge = (float)(Config_GetMapSizeTiles() * TILE_SIZE);
    return v < 0.0f ? 0.0f : v > edge ? edge : v;
}

// Building types a player may place (not the HQ), on a footprint wholly
// inside the map and free: the test the placing player's own machine made.
static bool BuildSiteValid(int type, int tx, int ty) {
    if (type < 1 || type >= BUILDING_TYPE_COUNT) return false;
    const int n = Config_GetMapSizeTiles();
    const int w = G_BUILDING_CFG[type].widthTiles;
    const int h = G_BUILDING_CFG[type].heightTiles;
    // Compared without adding to tx or ty, which may be near INT_MAX.
    if (tx < 0 || ty < 0 || tx > n - w || ty > n - h) return false;
    return Pathfinder_IsAreaWalkable(tx, ty, w, h);
}

// Strikes of each faction already applied this match, by tick: a machine
// that sends strikes faster than the charge allows is refused.
static int64_t s_lastStrikeTick[FACTION_COUNT];
static int64_t s_strikeRechargeTicks = 0;  // the HUD's full charge, in ticks
static uint32_t s_applyTick = 0;  // the tick whose commands are being applied

// The sender check over the ids of a command: every id that names a living
// unit must name one of `faction`. Ids of fallen units are no fault (the
// unit may have died between the order and its tick).
static bool UnitsBelongTo(const LanCommand *cmd, int faction) {
    for (int i = 0; i < cmd->unitCount; i++) {
        const Unit *u = EntityManager_GetUnit(cmd->unitIds[i]);
        if (u != nullptr && u->faction != faction) return false;
    }
    return true;
}

// The active building with this id, when it belongs to `faction`.
static Building *OwnBuilding(int id, int faction) {
    Building *b = EntityManager_GetBuilding(id);
    return b != nullptr && b->faction == faction ? b : nullptr;
}

// The k-th place of an n-unit square grid centred on (x, y), kept on the
// map: the spots the world input gives a group it moves.
static Vector2 FormationSpot(float x, float y, int k, int n) {
    const int p = (int)ceilf(sqrtf((float)n));
    const float centre = (float)(p - 1) * 0.5f;
    Vector2 spot = {x + ((float)(k % p) - centre) * WORLD_INPUT_FORMATION_SPACING,
                    y + ((float)(k / p) - centre) * WORLD_INPUT_FORMATION_SPACING};
    WorldInput_ClampMoveTarget(spot, &spot);
    return spot;
}

static bool ApplyBuild(const LanCommand *cmd, int faction) {
    const int type = cmd->targetKind;
    if (!BuildSiteValid(type, cmd->tileX, cmd->tileY)) return false;
    // A type the sender's HQ level has not unlocked is refused like an
    // unpaid one: its own HUD would never have sent it.
    int count = 0;
    const Building *all = EntityManager_GetAllBuildings(&count);
    if (!HUDView_IsBuildingUnlocked(type, all, count, faction)) return false;
    Economy *econ = Economy_ForFaction(faction);
    const BuildingConfig &cfg = G_BUILDING_CFG[type];
    // Refused over the caps or beyond the stocks, as the sender's own
    // machine would have refused it.
    if (econ == nullptr || cfg.costChips > econ->chipCap || cfg.costCompute > econ->computeCap ||
        !Economy_CanAfford(econ, cfg.costChips, cfg.costCompute))
        return false;
    Building *b = EntityManager_SpawnBuilding(type, faction, cmd->tileX, cmd->tileY, false);
    if (b == nullptr) return false;
    Economy_Spend(econ, cfg.costChips, cfg.costCompute);
    // The builders the sender chose (its selected compilers), else the
    // nearest idle one.
    bool anyBuilder = false;
    for (int i = 0; i < cmd->unitCount; i++) {
        Unit *u = OwnUnit(cmd->unitIds[i], faction);
        if (u == nullptr || u->type != UNIT_COMPILER) continue;
        EntityManager_UnitConstructBuilding(u, b->id);
        anyBuilder = true;
    }
    if (!anyBuilder) {
        const float cx = ((float)b->tileX + (float)b->widthTiles * 0.5f) * TILE_SIZE;
        const float cy = ((float)b->tileY + (float)b->heightTiles * 0.5f) * TILE_SIZE;
        Unit *compiler = EntityManager_FindNearestIdleCompiler(faction, cx, cy);
        if (compiler != nullptr) EntityManager_UnitConstructBuilding(compiler, b->id);
    }
    return true;
}

static bool ApplyProduce(const LanCommand *cmd, int faction) {
    Building *b = OwnBuilding(cmd->targetId, faction);
    if (b == nullptr || !IsValidUnitType(cmd->targetKind)) return false;
    const UnitConfig &cfg = G_UNIT_CFG[cmd->targetKind];
    Economy *econ = Economy_ForFaction(faction);
    if (!Economy_CanAfford(econ, cfg.costChips, cfg.costCompute)) return false;
    if (!EntityManager_QueueUnit(b, cmd->targetKind)) return false;
    Economy_Spend(econ, cfg.costChips, cfg.costCompute);
    return true;
}

// Cancelling gives the entry's whole price back.
static bool ApplyCancel(const LanCommand *cmd, int faction) {
    Building *b = OwnBuilding(cmd->targetId, faction);
    if (b == nullptr || cmd->tileX < 0 || cmd->tileX >= b->queueCount || cmd->tileX >= MAX_QUEUE) return false;
    const int type = b->queue[cmd->tileX].unitType;
    EntityManager_CancelQueue(b, cmd->tileX);
    if (IsValidUnitType(type))
        Economy_Add(Economy_ForFaction(faction), G_UNIT_CFG[type].costChips, G_UNIT_CFG[type].costCompute, 0.0f);
    return true;
}

// What the tactic keys do to a selection: stop halts everybody; attack and
// patrol leave compilers alone; move only marks the intent.
static bool ApplyTactic(const LanCommand *cmd, int faction) {
    const int t = cmd->targetKind;
    if (t < TACTIC_MOVE || t > TACTIC_PATROL) return false;
    for (int i = 0; i < cmd->unitCount; i++) {
        Unit *u = OwnUnit(cmd->unitIds[i], faction);
        if (u == nullptr) continue;
        if (t == TACTIC_STOP) EntityManager_UnitStop(u);
        if (u->type == UNIT_COMPILER) continue;
        if (t == TACTIC_ATTACK) u->order = ORDER_ATTACK;
        if (t == TACTIC_PATROL) u->order = ORDER_PATROL;
    }
    return true;
}

static bool ApplyStrike(const LanCommand *cmd, int faction) {
    if (!std::isfinite(cmd->x) || !std::isfinite(cmd->y)) return false;
    const int64_t last = s_lastStrikeTick[faction];
    // The sender's HUD let it fire when its charge was full at the tick the
    // order was given; the order's tick lies a window later, and windows
    // differ by a few ticks from order to order: that much is forgiven.
    if ((int64_t)s_applyTick - last < s_strikeRechargeTicks - LOCKSTEP_MAX_INPUT_DELAY) return false;
    Vector2 aim = {cmd->x, cmd->y};
    WorldInput_ClampMoveTarget(aim, &aim);
    if (!WorldInput_SpawnStrike(faction, aim)) return false;
    s_lastStrikeTick[faction] = s_applyTick;
    return true;
}

static bool ApplyChecked(const LanCommand *cmd, const LanRoomState *room) {
    if (cmd->senderSlot >= LAN_MAX_SEATS) return false;
    const int faction = cmd->senderFaction;
    if (faction != LanCommands_SeatFaction(room, cmd->senderSlot)) return false;
    if (cmd->unitCount > LAN_MAX_COMMAND_UNITS) return false;
    if (!UnitsBelongTo(cmd, faction)) return false;
    switch (cmd->type) {
        case LAN_CMD_MOVE: {
            if (!std::isfinite(cmd->x) || !std::isfinite(cmd->y)) return false;
            const float x = ClampToMap(cmd->x);
            const float y = ClampToMap(cmd->y);
            for (int i = 0; i < cmd->unitCount; i++) {
                Unit *u = OwnUnit(cmd->unitIds[i], faction);
                if (u != nullptr) EntityManager_UnitMoveTo(u, x, y);
            }
            return true;
        }
        case LAN_CMD_FORMATION_MOVE: {
            if (!std::isfinite(cmd->x) || !std::isfinite(cmd->y)) return false;
            const int k0 = cmd->tileX, n = cmd->tileY;
            if (n < 1 || n > MAX_UNITS || k0 < 0 || k0 > n - cmd->unitCount) return false;
            for (int i = 0; i < cmd->unitCount; i++) {
                Unit *u = OwnUnit(cmd->unitIds[i], faction);
                if (u == nullptr) continue;
                const Vector2 spot = FormationSpot(cmd->x, cmd->y, k0 + i, n);
                EntityManager_UnitMoveTo(u, spot.x, spot.y);
            }
            return true;
        }
        case LAN_CMD_ATTACK:
            for (int i = 0; i < cmd->unitCount; i++) {
                Unit *u = OwnUnit(cmd->unitIds[i], faction);
                if (u == nullptr) continue;
                if (cmd->targetKind == -1) EntityManager_UnitAttackTarget(u, cmd->targetId, -1);
                else EntityManager_UnitAttackTarget(u, -1, cmd->targetId);
            }
            return true;
        case LAN_CMD_REPAIR: {
            // Mending is for the sender's own.
            const bool onUnit = cmd->targetKind == -1;
            if (onUnit ? OwnUnit(cmd->targetId, faction) == nullptr : OwnBuilding(cmd->targetId, faction) == nullptr)
                return false;
            for (int i = 0; i < cmd->unitCount; i++) {
                Unit *u = OwnUnit(cmd->unitIds[i], faction);
                if (u == nullptr || u->type != UNIT_COMPILER) continue;
                if (onUnit) EntityManager_UnitRepairTarget(u, cmd->targetId, -1);
                else EntityManager_UnitRepairTarget(u, -1, cmd->targetId);
            }
            return true;
        }
        case LAN_CMD_CONSTRUCT: {
            if (OwnBuilding(cmd->targetId, faction) == nullptr) return false;
            for (int i = 0; i < cmd->unitCount; i++) {
                Unit *u = OwnUnit(cmd->unitIds[i], faction);
                if (u != nullptr && u->type == UNIT_COMPILER) EntityManager_UnitConstructBuilding(u, cmd->targetId);
            }
            return true;
        }
        case LAN_CMD_BUILD: return ApplyBuild(cmd, faction);
        case LAN_CMD_PRODUCE: return ApplyProduce(cmd, faction);
        case LAN_CMD_CANCEL_PRODUCTION: return ApplyCancel(cmd, faction);
        case LAN_CMD_TACTIC: return ApplyTactic(cmd, faction);
        case LAN_CMD_STRIKE: return ApplyStrike(cmd, faction);
        case LAN_CMD_HQ_UPGRADE: {
            Building *hq = OwnBuilding(cmd->targetId, faction);
            return hq != nullptr && HqUpgrade_Apply(hq, faction, Economy_ForFaction(faction)) == HQ_UPGRADE_STARTED;
        }
        default:
            return false;
    }
}

bool LanCommands_Apply(const LanCommand *cmd, const LanRoomState *room, int localSeat) {
    if (cmd == nullptr || room == nullptr) return false;
    if (cmd->senderSlot == localSeat) return false;
    return ApplyChecked(cmd, room);
}

void LanCommands_MatchFrame(float dt) {
    Lan_Update(dt);
    const LanRoomState *room = Lan_GetRoomState();
    const int local = Lan_GetLocalSlotIndex();
    LanCommand cmd;
    while (Lan_PollCommand(&cmd)) {
        if (cmd.senderSlot == local) continue;  // carried out when it was given
        const bool applied = LanCommands_Apply(&cmd, room, local);
        if (s_observer != nullptr) s_observer(&cmd, applied);
    }

    // A lost host (or a host's own room closing) would otherwise only set
    // the lobby's error text, which nobody sees during a match.
    const bool connected = Lan_IsConnected();
    if (s_matchConnected && !connected) {
        char text[HUD_TOAST_SIZE];
        const char *why = Lan_GetLastError();
        snprintf(text, sizeof text, "局域网连接中断：%s", why[0] != '\0' ? why : "与服务器断开连接");
        HUDView_ShowToast(&g_hud, text, COLOUR_CRIMSON);
    }
    s_matchConnected = connected;
    const int dropped = Lan_GetDroppedCommandCount();
    if (dropped != s_droppedSeen) {
        char text[HUD_TOAST_SIZE];
        snprintf(text, sizeof text, "局域网指令过多：已丢弃 %d 条指令", dropped - s_droppedSeen);
        HUDView_ShowToast(&g_hud, text, COLOUR_AMBER);
        s_droppedSeen = dropped;
    }
}

// ---------------------------------------------------------------- lockstep

static const Color COLOUR_RED = {255, 50, 50, 255};
static const char *const TOAST_NO_SPEED_IN_LAN = "局域网对战：所有终端同步运行，无法暂停或变速";
static int64_t s_plantTick = -1;
static bool s_desyncShown = false;  // the mismatch of this match was reported
static int s_refusedCount = 0;         // timed commands refused at their tick this match
static bool s_matchOver = false;       // decided by the simulation, or ended by a desync
static int s_winner = 0;               // the faction left standing (0: none, or a desync)
static uint32_t s_overTick = 0;

int LanCommands_GetRefusedCount(void) { return s_refusedCount; }


void LanCommands_TestPlantDivergence(int64_t tick) { s_plantTick = tick; }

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

// The match's end as the simulation decides it after a tick: every
// machine reads the same world, so every machine ends at the same tick
// with the same winner.
static void DecideAfterTick(uint32_t tick) {
    int n = 0;
    const Building *b = EntityManager_GetAllBuildings(&n);
    const MatchOutcome outcome = Victory_Evaluate(b, n);
    if (!outcome.decided) return;
    s_matchOver = true;
    s_overTick = tick;
    s_winner = outcome.winner;
    TraceLog(LOG_INFO, "[Lan] match decided at tick %u: winner faction %d", tick, outcome.winner);
}

bool LanCommands_IsMatchOver(int *winner, uint32_t *tick) {
    if (winner != nullptr) *winner = s_winner;
    if (tick != nullptr) *tick = s_overTick;
    return s_matchOver;
}

int LanCommands_LockstepFrame(float dt) {
    Lan_Update(dt);
    if (!Lan_LockstepActive()) return 0;
    const LanRoomState *room = Lan_GetRoomState();
    const LanLockstep *ls = Lan_GetLockstep();
    const int due = Lan_LockstepTicksDue(dt);
    int ran = 0;
    // A player whose HQ fell watches on: its machine keeps running (and
    // reporting) ticks until the match itself is decided.
    for (int k = 0; k < due && !s_matchOver; k++) {
        if (!Lan_LockstepBeginTick()) break;
        const uint32_t tick = ls->nextTick;
        LanCommand cmd;
        int seat = 0;
        while (Lan_LockstepPopCommand(&cmd, &seat)) {
            // The sender's seat is the one whose stream carried it.
            s_applyTick = tick;
            const bool applied = cmd.senderSlot == seat && ApplyChecked(&cmd, room);
            if (!applied) s_refusedCount++;
            if (s_observer != nullptr) s_observer(&cmd, applied);
        }
        Game_StepSimulation(1.0f / (float)LOCKSTEP_TICKS_PER_SECOND);
        PlantDivergence(tick);
        Lan_LockstepEndTick(Lan_LockstepIsHashTick() ? Game_SharedWorldHash() : 0);
        ran++;
        DecideAfterTick(tick);
    }
    if (ls->desync && !s_desyncShown) {
        s_desyncShown = true;
        TraceLog(LOG_ERROR, "[Lan] 同步校验失败 tick %u: local %016llx, seat %d %016llx", ls->desyncTick,
                 (unsigned long long)ls->desyncLocal, ls->desyncSeat, (unsigned long long)ls->desyncRemote);
        HUDView_ShowToast(&g_hud, "同步校验失败", COLOUR_RED);
        g_gameOver = true;
        g_playerWon = false;
        s_matchOver = true;
        s_overTick = ls->desyncTick;
        s_winner = 0;
    }
    const char *waiting = Lan_LockstepWaitingName();
    if (waiting != nullptr && !s_matchOver) {
        char text[HUD_TOAST_SIZE];
        snprintf(text, sizeof text, "等待玩家 %s ...", waiting);
        HUDView_ShowToast(&g_hud, text, COLOUR_AMBER);
    }
    return ran;
}

void LanCommands_RefuseSpeedAndPause(void) {
    if (g_hud.gameSpeed == 1.0f && !g_hud.paused) return;
    g_hud.gameSpeed = 1.0f;
    g_hud.paused = false;
    HUDView_ShowToast(&g_hud, TOAST_NO_SPEED_IN_LAN, COLOUR_AMBER);
}

bool LanCommands_SendTimed(const LanCommand *cmd) {
    if (cmd == nullptr || !CanSendTimed()) return false;
    LanCommand c = *cmd;
    c.senderSlot = (uint8_t)Lan_GetLocalSlotIndex();
    c.senderFaction = (uint8_t)g_localPlayerFaction;
    return Lan_SendTimedCommand(&c) >= 0;
}

// Sends one command per 16 units of the order, all for the same tick (they
// leave in the same frame).
static void SendChunked(LanCommand *c, const PlayerOrder *o, bool formation) {
    for (int first = 0; first < o->unitCount; first += LAN_MAX_COMMAND_UNITS) {
        c->unitCount = 0;
        for (int i = first; i < o->unitCount && c->unitCount < LAN_MAX_COMMAND_UNITS; i++)
            c->unitIds[c->unitCount++] = o->unitIds[i];
        if (formation) {
            c->tileX = first;
            c->tileY = o->unitCount;
        }
        LanCommands_SendTimed(c);
    }
}

bool LanCommands_SubmitOrder(const PlayerOrder *o) {
    if (o == nullptr || !CanSendTimed()) return false;
    LanCommand c;
    memset(&c, 0, sizeof c);
    const bool needsUnits = o->kind != PLAYER_ORDER_BUILD && o->kind != PLAYER_ORDER_PRODUCE &&
                            o->kind != PLAYER_ORDER_CANCEL && o->kind != PLAYER_ORDER_STRIKE &&
                            o->kind != PLAYER_ORDER_HQ_UPGRADE;
    // An order of nobody is taken and dropped: applying it here would leave
    // this world out of step.
    if (needsUnits && o->unitCount <= 0) return true;
    switch (o->kind) {
    case PLAYER_ORDER_MOVE: c.type = LAN_CMD_MOVE; c.x = o->point.x; c.y = o->point.y; break;
    case PLAYER_ORDER_FORMATION: c.type = LAN_CMD_FORMATION_MOVE; c.x = o->point.x; c.y = o->point.y; break;
    case PLAYER_ORDER_ATTACK: c.type = LAN_CMD_ATTACK; c.targetId = o->targetId; c.targetKind = o->targetFlag; break;
    case PLAYER_ORDER_REPAIR: c.type = LAN_CMD_REPAIR; c.targetId = o->targetId; c.targetKind = o->targetFlag; break;
    case PLAYER_ORDER_CONSTRUCT: c.type = LAN_CMD_CONSTRUCT; c.targetId = o->targetId; break;
    case PLAYER_ORDER_TACTIC: c.type = LAN_CMD_TACTIC; c.targetKind = o->value; break;
    case PLAYER_ORDER_BUILD:
        c.type = LAN_CMD_BUILD;
        c.targetKind = o->value;
        c.tileX = o->tileX;
        c.tileY = o->tileY;
        // The builders, as many as one command holds.
        for (int i = 0; i < o->unitCount && c.unitCount < LAN_MAX_COMMAND_UNITS; i++)
            c.unitIds[c.unitCount++] = o->unitIds[i];
        LanCommands_SendTimed(&c);
        return true;
    case PLAYER_ORDER_PRODUCE: c.type = LAN_CMD_PRODUCE; c.targetId = o->targetId; c.targetKind = o->value; break;
    case PLAYER_ORDER_CANCEL: c.type = LAN_CMD_CANCEL_PRODUCTION; c.targetId = o->targetId; c.tileX = o->value; break;
    case PLAYER_ORDER_STRIKE: c.type = LAN_CMD_STRIKE; c.x = o->point.x; c.y = o->point.y; break;
    case PLAYER_ORDER_HQ_UPGRADE: c.type = LAN_CMD_HQ_UPGRADE; c.targetId = o->targetId; break;
    default: return true;
    }
    if (needsUnits) {
        SendChunked(&c, o, o->kind == PLAYER_ORDER_FORMATION);
    } else {
        LanCommands_SendTimed(&c);
    }
    return true;
}

void LanCommands_LaunchMatch(void) {
    ResetGameMultiplayer(Lan_GetRoomState(), Lan_GetLocalSlotIndex());
    s_desyncShown = false;
    s_refusedCount = 0;
    s_matchOver = false;
    s_winner = 0;
    s_overTick = 0;
    // The strike charges as the fresh HUD charges it: from its first charge
    // to full, then from empty after each shot. Each faction counts as having
    // fired so long ago that its first strike is due when the first charge is full.
    s_strikeRechargeTicks = (int64_t)(g_hud.strikeChargeMax * LOCKSTEP_TICKS_PER_SECOND);
    const int64_t firstDue = (int64_t)((g_hud.strikeChargeMax - g_hud.strikeCharge) * LOCKSTEP_TICKS_PER_SECOND);
    for (int64_t &t : s_lastStrikeTick) t = -firstDue;
    // Every machine of a lockstep match draws the same sequence from START's tick on.
    if (Lan_LockstepActive()) GameRand_Seed(Lan_GetRoomState()->startTick);
    // From here the local player's orders travel as timed commands.
    PlayerOrder_SetSink(Lan_LockstepActive() ? LanCommands_SubmitOrder : nullptr);
    Lan_ResetGameStartedFlag();
    s_matchConnected = Lan_IsConnected();
    s_droppedSeen = Lan_GetDroppedCommandCount();
}

// ---------------------------------------------------------------- senders

static bool CanSend(void) { return g_isMultiplayerActive && Lan_IsConnected(); }

static LanCommand NewCommand(int type) {
    LanCommand c;
    memset(&c, 0, sizeof c);
    c.type = (uint8_t)type;
    c.senderSlot = (uint8_t)Lan_GetLocalSlotIndex();
    c.senderFaction = (uint8_t)g_localPlayerFaction;
    return c;
}

// The ids of the first 16 active own units of the list.
static void FillUnits(LanCommand *c, Unit *const *units, int count) {
    for (int i = 0; i < count && c->unitCount < LAN_MAX_COMMAND_UNITS; i++) {
        const Unit *u = units != nullptr ? units[i] : nullptr;
        if (u == nullptr || !u->active || u->faction != g_localPlayerFaction) continue;
        c->unitIds[c->unitCount++] = u->id;
    }
}

void LanCommands_SendMove(Unit *const *units, int count, float x, float y) {
    if (!CanSend()) return;
    LanCommand c = NewCommand(LAN_CMD_MOVE);
    FillUnits(&c, units, count);
    c.x = x;
    c.y = y;
    if (c.unitCount > 0) Lan_SendCommand(&c);
}

void LanCommands_SendAttack(Unit *const *units, int count, int targetId, bool targetIsBuilding) {
    if (!CanSend()) return;
    LanCommand c = NewCommand(LAN_CMD_ATTACK);
    FillUnits(&c, units, count);
    c.targetId = targetId;
    c.targetKind = targetIsBuilding ? 1 : -1;
    if (c.unitCount > 0) Lan_SendCommand(&c);
}

void LanCommands_SendBuild(const Building *placed) {
    if (!CanSend() || placed == nullptr || !placed->active || placed->faction != g_localPlayerFaction) return;
    LanCommand c = NewCommand(LAN_CMD_BUILD);
    c.targetKind = placed->type;
    c.tileX = placed->tileX;
    c.tileY = placed->tileY;
    Lan_SendCommand(&c);
}

void LanCommands_SendProduce(const Building *factory, int unitType) {
    if (!CanSend() || factory == nullptr || !factory->active || factory->faction != g_localPlayerFaction) return;
    LanCommand c = NewCommand(LAN_CMD_PRODUCE);
    c.targetId = factory->id;
    c.targetKind = unitType;
    Lan_SendCommand(&c);
}

void LanCommands_SendHqUpgrade(const Building *hq) {
    if (!CanSend() || hq == nullptr || !hq->active || hq->type != BUILDING_SUPERCOMPUTE_HQ || hq->faction != g_localPlayerFaction)
        return;
    LanCommand c = NewCommand(LAN_CMD_HQ_UPGRADE);
    c.targetId = hq->id;
    Lan_SendCommand(&c);
}

void LanCommands_SendCancel(const Building *factory, int slot) {
    if (!CanSend() || factory == nullptr || !factory->active || factory->faction != g_localPlayerFaction) return;
    LanCommand c = NewCommand(LAN_CMD_CANCEL_PRODUCTION);
    c.targetId = factory->id;
    c.tileX = slot;
    Lan_SendCommand(&c);
}

void LanCommands_SendHudOrder(int kind, int buildingId, int value) {
    const Building *b = EntityManager_GetBuilding(buildingId);
    if (kind == HUD_ORDER_PRODUCE) LanCommands_SendProduce(b, value);
    else if (kind == HUD_ORDER_HQ_UPGRADE) LanCommands_SendHqUpgrade(b);
    else if (kind == HUD_ORDER_CANCEL) LanCommands_SendCancel(b, value);
}

void LanCommands_SendWorldOrder(const WorldOrder *order) {
    if (order == nullptr || !CanSend()) return;
    Unit *units[WORLD_ORDER_MAX_IDS];
    int count = 0;
    for (int i = 0; i < order->unitCount && i < WORLD_ORDER_MAX_IDS; i++) {
        Unit *u = EntityManager_GetUnit(order->unitIds[i]);
        if (u != nullptr) units[count++] = u;
    }
    switch (order->kind) {
    case WORLD_ORDER_MOVE:
        LanCommands_SendMove(units, count, order->point.x, order->point.y);
        break;
    case WORLD_ORDER_ATTACK:
        LanCommands_SendAttack(units, count, order->targetId, order->targetFlag == 1);
        break;
    case WORLD_ORDER_PLACE: {
        int n = 0;
        const Building *all = EntityManager_GetAllBuildings(&n);
        for (int i = 0; i < n; i++) {
            const Building &b = all[i];
            if (b.active && b.faction == order->faction && b.type == order->buildingType && b.tileX == order->tileX &&
                b.tileY == order->tileY) {
                LanCommands_SendBuild(&b);
                break;
            }
        }
        break;
    }
    default:
        break;
    }
}
