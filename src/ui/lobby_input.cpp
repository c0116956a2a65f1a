// The lobby's rules: what each click, key and typed character does while the
// lobby is open. Everything about the room is read from the LAN module and
// sent through it; the lobby keeps only its text fields and the dialog in
// its own record (ui/lobby_state.h).
#include "ai/ai_director.h"
#include "ui/lobby_input.h"

#include <cstdio>
#include <cstring>

#include "core/utf8.h"
#include "lan/lan_session.h"
#include "ui/lobby_layout.h"
#include "ui/menu_widgets.h"

// The dialog takes at most 30 characters (the buffer's last byte ends it).
static const int IP_MAX_CHARS = LOBBY_IP_SIZE - 2;

// ---------------------------------------------------------------- text

bool Lobby_AppendCodepoint(char *text, int size, int cp) {
    // Control characters never go into a name or an address.
    if (cp < 32 || cp == 127) return false;
    return Utf8_Append(text, size, cp);
}


// ---------------------------------------------------------------- rules

// One decimal number of 1..maxDigits digits at *p, at most `max`; moves *p
// past it.
static bool ReadNumber(const char **p, int maxDigits, long max, long *out) {
    long v = 0;
    int digits = 0;
    while (**p >= '0' && **p <= '9') {
        if (++digits > maxDigits) return false;
        v = v * 10 + (**p - '0');
        (*p)++;
    }
    if (digits == 0 || v > max) return false;
    *out = v;
    return true;
}

bool Lobby_ParseAddress(const char *text, char *ip, int ipSize, int *port) {
    if (ip && ipSize > 0) ip[0] = '\0';
    if (!text || !ip || ipSize < 16 || !port) return false;
    const char *p = text;
    long parts[4];
    for (int i = 0; i < 4; i++) {
        if (i > 0) {
            if (*p != '.') return false;
            p++;
        }
        if (!ReadNumber(&p, 3, 255, &parts[i])) return false;
    }
    long portValue = LAN_DEFAULT_PORT;
    if (*p == ':') {
        p++;
        if (!ReadNumber(&p, 5, 65535, &portValue) || portValue < 1) return false;
    }
    if (*p != '\0') return false;
    snprintf(ip, (size_t)ipSize, "%ld.%ld.%ld.%ld", parts[0], parts[1], parts[2], parts[3]);
    *port = (int)portValue;
    return true;
}

int Lobby_NextFaction(int faction) { return faction >= 1 && faction <= 3 ? faction + 1 : 1; }

int Lobby_FreeAIFaction(const LanRoomState *room) {
    if (!room) return 2;
    for (int f = 2; f <= 4; f++) {
        bool used = false;
        for (int i = 0; i < LAN_MAX_SEATS; i++) {
            const LanSlot &s = room->slots[i];
            if ((s.kind == LAN_SLOT_HUMAN || s.kind == LAN_SLOT_AI) && s.faction == f) used = true;
        }
        if (!used) return f;
    }
    return 2;
}

// ---------------------------------------------------------------- actions

static void SetFocus(LobbyState *lobby, int focus) {
    if (lobby->focus == LOBBY_FOCUS_NAME && focus != LOBBY_FOCUS_NAME && lobby->playerName[0] == '\0')
        snprintf(lobby->playerName, sizeof lobby->playerName, "%s", lobby->nameBeforeEdit);
    if (focus == LOBBY_FOCUS_NAME && lobby->focus != LOBBY_FOCUS_NAME)
        snprintf(lobby->nameBeforeEdit, sizeof lobby->nameBeforeEdit, "%s", lobby->playerName);
    lobby->focus = focus;
}

static void CloseLobby(LobbyState *lobby) {
    SetFocus(lobby, LOBBY_FOCUS_NONE);
    lobby->ipDialogOpen = 0;
}

// Every way out of the lobby ends what it had open on the network.
static void LeaveLobby(LobbyState *lobby) {
    Lan_StopHost();
    Lan_Disconnect();
    Lan_StopDiscovery();
    CloseLobby(lobby);
}

void Lobby_Open(LobbyState *lobby) {
    if (!lobby) return;
    lobby->ipDialogOpen = 0;
    lobby->focus = LOBBY_FOCUS_NONE;
    Lan_SetLastError("");
    Lan_StartDiscovery();
}

int Lobby_Escape(LobbyState *lobby) {
    if (!lobby) return LOBBY_STAYS;
    if (lobby->ipDialogOpen) {
        lobby->ipDialogOpen = 0;
    } else if (lobby->focus != LOBBY_FOCUS_NONE) {
        SetFocus(lobby, LOBBY_FOCUS_NONE);
    } else {
        LeaveLobby(lobby);
        return LOBBY_LEFT;
    }
    return LOBBY_STAYS;
}

