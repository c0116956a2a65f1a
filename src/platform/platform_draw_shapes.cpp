// 2D shapes: pixels, lines, circles, ellipses, rings, sectors, rectangles
// (plain, gradient, rounded, rotated), triangles and polygons, all written
// as triangles into the batch (platform_draw.cpp) under the current camera;
// plus the collision tests and colour helpers that go with them.
//
// Decisions:
// - Circles and arcs get as many segments as keep the chord within
//   CIRCLE_MAX_ERROR_PX of the arc on screen at the current zoom.
// - Triangles draw whatever their winding.
// - One-pixel lines and outlines are one screen pixel wide at any zoom;
//   outlines of round shapes lie just inside the rim, thick lines and
//   DrawLineEx widths are world units.
// - A whole shape that lies outside the cull rectangle is not tessellated.
#include "platform/platform.h"
#include "platform/platform_draw_internal.h"

#include <cmath>

constexpr int CIRCLE_MIN_SEGMENTS = 12;
constexpr int CIRCLE_MAX_SEGMENTS = 360;
constexpr float CIRCLE_MAX_ERROR_PX = 0.25f;  // chord-to-arc gap on screen
constexpr float PI_F = 3.14159265358979323846f;

// ---------------------------------------------------------------- tessellation

// A filled quad with a colour per corner (corners in order around it).
static void ShapeQuad(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3,
                      Color c0, Color c1, Color c2, Color c3) {
    float sx[4], sy[4];
    Xform(x0, y0, &sx[0], &sy[0]);
    Xform(x1, y1, &sx[1], &sy[1]);
    Xform(x2, y2, &sx[2], &sy[2]);
    Xform(x3, y3, &sx[3], &sy[3]);
    if (BoxOutside(Min3(sx[0], sx[1], sx[2]) < sx[3] ? Min3(sx[0], sx[1], sx[2]) : sx[3],
                   Min3(sy[0], sy[1], sy[2]) < sy[3] ? Min3(sy[0], sy[1], sy[2]) : sy[3],
                   Max3(sx[0], sx[1], sx[2]) > sx[3] ? Max3(sx[0], sx[1], sx[2]) : sx[3],
                   Max3(sy[0], sy[1], sy[2]) > sy[3] ? Max3(sy[0], sy[1], sy[2]) : sy[3]))
        return;
    int base = PlatformDraw_Reserve(4, 6, -1);
    if (base < 0) return;
    PutScreenVertex(sx[0], sy[0], ToSDL(c0), WHITE_LO, WHITE_LO);
    PutScreenVertex(sx[1], sy[1], ToSDL(c1), WHITE_HI, WHITE_LO);
    PutScreenVertex(sx[2], sy[2], ToSDL(c2), WHITE_HI, WHITE_HI);
    PutScreenVertex(sx[3], sy[3], ToSDL(c3), WHITE_LO, WHITE_HI);
    PutTri(base, base + 1, base + 2);
    PutTri(base, base + 2, base + 3);
}

static void ShapeRect(float x, float y, float w, float h, Color c) {
    if (w <= 0 || h <= 0 || c.a == 0) return;
    ShapeQuad(x, y, x + w, y, x + w, y + h, x, y + h, c, c, c, c);
}

// A line as a quad `thick` world units wide, without end caps.
static void ShapeLine(float ax, float ay, float bx, float by, float thick, Color c) {
    float dx = bx - ax, dy = by - ay;
    float len = std::sqrt(dx * dx + dy * dy);
    if (len <= 0.0f || thick <= 0.0f || c.a == 0) return;
    float nx = -dy / len * thick * 0.5f, ny = dx / len * thick * 0.5f;
    ShapeQuad(ax + nx, ay + ny, bx + nx, by + ny, bx - nx, by - ny, ax - nx, ay - ny, c, c, c, c);
}

// One screen pixel in world units under the current camera.
static inline float OnePixel(void) {
    return g_drawBatch.zoom > 0 ? 1.0f / g_drawBatch.zoom : 1.0f;
}

