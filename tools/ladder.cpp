// ladder: measures the computer opponent. Scripted build orders play one
// seat against the computer at every difficulty on every map size, at fixed
// seeds, headless, through the game's own set-ups and simulation step at the
// engine's tick of 1/30 s; then computer plays computer. Every match prints
// one line, and the whole run ends with a table of wins, losses and times.
//
// usage: ladder [--players LIST] [--difficulties LIST] [--maps LIST]
//               [--seeds N] [--minutes M] [--cvc on|off|only] [--timeline]
//
//   --players       comma list of passive, turtle, rush, ecoarmy (default all)
//   --difficulties  comma list of 2 easy, 0 standard, 1 hardcore (default all)
//   --maps          comma list of 32, 48, 64 (default all)
//   --seeds         seeds 1..N per cell (default 2)
//   --minutes       simulated minutes before a match counts as undecided (20)
//   --cvc           computer against computer as well (on, default), not
//                   (off), or nothing else (only)
//   --timeline      one line per computer seat every 60 simulated seconds
//
// The 48-tile matches use the single-player set-up (the match a player gets
// from the menu); 32 and 64 use the LAN set-up with the scripted player in
// seat 1 (north-west) and the computer in seat 2 (south-east). Computer
// against computer always uses the LAN set-up, seats 1 and 2.
//
// The same arguments print the same output: the simulation draws only from
// the game's own random sequence, seeded per match, and never reads a clock.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/ai_director.h"
#include "core/config.h"
#include "core/geometry.h"
#include "lan/lan_protocol.h"
#include "platform/platform_sys.h"
#include "core/player_order.h"
#include "shell/game.h"
#include "shell/match_engine.h"
#include "shell/match_setup.h"
#include "support/match_facts.h"
#include "shell/world_hash.h"
#include "sim/entity_manager.h"
#include "sim/hq_upgrade.h"
#include "sim/strike.h"
#include "sim/territory.h"
#include "ui/main_menu.h"

