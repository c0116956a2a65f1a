// Where everything of the LAN lobby sits, and what of the LAN module the
// lobby shows this frame. LobbyLayout_Compute is a pure function from the
// screen size and scale to every rectangle; LobbyLayout_AddNamed hands the
// rectangles a player can click right now (by the lobby's view of the room)
// to the scripted player. The lobby's input hit-tests the same records its
// drawing draws into.
#pragma once

#include "lan/lan_session.h"
#include "platform/platform.h"
#include "ui/lobby_state.h"
#include "ui/ui_layout.h"

constexpr int LOBBY_SHOWN_ROOMS = 5;
constexpr int LOBBY_SHOWN_CHAT = 3;
constexpr int LOBBY_MAP_SIZES = 3;

enum LobbyTopButton : int {
    LOBBY_TOP_HOST = 0,
    LOBBY_TOP_REFRESH = 1,
    LOBBY_TOP_DIRECT = 2,
    LOBBY_TOP_BACK = 3,
};

// What the lobby reads from the LAN module each frame.
struct LobbyView {
    LanRoomInfo rooms[LOBBY_SHOWN_ROOMS];
    int roomCount;      // shown rooms, 0..5
    bool connected;     // hosting, or a client with an open connection
    bool connecting;    // a client whose connection is still opening
    bool isHost;
    bool canStart;
    LanRoomState room;  // meaningful while connected
    int localSeat;
};

// Fills the view from the LAN module (purging rooms not heard for 3 s).
void LobbyView_Gather(LobbyView *view);

// True when this player may arrange the room: the host of a room that has
// not started.
bool LobbyView_HostEditable(const LobbyView *view);
// True when the faction chip of `seat` reacts to this player: the host, or
// the seat's own player, before the start; open seats never.
bool LobbyView_FactionEditable(const LobbyView *view, int seat);

struct LobbyLayout {
    float s;
    Rectangle panel;          // P x Q, centred
    float leftX, leftW;       // left column
    float x1, rightW;         // right column: X1 and R
    float titleY, subtitleY;
    Rectangle topButtons[LOBBY_TOP_BUTTONS];
    Rectangle divider;        // 1 px wide
    float roomsHeadingY;
    Rectangle emptyBox;       // the hint box of an empty list
    Rectangle roomCards[LOBBY_SHOWN_ROOMS];
    Rectangle roomBadges[LOBBY_SHOWN_ROOMS];
    Rectangle roomJoin[LOBBY_SHOWN_ROOMS];
    Rectangle nameField;      // the player's name at the column's foot
    Rectangle idleBox;        // right column while in no room
    // Right column in a room.
    float roomNameY;
    Rectangle roomStatus;
    float mapLabelY;
    Rectangle mapButtons[LOBBY_MAP_SIZES];
    float seatsLabelY;
    Rectangle seatRows[LAN_MAX_SEATS];
    Rectangle seatAddAI[LAN_MAX_SEATS];
    Rectangle seatAICorner[LAN_MAX_SEATS];
    Rectangle seatAIFaction[LAN_MAX_SEATS];
    Rectangle seatDifficulty[LAN_MAX_SEATS];
    Rectangle seatRemoveAI[LAN_MAX_SEATS];
    Rectangle seatHumanCorner[LAN_MAX_SEATS];
    Rectangle seatHumanFaction[LAN_MAX_SEATS];
    Rectangle seatBadge[LAN_MAX_SEATS];       // ready badges, 95 wide
    Rectangle seatReadyButton[LAN_MAX_SEATS]; // a client's own seat, 105 wide
    Rectangle chatBox;
    Rectangle chatInput;
    Rectangle sendButton;
    Rectangle startButton;    // host, 250 wide
    Rectangle clientReady;    // client, 210 wide
    Rectangle leaveButton;    // "解散房间" / "离开房间", 130 wide
    // Direct-connect dialog.
    Rectangle dialog;
    Rectangle dialogInput;
    Rectangle dialogConnect, dialogCancel;            // as drawn
    Rectangle dialogConnectHit, dialogCancelHit;      // as clicked
};

// The lobby's scale for this screen and setting (the UI scale, lowered
// where the lobby would not fit).
float LobbyLayout_Scale(int uiScaleIndex, int screenWidth, int screenHeight);
LobbyLayout LobbyLayout_Compute(int screenWidth, int screenHeight, float scale);

// The rectangles a click acts on now, by name: "lobby_host", "lobby_refresh",
// "lobby_direct", "lobby_back", "lobby_name", "lobby_room_I_join",
// "lobby_map_I", "lobby_seat_I_add_ai", "lobby_seat_I_faction",
// "lobby_seat_I_difficulty", "lobby_seat_I_remove_ai", "lobby_seat_I_ready",
// "lobby_chat_input", "lobby_send", "lobby_start", "lobby_ready",
// "lobby_leave"; with the dialog open only "lobby_dialog_input",
// "lobby_dialog_connect" and "lobby_dialog_cancel". Null arguments ignored.
void LobbyLayout_AddNamed(const LobbyLayout *l, const LobbyView *view, const LobbyState *lobby, UiLayoutList *out);
