// Drawing never changes the world: the same single-player match reaches the
// same world hash at every 30-second mark (every 900th tick) whether it runs
// through Game_Frame (camera, audio, the whole world drawn by the headless
// renderer, effects and projectile trails spawned while drawing) or through
// the match engine's ticks alone, and wherever the camera looks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform_sys.h"
#include "platform/platform_test.h"
#include "shell/game.h"
#include "shell/match_engine.h"
#include "shell/match_setup.h"
#include "shell/world_hash.h"
#include "sim/entity_manager.h"
#include "ai/ai_director.h"
#include "ui/hud_view.h"
#include "ui/main_menu.h"

namespace {

// The longest frame the shell accepts: the fewest frames for ten minutes.
constexpr float FRAME = 0.05f;
constexpr int FRAMES_PER_MARK = 600;  // 30 simulated seconds
constexpr int TICKS_PER_MARK = 900;
constexpr int MARKS = 20;             // 10 simulated minutes

// The hash after every 900th tick, taken at that very tick however the
// frames group the ticks.
std::vector<uint64_t> s_tickMarks;
void MarkTick(uint32_t tick) {
    if ((tick + 1) % TICKS_PER_MARK == 0) s_tickMarks.push_back(Game_WorldHash());
}

bool BothHqsStand() {
    bool own = false, enemy = false;
    int n = 0;
    const Building *b = EntityManager_GetAllBuildings(&n);
    for (int i = 0; i < n; i++) {
        if (!b[i].active || b[i].type != BUILDING_SUPERCOMPUTE_HQ) continue;
        own = own || b[i].faction == FACTION_BLUE;
        enemy = enemy || b[i].faction == FACTION_RED;
    }
    return own && enemy;
}

// A fresh easy match (the longest against a passive player, so the most
// marks to compare) from a restarted simulation sequence. The
// presentation's sequence is deliberately left where it is.
void StartMatch() {
    GameRand_Reset();
    g_menu.difficulty = AI_DIFFICULTY_EASY;
    MatchSetup_Reset(false);
}

// The hash at every mark, stepping the simulation alone; a decided match
// stands still, as the frame loop holds it. `*decidedMark` gets the first
// mark reached with the match decided (MARKS when it never was).
std::vector<uint64_t> StepAlone(int *decidedMark) {
    StartMatch();
    std::vector<uint64_t> marks;
    *decidedMark = MARKS;
    for (int m = 0; m < MARKS; m++) {
        // A decided match runs no more ticks.
        MatchEngine_RunTicks(TICKS_PER_MARK);
        if (!BothHqsStand() && *decidedMark == MARKS) *decidedMark = m;
        marks.push_back(Game_WorldHash());
    }
    return marks;
}

// The same through whole frames with the camera at `target` and `zoom`.
// `why` collects what would hold the world still at each mark, for a
// failure message.
std::vector<uint64_t> PlayFrames(Vector2 target, float zoom, std::string *why) {
    StartMatch();
    g_cam.target = target;
    g_cam.zoom = zoom;
    std::vector<uint64_t> marks;
    s_tickMarks.clear();
    MatchEngine_SetTickObserver(MarkTick);
    for (int m = 0; m < MARKS; m++) {
        for (int f = 0; f < FRAMES_PER_MARK; f++) {
            if (!Game_Frame()) break;
        }
        // Once decided the world stands still: the marks it never reached
        // show that world.
        marks.push_back((size_t)m < s_tickMarks.size() ? s_tickMarks[(size_t)m] : Game_WorldHash());
        char line[160];
        snprintf(line, sizeof line, "mark %d: over %d paused %d menu %d/%d speed %.1f frame %.3f time %.1f\n", m,
                 (int)g_match.over, (int)g_hud.paused, (int)g_menu.mainMenuOpen, (int)g_menu.paused, g_hud.gameSpeed,
                 GetFrameTime(), g_hud.matchTime);
        *why += line;
    }
    MatchEngine_SetTickObserver(nullptr);
    return marks;
}

class Determinism : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Game_Init();
        MainMenu_CloseMenus(&g_menu);  // the match behind the title screen, played
        // A small window keeps 24000 drawn frames affordable; every world
        // layer is still drawn, and every projectile with its trail.
        SetWindowMinSize(1, 1);
        SetWindowSize(400, 225);
        Platform_SetFrameTime(FRAME);
        // The mouse rests mid-screen: at an edge it would scroll the camera.
        Platform_InjectMouseMove(200.0f, 112.0f);
        Platform_PollInput();
    }
    static void TearDownTestSuite() {
        Platform_SetFrameTime(-1.0f);
        Game_Shutdown();
    }
};

TEST_F(Determinism, DrawnFramesAndTheBareStepReachTheSameWorld) {
    int decided = 0;
    const std::vector<uint64_t> alone = StepAlone(&decided);
    ASSERT_EQ(alone.size(), (size_t)MARKS);
    // The world moves between marks until the match is decided, so equal
    // lists mean equal matches, not two worlds standing still.
    ASSERT_GE(decided, 6) << "the match should last a few minutes at least";
    for (int m = 1; m < decided; m++) ASSERT_NE(alone[m], alone[m - 1]) << "mark " << m;

    struct View {
        const char *what;
        Vector2 target;
        float zoom;
    } views[] = {
        {"the player's base at zoom 1", {576.0f, 576.0f}, 1.0f},
        {"the computer's base, zoomed out over the middle", {1500.0f, 1400.0f}, 0.45f},
    };
    for (const View &v : views) {
        SCOPED_TRACE(v.what);
        std::string why;
        const std::vector<uint64_t> drawn = PlayFrames(v.target, v.zoom, &why);
        ASSERT_EQ(drawn.size(), alone.size()) << why;
        // One message with every mark (30 s apart) and what the frame loop
        // held at each.
        EXPECT_EQ(drawn, alone) << why;
    }
}

}  // namespace
