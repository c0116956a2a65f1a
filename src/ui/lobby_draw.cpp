// The lobby's picture. Every rectangle comes from the lobby's layout, every
// fact from its view of the LAN module; nothing here decides what a click
// does.
#include "ui/lobby_draw.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "lan/lan_lockstep.h"
#include "lan/lan_session.h"
#include "render/font_renderer.h"
#include "core/theme.h"
#include "ui/hud_widgets.h"
#include "ui/lobby_input.h"
#include "ui/menu_look.h"
#include "ui/menu_widgets.h"

// What one drawing of the lobby reads: its record, the menu's clock for
// the blinking caret and glows, and the mouse for the hover looks.
struct LobbyFrame {
    // The lobby record is only read here; its focus, dialog flag, text buffers and top-button
    // hover flags pick the looks.
    const LobbyState *lobby;
    // Only its fractional part is used, for the caret blink.
    float time;
    Vector2 mouse;
};

// The faint outline for boxes, the divider, and seat and room frames that have no accent of their
// own.
static const Color LINE_DIM = {0, 100, 140, 140};
static const Color LABEL = {180, 210, 230, 255};
static const Color STARTED_FILL = {80, 40, 10, 220};
static const Color READY_FILL = {20, 65, 35, 220};

static const char *const TEXT_HEADING = "赛博联阵 // 局域网本地对战大厅";
static const char *const TEXT_EMPTY_1 = "正在监听局域网房间广播...";
static const char *const TEXT_EMPTY_2 = "局域网内有主机时将在此自动显示";
static const char *const TEXT_EMPTY_3 = "若无房间，可点击顶栏 [创建主机] 建立房间";
static const char *const TEXT_IDLE_1 = "未加入任何对战房间";
static const char *const TEXT_IDLE_2 = "请在左侧在线房间列表中点击 [加入房间]，或者点击顶栏 [创建主机] 建立新战局！";
static const char *const TEXT_IDLE_3 = "支持 2-4 人局域网对战 · 支持AI机器人编制 · 支持小型/标准/大型战区地图";
static const char *const TEXT_CHAT_PLACEHOLDER = "输入文字与局域网玩家聊天 (按Enter发送)...";

struct TopButtonLook {
    const char *text;
    int icon;
    Color accent;
};
// Indexed like the layout's topButtons and the lobby's hoverTop, so entry i draws button i with
// that button's hover flag.
static const TopButtonLook S_TOP[LOBBY_TOP_BUTTONS] = {
    {"创建主机", MENU_ICON_PLAY, THEME_CYAN},
    {"刷新列表", MENU_ICON_CIRCULAR_ARROW, THEME_GREEN},
    {"直连IP", MENU_ICON_NETWORK, THEME_AMBER},
    {"返回主菜单", MENU_ICON_HOUSE, THEME_CRIMSON},
};

// Indexed by map size 0 to 2; LobbyDraw_MapLabel and DrawRoom's map buttons both read it.
static const char *const S_MAP_LABELS[3] = {"32x32 小型", "48x48 标准", "64x64 大型"};
// One label per seat index, so seat 0 always shows the first corner and seat 3 the last.
static const char *const S_CORNERS[LAN_MAX_SEATS] = {"西北基地 [NW]", "东南基地 [SE]", "东北基地 [NE]", "西南基地 [SW]"};

// The colour comes from Theme_FactionColour for any faction, even one outside 1 to 4, and is
// written only when `colour` is non-null. Factions 1 to 4 map to names[0..3]; 0, negatives and
// anything above 4 get the neutral label.
const char *LobbyDraw_FactionLabel(int faction, Color *colour) {
    static const char *const names[4] = {"蓝方", "红方", "绿方", "黄方"};
    if (colour) *colour = Theme_FactionColour(faction);
    if (faction >= 1 && faction <= 4) return names[faction - 1];
    return "中立";
}

