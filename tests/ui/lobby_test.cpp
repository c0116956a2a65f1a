// The lobby's rules that need no window and no network: which addresses the
// direct-connect dialog takes, how a faction chip steps and what it shows,
// which faction a new computer seat takes, the text fields' limits, and a
// layout that keeps every piece inside its panel at every size and preset.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ui/lobby_draw.h"
#include "core/utf8.h"
#include "ui/lobby_input.h"
#include "ui/lobby_layout.h"

namespace {

TEST(Lobby, TheDialogTakesAnAddressWithAnOptionalPortAndNothingElse) {
    struct Case {
        const char *text;
        bool ok;
        const char *ip;
        int port;
    } cases[] = {
        {"127.0.0.1", true, "127.0.0.1", 25565},
        {"192.168.1.20:26000", true, "192.168.1.20", 26000},
        {"10.0.0.255:1", true, "10.0.0.255", 1},
        {"0.0.0.0:65535", true, "0.0.0.0", 65535},
        {"010.001.0.9", true, "10.1.0.9", 25565},
        {"", false, "", 0},
        {"127.0.0.1:", false, "", 0},
        {"127.0.0.1:0", false, "", 0},
        {"127.0.0.1:65536", false, "", 0},
        {"127.0.0.1:123456", false, "", 0},
        {"127.0.0.1:80:81", false, "", 0},
        {"1.2.3", false, "", 0},
        {"1.2.3.4.5", false, "", 0},
        {"256.1.1.1", false, "", 0},
        {"1..2.3", false, "", 0},
        {"1.2.3.4.", false, "", 0},
        {".1.2.3", false, "", 0},
        {"1234.1.1.1", false, "", 0},
        {":25565", false, "", 0},
        {"::1", false, "", 0},
    };
    for (const Case &c : cases) {
        // The buffers are pre-filled so the test sees that a failure leaves an empty address and a
        // success writes both outputs.
        char ip[32] = "junk";
        int port = -7;
        EXPECT_EQ(Lobby_ParseAddress(c.text, ip, (int)sizeof ip, &port), c.ok) << '"' << c.text << '"';
        EXPECT_STREQ(ip, c.ip) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(port, c.port) << '"' << c.text << '"';
        }
    }
    char ip[32];
    int port = 0;
    // A null text is refused outright.
    EXPECT_FALSE(Lobby_ParseAddress(nullptr, ip, (int)sizeof ip, &port));
    EXPECT_FALSE(Lobby_ParseAddress("1.2.3.4", ip, 8, &port)) << "an address that cannot fit the buffer";
}

// A faction outside 1..4 is the neutral side: it never reads as yellow, and
// no chip click ever makes one.
TEST(Lobby, FactionChipsStepWithinOneToFourAndShowAnythingElseAsNeutral) {
    struct Case {
        int faction;
        const char *label;
        Color colour;
        int next;
    } cases[] = {
        {1, "蓝方", {0, 220, 255, 255}, 2},   {2, "红方", {255, 45, 65, 255}, 3},
        {3, "绿方", {46, 204, 113, 255}, 4},  {4, "黄方", {255, 200, 40, 255}, 1},
        {0, "中立", {160, 180, 200, 255}, 1}, {5, "中立", {160, 180, 200, 255}, 1},
        {255, "中立", {160, 180, 200, 255}, 1}, {-3, "中立", {160, 180, 200, 255}, 1},
    };
    // Only r, g and b are compared. Steps go 1→2→3→4→1, and any other value steps to 1.
    for (const Case &c : cases) {
        Color got = {};
        EXPECT_STREQ(LobbyDraw_FactionLabel(c.faction, &got), c.label) << c.faction;
        EXPECT_EQ(got.r, c.colour.r) << c.faction;
        EXPECT_EQ(got.g, c.colour.g) << c.faction;
        EXPECT_EQ(got.b, c.colour.b) << c.faction;
        EXPECT_EQ(Lobby_NextFaction(c.faction), c.next) << c.faction;
    }
    EXPECT_STREQ(LobbyDraw_MapLabel(0), "32x32 小型");
    EXPECT_STREQ(LobbyDraw_MapLabel(2), "64x64 大型");
    // A map index past the listed presets still gets a label.
    EXPECT_STREQ(LobbyDraw_MapLabel(7), "48x48 标准");
    EXPECT_STREQ(LobbyDraw_CornerLabel(3), "西南基地 [SW]");
}

