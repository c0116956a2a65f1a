// play_script: plays the real game headless, frame by frame, from an input
// script, as a person at the keyboard and mouse would, and writes what
// happened: screenshots, the game state and the layout of the screen on
// show. Every screen of the game is tested through it.
//
//   play_script SCRIPT OUTDIR [--size WxH] [--renderer gl|software] [--fps N]
//
// Run `play_script --help` for the script language and the state format.
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ai/ai_director.h"
#include "audio/audio_system.h"
#include "core/config.h"
#include "core/data_model.h"
#include "lan/lan_session.h"
#include "platform/platform.h"
#include "platform/platform_test.h"
#include "shell/game.h"
#include "shell/match_engine.h"
#include "shell/replay_keyframes.h"
#include "shell/replay_viewer.h"
#include "shell/world_hash.h"
#include "sim/combat.h"
#include "sim/entity_manager.h"
#include "sim/hq_upgrade.h"
#include "sim/terrain_grid.h"
#include "sim/territory.h"
#include "tutorial/tutorial.h"
#include "support/png_write.h"
#include "ui/hud_view.h"
#include "ui/main_menu.h"
#include "ui/ui_layout.h"

namespace {

// Printed as it stands by --help and read by nothing else, so a command added to CheckLine and
// RunLine must be described here by hand as well.
const char *const HELP = R"(usage: play_script SCRIPT OUTDIR [--size WxH] [--renderer gl|software] [--fps N] [--realtime]

Runs Game_Init / Game_Frame / Game_Shutdown exactly as the game does, on the
headless video driver (software: the dummy driver's software renderer, the
default, several times faster here; gl: SDL's offscreen GL renderer) and the dummy audio driver,
with a fixed frame time of 1/N s (N = 60 unless --fps), and feeds the input
the script describes through the platform layer's real event path. OUTDIR is
created when missing. Exit status: 0 when the script ran to its end (or the
game asked to quit), 1 on a runtime error (a point that names nothing, a
file that cannot be written), 2 on a usage or script error. With
--realtime every frame also waits for the wall clock to catch up, so that
other programs on the network (tools/lan_node) see the game's time pass as
their own; run it only inside a private network namespace once the script
opens the LAN lobby.

SCRIPT: one command a line; '#' starts a comment; blank lines are skipped.
  wait N                      run N frames
  wait-seconds S              run frames for S seconds of frame time
  tick [N]                    run N match ticks (default 1) between frames,
                              also while the match is paused: an order given
                              takes effect at the next tick, so a script that
                              holds the match paused steps it to see it act
  wait-until SCREEN [S]       run frames until the state's screen is SCREEN
                              (e.g. decided); an error after S seconds of
                              frame time (default 900)
  wait-step N [S]             run frames until the tutorial has reached
                              step N (9: completed); an error after S
                              seconds of frame time (default 900)
  wait-match T [S]            run frames until the match clock reaches T
                              seconds; an error after S seconds of frame
                              time (default 60)
  wait-lan WHAT VALUE [S]     run frames until the LAN module shows VALUE
                              for WHAT; an error after S seconds of frame
                              time (default 10). WHAT: rooms (rooms listed),
                              humans (human seats of the room), ready (ready
                              human seats 1..3), connected (0 or 1), started
                              (0 or 1), seat (the local seat, -1 none), chat
                              (a chat line containing the text VALUE)
  move P                      pointer to P, one frame
  click left|right|middle P   pointer to P, press (one frame), release (one frame)
  press left|right|middle P   pointer to P, press, one frame
  release left|right|middle P pointer to P, release, one frame
  drag P1 P2 [FRAMES]         left press at P1, moves over FRAMES frames
                              (default 10), release at P2
  wheel N [P]                 N wheel steps (negative: toward the player),
                              optionally with the pointer at P; one frame
  key NAME                    press (one frame) and release (one frame); a
                              printable key also types its character, as a
                              keyboard does
  keydown NAME / keyup NAME   one half of a key press, one frame; a key held
                              down stays down for the commands that follow,
                              so `keydown Ctrl`, `key 1`, `keyup Ctrl` is
                              Ctrl+1 and `keydown Shift`, `click left unit 2`,
                              `keyup Shift` is a Shift+click
  text UTF8...                typed text (rest of the line, Chinese included)
  shot NAME                   the last finished frame as OUTDIR/NAME.png
  state NAME                  the game state as OUTDIR/NAME.json
  layout NAME                 the named rectangles of the screen on show as
                              OUTDIR/NAME.json
  resize W H                  resize the window, one frame
  seek-replay S               click the replay's timeline at match second S
                              (the replay must be on show)
  wait-replay [S]             run frames until the replay's seek is done; an
                              error after S seconds of frame time (default 120)
  plant-order                 test only: the first recorded order with a
                              target point (a move) has its point moved 200
                              world units east in the held match record, so
                              a replay of it goes wrong (the replay's
                              keyframes, taken from the record as it was,
                              are dropped)

A point P is one of:
  X Y                         screen pixels
  world WX WY                 a world point, through the current camera
  unit ID | building ID       the entity's current position on screen (a
                              building's footprint centre)
  @NAME                       the centre of the named rectangle of the
                              current screen's layout (see `layout`)

Key names: Escape, Tab, Return (Enter), Space, Backspace, Delete, Home, End,
PageUp, PageDown, Up, Down, Left, Right, F1..F12, Shift (LeftShift),
RightShift, Ctrl (LeftCtrl), RightCtrl, Alt, a..z, 0..9, and the punctuation
keys , - . / ; = '.

State JSON (fields appear as their parts of the game exist):
  frame, screen (the menu on show: "title", "pause", "settings", "codex",
  "lobby"; else "replay", "match" or "decided"), matchTime, tick (the
  match engine's), sharedHash (hex string), gameSpeed, paused (the
  pause panel), localFaction, gameOver, playerWon,
  camera {x, y, zoom},
  fog {revealAll, visibleTiles, exploredTiles} (tiles of the current map),
  mapSizeTiles,
  factions: [{faction, chips, compute, power, chipCap, computeCap, powerCap,
              chipRate, computeRate, powerNet, hqLevel, hqUpgrade (0..1 of a
              running HQ upgrade, -1 none), queued (production
              queue entries over all its buildings),
              units {typeIndex: count}, buildings {typeIndex: count},
              buildingsUnderConstruction {typeIndex: count}}]
            (the economy fields for the local faction and its opponent),
  groups {"K": [ids]} (the living members of each non-empty control
          group K, 1..9),
  units: [{id, type, faction, x, y, hp, order, targetUnit, targetBuilding,
          attackMove, list}] (every active unit; list: its waiting orders
          [{kind, target, x, y}], first to start first),
  selection {units: [ids], orders: [{id, type, faction, order, targetX,
             targetY, targetUnit, targetBuilding, attackMove, list}] (the
             selected units),
             groups: [K...] (the control groups the selected units are in,
             as the selection panel shows them),
             building (id, -1 none), buildingType, buildingQueue,
             rally ({attack, x, y} of the selected building, null none)},
  hud {toast, toastTime,
       drawer {closed, slide, masterDeck, activeTab, builderTab, deck
               (0 none, 1 master, 2 compiler, 3 tactics, 4 production),
               hoverCard},
       placing, placingType, openPopover,
       strike {charge, max, ready, targeting, shotsInFlight},
       comms {minimized, tab, alert, chatFocused, chatInput},
       tacticFlash, radarPings, idleCompilers (own compilers with nothing
       to do), boxSelecting},
  tutorial {active, step, stepTimer, droneId, guidedUnitId, completed},
  menu {mainMenuOpen, overlay, consoleTab, soundOn, difficulty, uiScaleIndex,
        playerName, ipText, ipDialogOpen, chatInput, lobbyFocus},
  lan {hosting, client, connected, connecting, discovery, localSeat,
       lastError, discoveryHint (the lobby's line on a room nobody else
       can see), rooms: [{name, host, ip, port, humans, started, map}],
       room {name, mapSize, started, seats: [{kind, name, faction, ai,
             ready}]}, canStart, chat: [{sender, text}] (the whole log)},
  audio {muted}, ai {difficulty, tutorialMode}, hudUiScaleSetting,
  record {ticks, orders, hashes, bytes, full} (the held match record),
  replay {active, playing, speed, tick, endTick, view, factions (bits),
          seeking, progress, ended, failed, failedTick, plantedTick,
          economy {faction, chips, compute, power} (the top bar's)},
  worldHash (hex string).

Layout JSON: {"screen": ..., "rects": [{name, x, y, w, h, cx, cy}]}.
The same script gives the same JSON on every run.
)";

// Settings from the command line: width and height of 0 leave the window at the game's own size,
// software picks SDL's dummy video driver in main instead of the offscreen one, fps sets the fixed
// frame time, and realtime makes Frame wait for the wall clock.
struct Options {
    const char *script = nullptr;
    const char *outDir = nullptr;
    int width = 0, height = 0;  // 0: the game's own window size
    bool software = true;
    int fps = 60;
    bool realtime = false;
};

// One script line that holds a command: number counts every line of the file, blank and comment
// lines included, so errors name the line as an editor shows it; words[0] is always the command.
struct Line {
    int number;
    std::vector<std::string> words;
    std::string rest;  // the text after the command word, for `text`
};

// Prints "play_script: ", with "line N: " when line is above 0, then fmt with a as its single %s
// argument, and ends the process with status (1 at run time, 2 for usage or script errors);
// messages without a %s of their own pass "%s" and "" so the format still takes one argument.
[[noreturn]] void Fail(int status, const char *fmt, const std::string &a = "", int line = 0) {
    if (line > 0) fprintf(stderr, "play_script: line %d: ", line);
    else fprintf(stderr, "play_script: ");
    fprintf(stderr, fmt, a.c_str());
    fprintf(stderr, "\n");
    exit(status);
}

// ---------------------------------------------------------------- keys

struct KeyName {
    const char *name;
    int key;
};

// Searched before the F-key, letter and digit rules in ParseKey; several spellings share one code
// (Return and Enter, Shift and LeftShift, Ctrl and LeftCtrl), and the one-character entries are
// punctuation keys that type themselves.
const KeyName S_KEYS[] = {
    {"Escape", KEY_ESCAPE},       {"Tab", KEY_TAB},           {"Return", KEY_ENTER},
    {"Enter", KEY_ENTER},         {"Space", KEY_SPACE},       {"Backspace", KEY_BACKSPACE},
    {"Delete", KEY_DELETE},       {"Home", KEY_HOME},         {"End", KEY_END},
    {"PageUp", KEY_PAGE_UP},      {"PageDown", KEY_PAGE_DOWN}, {"Up", KEY_UP},
    {"Down", KEY_DOWN},           {"Left", KEY_LEFT},         {"Right", KEY_RIGHT},
    {"Shift", KEY_LEFT_SHIFT},    {"LeftShift", KEY_LEFT_SHIFT}, {"RightShift", KEY_RIGHT_SHIFT},
    {"Ctrl", KEY_LEFT_CONTROL},   {"LeftCtrl", KEY_LEFT_CONTROL}, {"RightCtrl", KEY_RIGHT_CONTROL},
    {"Alt", KEY_LEFT_ALT},        {",", KEY_COMMA},           {"-", KEY_MINUS},
    {".", KEY_PERIOD},            {"/", KEY_SLASH},           {";", KEY_SEMICOLON},
    {"=", KEY_EQUAL},             {"'", KEY_APOSTROPHE},
};

// The key code of a name, with the character it types (0 for none).
bool ParseKey(const std::string &name, int *key, char *typed) {
    *typed = 0;
    // A name found in the table wins over the rules below, so "," and "-" never reach the
    // single-character cases.
    for (const KeyName &k : S_KEYS) {
        if (name == k.name) {
            *key = k.key;
            // Only punctuation has a one-character name in the table, so here e.g. "," types ','.
            if (name.size() == 1) *typed = name[0];
            // Space's name is longer than one character, so the rule above misses it and its typed
            // blank is set here.
            if (k.key == KEY_SPACE) *typed = ' ';
            return true;
        }
    }
    // F1 to F9 rely on consecutive key codes: "F4" gives KEY_F1 + 3; a name like "F0" fails the
    // range test.
    if (name.size() == 2 && name[0] == 'F' && name[1] >= '1' && name[1] <= '9') {
        *key = KEY_F1 + (name[1] - '1');
        return true;
    }
    // Only F10, F11 and F12 pass: "F11" gives KEY_F10 + 1, while "F13" fails and ends as an
    // unknown key.
    if (name.size() == 3 && name[0] == 'F' && name[1] == '1' && name[2] >= '0' && name[2] <= '2') {
        *key = KEY_F10 + (name[2] - '0');
        return true;
    }
    // Letters and digits are not in the table; they rely on KEY_A..KEY_Z and KEY_ZERO..KEY_NINE
    // being consecutive codes.
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'a' && c <= 'z') {
            *key = KEY_A + (c - 'a');
            *typed = c;
            return true;
        }
        // An upper-case name presses the same key as its lower-case one and types the lower-case
        // letter, since no Shift is held: "Q" gives KEY_A + 16 and types 'q'.
        if (c >= 'A' && c <= 'Z') {
            *key = KEY_A + (c - 'A');
            *typed = (char)(c - 'A' + 'a');
            return true;
        }
        if (c >= '0' && c <= '9') {
            *key = KEY_ZERO + (c - '0');
            *typed = c;
            return true;
        }
    }
    // Anything else, such as "Meta", is refused by CheckLine as an unknown key name.
    return false;
}

// Leaves *button untouched when the name is not one of the three buttons.
bool ParseButton(const std::string &name, int *button) {
    if (name == "left") *button = MOUSE_BUTTON_LEFT;
    else if (name == "right") *button = MOUSE_BUTTON_RIGHT;
    else if (name == "middle") *button = MOUSE_BUTTON_MIDDLE;
    else return false;
    return true;
}

// The whole word must be a base-10 integer: "12" passes, while "12x" and the empty word fail
// because end stops at a leftover character or nothing is read.
bool ParseInt(const std::string &s, long *out) {
    if (s.empty()) return false;
    char *end = nullptr;
    const long v = strtol(s.c_str(), &end, 10);
    if (*end) return false;
    *out = v;
    return true;
}

// Same whole-word rule as ParseInt; strtof would read "inf" and "nan", so the isfinite test is
// what refuses them.
bool ParseFloat(const std::string &s, float *out) {
    if (s.empty()) return false;
    char *end = nullptr;
    const float v = strtof(s.c_str(), &end);
    if (*end || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// ---------------------------------------------------------------- points

// A point as written: resolved when its command runs, because the camera,
// the entities and the layout move.
struct PointSpec {
    // kind defaults to SCREEN; x and y serve SCREEN and WORLD, id serves UNIT and BUILDING, name
    // serves NAMED.
    enum Kind { SCREEN, WORLD, UNIT, BUILDING, NAMED } kind = SCREEN;
    float x = 0.0f, y = 0.0f;
    long id = 0;
    std::string name;
};

// Reads a point from words[*at...]; advances *at past it.
bool ParsePoint(const std::vector<std::string> &w, size_t *at, PointSpec *p) {
    // No word left: a command written without its point, such as a bare `move`.
    if (*at >= w.size()) return false;
    const std::string &first = w[*at];
    // A lone "@" is no name; it falls through to the pixel case and fails there as a number.
    if (first[0] == '@' && first.size() > 1) {
        p->kind = PointSpec::NAMED;
        p->name = first.substr(1);
        *at += 1;
        return true;
    }
    // "unit 7" and "building 3" take two words; the id is kept as a long and cast to int only when
    // resolved.
    if (first == "unit" || first == "building") {
        if (*at + 1 >= w.size() || !ParseInt(w[*at + 1], &p->id)) return false;
        p->kind = first == "unit" ? PointSpec::UNIT : PointSpec::BUILDING;
        *at += 2;
        return true;
    }
    // "world 512 300" takes three words; the world point is converted later, with the camera as it
    // is then.
    if (first == "world") {
        if (*at + 2 >= w.size() || !ParseFloat(w[*at + 1], &p->x) || !ParseFloat(w[*at + 2], &p->y)) return false;
        p->kind = PointSpec::WORLD;
        *at += 3;
        return true;
    }
    // Anything else must be two numbers, "320 240"; a single number fails because its second word
    // is missing.
    if (*at + 1 >= w.size() || !ParseFloat(w[*at], &p->x) || !ParseFloat(w[*at + 1], &p->y)) return false;
    p->kind = PointSpec::SCREEN;
    *at += 2;
    return true;
}

// Refilled by Game_CollectLayout each time a named point, a layout file or seek-replay needs the
// current rectangles; between those calls it keeps whatever the last screen held.
UiLayoutList s_layout;

// Gives screen pixels for a point at the moment its command runs; an entity or rectangle that is
// gone ends the run with status 1 and the script line.
Vector2 ResolvePoint(const PointSpec &p, int line) {
    switch (p.kind) {
    case PointSpec::SCREEN:
        return {p.x, p.y};
    case PointSpec::WORLD:
        // Goes through g_cam each time, so the same world point lands on other pixels after a
        // scroll or a zoom.
        return GetWorldToScreen2D({p.x, p.y}, g_cam);
    case PointSpec::UNIT: {
        const Unit *u = EntityManager_GetUnit((int)p.id);
        if (!u || !u->active) Fail(1, "no active unit %s", std::to_string(p.id), line);
        return GetWorldToScreen2D(u->pos, g_cam);
    }
    case PointSpec::BUILDING: {
        const Building *b = EntityManager_GetBuilding((int)p.id);
        if (!b || !b->active) Fail(1, "no active building %s", std::to_string(p.id), line);
        // An out-of-range type falls back to type 0's footprint, so the config table is never
        // indexed with it.
        const int t = b->type >= 0 && b->type < BUILDING_TYPE_COUNT ? b->type : 0;
        // Footprint centre in world units: a building at tileX 10 that is 3 tiles wide centres at
        // 11.5 tiles, times TILE_SIZE.
        const float cx = (float)(b->tileX * TILE_SIZE) + (float)(G_BUILDING_CFG[t].widthTiles * TILE_SIZE) * 0.5f;
        const float cy = (float)(b->tileY * TILE_SIZE) + (float)(G_BUILDING_CFG[t].widthTiles * TILE_SIZE) * 0.5f;
        return GetWorldToScreen2D({cx, cy}, g_cam);
    }
    case PointSpec::NAMED: {
        // Collected afresh because the previous command may have changed the screen and moved its
        // rectangles.
        Game_CollectLayout(&s_layout);
        const UiNamedRect *r = UiLayout_Find(&s_layout, p.name.c_str());
        if (!r) Fail(1, "the screen on show has no rectangle named '%s'", p.name, line);
        // The rectangle's centre, the same cx and cy that a layout file reports for it.
        return {r->rect.x + r->rect.width * 0.5f, r->rect.y + r->rect.height * 0.5f};
    }
    }
    // Reached by no kind above; it gives the function a return on every path.
    return {0.0f, 0.0f};
}

// ---------------------------------------------------------------- frames

struct Runner {
    // Shared state of the run: frame counts finished frames (reported as "frame" in the state file
    // and used by the realtime pacing), ended records that the game asked to quit.
    Options opt;
    long frame = 0;
    bool ended = false;  // the game asked to quit
};

// Single global run; Frame, the output writers and main all read it.
Runner s_run;

// One game frame; the input injected before it was polled already, so this
// frame sees it. Marks the run ended when the game asks to quit.
void Frame() {
    // After the game asked to quit no frame runs; the waiting loops and main's line loop also test
    // ended and stop.
    if (s_run.ended) return;
    if (s_run.opt.realtime) {
        // Frame n starts no earlier than n frame times after the first.
        using Clock = std::chrono::steady_clock;
        // Fixed at the first paced frame, so the schedule is absolute: a slow frame is made up by
        // skipping the sleep before later frames instead of shifting all of them.
        static const Clock::time_point start = Clock::now();
        // Frame n is due n * 1 000 000 / fps microseconds after the start: at 60 fps frame 3 is
        // due 50 000 µs in; the integer division drops any remainder.
        const auto due = start + std::chrono::microseconds(s_run.frame * 1000000L / s_run.opt.fps);
        std::this_thread::sleep_until(due);
    }
    // A false return is the game asking to quit; that frame is not counted.
    if (!Game_Frame()) {
        s_run.ended = true;
        return;
    }
    // Counted only after a finished frame, so it matches the frames the game actually drew.
    s_run.frame++;
}

// Makes injected events visible to the next frame, as the end of a frame
// would.
void Poll() { Platform_PollInput(); }

// Only queues the move; a Poll and a Frame must follow before the game sees the pointer there.
void MoveTo(Vector2 p) {
    Platform_InjectMouseMove(p.x, p.y);
}

// ---------------------------------------------------------------- output

std::string JsonString(const char *s) {
    std::string out = "\"";
    for (const unsigned char *p = (const unsigned char *)s; p && *p; p++) {
        const unsigned char c = *p;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20) {
            char buf[8];
            snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += (char)c;
        }
    }
    return out + "\"";
}

std::string Num(double v) {
    if (!std::isfinite(v)) return "null";
    char buf[64];
    snprintf(buf, sizeof buf, "%.4f", v);
    // Trim trailing zeros so integers read as integers.
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

// OUTDIR/name plus the extension; CheckLine has refused names with '/', so the file lands directly
// in OUTDIR.
std::string OutPath(const std::string &name, const char *ext) {
    return std::string(s_run.opt.outDir) + "/" + name + ext;
}

// Written in binary mode; a short write or a failing fclose, where buffered data is finally
// flushed, ends the run with status 1.
void WriteFile(const std::string &path, const std::string &text, int line) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f || fwrite(text.data(), 1, text.size(), f) != text.size()) {
        if (f) fclose(f);
        Fail(1, "cannot write %s", path, line);
    }
    if (fclose(f) != 0) Fail(1, "cannot write %s", path, line);
}

// Sparse object keyed by the type index as a string, zero counts left out: counts {0, 4, 0, 2}
// give {"1": 4, "3": 2}, and all zeros give {}.
std::string CountsJson(const int *counts, int n) {
    std::string s = "{";
    bool first = true;
    for (int i = 0; i < n; i++) {
        if (!counts[i]) continue;
        if (!first) s += ", ";
        first = false;
        s += "\"" + std::to_string(i) + "\": " + std::to_string(counts[i]);
    }
    return s + "}";
}

// The menu on show ("title", "pause", "settings", "codex", "lobby"), else
// the match: "match" or "decided".
std::string ScreenName() {
    // A menu on show wins over whatever is behind it, so a paused match reads "pause", not
    // "match".
    const MenuScreen menu = MainMenu_GetScreen(&g_menu);
    if (menu != MENU_SCREEN_NONE) return MainMenu_ScreenName(menu);
    // A replay on show reads "replay" whether or not its match had ended.
    if (ReplayViewer_IsActive()) return "replay";
    return g_gameOver ? "decided" : "match";
}

// Counts one faction's active units and buildings by type from the arrays given, skipping
// out-of-range types; finished buildings and sites are counted apart, and queued sums the queue
// entries of both.
std::string FactionJson(int faction, const Unit *units, int unitCount, const Building *buildings,
                        int buildingCount) {
    int unitsByType[UNIT_TYPE_COUNT] = {};
    int done[BUILDING_TYPE_COUNT] = {};
    int building[BUILDING_TYPE_COUNT] = {};
    int hqLevel = 0, queued = 0;
    // Starts at -1 so any running upgrade, even one at progress 0, replaces it; the largest
    // progress among upgrading buildings wins.
    float hqUpgrade = -1.0f;
    for (int i = 0; i < unitCount; i++)
        if (units[i].active && units[i].faction == faction && units[i].type >= 0 && units[i].type < UNIT_TYPE_COUNT)
            unitsByType[units[i].type]++;
    for (int i = 0; i < buildingCount; i++) {
        const Building &b = buildings[i];
        if (!b.active || b.faction != faction || b.type < 0 || b.type >= BUILDING_TYPE_COUNT) continue;
        if (b.underConstruction) building[b.type]++;
        else done[b.type]++;
        queued += b.queueCount;
        // hqLevel is the highest level among finished HQs; a faction with no finished HQ reports
        // 0.
        if (b.type == BUILDING_SUPERCOMPUTE_HQ && !b.underConstruction && b.hqLevel > hqLevel) hqLevel = b.hqLevel;
        if (b.upgrading && HqUpgrade_GetProgress(&b) > hqUpgrade) hqUpgrade = HqUpgrade_GetProgress(&b);
    }
    std::string s = "{\"faction\": " + std::to_string(faction);
    // Only the factions whose economies run in the match have stocks to show.
    const Economy *e = Economy_IsFactionInPlay(faction) ? Economy_ForFaction(faction) : nullptr;
    // A faction not in play gets no stock fields at all rather than zeros, so readers must allow
    // for missing keys.
    if (e) {
        s += ", \"chips\": " + Num(e->chips) + ", \"compute\": " + Num(e->compute) + ", \"power\": " + Num(e->power);
        s += ", \"chipCap\": " + Num(e->chipCap) + ", \"computeCap\": " + Num(e->computeCap) +
             ", \"powerCap\": " + Num(e->powerCap);
        s += ", \"chipRate\": " + Num(e->chipRate) + ", \"computeRate\": " + Num(e->computeRate) +
             ", \"powerNet\": " + Num(e->powerNet);
    }
    s += ", \"hqLevel\": " + std::to_string(hqLevel) + ", \"hqUpgrade\": " + Num(hqUpgrade) +
         ", \"queued\": " + std::to_string(queued);
    s += ", \"units\": " + CountsJson(unitsByType, UNIT_TYPE_COUNT);
    s += ", \"buildings\": " + CountsJson(done, BUILDING_TYPE_COUNT);
    s += ", \"buildingsUnderConstruction\": " + CountsJson(building, BUILDING_TYPE_COUNT);
    return s + "}";
}

// What the LAN module holds: the lobby's and a LAN match's side of things.
std::string LanJson() {
    // Produces a fragment indented and ended with ",\n" to sit inside StateJson's object in its
    // place.
    auto b = [](bool v) { return std::string(v ? "true" : "false"); };
    std::string s = "  \"lan\": {\"hosting\": " + b(Lan_IsHosting()) + ", \"client\": " + b(Lan_IsClient()) +
                    ", \"connected\": " + b(Lan_IsConnected()) + ", \"connecting\": " + b(Lan_IsConnecting()) +
                    ", \"discovery\": " + b(Lan_IsDiscoveryActive()) +
                    ", \"localSeat\": " + std::to_string(Lan_GetLocalSlotIndex()) +
                    ", \"lastError\": " + JsonString(Lan_GetLastError()) +
                    ", \"discoveryHint\": " + JsonString(Lan_GetDiscoveryHint()) + ", \"canStart\": " + b(Lan_CanStartGame());
    LanRoomInfo rooms[LAN_MAX_ROOMS];
    // Fills at most LAN_MAX_ROOMS entries; n is how many rooms were written.
    const int n = Lan_GetDiscoveredRooms(rooms, LAN_MAX_ROOMS);
    s += ",\n    \"rooms\": [";
    for (int i = 0; i < n; i++) {
        const LanRoomInfo &r = rooms[i];
        s += std::string(i ? ", " : "") + "{\"name\": " + JsonString(r.roomName) + ", \"host\": " +
             JsonString(r.hostName) + ", \"ip\": " + JsonString(r.ip) + ", \"port\": " + std::to_string(r.port) +
             ", \"humans\": " + std::to_string(r.humanCount) + ", \"started\": " + b(r.started != 0) +
             ", \"map\": " + std::to_string(r.mapSize) + "}";
    }
    const LanRoomState *room = Lan_GetRoomState();
    s += "],\n    \"room\": {\"name\": " + JsonString(room->roomName) + ", \"mapSize\": " +
         std::to_string(room->mapSize) + ", \"started\": " + b(room->started != 0) + ", \"seats\": [";
    // Every seat is written, empty ones included, so the seats array always has LAN_MAX_SEATS
    // entries.
    for (int i = 0; i < LAN_MAX_SEATS; i++) {
        const LanSlot &seat = room->slots[i];
        s += std::string(i ? ", " : "") + "{\"kind\": " + std::to_string(seat.kind) + ", \"name\": " +
             JsonString(seat.name) + ", \"faction\": " + std::to_string(seat.faction) +
             ", \"ai\": " + std::to_string(seat.aiDifficulty) + ", \"ready\": " + b(seat.ready != 0) + "}";
    }
    s += "]},\n    \"chat\": [";
    for (int i = 0; i < Lan_GetChatCount(); i++) {
        const LanChatLine *c = Lan_GetChatMessage(i);
        s += std::string(i ? ", " : "") + "{\"sender\": " + JsonString(c->sender) + ", \"text\": " +
             JsonString(c->text) + "}";
    }
    return s + "]},\n";
}

// The value wait-lan watches.
bool LanShows(const std::string &what, const std::string &value) {
    const LanRoomState *room = Lan_GetRoomState();
    // chat matches any line whose text contains VALUE, so "gg" also matches "ggwp".
    if (what == "chat") {
        for (int i = 0; i < Lan_GetChatCount(); i++)
            if (strstr(Lan_GetChatMessage(i)->text, value.c_str())) return true;
        return false;
    }
    long want = 0;
    // A value that is no integer leaves want at 0; CheckLine has already refused that for every
    // WHAT but chat.
    ParseInt(value, &want);
    // Stays -1000 only for a WHAT that no branch below knows, which CheckLine has already refused.
    long have = -1000;
    if (what == "rooms") have = Lan_GetDiscoveredRooms(nullptr, 0);
    else if (what == "connected") have = Lan_IsConnected() ? 1 : 0;
    else if (what == "started") have = room->started ? 1 : 0;
    else if (what == "seat") have = Lan_GetLocalSlotIndex();
    else if (what == "humans" || what == "ready") {
        have = 0;
        for (int i = 0; i < LAN_MAX_SEATS; i++) {
            const LanSlot &seat = room->slots[i];
            if (seat.kind != LAN_SLOT_HUMAN) continue;
            // humans counts every human seat; ready counts ready human seats from seat 1 on,
            // leaving seat 0 out: a room with humans in seats 0, 1 and 2, only seat 1 ready, gives
            // humans 3 and ready 1.
            if (what == "humans" || (i > 0 && seat.ready)) have++;
        }
    }
    return have == want;
}

// A unit's waiting orders: [{kind, target, x, y}] in the order they start.
std::string ListJson(const Unit &u) {
    std::string s = "[";
    // Stops at UNIT_ORDER_LIST_MAX even when orderListCount is larger, so no more entries are
    // written than the array holds.
    for (int k = 0; k < u.orderListCount && k < UNIT_ORDER_LIST_MAX; k++) {
        const UnitListedOrder &o = u.orderList[k];
        s += std::string(k ? ", " : "") + "{\"kind\": " + std::to_string(o.kind) + ", \"target\": " +
             std::to_string(o.targetId) + ", \"x\": " + Num(o.point.x) + ", \"y\": " + Num(o.point.y) + "}";
    }
    return s + "]";
}

// Tick of the order that plant-order moved, reported as replay.plantedTick; -1 until that command
// runs.
long s_plantedTick = -1;

// The held match record and the replay on show.
std::string ReplayJson() {
    auto b = [](bool v) { return std::string(v ? "true" : "false"); };
    // The record the match engine holds: its tick count, orders, hashes, size in bytes and whether
    // it is full.
    const MatchRecord *r = MatchEngine_GetRecord();
    std::string s = "  \"record\": {\"ticks\": " + std::to_string(r->ticks) + ", \"orders\": " +
                    std::to_string(r->orderCount) + ", \"hashes\": " + std::to_string(r->hashCount) +
                    ", \"bytes\": " + std::to_string(MatchEngine_RecordBytes(r)) + ", \"full\": " + b(r->full) + "},\n";
    const ReplayBarView *v = ReplayViewer_GetView();
    const Economy *e = ReplayViewer_ShownEconomy();
    int shown = 0;
    // Finds which faction's economy the replay bar shows by comparing pointers; faction stays 0
    // when none from FACTION_BLUE to FACTION_YELLOW matches.
    for (int f = FACTION_BLUE; f <= FACTION_YELLOW; f++)
        if (Economy_ForFaction(f) == e) shown = f;
    s += "  \"replay\": {\"active\": " + b(ReplayViewer_IsActive()) + ", \"playing\": " + b(v->playing) +
         ", \"speed\": " + std::to_string(v->speed) + ", \"tick\": " + std::to_string(v->tick) +
         ", \"endTick\": " + std::to_string(v->endTick) + ", \"view\": " + std::to_string(v->viewFaction) +
         ", \"factions\": " + std::to_string(v->factions) + ", \"seeking\": " + b(v->seeking) +
         ", \"progress\": " + Num(v->seekProgress) + ", \"ended\": " + b(v->ended) + ", \"failed\": " +
         b(v->failed) + ", \"failedTick\": " + std::to_string(v->failedTick) +
         ", \"plantedTick\": " + std::to_string(s_plantedTick) + ",\n    \"economy\": {\"faction\": " +
         std::to_string(shown) + ", \"chips\": " + Num(e->chips) + ", \"compute\": " + Num(e->compute) +
         ", \"power\": " + Num(e->power) + "}},\n";
    return s;
}

// Builds the state file by hand in a fixed field order, from entity arrays read once at the top;
// every number goes through Num or to_string, so equal game states give equal text.
std::string StateJson() {
    int unitCount = 0, buildingCount = 0;
    const Unit *units = EntityManager_GetAllUnits(&unitCount);
    const Building *buildings = EntityManager_GetAllBuildings(&buildingCount);
    std::string s = "{\n";
    s += "  \"frame\": " + std::to_string(s_run.frame) + ",\n";
    s += "  \"screen\": \"" + ScreenName() + "\",\n";
    // matchTime is the HUD's clock in seconds, while tick is the match engine's own count.
    s += "  \"matchTime\": " + Num(g_hud.matchTime) + ",\n";
    s += "  \"tick\": " + std::to_string(MatchEngine_GetTick()) + ",\n";
    char shared[32];
    // Sixteen hex digits, zero-padded, so the hash always has the same width.
    snprintf(shared, sizeof shared, "%016llx", (unsigned long long)Game_SharedWorldHash());
    s += std::string("  \"sharedHash\": \"") + shared + "\",\n";
    s += "  \"gameSpeed\": " + Num(g_hud.gameSpeed) + ",\n";
    // Paused by the HUD's pause control or by the pause panel.
    s += std::string("  \"paused\": ") + (g_hud.paused || g_menu.paused ? "true" : "false") + ",\n";
    s += std::string("  \"hudPaused\": ") + (g_hud.paused ? "true" : "false") + ",\n";
    s += "  \"localFaction\": " + std::to_string(g_localPlayerFaction) + ",\n";
    s += std::string("  \"gameOver\": ") + (g_gameOver ? "true" : "false") + ",\n";
    s += std::string("  \"playerWon\": ") + (g_playerWon ? "true" : "false") + ",\n";
    s += "  \"camera\": {\"x\": " + Num(g_cam.target.x) + ", \"y\": " + Num(g_cam.target.y) +
         ", \"zoom\": " + Num(g_cam.zoom) + "},\n";
    const int n = Config_GetMapSizeTiles();
    int visible = 0, explored = 0;
    // Scans every tile of the n×n map; a visible tile also counts as explored, since only
    // FOG_UNEXPLORED is left out.
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            const int f = TerrainGrid_GetFogState(x, y);
            visible += f == FOG_VISIBLE;
            explored += f != FOG_UNEXPLORED;
        }
    s += std::string("  \"fog\": {\"revealAll\": ") + (TerrainGrid_IsRevealedAll() ? "true" : "false") +
         ", \"visibleTiles\": " + std::to_string(visible) + ", \"exploredTiles\": " + std::to_string(explored) + "},\n";
    s += "  \"mapSizeTiles\": " + std::to_string(n) + ",\n";
    s += "  \"factions\": [\n";
    // One entry for each faction value from FACTION_BLUE to FACTION_YELLOW, in play or not; only
    // the last has no trailing comma.
    for (int f = FACTION_BLUE; f <= FACTION_YELLOW; f++) {
        s += "    " + FactionJson(f, units, unitCount, buildings, buildingCount);
        s += f < FACTION_YELLOW ? ",\n" : "\n";
    }
    s += "  ],\n";
    std::string sel, orders;
    for (int i = 0; i < unitCount; i++) {
        const Unit &u = units[i];
        if (!u.active || !u.selected) continue;
        // The comma operator gives both lists their separator together, so selected ids and their
        // order entries stay one-to-one in array order.
        if (!sel.empty()) sel += ", ", orders += ",\n    ";
        sel += std::to_string(u.id);
        orders += "{\"id\": " + std::to_string(u.id) + ", \"type\": " + std::to_string(u.type) +
                  ", \"faction\": " + std::to_string(u.faction) + ", \"order\": " + std::to_string(u.order) +
                  ", \"targetX\": " + Num(u.orderTarget.x) + ", \"targetY\": " + Num(u.orderTarget.y) +
                  ", \"targetUnit\": " + std::to_string(u.targetUnitId) +
                  ", \"targetBuilding\": " + std::to_string(u.targetBuildingId) +
                  ", \"attackMove\": " + std::to_string(u.attackMove) + ", \"list\": " + ListJson(u) + "}";
    }
    std::string all;
    for (int i = 0; i < unitCount; i++) {
        const Unit &u = units[i];
        if (!u.active) continue;
        all += std::string(all.empty() ? "\n    " : ",\n    ") + "{\"id\": " + std::to_string(u.id) +
               ", \"type\": " + std::to_string(u.type) + ", \"faction\": " + std::to_string(u.faction) +
               ", \"x\": " + Num(u.pos.x) + ", \"y\": " + Num(u.pos.y) + ", \"hp\": " + Num(u.hp) +
               ", \"order\": " + std::to_string(u.order) + ", \"targetUnit\": " + std::to_string(u.targetUnitId) +
               ", \"targetBuilding\": " + std::to_string(u.targetBuildingId) +
               ", \"attackMove\": " + std::to_string(u.attackMove) + ", \"list\": " + ListJson(u) + "}";
    }
    s += "  \"units\": [" + all + "],\n";
    // The building the HUD counts as selected; id and type read -1 and the queue 0 when there is
    // none.
    const Building *selB = HUDView_GetSelectedBuilding(&g_hud, buildings, buildingCount);
    HUDFacts facts;
    HUDView_GatherFacts(&g_hud, buildings, buildingCount, units, unitCount, &facts);
    std::string selGroups, groups;
    // Group k is bit k-1 of a mask: a unit in groups 1 and 3 has mask 5 and is listed under both
    // "1" and "3".
    for (int k = 1; k <= HUD_GROUP_COUNT; k++) {
        if (facts.selectedGroups & (1 << (k - 1))) selGroups += (selGroups.empty() ? "" : ", ") + std::to_string(k);
        std::string ids;
        for (int i = 0; i < unitCount; i++)
            if (HUDView_GetUnitGroups(&g_hud, units, unitCount, i) & (1 << (k - 1)))
                ids += (ids.empty() ? "" : ", ") + std::to_string(units[i].id);
        // A group with no living member gets no key, so an empty object means no groups at all.
        if (!ids.empty()) groups += (groups.empty() ? "\"" : ", \"") + std::to_string(k) + "\": [" + ids + "]";
    }
    s += "  \"groups\": {" + groups + "},\n";
    s += "  \"selection\": {\"units\": [" + sel + "], \"orders\": [" + orders + "]" +
         ", \"groups\": [" + selGroups + "]" +
         ", \"building\": " + std::to_string(selB ? selB->id : -1) +
         ", \"buildingType\": " + std::to_string(selB ? selB->type : -1) +
         ", \"buildingQueue\": " + std::to_string(selB ? selB->queueCount : 0) +
         ", \"rally\": " + (selB && selB->hasRally ? "{\"attack\": " + std::to_string(selB->rallyAttack) +
                                                      ", \"x\": " + Num(selB->rallyPoint.x) +
                                                      ", \"y\": " + Num(selB->rallyPoint.y) + "}"
                                                : std::string("null")) +
         "},\n";
    int strikeShots = 0, projectileCount = 0;
    // A null projectile array leaves the count at 0; each active projectile of the local faction
    // with the tested kind adds 1, the bool converting to 0 or 1.
    const Projectile *projectiles = Combat_GetProjectiles(&projectileCount);
    for (int i = 0; projectiles && i < projectileCount; i++)
        strikeShots += projectiles[i].active && projectiles[i].kind == 4 && projectiles[i].faction == g_localPlayerFaction;
    const HUDState &h = g_hud;
    auto b = [](bool v) { return std::string(v ? "true" : "false"); };
    // Toast text and time are written only while toastTime is above 0, so an expired toast reads
    // "" and 0 even if its text is still held.
    s += "  \"hud\": {\"toast\": " + JsonString(h.toastTime > 0.0f ? h.toastText : "") +
         ", \"toastTime\": " + Num(h.toastTime > 0.0f ? h.toastTime : 0.0f) +
         ",\n    \"drawer\": {\"closed\": " + b(h.sidebarClosed) + ", \"slide\": " + Num(h.sidebarSlide) +
         ", \"masterDeck\": " + b(h.masterDeck) + ", \"activeTab\": " + std::to_string(h.activeTab) +
         ", \"builderTab\": " + std::to_string(h.builderTab) +
         ", \"deck\": " + std::to_string(HUDView_GetLastLayout()->deck) +
         ", \"hoverCard\": " + std::to_string(h.hoverCard) + "}" +
         ",\n    \"placing\": " + b(h.placing) + ", \"placingType\": " + std::to_string(h.placingType) +
         ", \"openPopover\": " + std::to_string(h.openPopover) +
         ",\n    \"strike\": {\"charge\": " + Num(h.strikeCharge) + ", \"max\": " + Num(h.strikeChargeMax) +
         ", \"ready\": " + b(h.strikeReady) + ", \"targeting\": " + b(h.strikeTargeting) +
         ", \"shotsInFlight\": " + std::to_string(strikeShots) + "}" +
         ",\n    \"comms\": {\"minimized\": " + b(h.commsMinimized) + ", \"tab\": " + std::to_string(h.commsTab) +
         ", \"alert\": " + b(h.commsAlert) + ", \"chatFocused\": " + b(h.chatFocused) +
         ", \"chatInput\": " + JsonString(h.chatInput) + "}" +
         ",\n    \"tacticFlash\": " + std::to_string(h.tacticFlash) +
         ", \"radarPings\": " + std::to_string(h.radarPingCount) +
         ", \"idleCompilers\": " + std::to_string(facts.idleCompilerCount) +
         ", \"boxSelecting\": " + b(g_isBoxSelecting) + "},\n";
    const TutorialState &tut = g_hud.tutorial;
    s += std::string("  \"tutorial\": {\"active\": ") + b(tut.active) + ", \"step\": " + std::to_string(tut.step) +
         ", \"stepTimer\": " + Num(tut.stepTimer) + ", \"droneId\": " + std::to_string(tut.droneId) +
         ", \"guidedUnitId\": " + std::to_string(tut.guidedUnitId) +
         ", \"completed\": " + b(Tutorial_IsCompleted(&tut)) + "},\n";
    s += std::string("  \"menu\": {\"mainMenuOpen\": ") + (g_menu.mainMenuOpen ? "true" : "false") +
         ", \"overlay\": " + std::to_string(g_menu.overlay) + ", \"consoleTab\": " + std::to_string(g_menu.consoleTab) +
         ", \"soundOn\": " + (g_menu.soundOn ? "true" : "false") + ", \"difficulty\": " +
         std::to_string(g_menu.difficulty) + ", \"uiScaleIndex\": " + std::to_string(g_menu.uiScaleIndex) +
         ", \"playerName\": " + JsonString(g_menu.lobby.playerName) + ", \"ipText\": " + JsonString(g_menu.lobby.ipText) +
         ", \"ipDialogOpen\": " + (g_menu.lobby.ipDialogOpen ? "true" : "false") +
         ", \"chatInput\": " + JsonString(g_menu.lobby.chatInput) + ", \"lobbyFocus\": " + std::to_string(g_menu.lobby.focus) +
         "},\n";
    s += LanJson();
    s += std::string("  \"audio\": {\"muted\": ") + (AudioSystem_IsMuted() ? "true" : "false") + "},\n";
    s += "  \"ai\": {\"difficulty\": " + std::to_string(AI_GetDifficulty()) + ", \"tutorialMode\": " +
         (AI_IsTutorialMode() ? "true" : "false") + "},\n";
    s += "  \"hudUiScaleSetting\": " + std::to_string(g_hud.uiScaleSetting) + ",\n";
    // Adds the record and replay blocks; worldHash comes last, without a trailing comma, and
    // closes the object.
    s += ReplayJson();
    char hash[32];
    snprintf(hash, sizeof hash, "%016llx", (unsigned long long)Game_WorldHash());
    s += std::string("  \"worldHash\": \"") + hash + "\"\n";
    return s + "}\n";
}