// Any mapSize outside 0..2 falls back to index 1, so a room advertising size 7 reads as the middle
// size rather than indexing past the table.
const char *LobbyDraw_MapLabel(int mapSize) { return S_MAP_LABELS[mapSize >= 0 && mapSize <= 2 ? mapSize : 1]; }

// Out-of-range seats give an empty string, which centres to nothing.
const char *LobbyDraw_CornerLabel(int seat) { return seat >= 0 && seat < LAN_MAX_SEATS ? S_CORNERS[seat] : ""; }

// ---------------------------------------------------------------- pieces

static void Box(Rectangle r, Color fill, Color outline, float thick = 1.0f) {
    // Fill first, then the outline over it, so the border is never covered by the fill.
    DrawRectangleRec(r, fill);
    DrawRectangleLinesEx(r, thick, outline);
}

// Text centred across the rectangle, `down` below its top.
static void TextAt(Rectangle r, const char *text, float size, float down, Color c) {
    FontRenderer_DrawTextCentered(text, r.x + r.width * 0.5f, r.y + down, size, c);
}

// Text centred both ways.
static void TextMid(Rectangle r, const char *text, float size, Color c) {
    // The top offset centres the text's height in the box: a 30-pixel box with 13-pixel text puts
    // the text 8.5 pixels down.
    TextAt(r, text, size, (r.height - size) * 0.5f, c);
}

// Every hover look in this file goes through this one test against the frame's mouse.
static bool Over(const LobbyFrame *f, Rectangle r) { return MenuWidget_IsOver(r, f->mouse); }

// A text field: the line (or its placeholder) and, while it has the
// keyboard, a blinking caret after the text.
static void DrawField(const LobbyFrame *f, Rectangle r, const char *text, const char *placeholder, float size,
                      float inX, float inY, bool focused, Color fill, Color outline, float s) {
    // The box is drawn even when fill and outline are fully transparent, as the name field's inner
    // part passes.
    Box(r, fill, outline);
    if (text[0]) FontRenderer_DrawText(text, r.x + inX, r.y + inY, size, WHITE);
    else if (placeholder) FontRenderer_DrawText(placeholder, r.x + inX, r.y + inY + 1.0f * s, size - 1.0f * s, Color{100, 130, 150, 200});
    // The caret shows for the first 0.6 of each second of the clock, so it is on 60% of the time.
    if (focused && fmodf(f->time, 1.0f) < 0.6f) {
        // With an empty text the caret sits at the inset, over the placeholder's start, because
        // the placeholder is not measured.
        const float w = text[0] ? FontRenderer_MeasureText(text, size) : 0.0f;
        DrawRectangleRec({r.x + inX + w + 2.0f * s, r.y + inY, 2.0f * s, size}, THEME_CYAN);
    }
}

// ---------------------------------------------------------------- left column

