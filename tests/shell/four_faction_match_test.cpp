// Four factions on every map size: one human seat that gives no orders and
// three computer seats, built by the LAN set-up and run headless through the
// shell's own simulation step for ten simulated minutes. Every computer
// opponent must build inside the map from its own corner, produce units and
// send waves, paying from its own economy; the same room replays to the
// same world hashes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "ai/ai_director.h"
#include "core/config.h"
#include "lan/lan_protocol.h"
#include "platform/platform_sys.h"
#include "shell/game.h"
#include "shell/match_setup.h"
#include "shell/world_hash.h"
#include "sim/economy.h"
#include "sim/entity_manager.h"
#include "sim/victory.h"

namespace {

constexpr float STEP = 1.0f / 30.0f;
constexpr int STEPS_PER_SECOND = 30;
constexpr int SECONDS = 600;

// Seat 0 a human playing blue, seats 1..3 computers playing red (standard),
// green (hardcore) and yellow (standard).
LanRoomState FourSeatRoom(int mapSetting) {
    LanRoomState room;
    memset(&room, 0, sizeof room);
    room.mapSize = (uint8_t)mapSetting;
    room.maxPlayers = 4;
    const int kinds[4] = {LAN_SLOT_HUMAN, LAN_SLOT_AI, LAN_SLOT_AI, LAN_SLOT_AI};
    const int difficulty[4] = {0, 0, 1, 0};
    for (int i = 0; i < 4; i++) {
        room.slots[i].kind = (uint8_t)kinds[i];
        room.slots[i].faction = (uint8_t)(i + 1);
        room.slots[i].aiDifficulty = (uint8_t)difficulty[i];
    }
    return room;
}

struct FactionRecord {
    std::set<int> builtIds;     // buildings other than the starting HQ
    std::set<int> producedIds;  // units beyond the starting three
    int outside = 0;            // buildings seen with a footprint off the map
};

struct FactionMatchRecord {
    FactionRecord factions[5];
    std::vector<uint64_t> hashes;  // every 30 simulated seconds
    MatchOutcome outcome{};
};

const Building *FirstHq(int faction) {
    int n = 0;
    const Building *b = EntityManager_GetAllBuildings(&n);
    for (int i = 0; i < n; i++)
        if (b[i].active && b[i].faction == faction && b[i].type == BUILDING_SUPERCOMPUTE_HQ) return &b[i];
    return nullptr;
}

FactionMatchRecord Play(int mapSetting, int tiles) {
    GameRand_Reset();
    const LanRoomState room = FourSeatRoom(mapSetting);
    MatchSetup_ResetMultiplayer(&room, 0);
    EXPECT_EQ(Config_GetMapSizeTiles(), tiles);
    FactionMatchRecord rec;
    const int startingUnits = 4 * 3;  // ids 1..12, three per seat
    for (int s = 0; s < SECONDS; s++) {
        for (int k = 0; k < STEPS_PER_SECOND; k++) Game_StepSimulation(STEP);
        int n = 0;
        const Building *b = EntityManager_GetAllBuildings(&n);
        for (int i = 0; i < n; i++) {
            if (!b[i].active || b[i].faction < 1 || b[i].faction > 4) continue;
            FactionRecord &f = rec.factions[b[i].faction];
            if (b[i].type != BUILDING_SUPERCOMPUTE_HQ) f.builtIds.insert(b[i].id);
            if (b[i].tileX < 0 || b[i].tileY < 0 || b[i].tileX + b[i].widthTiles > tiles ||
                b[i].tileY + b[i].heightTiles > tiles)
                f.outside++;
        }
        const Unit *u = EntityManager_GetAllUnits(&n);
        for (int i = 0; i < n; i++)
            if (u[i].active && u[i].faction >= 1 && u[i].faction <= 4 && u[i].id > startingUnits)
                rec.factions[u[i].faction].producedIds.insert(u[i].id);
        if ((s + 1) % 30 == 0) rec.hashes.push_back(Game_WorldHash());
    }
    int n = 0;
    const Building *b = EntityManager_GetAllBuildings(&n);
    rec.outcome = Victory_Evaluate(b, n);
    return rec;
}

}  // namespace

TEST(FourFactionMatch, EveryComputerSeatBuildsProducesAndAttacksOnEveryMapSize) {
    struct Size {
        int setting, tiles;
    } sizes[] = {{0, 32}, {1, 48}, {2, 64}};
    for (const Size &size : sizes) {
        SCOPED_TRACE(size.tiles);
        const FactionMatchRecord rec = Play(size.setting, size.tiles);

        // The set-up: one economy per faction, all four in play, the local
        // (blue) one shown by the HUD; directors for the computer seats only.
        EXPECT_EQ(Economy_GetFactionsInPlay(), 0x1Eu);
        EXPECT_EQ(Economy_ForFaction(1), &g_playerEcon);
        EXPECT_FALSE(AI_IsFactionActive(1));
        EXPECT_EQ(AI_GetFactionDifficulty(3), 1);

        // Blue gives no orders and has no director: nothing of its own.
        EXPECT_TRUE(rec.factions[1].builtIds.empty());
        EXPECT_TRUE(rec.factions[1].producedIds.empty());
        for (int f = 2; f <= 4; f++) {
            SCOPED_TRACE(f);
            EXPECT_TRUE(AI_IsFactionActive(f));
            EXPECT_GE(rec.factions[f].builtIds.size(), 4u) << "buildings placed";
            EXPECT_EQ(rec.factions[f].outside, 0) << "every footprint inside the map";
            EXPECT_GE(rec.factions[f].producedIds.size(), 4u) << "units produced";
            EXPECT_GE(AI_GetFactionWavesSent(f), 1) << "waves sent";
            EXPECT_GE(AI_GetFactionWaveCount(f), AI_GetFactionWavesSent(f));
        }
        // The result is the pool's: a standing faction has an HQ in it.
        for (int f = 1; f <= 4; f++)
            EXPECT_EQ(Victory_IsStanding(&rec.outcome, f), FirstHq(f) != nullptr) << f;

        // The same room from the same sequence is the same match.
        const FactionMatchRecord again = Play(size.setting, size.tiles);
        ASSERT_EQ(rec.hashes.size(), 20u);
        EXPECT_EQ(again.hashes, rec.hashes);
        // Not a world standing still.
        EXPECT_NE(rec.hashes[0], rec.hashes[1]);
    }
    g_match.multiplayer = false;
}
