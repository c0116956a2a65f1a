// The menu screens' rectangles. The numbers here are the menus' whole
// geometry; the input and the drawing read nothing else.
#include "ui/menu_layout.h"

#include <algorithm>

#include "core/config.h"
#include "ui/lobby_layout.h"

// Title screen: the header block ends with the divider's dot at 154 + 3.5;
// the buttons start at a third of the height and the fifth ends 288 lower.
static const float TITLE_HEADER_BOTTOM = 160.0f;
// Button i's top sits 60*i below the first, so the fifth starts 240 down and its 48-high body ends
// at 288; this must follow the pitch and height used for l.buttons.
static const float TITLE_BUTTONS_SPAN = 4 * 60.0f + 48.0f;
static const float TITLE_BUTTONS_TOP = 0.33f;
// Room kept free below the last title button and under the console.
static const float EDGE_MARGIN = 8.0f;
// Design sizes at scale 1; the layouts still cap each panel at a share of the screen (85 % here,
// 82 % for the console).
static const float PAUSE_W = 440.0f, PAUSE_H = 330.0f;
static const float CONSOLE_W = 960.0f, CONSOLE_H = 620.0f;
// The console's content needs this much: the codex's six cards end 441
// below the top and its back button sits 56 above the bottom; the unit
// cards (550) and the commander's column beside them (290 at least) need
// the width, with the 30 margins and the 10 between.
static const float CONSOLE_MIN_H = 441.0f + EDGE_MARGIN + 56.0f;
// Shared by the card width, the minimum console width and the start of the commander's column, so
// changing it moves all three together.
static const float CODEX_UNIT_CARD_W = 550.0f;
static const float CONSOLE_MIN_W = 30.0f + CODEX_UNIT_CARD_W + 10.0f + 290.0f + 30.0f;

float MenuLayout_Scale(MenuScreen screen, int uiScaleIndex, int screenWidth, int screenHeight) {
    const float base = Config_GetUIScale(uiScaleIndex, screenWidth, screenHeight);
    // A screen without size gets the setting's scale unchanged, with no fit check.
    if (screenWidth <= 0 || screenHeight <= 0) return base;
    const float w = (float)screenWidth;
    const float h = (float)screenHeight;
    float fit = base;
    switch (screen) {
    case MENU_SCREEN_TITLE:
        // The header must fit the top third and the five buttons the rest. At h = 720: (237.6 - 8)
        // / 160 = 1.435 and (482.4 - 8) / 288 = 1.647, so a 200 % preset is lowered to 1.435.
        fit = std::min((TITLE_BUTTONS_TOP * h - EDGE_MARGIN) / TITLE_HEADER_BOTTOM,
                       ((1.0f - TITLE_BUTTONS_TOP) * h - EDGE_MARGIN) / TITLE_BUTTONS_SPAN);
        break;
    case MENU_SCREEN_PAUSE: fit = std::min(0.85f * h / PAUSE_H, 0.85f * w / PAUSE_W); break;
    case MENU_SCREEN_SETTINGS:
    // Both console tabs share one minimum box (910 x 505). At 1280 x 720: 590.4 / 505 = 1.169 and
    // 1049.6 / 910 = 1.153, so the scale is at most 1.153.
    case MENU_SCREEN_CODEX: fit = std::min(0.82f * h / CONSOLE_MIN_H, 0.82f * w / CONSOLE_MIN_W); break;
    // The lobby's scale is taken as it is, without the cap by `base` below.
    case MENU_SCREEN_LOBBY: return LobbyLayout_Scale(uiScaleIndex, screenWidth, screenHeight);
    case MENU_SCREEN_NONE: break;
    }
    // Only ever lowers the setting: on a large screen `fit` can exceed `base`, and then `base`
    // wins.
    return std::min(base, fit);
}