static void DrawRoomList(const LobbyFrame *f, const LobbyLayout *l, const LobbyView *v) {
    const float s = l->s;
    FontRenderer_DrawText("局域网在线房间 (UDP 25564)", l->leftX, l->roomsHeadingY, 16.0f * s, THEME_CYAN);
    // With no rooms the notice box is drawn and the loop below draws no cards.
    if (v->roomCount == 0) {
        const Rectangle b = l->emptyBox;
        Box(b, Color{14, 22, 34, 180}, LINE_DIM);
        FontRenderer_DrawText(TEXT_EMPTY_1, b.x + 16.0f * s, b.y + 24.0f * s, 13.0f * s, Color{160, 190, 210, 255});
        FontRenderer_DrawText(TEXT_EMPTY_2, b.x + 16.0f * s, b.y + 48.0f * s, 12.0f * s, Color{110, 140, 160, 255});
        FontRenderer_DrawText(TEXT_EMPTY_3, b.x + 16.0f * s, b.y + 68.0f * s, 12.0f * s, THEME_AMBER);
    }
    // One buffer serves every card line and the name line after the loop; snprintf cuts anything
    // past 160 bytes.
    char line[160];
    for (int i = 0; i < v->roomCount; i++) {
        const LanRoomInfo &room = v->rooms[i];
        const Rectangle c = l->roomCards[i];
        // Any nonzero started flag counts; it switches the card outline, the badge and the join
        // button together.
        const bool started = room.started != 0;
        Box(c, Color{14, 22, 34, 210}, started ? Color{180, 100, 30, 200} : THEME_NAVY);
        FontRenderer_DrawText(room.roomName, c.x + 12.0f * s, c.y + 8.0f * s, 15.0f * s, WHITE);
        // Cut at 24 bytes without splitting a character.
        char host[25], ip[25];
        LanText_Copy(host, (int)sizeof host, room.hostName);
        LanText_Copy(ip, (int)sizeof ip, room.ip);
        snprintf(line, sizeof line, "主机: %s (%s)", host, ip);
        FontRenderer_DrawText(line, c.x + 12.0f * s, c.y + 27.0f * s, 12.0f * s, Color{150, 180, 200, 255});
        snprintf(line, sizeof line, "人数: %d/%d · %s", (int)room.humanCount, (int)room.maxPlayers,
                 LobbyDraw_MapLabel(room.mapSize));
        FontRenderer_DrawText(line, c.x + 12.0f * s, c.y + 45.0f * s, 12.0f * s, Color{130, 160, 180, 255});
        // Badge and join button come from the layout per card, in the same index as the room.
        const Rectangle badge = l->roomBadges[i];
        const Rectangle join = l->roomJoin[i];
        // A started room's join button gets no hover look, showing it as locked.
        if (started) {
            Box(badge, STARTED_FILL, THEME_AMBER);
            TextAt(badge, "[已开始]", 12.0f * s, 7.0f * s, THEME_AMBER);
            Box(join, Color{24, 28, 36, 180}, Color{70, 75, 85, 200});
            TextAt(join, "已锁定", 12.0f * s, 7.0f * s, Color{120, 125, 135, 255});
        } else {
            Box(badge, READY_FILL, THEME_GREEN);
            TextAt(badge, "[准备中]", 12.0f * s, 7.0f * s, THEME_GREEN);
            // Hover looks are off while the IP dialog is open, so nothing under the modal lights
            // up; the same `live` rule recurs below.
            const bool hot = !f->lobby->ipDialogOpen && Over(f, join);
            Box(join, hot ? Color{20, 50, 80, 240} : Color{16, 26, 40, 220}, hot ? THEME_CYAN : THEME_NAVY);
            TextAt(join, "加入房间", 12.0f * s, 7.0f * s, hot ? WHITE : THEME_CYAN);
        }
    }
    // The name is a field while it can still be changed (before hosting or
    // joining), and a plain line once it has been sent.
    snprintf(line, sizeof line, "本机指挥官代号: [ %s ]", f->lobby->playerName);
    // The line text above is built before the branch because both the unfocused and the locked
    // cases print it.
    const Rectangle field = l->nameField;
    // Connecting already counts as sent, so the name stops being editable as soon as a connection
    // starts.
    const bool editable = !v->connected && !v->connecting;
    if (editable) {
        const bool focused = f->lobby->focus == LOBBY_FOCUS_NAME;
        const bool hot = !f->lobby->ipDialogOpen && Over(f, field);
        Box(field, Color{14, 22, 34, 240}, focused || hot ? THEME_CYAN : THEME_NAVY);
        if (focused) {
            FontRenderer_DrawText("本机指挥官代号:", field.x + 8.0f * s, field.y + 6.0f * s, 13.0f * s, THEME_CYAN);
            // The editable part starts after the label's width plus a 14-pixel gap (scaled), so
            // the caret and the typed name sit right of the fixed label.
            const float labelW = FontRenderer_MeasureText("本机指挥官代号:", 13.0f * s) + 14.0f * s;
            const Rectangle inner = {field.x + labelW, field.y, field.width - labelW, field.height};
            // Fill and outline have zero alpha here, so only the name and caret draw inside the
            // outer box drawn just above.
            DrawField(f, inner, f->lobby->playerName, nullptr, 13.0f * s, 0.0f, 6.0f * s, true, Color{14, 22, 34, 0},
                      Color{0, 0, 0, 0}, s);
        } else {
            FontRenderer_DrawText(line, field.x + 8.0f * s, field.y + 6.0f * s, 13.0f * s, THEME_CYAN);
        }
    } else {
        // Once locked the line has no box and starts at the column's left edge rather than inside
        // the field.
        FontRenderer_DrawText(line, l->leftX, field.y + 6.0f * s, 13.0f * s, THEME_CYAN);
    }
}

