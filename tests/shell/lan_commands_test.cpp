// The LAN match set-up and the application of received commands: bases at
// the seat corners with the seat's own faction, and every command from the
// wire checked before it touches the world (hostile values included). The
// LAN module runs with fake connections here: no socket is opened.
#include "shell/lan_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/player_order.h"
#include "lan/lan_lockstep.h"
#include "lan/lan_session.h"
#include "lan/lan_session_test.h"
#include "shell/game.h"
#include "shell/world_hash.h"
#include "shell/match_setup.h"
#include "sim/economy.h"
#include "sim/entity_manager.h"
#include "sim/hq_upgrade.h"
#include "sim/pathfinder.h"
#include "sim/territory.h"
#include "ui/hud_view.h"

namespace {

LanRoomState Room(int mapSize, std::initializer_list<std::pair<int, int>> seats) {
    LanRoomState r;
    memset(&r, 0, sizeof r);
    r.mapSize = (uint8_t)mapSize;
    r.maxPlayers = 4;
    for (int i = 0; i < 4; i++) {
        r.slots[i].kind = LAN_SLOT_OPEN;
        r.slots[i].faction = (uint8_t)(i == 0 ? 1 : 2);
    }
    int i = 0;
    for (auto [kind, faction] : seats) {
        r.slots[i].kind = (uint8_t)kind;
        r.slots[i].faction = (uint8_t)faction;
        i++;
    }
    return r;
}

const Building *Hq(int faction) {
    int n = 0;
    const Building *b = EntityManager_GetAllBuildings(&n);
    for (int i = 0; i < n; i++)
        if (b[i].active && b[i].type == BUILDING_SUPERCOMPUTE_HQ && b[i].faction == faction) return &b[i];
    return nullptr;
}

int CountActive(int faction) {
    int n = 0, count = 0;
    const Building *b = EntityManager_GetAllBuildings(&n);
    for (int i = 0; i < n; i++) count += b[i].active && b[i].faction == faction;
    const Unit *u = EntityManager_GetAllUnits(&n);
    for (int i = 0; i < n; i++) count += u[i].active && u[i].faction == faction;
    return count;
}

TEST(ResetGameMultiplayer, BasesStandAtTheSeatCornersOfTheRoomsMap) {
    struct Case {
        int mapSize, tiles, seat1X;
    } cases[] = {{0, 32, 24}, {1, 48, 37}, {2, 64, 51}};
    for (const Case &c : cases) {
        const LanRoomState room = Room(c.mapSize, {{2, 1}, {2, 3}});
        ResetGameMultiplayer(&room, 1);
        EXPECT_EQ(Config_GetMapSizeTiles(), c.tiles);
        ASSERT_NE(Hq(3), nullptr);
        EXPECT_EQ(Hq(3)->tileX, c.seat1X);
        EXPECT_EQ(Hq(3)->tileY, c.seat1X);
        EXPECT_EQ(g_localPlayerFaction, 3);
        EXPECT_TRUE(g_isMultiplayerActive);
        // Seats 2 and 3 are open: no base.
        EXPECT_EQ(CountActive(2) + CountActive(4), 0);
        EXPECT_NE(std::string(g_hud.toastText).find("席位 #2 · 出生点: 东南基地 [SE] · 阵营: 绿方"),
                  std::string::npos)
            << g_hud.toastText;
    }
}

// Every relay node lies on every map, one in front of each corner base: the
// four bases see the same distances to the nodes (no corner out-earns
// another), each its own node nearest, and the nodes held at the start are
// those of the seats in play, by the seat's faction.
TEST(ResetGameMultiplayer, RelayNodesAreLaidOutEvenlyForEveryMapAndFollowTheSeats) {
    for (int mapSize : {0, 1, 2}) {
        SCOPED_TRACE(mapSize);
        const LanRoomState room = Room(mapSize, {{2, 1}, {3, 2}, {3, 3}, {3, 4}});
        ResetGameMultiplayer(&room, 0);
        const int n = Config_GetMapSizeTiles();
        int count = 0;
        const RelayNode *nodes = Territory_GetNodes(&count);
        ASSERT_EQ(count, 4);
        std::vector<double> firstBase;
        for (int seat = 0; seat < 4; seat++) {
            const Building *hq = Hq(seat + 1);
            ASSERT_NE(hq, nullptr);
            const double hx = hq->tileX + 1.5, hy = hq->tileY + 1.5;
            std::vector<double> d;
            for (int i = 0; i < count; i++) {
                EXPECT_GE(nodes[i].tileX, 0);
                EXPECT_GE(nodes[i].tileY, 0);
                EXPECT_LE(nodes[i].tileX + 2, n);
                EXPECT_LE(nodes[i].tileY + 2, n);
                d.push_back(std::hypot(nodes[i].tileX + 1 - hx, nodes[i].tileY + 1 - hy));
            }
            // Its own node (same index as the seat) is its nearest.
            for (int i = 0; i < count; i++) {
                if (i == seat) continue;
                EXPECT_LT(d[seat], d[i]) << "seat " << seat << " node " << i;
            }
            EXPECT_EQ(nodes[seat].owner, seat + 1);
            std::sort(d.begin(), d.end());
            if (firstBase.empty()) firstBase = d;
            for (int i = 0; i < count; i++) EXPECT_NEAR(d[i], firstBase[i], 1e-9) << "seat " << seat;
        }
        // Two seats, factions 3 and 4: their nodes only; the faction table
        // plays no part.
        const LanRoomState two = Room(mapSize, {{2, 3}, {3, 4}});
        ResetGameMultiplayer(&two, 0);
        nodes = Territory_GetNodes(&count);
        const int owners[4] = {3, 4, 0, 0};
        for (int i = 0; i < count; i++) EXPECT_EQ(nodes[i].owner, owners[i]) << "node " << i;
        EXPECT_EQ(Territory_GetLeaning(0), 3);
        EXPECT_EQ(Territory_GetLeaning(1), 4);
    }
}

// The HUD plays the seat's faction too: its facts and control groups take
// the seat's own units, not faction 1's.
TEST(ResetGameMultiplayer, TheHudPlaysTheSeatsFaction) {
    const LanRoomState room = Room(1, {{2, 1}, {2, 3}});
    ResetGameMultiplayer(&room, 1);
    EXPECT_EQ(g_hud.localFaction, 3);
    int n = 0;
    Unit *units = EntityManager_GetAllUnits(&n);
    int own = 0;
    for (int i = 0; i < n; i++) {
        units[i].selected = units[i].active ? 1 : 0;
        own += units[i].active && units[i].faction == 3;
    }
    ASSERT_GT(own, 0);
    EXPECT_EQ(HUDView_StoreGroup(&g_hud, 1, units, n), own);
    HUDFacts facts;
    HUDView_GatherFacts(&g_hud, nullptr, 0, units, n, &facts);
    EXPECT_EQ(facts.ownSelectedCount, own);
    EXPECT_EQ(facts.selectedGroups, 1);
}

TEST(ResetGameMultiplayer, ASeatsFactionIsFixedOnceForItsBaseAndTheLocalPlayer) {
    // Seat 2 with faction 0 plays 2; seat 3 with faction 9 plays 2 as well.
    const LanRoomState room = Room(1, {{2, 1}, {1, 2}, {2, 0}, {3, 9}});
    ResetGameMultiplayer(&room, 2);
    EXPECT_EQ(g_localPlayerFaction, 2);
    EXPECT_EQ(CountActive(2), 8) << "two bases of four entities, both faction 2";
    EXPECT_EQ(CountActive(0) + CountActive(9), 0);
    // Every seat's entities get the same ids on every machine: seat order.
    const Building *seat0 = Hq(1);
    ASSERT_NE(seat0, nullptr);
    EXPECT_EQ(seat0->id, 1);
    EXPECT_EQ(EntityManager_GetUnit(1)->type, UNIT_COMPILER);
    EXPECT_EQ(EntityManager_GetUnit(4)->faction, 2);
    // A local seat outside 0..3 plays seat 0.
    ResetGameMultiplayer(&room, 7);
    EXPECT_EQ(g_localPlayerFaction, 1);
    // A null room leaves the match alone.
    ResetGameMultiplayer(nullptr, 0);
    EXPECT_EQ(g_localPlayerFaction, 1);
    EXPECT_NE(Hq(1), nullptr);
}

class LanApply : public ::testing::Test {
  protected:
    LanRoomState room = Room(1, {{2, 1}, {2, 2}});
    void SetUp() override { ResetGameMultiplayer(&room, 0); }
    LanCommand Cmd(int type) {
        LanCommand c;
        memset(&c, 0, sizeof c);
        c.type = (uint8_t)type;
        c.senderSlot = 1;
        c.senderFaction = 2;
        return c;
    }
};

TEST_F(LanApply, MovesActOnlyOnTheSendersUnitsAndOnlyToRealPoints) {
    // Units 1-3 are seat 0's (faction 1), 4-6 seat 1's (faction 2).
    LanCommand c = Cmd(LAN_CMD_MOVE);
    c.unitCount = 3;
    c.unitIds[0] = 4;
    c.unitIds[1] = 1;  // not the sender's: the whole command is refused
    c.unitIds[2] = 999;
    c.x = 500.0f;
    c.y = 1e9f;  // clamped to the map edge
    EXPECT_FALSE(LanCommands_Apply(&c, &room, 0));
    EXPECT_EQ(EntityManager_GetUnit(4)->order, ORDER_NONE);
    EXPECT_EQ(EntityManager_GetUnit(1)->order, ORDER_NONE);
    c.unitIds[1] = 998;  // no foreign unit left (998 and 999 name nobody: no fault)
    ASSERT_TRUE(LanCommands_Apply(&c, &room, 0));
    EXPECT_EQ(EntityManager_GetUnit(4)->order, ORDER_MOVE);
    EXPECT_FLOAT_EQ(EntityManager_GetUnit(4)->orderTarget.y, 48.0f * 48.0f - 1.0f);  // the last world row
    EXPECT_EQ(EntityManager_GetUnit(1)->order, ORDER_NONE);

    struct Case {
        const char *what;
        float x, y;
        int slot, faction, count;
    } skipped[] = {
        {"NaN x", NAN, 10.0f, 1, 2, 1},
        {"infinite y", 10.0f, INFINITY, 1, 2, 1},
        {"own seat", 10.0f, 10.0f, 0, 1, 1},
        {"faction not the seat's", 10.0f, 10.0f, 1, 1, 1},
        {"seat 200", 10.0f, 10.0f, 200, 2, 1},
        {"255 ids", 10.0f, 10.0f, 1, 2, 255},
        {"17 ids", 10.0f, 10.0f, 1, 2, 17},
    };
    for (const Case &k : skipped) {
        LanCommand m = Cmd(LAN_CMD_MOVE);
        m.senderSlot = (uint8_t)k.slot;
        m.senderFaction = (uint8_t)k.faction;
        m.unitCount = (uint8_t)k.count;
        m.unitIds[0] = 5;
        m.x = k.x;
        m.y = k.y;
        EXPECT_FALSE(LanCommands_Apply(&m, &room, 0)) << k.what;
        EXPECT_EQ(EntityManager_GetUnit(5)->order, ORDER_NONE) << k.what;
    }
}

TEST_F(LanApply, BuildsArePlacedOnlyWhereAPlayerCouldPlaceThem) {
    const int hqX = Hq(2)->tileX, hqY = Hq(2)->tileY;
    struct Case {
        const char *what;
        int type, x, y;
        bool placed;
    } cases[] = {
        {"free ground", BUILDING_FUSION_PLANT, 20, 20, true},
        {"a free HQ", BUILDING_SUPERCOMPUTE_HQ, 24, 10, false},
        {"type 10", 10, 24, 10, false},
        {"type -1", -1, 24, 10, false},
        {"overlapping a building", BUILDING_FUSION_PLANT, hqX + 1, hqY + 1, false},
        {"overlapping the first site", BUILDING_LASER_TURRET, 20, 20, false},
        {"left of the map", BUILDING_LASER_TURRET, -1, 10, false},
        {"footprint past the edge", BUILDING_SUPERCOMPUTE_HQ + 6, 47, 10, false},
        {"tile INT_MAX", BUILDING_LASER_TURRET, INT_MAX, 10, false},
        {"tile INT_MAX - 1 both", BUILDING_LASER_TURRET, INT_MAX - 1, INT_MAX - 1, false},
        {"tile INT_MIN", BUILDING_LASER_TURRET, INT_MIN, 10, false},
    };
    for (const Case &k : cases) {
        int before = 0;
        EntityManager_GetAllBuildings(&before);
        const int countBefore = CountActive(2);
        LanCommand c = Cmd(LAN_CMD_BUILD);
        c.targetKind = k.type;
        c.tileX = k.x;
        c.tileY = k.y;
        EXPECT_EQ(LanCommands_Apply(&c, &room, 0), k.placed) << k.what;
        EXPECT_EQ(CountActive(2) - countBefore, k.placed ? 1 : 0) << k.what;
    }
    // The placed site is a construction site of the sender's, on the
    // pathfinder's grid, and the sender's idle compiler walks to it.
    const Building *site = nullptr;
    int n = 0;
    const Building *b = EntityManager_GetAllBuildings(&n);
    for (int i = 0; i < n; i++)
        if (b[i].active && b[i].type == BUILDING_FUSION_PLANT) site = &b[i];
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->faction, 2);
    EXPECT_TRUE(site->underConstruction);
    EXPECT_TRUE(Pathfinder_IsObstacle(20, 20));
    EXPECT_EQ(EntityManager_GetUnit(4)->order, ORDER_MOVE) << "the compiler is on its way";
}

