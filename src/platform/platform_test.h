// Hooks for tests, tools and benchmarks only; the game never calls these.
//
// Headless runs set SDL_VIDEODRIVER=dummy (software renderer) or offscreen,
// and SDL_AUDIODRIVER=dummy, before InitWindow / InitAudioDevice. Injected
// input goes through SDL's event queue, so the real event path runs: it is
// seen after the next poll, which happens at the end of EndDrawing or when a
// test calls Platform_PollInput.
#pragma once

#include "platform/platform.h"

// Copies the last finished frame (captured at EndDrawing, before present)
// into `rgba` (width*height*4 bytes). Returns false when there is no frame
// or the size differs from the screen size.
bool Platform_ReadFrame(unsigned char *rgba, int width, int height);

// Replaces the measured frame time with `seconds` (negative: measure again)
// and disables the frame limiter's sleep while set.
void Platform_SetFrameTime(float seconds);

// Polls input now, exactly as the end of EndDrawing does.
void Platform_PollInput(void);

void Platform_InjectKey(int key, bool down);
// An auto-repeat of a held key (what the keyboard sends while it is held).
void Platform_InjectKeyRepeat(int key);
void Platform_InjectText(const char *utf8);
// A move also puts the pointer inside the window.
void Platform_InjectMouseMove(float x, float y);
// The pointer leaves the window.
void Platform_InjectMouseLeave(void);
void Platform_InjectMouseButton(int button, bool down);
void Platform_InjectWheel(float steps);
void Platform_InjectQuit(void);

// Draw submissions (batches handed to the renderer) in the last finished
// frame; the benchmark reports this.
int Platform_GetDrawSubmissions(void);

// Hands the triangles batched so far to the renderer now, as the end of a
// frame would (benchmarks time a frame's build and submission with it,
// without the present).
void Platform_FlushDraw(void);

// Turns the per-frame read-back for Platform_ReadFrame on or off. It is on
// from InitWindow under the dummy and offscreen video drivers and off on a
// real display; Platform_ReadFrame turns it on for the frames that follow.
void Platform_SetFrameCapture(bool on);

// Called on the frame's thread just before and just after each call in
// EndDrawing that makes SDL's renderer run the commands it queued during the
// frame (the read-back, the first showing, the present). Under the software
// renderer that work is SDL's own rasterising, with its own scratch memory:
// tests that count the frame's allocations leave it out with these.
// Null: nothing is called.
void Platform_SetPresentHooks(void (*before)(void), void (*after)(void));

// Triangles handed to the renderer in the last finished frame. Shapes,
// sprites and single triangles that lie wholly off the render target (or
// outside the scissor) are culled before they reach it and are not counted.
int Platform_GetDrawTriangles(void);

// Turns culling of what lies wholly off the target on or off from now on
// (until the next InitWindow). It is on from InitWindow on hardware
// renderers and off on the software one.
void Platform_SetCulling(bool on);
