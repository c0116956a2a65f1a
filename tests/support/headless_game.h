// A whole game, started once per test suite under the dummy video and audio
// drivers, with a fixed frame time so that every Game_Frame advances the
// world by the same step whatever the machine's speed; Game_Shutdown runs
// at the end of the suite. Test fixtures that drive real frames derive from
// it and keep their own per-test set-up.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/platform_test.h"
#include "shell/game.h"
#include "ui/main_menu.h"

class HeadlessGame : public ::testing::Test {
protected:
    static constexpr float FRAME_TIME = 0.016f;

    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        Game_Init();
        Platform_SetFrameTime(FRAME_TIME);
    }
    static void TearDownTestSuite() {
        Platform_SetFrameTime(-1.0f);
        Game_Shutdown();
    }
    void SetUp() override { Platform_SetFrameTime(FRAME_TIME); }

    // Runs `n` whole frames; false as soon as one asks to quit.
    static bool RunFrames(int n) {
        for (int i = 0; i < n; i++)
            if (!Game_Frame()) return false;
        return true;
    }
};

// The same game taken straight into the campaign match that the title
// screen hides at start-up: tests of the match do not click their way in.
class HeadlessMatch : public HeadlessGame {
protected:
    static void SetUpTestSuite() {
        HeadlessGame::SetUpTestSuite();
        MainMenu_CloseMenus(&g_menu);
    }
};
