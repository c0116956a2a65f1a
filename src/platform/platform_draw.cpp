// 2D drawing: shapes, textures, the 2D camera, scissor and the triangle
// batch, on the SDL2 renderer.
//
// Everything drawn becomes triangles in one fixed vertex/index buffer that is
// handed to SDL_RenderGeometry only when it must be: the sampled texture
// changes, the buffer is full, the scissor changes, or the frame ends. The
// camera is applied on the CPU while the vertices are written.
//
// Textures live on "pages" (SDL textures). Textures up to ATLAS_MAX_ENTRY on
// both sides share atlas pages, so sprites from different small textures
// batch together; bigger ones get a page of their own. Every page carries a
// small white block, and untextured shapes sample it, so shapes never break
// a batch either.
//
// Decisions:
// - A page has one scale mode. Point and bilinear textures go to different
//   atlas pages; SetTextureFilter moves a packed texture to a page of the
//   requested mode (from the page's CPU copy), keeping its id.
// - Every packed texture has ATLAS_PAD texels of edge extrusion around it, so
//   neither point nor bilinear sampling ever reads a neighbour.
// - UnloadTexture frees the atlas cell; a later texture that fits inside the
//   cell reuses it. A page of its own is destroyed; atlas pages stay until
//   CloseWindow.
// - Texture ids carry a generation: an id comes back only after its slot has
//   been reused about half a million times (CloseWindow included), so a
//   stale id is simply invalid.
// - Grayscale images become opaque grey (g, g, g, 255).
// - Source rectangles are clipped to the texture (the destination shrinks in
//   proportion) because a packed texture has neighbours, not a wrap-around.
// - Triangles draw whatever their winding.
// - One-pixel lines and outlines are one screen pixel wide at any zoom;
//   outlines of round shapes lie just inside the rim, thick lines and
//   DrawLineEx widths are world units.
// - The software renderer (headless tests) cuts triangle corners to whole
//   pixels and maps texels of non-axis-aligned triangles one texel short;
//   both are compensated here so its frames match the OpenGL ones.
#include "platform/platform.h"
#include "platform/platform_internal.h"
#include "platform/platform_test.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------- limits

constexpr int BATCH_MAX_VERTICES = 65536;
constexpr int BATCH_MAX_INDICES = 131072;
constexpr int MAX_TEXTURES = 4096;       // live textures at once
constexpr int TEXTURE_ID_SLOTS = 8192;   // id = generation * this + slot + 1
constexpr int MAX_PAGES = 256;           // atlas pages plus pages of their own
constexpr int MAX_ATLAS_CELLS = 8192;
constexpr int ATLAS_PAGE_SIZE = 2048;    // lowered to the renderer's maximum
constexpr int ATLAS_MAX_ENTRY = 256;     // bigger textures get their own page
constexpr int ATLAS_PAD = 2;             // extruded texels around each entry
constexpr int WHITE_BLOCK = 4;           // white texels every page carries
constexpr int CIRCLE_MIN_SEGMENTS = 12;
constexpr int CIRCLE_MAX_SEGMENTS = 360;
constexpr float CIRCLE_MAX_ERROR_PX = 0.25f;  // chord-to-arc gap on screen
constexpr float SOFTWARE_SNAP = 1.0f / 256.0f;  // pixels
constexpr float SOFTWARE_TEXEL_NUDGE = 1.0f / 64.0f;  // texels
constexpr float DEG2RAD = 3.14159265358979323846f / 180.0f;
constexpr float PI_F = 3.14159265358979323846f;

// ---------------------------------------------------------------- state

struct Page {
    bool used;
    bool atlas;           // shared by small textures
    int filter;           // TEXTURE_FILTER_*
    int width;
    int height;
    SDL_Texture *tex;
    unsigned char *shadow;  // CPU copy of an atlas page (RGBA), for moves
    int shelfY;           // atlas packing: current shelf
    int shelfH;
    int cursorX;
    int whiteX;           // top-left texel of the white block
    int whiteY;
};

struct AtlasCell {
    bool used;   // the record exists
    bool busy;   // a texture sits in it
    int page;
    int x, y, w, h;  // including the padding
};

struct TexEntry {
    bool used;
    unsigned int id;
    int page;
    int cell;   // -1 for a page of its own
    int x, y;   // page position of texel (0, 0)
    int width, height;
    int filter;
};

static SDL_Renderer *s_renderer = nullptr;
static int s_pageSize = ATLAS_PAGE_SIZE;
static Page s_pages[MAX_PAGES];
static AtlasCell s_cells[MAX_ATLAS_CELLS];
static TexEntry s_textures[MAX_TEXTURES];
static unsigned int s_textureGen[MAX_TEXTURES];  // survives CloseWindow

static SDL_Vertex s_verts[BATCH_MAX_VERTICES];
static int s_indices[BATCH_MAX_INDICES];
static int s_vertCount = 0;
static int s_indexCount = 0;
static int s_batchPage = -1;  // page the pending triangles sample, -1: none
static bool s_batchTextured = false;  // the pending triangles include sprites
static int s_lastPage = -1;   // page of the last submission
static int s_submissions = 0;
static int s_lastSubmissions = 0;
static bool s_softwareUV = false;  // the software renderer: whole-pixel corners, its texel mapping
// The batch page's white block corner and texel size in texture coordinates.
static float s_whiteU0 = 0, s_whiteV0 = 0, s_texelU = 0, s_texelV = 0;

// Where a shape vertex samples the white block, in texels from its corner:
// quads spread over the block (the software renderer turns axis-aligned
// quads into copies of their source rectangle), everything else its centre.
constexpr float WHITE_MID = WHITE_BLOCK * 0.5f;
constexpr float WHITE_LO = 1.0f;
constexpr float WHITE_HI = WHITE_BLOCK - 1.0f;