// ---------------------------------------------------------------- right column

static void DrawIdle(const LobbyLayout *l) {
    const float s = l->s;
    const Rectangle b = l->idleBox;
    const float cx = b.x + b.width * 0.5f;
    Box(b, Color{12, 18, 28, 160}, LINE_DIM);
    FontRenderer_DrawTextTitleCentered(TEXT_IDLE_1, cx, b.y + 120.0f * s, 22.0f * s, Color{150, 180, 210, 255});
    FontRenderer_DrawTextCentered(TEXT_IDLE_2, cx, b.y + 160.0f * s, 14.0f * s, Color{120, 150, 180, 255});
    FontRenderer_DrawTextCentered(TEXT_IDLE_3, cx, b.y + 190.0f * s, 13.0f * s, THEME_AMBER);
    // The last LAN error, if any non-empty one exists, is shown under the idle texts.
    const char *error = Lan_GetLastError();
    if (error && error[0]) {
        // Sized for the error plus its short prefix; snprintf cuts the rest.
        char line[LAN_ERROR_SIZE + 16];
        snprintf(line, sizeof line, "提示: %s", error);
        FontRenderer_DrawTextCentered(line, cx, b.y + 240.0f * s, 14.0f * s, THEME_RED);
    }
}

static void DrawSeat(const LobbyFrame *f, const LobbyLayout *l, const LobbyView *v, int i) {
    const float s = l->s;
    const LanSlot &seat = v->room.slots[i];
    const Rectangle r = l->seatRows[i];
    // The host-editable test gates the hover looks of the AI seat's chips and whether the
    // remove-AI and add-AI buttons exist.
    const bool host = LobbyView_HostEditable(v);
    const bool live = !f->lobby->ipDialogOpen;
    Box(r, Color{14, 22, 34, 220}, LINE_DIM);
    // The seat number disc sits 22 pixels (scaled) into the row, centred vertically; its 12-pixel
    // number is drawn 6 pixels above the centre because text y is the top.
    const Vector2 disc = {r.x + 22.0f * s, r.y + r.height * 0.5f};
    DrawCircleV(disc, 12.0f * s, Color{20, 35, 55, 255});
    char text[96];
    snprintf(text, sizeof text, "#%d", i + 1);
    FontRenderer_DrawTextCentered(text, disc.x, disc.y - 6.0f * s, 12.0f * s, THEME_CYAN);
    // Seat text starts from the column's x1, not the row's own x.
    const float textX = l->x1 + 48.0f * s;
    const float textY = r.y + 14.0f * s;

    // A seat is drawn one of three ways: AI, human, or any other kind as an empty seat; the first
    // two return or fall through separately.
    if (seat.kind == LAN_SLOT_AI) {
        FontRenderer_DrawText("AI 机器人", textX, textY, 14.0f * s, Color{255, 205, 50, 255});
        const Rectangle corner = l->seatAICorner[i];
        Box(corner, Color{10, 20, 32, 220}, LINE_DIM);
        TextMid(corner, LobbyDraw_CornerLabel(i), 11.0f * s, Color{170, 210, 240, 255});
        Color fc;
        const char *fname = LobbyDraw_FactionLabel(seat.faction, &fc);
        const Rectangle chip = l->seatAIFaction[i];
        const bool chipHot = live && host && Over(f, chip);
        Box(chip, chipHot ? Color{25, 35, 50, 240} : Color{16, 24, 36, 220}, fc);
        TextMid(chip, fname, 13.0f * s, fc);
        const Rectangle diff = l->seatDifficulty[i];
        const int level = seat.aiDifficulty;
        // Level 1 and level 2 each have their own colour and label; every other value, including
        // 0, takes the amber standard look.
        const Color dc = level == 1 ? THEME_CRIMSON : level == 2 ? THEME_GREEN : THEME_AMBER;
        Box(diff, live && host && Over(f, diff) ? Color{30, 40, 55, 240} : Color{18, 26, 38, 220}, dc);
        TextMid(diff, level == 1 ? "硬核AI" : level == 2 ? "入门AI" : "标准AI", 13.0f * s, dc);
        // The remove button exists only for a host who can edit; its hover still needs the dialog
        // closed.
        if (host) {
            const Rectangle rm = l->seatRemoveAI[i];
            Box(rm, live && Over(f, rm) ? Color{60, 20, 25, 240} : Color{30, 16, 20, 220}, THEME_CRIMSON);
            TextMid(rm, "移除AI", 12.0f * s, THEME_CRIMSON);
        }
        return;
    }
    if (seat.kind != LAN_SLOT_HUMAN) {
        FontRenderer_DrawText("[ 空位：等待玩家加入... ]", textX, textY, 14.0f * s, Color{110, 140, 165, 255});
        // Seat 0 never offers the add-AI button, even when empty and the host can edit.
        if (host && i > 0) {
            const Rectangle add = l->seatAddAI[i];
            Box(add, live && Over(f, add) ? Color{20, 60, 40, 240} : Color{16, 36, 26, 220}, THEME_GREEN);
            TextMid(add, "+ 加入AI机器人", 13.0f * s, THEME_GREEN);
        }
        return;
    }
    // Seat 0 is tagged as the room's host, every other human seat as a player.
    snprintf(text, sizeof text, "%s %s", seat.name, i == 0 ? "(房主)" : "(玩家)");
    FontRenderer_DrawText(text, textX, textY, 14.0f * s, WHITE);
    const Rectangle corner = l->seatHumanCorner[i];
    Box(corner, Color{10, 20, 32, 220}, LINE_DIM);
    TextMid(corner, LobbyDraw_CornerLabel(i), 11.0f * s, Color{170, 210, 240, 255});
    Color fc;
    const char *fname = LobbyDraw_FactionLabel(seat.faction, &fc);
    const Rectangle chip = l->seatHumanFaction[i];
    // Whether a human's faction chip lights up depends on the per-seat rule in
    // LobbyView_FactionEditable, not on host rights alone.
    const bool chipHot = live && LobbyView_FactionEditable(v, i) && Over(f, chip);
    Box(chip, chipHot ? Color{25, 35, 50, 240} : Color{16, 24, 36, 220}, fc);
    TextMid(chip, fname, 13.0f * s, fc);
    // The ping sits right of the faction chip, where the corner box leaves
    // it readable, with the input delay that round trip asks of the match
    // (the slowest seat's is the match's).
    if (i > 0) {
        // The view's delay is scaled by 1000 over the tick rate to read in milliseconds; at, say,
        // 20 ticks a second a delay of 3 reads 150 ms.
        const int delay = LanLockstep_DelayForRtt(seat.ping, 0.0f) * 1000 / LOCKSTEP_TICKS_PER_SECOND;
        // Adding 0.5 before the cast rounds a non-negative ping to the nearest millisecond: 41.6
        // shows as 42.
        snprintf(text, sizeof text, "%d ms · 延迟 %d ms", (int)(seat.ping + 0.5f), delay);
        FontRenderer_DrawText(text, chip.x + chip.width + 12.0f * s, r.y + 16.0f * s, 11.0f * s,
                              Color{140, 180, 200, 255});
    }

    // Seat 0 always shows the host's ready badge, whatever its ready flag holds.
    if (i == 0) {
        const Rectangle b = l->seatBadge[i];
        Box(b, READY_FILL, THEME_GREEN);
        TextMid(b, "[ 房主已就绪 ]", 12.0f * s, THEME_GREEN);
    } else if (!v->isHost && i == v->localSeat) {
        const Rectangle b = l->seatReadyButton[i];
        if (seat.ready) {
            Box(b, Color{20, 60, 35, 240}, THEME_GREEN);
            TextMid(b, "取消准备", 12.0f * s, THEME_GREEN);
        } else {
            // The confirm button hovers only while the room has not started; the cancel look has
            // no hover at all.
            Box(b, live && !v->room.started && Over(f, b) ? Color{20, 40, 65, 240} : Color{16, 26, 40, 220}, THEME_CYAN);
            TextMid(b, "确认准备", 12.0f * s, WHITE);
        }
    } else {
        const Rectangle b = l->seatBadge[i];
        if (seat.ready) {
            Box(b, READY_FILL, THEME_GREEN);
            TextMid(b, "[ 已就绪 ]", 12.0f * s, THEME_GREEN);
        } else {
            Box(b, Color{30, 35, 45, 220}, LINE_DIM);
            TextMid(b, "[ 准备中 ]", 12.0f * s, Color{140, 160, 180, 255});
        }
    }
}

