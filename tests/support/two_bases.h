// A small two-sided world for tests of orders in the simulation: the
// 48-tile map, both sides' economies rich, each side's HQ (faction 2's at
// a tile of the test's choosing), and faction 1's compiler and worm near
// its base. Orders are built for faction 1.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "core/config.h"
#include "core/player_order.h"
#include "platform/platform_sys.h"
#include "sim/combat.h"
#include "sim/economy.h"
#include "sim/entity_manager.h"
#include "sim/pathfinder.h"
#include "sim/strike.h"

class TwoBasesTest : public ::testing::Test {
public:
    void TearDown() override { Economy_SetFactionsInPlay((1u << 1) | (1u << 2)); }

    // Faction 1's order of `kind` for `ids`, no target, with the modifier
    // bits `flags`.
    PlayerOrder Order(int kind, std::initializer_list<int> ids = {}, int flags = 0) const {
        PlayerOrder o = {};
        o.kind = kind;
        o.faction = 1;
        for (int id : ids) o.unitIds[o.unitCount++] = id;
        o.targetFlag = -1;
        if (flags != 0) PlayerOrder_SetFlags(&o, flags);
        return o;
    }

    Economy econ[3] = {};
    Building *hq1 = nullptr, *hq2 = nullptr;
    int compiler = 0, worm = 0;

protected:
    void BuildTwoBases(int enemyHqTile) {
        Config_SetMapSizeTiles(48);
        Pathfinder_Clear();
        EntityManager_Init();
        Combat_Init();
        Strike_Reset();
        GameRand_Reset();
        Economy_SetFactionsInPlay((1u << 1) | (1u << 2));
        for (int f = 1; f <= 2; f++) {
            Economy_BindFactionRecord(f, &econ[f]);
            Economy_Init(&econ[f], f);
            econ[f].chips = econ[f].chipCap = 3000.0f;
            econ[f].compute = econ[f].computeCap = 3000.0f;
        }
        hq1 = EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, 1, 8, 8, true);
        hq2 = EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, 2, enemyHqTile, enemyHqTile, true);
        Pathfinder_RegisterBuilding(hq1, true);
        Pathfinder_RegisterBuilding(hq2, true);
        compiler = EntityManager_SpawnUnit(UNIT_COMPILER, 1, 600.0f, 600.0f)->id;
        worm = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 1, 640.0f, 600.0f)->id;
    }
};
