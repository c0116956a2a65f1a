// The menu record's rules and the menu layouts, without a window: clicks go
// straight to MainMenu_Update at the centres of the layouts' rectangles.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform_user.h"
#include "ui/main_menu.h"
#include "ui/menu_draw.h"
#include "ui/menu_layout.h"

namespace {

// The midpoint of a rectangle, where every simulated hover or click lands; for example {100, 200,
// 40, 20} gives (120, 210).
Vector2 Centre(Rectangle r) { return {r.x + r.width * 0.5f, r.y + r.height * 0.5f}; }

// True when inner lies wholly within outer. The right and bottom edges get 0.01 px of slack, so a
// scaled control that ends exactly on its panel's edge is not failed by float rounding.
bool Inside(Rectangle inner, Rectangle outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width + 0.01f &&
           inner.y + inner.height <= outer.y + outer.height + 0.01f;
}

TEST(MainMenu, InitOpensTheTitleWithSoundOnAndANamedCommander) {
    MainMenu m;
    // Filling the record with 0x5a bytes first means each field checked below must be set by
    // MainMenu_Init itself, not left over from zeroed memory.
    memset(&m, 0x5a, sizeof m);
    MainMenu_Init(&m);
    EXPECT_EQ(m.mainMenuOpen, 1);
    EXPECT_EQ(m.paused, 0);
    EXPECT_EQ(m.overlay, MENU_OVERLAY_NONE);
    EXPECT_EQ(m.soundOn, 1);
    EXPECT_EQ(m.difficulty, 0);
    EXPECT_EQ(m.uiScaleIndex, 0);
    EXPECT_STREQ(m.lobby.ipText, "127.0.0.1");
    // The account's login name when the system has one, else a numbered
    // commander.
    char login[LOBBY_NAME_SIZE];
    // Which naming rule applies depends on whether the system reports a login name. The fallback
    // must parse as Commander_ plus a number from 1 to 99, and the length check against
    // "Commander_00" forces exactly two digits, so 7 must appear as 07.
    if (Sys_GetLoginName(login, (int)sizeof login)) {
        EXPECT_STREQ(m.lobby.playerName, login);
    } else {
        int n = -1;
        ASSERT_EQ(sscanf(m.lobby.playerName, "Commander_%d", &n), 1) << m.lobby.playerName;
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 99);
        EXPECT_EQ(strlen(m.lobby.playerName), strlen("Commander_00"));
    }
    EXPECT_EQ(MainMenu_GetScreen(&m), MENU_SCREEN_TITLE);
    // A null record is accepted by both calls: Init does nothing and Update returns
    // MENU_ACTION_NONE.
    MainMenu_Init(nullptr);
    EXPECT_EQ(MainMenu_Update(nullptr, 0.1f, {0, 0}, true, 1600, 900), MENU_ACTION_NONE);
}

TEST(MainMenu, TogglePauseIgnoresTheTitleAndClosesAnOverlayFirst) {
    MainMenu m;
    MainMenu_Init(&m);
    // Right after Init the title is open, so the toggle must not pause. CloseMenus leaves the game
    // with no screen, and from there the toggle opens the pause screen.
    MainMenu_TogglePause(&m);
    EXPECT_EQ(m.paused, 0) << "paused on the title screen";
    MainMenu_CloseMenus(&m);
    MainMenu_TogglePause(&m);
    EXPECT_EQ(MainMenu_GetScreen(&m), MENU_SCREEN_PAUSE);
    // With the console overlay over the pause screen, the first toggle only closes the overlay and
    // the screen stays PAUSE. The second toggle then unpauses, leaving no screen.
    m.overlay = MENU_OVERLAY_CONSOLE;
    MainMenu_TogglePause(&m);
    EXPECT_EQ(MainMenu_GetScreen(&m), MENU_SCREEN_PAUSE);
    MainMenu_TogglePause(&m);
    EXPECT_EQ(MainMenu_GetScreen(&m), MENU_SCREEN_NONE);
}

// The pause glows follow the buttons' own order (resume, settings, restart,
// main menu): hovering a button lights its own glow.
TEST(MainMenu, PauseGlowsFollowTheButtonOrder) {
    const int w = 1600, h = 900;
    // The scale preset stays 0 for the whole loop, so the button rectangles are read once.
    const MenuPauseLayout l = MenuLayout_Pause(0, w, h);
    for (int b = 0; b < MENU_PAUSE_BUTTONS; b++) {
        MainMenu m;
        MainMenu_Init(&m);
        MainMenu_CloseMenus(&m);
        m.paused = 1;
        // Sixteen hover frames of 0.016 s must bring the hovered button's glow to 0.99 within
        // 0.001, while every other glow stays exactly 0.
        for (int f = 0; f < 16; f++) MainMenu_Update(&m, 0.016f, Centre(l.buttons[b]), false, w, h);
        for (int i = 0; i < MENU_PAUSE_BUTTONS; i++) {
            if (i == b)
                EXPECT_NEAR(m.hoverPause[i], 0.99f, 0.001f) << "button " << b;
            else
                EXPECT_EQ(m.hoverPause[i], 0.0f) << "button " << b << " lit glow " << i;
        }
        // Moved away, the glow fades to exactly 0.
        for (int f = 0; f < 60; f++) MainMenu_Update(&m, 0.016f, {1.0f, 1.0f}, false, w, h);
        // After 60 frames (about 0.96 s) at (1, 1), away from every button, the glow must reach
        // exactly 0, with no small leftover.
        EXPECT_EQ(m.hoverPause[b], 0.0f);
    }
}

