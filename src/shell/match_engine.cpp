// The match engine: the tick clock, the single-player order queue, the one
// place orders are carried out, and the match's record.
#include "shell/match_engine.h"

#include <cmath>
#include <cstring>

#include "ai/ai_director.h"
#include "core/sim_state.h"
#include "render/draw_interp.h"
#include "shell/world_hash.h"
#include "sim/combat.h"
#include "sim/economy.h"
#include "sim/entity_manager.h"
#include "sim/order_apply.h"
#include "sim/strike.h"
#include "sim/terrain_grid.h"
#include "sim/territory.h"
#include "sim/victory.h"
#include "tutorial/tutorial.h"
#include "ui/hud_state.h"

struct PendingOrder {
    uint32_t tick;
    PlayerOrder order;
};

static uint32_t s_tick = 0;        // ticks run; the next tick to run has this number
static double s_clock = 0.0;       // seconds not yet turned into ticks (single player)
static float s_alpha = 0.0f;
static uint64_t s_tickHash = 0;
static bool s_decided = false;
static bool s_desync = false;
static const char *s_endReason = nullptr;  // the network ended the match
static const char *const DESYNC_REASON = "同步校验失败，对局结束";
static int s_winner = 0;
static uint32_t s_decidedTick = 0;
static PendingOrder s_pending[MATCH_PENDING_ORDERS];
static int s_pendingCount = 0;
static MatchRecord s_record;
static MatchTickObserver s_observer = nullptr;
// A replay of s_record is on show; the next Begin starts one; the next
// recorded order the replay applies.
static bool s_replaying = false;
static bool s_replayArmed = false;
static int s_replayCursor = 0;

// The clock of the world and the tutorial's progress (which the ticks
// read) belong to the world's state; the record and the replay flags do not.
[[maybe_unused]] static const bool s_stateRegistered =
    SimState_Register(&s_tick, sizeof s_tick) && SimState_Register(&s_tickHash, sizeof s_tickHash) &&
    SimState_Register(&s_decided, sizeof s_decided) && SimState_Register(&s_desync, sizeof s_desync) &&
    SimState_Register(&s_winner, sizeof s_winner) && SimState_Register(&s_decidedTick, sizeof s_decidedTick) &&
    SimState_Register(&s_replayCursor, sizeof s_replayCursor) &&
    SimState_Register(&g_hud.tutorial, sizeof g_hud.tutorial);

// Nothing in a replay gives orders.
static bool RefuseOrder(const PlayerOrder *order) {
    (void)order;
    return false;
}

void MatchEngine_SetTickObserver(MatchTickObserver observer) { s_observer = observer; }

void MatchEngine_Begin(const MatchSetup *setup) {
    if (setup == nullptr) return;
    s_tick = 0;
    s_clock = 0.0;
    s_alpha = 0.0f;
    s_tickHash = 0;
    s_decided = false;
    s_desync = false;
    s_endReason = nullptr;
    s_winner = 0;
    s_decidedTick = 0;
    s_pendingCount = 0;
    s_replaying = s_replayArmed;
    s_replayArmed = false;
    s_replayCursor = 0;
    DrawInterp_Reset();
    if (s_replaying) {
        PlayerOrder_SetSink(RefuseOrder);
        return;
    }
    s_record.setup = *setup;
    s_record.orderCount = 0;
    s_record.idCount = 0;
    s_record.hashCount = 0;
    s_record.ticks = 0;
    s_record.full = false;
    PlayerOrder_SetSink(MatchEngine_SubmitLocal);
}

uint32_t MatchEngine_GetTick(void) { return s_tick; }

float MatchEngine_GetMatchTime(void) { return (float)s_tick / (float)MATCH_TICKS_PER_SECOND; }

bool MatchEngine_SubmitLocal(const PlayerOrder *order) {
    if (order == nullptr || s_replaying || s_pendingCount >= MATCH_PENDING_ORDERS) return false;
    s_pending[s_pendingCount].tick = s_tick;
    s_pending[s_pendingCount].order = *order;
    s_pendingCount++;
    return true;
}

