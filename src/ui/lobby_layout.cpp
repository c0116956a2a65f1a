// The lobby's rectangles and its view of the LAN module. The numbers here
// are the lobby's whole geometry; its input and its drawing read nothing
// else.
#include "ui/lobby_layout.h"

#include <algorithm>
#include <cstring>

#include "core/config.h"

// Zeroes the whole view first, so a null room state leaves `room` all zero. It then copies the
// first discovered rooms, the connection flags, the host and start flags and the local seat index
// from the LAN module. A count below one gives no rows.
void LobbyView_Gather(LobbyView *view) {
    if (!view) return;
    memset(view, 0, sizeof *view);
    // The module hands out up to 16 rooms; the list has room for five.
    LanRoomInfo all[LAN_MAX_ROOMS];
    const int n = Lan_GetDiscoveredRooms(all, LAN_MAX_ROOMS);
    view->roomCount = std::min(n, LOBBY_SHOWN_ROOMS);
    for (int i = 0; i < view->roomCount; i++) view->rooms[i] = all[i];
    view->connected = Lan_IsConnected();
    view->connecting = Lan_IsConnecting();
    view->isHost = Lan_IsHost();
    view->canStart = Lan_CanStartGame();
    const LanRoomState *room = Lan_GetRoomState();
    if (room) view->room = *room;
    view->localSeat = Lan_GetLocalSlotIndex();
}

// Lobby-wide settings (map size, adding and removing computer seats) can be changed only by the
// host of a joined room that has not started.
bool LobbyView_HostEditable(const LobbyView *view) {
    return view && view->connected && view->isHost && !view->room.started;
}

// Computer seats answer only to the host. A human seat's faction can be changed by the host or by
// the player in that seat. Open seats, a started room and an out-of-range index give false.
bool LobbyView_FactionEditable(const LobbyView *view, int seat) {
    if (!view || !view->connected || view->room.started || seat < 0 || seat >= LAN_MAX_SEATS) return false;
    const uint8_t kind = view->room.slots[seat].kind;
    if (kind == LAN_SLOT_AI) return view->isHost;
    if (kind != LAN_SLOT_HUMAN) return false;
    return view->isHost || seat == view->localSeat;
}

// The lobby's content needs this much: its chat input ends 506 below the
// panel top and the bottom row starts 56 above the bottom; its two columns
// need the width.
static const float LOBBY_MIN_H = 506.0f + 12.0f + 56.0f;
static const float LOBBY_MIN_W = 944.0f;

// Caps the configured UI scale so the lobby's minimum size fits in 90% of the height and 94% of
// the width. At 1280x720 the caps are 648/574 ≈ 1.13 and 1203/944 ≈ 1.27, so the scale is at most
// about 1.13. Screens with no size keep the configured scale.
float LobbyLayout_Scale(int uiScaleIndex, int screenWidth, int screenHeight) {
    const float base = Config_GetUIScale(uiScaleIndex, screenWidth, screenHeight);
    if (screenWidth <= 0 || screenHeight <= 0) return base;
    return std::min(base, std::min(0.9f * (float)screenHeight / LOBBY_MIN_H, 0.94f * (float)screenWidth / LOBBY_MIN_W));
}