static void DrawRoom(const LobbyFrame *f, const LobbyLayout *l, const LobbyView *v) {
    const float s = l->s;
    const float x1 = l->x1;
    const bool live = !f->lobby->ipDialogOpen;
    const LanRoomState &room = v->room;
    FontRenderer_DrawTextTitle(room.roomName, x1, l->roomNameY, 20.0f * s, WHITE);
    if (room.started) {
        Box(l->roomStatus, STARTED_FILL, THEME_AMBER);
        TextMid(l->roomStatus, "[ 状态: 已开始 (锁定) ]", 13.0f * s, THEME_AMBER);
    } else {
        Box(l->roomStatus, READY_FILL, THEME_GREEN);
        TextMid(l->roomStatus, "[ 房间状态: 准备中 ]", 13.0f * s, THEME_GREEN);
    }

    FontRenderer_DrawText("战区地图尺寸:", x1, l->mapLabelY, 14.0f * s, LABEL);
    const bool host = LobbyView_HostEditable(v);
    for (int i = 0; i < LOBBY_MAP_SIZES; i++) {
        const Rectangle b = l->mapButtons[i];
        // The chosen size gets a thicker outline and no hover; the others hover only for an
        // editing host with the dialog closed.
        if (room.mapSize == i) {
            Box(b, Color{0, 75, 115, 240}, THEME_CYAN, 1.5f);
            TextMid(b, S_MAP_LABELS[i], 13.0f * s, WHITE);
        } else {
            Box(b, live && host && Over(f, b) ? Color{20, 35, 55, 220} : Color{14, 22, 34, 200}, LINE_DIM);
            TextMid(b, S_MAP_LABELS[i], 13.0f * s, Color{170, 200, 220, 255});
        }
    }

    FontRenderer_DrawText("参战席位与阵营编制 (最多4席):", x1, l->seatsLabelY, 14.0f * s, LABEL);
    // All LAN_MAX_SEATS rows are drawn every frame; unused seats show the waiting text.
    for (int i = 0; i < LAN_MAX_SEATS; i++) DrawSeat(f, l, v, i);

    // The last three lines of the chat log.
    Box(l->chatBox, Color{12, 18, 28, 220}, LINE_DIM);
    const int count = Lan_GetChatCount();
    const int first = count > LOBBY_SHOWN_CHAT ? count - LOBBY_SHOWN_CHAT : 0;
    // Room for a full sender, a full text and the bracket-colon framing HUDText_ChatLine adds.
    char line[LAN_NAME_SIZE + LAN_CHAT_TEXT_SIZE + 8];
    for (int i = first; i < count; i++) {
        const LanChatLine *c = Lan_GetChatMessage(i);
        // A missing line is skipped, but its row stays blank because row offsets come from i -
        // first.
        if (!c) continue;
        HUDText_ChatLine(line, (int)sizeof line, c->sender, c->text);
        // Only an exact sender match with the system name colours the line amber.
        const bool system = strcmp(c->sender, "系统") == 0;
        // Rows are 22 pixels apart (scaled), counted from the first shown line.
        FontRenderer_DrawText(line, l->chatBox.x + 10.0f * s, l->chatBox.y + 8.0f * s + 22.0f * s * (float)(i - first),
                              12.0f * s, system ? THEME_AMBER : Color{190, 220, 240, 255});
    }
    const bool chatFocused = f->lobby->focus == LOBBY_FOCUS_CHAT;
    DrawField(f, l->chatInput, f->lobby->chatInput, TEXT_CHAT_PLACEHOLDER, 13.0f * s, 8.0f * s, 7.0f * s, chatFocused,
              Color{14, 22, 34, 240}, chatFocused ? THEME_CYAN : THEME_NAVY, s);
    // The send button hovers whenever the dialog is closed, with no focus or text requirement.
    const bool sendHot = live && Over(f, l->sendButton);
    Box(l->sendButton, sendHot ? Color{20, 50, 80, 240} : Color{16, 26, 40, 220}, THEME_CYAN);
    TextMid(l->sendButton, "发送", 13.0f * s, sendHot ? WHITE : THEME_CYAN);

    // The bottom row.
    if (v->isHost) {
        const Rectangle b = l->startButton;
        // The host's start button only looks active when the view reports that a start is
        // possible; the disabled look has no hover.
        if (v->canStart) {
            Box(b, live && Over(f, b) ? Color{0, 140, 90, 255} : Color{0, 100, 65, 230}, THEME_GREEN, 1.5f);
            TextMid(b, "开始对战 (固定房间)", 15.0f * s, WHITE);
        } else {
            Box(b, Color{24, 30, 40, 200}, Color{70, 80, 95, 200});
            TextMid(b, "开始对战 (固定房间)", 15.0f * s, Color{110, 120, 135, 255});
        }
    } else {
        const Rectangle b = l->clientReady;
        // A local seat outside 0..LAN_MAX_SEATS-1 is treated as not ready rather than indexing the
        // slots.
        const bool ready = v->localSeat >= 0 && v->localSeat < LAN_MAX_SEATS && room.slots[v->localSeat].ready;
        if (ready) {
            Box(b, Color{0, 100, 65, 230}, THEME_GREEN);
            TextMid(b, "取消准备", 15.0f * s, WHITE);
        } else {
            Box(b, live && Over(f, b) ? Color{0, 90, 150, 240} : Color{0, 60, 105, 220}, THEME_CYAN);
            TextMid(b, "准备就绪", 15.0f * s, WHITE);
        }
    }
    const Rectangle leave = l->leaveButton;
    const bool leaveHot = live && Over(f, leave);
    Box(leave, leaveHot ? Color{70, 20, 25, 240} : Color{30, 16, 22, 220}, THEME_CRIMSON);
    // The same button reads as disbanding for the host and leaving for a client.
    TextMid(leave, v->isHost ? "解散房间" : "离开房间", 14.0f * s, leaveHot ? WHITE : THEME_CRIMSON);
}