TEST_F(LanApply, AttacksAndProductionUseTheSendersOwnEntities) {
    LanCommand a = Cmd(LAN_CMD_ATTACK);
    a.unitCount = 2;
    a.unitIds[0] = 6;  // the sender's worm
    a.unitIds[1] = 3;  // seat 0's worm: the command is refused whole
    a.targetId = 1;
    a.targetKind = -1;
    EXPECT_FALSE(LanCommands_Apply(&a, &room, 0));
    EXPECT_EQ(EntityManager_GetUnit(6)->order, ORDER_NONE);
    a.unitCount = 1;
    ASSERT_TRUE(LanCommands_Apply(&a, &room, 0));
    EXPECT_EQ(EntityManager_GetUnit(6)->order, ORDER_ATTACK);
    EXPECT_EQ(EntityManager_GetUnit(6)->targetUnitId, 1);
    EXPECT_EQ(EntityManager_GetUnit(3)->order, ORDER_NONE);
    a.targetId = Hq(1)->id;
    a.targetKind = 1;
    LanCommands_Apply(&a, &room, 0);
    EXPECT_EQ(EntityManager_GetUnit(6)->targetBuildingId, Hq(1)->id);

    LanCommand p = Cmd(LAN_CMD_PRODUCE);
    p.targetId = Hq(2)->id;
    p.targetKind = UNIT_COMPILER;
    ASSERT_TRUE(LanCommands_Apply(&p, &room, 0));
    EXPECT_EQ(Hq(2)->queueCount, 1);
    p.targetId = Hq(1)->id;  // another player's factory
    LanCommands_Apply(&p, &room, 0);
    EXPECT_EQ(Hq(1)->queueCount, 0);
    for (int kind : {(int)LAN_CMD_KIND_COUNT, 200, 255}) {
        LanCommand unknown = Cmd(kind);
        EXPECT_FALSE(LanCommands_Apply(&unknown, &room, 0)) << kind;
    }
}