int MatchEngine_PendingOrders(void) { return s_pendingCount; }

float MatchEngine_GetAlpha(void) { return s_alpha; }

void MatchEngine_SetAlpha(float alpha) { s_alpha = alpha < 0.0f ? 0.0f : alpha > 1.0f ? 1.0f : alpha; }

uint64_t MatchEngine_GetTickHash(void) { return s_tickHash; }

// ---------------------------------------------------------------- record

static void Record(int seat, const PlayerOrder *o) {
    MatchRecord &r = s_record;
    // A replay reads the record; it never writes it.
    if (r.full || s_replaying) return;
    if (r.orderCount >= MATCH_RECORD_MAX_ORDERS || r.idCount + o->unitCount > MATCH_RECORD_MAX_IDS) {
        r.full = true;
        return;
    }
    RecordedOrder &e = r.orders[r.orderCount++];
    e.tick = s_tick;
    e.firstId = (uint32_t)r.idCount;
    e.targetId = o->targetId;
    e.value = o->value;
    e.tileX = o->tileX;
    e.tileY = o->tileY;
    e.x = o->point.x;
    e.y = o->point.y;
    e.groupFirst = (int16_t)o->groupFirst;
    e.groupSize = (int16_t)o->groupSize;
    e.kind = (int8_t)o->kind;
    e.seat = (int8_t)seat;
    e.faction = (int8_t)o->faction;
    e.unitCount = (int8_t)o->unitCount;
    e.targetFlag = (int8_t)o->targetFlag;
    for (int i = 0; i < o->unitCount; i++) r.ids[r.idCount++] = o->unitIds[i];
}

const MatchRecord *MatchEngine_GetRecord(void) { return &s_record; }

MatchRecord *MatchEngine_TestMutableRecord(void) { return &s_record; }

int MatchEngine_RecordBytes(const MatchRecord *record) {
    if (record == nullptr) return 0;
    return (int)(sizeof(MatchSetup) + 4 * sizeof(int32_t) + (size_t)record->orderCount * sizeof(RecordedOrder) +
                 (size_t)record->idCount * sizeof(int32_t) + (size_t)record->hashCount * sizeof(uint64_t));
}

// ---------------------------------------------------------------- ticks

void MatchEngine_BeginTick(void) { DrawInterp_Snapshot(); }

// Orders that passed the applier and that the tutorial waits for.
static void TellTutorial(const PlayerOrder *o) {
    TutorialState *t = &g_hud.tutorial;
    if (!Tutorial_IsActive(t) || o->faction != g_hud.localFaction) return;
    if (o->kind == PLAYER_ORDER_TUTORIAL) Tutorial_NotifyActionExecuted(t, o->value);
    else if (o->kind == PLAYER_ORDER_BUILD) Tutorial_NotifyBuildingPlaced(t, o->value);
    else if (o->kind == PLAYER_ORDER_PRODUCE) Tutorial_NotifyUnitCompiled(t, o->value);
}

int MatchEngine_ApplyOrder(int seat, const PlayerOrder *order) {
    if (order == nullptr) return ORDER_REFUSED_INVALID;
    // Recorded whether or not it applies: a replay judges it against the
    // same world and reaches the same answer.
    Record(seat, order);
    const int result = OrderApply_Apply(order);
    if (result == ORDER_APPLIED) TellTutorial(order);
    return result;
}

