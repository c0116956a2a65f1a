// The real game's frame in a lockstep LAN match: a host alone with a
// computer seat (so no other machine holds the ticks back). Orders the
// world input gives leave as timed commands and change the world only at
// their tick; speed, pause and the F1/F2 keys are refused with a toast.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/player_order.h"
#include "lan/lan_lockstep.h"
#include "lan/lan_session.h"
#include "platform/platform_test.h"
#include "shell/game.h"
#include "shell/lan_commands.h"
#include "shell/match_setup.h"
#include "sim/entity_manager.h"
#include "sim/terrain_grid.h"
#include "support/headless_game.h"
#include "ui/hud_view.h"
#include "ui/main_menu.h"

namespace {

class LanGame : public HeadlessGame {
protected:
    void SetUp() override {
        HeadlessGame::SetUp();
        ASSERT_TRUE(Lan_StartHost("Solo", "Host", 34100));
        Lan_AddAISlot(2, 0);
        ASSERT_TRUE(Lan_CanStartGame());
        Lan_StartGame();
        ASSERT_TRUE(Lan_HasGameStarted());
        MatchSetup_ResetMultiplayer(Lan_GetRoomState(), Lan_GetLocalSlotIndex());
        LanCommands_BeginMatch();
        MainMenu_CloseMenus(&g_menu);
        ASSERT_TRUE(Lan_LockstepActive());
        ASSERT_TRUE(g_match.multiplayer);
    }
    void TearDown() override {
        Lan_StopHost();
        g_match.multiplayer = false;
        PlayerOrder_SetSink(nullptr);
    }
    static uint32_t NextTick() { return Lan_GetLockstep() != nullptr ? Lan_GetLockstep()->nextTick : 0; }
    static void Press(int key) {
        Platform_InjectKey(key, true);
        Platform_PollInput();
        ASSERT_TRUE(RunFrames(1));
        Platform_InjectKey(key, false);
    }
};

// A right click on open ground with two units selected: nothing moves
// in the frame of the click; a few ticks later (the input delay) both walk,
// each to its own place of the formation.
TEST_F(LanGame, AMoveLeavesAsATimedCommandAndActsAtItsTick) {
    ASSERT_TRUE(RunFrames(3));
    int n = 0;
    Unit *units = EntityManager_GetAllUnits(&n);
    Unit *picked[2] = {nullptr, nullptr};
    int count = 0;
    for (int i = 0; i < n && count < 2; i++)
        if (units[i].active && units[i].faction == g_match.localFaction ) picked[count++] = &units[i];
    ASSERT_EQ(count, 2);
    for (int i = 0; i < n; i++) units[i].selected = 0;
    for (Unit *u : picked) u->selected = 1;
    const Vector2 ground = {picked[0]->pos.x + 200.0f, picked[0]->pos.y + 150.0f};
    const Vector2 screen = GetWorldToScreen2D(ground, g_cam);
    Platform_InjectMouseMove(screen.x, screen.y);
    Platform_PollInput();
    ASSERT_TRUE(RunFrames(1));

    const uint32_t given = NextTick();
    Platform_InjectMouseButton(MOUSE_BUTTON_RIGHT, true);
    Platform_PollInput();
    ASSERT_TRUE(RunFrames(1));
    Platform_InjectMouseButton(MOUSE_BUTTON_RIGHT, false);
    for (Unit *u : picked) EXPECT_NE(u->order, ORDER_MOVE) << "applied when given";
    ASSERT_NE(Lan_GetLockstep(), nullptr);
    EXPECT_GE(Lan_GetLockstep()->pendingCount, 1);

    for (int i = 0; i < 30 && picked[1]->order != ORDER_MOVE; i++) ASSERT_TRUE(RunFrames(1));
    for (Unit *u : picked) EXPECT_EQ(u->order, ORDER_MOVE);
    EXPECT_GE(NextTick(), given + LOCKSTEP_INPUT_DELAY);
    // Two places of a two-column grid, 36 apart, around the click.
    EXPECT_NEAR(fabsf(picked[0]->orderTarget.x - picked[1]->orderTarget.x), 36.0f, 0.01f);
    EXPECT_NEAR((picked[0]->orderTarget.x + picked[1]->orderTarget.x) * 0.5f, ground.x, 1.0f);
}

// A selection of 40 goes out as three commands of at most 16 units for one
// tick, each carrying its units' places in the one 7-column grid; at that
// tick every unit heads for its own place, exactly where a single-player
// order would have sent it.
TEST_F(LanGame, ALargeSelectionLeavesAsSeveralCommandsForOneTickAndKeepsItsFormation) {
    const Building *hq = nullptr;
    int bn = 0;
    const Building *b = EntityManager_GetAllBuildings(&bn);
    for (int i = 0; i < bn; i++)
        if (b[i].active && b[i].faction == g_match.localFaction && b[i].type == BUILDING_SUPERCOMPUTE_HQ) hq = &b[i];
    ASSERT_NE(hq, nullptr);
    int ids[40];
    for (int i = 0; i < 40; i++) {
        const Unit *u = EntityManager_SpawnUnit(UNIT_WORM_PROBE, g_match.localFaction,
                                                (float)hq->tileX * 48.0f + 100.0f + (float)(i % 8) * 30.0f,
                                                (float)hq->tileY * 48.0f + 200.0f + (float)(i / 8) * 30.0f);
        ASSERT_NE(u, nullptr);
        ids[i] = u->id;
    }
    PlayerOrder o = {};
    o.kind = PLAYER_ORDER_FORMATION;
    o.faction = g_match.localFaction;
    o.point = {900.0f, 800.0f};
    ASSERT_TRUE(PlayerOrder_SubmitUnits(&o, ids, 40));
    const LanLockstep *ls = Lan_GetLockstep();
    ASSERT_EQ(ls->pendingCount, 3);
    for (int c = 0; c < 3; c++) {
        const LockstepPending &p = ls->pending[c];
        EXPECT_EQ(p.tick, ls->pending[0].tick);
        EXPECT_EQ(p.cmd.type, LAN_CMD_FORMATION_MOVE);
        EXPECT_EQ(p.cmd.unitCount, c < 2 ? 16 : 8);
        EXPECT_EQ(p.cmd.tileX, 16 * c);
        EXPECT_EQ(p.cmd.tileY, 40);
        EXPECT_EQ(p.cmd.unitIds[0], ids[16 * c]);
    }
    for (int i = 0; i < 30 && EntityManager_GetUnit(ids[39])->order != ORDER_MOVE; i++) ASSERT_TRUE(RunFrames(1));
    for (int k = 0; k < 40; k++) {
        const Unit *u = EntityManager_GetUnit(ids[k]);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->order, ORDER_MOVE) << k;
        EXPECT_FLOAT_EQ(u->orderTarget.x, 900.0f + (float)(k % 7 - 3) * 36.0f) << k;
        EXPECT_FLOAT_EQ(u->orderTarget.y, 800.0f + (float)(k / 7 - 3) * 36.0f) << k;
    }
}

