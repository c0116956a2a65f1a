// The menus' pictures. Everything is drawn from a layout record and the
// menu record; nothing here decides what a click does.
#include "ui/menu_draw.h"

#include "ui/hud_widgets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/config.h"
#include "core/version.h"
#include "render/font_renderer.h"
#include "ui/menu_widgets.h"
#include "ui/perf_overlay.h"

static const Color CYAN = {0, 220, 255, 255};
static const Color AMBER = {255, 205, 10, 255};
static const Color SUCCESS_GREEN = {45, 250, 110, 255};
static const Color RED_ALERT = {255, 50, 50, 255};
static const Color CRIMSON = {255, 45, 65, 255};
static const Color LINE_DIM = {0, 100, 140, 140};
static const Color DARKEN_PAUSE = {2, 4, 8, 190};
static const Color DARKEN_CONSOLE = {2, 4, 8, 200};
static const Color PANEL_FILL_PAUSE = {10, 16, 26, 250};
static const Color PANEL_FILL_CONSOLE = {10, 16, 26, 252};
static const Color ROW_FILL = {16, 26, 40, 220};
static const Color TEXT_IDLE = {220, 234, 245, 255};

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

struct TitleButtonLook {
    const char *text;
    int icon;
    uint8_t r, g, b;
};

static const TitleButtonLook S_TITLE_BUTTONS[MENU_TITLE_BUTTONS] = {
    {"开始战役", MENU_ICON_PLAY, 0, 220, 255},
    {"局域网联机", MENU_ICON_NETWORK, 0, 230, 180},
    {"作战教程", MENU_ICON_TUTORIAL, 45, 250, 110},
    {"游戏设置", MENU_ICON_SLIDERS, 255, 205, 10},
    {"退出游戏", MENU_ICON_CROSS, 255, 45, 65},
};

static const TitleButtonLook S_PAUSE_BUTTONS[MENU_PAUSE_BUTTONS] = {
    {"继续游戏", MENU_ICON_PLAY, 0, 220, 255},
    {"战役设置", MENU_ICON_SLIDERS, 255, 205, 10},
    {"重新开始", MENU_ICON_CIRCULAR_ARROW, 45, 250, 110},
    {"退出至主菜单", MENU_ICON_HOUSE, 255, 45, 65},
};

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
static const char *const S_SCALE_NAMES[5] = {"自动", "100%", "125%", "150%", "200%"};

static unsigned char ClampByte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return (unsigned char)v;
}


// ---------------------------------------------------------------- shared look

void DrawCyberCornerBrackets(Rectangle rect, float length, float thickness, Color color) {
    const int x0 = (int)(rect.x - 2.0f);
    const int y0 = (int)(rect.y - 2.0f);
    const int x1 = (int)(rect.x + rect.width + 2.0f);
    const int y1 = (int)(rect.y + rect.height + 2.0f);
    const int len = (int)length;
    const int th = (int)thickness > 0 ? (int)thickness : 1;
    DrawRectangle(x0, y0, len, th, color);
    DrawRectangle(x0, y0, th, len, color);
    DrawRectangle(x1 - len, y0, len, th, color);
    DrawRectangle(x1 - th, y0, th, len, color);
    DrawRectangle(x0, y1 - th, len, th, color);
    DrawRectangle(x0, y1 - len, th, len, color);
    DrawRectangle(x1 - len, y1 - th, len, th, color);
    DrawRectangle(x1 - th, y1 - len, th, len, color);
}

void DrawCyberModalBackdrop(Rectangle rect, Color border, Color fill, float spread) {
    // The nearest halo is the strongest: 20 divided by 1, 2 and 3.
    for (int i = 1; i <= 3; i++) {
        const float d = spread * (float)i / 3.0f;
        DrawRectangleLinesEx({rect.x - d, rect.y - d, rect.width + 2.0f * d, rect.height + 2.0f * d}, 1.5f,
                             Color{0, 220, 255, (unsigned char)(20 / i)});
    }
    DrawRectangleRec(rect, fill);
    DrawRectangleLinesEx(rect, 1.2f, border);
    DrawCyberCornerBrackets(rect, 14.0f, 3.0f, border);
}

