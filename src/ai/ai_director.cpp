// The computer opponents: building decisions, unit purchases and attack
// waves, one director per player faction.
//
// Every random draw goes through GameRand in the order the steps below make
// them, director after director in faction order; a change in that order
// changes every later decision of the match, so keep it.
#include "ai/ai_director.h"

#include "core/sim_state.h"
#include "platform/platform_sys.h"
#include "core/config.h"
#include "core/geometry.h"
#include "sim/entity_manager.h"
#include "sim/hq_upgrade.h"
#include "sim/pathfinder.h"
#include "sim/strike.h"

// The single-player opponent's faction.
static const int AI_FACTION = FACTION_RED;

// Everything that differs between the two difficulties.
struct AiTuning {
    float firstProduction;
    float firstMacro;
    float firstWave;
    float macroBase;       // + GameRand() % 2
    float productionBase;  // + GameRand() % 2
    float waveBase;
    int waveSpread;  // + GameRand() % waveSpread
    int maxFusionWhileShort;
    int minFoundries;
    int minTurrets;
    int maxCitadelsAndHeavy;
    float firstHeavyAfter;
    float hubAfter;
    float citadelAfter;
    float secondHeavyAfter;  // negative: never
    float middlePhaseFrom;
    float latePhaseFrom;
    int waveMax;
    int waveMin;
    bool flankers;
    int engineers;   // engineers it keeps, rebuilding the lost
    int nodeSquad;   // armed units it sends to hold or retake a node
    float nodeReach;  // a node is its to hold up to this share of the way to the nearest opponent
    float firstStrikeAfter;  // match seconds before it fires its strike
};

// By difficulty level (0 standard, 1 hardcore, 2 easy). Easy builds at
// half the pace, leaves its first wave for two and a half minutes and
// sends small ones, so a new player meets its army only once a base stands.
static const AiTuning S_TUNING[AI_DIFFICULTY_COUNT] = {
    // standard
    {2.5f, 2.0f, 28.0f, 3.5f, 2.0f, 30.0f, 8, 3, 2, 2, 1, 35.0f, 55.0f, 70.0f, -1.0f, 60.0f, 160.0f, 8, 2, false, 2, 2,
     0.9f, 240.0f},
    // hardcore
    {1.2f, 1.5f, 18.0f, 2.0f, 1.0f, 16.0f, 6, 4, 3, 4, 2, 20.0f, 35.0f, 40.0f, 50.0f, 35.0f, 100.0f, 16, 4, true, 3, 4,
     1.0f, 0.0f},
    // easy
    {5.0f, 3.0f, 150.0f, 6.0f, 5.0f, 45.0f, 10, 3, 2, 1, 1, 120.0f, 180.0f, 240.0f, -1.0f, 180.0f, 360.0f, 6, 3, false,
     2, 2, 0.9f, 480.0f},
};

// Power counts as short with less than this margin of production over
// demand, or with less than the second figure of net gain per second.
static const float POWER_MARGIN = 25.0f;
static const float POWER_NET_FLOOR = 10.0f;
// Chips this close to their cap mean compute is what the base waits on.
static const float COMPUTE_BOUND_CHIP_SHARE = 0.9f;
static const int MAX_RELAYS = 2;
// Fusion plants it may build while the grid has switched consumers off.
static const int MAX_FUSION_BROWN_OUT = 10;
// A battery is worth building only while the store is small.
static const float BATTERY_UNTIL_CAP = 1200.0f;

// Site search centres, from the HQ's middle tile: the base one tile out
// toward its corner, the defences four tiles in toward the middle of the
// map. With the single-player HQ at (36, 36) on the 48-tile map that is
// (38, 38) and (33, 33).
static const int BASE_OUTWARD = 1, BASE_FIRST_RING = 2, BASE_LAST_RING = 10;
static const int DEFENCE_INWARD = 4, DEFENCE_FIRST_RING = 1, DEFENCE_LAST_RING = 8;
// Where a full corner grows: rings around a point this far toward the middle.
static const int GROWTH_INWARD = 8, GROWTH_LAST_RING = 8;
// Where the single-player opponent's HQ stands, its corner until it has one.
static const int DEFAULT_HOME_X = 36, DEFAULT_HOME_Y = 36;

// Waves 1 and 2 go for a relay node this often (percent).
static const int EARLY_NODE_CHANCE = 30;
static const int EARLY_NODE_WAVES = 2;
// Target class thresholds of the percentage draw (inclusive).
static const int PICK_DEFENCE_UPTO = 39;
static const int PICK_FACTORY_UPTO = 69;
static const int PICK_ECONOMY_UPTO = 84;
// Where waves walk and flank, in tiles of an n-tile map: a coordinate near
// the top or left edge is n/6, one near the bottom or right edge 17n/24
// (on the 48-tile map 8 and 34 tiles: world points 384 and 1632).
static const int NEAR_WORLD_PER_TILE = TILE_SIZE / 6;        // 8
static const int FAR_WORLD_PER_TILE = TILE_SIZE * 17 / 24;   // 34
static const int FLANK_MIN_EXCLUSIVE = 5;  // flank only with more members than this

// The wave a director runs: gathered, then sent, watched and, when beaten,
// pulled home. Members by unit id (a dead member's id finds nothing).
constexpr int AI_WAVE_MAX_MEMBERS = 16;
enum AiWaveState : int32_t { WAVE_NONE = 0, WAVE_GATHERING, WAVE_ATTACKING };

struct AiWaveTarget {
    Vector2 point;
    int32_t unitId;      // -1 none
    int32_t buildingId;  // -1 none
};

struct AiWave {
    int32_t state;
    int32_t memberIds[AI_WAVE_MAX_MEMBERS];
    int32_t memberCount;
    int32_t flankers;  // the first this many members flank
    Vector2 corner;    // the flank corner
    Vector2 rally;     // where it gathers
    AiWaveTarget target;
    float clock;          // seconds in the current state
    float targetHpSeen;   // the target's hit points at the last check
    float sinceProgress;  // seconds without the target losing hit points
};

// The chores that draw no number run once a second.
static const float TACTICS_PERIOD = 1.0f;

// One computer opponent.
struct AiDirector {
    uint8_t active;
    int32_t faction;
    int32_t difficulty;  // 1 hardcore, 0 standard
    float gameTime;      // seconds of match time seen; 0 until the first update
    float macroTimer;
    float productionTimer;
    float waveTimer;
    int32_t waveCount;   // waves triggered, also those too small to leave
    int32_t wavesSent;   // waves that left
    int32_t homeX, homeY;  // its HQ's top-left tile, kept while it stands
    float tacticsTimer;    // seconds until the next once-a-second round
    int32_t tacticsRound;  // rounds so far (the slower chores run every few)
    int32_t strikes;
    int32_t upgrades;
    int32_t sitesCancelled;
    int32_t scoutCursor;   // the next scouting point
    // What the macro step is saving for: production leaves this much in
    // the stores, so units never starve the base of what it decided on.
    float reserveChips, reserveCompute;
    AiWave wave;
};

static AiDirector s_directors[AI_MAX_DIRECTORS];
static uint8_t s_aiTutorialMode = 0;

// Wave members by pool slot, gathered afresh for every wave.
static int s_waveSlots[MAX_UNITS];

static bool IsPlayerFaction(int faction) { return faction >= FACTION_BLUE && faction <= FACTION_YELLOW; }