// Segments for a full turn of an arc of `radius` world units, fine enough
// that the chord never strays more than CIRCLE_MAX_ERROR_PX on screen.
static int CircleSegments(float radius) {
    float r = radius * g_drawBatch.zoom;
    if (r <= CIRCLE_MAX_ERROR_PX * 2) return CIRCLE_MIN_SEGMENTS;
    float step = 2.0f * std::acos(1.0f - CIRCLE_MAX_ERROR_PX / r);
    int n = step > 0 ? (int)std::ceil(2.0f * PI_F / step) : CIRCLE_MAX_SEGMENTS;
    if (n < CIRCLE_MIN_SEGMENTS) n = CIRCLE_MIN_SEGMENTS;
    if (n > CIRCLE_MAX_SEGMENTS) n = CIRCLE_MAX_SEGMENTS;
    return n;
}

// Segments for an arc of `span` degrees: the caller's count when it gives
// one (4 or more), else enough for the radius.
static int ArcSegments(float radius, float span, int requested) {
    if (requested >= 4) return requested > CIRCLE_MAX_SEGMENTS ? CIRCLE_MAX_SEGMENTS : requested;
    int n = (int)std::ceil(CircleSegments(radius) * std::fabs(span) / 360.0f);
    return n < 1 ? 1 : n;
}

// Steps a unit vector from angle a0 to a1 (degrees) in `segs` equal turns:
// two trigonometric calls per arc instead of two per vertex.
struct ArcWalk {
    float c, s, dc, ds;
    ArcWalk(float a0, float a1, int segs) {
        float step = (a1 - a0) / (float)segs * DEG2RAD;
        c = std::cos(a0 * DEG2RAD);
        s = std::sin(a0 * DEG2RAD);
        dc = std::cos(step);
        ds = std::sin(step);
    }
    void Next() {
        float nc = c * dc - s * ds;
        s = s * dc + c * ds;
        c = nc;
    }
};

// Where everything within `r` world units of (cx, cy) lies against the cull
// rectangle (the camera turns and zooms, so a disc stays a disc): wholly
// outside, across its edge, or wholly inside (its triangles need no test).
enum DiscPlace { DISC_OUTSIDE, DISC_ACROSS, DISC_INSIDE };

static DiscPlace PlaceDisc(float cx, float cy, float r) {
    const DrawBatch &b = g_drawBatch;
    float sx = cx, sy = cy;
    if (b.camOn) {
        sx = b.ma * cx + b.mb * cy + b.tx;
        sy = b.mc * cx + b.md * cy + b.ty;
    }
    float sr = std::fabs(r) * b.zoom + 1.0f;  // one pixel for the software renderer's whole-pixel corners
    if (BoxOutside(sx - sr, sy - sr, sx + sr, sy + sr)) return DISC_OUTSIDE;
    if (sx - sr >= b.cullX0 && sx + sr <= b.cullX1 && sy - sr >= b.cullY0 && sy + sr <= b.cullY1) return DISC_INSIDE;
    return DISC_ACROSS;
}

// Filled elliptic sector as a fan: centre colour `ci`, rim colour `co`.
static void ShapeFan(float cx, float cy, float rx, float ry, float a0, float a1, int segs, Color ci, Color co) {
    if (segs < 1 || (ci.a == 0 && co.a == 0)) return;
    if (segs > CIRCLE_MAX_SEGMENTS) segs = CIRCLE_MAX_SEGMENTS;
    const DiscPlace place = PlaceDisc(cx, cy, std::fabs(rx) > std::fabs(ry) ? rx : ry);
    if (place == DISC_OUTSIDE) return;
    int base = PlatformDraw_Reserve(segs + 2, segs * 3, -1);
    if (base < 0) return;
    PutShapeVertex(cx, cy, ToSDL(ci));
    SDL_Color rim = ToSDL(co);
    ArcWalk arc(a0, a1, segs);
    for (int i = 0; i <= segs; ++i, arc.Next()) PutShapeVertex(cx + arc.c * rx, cy + arc.s * ry, rim);
    if (place == DISC_INSIDE)
        for (int i = 0; i < segs; ++i) PutTriKept(base, base + 1 + i, base + 2 + i);
    else
        for (int i = 0; i < segs; ++i) PutTri(base, base + 1 + i, base + 2 + i);
}