// The sender check, kind by kind: a command that names a living unit or a
// building of another faction is refused whole and leaves the world (and
// every economy) as it was; the same command over the sender's own
// entities is carried out.
TEST_F(LanApply, EveryKindRefusesWhatIsNotTheSendersAndDoesWhatIs) {
    g_enemyEcon.chips = g_enemyEcon.chipCap = 5000.0f;
    g_enemyEcon.compute = g_enemyEcon.computeCap = 5000.0f;
    const int foreignHq = Hq(1)->id, ownHq = Hq(2)->id;
    ASSERT_TRUE(EntityManager_QueueUnit(EntityManager_GetBuilding(foreignHq), UNIT_COMPILER));
    struct Case {
        const char *what;
        int type, unit, targetId, targetKind, tileX, tileY;
        bool ownVersion;  // the same with the sender's unit 4 or 6 and HQ
    } cases[] = {
        {"move", LAN_CMD_MOVE, 1, 0, 0, 0, 0, true},
        {"formation move", LAN_CMD_FORMATION_MOVE, 3, 0, 0, 0, 1, true},
        {"attack", LAN_CMD_ATTACK, 3, 4, -1, 0, 0, true},
        {"tactic", LAN_CMD_TACTIC, 3, 0, TACTIC_STOP, 0, 0, true},
        {"build by another's compiler", LAN_CMD_BUILD, 1, 0, BUILDING_FUSION_PLANT, 20, 20, true},
        {"repair by another's compiler", LAN_CMD_REPAIR, 1, ownHq, 1, 0, 0, true},
        {"repair of another's HQ", LAN_CMD_REPAIR, 4, foreignHq, 1, 0, 0, false},
        {"repair of another's unit", LAN_CMD_REPAIR, 4, 1, -1, 0, 0, false},
        {"construction of another's building", LAN_CMD_CONSTRUCT, 4, foreignHq, 0, 0, 0, false},
        {"production at another's HQ", LAN_CMD_PRODUCE, -1, foreignHq, UNIT_COMPILER, 0, 0, true},
        {"cancel at another's HQ", LAN_CMD_CANCEL_PRODUCTION, -1, foreignHq, 0, 0, 0, true},
        {"upgrade of another's HQ", LAN_CMD_HQ_UPGRADE, -1, foreignHq, 0, 0, 0, true},
    };
    for (const Case &k : cases) {
        LanCommand c = Cmd(k.type);
        if (k.unit >= 0) c.unitIds[c.unitCount++] = k.unit;
        c.targetId = k.targetId;
        c.targetKind = k.targetKind;
        c.tileX = k.tileX;
        c.tileY = k.tileY;
        c.x = c.y = 300.0f;
        const uint64_t before = Game_WorldHash();
        EXPECT_FALSE(LanCommands_Apply(&c, &room, 0)) << k.what;
        EXPECT_EQ(Game_WorldHash(), before) << k.what;
        if (!k.ownVersion) continue;
        if (k.unit >= 0) c.unitIds[0] = k.unit == 1 ? 4 : 6;  // the sender's compiler, its worm
        if (c.targetId == foreignHq) c.targetId = ownHq;
        EXPECT_TRUE(LanCommands_Apply(&c, &room, 0)) << k.what << " (own)";
        EXPECT_NE(Game_WorldHash(), before) << k.what << " (own)";
    }
}

