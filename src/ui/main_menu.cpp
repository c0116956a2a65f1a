// The menu record and its rules: which screen is on show, what Escape, P
// and the clicks on each screen's buttons do, and the hover glows. The
// rectangles come from ui/menu_layout, the pictures from ui/menu_draw.
#include "ai/ai_director.h"
#include "ui/main_menu.h"

#include <cstdio>
#include <cstring>

#include "platform/platform_user.h"
#include "ui/lobby_draw.h"
#include "ui/lobby_input.h"
#include "ui/lobby_layout.h"
#include "ui/menu_draw.h"
#include "ui/menu_layout.h"
#include "ui/menu_widgets.h"

// The one menu record the shell works with; being zero-initialised, it shows no screen until
// MainMenu_Init runs, since mainMenuOpen and paused are both 0 and MainMenu_GetScreen then gives
// MENU_SCREEN_NONE.
MainMenu g_menu = {};

static const int UI_SCALE_PRESETS = 5;

void MainMenu_Init(MainMenu *menu) {
    if (!menu) return;
    // Zeroing first gives every field not set below its zero value: no overlay, not paused,
    // uiScaleIndex 0, difficulty 0, the settings tab, and a lobby with an empty chat line, focus
    // LOBBY_FOCUS_NONE and the dialog closed.
    memset(menu, 0, sizeof(*menu));
    menu->mainMenuOpen = 1;
    menu->soundOn = 1;
    MainMenu_DefaultPlayerName(menu->lobby.playerName, (int)sizeof menu->lobby.playerName);
    snprintf(menu->lobby.ipText, sizeof menu->lobby.ipText, "%s", "127.0.0.1");
}

void MainMenu_DefaultPlayerName(char *out, int size) {
    if (!out || size <= 0) return;
    char login[LOBBY_NAME_SIZE];
    if (Sys_GetLoginName(login, (int)sizeof login)) {
        snprintf(out, (size_t)size, "%s", login);
        return;
    }
    // Fallback when the system gives no login name: %02d pads to two digits, so a draw of 7 gives
    // "Commander_07" and 42 gives "Commander_42".
    snprintf(out, (size_t)size, "Commander_%02d", GetRandomValue(1, 99));
}

void MainMenu_OpenMainMenu(MainMenu *menu) {
    if (!menu) return;
    menu->overlay = MENU_OVERLAY_NONE;
    menu->mainMenuOpen = 1;
    menu->paused = 0;
}

void MainMenu_CloseMenus(MainMenu *menu) {
    if (!menu) return;
    menu->overlay = MENU_OVERLAY_NONE;
    menu->mainMenuOpen = 0;
    menu->paused = 0;
}

void MainMenu_TogglePause(MainMenu *menu) {
    if (!menu || menu->mainMenuOpen) return;
    // An open overlay is closed first, so it takes a second press to toggle the pause panel.
    if (menu->overlay != MENU_OVERLAY_NONE) {
        menu->overlay = MENU_OVERLAY_NONE;
        return;
    }
    menu->paused = menu->paused ? 0 : 1;
}

MenuScreen MainMenu_GetScreen(const MainMenu *menu) {
    if (!menu || (!menu->mainMenuOpen && !menu->paused)) return MENU_SCREEN_NONE;
    // The console is checked before the lobby and before the base screen, so an open overlay is
    // reported in place of the title or pause panel beneath it.
    if (menu->overlay == MENU_OVERLAY_CONSOLE)
        return menu->consoleTab == MENU_TAB_CODEX ? MENU_SCREEN_CODEX : MENU_SCREEN_SETTINGS;
    if (menu->overlay == MENU_OVERLAY_LOBBY) return MENU_SCREEN_LOBBY;
    return menu->mainMenuOpen ? MENU_SCREEN_TITLE : MENU_SCREEN_PAUSE;
}