// Band between two concentric elliptic arcs.
static void ShapeBand(float cx, float cy, float irx, float iry, float orx, float ory, float a0, float a1, int segs,
                      Color c) {
    if (segs < 1 || c.a == 0) return;
    if (segs > CIRCLE_MAX_SEGMENTS) segs = CIRCLE_MAX_SEGMENTS;
    if (irx < 0) irx = 0;
    if (iry < 0) iry = 0;
    float rmax = std::fabs(orx) > std::fabs(ory) ? std::fabs(orx) : std::fabs(ory);
    if (irx > rmax) rmax = irx;
    if (iry > rmax) rmax = iry;
    const DiscPlace place = PlaceDisc(cx, cy, rmax);
    if (place == DISC_OUTSIDE) return;
    int base = PlatformDraw_Reserve((segs + 1) * 2, segs * 6, -1);
    if (base < 0) return;
    SDL_Color sc = ToSDL(c);
    ArcWalk arc(a0, a1, segs);
    for (int i = 0; i <= segs; ++i, arc.Next()) {
        PutShapeVertex(cx + arc.c * irx, cy + arc.s * iry, sc);
        PutShapeVertex(cx + arc.c * orx, cy + arc.s * ory, sc);
    }
    for (int i = 0; i < segs; ++i) {
        int k = base + i * 2;
        if (place == DISC_INSIDE) {
            PutTriKept(k, k + 1, k + 3);
            PutTriKept(k, k + 3, k + 2);
        } else {
            PutTri(k, k + 1, k + 3);
            PutTri(k, k + 3, k + 2);
        }
    }
}

// ---------------------------------------------------------------- shapes

void DrawPixel(int x, int y, Color color) {
    ShapeRect((float)x, (float)y, 1, 1, color);
}

void DrawPixelV(Vector2 position, Color color) {
    ShapeRect(position.x, position.y, 1, 1, color);
}

// Integer lines run through pixel centres across their direction and start
// and stop on pixel edges along it, so a horizontal line from x0 to x1 is
// exactly the pixels x0..x1-1 of its row on every renderer (no pixel centre
// sits on an edge, where renderers break ties differently).
void DrawLine(int startX, int startY, int endX, int endY, Color color) {
    float dx = (float)(endX - startX), dy = (float)(endY - startY);
    float len = std::sqrt(dx * dx + dy * dy);
    if (len <= 0) return;
    float bx = 0.5f - 0.5f * dx / len, by = 0.5f - 0.5f * dy / len;
    ShapeLine(startX + bx, startY + by, endX + bx, endY + by, OnePixel(), color);
}

void DrawLineV(Vector2 start, Vector2 end, Color color) {
    ShapeLine(start.x, start.y, end.x, end.y, OnePixel(), color);
}

void DrawLineEx(Vector2 start, Vector2 end, float thick, Color color) {
    ShapeLine(start.x, start.y, end.x, end.y, thick, color);
}

void DrawLineStrip(const Vector2 *points, int pointCount, Color color) {
    if (!points) return;
    for (int i = 0; i + 1 < pointCount; ++i) DrawLineV(points[i], points[i + 1], color);
}

void DrawCircle(int centerX, int centerY, float radius, Color color) {
    DrawCircleV(Vector2{(float)centerX, (float)centerY}, radius, color);
}

void DrawCircleV(Vector2 center, float radius, Color color) {
    if (radius <= 0) return;
    ShapeFan(center.x, center.y, radius, radius, 0, 360, CircleSegments(radius), color, color);
}

