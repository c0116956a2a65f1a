// The replay viewer: the match just played, watched again from its first
// tick on the match screen, from the record the match engine holds.
//
// The replayed world is rebuilt from the record's set-up and run tick by
// tick with the record's orders; every second's world hash is compared with
// the recorded one, and a difference stops the replay with "回放校验失败"
// and the tick. Nothing in a replay gives orders (the engine's sink refuses
// them; the shell runs no HUD or world input). The record itself is only
// read, so the same match can be watched again until a new match replaces
// it. Seeking forward runs ticks fast; seeking back loads the nearest
// keyframe before the target (shell/replay_keyframes.h; the match rebuilt
// from its start when none is held) and runs from there, a bounded number
// of ticks per frame behind a progress bar.
#pragma once

#include <cstdint>

#include "sim/economy.h"
#include "ui/replay_bar.h"
#include "ui/ui_layout.h"

// Ticks a seek runs per frame, so the progress bar moves and the window
// stays alive during a long seek.
constexpr int REPLAY_SEEK_TICKS_PER_FRAME = 600;
// Ticks a frame of play may run (8x at a slow frame).
constexpr int REPLAY_MAX_TICKS_PER_FRAME = 16;

// True when the match on show is decided and its record holds ticks to
// play again (a record that ran out of room plays the part it holds).
bool ReplayViewer_CanStart(void);

// Starts the replay from the first tick of the held record: the match is
// rebuilt from its set-up, full vision, 1x, playing. The caller has left a
// LAN match first. False (nothing changed) when ReplayViewer_CanStart is false.
bool ReplayViewer_Start(void);

// True while a replay is on show.
bool ReplayViewer_IsActive(void);

// Ends the replay: the reveal-all switch back as it was before the replay,
// and the fog's memory of what the replay showed forgotten.
// The caller then replaces the replayed world (a fresh match) and opens
// the screen it goes to.
void ReplayViewer_Leave(void);

// One frame of the replay's clock: plays (dt x speed in whole ticks) or
// runs the next part of a seek. Returns the ticks run.
int ReplayViewer_RunFrame(float dt);

// The frame's input: Space (play/pause, or watch again at the end) and a
// left click on the bar. Returns true when the player chose to leave
// ("退出回放" or Escape); the caller then calls ReplayViewer_Leave.
bool ReplayViewer_HandleInput(Vector2 mouse, bool leftPressed, int W, int H, float s);

// Draws the bar and its panels (after the HUD).
void ReplayViewer_Draw(int W, int H, float s);

// The bar's named rectangles as its input tests them now.
void ReplayViewer_CollectLayout(int W, int H, float s, UiLayoutList *out);

// The economy the top bar shows: the viewed faction's, or with full vision
// the record's own seat's.
Economy *ReplayViewer_ShownEconomy(void);

// True while the replayed world moves (playing or seeking, not stopped).
bool ReplayViewer_WorldRuns(void);

// What the bar shows (tools and tests read it).
const ReplayBarView *ReplayViewer_GetView(void);

// Asks for what a click on the bar would ask for: a speed, a skip, a seek
// to a tick, a view, play/pause, watch again (the tools' and tests' way to
// drive it; the bar's clicks come through here too). Leave is the caller's.
void ReplayViewer_Apply(ReplayBarAction action);