void DrawAtmosphericBackground(int width, int height, float time) {
    const float w = (float)width;
    const float h = (float)height;
    DrawRectangleGradientV(0, 0, width, height, Color{4, 7, 14, 255}, Color{8, 16, 28, 255});
    const float start = fmodf(24.0f * time, 48.0f) - 48.0f;
    for (float x = start; x < w; x += 48.0f) {
        const float a = 18.0f + 10.0f * sinf(0.01f * x + 1.5f * time);
        DrawRectangleRec({x, 0.0f, 1.0f, h}, Color{0, 180, 255, ClampByte(a)});
    }
    for (float y = start; y < h; y += 48.0f) {
        const float a = 16.0f + 8.0f * cosf(0.01f * y + 1.2f * time);
        DrawRectangleRec({0.0f, y, w, 1.0f}, Color{0, 180, 255, ClampByte(a)});
    }
    const float columns = w / 48.0f;
    for (int i = 0; i < 16; i++) {
        const float k = (float)i * 123.456f;
        const float x = columns > 0.0f ? 48.0f * floorf(fmodf(31.0f * k, columns)) : 0.0f;
        const float y = fmodf((fmodf(7.0f * k, 150.0f) + 110.0f) * time + 80.0f * k, h + 100.0f) - 50.0f;
        DrawLineEx({x, y - 18.0f}, {x, y}, 1.5f, Color{0, 240, 255, 120});
        DrawCircleV({x, y}, 2.5f, CYAN);
    }
    DrawRectangleGradientV(0, 0, width, 140, Color{2, 4, 8, 210}, Color{2, 4, 8, 0});
    DrawRectangleGradientV(0, height - 140, width, 140, Color{2, 4, 8, 0}, Color{2, 4, 8, 210});
}

static void DrawIcon(int icon, float cx, float cy, float size, Color c) {
    const float L = size;
    switch (icon) {
    case MENU_ICON_SLIDERS: {
        const float knobs[3] = {-0.14f, 0.14f, -0.07f};
        for (int i = 0; i < 3; i++) {
            const float y = cy + (float)(i - 1) * 0.24f * L;
            DrawRectangleRec({cx - 0.35f * L, y - 1.0f, 0.7f * L, 2.0f}, c);
            DrawCircleV({cx + knobs[i] * L, y}, 3.5f, c);
        }
        break;
    }
    case MENU_ICON_PLAY:
        DrawTriangle({cx - 0.28f * L, cy - 0.34f * L}, {cx - 0.28f * L, cy + 0.34f * L}, {cx + 0.36f * L, cy}, c);
        break;
    case MENU_ICON_CIRCULAR_ARROW: {
        const float r = 0.35f * L;
        DrawRing({cx, cy}, r - 1.0f, r + 1.0f, 40.0f, 320.0f, 24, c);
        // The head sits at the arc's end (320 degrees), pointing along it.
        const float a = 320.0f * 3.14159265f / 180.0f;
        const Vector2 tip = {cx + r * cosf(a), cy + r * sinf(a)};
        const float h = 0.18f * L;
        DrawTriangle({tip.x - h, tip.y - h}, {tip.x + h, tip.y + h * 0.2f}, {tip.x + h * 0.6f, tip.y - h * 1.1f}, c);
        break;
    }
    case MENU_ICON_HOUSE:
        DrawTriangle({cx, cy - 0.42f * L}, {cx - 0.42f * L, cy - 0.04f * L}, {cx + 0.42f * L, cy - 0.04f * L}, c);
        DrawRectangleRec({cx - 0.28f * L, cy - 0.05f * L, 0.56f * L, 0.4f * L}, c);
        DrawRectangleRec({cx - 0.08f * L, cy + 0.13f * L, 0.16f * L, 0.22f * L}, Color{10, 16, 26, 255});
        break;
    case MENU_ICON_CROSS: HUDWidget_DrawIconClose(cx, cy, L, c); break;
    case MENU_ICON_NETWORK: {
        const Vector2 n[3] = {{cx, cy - 0.3f * L}, {cx - 0.3f * L, cy + 0.22f * L}, {cx + 0.3f * L, cy + 0.22f * L}};
        for (int i = 0; i < 3; i++) DrawLineEx(n[i], n[(i + 1) % 3], 1.8f, c);
        for (int i = 0; i < 3; i++) DrawCircleV(n[i], 0.13f * L, c);
        break;
    }
    default: {
        // The graduation cap: a board of two triangles, the band below it,
        // a tassel line and its dot.
        const Vector2 left = {cx - 0.45f * L, cy - 0.1f * L};
        const Vector2 right = {cx + 0.45f * L, cy - 0.1f * L};
        DrawTriangle({cx, cy - 0.34f * L}, left, right, c);
        DrawTriangle(left, {cx, cy + 0.12f * L}, right, c);
        DrawRectangleRec({cx - 0.24f * L, cy + 0.02f * L, 0.48f * L, 0.16f * L}, c);
        DrawLineEx(right, {right.x, cy + 0.24f * L}, 1.5f, c);
        DrawCircleV({right.x, cy + 0.26f * L}, 2.0f, c);
        break;
    }
    }
}

