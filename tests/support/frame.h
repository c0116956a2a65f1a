// Pixels of a finished frame for drawing tests: the frame read back from the
// headless renderer, and the colour comparisons every drawing test needs.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/platform.h"

// One finished frame as RGBA bytes, row-major, top row first.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> px;

    Frame(int w, int h) : width(w), height(h), px((size_t)w * (size_t)h * 4) {}
    // Copies the last finished frame; false when there is none of this size.
    bool Read();
    // The pixel at (x, y) with the alpha the renderer left in it.
    Color At(int x, int y) const;
    // Whether the red channel of (x, y) is above half (white text, glyphs).
    bool Lit(int x, int y) const;
    // How many pixels are lit.
    int LitCount() const;
    bool operator==(const Frame &o) const { return width == o.width && height == o.height && px == o.px; }
};

// Draws one frame (cleared to `background`, then `draw`) and reads it back;
// a failed read-back is a test failure.
template <typename Fn>
Frame RenderFrame(int width, int height, Color background, Fn &&draw);

// Red, green and blue each within `tol` of each other (alpha ignored).
bool Near(Color a, Color b, int tol);
// All four channels equal.
bool SameColour(Color a, Color b);
// `over` blended once with `alpha` (0..255) onto the opaque `under`, with
// the integer rounding of the renderers' blend.
Color Blend(Color over, int alpha, Color under);
// `c` blended onto the opaque `under` with its own alpha.
Color Over(Color c, Color under);

// ---------------------------------------------------------------- template

void ExpectFrameRead(Frame &f);

template <typename Fn>
Frame RenderFrame(int width, int height, Color background, Fn &&draw) {
    BeginDrawing();
    ClearBackground(background);
    draw();
    EndDrawing();
    Frame f(width, height);
    ExpectFrameRead(f);
    return f;
}