void DrawCircleGradient(int centerX, int centerY, float radius, Color inner, Color outer) {
    if (radius <= 0) return;
    ShapeFan((float)centerX, (float)centerY, radius, radius, 0, 360, CircleSegments(radius), inner, outer);
}

void DrawCircleSector(Vector2 center, float radius, float startAngle, float endAngle, int segments, Color color) {
    if (radius <= 0 || startAngle == endAngle) return;
    int n = ArcSegments(radius, endAngle - startAngle, segments);
    ShapeFan(center.x, center.y, radius, radius, startAngle, endAngle, n, color, color);
}

void DrawCircleSectorLines(Vector2 center, float radius, float startAngle, float endAngle, int segments,
                           Color color) {
    if (radius <= 0 || startAngle == endAngle) return;
    float px = OnePixel();
    int n = ArcSegments(radius, endAngle - startAngle, segments);
    ShapeBand(center.x, center.y, radius - px, radius - px, radius, radius, startAngle, endAngle, n, color);
    if (std::fabs(endAngle - startAngle) < 360.0f) {
        float a0 = startAngle * DEG2RAD, a1 = endAngle * DEG2RAD;
        DrawLineV(center, Vector2{center.x + std::cos(a0) * radius, center.y + std::sin(a0) * radius}, color);
        DrawLineV(center, Vector2{center.x + std::cos(a1) * radius, center.y + std::sin(a1) * radius}, color);
    }
}

void DrawCircleLines(int centerX, int centerY, float radius, Color color) {
    DrawCircleLinesV(Vector2{(float)centerX, (float)centerY}, radius, color);
}

// Outlines of round shapes are one pixel wide just inside the rim, so an
// outline covers the outermost pixels the filled shape would.
void DrawCircleLinesV(Vector2 center, float radius, Color color) {
    if (radius <= 0) return;
    float px = OnePixel();
    ShapeBand(center.x, center.y, radius - px, radius - px, radius, radius, 0, 360, CircleSegments(radius), color);
}

void DrawEllipse(int centerX, int centerY, float radiusH, float radiusV, Color color) {
    if (radiusH <= 0 || radiusV <= 0) return;
    int n = CircleSegments(radiusH > radiusV ? radiusH : radiusV);
    ShapeFan((float)centerX, (float)centerY, radiusH, radiusV, 0, 360, n, color, color);
}

void DrawEllipseLines(int centerX, int centerY, float radiusH, float radiusV, Color color) {
    if (radiusH <= 0 || radiusV <= 0) return;
    float px = OnePixel();
    int n = CircleSegments(radiusH > radiusV ? radiusH : radiusV);
    ShapeBand((float)centerX, (float)centerY, radiusH - px, radiusV - px, radiusH, radiusV, 0, 360, n, color);
}

void DrawRing(Vector2 center, float innerRadius, float outerRadius, float startAngle, float endAngle, int segments,
              Color color) {
    if (startAngle == endAngle) return;
    if (innerRadius > outerRadius) {
        float t = innerRadius;
        innerRadius = outerRadius;
        outerRadius = t;
    }
    if (outerRadius <= 0) return;
    int n = ArcSegments(outerRadius, endAngle - startAngle, segments);
    if (innerRadius <= 0) {
        ShapeFan(center.x, center.y, outerRadius, outerRadius, startAngle, endAngle, n, color, color);
        return;
    }
    ShapeBand(center.x, center.y, innerRadius, innerRadius, outerRadius, outerRadius, startAngle, endAngle, n,
              color);
}

