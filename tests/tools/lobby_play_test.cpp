// The LAN lobby as a player uses it, through the scripted player running the
// real game in real time, with tools/lan_node as the other machine on the
// loopback of the private network namespace this test runs in: the room
// list fills and empties, a room is joined from the list and by a typed
// address with its port, and a room hosted by the game is arranged, chatted
// in, readied and started, with the match running on both sides.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/lan_node_process.h"
#include "support/play_script_run.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using Node = LanNodeProcess;

// The scripted player on its own thread, so that the test can act on the
// network while the game plays.
class Player {
  public:
    Player(const std::string &out, const std::string &script, const std::string &args)
        : out_(out), thread_([this, script, args] { status_ = RunPlayScript(out_, script, args); }) {}
    ~Player() { Join(); }
    int Join() {
        if (thread_.joinable()) thread_.join();
        return status_;
    }
    // Waits until the script has written state NAME; false after `timeout`.
    bool WaitForState(const std::string &name, std::chrono::milliseconds timeout = 30s) {
        const auto end = Clock::now() + timeout;
        Json j;
        while (Clock::now() < end) {
            if (ParseJson(ReadTextFile(out_ + "/" + name + ".json"), &j)) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    std::string Errors() { return ReadTextFile(out_ + "/stderr.txt"); }

  private:
    std::string out_;
    int status_ = -1;
    std::thread thread_;
};

const std::string ARGS = "--realtime --fps 30 --size 1280x720";

TEST(LobbyPlay, TheRoomListShowsAHostWithinTwoSecondsAndDropsItThreeSecondsAfterItStops) {
    Node host({"host", "--room", "节点房间", "--name", "NodeHost", "--port", "26010", "--seconds", "30"});
    ASSERT_GE(host.WaitFor("hosting"), 0) << host.Dump();
    const std::string out = PlayScriptOutDir("lobby_room_list");
    Player player(out, R"(click left @title_lan
wait-lan rooms 1 2
state listed
layout listed_layout
wait-lan rooms 0 8
state dropped
layout dropped_layout
)",
                  ARGS);
    ASSERT_TRUE(player.WaitForState("listed")) << player.Errors();
    host.Stop();
    const auto stopped = Clock::now();
    ASSERT_TRUE(player.WaitForState("dropped", 10s)) << player.Errors();
    const double after = std::chrono::duration<double>(Clock::now() - stopped).count();
    ASSERT_EQ(player.Join(), 0) << player.Errors();

    const Json listed = ReadStateJson(out, "listed");
    ASSERT_EQ(listed.At("lan.rooms").items.size(), 1u);
    EXPECT_EQ(listed.Str("lan.rooms.0.name"), "节点房间");
    EXPECT_EQ(listed.Str("lan.rooms.0.host"), "NodeHost");
    EXPECT_EQ(listed.Num("lan.rooms.0.port"), 26010);
    EXPECT_EQ(listed.Str("screen"), "lobby");
    // Its join button is there to click, and gone with the room.
    const std::string layout = ReadTextFile(out + "/listed_layout.json");
    EXPECT_NE(layout.find("\"lobby_room_0_join\""), std::string::npos);
    EXPECT_EQ(ReadTextFile(out + "/dropped_layout.json").find("lobby_room_0"), std::string::npos);
    // The last beacon came at most a second before the stop; the room goes
    // three seconds after it. The game notices on its next frame, which a
    // loaded machine (the sanitizer run beside other tests) may deliver up
    // to a second late.
    EXPECT_GE(after, 1.8) << "the room left the list before its three seconds";
    EXPECT_LE(after, 4.8) << "the room stayed listed";
}

TEST(LobbyPlay, ARoomIsJoinedFromTheListAndByATypedAddressWithItsPort) {
    Node listed({"host", "--room", "列表房间", "--name", "ListHost", "--port", "26020", "--seconds", "40"});
    ASSERT_GE(listed.WaitFor("hosting"), 0) << listed.Dump();
    const std::string out2 = PlayScriptOutDir("lobby_join");
    const std::string script = R"(click left @title_lan
wait-lan rooms 1 3
click left @lobby_room_0_join
wait-lan seat 1 5
state joined_list
layout joined_layout
click left @lobby_seat_1_faction
wait 15
state faction_changed
click left @lobby_leave
wait 3
state left
click left @title_lan
click left @lobby_direct
key Backspace
key Backspace
key Backspace
key Backspace
key Backspace
key Backspace
key Backspace
key Backspace
key Backspace
text 127.0.0.1:26021
state typed
click left @lobby_dialog_connect
wait-lan seat 1 5
state joined_typed
)";
    Player second(out2, script, ARGS);
    // The second room opens once the first is joined, on a port of its own
    // that only the typed address names.
    ASSERT_TRUE(second.WaitForState("joined_list")) << second.Errors();
    Node typed({"host", "--room", "直连房间", "--name", "TypedHost", "--port", "26021", "--seconds", "40"});
    ASSERT_GE(typed.WaitFor("hosting"), 0) << typed.Dump();
    ASSERT_EQ(second.Join(), 0) << second.Errors();
    const Json viaList = ReadStateJson(out2, "joined_list");
    const Json left = ReadStateJson(out2, "left");
    const Json typedIn = ReadStateJson(out2, "typed");
    const Json viaAddress = ReadStateJson(out2, "joined_typed");
    const std::string name = viaList.Str("menu.playerName");