static AiDirector *DirectorOf(int faction) {
    return IsPlayerFaction(faction) ? &s_directors[faction - FACTION_BLUE] : nullptr;
}

static AiDirector &SinglePlayerDirector(void) { return *DirectorOf(AI_FACTION); }

static int ClampDifficulty(int level) {
    return level == AI_DIFFICULTY_HARDCORE || level == AI_DIFFICULTY_EASY ? level : AI_DIFFICULTY_STANDARD;
}

static const AiTuning &Tuning(const AiDirector &d) { return S_TUNING[ClampDifficulty(d.difficulty)]; }

static void StartTimers(AiDirector &d) {
    const AiTuning &t = Tuning(d);
    d.productionTimer = t.firstProduction;
    d.macroTimer = t.firstMacro;
    d.waveTimer = t.firstWave;
}

static void ResetDirector(AiDirector &d) {
    d.gameTime = 0.0f;
    StartTimers(d);
    d.waveCount = 0;
    d.wavesSent = 0;
    d.tacticsTimer = TACTICS_PERIOD;
    d.tacticsRound = 0;
    d.strikes = 0;
    d.upgrades = 0;
    d.sitesCancelled = 0;
    d.scoutCursor = 0;
    d.reserveChips = 0.0f;
    d.reserveCompute = 0.0f;
    d.wave = {};
}

// The faction's first HQ in pool order, or null.
static const Building *FirstHq(int faction) {
    const Building *buildings = EntityManager_GetAllBuildings(nullptr);
    const int high = EntityManager_GetBuildingHighWater();
    for (int i = 0; i < high; i++) {
        const Building &b = buildings[i];
        if (b.active && b.faction == faction && b.type == BUILDING_SUPERCOMPUTE_HQ) return &b;
    }
    return nullptr;
}

// The home corner follows the HQ while one stands.
static void RefreshHome(AiDirector &d) {
    const Building *hq = FirstHq(d.faction);
    if (!hq) return;
    d.homeX = hq->tileX;
    d.homeY = hq->tileY;
}

void AI_Init(void) {
    for (int i = 0; i < AI_MAX_DIRECTORS; i++) {
        AiDirector &d = s_directors[i];
        d.faction = FACTION_BLUE + i;
        d.active = d.faction == AI_FACTION;
        d.homeX = DEFAULT_HOME_X;
        d.homeY = DEFAULT_HOME_Y;
        ResetDirector(d);
    }
    s_aiTutorialMode = 0;
}

void AI_SetDifficulty(int level) {
    AiDirector &d = SinglePlayerDirector();
    d.difficulty = ClampDifficulty(level);
    if (d.gameTime == 0.0f) StartTimers(d);
}

int AI_GetDifficulty(void) { return SinglePlayerDirector().difficulty; }

void AI_ClearFactions(void) {
    for (AiDirector &d : s_directors) d.active = 0;
}

void AI_InitFaction(int faction, int difficulty) {
    AiDirector *d = DirectorOf(faction);
    if (!d) return;
    d->faction = faction;
    d->difficulty = ClampDifficulty(difficulty);
    d->active = 1;
    ResetDirector(*d);
    RefreshHome(*d);
}

bool AI_IsFactionActive(int faction) {
    const AiDirector *d = DirectorOf(faction);
    return d && d->active;
}

int AI_GetFactionDifficulty(int faction) {
    const AiDirector *d = DirectorOf(faction);
    return d ? d->difficulty : 0;
}

int AI_GetFactionWaveCount(int faction) {
    const AiDirector *d = DirectorOf(faction);
    return d ? d->waveCount : 0;
}

int AI_GetFactionWavesSent(int faction) {
    const AiDirector *d = DirectorOf(faction);
    return d ? d->wavesSent : 0;
}

int AI_GetFactionStrikes(int faction) {
    const AiDirector *d = DirectorOf(faction);
    return d ? d->strikes : 0;
}

int AI_GetFactionUpgrades(int faction) {
    const AiDirector *d = DirectorOf(faction);
    return d ? d->upgrades : 0;
}

int AI_GetFactionSitesCancelled(int faction) {
    const AiDirector *d = DirectorOf(faction);
    return d ? d->sitesCancelled : 0;
}

void AI_SetTutorialMode(bool on) { s_aiTutorialMode = on ? 1 : 0; }

bool AI_IsTutorialMode(void) { return s_aiTutorialMode != 0; }

float AI_GetTimeUntilNextWave(void) { return SinglePlayerDirector().waveTimer; }

int AI_GetWaveCount(void) { return SinglePlayerDirector().waveCount; }

int AI_CountFactionBuildings(int faction, int type) {
    int count = 0;
    Building *buildings = EntityManager_GetAllBuildings(nullptr);
    const int high = EntityManager_GetBuildingHighWater();
    for (int i = 0; i < high; i++) {
        const Building &b = buildings[i];
        if (b.active && b.faction == faction && b.type == type) count++;
    }
    return count;
}

int AI_CountEnemyBuildings(int type) { return AI_CountFactionBuildings(AI_FACTION, type); }

// ---------------------------------------------------------------- geometry

// The map corner a director plays from, by its home: +1 where the middle of
// the map lies to the right (or below) of the HQ, -1 where it lies left (above).
static int TowardMiddle(int homeTile, int mapSize) { return homeTile + 1 < mapSize / 2 ? 1 : -1; }

// A world coordinate near the edge on the `side` (-1 top/left, +1
// bottom/right) of the current map.
static float EdgeCoordinate(int side) {
    const int n = Config_GetMapSizeTiles();
    return (float)(n * (side < 0 ? NEAR_WORLD_PER_TILE : FAR_WORLD_PER_TILE));
}