const char *MainMenu_ScreenName(MenuScreen screen) {
    switch (screen) {
    case MENU_SCREEN_TITLE: return "title";
    case MENU_SCREEN_PAUSE: return "pause";
    case MENU_SCREEN_SETTINGS: return "settings";
    case MENU_SCREEN_CODEX: return "codex";
    case MENU_SCREEN_LOBBY: return "lobby";
    case MENU_SCREEN_NONE: break;
    }
    return "none";
}

// Opening the console always lands on the settings tab, whichever tab was on show when it was last
// closed.
static void OpenConsole(MainMenu *menu) {
    menu->overlay = MENU_OVERLAY_CONSOLE;
    menu->consoleTab = MENU_TAB_SETTINGS;
}

// The console's clicks: the close box, the tabs, then the tab on show.
static void ConsoleInput(MainMenu *menu, Vector2 mouse, bool clicked, int screenWidth, int screenHeight) {
    if (!clicked) return;
    const MenuConsoleLayout l = MenuLayout_Console(menu->uiScaleIndex, screenWidth, screenHeight);
    // The close box and the tabs are tested before the tab's own contents, and each hit returns,
    // so one click acts at most once.
    if (MenuWidget_Clicked(l.closeBox, mouse, clicked)) {
        menu->overlay = MENU_OVERLAY_NONE;
        return;
    }
    if (MenuWidget_Clicked(l.tabs[0], mouse, clicked)) {
        menu->consoleTab = MENU_TAB_SETTINGS;
        return;
    }
    if (MenuWidget_Clicked(l.tabs[1], mouse, clicked)) {
        menu->consoleTab = MENU_TAB_CODEX;
        return;
    }
    if (menu->consoleTab == MENU_TAB_CODEX) {
        if (MenuWidget_Clicked(l.backButton, mouse, clicked)) menu->overlay = MENU_OVERLAY_NONE;
        return;
    }
    if (MenuWidget_Clicked(l.rows[0], mouse, clicked)) {
        menu->soundOn = menu->soundOn ? 0 : 1;
    } else if (MenuWidget_Clicked(l.rows[1], mouse, clicked)) {
        menu->difficulty = AI_NextDifficulty(menu->difficulty);
    } else if (MenuWidget_Clicked(l.rows[2], mouse, clicked)) {
        // Cycles the scale: index 4 steps to 5, which is out of range and wraps to 0 (automatic);
        // a stored negative index such as -3 gives -2 and also wraps to 0.
        const int next = menu->uiScaleIndex + 1;
        menu->uiScaleIndex = next >= 0 && next < UI_SCALE_PRESETS ? next : 0;
    } else if (MenuWidget_Clicked(l.saveButton, mouse, clicked)) {
        menu->overlay = MENU_OVERLAY_NONE;
    }
}

static int TitleInput(MainMenu *menu, Vector2 mouse, bool clicked, int screenWidth, int screenHeight) {
    const MenuTitleLayout l = MenuLayout_Title(menu->uiScaleIndex, screenWidth, screenHeight);
    // Every title button's glow moves toward its hovered state each frame, clicked or not, so the
    // glows fade in and out rather than switching.
    for (int i = 0; i < MENU_TITLE_BUTTONS; i++) MenuWidget_ApproachHover(&menu->hoverMain[i], MenuWidget_IsOver(l.buttons[i], mouse));
    int hit = -1;
    for (int i = 0; i < MENU_TITLE_BUTTONS && hit < 0; i++)
        if (MenuWidget_Clicked(l.buttons[i], mouse, clicked)) hit = i;
    // These indices follow the order of the title buttons in menu_draw's S_TITLE_BUTTONS
    // (campaign, LAN, tutorial, settings, exit); reordering one list without the other makes a
    // label do another button's action.
    switch (hit) {
    case 0: MainMenu_CloseMenus(menu); return MENU_ACTION_START_CAMPAIGN;
    case 1:
        menu->overlay = MENU_OVERLAY_LOBBY;
        Lobby_Open(&menu->lobby);
        return MENU_ACTION_NONE;
    case 2: MainMenu_CloseMenus(menu); return MENU_ACTION_START_TUTORIAL;
    case 3: OpenConsole(menu); return MENU_ACTION_NONE;
    case 4: return MENU_ACTION_EXIT;
    default: return MENU_ACTION_NONE;
    }
}