void DrawRingLines(Vector2 center, float innerRadius, float outerRadius, float startAngle, float endAngle,
                   int segments, Color color) {
    if (startAngle == endAngle) return;
    if (innerRadius > outerRadius) {
        float t = innerRadius;
        innerRadius = outerRadius;
        outerRadius = t;
    }
    if (outerRadius <= 0) return;
    float px = OnePixel();
    int n = ArcSegments(outerRadius, endAngle - startAngle, segments);
    ShapeBand(center.x, center.y, outerRadius - px, outerRadius - px, outerRadius, outerRadius, startAngle, endAngle,
              n, color);
    if (innerRadius > 0)
        ShapeBand(center.x, center.y, innerRadius, innerRadius, innerRadius + px, innerRadius + px, startAngle,
                  endAngle, n, color);
    if (std::fabs(endAngle - startAngle) < 360.0f) {
        float angles[2] = {startAngle * DEG2RAD, endAngle * DEG2RAD};
        for (float a : angles) {
            float cs = std::cos(a), sn = std::sin(a);
            DrawLineV(Vector2{center.x + cs * innerRadius, center.y + sn * innerRadius},
                      Vector2{center.x + cs * outerRadius, center.y + sn * outerRadius}, color);
        }
    }
}

void DrawRectangle(int posX, int posY, int width, int height, Color color) {
    ShapeRect((float)posX, (float)posY, (float)width, (float)height, color);
}

void DrawRectangleV(Vector2 position, Vector2 size, Color color) {
    ShapeRect(position.x, position.y, size.x, size.y, color);
}

void DrawRectangleRec(Rectangle rec, Color color) {
    ShapeRect(rec.x, rec.y, rec.width, rec.height, color);
}

// `origin` is relative to the rectangle's top-left; the rectangle turns about
// it and the origin lands on (rec.x, rec.y).
void DrawRectanglePro(Rectangle rec, Vector2 origin, float rotation, Color color) {
    if (rec.width <= 0 || rec.height <= 0 || color.a == 0) return;
    float lx[4] = {-origin.x, rec.width - origin.x, rec.width - origin.x, -origin.x};
    float ly[4] = {-origin.y, -origin.y, rec.height - origin.y, rec.height - origin.y};
    float r = rotation * DEG2RAD, cs = std::cos(r), sn = std::sin(r);
    float x[4], y[4];
    for (int i = 0; i < 4; ++i) {
        x[i] = rec.x + lx[i] * cs - ly[i] * sn;
        y[i] = rec.y + lx[i] * sn + ly[i] * cs;
    }
    ShapeQuad(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3], color, color, color, color);
}

void DrawRectangleGradientV(int posX, int posY, int width, int height, Color top, Color bottom) {
    DrawRectangleGradientEx(Rectangle{(float)posX, (float)posY, (float)width, (float)height}, top, bottom, bottom,
                            top);
}

void DrawRectangleGradientH(int posX, int posY, int width, int height, Color left, Color right) {
    DrawRectangleGradientEx(Rectangle{(float)posX, (float)posY, (float)width, (float)height}, left, left, right,
                            right);
}

void DrawRectangleGradientEx(Rectangle rec, Color topLeft, Color bottomLeft, Color bottomRight, Color topRight) {
    if (rec.width <= 0 || rec.height <= 0) return;
    float x0 = rec.x, y0 = rec.y, x1 = rec.x + rec.width, y1 = rec.y + rec.height;
    ShapeQuad(x0, y0, x1, y0, x1, y1, x0, y1, topLeft, topRight, bottomRight, bottomLeft);
}

// A one-pixel frame just inside the rectangle: (x, y, w, h) lights columns x
// and x+w-1 and rows y and y+h-1.
void DrawRectangleLines(int posX, int posY, int width, int height, Color color) {
    DrawRectangleLinesEx(Rectangle{(float)posX, (float)posY, (float)width, (float)height}, OnePixel(), color);
}

void DrawRectangleLinesEx(Rectangle rec, float lineThick, Color color) {
    if (rec.width <= 0 || rec.height <= 0 || lineThick <= 0) return;
    float t = lineThick;
    if (t * 2 >= rec.width || t * 2 >= rec.height) {
        ShapeRect(rec.x, rec.y, rec.width, rec.height, color);
        return;
    }
    ShapeRect(rec.x, rec.y, rec.width, t, color);
    ShapeRect(rec.x, rec.y + rec.height - t, rec.width, t, color);
    ShapeRect(rec.x, rec.y + t, t, rec.height - 2 * t, color);
    ShapeRect(rec.x + rec.width - t, rec.y + t, t, rec.height - 2 * t, color);
}

