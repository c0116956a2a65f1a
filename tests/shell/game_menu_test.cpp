// The application's screens driven through real frames: the game opens on
// its title screen, and a player starts matches, pauses, resumes, restarts,
// changes the settings, reads the codex, leaves and quits with injected
// clicks at the centres of the named layout rectangles and injected keys.
// One window per process; every test starts on the title screen.
#include <gtest/gtest.h>

#include <vector>

#include "ai/ai_director.h"
#include "audio/audio_system.h"
#include "lan/lan_session.h"
#include "platform/platform_test.h"
#include "shell/game.h"
#include "sim/economy.h"
#include "sim/entity_manager.h"
#include "ui/hud_view.h"
#include "ui/main_menu.h"
#include "support/ui_clicks.h"

namespace {

constexpr int SCREEN_W = 1600;
constexpr int SCREEN_H = 900;

class GameMenuTest : public ::testing::Test {
protected:
    static std::vector<unsigned char> s_startupFrame;

    static void SetUpTestSuite() {
        Game_Init();
        // The last picture Game_Init presented, before any frame ran.
        s_startupFrame.assign((size_t)SCREEN_W * SCREEN_H * 4, 0);
        if (!Platform_ReadFrame(s_startupFrame.data(), SCREEN_W, SCREEN_H)) s_startupFrame.clear();
    }
    static void TearDownTestSuite() {
        Platform_SetFrameTime(-1.0f);
        Game_Shutdown();
    }

    void SetUp() override {
        Platform_SetFrameTime(0.016f);
        MainMenu_OpenMainMenu(&g_menu);
        g_menu.soundOn = 1;
        g_menu.difficulty = 0;
        g_menu.uiScaleIndex = 0;
        g_match.multiplayer = false;
        Platform_InjectMouseMove(5.0f, 5.0f);
        Platform_PollInput();
        ASSERT_TRUE(Game_Frame());
        ASSERT_EQ(MainMenu_GetScreen(&g_menu), MENU_SCREEN_TITLE);
    }

    static MenuScreen Screen() { return MainMenu_GetScreen(&g_menu); }

    static bool Centre(const char *name, Vector2 *out) { return ScreenPointOf(name, out); }
    static bool Click(const char *name) { return ClickNamed(name); }

    // A key pressed during one frame.
    static void Press(int key) {
        Platform_InjectKey(key, true);
        Platform_PollInput();
        ASSERT_TRUE(Game_Frame());
        Platform_InjectKey(key, false);
        Platform_PollInput();
    }

    static void Frames(int n) {
        for (int i = 0; i < n; i++) ASSERT_TRUE(Game_Frame());
    }

