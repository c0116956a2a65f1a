// match_runner: plays a single-player match with no window, at a fixed
// simulated frame time, through the same match set-up and the same match
// engine as the game (MatchSetup_Reset, MatchEngine_RunFrame: 30 ticks a simulated
// second whatever the frame rate), and prints a
// timeline every 30 simulated seconds: the computer's buildings and units by
// type (engineers are its compilers), its stocks, its HQ level, its wave and
// strike counts, the relay-node owners, both HQs' hit points and a hash of
// the world state, then the result.
//
// usage: match_runner [--difficulty 0|1|2] [--minutes M] [--fps F]
//                     [--player passive|scripted] [--runs N] [--record FILE]
//        match_runner --replay FILE
//
//   --difficulty  0 standard (default), 1 hardcore, 2 easy
//   --minutes     simulated match length before giving up (default 40)
//   --fps         simulated frames per second (default 30); the match runs
//                 the same ticks at any rate, so the output does not change
//   --player      passive (default): the player gives no orders (its armed
//                 units still defend themselves, as every idle unit does);
//                 scripted: the player builds a fusion plant and a robotics
//                 factory next to its HQ and keeps queueing worms at home
//   --record FILE writes the record of the (last) match played to FILE
//   --replay FILE plays the recorded match in FILE again from its set-up,
//                 comparing the world hash every second, and prints
//                 "replay ok ticks=T hashes=H orders=N hash=HEX" or
//                 "replay mismatch tick=T" (exit 1)
//   --runs        plays the same match N times in one process (default 1),
//                 restarting the random sequence each time; every run
//                 prints its own timeline, so equal runs print equal lines
//
// The same arguments always print the same output: the simulation draws
// only from the game's own random sequence and never reads the clock.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "ai/ai_director.h"
#include "platform/platform_sys.h"
#include "shell/game.h"
#include "shell/world_hash.h"
#include "shell/match_engine.h"
#include "shell/match_setup.h"
#include "support/match_facts.h"
#include "support/record_file.h"
#include "core/player_order.h"
#include "sim/entity_manager.h"
#include "sim/territory.h"
#include "ui/main_menu.h"

namespace {

constexpr float TIMELINE_PERIOD = 30.0f;  // simulated seconds between lines
constexpr float SCRIPT_PERIOD = 5.0f;     // the scripted player thinks this often

struct Options {
    int difficulty = 0;
    float minutes = 40.0f;
    int fps = 30;
    bool scripted = false;
    int runs = 1;
    const char *recordFile = nullptr;
    const char *replayFile = nullptr;
};

const char *const S_UNIT_SHORT[UNIT_TYPE_COUNT] = {"scout", "worm", "swarm", "trojan", "disruptor", "escalator",
                                                   "compiler"};
const char *const S_BUILDING_SHORT[BUILDING_TYPE_COUNT] = {"hq",    "relay", "fusion", "foundry",  "battery",
                                                           "hub",   "robotics", "heavy", "citadel", "turret"};

void Usage(void) {
    fprintf(stderr,
            "usage: match_runner [--difficulty 0|1|2] [--minutes M] [--fps F] [--player passive|scripted] "
            "[--runs N] [--record FILE]\n       match_runner --replay FILE\n");
}

bool ParseArgs(int argc, char **argv, Options *o) {
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        const char *v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) return false;
        if (strcmp(a, "--difficulty") == 0) o->difficulty = atoi(v);
        else if (strcmp(a, "--minutes") == 0) o->minutes = (float)atof(v);
        else if (strcmp(a, "--fps") == 0) o->fps = atoi(v);
        else if (strcmp(a, "--runs") == 0) o->runs = atoi(v);
        else if (strcmp(a, "--record") == 0) o->recordFile = v;
        else if (strcmp(a, "--replay") == 0) o->replayFile = v;
        else if (strcmp(a, "--player") == 0) {
            if (strcmp(v, "scripted") == 0) o->scripted = true;
            else if (strcmp(v, "passive") == 0) o->scripted = false;
            else return false;
        } else {
            return false;
        }
        i++;
    }
    return o->difficulty >= 0 && o->difficulty < AI_DIFFICULTY_COUNT && o->minutes > 0.0f && o->fps > 0 && o->runs > 0;
}

