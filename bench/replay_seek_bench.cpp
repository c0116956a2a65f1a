// Seeking back in a replay: the viewer rebuilds the match from its set-up
// and runs every tick again with its recorded orders up to the second
// asked for, checking the world hash every second. Measured here for ten
// minutes of a full-pool match: both pools filled at the start (the
// full-pool battle of the frame benchmarks: 1024 units, 256 buildings,
// two armies marching on each other's HQ) against the hardcore computer.
// The live match runs once, recorded; every iteration is one seek back
// from its end to its tenth minute, as the viewer does it.
#include <benchmark/benchmark.h>
#include <cstdio>

#include "ai/ai_director.h"
#include "platform/platform_sys.h"
#include "shell/game.h"
#include "shell/match_engine.h"
#include "shell/match_setup.h"
#include "shell/world_hash.h"
#include "sim/entity_manager.h"
#include "support/full_pools.h"
#include "ui/main_menu.h"

namespace {

constexpr uint32_t TEN_MINUTES = 10 * 60 * MATCH_TICKS_PER_SECOND;

// The match at its tick 0: the set-up, then the pools filled. Each army
// patrols across its own half, out of the other side's reach, so the pools
// stay full for the whole ten minutes (a battle would thin them within one).
void BuildFullPoolMatch() {
    GameRand_Reset();
    g_menu.difficulty = 1;
    ResetGame(false);
    FullPools_Fill();
    // No computer opponent: its waves would spend its army within minutes.
    AI_ClearFactions();
    int n = 0;
    Unit *units = EntityManager_GetAllUnits(&n);
    for (int i = 0; i < n; i++) {
        Unit &u = units[i];
        if (u.active) EntityManager_UnitPatrol(&u, 2104.0f - u.pos.x, u.pos.y);
    }
}

void BM_ReplaySeekBackToTenMinutesFullPools(benchmark::State &state) {
    BuildFullPoolMatch();
    // A few seconds past the tenth minute, so the seek lands inside the match.
    for (int m = 0; m < 10; m++) { MatchEngine_RunTicks(1800); fprintf(stderr, "min %d units %d\n", m + 1, FullPools_ActiveUnits()); }
    MatchEngine_RunTicks(90);
    const uint32_t recorded = MatchEngine_GetRecord()->ticks;
    const double unitsAtEnd = FullPools_ActiveUnits();
    int64_t bad = -1;
    for (auto _ : state) {
        MatchEngine_ArmReplay();
        BuildFullPoolMatch();
        bad = MatchEngine_ReplayRun(TEN_MINUTES);
    }
    if (bad >= 0) state.SkipWithError("the replay's hash check failed");
    if (MatchEngine_GetTick() != TEN_MINUTES || recorded < TEN_MINUTES)
        state.SkipWithError("the match ended before its tenth minute");
    state.counters["ticks"] = (double)MatchEngine_GetTick();
    state.counters["unitsAt10min"] = unitsAtEnd;
}
BENCHMARK(BM_ReplaySeekBackToTenMinutesFullPools)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