// A non-positive scale counts as 1. The panel is 1360x740 scaled, shrunk to 94% of the width and
// 90% of the height, and centred. The left column is 36% of its width and the right column the
// rest, less margins.
LobbyLayout LobbyLayout_Compute(int screenWidth, int screenHeight, float scale) {
    LobbyLayout l = {};
    const float s = scale > 0.0f ? scale : 1.0f;
    const float w = (float)screenWidth;
    const float h = (float)screenHeight;
    l.s = s;
    const float P = std::min(1360.0f * s, 0.94f * w);
    const float Q = std::min(740.0f * s, 0.9f * h);
    const float x0 = (w - P) * 0.5f;
    const float y0 = (h - Q) * 0.5f;
    const float right = x0 + P;
    const float bottom = y0 + Q;
    l.panel = {x0, y0, P, Q};
    l.leftX = x0 + 24.0f * s;
    l.leftW = 0.36f * P - 40.0f * s;
    l.x1 = x0 + 0.36f * P + 16.0f * s;
    l.rightW = 0.64f * P - 36.0f * s;
    l.titleY = y0 + 16.0f * s;
    l.subtitleY = y0 + 44.0f * s;

    // Right-aligned 20 inside the panel, 8 apart, in reading order.
    for (int i = 0; i < LOBBY_TOP_BUTTONS; i++) {
        // The last button has fromRight 1, so its right edge is 20 inside the panel. Each earlier
        // one sits a further 112 + 8 to the left.
        const float fromRight = (float)(LOBBY_TOP_BUTTONS - i);
        l.topButtons[i] = {right - 20.0f * s - fromRight * 112.0f * s - (fromRight - 1.0f) * 8.0f * s, y0 + 16.0f * s,
                           112.0f * s, 34.0f * s};
    }
    l.divider = {x0 + 0.36f * P, y0 + 70.0f * s, 1.0f, Q - 90.0f * s};

    l.roomsHeadingY = y0 + 74.0f * s;
    l.emptyBox = {l.leftX, y0 + 104.0f * s, l.leftW, 100.0f * s};
    for (int i = 0; i < LOBBY_SHOWN_ROOMS; i++) {
        // Cards are 68 tall on a 76 step, leaving 8 between them. The join button's right edge is
        // 10 inside the card, with the badge just to its left.
        const Rectangle c = {l.leftX, y0 + 104.0f * s + 76.0f * s * (float)i, l.leftW, 68.0f * s};
        l.roomCards[i] = c;
        l.roomBadges[i] = {c.x + c.width - 165.0f * s, c.y + 18.0f * s, 68.0f * s, 30.0f * s};
        l.roomJoin[i] = {c.x + c.width - 85.0f * s, c.y + 18.0f * s, 75.0f * s, 30.0f * s};
    }
    // The name field sits at the panel's bottom, so it stays in place whether or not a room is
    // shown.
    l.nameField = {l.leftX, bottom - 48.0f * s, l.leftW, 26.0f * s};
    l.idleBox = {l.x1, y0 + 68.0f * s, l.rightW, Q - 90.0f * s};

    const float x1 = l.x1;
    const float R = l.rightW;
    l.roomNameY = y0 + 72.0f * s;
    l.roomStatus = {x1 + 320.0f * s, y0 + 70.0f * s, 170.0f * s, 28.0f * s};
    l.mapLabelY = y0 + 115.0f * s;
    for (int i = 0; i < LOBBY_MAP_SIZES; i++)
        l.mapButtons[i] = {x1 + 110.0f * s + 128.0f * s * (float)i, y0 + 108.0f * s, 120.0f * s, 32.0f * s};
    l.seatsLabelY = y0 + 144.0f * s;
    for (int i = 0; i < LAN_MAX_SEATS; i++) {
        // Four-seat rows are 46 tall on a 54 step. The last row ends 370 below the top, before the
        // chat box at 388.
        const Rectangle r = {x1, y0 + 162.0f * s + 54.0f * s * (float)i, R, 46.0f * s};
        const float rowRight = r.x + r.width;
        const float chipY = r.y + 7.0f * s;
        l.seatRows[i] = r;
        l.seatAddAI[i] = {rowRight - 130.0f * s, chipY, 120.0f * s, 32.0f * s};
        l.seatAICorner[i] = {x1 + 150.0f * s, r.y + 8.0f * s, 115.0f * s, 30.0f * s};
        l.seatAIFaction[i] = {x1 + 275.0f * s, chipY, 80.0f * s, 32.0f * s};
        l.seatDifficulty[i] = {x1 + 365.0f * s, chipY, 90.0f * s, 32.0f * s};
        l.seatRemoveAI[i] = {rowRight - 95.0f * s, chipY, 85.0f * s, 32.0f * s};
        l.seatHumanCorner[i] = {x1 + 175.0f * s, r.y + 8.0f * s, 115.0f * s, 30.0f * s};
        l.seatHumanFaction[i] = {x1 + 300.0f * s, chipY, 80.0f * s, 32.0f * s};
        l.seatBadge[i] = {rowRight - 105.0f * s, chipY, 95.0f * s, 32.0f * s};
        l.seatReadyButton[i] = {rowRight - 115.0f * s, chipY, 105.0f * s, 32.0f * s};
    }
    // The chat input ends at 474 + 32 = 506 and the bottom row starts 56 above the bottom. These
    // are the figures LOBBY_MIN_H is built from.
    l.chatBox = {x1, y0 + 388.0f * s, R, 80.0f * s};
    l.chatInput = {x1, y0 + 474.0f * s, R - 85.0f * s, 32.0f * s};
    l.sendButton = {x1 + R - 75.0f * s, y0 + 474.0f * s, 75.0f * s, 32.0f * s};
    const float rowY = bottom - 56.0f * s;
    // The start and ready buttons share a row and a right edge. The host is given start, a client
    // ready.
    l.startButton = {x1 + R - 250.0f * s, rowY, 250.0f * s, 44.0f * s};
    l.clientReady = {x1 + R - 210.0f * s, rowY, 210.0f * s, 44.0f * s};
    l.leaveButton = {x1, rowY, 130.0f * s, 44.0f * s};

    const float dw = 340.0f * s, dh = 140.0f * s;
    const Rectangle d = {(w - dw) * 0.5f, (h - dh) * 0.5f, dw, dh};
    l.dialog = d;
    l.dialogInput = {d.x + 20.0f * s, d.y + 45.0f * s, dw - 40.0f * s, 32.0f * s};
    l.dialogConnect = {d.x + 20.0f * s, d.y + 90.0f * s, 140.0f * s, 34.0f * s};
    l.dialogCancel = {d.x + dw - 160.0f * s, d.y + 90.0f * s, 140.0f * s, 34.0f * s};
    // Clicks and named layout use these hit rectangles, which start 5 higher than the drawn
    // buttons and are 36 tall.
    l.dialogConnectHit = {l.dialogConnect.x, d.y + 85.0f * s, 140.0f * s, 36.0f * s};
    l.dialogCancelHit = {l.dialogCancel.x, d.y + 85.0f * s, 140.0f * s, 36.0f * s};
    return l;
}