TEST(MainMenu, PauseButtonsReturnTheirActions) {
    const int w = 1280, h = 720;
    const MenuPauseLayout l = MenuLayout_Pause(0, w, h);
    struct Case {
        int button;
        int action;
        MenuScreen after;
    };
    // Each case clicks one pause button and states the returned action and the screen afterwards.
    // Settings returns no action but opens the settings screen; quitting to the title returns its
    // action and shows the title.
    const Case cases[] = {
        {0, MENU_ACTION_RESUME, MENU_SCREEN_NONE},
        {1, MENU_ACTION_NONE, MENU_SCREEN_SETTINGS},
        {2, MENU_ACTION_RESTART, MENU_SCREEN_NONE},
        {3, MENU_ACTION_QUIT_TO_TITLE, MENU_SCREEN_TITLE},
    };
    // Each case starts from a fresh record, so one button's change of screen cannot affect the
    // next case.
    for (const Case &c : cases) {
        MainMenu m;
        MainMenu_Init(&m);
        MainMenu_CloseMenus(&m);
        m.paused = 1;
        EXPECT_EQ(MainMenu_Update(&m, 0.016f, Centre(l.buttons[c.button]), true, w, h), c.action) << c.button;
        EXPECT_EQ(MainMenu_GetScreen(&m), c.after) << c.button;
    }
}

TEST(MainMenu, SettingsRowsFlipAndTheScaleCyclesThroughEveryPreset) {
    const int w = 1600, h = 900;
    MainMenu m;
    MainMenu_Init(&m);
    // The settings rows are reached through the console overlay opened over the title.
    m.overlay = MENU_OVERLAY_CONSOLE;
    char text[96];
    const char *scaleTexts[] = {"界面缩放: [ 100% ]", "界面缩放: [ 125% ]", "界面缩放: [ 150% ]",
                                "界面缩放: [ 200% ]", "界面缩放: [ 自动 ]"};
    // Five clicks on row 2 wrap uiScaleIndex through 1, 2, 3, 4, 0. Index k is shown with
    // scaleTexts[(k + 4) % 5], so indices 1 to 4 read 100 % to 200 %, and index 0 reads as the
    // last text.
    for (int step = 0; step < 5; step++) {
        // Each step may change the scale, so each click reads the layout anew.
        const MenuConsoleLayout l = MenuLayout_Console(m.uiScaleIndex, w, h);
        MainMenu_Update(&m, 0.016f, Centre(l.rows[2]), true, w, h);
        EXPECT_EQ(m.uiScaleIndex, (step + 1) % 5);
        EXPECT_STREQ(MenuDraw_SettingsRowText(&m, 2, text, sizeof text), scaleTexts[step]);
    }
    // After the loop the scale index is back at 0, so this one layout serves every click that
    // follows.
    const MenuConsoleLayout l = MenuLayout_Console(m.uiScaleIndex, w, h);
    // A click on row 0 flips soundOn from 1 to 0, and a click on row 1 steps the difficulty from 0
    // to 1.
    MainMenu_Update(&m, 0.016f, Centre(l.rows[0]), true, w, h);
    EXPECT_EQ(m.soundOn, 0);
    EXPECT_STREQ(MenuDraw_SettingsRowText(&m, 0, text, sizeof text), "声音设置: [ 已静音 ]");
    MainMenu_Update(&m, 0.016f, Centre(l.rows[1]), true, w, h);
    EXPECT_EQ(m.difficulty, 1);
    EXPECT_STREQ(MenuDraw_SettingsRowText(&m, 1, text, sizeof text), "战役难度: [ 硬核推演 ]");
    // Hovering without a click changes nothing.
    MainMenu_Update(&m, 0.016f, Centre(l.rows[1]), false, w, h);
    EXPECT_EQ(m.difficulty, 1);
    // The row cycles through all three levels: hardcore, easy, standard.
    const struct {
        int level;
        const char *text;
    } cycle[] = {{2, "战役难度: [ 入门演训 ]"}, {0, "战役难度: [ 标准演训 ]"}, {1, "战役难度: [ 硬核推演 ]"}};
    for (const auto &step : cycle) {
        MainMenu_Update(&m, 0.016f, Centre(l.rows[1]), true, w, h);
        EXPECT_EQ(m.difficulty, step.level);
        EXPECT_STREQ(MenuDraw_SettingsRowText(&m, 1, text, sizeof text), step.text);
    }
    // Because the overlay was opened over the title, the save button returns to the title.
    MainMenu_Update(&m, 0.016f, Centre(l.saveButton), true, w, h);
    EXPECT_EQ(MainMenu_GetScreen(&m), MENU_SCREEN_TITLE);
}