void DrawCyberButton(Rectangle rect, const char *text, int icon, uint8_t r, uint8_t g, uint8_t b, float hover,
                     float time, float scale) {
    const bool disabled = hover < 0.0f;
    const float h = disabled ? 0.0f : std::min(hover, 1.0f);
    const Color fill = disabled ? Color{10, 18, 30, 240}
                                : Color{ClampByte(10 + 8 * h), ClampByte(18 + 17 * h), ClampByte(30 + 26 * h),
                                        ClampByte(240 + 15 * h)};
    const Color outline = {r, g, b, ClampByte(disabled ? 140.0f : 140.0f + 115.0f * h)};
    DrawRectangleRec(rect, fill);
    DrawRectangleLinesEx(rect, 0.8f * h + 1.4f, outline);
    DrawCyberCornerBrackets(rect, 4.0f * h + 10.0f * scale, 2.5f, outline);
    if (h > 0.05f) {
        const float pulse = 0.5f + 0.5f * sinf(6.0f * time);
        DrawRectangleLinesEx({rect.x - 3.0f, rect.y - 3.0f, rect.width + 6.0f, rect.height + 6.0f}, 1.5f,
                             Color{r, g, b, ClampByte(40.0f * h * pulse)});
    }
    const bool large = rect.width >= 160.0f * scale;
    const float iconSize = (large ? 24.0f : 14.0f) * scale;
    const float iconX = rect.x + (large ? 32.0f : 14.0f) * scale;
    const float textSize = (large ? 18.0f : 13.0f) * scale;
    const float textX = rect.x + (large ? 64.0f : 28.0f) * scale;
    const float midY = rect.y + rect.height * 0.5f;
    DrawIcon(icon, iconX, midY, iconSize, outline);
    FontRenderer_DrawText(text, textX, midY - textSize * 0.5f, textSize, h > 0.05f ? WHITE : TEXT_IDLE);
}

// ---------------------------------------------------------------- screens

void MenuDraw_Title(const MainMenu *menu, const MenuTitleLayout *l, int screenWidth, int screenHeight) {
    if (!menu || !l) return;
    const float s = l->s;
    const float cx = (float)screenWidth * 0.5f;
    DrawAtmosphericBackground(screenWidth, screenHeight, menu->animTime);
    DrawRectangleRec(l->header, Color{0, 45, 75, 200});
    DrawRectangleLinesEx(l->header, 1.0f, CYAN);
    FontRenderer_DrawTextCentered(TEXT_PROTOCOL, cx, 44.0f * s, 13.0f * s, CYAN);
    FontRenderer_DrawTextTitleCentered(TEXT_TITLE, cx, l->titleY, 36.0f * s, CYAN);
    FontRenderer_DrawTextCentered(TEXT_SUBTITLE, cx, l->subtitleY, 15.0f * s, Color{160, 210, 240, 220});
    DrawRectangleRec(l->divider, LINE_DIM);
    DrawCircleV({cx, l->divider.y + l->divider.height * 0.5f}, 3.5f, CYAN);
    for (int i = 0; i < MENU_TITLE_BUTTONS; i++) {
        const TitleButtonLook &b = S_TITLE_BUTTONS[i];
        DrawCyberButton(l->buttons[i], b.text, b.icon, b.r, b.g, b.b, menu->hoverMain[i], menu->animTime, s);
    }
}