// Kind 4 goes through the same checks as the upgrade card: the sender's own
// standing HQ, no upgrade running, below Lv.3, stocks that cover the step,
// charged once from the sender's record.
TEST_F(LanApply, AnHqUpgradeStartsOnlyOnTheSendersHqAndIsChargedOnce) {
    Building *own = EntityManager_GetBuilding(Hq(2)->id);
    Building *foreign = EntityManager_GetBuilding(Hq(1)->id);
    g_enemyEcon.chips = 1000.0f;
    g_enemyEcon.compute = 500.0f;
    const float localChips = g_playerEcon.chips;

    LanCommand u = Cmd(LAN_CMD_HQ_UPGRADE);
    u.targetId = foreign->id;  // seat 0's HQ: refused, nothing charged
    EXPECT_FALSE(LanCommands_Apply(&u, &room, 0));
    EXPECT_EQ(foreign->upgrading, 0);
    u.targetId = 999999;  // no such building
    EXPECT_FALSE(LanCommands_Apply(&u, &room, 0));
    EXPECT_FLOAT_EQ(g_enemyEcon.chips, 1000.0f);

    u.targetId = own->id;
    ASSERT_TRUE(LanCommands_Apply(&u, &room, 0));
    EXPECT_EQ(own->upgrading, 1);
    EXPECT_FLOAT_EQ(own->upgradeDuration, 30.0f);
    EXPECT_FLOAT_EQ(g_enemyEcon.chips, 1000.0f - 380.0f);
    EXPECT_FLOAT_EQ(g_enemyEcon.compute, 500.0f - 180.0f);
    EXPECT_FLOAT_EQ(g_playerEcon.chips, localChips);
    // Running already: a repeat is refused and charges nothing.
    EXPECT_FALSE(LanCommands_Apply(&u, &room, 0));
    EXPECT_FLOAT_EQ(g_enemyEcon.chips, 620.0f);

    HqUpgrade_Advance(own, 30.0f);
    EXPECT_EQ(own->hqLevel, 2);
    g_enemyEcon.chips = 100.0f;  // Lv.3 costs 750 C: refused
    EXPECT_FALSE(LanCommands_Apply(&u, &room, 0));
    EXPECT_EQ(own->upgrading, 0);
    own->hqLevel = 3;
    g_enemyEcon.chips = 5000.0f;
    EXPECT_FALSE(LanCommands_Apply(&u, &room, 0));  // already at the top
    EXPECT_FLOAT_EQ(g_enemyEcon.chips, 5000.0f);
}

