// The computer opponents: building decisions, unit purchases and attack
// waves, one director per player faction.
//
// Every random draw goes through GameRand in the order the steps below make
// them, director after director in faction order; a change in that order
// changes every later decision of the match, so keep it.
#include "ai/ai_director.h"

#include "platform/platform_sys.h"
#include "core/config.h"
#include "core/geometry.h"
#include "sim/entity_manager.h"
#include "sim/pathfinder.h"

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

// Site search centres, from the HQ's middle tile: the base one tile out
// toward its corner, the defences four tiles in toward the middle of the
// map. With the single-player HQ at (36, 36) on the 48-tile map that is
// (38, 38) and (33, 33).
static const int BASE_OUTWARD = 1, BASE_FIRST_RING = 2, BASE_LAST_RING = 10;
static const int DEFENCE_INWARD = 4, DEFENCE_FIRST_RING = 1, DEFENCE_LAST_RING = 8;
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

static const AiTuning &Tuning(const AiDirector &d) { return S_TUNING[d.difficulty == 1 ? 1 : 0]; }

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
    d.difficulty = level == 1 ? 1 : 0;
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
    d->difficulty = difficulty == 1 ? 1 : 0;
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

int CountEnemyBuildings(int type) { return AI_CountFactionBuildings(AI_FACTION, type); }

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
static int ChooseBuilding(const AiDirector &d, const Economy *econ) {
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
    const float now = d.gameTime;

    // A base that earns no chips at all (no foundry, no relay node) would
    // spend its starting stock and then wait forever for any price: its
    // first foundry comes before everything else. The single-player opponent
    // starts holding a node and only gets here if it loses it early.
    if (!(econ->chipRate > 0.0f) && foundries == 0) return BUILDING_WAFER_FOUNDRY;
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

static void MacroStep(AiDirector &d, Economy *econ) {
    const AiTuning &t = Tuning(d);
    d.macroTimer = (float)(GameRand() % 2) + t.macroBase;

    const int type = ChooseBuilding(d, econ);
    if (!IsValidBuildingType(type)) return;
    const BuildingConfig &cfg = G_BUILDING_CFG[type];
    if (!Economy_CanAfford(econ, cfg.costChips, cfg.costCompute)) return;

    // The search centres around the HQ's middle tile, mirrored by corner.
    RefreshHome(d);
    const int n = Config_GetMapSizeTiles();
    const int midX = d.homeX + 1, midY = d.homeY + 1;
    const int inX = TowardMiddle(d.homeX, n), inY = TowardMiddle(d.homeY, n);
    const bool defence = type == BUILDING_LASER_TURRET || type == BUILDING_CYBER_SECURITY_CENTER;
    int x = 0, y = 0;
    const bool found =
        defence ? FindClearBuildingLocation(midX + DEFENCE_INWARD * inX, midY + DEFENCE_INWARD * inY, cfg.widthTiles,
                                            cfg.heightTiles, DEFENCE_FIRST_RING, DEFENCE_LAST_RING, &x, &y)
                : FindClearBuildingLocation(midX - BASE_OUTWARD * inX, midY - BASE_OUTWARD * inY, cfg.widthTiles,
                                            cfg.heightTiles, BASE_FIRST_RING, BASE_LAST_RING, &x, &y);
    if (!found) return;
    Economy_Spend(econ, cfg.costChips, cfg.costCompute);
    // A construction site: the AI's compilers come and finish it.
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

static void ProductionStep(AiDirector &d, Economy *econ) {
    const AiTuning &t = Tuning(d);
    d.productionTimer = (float)(GameRand() % 2) + t.productionBase;
    const int type = ChooseUnit(d, GameRand() % 100);
    const UnitConfig &cfg = G_UNIT_CFG[type];
    if (!Economy_CanAfford(econ, cfg.costChips, cfg.costCompute)) return;
    // Paid only once a factory has taken the order.
    if (EntityManager_QueueUnitAuto(type, d.faction)) Economy_Spend(econ, cfg.costChips, cfg.costCompute);
}

// ---------------------------------------------------------------- waves

struct WaveTarget {
    Vector2 point;
    int unitId;      // -1 none
    int buildingId;  // -1 none
};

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

static void WaveStep(AiDirector &d, const RelayNode *nodes, int nodeCount) {
    const AiTuning &t = Tuning(d);
    d.waveCount++;
    d.waveTimer = (float)(GameRand() % t.waveSpread) + t.waveBase;

    Unit *units = EntityManager_GetAllUnits(nullptr);
    const int high = EntityManager_GetUnitHighWater();
    int members = 0;
    for (int i = 0; i < high && members < t.waveMax; i++)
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

static void UpdateDirector(AiDirector &d, float dt, Economy *econ, const RelayNode *nodes, int nodeCount) {
    if (!econ || s_aiTutorialMode) return;
    d.gameTime += dt;
    d.macroTimer -= dt;
    d.productionTimer -= dt;
    d.waveTimer -= dt;
    if (d.macroTimer <= 0.0f) MacroStep(d, econ);
    if (d.productionTimer <= 0.0f) ProductionStep(d, econ);
    if (d.waveTimer <= 0.0f) WaveStep(d, nodes, nodeCount);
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
