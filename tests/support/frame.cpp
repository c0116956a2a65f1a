/*
 * Implements the Frame pixel readers and colour helpers the header declares. Read fills the buffer
 * the constructor sized from the platform's last finished frame. At, Lit and LitCount then index
 * that buffer as row-major four-byte RGBA pixels.
 */
#include "support/frame.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/platform_test.h"

bool Frame::Read() { return Platform_ReadFrame(px.data(), width, height); }

Color Frame::At(int x, int y) const {
    // Each pixel is four bytes, so for width 4 the pixel (1, 2) starts at byte (2 * 4 + 1) * 4 =
    // 36; the size_t casts keep the product from overflowing int on large frames.
    const unsigned char *p = &px[((size_t)y * (size_t)width + (size_t)x) * 4];
    return Color{p[0], p[1], p[2], p[3]};
}

// Only the red byte is tested, at the same offset At uses; a value of exactly 128 is not lit.
bool Frame::Lit(int x, int y) const { return px[((size_t)y * (size_t)width + (size_t)x) * 4] > 128; }

int Frame::LitCount() const {
    int n = 0;
    // Walks every pixel's first byte in order, which is the same test Lit makes for each (x, y).
    for (int i = 0; i < width * height; i++) n += px[(size_t)i * 4] > 128 ? 1 : 0;
    return n;
}

void ExpectFrameRead(Frame &f) { EXPECT_TRUE(f.Read()) << "no finished " << f.width << "x" << f.height << " frame"; }

bool Near(Color a, Color b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

bool SameColour(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

Color Blend(Color over, int alpha, Color under) {
    // Integer division truncates: white over black at alpha 128 gives 255 * 128 / 255 = 128, and
    // 200 over 50 at alpha 100 gives 27750 / 255 = 108.
    auto mix = [&](int o, int u) { return (unsigned char)((o * alpha + u * (255 - alpha)) / 255); };
    return {mix(over.r, under.r), mix(over.g, under.g), mix(over.b, under.b), 255};
}

Color Over(Color c, Color under) { return Blend(c, c.a, under); }