static void DrawDialog(const LobbyFrame *f, const LobbyLayout *l, int screenWidth, int screenHeight) {
    const float s = l->s;
    const Rectangle d = l->dialog;
    // The whole screen is darkened under the dialog so the lobby behind it reads as inactive.
    DrawRectangle(0, 0, screenWidth, screenHeight, Color{0, 0, 0, 140});
    MenuLook_ModalBackdrop(d, THEME_CYAN, Color{10, 16, 26, 255}, 8.0f * s);
    FontRenderer_DrawTextTitleCentered("输入主机IP直连", d.x + d.width * 0.5f, d.y + 14.0f * s, 17.0f * s, THEME_CYAN);
    // The IP field always draws as focused, so its caret blinks whenever the dialog is open.
    DrawField(f, l->dialogInput, f->lobby->ipText, nullptr, 14.0f * s, 8.0f * s, 7.0f * s, true, Color{14, 22, 34, 240},
              THEME_CYAN, s);
    // Hover is tested on the layout's separate hit rectangles, while the boxes are drawn from
    // dialogConnect and dialogCancel.
    const bool connectHot = Over(f, l->dialogConnectHit);
    Box(l->dialogConnect, connectHot ? Color{0, 100, 160, 240} : Color{0, 65, 110, 220}, THEME_CYAN);
    TextMid(l->dialogConnect, "连接", 14.0f * s, WHITE);
    const bool cancelHot = Over(f, l->dialogCancelHit);
    Box(l->dialogCancel, cancelHot ? Color{50, 25, 30, 240} : Color{30, 18, 22, 220}, THEME_CRIMSON);
    TextMid(l->dialogCancel, "取消", 14.0f * s, WHITE);
}