// Indexed in the same order as topButtons.
static const char *const S_TOP_NAMES[LOBBY_TOP_BUTTONS] = {"lobby_host", "lobby_refresh", "lobby_direct", "lobby_back"};

// Registers a named rectangle for each control the input code reacts to in this state. While the
// dialog is open, only its three controls exist.
void LobbyLayout_AddNamed(const LobbyLayout *l, const LobbyView *v, const LobbyState *lobby, UiLayoutList *out) {
    if (!l || !v || !lobby || !out) return;
    if (lobby->ipDialogOpen) {
        UiLayout_Add(out, "lobby_dialog_input", l->dialogInput);
        UiLayout_Add(out, "lobby_dialog_connect", l->dialogConnectHit);
        UiLayout_Add(out, "lobby_dialog_cancel", l->dialogCancelHit);
        return;
    }
    UiLayout_Add(out, "lobby_panel", l->panel);
    for (int i = 0; i < LOBBY_TOP_BUTTONS; i++) UiLayout_Add(out, S_TOP_NAMES[i], l->topButtons[i]);
    // Started rooms get a card but no join entry, matching the room-list clicks.
    for (int i = 0; i < v->roomCount; i++) {
        UiLayout_AddF(out, l->roomCards[i], "lobby_room_%d", i);
        if (!v->rooms[i].started) UiLayout_AddF(out, l->roomJoin[i], "lobby_room_%d_join", i);
    }
    UiLayout_Add(out, "lobby_name", l->nameField);
    // Outside a room nothing below the name field is clickable.
    if (!v->connected) return;
    const bool host = LobbyView_HostEditable(v);
    if (host)
        for (int i = 0; i < LOBBY_MAP_SIZES; i++) UiLayout_AddF(out, l->mapButtons[i], "lobby_map_%d", i);
    for (int i = 0; i < LAN_MAX_SEATS; i++) {
        const LanSlot &seat = v->room.slots[i];
        UiLayout_AddF(out, l->seatRows[i], "lobby_seat_%d", i);
        // Computer-seat controls follow SeatInput: faction through FactionEditable, difficulty and
        // removal only through HostEditable.
        if (seat.kind == LAN_SLOT_AI) {
            if (LobbyView_FactionEditable(v, i)) UiLayout_AddF(out, l->seatAIFaction[i], "lobby_seat_%d_faction", i);
            if (host) {
                UiLayout_AddF(out, l->seatDifficulty[i], "lobby_seat_%d_difficulty", i);
                UiLayout_AddF(out, l->seatRemoveAI[i], "lobby_seat_%d_remove_ai", i);
            }
        } else if (seat.kind == LAN_SLOT_HUMAN) {
            if (LobbyView_FactionEditable(v, i)) UiLayout_AddF(out, l->seatHumanFaction[i], "lobby_seat_%d_faction", i);
            // The per-seat ready button is only for a client in its own non-zero seat before the
            // start.
            if (!v->isHost && i == v->localSeat && i != 0 && !v->room.started)
                UiLayout_AddF(out, l->seatReadyButton[i], "lobby_seat_%d_ready", i);
        } else if (host && i > 0) {
            UiLayout_AddF(out, l->seatAddAI[i], "lobby_seat_%d_add_ai", i);
        }
    }
    UiLayout_Add(out, "lobby_chat_input", l->chatInput);
    UiLayout_Add(out, "lobby_send", l->sendButton);
    // Host and client each have only one of the two bottom-right buttons.
    if (v->isHost) UiLayout_Add(out, "lobby_start", l->startButton);
    else UiLayout_Add(out, "lobby_ready", l->clientReady);
    UiLayout_Add(out, "lobby_leave", l->leaveButton);
}
