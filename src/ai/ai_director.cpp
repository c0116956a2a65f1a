// The computer opponent: building decisions, unit purchases and attack
// waves for faction 2.
//
// Every random draw goes through GameRand in the order the steps below make
// them; a change in that order changes every later decision of the match,
// so keep it.
#include "ai/ai_director.h"

#include "platform/platform_sys.h"
#include "core/config.h"
#include "core/geometry.h"
#include "sim/entity_manager.h"
#include "sim/pathfinder.h"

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
};

static const AiTuning S_TUNING[2] = {
    // standard
    {2.5f, 2.0f, 28.0f, 3.5f, 2.0f, 24.0f, 8, 3, 2, 2, 1, 35.0f, 55.0f, 70.0f, -1.0f, 60.0f, 160.0f, 8, 2, false},
    // hardcore
    {1.2f, 1.5f, 18.0f, 2.0f, 1.0f, 16.0f, 6, 4, 3, 4, 2, 20.0f, 35.0f, 40.0f, 50.0f, 35.0f, 100.0f, 16, 4, true},
};

// Power counts as short with less than this margin of production over
// demand, or with less than the second figure of net gain per second.
static const float POWER_MARGIN = 25.0f;
static const float POWER_NET_FLOOR = 10.0f;
// A battery is worth building only while the store is small.
static const float BATTERY_UNTIL_CAP = 1200.0f;

// Site search centres near the faction-2 corner of the 48-tile map (its HQ
// stands at 36, 36); the defences' centre lies toward the middle.
static const int BASE_SITE_X = 38, BASE_SITE_Y = 38, BASE_FIRST_RING = 2, BASE_LAST_RING = 10;
static const int DEFENCE_SITE_X = 33, DEFENCE_SITE_Y = 33, DEFENCE_FIRST_RING = 1, DEFENCE_LAST_RING = 8;

// Waves 1 and 2 go for a relay node this often (percent).
static const int EARLY_NODE_CHANCE = 30;
static const int EARLY_NODE_WAVES = 2;
// Target class thresholds of the percentage draw (inclusive).
static const int PICK_DEFENCE_UPTO = 39;
static const int PICK_FACTORY_UPTO = 69;
static const int PICK_ECONOMY_UPTO = 84;
// Where a wave walks when it knows of no enemy at all.
static const Vector2 FALLBACK_TARGET = {384.0f, 384.0f};
// The two flank corners, away from both bases.
static const Vector2 FLANK_EVEN = {1632.0f, 384.0f};
static const Vector2 FLANK_ODD = {384.0f, 1632.0f};
static const int FLANK_MIN_EXCLUSIVE = 5;  // flank only with more members than this

static int s_aiDifficulty = 0;
static uint8_t s_aiTutorialMode = 0;
static float s_aiGameTime = 0.0f;
static float s_aiMacroTimer = 0.0f;
static float s_aiProductionTimer = 0.0f;
static float s_aiWaveTimer = 0.0f;
static int s_waveCount = 0;

// Wave members by pool slot, gathered afresh for every wave.
static int s_waveSlots[MAX_UNITS];

static const AiTuning &Tuning(void) { return S_TUNING[s_aiDifficulty == 1 ? 1 : 0]; }

static void StartTimers(void) {
    const AiTuning &t = Tuning();
    s_aiProductionTimer = t.firstProduction;
    s_aiMacroTimer = t.firstMacro;
    s_aiWaveTimer = t.firstWave;
}

void AI_Init(void) {
    s_aiGameTime = 0.0f;
    StartTimers();
    s_waveCount = 0;
    s_aiTutorialMode = 0;
}


void AI_SetDifficulty(int level) {
    s_aiDifficulty = level == 1 ? 1 : 0;
    if (s_aiGameTime == 0.0f) StartTimers();
}

int AI_GetDifficulty(void) { return s_aiDifficulty; }

void AI_SetTutorialMode(bool on) { s_aiTutorialMode = on ? 1 : 0; }

bool AI_IsTutorialMode(void) { return s_aiTutorialMode != 0; }

float AI_GetTimeUntilNextWave(void) { return s_aiWaveTimer; }

int AI_GetWaveCount(void) { return s_waveCount; }

int CountEnemyBuildings(int type) {
    int count = 0;
    Building *buildings = EntityManager_GetAllBuildings(nullptr);
    const int high = EntityManager_GetBuildingHighWater();
    for (int i = 0; i < high; i++) {
        const Building &b = buildings[i];
        if (b.active && b.faction == AI_FACTION && b.type == type) count++;
    }
    return count;
}

