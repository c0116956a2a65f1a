// The economy: incomes, caps and the power grid of one faction per record.
//
// The grid is deliberately simple: consumers are ranked by creation order
// only. When the store hits zero with a deficit, the oldest running
// consumers are shut down one by one until production covers demand; when
// the store holds more than a small reserve and there is a surplus, the
// oldest switched-off consumers come back first, each only if it fits.
#include "sim/economy.h"

#include <algorithm>

#include "core/geometry.h"
#include "core/sim_state.h"
#include "sim/territory.h"

// One entry of the scratch consumer list, rebuilt on every update.
struct PowerConsumer {
    uint8_t isBuilding;
    int32_t poolIndex;
    int32_t powerSeq;
    float upkeep;
    uint8_t *offlineFlag;  // the entity's own `offline` byte
};

static const int MAX_CONSUMERS = MAX_UNITS + MAX_BUILDINGS;  // cannot overflow with the real pools

static int s_difficultyLevel = 0;
// Bit f set: faction f plays with the hardcore economy.
static uint32_t s_hardcoreFactions = 0;
static PowerConsumer s_consumers[MAX_CONSUMERS];

// Each faction's record, and the spares used until the shell binds its own.
static Economy s_spareRecords[FACTION_COUNT];
static Economy *s_factionRecords[FACTION_COUNT] = {nullptr, &s_spareRecords[1], &s_spareRecords[2],
                                                   &s_spareRecords[3], &s_spareRecords[4]};
// The single-player pair until a set-up says otherwise.
static const uint32_t PLAYER_FACTION_BITS = 0x1Eu;  // factions 1..4
static uint32_t s_factionsInPlay = (1u << FACTION_BLUE) | (1u << FACTION_RED);

// The part of the world held here, for the replay's keyframes.
[[maybe_unused]] static const bool s_stateRegistered =
    SimState_Register(&s_difficultyLevel, sizeof s_difficultyLevel) &&
    SimState_Register(&s_hardcoreFactions, sizeof s_hardcoreFactions) &&
    SimState_Register(s_consumers, sizeof s_consumers) &&
    SimState_Register(s_spareRecords, sizeof s_spareRecords) &&
    SimState_Register(s_factionRecords, sizeof s_factionRecords) &&
    SimState_Register(&s_factionsInPlay, sizeof s_factionsInPlay);

// Caps with no storage buildings, and the floors of the hardcore opponent.
static const float BASE_POWER_CAP = 300.0f;
static const float BASE_CHIP_CAP = 400.0f;
static const float BASE_COMPUTE_CAP = 250.0f;
static const float HARDCORE_MIN_POWER_CAP = 800.0f;
static const float HARDCORE_MIN_CHIP_CAP = 800.0f;
static const float HARDCORE_MIN_COMPUTE_CAP = 600.0f;
static const float HARDCORE_INCOME_FACTOR = 1.5f;

// Fallbacks for a table row that forgot its number, so the HQ and the
// storage buildings always do their job.
static const float HQ_FALLBACK_COMPUTE = 6.0f;
static const float HQ_FALLBACK_POWER = 15.0f;
static const float RELAY_FALLBACK_COMPUTE_CAP = 350.0f;
static const float FOUNDRY_FALLBACK_CHIP_CAP = 500.0f;
static const float BATTERY_FALLBACK_POWER_CAP = 800.0f;

// Income of one held relay node.
static const float NODE_CHIPS = 4.0f;
static const float NODE_COMPUTE = 6.0f;
static const float NODE_POWER = 10.0f;

// Power in store above which switched-off consumers may come back.
static const float RESTORE_RESERVE = 15.0f;

static bool IsPlayerFaction(int faction) { return faction >= FACTION_BLUE && faction <= FACTION_YELLOW; }

static bool IsHardcoreFaction(int faction) {
    return IsPlayerFaction(faction) && (s_hardcoreFactions >> faction) & 1u;
}

static float OrFallback(float value, float fallback) { return value > 0.0f ? value : fallback; }

// Clamp (core/geometry.h) counts a NaN stock as below the floor: left alone
// it would fail every later price test and never clamp again.

// Oldest first; sequence numbers compare as unsigned.
static bool OlderFirst(const PowerConsumer &a, const PowerConsumer &b) {
    return (uint32_t)a.powerSeq < (uint32_t)b.powerSeq;
}

void Economy_SetDifficulty(int level) {
    s_difficultyLevel = level;
    s_hardcoreFactions = level == 1 ? 1u << FACTION_RED : 0u;
}

int Economy_GetDifficulty(void) { return s_difficultyLevel; }

void Economy_SetHardcoreFaction(int faction, bool hardcore) {
    if (!IsPlayerFaction(faction)) return;
    if (hardcore) s_hardcoreFactions |= 1u << faction;
    else s_hardcoreFactions &= ~(1u << faction);
}

bool Economy_IsHardcoreFaction(int faction) { return IsHardcoreFaction(faction); }

