// The performance overlay in the running game: F3 shows and hides it, and
// every frame's steps are timed into it.
#include <gtest/gtest.h>

#include "support/headless_game.h"
#include "ui/main_menu.h"

namespace {

class PerfOverlayGame : public HeadlessGame {
protected:
    void SetUp() override {
        HeadlessGame::SetUp();
        MainMenu_CloseMenus(&g_menu);
        if (Game_GetPerfOverlay()->visible) PressF3();
    }
    static void PressF3() {
        Platform_InjectKey(KEY_F3, true);
        RunFrames(1);
        Platform_InjectKey(KEY_F3, false);
        RunFrames(1);
    }
};

TEST_F(PerfOverlayGame, F3ShowsAndHidesIt) {
    ASSERT_FALSE(Game_GetPerfOverlay()->visible);
    PressF3();
    EXPECT_TRUE(Game_GetPerfOverlay()->visible);
    PressF3();
    EXPECT_FALSE(Game_GetPerfOverlay()->visible);
}

// A running match times its simulation, world, HUD and present; the frame
// time is the one the frame loop ran on.
TEST_F(PerfOverlayGame, MatchFramesAreTimedStepByStep) {
    ASSERT_TRUE(RunFrames(PERF_OVERLAY_HISTORY + 5));
    const PerfOverlay *o = Game_GetPerfOverlay();
    ASSERT_EQ(o->count, PERF_OVERLAY_HISTORY);
    const PerfFrameTimes avg = PerfOverlay_Average(o);
    EXPECT_FLOAT_EQ(avg.frame, FRAME_TIME);
    EXPECT_NEAR(PerfOverlay_Fps(o), 1.0f / FRAME_TIME, 0.01f);
    EXPECT_GT(avg.sim, 0.0f);
    EXPECT_GT(avg.world, 0.0f);
    EXPECT_GT(avg.hud, 0.0f);
    EXPECT_GT(avg.present, 0.0f);
    // The steps are parts of the frame's work, never more than it: the
    // clock did not run twice over anything.
    EXPECT_LT(avg.sim, 1.0f);
    EXPECT_LT(avg.world, 1.0f);
}

}  // namespace
