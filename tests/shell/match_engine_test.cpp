// The match engine: one clock of 30 ticks a second whatever the frame rate
// and the game speed, the record that plays a match again bit for bit, and
// drawing that moves smoothly between ticks.
#include "shell/match_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/player_order.h"
#include "lan/lan_session.h"
#include "lan/lan_session_test.h"
#include "platform/platform_sys.h"
#include "render/draw_interp.h"
#include "render/sprite_sheet_draw.h"
#include "shell/game.h"
#include "shell/lan_commands.h"
#include "shell/match_setup.h"
#include "shell/world_hash.h"
#include "sim/entity_manager.h"
#include "sim/order_apply.h"
#include "support/frame.h"
#include "support/headless_game.h"
#include "ui/hud_view.h"
#include "ui/main_menu.h"

namespace {

const Building *OwnHq(int faction) {
    int n = 0;
    const Building *b = EntityManager_GetAllBuildings(&n);
    for (int i = 0; i < n; i++)
        if (b[i].active && b[i].faction == faction && b[i].type == BUILDING_SUPERCOMPUTE_HQ) return &b[i];
    return nullptr;
}

int OwnIds(int faction, bool armedOnly, int *ids) {
    int n = 0, count = 0;
    const Unit *u = EntityManager_GetAllUnits(&n);
    for (int i = 0; i < n; i++)
        if (u[i].active && u[i].faction == faction && (!armedOnly || u[i].damage > 0.0f)) ids[count++] = u[i].id;
    return count;
}

// A player who plays by ticks: at fixed ticks it moves its army, builds,
// produces and attacks, through the same door as the world input.
void ScriptedOrders(uint32_t tick) {
    static int ids[MAX_UNITS];
    const Building *hq = OwnHq(FACTION_BLUE);
    if (hq == nullptr) return;
    PlayerOrder o = {};
    o.faction = FACTION_BLUE;
    const uint32_t next = tick + 1;
    if (next == 30) {
        o.kind = PLAYER_ORDER_FORMATION;
        o.point = {700.0f, 760.0f};
        PlayerOrder_SubmitUnits(&o, ids, OwnIds(FACTION_BLUE, false, ids));
    } else if (next == 60 || next == 1800) {
        o.kind = PLAYER_ORDER_BUILD;
        o.value = next == 60 ? BUILDING_FUSION_PLANT : BUILDING_ROBOTICS_FACTORY;
        o.tileX = hq->tileX + (next == 60 ? 5 : -1);
        o.tileY = hq->tileY + (next == 60 ? 0 : 5);
        PlayerOrder_Submit(&o);
    } else if (next % 600 == 0 && next < 9000) {
        o.kind = PLAYER_ORDER_PRODUCE;
        o.targetId = hq->id;
        o.value = next % 1200 == 0 ? UNIT_COMPILER : UNIT_PING_SCOUT;
        PlayerOrder_Submit(&o);
    } else if (next % 3000 == 0) {
        // The army sets out to patrol the middle and back: it fights what it meets.
        o.kind = PLAYER_ORDER_FORMATION;
        o.point = next % 6000 == 0 ? Vector2{700.0f, 760.0f} : Vector2{1150.0f, 1150.0f};
        PlayerOrder_SubmitUnits(&o, ids, OwnIds(FACTION_BLUE, true, ids));
        o = {};
        o.faction = FACTION_BLUE;
        o.kind = PLAYER_ORDER_TACTIC;
        o.value = TACTIC_PATROL;
        PlayerOrder_SubmitUnits(&o, ids, OwnIds(FACTION_BLUE, true, ids));
    }
}

// The hash every 10 s of match time (every 300th tick).
std::vector<uint64_t> s_marks;
void ObserveTick(uint32_t tick) {
    ScriptedOrders(tick);
    if ((tick + 1) % 300 == 0) s_marks.push_back(Game_WorldHash());
}

// Ten minutes of the scripted match against the easy opponent at `fps` and `speed`, through
// the single-player clock; the hashes every 10 s.
std::vector<uint64_t> PlayAt(int fps, float speed, int seconds) {
    GameRand_Reset();
    g_menu.difficulty = 2;  // the easy opponent: the match lasts the ten minutes
    MatchSetup_Reset(false);
    s_marks.clear();
    MatchEngine_SetTickObserver(ObserveTick);
    const float dt = 1.0f / (float)fps;
    const long frames = lround((double)seconds * fps / speed);
    for (long f = 0; f < frames + 2 * fps; f++) {
        MatchEngine_RunFrame(dt * speed);
        if ((int)s_marks.size() >= seconds / 10 || MatchEngine_IsDecided(nullptr, nullptr, nullptr)) break;
    }
    MatchEngine_SetTickObserver(nullptr);
    // A decided match ends the list with the tick and the winner.
    int winner = 0;
    uint32_t tick = 0;
    if (MatchEngine_IsDecided(&winner, &tick, nullptr)) s_marks.push_back(((uint64_t)tick << 8) | (uint64_t)winner);
    return s_marks;
}

class MatchEngineTest : public HeadlessMatch {};

TEST_F(MatchEngineTest, TheSameOrdersAtTheSameTicksGiveTheSameMatchAtAnyFrameRateAndSpeed) {
    const int seconds = 600;
    const std::vector<uint64_t> base = PlayAt(60, 1.0f, seconds);
    // Ten minutes, or the whole match when it is decided sooner (then the
    // deciding tick and the winner are compared too).
    ASSERT_GE(base.size(), (size_t)(seconds / 20));
    // A world that stood still would match trivially.
    int moved = 0;
    for (size_t i = 1; i < base.size(); i++) moved += base[i] != base[i - 1];
    EXPECT_GT(moved, 30);
    struct Run {
        int fps;
        float speed;
    } runs[] = {{30, 1.0f}, {144, 1.0f}, {30, 2.0f}, {144, 2.0f}, {30, 4.0f}, {144, 4.0f}};
    for (const Run &r : runs) {
        const std::vector<uint64_t> got = PlayAt(r.fps, r.speed, seconds);
        EXPECT_EQ(got, base) << r.fps << " fps at " << r.speed << "x";
    }
}

TEST_F(MatchEngineTest, AFrameRunsAtMostAFewTicksAndTheClockIsTheTickCount) {
    MatchSetup_Reset(false);
    EXPECT_EQ(MatchEngine_RunFrame(1.0f), MATCH_MAX_TICKS_PER_FRAME);
    // The rest of the long frame is dropped, not run later.
    EXPECT_EQ(MatchEngine_RunFrame(0.0f), 0);
    EXPECT_EQ(MatchEngine_GetTick(), (uint32_t)MATCH_MAX_TICKS_PER_FRAME);
    EXPECT_FLOAT_EQ(MatchEngine_GetMatchTime(), (float)MATCH_MAX_TICKS_PER_FRAME / 30.0f);
    // Half a tick: nothing runs, the picture stands halfway.
    EXPECT_EQ(MatchEngine_RunFrame(0.5f / 30.0f), 0);
    EXPECT_NEAR(MatchEngine_GetAlpha(), 0.5f, 1e-4f);
    EXPECT_EQ(MatchEngine_RunFrame(0.5f / 30.0f), 1);
    EXPECT_EQ(MatchEngine_RunFrame(NAN), 0);
    EXPECT_EQ(MatchEngine_RunFrame(-1.0f), 0);
}

// An order takes effect at the next tick, not in the frame it was given.
TEST_F(MatchEngineTest, AnOrderActsAtTheNextTick) {
    MatchSetup_Reset(false);
    MatchEngine_RunTicks(3);
    int ids[MAX_UNITS];
    OwnIds(FACTION_BLUE, true, ids);
    PlayerOrder o = {};
    o.kind = PLAYER_ORDER_MOVE;
    o.faction = FACTION_BLUE;
    o.point = {1000.0f, 300.0f};
    ASSERT_TRUE(PlayerOrder_SubmitUnits(&o, ids, 1));
    EXPECT_NE(EntityManager_GetUnit(ids[0])->orderTarget.x, 1000.0f);
    const int before = MatchEngine_GetRecord()->orderCount;
    MatchEngine_RunTicks(1);
    EXPECT_EQ(EntityManager_GetUnit(ids[0])->orderTarget.x, 1000.0f);
    ASSERT_EQ(MatchEngine_GetRecord()->orderCount, before + 1);
    EXPECT_EQ(MatchEngine_GetRecord()->orders[before].tick, 3u);
}

// ---------------------------------------------------------------- replays

// The record of the match just played, copied out of the engine.
std::unique_ptr<MatchRecord> CopyRecord() {
    auto copy = std::make_unique<MatchRecord>();
    memcpy(copy.get(), MatchEngine_GetRecord(), sizeof(MatchRecord));
    return copy;
}

TEST_F(MatchEngineTest, ASinglePlayerMatchPlaysAgainFromItsRecord) {
    // A sequence left anywhere: the record keeps where it stood.
    for (int i = 0; i < 17; i++) GameRand();
    g_menu.difficulty = 1;
    MatchSetup_Reset(false);
    MatchEngine_SetTickObserver(ScriptedOrders);
    // A minute: the hardcore opponent is not done with the player by then.
    for (int f = 0; f < 60 * 60; f++) MatchEngine_RunFrame(1.0f / 60.0f);
    MatchEngine_SetTickObserver(nullptr);
    g_menu.difficulty = 0;
    const uint64_t end = Game_WorldHash();
    auto record = CopyRecord();
    ASSERT_FALSE(record->full);
    ASSERT_GE(record->orderCount, 4);
    ASSERT_EQ(record->hashCount, 60) << "ticks " << record->ticks << " decided "
                                      << MatchEngine_IsDecided(nullptr, nullptr, nullptr);
    EXPECT_EQ(record->setup.difficulty, 1);

    EXPECT_EQ(MatchSetup_Replay(record.get(), UINT32_MAX), -1);
    EXPECT_EQ(MatchEngine_GetTick(), record->ticks);
    EXPECT_EQ(Game_WorldHash(), end);
    EXPECT_EQ(g_menu.difficulty, 0) << "a replay leaves the menu's setting alone";

    // One recorded order planted elsewhere: the replay notices at the next
    // hash tick after it.
    int build = -1;
    for (int i = 0; i < record->orderCount && build < 0; i++)
        if (record->orders[i].kind == PLAYER_ORDER_FORMATION) build = i;
    ASSERT_GE(build, 0);
    record->orders[build].x += 200.0f;
    const int64_t bad = MatchSetup_Replay(record.get(), UINT32_MAX);
    EXPECT_GE(bad, (int64_t)record->orders[build].tick);
    EXPECT_LE(bad, (int64_t)record->orders[build].tick + 30);
    // The engine's own record is never replayed over itself.
    EXPECT_EQ(MatchSetup_Replay(MatchEngine_GetRecord(), UINT32_MAX), 0);
}

TEST_F(MatchEngineTest, ATutorialRunPlaysAgainFromItsRecord) {
    MatchSetup_Reset(true);
    int ids[MAX_UNITS];
    const int n = OwnIds(FACTION_BLUE, false, ids);
    // Step 0 (selection) and step 1 (a move, which brings out the drone),
    // then a build and a production: everything the tutorial hears of
    // arrives at a tick.
    PlayerOrder news = {};
    news.kind = PLAYER_ORDER_TUTORIAL;
    news.faction = FACTION_BLUE;
    news.value = TUTORIAL_ACTION_SELECT;
    PlayerOrder_Submit(&news);
    for (int f = 0; f < 60; f++) MatchEngine_RunFrame(1.0f / 60.0f);
    PlayerOrder move = {};
    move.kind = PLAYER_ORDER_FORMATION;
    move.faction = FACTION_BLUE;
    move.point = {TUTORIAL_MOVE_SPOT_X, TUTORIAL_MOVE_SPOT_Y};
    PlayerOrder_SubmitUnits(&move, ids, n);
    news.value = TUTORIAL_ACTION_MOVE;
    PlayerOrder_Submit(&news);
    for (int f = 0; f < 600; f++) MatchEngine_RunFrame(1.0f / 60.0f);
    ASSERT_GE(g_hud.tutorial.step, 2) << "the move completed step 1";
    ASSERT_GT(g_hud.tutorial.droneId, 0) << "the drone is out";
    PlayerOrder attack = {};
    attack.kind = PLAYER_ORDER_ATTACK;
    attack.faction = FACTION_BLUE;
    attack.targetId = g_hud.tutorial.droneId;
    attack.targetFlag = -1;
    PlayerOrder_SubmitUnits(&attack, ids, n);
    for (int f = 0; f < 1800; f++) MatchEngine_RunFrame(1.0f / 60.0f);
    const int step = g_hud.tutorial.step;
    const uint64_t end = Game_WorldHash();
    auto record = CopyRecord();
    EXPECT_EQ(record->setup.kind, MATCH_KIND_TUTORIAL);

    EXPECT_EQ(MatchSetup_Replay(record.get(), UINT32_MAX), -1);
    EXPECT_EQ(Game_WorldHash(), end);
    EXPECT_EQ(g_hud.tutorial.step, step);
}

// The viewer's replay of the match just played reads the engine's own
// record and writes nothing to it: the same record plays again and again,
// no order gets in, and only a new match replaces it.
TEST_F(MatchEngineTest, TheHeldRecordReplaysReadOnlyAndTakesNoOrders) {
    for (const bool tutorial : {false, true}) {
        SCOPED_TRACE(tutorial ? "tutorial" : "single player");
        MatchSetup_Reset(tutorial);
        MatchEngine_SetTickObserver(ScriptedOrders);
        for (int f = 0; f < 60 * 60; f++) MatchEngine_RunFrame(1.0f / 60.0f);
        MatchEngine_SetTickObserver(nullptr);
        const uint64_t end = Game_WorldHash();
        const auto before = CopyRecord();
        ASSERT_GE(before->orderCount, 4);
        const MatchRecord *held = MatchEngine_GetRecord();

        for (int watch = 0; watch < 2; watch++) {
            ASSERT_TRUE(MatchEngine_ArmReplay());
            MatchSetup_Rebuild(&held->setup);
            ASSERT_TRUE(MatchEngine_IsReplaying());
            EXPECT_EQ(MatchEngine_GetTick(), 0u);
            // Nothing gives orders in a replay, by any door.
            PlayerOrder o = {};
            o.kind = PLAYER_ORDER_INJECT;
            o.faction = FACTION_BLUE;
            EXPECT_FALSE(PlayerOrder_Submit(&o));
            EXPECT_FALSE(MatchEngine_SubmitLocal(&o));
            EXPECT_EQ(MatchEngine_PendingOrders(), 0);
            // In steps, checked every second, to where the match stood.
            EXPECT_EQ(MatchEngine_ReplayRun(301), -1);
            EXPECT_EQ(MatchEngine_GetTick(), 301u);
            EXPECT_EQ(MatchEngine_ReplayRun(UINT32_MAX), -1);
            EXPECT_EQ(MatchEngine_GetTick(), before->ticks);
            EXPECT_EQ(Game_WorldHash(), end);
            // The record is as the match left it.
            EXPECT_EQ(held->ticks, before->ticks);
            ASSERT_EQ(held->orderCount, before->orderCount);
            ASSERT_EQ(held->hashCount, before->hashCount);
            EXPECT_EQ(memcmp(held->orders, before->orders, sizeof(RecordedOrder) * (size_t)held->orderCount), 0);
            EXPECT_EQ(memcmp(held->hashes, before->hashes, sizeof(uint64_t) * (size_t)held->hashCount), 0);
        }
        // A planted change to one order stops the next replay within a second.
        MatchRecord *mutableRecord = MatchEngine_TestMutableRecord();
        int move = -1;
        for (int i = 0; i < held->orderCount && move < 0; i++)
            if (held->orders[i].kind == PLAYER_ORDER_FORMATION) move = i;
        ASSERT_GE(move, 0);
        mutableRecord->orders[move].x += 200.0f;
        ASSERT_TRUE(MatchEngine_ArmReplay());
        MatchSetup_Rebuild(&held->setup);
        const int64_t bad = MatchEngine_ReplayRun(UINT32_MAX);
        EXPECT_GE(bad, (int64_t)held->orders[move].tick);
        EXPECT_LE(bad, (int64_t)held->orders[move].tick + 30);
        EXPECT_EQ(MatchEngine_GetTick(), (uint32_t)bad + 1) << "no tick runs after the failed check";
        mutableRecord->orders[move].x -= 200.0f;

        // A match that was not armed ends the replay and starts its own record.
        MatchSetup_Reset(false);
        EXPECT_FALSE(MatchEngine_IsReplaying());
        EXPECT_EQ(held->ticks, 0u);
        EXPECT_EQ(MatchEngine_ReplayRun(100), 0) << "no replay, nothing run";
        EXPECT_EQ(MatchEngine_GetTick(), 0u);
        EXPECT_FALSE(MatchEngine_ArmReplay()) << "a record without ticks shows nothing";
    }
}

// A record that runs out of room keeps the ticks whose orders it holds
// completely, and a replay plays exactly those, checked every second.
TEST_F(MatchEngineTest, AFullRecordReplaysTheTicksItHolds) {
    MatchSetup_Reset(false);
    PlayerOrder o = {};
    o.kind = PLAYER_ORDER_INJECT;
    o.faction = FACTION_BLUE;
    uint32_t filledAt = 0;
    while (!MatchEngine_GetRecord()->full && MatchEngine_GetTick() < 1000) {
        for (int i = 0; i < MATCH_PENDING_ORDERS; i++) PlayerOrder_Submit(&o);
        filledAt = MatchEngine_GetTick();
        MatchEngine_RunTicks(1);
    }
    const MatchRecord *held = MatchEngine_GetRecord();
    ASSERT_TRUE(held->full);
    EXPECT_EQ(held->orderCount, MATCH_RECORD_MAX_ORDERS);
    EXPECT_EQ(held->ticks, filledAt) << "the tick that overflowed is not held";
    MatchEngine_RunTicks(100);
    EXPECT_EQ(held->ticks, filledAt);
    // The live world at that tick, for comparison: the same match again.
    const auto record = CopyRecord();
    GameRand_Seed(record->setup.seed);
    MatchSetup_Reset(false);
    for (uint32_t t = 0; t < filledAt; t++) {
        for (int i = 0; i < MATCH_PENDING_ORDERS; i++) PlayerOrder_Submit(&o);
        MatchEngine_RunTicks(1);
    }
    const uint64_t atFill = Game_WorldHash();
    memcpy(MatchEngine_TestMutableRecord(), record.get(), sizeof(MatchRecord));
    ASSERT_TRUE(MatchEngine_ArmReplay());
    MatchSetup_Rebuild(&held->setup);
    EXPECT_EQ(MatchEngine_ReplayRun(UINT32_MAX), -1);
    EXPECT_EQ(MatchEngine_GetTick(), filledAt);
    EXPECT_EQ(Game_WorldHash(), atFill);
    EXPECT_LE(sizeof(MatchRecord), (size_t)2 << 20) << "the record's fixed block stays within 2 MB";
}

// ---------------------------------------------------------------- smooth drawing

// The centre of everything drawn that is not the black background.
Vector2 DrawnCentre(const Frame &f) {
    double sx = 0.0, sy = 0.0;
    long n = 0;
    for (int y = 0; y < f.height; y++)
        for (int x = 0; x < f.width; x++) {
            const Color c = f.At(x, y);
            if (c.r + c.g + c.b < 24) continue;
            sx += x;
            sy += y;
            n++;
        }
    return n > 0 ? Vector2{(float)(sx / (double)n), (float)(sy / (double)n)} : Vector2{NAN, NAN};
}

// A scout flying east, drawn alone at zoom 2 after every 1/144 s frame with
// the engine's fraction of a tick, as the match picture draws it. `frame`
// runs the engine for one frame.
template <typename FrameFn>
std::vector<float> FlightXs(int scoutId, FrameFn frame) {
    const int w = GetScreenWidth(), h = GetScreenHeight();
    Camera2D cam = {{(float)w * 0.5f, (float)h * 0.5f}, EntityManager_GetUnit(scoutId)->pos, 0.0f, 2.0f};
    cam.target.x += 40.0f;
    std::vector<float> xs;
    for (int f = 0; f < 72; f++) {
        frame();
        const Unit *u = EntityManager_GetUnit(scoutId);
        const Frame shot = RenderFrame(w, h, {0, 0, 0, 255}, [&] {
            BeginMode2D(cam);
            DrawInterp_Apply(MatchEngine_GetAlpha());
            SpriteSheet_DrawUnit(u, 0.0f, cam.zoom);
            DrawInterp_Restore();
            EndMode2D();
        });
        xs.push_back(DrawnCentre(shot).x);
    }
    return xs;
}

// Every frame moves the drawn scout on, and evenly: no frame's step is more
// than twice the mean (drawing only the last tick would move it every
// fourth or fifth frame by a whole tick's way).
void ExpectSmooth(const std::vector<float> &xs) {
    ASSERT_GE(xs.size(), 10u);
    std::vector<float> steps;
    for (size_t i = 1; i < xs.size(); i++) steps.push_back(xs[i] - xs[i - 1]);
    double mean = 0.0;
    for (float s : steps) mean += s;
    mean /= (double)steps.size();
    ASSERT_GT(mean, 1.0) << "the scout flies east";
    for (size_t i = 0; i < steps.size(); i++) {
        EXPECT_GT(steps[i], 0.0f) << "frame " << i + 1;
        EXPECT_LE(steps[i], 2.0 * mean) << "frame " << i + 1;
    }
}

int SpawnScoutHeadingEast(int faction) {
    Unit *scout = EntityManager_SpawnUnit(UNIT_PING_SCOUT, faction, 600.0f, 1200.0f);
    const int id = scout->id;
    PlayerOrder o = {};
    o.kind = PLAYER_ORDER_MOVE;
    o.faction = faction;
    o.unitCount = 1;
    o.unitIds[0] = id;
    o.point = {2000.0f, 1200.0f};
    PlayerOrder_Submit(&o);
    return id;
}

TEST_F(MatchEngineTest, AMovingUnitIsDrawnSmoothlyAt144FramesASecond) {
    MatchSetup_Reset(false);
    const int id = SpawnScoutHeadingEast(FACTION_BLUE);
    for (int f = 0; f < 72; f++) MatchEngine_RunFrame(1.0f / 144.0f);  // up to speed
    ExpectSmooth(FlightXs(id, [] { MatchEngine_RunFrame(1.0f / 144.0f); }));
}

TEST_F(MatchEngineTest, AMovingUnitIsDrawnSmoothlyInALanMatch) {
    LanTest_HostOpenFake("Smooth", "Host");
    Lan_AddAISlot(2, 0);
    ASSERT_TRUE(Lan_CanStartGame());
    Lan_StartGame();
    MatchSetup_ResetMultiplayer(Lan_GetRoomState(), Lan_GetLocalSlotIndex());
    LanCommands_BeginMatch();
    const int id = SpawnScoutHeadingEast(g_match.localFaction);
    for (int f = 0; f < 144; f++) LanCommands_LockstepFrame(1.0f / 144.0f);
    ASSERT_EQ(EntityManager_GetUnit(id)->order, ORDER_MOVE) << "the timed order has acted";
    ExpectSmooth(FlightXs(id, [] { LanCommands_LockstepFrame(1.0f / 144.0f); }));
    Lan_Shutdown();
    MatchSetup_Reset(false);
}

}  // namespace
