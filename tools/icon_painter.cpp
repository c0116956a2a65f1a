// icon_painter: paints the game's desktop icon from its own procedural art
// (the cyan headquarters core standing on a patch of the battlefield's
// ground tiles) and writes it as square PNGs, one per requested size. The
// build runs it, so the package carries icons and the repository carries
// no image.
//
// usage: icon_painter SIZE OUT.png [SIZE OUT.png ...]      (SIZE 16..1024)
//
// The picture is composed once at its native 144 x 144 pixels, exactly as
// the game paints it, then resampled by area (every source pixel weighs by
// how much of the target pixel it covers), which keeps the small sizes from
// shimmering the way nearest-neighbour scaling would.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/data_model.h"
#include "render/canvas.h"
#include "render/sprite_sheet.h"
#include "render/terrain_draw.h"
#include "sim/terrain_grid.h"
#include "support/png_write.h"

namespace {

constexpr int ICON_FACTION = 1;  // the player's own cyan
constexpr int TILE = TERRAIN_TILE_PIXELS;
constexpr int MIN_SIZE = 16;
constexpr int MAX_SIZE = 1024;
constexpr Color S_BACKDROP = {14, 20, 28, 255};  // the battlefield's clear colour

// An RGBA picture in floats, for compositing and resampling.
struct Picture {
    int size = 0;
    std::vector<float> rgba;  // premultiplied, 4 per pixel, row-major
};

// Source over destination, both premultiplied.
void Over(float *dst, const Color &src) {
    const float a = src.a / 255.0f;
    dst[0] = src.r / 255.0f * a + dst[0] * (1 - a);
    dst[1] = src.g / 255.0f * a + dst[1] * (1 - a);
    dst[2] = src.b / 255.0f * a + dst[2] * (1 - a);
    dst[3] = a + dst[3] * (1 - a);
}

// Coverage of pixel (x, y) by a square of edge n with corners rounded to
// radius r, sampled 4 x 4 so the rim is smooth at every size.
float RoundedCoverage(int x, int y, int n, float r) {
    int inside = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            const float px = x + (sx + 0.5f) / 4, py = y + (sy + 0.5f) / 4;
            const float cx = px < r ? r : (px > n - r ? n - r : px);
            const float cy = py < r ? r : (py > n - r ? n - r : py);
            const float dx = px - cx, dy = py - cy;
            if (dx * dx + dy * dy <= r * r) ++inside;
        }
    return inside / 16.0f;
}

// The headquarters on a 3 x 3 patch of ground tiles, the patch cut to a
// rounded square and rimmed in the faction's dark trim. False when the art
// is missing (it never is while the recipes exist).
bool Compose(Picture *out) {
    int w = 0, h = 0;
    if (!SpriteSheet_GetPaintSize(SPRITE_BUILDING_BASE, BUILDING_SUPERCOMPUTE_HQ, &w, &h)) return false;
    const int n = 3 * TILE;
    if (w != n || h != n) return false;  // the core fills exactly three tiles

    std::vector<Color> hq((size_t)n * n);
    Canvas canvas{n, n, hq.data()};
    if (!SpriteSheet_Paint(SPRITE_BUILDING_BASE, BUILDING_SUPERCOMPUTE_HQ, ICON_FACTION, &canvas)) return false;

    // Ground kinds in a fixed pattern, so the board looks like the map's
    // mixed floor rather than one stamped tile.
    static const int S_KINDS[3][3] = {{0, 1, 0}, {2, 0, 3}, {0, 4, 0}};
    std::vector<Color> tile((size_t)TILE * TILE);
    out->size = n;
    out->rgba.assign((size_t)n * n * 4, 0.0f);
    // The ground tiles carry translucent trim that the game lays over its
    // dark backdrop, so the board starts from that backdrop too.
    for (size_t i = 0; i < (size_t)n * n; ++i) Over(&out->rgba[i * 4], S_BACKDROP);
    for (int ty = 0; ty < 3; ++ty)
        for (int tx = 0; tx < 3; ++tx) {
            TerrainGrid_PaintTile(S_KINDS[ty][tx], tile.data());
            for (int y = 0; y < TILE; ++y)
                for (int x = 0; x < TILE; ++x)
                    Over(&out->rgba[(((size_t)(ty * TILE + y) * n) + tx * TILE + x) * 4], tile[(size_t)y * TILE + x]);
        }

    // Dark trim rim two pixels wide, inside the rounded edge.
    const FactionPalette pal = Canvas_GetPalette(ICON_FACTION);
    const float radius = n * 0.14f;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float *px = &out->rgba[((size_t)y * n + x) * 4];
            const float inner = RoundedCoverage(x - 2, y - 2, n - 4, radius - 2);
            Color rim = pal.accentDark;
            rim.a = (unsigned char)std::lround(rim.a * (1.0f - inner));
            Over(px, rim);
            Over(px, hq[(size_t)y * n + x]);
            const float cover = RoundedCoverage(x, y, n, radius);
            for (int k = 0; k < 4; ++k) px[k] *= cover;
        }
    return true;
}

// Area resampling of the square picture to size x size, straight-alpha RGBA8.
std::vector<unsigned char> Resample(const Picture &pic, int size) {
    std::vector<unsigned char> out((size_t)size * size * 4);
    const double scale = (double)pic.size / size;  // source pixels per target pixel
    for (int ty = 0; ty < size; ++ty)
        for (int tx = 0; tx < size; ++tx) {
            const double x0 = tx * scale, x1 = x0 + scale, y0 = ty * scale, y1 = y0 + scale;
            double acc[4] = {0, 0, 0, 0};
            for (int sy = (int)y0; sy < (int)std::ceil(y1) && sy < pic.size; ++sy) {
                const double wy = std::min(y1, sy + 1.0) - std::max(y0, (double)sy);
                for (int sx = (int)x0; sx < (int)std::ceil(x1) && sx < pic.size; ++sx) {
                    const double wgt = wy * (std::min(x1, sx + 1.0) - std::max(x0, (double)sx));
                    const float *p = &pic.rgba[((size_t)sy * pic.size + sx) * 4];
                    for (int k = 0; k < 4; ++k) acc[k] += wgt * p[k];
                }
            }
            const double area = scale * scale;
            const double a = acc[3] / area;
            unsigned char *d = &out[((size_t)ty * size + tx) * 4];
            for (int k = 0; k < 3; ++k) {
                const double straight = a > 0 ? acc[k] / area / a : 0.0;
                d[k] = (unsigned char)std::lround(std::clamp(straight, 0.0, 1.0) * 255);
            }
            d[3] = (unsigned char)std::lround(std::clamp(a, 0.0, 1.0) * 255);
        }
    return out;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3 || (argc - 1) % 2 != 0) {
        std::fprintf(stderr, "usage: icon_painter SIZE OUT.png [SIZE OUT.png ...]\n");
        return 2;
    }
    Picture pic;
    if (!Compose(&pic)) {
        std::fprintf(stderr, "icon_painter: the headquarters picture is missing\n");
        return 1;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        const int size = std::atoi(argv[i]);
        if (size < MIN_SIZE || size > MAX_SIZE) {
            std::fprintf(stderr, "icon_painter: size %s is outside %d..%d\n", argv[i], MIN_SIZE, MAX_SIZE);
            return 2;
        }
        const std::vector<unsigned char> rgba = Resample(pic, size);
        if (!WritePng(argv[i + 1], rgba.data(), size, size)) {
            std::fprintf(stderr, "icon_painter: cannot write %s\n", argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