// Every machine runs one clock: asking for 4x or the pause is set back with
// a toast, and the ticks keep to 30 a second of frame time. F1 and F2 do
// nothing but say so.
TEST_F(LanGame, SpeedPauseAndTheCheatKeysAreRefused) {
    const uint32_t start = NextTick();
    HUDView_SetGameSpeed(&g_hud, 4.0f);
    ASSERT_TRUE(RunFrames(1));
    EXPECT_FLOAT_EQ(g_hud.gameSpeed, 1.0f);
    EXPECT_NE(strstr(g_hud.toastText, "无法暂停或变速"), nullptr) << g_hud.toastText;
    g_hud.paused = true;
    ASSERT_TRUE(RunFrames(1));
    EXPECT_FALSE(g_hud.paused);
    ASSERT_TRUE(RunFrames(60));
    // 62 frames of 0.016 s: 29.76 ticks' worth, whatever was asked for.
    EXPECT_NEAR((double)(NextTick() - start), 62 * FRAME_TIME * LOCKSTEP_TICKS_PER_SECOND, 1.5);

    const float chips = g_playerEcon.chips;
    const bool revealed = TerrainGrid_IsRevealedAll();
    Press(KEY_F2);
    Press(KEY_F1);
    EXPECT_NE(strstr(g_hud.toastText, "F1/F2"), nullptr) << g_hud.toastText;
    EXPECT_LE(g_playerEcon.chips, chips + 100.0f) << "no injection";
    EXPECT_EQ(TerrainGrid_IsRevealedAll(), revealed);
}

}  // namespace
