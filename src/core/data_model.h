// The game's shared vocabulary: world units, factions, the unit and building
// types with their balance tables, the two entity records that live in the
// entity manager's pools, and the limits every module sizes its arrays by.
//
// The tables are constant data compiled into the program and indexed
// directly by type value; every operation that takes a type checks the range
// (units 0..6, buildings 0..9) before indexing.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// ---------------------------------------------------------------- limits

constexpr int TILE_SIZE = 48;         // world units per tile edge
constexpr int MAX_UNITS = 1024;       // unit pool slots
constexpr int MAX_BUILDINGS = 256;    // building pool slots
constexpr int MAX_QUEUE = 8;          // production queue slots per building
constexpr int MAX_PATH_POINTS = 32;   // waypoints per unit path
constexpr int UNIT_ORDER_LIST_MAX = 8;  // orders a unit keeps waiting after the one under way
constexpr int UNIT_TYPE_COUNT = 7;    // valid UnitType values 0..6
constexpr int BUILDING_TYPE_COUNT = 10;  // valid BuildingType values 0..9
constexpr int FACTION_COUNT = 5;      // 0 neutral, 1..4 players

// Air units are drawn this far above their shadow.
constexpr float AIR_ALTITUDE = 22.0f;

// ---------------------------------------------------------------- enums

enum Faction : int32_t {
    FACTION_NEUTRAL = 0,
    FACTION_BLUE = 1,
    FACTION_RED = 2,
    FACTION_GREEN = 3,
    FACTION_YELLOW = 4,
};

enum UnitType : int32_t {
    UNIT_PING_SCOUT = 0,
    UNIT_WORM_PROBE = 1,
    UNIT_BOTNET_SWARM = 2,
    UNIT_TROJAN_INJECTOR = 3,
    UNIT_OVERFLOW_DISRUPTOR = 4,
    UNIT_ROOT_ESCALATOR = 5,
    UNIT_COMPILER = 6,
};

enum BuildingType : int32_t {
    BUILDING_SUPERCOMPUTE_HQ = 0,
    BUILDING_QUANTUM_RELAY = 1,
    BUILDING_FUSION_PLANT = 2,
    BUILDING_WAFER_FOUNDRY = 3,
    BUILDING_BATTERY_NEXUS = 4,
    BUILDING_MAINTENANCE_HUB = 5,
    BUILDING_ROBOTICS_FACTORY = 6,
    BUILDING_HEAVY_WAR_FACTORY = 7,
    BUILDING_CYBER_SECURITY_CENTER = 8,
    BUILDING_LASER_TURRET = 9,
};

// What a unit is doing; the unit pass carries each order out.
enum OrderKind : int32_t {
    ORDER_NONE = 0,    // idle: armed units auto-target, compilers look for work
    ORDER_MOVE = 1,    // walk the path; for a compiler also the way to a job
    ORDER_ATTACK = 2,  // chase and fire at targetUnitId, else targetBuildingId
    ORDER_PATROL = 3,  // move, engaging enemies met on the way
    ORDER_WORK = 4,    // a compiler in reach of its job, building or repairing
};

// One order waiting in a unit's list (Shift with a right click): the
// unit starts it when it has nothing else to do.
enum UnitListedKind : int32_t {
    UNIT_LISTED_MOVE = 1,               // walk to `point`
    UNIT_LISTED_ATTACK_MOVE = 2,        // walk to `point`, fighting what it meets
    UNIT_LISTED_ATTACK_UNIT = 3,        // targetId
    UNIT_LISTED_ATTACK_BUILDING = 4,    // targetId
    UNIT_LISTED_REPAIR_UNIT = 5,        // targetId (compilers)
    UNIT_LISTED_REPAIR_BUILDING = 6,    // targetId (compilers)
    UNIT_LISTED_CONSTRUCT = 7,          // targetId, an unfinished building (compilers)
};

struct UnitListedOrder {
    int32_t kind;  // UnitListedKind
    int32_t targetId;
    Vector2 point;  // the destination; for a target, where it stood when given
};

// What a shot is; combat gives each kind its speed, blast and effect, the
// effects their look.
enum ProjectileKind : int32_t {
    PROJECTILE_PULSE = 0,      // fast bolt, single target (HQ, firewall turret)
    PROJECTILE_DRILL = 1,      // drill shell with a small blast (trojan, citadel)
    PROJECTILE_CORROSION = 2,  // corroding code stream, aim scattered (worm)
    PROJECTILE_FLOOD = 3,      // junk packets that slow units (botnet swarm)
    PROJECTILE_SIEGE = 4,      // deconstruction beam, hard on buildings (disruptor, orbital strike)
    PROJECTILE_EMP = 5,        // EMP burst that jams weapons (root escalator)
};
constexpr int PROJECTILE_KIND_COUNT = 6;

// ---------------------------------------------------------------- tables