void MatchEngine_StepWorld(float dt) {
    int unitCount = 0;
    int buildingCount = 0;
    Unit *units = EntityManager_GetAllUnits(&unitCount);
    Building *buildings = EntityManager_GetAllBuildings(&buildingCount);
    int nodeCount = 0;
    RelayNode *nodes = Territory_GetNodes(&nodeCount);
    Territory_Update(dt, units, unitCount);
    // Every faction's economy, in faction order, whichever faction is local.
    Economy_UpdateAll(dt, buildings, buildingCount, units, unitCount);
    Strike_Update(dt);
    // The computer opponents the set-up started (single player: faction 2;
    // LAN: one per computer seat), on every machine alike, so that every
    // machine of a LAN match computes the same orders.
    AI_UpdateAll(dt, nodes, nodeCount);
    EntityManager_Update(dt);
    Combat_Update(dt, units, unitCount, buildings, buildingCount);
    TerrainGrid_UpdateFog(units, unitCount, buildings, buildingCount);
}

void MatchEngine_EndTick(void) {
    MatchEngine_StepWorld(MATCH_TICK_SECONDS);
    // The tutorial's step check belongs to the tick: a step may bring out the
    // training drone, and a replay must see it at the same tick.
    int unitCount = 0, buildingCount = 0, nodeCount = 0;
    Unit *units = EntityManager_GetAllUnits(&unitCount);
    const Building *buildings = EntityManager_GetAllBuildings(&buildingCount);
    const RelayNode *nodes = Territory_GetNodes(&nodeCount);
    Tutorial_Update(&g_hud.tutorial, MATCH_TICK_SECONDS, buildings, buildingCount, units, unitCount, nodes, nodeCount);
    if (s_observer != nullptr) s_observer(s_tick);

    s_tickHash = 0;
    if (s_tick % MATCH_TICKS_PER_SECOND == 0) {
        s_tickHash = Game_SharedWorldHash();
        const int i = (int)(s_tick / MATCH_TICKS_PER_SECOND);
        if (i < MATCH_RECORD_MAX_HASHES && !s_replaying) {
            s_record.hashes[i] = s_tickHash;
            s_record.hashCount = i + 1;
        }
    }
    const MatchOutcome outcome = Victory_Evaluate(buildings, buildingCount);
    if (outcome.decided && !s_decided) {
        s_decided = true;
        s_winner = outcome.winner;
        s_decidedTick = s_tick;
    }
    s_tick++;
    // A full record keeps the ticks whose orders it holds completely.
    if (!s_replaying && !s_record.full) s_record.ticks = s_tick;
}

// One tick of a single-player match: the orders given for it, in the order
// they were given.
static void RunLocalTick(void) {
    MatchEngine_BeginTick();
    int kept = 0;
    for (int i = 0; i < s_pendingCount; i++) {
        if (s_pending[i].tick <= s_tick) {
            MatchEngine_ApplyOrder(0, &s_pending[i].order);
        } else {
            s_pending[kept++] = s_pending[i];
        }
    }
    s_pendingCount = kept;
    MatchEngine_EndTick();
}

// The world may also have been decided between ticks (a building removed by
// a tool or a test): no tick runs on a decided world.
static void DecideNow(void) {
    if (s_decided) return;
    int n = 0;
    const Building *buildings = EntityManager_GetAllBuildings(&n);
    const MatchOutcome outcome = Victory_Evaluate(buildings, n);
    if (!outcome.decided) return;
    s_decided = true;
    s_winner = outcome.winner;
    s_decidedTick = s_tick;
}

int MatchEngine_RunTicks(int ticks) {
    DecideNow();
    int ran = 0;
    for (; ran < ticks && !s_decided; ran++) RunLocalTick();
    return ran;
}

// The clock's tick length in full precision: frames of 1/30, 1/60 or 1/144
// s add up to whole ticks exactly where they should.
static const double TICK_LENGTH = 1.0 / (double)MATCH_TICKS_PER_SECOND;