    EXPECT_EQ(viaList.Str("lan.room.name"), "列表房间");
    EXPECT_TRUE(viaList.Bool("lan.client"));
    EXPECT_EQ(viaList.Num("lan.localSeat"), 1);
    EXPECT_GE(listed.WaitFor("seats=2/1/1/ListHost|2/2/0/" + name), 0) << listed.Dump();
    // A client's faction chip reacts on its own seat only, and it arranges
    // nothing else.
    const std::string layout = ReadTextFile(out2 + "/joined_layout.json");
    EXPECT_NE(layout.find("\"lobby_seat_1_faction\""), std::string::npos);
    for (const char *other : {"lobby_seat_0_faction", "lobby_seat_2_add_ai", "lobby_map_0", "lobby_start"})
        EXPECT_EQ(layout.find(std::string("\"") + other + "\""), std::string::npos) << other;
    EXPECT_GE(listed.WaitFor("seats=2/1/1/ListHost|2/3/0/" + name), 0) << "the client's own chip\n" << listed.Dump();
    EXPECT_EQ(left.Str("screen"), "title") << "离开房间 closes the lobby";
    EXPECT_FALSE(left.Bool("lan.connected"));
    EXPECT_GE(listed.WaitFor("[系统] 玩家 " + name + " 已断开连接"), 0) << listed.Dump();

    EXPECT_EQ(typedIn.Str("menu.ipText"), "127.0.0.1:26021");
    EXPECT_EQ(viaAddress.Str("lan.room.name"), "直连房间") << "the typed port was not the one connected to";
    EXPECT_EQ(viaAddress.Num("lan.localSeat"), 1);
    EXPECT_EQ(viaAddress.Str("lan.lastError"), "");
    EXPECT_GE(typed.WaitFor("seats=2/1/1/TypedHost|2/2/0/" + name), 0) << typed.Dump();
}

// Seats as "kind/faction/ready" from a state's room, in lan_node's order.
std::string Seats(const Json &state) {
    std::string s;
    for (int i = 0; i < 4; i++) {
        const std::string seat = "lan.room.seats." + std::to_string(i);
        s += (i ? "|" : "") + std::to_string((int)state.Num(seat + ".kind")) + "/" +
             std::to_string((int)state.Num(seat + ".faction"));
    }
    return s;
}

