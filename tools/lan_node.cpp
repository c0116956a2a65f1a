// lan_node: a headless LAN peer. It drives the game's own LAN module (host,
// client or room browser) and, once a match starts, the game's own LAN
// set-up, command application and simulation at a fixed frame time, and
// prints one line per event so that tests can follow several peers.
//
// Run it only inside a private network namespace (scripts/netns-run): a
// hosted room broadcasts a beacon every second.
//
// usage:
//   lan_node host --room NAME [--name N] [--port P] [--map 0|1|2]
//                 [--ai-seat FACTION:DIFFICULTY ...] [--start-when-ready]
//                 [--stop-after S] [--orders FILE] [--seconds S] [--fps F]
//   lan_node join --ip A [--port P] --name N [--faction F] [--ready]
//                 [--chat-lines N] [--say TEXT] [--orders FILE] [--seconds S] [--fps F]
//   lan_node browse [--seconds S]
// A match runs in lockstep: fixed ticks, orders go out as timed commands
// and take effect at their tick everywhere (--lockstep is accepted and
// changes nothing). Test-only: --plant-divergence TICK (nudges a unit after
// that tick here); --record FILE writes the match's record there at the
// end (tools only: the game writes no files); --watch-replay then plays
// the match again through the game's replay viewer from the record this
// peer holds, as a player would start it at the result panel, and prints
// "replayhash T HEX" (the world after tick T, every 30), then seeks back
// and forth printing "replayseek T HEX" the same way, and "replay ok
// ticks=N" or "replay failed tick=T"; host --seed N starts the
// match from seed N instead of the clock (tests and studies only);
// host --humans N starts (with --start-when-ready) only with N human seats.
// --fast runs frames back to back instead of at --fps of
// real time: each frame still advances the tick clock by 1/fps, and the
// run ends after --seconds of simulated time (a short linger lets the last
// reports out), so a ten-minute match takes far less than ten minutes.
//
// Printed lines (one event each):
//   hosting port=P | error TEXT | joined seat=S | connected | disconnected
//   room map=M started=B seats=K/F/R/NAME|...   (whenever the room changes)
//   hint TEXT | hint none  host: why no other machine can see the room
//   rooms N [NAME@IP:PORT humans=H started=B map=M ...]   (browse)
//   chat SENDER: TEXT
//   start seat=S faction=F
//   sent TYPE ...          an order sent as a timed command
//   recv seat=S faction=F TYPE ...   a command polled from the queue
//   applied ... / skipped ...        what it did to this world
//   tickhash T HEX         lockstep: the shared world hash of tick T (every 30)
//   desync tick=T local=HEX seat=S remote=HEX   lockstep: a hash mismatch
//   waiting NAME / dropped seat=S               lockstep: pacing events
//   check ok | check FAIL WHAT       the LAN module's records, every second
//   chatlog COUNT, chatlog I SENDER: TEXT   the whole log at exit
//   born unit|building id=I type=T faction=F [at X,Y]   every entity of the
//                          match as it appears (the bases at the start too)
//
// An orders file holds one order per line, at a simulated time in seconds:
//   T move X Y ID...          T attack unit|building TARGET ID...
//   T build TYPE TX TY        T produce FACTORY_ID UNIT_TYPE
//   T chat TEXT
// and, through the game's own order path (any number of units; 16 per
// command, one tick):
//   T move-all X Y            every own unit, in the square formation
//   T attack-all F            every own armed unit at faction F's HQ
//   T strike F                the strike at faction F's HQ
//   T upgrade                 the own HQ's upgrade
//   T produce hq UNIT_TYPE    queued at the own HQ
//   T cancel hq SLOT          the own HQ's queue slot cancelled
//   T build-near TYPE DX DY   TYPE at the own HQ's tile + (DX, DY), every
//                             own compiler building
//   T repair-hq               every own compiler mends the own HQ
//   T tactic N                tactic N (1 move, 2 stop, 3 attack, 4 patrol)
//                             for every own unit
//   T rally X Y               the own HQ's rally point, on the ground
//   T queue X Y ID...         a move appended to each unit's waiting
//                             list (Shift with a right click)
//   T amove X Y ID...         an attack-move (Ctrl with a right click)
// The end of a match prints "result tick=T hq=F1,F2,F3,F4
// units=U1,U2,U3,U4 over=B winner=F at=T" (1 for a faction whose HQ
// stands, each faction's units; whether and at which tick the match was
// decided, and for whom), "refused N" (timed commands refused) and a
// line "final unit id=I type=T faction=F at X,Y order=O list=N" for every
// unit standing then.
#include <signal.h>
#include <time.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ai/ai_director.h"
#include "core/config.h"
#include "core/player_order.h"
#include "lan/lan_lockstep.h"
#include "lan/lan_session.h"
#include "lan/lan_session_test.h"
#include "platform/platform_sys.h"
#include "shell/game.h"
#include "shell/lan_commands.h"
#include "shell/match_engine.h"
#include "shell/match_setup.h"
#include "shell/replay_viewer.h"
#include "shell/world_hash.h"
#include "support/record_file.h"
#include "sim/economy.h"
#include "sim/entity_manager.h"
#include "sim/pathfinder.h"
#include "sim/territory.h"
#include "ui/hud_view.h"

