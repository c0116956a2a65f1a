// The performance overlay (F3): frames per second, the frame time, and what
// the frame spent on the simulation step, the world drawing, the HUD and the
// present, as numbers over the last PERF_OVERLAY_HISTORY frames and as a
// small frame-time graph, in the built-in font. The shell times its frame
// steps and hands each finished frame's figures to PerfOverlay_Record; the
// record keeps them in a fixed ring, so neither recording nor drawing
// allocates.
#pragma once

#include "platform/platform.h"

constexpr int PERF_OVERLAY_HISTORY = 120;

// One frame's figures, in seconds. A step that did not run that frame (no
// simulation in a paused or decided match, no world in a menu frame) is 0.
struct PerfFrameTimes {
    float frame;    // from one frame's end to the next, the limiter's wait included
    float sim;      // the simulation step
    float world;    // building the world picture (its triangles handed over)
    float hud;      // building the HUD
    float present;  // the end of the frame up to the present, the limiter's wait excluded
};

struct PerfOverlay {
    bool visible;
    int count;  // frames in the ring, at most PERF_OVERLAY_HISTORY
    int next;   // where the next frame goes
    PerfFrameTimes ring[PERF_OVERLAY_HISTORY];
    char netLine[48];  // the LAN match's line (its input delay), "" outside one
};

// Hidden, no frames. Null ignored.
void PerfOverlay_Reset(PerfOverlay *overlay);
// Shows a hidden overlay, hides a shown one. Null ignored.
void PerfOverlay_Toggle(PerfOverlay *overlay);
// Adds a finished frame, dropping the oldest once the ring is full; frames
// are recorded whether or not the overlay is on show, so it opens with its
// history. Negative or non-finite figures count as 0. Null ignored.
void PerfOverlay_Record(PerfOverlay *overlay, const PerfFrameTimes *frame);

// The line under the renderer's: a LAN match's input delay ("lan delay
// 233 ms (7 ticks)"); null or "" clears it. ASCII, like the rest of the
// panel. Null overlay ignored.
void PerfOverlay_SetNetLine(PerfOverlay *overlay, const char *text);

// The mean of every figure over the recorded frames (all 0 without frames
// or for a null overlay).
PerfFrameTimes PerfOverlay_Average(const PerfOverlay *overlay);
// The longest frame time recorded (0 without frames).
float PerfOverlay_WorstFrame(const PerfOverlay *overlay);
// Frames per second over the recorded frames: their count over their summed
// frame time (0 without frames or without time).
float PerfOverlay_Fps(const PerfOverlay *overlay);

// Screen rectangle of the panel at UI scale `s` (a scale that is not
// positive counts as 1): the top-left corner under the HUD's top bar.
Rectangle PerfOverlay_PanelRect(int screenWidth, int screenHeight, float s);
// Draws the panel when the overlay is on show: the figures, the renderer
// line (`renderer` may be null) and the graph of the recorded frame times
// with 60 and 30 fps marks. Screen space, after everything else. Null
// overlay ignored.
void PerfOverlay_Draw(const PerfOverlay *overlay, int screenWidth, int screenHeight, float s, const char *renderer);

// The renderer line of the open window, as the overlay and the settings
// panel show it: the renderer's name ("(cpu)" where pixels are made on the
// CPU), MSAA and vsync, e.g. "opengl  MSAA on  vsync on". Written into a
// fixed buffer at every call (the window may have been opened anew); "无窗口"
// without a window.
const char *PerfOverlay_RendererLine(void);
