// The faction palette and the software canvas every procedural texture is
// painted on: unit and building sprites (sprite sheet) and the 48x48 ground
// tiles (terrain grid, through the TCanvas_ calls).
//
// A canvas is a caller-owned RGBA buffer. None of the primitives blends:
// each writes its colour verbatim, alpha included, and skips every pixel
// outside the buffer (clipped per pixel, never wrapped). A null canvas, a
// null pixel buffer or a non-positive size makes any call do nothing.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The eleven colours a sprite painter draws with. Entries 3..10 are the same
// for every faction, so two factions' sprites differ only where a painter
// uses accent, accentDark or accentLight.
struct FactionPalette {
    Color accent;       // lights, energy cores, glowing trim
    Color accentDark;   // darker trim, inner rings
    Color accentLight;  // highlight dots, hot centres
    Color hull;         // main body plates
    Color hullDark;     // shaded plates, recesses
    Color hullLight;    // lit edges, rims
    Color outline;      // the one-pixel silhouette outline
    Color metal;        // tracks, frames
    Color metalDark;    // track seams, nozzles, deep shadow
    Color glass;        // canopies and windows (the only translucent entry)
    Color hazard;       // hazard stripes and warning bars
};

// A painter's working surface: width x height pixels, row-major, top row
// first; pixel (x, y) is pixels[y * width + x].
struct Canvas {
    int32_t width;
    int32_t height;
    Color *pixels;
};

// Edge of the ground-tile canvas the terrain painter uses.
constexpr int TCANVAS_SIZE = 48;

// Faction 1 cyan, 2 red, 3 green, 4 amber; any other value (0 = neutral)
// gets the grey trim.
FactionPalette Canvas_GetPalette(int faction);

// One pixel, clipped.
void Canvas_SetPixel(Canvas *canvas, int x, int y, Color colour);
// Rows y..y+h-1, columns x..x+w-1; nothing when w or h is not positive.
void Canvas_FillRect(Canvas *canvas, int x, int y, int w, int h, Color colour);
// Every (cx+dx, cy+dy) with dx^2 + dy^2 <= r^2; r = 0 is the centre pixel,
// a negative r sets nothing.
void Canvas_FillCircle(Canvas *canvas, int cx, int cy, int r, Color colour);
// Integer Bresenham line, both end points included.
void Canvas_DrawLine(Canvas *canvas, int x0, int y0, int x1, int y1, Color colour);
// One-pixel border of the w x h rectangle at (x, y).
void Canvas_DrawRectLines(Canvas *canvas, int x, int y, int w, int h, Color colour);
// Filled rectangle with a lit top and left edge and a shaded bottom and
// right edge; the shaded edges are painted last and own both far corners.
void Canvas_DrawBevelBox(Canvas *canvas, int x, int y, int w, int h, Color fill, Color light, Color dark);
// Bresenham (midpoint) circle of radius r; r = 0 is the centre pixel.
void Canvas_DrawCircleLines(Canvas *canvas, int cx, int cy, int r, Color colour);
// Gives every fully transparent pixel (alpha 0) that touches, among its
// eight neighbours, a pixel with alpha above 100 the outline colour. The
// outline is decided on the picture as it was before the call, so it never
// thickens itself. Does nothing if its scratch buffer cannot be had.
void Canvas_AddOutline(int width, int height, Color *pixels, Color colour);
// Uploads the buffer as an RGBA8 texture with point filtering. The buffer
// stays the caller's. Without a graphics context the result has id 0.
Texture2D Canvas_UploadTexture(int width, int height, const Color *pixels);

// The same primitives on the 48x48 ground-tile canvas. They do nothing
// unless the canvas is exactly TCANVAS_SIZE on both sides.
void TCanvas_DrawLine(Canvas *tile, int x0, int y0, int x1, int y1, Color colour);
// The border is always written opaque: the colour's alpha is replaced by 255.
void TCanvas_DrawRectLines(Canvas *tile, int x, int y, int w, int h, Color colour);
// Uploads TCANVAS_SIZE x TCANVAS_SIZE pixels as a point-filtered texture.
Texture2D TCanvas_UploadTexture(const Color *tilePixels);
