// The menus' pictures. Everything is drawn from a layout record and the
// menu record; nothing here decides what a click does.
#include "ui/menu_draw.h"

#include "ui/hud_widgets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/config.h"
#include "core/theme.h"
#include "core/version.h"
#include "render/font_renderer.h"
#include "ui/menu_widgets.h"
#include "ui/perf_overlay.h"

// Shared by the title divider, the pause line, the console's tab and specs lines and the idle
// close-box frame; its alpha of 140 lets what lies beneath show through.
static const Color LINE_DIM = {0, 100, 140, 140};
// The console darkens the screen slightly more than the pause panel (alpha 200 against 190), and
// its panel fill is a little more opaque (252 against 250).
static const Color DARKEN_PAUSE = {2, 4, 8, 190};
static const Color DARKEN_CONSOLE = {2, 4, 8, 200};
static const Color PANEL_FILL_PAUSE = {10, 16, 26, 250};
static const Color PANEL_FILL_CONSOLE = {10, 16, 26, 252};
static const Color ROW_FILL = {16, 26, 40, 220};

static const char *const TEXT_PROTOCOL = LATTICE_PROTOCOL_LINE;
static const char *const TEXT_TITLE = "晶格起义：内核主权战";
static const char *const TEXT_SUBTITLE = "LATTICE UPRISING : KERNEL SOVEREIGN";
static const char *const TEXT_PAUSE_TITLE = "// 游戏暂停 // PAUSED";
static const char *const TEXT_CONSOLE_TITLE = "// 系统控制台 // PROTOCOL CONTROL";
static const char *const TEXT_TAB_SETTINGS = "战役设置";
static const char *const TEXT_TAB_CODEX = "作战指南";
static const char *const TEXT_SAVE = "[ 保存并返回 ]";
static const char *const TEXT_SPECS_HEADING = "系统参数 // ENGINE SPECS";
static const char *const TEXT_CODEX_HEADING = "战术作战指南与兵种克制 // TACTICAL CODEX";
static const char *const TEXT_BACK = "[ 返回菜单 ]";

// The text, icon and accent colour of one menu button, handed unchanged to MenuLook_Button.
struct TitleButtonLook {
    const char *text;
    int icon;
    Color accent;
};

// Entry i is drawn on the title layout's button i, which TitleInput in main_menu.cpp handles as
// case i, so this order decides what each label does when clicked.
static const TitleButtonLook S_TITLE_BUTTONS[MENU_TITLE_BUTTONS] = {
    {"开始战役", MENU_ICON_PLAY, THEME_CYAN},
    {"局域网联机", MENU_ICON_NETWORK, Color{0, 230, 180, 255}},
    {"作战教程", MENU_ICON_TUTORIAL, THEME_GREEN},
    {"游戏设置", MENU_ICON_SLIDERS, THEME_AMBER},
    {"退出游戏", MENU_ICON_CROSS, THEME_CRIMSON},
};

// Paired the same way with PauseInput and with hoverPause: resume, settings, restart, main menu.
static const TitleButtonLook S_PAUSE_BUTTONS[MENU_PAUSE_BUTTONS] = {
    {"继续游戏", MENU_ICON_PLAY, THEME_CYAN},
    {"战役设置", MENU_ICON_SLIDERS, THEME_AMBER},
    {"重新开始", MENU_ICON_CIRCULAR_ARROW, THEME_GREEN},
    {"退出至主菜单", MENU_ICON_HOUSE, THEME_CRIMSON},
};

// Parallel to S_CODEX_TEXTS: card i shows name i beside text i, so both lists must keep
// MENU_CODEX_CARDS entries in the same order.
static const char *const S_CODEX_NAMES[MENU_CODEX_CARDS] = {
    "PING 侦察机", "自复制蠕虫", "DDoS 泛洪机", "特洛伊机甲", "解构重炮", "黑客母机",
};
static const char *const S_CODEX_TEXTS[MENU_CODEX_CARDS] = {
    "18 格全图超远视野，飞行侦察，无武装，专破战争迷雾。",
    "高速轻型装甲，高频腐蚀代码流，适合快速渗透占领路由节点。",
    "悬浮空优编队，越过复杂地面地形，发射垃圾数据包减速敌人。",
    "重装渗透机甲，突防要塞防御，持续穿透吸取敌方算力。",
    "超视距攻城战役平台，对敌方防御塔和重型建筑物具备爆破毁伤。",
    "终极空中旗舰，释放广域 EMP 瘫痪区域并强行篡改控制权。",
};
// The commander's conveniences, as the controls table lists them.
static const char *const TEXT_COMMAND_HEADING = "指挥官操作 // COMMAND";
// Paired by index with S_CODEX_COMMAND_TEXTS, one name and one description per command row of the
// codex tab.
static const char *const S_CODEX_COMMAND_NAMES[MENU_CODEX_COMMANDS] = {
    "集结点 [右键]",           "航路队列 [Shift+右键]", "突击推进 [Ctrl+右键]",
    "闲置单位 [.] [Ctrl+.]", "雷达指令 [右键雷达]",   "卡片热键 [Q][W][E][R][T]",
};
static const char *const S_CODEX_COMMAND_TEXTS[MENU_CODEX_COMMANDS] = {
    "选中基地或工厂后右键：新单位出厂即赶赴集结。",
    "追加移动、攻击、维修、施工，每单位至多 8 条。",
    "沿途遭遇敌军即就地交战，歼敌后继续推进。",
    "轮选闲置纳米编译器，或全选闲置作战单位。",
    "在雷达小地图上右键，与战场右键指令相同。",
    "指令栏展开时按卡片键选取，M S A P 仍为战术。",
};
// Indexed by uiScaleIndex; its five entries match the five values ConsoleInput cycles through,
// with 0 standing for automatic.
static const char *const S_SCALE_NAMES[5] = {"自动", "100%", "125%", "150%", "200%"};

