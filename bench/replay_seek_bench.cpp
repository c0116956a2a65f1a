// Seeking back in a replay: the viewer loads the newest keyframe before the
// target (an exact snapshot of the world, shell/replay_keyframes.h) and runs
// the recorded ticks from there, checking the world hash every second.
// Measured for ten minutes into a full-pool match: 1024 units and 256
// buildings (the full-pool battle's bases and armies), each army patrolling
// across its own half out of the other's reach so the pools stay full for
// the whole match (about 900 units alive at ten minutes; no computer
// opponent, whose waves would spend its army within minutes).
//
// The live match (twelve minutes) and the replay's first pass, which takes
// the keyframes, run once, untimed. Timed:
//   BM_ReplaySeekBack/18000   back to 10:00 exactly (a keyframe's tick)
//   BM_ReplaySeekBack/17999   back to one tick before it: the worst case,
//                             one whole keyframe spacing (two minutes by
//                             then) of ticks to run
//   BM_ReplayRunFromTheStart  the same ten minutes run from the set-up with
//                             no keyframe, as a seek would cost without them
#include <benchmark/benchmark.h>

#include "ai/ai_director.h"
#include "core/player_order.h"
#include "platform/platform_sys.h"
#include "shell/game.h"
#include "shell/match_engine.h"
#include "shell/match_setup.h"
#include "shell/replay_keyframes.h"
#include "sim/entity_manager.h"
#include "support/full_pools.h"
#include "ui/main_menu.h"