// The same from lan_node's "room ... seats=K/F/R/NAME|..." line.
std::string NodeSeats(const std::string &line) {
    std::string s;
    size_t at = line.find("seats=");
    if (at == std::string::npos) return "";
    at += 6;
    for (int i = 0; i < 4; i++) {
        const size_t end = line.find('|', at);
        const std::string seat = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const size_t slash2 = seat.find('/', seat.find('/') + 1);
        s += (i ? "|" : "") + seat.substr(0, slash2);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return s;
}

TEST(LobbyPlay, AHostedRoomIsArrangedChattedInReadiedAndStartedOnBothSides) {
    const std::string out = PlayScriptOutDir("lobby_host");
    Player player(out, R"(click left @title_lan
click left @lobby_host
wait-lan connected 1 3
state hosting
wait-lan humans 2 10
state joined
click left @lobby_seat_2_add_ai
state ai_added
click left @lobby_seat_2_faction
click left @lobby_seat_2_difficulty
state ai_changed
click left @lobby_seat_2_remove_ai
state ai_removed
click left @lobby_seat_2_add_ai
click left @lobby_seat_3_add_ai
click left @lobby_seat_3_difficulty
click left @lobby_map_2
state arranged
click left @lobby_chat_input
text 你好，节点！准备开战
key Return
wait-lan chat 收到，随时出发 10
wait-lan ready 1 10
state before_start
click left @lobby_start
wait-match 1 30
state started
)",
                  ARGS);
    ASSERT_TRUE(player.WaitForState("hosting")) << player.Errors();
    // The game plays its LAN matches in lockstep; so does the joiner.
    Node joiner({"join", "--ip", "127.0.0.1", "--name", "节点玩家", "--ready", "--say", "收到，随时出发", "--lockstep",
                 "--seconds", "40"});
    EXPECT_GE(joiner.WaitFor("joined seat=1"), 0) << joiner.Dump();
    EXPECT_GE(joiner.WaitFor(": 你好，节点！准备开战"), 0) << joiner.Dump();
    EXPECT_GE(joiner.WaitFor("start seat=1 faction=2"), 0) << joiner.Dump();
    // The joiner's first tick ran; the game's clock reaching 1 s below shows
    // the two sides went on together (no tick runs past the input delay
    // without the other seat's reports). A loaded machine slows the pair, so
    // the script waits for the clock rather than for a count of frames.
    EXPECT_GE(joiner.WaitFor("tickhash 0 "), 0) << "the joined side's match does not run\n" << joiner.Dump();
    ASSERT_EQ(player.Join(), 0) << player.Errors();

    const Json joined = ReadStateJson(out, "joined");
    const Json added = ReadStateJson(out, "ai_added");
    const Json changed = ReadStateJson(out, "ai_changed");
    const Json removed = ReadStateJson(out, "ai_removed");
    const Json arranged = ReadStateJson(out, "arranged");
    const Json before = ReadStateJson(out, "before_start");
    const Json started = ReadStateJson(out, "started");

    EXPECT_EQ(joined.Str("lan.room.seats.1.name"), "节点玩家");
    // This machine is on no network but its loopback: the lobby says why
    // no other machine can see the room (the joiner came by loopback).
    EXPECT_NE(joined.Str("lan.discoveryHint").find("其他电脑看不到此房间"), std::string::npos)
        << joined.Str("lan.discoveryHint");
    EXPECT_EQ(joined.Num("lan.room.seats.1.faction"), 2) << "the joiner's faction is the first free one";
    // A computer seat takes the first free faction, steps and flips, and goes.
    EXPECT_EQ(added.Num("lan.room.seats.2.kind"), 3);
    EXPECT_EQ(added.Num("lan.room.seats.2.faction"), 3);
    EXPECT_EQ(added.Num("lan.room.seats.2.ai"), 0);
    EXPECT_EQ(changed.Num("lan.room.seats.2.faction"), 4);
    EXPECT_EQ(changed.Num("lan.room.seats.2.ai"), 1);
    EXPECT_EQ(removed.Num("lan.room.seats.2.kind"), 1);
    EXPECT_EQ(arranged.Num("lan.room.mapSize"), 2);
    EXPECT_EQ(Seats(arranged), "2/1|2/2|3/3|3/4");
    EXPECT_EQ(arranged.Num("lan.room.seats.3.ai"), 1);

    // Chat both ways, intact.
    bool heard = false;
    for (const Json &line : before.At("lan.chat").items)
        heard = heard || (line.Str("sender") == "节点玩家" && line.Str("text") == "收到，随时出发");
    EXPECT_TRUE(heard) << "the joiner's line did not arrive";
    EXPECT_TRUE(before.Bool("lan.canStart"));

    // Both sides play the same room: the game on seat 0, the joiner on 1.
    EXPECT_EQ(started.Str("screen"), "match");
    EXPECT_GE(started.Num("matchTime"), 1.0);
    EXPECT_EQ(started.Num("localFaction"), 1);
    EXPECT_EQ(started.Num("mapSizeTiles"), 64);
    EXPECT_TRUE(started.Bool("lan.room.started"));
    EXPECT_EQ(Seats(started), "2/1|2/2|3/3|3/4");
    EXPECT_EQ(NodeSeats(joiner.Last("room ")), "2/1|2/2|3/3|3/4") << joiner.Dump();
    EXPECT_NE(joiner.Last("room ").find("|2/2/1/节点玩家|"), std::string::npos) << "the joiner is not ready\n"
                                                                             << joiner.Dump();
    EXPECT_NE(joiner.Last("room ").find("map=2 started=1"), std::string::npos) << joiner.Dump();
}

}  // namespace