// Every machine simulates the sender's economy, so a received build or
// production is paid from the sender's own record exactly as the sender's
// machine paid it, and refused when that record cannot pay.
// A peer's build of a type its HQ level has not unlocked is refused, as its
// own HUD would have refused it; the same build goes once the level is there.
TEST_F(LanApply, ABuildTheSendersHqLevelHasNotUnlockedIsRefused) {
    Economy *sender = Economy_ForFaction(2);
    ASSERT_NE(sender, nullptr);
    struct Case {
        int type, level;
        bool placed;
    } cases[] = {
        {BUILDING_QUANTUM_RELAY, 1, false},  {BUILDING_HEAVY_WAR_FACTORY, 1, false},
        {BUILDING_CYBER_SECURITY_CENTER, 2, false}, {BUILDING_QUANTUM_RELAY, 2, true},
        {BUILDING_CYBER_SECURITY_CENTER, 3, true},
    };
    int tile = 12;
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << "type " << k.type << " at HQ level " << k.level);
        EntityManager_GetBuilding(Hq(2)->id)->hqLevel = k.level;
        sender->chipCap = sender->chips = 2000.0f;  // every case affordable
        sender->computeCap = sender->compute = 1000.0f;
        const int count = CountActive(2);
        LanCommand c = Cmd(LAN_CMD_BUILD);
        c.targetKind = k.type;
        c.tileX = tile;
        c.tileY = 22;
        tile += 5;
        EXPECT_EQ(LanCommands_Apply(&c, &room, 0), k.placed);
        EXPECT_EQ(CountActive(2) - count, k.placed ? 1 : 0);
    }
}