// Rounded rectangles: corner radius = roundness * half the shorter side.
static float CornerRadius(Rectangle rec, float roundness) {
    if (roundness <= 0) return 0;
    if (roundness > 1) roundness = 1;
    float s = rec.width < rec.height ? rec.width : rec.height;
    return roundness * s * 0.5f;
}

// Points of the rounded outline at distance `grow` outside it (the corner
// arcs have radius r + grow about the corner centres), clockwise from the
// top-left corner's left end. Returns the count written.
static int RoundedOutline(Rectangle rec, float r, int segs, float grow, float *px, float *py, int cap) {
    float cx[4] = {rec.x + r, rec.x + rec.width - r, rec.x + rec.width - r, rec.x + r};
    float cy[4] = {rec.y + r, rec.y + r, rec.y + rec.height - r, rec.y + rec.height - r};
    float start[4] = {180, 270, 0, 90};
    int n = 0;
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i <= segs && n < cap; ++i) {
            float a = (start[c] + 90.0f * (float)i / (float)segs) * DEG2RAD;
            px[n] = cx[c] + std::cos(a) * (r + grow);
            py[n] = cy[c] + std::sin(a) * (r + grow);
            ++n;
        }
    }
    return n;
}

static int CornerSegments(float r, int requested) {
    if (requested >= 4) return requested > CIRCLE_MAX_SEGMENTS / 4 ? CIRCLE_MAX_SEGMENTS / 4 : requested;
    int n = CircleSegments(r) / 4;
    return n < 2 ? 2 : n;
}

constexpr int ROUNDED_MAX_POINTS = 4 * (CIRCLE_MAX_SEGMENTS / 4 + 1);

void DrawRectangleRounded(Rectangle rec, float roundness, int segments, Color color) {
    if (rec.width <= 0 || rec.height <= 0 || color.a == 0) return;
    float r = CornerRadius(rec, roundness);
    if (r <= 0) {
        ShapeRect(rec.x, rec.y, rec.width, rec.height, color);
        return;
    }
    float px[ROUNDED_MAX_POINTS], py[ROUNDED_MAX_POINTS];
    int n = RoundedOutline(rec, r, CornerSegments(r, segments), 0, px, py, ROUNDED_MAX_POINTS);
    // Convex: a fan from the centre covers it exactly once.
    int base = PlatformDraw_Reserve(n + 1, n * 3, -1);
    if (base < 0) return;
    SDL_Color c = ToSDL(color);
    PutShapeVertex(rec.x + rec.width * 0.5f, rec.y + rec.height * 0.5f, c);
    for (int i = 0; i < n; ++i) PutShapeVertex(px[i], py[i], c);
    for (int i = 0; i < n; ++i) PutTri(base, base + 1 + i, base + 1 + (i + 1) % n);
}

// The band lies outside the rectangle, `lineThick` wide (one pixel when 0).
void DrawRectangleRoundedLines(Rectangle rec, float roundness, int segments, float lineThick, Color color) {
    if (rec.width <= 0 || rec.height <= 0 || color.a == 0) return;
    if (lineThick <= 0) lineThick = OnePixel();
    float r = CornerRadius(rec, roundness);
    int segs = CornerSegments(r > 0 ? r + lineThick : lineThick, segments);
    float ix[ROUNDED_MAX_POINTS], iy[ROUNDED_MAX_POINTS], ox[ROUNDED_MAX_POINTS], oy[ROUNDED_MAX_POINTS];
    int n = RoundedOutline(rec, r, segs, 0, ix, iy, ROUNDED_MAX_POINTS);
    RoundedOutline(rec, r, segs, lineThick, ox, oy, ROUNDED_MAX_POINTS);
    int base = PlatformDraw_Reserve(n * 2, n * 6, -1);
    if (base < 0) return;
    SDL_Color c = ToSDL(color);
    for (int i = 0; i < n; ++i) {
        PutShapeVertex(ix[i], iy[i], c);
        PutShapeVertex(ox[i], oy[i], c);
    }
    for (int i = 0; i < n; ++i) {
        int k = base + i * 2, m = base + ((i + 1) % n) * 2;
        PutTri(k, k + 1, m + 1);
        PutTri(k, m + 1, m);
    }
}