    static void StartCampaign() {
        ASSERT_TRUE(Click("title_start"));
        ASSERT_EQ(Screen(), MENU_SCREEN_NONE);
    }
};

std::vector<unsigned char> GameMenuTest::s_startupFrame;

TEST_F(GameMenuTest, StartUpPresentsAProgressBarBeforeTheTitle) {
    ASSERT_FALSE(s_startupFrame.empty()) << "Game_Init presented no start-up frame";
    // The bar is 480 px wide, centred, at mid-height; the last stage fills
    // it to 90 %.
    auto pixel = [](int x, int y) {
        const unsigned char *p = &s_startupFrame[((size_t)y * SCREEN_W + (size_t)x) * 4];
        return Color{p[0], p[1], p[2], p[3]};
    };
    const int left = (SCREEN_W - 480) / 2;
    const int y = SCREEN_H / 2 + 7;
    const Color filled = pixel(left + (int)(480 * 0.85f), y);
    const Color empty = pixel(left + (int)(480 * 0.95f), y);
    EXPECT_EQ(filled.r, 0);
    EXPECT_EQ(filled.g, 220);
    EXPECT_EQ(filled.b, 255);
    EXPECT_NE(empty.g, 220) << "the bar is full before the last stage ran";
}

TEST_F(GameMenuTest, TitleStartsACampaignMatchThatRuns) {
    EXPECT_EQ(g_hud.matchTime, 0.0f) << "the background match runs behind the title screen";
    StartCampaign();
    EXPECT_FALSE(g_hud.tutorial.active);
    EXPECT_FALSE(g_match.over);
    Frames(10);
    EXPECT_GT(g_hud.matchTime, 0.1f);
}

// Escape opens the pause panel in a match frame. That frame presents the
// menu's picture, whose input poll uses the press up; the next frame (a
// menu frame) must not see it again and close the panel.
TEST_F(GameMenuTest, EscapePausesAndThePanelStaysOpenUntilResumed) {
    StartCampaign();
    Frames(2);
    Platform_InjectKey(KEY_ESCAPE, true);
    Platform_PollInput();
    ASSERT_TRUE(Game_Frame());
    Platform_InjectKey(KEY_ESCAPE, false);
    ASSERT_EQ(Screen(), MENU_SCREEN_PAUSE);
    const float frozenAt = g_hud.matchTime;
    for (int i = 0; i < 30; i++) {
        ASSERT_TRUE(Game_Frame());  // no poll but the frames' own
        ASSERT_EQ(Screen(), MENU_SCREEN_PAUSE) << "closed itself after " << i + 1 << " frames";
    }
    EXPECT_EQ(g_hud.matchTime, frozenAt) << "the world runs under the pause panel";
    ASSERT_TRUE(Click("pause_resume"));
    EXPECT_EQ(Screen(), MENU_SCREEN_NONE);
    Frames(3);
    EXPECT_GT(g_hud.matchTime, frozenAt);

    // A second Escape pauses, a third resumes.
    Press(KEY_ESCAPE);
    EXPECT_EQ(Screen(), MENU_SCREEN_PAUSE);
    Press(KEY_ESCAPE);
    EXPECT_EQ(Screen(), MENU_SCREEN_NONE);
}

TEST_F(GameMenuTest, RestartGivesAFreshMatchAtNormalSpeed) {
    StartCampaign();
    HUDView_SetGameSpeed(&g_hud, 4.0f);
    Frames(30);
    ASSERT_GT(g_hud.matchTime, 1.0f);
    Press(KEY_ESCAPE);
    ASSERT_TRUE(Click("pause_restart"));
    EXPECT_EQ(Screen(), MENU_SCREEN_NONE);
    EXPECT_EQ(g_hud.gameSpeed, 1.0f);
    EXPECT_EQ(g_hud.matchTime, 0.0f);
    EXPECT_FALSE(g_hud.tutorial.active);
    // 30 frames of 0.016 s: 0.48 s at 1x, 1.92 s at the old 4x.
    Frames(30);
    EXPECT_NEAR(g_hud.matchTime, 0.48f, 1.0f / 30.0f + 1e-4f) << "the restarted match does not run at 1x";
}

TEST_F(GameMenuTest, SettingsFromThePausePanelTakeEffect) {
    StartCampaign();
    ASSERT_EQ(AI_GetDifficulty(), 0);
    Press(KEY_ESCAPE);
    ASSERT_TRUE(Click("pause_settings"));
    ASSERT_EQ(Screen(), MENU_SCREEN_SETTINGS);

    ASSERT_TRUE(Click("settings_sound"));
    EXPECT_EQ(g_menu.soundOn, 0);
    EXPECT_TRUE(AudioSystem_IsMuted()) << "the mixer plays on with the sound switched off";

    ASSERT_TRUE(Click("settings_difficulty"));
    EXPECT_EQ(g_menu.difficulty, 1);
    EXPECT_EQ(AI_GetDifficulty(), 0) << "the running match changed difficulty";

    // 自动 -> 100% -> 125%; the HUD takes the setting over on the next frame.
    ASSERT_TRUE(Click("settings_ui_scale"));
    ASSERT_TRUE(Click("settings_ui_scale"));
    EXPECT_EQ(g_menu.uiScaleIndex, 2);
    Frames(1);
    EXPECT_EQ(g_hud.uiScaleSetting, 2);

    ASSERT_TRUE(Click("settings_save"));
    EXPECT_EQ(Screen(), MENU_SCREEN_PAUSE);

    // The next single-player start is hardcore.
    ASSERT_TRUE(Click("pause_main_menu"));
    ASSERT_EQ(Screen(), MENU_SCREEN_TITLE);
    StartCampaign();
    EXPECT_EQ(AI_GetDifficulty(), 1);
    EXPECT_EQ(Economy_GetDifficulty(), 1);

    // Sound back on: the mute follows on the next menu frame.
    Press(KEY_ESCAPE);
    ASSERT_TRUE(Click("pause_settings"));
    ASSERT_TRUE(Click("settings_sound"));
    EXPECT_FALSE(AudioSystem_IsMuted());
}

TEST_F(GameMenuTest, QuitToTitleThenTheTutorialStarts) {
    StartCampaign();
    Press(KEY_ESCAPE);
    ASSERT_TRUE(Click("pause_main_menu"));
    ASSERT_EQ(Screen(), MENU_SCREEN_TITLE);
    ASSERT_TRUE(Click("title_tutorial"));
    EXPECT_EQ(Screen(), MENU_SCREEN_NONE);
    EXPECT_TRUE(g_hud.tutorial.active);
    EXPECT_EQ(g_hud.tutorial.step, 0);
    EXPECT_TRUE(AI_IsTutorialMode());
}

// The restart reads the tutorial record's own switch: "is active" turns
// false once the last step is done, and a finished tutorial must still
// restart as a tutorial.
TEST_F(GameMenuTest, RestartAfterAFinishedTutorialRestartsTheTutorial) {
    ASSERT_TRUE(Click("title_tutorial"));
    g_hud.tutorial.step = TUTORIAL_STEP_COUNT;  // every step done
    ASSERT_FALSE(Tutorial_IsActive(&g_hud.tutorial));
    Press(KEY_ESCAPE);
    ASSERT_TRUE(Click("pause_restart"));
    EXPECT_TRUE(g_hud.tutorial.active);
    EXPECT_EQ(g_hud.tutorial.step, 0);
    EXPECT_TRUE(AI_IsTutorialMode());
}

TEST_F(GameMenuTest, CodexShowsTheSixUnitCards) {
    ASSERT_TRUE(Click("title_settings"));
    ASSERT_EQ(Screen(), MENU_SCREEN_SETTINGS);
    ASSERT_TRUE(Click("console_tab_codex"));
    ASSERT_EQ(Screen(), MENU_SCREEN_CODEX);
    Frames(1);
    static UiLayoutList list;
    Game_CollectLayout(&list);
    std::vector<unsigned char> rgba((size_t)SCREEN_W * SCREEN_H * 4);
    ASSERT_TRUE(Platform_ReadFrame(rgba.data(), SCREEN_W, SCREEN_H));
    for (int i = 0; i < 6; i++) {
        char name[32];
        snprintf(name, sizeof name, "codex_card_%d", i);
        const UiNamedRect *card = UiLayout_Find(&list, name);
        ASSERT_NE(card, nullptr) << name;
        // The card's cyan dot sits 16 px in on its middle line.
        const int x = (int)(card->rect.x + 16.0f);
        const int y = (int)(card->rect.y + card->rect.height * 0.5f);
        const unsigned char *p = &rgba[((size_t)y * SCREEN_W + (size_t)x) * 4];
        EXPECT_EQ(p[0], 0) << name;
        EXPECT_EQ(p[1], 220) << name;
        EXPECT_EQ(p[2], 255) << name;
    }
    EXPECT_EQ(UiLayout_Find(&list, "codex_card_6"), nullptr);
    EXPECT_EQ(UiLayout_Find(&list, "settings_sound"), nullptr) << "the settings rows are clickable under the codex";
    ASSERT_TRUE(Click("codex_back"));
    EXPECT_EQ(Screen(), MENU_SCREEN_TITLE);
}

TEST_F(GameMenuTest, EscapeOnTheTitleDoesNothingAndClosesOnlyTheConsoleOverThePause) {
    Press(KEY_ESCAPE);
    EXPECT_EQ(Screen(), MENU_SCREEN_TITLE);
    StartCampaign();
    Press(KEY_ESCAPE);
    ASSERT_TRUE(Click("pause_settings"));
    Press(KEY_ESCAPE);
    EXPECT_EQ(Screen(), MENU_SCREEN_PAUSE);
    Press(KEY_ESCAPE);
    EXPECT_EQ(Screen(), MENU_SCREEN_NONE);
}

// P is a letter that may be typed into the lobby: it only ever resumes from
// the pause panel and never closes an overlay.
TEST_F(GameMenuTest, PResumesOnlyFromThePausePanel) {
    ASSERT_TRUE(Click("title_lan"));
    ASSERT_EQ(Screen(), MENU_SCREEN_LOBBY);
    Press(KEY_P);
    EXPECT_EQ(Screen(), MENU_SCREEN_LOBBY);
    Press(KEY_ESCAPE);
    ASSERT_EQ(Screen(), MENU_SCREEN_TITLE);
    Press(KEY_P);
    EXPECT_EQ(Screen(), MENU_SCREEN_TITLE);

    StartCampaign();
    Press(KEY_ESCAPE);
    ASSERT_TRUE(Click("pause_settings"));
    Press(KEY_P);
    EXPECT_EQ(Screen(), MENU_SCREEN_SETTINGS);
    ASSERT_TRUE(Click("console_close"));
    ASSERT_EQ(Screen(), MENU_SCREEN_PAUSE);
    Press(KEY_P);
    EXPECT_EQ(Screen(), MENU_SCREEN_NONE);
}

TEST_F(GameMenuTest, TheLobbyListensForRoomsUntilItsBackButton) {
    ASSERT_TRUE(Click("title_lan"));
    ASSERT_EQ(Screen(), MENU_SCREEN_LOBBY);
    EXPECT_TRUE(Lan_IsDiscoveryActive());
    ASSERT_TRUE(Click("lobby_back"));
    EXPECT_EQ(Screen(), MENU_SCREEN_TITLE);
    EXPECT_FALSE(Lan_IsDiscoveryActive());
}

// Every way out of a LAN match into a single-player one leaves the LAN
// first; in a LAN match "重新开始" leaves it.
TEST_F(GameMenuTest, LeavingALanMatchAlwaysLeavesTheLan) {
    StartCampaign();
    g_match.multiplayer = true;
    Press(KEY_ESCAPE);
    ASSERT_TRUE(Click("pause_restart"));
    EXPECT_FALSE(g_match.multiplayer);
    EXPECT_EQ(Screen(), MENU_SCREEN_TITLE) << "a LAN match restarted as a single-player one";

    // Decided LAN matches: R and Escape.
    struct Case {
        int key;
        MenuScreen after;
    };
    for (const Case c : {Case{KEY_R, MENU_SCREEN_NONE}, Case{KEY_ESCAPE, MENU_SCREEN_TITLE}}) {
        MainMenu_CloseMenus(&g_menu);
        g_match.multiplayer = true;
        g_match.over = true;
        Press(c.key);
        EXPECT_FALSE(g_match.multiplayer) << "key " << c.key;
        EXPECT_EQ(Screen(), c.after) << "key " << c.key;
    }
}

TEST_F(GameMenuTest, F11TogglesFullscreenOnAnyScreen) {
    const bool before = IsWindowFullscreen();
    Press(KEY_F11);
    EXPECT_NE(IsWindowFullscreen(), before);
    Press(KEY_F11);
    EXPECT_EQ(IsWindowFullscreen(), before);
    SetWindowSize(SCREEN_W, SCREEN_H);
}

// Last: the program ends (Game_Frame false) on "退出游戏".
TEST_F(GameMenuTest, ExitGameEndsTheProgram) { EXPECT_FALSE(Click("title_exit")); }

}  // namespace
