// A whole single-player match frame allocates nothing once warm: from the
// title screen into the campaign, then rounds of play through the real
// frame loop (a raid and the fight it starts, a box selection, a move
// order, HUD panels and buttons, a toast, effects and sounds). The first
// rounds warm every cache (glyphs, pools); the last one is counted frame by
// frame.
//
// What is left out, and why: under the dummy video driver the window has
// SDL's software renderer, and the commands we queued are rasterised by
// SDL inside the read-back and the present. Its copies of axis-aligned,
// scaled quads from a linearly filtered texture go through scratch surfaces
// that SDL makes and frees for every quad: thousands of allocations a frame
// that no call of ours can avoid without giving up the filtering (the
// OpenGL renderer of a real window has no such copies). Those calls alone
// are bracketed by the platform's present hooks and not counted; everything
// else in Game_Frame, on every thread, is.
#include <gtest/gtest.h>

#include "audio/audio_system.h"
#include "core/data_model.h"
#include "platform/platform_sys.h"
#include "platform/platform_test.h"
#include "render/fx_manager.h"
#include "shell/game.h"
#include "shell/match_engine.h"
#include "sim/combat.h"
#include "sim/entity_manager.h"
#include "support/alloc_counter.h"
#include "support/headless_game.h"
#include "support/ui_clicks.h"
#include "ui/hud_view.h"
#include "ui/main_menu.h"

namespace {

int s_presentsBegun = 0, s_presentsEnded = 0;

void PresentBegins(void) {
    ++s_presentsBegun;
    AllocationCounting_Pause();
}

void PresentEnds(void) {
    AllocationCounting_Resume();
    ++s_presentsEnded;
}

// The HUD's controls a round presses, where the screen offers them.
const char *const S_HUD_CONTROLS[] = {"chips_box", "builder_tab_1", "builder_tab_0", "speed_2x", "speed_1x"};

class MatchFrameAllocTest : public HeadlessGame {
protected:
    // Allocations inside Game_Frame over the frames of this test that were
    // counted, and those frames.
    static long s_allocations;
    static int s_counted;
    static bool s_counting;
    static long s_shots;  // live projectiles summed over frames

    static void Frame() {
        const long before = AllocationsSoFar();
        ASSERT_TRUE(Game_Frame());
        if (s_counting) {
            s_allocations += AllocationsSoFar() - before;
            ++s_counted;
        }
        int n = 0;
        const Projectile *p = Combat_GetProjectiles(&n);
        for (int i = 0; i < n; i++) s_shots += p[i].active ? 1 : 0;
    }
    static void Frames(int n) {
        for (int i = 0; i < n; i++) Frame();
    }
    static void Move(float x, float y) {
        Platform_InjectMouseMove(x, y);
        Platform_PollInput();
    }
    static void Button(int button, bool down) {
        Platform_InjectMouseButton(button, down);
        Platform_PollInput();
    }
    static int SelectedUnits() {
        int n = 0, c = 0;
        const Unit *u = EntityManager_GetAllUnits(&n);
        for (int i = 0; i < n; i++) c += u[i].active && u[i].selected ? 1 : 0;
        return c;
    }
    static int LiveParticles() {
        int n = 0, c = 0;
        const FxParticle *p = FXManager_GetParticles(&n);
        for (int i = 0; i < n; i++) c += p[i].active ? 1 : 0;
        return c;
    }