// Collects the layout of the screen on show now and writes each named rectangle with its corner,
// size and centre; cx and cy are the points an @NAME point would press.
std::string LayoutJson() {
    Game_CollectLayout(&s_layout);
    std::string s = "{\"screen\": \"" + ScreenName() + "\", \"rects\": [";
    for (int i = 0; i < s_layout.count; i++) {
        const Rectangle &r = s_layout.items[i].rect;
        s += i ? ",\n  " : "\n  ";
        s += "{\"name\": " + JsonString(s_layout.items[i].name) + ", \"x\": " + Num(r.x) + ", \"y\": " + Num(r.y) +
             ", \"w\": " + Num(r.width) + ", \"h\": " + Num(r.height) + ", \"cx\": " + Num(r.x + r.width * 0.5f) +
             ", \"cy\": " + Num(r.y + r.height * 0.5f) + "}";
    }
    return s + "\n]}\n";
}

// Reads the last finished frame, kept because main turns frame capture on; the buffer takes the
// window's current size, so a resize is honoured, and a missing frame ends the run with status 1.
void Shot(const std::string &name, int line) {
    const int w = GetScreenWidth(), h = GetScreenHeight();
    std::vector<unsigned char> rgba((size_t)w * (size_t)h * 4);
    if (!Platform_ReadFrame(rgba.data(), w, h)) Fail(1, "no finished frame to write for %s", name, line);
    const std::string path = OutPath(name, ".png");
    if (!WritePng(path.c_str(), rgba.data(), w, h)) Fail(1, "cannot write %s", path, line);
}

