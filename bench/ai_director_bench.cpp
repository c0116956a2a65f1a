// The computer opponent's cost per simulated tick (1/30 s) for one computer
// seat at full pools: the single-player hardcore opponent over the
// full-pool battle (1024 units, 256 buildings). The goal is at most 0.1 ms
// per tick per seat.
//
//   Tick/marching  every unit under orders, as the battle has them
//   Tick/idle      every unit standing idle: the wave, defence and node
//                  scans find the most to do
//   Round/idle     a tick that runs every step and the once-a-second
//                  chores together (dt of a whole second) with the strike
//                  charged, so its search for a cluster runs too: the
//                  dearest tick there is
//
// Timed on the thread's own CPU clock; the world is rebuilt untimed every
// 300 ticks (ten simulated seconds), so orders given earlier wear off.
#include <benchmark/benchmark.h>

#include "ai/ai_director.h"
#include "platform/platform_sys.h"
#include "shell/match_setup.h"
#include "sim/entity_manager.h"
#include "sim/strike.h"
#include "sim/territory.h"
#include "support/full_pools.h"
#include "thread_cpu.h"
#include "ui/main_menu.h"

namespace {

constexpr float TICK = 1.0f / 30.0f;
constexpr int TICKS_PER_WORLD = 300;

void BuildWorld(bool idle) {
    GameRand_Reset();
    g_menu.difficulty = AI_DIFFICULTY_HARDCORE;
    MatchSetup_Reset(false);
    FullPools_Fill();
    if (!idle) return;
    int count = 0;
    Unit *units = EntityManager_GetAllUnits(&count);
    for (int i = 0; i < count; i++)
        if (units[i].active) EntityManager_UnitStop(&units[i]);
}

void RunTicks(benchmark::State &state, bool idle, float dt, bool charged) {
    BuildWorld(idle);
    int nodeCount = 0;
    const RelayNode *nodes = Territory_GetNodes(&nodeCount);
    int ticks = 0;
    for (auto _ : state) {
        if (++ticks % TICKS_PER_WORLD == 0) BuildWorld(idle);
        if (charged) Strike_SetCharge(FACTION_RED, STRIKE_FULL_CHARGE);
        const double t0 = ThreadCpuSeconds();
        AI_UpdateAll(dt, nodes, nodeCount);
        state.SetIterationTime(ThreadCpuSeconds() - t0);
    }
    state.counters["seats"] = 1;
}

void BM_AiTick_Marching(benchmark::State &state) { RunTicks(state, false, TICK, false); }
void BM_AiTick_Idle(benchmark::State &state) { RunTicks(state, true, TICK, false); }
void BM_AiRound_Idle(benchmark::State &state) { RunTicks(state, true, 1.0f, true); }

}  // namespace

BENCHMARK(BM_AiTick_Marching)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_AiTick_Idle)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_AiRound_Idle)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);