namespace {

constexpr float TICK = 1.0f / 30.0f;  // the match engine's fixed step
constexpr int TICKS_PER_SECOND = 30;
constexpr float THINK_PERIOD = 2.0f;  // a scripted player acts this often

enum Script : int { SCRIPT_PASSIVE, SCRIPT_TURTLE, SCRIPT_RUSH, SCRIPT_ECOARMY, SCRIPT_COUNT };
const char *const S_SCRIPT_NAMES[SCRIPT_COUNT] = {"passive", "turtle", "rush", "ecoarmy"};

constexpr int DIFFICULTY_SLOTS = 3;
const char *DifficultyName(int d) { return d == 1 ? "hardcore" : d == 2 ? "easy" : "standard"; }

struct Options {
    bool scripts[SCRIPT_COUNT] = {true, true, true, true};
    int difficulties[DIFFICULTY_SLOTS] = {2, 0, 1};
    int difficultyCount = 3;
    int maps[3] = {32, 48, 64};
    int mapCount = 3;
    int seeds = 2;
    float minutes = 20.0f;
    bool vsScripts = true;
    bool cvc = true;
    bool timeline = false;
};

// ---------------------------------------------------------------- observation

const Building *FindHq(int faction) { return MatchFacts_FindHq(faction); }

int CountBuildings(int faction, int type, bool finishedOnly) {
    int count = 0, n = 0;
    const Building *b = EntityManager_GetAllBuildings(&n);
    for (int i = 0; i < n; i++)
        if (b[i].active && b[i].faction == faction && b[i].type == type && !(finishedOnly && b[i].underConstruction))
            count++;
    return count;
}

int CountUnits(int faction, int type) {
    int count = 0, n = 0;
    const Unit *u = EntityManager_GetAllUnits(&n);
    for (int i = 0; i < n; i++)
        if (u[i].active && u[i].faction == faction && (type < 0 || u[i].type == type)) count++;
    return count;
}

void PrintClock(float t) {
    const int s = (int)floorf(t + 0.5f);
    printf("%02d:%02d", s / 60, s % 60);
}

// One line about a computer seat: what a reader of the ladder needs to see
// it play (HQ level, relays, engineers, army, waves, strikes).
void PrintSeat(float t, int faction) {
    const Building *hq = FindHq(faction);
    const Economy *e = Economy_ForFaction(faction);
    printf("  [");
    PrintClock(t);
    printf("] f%d HQ Lv%d %.0f | C %.0f/%.0f H %.0f/%.0f E%+.0f off %d | foundry %d fusion %d relay %d robotics %d heavy %d "
           "turret %d citadel %d hub %d | engineers %d army %d | waves %d sent %d | strikes %d\n",
           faction, hq ? hq->hqLevel : 0, hq ? hq->hp : 0.0f, e->chips, e->chipCap, e->compute, e->computeCap,
           e->powerNet, e->offlineCount,
           CountBuildings(faction, BUILDING_WAFER_FOUNDRY, false), CountBuildings(faction, BUILDING_FUSION_PLANT, false),
           CountBuildings(faction, BUILDING_QUANTUM_RELAY, false),
           CountBuildings(faction, BUILDING_ROBOTICS_FACTORY, false),
           CountBuildings(faction, BUILDING_HEAVY_WAR_FACTORY, false),
           CountBuildings(faction, BUILDING_LASER_TURRET, false),
           CountBuildings(faction, BUILDING_CYBER_SECURITY_CENTER, false),
           CountBuildings(faction, BUILDING_MAINTENANCE_HUB, false), CountUnits(faction, UNIT_COMPILER),
           CountUnits(faction, -1) - CountUnits(faction, UNIT_COMPILER), AI_GetFactionWaveCount(faction),
           AI_GetFactionWavesSent(faction), AI_GetFactionStrikes(faction));
}

// ---------------------------------------------------------------- scripted players
// A scripted player acts as a player could: it pays from its own economy,
// builds only what its HQ level allows, places sites beside its HQ and
// sends its engineers to them, queues units at its factories and orders its
// army about. It never sees more than a player would need to: the enemy HQ's
// position is known from the start, as every corner base is.

struct ScriptState {
    int script;
    int faction;
    int enemy;
    float nextThink;
    bool attacking;  // has launched its attack (rush, ecoarmy)
};

// A scripted player's order of `kind`, for the next tick.
PlayerOrder Order(const ScriptState &s, int kind) {
    PlayerOrder o = {};
    o.kind = kind;
    o.faction = s.faction;
    o.targetFlag = -1;
    return o;
}

// Where the scripted player builds: around its HQ, defences pushed toward
// the middle of the map.
bool PlaceSite(const ScriptState &s, int type) {
    const BuildingConfig &cfg = G_BUILDING_CFG[type];
    Economy *econ = Economy_ForFaction(s.faction);
    const Building *hq = FindHq(s.faction);
    if (!hq || hq->hqLevel < cfg.requiredHqLevel) return false;
    if (!Economy_CanAfford(econ, cfg.costChips, cfg.costCompute)) return false;
    const int n = Config_GetMapSizeTiles();
    const int cx = hq->tileX + 1, cy = hq->tileY + 1;
    const int inX = cx < n / 2 ? 1 : -1, inY = cy < n / 2 ? 1 : -1;
    const bool defence = type == BUILDING_LASER_TURRET || type == BUILDING_CYBER_SECURITY_CENTER;
    int x = 0, y = 0;
    const bool found = defence ? AI_FindClearBuildingLocation(cx + 5 * inX, cy + 5 * inY, cfg.widthTiles, cfg.heightTiles,
                                                           0, 5, &x, &y)
                               : AI_FindClearBuildingLocation(cx + 2 * inX, cy + 2 * inY, cfg.widthTiles,
                                                           cfg.heightTiles, 2, 7, &x, &y);
    if (!found) return false;
    // Through the game's own order path, as a player's placement: the site
    // is taken and paid at the next tick, built by every free engineer.
    PlayerOrder order = Order(s, PLAYER_ORDER_BUILD);
    order.value = type;
    order.tileX = x;
    order.tileY = y;
    int count = 0;
    const Unit *units = EntityManager_GetAllUnits(&count);
    for (int i = 0; i < count && order.unitCount < PLAYER_ORDER_MAX_UNITS; i++) {
        const Unit &u = units[i];
        if (u.active && u.faction == s.faction && u.type == UNIT_COMPILER && u.order == ORDER_NONE)
            order.unitIds[order.unitCount++] = u.id;
    }
    return PlayerOrder_Submit(&order);
}

// An idle engineer goes to any unfinished site of its player.
void SendIdleEngineers(const ScriptState &s) {
    int bc = 0, uc = 0;
    const Building *b = EntityManager_GetAllBuildings(&bc);
    Unit *units = EntityManager_GetAllUnits(&uc);
    for (int i = 0; i < bc; i++) {
        if (!b[i].active || b[i].faction != s.faction || !b[i].underConstruction) continue;
        PlayerOrder order = Order(s, PLAYER_ORDER_CONSTRUCT);
        order.targetId = b[i].id;
        for (int k = 0; k < uc && order.unitCount < PLAYER_ORDER_MAX_UNITS; k++) {
            const Unit &u = units[k];
            if (u.active && u.faction == s.faction && u.type == UNIT_COMPILER && u.order == ORDER_NONE)
                order.unitIds[order.unitCount++] = u.id;
        }
        if (order.unitCount > 0) PlayerOrder_Submit(&order);
    }
}

bool Train(const ScriptState &s, int type) {
    const UnitConfig &cfg = G_UNIT_CFG[type];
    Economy *econ = Economy_ForFaction(s.faction);
    if (!Economy_CanAfford(econ, cfg.costChips, cfg.costCompute)) return false;
    const Building *factory = EntityManager_FindBestFactoryForUnit(type, s.faction);
    if (factory == nullptr || factory->offline) return false;
    PlayerOrder order = Order(s, PLAYER_ORDER_PRODUCE);
    order.targetId = factory->id;
    order.value = type;
    return PlayerOrder_Submit(&order);
}

bool Upgrade(const ScriptState &s, int toLevel) {
    const Building *hq = FindHq(s.faction);
    if (!hq || hq->hqLevel >= toLevel || hq->upgrading) return false;
    // Judged here on copies (as the card does), started at the next tick.
    Building probe = *hq;
    Economy stocks = *Economy_ForFaction(s.faction);
    if (HqUpgrade_Apply(&probe, s.faction, &stocks) != HQ_UPGRADE_STARTED) return false;
    PlayerOrder order = Order(s, PLAYER_ORDER_HQ_UPGRADE);
    order.targetId = hq->id;
    return PlayerOrder_Submit(&order);
}

bool PowerShort(const ScriptState &s) {
    const Economy *e = Economy_ForFaction(s.faction);
    return e->powerNet < 8.0f || e->offlineCount > 0;
}

int Have(const ScriptState &s, int type) { return CountBuildings(s.faction, type, false); }

// Sends every idle (or every, when `all`) armed unit at the enemy's
// defences nearest its own HQ first (a turret or citadel would shoot the
// army from behind), then at the enemy HQ.
int Attack(const ScriptState &s, bool all) {
    const Building *target = FindHq(s.enemy);
    const Building *own = FindHq(s.faction);
    if (!target || !own) return 0;
    int bc = 0;
    const Building *b = EntityManager_GetAllBuildings(&bc);
    float best = 0.0f;
    for (int i = 0; i < bc; i++) {
        if (!b[i].active || b[i].faction != s.enemy) continue;
        if (b[i].type != BUILDING_LASER_TURRET && b[i].type != BUILDING_CYBER_SECURITY_CENTER) continue;
        const float d = Dist(BuildingCentre(&b[i]), BuildingCentre(own));
        if (best == 0.0f || d < best) {
            best = d;
            target = &b[i];
        }
    }
    static int ids[MAX_UNITS];
    int count = 0, sent = 0;
    const Unit *units = EntityManager_GetAllUnits(&count);
    for (int i = 0; i < count; i++) {
        const Unit &u = units[i];
        if (!u.active || u.faction != s.faction || !(u.damage > 0.0f)) continue;
        if (!all && u.order != ORDER_NONE) continue;
        ids[sent++] = u.id;
    }
    PlayerOrder order = Order(s, PLAYER_ORDER_ATTACK);
    order.targetId = target->id;
    order.targetFlag = 1;
    PlayerOrder_SubmitUnits(&order, ids, sent);
    return sent;
}

// The player's strike, whenever charged, at the enemy HQ.
void StrikeHq(const ScriptState &s) {
    const Building *hq = FindHq(s.enemy);
    if (!hq || !Strike_IsReady(s.faction)) return;
    PlayerOrder order = Order(s, PLAYER_ORDER_STRIKE);
    order.point = BuildingCentre(hq);
    PlayerOrder_Submit(&order);
}

int IdleArmy(const ScriptState &s) {
    int count = 0, idle = 0;
    const Unit *units = EntityManager_GetAllUnits(&count);
    for (int i = 0; i < count; i++) {
        const Unit &u = units[i];
        if (u.active && u.faction == s.faction && u.damage > 0.0f && u.order == ORDER_NONE) idle++;
    }
    return idle;
}

// Turrets and a citadel around a growing economy; never leaves home.
void ThinkTurtle(ScriptState &s) {
    if (PowerShort(s) && Have(s, BUILDING_FUSION_PLANT) < 6 && PlaceSite(s, BUILDING_FUSION_PLANT)) return;
    if (Have(s, BUILDING_WAFER_FOUNDRY) < 1) { PlaceSite(s, BUILDING_WAFER_FOUNDRY); return; }
    if (CountUnits(s.faction, UNIT_COMPILER) < 2) { Train(s, UNIT_COMPILER); }
    if (Have(s, BUILDING_LASER_TURRET) < 3) { PlaceSite(s, BUILDING_LASER_TURRET); return; }
    if (Have(s, BUILDING_WAFER_FOUNDRY) < 2) { PlaceSite(s, BUILDING_WAFER_FOUNDRY); return; }
    if (Have(s, BUILDING_QUANTUM_RELAY) < 1 && FindHq(s.faction)->hqLevel >= 2) {
        PlaceSite(s, BUILDING_QUANTUM_RELAY);
        return;
    }
    if (Upgrade(s, 2) || Upgrade(s, 3)) return;
    if (Have(s, BUILDING_CYBER_SECURITY_CENTER) < 2) { PlaceSite(s, BUILDING_CYBER_SECURITY_CENTER); return; }
    if (Have(s, BUILDING_LASER_TURRET) < 8) PlaceSite(s, BUILDING_LASER_TURRET);
}

// A robotics factory at once, worms without end, everything sent at 3:00
// and every worm after it as it comes out; the strike at the enemy HQ.
void ThinkRush(ScriptState &s, float t) {
    StrikeHq(s);
    if (CountUnits(s.faction, UNIT_COMPILER) < 1) Train(s, UNIT_COMPILER);
    if (Have(s, BUILDING_ROBOTICS_FACTORY) < 1) { PlaceSite(s, BUILDING_ROBOTICS_FACTORY); return; }
    if (PowerShort(s) && Have(s, BUILDING_FUSION_PLANT) < 3 && PlaceSite(s, BUILDING_FUSION_PLANT)) return;
    Train(s, UNIT_WORM_PROBE);
    if (t >= 180.0f) {
        if (!s.attacking) { Attack(s, true); s.attacking = true; }
        else Attack(s, false);
    }
}

// Sends up to `squad` idle armed units to stand on each relay node it does
// not hold that lies on its side of the map or near the middle (no more
// than 1.3 times as far from its HQ as from the enemy's).
void TakeNodes(const ScriptState &s, int squad) {
    const Building *own = FindHq(s.faction), *enemy = FindHq(s.enemy);
    if (!own || !enemy) return;
    int count = 0, uc = 0;
    const RelayNode *nodes = Territory_GetNodes(&count);
    Unit *units = EntityManager_GetAllUnits(&uc);
    for (int n = 0; n < count; n++) {
        const Vector2 c = {(nodes[n].tileX + 1) * (float)TILE_SIZE, (nodes[n].tileY + 1) * (float)TILE_SIZE};
        if (nodes[n].owner == s.faction || Dist(c, BuildingCentre(own)) > 1.3f * Dist(c, BuildingCentre(enemy)))
            continue;
        int sent = 0;
        for (int i = 0; i < uc && sent < squad; i++) {
            Unit &u = units[i];
            if (!u.active || u.faction != s.faction || !(u.damage > 0.0f)) continue;
            if (u.order == ORDER_PATROL && Dist(u.orderTarget, c) < 100.0f) { sent++; continue; }
            if (u.order != ORDER_NONE) continue;
            EntityManager_UnitPatrol(&u, c.x, c.y);
            sent++;
        }
    }
}

// A newcomer's game: economy first (foundries, power, engineers, the nodes
// on its side, HQ Lv.2, a relay), then both factories and a mixed army that
// attacks once it is large enough, in waves after that; the strike at the
// enemy HQ. It saves for the upgrade, the relay and the heavy factory
// before it spends compute on units.
void ThinkEcoArmy(ScriptState &s) {
    StrikeHq(s);
    // A step it cannot pay for yet waits for its money; one with no room
    // left gives way to the next.
    if (PowerShort(s) && Have(s, BUILDING_FUSION_PLANT) < 8 && PlaceSite(s, BUILDING_FUSION_PLANT)) return;
    if (Have(s, BUILDING_WAFER_FOUNDRY) < 2) { PlaceSite(s, BUILDING_WAFER_FOUNDRY); return; }
    if (CountUnits(s.faction, UNIT_COMPILER) < 2) Train(s, UNIT_COMPILER);
    if (Have(s, BUILDING_ROBOTICS_FACTORY) < 1) { PlaceSite(s, BUILDING_ROBOTICS_FACTORY); return; }
    if (Have(s, BUILDING_LASER_TURRET) < 2 && PlaceSite(s, BUILDING_LASER_TURRET)) return;
    TakeNodes(s, 3);
    const Building *hq = FindHq(s.faction);
    const Economy *e = Economy_ForFaction(s.faction);
    float saveFor = 0.0f;  // compute kept back for the next step
    if (hq->hqLevel < 2) {
        if (!hq->upgrading && !Upgrade(s, 2)) saveFor = 180.0f;
    } else if (Have(s, BUILDING_QUANTUM_RELAY) < 1) {
        if (!PlaceSite(s, BUILDING_QUANTUM_RELAY)) saveFor = 200.0f;
    } else if (Have(s, BUILDING_HEAVY_WAR_FACTORY) < 1) {
        if (!PlaceSite(s, BUILDING_HEAVY_WAR_FACTORY)) saveFor = 220.0f;
    } else if (Have(s, BUILDING_WAFER_FOUNDRY) < 3) {
        PlaceSite(s, BUILDING_WAFER_FOUNDRY);
    } else if (Have(s, BUILDING_ROBOTICS_FACTORY) < 2) {
        PlaceSite(s, BUILDING_ROBOTICS_FACTORY);
    } else if (e->chips >= 0.9f * e->chipCap) {
        // Chips pile up: compute is short (a relay adds it), or, with
        // compute piling up too, the factories cannot keep up.
        if (e->compute < 0.9f * e->computeCap && Have(s, BUILDING_QUANTUM_RELAY) < 4) {
            if (!PlaceSite(s, BUILDING_QUANTUM_RELAY)) saveFor = 200.0f;
        } else if (Have(s, BUILDING_HEAVY_WAR_FACTORY) < 2) {
            PlaceSite(s, BUILDING_HEAVY_WAR_FACTORY);
        } else if (Have(s, BUILDING_ROBOTICS_FACTORY) < 3) {
            PlaceSite(s, BUILDING_ROBOTICS_FACTORY);
        }
    }
    const bool heavy = CountBuildings(s.faction, BUILDING_HEAVY_WAR_FACTORY, true) > 0;
    // Every factory kept busy, a light and a heavy unit per thought each.
    for (int k = 0; k < 2; k++) {
        const int roll = GameRand() % 3;  // the player's own whim, from the match's sequence
        const int light = roll == 2 ? UNIT_BOTNET_SWARM : UNIT_WORM_PROBE;
        const int heavyType = roll == 0 ? UNIT_OVERFLOW_DISRUPTOR : UNIT_TROJAN_INJECTOR;
        if (heavy && e->compute - G_UNIT_CFG[heavyType].costCompute >= saveFor) Train(s, heavyType);
        if (e->compute - G_UNIT_CFG[light].costCompute >= saveFor) Train(s, light);
    }
    const int army = CountUnits(s.faction, -1) - CountUnits(s.faction, UNIT_COMPILER);
    if (!s.attacking && army >= 18 && heavy) { Attack(s, true); s.attacking = true; }
    else if (s.attacking && IdleArmy(s) >= 16) Attack(s, false);
}

void Think(ScriptState &s, float t) {
    if (!FindHq(s.faction)) return;
    SendIdleEngineers(s);
    switch (s.script) {
        case SCRIPT_TURTLE: ThinkTurtle(s); break;
        case SCRIPT_RUSH: ThinkRush(s, t); break;
        case SCRIPT_ECOARMY: ThinkEcoArmy(s); break;
        default: break;
    }
}

// ---------------------------------------------------------------- set-ups

uint8_t RoomMapSize(int tiles) { return tiles == 32 ? 0 : tiles == 64 ? 2 : CONFIG_MAP_SIZE_STANDARD; }

// Seat 0 plays faction 1, seat 1 faction 2; a computer seat has kind 3.
void SetUpRoom(int tiles, bool seat0Computer, int d0, int d1) {
    static LanRoomState room;
    memset(&room, 0, sizeof room);
    room.mapSize = RoomMapSize(tiles);
    room.maxPlayers = 2;
    room.slots[0].kind = seat0Computer ? LAN_SLOT_AI : LAN_SLOT_HUMAN;
    room.slots[0].faction = FACTION_BLUE;
    room.slots[0].aiDifficulty = (uint8_t)d0;
    room.slots[1].kind = LAN_SLOT_AI;
    room.slots[1].faction = FACTION_RED;
    room.slots[1].aiDifficulty = (uint8_t)d1;
    // A room's start tick seeds its match: the seed the caller chose.
    room.startTick = GameRand_GetState();
    MatchSetup_ResetMultiplayer(&room, 0);
}

struct Outcome {
    int winner;  // faction, 0 undecided
    float time;
    uint64_t hash;
};

// Plays until an HQ falls or time runs out. `script` < 0: nobody scripted.
Outcome Play(const Options &o, int script, int seed) {
    ScriptState s = {script, FACTION_BLUE, FACTION_RED, 0.0f, false};
    const long ticks = lround(o.minutes * 60.0f * TICKS_PER_SECOND);
    Outcome out = {0, 0.0f, 0};
    (void)seed;
    for (long tick = 0; tick < ticks; tick++) {
        const bool blue = FindHq(FACTION_BLUE) != nullptr, red = FindHq(FACTION_RED) != nullptr;
        const float t = (float)tick * TICK;
        if (!blue || !red) {
            out.winner = blue ? FACTION_BLUE : red ? FACTION_RED : 0;
            out.time = t;
            out.hash = Game_WorldHash();
            return out;
        }
        if (script >= 0 && t >= s.nextThink) {
            s.nextThink += THINK_PERIOD;
            Think(s, t);
        }
        MatchEngine_RunTicks(1);
        if (o.timeline && (tick + 1) % (60 * TICKS_PER_SECOND) == 0) {
            for (int f = FACTION_BLUE; f <= FACTION_RED; f++)
                if (AI_IsFactionActive(f) || f == FACTION_BLUE) PrintSeat((float)(tick + 1) * TICK, f);
        }
    }
    out.time = (float)ticks * TICK;
    out.hash = Game_WorldHash();
    return out;
}

// ---------------------------------------------------------------- table

constexpr int MAX_SEEDS = 8;
struct Cell {
    char text[MAX_SEEDS][16];
    int count;
};

void CellAdd(Cell *c, char result, float t) {
    if (c->count >= MAX_SEEDS) return;
    const int s = (int)floorf(t + 0.5f);
    snprintf(c->text[c->count++], sizeof c->text[0], "%c %02d:%02d", result, s / 60, s % 60);
}

void PrintCell(const Cell &c) {
    char buf[96] = "";
    for (int i = 0; i < c.count; i++) {
        if (i) strncat(buf, " ", sizeof buf - strlen(buf) - 1);
        strncat(buf, c.text[i], sizeof buf - strlen(buf) - 1);
    }
    printf(" %-18s|", buf);
}

bool ParseList(const char *v, int *out, int max, int *count) {
    *count = 0;
    char buf[128];
    snprintf(buf, sizeof buf, "%s", v);
    for (char *tok = strtok(buf, ","); tok; tok = strtok(nullptr, ",")) {
        if (*count >= max) return false;
        out[(*count)++] = atoi(tok);
    }
    return *count > 0;
}

bool ParseArgs(int argc, char **argv, Options *o) {
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (strcmp(a, "--timeline") == 0) { o->timeline = true; continue; }
        const char *v = i + 1 < argc ? argv[++i] : nullptr;
        if (!v) return false;
        if (strcmp(a, "--players") == 0) {
            for (bool &b : o->scripts) b = false;
            char buf[128];
            snprintf(buf, sizeof buf, "%s", v);
            for (char *tok = strtok(buf, ","); tok; tok = strtok(nullptr, ",")) {
                bool known = false;
                for (int k = 0; k < SCRIPT_COUNT; k++)
                    if (strcmp(tok, S_SCRIPT_NAMES[k]) == 0) o->scripts[k] = known = true;
                if (!known) return false;
            }
        } else if (strcmp(a, "--difficulties") == 0) {
            if (!ParseList(v, o->difficulties, DIFFICULTY_SLOTS, &o->difficultyCount)) return false;
            for (int k = 0; k < o->difficultyCount; k++)
                if (o->difficulties[k] < 0 || o->difficulties[k] > 2) return false;
        } else if (strcmp(a, "--maps") == 0) {
            if (!ParseList(v, o->maps, 3, &o->mapCount)) return false;
            for (int k = 0; k < o->mapCount; k++)
                if (o->maps[k] != 32 && o->maps[k] != 48 && o->maps[k] != 64) return false;
        } else if (strcmp(a, "--seeds") == 0) {
            o->seeds = atoi(v);
            if (o->seeds < 1 || o->seeds > MAX_SEEDS) return false;
        } else if (strcmp(a, "--minutes") == 0) {
            o->minutes = (float)atof(v);
            if (!(o->minutes > 0.0f)) return false;
        } else if (strcmp(a, "--cvc") == 0) {
            if (strcmp(v, "on") == 0) o->cvc = true;
            else if (strcmp(v, "off") == 0) o->cvc = false;
            else if (strcmp(v, "only") == 0) o->cvc = true, o->vsScripts = false;
            else return false;
        } else {
            return false;
        }
    }
    return true;
}