MenuTitleLayout MenuLayout_Title(int uiScaleIndex, int screenWidth, int screenHeight) {
    MenuTitleLayout l = {};
    const float s = MenuLayout_Scale(MENU_SCREEN_TITLE, uiScaleIndex, screenWidth, screenHeight);
    const float w = (float)screenWidth;
    const float h = (float)screenHeight;
    l.s = s;
    l.header = {(w - 280.0f * s) * 0.5f, 40.0f * s, 280.0f * s, 24.0f * s};
    l.titleY = 76.0f * s;
    l.subtitleY = 122.0f * s;
    // The title fit checks only the height, so this 85 % cap is what keeps the divider and buttons
    // inside a narrow window.
    const float dividerW = std::min(0.85f * w, 700.0f * s);
    l.divider = {(w - dividerW) * 0.5f, 154.0f * s, dividerW, 1.5f};
    const float bw = std::min(0.85f * w, 460.0f * s);
    for (int i = 0; i < MENU_TITLE_BUTTONS; i++)
        l.buttons[i] = {(w - bw) * 0.5f, TITLE_BUTTONS_TOP * h + 60.0f * s * (float)i, bw, 48.0f * s};
    return l;
}

MenuPauseLayout MenuLayout_Pause(int uiScaleIndex, int screenWidth, int screenHeight) {
    MenuPauseLayout l = {};
    const float s = MenuLayout_Scale(MENU_SCREEN_PAUSE, uiScaleIndex, screenWidth, screenHeight);
    const float w = (float)screenWidth;
    const float h = (float)screenHeight;
    l.s = s;
    const float pw = std::min(0.85f * w, PAUSE_W * s);
    const float ph = std::min(0.85f * h, PAUSE_H * s);
    l.panel = {(w - pw) * 0.5f, (h - ph) * 0.5f, pw, ph};
    l.titleY = l.panel.y + 18.0f * s;
    l.line = {l.panel.x + 20.0f * s, l.panel.y + 48.0f * s, pw - 40.0f * s, 1.0f};
    for (int i = 0; i < MENU_PAUSE_BUTTONS; i++)
        l.buttons[i] = {l.panel.x + 30.0f * s, l.panel.y + 64.0f * s + 60.0f * s * (float)i, pw - 60.0f * s, 48.0f * s};
    return l;
}

MenuConsoleLayout MenuLayout_Console(int uiScaleIndex, int screenWidth, int screenHeight) {
    MenuConsoleLayout l = {};
    const float s = MenuLayout_Scale(MENU_SCREEN_SETTINGS, uiScaleIndex, screenWidth, screenHeight);
    const float w = (float)screenWidth;
    const float h = (float)screenHeight;
    l.s = s;
    // The fit scale keeps the 910 x 505 content inside 82 % of the screen, but the 960 x 620 frame
    // can still be larger, so it is clamped here.
    const float pw = std::min(CONSOLE_W * s, 0.82f * w);
    const float ph = std::min(CONSOLE_H * s, 0.82f * h);
    const float px = (w - pw) * 0.5f;
    const float py = (h - ph) * 0.5f;
    l.panel = {px, py, pw, ph};
    // The box is 30 square, inset 14 from the panel's right and top edges.
    l.closeBox = {px + pw - 14.0f * s - 30.0f * s, py + 14.0f * s, 30.0f * s, 30.0f * s};
    l.titleX = px + 30.0f * s;
    l.titleY = py + 18.0f * s;
    l.tabs[0] = {px + 30.0f * s, py + 54.0f * s, 140.0f * s, 34.0f * s};
    // The second tab starts 8 to the right of the first.
    l.tabs[1] = {l.tabs[0].x + l.tabs[0].width + 8.0f * s, l.tabs[0].y, 140.0f * s, 34.0f * s};
    l.tabLine = {px + 30.0f * s, l.tabs[0].y + l.tabs[0].height + 8.0f * s, pw - 60.0f * s, 1.0f};
    for (int i = 0; i < MENU_SETTINGS_ROWS; i++)
        l.rows[i] = {px + 30.0f * s, py + 110.0f * s + 58.0f * s * (float)i, 300.0f * s, 46.0f * s};
    l.saveButton = {px + 30.0f * s, py + ph - 60.0f * s, 300.0f * s, 44.0f * s};
    // The 1 px divider at x 344 separates the 300-wide rows (30 to 330) from the specs column at
    // 360.
    l.specsLine = {px + 344.0f * s, py + 105.0f * s, 1.0f, ph - 145.0f * s};
    l.specsHeadingX = px + 360.0f * s;
    l.specsHeadingY = py + 110.0f * s;
    for (int i = 0; i < MENU_SPEC_ROWS; i++)
        l.specRows[i] = {px + 360.0f * s, py + 148.0f * s + 36.0f * s * (float)i, pw - 390.0f * s, 30.0f * s};
    l.codexHeadingX = px + 30.0f * s;
    l.codexHeadingY = py + 105.0f * s;
    for (int i = 0; i < MENU_CODEX_CARDS; i++)
        l.cards[i] = {px + 30.0f * s, py + 135.0f * s + 52.0f * s * (float)i, CODEX_UNIT_CARD_W * s, 46.0f * s};
    // The commander's column starts 10 past the cards, at 590 * s from the panel's left edge.
    const float cx = px + (30.0f + CODEX_UNIT_CARD_W + 10.0f) * s;
    l.commandHeadingX = cx;
    l.commandHeadingY = l.codexHeadingY;
    for (int i = 0; i < MENU_CODEX_COMMANDS; i++)
        l.commands[i] = {cx, l.cards[i % MENU_CODEX_CARDS].y, px + pw - 30.0f * s - cx, 46.0f * s};
    // Centred on the screen, which is also the panel's centre, since the panel is centred.
    l.backButton = {(w - 200.0f * s) * 0.5f, py + ph - 56.0f * s, 200.0f * s, 42.0f * s};
    return l;
}

