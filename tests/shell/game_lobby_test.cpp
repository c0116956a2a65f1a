// The LAN lobby through real frames in one process (inside the private
// network namespace every test runs in): the keyboard in its text fields
// (P types a "p", Escape lets go of a field before it leaves the room), the
// player's name, the direct-connect dialog's rules, and a seat faction that
// arrives out of range drawn as neutral.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lan/lan_session.h"
#include "platform/platform_test.h"
#include "shell/game.h"
#include "ui/lobby_draw.h"
#include "ui/lobby_input.h"
#include "ui/lobby_layout.h"
#include "ui/main_menu.h"
#include "support/ui_clicks.h"

namespace {

constexpr int SCREEN_W = 1600;
constexpr int SCREEN_H = 900;

class GameLobbyTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { Game_Init(); }
    static void TearDownTestSuite() {
        Platform_SetFrameTime(-1.0f);
        Game_Shutdown();
    }

    void SetUp() override {
        Platform_SetFrameTime(0.016f);
        MainMenu_OpenMainMenu(&g_menu);
        snprintf(g_menu.lobby.playerName, sizeof g_menu.lobby.playerName, "%s", "Nova");
        snprintf(g_menu.lobby.ipText, sizeof g_menu.lobby.ipText, "%s", "127.0.0.1");
        g_menu.lobby.chatInput[0] = '\0';
        Platform_InjectMouseMove(5.0f, 5.0f);
        Platform_PollInput();
        ASSERT_TRUE(Game_Frame());
        ASSERT_TRUE(Click("title_lan"));
        ASSERT_EQ(Screen(), MENU_SCREEN_LOBBY);
    }
    void TearDown() override {
        Lan_StopHost();
        Lan_Disconnect();
        Lan_StopDiscovery();
        Lan_SetLastError("");
    }

    static MenuScreen Screen() { return MainMenu_GetScreen(&g_menu); }

    static bool Centre(const char *name, Vector2 *out) { return ScreenPointOf(name, out); }
    // A click, and the frame after it (the lobby acts on its network then).
    static bool Click(const char *name) { return ClickNamed(name) && Game_Frame(); }

    // A key as a keyboard gives it: the press, and the character it types.
    static void Key(int key, const char *typed = nullptr) {
        Platform_InjectKey(key, true);
        if (typed) Platform_InjectText(typed);
        Platform_PollInput();
        ASSERT_TRUE(Game_Frame());
        Platform_InjectKey(key, false);
        Platform_PollInput();
        ASSERT_TRUE(Game_Frame());
    }

    static void Type(const char *text) {
        Platform_InjectText(text);
        Platform_PollInput();
        ASSERT_TRUE(Game_Frame());
    }

    static void Host() {
        ASSERT_TRUE(Click("lobby_host"));
        ASSERT_TRUE(Lan_IsHosting()) << Lan_GetLastError();
    }
};

TEST_F(GameLobbyTest, PTypesIntoTheChatAndEscapeLeavesTheFieldBeforeTheRoom) {
    Host();
    ASSERT_TRUE(Click("lobby_chat_input"));
    EXPECT_EQ(g_menu.lobby.focus, LOBBY_FOCUS_CHAT);
    Key(KEY_P, "p");
    Type("ing 你好");
    EXPECT_STREQ(g_menu.lobby.chatInput, "ping 你好");
    EXPECT_EQ(Screen(), MENU_SCREEN_LOBBY) << "P left the lobby";
    EXPECT_TRUE(Lan_IsHosting());

    Key(KEY_ESCAPE);
    EXPECT_EQ(Screen(), MENU_SCREEN_LOBBY) << "Escape in the chat input left the room";
    EXPECT_TRUE(Lan_IsHosting());
    EXPECT_EQ(g_menu.lobby.focus, LOBBY_FOCUS_NONE);
    EXPECT_STREQ(g_menu.lobby.chatInput, "ping 你好") << "the line being typed is kept";
    Type("x");
    EXPECT_STREQ(g_menu.lobby.chatInput, "ping 你好") << "typing reached a field that let go";

    ASSERT_TRUE(Click("lobby_chat_input"));
    Key(KEY_ENTER);
    EXPECT_STREQ(g_menu.lobby.chatInput, "");
    const LanChatLine *last = Lan_GetChatMessage(Lan_GetChatCount() - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->text, "ping 你好");
    EXPECT_STREQ(last->sender, "Nova");

    Key(KEY_ESCAPE);
    Key(KEY_ESCAPE);
    EXPECT_EQ(Screen(), MENU_SCREEN_TITLE);
    EXPECT_FALSE(Lan_IsHosting()) << "leaving the lobby left the room open";
    EXPECT_FALSE(Lan_IsDiscoveryActive());
}

