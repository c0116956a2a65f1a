// The LAN lobby's own record: its text fields, the direct-connect dialog
// and the glows of its top buttons. Everything about the room itself lives
// in the LAN module; this is only what the player is typing and pointing at.
// The menu holds one (MainMenu::lobby) and decides when the lobby is shown.
#pragma once

#include <cstdint>

constexpr int LOBBY_TOP_BUTTONS = 4;
constexpr int LOBBY_NAME_SIZE = 32;
constexpr int LOBBY_IP_SIZE = 32;
constexpr int LOBBY_CHAT_SIZE = 125;

// The lobby's text field with the keyboard (LobbyState::focus).
enum LobbyFocus : int32_t {
    LOBBY_FOCUS_NONE = 0,
    LOBBY_FOCUS_CHAT = 1,
    LOBBY_FOCUS_NAME = 2,
};

struct LobbyState {
    char playerName[LOBBY_NAME_SIZE];
    // The name as it was when the player began to edit it: an edit that
    // ends with nothing typed gives it back, so a room never gets a
    // nameless player.
    char nameBeforeEdit[LOBBY_NAME_SIZE];
    char ipText[LOBBY_IP_SIZE];
    uint8_t ipDialogOpen;
    char chatInput[LOBBY_CHAT_SIZE];
    float hoverTop[LOBBY_TOP_BUTTONS];
    // LobbyFocus: Escape lets go of it before it leaves the room.
    int32_t focus;
};
