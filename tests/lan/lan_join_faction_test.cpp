// The faction a joining player starts with: the first one no taken seat
// plays, so two players never share a faction (and its economy) unless one
// of them picks it. Fake connections, no socket.
#include <gtest/gtest.h>

#include <vector>

#include "lan/lan_protocol.h"
#include "lan/lan_session.h"
#include "lan/lan_session_test.h"

namespace {

void Join(int seat, const char *name) {
    uint8_t join[LAN_JOIN_SIZE];
    LanJoin_Encode(name, join);
    uint8_t pkt[LAN_HEADER_SIZE + LAN_JOIN_SIZE];
    LanPacket_Write(pkt, (int)sizeof pkt, PKT_JOIN, join, LAN_JOIN_SIZE);
    LanTest_HostFeed(seat, pkt, (int)sizeof pkt, false);
}

int Faction(int seat) { return Lan_GetRoomState()->slots[seat].faction; }

class LanJoinFaction : public ::testing::Test {
  protected:
    void SetUp() override { LanTest_HostOpenFake("Room", "Host"); }
    void TearDown() override {
        EXPECT_EQ(LanTest_CheckInvariants(), nullptr);
        Lan_Shutdown();
    }
};

TEST_F(LanJoinFaction, EachJoinerTakesTheFirstFactionNobodyPlays) {
    struct Case {
        const char *what;
        int hostFaction;   // the host's own seat before anyone joins
        int aiSeat, aiFaction;  // a computer seat set up first (0: none)
        std::vector<int> expected;  // factions of the joiners, in seat order
    } cases[] = {
        {"fresh room", 1, 0, 0, {2, 3, 4}},
        {"host on red", 2, 0, 0, {1, 3, 4}},
        {"computer on green in seat 1", 1, 1, 3, {2, 4}},
        {"computer on red in seat 3", 1, 3, 2, {3, 4}},
    };
    for (const Case &c : cases) {
        TearDown();
        SetUp();
        Lan_SetSlotFaction(0, c.hostFaction);
        if (c.aiSeat > 0) Lan_SetSlotAI(c.aiSeat, c.aiFaction, 0);
        std::vector<int> got;
        for (int i = 0; i < 3; i++) {
            const int seat = LanTest_HostAttachFake();
            if (seat < 0) break;
            Join(seat, "P");
            got.push_back(Faction(seat));
        }
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST_F(LanJoinFaction, TheHostMayStillChangeAJoinersFactionAndAReturnerTakesAFreeOne) {
    ASSERT_EQ(LanTest_HostAttachFake(), 1);
    Join(1, "Ada");
    ASSERT_EQ(LanTest_HostAttachFake(), 2);
    Join(2, "Bo");
    EXPECT_EQ(Faction(1), 2);
    EXPECT_EQ(Faction(2), 3);
    // Sharing a faction is still possible when the host chooses it.
    Lan_SetSlotFaction(2, 2);
    EXPECT_EQ(Faction(2), 2);
    // Ada leaves; whoever takes seat 1 next starts on a faction nobody plays.
    LanTest_HostFeed(1, nullptr, 0, true);
    ASSERT_EQ(Lan_GetRoomState()->slots[1].kind, LAN_SLOT_OPEN);
    ASSERT_EQ(LanTest_HostAttachFake(), 1);
    Join(1, "Cyd");
    EXPECT_EQ(Faction(1), 3);
}

}  // namespace