void RunScripts(const Options &o) {
    static Cell cells[SCRIPT_COUNT][DIFFICULTY_SLOTS][3];
    memset(cells, 0, sizeof cells);
    for (int sc = 0; sc < SCRIPT_COUNT; sc++) {
        if (!o.scripts[sc]) continue;
        for (int di = 0; di < o.difficultyCount; di++) {
            const int d = o.difficulties[di];
            for (int mi = 0; mi < o.mapCount; mi++) {
                const int map = o.maps[mi];
                for (int seed = 1; seed <= o.seeds; seed++) {
                    GameRand_Seed((uint32_t)seed);
                    if (map == 48) {
                        g_menu.difficulty = d;
                        MatchSetup_Reset(false);
                    } else {
                        SetUpRoom(map, false, 0, d);
                    }
                    const Outcome r = Play(o, sc, seed);
                    const char mark = r.winner == FACTION_RED ? 'L' : r.winner == FACTION_BLUE ? 'W' : 'U';
                    printf("match %-8s vs %-8s map %d seed %d: %s ", S_SCRIPT_NAMES[sc], DifficultyName(d), map, seed,
                           r.winner == FACTION_RED ? "computer wins" : r.winner == FACTION_BLUE ? "player wins"
                                                                                                : "undecided");
                    PrintClock(r.time);
                    printf(" | hash %016llx\n", (unsigned long long)r.hash);
                    CellAdd(&cells[sc][di][mi], mark, r.time);
                }
            }
        }
    }
    printf("\nladder (W the scripted player won, L the computer won, U undecided; time of the end)\n");
    printf("%-18s|", "player vs level");
    for (int mi = 0; mi < o.mapCount; mi++) printf(" map %-14d|", o.maps[mi]);
    printf("\n");
    for (int sc = 0; sc < SCRIPT_COUNT; sc++) {
        if (!o.scripts[sc]) continue;
        for (int di = 0; di < o.difficultyCount; di++) {
            char label[40];
            snprintf(label, sizeof label, "%s/%s", S_SCRIPT_NAMES[sc], DifficultyName(o.difficulties[di]));
            printf("%-18s|", label);
            for (int mi = 0; mi < o.mapCount; mi++) PrintCell(cells[sc][di][mi]);
            printf("\n");
        }
    }
}