TEST(Lobby, ANewComputerSeatTakesTheFirstFreeFactionOfTwoToFour) {
    LanRoomState room = {};
    // Every seat starts open with faction 2, to show that open seats occupy no faction.
    for (LanSlot &s : room.slots) s.kind = LAN_SLOT_OPEN, s.faction = 2;
    room.slots[0] = {LAN_SLOT_HUMAN, "Host", 1, 0, 1, 1, {}, 0.0f};
    EXPECT_EQ(Lobby_FreeAIFaction(&room), 2) << "open seats' factions count for nothing";
    // The seat keeps faction 2 from the loop, so 2 is now taken by a human.
    room.slots[1].kind = LAN_SLOT_HUMAN;  // a joined player on red
    EXPECT_EQ(Lobby_FreeAIFaction(&room), 3);
    room.slots[2].kind = LAN_SLOT_AI;
    room.slots[2].faction = 3;
    EXPECT_EQ(Lobby_FreeAIFaction(&room), 4);
    room.slots[3].kind = LAN_SLOT_AI;
    room.slots[3].faction = 4;
    // With factions 2, 3 and 4 all in use, the choice falls back to 2. A null room gives 2 as
    // well.
    EXPECT_EQ(Lobby_FreeAIFaction(&room), 2) << "all used: red";
    EXPECT_EQ(Lobby_FreeAIFaction(nullptr), 2);
}

TEST(Lobby, TextFieldsTakeWholeCharactersWithinTheirBytesAndNoControls) {
    // 125 bytes hold 124 bytes of text plus the terminator. 41 * 3 = 123, so a 42nd character
    // would need 126, while one ASCII byte reaches exactly 124.
    char chat[125] = "";
    // 41 Chinese characters are 123 bytes; a 42nd does not fit, an ASCII one does.
    for (int i = 0; i < 41; i++) EXPECT_TRUE(Lobby_AppendCodepoint(chat, (int)sizeof chat, 0x4E2D));
    EXPECT_FALSE(Lobby_AppendCodepoint(chat, (int)sizeof chat, 0x4E2D));
    EXPECT_TRUE(Lobby_AppendCodepoint(chat, (int)sizeof chat, 'p'));
    EXPECT_EQ(strlen(chat), 124u);
    // A 125th text byte would leave no room for the terminator.
    EXPECT_FALSE(Lobby_AppendCodepoint(chat, (int)sizeof chat, 'q'));
    Utf8_RemoveLast(chat);
    Utf8_RemoveLast(chat);
    // The two removals take 'p' (1 byte) and one 3-byte character: 124 - 4 = 120.
    EXPECT_EQ(strlen(chat), 120u) << "Backspace takes a whole character";

    char name[8] = "";
    // Newline, tab, escape, delete, a surrogate and a value past U+10FFFF are each refused, and
    // the field stays untouched.
    for (int cp : {10, 9, 27, 127, 0xD800, 0x110000}) EXPECT_FALSE(Lobby_AppendCodepoint(name, 8, cp)) << cp;
    EXPECT_STREQ(name, "");
    EXPECT_TRUE(Lobby_AppendCodepoint(name, 8, 0x1F600));  // four bytes
    EXPECT_EQ(strlen(name), 4u);
    Utf8_RemoveLast(name);
    EXPECT_STREQ(name, "");
    // Removing from an empty field or a null pointer does nothing.
    Utf8_RemoveLast(name);
    Utf8_RemoveLast(nullptr);
}

