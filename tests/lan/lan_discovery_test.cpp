// Room discovery in this process, with beacons sent by hand over loopback
// inside the private network namespace: only exact 108-byte beacons with
// the magic are listed, their numbers held to what a room can have, a room
// is refreshed in place, and a listener that cannot bind says so.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "lan/lan_protocol.h"
#include "lan/lan_session.h"
#include "platform/platform_sys.h"

namespace {

constexpr uint32_t LOOPBACK = 0x7F000001u;

std::vector<uint8_t> Beacon(const char *name, uint16_t port, uint8_t humans, uint8_t started, uint8_t map) {
    LanBeacon b;
    memset(&b, 0, sizeof b);
    b.version = 1;
    b.port = port;
    strcpy(b.roomName, name);
    strcpy(b.hostName, "Host");
    b.humanCount = humans;
    b.maxPlayers = 4;
    b.started = started;
    b.mapSize = map;
    std::vector<uint8_t> out(LAN_BEACON_SIZE);
    LanBeacon_Encode(&b, out.data());
    return out;
}

// Lets the listener read what was sent.
void Pump(void) {
    for (int i = 0; i < 5; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Lan_Update(0.005f);
    }
}

TEST(LanDiscovery, OnlyExactBeaconsAreListedWithTheirNumbersInRange) {
    ASSERT_TRUE(Lan_Init());
    Lan_StartDiscovery();
    ASSERT_TRUE(Lan_IsDiscoveryActive()) << Lan_GetLastError();
    const int sender = Net_UdpOpen(0, false);
    ASSERT_NE(sender, NET_INVALID_SOCKET);

    std::vector<uint8_t> good = Beacon("Good", 30000, 2, 0, 0);
    std::vector<uint8_t> longer = Beacon("Long", 30001, 1, 0, 1);
    longer.resize(200, 0x41);  // once cut to 108 bytes and taken as a beacon
    std::vector<uint8_t> shorter = Beacon("Short", 30002, 1, 0, 1);
    shorter.resize(107);
    std::vector<uint8_t> magic = Beacon("Magic", 30003, 1, 0, 1);
    magic[0] = 'X';
    std::vector<uint8_t> wild = Beacon("Wild", 30004, 200, 9, 250);
    for (const auto *d : {&good, &longer, &shorter, &magic, &wild})
        Net_UdpSendTo(sender, d->data(), (int)d->size(), LOOPBACK, LAN_BEACON_PORT);
    Pump();

    LanRoomInfo rooms[LAN_MAX_ROOMS];
    const int n = Lan_GetDiscoveredRooms(rooms, LAN_MAX_ROOMS);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(rooms[0].roomName, "Good");
    EXPECT_STREQ(rooms[0].ip, "127.0.0.1");
    EXPECT_EQ(rooms[0].port, 30000);
    EXPECT_EQ(rooms[0].humanCount, 2);
    EXPECT_EQ(rooms[0].mapSize, 0);
    EXPECT_STREQ(rooms[1].roomName, "Wild");
    EXPECT_EQ(rooms[1].humanCount, 4);
    EXPECT_EQ(rooms[1].maxPlayers, 4);
    EXPECT_EQ(rooms[1].started, 1);
    EXPECT_EQ(rooms[1].mapSize, 2);
    EXPECT_EQ(Lan_GetDiscoveredRooms(nullptr, 0), 2);

    // The same address and port refresh their entry in place.
    std::vector<uint8_t> again = Beacon("Good again", 30000, 3, 1, 2);
    Net_UdpSendTo(sender, again.data(), (int)again.size(), LOOPBACK, LAN_BEACON_PORT);
    Pump();
    ASSERT_EQ(Lan_GetDiscoveredRooms(rooms, LAN_MAX_ROOMS), 2);
    EXPECT_STREQ(rooms[0].roomName, "Good again");
    EXPECT_EQ(rooms[0].started, 1);

    // Sixteen fresh rooms keep a seventeenth out.
    for (int i = 0; i < 20; i++) {
        std::vector<uint8_t> b = Beacon(("R" + std::to_string(i)).c_str(), (uint16_t)(31000 + i), 1, 0, 1);
        Net_UdpSendTo(sender, b.data(), (int)b.size(), LOOPBACK, LAN_BEACON_PORT);
    }
    Pump();
    EXPECT_EQ(Lan_GetDiscoveredRooms(rooms, LAN_MAX_ROOMS), 16);
    EXPECT_STREQ(rooms[15].roomName, "R13");
    Net_Close(sender);
    Lan_Shutdown();
}

TEST(LanDiscovery, AListenerThatCannotBindIsNotActiveAndSaysWhy) {
    // Another program holds the beacon port without sharing it.
    const int other = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(other, 0);
    sockaddr_in sa;
    memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_port = htons(LAN_BEACON_PORT);
    ASSERT_EQ(bind(other, (sockaddr *)&sa, sizeof sa), 0);
    ASSERT_TRUE(Lan_Init());
    Lan_SetLastError(nullptr);
    Lan_StartDiscovery();
    EXPECT_FALSE(Lan_IsDiscoveryActive());
    EXPECT_NE(std::string(Lan_GetLastError()).find("25564"), std::string::npos) << Lan_GetLastError();
    close(other);
    Lan_StartDiscovery();
    EXPECT_TRUE(Lan_IsDiscoveryActive());
    Lan_Shutdown();
}

TEST(LanLabel, TheLobbyNamesTheNetworkLayerThisGameRunsOn) {
    const std::string label = Lan_GetTransportLabel();
    EXPECT_NE(label.find("POSIX"), std::string::npos);
    EXPECT_NE(label.find("UDP"), std::string::npos);
    EXPECT_EQ(label.find("Win32"), std::string::npos);
    EXPECT_EQ(label.find("Winsock"), std::string::npos);
}

}  // namespace