// Camera: screen = M * world + T while a 2D mode is on.
static bool s_camOn = false;
static float s_ma = 1, s_mb = 0, s_mc = 0, s_md = 1, s_tx = 0, s_ty = 0;
static float s_zoom = 1;   // |zoom|: picks segment counts and 1-pixel widths

static bool s_scissorOn = false;

// Culling: the part of the target that can take pixels (the render output,
// cut to the scissor), widened by CULL_MARGIN_PX. Anything whose screen-space
// box lies wholly outside it lights no pixel on any renderer, so it is never
// tessellated (whole shapes, sprites) or never handed over (single
// triangles of a shape that straddles the edge).
//
// Culling is off by default on the software renderer (headless runs only):
// it turns every triangle it is handed into a render command from a pool
// that grows to the busiest frame, so a triangle count that follows the
// camera would allocate whenever more comes into view. Hardware renderers
// take a whole batch as one command.
constexpr float CULL_MARGIN_PX = 2.0f;
constexpr float CULL_NONE = 1e30f;
static float s_cullX0 = -CULL_NONE, s_cullY0 = -CULL_NONE, s_cullX1 = CULL_NONE, s_cullY1 = CULL_NONE;
static bool s_cullOn = true;
static SDL_Rect s_scissorRect{0, 0, 0, 0};
static int s_outW = 0, s_outH = 0;  // render output size, 0: unknown (no culling)
static int s_triangles = 0;         // triangles handed over this frame
static int s_lastTriangles = 0;

static void SetCullRect(bool scissor, int sx, int sy, int sw, int sh) {
    if (!s_cullOn || s_outW <= 0 || s_outH <= 0) {
        s_cullX0 = s_cullY0 = -CULL_NONE;
        s_cullX1 = s_cullY1 = CULL_NONE;
        return;
    }
    float x0 = 0, y0 = 0, x1 = (float)s_outW, y1 = (float)s_outH;
    if (scissor) {
        if ((float)sx > x0) x0 = (float)sx;
        if ((float)sy > y0) y0 = (float)sy;
        if ((float)(sx + sw) < x1) x1 = (float)(sx + sw);
        if ((float)(sy + sh) < y1) y1 = (float)(sy + sh);
    }
    s_cullX0 = x0 - CULL_MARGIN_PX;
    s_cullY0 = y0 - CULL_MARGIN_PX;
    s_cullX1 = x1 + CULL_MARGIN_PX;
    s_cullY1 = y1 + CULL_MARGIN_PX;
}

static void ReadOutputSize(void) {
    s_outW = s_outH = 0;
    if (s_renderer && SDL_GetRendererOutputSize(s_renderer, &s_outW, &s_outH) != 0) s_outW = s_outH = 0;
}

static inline bool BoxOutside(float x0, float y0, float x1, float y1) {
    return x1 < s_cullX0 || x0 > s_cullX1 || y1 < s_cullY0 || y0 > s_cullY1;
}

// ---------------------------------------------------------------- batch

// While the batch samples no texture, shape vertices keep their white-block
// offsets in tex_coord; once a page is adopted they become page coordinates.
// A batch of shapes only can move from one page's white to another's.
static void AdoptWhiteUV(int page, int fromPage) {
    const Page &pg = s_pages[page];
    float iw = 1.0f / (float)pg.width, ih = 1.0f / (float)pg.height;
    float fw = 1, fh = 1, fx = 0, fy = 0;
    if (fromPage >= 0) {
        fw = (float)s_pages[fromPage].width;
        fh = (float)s_pages[fromPage].height;
        fx = (float)s_pages[fromPage].whiteX;
        fy = (float)s_pages[fromPage].whiteY;
    }
    for (int i = 0; i < s_vertCount; ++i) {
        float ox = s_verts[i].tex_coord.x * fw - fx, oy = s_verts[i].tex_coord.y * fh - fy;
        s_verts[i].tex_coord.x = ((float)pg.whiteX + ox) * iw;
        s_verts[i].tex_coord.y = ((float)pg.whiteY + oy) * ih;
    }
}

static void SetBatchPage(int page) {
    s_batchPage = page;
    if (page < 0) return;
    const Page &pg = s_pages[page];
    s_texelU = 1.0f / (float)pg.width;
    s_texelV = 1.0f / (float)pg.height;
    s_whiteU0 = (float)pg.whiteX * s_texelU;
    s_whiteV0 = (float)pg.whiteY * s_texelV;
}

void PlatformDraw_Flush(void) {
    if (s_renderer && s_indexCount > 0) {
        SDL_Texture *tex = s_batchPage >= 0 ? s_pages[s_batchPage].tex : nullptr;
        SDL_RenderGeometry(s_renderer, tex, s_verts, s_vertCount, s_indices, s_indexCount);
        ++s_submissions;
        s_triangles += s_indexCount / 3;
        if (s_batchPage >= 0) s_lastPage = s_batchPage;
    }
    s_vertCount = 0;
    s_indexCount = 0;
    s_batchPage = -1;
    s_batchTextured = false;
}

// Makes room for `nv` vertices and `ni` indices sampling `page` (-1: a shape
// that only needs white). Returns the first vertex index, or -1 when nothing
// can be drawn.
static int Reserve(int nv, int ni, int page) {
    if (!s_renderer || nv > BATCH_MAX_VERTICES || ni > BATCH_MAX_INDICES) return -1;
    if (page >= 0 && page != s_batchPage) {
        if (!s_batchTextured) {
            // Only shapes so far: they can sample this page's white as well.
            AdoptWhiteUV(page, s_batchPage);
            SetBatchPage(page);
        } else {
            PlatformDraw_Flush();
            SetBatchPage(page);
        }
    } else if (page < 0 && s_batchPage < 0 && s_vertCount == 0 && s_lastPage >= 0) {
        SetBatchPage(s_lastPage);  // keep using the page the last batch had
    }
    if (s_vertCount + nv > BATCH_MAX_VERTICES || s_indexCount + ni > BATCH_MAX_INDICES) {
        int keep = s_batchPage;
        PlatformDraw_Flush();
        SetBatchPage(keep);
    }
    if (page >= 0) s_batchTextured = true;
    return s_vertCount;
}