void Economy_BindFactionRecord(int faction, Economy *record) {
    if (!IsPlayerFaction(faction)) return;
    s_factionRecords[faction] = record ? record : &s_spareRecords[faction];
}

Economy *Economy_ForFaction(int faction) { return IsPlayerFaction(faction) ? s_factionRecords[faction] : nullptr; }

void Economy_SetFactionsInPlay(uint32_t mask) { s_factionsInPlay = mask & PLAYER_FACTION_BITS; }

uint32_t Economy_GetFactionsInPlay(void) { return s_factionsInPlay; }

bool Economy_IsFactionInPlay(int faction) {
    return IsPlayerFaction(faction) && (s_factionsInPlay >> faction) & 1u;
}

void Economy_Init(Economy *econ, int faction) {
    if (!econ) return;
    const bool hard = IsHardcoreFaction(faction);
    econ->chips = hard ? 600.0f : 350.0f;
    econ->compute = hard ? 400.0f : 120.0f;
    econ->power = hard ? 600.0f : 250.0f;
    econ->powerCap = hard ? 800.0f : 300.0f;
    econ->chipCap = hard ? 800.0f : 400.0f;
    econ->computeCap = hard ? 600.0f : 250.0f;
    econ->powerNet = 15.0f;
    econ->powerProduction = 15.0f;
    econ->powerDemand = 0.0f;
    econ->chipRate = 0.0f;
    econ->computeRate = 6.0f;
    econ->offlineCount = 0;
}

bool Economy_CanAfford(const Economy *econ, float chips, float compute) {
    if (!econ) return false;
    // Written so that a NaN on either side makes the comparison false.
    return chips <= econ->chips && compute <= econ->compute;
}

bool Economy_Spend(Economy *econ, float chips, float compute) {
    if (!Economy_CanAfford(econ, chips, compute)) return false;
    econ->chips -= chips;
    econ->compute -= compute;
    return true;
}

void Economy_Add(Economy *econ, float chips, float compute, float power) {
    if (!econ) return;
    econ->chips += chips;
    econ->compute += compute;
    econ->power += power;
    if (econ->chips > econ->chipCap) econ->chips = econ->chipCap;
    if (econ->compute > econ->computeCap) econ->compute = econ->computeCap;
    if (econ->power > econ->powerCap) econ->power = econ->powerCap;
}

EconomyYield Economy_BuildingYield(int type) {
    EconomyYield y = {};
    if (!IsValidBuildingType(type)) return y;
    const BuildingConfig &cfg = G_BUILDING_CFG[type];
    y.chipRate = cfg.chipIncome;
    y.computeRate = cfg.computeIncome;
    y.powerRate = cfg.powerOutput;
    if (type == BUILDING_SUPERCOMPUTE_HQ) {
        y.computeRate = OrFallback(cfg.computeIncome, HQ_FALLBACK_COMPUTE);
        y.powerRate = OrFallback(cfg.powerOutput, HQ_FALLBACK_POWER);
    }
    // Only the three storage buildings raise a cap, each its own.
    if (type == BUILDING_QUANTUM_RELAY) y.computeCap = OrFallback(cfg.computeCapBonus, RELAY_FALLBACK_COMPUTE_CAP);
    if (type == BUILDING_WAFER_FOUNDRY) y.chipCap = OrFallback(cfg.chipCapBonus, FOUNDRY_FALLBACK_CHIP_CAP);
    if (type == BUILDING_BATTERY_NEXUS) y.powerCap = OrFallback(cfg.powerCapBonus, BATTERY_FALLBACK_POWER_CAP);
    return y;
}

EconomyYield Economy_NodeYield(void) { return {NODE_CHIPS, NODE_COMPUTE, NODE_POWER, 0.0f, 0.0f, 0.0f}; }

EconomyYield Economy_BaseCaps(void) { return {0.0f, 0.0f, 0.0f, BASE_CHIP_CAP, BASE_COMPUTE_CAP, BASE_POWER_CAP}; }

float Economy_IncomeFactor(int faction) { return IsHardcoreFaction(faction) ? HARDCORE_INCOME_FACTOR : 1.0f; }