// One row of G_UNIT_CFG. A speed strictly between 0 and 10 is read as tiles
// per second and converted to world units at spawn.
struct UnitConfig {
    const char *id;
    const char *nameZh;
    const char *nameEn;
    const char *descZh;
    float maxHp;
    float speed;
    float attackRange;  // 0 = unarmed
    float damage;       // 0 = unarmed: refuses attack orders
    float fireRate;     // shots per second
    float sightTiles;
    float costChips;
    float costCompute;
    float powerUpkeep;  // E per second while present and online
    float buildTime;    // seconds in a factory queue
    uint8_t isAir;
    uint8_t isRecon;
    int32_t projectileKind;  // ProjectileKind
    int32_t factoryType;  // BuildingType whose queue builds it
    float radius;         // body radius in world units
};

// One row of G_BUILDING_CFG.
struct BuildingConfig {
    const char *id;
    const char *nameZh;
    const char *nameEn;
    const char *descZh;
    float maxHp;
    int32_t widthTiles;
    int32_t heightTiles;
    float costChips;
    float costCompute;
    float buildTime;  // 0 = needs no construction
    float powerOutput;
    float powerUpkeep;
    float powerCapBonus;
    float chipCapBonus;
    float computeCapBonus;
    float chipIncome;
    float computeIncome;
    float sightTiles;
    int32_t requiredHqLevel;
    uint8_t hasWeapon;
    float attackRange;  // measured from the footprint centre
    float damage;
    float fireRate;
    int32_t projectileKind;
};

extern const UnitConfig G_UNIT_CFG[UNIT_TYPE_COUNT];
extern const BuildingConfig G_BUILDING_CFG[BUILDING_TYPE_COUNT];

// ---------------------------------------------------------------- records

// One entry of a factory's production queue; slot 0 is in production.
struct ProductionSlot {
    int32_t unitType;
    float elapsed;   // seconds worked so far
    float duration;  // the unit's buildTime when queued
};

// One slot of the unit pool. A slot is free while `active` is 0.
struct Unit {
    int32_t id;  // >= 1, never reused within a match
    int32_t type;
    int32_t faction;
    Vector2 pos;
    Vector2 vel;
    float bodyAngle;
    float turretAngle;
    float altitude;  // 22 for air units, 0 on the ground
    float hp;
    float maxHp;
    float speed;
    float attackRange;
    float damage;
    float sightTiles;
    float powerUpkeep;
    uint8_t isAir;
    uint8_t isRecon;
    float fireRate;
    int32_t projectileKind;
    uint8_t active;
    uint8_t offline;   // shut down for lack of power: ignores orders
    uint8_t selected;  // by the local player
    int32_t powerSeq;  // creation order, shared with buildings
    int32_t order;     // OrderKind
    int32_t targetUnitId;      // -1 for none
    int32_t targetBuildingId;  // -1 for none
    Vector2 orderTarget;
    Vector2 path[MAX_PATH_POINTS];
    int32_t pathCount;
    int32_t pathIndex;  // finished when pathIndex >= pathCount
    float fireCooldown;
    float muzzleFlashTimer;
    float animClock;
    // An attack-move under way: the unit walks to attackMoveGoal, stops to
    // fight whatever enemy comes into range, and walks on when the fight
    // is over. `attackMoveEngaged` marks a fight that took it off its path.
    uint8_t attackMove;
    uint8_t attackMoveEngaged;
    Vector2 attackMoveGoal;
    // The orders waiting after the one under way, first to start at [0].
    UnitListedOrder orderList[UNIT_ORDER_LIST_MAX];
    int32_t orderListCount;
};

// One slot of the building pool. A slot is free while `active` is 0.
struct Building {
    int32_t id;  // >= 1, never reused within a match
    int32_t type;
    int32_t faction;
    int32_t tileX;  // top-left tile of the footprint
    int32_t tileY;
    int32_t widthTiles;
    int32_t heightTiles;
    float hp;
    float maxHp;
    uint8_t active;
    uint8_t offline;
    uint8_t underConstruction;
    float buildProgress;  // 0..1
    float buildTime;
    // Damage taken while under construction: a site's hit points follow its
    // progress less this, so what a raid deals lasts, and the building
    // finishes that much short of full.
    float siteDamage;
    int32_t powerSeq;
    int32_t hqLevel;  // 1 for an HQ when spawned, 0 for other types
    ProductionSlot queue[MAX_QUEUE];
    int32_t queueCount;
    float turretAngle;
    float fireCooldown;
    float muzzleFlashTimer;
    float age;  // seconds since spawn
    // The headquarters upgrade to hqLevel + 1, while `upgrading`: paid when
    // it started, `upgradeElapsed` of `upgradeDuration` simulated seconds
    // done. Zero on every other building.
    uint8_t upgrading;
    float upgradeElapsed;
    float upgradeDuration;
    // A producing building's rally point: where its new units go, walking,
    // or on an attack-move when it was set on an enemy (`rallyAttack`).
    uint8_t hasRally;
    uint8_t rallyAttack;
    Vector2 rallyPoint;
};

// True for a UnitType / BuildingType value the tables have a row for.
constexpr bool IsValidUnitType(int type) { return type >= 0 && type < UNIT_TYPE_COUNT; }
constexpr bool IsValidBuildingType(int type) { return type >= 0 && type < BUILDING_TYPE_COUNT; }
