// Private to the four files of 2D drawing: the triangle batch with the
// camera (platform_draw.cpp), the scissor and culling (platform_draw_cull.cpp),
// shapes (platform_draw_shapes.cpp) and texture pages with the atlas
// (platform_draw_texture.cpp). The batch state is one record so that the hot
// vertex writers below can stay inline in every file that writes vertices.
// No file outside these four includes this header.
#pragma once

#include <SDL.h>

#include <cmath>

#include "platform/platform.h"

// ---------------------------------------------------------------- limits

constexpr int BATCH_MAX_VERTICES = 65536;
constexpr int BATCH_MAX_INDICES = 131072;
constexpr int WHITE_BLOCK = 4;                  // white texels every page carries
constexpr float SOFTWARE_SNAP = 1.0f / 256.0f;  // pixels
constexpr float DEG2RAD = 3.14159265358979323846f / 180.0f;

// Where a shape vertex samples the white block, in texels from its corner:
// quads spread over the block (the software renderer turns axis-aligned
// quads into copies of their source rectangle), everything else its centre.
constexpr float WHITE_MID = WHITE_BLOCK * 0.5f;
constexpr float WHITE_LO = 1.0f;
constexpr float WHITE_HI = WHITE_BLOCK - 1.0f;

// "No culling": a rectangle no screen position leaves.
constexpr float CULL_NONE = 1e30f;

// ---------------------------------------------------------------- pages

// One SDL texture: an atlas page shared by small textures, or the page of
// one big texture. Owned by platform_draw_texture.cpp.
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

// Page `page` (0 <= page < the page count; the batch asks only for pages
// it was handed by the texture half).
const Page &PlatformDraw_GetPage(int page);
// Called by PlatformDraw_Open: atlas pages are sized to what the renderer
// accepts (its maximum texture size, at most the default page size).
void PlatformDraw_OpenTextures(const SDL_RendererInfo &info, bool haveInfo);
// Called by PlatformDraw_Close while the renderer still exists: every
// texture, cell and page goes, and every texture id becomes invalid.
void PlatformDraw_CloseTextures(void);

// ---------------------------------------------------------------- batch

// The pending triangles, the camera they are written under and the cull
// rectangle they are tested against. Owned by platform_draw.cpp.
struct DrawBatch {
    SDL_Renderer *renderer = nullptr;
    SDL_Vertex verts[BATCH_MAX_VERTICES];
    int indices[BATCH_MAX_INDICES];
    int vertCount = 0;
    int indexCount = 0;
    int page = -1;          // page the pending triangles sample, -1: none
    bool textured = false;  // the pending triangles include sprites
    bool opaque = false;    // the caller vouches that all it draws now is opaque (no blending)
    int lastPage = -1;      // page of the last submission
    bool softwareUV = false;  // the software renderer: whole-pixel corners, its texel mapping
    // The batch page's white block corner and texel size in texture coordinates.
    float whiteU0 = 0, whiteV0 = 0, texelU = 0, texelV = 0;
    // Camera: screen = M * world + T while a 2D mode is on.
    bool camOn = false;
    float ma = 1, mb = 0, mc = 0, md = 1, tx = 0, ty = 0;
    float zoom = 1;  // |zoom|: picks segment counts and 1-pixel widths
    // Culling: see platform_draw_cull.cpp.
    float cullX0 = -CULL_NONE, cullY0 = -CULL_NONE, cullX1 = CULL_NONE, cullY1 = CULL_NONE;
};

extern DrawBatch g_drawBatch;

// Called by PlatformDraw_Open: no scissor, culling on or off, the output
// size unknown until the first frame.
void PlatformDraw_OpenClip(bool cull);
// Start of a frame: reads the output size and fits the cull rectangle to it
// and to any scissor still on.
void PlatformDraw_BeginClip(void);
// End of a frame, after the last flush: lifts the scissor.
void PlatformDraw_EndClip(void);

// Makes room for `nv` vertices and `ni` indices sampling `page` (-1: a shape
// that only needs white). Returns the first vertex index, or -1 when nothing
// can be drawn.
int PlatformDraw_Reserve(int nv, int ni, int page);

static inline bool BoxOutside(float x0, float y0, float x1, float y1) {
    const DrawBatch &b = g_drawBatch;
    return x1 < b.cullX0 || x0 > b.cullX1 || y1 < b.cullY0 || y0 > b.cullY1;
}

static inline void Xform(float x, float y, float *sx, float *sy) {
    const DrawBatch &b = g_drawBatch;
    if (b.camOn) {
        *sx = b.ma * x + b.mb * y + b.tx;
        *sy = b.mc * x + b.md * y + b.ty;
    } else {
        *sx = x;
        *sy = y;
    }
    if (b.softwareUV) {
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
    const DrawBatch &b = g_drawBatch;
    if (b.page >= 0) {
        v.tex_coord.x = b.whiteU0 + ox * b.texelU;
        v.tex_coord.y = b.whiteV0 + oy * b.texelV;
    } else {
        v.tex_coord.x = ox;
        v.tex_coord.y = oy;
    }
}

// Writes a shape vertex (world position) at the end of the batch, sampling
// the white block at (ox, oy) texels from its corner.
static inline void PutShapeVertex(float x, float y, SDL_Color c, float ox = WHITE_MID, float oy = WHITE_MID) {
    SDL_Vertex &v = g_drawBatch.verts[g_drawBatch.vertCount++];
    Xform(x, y, &v.position.x, &v.position.y);
    v.color = c;
    PutWhiteUV(v, ox, oy);
}

// The same for a vertex already in screen space.
static inline void PutScreenVertex(float sx, float sy, SDL_Color c, float ox, float oy) {
    SDL_Vertex &v = g_drawBatch.verts[g_drawBatch.vertCount++];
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
    int *idx = g_drawBatch.indices;
    int &n = g_drawBatch.indexCount;
    idx[n++] = a;
    idx[n++] = b;
    idx[n++] = c;
}

// Writes a triangle unless it lies wholly outside the cull rectangle.
static inline void PutTri(int a, int b, int c) {
    const SDL_Vertex *v = g_drawBatch.verts;
    const SDL_FPoint &pa = v[a].position, &pb = v[b].position, &pc = v[c].position;
    if (BoxOutside(Min3(pa.x, pb.x, pc.x), Min3(pa.y, pb.y, pc.y), Max3(pa.x, pb.x, pc.x), Max3(pa.y, pb.y, pc.y))) {
        return;
    }
    PutTriKept(a, b, c);
}