// ---------------------------------------------------------------- screens

void MenuDraw_Title(const MainMenu *menu, const MenuTitleLayout *l, int screenWidth, int screenHeight) {
    if (!menu || !l) return;
    const float s = l->s;
    const float cx = (float)screenWidth * 0.5f;
    // Drawn back to front: the animated background first, then the header band, the texts, the
    // divider and the buttons on top.
    MenuLook_Background(screenWidth, screenHeight, menu->animTime);
    DrawRectangleRec(l->header, Color{0, 45, 75, 200});
    DrawRectangleLinesEx(l->header, 1.0f, THEME_CYAN);
    FontRenderer_DrawTextCentered(TEXT_PROTOCOL, cx, 44.0f * s, 13.0f * s, THEME_CYAN);
    FontRenderer_DrawTextTitleCentered(TEXT_TITLE, cx, l->titleY, 36.0f * s, THEME_CYAN);
    FontRenderer_DrawTextCentered(TEXT_SUBTITLE, cx, l->subtitleY, 15.0f * s, Color{160, 210, 240, 220});
    DrawRectangleRec(l->divider, LINE_DIM);
    // The dot sits on the screen's centre line at the divider's vertical middle.
    DrawCircleV({cx, l->divider.y + l->divider.height * 0.5f}, 3.5f, THEME_CYAN);
    for (int i = 0; i < MENU_TITLE_BUTTONS; i++) {
        const TitleButtonLook &b = S_TITLE_BUTTONS[i];
        MenuLook_Button(l->buttons[i], b.text, b.icon, b.accent, menu->hoverMain[i], menu->animTime, s);
    }
}

void MenuDraw_Pause(const MainMenu *menu, const MenuPauseLayout *l, int screenWidth, int screenHeight) {
    if (!menu || !l) return;
    const float s = l->s;
    // The whole screen is dimmed before the panel is drawn, so the match shows only faintly behind
    // it.
    DrawRectangle(0, 0, screenWidth, screenHeight, DARKEN_PAUSE);
    MenuLook_ModalBackdrop(l->panel, THEME_CYAN, PANEL_FILL_PAUSE, 10.0f * s);
    FontRenderer_DrawTextTitleCentered(TEXT_PAUSE_TITLE, l->panel.x + l->panel.width * 0.5f, l->titleY, 20.0f * s, THEME_CYAN);
    DrawRectangleRec(l->line, LINE_DIM);
    for (int i = 0; i < MENU_PAUSE_BUTTONS; i++) {
        const TitleButtonLook &b = S_PAUSE_BUTTONS[i];
        MenuLook_Button(l->buttons[i], b.text, b.icon, b.accent, menu->hoverPause[i], menu->animTime, s);
    }
}

const char *MenuDraw_SettingsRowText(const MainMenu *menu, int row, char *buffer, int bufferSize) {
    // On bad arguments a literal empty string is returned and the buffer is left untouched.
    if (!menu || !buffer || bufferSize <= 0) return "";
    switch (row) {
    case 0: snprintf(buffer, (size_t)bufferSize, "%s", menu->soundOn ? "声音设置: [ 已开启 ]" : "声音设置: [ 已静音 ]"); break;
    // Only the values 1 and 2 have labels of their own; 0 and any other value show the standard
    // label.
    case 1:
        snprintf(buffer, (size_t)bufferSize, "%s",
                 menu->difficulty == 1   ? "战役难度: [ 硬核推演 ]"
                 : menu->difficulty == 2 ? "战役难度: [ 入门演训 ]"
                                         : "战役难度: [ 标准演训 ]");
        break;
    case 2: {
        // An out-of-range index reads as 0, so S_SCALE_NAMES is never indexed past its five
        // entries.
        const int idx = menu->uiScaleIndex >= 0 && menu->uiScaleIndex <= 4 ? menu->uiScaleIndex : 0;
        snprintf(buffer, (size_t)bufferSize, "界面缩放: [ %s ]", S_SCALE_NAMES[idx]);
        break;
    }
    // Any row other than the three known ones yields an empty string in the buffer.
    default: buffer[0] = '\0'; break;
    }
    // Returning the buffer lets a caller pass the call straight into a draw call, as
    // DrawSettingsTab does.
    return buffer;
}