// A fresh room: three clicks fill seats 1..3 with computers on factions 2, 3
// and 4, and the host can start with no other human.
TEST_F(GameLobbyTest, ThreeComputerSeatsTakeFactionsTwoToFourAndTheRoomCanStart) {
    Host();
    EXPECT_FALSE(Lan_CanStartGame());
    for (const char *seat : {"lobby_seat_1_add_ai", "lobby_seat_2_add_ai", "lobby_seat_3_add_ai"})
        ASSERT_TRUE(Click(seat));
    const LanRoomState *room = Lan_GetRoomState();
    for (int i = 1; i <= 3; i++) {
        EXPECT_EQ(room->slots[i].kind, LAN_SLOT_AI) << i;
        EXPECT_EQ(room->slots[i].faction, i + 1) << i;
    }
    EXPECT_TRUE(Lan_CanStartGame());
    Vector2 p;
    EXPECT_FALSE(Centre("lobby_seat_1_add_ai", &p)) << "a taken seat still offers a computer";
}

// The name is edited like the chat line and is what hosting sends; an edit
// that leaves it empty gives the old name back.
TEST_F(GameLobbyTest, ThePlayerEditsTheNameThatHostingSends) {
    ASSERT_TRUE(Click("lobby_name"));
    EXPECT_EQ(g_menu.lobby.focus, LOBBY_FOCUS_NAME);
    for (int i = 0; i < 4; i++) Key(KEY_BACKSPACE);
    EXPECT_STREQ(g_menu.lobby.playerName, "");
    Key(KEY_ESCAPE);
    EXPECT_STREQ(g_menu.lobby.playerName, "Nova") << "an emptied name stayed empty";
    EXPECT_EQ(Screen(), MENU_SCREEN_LOBBY);

    ASSERT_TRUE(Click("lobby_name"));
    Key(KEY_BACKSPACE);
    Type("ap 指挥官");
    Key(KEY_P, "p");
    // 31 bytes at most: the rest does not fit.
    Type("0123456789abcdefghij");
    EXPECT_EQ(strlen(g_menu.lobby.playerName), 31u) << g_menu.lobby.playerName;
    EXPECT_EQ(strncmp(g_menu.lobby.playerName, "Novap 指挥官p", strlen("Novap 指挥官p")), 0) << g_menu.lobby.playerName;
    Key(KEY_ENTER);
    EXPECT_EQ(g_menu.lobby.focus, LOBBY_FOCUS_NONE);
    Host();
    EXPECT_STREQ(Lan_GetRoomState()->slots[0].name, g_menu.lobby.playerName);
    Vector2 p;
    EXPECT_FALSE(Centre("lobby_name", &p) && (Click("lobby_name"), g_menu.lobby.focus == LOBBY_FOCUS_NAME))
        << "the name changed after it was sent";
}

