// 2D drawing, the batch half: the triangle batch, the 2D camera and the
// frame-level calls, on the SDL2 renderer. Shapes (platform_draw_shapes.cpp)
// and textures (platform_draw_texture.cpp) write their triangles through
// platform_draw_internal.h; the scissor and the cull rectangle live in
// platform_draw_cull.cpp.
//
// Everything drawn becomes triangles in one fixed vertex/index buffer that is
// handed to SDL_RenderGeometry only when it must be: the sampled texture
// changes, the buffer is full, the scissor changes, or the frame ends. The
// camera is applied on the CPU while the vertices are written.
//
// Decisions:
// - A batch of shapes only samples the white block of whatever page comes
//   next, so shapes between sprites of one page never split the batch.
// - The software renderer (headless tests) cuts triangle corners to whole
//   pixels; vertices are snapped here so its frames match the OpenGL ones.
#include "platform/platform.h"
#include "platform/platform_draw_internal.h"
#include "platform/platform_internal.h"
#include "platform/platform_sys.h"
#include "platform/platform_test.h"

#include <cmath>
#include <cstring>

DrawBatch g_drawBatch;

static int s_submissions = 0;
static int s_lastSubmissions = 0;
static int s_triangles = 0;  // triangles handed over this frame
static int s_lastTriangles = 0;

// ---------------------------------------------------------------- batch

// While the batch samples no texture, shape vertices keep their white-block
// offsets in tex_coord; once a page is adopted they become page coordinates.
// A batch of shapes only can move from one page's white to another's.
static void AdoptWhiteUV(int page, int fromPage) {
    const Page &pg = PlatformDraw_GetPage(page);
    float iw = 1.0f / (float)pg.width, ih = 1.0f / (float)pg.height;
    float fw = 1, fh = 1, fx = 0, fy = 0;
    if (fromPage >= 0) {
        fw = (float)PlatformDraw_GetPage(fromPage).width;
        fh = (float)PlatformDraw_GetPage(fromPage).height;
        fx = (float)PlatformDraw_GetPage(fromPage).whiteX;
        fy = (float)PlatformDraw_GetPage(fromPage).whiteY;
    }
    for (int i = 0; i < g_drawBatch.vertCount; ++i) {
        float ox = g_drawBatch.verts[i].tex_coord.x * fw - fx, oy = g_drawBatch.verts[i].tex_coord.y * fh - fy;
        g_drawBatch.verts[i].tex_coord.x = ((float)pg.whiteX + ox) * iw;
        g_drawBatch.verts[i].tex_coord.y = ((float)pg.whiteY + oy) * ih;
    }
}

static void SetBatchPage(int page) {
    g_drawBatch.page = page;
    if (page < 0) return;
    const Page &pg = PlatformDraw_GetPage(page);
    g_drawBatch.texelU = 1.0f / (float)pg.width;
    g_drawBatch.texelV = 1.0f / (float)pg.height;
    g_drawBatch.whiteU0 = (float)pg.whiteX * g_drawBatch.texelU;
    g_drawBatch.whiteV0 = (float)pg.whiteY * g_drawBatch.texelV;
}

// A batch of shapes only goes to a GL renderer without its page: the white
// block would multiply every colour by exactly 1, and a software GL spends
// a texture fetch per pixel on that. SDL's software renderer copies
// textured axis-aligned quads differently from plain ones, so it keeps the
// page. Opaque batches are written without blending (the same pixels: a
// source alpha of 1 leaves nothing of the destination).
void PlatformDraw_Flush(void) {
    if (g_drawBatch.renderer && g_drawBatch.indexCount > 0) {
        const bool sampled = g_drawBatch.page >= 0 && (g_drawBatch.textured || g_drawBatch.softwareUV);
        SDL_Texture *tex = sampled ? PlatformDraw_GetPage(g_drawBatch.page).tex : nullptr;
        if (g_drawBatch.opaque) {
            if (tex)
                SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
            else
                SDL_SetRenderDrawBlendMode(g_drawBatch.renderer, SDL_BLENDMODE_NONE);
        }
        SDL_RenderGeometry(g_drawBatch.renderer, tex, g_drawBatch.verts, g_drawBatch.vertCount, g_drawBatch.indices,
                           g_drawBatch.indexCount);
        if (g_drawBatch.opaque) {
            if (tex)
                SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            else
                SDL_SetRenderDrawBlendMode(g_drawBatch.renderer, SDL_BLENDMODE_BLEND);
        }
        ++s_submissions;
        s_triangles += g_drawBatch.indexCount / 3;
        if (g_drawBatch.page >= 0) g_drawBatch.lastPage = g_drawBatch.page;
    }
    g_drawBatch.vertCount = 0;
    g_drawBatch.indexCount = 0;
    g_drawBatch.page = -1;
    g_drawBatch.textured = false;
}

