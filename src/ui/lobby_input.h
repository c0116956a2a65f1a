// The LAN lobby's input: pumping the LAN module while the lobby is open,
// the direct-connect dialog, hosting and joining, the seats, the chat and
// the player's name, and leaving. The rectangles come from ui/lobby_layout,
// the pictures from ui/lobby_draw.
#pragma once

#include <cstdint>

#include "lan/lan_protocol.h"
#include "platform/platform.h"
#include "ui/lobby_state.h"

// The room the lobby opens when the player hosts.
constexpr const char *LOBBY_ROOM_NAME = "赛博联阵房间 #1";

// What a lobby frame or Escape tells the menu that shows the lobby.
enum LobbyResult : int32_t {
    LOBBY_STAYS = 0,         // the lobby stays on show
    LOBBY_LEFT = 1,          // the player left it: its network is closed, the menu takes over
    LOBBY_MATCH_STARTS = 2,  // the room's match starts (the lobby's network stays open for it)
};

// One lobby frame (called by the menu while the lobby is open): Lan_Update,
// then the dialog or the lobby's clicks and typing. Returns a LobbyResult;
// null lobby: LOBBY_STAYS.
int Lobby_Update(LobbyState *lobby, float dt, Vector2 mouse, bool clicked, int screenWidth, int screenHeight,
                 float scale);
// Readies the lobby to be shown and starts listening for rooms.
void Lobby_Open(LobbyState *lobby);
// Escape in the lobby, one step at a time: the dialog closes, else a text
// field lets go of the keyboard, else the room is left (LOBBY_LEFT).
// Null: LOBBY_STAYS.
int Lobby_Escape(LobbyState *lobby);
// "A.B.C.D" or "A.B.C.D:PORT" (four decimal parts 0..255, port 1..65535,
// nothing else) into `ip` (at least 16 bytes) and `*port` (25565 when no
// port is given). False, with `ip` empty, for anything else.
bool Lobby_ParseAddress(const char *text, char *ip, int ipSize, int *port);

// The faction a chip steps to: 1 -> 2 -> 3 -> 4 -> 1, any other value -> 1.
int Lobby_NextFaction(int faction);
// The faction a new computer seat takes: the first of 2, 3, 4 that no taken
// seat uses, or 2 when all are used. Null room: 2.
int Lobby_FreeAIFaction(const LanRoomState *room);

// Appends code point `cp` to the NUL-terminated UTF-8 text in a buffer of
// `size` bytes when the result still fits; control characters (below 32,
// and 127) and invalid code points are skipped. True when appended.
bool Lobby_AppendCodepoint(char *text, int size, int cp);