TEST_F(LanApply, BuildsAndProductionArePaidFromTheSendersRecord) {
    Economy *sender = Economy_ForFaction(2);
    ASSERT_NE(sender, nullptr);
    EXPECT_EQ(sender, &g_enemyEcon);
    const float localChips = g_playerEcon.chips;
    struct Case {
        const char *what;
        int kind, type;
        float chips, compute;
        bool applied;
        float chipsAfter, computeAfter;
    } cases[] = {
        {"a fusion plant it can pay", LAN_CMD_BUILD, BUILDING_FUSION_PLANT, 200, 100, true, 50, 70},
        {"a fusion plant it cannot", LAN_CMD_BUILD, BUILDING_FUSION_PLANT, 149, 100, false, 149, 100},
        {"a citadel over the chip cap", LAN_CMD_BUILD, BUILDING_CYBER_SECURITY_CENTER, 400, 250, false, 400, 250},
        {"a compiler it can pay", LAN_CMD_PRODUCE, UNIT_COMPILER, 10, 40, true, 10, 5},
        {"a compiler it cannot", LAN_CMD_PRODUCE, UNIT_COMPILER, 10, 30, false, 10, 30},
    };
    int tile = 14;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        sender->chips = k.chips;
        sender->compute = k.compute;
        const int queued = Hq(2)->queueCount;
        const int count = CountActive(2);
        LanCommand c = Cmd(k.kind);
        c.targetKind = k.type;
        // A build's targetId carries its modifiers (Shift), so only the
        // production names the factory there.
        c.targetId = k.kind == LAN_CMD_PRODUCE ? Hq(2)->id : 0;
        c.tileX = tile;
        c.tileY = 20;
        tile += 4;
        EXPECT_EQ(LanCommands_Apply(&c, &room, 0), k.applied);
        EXPECT_FLOAT_EQ(sender->chips, k.chipsAfter);
        EXPECT_FLOAT_EQ(sender->compute, k.computeAfter);
        const bool placed = k.kind == LAN_CMD_BUILD && k.applied;
        const bool produced = k.kind == LAN_CMD_PRODUCE && k.applied;
        EXPECT_EQ(CountActive(2) - count, placed ? 1 : 0);
        EXPECT_EQ(Hq(2)->queueCount - queued, produced ? 1 : 0);
        EXPECT_FLOAT_EQ(g_playerEcon.chips, localChips) << "the local record never pays for another seat";
    }
}