static inline void Xform(float x, float y, float *sx, float *sy) {
    if (s_camOn) {
        *sx = s_ma * x + s_mb * y + s_tx;
        *sy = s_mc * x + s_md * y + s_ty;
    } else {
        *sx = x;
        *sy = y;
    }
    if (s_softwareUV) {
        // The software renderer cuts triangle corners down to whole pixels;
        // a corner that float noise leaves a hair below a whole pixel (a
        // rim at 19.9999 for 20) must not lose that pixel.
        *sx = std::floor(*sx + SOFTWARE_SNAP);
        *sy = std::floor(*sy + SOFTWARE_SNAP);
    }
}

static inline SDL_Color ToSDL(Color c) {
    return SDL_Color{c.r, c.g, c.b, c.a};
}

static inline void PutWhiteUV(SDL_Vertex &v, float ox, float oy) {
    if (s_batchPage >= 0) {
        v.tex_coord.x = s_whiteU0 + ox * s_texelU;
        v.tex_coord.y = s_whiteV0 + oy * s_texelV;
    } else {
        v.tex_coord.x = ox;
        v.tex_coord.y = oy;
    }
}

// Writes a shape vertex (world position) at the end of the batch, sampling
// the white block at (ox, oy) texels from its corner.
static inline void PutShapeVertex(float x, float y, SDL_Color c, float ox = WHITE_MID, float oy = WHITE_MID) {
    SDL_Vertex &v = s_verts[s_vertCount++];
    Xform(x, y, &v.position.x, &v.position.y);
    v.color = c;
    PutWhiteUV(v, ox, oy);
}

// The same for a vertex already in screen space.
static inline void PutScreenVertex(float sx, float sy, SDL_Color c, float ox, float oy) {
    SDL_Vertex &v = s_verts[s_vertCount++];
    v.position.x = sx;
    v.position.y = sy;
    v.color = c;
    PutWhiteUV(v, ox, oy);
}

static inline float Min3(float a, float b, float c) {
    float m = a < b ? a : b;
    return m < c ? m : c;
}

static inline float Max3(float a, float b, float c) {
    float m = a > b ? a : b;
    return m > c ? m : c;
}

// Writes a triangle known to touch the cull rectangle.
static inline void PutTriKept(int a, int b, int c) {
    s_indices[s_indexCount++] = a;
    s_indices[s_indexCount++] = b;
    s_indices[s_indexCount++] = c;
}

static inline void PutTri(int a, int b, int c) {
    const SDL_FPoint &pa = s_verts[a].position, &pb = s_verts[b].position, &pc = s_verts[c].position;
    if (BoxOutside(Min3(pa.x, pb.x, pc.x), Min3(pa.y, pb.y, pc.y), Max3(pa.x, pb.x, pc.x), Max3(pa.y, pb.y, pc.y))) {
        return;
    }
    s_indices[s_indexCount++] = a;
    s_indices[s_indexCount++] = b;
    s_indices[s_indexCount++] = c;
}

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
    int base = Reserve(4, 6, -1);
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
    return s_zoom > 0 ? 1.0f / s_zoom : 1.0f;
}

// Segments for a full turn of an arc of `radius` world units, fine enough
// that the chord never strays more than CIRCLE_MAX_ERROR_PX on screen.
static int CircleSegments(float radius) {
    float r = radius * s_zoom;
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
    float sx = cx, sy = cy;
    if (s_camOn) {
        sx = s_ma * cx + s_mb * cy + s_tx;
        sy = s_mc * cx + s_md * cy + s_ty;
    }
    float sr = std::fabs(r) * s_zoom + 1.0f;  // one pixel for the software renderer's whole-pixel corners
    if (BoxOutside(sx - sr, sy - sr, sx + sr, sy + sr)) return DISC_OUTSIDE;
    if (sx - sr >= s_cullX0 && sx + sr <= s_cullX1 && sy - sr >= s_cullY0 && sy + sr <= s_cullY1) return DISC_INSIDE;
    return DISC_ACROSS;
}