// Sums incomes, production and caps of the faction's finished buildings and
// held nodes into the record.
static void SumIncomeAndCaps(Economy *econ, const Building *buildings, int buildingCount, int faction) {
    float chipRate = 0.0f, computeRate = 0.0f, production = 0.0f;
    float powerCap = BASE_POWER_CAP, chipCap = BASE_CHIP_CAP, computeCap = BASE_COMPUTE_CAP;

    for (int i = 0; buildings && i < buildingCount; i++) {
        const Building *b = &buildings[i];
        if (!b->active || b->faction != faction || b->underConstruction) continue;
        if (!IsValidBuildingType(b->type)) continue;
        const EconomyYield y = Economy_BuildingYield(b->type);
        // Storage keeps working without power: a brown-out must not destroy
        // the stock the player already holds.
        computeCap += y.computeCap;
        chipCap += y.chipCap;
        powerCap += y.powerCap;
        // The HQ draws no upkeep, so the grid never switches it off; it
        // yields whatever its flag says. Others rest on the flag the
        // previous frame's grid pass left.
        if (b->offline && b->type != BUILDING_SUPERCOMPUTE_HQ) continue;
        production += y.powerRate;
        chipRate += y.chipRate;
        computeRate += y.computeRate;
    }

    int nodeCount = 0;
    const RelayNode *nodes = Territory_GetNodes(&nodeCount);
    for (int n = 0; n < nodeCount; n++) {
        if (nodes[n].id <= 0 || nodes[n].owner != faction) continue;
        chipRate += NODE_CHIPS;
        computeRate += NODE_COMPUTE;
        production += NODE_POWER;
    }

    if (IsHardcoreFaction(faction)) {
        production *= HARDCORE_INCOME_FACTOR;
        chipRate *= HARDCORE_INCOME_FACTOR;
        computeRate *= HARDCORE_INCOME_FACTOR;
        powerCap = std::max(powerCap, HARDCORE_MIN_POWER_CAP);
        chipCap = std::max(chipCap, HARDCORE_MIN_CHIP_CAP);
        computeCap = std::max(computeCap, HARDCORE_MIN_COMPUTE_CAP);
    }

    econ->chipRate = chipRate;
    econ->computeRate = computeRate;
    econ->powerProduction = production;
    econ->powerCap = powerCap;
    econ->chipCap = chipCap;
    econ->computeCap = computeCap;
}

// Lists every finished building and every unit of the faction that draws
// power, switched off or not, buildings first, each in pool order.
static int BuildConsumerList(Building *buildings, int buildingCount, Unit *units, int unitCount,
                             int faction) {
    int n = 0;
    for (int i = 0; buildings && i < buildingCount && n < MAX_CONSUMERS; i++) {
        Building *b = &buildings[i];
        if (!b->active || b->faction != faction || b->underConstruction) continue;
        if (!IsValidBuildingType(b->type)) continue;
        const float upkeep = G_BUILDING_CFG[b->type].powerUpkeep;
        if (!(upkeep > 0.0f)) continue;
        s_consumers[n++] = {1, i, b->powerSeq, upkeep, &b->offline};
    }
    for (int i = 0; units && i < unitCount && n < MAX_CONSUMERS; i++) {
        Unit *u = &units[i];
        if (!u->active || u->faction != faction || !(u->powerUpkeep > 0.0f)) continue;
        s_consumers[n++] = {0, i, u->powerSeq, u->powerUpkeep, &u->offline};
    }
    return n;
}

void Economy_Update(Economy *econ, float dt, Building *buildings, int buildingCount, Unit *units,
                    int unitCount, int faction) {
    if (!econ) return;

    SumIncomeAndCaps(econ, buildings, buildingCount, faction);
    econ->chips += econ->chipRate * dt;
    econ->compute += econ->computeRate * dt;

    const int count = BuildConsumerList(buildings, buildingCount, units, unitCount, faction);
    float demand = 0.0f;
    int offline = 0;
    for (int i = 0; i < count; i++) {
        if (*s_consumers[i].offlineFlag) offline++;
        else demand += s_consumers[i].upkeep;
    }
    const float production = econ->powerProduction;
    const float net = production - demand;
    econ->power += net * dt;

    if (econ->power <= 0.0f) {
        // Brown-out: shed the oldest running consumers until the grid
        // balances, and not one more.
        if (net < 0.0f) {
            econ->power = 0.0f;
            std::sort(s_consumers, s_consumers + count, OlderFirst);
            for (int i = 0; i < count && production - demand < 0.0f; i++) {
                PowerConsumer &c = s_consumers[i];
                if (*c.offlineFlag) continue;
                *c.offlineFlag = 1;
                demand -= c.upkeep;
                offline++;
            }
        }
    } else if (econ->power > RESTORE_RESERVE && production > demand && offline > 0) {
        // Restoration in the same oldest-first order; a consumer that does
        // not fit stays off, and a smaller one further down may still fit.
        std::sort(s_consumers, s_consumers + count, OlderFirst);
        for (int i = 0; i < count; i++) {
            PowerConsumer &c = s_consumers[i];
            if (!*c.offlineFlag) continue;
            if (production >= demand + c.upkeep) {
                *c.offlineFlag = 0;
                demand += c.upkeep;
                offline--;
            }
        }
    }

    econ->powerDemand = demand;
    econ->powerNet = production - demand;
    econ->offlineCount = offline;
    econ->chips = Clamp(econ->chips, 0.0f, econ->chipCap);
    econ->compute = Clamp(econ->compute, 0.0f, econ->computeCap);
    econ->power = Clamp(econ->power, 0.0f, econ->powerCap);
}

void Economy_UpdateAll(float dt, Building *buildings, int buildingCount, Unit *units, int unitCount) {
    for (int f = FACTION_BLUE; f <= FACTION_YELLOW; f++)
        if (Economy_IsFactionInPlay(f))
            Economy_Update(Economy_ForFaction(f), dt, buildings, buildingCount, units, unitCount, f);
}