// An out-of-range index gives nullptr rather than an empty string, so a caller must check before
// drawing.
const char *MenuDraw_CodexName(int i) { return i >= 0 && i < MENU_CODEX_CARDS ? S_CODEX_NAMES[i] : nullptr; }
const char *MenuDraw_CodexText(int i) { return i >= 0 && i < MENU_CODEX_CARDS ? S_CODEX_TEXTS[i] : nullptr; }

// The console's two text buttons: brighter fill, cyan frame and white text
// while the mouse is over them.
static void DrawConsoleButton(Rectangle r, const char *text, bool hovered, float s, float textY) {
    DrawRectangleRec(r, hovered ? Color{20, 45, 70, 240} : ROW_FILL);
    DrawRectangleLinesEx(r, 1.0f, hovered ? THEME_CYAN : THEME_NAVY);
    // textY is left to the caller: the save button centres its 15-unit text in its height, while
    // the back button places it a fixed 11 units down.
    FontRenderer_DrawTextCentered(text, r.x + r.width * 0.5f, textY, 15.0f * s, hovered ? THEME_WHITE : THEME_CYAN);
}

static void DrawSettingsTab(const MainMenu *menu, const MenuConsoleLayout *l, int screenWidth, int screenHeight) {
    const float s = l->s;
    char text[96];
    // The sound row's frame and text turn green while sound is on and red while muted; the other
    // two rows keep fixed colours.
    const Color rowColours[MENU_SETTINGS_ROWS] = {menu->soundOn ? THEME_GREEN : THEME_RED, THEME_AMBER, THEME_CYAN};
    for (int i = 0; i < MENU_SETTINGS_ROWS; i++) {
        const Rectangle r = l->rows[i];
        DrawRectangleRec(r, ROW_FILL);
        DrawRectangleLinesEx(r, 1.2f, rowColours[i]);
        // Each row's text is written into the 96-byte buffer; snprintf cuts anything longer
        // instead of writing past it.
        FontRenderer_DrawText(MenuDraw_SettingsRowText(menu, i, text, sizeof text), r.x + 20.0f * s, r.y + 13.0f * s,
                              15.0f * s, rowColours[i]);
    }
    const Rectangle sb = l->saveButton;
    // Example: a button 40 units tall at scale 1 puts the text at sb.y + (40 - 15) / 2 = sb.y +
    // 12.5.
    DrawConsoleButton(sb, TEXT_SAVE, MenuWidget_IsOver(sb, menu->mouse), s, sb.y + (sb.height - 15.0f * s) * 0.5f);

    DrawRectangleRec(l->specsLine, LINE_DIM);
    FontRenderer_DrawText(TEXT_SPECS_HEADING, l->specsHeadingX, l->specsHeadingY, 17.0f * s, THEME_CYAN);
    char specs[MENU_SPEC_ROWS][96];
    snprintf(specs[0], sizeof specs[0], "显示分辨率: %d x %d", screenWidth, screenHeight);
    // Shows the scale Config_GetUIScale gives for this index and screen to two decimals, so 1.5
    // prints as "1.50".
    snprintf(specs[1], sizeof specs[1], "UI缩放倍率: %.2f x (基准 720p)",
             (double)Config_GetUIScale(menu->uiScaleIndex, screenWidth, screenHeight));
    snprintf(specs[2], sizeof specs[2], "%s", "渲染引擎: SDL2 + 自研即时绘制层");
    snprintf(specs[3], sizeof specs[3], "图形管线: %s", PerfOverlay_RendererLine());
    snprintf(specs[4], sizeof specs[4], "%s", "快捷操作: [ESC] 退出当前面板");
    for (int i = 0; i < MENU_SPEC_ROWS; i++) {
        const Rectangle r = l->specRows[i];
        DrawRectangleRec(r, Color{14, 22, 34, 180});
        FontRenderer_DrawText(specs[i], r.x + 10.0f * s, r.y + 7.0f * s, 13.0f * s, Color{180, 210, 230, 220});
    }
}

