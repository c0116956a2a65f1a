// One whole simulated frame (territory, both economies, the computer
// opponent, the entity update, combat, fog) at full pools: 256 buildings in
// a dense city of 2x2 blocks with one-tile lanes, and 1024 units of both
// sides in the lanes, fighting along the diagonal front between the two
// halves of the map. The world is rebuilt (untimed) every 120 frames so the
// pools stay close to full while the battle thins them.
#include <benchmark/benchmark.h>

#include "platform/platform_sys.h"
#include "render/draw_interp.h"
#include "shell/game.h"
#include "shell/match_engine.h"
#include "shell/match_setup.h"
#include "sim/combat.h"
#include "sim/entity_manager.h"
#include "sim/pathfinder.h"
#include "ui/main_menu.h"

namespace {

constexpr float FRAME = 1.0f / 60.0f;
constexpr int FRAMES_PER_WORLD = 120;

const int S_BUILDING_MIX[] = {BUILDING_FUSION_PLANT,     BUILDING_WAFER_FOUNDRY,    BUILDING_LASER_TURRET,
                              BUILDING_BATTERY_NEXUS,    BUILDING_ROBOTICS_FACTORY, BUILDING_MAINTENANCE_HUB,
                              BUILDING_LASER_TURRET,     BUILDING_QUANTUM_RELAY};
const int S_UNIT_MIX[] = {UNIT_WORM_PROBE,     UNIT_BOTNET_SWARM,  UNIT_TROJAN_INJECTOR, UNIT_WORM_PROBE,
                          UNIT_OVERFLOW_DISRUPTOR, UNIT_ROOT_ESCALATOR, UNIT_COMPILER,    UNIT_PING_SCOUT};

uint32_t s_lcg = 12345u;
int Next(int n) {
    s_lcg = s_lcg * 1664525u + 1013904223u;
    return (int)((s_lcg >> 8) % (uint32_t)n);
}

// The side of the map a tile belongs to: faction 1 toward the top left.
int SideOf(int x, int y) { return x + y < 47 ? FACTION_BLUE : FACTION_RED; }

void BuildWorld() {
    GameRand_Reset();
    s_lcg = 12345u;
    g_menu.difficulty = 1;
    MatchSetup_Reset(false);  // every module reset, economies and the computer started
    EntityManager_Init();
    Pathfinder_Clear();

    // 16 x 16 blocks at a stride of 3 tiles: the building pool exactly full.
    int k = 0;
    for (int by = 0; by < 16; by++) {
        for (int bx = 0; bx < 16; bx++, k++) {
            const int x = bx * 3, y = by * 3;
            int type = S_BUILDING_MIX[k % 8];
            if ((bx == 2 && by == 2) || (bx == 13 && by == 13)) type = BUILDING_SUPERCOMPUTE_HQ;
            const int w = G_BUILDING_CFG[type].widthTiles;
            // A 3x3 HQ would close its lanes; it takes a 2x2-sized corner only.
            if (w > 2) type = BUILDING_FUSION_PLANT;
            EntityManager_SpawnBuilding(type, SideOf(x, y), x, y, true);
        }
    }
    // Units on lane tiles, thickest near the front line.
    int placed = 0;
    while (placed < MAX_UNITS) {
        const int x = Next(48), y = Next(48);
        if (x % 3 != 2 && y % 3 != 2) continue;  // inside a block
        if (abs(x + y - 47) > 24 && Next(4) != 0) continue;
        const float px = x * 48.0f + 24.0f, py = y * 48.0f + 24.0f;
        if (!EntityManager_SpawnUnit(S_UNIT_MIX[placed % 8], SideOf(x, y), px, py)) break;
        placed++;
    }
    // Half of each side marches on the other's half.
    int n = 0;
    Unit *units = EntityManager_GetAllUnits(&n);
    for (int i = 0; i < n; i += 2) {
        Unit &u = units[i];
        if (!u.active || u.damage <= 0.0f) continue;
        const float tx = u.faction == FACTION_BLUE ? 1700.0f : 600.0f;
        EntityManager_UnitPatrol(&u, tx, tx);
    }
    g_playerEcon.chips = g_enemyEcon.chips = 5000.0f;
    g_playerEcon.compute = g_enemyEcon.compute = 5000.0f;
}

int ActiveUnits() {
    int n = 0, c = 0;
    const Unit *u = EntityManager_GetAllUnits(&n);
    for (int i = 0; i < n; i++) c += u[i].active;
    return c;
}

int ShotsInFlight() {
    int n = 0, c = 0;
    const Projectile *p = Combat_GetProjectiles(&n);
    for (int i = 0; i < n; i++) c += p[i].active;
    return c;
}

void BM_SimFrameFullPools(benchmark::State &state) {
    long frame = 0;
    double unitsSeen = 0.0, shotsSeen = 0.0;
    for (auto _ : state) {
        if (frame % FRAMES_PER_WORLD == 0) {
            state.PauseTiming();
            BuildWorld();
            state.ResumeTiming();
        }
        Game_StepSimulation(FRAME);
        frame++;
        if (frame % 30 == 0) {
            state.PauseTiming();
            unitsSeen += ActiveUnits();
            shotsSeen += ShotsInFlight();
            state.ResumeTiming();
        }
    }
    // What the frames looked like: units alive and shots in flight.
    const double samples = frame >= 30 ? (double)(frame / 30) : 1.0;
    state.counters["units"] = unitsSeen / samples;
    state.counters["shots"] = shotsSeen / samples;
}
BENCHMARK(BM_SimFrameFullPools)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same frame in an ordinary match: the runner's standard game against a
// passive player, measured over its first five simulated minutes.
void BM_SimFrameStandardMatch(benchmark::State &state) {
    long frame = 0;
    for (auto _ : state) {
        if (frame % (5 * 60 * 60) == 0) {
            state.PauseTiming();
            GameRand_Reset();
            g_menu.difficulty = 0;
            MatchSetup_Reset(false);
            state.ResumeTiming();
        }
        Game_StepSimulation(FRAME);
        frame++;
    }
}
BENCHMARK(BM_SimFrameStandardMatch)->Unit(benchmark::kMicrosecond);

// A whole tick of the match engine at full pools: the state kept for smooth
// drawing, the tick's orders (none), the world step by 1/30 s, the tutorial
// check, the hash every 30th tick and the decision.
void BM_MatchTickFullPools(benchmark::State &state) {
    long tick = 0;
    for (auto _ : state) {
        if (tick % (FRAMES_PER_WORLD / 2) == 0) {
            state.PauseTiming();
            BuildWorld();
            state.ResumeTiming();
        }
        // The tick's own calls: the city has no HQ, so the engine would count
        // the match decided and run nothing.
        MatchEngine_BeginTick();
        MatchEngine_EndTick();
        tick++;
    }
}
BENCHMARK(BM_MatchTickFullPools)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// What smooth drawing costs a frame at full pools: the in-between state
// written into the pools before the world is drawn and the exact state put
// back after it.
void BM_DrawInterpFullPools(benchmark::State &state) {
    BuildWorld();
    for (int i = 0; i < 2; i++) {
        MatchEngine_BeginTick();
        MatchEngine_EndTick();
    }
    for (auto _ : state) {
        DrawInterp_Apply(0.5f);
        DrawInterp_Restore();
    }
    state.counters["units"] = ActiveUnits();
}
BENCHMARK(BM_DrawInterpFullPools)->Unit(benchmark::kMicrosecond);

}  // namespace