// Only digits, ':' and '.' go into the address, at most 30 of them; a
// malformed address is refused in the lobby and never reaches the network.
TEST_F(GameLobbyTest, TheDialogTakesDigitsOnlyAndRefusesAMalformedAddress) {
    ASSERT_TRUE(Click("lobby_direct"));
    ASSERT_EQ(g_menu.lobby.ipDialogOpen, 1);
    Type("abc xyz");
    Key(KEY_P, "p");
    EXPECT_STREQ(g_menu.lobby.ipText, "127.0.0.1");
    EXPECT_EQ(g_menu.lobby.ipDialogOpen, 1) << "P closed the dialog";
    Type("1234567890123456789012345");
    EXPECT_EQ(strlen(g_menu.lobby.ipText), 30u) << "a 31st character was taken";
    EXPECT_STREQ(g_menu.lobby.ipText, "127.0.0.1123456789012345678901");

    Key(KEY_BACKSPACE);
    EXPECT_STREQ(g_menu.lobby.ipText, "127.0.0.112345678901234567890") << "Backspace takes the last character";

    const char *bad[] = {"127.0.0.1:", "1.2.3", "300.1.1.1", "1.2.3.4:99999", "1.2.3.4:0", ""};
    for (const char *text : bad) {
        if (!g_menu.lobby.ipDialogOpen) {
            ASSERT_TRUE(Click("lobby_direct"));
        }
        g_menu.lobby.ipText[0] = '\0';
        if (text[0]) Type(text);
        ASSERT_STREQ(g_menu.lobby.ipText, text);
        ASSERT_TRUE(Click("lobby_dialog_connect"));
        EXPECT_EQ(g_menu.lobby.ipDialogOpen, 0) << text;
        EXPECT_FALSE(Lan_IsClient()) << "a malformed address was passed on: " << text;
        EXPECT_FALSE(Lan_IsConnecting()) << text;
        EXPECT_NE(std::string(Lan_GetLastError()).find("地址无效"), std::string::npos) << text;
    }
    // Escape closes the dialog and nothing else.
    ASSERT_TRUE(Click("lobby_direct"));
    Key(KEY_ESCAPE);
    EXPECT_EQ(g_menu.lobby.ipDialogOpen, 0);
    EXPECT_EQ(Screen(), MENU_SCREEN_LOBBY);
}

// The LAN module never hands out a faction outside 1..4, but a seat that
// holds one is drawn as the neutral side: steel, not the yellow faction.
TEST_F(GameLobbyTest, AnOutOfRangeFactionIsDrawnNeutral) {
    const float s = LobbyLayout_Scale(0, SCREEN_W, SCREEN_H);
    const LobbyLayout l = LobbyLayout_Compute(SCREEN_W, SCREEN_H, s);
    LobbyView v = {};
    v.connected = true;
    v.localSeat = 1;
    v.room.slots[0] = {LAN_SLOT_HUMAN, "Host", 1, 0, 1, 1, {}, 0.0f};
    v.room.slots[1] = {LAN_SLOT_HUMAN, "Odd", 9, 0, 0, 0, {}, 0.0f};
    v.room.slots[2] = {LAN_SLOT_AI, "AI", 4, 0, 1, 0, {}, 0.0f};
    v.room.slots[3] = {LAN_SLOT_OPEN, "", 2, 0, 0, 0, {}, 0.0f};
    Platform_SetFrameCapture(true);
    BeginDrawing();
    ClearBackground(BLACK);
    LobbyDraw_Draw(&g_menu.lobby, g_menu.animTime, g_menu.mouse, &l, &v, SCREEN_W, SCREEN_H);
    EndDrawing();
    std::vector<unsigned char> rgba((size_t)SCREEN_W * SCREEN_H * 4);
    ASSERT_TRUE(Platform_ReadFrame(rgba.data(), SCREEN_W, SCREEN_H));
    // The chip's outline: the colour on its left edge, halfway down (the
    // edge lands on one of the pixels around its fractional x).
    auto outline = [&](Rectangle r) {
        const int y = (int)(r.y + r.height * 0.5f);
        for (int x = (int)r.x - 1; x <= (int)r.x + 1; x++) {
            const unsigned char *p = &rgba[((size_t)y * SCREEN_W + (size_t)x) * 4];
            if (p[0] > 100 || p[1] > 100 || p[2] > 100) return std::vector<int>{p[0], p[1], p[2]};
        }
        return std::vector<int>{};
    };
    EXPECT_EQ(outline(l.seatHumanFaction[1]), (std::vector<int>{160, 180, 200})) << "faction 9";
    EXPECT_EQ(outline(l.seatAIFaction[2]), (std::vector<int>{255, 200, 40})) << "faction 4";
    EXPECT_EQ(outline(l.seatHumanFaction[0]), (std::vector<int>{0, 220, 255})) << "faction 1";
}

}  // namespace