int PlatformDraw_Reserve(int nv, int ni, int page) {
    if (!g_drawBatch.renderer || nv > BATCH_MAX_VERTICES || ni > BATCH_MAX_INDICES) return -1;
    if (page >= 0 && page != g_drawBatch.page) {
        if (!g_drawBatch.textured) {
            // Only shapes so far: they can sample this page's white as well.
            AdoptWhiteUV(page, g_drawBatch.page);
            SetBatchPage(page);
        } else {
            PlatformDraw_Flush();
            SetBatchPage(page);
        }
    } else if (page < 0 && g_drawBatch.page < 0 && g_drawBatch.vertCount == 0 && g_drawBatch.lastPage >= 0) {
        SetBatchPage(g_drawBatch.lastPage);  // keep using the page the last batch had
    }
    if (g_drawBatch.vertCount + nv > BATCH_MAX_VERTICES || g_drawBatch.indexCount + ni > BATCH_MAX_INDICES) {
        int keep = g_drawBatch.page;
        PlatformDraw_Flush();
        SetBatchPage(keep);
    }
    if (page >= 0) g_drawBatch.textured = true;
    return g_drawBatch.vertCount;
}

void PlatformDraw_BeginFrame(void) {
    g_drawBatch.camOn = false;
    g_drawBatch.opaque = false;
    g_drawBatch.zoom = 1;
    s_submissions = 0;
    s_triangles = 0;
    PlatformDraw_BeginClip();
}

void PlatformDraw_EndFrame(void) {
    PlatformDraw_Flush();
    PlatformDraw_EndClip();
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

void Platform_FlushDraw(void) {
    PlatformDraw_Flush();
}

void Platform_BeginOpaque(void) {
    if (g_drawBatch.softwareUV || g_drawBatch.opaque) return;
    PlatformDraw_Flush();
    g_drawBatch.opaque = true;
}

void Platform_EndOpaque(void) {
    if (!g_drawBatch.opaque) return;
    PlatformDraw_Flush();
    g_drawBatch.opaque = false;
}

// ---------------------------------------------------------------- frame-level calls

void ClearBackground(Color color) {
    if (!g_drawBatch.renderer) return;
    PlatformDraw_Flush();
    SDL_SetRenderDrawColor(g_drawBatch.renderer, color.r, color.g, color.b, color.a);
    SDL_RenderClear(g_drawBatch.renderer);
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
    DrawBatch &b = g_drawBatch;
    CameraMatrix(camera, &b.ma, &b.mb, &b.mc, &b.md, &b.tx, &b.ty);
    g_drawBatch.zoom = std::fabs(camera.zoom);
    g_drawBatch.camOn = true;
}

void EndMode2D(void) {
    g_drawBatch.camOn = false;
    g_drawBatch.zoom = 1;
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

// ---------------------------------------------------------------- open / close

// SDL's software renderer turns every axis-aligned quad of a batch into a
// command of its own, and SDL allocates each command the first time a frame
// needs that many (it keeps them for later frames). A fight that puts more
// quads on screen than any frame before would allocate hundreds in a frame.
// The queue is grown once here instead: this many copies of a transparent
// texel, queued and run, leave their commands (and room for their data) in
// SDL's pool. Twice a full batch of quads covers the busiest frames seen.
constexpr int SOFTWARE_COMMAND_RESERVE = 2 * BATCH_MAX_VERTICES / 4;

static void ReserveSoftwareCommands(SDL_Renderer *renderer) {
    SDL_Texture *clear = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
    if (!clear) return;
    const Uint32 transparent = 0;
    SDL_UpdateTexture(clear, nullptr, &transparent, 4);
    SDL_SetTextureBlendMode(clear, SDL_BLENDMODE_BLEND);
    const SDL_Rect texel = {0, 0, 1, 1};
    for (int i = 0; i < SOFTWARE_COMMAND_RESERVE; ++i) SDL_RenderCopy(renderer, clear, &texel, &texel);
    SDL_RenderFlush(renderer);
    SDL_DestroyTexture(clear);
}

bool PlatformDraw_Open(SDL_Renderer *renderer) {
    g_drawBatch.renderer = renderer;
    SDL_RendererInfo info{};
    const bool haveInfo = SDL_GetRendererInfo(renderer, &info) == 0;
    PlatformDraw_OpenTextures(info, haveInfo);
    g_drawBatch.softwareUV = info.name && std::strcmp(info.name, "software") == 0;
    if (g_drawBatch.softwareUV) ReserveSoftwareCommands(renderer);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    g_drawBatch.vertCount = g_drawBatch.indexCount = 0;
    g_drawBatch.page = g_drawBatch.lastPage = -1;
    s_submissions = s_lastSubmissions = 0;
    g_drawBatch.camOn = false;
    g_drawBatch.zoom = 1;
    g_drawBatch.opaque = false;
    s_triangles = s_lastTriangles = 0;
    PlatformDraw_OpenClip(!g_drawBatch.softwareUV);
    return true;
}

void PlatformDraw_Close(void) {
    g_drawBatch.vertCount = g_drawBatch.indexCount = 0;
    g_drawBatch.page = g_drawBatch.lastPage = -1;
    PlatformDraw_CloseTextures();
    g_drawBatch.renderer = nullptr;
}