// ---------------------------------------------------------------- observation

const Building *FindHq(int faction) { return MatchFacts_FindHq(faction); }

// Sum of the hit points of the player's units and buildings: a drop that no
// repair explains means the computer has reached it.
float PlayerHitPoints(void) {
    float sum = 0.0f;
    int n = 0;
    const Unit *u = EntityManager_GetAllUnits(&n);
    for (int i = 0; i < n; i++)
        if (u[i].active && u[i].faction == FACTION_BLUE) sum += u[i].hp;
    const Building *b = EntityManager_GetAllBuildings(&n);
    for (int i = 0; i < n; i++)
        if (b[i].active && b[i].faction == FACTION_BLUE && !b[i].underConstruction) sum += b[i].hp;
    return sum;
}

// Units the computer could send in a wave right now (its own gathering rule).
int WaveCandidates(void) {
    int n = 0, count = 0;
    const Unit *u = EntityManager_GetAllUnits(&n);
    for (int i = 0; i < n; i++) {
        const Unit &x = u[i];
        if (x.active && x.faction == FACTION_RED && !x.offline && !x.isRecon && x.damage > 0.0f &&
            (x.order == ORDER_NONE || x.order == ORDER_PATROL))
            count++;
    }
    return count;
}

void PrintClock(float t) {
    const int s = (int)floorf(t + 0.5f);
    printf("%02d:%02d", s / 60, s % 60);
}

void PrintArmy(int faction) {
    int byType[UNIT_TYPE_COUNT] = {};
    int n = 0;
    const Unit *u = EntityManager_GetAllUnits(&n);
    for (int i = 0; i < n; i++)
        if (u[i].active && u[i].faction == faction && IsValidUnitType(u[i].type)) byType[u[i].type]++;
    bool any = false;
    for (int t = 0; t < UNIT_TYPE_COUNT; t++) {
        if (!byType[t]) continue;
        printf("%s%s %d", any ? ", " : "", S_UNIT_SHORT[t], byType[t]);
        any = true;
    }
    if (!any) printf("none");
}

void PrintTimeline(float t) {
    const Building *aiHq = FindHq(FACTION_RED);
    printf("[");
    PrintClock(t);
    printf("] AI C %.0f H %.0f E %.0f/%.0f | HQ Lv%d | buildings ", g_enemyEcon.chips, g_enemyEcon.compute,
           g_enemyEcon.power, g_enemyEcon.powerCap, aiHq ? aiHq->hqLevel : 0);
    int done[BUILDING_TYPE_COUNT] = {}, sites[BUILDING_TYPE_COUNT] = {};
    int n = 0;
    const Building *b = EntityManager_GetAllBuildings(&n);
    for (int i = 0; i < n; i++) {
        if (!b[i].active || b[i].faction != FACTION_RED || !IsValidBuildingType(b[i].type)) continue;
        (b[i].underConstruction ? sites : done)[b[i].type]++;
    }
    bool any = false;
    for (int ty = 0; ty < BUILDING_TYPE_COUNT; ty++) {
        if (!done[ty] && !sites[ty]) continue;
        printf("%s%s %d", any ? ", " : "", S_BUILDING_SHORT[ty], done[ty]);
        if (sites[ty]) printf("+%d site", sites[ty]);
        any = true;
    }
    if (!any) printf("none");
    printf(" | units ");
    PrintArmy(FACTION_RED);
    printf(" | waves %d strikes %d | nodes", AI_GetWaveCount(), AI_GetFactionStrikes(FACTION_RED));
    int nodeCount = 0;
    const RelayNode *nodes = Territory_GetNodes(&nodeCount);
    for (int i = 0; i < nodeCount; i++) {
        const char owner = nodes[i].owner == FACTION_BLUE ? 'P' : nodes[i].owner == FACTION_RED ? 'A' : '-';
        printf(" %d:%c", nodes[i].id, owner);
    }
    const Building *php = FindHq(FACTION_BLUE);
    const Building *ahp = FindHq(FACTION_RED);
    printf(" | HQ player %.0f AI %.0f | hash %016llx\n", php ? php->hp : 0.0f, ahp ? ahp->hp : 0.0f,
           (unsigned long long)Game_WorldHash());
}