namespace {

constexpr uint32_t MINUTE = 60 * MATCH_TICKS_PER_SECOND;

// The match at its tick 0: the set-up, then the pools filled and the
// armies sent on their patrols.
void BuildFullPoolMatch() {
    GameRand_Reset();
    g_menu.difficulty = 1;
    MatchSetup_Reset(false);
    FullPools_Fill();
    AI_ClearFactions();
    int n = 0;
    Unit *units = EntityManager_GetAllUnits(&n);
    for (int i = 0; i < n; i++) {
        Unit &u = units[i];
        if (u.active) EntityManager_UnitPatrol(&u, 2104.0f - u.pos.x, u.pos.y);
    }
}

// The live match, recorded, then the replay's first pass to its end.
// False when the match or the replay went wrong.
bool PlayAndReplayOnce(benchmark::State &state) {
    static int s_ready = 0;  // 0 not yet, 1 ready, -1 failed
    if (s_ready == 0) {
        BuildFullPoolMatch();
        MatchEngine_RunTicks((int)(12 * MINUTE));
        const bool lasted = MatchEngine_GetRecord()->ticks == 12 * MINUTE;
        MatchEngine_ArmReplay();
        BuildFullPoolMatch();
        ReplayKeyframes_Clear();
        ReplayKeyframes_Offer();
        const int64_t bad = ReplayKeyframes_Run(12 * MINUTE);
        s_ready = lasted && bad < 0 && MatchEngine_GetTick() == 12 * MINUTE ? 1 : -1;
    }
    if (s_ready < 0) state.SkipWithError("the full-pool match did not last, or its replay went wrong");
    return s_ready > 0;
}

int ActiveUnits() {
    int n = 0, c = 0;
    const Unit *u = EntityManager_GetAllUnits(&n);
    for (int i = 0; i < n; i++) c += u[i].active;
    return c;
}

void BM_ReplaySeekBack(benchmark::State &state) {
    if (!PlayAndReplayOnce(state)) return;
    const uint32_t target = (uint32_t)state.range(0);
    int64_t bad = -1;
    uint32_t from = 0;
    for (auto _ : state) {
        // From the match's end, as a player watching it would be.
        state.PauseTiming();
        ReplayKeyframes_Restore(12 * MINUTE);
        ReplayKeyframes_Run(12 * MINUTE);
        state.ResumeTiming();
        ReplayKeyframes_Restore(target);
        from = MatchEngine_GetTick();
        bad = ReplayKeyframes_Run(target);
    }
    if (bad >= 0 || MatchEngine_GetTick() != target) state.SkipWithError("the seek did not land exactly");
    state.counters["ticksRun"] = (double)(target - from);
    state.counters["units"] = ActiveUnits();
    state.counters["keyframes"] = ReplayKeyframes_Count();
    state.counters["snapshotKB"] = (double)ReplayKeyframes_SnapshotBytes() / 1024.0;
}
BENCHMARK(BM_ReplaySeekBack)->Arg(10 * MINUTE)->Arg(10 * MINUTE - 1)->Unit(benchmark::kMillisecond);

void BM_ReplayRunFromTheStart(benchmark::State &state) {
    if (!PlayAndReplayOnce(state)) return;
    int64_t bad = -1;
    for (auto _ : state) {
        MatchEngine_ArmReplay();
        BuildFullPoolMatch();
        bad = MatchEngine_ReplayRun(10 * MINUTE);
    }
    if (bad >= 0 || MatchEngine_GetTick() != 10 * MINUTE) state.SkipWithError("the replay went wrong");
    state.counters["units"] = ActiveUnits();
}
BENCHMARK(BM_ReplayRunFromTheStart)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

namespace {

// A busy hour: the record of a sixty-minute tutorial match (its opponent
// waits, so the match lasts) whose player gives an order every 3 s: a
// formation move of its whole army (one record per 16 units; the army grows
// to about 600) or a scout or an engineer queued at the HQ, with the
// emergency stocks every minute. The counters are the record's memory: the
// bytes in use (MatchEngine_RecordBytes) and the fixed block it lives in
// (sizeof(MatchRecord)), with the orders and unit ids it holds.
void BusyOrders(uint32_t tick) {
    const uint32_t next = tick + 1;
    if (next % 90 != 0) return;
    static int ids[MAX_UNITS];
    int n = 0, count = 0;
    const Unit *u = EntityManager_GetAllUnits(&n);
    for (int i = 0; i < n; i++)
        if (u[i].active && u[i].faction == FACTION_BLUE) ids[count++] = u[i].id;
    PlayerOrder o = {};
    o.faction = FACTION_BLUE;
    if (next % 180 == 0) {
        o.kind = PLAYER_ORDER_FORMATION;
        o.point = (next / 180) % 2 ? Vector2{900.0f, 800.0f} : Vector2{500.0f, 600.0f};
        PlayerOrder_SubmitUnits(&o, ids, count);
        return;
    }
    if (next % MINUTE == 0) {
        o.kind = PLAYER_ORDER_INJECT;
        PlayerOrder_Submit(&o);
    }
    int nb = 0;
    const Building *b = EntityManager_GetAllBuildings(&nb);
    for (int i = 0; i < nb; i++) {
        if (!b[i].active || b[i].faction != FACTION_BLUE || b[i].type != BUILDING_SUPERCOMPUTE_HQ) continue;
        o.kind = PLAYER_ORDER_PRODUCE;
        o.targetId = b[i].id;
        o.value = (next / 90) % 4 == 1 ? UNIT_COMPILER : UNIT_PING_SCOUT;
        PlayerOrder_Submit(&o);
    }
}

void BM_SixtyMinuteRecord(benchmark::State &state) {
    for (auto _ : state) {
        GameRand_Reset();
        MatchSetup_Reset(true);
        MatchEngine_SetTickObserver(BusyOrders);
        MatchEngine_RunTicks((int)(60 * MINUTE));
        MatchEngine_SetTickObserver(nullptr);
    }
    const MatchRecord *r = MatchEngine_GetRecord();
    state.counters["full"] = r->full;
    state.counters["ticks"] = r->ticks;
    state.counters["recordBytesUsed"] = MatchEngine_RecordBytes(r);
    state.counters["recordBlockBytes"] = (double)sizeof(MatchRecord);
    state.counters["orders"] = r->orderCount;
    state.counters["unitIds"] = r->idCount;
    state.counters["hashes"] = r->hashCount;
    state.counters["unitsAtEnd"] = ActiveUnits();
}
BENCHMARK(BM_SixtyMinuteRecord)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