// Filled elliptic sector as a fan: centre colour `ci`, rim colour `co`.
static void ShapeFan(float cx, float cy, float rx, float ry, float a0, float a1, int segs, Color ci, Color co) {
    if (segs < 1 || (ci.a == 0 && co.a == 0)) return;
    if (segs > CIRCLE_MAX_SEGMENTS) segs = CIRCLE_MAX_SEGMENTS;
    const DiscPlace place = PlaceDisc(cx, cy, std::fabs(rx) > std::fabs(ry) ? rx : ry);
    if (place == DISC_OUTSIDE) return;
    int base = Reserve(segs + 2, segs * 3, -1);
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
    int base = Reserve((segs + 1) * 2, segs * 6, -1);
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

void PlatformDraw_BeginFrame(void) {
    s_camOn = false;
    s_zoom = 1;
    s_submissions = 0;
    s_triangles = 0;
    ReadOutputSize();
    SetCullRect(s_scissorOn, s_scissorRect.x, s_scissorRect.y, s_scissorRect.w, s_scissorRect.h);
}

void PlatformDraw_EndFrame(void) {
    PlatformDraw_Flush();
    if (s_scissorOn && s_renderer) SDL_RenderSetClipRect(s_renderer, nullptr);
    s_scissorOn = false;
    SetCullRect(false, 0, 0, 0, 0);
    s_lastSubmissions = s_submissions;
    s_submissions = 0;
    s_lastTriangles = s_triangles;
    s_triangles = 0;
}

int Platform_GetDrawSubmissions(void) {
    return s_lastSubmissions;
}

int Platform_GetDrawTriangles(void) {
    return s_lastTriangles;
}

void Platform_SetCulling(bool on) {
    PlatformDraw_Flush();
    s_cullOn = on;
    ReadOutputSize();
    SetCullRect(s_scissorOn, s_scissorRect.x, s_scissorRect.y, s_scissorRect.w, s_scissorRect.h);
}

void Platform_FlushDraw(void) {
    PlatformDraw_Flush();
}

// ---------------------------------------------------------------- frame-level calls

void ClearBackground(Color color) {
    if (!s_renderer) return;
    PlatformDraw_Flush();
    SDL_SetRenderDrawColor(s_renderer, color.r, color.g, color.b, color.a);
    SDL_RenderClear(s_renderer);
}

void BeginScissorMode(int x, int y, int width, int height) {
    if (!s_renderer) return;
    PlatformDraw_Flush();
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    SDL_Rect r{x, y, width, height};
    SDL_RenderSetClipRect(s_renderer, &r);
    s_scissorOn = true;
    s_scissorRect = r;
    SetCullRect(true, x, y, width, height);
}

void EndScissorMode(void) {
    if (!s_renderer) return;
    PlatformDraw_Flush();
    SDL_RenderSetClipRect(s_renderer, nullptr);
    s_scissorOn = false;
    SetCullRect(false, 0, 0, 0, 0);
}

// ---------------------------------------------------------------- camera

static void CameraMatrix(Camera2D cam, float *a, float *b, float *c, float *d, float *tx, float *ty) {
    float r = cam.rotation * DEG2RAD;
    float cs = std::cos(r) * cam.zoom, sn = std::sin(r) * cam.zoom;
    *a = cs;
    *b = -sn;
    *c = sn;
    *d = cs;
    *tx = cam.offset.x - (cs * cam.target.x - sn * cam.target.y);
    *ty = cam.offset.y - (sn * cam.target.x + cs * cam.target.y);
}

void BeginMode2D(Camera2D camera) {
    CameraMatrix(camera, &s_ma, &s_mb, &s_mc, &s_md, &s_tx, &s_ty);
    s_zoom = std::fabs(camera.zoom);
    s_camOn = true;
}

void EndMode2D(void) {
    s_camOn = false;
    s_zoom = 1;
}

Vector2 GetWorldToScreen2D(Vector2 position, Camera2D camera) {
    float a, b, c, d, tx, ty;
    CameraMatrix(camera, &a, &b, &c, &d, &tx, &ty);
    return Vector2{a * position.x + b * position.y + tx, c * position.x + d * position.y + ty};
}

// The exact inverse: undo the offset, the zoom and the rotation, add target.
Vector2 GetScreenToWorld2D(Vector2 position, Camera2D camera) {
    if (camera.zoom == 0.0f) return camera.target;
    float r = camera.rotation * DEG2RAD;
    float cs = std::cos(r), sn = std::sin(r);
    float x = (position.x - camera.offset.x) / camera.zoom;
    float y = (position.y - camera.offset.y) / camera.zoom;
    return Vector2{cs * x + sn * y + camera.target.x, -sn * x + cs * y + camera.target.y};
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
    int base = Reserve(n + 1, n * 3, -1);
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
    int base = Reserve(n * 2, n * 6, -1);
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
    int base = Reserve(3, 3, -1);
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
    int base = Reserve(pointCount, (pointCount - 2) * 3, -1);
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

// ---------------------------------------------------------------- images

Image GenImageColor(int width, int height, Color color) {
    Image img{nullptr, 0, 0, 0, 0};
    if (width <= 0 || height <= 0) return img;
    size_t n = (size_t)width * (size_t)height;
    unsigned char *p = (unsigned char *)std::malloc(n * 4);
    if (!p) return img;
    for (size_t i = 0; i < n; ++i) {
        p[i * 4 + 0] = color.r;
        p[i * 4 + 1] = color.g;
        p[i * 4 + 2] = color.b;
        p[i * 4 + 3] = color.a;
    }
    img.data = p;
    img.width = width;
    img.height = height;
    img.mipmaps = 1;
    img.format = PIXELFORMAT_UNCOMPRESSED_R8G8B8A8;
    return img;
}

void UnloadImage(Image image) {
    std::free(image.data);
}

// ---------------------------------------------------------------- pages

static SDL_ScaleMode ScaleModeOf(int filter) {
    return filter == TEXTURE_FILTER_BILINEAR ? SDL_ScaleModeLinear : SDL_ScaleModeNearest;
}

static SDL_Texture *CreatePageTexture(int w, int h, int filter) {
    SDL_Texture *t = SDL_CreateTexture(s_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, ScaleModeOf(filter));
    return t;
}

static int FreePageSlot(void) {
    for (int i = 0; i < MAX_PAGES; ++i)
        if (!s_pages[i].used) return i;
    return -1;
}

static void DestroyPage(int p) {
    Page &pg = s_pages[p];
    if (!pg.used) return;
    if (s_batchPage == p) PlatformDraw_Flush();
    if (s_lastPage == p) s_lastPage = -1;
    if (pg.tex) SDL_DestroyTexture(pg.tex);
    std::free(pg.shadow);
    pg = Page{};
}

// Copies a w x h RGBA picture into `dst` with its texel (0, 0) at (dx, dy),
// repeating the edge texels ATLAS_PAD deep all around.
static void BlitExtruded(unsigned char *dst, int dstW, int dx, int dy, const unsigned char *src, int w, int h) {
    for (int y = -ATLAS_PAD; y < h + ATLAS_PAD; ++y) {
        int sy = y < 0 ? 0 : (y >= h ? h - 1 : y);
        unsigned char *row = dst + ((size_t)(dy + y) * (size_t)dstW + (size_t)(dx - ATLAS_PAD)) * 4;
        const unsigned char *srow = src + (size_t)sy * (size_t)w * 4;
        for (int x = -ATLAS_PAD; x < w + ATLAS_PAD; ++x) {
            int sx = x < 0 ? 0 : (x >= w ? w - 1 : x);
            std::memcpy(row + (size_t)(x + ATLAS_PAD) * 4, srow + (size_t)sx * 4, 4);
        }
    }
}

static void FillWhite(unsigned char *dst, int dstW, int x0, int y0) {
    for (int y = 0; y < WHITE_BLOCK; ++y)
        std::memset(dst + ((size_t)(y0 + y) * (size_t)dstW + (size_t)x0) * 4, 0xFF, WHITE_BLOCK * 4);
}

static int NewAtlasPage(int filter) {
    int p = FreePageSlot();
    if (p < 0) return -1;
    Page pg{};
    pg.width = s_pageSize;
    pg.height = s_pageSize;
    pg.shadow = (unsigned char *)std::calloc((size_t)pg.width * (size_t)pg.height, 4);
    if (!pg.shadow) return -1;
    pg.tex = CreatePageTexture(pg.width, pg.height, filter);
    if (!pg.tex) {
        std::free(pg.shadow);
        return -1;
    }
    FillWhite(pg.shadow, pg.width, 0, 0);
    // Only the white block goes up now: every cell uploads itself with its
    // extrusion when filled, and nothing else is ever sampled. Uploading the
    // whole empty page cost tens of milliseconds before the first picture.
    SDL_Rect white{0, 0, WHITE_BLOCK, WHITE_BLOCK};
    SDL_UpdateTexture(pg.tex, &white, pg.shadow, pg.width * 4);
    pg.used = true;
    pg.atlas = true;
    pg.filter = filter;
    pg.shelfY = 0;
    pg.shelfH = WHITE_BLOCK;
    pg.cursorX = WHITE_BLOCK;
    pg.whiteX = 0;
    pg.whiteY = 0;
    s_pages[p] = pg;
    return p;
}

static bool ShelfPlace(Page &pg, int cw, int ch, int *x, int *y) {
    if (pg.cursorX + cw <= pg.width && pg.shelfY + (ch > pg.shelfH ? ch : pg.shelfH) <= pg.height) {
        *x = pg.cursorX;
        *y = pg.shelfY;
        pg.cursorX += cw;
        if (ch > pg.shelfH) pg.shelfH = ch;
        return true;
    }
    int ny = pg.shelfY + pg.shelfH;
    if (cw <= pg.width && ny + ch <= pg.height) {
        pg.shelfY = ny;
        pg.shelfH = ch;
        pg.cursorX = cw;
        *x = 0;
        *y = ny;
        return true;
    }
    return false;
}

// Finds an atlas cell for a w x h texture on a page of `filter`: the
// smallest free cell it fits in, else fresh space, else a new page.
static int AllocCell(int w, int h, int filter) {
    int cw = w + 2 * ATLAS_PAD, ch = h + 2 * ATLAS_PAD;
    int best = -1;
    for (int i = 0; i < MAX_ATLAS_CELLS; ++i) {
        const AtlasCell &c = s_cells[i];
        if (!c.used || c.busy || s_pages[c.page].filter != filter || c.w < cw || c.h < ch) continue;
        if (best < 0 || c.w * c.h < s_cells[best].w * s_cells[best].h) best = i;
    }
    if (best >= 0) {
        s_cells[best].busy = true;
        return best;
    }
    int slot = -1;
    for (int i = 0; i < MAX_ATLAS_CELLS; ++i)
        if (!s_cells[i].used) {
            slot = i;
            break;
        }
    if (slot < 0) return -1;
    int x = 0, y = 0, page = -1;
    for (int p = 0; p < MAX_PAGES && page < 0; ++p)
        if (s_pages[p].used && s_pages[p].atlas && s_pages[p].filter == filter && ShelfPlace(s_pages[p], cw, ch, &x, &y))
            page = p;
    if (page < 0) {
        page = NewAtlasPage(filter);
        if (page < 0 || !ShelfPlace(s_pages[page], cw, ch, &x, &y)) return -1;
    }
    s_cells[slot] = AtlasCell{true, true, page, x, y, cw, ch};
    return slot;
}

// Writes an RGBA picture into an atlas cell (shadow and GPU copy).
static void FillCell(int cell, const unsigned char *rgba, int w, int h) {
    const AtlasCell &c = s_cells[cell];
    Page &pg = s_pages[c.page];
    if (s_batchPage == c.page) PlatformDraw_Flush();
    BlitExtruded(pg.shadow, pg.width, c.x + ATLAS_PAD, c.y + ATLAS_PAD, rgba, w, h);
    SDL_Rect r{c.x, c.y, w + 2 * ATLAS_PAD, h + 2 * ATLAS_PAD};
    SDL_UpdateTexture(pg.tex, &r, pg.shadow + ((size_t)c.y * (size_t)pg.width + (size_t)c.x) * 4, pg.width * 4);
}

// A page of its own: the picture with its extrusion, the white block beside.
static int NewOwnPage(const unsigned char *rgba, int w, int h, int filter) {
    int p = FreePageSlot();
    if (p < 0) return -1;
    int pw = w + 2 * ATLAS_PAD + WHITE_BLOCK;
    int ph = h + 2 * ATLAS_PAD;
    if (ph < WHITE_BLOCK) ph = WHITE_BLOCK;
    unsigned char *buf = (unsigned char *)std::calloc((size_t)pw * (size_t)ph, 4);
    if (!buf) return -1;
    BlitExtruded(buf, pw, ATLAS_PAD, ATLAS_PAD, rgba, w, h);
    FillWhite(buf, pw, w + 2 * ATLAS_PAD, 0);
    SDL_Texture *t = CreatePageTexture(pw, ph, filter);
    if (t) SDL_UpdateTexture(t, nullptr, buf, pw * 4);
    std::free(buf);
    if (!t) return -1;
    Page pg{};
    pg.used = true;
    pg.atlas = false;
    pg.filter = filter;
    pg.width = pw;
    pg.height = ph;
    pg.tex = t;
    pg.whiteX = w + 2 * ATLAS_PAD;
    pg.whiteY = 0;
    s_pages[p] = pg;
    return p;
}

bool PlatformDraw_Open(SDL_Renderer *renderer) {
    s_renderer = renderer;
    SDL_RendererInfo info{};
    s_pageSize = ATLAS_PAGE_SIZE;
    if (SDL_GetRendererInfo(renderer, &info) == 0) {
        if (info.max_texture_width > 0 && info.max_texture_width < s_pageSize) s_pageSize = info.max_texture_width;
        if (info.max_texture_height > 0 && info.max_texture_height < s_pageSize) s_pageSize = info.max_texture_height;
    }
    s_softwareUV = info.name && std::strcmp(info.name, "software") == 0;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    s_vertCount = s_indexCount = 0;
    s_batchPage = s_lastPage = -1;
    s_submissions = s_lastSubmissions = 0;
    s_camOn = false;
    s_zoom = 1;
    s_scissorOn = false;
    s_triangles = s_lastTriangles = 0;
    s_outW = s_outH = 0;
    s_cullOn = !s_softwareUV;
    SetCullRect(false, 0, 0, 0, 0);
    return true;
}

void PlatformDraw_Close(void) {
    s_vertCount = s_indexCount = 0;
    s_batchPage = s_lastPage = -1;
    for (int i = 0; i < MAX_TEXTURES; ++i)
        if (s_textures[i].used) {
            ++s_textureGen[i];
            s_textures[i] = TexEntry{};
        }
    for (int i = 0; i < MAX_PAGES; ++i) DestroyPage(i);
    for (int i = 0; i < MAX_ATLAS_CELLS; ++i) s_cells[i] = AtlasCell{};
    s_renderer = nullptr;
}

// ---------------------------------------------------------------- textures

static TexEntry *Lookup(unsigned int id) {
    if (id == 0) return nullptr;
    unsigned int slot = (id - 1) % TEXTURE_ID_SLOTS;
    if (slot >= (unsigned int)MAX_TEXTURES) return nullptr;
    TexEntry *e = &s_textures[slot];
    return e->used && e->id == id ? e : nullptr;
}

// Places a picture on a page (packed or its own); fills the entry's page
// fields. False when no page space is left.
static bool PlacePicture(TexEntry *e, const unsigned char *rgba, int w, int h, int filter) {
    if (w <= ATLAS_MAX_ENTRY && h <= ATLAS_MAX_ENTRY && w + 2 * ATLAS_PAD <= s_pageSize &&
        h + 2 * ATLAS_PAD + WHITE_BLOCK <= s_pageSize) {
        int cell = AllocCell(w, h, filter);
        if (cell >= 0) {
            FillCell(cell, rgba, w, h);
            e->page = s_cells[cell].page;
            e->cell = cell;
            e->x = s_cells[cell].x + ATLAS_PAD;
            e->y = s_cells[cell].y + ATLAS_PAD;
            return true;
        }
    }
    int p = NewOwnPage(rgba, w, h, filter);
    if (p < 0) return false;
    e->page = p;
    e->cell = -1;
    e->x = ATLAS_PAD;
    e->y = ATLAS_PAD;
    return true;
}

Texture2D LoadTextureFromImage(Image image) {
    Texture2D none{0, 0, 0, 0, 0};
    if (!s_renderer || !image.data || image.width <= 0 || image.height <= 0) return none;
    if (image.format != PIXELFORMAT_UNCOMPRESSED_R8G8B8A8 && image.format != PIXELFORMAT_UNCOMPRESSED_GRAYSCALE)
        return none;
    int slot = -1;
    for (int i = 0; i < MAX_TEXTURES; ++i)
        if (!s_textures[i].used) {
            slot = i;
            break;
        }
    if (slot < 0) return none;
    int w = image.width, h = image.height;
    const unsigned char *rgba = (const unsigned char *)image.data;
    unsigned char *converted = nullptr;
    if (image.format == PIXELFORMAT_UNCOMPRESSED_GRAYSCALE) {
        converted = (unsigned char *)std::malloc((size_t)w * (size_t)h * 4);
        if (!converted) return none;
        const unsigned char *g = (const unsigned char *)image.data;
        for (size_t i = 0; i < (size_t)w * (size_t)h; ++i) {
            converted[i * 4 + 0] = converted[i * 4 + 1] = converted[i * 4 + 2] = g[i];
            converted[i * 4 + 3] = 255;
        }
        rgba = converted;
    }
    TexEntry e{};
    bool ok = PlacePicture(&e, rgba, w, h, TEXTURE_FILTER_POINT);
    std::free(converted);
    if (!ok) return none;
    e.used = true;
    e.id = s_textureGen[slot] * (unsigned int)TEXTURE_ID_SLOTS + (unsigned int)slot + 1u;
    e.width = w;
    e.height = h;
    e.filter = TEXTURE_FILTER_POINT;
    s_textures[slot] = e;
    return Texture2D{e.id, w, h, 1, image.format};
}

// A page of its own whose texels are left as the renderer makes them: only
// the white block is written. For pictures filled piece by piece through
// UpdateTextureRec (font atlases whose glyphs come on first use), where a
// full upload of empty texels would cost time for nothing.
static int NewBlankPage(int w, int h, int filter) {
    int p = FreePageSlot();
    if (p < 0) return -1;
    int pw = w + 2 * ATLAS_PAD + WHITE_BLOCK;
    int ph = h + 2 * ATLAS_PAD;
    if (ph < WHITE_BLOCK) ph = WHITE_BLOCK;
    SDL_Texture *t = CreatePageTexture(pw, ph, filter);
    if (!t) return -1;
    unsigned char white[WHITE_BLOCK * WHITE_BLOCK * 4];
    std::memset(white, 0xFF, sizeof white);
    SDL_Rect wr{w + 2 * ATLAS_PAD, 0, WHITE_BLOCK, WHITE_BLOCK};
    SDL_UpdateTexture(t, &wr, white, WHITE_BLOCK * 4);
    Page pg{};
    pg.used = true;
    pg.atlas = false;
    pg.filter = filter;
    pg.width = pw;
    pg.height = ph;
    pg.tex = t;
    pg.whiteX = w + 2 * ATLAS_PAD;
    pg.whiteY = 0;
    s_pages[p] = pg;
    return p;
}

Texture2D PlatformDraw_LoadBlankTexture(int width, int height, int filter) {
    Texture2D none{0, 0, 0, 0, 0};
    if (!s_renderer || width <= 0 || height <= 0) return none;
    filter = filter == TEXTURE_FILTER_BILINEAR ? TEXTURE_FILTER_BILINEAR : TEXTURE_FILTER_POINT;
    int slot = -1;
    for (int i = 0; i < MAX_TEXTURES; ++i)
        if (!s_textures[i].used) {
            slot = i;
            break;
        }
    if (slot < 0) return none;
    int p = NewBlankPage(width, height, filter);
    if (p < 0) return none;
    TexEntry e{};
    e.used = true;
    e.page = p;
    e.cell = -1;
    e.x = ATLAS_PAD;
    e.y = ATLAS_PAD;
    e.id = s_textureGen[slot] * (unsigned int)TEXTURE_ID_SLOTS + (unsigned int)slot + 1u;
    e.width = width;
    e.height = height;
    e.filter = filter;
    s_textures[slot] = e;
    return Texture2D{e.id, width, height, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
}

int PlatformDraw_GetTextureFilter(Texture2D texture) {
    const TexEntry *e = Lookup(texture.id);
    return e ? e->filter : TEXTURE_FILTER_POINT;
}

void UpdateTextureRec(Texture2D texture, Rectangle rec, const void *pixels) {
    TexEntry *e = Lookup(texture.id);
    if (!e || !pixels) return;
    const int x = (int)rec.x, y = (int)rec.y, w = (int)rec.width, h = (int)rec.height;
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > e->width || y + h > e->height) return;
    // Triangles already batched were meant to sample the old texels.
    if (s_batchPage == e->page) PlatformDraw_Flush();
    Page &pg = s_pages[e->page];
    SDL_Rect r{e->x + x, e->y + y, w, h};
    SDL_UpdateTexture(pg.tex, &r, pixels, w * 4);
    if (pg.shadow) {
        const unsigned char *src = (const unsigned char *)pixels;
        for (int row = 0; row < h; ++row)
            std::memcpy(pg.shadow + ((size_t)(r.y + row) * (size_t)pg.width + (size_t)r.x) * 4, src + (size_t)row * (size_t)w * 4,
                        (size_t)w * 4);
    }
}

static void ReleasePlace(TexEntry *e) {
    if (e->cell >= 0) {
        s_cells[e->cell].busy = false;
    } else {
        DestroyPage(e->page);
    }
}

void UnloadTexture(Texture2D texture) {
    TexEntry *e = Lookup(texture.id);
    if (!e) return;
    if (s_batchPage == e->page) PlatformDraw_Flush();
    ReleasePlace(e);
    int slot = (int)(e - s_textures);
    ++s_textureGen[slot];
    *e = TexEntry{};
}

bool IsTextureValid(Texture2D texture) {
    return Lookup(texture.id) != nullptr;
}

void SetTextureFilter(Texture2D texture, int filter) {
    TexEntry *e = Lookup(texture.id);
    if (!e) return;
    filter = filter == TEXTURE_FILTER_BILINEAR ? TEXTURE_FILTER_BILINEAR : TEXTURE_FILTER_POINT;
    if (e->filter == filter) return;
    if (e->cell < 0) {
        if (s_batchPage == e->page) PlatformDraw_Flush();
        SDL_SetTextureScaleMode(s_pages[e->page].tex, ScaleModeOf(filter));
        s_pages[e->page].filter = filter;
        e->filter = filter;
        return;
    }
    // Move the packed picture to a page of the other mode.
    const Page &from = s_pages[e->page];
    int w = e->width, h = e->height;
    unsigned char *copy = (unsigned char *)std::malloc((size_t)w * (size_t)h * 4);
    if (!copy) return;
    for (int y = 0; y < h; ++y)
        std::memcpy(copy + (size_t)y * (size_t)w * 4, from.shadow + ((size_t)(e->y + y) * (size_t)from.width + (size_t)e->x) * 4,
                    (size_t)w * 4);
    TexEntry moved = *e;
    if (PlacePicture(&moved, copy, w, h, filter)) {
        ReleasePlace(e);
        moved.filter = filter;
        *e = moved;
    }
    std::free(copy);
}

// Writes one textured quad. Corners in local dest space (before rotation)
// [lx0, lx1] x [ly0, ly1] sample page texels [u0, u1] x [v0, v1].
void DrawTexturePro(Texture2D texture, Rectangle source, Rectangle dest, Vector2 origin, float rotation, Color tint) {
    TexEntry *e = Lookup(texture.id);
    if (!e || tint.a == 0) return;
    bool flipX = source.width < 0, flipY = source.height < 0;
    float sw = std::fabs(source.width), sh = std::fabs(source.height);
    if (sw == 0 || sh == 0 || dest.width == 0 || dest.height == 0) return;
    float su0 = source.x, su1 = source.x + sw, sv0 = source.y, sv1 = source.y + sh;
    float cu0 = su0 < 0 ? 0 : su0, cu1 = su1 > (float)e->width ? (float)e->width : su1;
    float cv0 = sv0 < 0 ? 0 : sv0, cv1 = sv1 > (float)e->height ? (float)e->height : sv1;
    if (cu0 >= cu1 || cv0 >= cv1) return;
    float kx = dest.width / sw, ky = dest.height / sh;
    float lx0, lx1, ly0, ly1, uL, uR, vT, vB;
    if (!flipX) {
        lx0 = (cu0 - su0) * kx;
        lx1 = (cu1 - su0) * kx;
        uL = cu0;
        uR = cu1;
    } else {
        lx0 = (su1 - cu1) * kx;
        lx1 = (su1 - cu0) * kx;
        uL = cu1;
        uR = cu0;
    }
    if (!flipY) {
        ly0 = (cv0 - sv0) * ky;
        ly1 = (cv1 - sv0) * ky;
        vT = cv0;
        vB = cv1;
    } else {
        ly0 = (sv1 - cv1) * ky;
        ly1 = (sv1 - cv0) * ky;
        vT = cv1;
        vB = cv0;
    }
    float U[4] = {uL, uR, uR, uL}, V[4] = {vT, vT, vB, vB};
    float LX[4] = {lx0, lx1, lx1, lx0}, LY[4] = {ly0, ly0, ly1, ly1};
    float cs = 1, sn = 0;
    if (rotation != 0) {
        float r = rotation * DEG2RAD;
        cs = std::cos(r);
        sn = std::sin(r);
    }
    float SX[4], SY[4];
    for (int i = 0; i < 4; ++i) {
        float x = LX[i] - origin.x, y = LY[i] - origin.y;
        float wx = dest.x + x * cs - y * sn, wy = dest.y + x * sn + y * cs;
        Xform(wx, wy, &SX[i], &SY[i]);
    }
    float bx0 = SX[0], by0 = SY[0], bx1 = SX[0], by1 = SY[0];
    for (int i = 1; i < 4; ++i) {
        bx0 = SX[i] < bx0 ? SX[i] : bx0;
        by0 = SY[i] < by0 ? SY[i] : by0;
        bx1 = SX[i] > bx1 ? SX[i] : bx1;
        by1 = SY[i] > by1 ? SY[i] : by1;
    }
    if (BoxOutside(bx0, by0, bx1, by1)) return;  // before the batch can change page
    int base = Reserve(4, 6, e->page);
    if (base < 0) return;
    const Page &pg = s_pages[e->page];
    float iw = 1.0f / (float)pg.width, ih = 1.0f / (float)pg.height;
    SDL_Color c = ToSDL(tint);
    SDL_Vertex *v = &s_verts[base];
    for (int i = 0; i < 4; ++i) {
        v[i].position.x = SX[i];
        v[i].position.y = SY[i];
        v[i].color = c;
    }
    if (s_softwareUV && !(v[0].position.y == v[1].position.y && v[1].position.x == v[2].position.x &&
                          v[2].position.y == v[3].position.y && v[3].position.x == v[0].position.x)) {
        // The software renderer copies axis-aligned quads exactly, but maps
        // other triangles one texel short at the high-u and high-v ends.
        float uMax = uL > uR ? uL : uR, vMax = vT > vB ? vT : vB;
        for (int i = 0; i < 4; ++i) {
            if (U[i] == uMax) U[i] += 1.0f;
            if (V[i] == vMax) V[i] += 1.0f;
        }
    }
    // The software renderer turns the texture coordinates of an upright,
    // unmirrored quad back into whole texels by truncation, and x / width
    // times width lands a hair below x for some x and widths: that texel
    // row or column would be taken from its neighbour (so the same picture
    // drew differently at different atlas places). A 1/64 texel nudge keeps
    // every corner on its own texel.
    const float nudge = s_softwareUV && !flipX && !flipY && rotation == 0 ? SOFTWARE_TEXEL_NUDGE : 0.0f;
    for (int i = 0; i < 4; ++i) {
        v[i].tex_coord.x = ((float)e->x + U[i] + nudge) * iw;
        v[i].tex_coord.y = ((float)e->y + V[i] + nudge) * ih;
    }
    s_vertCount += 4;
    PutTri(base, base + 1, base + 2);
    PutTri(base, base + 2, base + 3);
}

void DrawTexture(Texture2D texture, int posX, int posY, Color tint) {
    DrawTextureV(texture, Vector2{(float)posX, (float)posY}, tint);
}

void DrawTextureV(Texture2D texture, Vector2 position, Color tint) {
    TexEntry *e = Lookup(texture.id);
    if (!e) return;
    float w = (float)e->width, h = (float)e->height;
    DrawTexturePro(texture, Rectangle{0, 0, w, h}, Rectangle{position.x, position.y, w, h}, Vector2{0, 0}, 0, tint);
}

void DrawTextureEx(Texture2D texture, Vector2 position, float rotation, float scale, Color tint) {
    TexEntry *e = Lookup(texture.id);
    if (!e) return;
    float w = (float)e->width, h = (float)e->height;
    DrawTexturePro(texture, Rectangle{0, 0, w, h}, Rectangle{position.x, position.y, w * scale, h * scale},
                   Vector2{0, 0}, rotation, tint);
}

void DrawTextureRec(Texture2D texture, Rectangle source, Vector2 position, Color tint) {
    DrawTexturePro(texture, source, Rectangle{position.x, position.y, std::fabs(source.width), std::fabs(source.height)},
                   Vector2{0, 0}, 0, tint);
}