namespace {

constexpr int MAX_AI_SEATS = 3;
constexpr int MAX_ORDER_IDS = 32;

enum Mode { MODE_NONE, MODE_HOST, MODE_JOIN, MODE_BROWSE };

struct Order {
    float time;
    char kind[16];
    float x, y;
    int a, b, c;
    int ids[MAX_ORDER_IDS];
    int idCount;
    char text[128];
    bool done;
};

struct Options {
    Mode mode = MODE_NONE;
    const char *room = nullptr;
    const char *name = nullptr;
    const char *ip = "127.0.0.1";
    int port = 0;
    int map = 1;
    int aiFaction[MAX_AI_SEATS] = {};
    int aiDifficulty[MAX_AI_SEATS] = {};
    int aiCount = 0;
    bool startWhenReady = false;
    float stopAfter = -1.0f;
    int faction = 0;
    bool ready = false;
    int chatLines = 0;
    const char *say = nullptr;  // one chat line sent in the lobby once joined
    const char *ordersFile = nullptr;
    float seconds = 10.0f;
    int fps = 60;
    bool lockstep = false;
    int startHumans = 0;  // --start-when-ready waits for this many human seats
    long plantTick = -1;
    bool fast = false;
    bool watchReplay = false;
    const char *recordFile = nullptr;  // the match's record is written here at the end
    long seed = -1;                    // host: a fixed match seed instead of the clock
};

// An orders file of any length: the list grows as it is read (before the
// match; nothing is added while frames run).
std::vector<Order> s_orders;
int s_orderCount = 0;

void Usage(void) {
    fprintf(stderr,
            "usage: lan_node host --room NAME [--name N] [--port P] [--map 0|1|2] [--ai-seat F:D ...]\n"
            "                     [--start-when-ready] [--stop-after S] [--orders FILE] [--seconds S] [--fps F]\n"
            "       lan_node join --ip A [--port P] --name N [--faction F] [--ready] [--chat-lines N] [--say TEXT]\n"
            "                     [--orders FILE] [--seconds S] [--fps F]\n"
            "       lan_node browse [--seconds S]\n");
}

bool ParseArgs(int argc, char **argv, Options *o) {
    if (argc < 2) return false;
    if (strcmp(argv[1], "host") == 0) o->mode = MODE_HOST;
    else if (strcmp(argv[1], "join") == 0) o->mode = MODE_JOIN;
    else if (strcmp(argv[1], "browse") == 0) o->mode = MODE_BROWSE;
    else return false;
    for (int i = 2; i < argc; i++) {
        const char *a = argv[i];
        if (strcmp(a, "--start-when-ready") == 0) {
            o->startWhenReady = true;
            continue;
        }
        if (strcmp(a, "--fast") == 0) {
            o->fast = true;
            continue;
        }
        if (strcmp(a, "--watch-replay") == 0) {
            o->watchReplay = true;
            continue;
        }
        if (strcmp(a, "--lockstep") == 0) {
            o->lockstep = true;
            continue;
        }
        if (strcmp(a, "--ready") == 0) {
            o->ready = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        const char *v = argv[++i];
        if (strcmp(a, "--room") == 0) o->room = v;
        else if (strcmp(a, "--name") == 0) o->name = v;
        else if (strcmp(a, "--ip") == 0) o->ip = v;
        else if (strcmp(a, "--port") == 0) o->port = atoi(v);
        else if (strcmp(a, "--map") == 0) o->map = atoi(v);
        else if (strcmp(a, "--faction") == 0) o->faction = atoi(v);
        else if (strcmp(a, "--chat-lines") == 0) o->chatLines = atoi(v);
        else if (strcmp(a, "--say") == 0) o->say = v;
        else if (strcmp(a, "--orders") == 0) o->ordersFile = v;
        else if (strcmp(a, "--seconds") == 0) o->seconds = (float)atof(v);
        else if (strcmp(a, "--stop-after") == 0) o->stopAfter = (float)atof(v);
        else if (strcmp(a, "--fps") == 0) o->fps = atoi(v);
        else if (strcmp(a, "--plant-divergence") == 0) o->plantTick = atol(v);
        else if (strcmp(a, "--record") == 0) o->recordFile = v;
        else if (strcmp(a, "--seed") == 0) o->seed = atol(v);
        else if (strcmp(a, "--humans") == 0) o->startHumans = atoi(v);
        else if (strcmp(a, "--ai-seat") == 0) {
            if (o->aiCount >= MAX_AI_SEATS || sscanf(v, "%d:%d", &o->aiFaction[o->aiCount],
                                                     &o->aiDifficulty[o->aiCount]) != 2)
                return false;
            o->aiCount++;
        } else {
            return false;
        }
    }
    return o->fps > 0 && o->seconds > 0.0f;
}

bool LoadOrders(const char *path) {
    FILE *f = fopen(path, "r");
    if (f == nullptr) return false;
    char line[512];
    while (fgets(line, sizeof line, f) != nullptr) {
        if ((size_t)s_orderCount == s_orders.size()) s_orders.emplace_back();
        Order &o = s_orders[(size_t)s_orderCount];
        memset(&o, 0, sizeof o);
        int used = 0;
        if (sscanf(line, "%f %15s %n", &o.time, o.kind, &used) < 2) continue;
        const char *rest = line + used;
        int n = 0;
        if (strcmp(o.kind, "move") == 0 || strcmp(o.kind, "queue") == 0 || strcmp(o.kind, "amove") == 0) {
            if (sscanf(rest, "%f %f %n", &o.x, &o.y, &n) < 2) continue;
        } else if (strcmp(o.kind, "rally") == 0) {
            if (sscanf(rest, "%f %f", &o.x, &o.y) != 2) continue;
        } else if (strcmp(o.kind, "attack") == 0) {
            char what[16];
            if (sscanf(rest, "%15s %d %n", what, &o.a, &n) < 2) continue;
            o.b = strcmp(what, "building") == 0;
        } else if (strcmp(o.kind, "build") == 0) {
            if (sscanf(rest, "%d %d %d", &o.a, &o.b, &o.c) != 3) continue;
        } else if (strcmp(o.kind, "produce") == 0) {
            if (sscanf(rest, "hq %d", &o.b) == 1) o.a = -1;
            else if (sscanf(rest, "%d %d", &o.a, &o.b) != 2) continue;
        } else if (strcmp(o.kind, "move-all") == 0) {
            if (sscanf(rest, "%f %f", &o.x, &o.y) != 2) continue;
        } else if (strcmp(o.kind, "attack-all") == 0 || strcmp(o.kind, "strike") == 0 ||
                   strcmp(o.kind, "tactic") == 0) {
            if (sscanf(rest, "%d", &o.a) != 1) continue;
        } else if (strcmp(o.kind, "cancel") == 0) {
            if (sscanf(rest, "hq %d", &o.a) != 1) continue;
        } else if (strcmp(o.kind, "build-near") == 0) {
            if (sscanf(rest, "%d %d %d", &o.a, &o.b, &o.c) != 3) continue;
        } else if (strcmp(o.kind, "upgrade") == 0 || strcmp(o.kind, "repair-hq") == 0) {
        } else if (strcmp(o.kind, "chat") == 0) {
            LanText_Copy(o.text, (int)sizeof o.text, rest);
            o.text[strcspn(o.text, "\r\n")] = '\0';
        } else {
            continue;
        }
        if (strcmp(o.kind, "move") == 0 || strcmp(o.kind, "attack") == 0 || strcmp(o.kind, "queue") == 0 ||
            strcmp(o.kind, "amove") == 0) {
            const char *p = rest + n;
            int id = 0, k = 0;
            while (o.idCount < MAX_ORDER_IDS && sscanf(p, "%d %n", &id, &k) == 1) {
                o.ids[o.idCount++] = id;
                p += k;
            }
        }
        s_orderCount++;
    }
    fclose(f);
    return true;
}

void SleepMs(int ms) {
    timespec ts = {ms / 1000, (long)(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

// ---------------------------------------------------------------- printing

const char *const S_KIND_NAMES[LAN_CMD_KIND_COUNT] = {"move",      "attack",  "build",  "produce",
                                                      "upgrade",   "repair",  "construct", "cancel",
                                                      "tactic",    "strike",  "formation", "rally"};

const char *KindName(int type) { return type >= 0 && type < LAN_CMD_KIND_COUNT ? S_KIND_NAMES[type] : "unknown"; }

void PrintRoom(const LanRoomState *r) {
    printf("room map=%d started=%d seats=", r->mapSize, r->started);
    for (int i = 0; i < LAN_MAX_SEATS; i++) {
        const LanSlot &s = r->slots[i];
        printf("%s%d/%d/%d/%s", i ? "|" : "", s.kind, s.faction, s.ready, s.name);
    }
    printf("\n");
}

// The room without the measured pings, which change every two seconds.
bool RoomChanged(const LanRoomState *now, LanRoomState *last) {
    LanRoomState a = *now;
    for (LanSlot &s : a.slots) s.ping = 0.0f;
    if (memcmp(&a, last, sizeof a) == 0) return false;
    *last = a;
    return true;
}

LanChatLine s_lastChat;
bool s_anyChat = false;

void PrintNewChat(void) {
    const int count = Lan_GetChatCount();
    int first = 0;
    for (int i = count - 1; s_anyChat && i >= 0; i--) {
        if (memcmp(Lan_GetChatMessage(i), &s_lastChat, sizeof s_lastChat) == 0) {
            first = i + 1;
            break;
        }
    }
    for (int i = first; i < count; i++) {
        const LanChatLine *l = Lan_GetChatMessage(i);
        printf("chat %s: %s\n", l->sender, l->text);
    }
    if (count > 0) {
        s_lastChat = *Lan_GetChatMessage(count - 1);
        s_anyChat = true;
    }
}

void PrintChatLog(void) {
    printf("chatlog %d\n", Lan_GetChatCount());
    for (int i = 0; i < Lan_GetChatCount(); i++) {
        const LanChatLine *l = Lan_GetChatMessage(i);
        printf("chatlog %d %s: %s\n", i, l->sender, l->text);
    }
}

void PrintIds(const LanCommand &c) {
    printf(" ids=");
    for (int i = 0; i < c.unitCount && i < LAN_MAX_COMMAND_UNITS; i++) printf("%s%d", i ? "," : "", c.unitIds[i]);
}

// ---------------------------------------------------------------- orders

Unit *OwnUnit(int id) {
    Unit *u = EntityManager_GetUnit(id);
    return u != nullptr && u->faction == g_localPlayerFaction ? u : nullptr;
}

// The active HQ of a faction, or null.
Building *HqOf(int faction) {
    int n = 0;
    Building *b = EntityManager_GetAllBuildings(&n);
    for (int i = 0; i < n; i++)
        if (b[i].active && b[i].type == BUILDING_SUPERCOMPUTE_HQ && b[i].faction == faction) return &b[i];
    return nullptr;
}

Vector2 CentreOf(const Building *b) {
    return {((float)b->tileX + (float)b->widthTiles * 0.5f) * TILE_SIZE,
            ((float)b->tileY + (float)b->heightTiles * 0.5f) * TILE_SIZE};
}

int s_orderIds[MAX_UNITS];

// Own unit ids in pool order: all of them, only compilers, or only armed ones.
int CollectOwn(bool compilers, bool armed) {
    int n = 0, count = 0;
    const Unit *u = EntityManager_GetAllUnits(&n);
    for (int i = 0; i < n; i++) {
        if (!u[i].active || u[i].faction != g_localPlayerFaction) continue;
        if (compilers && u[i].type != UNIT_COMPILER) continue;
        if (armed && !(u[i].damage > 0.0f)) continue;
        s_orderIds[count++] = u[i].id;
    }
    return count;
}

// Lockstep: the order goes out through the game's own order path (the sink
// the HUD and the world input use) as timed commands, and takes effect at
// its tick on every machine, this one included.
void SendTimedOrder(Order &o) {
    if (strcmp(o.kind, "chat") == 0) {
        Lan_SendChat(o.text);
        return;
    }
    PlayerOrder p = {};
    p.faction = g_localPlayerFaction;
    p.targetFlag = -1;
    Building *ownHq = HqOf(g_localPlayerFaction);
    for (int i = 0; i < o.idCount; i++)
        if (OwnUnit(o.ids[i]) != nullptr) s_orderIds[p.unitCount++] = o.ids[i];
    if (strcmp(o.kind, "move") == 0 || strcmp(o.kind, "queue") == 0 || strcmp(o.kind, "amove") == 0) {
        p.kind = PLAYER_ORDER_MOVE;
        p.point = {o.x, o.y};
        PlayerOrder_SetFlags(&p, o.kind[0] == 'q' ? PLAYER_ORDER_FLAG_QUEUE
                                 : o.kind[0] == 'a' ? PLAYER_ORDER_FLAG_ATTACK_MOVE
                                                    : 0);
    } else if (strcmp(o.kind, "rally") == 0) {
        if (ownHq == nullptr) return;
        p.kind = PLAYER_ORDER_RALLY;
        p.targetId = ownHq->id;
        p.targetFlag = 0;
        p.point = {o.x, o.y};
    } else if (strcmp(o.kind, "move-all") == 0) {
        p.kind = PLAYER_ORDER_FORMATION;
        p.point = {o.x, o.y};
        p.unitCount = CollectOwn(false, false);
    } else if (strcmp(o.kind, "attack") == 0) {
        p.kind = PLAYER_ORDER_ATTACK;
        p.targetId = o.a;
        p.targetFlag = o.b ? 1 : -1;
    } else if (strcmp(o.kind, "attack-all") == 0) {
        const Building *hq = HqOf(o.a);
        if (hq == nullptr) return;
        p.kind = PLAYER_ORDER_ATTACK;
        p.targetId = hq->id;
        p.targetFlag = 1;
        p.unitCount = CollectOwn(false, true);
    } else if (strcmp(o.kind, "strike") == 0) {
        const Building *hq = HqOf(o.a);
        if (hq == nullptr) return;
        p.kind = PLAYER_ORDER_STRIKE;
        p.point = CentreOf(hq);
    } else if (strcmp(o.kind, "upgrade") == 0 || strcmp(o.kind, "repair-hq") == 0) {
        if (ownHq == nullptr) return;
        p.kind = o.kind[0] == 'u' ? PLAYER_ORDER_HQ_UPGRADE : PLAYER_ORDER_REPAIR;
        p.targetId = ownHq->id;
        p.targetFlag = 1;
        if (p.kind == PLAYER_ORDER_REPAIR) p.unitCount = CollectOwn(true, false);
    } else if (strcmp(o.kind, "build") == 0 || strcmp(o.kind, "build-near") == 0) {
        const bool near = o.kind[5] == '-';
        if (near && ownHq == nullptr) return;
        p.kind = PLAYER_ORDER_BUILD;
        p.value = o.a;
        p.tileX = near ? ownHq->tileX + o.b : o.b;
        p.tileY = near ? ownHq->tileY + o.c : o.c;
        p.unitCount = near ? CollectOwn(true, false) : 0;
    } else if (strcmp(o.kind, "produce") == 0) {
        p.kind = PLAYER_ORDER_PRODUCE;
        p.targetId = o.a >= 0 ? o.a : ownHq != nullptr ? ownHq->id : -1;
        p.value = o.b;
    } else if (strcmp(o.kind, "cancel") == 0) {
        if (ownHq == nullptr) return;
        p.kind = PLAYER_ORDER_CANCEL;
        p.targetId = ownHq->id;
        p.value = o.a;
    } else if (strcmp(o.kind, "tactic") == 0) {
        p.kind = PLAYER_ORDER_TACTIC;
        p.value = o.a;
        p.unitCount = CollectOwn(false, false);
    } else {
        return;
    }
    const LanLockstep *ls = Lan_GetLockstep();
    const uint32_t given = ls != nullptr ? ls->nextTick : 0;
    const uint32_t at = ls != nullptr ? LanLockstep_LocalCommandTick(ls) : 0;
    const bool sent = PlayerOrder_SubmitUnits(&p, s_orderIds, p.unitCount);
    printf("sent %s units=%d timed=%d given=%u at=%u ms=%u\n", o.kind, p.unitCount, sent ? 1 : 0, given, at,
           GetTickCount());
}

void PrintReceived(const LanCommand &c) {
    const LanLockstep *ls = Lan_GetLockstep();
    if (ls != nullptr) printf("tick=%u ms=%u ", ls->nextTick, GetTickCount());
    printf("recv seat=%d faction=%d %s", c.senderSlot, c.senderFaction, KindName(c.type));
    PrintIds(c);
    printf("\n");
}

// Called by the match frame for every polled command: what it did here.
void OnCommand(const LanCommand *cmd, bool applied) {
    const LanCommand &c = *cmd;
    PrintReceived(c);
    if (!applied) {
        printf("skipped %s from seat %d\n", KindName(c.type), c.senderSlot);
        return;
    }
    if (c.type == LAN_CMD_MOVE || c.type == LAN_CMD_ATTACK || c.type == LAN_CMD_FORMATION_MOVE) {
        for (int i = 0; i < c.unitCount; i++) {
            const Unit *u = EntityManager_GetUnit(c.unitIds[i]);
            if (u == nullptr) continue;
            printf("applied %s unit=%d faction=%d order=%d target=%.0f,%.0f unitTarget=%d buildingTarget=%d "
                   "list=%d attackMove=%d\n",
                   KindName(c.type), u->id, u->faction, u->order, u->orderTarget.x, u->orderTarget.y,
                   u->targetUnitId, u->targetBuildingId, u->orderListCount, u->attackMove);
        }
    } else if (c.type == LAN_CMD_BUILD) {
        int n = 0;
        const Building *b = EntityManager_GetAllBuildings(&n);
        for (int i = 0; i < n; i++)
            if (b[i].active && b[i].tileX == c.tileX && b[i].tileY == c.tileY)
                printf("applied build id=%d type=%d faction=%d at %d,%d site=%d\n", b[i].id, b[i].type,
                       b[i].faction, b[i].tileX, b[i].tileY, b[i].underConstruction);
    } else if (c.type == LAN_CMD_RALLY) {
        const Building *b = EntityManager_GetBuilding(c.targetId);
        if (b != nullptr)
            printf("applied rally factory=%d faction=%d set=%d at %.0f,%.0f attack=%d\n", b->id, b->faction,
                   b->hasRally, b->rallyPoint.x, b->rallyPoint.y, b->rallyAttack);
    } else if (c.type == LAN_CMD_PRODUCE || c.type == LAN_CMD_CANCEL_PRODUCTION || c.type == LAN_CMD_HQ_UPGRADE) {
        const Building *b = EntityManager_GetBuilding(c.targetId);
        if (b != nullptr)
            printf("applied %s factory=%d faction=%d queue=%d upgrading=%d\n", KindName(c.type), b->id, b->faction,
                   b->queueCount, b->upgrading);
    } else {
        printf("applied %s seat=%d units=%d\n", KindName(c.type), c.senderSlot, c.unitCount);
    }
}

void PrintRooms(void) {
    LanRoomInfo rooms[LAN_MAX_ROOMS];
    const int n = Lan_GetDiscoveredRooms(rooms, LAN_MAX_ROOMS);
    printf("rooms %d", n);
    for (int i = 0; i < n; i++)
        printf(" %s@%s:%d humans=%d started=%d map=%d", rooms[i].roomName, rooms[i].ip, rooms[i].port,
               rooms[i].humanCount, rooms[i].started, rooms[i].mapSize);
    printf("\n");
}

// ---------------------------------------------------------------- lockstep

int HumanSeats(const LanRoomState *room) {
    int n = 0;
    for (int i = 0; room != nullptr && i < LAN_MAX_SEATS; i++) n += room->slots[i].kind == LAN_SLOT_HUMAN;
    return n;
}

struct LockstepSeen {
    uint32_t nextHashTick = 0;
    bool desync = false;
    bool waiting = false;
    uint8_t dropped = 0;
};

// The lockstep's events since the last frame: hashes of ticks run, a
// mismatch, waiting and dropped seats.
void PrintLockstep(const LanLockstep *ls, LockstepSeen *seen) {
    if (ls == nullptr) return;
    while (seen->nextHashTick < ls->nextTick) {
        const uint32_t t = seen->nextHashTick;
        const LockstepHash &h = ls->hashes[ls->localSeat][(t / LOCKSTEP_HASH_INTERVAL) % LOCKSTEP_HASH_HISTORY];
        if (h.valid && h.tick == t) printf("tickhash %u %016llx\n", t, (unsigned long long)h.hash);
        seen->nextHashTick += LOCKSTEP_HASH_INTERVAL;
    }
    if (ls->desync && !seen->desync) {
        seen->desync = true;
        printf("desync tick=%u local=%016llx seat=%d remote=%016llx toast=%s\n", ls->desyncTick,
               (unsigned long long)ls->desyncLocal, ls->desyncSeat, (unsigned long long)ls->desyncRemote,
               g_hud.toastText);
    }
    const char *waiting = Lan_LockstepWaitingName();
    if ((waiting != nullptr) != seen->waiting) {
        seen->waiting = waiting != nullptr;
        if (waiting != nullptr) printf("waiting %s toast=%s\n", waiting, g_hud.toastText);
        else printf("going tick=%u\n", ls->nextTick);
    }
    for (int s = 0; s < LAN_MAX_SEATS; s++)
        if ((ls->droppedMask & ~seen->dropped) & (1u << s)) printf("dropped seat=%d tick=%u\n", s, ls->nextTick);
    seen->dropped = ls->droppedMask;
}

// Every unit and building that came into being since the last call, by id
// (ids only grow within a match): "born unit|building id=I type=T faction=F".
int s_lastUnitId = 0, s_lastBuildingId = 0;
void PrintNewEntities(void) {
    int n = 0, maxUnit = s_lastUnitId, maxBuilding = s_lastBuildingId;
    const Unit *u = EntityManager_GetAllUnits(&n);
    for (int i = 0; i < n; i++) {
        if (!u[i].active || u[i].id <= s_lastUnitId) continue;
        printf("born unit id=%d type=%d faction=%d\n", u[i].id, u[i].type, u[i].faction);
        if (u[i].id > maxUnit) maxUnit = u[i].id;
    }
    const Building *b = EntityManager_GetAllBuildings(&n);
    for (int i = 0; i < n; i++) {
        if (!b[i].active || b[i].id <= s_lastBuildingId) continue;
        printf("born building id=%d type=%d faction=%d at %d,%d\n", b[i].id, b[i].type, b[i].faction, b[i].tileX,
               b[i].tileY);
        if (b[i].id > maxBuilding) maxBuilding = b[i].id;
    }
    s_lastUnitId = maxUnit;
    s_lastBuildingId = maxBuilding;
}

// The match's standing as every machine sees it: which factions' HQs stand.
void PrintResult(const LanLockstep *ls) {
    printf("result tick=%u hq=", ls != nullptr ? ls->nextTick : 0);
    for (int f = FACTION_BLUE; f <= FACTION_YELLOW; f++) printf("%s%d", f > FACTION_BLUE ? "," : "", HqOf(f) != nullptr);
    int units[FACTION_COUNT] = {};
    int n = 0;
    const Unit *u = EntityManager_GetAllUnits(&n);
    for (int i = 0; i < n; i++)
        if (u[i].active && u[i].faction >= 0 && u[i].faction < FACTION_COUNT) units[u[i].faction]++;
    int winner = 0;
    uint32_t overTick = 0;
    const bool over = MatchEngine_IsDecided(&winner, &overTick, nullptr);
    printf(" units=%d,%d,%d,%d over=%d winner=%d at=%u\n", units[1], units[2], units[3], units[4], over ? 1 : 0,
           winner, overTick);
    printf("refused %d\n", LanCommands_GetRefusedCount());
    for (int i = 0; i < n; i++)
        if (u[i].active)
            printf("final unit id=%d type=%d faction=%d at %.1f,%.1f order=%d list=%d\n", u[i].id, u[i].type,
                   u[i].faction, u[i].pos.x, u[i].pos.y, u[i].order, u[i].orderListCount);
}

// ---------------------------------------------------------------- run

// The viewer's replay of the match this peer holds, started as a player
// at the result panel would (the peer's match is over once its run ends):
// the world after every 30th tick, seeking on the replay's own timeline.
void WatchReplay(void) {
    g_gameOver = true;
    if (!ReplayViewer_Start()) {
        printf("replay unavailable\n");
        return;
    }
    const uint32_t end = ReplayViewer_GetView()->endTick;
    for (uint32_t t = 0; t < end; t += LOCKSTEP_HASH_INTERVAL) {
        ReplayViewer_Apply({REPLAY_BAR_SEEK, (int)(t + 1)});
        while (ReplayViewer_GetView()->seeking) ReplayViewer_RunFrame(0.0f);
        if (ReplayViewer_GetView()->failed || MatchEngine_GetTick() != t + 1) break;
        printf("replayhash %u %016llx\n", t, (unsigned long long)Game_SharedWorldHash());
    }
    // Then back and forth over the timeline, as a player studying it would:
    // each seek lands through the replay's keyframes.
    const uint32_t seconds = end / LOCKSTEP_HASH_INTERVAL;
    const uint32_t back[] = {seconds * 2 / 3, seconds / 5, seconds - 1, 0, seconds / 2};
    for (uint32_t s : back) {
        const uint32_t t = s * LOCKSTEP_HASH_INTERVAL;
        if (ReplayViewer_GetView()->failed || t + 1 > end) break;
        ReplayViewer_Apply({REPLAY_BAR_SEEK, (int)(t + 1)});
        while (ReplayViewer_GetView()->seeking) ReplayViewer_RunFrame(0.0f);
        printf("replayseek %u %016llx\n", t, (unsigned long long)Game_SharedWorldHash());
    }
    const ReplayBarView *v = ReplayViewer_GetView();
    if (v->failed) printf("replay failed tick=%u\n", v->failedTick);
    else printf("replay ok ticks=%u\n", end);
    ReplayViewer_Leave();
}

int Run(const Options &o) {
    if (o.seed >= 0) LanTest_SetStartSeed(true, (uint32_t)o.seed);
    if (!Lan_Init()) {
        printf("error %s\n", Lan_GetLastError());
        return 1;
    }
    if (o.mode == MODE_BROWSE) {
        Lan_StartDiscovery();
        if (!Lan_IsDiscoveryActive()) {
            printf("error %s\n", Lan_GetLastError());
            return 1;
        }
        printf("browsing\n");
        int lastCount = -1;
        char lastNames[LAN_MAX_ROOMS * 80] = "";
        const uint32_t start = GetTickCount();
        while ((float)(GetTickCount() - start) < o.seconds * 1000.0f) {
            Lan_Update(0.01f);
            LanRoomInfo rooms[LAN_MAX_ROOMS];
            const int n = Lan_GetDiscoveredRooms(rooms, LAN_MAX_ROOMS);
            char names[sizeof lastNames] = "";
            for (int i = 0; i < n; i++) {
                char one[160];
                snprintf(one, sizeof one, "%.63s@%.31s:%d:%d:%d;", rooms[i].roomName, rooms[i].ip, rooms[i].port,
                         rooms[i].started, rooms[i].humanCount);
                strncat(names, one, sizeof names - strlen(names) - 1);
            }
            if (n != lastCount || strcmp(names, lastNames) != 0) {
                PrintRooms();
                lastCount = n;
                strcpy(lastNames, names);
            }
            SleepMs(10);
        }
        Lan_Shutdown();
        return 0;
    }

    if (o.ordersFile != nullptr && !LoadOrders(o.ordersFile)) {
        printf("error cannot read %s\n", o.ordersFile);
        return 1;
    }
    if (o.mode == MODE_HOST) {
        if (!Lan_StartHost(o.room, o.name != nullptr ? o.name : "Host", o.port)) {
            printf("error %s\n", Lan_GetLastError());
            return 1;
        }
        Lan_HostSetMapSize(o.map);
        for (int i = 0; i < o.aiCount; i++) Lan_AddAISlot(o.aiFaction[i], o.aiDifficulty[i]);
        printf("hosting port=%d\n", o.port > 0 ? o.port : LAN_DEFAULT_PORT);
    } else {
        if (!Lan_Connect(o.ip, o.port, o.name)) {
            printf("error %s\n", Lan_GetLastError());
            return 1;
        }
    }

    LanCommands_SetObserver(OnCommand);
    const float dt = 1.0f / (float)o.fps;
    const int frameMs = 1000 / o.fps > 0 ? 1000 / o.fps : 1;
    LanRoomState lastRoom;
    memset(&lastRoom, 0, sizeof lastRoom);
    char lastError[LAN_ERROR_SIZE] = "";
    char lastHint[LAN_ERROR_SIZE] = "";
    char lastToast[HUD_TOAST_SIZE] = "";
    bool wasConnected = false, wasJoined = false, inMatch = false, readyDone = false, factionDone = false;
    int chatsSent = 0;
    bool said = false;
    float wall = 0.0f, nextCheck = 1.0f;
    int seat = -1;
    LockstepSeen lockstepSeen;

    const long frames = lroundf(o.seconds * (float)o.fps);
    const uint32_t lastTick = (uint32_t)lroundf(o.seconds * (float)LOCKSTEP_TICKS_PER_SECOND);
    const bool fast = o.fast;
    const uint32_t wallStart = GetTickCount();
    bool lingering = false, allThere = false;  // fast: the end reached; nobody left to wait for
    uint32_t lingerFrom = 0, allThereFrom = 0;
    // Fast runs close a second ahead: far fewer waits for the others.
    if (fast) Lan_SetLockstepInputDelay(LOCKSTEP_TICKS_PER_SECOND);
    for (long frame = 0; fast || frame < frames; frame++) {
        wall += dt;
        if (o.mode == MODE_HOST && o.stopAfter >= 0.0f && wall >= o.stopAfter && Lan_IsHosting()) {
            Lan_StopHost();
            printf("stopped\n");
        }
        int ran = -1;
        if (fast) {
            const LanLockstep *ls = inMatch ? Lan_GetLockstep() : nullptr;
            const bool reached = ls != nullptr && (ls->nextTick >= lastTick || MatchEngine_IsDecided(nullptr, nullptr, nullptr));
            // Pumping on after the end: a client for a second, so its last
            // reports leave; the host until every client has gone (it relays
            // their reports to each other), at most 10 s.
            const bool nobodyLeft =
                reached && (o.mode == MODE_JOIN || HumanSeats(Lan_GetRoomState()) <= 1 || !Lan_IsHosting());
            if (reached && !lingering) {
                lingering = true;
                lingerFrom = GetTickCount();
                printf("reached tick=%u wallms=%u\n", ls->nextTick, lingerFrom - wallStart);
            }
            if (nobodyLeft && !allThere) {
                allThere = true;
                allThereFrom = GetTickCount();
            }
            if (lingering &&
                (GetTickCount() - lingerFrom > 10000 || (allThere && GetTickCount() - allThereFrom > 1000))) {
                printf("leaving wallms=%u humans=%d\n", GetTickCount() - wallStart, HumanSeats(Lan_GetRoomState()));
                break;
            }
            if (GetTickCount() - wallStart > (uint32_t)(o.seconds * 1000.0f) + 60000u) {
                printf("error the match did not reach its end\n");
                break;
            }
            if (reached) {
                Lan_Update(0.0f);
                ran = 0;
            }
        }
        if (ran == 0) {
        } else if (inMatch) {
            ran = LanCommands_LockstepFrame(dt);
        } else {
            Lan_Update(dt);
            LanCommand c;
            while (Lan_PollCommand(&c)) PrintReceived(c);
        }

        const bool connected = Lan_IsConnected();
        if (connected && !wasConnected && o.mode == MODE_JOIN) printf("connected\n");
        if (!connected && wasConnected) printf("disconnected\n");
        wasConnected = connected;
        if (strcmp(lastError, Lan_GetLastError()) != 0) {
            LanText_Copy(lastError, (int)sizeof lastError, Lan_GetLastError());
            if (lastError[0] != '\0') printf("error %s\n", lastError);
        }
        if (strcmp(lastHint, Lan_GetDiscoveryHint()) != 0) {
            LanText_Copy(lastHint, (int)sizeof lastHint, Lan_GetDiscoveryHint());
            printf("hint %s\n", lastHint[0] != '\0' ? lastHint : "none");
        }
        if (RoomChanged(Lan_GetRoomState(), &lastRoom)) PrintRoom(Lan_GetRoomState());
        if (o.mode == MODE_JOIN && Lan_IsConnected() && Lan_GetLocalSlotIndex() > 0 && !wasJoined) {
            wasJoined = true;
            seat = Lan_GetLocalSlotIndex();
            printf("joined seat=%d\n", seat);
        }
        if (wasJoined && Lan_IsConnected()) {
            if (o.faction > 0 && !factionDone) {
                Lan_SetSlotFaction(Lan_GetLocalSlotIndex(), o.faction);
                factionDone = true;
            }
            if (o.ready && !readyDone) {
                Lan_ToggleLocalReady();
                readyDone = true;
            }
            if (o.say != nullptr && !said) {
                Lan_SendChat(o.say);
                said = true;
            }
            while (chatsSent < o.chatLines) {
                char text[64];
                snprintf(text, sizeof text, "msg %d", ++chatsSent);
                Lan_SendChat(text);
            }
        }
        if (o.mode == MODE_HOST && o.startWhenReady && !inMatch && Lan_CanStartGame() &&
            HumanSeats(Lan_GetRoomState()) >= o.startHumans)
            Lan_StartGame();
        if (!inMatch && Lan_HasGameStarted()) {
            ResetGameMultiplayer(Lan_GetRoomState(), Lan_GetLocalSlotIndex());
            LanCommands_BeginMatch();
            inMatch = true;
            printf("start seat=%d faction=%d units=%d\n", Lan_GetLocalSlotIndex(), g_localPlayerFaction,
                   EntityManager_GetUnitHighWater());
            LanCommands_TestPlantDivergence(o.plantTick);
        }
        PrintNewChat();

        if (inMatch) {
            const LanLockstep *ls = Lan_GetLockstep();
            const float simTime = ls != nullptr ? (float)ls->nextTick / (float)LOCKSTEP_TICKS_PER_SECOND : 0.0f;
            for (int i = 0; i < s_orderCount; i++) {
                if (s_orders[(size_t)i].done || s_orders[(size_t)i].time > simTime) continue;
                s_orders[(size_t)i].done = true;
                SendTimedOrder(s_orders[(size_t)i]);
            }
            PrintLockstep(ls, &lockstepSeen);
            PrintNewEntities();
            if (strcmp(lastToast, g_hud.toastText) != 0) {
                LanText_Copy(lastToast, (int)sizeof lastToast, g_hud.toastText);
                printf("toast %s\n", lastToast);
            }
        }
        if (wall + 1e-4f >= nextCheck) {
            const char *fail = LanTest_CheckInvariants();
            if (fail != nullptr) printf("check FAIL %s\n", fail);
            else printf("check ok\n");
            nextCheck += 1.0f;
        }
        fflush(stdout);
        // Fast: on at once unless the lockstep waits for another machine
        // (or the match has not begun), then a breath.
        if (!fast) SleepMs(frameMs);
        else if (ran <= 0 && (!inMatch || Lan_GetLockstep() == nullptr || Lan_GetLockstep()->waiting)) SleepMs(1);
    }
    if (inMatch) PrintResult(Lan_GetLockstep());
    if (inMatch && o.recordFile != nullptr) {
        const MatchRecord *r = MatchEngine_GetRecord();
        const bool written = RecordFile_Write(o.recordFile, r);
        printf("record %s orders=%d ticks=%u bytes=%d\n", written ? "written" : "failed", r->orderCount, r->ticks,
               MatchEngine_RecordBytes(r));
    }
    if (inMatch && o.watchReplay) WatchReplay();
    PrintChatLog();
    printf("traffic bytes=%llu seconds=%.1f\n", (unsigned long long)Lan_GetBytesSent(), (double)wall);
    Lan_Shutdown();
    printf("done\n");
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    signal(SIGPIPE, SIG_IGN);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    Options o;
    if (!ParseArgs(argc, argv, &o) || (o.mode == MODE_HOST && o.room == nullptr) ||
        (o.mode == MODE_JOIN && o.name == nullptr)) {
        Usage();
        return 2;
    }
    return Run(o);
}