uint32_t s_timelineTicks = 900;
uint32_t s_scriptTicks = 150;
bool s_scripted = false;
void ScriptedPlayerThink(void);

// After each tick: the timeline and the scripted player's thinking happen at
// their exact ticks, however the frames group the ticks, so that every
// frame rate prints the same match.
void AfterTick(uint32_t tick) {
    if ((tick + 1) % s_timelineTicks == 0) PrintTimeline((float)(tick + 1) / (float)MATCH_TICKS_PER_SECOND);
    if (s_scripted && (tick + 1) % s_scriptTicks == 0) ScriptedPlayerThink();
}

// ---------------------------------------------------------------- scripted player
// A defensive player: power first, then a light factory next to the HQ,
// then worms that stay at home and fight whatever comes.

// The player's orders go through the game's own order path, as a player's
// clicks do: they take effect at the next tick.
void SpawnPlayerSite(int type) {
    const BuildingConfig &cfg = G_BUILDING_CFG[type];
    if (!Economy_CanAfford(&g_playerEcon, cfg.costChips, cfg.costCompute)) return;
    int x = 0, y = 0;
    if (!AI_FindClearBuildingLocation(10, 10, cfg.widthTiles, cfg.heightTiles, 2, 6, &x, &y)) return;
    PlayerOrder order = {};
    order.kind = PLAYER_ORDER_BUILD;
    order.faction = FACTION_BLUE;
    order.value = type;
    order.tileX = x;
    order.tileY = y;
    PlayerOrder_Submit(&order);
}

void ScriptedPlayerThink(void) {
    int fusion = 0, robotics = 0, n = 0;
    const Building *b = EntityManager_GetAllBuildings(&n);
    for (int i = 0; i < n; i++) {
        if (!b[i].active || b[i].faction != FACTION_BLUE) continue;
        if (b[i].type == BUILDING_FUSION_PLANT) fusion++;
        if (b[i].type == BUILDING_ROBOTICS_FACTORY) robotics++;
    }
    if (fusion == 0) return SpawnPlayerSite(BUILDING_FUSION_PLANT);
    if (robotics == 0) return SpawnPlayerSite(BUILDING_ROBOTICS_FACTORY);
    const UnitConfig &worm = G_UNIT_CFG[UNIT_WORM_PROBE];
    const Building *factory = EntityManager_FindBestFactoryForUnit(UNIT_WORM_PROBE, FACTION_BLUE);
    if (factory == nullptr || !Economy_CanAfford(&g_playerEcon, worm.costChips, worm.costCompute)) return;
    PlayerOrder order = {};
    order.kind = PLAYER_ORDER_PRODUCE;
    order.faction = FACTION_BLUE;
    order.targetId = factory->id;
    order.value = UNIT_WORM_PROBE;
    PlayerOrder_Submit(&order);
}

// ---------------------------------------------------------------- match