static int PauseInput(MainMenu *menu, Vector2 mouse, bool clicked, int screenWidth, int screenHeight) {
    const MenuPauseLayout l = MenuLayout_Pause(menu->uiScaleIndex, screenWidth, screenHeight);
    // hoverPause follows the buttons' own order (resume, settings, restart,
    // main menu), so the glow lights the button under the mouse.
    for (int i = 0; i < MENU_PAUSE_BUTTONS; i++) MenuWidget_ApproachHover(&menu->hoverPause[i], MenuWidget_IsOver(l.buttons[i], mouse));
    int hit = -1;
    for (int i = 0; i < MENU_PAUSE_BUTTONS && hit < 0; i++)
        if (MenuWidget_Clicked(l.buttons[i], mouse, clicked)) hit = i;
    switch (hit) {
    case 0: menu->paused = 0; return MENU_ACTION_RESUME;
    case 1: OpenConsole(menu); return MENU_ACTION_NONE;
    case 2: menu->paused = 0; return MENU_ACTION_RESTART;
    // Returning to the title sets mainMenuOpen and clears paused, so from the next frame the title
    // screen's input and picture take over.
    case 3:
        menu->mainMenuOpen = 1;
        menu->paused = 0;
        return MENU_ACTION_QUIT_TO_TITLE;
    default: return MENU_ACTION_NONE;
    }
}

int MainMenu_Update(MainMenu *menu, float dt, Vector2 mouse, bool clicked, int screenWidth, int screenHeight) {
    if (!menu) return MENU_ACTION_NONE;
    if (dt > 0.0f) menu->animTime += dt;
    // Stored for MainMenu_Draw, which takes no mouse argument and lights the console's buttons and
    // the lobby from this value.
    menu->mouse = mouse;
    // Computed before any key is handled, so Escape and P both judge by the screen as it was when
    // this frame began.
    const bool onPausePanel = menu->paused && !menu->mainMenuOpen && menu->overlay == MENU_OVERLAY_NONE;

    // Escape is consumed whatever it did: the function returns before any click is handled this
    // frame, even on the title screen, where Escape changes nothing.
    if (IsKeyPressed(KEY_ESCAPE)) {
        if (menu->overlay == MENU_OVERLAY_CONSOLE) {
            menu->overlay = MENU_OVERLAY_NONE;
        } else if (menu->overlay == MENU_OVERLAY_LOBBY) {
            // The lobby decides how far Escape steps back; only when it reports that it left does
            // the overlay close.
            if (Lobby_Escape(&menu->lobby) == LOBBY_LEFT) menu->overlay = MENU_OVERLAY_NONE;
        } else if (onPausePanel) {
            menu->paused = 0;
            return MENU_ACTION_RESUME;
        }
        return MENU_ACTION_NONE;
    }
    // P resumes from the pause panel only: over the console or the lobby it
    // is a letter that may be typed, and the title screen has nothing to
    // resume.
    if (IsKeyPressed(KEY_P) && onPausePanel) {
        menu->paused = 0;
        return MENU_ACTION_RESUME;
    }

    if (menu->overlay == MENU_OVERLAY_LOBBY) {
        const int result = Lobby_Update(&menu->lobby, dt, mouse, clicked, screenWidth, screenHeight,
                                        LobbyLayout_Scale(menu->uiScaleIndex, screenWidth, screenHeight));
        // The lobby only says what happened; which screen shows is ours.
        if (result == LOBBY_LEFT) menu->overlay = MENU_OVERLAY_NONE;
        // LOBBY_LEFT also ends here with MENU_ACTION_NONE, the overlay already closed; only a
        // starting match closes every menu and asks for the LAN start.
        if (result != LOBBY_MATCH_STARTS) return MENU_ACTION_NONE;
        MainMenu_CloseMenus(menu);
        return MENU_ACTION_START_LAN;
    }
    if (menu->overlay == MENU_OVERLAY_CONSOLE) {
        ConsoleInput(menu, mouse, clicked, screenWidth, screenHeight);
        return MENU_ACTION_NONE;
    }
    if (menu->mainMenuOpen) return TitleInput(menu, mouse, clicked, screenWidth, screenHeight);
    if (menu->paused) return PauseInput(menu, mouse, clicked, screenWidth, screenHeight);
    return MENU_ACTION_NONE;
}