// ---------------------------------------------------------------- script

// Creates `path` and its missing parents, as `mkdir -p` would.
bool MakeDirs(const std::string &path) {
    // Calls mkdir on each prefix ending at a '/' or at the end: "out/a/b" tries "out", "out/a",
    // then "out/a/b"; starting at 1 skips the empty prefix of an absolute path, and EEXIST lets
    // existing parts pass.
    for (size_t i = 1; i <= path.size(); i++) {
        if (i < path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    // EEXIST is also given for a plain file of that name, so the final stat checks that the whole
    // path really is a directory.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Reads the whole script before the game starts; a file that cannot be opened or read is a usage
// error, status 2.
std::vector<Line> ReadScript(const char *path) {
    FILE *f = fopen(path, "rb");
    if (!f) Fail(2, "cannot read the script %s", path);
    std::vector<Line> lines;
    char buf[4096];
    int number = 0;
    while (fgets(buf, sizeof buf, f)) {
        number++;
        std::string raw = buf;
        while (!raw.empty() && (raw.back() == '\n' || raw.back() == '\r')) raw.pop_back();
        size_t start = raw.find_first_not_of(" \t");
        // Blank lines and lines whose first non-blank character is '#' are skipped but still
        // counted.
        if (start == std::string::npos || raw[start] == '#') continue;
        raw = raw.substr(start);
        Line l;
        l.number = number;
        // `text` keeps its whole rest (spaces, '#', Chinese); other commands
        // drop a trailing comment and split on blanks.
        const size_t sp = raw.find_first_of(" \t");
        const std::string cmd = raw.substr(0, sp);
        // text keeps everything after the blanks that follow the command: "text  a # b" gives rest
        // "a # b"; a bare "text" gives an empty rest, which CheckLine refuses.
        if (cmd == "text") {
            l.words.push_back(cmd);
            l.rest = sp == std::string::npos ? "" : raw.substr(raw.find_first_not_of(" \t", sp) == std::string::npos
                                                                   ? raw.size()
                                                                   : raw.find_first_not_of(" \t", sp));
            lines.push_back(l);
            continue;
        }
        // Other commands lose everything from the first '#' on, so "wait 5 # settle" is "wait 5";
        // a '#' inside a word cuts there too.
        const size_t hash = raw.find('#');
        if (hash != std::string::npos) raw = raw.substr(0, hash);
        size_t i = 0;
        while (i < raw.size()) {
            while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t')) i++;
            size_t j = i;
            while (j < raw.size() && raw[j] != ' ' && raw[j] != '\t') j++;
            if (j > i) l.words.push_back(raw.substr(i, j - i));
            i = j;
        }
        // Keeps only lines with a command, so words[0] always exists for CheckLine and RunLine.
        if (!l.words.empty()) lines.push_back(l);
    }
    // ferror tells a read failure from a normal end of file, which fgets reports the same way.
    const bool bad = ferror(f);
    fclose(f);
    if (bad) Fail(2, "cannot read the script %s", path);
    return lines;
}

// Checks every line before the game starts, so a typo fails at once with
// its line number instead of after minutes of play.
void CheckLine(const Line &l) {
    const std::vector<std::string> &w = l.words;
    const std::string &c = w[0];
    size_t at = 1;
    PointSpec p;
    long n = 0;
    float f = 0.0f;
    int b = 0, key = 0;
    char typed = 0;
    // Fails with the message followed by the command in quotes, e.g. "expected a frame count in
    // 'wait'".
    auto bad = [&](const char *what) { Fail(2, "%s", std::string(what) + " in '" + c + "'", l.number); };
    if (c == "wait") {
        if (w.size() != 2 || !ParseInt(w[1], &n) || n < 0) bad("expected a frame count");
    } else if (c == "tick") {
        // A bare tick is one step; any count from 0 up is accepted.
        if (w.size() > 2 || (w.size() == 2 && (!ParseInt(w[1], &n) || n < 0))) bad("expected a tick count");
    } else if (c == "wait-seconds") {
        if (w.size() != 2 || !ParseFloat(w[1], &f) || f < 0.0f) bad("expected seconds");
    } else if (c == "wait-until") {
        if (w.size() < 2 || w.size() > 3 || (w.size() == 3 && (!ParseFloat(w[2], &f) || f < 0.0f)))
            bad("expected a screen name and optional seconds");
    } else if (c == "wait-step") {
        if (w.size() < 2 || w.size() > 3 || !ParseInt(w[1], &n) || n < 0 ||
            (w.size() == 3 && (!ParseFloat(w[2], &f) || f < 0.0f)))
            bad("expected a step number and optional seconds");
    } else if (c == "wait-match") {
        // f is reused for both numbers; only their validity matters here.
        if (w.size() < 2 || w.size() > 3 || !ParseFloat(w[1], &f) || f < 0.0f ||
            (w.size() == 3 && (!ParseFloat(w[2], &f) || f < 0.0f)))
            bad("expected match seconds and optional seconds");
    } else if (c == "wait-lan") {
        static const char *const whats[] = {"rooms", "humans", "ready", "connected", "started", "seat", "chat"};
        bool known = false;
        // The WHAT is tested first so an unknown one gets its own message; chat takes any text as
        // VALUE, the others need an integer.
        for (const char *k : whats) known = known || (w.size() >= 2 && w[1] == k);
        if (!known) bad("expected rooms, humans, ready, connected, started, seat or chat");
        if (w.size() < 3 || w.size() > 4 || (w[1] != "chat" && !ParseInt(w[2], &n)) ||
            (w.size() == 4 && (!ParseFloat(w[3], &f) || f < 0.0f)))
            bad("expected a value and optional seconds");
    } else if (c == "move") {
        // at must reach the end of the words, so anything after the point is refused.
        if (!ParsePoint(w, &at, &p) || at != w.size()) bad("expected a point");
    } else if (c == "click" || c == "press" || c == "release") {
        if (w.size() < 2 || !ParseButton(w[1], &b)) bad("expected left, right or middle");
        at = 2;
        if (!ParsePoint(w, &at, &p) || at != w.size()) bad("expected a point");
    } else if (c == "drag") {
        PointSpec q;
        if (!ParsePoint(w, &at, &p) || !ParsePoint(w, &at, &q)) bad("expected two points");
        // One word after the two points must be a frame count of at least 1; more words are
        // refused.
        if (at + 1 == w.size()) {
            if (!ParseInt(w[at], &n) || n < 1) bad("expected a frame count");
        } else if (at != w.size()) {
            bad("unexpected words");
        }
    } else if (c == "wheel") {
        if (w.size() < 2 || !ParseFloat(w[1], &f)) bad("expected wheel steps");
        at = 2;
        // The point is optional, but when present nothing may follow it.
        if (at < w.size() && (!ParsePoint(w, &at, &p) || at != w.size())) bad("expected a point");
    } else if (c == "key" || c == "keydown" || c == "keyup") {
        if (w.size() != 2 || !ParseKey(w[1], &key, &typed)) bad("expected a key name");
    } else if (c == "text") {
        if (l.rest.empty()) bad("expected text");
    } else if (c == "shot" || c == "state" || c == "layout") {
        // No '/' in names, so every output file stays directly in OUTDIR.
        if (w.size() != 2 || w[1].find('/') != std::string::npos) bad("expected a file name (no '/')");
    } else if (c == "seek-replay") {
        if (w.size() != 2 || !ParseFloat(w[1], &f) || f < 0.0f) bad("expected match seconds");
    } else if (c == "wait-replay") {
        if (w.size() > 2 || (w.size() == 2 && (!ParseFloat(w[1], &f) || f < 0.0f))) bad("expected seconds");
    } else if (c == "plant-order") {
        if (w.size() != 1) bad("unexpected words");
    } else if (c == "resize") {
        long h = 0;
        // Both sides must be at least 1 pixel.
        if (w.size() != 3 || !ParseInt(w[1], &n) || !ParseInt(w[2], &h) || n < 1 || h < 1) bad("expected W H");
    } else {
        // An unknown command exits with status 2 before the game starts.
        Fail(2, "unknown command '%s'", c, l.number);
    }
}

// Runs one checked line; every input command injects its events, calls Poll, then runs a Frame, so
// each press or release is seen by a whole frame of its own.
void RunLine(const Line &l) {
    const std::vector<std::string> &w = l.words;
    const std::string &c = w[0];
    size_t at = 1;
    PointSpec p;
    if (c == "wait") {
        long n = 0;
        ParseInt(w[1], &n);
        // Stops early once the game asked to quit.
        for (long i = 0; i < n && !s_run.ended; i++) Frame();
    } else if (c == "tick") {
        long n = 1;
        if (w.size() == 2) ParseInt(w[1], &n);
        // Steps the match engine directly without drawing a frame, and, as the help says, also
        // while the match is paused.
        MatchEngine_RunTicks((int)n);
    } else if (c == "wait-seconds") {
        float secs = 0.0f;
        ParseFloat(w[1], &secs);
        // Seconds become whole frames, rounded: 0.5 s at 60 fps is 30 frames, 0.01 s at 60 fps
        // rounds to 1.
        const long n = lroundf(secs * (float)s_run.opt.fps);
        for (long i = 0; i < n && !s_run.ended; i++) Frame();
    } else if (c == "wait-until") {
        float secs = 900.0f;
        if (w.size() == 3) ParseFloat(w[2], &secs);
        const long n = lroundf(secs * (float)s_run.opt.fps);
        long i = 0;
        // The screen is tested before each frame, so a screen already on show costs no frame; the
        // default 900 s is 54 000 frames at 60 fps.
        for (; i < n && !s_run.ended && ScreenName() != w[1]; i++) Frame();
        // Quitting before the screen appears is not an error; the run simply ends.
        if (!s_run.ended && ScreenName() != w[1]) Fail(1, "the screen is still not %s", w[1], l.number);
    } else if (c == "wait-step") {
        long step = 0;
        ParseInt(w[1], &step);
        float secs = 900.0f;
        if (w.size() == 3) ParseFloat(w[2], &secs);
        const long n = lroundf(secs * (float)s_run.opt.fps);
        // Reaching the step or any later one satisfies the wait.
        for (long i = 0; i < n && !s_run.ended && g_hud.tutorial.step < step; i++) Frame();
        if (!s_run.ended && g_hud.tutorial.step < step)
            Fail(1, "the tutorial is still not at step %s", std::to_string(step), l.number);
    } else if (c == "wait-match") {
        float target = 0.0f, secs = 60.0f;
        ParseFloat(w[1], &target);
        if (w.size() == 3) ParseFloat(w[2], &secs);
        const long n = lroundf(secs * (float)s_run.opt.fps);
        // The HUD clock does not advance while the match is paused, so this wait then fails after
        // its S seconds.
        for (long i = 0; i < n && !s_run.ended && g_hud.matchTime < target; i++) Frame();
        if (!s_run.ended && g_hud.matchTime < target)
            Fail(1, "the match clock is still short of %s s", w[1], l.number);
    } else if (c == "wait-lan") {
        float secs = 10.0f;
        if (w.size() == 4) ParseFloat(w[3], &secs);
        const long n = lroundf(secs * (float)s_run.opt.fps);
        for (long i = 0; i < n && !s_run.ended && !LanShows(w[1], w[2]); i++) Frame();
        if (!s_run.ended && !LanShows(w[1], w[2])) Fail(1, "the LAN module never showed %s", w[1] + " " + w[2], l.number);
    } else if (c == "move") {
        ParsePoint(w, &at, &p);
        MoveTo(ResolvePoint(p, l.number));
        Poll();
        Frame();
    } else if (c == "click" || c == "press" || c == "release") {
        int button = 0;
        ParseButton(w[1], &button);
        at = 2;
        ParsePoint(w, &at, &p);
        MoveTo(ResolvePoint(p, l.number));
        // The pointer moves first, in the same frame as the press; click runs both halves, press
        // only the down, release only the up.
        if (c != "release") {
            Platform_InjectMouseButton(button, true);
            Poll();
            Frame();
        }
        if (c != "press") {
            Platform_InjectMouseButton(button, false);
            Poll();
            Frame();
        }
    } else if (c == "drag") {
        PointSpec q;
        ParsePoint(w, &at, &p);
        ParsePoint(w, &at, &q);
        long frames = 10;
        if (at < w.size()) ParseInt(w[at], &frames);
        // Both ends are resolved before the drag starts, so the end point does not follow a camera
        // that scrolls during the drag.
        const Vector2 a = ResolvePoint(p, l.number);
        const Vector2 b = ResolvePoint(q, l.number);
        MoveTo(a);
        Platform_InjectMouseButton(MOUSE_BUTTON_LEFT, true);
        Poll();
        Frame();
        // FRAMES equal steps from a to b, the last exactly at b: with 10 frames the 5th sits
        // halfway; with the press and release frames a drag takes FRAMES + 2 frames.
        for (long i = 1; i <= frames && !s_run.ended; i++) {
            const float t = (float)i / (float)frames;
            MoveTo({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
            Poll();
            Frame();
        }
        Platform_InjectMouseButton(MOUSE_BUTTON_LEFT, false);
        Poll();
        Frame();
    } else if (c == "wheel") {
        float steps = 0.0f;
        ParseFloat(w[1], &steps);
        at = 2;
        if (at < w.size()) {
            ParsePoint(w, &at, &p);
            MoveTo(ResolvePoint(p, l.number));
        }
        // Fractional steps pass through as written; the pointer stays where it was unless a point
        // was given.
        Platform_InjectWheel(steps);
        Poll();
        Frame();
    } else if (c == "key" || c == "keydown" || c == "keyup") {
        int key = 0;
        char typed = 0;
        ParseKey(w[1], &key, &typed);
        if (c != "keyup") {
            Platform_InjectKey(key, true);
            // The typed character goes with the key down, as a keyboard's text event does; keyup
            // injects none.
            if (typed) {
                const char text[2] = {typed, 0};
                Platform_InjectText(text);
            }
            Poll();
            Frame();
        }
        if (c != "keydown") {
            Platform_InjectKey(key, false);
            Poll();
            Frame();
        }
    } else if (c == "text") {
        // The whole text arrives as one injected event in a single frame.
        Platform_InjectText(l.rest.c_str());
        Poll();
        Frame();
    } else if (c == "shot") {
        // No frame runs; the image is of the last finished frame, which already shows the input of
        // the previous command.
        Shot(w[1], l.number);
    } else if (c == "state") {
        WriteFile(OutPath(w[1], ".json"), StateJson(), l.number);
    } else if (c == "layout") {
        WriteFile(OutPath(w[1], ".json"), LayoutJson(), l.number);
    } else if (c == "seek-replay") {
        // A click on the timeline where that second lies, as a person would
        // aim it, through the real input path.
        if (!ReplayViewer_IsActive()) Fail(1, "no replay on show for %s", c, l.number);
        float secs = 0.0f;
        ParseFloat(w[1], &secs);
        Game_CollectLayout(&s_layout);
        // The replay's own timeline rectangle, found by its layout name.
        const UiNamedRect *r = UiLayout_Find(&s_layout, "replay_timeline");
        const uint32_t end = ReplayViewer_GetView()->endTick;
        if (!r || end == 0) Fail(1, "the replay shows no timeline for %s", c, l.number);
        // Fraction of the timeline: second 60 of a replay whose endTick is 120 seconds of ticks
        // clicks halfway; seconds past the end are clamped to its right edge.
        const float frac = fminf(1.0f, secs * (float)MATCH_TICKS_PER_SECOND / (float)end);
        // Aims at the vertical middle of the bar, as a person would.
        MoveTo({r->rect.x + r->rect.width * frac, r->rect.y + r->rect.height * 0.5f});
        Platform_InjectMouseButton(MOUSE_BUTTON_LEFT, true);
        Poll();
        Frame();
        Platform_InjectMouseButton(MOUSE_BUTTON_LEFT, false);
        Poll();
        Frame();
    } else if (c == "wait-replay") {
        float secs = 120.0f;
        if (w.size() == 2) ParseFloat(w[1], &secs);
        const long n = lroundf(secs * (float)s_run.opt.fps);
        // Returns at once when no seek is running.
        for (long i = 0; i < n && !s_run.ended && ReplayViewer_GetView()->seeking; i++) Frame();
        if (!s_run.ended && ReplayViewer_GetView()->seeking) Fail(1, "the replay is still seeking%s", "", l.number);
    } else if (c == "plant-order") {
        // The record held by the match engine, changed in place; only the first move or formation
        // order is altered.
        MatchRecord *r = MatchEngine_TestMutableRecord();
        int i = 0;
        while (i < r->orderCount && r->orders[i].kind != PLAYER_ORDER_MOVE && r->orders[i].kind != PLAYER_ORDER_FORMATION)
            i++;
        // A record without a move or formation order has nothing to change and ends the run with
        // status 1.
        if (i == r->orderCount) Fail(1, "the record holds no move to plant a change in%s", "", l.number);
        // 200 world units east of the order's recorded point.
        r->orders[i].x += 200.0f;
        s_plantedTick = (long)r->orders[i].tick;
        // The replay's keyframes followed from the record as it was.
        ReplayKeyframes_Clear();
    } else if (c == "resize") {
        long width = 0, height = 0;
        ParseInt(w[1], &width);
        ParseInt(w[2], &height);
        // Poll and Frame follow so the game lays out and draws at the new size before the next
        // command.
        SetWindowSize((int)width, (int)height);
        Poll();
        Frame();
    }
}

// --help exits 0 at once; an option whose value is missing falls through to the unknown-option
// error because it starts with '-'.
Options ParseArgs(int argc, char **argv) {
    Options o;
    std::vector<const char *> positional;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            fputs(HELP, stdout);
            exit(0);
        } else if (a == "--size" && i + 1 < argc) {
            // "1280x720" gives width 1280 and height 720; "1280x" or a zero side is refused with
            // status 2.
            if (sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2 || o.width < 1 || o.height < 1)
                Fail(2, "--size expects WxH, got %s", argv[i]);
        } else if (a == "--renderer" && i + 1 < argc) {
            const std::string r = argv[++i];
            if (r == "gl") o.software = false;
            else if (r == "software") o.software = true;
            else Fail(2, "--renderer expects gl or software, got %s", r);
        } else if (a == "--realtime") {
            o.realtime = true;
        } else if (a == "--fps" && i + 1 < argc) {
            long fps = 0;
            // fps must be 1 to 1000; the frame time becomes 1/fps.
            if (!ParseInt(argv[++i], &fps) || fps < 1 || fps > 1000) Fail(2, "--fps expects 1..1000, got %s", argv[i]);
            o.fps = (int)fps;
        } else if (!a.empty() && a[0] == '-') {
            Fail(2, "unknown option %s (see --help)", a);
        } else {
            positional.push_back(argv[i]);
        }
    }
    // Exactly two positional words, SCRIPT then OUTDIR; anything else prints the usage and exits
    // 2.
    if (positional.size() != 2)
        Fail(2, "usage: play_script SCRIPT OUTDIR [--size WxH] [--renderer gl|software] [--fps N] [--realtime]");
    o.script = positional[0];
    o.outDir = positional[1];
    return o;
}

}  // namespace

int main(int argc, char **argv) {
    // Options, the whole script and OUTDIR are all handled before Game_Init, so a bad argument,
    // line or directory exits without starting the game.
    s_run.opt = ParseArgs(argc, argv);
    const std::vector<Line> lines = ReadScript(s_run.opt.script);
    for (const Line &l : lines) CheckLine(l);
    if (!MakeDirs(s_run.opt.outDir)) Fail(1, "cannot create %s", s_run.opt.outDir);

    // Headless drivers, whatever the caller's environment says: the tool
    // never opens a real window or a sound device.
    setenv("SDL_VIDEODRIVER", s_run.opt.software ? "dummy" : "offscreen", 1);
    // Overwrites any value from the environment, so no sound device is opened.
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    Game_Init();
    // Keeps every finished frame readable, which Shot needs.
    Platform_SetFrameCapture(true);
    // A fixed frame time makes runs repeatable: the game sees 1/fps each frame however long the
    // frame really took.
    Platform_SetFrameTime(1.0f / (float)s_run.opt.fps);
    // The resize happens before the first frame; Poll lets the game see the resize event.
    if (s_run.opt.width > 0) {
        SetWindowSize(s_run.opt.width, s_run.opt.height);
        Poll();
    }
    // Park the pointer in the middle of the window: a person's hand rests
    // somewhere, and a pointer at (0, 0) would scroll the camera.
    Platform_InjectMouseMove((float)GetScreenWidth() * 0.5f, (float)GetScreenHeight() * 0.5f);
    Poll();
    // This first frame puts the parked pointer in place before any script command runs.
    Frame();

    for (const Line &l : lines) {
        // Stops reading lines once the game asked to quit; the run still exits 0, as the help
        // states.
        if (s_run.ended) break;
        RunLine(l);
    }
    // Failures end the process through Fail's exit and never reach this shutdown.
    Game_Shutdown();
    return 0;
}