void RunComputerVsComputer(const Options &o) {
    printf("\ncomputer vs computer (seat 1 faction 1 north-west, seat 2 faction 2 south-east)\n");
    for (int a = 0; a < o.difficultyCount; a++) {
        for (int b = a; b < o.difficultyCount; b++) {
            const int d0 = o.difficulties[a], d1 = o.difficulties[b];
            for (int mi = 0; mi < o.mapCount; mi++) {
                for (int seed = 1; seed <= o.seeds; seed++) {
                    GameRand_Seed((uint32_t)seed);
                    SetUpRoom(o.maps[mi], true, d0, d1);
                    const Outcome r = Play(o, -1, seed);
                    printf("cvc %-8s vs %-8s map %d seed %d: %s ", DifficultyName(d0), DifficultyName(d1), o.maps[mi],
                           seed, r.winner == FACTION_BLUE ? "seat 1 wins" : r.winner == FACTION_RED ? "seat 2 wins"
                                                                                                    : "undecided");
                    PrintClock(r.time);
                    printf(" | hash %016llx\n", (unsigned long long)r.hash);
                    // An undecided match shows that both still build and fight.
                    if (r.winner == 0) {
                        PrintSeat(r.time, FACTION_BLUE);
                        PrintSeat(r.time, FACTION_RED);
                    }
                }
            }
        }
    }
}

}  // namespace

int main(int argc, char **argv) {
    Options o;
    if (!ParseArgs(argc, argv, &o)) {
        fprintf(stderr,
                "usage: ladder [--players passive,turtle,rush,ecoarmy] [--difficulties 2,0,1] [--maps 32,48,64] "
                "[--seeds N] [--minutes M] [--cvc on|off|only] [--timeline]\n");
        return 2;
    }
    if (o.vsScripts) RunScripts(o);
    if (o.cvc) RunComputerVsComputer(o);
    return 0;
}