// The dialog's address goes to the network only when it is one: a typed
// port is used, anything malformed stays here as the lobby's error text.
static void ConnectToTypedAddress(LobbyState *lobby) {
    char ip[32];
    int port = 0;
    lobby->ipDialogOpen = 0;
    if (!Lobby_ParseAddress(lobby->ipText, ip, (int)sizeof ip, &port)) {
        char text[LAN_ERROR_SIZE];
        snprintf(text, sizeof text, "地址无效: \"%.40s\" (格式: 192.168.1.20 或 192.168.1.20:25565)", lobby->ipText);
        Lan_SetLastError(text);
        return;
    }
    SetFocus(lobby, LOBBY_FOCUS_NONE);
    Lan_Connect(ip, port, lobby->playerName);
}

// Only the dialog reacts while it is open.
static void DialogInput(LobbyState *lobby, const LobbyLayout *l, Vector2 mouse, bool clicked) {
    for (int cp = GetCharPressed(); cp != 0; cp = GetCharPressed()) {
        const bool allowed = (cp >= '0' && cp <= '9') || cp == ':' || cp == '.';
        if (allowed && (int)strlen(lobby->ipText) < IP_MAX_CHARS) Lobby_AppendCodepoint(lobby->ipText, LOBBY_IP_SIZE, cp);
    }
    if (IsKeyPressed(KEY_BACKSPACE) || IsKeyPressedRepeat(KEY_BACKSPACE)) Utf8_RemoveLast(lobby->ipText);
    if (IsKeyPressed(KEY_ENTER) || IsKeyPressed(KEY_KP_ENTER) || MenuWidget_Clicked(l->dialogConnectHit, mouse, clicked)) {
        ConnectToTypedAddress(lobby);
    } else if (MenuWidget_Clicked(l->dialogCancelHit, mouse, clicked)) {
        lobby->ipDialogOpen = 0;
    }
}

// Typing into the focused field; characters typed with no field focused
// are dropped, so nothing typed earlier turns up later.
static void TextInput(LobbyState *lobby, bool connected) {
    if (lobby->focus == LOBBY_FOCUS_NAME && connected) SetFocus(lobby, LOBBY_FOCUS_NONE);
    if (lobby->focus == LOBBY_FOCUS_CHAT && !connected) SetFocus(lobby, LOBBY_FOCUS_NONE);
    char *text = nullptr;
    int size = 0;
    if (lobby->focus == LOBBY_FOCUS_CHAT) {
        text = lobby->chatInput;
        size = LOBBY_CHAT_SIZE;
    } else if (lobby->focus == LOBBY_FOCUS_NAME) {
        text = lobby->playerName;
        size = LOBBY_NAME_SIZE;
    }
    for (int cp = GetCharPressed(); cp != 0; cp = GetCharPressed())
        if (text) Lobby_AppendCodepoint(text, size, cp);
    if (!text) return;
    if (IsKeyPressed(KEY_BACKSPACE) || IsKeyPressedRepeat(KEY_BACKSPACE)) Utf8_RemoveLast(text);
    if (IsKeyPressed(KEY_ENTER) || IsKeyPressed(KEY_KP_ENTER)) {
        if (lobby->focus == LOBBY_FOCUS_NAME) {
            SetFocus(lobby, LOBBY_FOCUS_NONE);
        } else if (lobby->chatInput[0]) {
            Lan_SendChat(lobby->chatInput);
            lobby->chatInput[0] = '\0';
        }
    }
}

// The seat buttons; true when one acted (it ends the seat handling and
// swallows the frame's other clicks).
static bool SeatInput(const LobbyLayout *l, const LobbyView *v, Vector2 mouse, bool clicked) {
    if (!clicked) return false;
    const bool host = LobbyView_HostEditable(v);
    if (host) {
        for (int i = 0; i < LOBBY_MAP_SIZES; i++) {
            if (MenuWidget_Clicked(l->mapButtons[i], mouse, clicked)) {
                Lan_HostSetMapSize(i);
                return true;
            }
        }
    }
    for (int i = 0; i < LAN_MAX_SEATS; i++) {
        const LanSlot &seat = v->room.slots[i];
        if (seat.kind == LAN_SLOT_OPEN) {
            if (host && i > 0 && MenuWidget_Clicked(l->seatAddAI[i], mouse, clicked)) {
                Lan_SetSlotAI(i, Lobby_FreeAIFaction(&v->room), 0);
                return true;
            }
        } else if (seat.kind == LAN_SLOT_AI) {
            if (!host) continue;
            if (MenuWidget_Clicked(l->seatAIFaction[i], mouse, clicked)) {
                Lan_SetSlotFaction(i, Lobby_NextFaction(seat.faction));
                return true;
            }
            if (MenuWidget_Clicked(l->seatDifficulty[i], mouse, clicked)) {
                Lan_SetAISlotDifficulty(i, AI_NextDifficulty(seat.aiDifficulty));
                return true;
            }
            if (MenuWidget_Clicked(l->seatRemoveAI[i], mouse, clicked)) {
                Lan_RemoveAISlot(i);
                return true;
            }
        } else if (seat.kind == LAN_SLOT_HUMAN) {
            if (LobbyView_FactionEditable(v, i) && MenuWidget_Clicked(l->seatHumanFaction[i], mouse, clicked)) {
                Lan_SetSlotFaction(i, Lobby_NextFaction(seat.faction));
                return true;
            }
            if (!v->isHost && i == v->localSeat && i != 0 && !v->room.started &&
                MenuWidget_Clicked(l->seatReadyButton[i], mouse, clicked)) {
                Lan_ToggleLocalReady();
                return true;
            }
        }
    }
    return false;
}