bool AI_FindClearBuildingLocation(int centerX, int centerY, int widthTiles, int heightTiles, int firstRing,
                               int lastRing, int *outX, int *outY) {
    const int mapSize = Config_GetMapSizeTiles();
    for (int r = firstRing; r <= lastRing; r++) {
        for (int dy = -r; dy <= r; dy++) {
            for (int dx = -r; dx <= r; dx++) {
                if (dx != -r && dx != r && dy != -r && dy != r) continue;
                const int x = centerX + dx;
                const int y = centerY + dy;
                if (x + widthTiles >= mapSize - 2 || y + heightTiles >= mapSize - 2) continue;
                if (!Pathfinder_IsAreaWalkable(x, y, widthTiles + 1, heightTiles + 1)) continue;
                if (outX) *outX = x;
                if (outY) *outY = y;
                return true;
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------- macro

static const int NO_BUILDING = -1;

// What the macro step does with a rule's building: build it, or first
// raise the HQ to the level it needs (a relay first when its price needs a
// bigger compute store), or pass over it.
enum MacroAction : int { MACRO_BUILD, MACRO_UPGRADE, MACRO_SKIP };

// A rule's building as the base can have it. A type the HQ's level does not
// allow yet asks for the upgrade (passed over while one runs or when the
// step's price lies over the caps); a price over the compute cap asks for a
// quantum relay first, one over the chip cap is passed over: the macro
// never waits for what it can never pay.
static int Realise(const Economy *econ, int hqLevel, bool hqUpgrading, int type, int *outType) {
    *outType = type;
    const BuildingConfig &cfg = G_BUILDING_CFG[type];
    if (cfg.requiredHqLevel > hqLevel) {
        const HqUpgradeStep *step = HqUpgrade_GetStep(hqLevel + 1);
        if (hqUpgrading || !step || step->costChips > econ->chipCap || step->costCompute > econ->computeCap)
            return MACRO_SKIP;
        return MACRO_UPGRADE;
    }
    if (cfg.costChips > econ->chipCap) return MACRO_SKIP;
    if (cfg.costCompute > econ->computeCap) {
        if (type == BUILDING_QUANTUM_RELAY) return MACRO_SKIP;
        return Realise(econ, hqLevel, hqUpgrading, BUILDING_QUANTUM_RELAY, outType);
    }
    return MACRO_BUILD;
}

// The building the base needs next, the first rule that applies; the HQ
// level and the caps then decide whether it is built, the HQ upgraded
// first, a relay built first, or the rule passed over for the next.
static int ChooseBuilding(const AiDirector &d, const Economy *econ, int hqLevel, bool hqUpgrading, int *action) {
    const AiTuning &t = Tuning(d);
    const int f = d.faction;
    const int fusion = AI_CountFactionBuildings(f, BUILDING_FUSION_PLANT);
    const int foundries = AI_CountFactionBuildings(f, BUILDING_WAFER_FOUNDRY);
    const int batteries = AI_CountFactionBuildings(f, BUILDING_BATTERY_NEXUS);
    const int robotics = AI_CountFactionBuildings(f, BUILDING_ROBOTICS_FACTORY);
    const int heavy = AI_CountFactionBuildings(f, BUILDING_HEAVY_WAR_FACTORY);
    const int turrets = AI_CountFactionBuildings(f, BUILDING_LASER_TURRET);
    const int citadels = AI_CountFactionBuildings(f, BUILDING_CYBER_SECURITY_CENTER);
    const int hubs = AI_CountFactionBuildings(f, BUILDING_MAINTENANCE_HUB);
    const int relays = AI_CountFactionBuildings(f, BUILDING_QUANTUM_RELAY);
    const float now = d.gameTime;

    int candidates[12];
    int count = 0;
    // Every base opens with a foundry, whatever it already earns from a
    // relay node: a node can be lost, and an opening that depends on which
    // corner a faction starts in is not a fair one.
    if (foundries == 0) candidates[count++] = BUILDING_WAFER_FOUNDRY;
    const bool powerShort =
        econ->powerDemand + POWER_MARGIN > econ->powerProduction || econ->powerNet < POWER_NET_FLOOR;
    if (powerShort && fusion < t.maxFusionWhileShort) candidates[count++] = BUILDING_FUSION_PLANT;
    // Consumers switched off for want of power (factories among them) stall
    // the whole base: more plants, whatever the limit above.
    else if (econ->offlineCount > 0 && fusion < MAX_FUSION_BROWN_OUT) candidates[count++] = BUILDING_FUSION_PLANT;
    if (robotics == 0) candidates[count++] = BUILDING_ROBOTICS_FACTORY;
    if (foundries < t.minFoundries) candidates[count++] = BUILDING_WAFER_FOUNDRY;
    if (batteries == 0 && econ->powerCap < BATTERY_UNTIL_CAP) candidates[count++] = BUILDING_BATTERY_NEXUS;
    if (turrets < t.minTurrets) candidates[count++] = BUILDING_LASER_TURRET;
    // Compute limits the base when chips pile up unspent (everything
    // waits on compute) or the compute store itself is full: a relay adds
    // compute income and store (once the HQ allows one).
    const bool computeLimits = econ->chips >= COMPUTE_BOUND_CHIP_SHARE * econ->chipCap ||
                               econ->compute >= econ->computeCap - 1.0f;
    if (computeLimits && relays < MAX_RELAYS && now > t.firstHeavyAfter) candidates[count++] = BUILDING_QUANTUM_RELAY;
    // Rules 6-8 wait for their time, in order; meanwhile only rule 10 may
    // apply.
    if (heavy == 0) {
        if (now > t.firstHeavyAfter) candidates[count++] = BUILDING_HEAVY_WAR_FACTORY;
    } else if (hubs == 0) {
        if (now > t.hubAfter) candidates[count++] = BUILDING_MAINTENANCE_HUB;
    } else if (citadels < t.maxCitadelsAndHeavy) {
        if (now > t.citadelAfter) candidates[count++] = BUILDING_CYBER_SECURITY_CENTER;
    }
    const bool laterRulesDone = heavy > 0 && hubs > 0 && citadels >= t.maxCitadelsAndHeavy;
    if (robotics == 1) candidates[count++] = BUILDING_ROBOTICS_FACTORY;
    if (laterRulesDone && heavy < t.maxCitadelsAndHeavy && t.secondHeavyAfter >= 0.0f && now > t.secondHeavyAfter)
        candidates[count++] = BUILDING_HEAVY_WAR_FACTORY;

    for (int i = 0; i < count; i++) {
        int type = NO_BUILDING;
        const int a = Realise(econ, hqLevel, hqUpgrading, candidates[i], &type);
        if (a == MACRO_SKIP) continue;
        *action = a;
        return type;
    }
    *action = MACRO_SKIP;
    return NO_BUILDING;
}

// The first tile of the spiral where the building stands in the open: a
// free tile all round it, so no site is walled in (its engineers reach it)
// and none walls in another.
static bool FindOpenSite(int centerX, int centerY, int w, int h, int firstRing, int lastRing, int *outX, int *outY) {
    const int mapSize = Config_GetMapSizeTiles();
    for (int r = firstRing; r <= lastRing; r++) {
        for (int dy = -r; dy <= r; dy++) {
            for (int dx = -r; dx <= r; dx++) {
                if (dx != -r && dx != r && dy != -r && dy != r) continue;
                const int x = centerX + dx, y = centerY + dy;
                if (x < 2 || y < 2 || x + w >= mapSize - 2 || y + h >= mapSize - 2) continue;
                if (!Pathfinder_IsAreaWalkable(x - 1, y - 1, w + 2, h + 2)) continue;
                *outX = x;
                *outY = y;
                return true;
            }
        }
    }
    return false;
}

static void MacroStep(AiDirector &d, Economy *econ) {
    const AiTuning &t = Tuning(d);
    d.macroTimer = (float)(GameRand() % 2) + t.macroBase;

    Building *hq = const_cast<Building *>(FirstHq(d.faction));
    // Without an HQ (a hand-built test world) every level counts as reached.
    const int hqLevel = hq ? hq->hqLevel : HQ_MAX_LEVEL;
    int action = MACRO_SKIP;
    const int type = ChooseBuilding(d, econ, hqLevel, hq && hq->upgrading, &action);
    d.reserveChips = d.reserveCompute = 0.0f;
    if (action == MACRO_UPGRADE) {
        const HqUpgradeStep *step = HqUpgrade_GetStep(hqLevel + 1);
        if (HqUpgrade_Apply(hq, d.faction, econ) == HQ_UPGRADE_STARTED) {
            d.upgrades++;
        } else if (step) {
            d.reserveChips = step->costChips;
            d.reserveCompute = step->costCompute;
        }
        return;
    }
    if (action != MACRO_BUILD || !IsValidBuildingType(type)) return;
    const BuildingConfig &cfg = G_BUILDING_CFG[type];
    if (!Economy_CanAfford(econ, cfg.costChips, cfg.costCompute)) {
        d.reserveChips = cfg.costChips;
        d.reserveCompute = cfg.costCompute;
        return;
    }

    // The search centres around the HQ's middle tile, mirrored by corner.
    RefreshHome(d);
    const int n = Config_GetMapSizeTiles();
    const int midX = d.homeX + 1, midY = d.homeY + 1;
    const int inX = TowardMiddle(d.homeX, n), inY = TowardMiddle(d.homeY, n);
    const bool defence = type == BUILDING_LASER_TURRET || type == BUILDING_CYBER_SECURITY_CENTER;
    int x = 0, y = 0;
    bool found =
        defence ? FindOpenSite(midX + DEFENCE_INWARD * inX, midY + DEFENCE_INWARD * inY, cfg.widthTiles,
                               cfg.heightTiles, DEFENCE_FIRST_RING, DEFENCE_LAST_RING, &x, &y)
                : FindOpenSite(midX - BASE_OUTWARD * inX, midY - BASE_OUTWARD * inY, cfg.widthTiles,
                               cfg.heightTiles, BASE_FIRST_RING, BASE_LAST_RING, &x, &y);
    // A base that has filled its corner (the small map fills fast) grows
    // toward the middle of the map.
    if (!found)
        found = FindOpenSite(midX + GROWTH_INWARD * inX, midY + GROWTH_INWARD * inY, cfg.widthTiles, cfg.heightTiles,
                             0, GROWTH_LAST_RING, &x, &y);
    if (!found) return;
    Economy_Spend(econ, cfg.costChips, cfg.costCompute);
    // A construction site: the engineers' chore below sends them to it.
    EntityManager_SpawnBuilding(type, d.faction, x, y, false);
}

// ---------------------------------------------------------------- production

static int ChooseUnit(const AiDirector &d, int r) {
    const AiTuning &t = Tuning(d);
    if (d.gameTime < t.middlePhaseFrom) {
        if (r <= 54) return UNIT_WORM_PROBE;
        if (r <= 84) return UNIT_BOTNET_SWARM;
        return UNIT_PING_SCOUT;
    }
    if (d.gameTime < t.latePhaseFrom) {
        if (r <= 29) return UNIT_WORM_PROBE;
        if (r <= 59) return UNIT_BOTNET_SWARM;
        if (r <= 87) return UNIT_TROJAN_INJECTOR;
        return UNIT_OVERFLOW_DISRUPTOR;
    }
    if (r <= 19) return UNIT_BOTNET_SWARM;
    if (r <= 49) return UNIT_TROJAN_INJECTOR;
    if (r <= 79) return UNIT_OVERFLOW_DISRUPTOR;
    return UNIT_ROOT_ESCALATOR;
}

// One scout is eyes enough; the table's later scouts become worms.
static const int MAX_SCOUTS = 1;

static int CountFactionUnits(int faction, int type) {
    const Unit *units = EntityManager_GetAllUnits(nullptr);
    const int high = EntityManager_GetUnitHighWater();
    int count = 0;
    for (int i = 0; i < high; i++)
        if (units[i].active && units[i].faction == faction && units[i].type == type) count++;
    return count;
}

// The next cheaper armed type down the line, for a pick no factory of the
// faction can build or whose price lies over the stores' caps.
static int CheaperUnit(int type) {
    switch (type) {
        case UNIT_ROOT_ESCALATOR: return UNIT_OVERFLOW_DISRUPTOR;
        case UNIT_OVERFLOW_DISRUPTOR: return UNIT_TROJAN_INJECTOR;
        case UNIT_TROJAN_INJECTOR: return UNIT_BOTNET_SWARM;
        case UNIT_BOTNET_SWARM: return UNIT_WORM_PROBE;
        default: return -1;
    }
}

static void ProductionStep(AiDirector &d, Economy *econ) {
    const AiTuning &t = Tuning(d);
    d.productionTimer = (float)(GameRand() % 2) + t.productionBase;
    int type = ChooseUnit(d, GameRand() % 100);
    if (type == UNIT_PING_SCOUT && CountFactionUnits(d.faction, UNIT_PING_SCOUT) >= MAX_SCOUTS) type = UNIT_WORM_PROBE;
    // Never wait for a unit it cannot have: step down to one it can.
    while (type >= 0 && type != UNIT_PING_SCOUT &&
           (G_UNIT_CFG[type].costChips > econ->chipCap || G_UNIT_CFG[type].costCompute > econ->computeCap ||
            !EntityManager_FindBestFactoryForUnit(type, d.faction)))
        type = CheaperUnit(type);
    if (type < 0) return;
    const UnitConfig &cfg = G_UNIT_CFG[type];
    if (!Economy_CanAfford(econ, cfg.costChips + d.reserveChips, cfg.costCompute + d.reserveCompute)) return;
    // Paid only once a factory has taken the order.
    if (EntityManager_QueueUnitAuto(type, d.faction)) Economy_Spend(econ, cfg.costChips, cfg.costCompute);
}

// ---------------------------------------------------------------- waves

typedef AiWaveTarget WaveTarget;

// Whom a wave goes for: `victim` when one was chosen, else any faction but
// the director's own and the neutral one.
struct WaveAim {
    int faction;  // the director's
    int victim;   // 0: any opponent
};

static bool IsOpponent(const WaveAim &aim, int faction) {
    if (faction == FACTION_NEUTRAL || faction == aim.faction) return false;
    return aim.victim == FACTION_NEUTRAL || faction == aim.victim;
}

// The opponent whose first HQ stands nearest to the director's home (the
// earlier HQ in the pool on a tie); 0 when no opponent has an HQ. With one
// opponent, as in single player, that is simply it.
static int ChooseVictim(const AiDirector &d) {
    const Building *buildings = EntityManager_GetAllBuildings(nullptr);
    const int high = EntityManager_GetBuildingHighWater();
    int victim = FACTION_NEUTRAL;
    int bestDistance = 0;
    for (int i = 0; i < high; i++) {
        const Building &b = buildings[i];
        if (!b.active || b.type != BUILDING_SUPERCOMPUTE_HQ) continue;
        if (b.faction == FACTION_NEUTRAL || b.faction == d.faction) continue;
        const int dx = b.tileX - d.homeX, dy = b.tileY - d.homeY;
        const int distance = dx * dx + dy * dy;
        if (victim == FACTION_NEUTRAL || distance < bestDistance) {
            victim = b.faction;
            bestDistance = distance;
        }
    }
    return victim;
}

// Waves 1 and 2 may go for the first relay node not yet held by the director.
static bool PickNode(const AiDirector &d, const RelayNode *nodes, int nodeCount, WaveTarget *out) {
    if (d.waveCount > EARLY_NODE_WAVES) return false;
    const int draw = GameRand() % 100;
    if (draw >= EARLY_NODE_CHANCE || !nodes) return false;
    for (int i = 0; i < nodeCount; i++) {
        const RelayNode &n = nodes[i];
        if (n.id <= 0 || n.owner == d.faction) continue;
        *out = {{(n.tileX + 1) * (float)TILE_SIZE, (n.tileY + 1) * (float)TILE_SIZE}, -1, -1};
        return true;
    }
    return false;
}

// An opponent's building, by a weighted choice between the first of each
// class in the pool. Relays and batteries are never chosen.
static bool PickBuilding(const WaveAim &aim, WaveTarget *out) {
    const Building *hq = nullptr, *defence = nullptr, *factory = nullptr, *economy = nullptr;
    Building *buildings = EntityManager_GetAllBuildings(nullptr);
    const int high = EntityManager_GetBuildingHighWater();
    for (int i = 0; i < high; i++) {
        const Building &b = buildings[i];
        if (!b.active || !IsOpponent(aim, b.faction)) continue;
        switch (b.type) {
            case BUILDING_SUPERCOMPUTE_HQ:
                if (!hq) hq = &b;
                break;
            case BUILDING_CYBER_SECURITY_CENTER:
            case BUILDING_LASER_TURRET:
                if (!defence) defence = &b;
                break;
            case BUILDING_ROBOTICS_FACTORY:
            case BUILDING_HEAVY_WAR_FACTORY:
                if (!factory) factory = &b;
                break;
            case BUILDING_FUSION_PLANT:
            case BUILDING_WAFER_FOUNDRY:
            case BUILDING_MAINTENANCE_HUB:
                if (!economy) economy = &b;
                break;
            default:
                break;
        }
    }
    const int r = GameRand() % 100;
    const Building *pick = nullptr;
    if (defence && r <= PICK_DEFENCE_UPTO) pick = defence;
    else if (factory && r <= PICK_FACTORY_UPTO) pick = factory;
    else if (economy && r <= PICK_ECONOMY_UPTO) pick = economy;
    else if (hq) pick = hq;
    else if (defence) pick = defence;
    else if (factory) pick = factory;
    else pick = economy;
    if (!pick) return false;
    *out = {BuildingCentre(pick), -1, pick->id};
    return true;
}

// The first opponent unit in the pool, else the far corner across the map
// from the director's own.
static WaveTarget PickUnitOrFallback(const AiDirector &d, const WaveAim &aim) {
    Unit *units = EntityManager_GetAllUnits(nullptr);
    const int high = EntityManager_GetUnitHighWater();
    for (int i = 0; i < high; i++) {
        const Unit &u = units[i];
        if (u.active && IsOpponent(aim, u.faction)) return {u.pos, u.id, -1};
    }
    const int n = Config_GetMapSizeTiles();
    return {{EdgeCoordinate(TowardMiddle(d.homeX, n)), EdgeCoordinate(TowardMiddle(d.homeY, n))}, -1, -1};
}

static bool IsWaveCandidate(const AiDirector &d, const Unit &u) {
    return u.active && u.faction == d.faction && !u.offline && !u.isRecon && u.damage > 0.0f &&
           (u.order == ORDER_NONE || u.order == ORDER_PATROL);
}

// How a wave is gathered, watched and pulled back.
static const float GATHER_RADIUS = 5.0f * TILE_SIZE;  // from the rally point
static const int GATHERED_SHARE = 75;                 // percent of the living members
static const float GATHER_TIMEOUT = 20.0f;            // seconds: leave with whoever came
static const int RETREAT_SHARE = 35;                  // percent of the members it left with
static const float STUCK_AFTER = 12.0f;               // seconds near a target that loses nothing
static const float NEAR_TARGET = 8.0f * TILE_SIZE;

static Unit *Member(const AiWave &w, int k) {
    Unit *u = EntityManager_GetUnit(w.memberIds[k]);
    return u && u->active ? u : nullptr;
}

static int LivingMembers(const AiWave &w) {
    int alive = 0;
    for (int k = 0; k < w.memberCount; k++) alive += Member(w, k) ? 1 : 0;
    return alive;
}

static Vector2 MembersCentre(const AiWave &w) {
    Vector2 sum = {0.0f, 0.0f};
    int alive = 0;
    for (int k = 0; k < w.memberCount; k++) {
        const Unit *u = Member(w, k);
        if (!u) continue;
        sum.x += u->pos.x;
        sum.y += u->pos.y;
        alive++;
    }
    if (alive == 0) return w.rally;
    return {sum.x / (float)alive, sum.y / (float)alive};
}

static bool Gathered(const AiWave &w) {
    int alive = 0, near = 0;
    for (int k = 0; k < w.memberCount; k++) {
        const Unit *u = Member(w, k);
        if (!u) continue;
        alive++;
        if (Dist(u->pos, w.rally) <= GATHER_RADIUS) near++;
    }
    return alive > 0 && near * 100 >= alive * GATHERED_SHARE;
}

// Where a beaten wave goes and defenders wait: in front of the HQ, toward
// the middle of the map.
static Vector2 HomeRally(const AiDirector &d) {
    const int n = Config_GetMapSizeTiles();
    return {((float)d.homeX + 1.5f + 3.0f * (float)TowardMiddle(d.homeX, n)) * TILE_SIZE,
            ((float)d.homeY + 1.5f + 3.0f * (float)TowardMiddle(d.homeY, n)) * TILE_SIZE};
}

// One member's orders toward the wave's target: flankers by the flank
// corner, the rest straight at the target entity, or walking to a point
// target ready to fight what they find there.
static void OrderMember(Unit *u, const AiWave &w, bool flank) {
    const AiWaveTarget &target = w.target;
    const bool hasTargetEntity = target.unitId > 0 || target.buildingId > 0;
    if (flank) {
        EntityManager_UnitMoveTo(u, w.corner.x, w.corner.y);
        if (u->pathCount < MAX_PATH_POINTS) u->path[u->pathCount++] = target.point;
        u->order = ORDER_ATTACK;
        u->targetUnitId = target.unitId;
        u->targetBuildingId = target.buildingId;
    } else if (hasTargetEntity) {
        EntityManager_UnitAttackTarget(u, target.unitId, target.buildingId);
    } else {
        EntityManager_UnitMoveTo(u, target.point.x, target.point.y);
        u->order = ORDER_ATTACK;
        u->targetUnitId = -1;
        u->targetBuildingId = -1;
    }
}

// The opponent building nearest to `from`, other than `except`; relays and
// batteries last (they shoot nothing and make nothing). False when the
// opponent has no building left.
static bool NearestOpponentBuilding(const WaveAim &aim, Vector2 from, int except, AiWaveTarget *out) {
    const Building *buildings = EntityManager_GetAllBuildings(nullptr);
    const int high = EntityManager_GetBuildingHighWater();
    const Building *best = nullptr;
    float bestScore = 0.0f;
    for (int i = 0; i < high; i++) {
        const Building &b = buildings[i];
        if (!b.active || b.id == except || !IsOpponent(aim, b.faction)) continue;
        float score = Dist(BuildingCentre(&b), from);
        if (b.type == BUILDING_QUANTUM_RELAY || b.type == BUILDING_BATTERY_NEXUS) score += 20.0f * TILE_SIZE;
        if (!best || score < bestScore) {
            best = &b;
            bestScore = score;
        }
    }
    if (!best) return false;
    *out = {BuildingCentre(best), -1, best->id};
    return true;
}

static void LaunchWave(AiDirector &d) {
    AiWave &w = d.wave;
    // A target that fell while the wave gathered gives way to the nearest.
    if (w.target.buildingId > 0 && !EntityManager_GetBuilding(w.target.buildingId)) {
        const WaveAim aim = {d.faction, ChooseVictim(d)};
        if (!NearestOpponentBuilding(aim, w.rally, -1, &w.target)) w.target = PickUnitOrFallback(d, aim);
    }
    for (int k = 0; k < w.memberCount; k++)
        if (Unit *u = Member(w, k)) OrderMember(u, w, k < w.flankers);
    w.state = WAVE_ATTACKING;
    w.clock = 0.0f;
    w.sinceProgress = 0.0f;
    const Building *b = w.target.buildingId > 0 ? EntityManager_GetBuilding(w.target.buildingId) : nullptr;
    w.targetHpSeen = b ? b->hp : 0.0f;
}

static void WaveStep(AiDirector &d, const RelayNode *nodes, int nodeCount) {
    const AiTuning &t = Tuning(d);
    d.waveCount++;
    d.waveTimer = (float)(GameRand() % t.waveSpread) + t.waveBase;

    Unit *units = EntityManager_GetAllUnits(nullptr);
    const int high = EntityManager_GetUnitHighWater();
    // Late in a match its waves grow by half, so a base that only ever
    // digs in is still broken in the end.
    const int waveMax = d.gameTime >= t.latePhaseFrom ? t.waveMax + t.waveMax / 2 : t.waveMax;
    int members = 0;
    for (int i = 0; i < high && members < waveMax && members < AI_WAVE_MAX_MEMBERS; i++)
        if (IsWaveCandidate(d, units[i])) s_waveSlots[members++] = i;
    // Too few to leave: the wave number is spent all the same.
    if (members < t.waveMin) return;
    d.wavesSent++;

    RefreshHome(d);
    const WaveAim aim = {d.faction, ChooseVictim(d)};
    WaveTarget target;
    if (!PickNode(d, nodes, nodeCount, &target) && !PickBuilding(aim, &target)) target = PickUnitOrFallback(d, aim);

    // The flank corners are the two beside the director's own: along its
    // own column toward the far row, or along its own row toward the far
    // column.
    const int n = Config_GetMapSizeTiles();
    const int sideX = -TowardMiddle(d.homeX, n), sideY = -TowardMiddle(d.homeY, n);
    const Vector2 flankEven = {EdgeCoordinate(sideX), EdgeCoordinate(-sideY)};
    const Vector2 flankOdd = {EdgeCoordinate(-sideX), EdgeCoordinate(sideY)};
    const int flankers = (t.flankers && members > FLANK_MIN_EXCLUSIVE) ? (2 * members) / 5 : 0;
    const Vector2 corner = (GameRand() % 2 == 0) ? flankEven : flankOdd;

    // A new wave takes over the record; an earlier one still out keeps its
    // orders.
    AiWave &w = d.wave;
    w = {};
    for (int k = 0; k < members; k++) w.memberIds[k] = units[s_waveSlots[k]].id;
    w.memberCount = members;
    w.flankers = flankers;
    w.corner = corner;
    w.target = target;
    w.rally = MembersCentre(w);
    // Members strung out across the map meet first, so that the wave
    // arrives as one; a wave standing together leaves at once.
    if (Gathered(w)) {
        LaunchWave(d);
        return;
    }
    w.state = WAVE_GATHERING;
    for (int k = 0; k < members; k++) EntityManager_UnitMoveTo(Member(w, k), w.rally.x, w.rally.y);
}

// Once a second while a wave is out: launch it when gathered, keep its
// members on the target, move it off a target it cannot hurt or that fell,
// and pull it home when it has lost most of its strength.
static void WaveControl(AiDirector &d) {
    AiWave &w = d.wave;
    if (w.state == WAVE_NONE) return;
    const int alive = LivingMembers(w);
    if (alive == 0) {
        w.state = WAVE_NONE;
        return;
    }
    w.clock += TACTICS_PERIOD;
    if (w.state == WAVE_GATHERING) {
        if (Gathered(w) || w.clock >= GATHER_TIMEOUT) LaunchWave(d);
        return;
    }
    if (alive * 100 < w.memberCount * RETREAT_SHARE) {
        RefreshHome(d);
        const Vector2 home = HomeRally(d);
        for (int k = 0; k < w.memberCount; k++)
            if (Unit *u = Member(w, k)) EntityManager_UnitMoveTo(u, home.x, home.y);
        w.state = WAVE_NONE;
        return;
    }
    const Vector2 centre = MembersCentre(w);
    const WaveAim aim = {d.faction, ChooseVictim(d)};
    bool retarget = false;
    int except = -1;
    if (w.target.buildingId > 0) {
        const Building *b = EntityManager_GetBuilding(w.target.buildingId);
        if (!b) {
            retarget = true;
        } else if (Dist(centre, w.target.point) <= NEAR_TARGET) {
            if (b->hp < w.targetHpSeen - 0.5f) w.sinceProgress = 0.0f;
            else w.sinceProgress += TACTICS_PERIOD;
            if (w.sinceProgress >= STUCK_AFTER) {
                retarget = true;
                except = b->id;
            }
        }
        if (b) w.targetHpSeen = b->hp;
    } else if (w.target.unitId > 0) {
        retarget = !EntityManager_GetUnit(w.target.unitId);
    }
    if (retarget) {
        if (!NearestOpponentBuilding(aim, centre, except, &w.target)) {
            w.target = PickUnitOrFallback(d, aim);
        }
        w.sinceProgress = 0.0f;
        const Building *b = w.target.buildingId > 0 ? EntityManager_GetBuilding(w.target.buildingId) : nullptr;
        w.targetHpSeen = b ? b->hp : 0.0f;
    }
    const bool pointTarget = w.target.unitId <= 0 && w.target.buildingId <= 0;
    int idle = 0;
    for (int k = 0; k < w.memberCount; k++) {
        Unit *u = Member(w, k);
        if (!u) continue;
        // A member that finished a fight on the way (or every member, on a
        // new target) goes back to the wave's business.
        if (u->order == ORDER_NONE || retarget) {
            if (pointTarget && u->order == ORDER_NONE) {
                idle++;
                continue;
            }
            OrderMember(u, w, false);
        }
    }
    // A wave sent to a point is done once all of it stands there.
    if (pointTarget && idle == alive) w.state = WAVE_NONE;
}

// ---------------------------------------------------------------- chores
// Once a second, drawing no number: engineers, defence, nodes, scouts, the
// strike and the running wave.

static const float SITE_START_PROGRESS = 0.05f;  // a site nobody has worked on
static const float SITE_ABANDON_AFTER = 60.0f;   // seconds unstarted before it is cancelled
// The base it defends: a quarter of the map's edge around the HQ's centre
// (8 tiles on the small map, where the corners are close, up to 14), and
// its defenders come from twice as far.
static const int DEFEND_MIN_TILES = 8, DEFEND_MAX_TILES = 14;
static const int RECALL_INTRUDERS = 3;      // intruders that bring a wave home
static const int NODE_ROUNDS = 3;           // nodes every this many rounds
static const int SCOUT_ROUNDS = 5;          // scouts likewise
static const float STRIKE_MIN_VALUE = 400.0f;  // C + H worth hitting
static const float STRIKE_HQ_VALUE = 1500.0f;
static const int STRIKE_MAX_CANDIDATES = 256;  // enemy units tried as aim points

static bool IsArmedHand(const AiDirector &d, const Unit &u) {
    return u.active && u.faction == d.faction && !u.offline && !u.isRecon && u.damage > 0.0f;
}

// Keeps its engineers (rebuilt at the HQ), sends every idle one to the
// nearest unfinished site of its own, and cancels a site nobody has started
// within a minute (a site it could not reach), refunding its price.
static void EngineerChores(AiDirector &d, Economy *econ, const Building *hq) {
    const AiTuning &t = Tuning(d);
    Building *buildings = EntityManager_GetAllBuildings(nullptr);
    const int bHigh = EntityManager_GetBuildingHighWater();
    for (int i = 0; i < bHigh; i++) {
        Building &b = buildings[i];
        if (!b.active || b.faction != d.faction || !b.underConstruction) continue;
        if (b.buildProgress > SITE_START_PROGRESS + 1e-4f || b.age < SITE_ABANDON_AFTER) continue;
        const BuildingConfig &cfg = G_BUILDING_CFG[b.type];
        Economy_Add(econ, cfg.costChips, cfg.costCompute, 0.0f);
        EntityManager_DestroyBuilding(b.id);
        d.sitesCancelled++;
    }

    Unit *units = EntityManager_GetAllUnits(nullptr);
    const int uHigh = EntityManager_GetUnitHighWater();
    int engineers = 0;
    for (int i = 0; i < uHigh; i++) {
        Unit &u = units[i];
        if (!u.active || u.faction != d.faction || u.type != UNIT_COMPILER) continue;
        engineers++;
        if (u.order != ORDER_NONE || u.offline) continue;
        const Building *nearest = nullptr;
        float best = 0.0f;
        for (int k = 0; k < bHigh; k++) {
            const Building &b = buildings[k];
            if (!b.active || b.faction != d.faction || !b.underConstruction) continue;
            const float dist = Dist(BuildingCentre(&b), u.pos);
            if (!nearest || dist < best) {
                nearest = &b;
                best = dist;
            }
        }
        if (nearest) EntityManager_UnitConstructBuilding(&u, nearest->id);
    }
    if (!hq) return;
    for (int q = 0; q < hq->queueCount; q++) engineers += hq->queue[q].unitType == UNIT_COMPILER ? 1 : 0;
    const UnitConfig &cfg = G_UNIT_CFG[UNIT_COMPILER];
    if (engineers < t.engineers && Economy_CanAfford(econ, cfg.costChips, cfg.costCompute) &&
        EntityManager_QueueUnit(const_cast<Building *>(hq), UNIT_COMPILER))
        Economy_Spend(econ, cfg.costChips, cfg.costCompute);
}

// Armed enemy units near the HQ draw every idle armed unit of the base (and
// the gathering wave); a raid bigger than the base can hold brings the wave
// home as well.
static void DefendBase(AiDirector &d, const Building *hq) {
    const Vector2 c = BuildingCentre(hq);
    int tiles = Config_GetMapSizeTiles() / 4;
    tiles = tiles < DEFEND_MIN_TILES ? DEFEND_MIN_TILES : tiles > DEFEND_MAX_TILES ? DEFEND_MAX_TILES : tiles;
    const float defendRadius = (float)tiles * TILE_SIZE, defenderReach = 2.0f * defendRadius;
    Unit *units = EntityManager_GetAllUnits(nullptr);
    const int high = EntityManager_GetUnitHighWater();
    int intruders = 0;
    const Unit *nearest = nullptr;
    float best = 0.0f;
    for (int i = 0; i < high; i++) {
        const Unit &u = units[i];
        // Scouts and engineers passing by are no raid.
        if (!u.active || u.faction == d.faction || u.faction == FACTION_NEUTRAL || !(u.damage > 0.0f)) continue;
        const float dist = Dist(u.pos, c);
        if (dist > defendRadius) continue;
        intruders++;
        if (!nearest || dist < best) {
            nearest = &u;
            best = dist;
        }
    }
    if (!nearest) return;
    AiWave &w = d.wave;
    int defenders = 0;
    for (int i = 0; i < high; i++) {
        Unit &u = units[i];
        if (!IsArmedHand(d, u) || Dist(u.pos, c) > defenderReach) continue;
        const bool free = u.order == ORDER_NONE || u.order == ORDER_PATROL ||
                          (w.state == WAVE_GATHERING && u.order == ORDER_MOVE);
        if (u.order == ORDER_ATTACK && u.targetUnitId > 0) defenders++;
        if (!free) continue;
        EntityManager_UnitAttackTarget(&u, nearest->id, -1);
        defenders++;
    }
    if (w.state == WAVE_GATHERING) w.state = WAVE_NONE;  // it has become the defence
    if (w.state == WAVE_ATTACKING && intruders >= RECALL_INTRUDERS && defenders < intruders) {
        for (int k = 0; k < w.memberCount; k++)
            if (Unit *u = Member(w, k)) EntityManager_UnitAttackTarget(u, nearest->id, -1);
        w.state = WAVE_NONE;
    }
}

// The nodes on its side of the map are its to hold (hardcore: no farther
// from its HQ than from any opponent's; below it, clearly nearer, so the
// nodes between two bases are left to whoever reaches for them): one it does not hold, or one enemies stand
// on, gets a squad of idle armed units patrolling there.
static void HoldNodes(AiDirector &d, const Building *hq, const RelayNode *nodes, int nodeCount) {
    if (!nodes) return;
    const AiTuning &t = Tuning(d);
    const Vector2 home = BuildingCentre(hq);
    const Building *buildings = EntityManager_GetAllBuildings(nullptr);
    const int bHigh = EntityManager_GetBuildingHighWater();
    Unit *units = EntityManager_GetAllUnits(nullptr);
    const int uHigh = EntityManager_GetUnitHighWater();
    for (int n = 0; n < nodeCount; n++) {
        const RelayNode &node = nodes[n];
        if (node.id <= 0) continue;
        const Vector2 c = {(node.tileX + 1) * (float)TILE_SIZE, (node.tileY + 1) * (float)TILE_SIZE};
        const float own = Dist(c, home);
        bool ours = true;
        for (int i = 0; i < bHigh && ours; i++) {
            const Building &b = buildings[i];
            if (b.active && b.type == BUILDING_SUPERCOMPUTE_HQ && b.faction != d.faction &&
                b.faction != FACTION_NEUTRAL && t.nodeReach * Dist(c, BuildingCentre(&b)) < own)
                ours = false;
        }
        if (!ours) continue;
        bool contested = node.owner != d.faction;
        int present = 0;
        for (int i = 0; i < uHigh; i++) {
            const Unit &u = units[i];
            if (!u.active) continue;
            const bool there = Dist(u.pos, c) <= node.captureRadius;
            if (u.faction != d.faction) {
                if (there && u.faction != FACTION_NEUTRAL) contested = true;
                continue;
            }
            if (IsArmedHand(d, u) && (there || (u.order == ORDER_PATROL && Dist(u.orderTarget, c) <= node.captureRadius)))
                present++;
        }
        if (!contested) continue;
        for (int need = t.nodeSquad - present; need > 0; need--) {
            Unit *pick = nullptr;
            float best = 0.0f;
            for (int i = 0; i < uHigh; i++) {
                Unit &u = units[i];
                if (!IsArmedHand(d, u) || u.order != ORDER_NONE) continue;
                const float dist = Dist(u.pos, c);
                if (!pick || dist < best) {
                    pick = &u;
                    best = dist;
                }
            }
            if (!pick) return;
            EntityManager_UnitPatrol(pick, c.x, c.y);
        }
    }
}

// Idle scouts fly the nodes and the middle of the map in turn.
static void Scout(AiDirector &d, const RelayNode *nodes, int nodeCount) {
    const int n = Config_GetMapSizeTiles();
    const int points = (nodes ? nodeCount : 0) + 1;
    Unit *units = EntityManager_GetAllUnits(nullptr);
    const int high = EntityManager_GetUnitHighWater();
    for (int i = 0; i < high; i++) {
        Unit &u = units[i];
        if (!u.active || u.faction != d.faction || !u.isRecon || u.order != ORDER_NONE) continue;
        const int k = d.scoutCursor++ % points;
        Vector2 p = {n * 0.5f * TILE_SIZE, n * 0.5f * TILE_SIZE};
        if (nodes && k < nodeCount) p = {(nodes[k].tileX + 1) * (float)TILE_SIZE, (nodes[k].tileY + 1) * (float)TILE_SIZE};
        EntityManager_UnitMoveTo(&u, p.x, p.y);
    }
}

static float UnitValue(const Unit &u) {
    const UnitConfig &cfg = G_UNIT_CFG[IsValidUnitType(u.type) ? u.type : 0];
    return cfg.costChips + cfg.costCompute;
}

// An HQ counts for a fortune at hardcore and for nothing below it: three
// strikes bring an HQ down, and a new player should lose to an army, not
// to a clock.
static float BuildingValue(const Building &b, bool hqWorthIt) {
    if (b.type == BUILDING_SUPERCOMPUTE_HQ) return hqWorthIt ? STRIKE_HQ_VALUE : 0.0f;
    const BuildingConfig &cfg = G_BUILDING_CFG[IsValidBuildingType(b.type) ? b.type : 0];
    return cfg.costChips + cfg.costCompute;
}

// Enemy worth per map tile, filled afresh for each strike decision: a
// strike's blast is scored from the tiles around its aim point instead of
// from every entity again for every point tried.
static const int STRIKE_GRID = 64;  // the largest map edge
static float s_strikeValue[STRIKE_GRID * STRIKE_GRID];

// The part of the world held here, for the replay's keyframes.
[[maybe_unused]] static const bool s_stateRegistered =
    SimState_Register(s_directors, sizeof s_directors) &&
    SimState_Register(&s_aiTutorialMode, sizeof s_aiTutorialMode) &&
    SimState_Register(s_waveSlots, sizeof s_waveSlots) &&
    SimState_Register(s_strikeValue, sizeof s_strikeValue);

static void AddValue(Vector2 p, float value) {
    const int x = (int)(p.x / TILE_SIZE), y = (int)(p.y / TILE_SIZE);
    if (x < 0 || y < 0 || x >= STRIKE_GRID || y >= STRIKE_GRID) return;
    s_strikeValue[y * STRIKE_GRID + x] += value;
}

// What a strike at `p` would hit: the worth of the tiles whose centres lie
// within its blast of the centre of p's own tile (a tile's worth of
// rounding: the blast is more than six tiles across).
static float StrikeValue(Vector2 p) {
    const int cx = (int)(p.x / TILE_SIZE), cy = (int)(p.y / TILE_SIZE);
    const int reach = (int)(STRIKE_SPLASH / TILE_SIZE);
    const int reach2 = (int)((STRIKE_SPLASH / TILE_SIZE) * (STRIKE_SPLASH / TILE_SIZE));
    float value = 0.0f;
    for (int dy = -reach; dy <= reach; dy++) {
        const int y = cy + dy;
        if (y < 0 || y >= STRIKE_GRID) continue;
        for (int dx = -reach; dx <= reach; dx++) {
            const int x = cx + dx;
            if (x < 0 || x >= STRIKE_GRID || dx * dx + dy * dy > reach2) continue;
            value += s_strikeValue[y * STRIKE_GRID + x];
        }
    }
    return value;
}

// A charged strike goes at the richest cluster of enemy units and buildings
// (priced at what they cost, an HQ at a fortune), tried at every enemy
// building and at up to a fixed number of enemy units; it waits while
// nothing is worth the shot.
static void FireStrike(AiDirector &d) {
    // The first charge comes early in every match; below hardcore the
    // opponent holds it until a new player has a base worth losing.
    if (d.gameTime < Tuning(d).firstStrikeAfter || !Strike_IsReady(d.faction)) return;
    const Unit *units = EntityManager_GetAllUnits(nullptr);
    const int uHigh = EntityManager_GetUnitHighWater();
    const Building *buildings = EntityManager_GetAllBuildings(nullptr);
    const int bHigh = EntityManager_GetBuildingHighWater();
    for (float &v : s_strikeValue) v = 0.0f;
    for (int i = 0; i < uHigh; i++) {
        const Unit &u = units[i];
        if (u.active && u.faction != d.faction && u.faction != FACTION_NEUTRAL) AddValue(u.pos, UnitValue(u));
    }
    for (int i = 0; i < bHigh; i++) {
        const Building &b = buildings[i];
        if (b.active && b.faction != d.faction && b.faction != FACTION_NEUTRAL)
            AddValue(BuildingCentre(&b), BuildingValue(b, d.difficulty == AI_DIFFICULTY_HARDCORE));
    }
    Vector2 aim = {0.0f, 0.0f};
    float best = STRIKE_MIN_VALUE;
    bool found = false;
    for (int i = 0; i < bHigh; i++) {
        const Building &b = buildings[i];
        if (!b.active || b.faction == d.faction || b.faction == FACTION_NEUTRAL) continue;
        const Vector2 p = BuildingCentre(&b);
        const float v = StrikeValue(p);
        if (v > best) {
            best = v;
            aim = p;
            found = true;
        }
    }
    int tried = 0;
    for (int i = 0; i < uHigh && tried < STRIKE_MAX_CANDIDATES; i++) {
        const Unit &u = units[i];
        if (!u.active || u.faction == d.faction || u.faction == FACTION_NEUTRAL) continue;
        tried++;
        const float v = StrikeValue(u.pos);
        if (v > best) {
            best = v;
            aim = u.pos;
            found = true;
        }
    }
    if (found && Strike_Fire(d.faction, aim) == STRIKE_FIRED) d.strikes++;
}

static void Tactics(AiDirector &d, Economy *econ, const RelayNode *nodes, int nodeCount) {
    d.tacticsRound++;
    const Building *hq = FirstHq(d.faction);
    RefreshHome(d);
    EngineerChores(d, econ, hq);
    if (hq) DefendBase(d, hq);
    WaveControl(d);
    if (hq && d.tacticsRound % NODE_ROUNDS == 0) HoldNodes(d, hq, nodes, nodeCount);
    if (d.tacticsRound % SCOUT_ROUNDS == 0) Scout(d, nodes, nodeCount);
    FireStrike(d);
}

// ---------------------------------------------------------------- frame

static void UpdateDirector(AiDirector &d, float dt, Economy *econ, const RelayNode *nodes, int nodeCount) {
    if (!econ || s_aiTutorialMode) return;
    d.gameTime += dt;
    d.macroTimer -= dt;
    d.productionTimer -= dt;
    d.waveTimer -= dt;
    if (d.macroTimer <= 0.0f) MacroStep(d, econ);
    if (d.productionTimer <= 0.0f) ProductionStep(d, econ);
    if (d.waveTimer <= 0.0f) WaveStep(d, nodes, nodeCount);
    d.tacticsTimer -= dt;
    if (d.tacticsTimer <= 0.0f) {
        d.tacticsTimer = TACTICS_PERIOD;
        Tactics(d, econ, nodes, nodeCount);
    }
}

void AI_Update(float dt, Economy *econ, const RelayNode *nodes, int nodeCount) {
    UpdateDirector(SinglePlayerDirector(), dt, econ, nodes, nodeCount);
}

void AI_UpdateAll(float dt, const RelayNode *nodes, int nodeCount) {
    for (AiDirector &d : s_directors) {
        // A faction whose last HQ fell has lost: its director goes quiet
        // (what is left of its army still defends itself).
        if (!d.active || !FirstHq(d.faction)) continue;
        UpdateDirector(d, dt, Economy_ForFaction(d.faction), nodes, nodeCount);
    }
}
