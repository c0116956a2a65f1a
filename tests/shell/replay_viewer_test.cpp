// The replay viewer in the real frame loop: V on a decided match starts it,
// its clock (playing at 8x, seeking back through a keyframe and forward
// again, the faction view run again) allocates nothing once warm, Escape
// leaves it for the title screen.
#include "shell/replay_viewer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/player_order.h"
#include "platform/platform_test.h"
#include "shell/game.h"
#include "shell/match_engine.h"
#include "shell/match_setup.h"
#include "sim/entity_manager.h"
#include "sim/terrain_grid.h"
#include "ui/hud_view.h"
#include "support/alloc_counter.h"
#include "support/headless_game.h"
#include "ui/main_menu.h"

namespace {

class ReplayViewerTest : public HeadlessMatch {
  protected:
    static void Key(int key) {
        Platform_InjectKey(key, true);
        Platform_PollInput();
        RunFrames(1);
        Platform_InjectKey(key, false);
        Platform_PollInput();
        RunFrames(1);
    }
};

// Two minutes of a match with a few orders, then shown as over (the result
// panel's flag, the world held still): the record holds exactly what ran.
void PlayAndEnd() {
    MatchSetup_Reset(false);
    int n = 0;
    const Unit *u = EntityManager_GetAllUnits(&n);
    int ids[8], count = 0;
    for (int i = 0; i < n && count < 8; i++)
        if (u[i].active && u[i].faction == FACTION_BLUE) ids[count++] = u[i].id;
    for (int k = 0; k < 8; k++) {
        PlayerOrder o = {};
        o.faction = FACTION_BLUE;
        o.kind = PLAYER_ORDER_FORMATION;
        o.point = k % 2 ? Vector2{900.0f, 800.0f} : Vector2{500.0f, 600.0f};
        PlayerOrder_SubmitUnits(&o, ids, count);
        MatchEngine_RunTicks(450);
    }
    g_hud.paused = true;
    g_match.over = true;
}

TEST_F(ReplayViewerTest, ReplayFramesAllocateNothingAndEscapeLeavesForTheTitle) {
    PlayAndEnd();
    RunFrames(2);
    ASSERT_TRUE(g_match.over);
    ASSERT_TRUE(ReplayViewer_CanStart());
    const uint32_t end = MatchEngine_GetRecord()->ticks;
    const bool revealed = TerrainGrid_IsRevealedAll();

    // The match's own screen offers its HUD's controls; the replay's only
    // the bar's: no panel that gives orders answers a click.
    static UiLayoutList layout;
    Game_CollectLayout(&layout);
    ASSERT_NE(UiLayout_Find(&layout, "speed_4x"), nullptr);
    Key(KEY_V);
    ASSERT_TRUE(ReplayViewer_IsActive());
    ASSERT_FALSE(g_match.over);
    Game_CollectLayout(&layout);
    EXPECT_NE(UiLayout_Find(&layout, "replay_timeline"), nullptr);
    EXPECT_NE(UiLayout_Find(&layout, "replay_exit"), nullptr);
    for (int i = 0; i < layout.count; i++)
        EXPECT_EQ(strncmp(layout.items[i].name, "replay_", 7), 0) << layout.items[i].name;
    ReplayViewer_Apply({REPLAY_BAR_SPEED, 8});
    RunFrames(500);  // warm: glyphs of the bar, the first keyframes
    ASSERT_GT(MatchEngine_GetTick(), 1800u);

    // The viewer's own work (its clock, seeks through keyframes, a view's
    // run again from the start) allocates nothing; drawing is the
    // platform's, measured on its own.
    const long before = AllocationsSoFar();
    auto frames = [](int n) {
        for (int i = 0; i < n; i++) ReplayViewer_RunFrame(HeadlessGame::FRAME_TIME);
    };
    frames(60);
    ReplayViewer_Apply({REPLAY_BAR_SEEK, 900});  // back, through the keyframe at tick 0
    frames(30);
    ReplayViewer_Apply({REPLAY_BAR_SEEK, (int)end - 60});  // forward past the keyframe at 1800
    frames(30);
    ReplayViewer_Apply({REPLAY_BAR_VIEW, 2});  // a run again under red's fog
    frames(30);
    const long allocations = AllocationsSoFar() - before;
#ifndef LATTICE_SANITIZE
    EXPECT_EQ(allocations, 0);
#else
    (void)allocations;
#endif
    EXPECT_FALSE(ReplayViewer_GetView()->failed);
    EXPECT_EQ(ReplayViewer_GetView()->viewFaction, 2);
    EXPECT_TRUE(ReplayViewer_GetView()->ended) << MatchEngine_GetTick();

    Key(KEY_ESCAPE);
    EXPECT_FALSE(ReplayViewer_IsActive());
    EXPECT_EQ(MainMenu_GetScreen(&g_menu), MENU_SCREEN_TITLE);
    EXPECT_EQ(TerrainGrid_IsRevealedAll(), revealed);
    EXPECT_FALSE(MatchEngine_IsReplaying());
    MainMenu_CloseMenus(&g_menu);
}

}  // namespace