int Lobby_Update(LobbyState *lobby, float dt, Vector2 mouse, bool clicked, int screenWidth, int screenHeight,
                     float scale) {
    if (!lobby) return LOBBY_STAYS;
    // 1. The pump, and a start that arrived from the host.
    Lan_Update(dt);
    if (Lan_HasGameStarted()) {
        Lan_ResetGameStartedFlag();
        CloseLobby(lobby);
        return LOBBY_MATCH_STARTS;
    }
    const LobbyLayout l = LobbyLayout_Compute(screenWidth, screenHeight, scale);
    for (int i = 0; i < LOBBY_TOP_BUTTONS; i++)
        MenuWidget_ApproachHover(&lobby->hoverTop[i], !lobby->ipDialogOpen && MenuWidget_IsOver(l.topButtons[i], mouse));

    // 2. The dialog, alone.
    if (lobby->ipDialogOpen) {
        DialogInput(lobby, &l, mouse, clicked);
        return LOBBY_STAYS;
    }

    // 3. The top buttons.
    if (MenuWidget_Clicked(l.topButtons[LOBBY_TOP_HOST], mouse, clicked)) {
        if (!Lan_IsHosting()) {
            SetFocus(lobby, LOBBY_FOCUS_NONE);
            Lan_StartHost(LOBBY_ROOM_NAME, lobby->playerName, LAN_DEFAULT_PORT);
        }
        return LOBBY_STAYS;
    }
    if (MenuWidget_Clicked(l.topButtons[LOBBY_TOP_REFRESH], mouse, clicked)) {
        Lan_StopDiscovery();
        Lan_StartDiscovery();
        return LOBBY_STAYS;
    }
    if (MenuWidget_Clicked(l.topButtons[LOBBY_TOP_DIRECT], mouse, clicked)) {
        SetFocus(lobby, LOBBY_FOCUS_NONE);
        lobby->ipDialogOpen = 1;
        return LOBBY_STAYS;
    }
    if (MenuWidget_Clicked(l.topButtons[LOBBY_TOP_BACK], mouse, clicked)) {
        LeaveLobby(lobby);
        return LOBBY_LEFT;
    }

    LobbyView v;
    LobbyView_Gather(&v);

    // 4. The room list.
    for (int i = 0; i < v.roomCount; i++) {
        if (!v.rooms[i].started && MenuWidget_Clicked(l.roomJoin[i], mouse, clicked)) {
            SetFocus(lobby, LOBBY_FOCUS_NONE);
            Lan_Connect(v.rooms[i].ip, v.rooms[i].port, lobby->playerName);
            return LOBBY_STAYS;
        }
    }

    // The text fields take the keyboard on a click and let go of it on a
    // click anywhere else. The name is what hosting and joining send, so it
    // is editable only while in no room.
    const bool nameEditable = !v.connected && !v.connecting;
    if (clicked) {
        if (nameEditable && MenuWidget_IsOver(l.nameField, mouse)) SetFocus(lobby, LOBBY_FOCUS_NAME);
        else if (v.connected && MenuWidget_IsOver(l.chatInput, mouse)) SetFocus(lobby, LOBBY_FOCUS_CHAT);
        else if (!(v.connected && MenuWidget_IsOver(l.sendButton, mouse))) SetFocus(lobby, LOBBY_FOCUS_NONE);
    }

    // 5. Only in a room from here on.
    if (!v.connected) {
        TextInput(lobby, false);
        return LOBBY_STAYS;
    }
    const bool seatActed = SeatInput(&l, &v, mouse, clicked);

    // 6. Chat.
    TextInput(lobby, true);
    if (seatActed) return LOBBY_STAYS;
    if (MenuWidget_Clicked(l.sendButton, mouse, clicked) && lobby->chatInput[0]) {
        Lan_SendChat(lobby->chatInput);
        lobby->chatInput[0] = '\0';
    }

    // 7. The bottom row.
    if (v.isHost) {
        if (MenuWidget_Clicked(l.startButton, mouse, clicked) && Lan_CanStartGame()) {
            Lan_StartGame();
            Lan_ResetGameStartedFlag();
            CloseLobby(lobby);
            return LOBBY_MATCH_STARTS;
        }
        if (MenuWidget_Clicked(l.leaveButton, mouse, clicked)) {
            Lan_StopHost();
            CloseLobby(lobby);
            Lan_StopDiscovery();
            return LOBBY_LEFT;
        }
    } else {
        if (MenuWidget_Clicked(l.clientReady, mouse, clicked)) Lan_ToggleLocalReady();
        else if (MenuWidget_Clicked(l.leaveButton, mouse, clicked)) {
            Lan_Disconnect();
            CloseLobby(lobby);
            Lan_StopDiscovery();
            return LOBBY_LEFT;
        }
    }
    return LOBBY_STAYS;
}
