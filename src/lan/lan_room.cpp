// The room's seats, the chat log and the queue of received commands, as
// both sides see them.
#include <cstring>

#include "lan/lan_session.h"
#include "lan/lan_session_state.h"

using namespace lan_detail;

namespace lan_detail {

// Keeps the last 32 lines in arrival order, index 0 being the oldest: when the log is full, every
// line moves down one slot and the count drops to 31, so the oldest line is lost and the new one
// goes in at index 31.
void addChat(const char *sender, const char *text) {
    if (g_lan.chatCount == LAN_CHAT_LINES) {
        memmove(&g_lan.chatHistory[0], &g_lan.chatHistory[1], sizeof(LanChatLine) * (LAN_CHAT_LINES - 1));
        g_lan.chatCount--;
    }
    LanChatLine &line = g_lan.chatHistory[g_lan.chatCount++];
    LanText_Copy(line.sender, LAN_NAME_SIZE, sender);
    LanText_Copy(line.text, LAN_CHAT_TEXT_SIZE, text);
    line.tick = GetTickCount();
}

void systemChat(const char *text) { addChat(SYSTEM_SENDER, text); }

void clearCommandQueue(void) {
    g_lan.cmdQueueHead = 0;
    g_lan.cmdQueueCount = 0;
}

// The queue is a ring of 1024 commands; a new one is written at (head + count) mod 1024, so with
// head 1020 and count 10 it lands in slot 6. When full, the new command is counted as dropped and
// lost; queued ones are never overwritten.
void queueCommand(const LanCommand *cmd) {
    if (g_lan.cmdQueueCount == LAN_COMMAND_QUEUE) {
        g_lan.cmdDropped++;
        return;
    }
    g_lan.cmdQueue[(g_lan.cmdQueueHead + g_lan.cmdQueueCount) % LAN_COMMAND_QUEUE] = *cmd;
    g_lan.cmdQueueCount++;
}

// Zeroes the whole seat first, so the name, ready flag, host mark and ping of whoever held it are
// cleared.
void openSeat(LanSlot *s, int faction) {
    memset(s, 0, sizeof *s);
    s->kind = LAN_SLOT_OPEN;
    s->faction = (uint8_t)faction;
}

// Map size 1 is the 48-tile map. Seat 0 is the host's seat with faction 1 and seats 1..3 start
// with faction 2, the same factions LanRoom_SeatFaction falls back to.
void resetRoomToLobbyDefaults(void) {
    memset(&g_lan.roomState, 0, sizeof g_lan.roomState);
    g_lan.roomState.mapSize = 1;
    g_lan.roomState.maxPlayers = LAN_MAX_SEATS;
    openSeat(&g_lan.roomState.slots[0], 1);
    g_lan.roomState.slots[0].isHostSeat = 1;
    for (int i = 1; i < LAN_MAX_SEATS; i++) openSeat(&g_lan.roomState.slots[i], 2);
}

// A room state from a host is shown and played from: every value is forced
// into range so that a broken or hostile host cannot index past a table.
void sanitizeRoom(LanRoomState *room) {
    // An unknown map size falls back to 1, the lobby default.
    if (room->mapSize > 2) room->mapSize = 1;
    room->started = room->started ? 1 : 0;
    room->maxPlayers = LAN_MAX_SEATS;
    for (int i = 0; i < LAN_MAX_SEATS; i++) {
        LanSlot &s = room->slots[i];
        if (s.kind < LAN_SLOT_OPEN || s.kind > LAN_SLOT_AI) s.kind = LAN_SLOT_OPEN;
        if (!validFaction(s.faction)) s.faction = (uint8_t)(i == 0 ? 1 : 2);
        // 0 standard, 1 hardcore, 2 easy; anything else is read as standard.
        s.aiDifficulty = s.aiDifficulty <= 2 ? s.aiDifficulty : 0;
        s.ready = s.ready ? 1 : 0;
        s.isHostSeat = s.isHostSeat ? 1 : 0;
        // Written as a negated range test so a NaN ping, which fails both comparisons, is also
        // reset to 0.
        if (!(s.ping >= 0.0f && s.ping < 1.0e7f)) s.ping = 0.0f;
    }
}

// The faction a player joining `seat` starts with: the first of 1..4 that no
// other taken seat plays, so two players never share an economy unless one
// of them chooses it. With all four taken, the seat keeps its own.
int firstFreeFaction(int seat) {
    // Only human and computer seats count as taken; open seats do not. Example: seat 1 human on
    // faction 1 and seat 2 computer on faction 2 give seat 3 faction 3.
    for (int f = 1; f <= 4; f++) {
        bool used = false;
        for (int i = 0; i < LAN_MAX_SEATS; i++) {
            const LanSlot &s = g_lan.roomState.slots[i];
            if (i != seat && (s.kind == LAN_SLOT_HUMAN || s.kind == LAN_SLOT_AI) && s.faction == f) used = true;
        }
        if (!used) return f;
    }
    return g_lan.roomState.slots[seat].faction;
}

}  // namespace lan_detail

