// The HUD inside the game's own frames: drawn over the world, and the
// world's placement ghost hidden where the HUD takes the mouse.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/platform_test.h"
#include "shell/game.h"
#include "ui/main_menu.h"
#include "shell/match_setup.h"
#include "ui/hud_view.h"
#include "support/headless_game.h"

namespace {

constexpr int SW = 1600, SH = 900;

struct Frame {
    std::vector<unsigned char> px = std::vector<unsigned char>(SW * SH * 4);
    int Diff(const Frame &o, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                const unsigned char *a = &px[(y * SW + x) * 4], *b = &o.px[(y * SW + x) * 4];
                n += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 24 ? 1 : 0;
            }
        return n;
    }
};

class GameHudTest : public HeadlessMatch {
protected:
    void SetUp() override {
        Platform_SetFrameTime(0.016f);
        MatchSetup_Reset(false);
        g_hud.toastTime = 0;
    }
    static void MoveMouse(float x, float y) {
        Platform_InjectMouseMove(x, y);
        Platform_PollInput();
    }
    static Frame Run() {
        EXPECT_TRUE(Game_Frame());
        Frame f;
        EXPECT_TRUE(Platform_ReadFrame(f.px.data(), SW, SH));
        return f;
    }
};

// With the mouse in the top bar the ghost's tile would hang below the bar
// into the world; it is not drawn there. Over the world it is.
TEST_F(GameHudTest, PlacementGhostHidesWhileTheMouseIsOverTheHud) {
    for (int i = 0; i < 3; i++) Run();  // the fog lifts around the base
    g_hud.paused = true;                // then a still world between the frames compared
    MoveMouse(700, 40);
    const Frame plain = Run();
    HUDView_StartPlacement(&g_hud, BUILDING_FUSION_PLANT);
    g_hud.toastTime = 0;
    const Frame overBar = Run();
    EXPECT_LT(overBar.Diff(plain, 600, 60, 900, 200), 40);
    HUDView_CancelPlacement(&g_hud);
    MoveMouse(700, 300);
    const Frame plainWorld = Run();
    HUDView_StartPlacement(&g_hud, BUILDING_FUSION_PLANT);
    const Frame overWorld = Run();
    EXPECT_GT(overWorld.Diff(plainWorld, 600, 200, 900, 450), 1000);
}

// The HUD is part of the match picture: the top bar's band and the radar
// panel are there from the first frame.
TEST_F(GameHudTest, TheMatchFrameCarriesTheHud) {
    MoveMouse(800, 450);
    const Frame f = Run();
    const unsigned char *bar = &f.px[(3 * SW + SW / 2) * 4];
    EXPECT_NEAR(bar[0], 8, 3);
    EXPECT_NEAR(bar[1], 14, 3);
    EXPECT_NEAR(bar[2], 24, 3);
    const float s = HUDLayout_GetScale(g_hud.uiScaleSetting, SW, SH);
    const int rx = (int)(12 * s) + 4, ry = SH - (int)(218 * s) + 40;  // the radar panel's left margin
    const unsigned char *radar = &f.px[(ry * SW + rx) * 4];
    EXPECT_LT(radar[0], 40);
    EXPECT_LT(radar[2], 60);
}

}  // namespace