void DrawTriangle(Vector2 v1, Vector2 v2, Vector2 v3, Color color) {
    if (color.a == 0) return;
    int base = PlatformDraw_Reserve(3, 3, -1);
    if (base < 0) return;
    SDL_Color c = ToSDL(color);
    PutShapeVertex(v1.x, v1.y, c);
    PutShapeVertex(v2.x, v2.y, c);
    PutShapeVertex(v3.x, v3.y, c);
    PutTri(base, base + 1, base + 2);
}

void DrawTriangleLines(Vector2 v1, Vector2 v2, Vector2 v3, Color color) {
    DrawLineV(v1, v2, color);
    DrawLineV(v2, v3, color);
    DrawLineV(v3, v1, color);
}

void DrawTriangleFan(const Vector2 *points, int pointCount, Color color) {
    if (!points || pointCount < 3 || color.a == 0) return;
    int base = PlatformDraw_Reserve(pointCount, (pointCount - 2) * 3, -1);
    if (base < 0) return;
    SDL_Color c = ToSDL(color);
    for (int i = 0; i < pointCount; ++i) PutShapeVertex(points[i].x, points[i].y, c);
    for (int i = 1; i + 1 < pointCount; ++i) PutTri(base, base + i, base + i + 1);
}

void DrawPoly(Vector2 center, int sides, float radius, float rotation, Color color) {
    if (sides < 3 || radius <= 0) return;
    ShapeFan(center.x, center.y, radius, radius, rotation, rotation + 360.0f, sides, color, color);
}

void DrawPolyLines(Vector2 center, int sides, float radius, float rotation, Color color) {
    if (sides < 3 || radius <= 0) return;
    float h = OnePixel() * 0.5f;
    // Corners on radius r: the band's edges sit h off the sides, which are
    // closer to the centre than the corners by cos(pi / sides).
    float k = 1.0f / std::cos(PI_F / (float)sides);
    ShapeBand(center.x, center.y, radius - h * k, radius - h * k, radius + h * k, radius + h * k, rotation,
              rotation + 360.0f, sides, color);
}

void DrawPolyLinesEx(Vector2 center, int sides, float radius, float rotation, float lineThick, Color color) {
    if (sides < 3 || radius <= 0 || lineThick <= 0) return;
    float inner = radius - lineThick / std::cos(PI_F / (float)sides);
    ShapeBand(center.x, center.y, inner, inner, radius, radius, rotation, rotation + 360.0f, sides, color);
}

bool CheckCollisionPointRec(Vector2 point, Rectangle rec) {
    return point.x >= rec.x && point.x < rec.x + rec.width && point.y >= rec.y && point.y < rec.y + rec.height;
}

bool CheckCollisionPointCircle(Vector2 point, Vector2 center, float radius) {
    float dx = point.x - center.x, dy = point.y - center.y;
    return dx * dx + dy * dy <= radius * radius;
}

bool CheckCollisionRecs(Rectangle a, Rectangle b) {
    return a.x < b.x + b.width && a.x + a.width > b.x && a.y < b.y + b.height && a.y + a.height > b.y;
}

Color Fade(Color color, float alpha) {
    if (alpha < 0) alpha = 0;
    if (alpha > 1) alpha = 1;
    color.a = (unsigned char)(alpha * 255.0f + 0.5f);
    return color;
}

Color ColorAlpha(Color color, float alpha) {
    return Fade(color, alpha);
}

bool ColorIsEqual(Color a, Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