void MenuDraw_Pause(const MainMenu *menu, const MenuPauseLayout *l, int screenWidth, int screenHeight) {
    if (!menu || !l) return;
    const float s = l->s;
    DrawRectangle(0, 0, screenWidth, screenHeight, DARKEN_PAUSE);
    DrawCyberModalBackdrop(l->panel, CYAN, PANEL_FILL_PAUSE, 10.0f * s);
    FontRenderer_DrawTextTitleCentered(TEXT_PAUSE_TITLE, l->panel.x + l->panel.width * 0.5f, l->titleY, 20.0f * s, CYAN);
    DrawRectangleRec(l->line, LINE_DIM);
    for (int i = 0; i < MENU_PAUSE_BUTTONS; i++) {
        const TitleButtonLook &b = S_PAUSE_BUTTONS[i];
        DrawCyberButton(l->buttons[i], b.text, b.icon, b.r, b.g, b.b, menu->hoverPause[i], menu->animTime, s);
    }
}

const char *MenuDraw_SettingsRowText(const MainMenu *menu, int row, char *buffer, int bufferSize) {
    if (!menu || !buffer || bufferSize <= 0) return "";
    switch (row) {
    case 0: snprintf(buffer, (size_t)bufferSize, "%s", menu->soundOn ? "声音设置: [ 已开启 ]" : "声音设置: [ 已静音 ]"); break;
    case 1:
        snprintf(buffer, (size_t)bufferSize, "%s",
                 menu->difficulty == 1   ? "战役难度: [ 硬核推演 ]"
                 : menu->difficulty == 2 ? "战役难度: [ 入门演训 ]"
                                         : "战役难度: [ 标准演训 ]");
        break;
    case 2: {
        const int idx = menu->uiScaleIndex >= 0 && menu->uiScaleIndex <= 4 ? menu->uiScaleIndex : 0;
        snprintf(buffer, (size_t)bufferSize, "界面缩放: [ %s ]", S_SCALE_NAMES[idx]);
        break;
    }
    default: buffer[0] = '\0'; break;
    }
    return buffer;
}

const char *MenuDraw_CodexName(int i) { return i >= 0 && i < MENU_CODEX_CARDS ? S_CODEX_NAMES[i] : nullptr; }
const char *MenuDraw_CodexText(int i) { return i >= 0 && i < MENU_CODEX_CARDS ? S_CODEX_TEXTS[i] : nullptr; }

// The console's two text buttons: brighter fill, cyan frame and white text
// while the mouse is over them.
static void DrawConsoleButton(Rectangle r, const char *text, bool hovered, float s, float textY) {
    DrawRectangleRec(r, hovered ? Color{20, 45, 70, 240} : ROW_FILL);
    DrawRectangleLinesEx(r, 1.0f, hovered ? CYAN : Color{0, 90, 160, 255});
    FontRenderer_DrawTextCentered(text, r.x + r.width * 0.5f, textY, 15.0f * s, hovered ? WHITE : CYAN);
}