TEST(LanMatchFrame, LaunchingClearsTheStartedFlagAndALostHostShowsAToast) {
    LanTest_HostOpenFake("Room", "Host");
    Lan_AddAISlot(2, 0);
    ASSERT_TRUE(Lan_CanStartGame());
    Lan_StartGame();
    ASSERT_TRUE(Lan_HasGameStarted());
    ResetGameMultiplayer(Lan_GetRoomState(), Lan_GetLocalSlotIndex());
    LanCommands_BeginMatch();
    EXPECT_FALSE(Lan_HasGameStarted()) << "reopening the lobby must not start this match again";
    EXPECT_NE(Hq(2), nullptr) << "the computer seat has its base";
    Lan_StopHost();

    // A client in a match loses its host.
    LanTest_HostOpenFake("Room", "Host");
    LanRoomState room = *Lan_GetRoomState();
    room.slots[1].kind = LAN_SLOT_HUMAN;
    LanTest_ClientOpenFake("Ada");
    uint8_t start[LAN_START_SIZE];
    LanStart_Encode(1, &room, 1, start);
    uint8_t bytes[LAN_HEADER_SIZE + LAN_START_SIZE];
    LanPacket_Write(bytes, (int)sizeof bytes, PKT_START, start, LAN_START_SIZE);
    LanTest_ClientFeed(bytes, (int)sizeof bytes, false);
    ASSERT_TRUE(Lan_HasGameStarted());
    ResetGameMultiplayer(Lan_GetRoomState(), Lan_GetLocalSlotIndex());
    LanCommands_BeginMatch();
    EXPECT_EQ(g_localPlayerFaction, 2);
    HUDView_ShowToast(&g_hud, "", {0, 0, 0, 255});
    LanTest_ClientFeed(nullptr, 0, true);
    LanCommands_LockstepFrame(0.016f);
    EXPECT_NE(std::string(g_hud.toastText).find("与服务器断开连接"), std::string::npos) << g_hud.toastText;
    Lan_Shutdown();
}