void MainMenu_Draw(const MainMenu *menu, int screenWidth, int screenHeight) {
    if (!menu) return;
    if (menu->mainMenuOpen) {
        const MenuTitleLayout l = MenuLayout_Title(menu->uiScaleIndex, screenWidth, screenHeight);
        MenuDraw_Title(menu, &l, screenWidth, screenHeight);
    } else if (menu->paused) {
        const MenuPauseLayout l = MenuLayout_Pause(menu->uiScaleIndex, screenWidth, screenHeight);
        MenuDraw_Pause(menu, &l, screenWidth, screenHeight);
    } else {
        // With no base screen, no overlay is drawn either, which matches MainMenu_GetScreen giving
        // MENU_SCREEN_NONE in that case.
        return;
    }
    if (menu->overlay == MENU_OVERLAY_CONSOLE) {
        const MenuConsoleLayout l = MenuLayout_Console(menu->uiScaleIndex, screenWidth, screenHeight);
        MenuDraw_Console(menu, &l, screenWidth, screenHeight);
    } else if (menu->overlay == MENU_OVERLAY_LOBBY) {
        const LobbyLayout l =
            LobbyLayout_Compute(screenWidth, screenHeight, LobbyLayout_Scale(menu->uiScaleIndex, screenWidth, screenHeight));
        LobbyView v;
        // Gathered fresh for each draw, so the picture follows the LAN module as it stands now
        // rather than as the last update saw it.
        LobbyView_Gather(&v);
        LobbyDraw_Draw(&menu->lobby, menu->animTime, menu->mouse, &l, &v, screenWidth, screenHeight);
    }
}

void MainMenu_CollectLayout(const MainMenu *menu, int screenWidth, int screenHeight, UiLayoutList *out) {
    if (!out) return;
    // `out` is emptied before the menu is checked, so even a null menu leaves an empty list rather
    // than the previous one.
    UiLayout_Clear(out);
    if (!menu) return;
    const int idx = menu->uiScaleIndex;
    switch (MainMenu_GetScreen(menu)) {
    case MENU_SCREEN_TITLE: {
        const MenuTitleLayout l = MenuLayout_Title(idx, screenWidth, screenHeight);
        MenuLayout_AddTitle(&l, out);
        break;
    }
    case MENU_SCREEN_PAUSE: {
        const MenuPauseLayout l = MenuLayout_Pause(idx, screenWidth, screenHeight);
        MenuLayout_AddPause(&l, out);
        break;
    }
    case MENU_SCREEN_SETTINGS:
    case MENU_SCREEN_CODEX: {
        const MenuConsoleLayout l = MenuLayout_Console(idx, screenWidth, screenHeight);
        MenuLayout_AddConsole(&l, menu->consoleTab, out);
        break;
    }
    case MENU_SCREEN_LOBBY: {
        const LobbyLayout l = LobbyLayout_Compute(screenWidth, screenHeight, LobbyLayout_Scale(idx, screenWidth, screenHeight));
        LobbyView v;
        LobbyView_Gather(&v);
        LobbyLayout_AddNamed(&l, &v, &menu->lobby, out);
        break;
    }
    case MENU_SCREEN_NONE: break;
    }
}
