// Faction palette and the integer raster primitives of the software canvas.
//
// Sprites are 32 to 144 pixels a side and are shown with nearest-neighbour
// filtering, so every pixel a primitive sets or skips shows on screen: the
// coverage rules below are exact, not approximations of a smooth shape.
// Painting happens once at start-up; only the outline pass allocates.
#include "render/canvas.h"

#include <cstdlib>

// ---------------------------------------------------------------- palette

static constexpr Color C(unsigned char r, unsigned char g, unsigned char b, unsigned char a = 255) {
    return Color{r, g, b, a};
}

FactionPalette Canvas_GetPalette(int faction) {
    FactionPalette p{};
    switch (faction) {
    case 1:
        p.accent = C(0, 225, 255);
        p.accentDark = C(0, 110, 175);
        p.accentLight = C(180, 248, 255);
        break;
    case 2:
        p.accent = C(255, 45, 65);
        p.accentDark = C(160, 20, 35);
        p.accentLight = C(255, 175, 185);
        break;
    case 3:
        p.accent = C(46, 204, 113);
        p.accentDark = C(25, 120, 65);
        p.accentLight = C(165, 245, 200);
        break;
    case 4:
        p.accent = C(255, 200, 40);
        p.accentDark = C(170, 125, 20);
        p.accentLight = C(255, 235, 160);
        break;
    default:
        p.accent = C(160, 180, 200);
        p.accentDark = C(75, 90, 105);
        p.accentLight = C(215, 230, 245);
        break;
    }
    p.hull = C(52, 64, 78);
    p.hullDark = C(32, 40, 50);
    p.hullLight = C(86, 104, 126);
    p.outline = C(14, 18, 24);
    p.metal = C(44, 48, 56);
    p.metalDark = C(24, 28, 34);
    p.glass = C(120, 220, 240, 220);
    p.hazard = C(255, 210, 10);
    return p;
}

// ---------------------------------------------------------------- primitives

static bool Usable(const Canvas *canvas) {
    return canvas && canvas->pixels && canvas->width > 0 && canvas->height > 0;
}

static inline void Put(Canvas *canvas, int64_t x, int64_t y, Color colour) {
    if (x < 0 || y < 0 || x >= canvas->width || y >= canvas->height) return;
    canvas->pixels[y * canvas->width + x] = colour;
}

void Canvas_SetPixel(Canvas *canvas, int x, int y, Color colour) {
    if (!Usable(canvas)) return;
    Put(canvas, x, y, colour);
}

void Canvas_FillRect(Canvas *canvas, int x, int y, int w, int h, Color colour) {
    if (!Usable(canvas) || w <= 0 || h <= 0) return;
    // Clip once instead of per pixel; the covered set is the same.
    int64_t x0 = x < 0 ? 0 : x;
    int64_t y0 = y < 0 ? 0 : y;
    int64_t x1 = (int64_t)x + w;
    int64_t y1 = (int64_t)y + h;
    if (x1 > canvas->width) x1 = canvas->width;
    if (y1 > canvas->height) y1 = canvas->height;
    for (int64_t j = y0; j < y1; ++j)
        for (int64_t i = x0; i < x1; ++i) canvas->pixels[j * canvas->width + i] = colour;
}

void Canvas_FillCircle(Canvas *canvas, int cx, int cy, int r, Color colour) {
    if (!Usable(canvas) || r < 0) return;
    const int64_t rr = (int64_t)r * r;
    // Rows and columns that cannot land on the canvas are skipped up front;
    // a huge radius then costs no more than the canvas itself.
    int64_t dyLo = -(int64_t)r, dyHi = r, dxLo = -(int64_t)r, dxHi = r;
    if (dyLo < -(int64_t)cy) dyLo = -(int64_t)cy;
    if (dyHi > (int64_t)canvas->height - 1 - cy) dyHi = (int64_t)canvas->height - 1 - cy;
    if (dxLo < -(int64_t)cx) dxLo = -(int64_t)cx;
    if (dxHi > (int64_t)canvas->width - 1 - cx) dxHi = (int64_t)canvas->width - 1 - cx;
    for (int64_t dy = dyLo; dy <= dyHi; ++dy)
        for (int64_t dx = dxLo; dx <= dxHi; ++dx)
            if (dx * dx + dy * dy <= rr) Put(canvas, cx + dx, cy + dy, colour);
}