// The LAN sink: every kind of order the world input or the HUD submits
// leaves as one timed command of the local seat with the wire's fields
// (the same bytes an older build sent), and is queued here for its tick too;
// the single-player kinds never travel.
TEST(LanSink, EveryOrderKindLeavesAsItsTimedCommand) {
    LanTest_HostOpenFake("Room", "Host");
    Lan_AddAISlot(2, 0);
    ASSERT_TRUE(Lan_CanStartGame());
    Lan_StartGame();
    ResetGameMultiplayer(Lan_GetRoomState(), Lan_GetLocalSlotIndex());
    LanCommands_BeginMatch();
    ASSERT_TRUE(Lan_LockstepActive());
    struct Case {
        int kind;
        int targetId, targetFlag, value, tileX, tileY, first, size;
        int wireKind, wireTileX, wireTileY;  // what the command's targetKind and tiles carry
    };
    const Case cases[] = {
        {PLAYER_ORDER_MOVE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {PLAYER_ORDER_FORMATION, 0, 0, 0, 0, 0, 16, 40, 0, 16, 40},
        {PLAYER_ORDER_ATTACK, 9, 1, 0, 0, 0, 0, 0, 1, 0, 0},
        {PLAYER_ORDER_REPAIR, 9, -1, 0, 0, 0, 0, 0, -1, 0, 0},
        {PLAYER_ORDER_CONSTRUCT, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {PLAYER_ORDER_BUILD, 0, 0, BUILDING_FUSION_PLANT, 12, 13, 0, 0, BUILDING_FUSION_PLANT, 12, 13},
        {PLAYER_ORDER_PRODUCE, 1, 0, UNIT_COMPILER, 0, 0, 0, 0, UNIT_COMPILER, 0, 0},
        {PLAYER_ORDER_CANCEL, 1, 0, 2, 0, 0, 0, 0, 0, 2, 0},
        {PLAYER_ORDER_TACTIC, 0, 0, TACTIC_PATROL, 0, 0, 0, 0, TACTIC_PATROL, 0, 0},
        {PLAYER_ORDER_STRIKE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {PLAYER_ORDER_HQ_UPGRADE, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        PlayerOrder o = {};
        o.kind = c.kind;
        o.faction = g_localPlayerFaction;
        o.unitCount = 2;
        o.unitIds[0] = 1;
        o.unitIds[1] = 3;
        o.targetId = c.targetId;
        o.targetFlag = c.targetFlag;
        o.value = c.value;
        o.tileX = c.tileX;
        o.tileY = c.tileY;
        o.groupFirst = c.first;
        o.groupSize = c.size;
        o.point = {321.0f, 654.0f};
        const int before = Lan_GetLockstep()->pendingCount;
        ASSERT_TRUE(PlayerOrder_Submit(&o)) << c.kind;
        ASSERT_EQ(Lan_GetLockstep()->pendingCount, before + 1) << c.kind;
        const LanCommand &w = Lan_GetLockstep()->pending[before].cmd;
        EXPECT_EQ(w.type, c.kind);
        EXPECT_EQ(w.senderSlot, 0);
        EXPECT_EQ(w.senderFaction, 1);
        EXPECT_EQ(w.unitCount, 2);
        EXPECT_EQ(w.unitIds[1], 3);
        EXPECT_EQ(w.targetId, c.targetId) << c.kind;
        EXPECT_EQ(w.targetKind, c.wireKind) << c.kind;
        EXPECT_EQ(w.tileX, c.wireTileX) << c.kind;
        EXPECT_EQ(w.tileY, c.wireTileY) << c.kind;
        EXPECT_EQ(w.x, 321.0f);
        EXPECT_EQ(w.y, 654.0f);
        // And back: the order every machine applies is the one given.
        PlayerOrder back;
        ASSERT_TRUE(LanCommand_ToOrder(&w, 1, &back));
        EXPECT_EQ(back.kind, o.kind);
        EXPECT_EQ(back.targetFlag, c.kind == PLAYER_ORDER_ATTACK || c.kind == PLAYER_ORDER_REPAIR ? c.targetFlag : 0);
        EXPECT_EQ(back.value, o.value) << c.kind;
        EXPECT_EQ(back.groupFirst, o.groupFirst);
        EXPECT_EQ(back.groupSize, o.groupSize);
    }
    // The injection and the tutorial's news are taken and never sent.
    const int before = Lan_GetLockstep()->pendingCount;
    for (int kind : {(int)PLAYER_ORDER_INJECT, (int)PLAYER_ORDER_TUTORIAL}) {
        PlayerOrder o = {};
        o.kind = kind;
        o.faction = 1;
        EXPECT_TRUE(PlayerOrder_Submit(&o));
    }
    EXPECT_EQ(Lan_GetLockstep()->pendingCount, before);
    Lan_Shutdown();
    PlayerOrder_SetSink(nullptr);
}

}  // namespace
