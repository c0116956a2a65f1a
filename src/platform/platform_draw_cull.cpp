// 2D drawing, the clipping half: the scissor and the cull rectangle, the part
// of the render target that can take pixels. The batch (platform_draw.cpp)
// asks it to follow the frame; shapes and textures test their screen boxes
// against the rectangle it keeps in the batch record (BoxOutside).
//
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
#include "platform/platform.h"
#include "platform/platform_draw_internal.h"
#include "platform/platform_internal.h"
#include "platform/platform_test.h"

constexpr float CULL_MARGIN_PX = 2.0f;
static bool s_cullOn = true;
static bool s_scissorOn = false;
static SDL_Rect s_scissorRect{0, 0, 0, 0};
static int s_outW = 0, s_outH = 0;  // render output size, 0: unknown (no culling)

static void SetCullRect(bool scissor, int sx, int sy, int sw, int sh) {
    if (!s_cullOn || s_outW <= 0 || s_outH <= 0) {
        g_drawBatch.cullX0 = g_drawBatch.cullY0 = -CULL_NONE;
        g_drawBatch.cullX1 = g_drawBatch.cullY1 = CULL_NONE;
        return;
    }
    float x0 = 0, y0 = 0, x1 = (float)s_outW, y1 = (float)s_outH;
    if (scissor) {
        if ((float)sx > x0) x0 = (float)sx;
        if ((float)sy > y0) y0 = (float)sy;
        if ((float)(sx + sw) < x1) x1 = (float)(sx + sw);
        if ((float)(sy + sh) < y1) y1 = (float)(sy + sh);
    }
    g_drawBatch.cullX0 = x0 - CULL_MARGIN_PX;
    g_drawBatch.cullY0 = y0 - CULL_MARGIN_PX;
    g_drawBatch.cullX1 = x1 + CULL_MARGIN_PX;
    g_drawBatch.cullY1 = y1 + CULL_MARGIN_PX;
}

static void ReadOutputSize(void) {
    s_outW = s_outH = 0;
    if (g_drawBatch.renderer && SDL_GetRendererOutputSize(g_drawBatch.renderer, &s_outW, &s_outH) != 0) {
        s_outW = s_outH = 0;
    }
}

void PlatformDraw_OpenClip(bool cull) {
    s_scissorOn = false;
    s_outW = s_outH = 0;
    s_cullOn = cull;
    SetCullRect(false, 0, 0, 0, 0);
}

void PlatformDraw_BeginClip(void) {
    ReadOutputSize();
    SetCullRect(s_scissorOn, s_scissorRect.x, s_scissorRect.y, s_scissorRect.w, s_scissorRect.h);
}

void PlatformDraw_EndClip(void) {
    if (s_scissorOn && g_drawBatch.renderer) SDL_RenderSetClipRect(g_drawBatch.renderer, nullptr);
    s_scissorOn = false;
    SetCullRect(false, 0, 0, 0, 0);
}

void Platform_SetCulling(bool on) {
    PlatformDraw_Flush();
    s_cullOn = on;
    ReadOutputSize();
    SetCullRect(s_scissorOn, s_scissorRect.x, s_scissorRect.y, s_scissorRect.w, s_scissorRect.h);
}

void BeginScissorMode(int x, int y, int width, int height) {
    if (!g_drawBatch.renderer) return;
    PlatformDraw_Flush();
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    SDL_Rect r{x, y, width, height};
    SDL_RenderSetClipRect(g_drawBatch.renderer, &r);
    s_scissorOn = true;
    s_scissorRect = r;
    SetCullRect(true, x, y, width, height);
}

void EndScissorMode(void) {
    if (!g_drawBatch.renderer) return;
    PlatformDraw_Flush();
    SDL_RenderSetClipRect(g_drawBatch.renderer, nullptr);
    s_scissorOn = false;
    SetCullRect(false, 0, 0, 0, 0);
}