bool FindClearBuildingLocation(int centerX, int centerY, int widthTiles, int heightTiles, int firstRing,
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

// Rule 10: a second light factory once there is exactly one.
static int SecondRoboticsOr(int robotics, int otherwise) {
    return robotics == 1 ? (int)BUILDING_ROBOTICS_FACTORY : otherwise;
}

// The building the base needs next, the first rule that applies.
static int ChooseBuilding(const Economy *econ) {
    const AiTuning &t = Tuning();
    const int fusion = CountEnemyBuildings(BUILDING_FUSION_PLANT);
    const int foundries = CountEnemyBuildings(BUILDING_WAFER_FOUNDRY);
    const int batteries = CountEnemyBuildings(BUILDING_BATTERY_NEXUS);
    const int robotics = CountEnemyBuildings(BUILDING_ROBOTICS_FACTORY);
    const int heavy = CountEnemyBuildings(BUILDING_HEAVY_WAR_FACTORY);
    const int turrets = CountEnemyBuildings(BUILDING_LASER_TURRET);
    const int citadels = CountEnemyBuildings(BUILDING_CYBER_SECURITY_CENTER);
    const int hubs = CountEnemyBuildings(BUILDING_MAINTENANCE_HUB);
    const float now = s_aiGameTime;

    const bool powerShort =
        econ->powerDemand + POWER_MARGIN > econ->powerProduction || econ->powerNet < POWER_NET_FLOOR;
    if (powerShort && fusion < t.maxFusionWhileShort) return BUILDING_FUSION_PLANT;
    if (robotics == 0) return BUILDING_ROBOTICS_FACTORY;
    if (foundries < t.minFoundries) return BUILDING_WAFER_FOUNDRY;
    if (batteries == 0 && econ->powerCap < BATTERY_UNTIL_CAP) return BUILDING_BATTERY_NEXUS;
    if (turrets < t.minTurrets) return BUILDING_LASER_TURRET;
    // Rules 6-8 wait for their time; meanwhile only rule 10 may apply.
    const int waiting = SecondRoboticsOr(robotics, NO_BUILDING);
    if (heavy == 0) return now > t.firstHeavyAfter ? BUILDING_HEAVY_WAR_FACTORY : waiting;
    if (hubs == 0) return now > t.hubAfter ? BUILDING_MAINTENANCE_HUB : waiting;
    if (citadels < t.maxCitadelsAndHeavy) return now > t.citadelAfter ? BUILDING_CYBER_SECURITY_CENTER : waiting;
    const bool secondHeavy =
        heavy < t.maxCitadelsAndHeavy && t.secondHeavyAfter >= 0.0f && now > t.secondHeavyAfter;
    return SecondRoboticsOr(robotics, secondHeavy ? (int)BUILDING_HEAVY_WAR_FACTORY : NO_BUILDING);
}

static void MacroStep(Economy *econ) {
    const AiTuning &t = Tuning();
    s_aiMacroTimer = (float)(GameRand() % 2) + t.macroBase;

    const int type = ChooseBuilding(econ);
    if (!IsValidBuildingType(type)) return;
    const BuildingConfig &cfg = G_BUILDING_CFG[type];
    if (!Economy_CanAfford(econ, cfg.costChips, cfg.costCompute)) return;

    const bool defence = type == BUILDING_LASER_TURRET || type == BUILDING_CYBER_SECURITY_CENTER;
    int x = 0, y = 0;
    const bool found =
        defence ? FindClearBuildingLocation(DEFENCE_SITE_X, DEFENCE_SITE_Y, cfg.widthTiles, cfg.heightTiles,
                                            DEFENCE_FIRST_RING, DEFENCE_LAST_RING, &x, &y)
                : FindClearBuildingLocation(BASE_SITE_X, BASE_SITE_Y, cfg.widthTiles, cfg.heightTiles,
                                            BASE_FIRST_RING, BASE_LAST_RING, &x, &y);
    if (!found) return;
    Economy_Spend(econ, cfg.costChips, cfg.costCompute);
    // A construction site: the AI's compilers come and finish it.
    EntityManager_SpawnBuilding(type, AI_FACTION, x, y, false);
}

// ---------------------------------------------------------------- production

static int ChooseUnit(int r) {
    const AiTuning &t = Tuning();
    if (s_aiGameTime < t.middlePhaseFrom) {
        if (r <= 54) return UNIT_WORM_PROBE;
        if (r <= 84) return UNIT_BOTNET_SWARM;
        return UNIT_PING_SCOUT;
    }
    if (s_aiGameTime < t.latePhaseFrom) {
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

static void ProductionStep(Economy *econ) {
    const AiTuning &t = Tuning();
    s_aiProductionTimer = (float)(GameRand() % 2) + t.productionBase;
    const int type = ChooseUnit(GameRand() % 100);
    const UnitConfig &cfg = G_UNIT_CFG[type];
    if (!Economy_CanAfford(econ, cfg.costChips, cfg.costCompute)) return;
    // Paid only once a factory has taken the order.
    if (EntityManager_QueueUnitAuto(type, AI_FACTION)) Economy_Spend(econ, cfg.costChips, cfg.costCompute);
}

// ---------------------------------------------------------------- waves

struct WaveTarget {
    Vector2 point;
    int unitId;      // -1 none
    int buildingId;  // -1 none
};

static bool IsOpponent(int faction) { return faction != FACTION_NEUTRAL && faction != AI_FACTION; }

// Waves 1 and 2 may go for the first relay node not yet held by the AI.
static bool PickNode(const RelayNode *nodes, int nodeCount, WaveTarget *out) {
    if (s_waveCount > EARLY_NODE_WAVES) return false;
    const int draw = GameRand() % 100;
    if (draw >= EARLY_NODE_CHANCE || !nodes) return false;
    for (int i = 0; i < nodeCount; i++) {
        const RelayNode &n = nodes[i];
        if (n.id <= 0 || n.owner == AI_FACTION) continue;
        *out = {{(n.tileX + 1) * (float)TILE_SIZE, (n.tileY + 1) * (float)TILE_SIZE}, -1, -1};
        return true;
    }
    return false;
}

// An opponent's building, by a weighted choice between the first of each
// class in the pool. Relays and batteries are never chosen.
static bool PickBuilding(WaveTarget *out) {
    const Building *hq = nullptr, *defence = nullptr, *factory = nullptr, *economy = nullptr;
    Building *buildings = EntityManager_GetAllBuildings(nullptr);
    const int high = EntityManager_GetBuildingHighWater();
    for (int i = 0; i < high; i++) {
        const Building &b = buildings[i];
        if (!b.active || !IsOpponent(b.faction)) continue;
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

// The first opponent unit in the pool, else the fallback point.
static WaveTarget PickUnitOrFallback(void) {
    Unit *units = EntityManager_GetAllUnits(nullptr);
    const int high = EntityManager_GetUnitHighWater();
    for (int i = 0; i < high; i++) {
        const Unit &u = units[i];
        if (u.active && IsOpponent(u.faction)) return {u.pos, u.id, -1};
    }
    return {FALLBACK_TARGET, -1, -1};
}

static bool IsWaveCandidate(const Unit &u) {
    return u.active && u.faction == AI_FACTION && !u.offline && !u.isRecon && u.damage > 0.0f &&
           (u.order == ORDER_NONE || u.order == ORDER_PATROL);
}

static void WaveStep(const RelayNode *nodes, int nodeCount) {
    const AiTuning &t = Tuning();
    s_waveCount++;
    s_aiWaveTimer = (float)(GameRand() % t.waveSpread) + t.waveBase;

    Unit *units = EntityManager_GetAllUnits(nullptr);
    const int high = EntityManager_GetUnitHighWater();
    int members = 0;
    for (int i = 0; i < high && members < t.waveMax; i++)
        if (IsWaveCandidate(units[i])) s_waveSlots[members++] = i;
    // Too few to leave: the wave number is spent all the same.
    if (members < t.waveMin) return;

    WaveTarget target;
    if (!PickNode(nodes, nodeCount, &target) && !PickBuilding(&target)) target = PickUnitOrFallback();

    const int flankers = (t.flankers && members > FLANK_MIN_EXCLUSIVE) ? (2 * members) / 5 : 0;
    const Vector2 corner = (GameRand() % 2 == 0) ? FLANK_EVEN : FLANK_ODD;
    const bool hasTargetEntity = target.unitId > 0 || target.buildingId > 0;

    for (int k = 0; k < members; k++) {
        Unit *u = &units[s_waveSlots[k]];
        if (k < flankers) {
            EntityManager_UnitMoveTo(u, corner.x, corner.y);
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
}

// ---------------------------------------------------------------- frame

void AI_Update(float dt, Economy *econ, const RelayNode *nodes, int nodeCount) {
    if (!econ || s_aiTutorialMode) return;
    s_aiGameTime += dt;
    s_aiMacroTimer -= dt;
    s_aiProductionTimer -= dt;
    s_aiWaveTimer -= dt;
    if (s_aiMacroTimer <= 0.0f) MacroStep(econ);
    if (s_aiProductionTimer <= 0.0f) ProductionStep(econ);
    if (s_aiWaveTimer <= 0.0f) WaveStep(nodes, nodeCount);
}