// Each screen's named rectangles are exactly the ones its input acts on.
TEST(MainMenu, NamedLayoutsMatchTheScreenOnShow) {
    MainMenu m;
    MainMenu_Init(&m);
    // The list is static, so it lives in static storage rather than on the test's stack.
    static UiLayoutList list;
    MainMenu_CollectLayout(&m, 1600, 900, &list);
    const MenuTitleLayout t = MenuLayout_Title(0, 1600, 900);
    // The named rectangle must match button 0 of the preset-0 title layout byte for byte. This
    // ties the collected names to the rectangles that clicks are tested against.
    const UiNamedRect *start = UiLayout_Find(&list, "title_start");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(memcmp(&start->rect, &t.buttons[0], sizeof(Rectangle)), 0);
    EXPECT_NE(UiLayout_Find(&list, "title_exit"), nullptr);
    // Only the screen on show contributes names: the title has no pause names. With no screen at
    // all, the count drops to 0, so each collection must replace the earlier entries.
    EXPECT_EQ(UiLayout_Find(&list, "pause_resume"), nullptr);
    MainMenu_CloseMenus(&m);
    MainMenu_CollectLayout(&m, 1600, 900, &list);
    EXPECT_EQ(list.count, 0);
}

// With a preset larger than the screen allows (200 % on a short, wide
// window), the menus shrink to what fits: every title button, pause button,
// settings row and codex card stays on screen and inside its panel.
TEST(MenuLayout, EveryScreenFitsAtEveryPresetAndWindowSize) {
    // The short, wide windows (1920x720 and 2560x720) are where the 200 % preset cannot fit
    // vertically and must shrink.
    const int sizes[][2] = {{1280, 720}, {1600, 900}, {1920, 720}, {2560, 720}, {1280, 1024}, {3840, 2160}};
    for (const auto &sz : sizes) {
        const int w = sz[0], h = sz[1];
        const Rectangle screen = {0, 0, (float)w, (float)h};
        for (int preset = 0; preset <= 4; preset++) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " preset " << preset);
            const MenuTitleLayout t = MenuLayout_Title(preset, w, h);
            for (const Rectangle &b : t.buttons) EXPECT_TRUE(Inside(b, screen));
            // The first title button must start more than 4 px below the divider's top.
            EXPECT_LT(t.divider.y + 4.0f, t.buttons[0].y) << "the first button covers the header";

            const MenuPauseLayout p = MenuLayout_Pause(preset, w, h);
            EXPECT_TRUE(Inside(p.panel, screen));
            for (const Rectangle &b : p.buttons) EXPECT_TRUE(Inside(b, p.panel));

            const MenuConsoleLayout c = MenuLayout_Console(preset, w, h);
            EXPECT_TRUE(Inside(c.panel, screen));
            for (const Rectangle &r : c.cards) EXPECT_TRUE(Inside(r, c.panel));
            // Each column stacks upward in order: the last codex card ends above the back button,
            // and the last settings row ends above the save button. The last spec row only has to
            // end before the save button's bottom edge.
            EXPECT_LT(c.cards[MENU_CODEX_CARDS - 1].y + c.cards[MENU_CODEX_CARDS - 1].height, c.backButton.y);
            EXPECT_TRUE(Inside(c.backButton, c.panel));
            EXPECT_LT(c.rows[MENU_SETTINGS_ROWS - 1].y + c.rows[MENU_SETTINGS_ROWS - 1].height, c.saveButton.y);
            EXPECT_LT(c.specRows[MENU_SPEC_ROWS - 1].y + c.specRows[MENU_SPEC_ROWS - 1].height, c.saveButton.y + c.saveButton.height);
            EXPECT_GT(c.specRows[0].width, 0.0f);

        }
    }
}

// Where everything fits, the menus use the preset's own scale.
TEST(MenuLayout, PresetsHoldWhereTheyFit) {
    // Presets 1, 2 and 4 give scales 1.0, 1.25 and 2.0 where they fit. At 1920x720, preset 4 has
    // too little height and is shrunk below 2.0.
    EXPECT_FLOAT_EQ(MenuLayout_Title(2, 1600, 900).s, 1.25f);
    EXPECT_FLOAT_EQ(MenuLayout_Pause(4, 2560, 1440).s, 2.0f);
    EXPECT_FLOAT_EQ(MenuLayout_Console(1, 1280, 720).s, 1.0f);
    EXPECT_LT(MenuLayout_Title(4, 1920, 720).s, 2.0f);
}

}  // namespace