const LanRoomState *Lan_GetRoomState(void) { return &g_lan.roomState; }

int Lan_GetLocalSlotIndex(void) { return g_lan.localSlotIdx; }

// The host may change any seat until the match starts and then broadcasts the room. A client may
// change only its own seat, and only after joining: its copy changes at once and an update goes to
// the host.
void Lan_SetSlotFaction(int slot, int faction) {
    if (slot < 0 || slot > 3 || !validFaction(faction)) return;
    if (g_lan.isHosting) {
        if (g_lan.roomState.started) return;
        g_lan.roomState.slots[slot].faction = (uint8_t)faction;
        hostBroadcastLobbyUpdate();
    } else if (g_lan.isClient && g_lan.clientJoined && slot == g_lan.localSlotIdx) {
        g_lan.roomState.slots[slot].faction = (uint8_t)faction;
        uint8_t payload[LAN_SLOT_UPDATE_SIZE];
        LanSlotUpdate_Encode(slot, LAN_FIELD_FACTION, faction, payload);
        clientSend(PKT_SLOT_UPDATE, payload, LAN_SLOT_UPDATE_SIZE);
    }
}

void Lan_ToggleLocalReady(void) {
    if (g_lan.isHosting) {
        // The host's seat is only ever set to ready here, never cleared.
        g_lan.roomState.slots[0].ready = 1;
    } else if (g_lan.isClient && g_lan.clientJoined && g_lan.localSlotIdx >= 1 && g_lan.localSlotIdx <= 3) {
        LanSlot &s = g_lan.roomState.slots[g_lan.localSlotIdx];
        s.ready = s.ready ? 0 : 1;
        uint8_t payload[LAN_SLOT_UPDATE_SIZE];
        LanSlotUpdate_Encode(g_lan.localSlotIdx, LAN_FIELD_READY, s.ready, payload);
        clientSend(PKT_SLOT_UPDATE, payload, LAN_SLOT_UPDATE_SIZE);
    }
}

void Lan_SendChat(const char *text) {
    // Empty or null text is ignored. Outside any room or connection the line only enters the local
    // log under LOCAL_SENDER.
    if (text == nullptr || text[0] == '\0') return;
    if (g_lan.isHosting) {
        addChat(g_lan.roomState.hostName, text);
        hostBroadcastChat(g_lan.roomState.hostName, text, -1);
    } else if (g_lan.isClient && g_lan.clientConnected) {
        addChat(g_lan.clientPlayerName, text);
        uint8_t payload[LAN_CHAT_SIZE];
        LanChat_Encode(g_lan.clientPlayerName, text, payload);
        clientSend(PKT_CHAT, payload, LAN_CHAT_SIZE);
    } else {
        addChat(LOCAL_SENDER, text);
    }
}

int Lan_GetChatCount(void) { return g_lan.chatCount; }

// Index 0 is the oldest line still kept, chatCount - 1 the newest.
const LanChatLine *Lan_GetChatMessage(int index) {
    if (index < 0 || index >= g_lan.chatCount) return nullptr;
    return &g_lan.chatHistory[index];
}

void Lan_SendCommand(const LanCommand *cmd) {
    // The unit count is checked before queueing so no command with more than 16 ids is queued or
    // encoded.
    if (cmd == nullptr || cmd->unitCount > LAN_MAX_COMMAND_UNITS) return;
    if (g_lan.isHosting) {
        // The sender queues its own command as well, so this machine polls its own orders from the
        // same queue as received ones.
        queueCommand(cmd);
        hostRelayCommand(cmd, -1);
    } else if (g_lan.isClient && g_lan.clientConnected) {
        queueCommand(cmd);
        uint8_t payload[LAN_COMMAND_SIZE];
        LanCommand_Encode(cmd, payload);
        clientSend(PKT_COMMAND, payload, LAN_COMMAND_SIZE);
    }
}

bool Lan_PollCommand(LanCommand *out) {
    if (g_lan.cmdQueueCount == 0) return false;
    // A null `out` still removes the oldest command.
    if (out != nullptr) *out = g_lan.cmdQueue[g_lan.cmdQueueHead];
    g_lan.cmdQueueHead = (g_lan.cmdQueueHead + 1) % LAN_COMMAND_QUEUE;
    g_lan.cmdQueueCount--;
    return true;
}

int Lan_GetDroppedCommandCount(void) { return g_lan.cmdDropped; }