// The 0.01 slack absorbs float rounding in the scaled layout.
bool Inside(Rectangle inner, Rectangle outer) {
    return inner.x >= outer.x - 0.01f && inner.y >= outer.y - 0.01f &&
           inner.x + inner.width <= outer.x + outer.width + 0.01f &&
           inner.y + inner.height <= outer.y + outer.height + 0.01f;
}

// Strict comparisons mean rectangles that only share an edge do not count as overlapping.
bool Overlap(Rectangle a, Rectangle b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// At every window size the game allows and every preset, the lobby's pieces
// stay inside the panel and the clickable ones do not cover each other.
TEST(LobbyLayout, EverythingFitsItsPanelAtEverySizeAndPreset) {
    const int sizes[][2] = {{1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440}, {1280, 1024}, {3840, 1000}};
    for (const auto &sz : sizes) {
        for (int preset = 0; preset <= 4; preset++) {
            // The scale comes from the preset and the window size together, so every size checks
            // its own scale.
            const LobbyLayout l = LobbyLayout_Compute(sz[0], sz[1], LobbyLayout_Scale(preset, sz[0], sz[1]));
            const std::string at = std::to_string(sz[0]) + "x" + std::to_string(sz[1]) + " preset " + std::to_string(preset);
            EXPECT_TRUE(Inside(l.panel, {0, 0, (float)sz[0], (float)sz[1]})) << at;
            for (const Rectangle &b : l.topButtons) EXPECT_TRUE(Inside(b, l.panel)) << at;
            // The top buttons must start to the right of the heading's 380 unscaled units.
            EXPECT_GT(l.topButtons[0].x, l.panel.x + 380.0f * l.s) << "the buttons cover the heading at " << at;
            for (int i = 0; i < LOBBY_SHOWN_ROOMS; i++) {
                EXPECT_TRUE(Inside(l.roomCards[i], l.panel)) << at;
                EXPECT_TRUE(Inside(l.roomJoin[i], l.roomCards[i])) << at;
                EXPECT_FALSE(Overlap(l.roomBadges[i], l.roomJoin[i])) << at;
            }
            // The room list must end above the name field.
            EXPECT_LT(l.roomCards[LOBBY_SHOWN_ROOMS - 1].y + l.roomCards[LOBBY_SHOWN_ROOMS - 1].height, l.nameField.y)
                << at;
            for (int i = 0; i < LAN_MAX_SEATS; i++) {
                EXPECT_TRUE(Inside(l.seatRows[i], l.panel)) << at;
                for (Rectangle r : {l.seatAddAI[i], l.seatRemoveAI[i], l.seatReadyButton[i], l.seatBadge[i]})
                    EXPECT_TRUE(Inside(r, l.seatRows[i])) << at;
                EXPECT_FALSE(Overlap(l.seatDifficulty[i], l.seatRemoveAI[i])) << at;
                EXPECT_FALSE(Overlap(l.seatHumanFaction[i], l.seatReadyButton[i])) << at;
            }
            // The seat rows end above the chat box, and the chat input ends above the leave
            // button.
            EXPECT_LT(l.seatRows[3].y + l.seatRows[3].height, l.chatBox.y) << at;
            EXPECT_LT(l.chatInput.y + l.chatInput.height, l.leaveButton.y) << at;
            EXPECT_TRUE(Inside(l.startButton, l.panel)) << at;
            EXPECT_FALSE(Overlap(l.startButton, l.leaveButton)) << at;
            EXPECT_FALSE(Overlap(l.chatInput, l.sendButton)) << at;
            EXPECT_TRUE(Inside(l.dialogConnectHit, l.dialog)) << at;
            EXPECT_FALSE(Overlap(l.dialogConnectHit, l.dialogCancelHit)) << at;
        }
    }
}

}  // namespace