static void DrawSettingsTab(const MainMenu *menu, const MenuConsoleLayout *l, int screenWidth, int screenHeight) {
    const float s = l->s;
    char text[96];
    const Color rowColours[MENU_SETTINGS_ROWS] = {menu->soundOn ? SUCCESS_GREEN : RED_ALERT, AMBER, CYAN};
    for (int i = 0; i < MENU_SETTINGS_ROWS; i++) {
        const Rectangle r = l->rows[i];
        DrawRectangleRec(r, ROW_FILL);
        DrawRectangleLinesEx(r, 1.2f, rowColours[i]);
        FontRenderer_DrawText(MenuDraw_SettingsRowText(menu, i, text, sizeof text), r.x + 20.0f * s, r.y + 13.0f * s,
                              15.0f * s, rowColours[i]);
    }
    const Rectangle sb = l->saveButton;
    DrawConsoleButton(sb, TEXT_SAVE, MenuWidget_IsOver(sb, menu->mouse), s, sb.y + (sb.height - 15.0f * s) * 0.5f);

    DrawRectangleRec(l->specsLine, LINE_DIM);
    FontRenderer_DrawText(TEXT_SPECS_HEADING, l->specsHeadingX, l->specsHeadingY, 17.0f * s, CYAN);
    char specs[MENU_SPEC_ROWS][96];
    snprintf(specs[0], sizeof specs[0], "显示分辨率: %d x %d", screenWidth, screenHeight);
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
    FontRenderer_DrawText(TEXT_CODEX_HEADING, l->codexHeadingX, l->codexHeadingY, 17.0f * s, CYAN);
    for (int i = 0; i < MENU_CODEX_CARDS; i++) {
        const Rectangle r = l->cards[i];
        DrawRectangleRec(r, Color{14, 22, 34, 200});
        DrawRectangleLinesEx(r, 1.0f, Color{0, 90, 160, 255});
        DrawCircleV({r.x + 16.0f * s, r.y + r.height * 0.5f}, 4.0f, CYAN);
        FontRenderer_DrawText(S_CODEX_NAMES[i], r.x + 30.0f * s, r.y + 14.0f * s, 14.0f * s, CYAN);
        FontRenderer_DrawText(S_CODEX_TEXTS[i], r.x + 150.0f * s, r.y + 15.0f * s, 13.0f * s, WHITE);
    }
    FontRenderer_DrawText(TEXT_COMMAND_HEADING, l->commandHeadingX, l->commandHeadingY, 17.0f * s, CYAN);
    for (int i = 0; i < MENU_CODEX_COMMANDS; i++) {
        const Rectangle r = l->commands[i];
        DrawRectangleRec(r, Color{14, 22, 34, 200});
        DrawRectangleLinesEx(r, 1.0f, Color{0, 90, 160, 255});
        DrawCircleV({r.x + 12.0f * s, r.y + 13.0f * s}, 3.0f, CYAN);
        FontRenderer_DrawText(S_CODEX_COMMAND_NAMES[i], r.x + 22.0f * s, r.y + 5.0f * s, 13.0f * s, CYAN);
        FontRenderer_DrawText(S_CODEX_COMMAND_TEXTS[i], r.x + 12.0f * s, r.y + 25.0f * s, 12.0f * s, WHITE);
    }
    const Rectangle bb = l->backButton;
    DrawConsoleButton(bb, TEXT_BACK, MenuWidget_IsOver(bb, menu->mouse), s, bb.y + 11.0f * s);
}

void MenuDraw_Console(const MainMenu *menu, const MenuConsoleLayout *l, int screenWidth, int screenHeight) {
    if (!menu || !l) return;
    const float s = l->s;
    DrawRectangle(0, 0, screenWidth, screenHeight, DARKEN_CONSOLE);
    DrawCyberModalBackdrop(l->panel, CYAN, PANEL_FILL_CONSOLE, 12.0f * s);

    const bool closeHot = MenuWidget_IsOver(l->closeBox, menu->mouse);
    DrawRectangleRec(l->closeBox, closeHot ? Color{80, 20, 30, 240} : Color{20, 30, 45, 220});
    DrawRectangleLinesEx(l->closeBox, 1.0f, closeHot ? CRIMSON : LINE_DIM);
    HUDWidget_DrawIconClose(l->closeBox.x + l->closeBox.width * 0.5f, l->closeBox.y + l->closeBox.height * 0.5f, 16.0f * s,
                  closeHot ? CRIMSON : WHITE);

    FontRenderer_DrawTextTitle(TEXT_CONSOLE_TITLE, l->titleX, l->titleY, 22.0f * s, CYAN);
    const char *tabTexts[2] = {TEXT_TAB_SETTINGS, TEXT_TAB_CODEX};
    for (int i = 0; i < 2; i++) {
        const Rectangle r = l->tabs[i];
        const bool active = menu->consoleTab == i;
        DrawRectangleRec(r, active ? Color{0, 140, 200, 200} : Color{16, 26, 40, 220});
        DrawRectangleLinesEx(r, active ? 1.2f : 1.0f, active ? CYAN : Color{0, 90, 160, 255});
        FontRenderer_DrawTextCentered(tabTexts[i], r.x + r.width * 0.5f, r.y + (r.height - 15.0f * s) * 0.5f, 15.0f * s,
                                      active ? WHITE : Color{160, 190, 220, 200});
    }
    DrawRectangleRec(l->tabLine, LINE_DIM);
    if (menu->consoleTab == MENU_TAB_CODEX)
        DrawCodexTab(menu, l);
    else
        DrawSettingsTab(menu, l, screenWidth, screenHeight);
}