// Indexed like l.buttons, so name i labels button i.
static const char *const S_TITLE_NAMES[MENU_TITLE_BUTTONS] = {
    "title_start", "title_lan", "title_tutorial", "title_settings", "title_exit",
};
static const char *const S_PAUSE_NAMES[MENU_PAUSE_BUTTONS] = {
    "pause_resume", "pause_settings", "pause_restart", "pause_main_menu",
};
static const char *const S_SETTINGS_NAMES[MENU_SETTINGS_ROWS] = {
    "settings_sound", "settings_difficulty", "settings_ui_scale",
};

void MenuLayout_AddTitle(const MenuTitleLayout *l, UiLayoutList *out) {
    if (!l || !out) return;
    for (int i = 0; i < MENU_TITLE_BUTTONS; i++) UiLayout_Add(out, S_TITLE_NAMES[i], l->buttons[i]);
}

void MenuLayout_AddPause(const MenuPauseLayout *l, UiLayoutList *out) {
    if (!l || !out) return;
    UiLayout_Add(out, "pause_panel", l->panel);
    for (int i = 0; i < MENU_PAUSE_BUTTONS; i++) UiLayout_Add(out, S_PAUSE_NAMES[i], l->buttons[i]);
}

void MenuLayout_AddConsole(const MenuConsoleLayout *l, int consoleTab, UiLayoutList *out) {
    if (!l || !out) return;
    UiLayout_Add(out, "console_panel", l->panel);
    UiLayout_Add(out, "console_close", l->closeBox);
    UiLayout_Add(out, "console_tab_settings", l->tabs[0]);
    UiLayout_Add(out, "console_tab_codex", l->tabs[1]);
    // Any tab value other than MENU_TAB_CODEX lists the settings rectangles.
    if (consoleTab == MENU_TAB_CODEX) {
        for (int i = 0; i < MENU_CODEX_CARDS; i++) UiLayout_AddF(out, l->cards[i], "codex_card_%d", i);
        for (int i = 0; i < MENU_CODEX_COMMANDS; i++) UiLayout_AddF(out, l->commands[i], "codex_command_%d", i);
        UiLayout_Add(out, "codex_back", l->backButton);
    } else {
        for (int i = 0; i < MENU_SETTINGS_ROWS; i++) UiLayout_Add(out, S_SETTINGS_NAMES[i], l->rows[i]);
        UiLayout_Add(out, "settings_save", l->saveButton);
    }
}