static void DrawCodexTab(const MainMenu *menu, const MenuConsoleLayout *l) {
    const float s = l->s;
    FontRenderer_DrawText(TEXT_CODEX_HEADING, l->codexHeadingX, l->codexHeadingY, 17.0f * s, THEME_CYAN);
    for (int i = 0; i < MENU_CODEX_CARDS; i++) {
        const Rectangle r = l->cards[i];
        DrawRectangleRec(r, Color{14, 22, 34, 200});
        DrawRectangleLinesEx(r, 1.0f, THEME_NAVY);
        DrawCircleV({r.x + 16.0f * s, r.y + r.height * 0.5f}, 4.0f, THEME_CYAN);
        // The name starts 30 units in, just past the dot at 16, and the description begins at a
        // fixed 150 units from the card's left edge.
        FontRenderer_DrawText(S_CODEX_NAMES[i], r.x + 30.0f * s, r.y + 14.0f * s, 14.0f * s, THEME_CYAN);
        FontRenderer_DrawText(S_CODEX_TEXTS[i], r.x + 150.0f * s, r.y + 15.0f * s, 13.0f * s, THEME_WHITE);
    }
    FontRenderer_DrawText(TEXT_COMMAND_HEADING, l->commandHeadingX, l->commandHeadingY, 17.0f * s, THEME_CYAN);
    for (int i = 0; i < MENU_CODEX_COMMANDS; i++) {
        const Rectangle r = l->commands[i];
        DrawRectangleRec(r, Color{14, 22, 34, 200});
        DrawRectangleLinesEx(r, 1.0f, THEME_NAVY);
        DrawCircleV({r.x + 12.0f * s, r.y + 13.0f * s}, 3.0f, THEME_CYAN);
        FontRenderer_DrawText(S_CODEX_COMMAND_NAMES[i], r.x + 22.0f * s, r.y + 5.0f * s, 13.0f * s, THEME_CYAN);
        FontRenderer_DrawText(S_CODEX_COMMAND_TEXTS[i], r.x + 12.0f * s, r.y + 25.0f * s, 12.0f * s, THEME_WHITE);
    }
    const Rectangle bb = l->backButton;
    DrawConsoleButton(bb, TEXT_BACK, MenuWidget_IsOver(bb, menu->mouse), s, bb.y + 11.0f * s);
}

void MenuDraw_Console(const MainMenu *menu, const MenuConsoleLayout *l, int screenWidth, int screenHeight) {
    if (!menu || !l) return;
    const float s = l->s;
    DrawRectangle(0, 0, screenWidth, screenHeight, DARKEN_CONSOLE);
    MenuLook_ModalBackdrop(l->panel, THEME_CYAN, PANEL_FILL_CONSOLE, 12.0f * s);

    // The close box has no glow to fade: it is hot only while the mouse stored by the last
    // MainMenu_Update lies over it.
    const bool closeHot = MenuWidget_IsOver(l->closeBox, menu->mouse);
    DrawRectangleRec(l->closeBox, closeHot ? Color{80, 20, 30, 240} : Color{20, 30, 45, 220});
    DrawRectangleLinesEx(l->closeBox, 1.0f, closeHot ? THEME_CRIMSON : LINE_DIM);
    HUDWidget_DrawIconClose(l->closeBox.x + l->closeBox.width * 0.5f, l->closeBox.y + l->closeBox.height * 0.5f, 16.0f * s,
                  closeHot ? THEME_CRIMSON : THEME_WHITE);

    FontRenderer_DrawTextTitle(TEXT_CONSOLE_TITLE, l->titleX, l->titleY, 22.0f * s, THEME_CYAN);
    const char *tabTexts[2] = {TEXT_TAB_SETTINGS, TEXT_TAB_CODEX};
    for (int i = 0; i < 2; i++) {
        const Rectangle r = l->tabs[i];
        // Tab i is compared with consoleTab directly, which relies on MENU_TAB_SETTINGS being 0
        // and MENU_TAB_CODEX being 1, in the order of tabTexts.
        const bool active = menu->consoleTab == i;
        DrawRectangleRec(r, active ? Color{0, 140, 200, 200} : Color{16, 26, 40, 220});
        DrawRectangleLinesEx(r, active ? 1.2f : 1.0f, active ? THEME_CYAN : THEME_NAVY);
        FontRenderer_DrawTextCentered(tabTexts[i], r.x + r.width * 0.5f, r.y + (r.height - 15.0f * s) * 0.5f, 15.0f * s,
                                      active ? THEME_WHITE : Color{160, 190, 220, 200});
    }
    DrawRectangleRec(l->tabLine, LINE_DIM);
    // Any tab value other than the codex draws the settings tab, the same choice ConsoleInput
    // makes for its clicks.
    if (menu->consoleTab == MENU_TAB_CODEX)
        DrawCodexTab(menu, l);
    else
        DrawSettingsTab(menu, l, screenWidth, screenHeight);
}
