// What the shell's parts share about the match on show: whether it is
// decided and how, whether it is a LAN match and which faction this machine
// plays, the camera and the two economies the HUD reads, and the world
// input's marker and drag box that the world view draws. A leaf: the frame
// loop (shell/game), the match set-up, the world input and the world view
// all read it, so none of them needs another's header for it.
#pragma once

#include "platform/platform.h"
#include "sim/economy.h"

// The match's flags, one record.
struct MatchFlags {
    bool over;         // the match has been decided
    bool playerWon;    // valid while `over`
    float overTimer;   // seconds since the match was decided
    bool multiplayer;  // a LAN match
    int localFaction;  // the faction this machine plays (default 1)
};
extern MatchFlags g_match;

// The world camera: offset is half the screen, target the world point at the
// screen centre, rotation 0, zoom 0.45..2.2.
extern Camera2D g_cam;
// Seconds of (clamped) frame time since start, menus included; the clock of
// every animated drawing.
extern float g_globalAnimTime;
// The ground move-order marker: a 0.6 s countdown and where it stands.
extern float g_moveMarkerTimer;
extern Vector2 g_moveMarkerPos;
// The drag-selection rectangle, in screen points.
extern bool g_isBoxSelecting;
extern Vector2 g_boxStartScreen;
extern Vector2 g_boxCurrentScreen;
// The local player's economy and the opponent's (faction 2 when the local
// faction is 1, else faction 1).
extern Economy g_playerEcon;
extern Economy g_enemyEcon;