int MatchEngine_RunFrame(float simSeconds) {
    if (simSeconds > 0.0f && std::isfinite(simSeconds)) s_clock += (double)simSeconds;
    DecideNow();
    int ran = 0;
    while (s_clock >= TICK_LENGTH && ran < MATCH_MAX_TICKS_PER_FRAME && !s_decided) {
        s_clock -= TICK_LENGTH;
        RunLocalTick();
        ran++;
    }
    // What the frame could not run is dropped, not carried into the next.
    if (s_clock >= TICK_LENGTH || s_decided) s_clock = 0.0;
    // A decided world is shown as it ended; a paused one where it stopped.
    MatchEngine_SetAlpha(s_decided ? 1.0f : (float)(s_clock / TICK_LENGTH));
    return ran;
}

bool MatchEngine_IsDecided(int *winner, uint32_t *tick, bool *desync) {
    if (winner != nullptr) *winner = s_winner;
    if (tick != nullptr) *tick = s_decidedTick;
    if (desync != nullptr) *desync = s_desync;
    return s_decided;
}

void MatchEngine_EndByDesync(uint32_t tick) {
    if (s_decided && s_desync) return;
    s_decided = true;
    s_desync = true;
    s_winner = 0;
    s_decidedTick = tick;
    // The result panel says what happened, not that a core fell.
    s_endReason = DESYNC_REASON;
}

void MatchEngine_EndByNetwork(uint32_t tick, const char *reason) {
    if (s_decided) return;
    s_decided = true;
    s_winner = 0;
    s_decidedTick = tick;
    s_endReason = reason;
}

const char *MatchEngine_EndReason(void) { return s_endReason; }

// Rebuilds a recorded order.
static PlayerOrder Unrecord(const MatchRecord *r, const RecordedOrder &e) {
    PlayerOrder o = {};
    o.kind = e.kind;
    o.faction = e.faction;
    o.unitCount = e.unitCount;
    for (int i = 0; i < e.unitCount && i < PLAYER_ORDER_MAX_UNITS; i++) o.unitIds[i] = r->ids[e.firstId + (uint32_t)i];
    o.targetId = e.targetId;
    o.targetFlag = e.targetFlag;
    o.value = e.value;
    o.tileX = e.tileX;
    o.tileY = e.tileY;
    o.groupFirst = e.groupFirst;
    o.groupSize = e.groupSize;
    o.point = {e.x, e.y};
    return o;
}

// Runs the ticks of `record` from the current one up to `untilTick`, its
// orders from *cursor on applied at their ticks, and compares each second's
// hash: -1 when all matched, else the tick whose hash differs.
static int64_t RunRecordedTicks(const MatchRecord *record, uint32_t untilTick, int *cursor) {
    int next = *cursor;
    int64_t bad = -1;
    while (s_tick < untilTick && s_tick < record->ticks && !s_decided && bad < 0) {
        MatchEngine_BeginTick();
        while (next < record->orderCount && record->orders[next].tick < s_tick) next++;
        while (next < record->orderCount && record->orders[next].tick == s_tick) {
            const RecordedOrder &e = record->orders[next++];
            const PlayerOrder o = Unrecord(record, e);
            MatchEngine_ApplyOrder(e.seat, &o);
        }
        const uint32_t tick = s_tick;
        MatchEngine_EndTick();
        if (tick % MATCH_TICKS_PER_SECOND == 0) {
            const int i = (int)(tick / MATCH_TICKS_PER_SECOND);
            if (i < record->hashCount && record->hashes[i] != s_tickHash) bad = (int64_t)tick;
        }
    }
    *cursor = next;
    return bad;
}

int64_t MatchEngine_ReplayTicks(const MatchRecord *record, uint32_t untilTick) {
    if (record == nullptr || record->full || record == &s_record) return 0;
    int cursor = 0;
    return RunRecordedTicks(record, untilTick, &cursor);
}

bool MatchEngine_ArmReplay(void) {
    if (s_record.ticks == 0) return false;
    s_replayArmed = true;
    return true;
}

bool MatchEngine_IsReplaying(void) { return s_replaying; }

int64_t MatchEngine_ReplayRun(uint32_t untilTick) {
    if (!s_replaying) return 0;
    return RunRecordedTicks(&s_record, untilTick, &s_replayCursor);
}