    // One round of play: a raiding party turns up, select the base's units
    // with a box, send them on, press HUD controls, show a toast, set off
    // effects and sounds, let the match (and the fight) run. `k` varies the
    // order's target and the toast's text.
    static void Round(int k) {
        s_shots = 0;
        const Vector2 raid = GetScreenToWorld2D(Vector2{1000.0f, 420.0f}, g_cam);
        for (int i = 0; i < 3; i++)
            ASSERT_NE(EntityManager_SpawnUnit(UNIT_WORM_PROBE + i, FACTION_RED, raid.x + 30.0f * (float)i, raid.y), nullptr);
        Move(20, 120);
        Button(MOUSE_BUTTON_LEFT, true);
        Frame();
        Move(1580, 680);
        Frame();
        Button(MOUSE_BUTTON_LEFT, false);
        Frame();
        EXPECT_GT(SelectedUnits(), 0);
        const int32_t ordersBefore = MatchEngine_GetRecord()->orderCount;
        Move(900.0f + 40.0f * (float)k, 400);
        Button(MOUSE_BUTTON_RIGHT, true);
        Frame();
        Button(MOUSE_BUTTON_RIGHT, false);
        Frames(2);
        EXPECT_GT(MatchEngine_GetRecord()->orderCount, ordersBefore) << "the move order was not given";
        EXPECT_GT(SelectedUnits(), 0);
        for (const char *name : S_HUD_CONTROLS) {
            Vector2 p;
            ASSERT_TRUE(ScreenPointOf(name, &p)) << name;
            Move(p.x, p.y);
            Button(MOUSE_BUTTON_LEFT, true);
            Frame();
            Button(MOUSE_BUTTON_LEFT, false);
            Frames(10);
        }
        Move(800, 450);
        HUDView_ShowToast(&g_hud, k % 2 ? "指令已下达" : "能量不足", SKYBLUE);
        FXManager_SpawnExplosion(g_cam.target.x, g_cam.target.y, 60.0f, ORANGE);
        FXManager_SpawnSparks(g_cam.target.x + 40.0f, g_cam.target.y, 12, GOLD);
        AudioSystem_PlaySFX(k % 9);
        Frames(2);
        EXPECT_GT(g_hud.toastTime, 0.0f);
        EXPECT_GT(LiveParticles(), 0);
        if (AudioSystem_IsReady()) {
            bool sounding = false;
            for (int v = 0; v < 4; v++) sounding = sounding || AudioSystem_IsSFXVoicePlaying(k % 9, v);
            EXPECT_TRUE(sounding);
        }
        Frames(80);
        EXPECT_GT(s_shots, 0) << "no shot was fired in the round";
    }
};

long MatchFrameAllocTest::s_allocations = 0;
long MatchFrameAllocTest::s_shots = 0;
int MatchFrameAllocTest::s_counted = 0;
bool MatchFrameAllocTest::s_counting = false;

TEST_F(MatchFrameAllocTest, WarmSinglePlayerFramesAllocateNothing) {
#ifdef LATTICE_SANITIZE
    GTEST_SKIP() << "the sanitizer replaces malloc itself, so allocations cannot be counted here";
#endif
    PlatformRenderInfo info;
    ASSERT_TRUE(Platform_GetRenderInfo(&info));
    ASSERT_STREQ(info.name, "software") << "the exclusion below is the software renderer's";
    Move(5, 5);
    Frame();
    ASSERT_TRUE(ClickNamed("title_start"));
    ASSERT_EQ(MainMenu_GetScreen(&g_menu), MENU_SCREEN_NONE);
    ASSERT_FALSE(g_match.over);
    Frames(60);
    for (int k = 0; k < 2; k++) Round(k);  // warm

    Platform_SetPresentHooks(PresentBegins, PresentEnds);
    s_counting = true;
    Round(2);
    s_counting = false;
    Platform_SetPresentHooks(nullptr, nullptr);

    ASSERT_GT(s_counted, 100);
    // The hooks bracket the renderer's calls of every frame, no more.
    EXPECT_EQ(s_presentsBegun, s_presentsEnded);
    EXPECT_GE(s_presentsBegun, s_counted);
    EXPECT_LE(s_presentsBegun, 2 * s_counted + 1);
    EXPECT_FALSE(g_match.over);
    EXPECT_EQ(s_allocations, 0) << "over " << s_counted << " frames; " << AllocationsSetAsideOnThisThread()
                                << " more were SDL's software renderer's own";
}

}  // namespace