void Canvas_DrawLine(Canvas *canvas, int x0, int y0, int x1, int y1, Color colour) {
    if (!Usable(canvas)) return;
    // A line whose bounding box misses the canvas sets nothing: skip the walk.
    if ((x0 < 0 && x1 < 0) || (y0 < 0 && y1 < 0) || (x0 >= canvas->width && x1 >= canvas->width) ||
        (y0 >= canvas->height && y1 >= canvas->height))
        return;
    int64_t x = x0, y = y0;
    const int64_t dx = x1 > x0 ? (int64_t)x1 - x0 : (int64_t)x0 - x1;
    const int64_t dy = y1 > y0 ? (int64_t)y1 - y0 : (int64_t)y0 - y1;
    const int sx = x1 > x0 ? 1 : -1;
    const int sy = y1 > y0 ? 1 : -1;
    int64_t err = dx - dy;
    for (;;) {
        Put(canvas, x, y, colour);
        if (x == x1 && y == y1) break;
        const int64_t e2 = 2 * err;  // both tests see the same e2
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
}

void Canvas_DrawRectLines(Canvas *canvas, int x, int y, int w, int h, Color colour) {
    if (!Usable(canvas) || w <= 0 || h <= 0) return;
    const int64_t right = (int64_t)x + w - 1, bottom = (int64_t)y + h - 1;
    for (int64_t i = x; i <= right; ++i) {
        Put(canvas, i, y, colour);
        Put(canvas, i, bottom, colour);
    }
    for (int64_t j = y; j <= bottom; ++j) {
        Put(canvas, x, j, colour);
        Put(canvas, right, j, colour);
    }
}

void Canvas_DrawBevelBox(Canvas *canvas, int x, int y, int w, int h, Color fill, Color light, Color dark) {
    if (!Usable(canvas) || w <= 0 || h <= 0) return;
    const int64_t right = (int64_t)x + w - 1, bottom = (int64_t)y + h - 1;
    Canvas_FillRect(canvas, x, y, w, h, fill);
    // Lit edges stop one short of the far corners, and the shaded edges are
    // painted last, so both far corners read as shade.
    for (int64_t i = x; i <= right - 1; ++i) Put(canvas, i, y, light);
    for (int64_t j = y; j <= bottom - 1; ++j) Put(canvas, x, j, light);
    for (int64_t i = x; i <= right; ++i) Put(canvas, i, bottom, dark);
    for (int64_t j = y; j <= bottom; ++j) Put(canvas, right, j, dark);
}

void Canvas_DrawCircleLines(Canvas *canvas, int cx, int cy, int r, Color colour) {
    if (!Usable(canvas) || r < 0) return;
    int64_t x = 0, y = r;
    int64_t d = 3 - 2 * (int64_t)r;
    do {
        Put(canvas, cx + x, cy + y, colour);
        Put(canvas, cx - x, cy + y, colour);
        Put(canvas, cx + x, cy - y, colour);
        Put(canvas, cx - x, cy - y, colour);
        Put(canvas, cx + y, cy + x, colour);
        Put(canvas, cx - y, cy + x, colour);
        Put(canvas, cx + y, cy - x, colour);
        Put(canvas, cx - y, cy - x, colour);
        x += 1;
        if (d > 0) {
            y -= 1;
            d += 4 * (x - y) + 10;
        } else {
            d += 4 * x + 6;
        }
    } while (y >= x);
}

void Canvas_AddOutline(int width, int height, Color *pixels, Color colour) {
    if (!pixels || width <= 0 || height <= 0) return;
    // Which pixels are solid (alpha > 100), taken from the picture before
    // any outline is written and padded by one empty pixel on every side, so
    // the neighbour test needs no bounds checks. Deciding from this copy
    // means a fresh outline pixel never seeds another ring.
    const size_t stride = (size_t)width + 2;
    unsigned char *solid = (unsigned char *)std::calloc(stride * ((size_t)height + 2), 1);
    if (!solid) return;
    for (int y = 0; y < height; ++y) {
        const Color *row = pixels + (size_t)y * width;
        unsigned char *out = solid + ((size_t)y + 1) * stride + 1;
        for (int x = 0; x < width; ++x) out[x] = row[x].a > 100;
    }
    for (int y = 0; y < height; ++y) {
        Color *row = pixels + (size_t)y * width;
        const unsigned char *above = solid + (size_t)y * stride;
        const unsigned char *here = above + stride;
        const unsigned char *below = here + stride;
        for (int x = 0; x < width; ++x) {
            if (row[x].a != 0) continue;
            if (above[x] | above[x + 1] | above[x + 2] | here[x] | here[x + 2] | below[x] | below[x + 1] | below[x + 2])
                row[x] = colour;
        }
    }
    std::free(solid);
}

Texture2D Canvas_UploadTexture(int width, int height, const Color *pixels) {
    if (!pixels || width <= 0 || height <= 0) return Texture2D{};
    Image image{};
    image.data = (void *)pixels;  // read only; the caller keeps the buffer
    image.width = width;
    image.height = height;
    image.mipmaps = 1;
    image.format = PIXELFORMAT_UNCOMPRESSED_R8G8B8A8;
    Texture2D texture = LoadTextureFromImage(image);
    // Point filtering keeps the pixel art crisp at every camera zoom.
    if (texture.id != 0) SetTextureFilter(texture, TEXTURE_FILTER_POINT);
    return texture;
}

// ---------------------------------------------------------------- tile canvas

static bool IsTile(const Canvas *tile) {
    return Usable(tile) && tile->width == TCANVAS_SIZE && tile->height == TCANVAS_SIZE;
}

void TCanvas_DrawLine(Canvas *tile, int x0, int y0, int x1, int y1, Color colour) {
    if (!IsTile(tile)) return;
    Canvas_DrawLine(tile, x0, y0, x1, y1, colour);
}

void TCanvas_DrawRectLines(Canvas *tile, int x, int y, int w, int h, Color colour) {
    if (!IsTile(tile)) return;
    colour.a = 255;
    Canvas_DrawRectLines(tile, x, y, w, h, colour);
}

Texture2D TCanvas_UploadTexture(const Color *tilePixels) {
    return Canvas_UploadTexture(TCANVAS_SIZE, TCANVAS_SIZE, tilePixels);
}
