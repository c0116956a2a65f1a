// The simulation step of a four-seat LAN match: one human seat that gives no
// orders and three computer seats, each with its own economy and director,
// at the lockstep tick of 1/30 s, from the start of the match on each map
// size (argument: the room's map setting 0, 1, 2). A run of two seconds
// covers roughly the first ten simulated minutes; the match restarts after
// ten.
// Compare with BM_SimFrameStandardMatch, the two-sided single-player step.
#include <benchmark/benchmark.h>

#include <cstring>

#include "lan/lan_protocol.h"
#include "platform/platform_sys.h"
#include "shell/game.h"
#include "shell/match_setup.h"

namespace {

constexpr float TICK = 1.0f / 30.0f;
constexpr long TICKS_PER_MATCH = 10L * 60L * 30L;

void StartFourSeatMatch(int mapSetting) {
    LanRoomState room;
    memset(&room, 0, sizeof room);
    room.mapSize = (uint8_t)mapSetting;
    room.maxPlayers = 4;
    for (int i = 0; i < 4; i++) {
        room.slots[i].kind = (uint8_t)(i == 0 ? 2 : 3);
        room.slots[i].faction = (uint8_t)(i + 1);
        room.slots[i].aiDifficulty = (uint8_t)(i == 2 ? 1 : 0);
    }
    GameRand_Reset();
    MatchSetup_ResetMultiplayer(&room, 0);
}

void BM_SimTickFourFactions(benchmark::State &state) {
    long tick = 0;
    for (auto _ : state) {
        if (tick % TICKS_PER_MATCH == 0) {
            state.PauseTiming();
            StartFourSeatMatch((int)state.range(0));
            state.ResumeTiming();
        }
        Game_StepSimulation(TICK);
        tick++;
    }
    g_match.multiplayer = false;
}
BENCHMARK(BM_SimTickFourFactions)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