void RunMatch(const Options &o, int run) {
    GameRand_Reset();
    g_menu.difficulty = o.difficulty;
    MatchSetup_Reset(false);

    printf("run %d: %s, %s player, up to %.0f min\n", run + 1,
           o.difficulty == 1 ? "hardcore" : o.difficulty == 2 ? "easy" : "standard", o.scripted ? "scripted" : "passive",
           o.minutes);

    const float dt = 1.0f / (float)o.fps;
    const uint32_t lastTick = (uint32_t)lround(o.minutes * 60.0 * MATCH_TICKS_PER_SECOND);
    const uint32_t timelineTicks = (uint32_t)lround(TIMELINE_PERIOD * MATCH_TICKS_PER_SECOND);
    const uint32_t scriptTicks = (uint32_t)lround(SCRIPT_PERIOD * MATCH_TICKS_PER_SECOND);
    s_timelineTicks = timelineTicks;
    s_scriptTicks = scriptTicks;
    s_scripted = o.scripted;
    MatchEngine_SetTickObserver(AfterTick);
    if (o.scripted) ScriptedPlayerThink();
    bool waveSeen = false, hitSeen = false;
    float lastPlayerHp = PlayerHitPoints();
    int lastWaves = 0;
    int result = 0;  // 1 the player won, 2 the computer won

    while (MatchEngine_GetTick() < lastTick) {
        // Decided by headquarters, before the step, like the game's frame.
        const bool playerHq = FindHq(FACTION_BLUE) != nullptr;
        const bool aiHq = FindHq(FACTION_RED) != nullptr;
        if (!playerHq) result = 2;
        else if (!aiHq) result = 1;
        if (result) break;

        const int candidates = WaveCandidates();
        MatchEngine_RunFrame(dt);

        const float t = MatchEngine_GetMatchTime();
        const int waves = AI_GetWaveCount();
        // The computer's wave maximum: a wave takes at most that many of its
        // candidates.
        const int maximum = o.difficulty == 1 ? 16 : o.difficulty == 2 ? 6 : 8;
        if (waves != lastWaves && !waveSeen && AI_GetFactionWavesSent(FACTION_RED) > 0) {
            waveSeen = true;
            printf("event ");
            PrintClock(t);
            printf(" first wave leaves with %d units (wave %d)\n", candidates < maximum ? candidates : maximum, waves);
        }
        lastWaves = waves;
        const float hp = PlayerHitPoints();
        if (!hitSeen && hp < lastPlayerHp - 0.5f) {
            hitSeen = true;
            printf("event ");
            PrintClock(t);
            printf(" the computer first damages the player\n");
        }
        lastPlayerHp = hp;
    }
    MatchEngine_SetTickObserver(nullptr);

    const float end = MatchEngine_GetMatchTime();
    printf("result ");
    PrintClock(end);
    if (result == 2) printf(" the computer wins (%.1f s); its army: ", end);
    else if (result == 1) printf(" the player wins (%.1f s); the computer's army: ", end);
    else printf(" undecided after %.1f s; the computer's army: ", end);
    PrintArmy(FACTION_RED);
    printf("; waves %d\n", AI_GetWaveCount());
}

// A recorded match played again; 0 when every hash matched.
int Replay(const char *path) {
    static MatchRecord record;
    if (!RecordFile_Read(path, &record)) {
        fprintf(stderr, "match_runner: %s is no match record\n", path);
        return 2;
    }
    const int64_t bad = MatchSetup_Replay(&record, UINT32_MAX);
    if (bad >= 0) {
        printf("replay mismatch tick=%lld\n", (long long)bad);
        return 1;
    }
    printf("replay ok ticks=%u hashes=%d orders=%d hash=%016llx\n", MatchEngine_GetTick(), record.hashCount,
           record.orderCount, (unsigned long long)Game_SharedWorldHash());
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    Options o;
    if (!ParseArgs(argc, argv, &o)) {
        Usage();
        return 2;
    }
    if (o.replayFile != nullptr) return Replay(o.replayFile);
    for (int run = 0; run < o.runs; run++) RunMatch(o, run);
    if (o.recordFile != nullptr && !RecordFile_Write(o.recordFile, MatchEngine_GetRecord())) {
        fprintf(stderr, "match_runner: could not write %s\n", o.recordFile);
        return 2;
    }
    return 0;
}
