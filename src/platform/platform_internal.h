// Private to src/platform/: what the window half (platform_window.cpp) and
// the drawing half (platform_draw.cpp) of the platform layer say to each
// other. No module outside this folder includes it.
#pragma once

#include <SDL.h>

#include "platform/platform.h"

// Called by InitWindow once the renderer exists: sizes the atlas pages to
// what the renderer accepts and makes the batch ready. False on failure.
bool PlatformDraw_Open(SDL_Renderer *renderer);
// Called by CloseWindow before the renderer goes: every texture and atlas
// page is destroyed and every texture id becomes invalid for good.
void PlatformDraw_Close(void);

// Start of a frame: leaves any 2D camera and zeroes the submission count.
void PlatformDraw_BeginFrame(void);
// Hands the pending triangles to the renderer (one submission).
void PlatformDraw_Flush(void);
// End of a frame, before the read-back and the present: flushes, lifts the
// scissor and records the frame's submission count.
void PlatformDraw_EndFrame(void);

// A texture of width x height whose texels are undefined until written
// with UpdateTextureRec (nothing is uploaded but the page's white block).
// Id 0 on failure.
Texture2D PlatformDraw_LoadBlankTexture(int width, int height, int filter);
// The filter a texture was last given (point for an unknown id).
int PlatformDraw_GetTextureFilter(Texture2D texture);