void LobbyDraw_Draw(const LobbyState *lobby, float time, Vector2 mouse, const LobbyLayout *l, const LobbyView *v,
                    int screenWidth, int screenHeight) {
    // Any missing argument draws nothing at all, not even the backdrop.
    if (!lobby || !l || !v) return;
    const LobbyFrame frame = {lobby, time, mouse};
    const LobbyFrame *f = &frame;
    const float s = l->s;
    const Rectangle p = l->panel;
    // A nearly opaque cover over the whole screen before the panel, so the menu behind barely
    // shows.
    DrawRectangle(0, 0, screenWidth, screenHeight, Color{2, 4, 8, 220});
    MenuLook_ModalBackdrop(p, THEME_CYAN, Color{10, 16, 26, 252}, 12.0f * s);
    FontRenderer_DrawTextTitle(TEXT_HEADING, p.x + 28.0f * s, l->titleY, 22.0f * s, THEME_CYAN);
    // A hosted room nobody else can see says why, in place of the label.
    const char *hint = Lan_GetDiscoveryHint();
    if (hint[0] != '\0') FontRenderer_DrawText(hint, p.x + 28.0f * s, l->subtitleY, 13.0f * s, THEME_RED);
    else FontRenderer_DrawText(Lan_GetTransportLabel(), p.x + 28.0f * s, l->subtitleY, 13.0f * s, Color{130, 165, 190, 220});
    for (int i = 0; i < LOBBY_TOP_BUTTONS; i++) {
        const TopButtonLook &b = S_TOP[i];
        // Top-button hover comes from the lobby's stored flags, not from the mouse test the other
        // buttons use; the clock drives the button animation.
        MenuLook_Button(l->topButtons[i], b.text, b.icon, b.accent, f->lobby->hoverTop[i], f->time, s);
    }
    DrawRectangleRec(l->divider, LINE_DIM);
    DrawRoomList(f, l, v);
    // Connected views show the room page; otherwise the idle page, which also carries the last LAN
    // error.
    if (v->connected) DrawRoom(f, l, v);
    else DrawIdle(l);
    // The dialog is drawn last so it, and its dimming, sit over everything else.
    if (f->lobby->ipDialogOpen) DrawDialog(f, l, screenWidth, screenHeight);
}
