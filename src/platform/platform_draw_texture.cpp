// Images and textures: texture pages (SDL textures), the atlas that packs
// small textures onto shared pages, texture ids, filters, and the textured
// quads of the DrawTexture calls, written into the batch (platform_draw.cpp).
//
// Textures up to ATLAS_MAX_ENTRY on both sides share atlas pages, so sprites
// from different small textures batch together; bigger ones get a page of
// their own. Every page carries a small white block, and untextured shapes
// sample it, so shapes never break a batch either.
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
// - The software renderer (headless tests) maps texels of non-axis-aligned
//   triangles one texel short; that is compensated here so its frames match
//   the OpenGL ones.
#include "platform/platform.h"
#include "platform/platform_draw_internal.h"
#include "platform/platform_internal.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

constexpr int MAX_TEXTURES = 4096;       // live textures at once
constexpr int TEXTURE_ID_SLOTS = 8192;   // id = generation * this + slot + 1
constexpr int MAX_PAGES = 256;           // atlas pages plus pages of their own
constexpr int MAX_ATLAS_CELLS = 8192;
constexpr int ATLAS_PAGE_SIZE = 2048;    // lowered to the renderer's maximum
constexpr int ATLAS_MAX_ENTRY = 256;     // bigger textures get their own page
constexpr int ATLAS_PAD = 2;             // extruded texels around each entry
constexpr float SOFTWARE_TEXEL_NUDGE = 1.0f / 64.0f;  // texels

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

static int s_pageSize = ATLAS_PAGE_SIZE;
static Page s_pages[MAX_PAGES];
static AtlasCell s_cells[MAX_ATLAS_CELLS];
static TexEntry s_textures[MAX_TEXTURES];
static unsigned int s_textureGen[MAX_TEXTURES];  // survives CloseWindow

const Page &PlatformDraw_GetPage(int page) {
    return s_pages[page];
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
    SDL_Texture *t = SDL_CreateTexture(g_drawBatch.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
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
    if (g_drawBatch.page == p) PlatformDraw_Flush();
    if (g_drawBatch.lastPage == p) g_drawBatch.lastPage = -1;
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
    if (g_drawBatch.page == c.page) PlatformDraw_Flush();
    BlitExtruded(pg.shadow, pg.width, c.x + ATLAS_PAD, c.y + ATLAS_PAD, rgba, w, h);
    SDL_Rect r{c.x, c.y, w + 2 * ATLAS_PAD, h + 2 * ATLAS_PAD};
    SDL_UpdateTexture(pg.tex, &r, pg.shadow + ((size_t)c.y * (size_t)pg.width + (size_t)c.x) * 4, pg.width * 4);
}

// Files texture `t` (pw x ph, a picture `w` wide with its extrusion and the
// white block beside) as page `p`, holding one picture only.
static int FileOwnPage(int p, SDL_Texture *t, int pw, int ph, int w, int filter) {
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
    return FileOwnPage(p, t, pw, ph, w, filter);
}

void PlatformDraw_OpenTextures(const SDL_RendererInfo &info, bool haveInfo) {
    s_pageSize = ATLAS_PAGE_SIZE;
    if (haveInfo) {
        if (info.max_texture_width > 0 && info.max_texture_width < s_pageSize) s_pageSize = info.max_texture_width;
        if (info.max_texture_height > 0 && info.max_texture_height < s_pageSize) s_pageSize = info.max_texture_height;
    }
}

void PlatformDraw_CloseTextures(void) {
    for (int i = 0; i < MAX_TEXTURES; ++i)
        if (s_textures[i].used) {
            ++s_textureGen[i];
            s_textures[i] = TexEntry{};
        }
    for (int i = 0; i < MAX_PAGES; ++i) DestroyPage(i);
    for (int i = 0; i < MAX_ATLAS_CELLS; ++i) s_cells[i] = AtlasCell{};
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
    if (!g_drawBatch.renderer || !image.data || image.width <= 0 || image.height <= 0) return none;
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
    return FileOwnPage(p, t, pw, ph, w, filter);
}

Texture2D PlatformDraw_LoadBlankTexture(int width, int height, int filter) {
    Texture2D none{0, 0, 0, 0, 0};
    if (!g_drawBatch.renderer || width <= 0 || height <= 0) return none;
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
    if (g_drawBatch.page == e->page) PlatformDraw_Flush();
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
    if (g_drawBatch.page == e->page) PlatformDraw_Flush();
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
        if (g_drawBatch.page == e->page) PlatformDraw_Flush();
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

// One axis of a source rectangle clipped to the texture: the source span
// [s0, s1) was cut to [c0, c1); gives where the kept part lies in the
// destination (k destination units a texel, from the destination's start)
// and its texture coordinates at that start and end, mirrored when flipped.
static inline void ClipSpan(float s0, float s1, float c0, float c1, float k, bool flip, float *l0, float *l1,
                            float *t0, float *t1) {
    if (!flip) {
        *l0 = (c0 - s0) * k;
        *l1 = (c1 - s0) * k;
        *t0 = c0;
        *t1 = c1;
    } else {
        *l0 = (s1 - c1) * k;
        *l1 = (s1 - c0) * k;
        *t0 = c1;
        *t1 = c0;
    }
}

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
    ClipSpan(su0, su1, cu0, cu1, kx, flipX, &lx0, &lx1, &uL, &uR);
    ClipSpan(sv0, sv1, cv0, cv1, ky, flipY, &ly0, &ly1, &vT, &vB);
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
    int base = PlatformDraw_Reserve(4, 6, e->page);
    if (base < 0) return;
    const Page &pg = s_pages[e->page];
    float iw = 1.0f / (float)pg.width, ih = 1.0f / (float)pg.height;
    SDL_Color c = ToSDL(tint);
    SDL_Vertex *v = &g_drawBatch.verts[base];
    for (int i = 0; i < 4; ++i) {
        v[i].position.x = SX[i];
        v[i].position.y = SY[i];
        v[i].color = c;
    }
    if (g_drawBatch.softwareUV && !(v[0].position.y == v[1].position.y && v[1].position.x == v[2].position.x &&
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
    const float nudge = g_drawBatch.softwareUV && !flipX && !flipY && rotation == 0 ? SOFTWARE_TEXEL_NUDGE : 0.0f;
    for (int i = 0; i < 4; ++i) {
        v[i].tex_coord.x = ((float)e->x + U[i] + nudge) * iw;
        v[i].tex_coord.y = ((float)e->y + V[i] + nudge) * ih;
    }
    g_drawBatch.vertCount += 4;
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
