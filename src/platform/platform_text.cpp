// Text: UTF-8 decoding, the built-in ASCII bitmap font, TrueType fonts
// rasterised with FreeType into one atlas each, and drawing and measuring.
//
// A font is an atlas texture plus one rectangle and one GlyphInfo per code
// point. Glyphs are drawn as textured quads through DrawTexturePro, so text
// goes through the same camera, scissor and batching as every other sprite.
// Code points a font lacks are drawn as a hollow box of the font's size.
//
// Glyph lookup: every font loaded here is registered with a table of its
// glyph indices sorted by code point, so a lookup in a 3 700-glyph CJK font
// is a binary search rather than a scan. Fonts built by hand elsewhere fall
// back to a linear scan.
#include "platform/platform.h"
#include "platform/platform_font_data.h"
#include "platform/platform_internal.h"
#include "platform/platform_sys.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------- constants

static constexpr int DEFAULT_FONT_BASE_SIZE = 10;
static constexpr int DEFAULT_FONT_FIRST = 32;
static constexpr int DEFAULT_FONT_LAST = 126;
static constexpr int DEFAULT_FONT_GLYPHS = DEFAULT_FONT_LAST - DEFAULT_FONT_FIRST + 1;
static constexpr int DEFAULT_FONT_SPACE_ADVANCE = 3;
// Pixels between lines on top of the font size, in draw and measure alike.
static constexpr float TEXT_LINE_SPACING = 2.0f;
// Empty texels kept around every glyph in an atlas so bilinear filtering
// never blends a neighbour's edge in.
static constexpr int ATLAS_GAP = 2;
static constexpr int ATLAS_MAX_SIZE = 16384;
static constexpr int MAX_FONT_INDEXES = 32;

// ---------------------------------------------------------------- module state

struct FontIndex {
    const GlyphInfo *glyphs;  // identifies the font; null = free slot
    int glyphCount;
    int *sorted;  // glyph indices ordered by (code point, index)
};

static FontIndex s_fontIndexes[MAX_FONT_INDEXES];

static GlyphInfo s_defaultGlyphs[DEFAULT_FONT_GLYPHS];
static Rectangle s_defaultRecs[DEFAULT_FONT_GLYPHS];
static unsigned char *s_defaultAtlas = nullptr;  // RGBA, kept for re-uploads
static int s_defaultAtlasW = 0;
static int s_defaultAtlasH = 0;
static Font s_defaultFont = {};
static bool s_defaultBuilt = false;

// ---------------------------------------------------------------- UTF-8

// Strict decoder: shortest form only, no surrogates, nothing above
// U+10FFFF. Continuation bytes are checked one at a time, so a NUL inside a
// sequence stops the decoder before it reads any further.
int GetCodepointNext(const char *text, int *codepointSize) {
    int sizeDummy = 0;
    if (codepointSize == nullptr) codepointSize = &sizeDummy;
    if (text == nullptr) {
        *codepointSize = 0;
        return 0;
    }
    const unsigned char *s = (const unsigned char *)text;
    unsigned int b0 = s[0];
    *codepointSize = 1;
    if (b0 < 0x80) return (int)b0;

    int length = 0;
    unsigned int lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    unsigned int cp = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;  // overlong
        if (b0 == 0xED) hi = 0x9F;  // UTF-16 surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;  // overlong
        if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        return '?';
    }
    for (int i = 1; i < length; ++i) {
        unsigned int b = s[i];
        unsigned int min = (i == 1) ? lo : 0x80u;
        unsigned int max = (i == 1) ? hi : 0xBFu;
        if (b < min || b > max) return '?';
        cp = (cp << 6) | (b & 0x3F);
    }
    *codepointSize = length;
    return (int)cp;
}

// ---------------------------------------------------------------- glyph lookup

static FontIndex *FindFontIndex(const GlyphInfo *glyphs) {
    if (glyphs == nullptr) return nullptr;
    for (FontIndex &fi : s_fontIndexes) {
        if (fi.glyphs == glyphs) return &fi;
    }
    return nullptr;
}

// Registers a freshly loaded font for binary-search lookups. Without a free
// slot or memory the font still works through the linear scan.
static void RegisterFontIndex(const Font &font) {
    FontIndex *slot = nullptr;
    for (FontIndex &fi : s_fontIndexes) {
        if (fi.glyphs == nullptr) {
            slot = &fi;
            break;
        }
    }
    if (slot == nullptr) return;
    int *sorted = (int *)MemAlloc((unsigned int)font.glyphCount * sizeof(int));
    if (sorted == nullptr) return;
    for (int i = 0; i < font.glyphCount; ++i) sorted[i] = i;
    const GlyphInfo *g = font.glyphs;
    std::sort(sorted, sorted + font.glyphCount, [g](int a, int b) {
        return g[a].value != g[b].value ? g[a].value < g[b].value : a < b;
    });
    slot->glyphs = font.glyphs;
    slot->glyphCount = font.glyphCount;
    slot->sorted = sorted;
}

static void UnregisterFontIndex(const GlyphInfo *glyphs) {
    FontIndex *fi = FindFontIndex(glyphs);
    if (fi == nullptr) return;
    MemFree(fi->sorted);
    *fi = FontIndex{};
}

static int LookupGlyph(const Font &font, const FontIndex *index, int codepoint) {
    if (font.glyphs == nullptr || font.glyphCount <= 0) return -1;
    if (font.glyphs == s_defaultGlyphs) {
        return (codepoint >= DEFAULT_FONT_FIRST && codepoint <= DEFAULT_FONT_LAST) ? codepoint - DEFAULT_FONT_FIRST : -1;
    }
    if (index != nullptr && index->glyphCount == font.glyphCount) {
        int lo = 0, hi = index->glyphCount - 1;
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (font.glyphs[index->sorted[mid]].value < codepoint) lo = mid + 1;
            else hi = mid;
        }
        int gi = index->sorted[lo];
        return font.glyphs[gi].value == codepoint ? gi : -1;
    }
    for (int i = 0; i < font.glyphCount; ++i) {
        if (font.glyphs[i].value == codepoint) return i;
    }
    return -1;
}

int GetGlyphIndex(Font font, int codepoint) {
    return LookupGlyph(font, FindFontIndex(font.glyphs), codepoint);
}

// ---------------------------------------------------------------- missing-glyph box

// Geometry of the hollow box, in the font's base-size pixels: about half an
// em wide and seven tenths tall, sitting where capitals sit.
struct MissingBox {
    int top;
    int width;
    int height;
    int thick;
    int advance;
};

static MissingBox MissingBoxFor(int baseSize) {
    MissingBox box;
    float b = (float)std::max(baseSize, 1);
    box.top = (int)lroundf(b * 0.1f);
    box.width = std::max(3, (int)lroundf(b * 0.5f));
    box.height = std::max(4, (int)lroundf(b * 0.7f));
    box.thick = std::max(1, baseSize / 20);
    box.advance = box.width + box.thick;
    return box;
}

static void DrawMissingBox(const Font &font, Vector2 pen, float scale, Color tint) {
    MissingBox box = MissingBoxFor(font.baseSize);
    float x = pen.x;
    float y = pen.y + (float)box.top * scale;
    float w = (float)box.width * scale;
    float h = (float)box.height * scale;
    float t = std::max(1.0f, (float)box.thick * scale);
    if (w <= 2.0f * t || h <= 2.0f * t) {
        DrawRectangleRec(Rectangle{x, y, w, h}, tint);
        return;
    }
    DrawRectangleRec(Rectangle{x, y, w, t}, tint);
    DrawRectangleRec(Rectangle{x, y + h - t, w, t}, tint);
    DrawRectangleRec(Rectangle{x, y + t, t, h - 2.0f * t}, tint);
    DrawRectangleRec(Rectangle{x + w - t, y + t, t, h - 2.0f * t}, tint);
}

// ---------------------------------------------------------------- atlas packing

// Shelf packing, tallest glyphs first. Picks a power-of-two width whose
// square holds the glyphs with some slack; the height is whatever the
// shelves use. Returns false when the glyphs cannot fit ATLAS_MAX_SIZE.
static bool PackAtlas(const int *widths, const int *heights, int count, int *outX, int *outY, int *atlasW, int *atlasH) {
    double area = 0.0;
    int widest = 0;
    for (int i = 0; i < count; ++i) {
        area += (double)(widths[i] + ATLAS_GAP) * (double)(heights[i] + ATLAS_GAP);
        widest = std::max(widest, widths[i]);
    }
    int w = 64;
    while (w < ATLAS_MAX_SIZE && ((double)w * (double)w < area * 1.15 || w < widest + 2 * ATLAS_GAP)) w *= 2;
    if (widest + 2 * ATLAS_GAP > w) return false;

    int *order = (int *)MemAlloc((unsigned int)std::max(count, 1) * sizeof(int));
    if (order == nullptr) return false;
    for (int i = 0; i < count; ++i) order[i] = i;
    std::sort(order, order + count, [heights](int a, int b) {
        return heights[a] != heights[b] ? heights[a] > heights[b] : a < b;
    });
    int x = ATLAS_GAP, y = ATLAS_GAP, shelfH = 0;
    for (int k = 0; k < count; ++k) {
        int i = order[k];
        if (x + widths[i] + ATLAS_GAP > w) {
            x = ATLAS_GAP;
            y += shelfH + ATLAS_GAP;
            shelfH = 0;
        }
        outX[i] = x;
        outY[i] = y;
        x += widths[i] + ATLAS_GAP;
        shelfH = std::max(shelfH, heights[i]);
    }
    MemFree(order);
    int h = y + shelfH + ATLAS_GAP;
    h = (h + 3) & ~3;
    if (h > ATLAS_MAX_SIZE) return false;
    *atlasW = w;
    *atlasH = h;
    return true;
}

// White texels everywhere, so filtering at glyph edges only fades alpha.
static void ClearAtlas(unsigned char *rgba, int w, int h) {
    size_t n = (size_t)w * (size_t)h;
    for (size_t i = 0; i < n; ++i) {
        rgba[i * 4 + 0] = 255;
        rgba[i * 4 + 1] = 255;
        rgba[i * 4 + 2] = 255;
        rgba[i * 4 + 3] = 0;
    }
}

// ---------------------------------------------------------------- default font

// Builds the glyph table and the CPU atlas once; neither needs a window, so
// measuring works before InitWindow.
static void BuildDefaultFontData(void) {
    if (s_defaultBuilt) return;
    int widths[DEFAULT_FONT_GLYPHS];
    int heights[DEFAULT_FONT_GLYPHS];
    int firstCol[DEFAULT_FONT_GLYPHS];
    for (int i = 0; i < DEFAULT_FONT_GLYPHS; ++i) {
        int cp = DEFAULT_FONT_FIRST + i;
        const char *pattern = PlatformFontData_Pattern(cp);
        int minCol = PLATFORM_FONT_PATTERN_COLS, maxCol = -1;
        if (pattern != nullptr) {
            for (int r = 0; r < PLATFORM_FONT_PATTERN_ROWS; ++r) {
                for (int c = 0; c < PLATFORM_FONT_PATTERN_COLS; ++c) {
                    if (pattern[r * PLATFORM_FONT_PATTERN_COLS + c] == '#') {
                        minCol = std::min(minCol, c);
                        maxCol = std::max(maxCol, c);
                    }
                }
            }
        }
        // Proportional: each glyph keeps only its inked columns.
        int w = maxCol >= minCol ? maxCol - minCol + 1 : 0;
        widths[i] = w;
        heights[i] = w > 0 ? PLATFORM_FONT_PATTERN_ROWS : 0;
        firstCol[i] = w > 0 ? minCol : 0;
        s_defaultGlyphs[i] = GlyphInfo{cp, 0, 1, w > 0 ? w : DEFAULT_FONT_SPACE_ADVANCE, Image{}};
    }
    int xs[DEFAULT_FONT_GLYPHS];
    int ys[DEFAULT_FONT_GLYPHS];
    int aw = 0, ah = 0;
    PackAtlas(widths, heights, DEFAULT_FONT_GLYPHS, xs, ys, &aw, &ah);
    unsigned char *atlas = (unsigned char *)MemAlloc((unsigned int)(aw * ah * 4));
    if (atlas != nullptr) {
        ClearAtlas(atlas, aw, ah);
        for (int i = 0; i < DEFAULT_FONT_GLYPHS; ++i) {
            const char *pattern = PlatformFontData_Pattern(DEFAULT_FONT_FIRST + i);
            for (int r = 0; r < heights[i]; ++r) {
                for (int c = 0; c < widths[i]; ++c) {
                    if (pattern[r * PLATFORM_FONT_PATTERN_COLS + firstCol[i] + c] != '#') continue;
                    size_t px = ((size_t)(ys[i] + r) * (size_t)aw + (size_t)(xs[i] + c)) * 4;
                    atlas[px + 3] = 255;
                }
            }
        }
    }
    for (int i = 0; i < DEFAULT_FONT_GLYPHS; ++i) {
        s_defaultRecs[i] = Rectangle{(float)xs[i], (float)ys[i], (float)widths[i], (float)heights[i]};
    }
    s_defaultAtlas = atlas;
    s_defaultAtlasW = aw;
    s_defaultAtlasH = ah;
    s_defaultFont.baseSize = DEFAULT_FONT_BASE_SIZE;
    s_defaultFont.glyphCount = DEFAULT_FONT_GLYPHS;
    s_defaultFont.glyphPadding = 0;
    s_defaultFont.recs = s_defaultRecs;
    s_defaultFont.glyphs = s_defaultGlyphs;
    s_defaultBuilt = true;
}

// The atlas is uploaded on first use with an open window and uploaded again
// when the texture it had did not survive a CloseWindow.
Font GetFontDefault(void) {
    BuildDefaultFontData();
    if (!IsWindowReady()) {
        s_defaultFont.texture = Texture2D{};
        return s_defaultFont;
    }
    if (s_defaultFont.texture.id == 0 || !IsTextureValid(s_defaultFont.texture)) {
        s_defaultFont.texture = Texture2D{};
        if (s_defaultAtlas != nullptr) {
            Image img{s_defaultAtlas, s_defaultAtlasW, s_defaultAtlasH, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
            s_defaultFont.texture = LoadTextureFromImage(img);
        }
    }
    return s_defaultFont;
}

// ---------------------------------------------------------------- TrueType fonts

static constexpr int ASCII_CODEPOINTS = 126 - 32 + 1;

// Copies a rendered FreeType bitmap into a tight grayscale buffer.
static unsigned char *CopyGlyphBitmap(const FT_Bitmap &bm) {
    int w = (int)bm.width, h = (int)bm.rows;
    if (w <= 0 || h <= 0) return nullptr;
    unsigned char *out = (unsigned char *)MemAlloc((unsigned int)(w * h));
    if (out == nullptr) return nullptr;
    int pitch = bm.pitch;
    for (int y = 0; y < h; ++y) {
        const unsigned char *row = pitch >= 0 ? bm.buffer + (size_t)y * (size_t)pitch
                                              : bm.buffer + (size_t)(h - 1 - y) * (size_t)(-pitch);
        for (int x = 0; x < w; ++x) {
            unsigned char v;
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
                v = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.num_grays > 1 && bm.num_grays != 256) {
                v = (unsigned char)(row[x] * 255 / (bm.num_grays - 1));
            } else {
                v = row[x];
            }
            out[y * w + x] = v;
        }
    }
    return out;
}

// A code point the font file lacks still gets its slot in the atlas: the
// missing-glyph box, so it looks the same as one not listed at all.
static unsigned char *MakeBoxBitmap(const MissingBox &box) {
    unsigned char *out = (unsigned char *)MemAlloc((unsigned int)(box.width * box.height));
    if (out == nullptr) return nullptr;
    for (int y = 0; y < box.height; ++y) {
        for (int x = 0; x < box.width; ++x) {
            bool edge = x < box.thick || y < box.thick || x >= box.width - box.thick || y >= box.height - box.thick;
            out[y * box.width + x] = edge ? 255 : 0;
        }
    }
    return out;
}

static void FreeGlyphImages(GlyphInfo *glyphs, int count) {
    for (int i = 0; i < count; ++i) {
        MemFree(glyphs[i].image.data);
        glyphs[i].image = Image{};
    }
}

// Loads the face and sizes it so that ascender plus descender is `fontSize`
// pixels, the line height a font of that size is laid out with.
static bool OpenSizedFace(FT_Library lib, const char *fileName, int fontSize, FT_Face *face) {
    if (FT_New_Face(lib, fileName, 0, face) != 0) return false;
    FT_Size_RequestRec req{};
    req.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
    req.width = 0;
    req.height = (FT_Long)fontSize * 64;
    if (FT_Request_Size(*face, &req) != 0 && FT_Set_Pixel_Sizes(*face, 0, (FT_UInt)fontSize) != 0) {
        FT_Done_Face(*face);
        return false;
    }
    return true;
}

Font LoadFontEx(const char *fileName, int fontSize, const int *codepoints, int codepointCount) {
    Font font{};
    if (fileName == nullptr || fileName[0] == '\0' || fontSize <= 0) return font;
    int ascii[ASCII_CODEPOINTS];
    if (codepoints == nullptr || codepointCount <= 0) {
        for (int i = 0; i < ASCII_CODEPOINTS; ++i) ascii[i] = 32 + i;
        codepoints = ascii;
        codepointCount = ASCII_CODEPOINTS;
    }

    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        TraceLog(LOG_WARNING, "FONT: FreeType could not start");
        return font;
    }
    FT_Face face = nullptr;
    if (!OpenSizedFace(lib, fileName, fontSize, &face)) {
        TraceLog(LOG_WARNING, "FONT: [%s] could not be opened", fileName);
        FT_Done_FreeType(lib);
        return font;
    }
    int ascender = (int)((face->size->metrics.ascender + 32) >> 6);

    GlyphInfo *glyphs = (GlyphInfo *)MemAlloc((unsigned int)codepointCount * sizeof(GlyphInfo));
    Rectangle *recs = (Rectangle *)MemAlloc((unsigned int)codepointCount * sizeof(Rectangle));
    int *widths = (int *)MemAlloc((unsigned int)codepointCount * sizeof(int) * 4);
    bool ok = glyphs != nullptr && recs != nullptr && widths != nullptr;
    int *heights = ok ? widths + codepointCount : nullptr;
    int *xs = ok ? widths + 2 * codepointCount : nullptr;
    int *ys = ok ? widths + 3 * codepointCount : nullptr;
    MissingBox box = MissingBoxFor(fontSize);

    for (int i = 0; ok && i < codepointCount; ++i) {
        GlyphInfo &g = glyphs[i];
        g.value = codepoints[i];
        FT_UInt index = codepoints[i] >= 0 ? FT_Get_Char_Index(face, (FT_ULong)codepoints[i]) : 0;
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP) != 0) {
            g.offsetX = 0;
            g.offsetY = box.top;
            g.advanceX = box.advance;
            g.image = Image{MakeBoxBitmap(box), box.width, box.height, 1, PIXELFORMAT_UNCOMPRESSED_GRAYSCALE};
        } else {
            FT_GlyphSlot slot = face->glyph;
            g.offsetX = slot->bitmap_left;
            g.offsetY = ascender - slot->bitmap_top;
            g.advanceX = (int)((slot->advance.x + 32) >> 6);
            unsigned char *bits = CopyGlyphBitmap(slot->bitmap);
            g.image = Image{bits, bits ? (int)slot->bitmap.width : 0, bits ? (int)slot->bitmap.rows : 0, 1,
                            PIXELFORMAT_UNCOMPRESSED_GRAYSCALE};
        }
        widths[i] = g.image.data ? g.image.width : 0;
        heights[i] = g.image.data ? g.image.height : 0;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    int aw = 0, ah = 0;
    ok = ok && PackAtlas(widths, heights, codepointCount, xs, ys, &aw, &ah);
    unsigned char *atlas = ok ? (unsigned char *)MemAlloc((unsigned int)((size_t)aw * (size_t)ah * 4)) : nullptr;
    if (atlas != nullptr) {
        ClearAtlas(atlas, aw, ah);
        for (int i = 0; i < codepointCount; ++i) {
            const unsigned char *bits = (const unsigned char *)glyphs[i].image.data;
            for (int y = 0; bits && y < heights[i]; ++y) {
                unsigned char *dst = atlas + ((size_t)(ys[i] + y) * (size_t)aw + (size_t)xs[i]) * 4;
                for (int x = 0; x < widths[i]; ++x) dst[x * 4 + 3] = bits[y * widths[i] + x];
            }
            recs[i] = Rectangle{(float)xs[i], (float)ys[i], (float)widths[i], (float)heights[i]};
        }
        Image img{atlas, aw, ah, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
        font.texture = LoadTextureFromImage(img);
        MemFree(atlas);
    }
    if (glyphs != nullptr) FreeGlyphImages(glyphs, codepointCount);
    MemFree(widths);

    if (font.texture.id == 0) {
        TraceLog(LOG_WARNING, "FONT: [%s] atlas could not be built (%d glyphs at %d px)", fileName, codepointCount, fontSize);
        MemFree(glyphs);
        MemFree(recs);
        return Font{};
    }
    font.baseSize = fontSize;
    font.glyphCount = codepointCount;
    font.glyphPadding = 0;
    font.glyphs = glyphs;
    font.recs = recs;
    RegisterFontIndex(font);
    TraceLog(LOG_INFO, "FONT: [%s] %d glyphs at %d px in a %dx%d atlas", fileName, codepointCount, fontSize, aw, ah);
    return font;
}


// ---------------------------------------------------------------- lazily rasterised fonts
//
// A large glyph set (a CJK font has thousands) costs most of start-up when
// every glyph is rasterised before the first picture. A lazy font keeps
// its face open and rasterises a glyph the first time a text needs it, into
// a CPU copy of the atlas's coverage; the changed rows go up to the texture
// before the text is drawn. Glyph records are filled in place, so every
// copy of the Font (they share the arrays) sees them. The texture is looked
// up here on every draw: when the atlas grows, the texture is replaced.

static constexpr int MAX_LAZY_FONTS = 8;
// Rows of the atlas converted to RGBA and uploaded at a time.
static constexpr int LAZY_UPLOAD_ROWS = 64;
// Atlas heights start at a multiple of this.
static constexpr int LAZY_HEIGHT_STEP = 64;

struct LazyFont {
    GlyphInfo *glyphs;  // identifies the font; null = free slot
    Rectangle *recs;
    int count;
    FT_Library lib;
    FT_Face face;
    int fontSize;
    int ascender;
    unsigned char *ready;  // per glyph: 1 once rasterised
    int remaining;
    int cursor;            // where Platform_PrepareFontGlyphs goes on
    unsigned char *alpha;  // the atlas's coverage, atlasW x atlasH
    int atlasW, atlasH;
    int shelfX, shelfY, shelfH;
    int dirtyX0, dirtyY0, dirtyX1, dirtyY1;  // not yet uploaded; empty when x0 >= x1
    unsigned char *upload;                   // RGBA, atlasW x LAZY_UPLOAD_ROWS
    Texture2D texture;
};

static LazyFont s_lazyFonts[MAX_LAZY_FONTS];

static LazyFont *FindLazyFont(const GlyphInfo *glyphs) {
    if (glyphs == nullptr) return nullptr;
    for (LazyFont &lf : s_lazyFonts)
        if (lf.glyphs == glyphs) return &lf;
    return nullptr;
}

static void MarkDirty(LazyFont &lf, int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, lf.atlasW);
    y1 = std::min(y1, lf.atlasH);
    if (lf.dirtyX0 >= lf.dirtyX1) {
        lf.dirtyX0 = x0;
        lf.dirtyY0 = y0;
        lf.dirtyX1 = x1;
        lf.dirtyY1 = y1;
        return;
    }
    lf.dirtyX0 = std::min(lf.dirtyX0, x0);
    lf.dirtyY0 = std::min(lf.dirtyY0, y0);
    lf.dirtyX1 = std::max(lf.dirtyX1, x1);
    lf.dirtyY1 = std::max(lf.dirtyY1, y1);
}

// Uploads the changed rectangle, LAZY_UPLOAD_ROWS rows at a time, as white
// texels carrying the coverage in alpha (the eager atlas's format).
static void UploadDirty(LazyFont &lf) {
    if (lf.dirtyX0 >= lf.dirtyX1 || lf.dirtyY0 >= lf.dirtyY1) return;
    const int x0 = lf.dirtyX0, w = lf.dirtyX1 - lf.dirtyX0;
    for (int y = lf.dirtyY0; y < lf.dirtyY1; y += LAZY_UPLOAD_ROWS) {
        const int rows = std::min(LAZY_UPLOAD_ROWS, lf.dirtyY1 - y);
        for (int r = 0; r < rows; ++r) {
            const unsigned char *src = lf.alpha + (size_t)(y + r) * (size_t)lf.atlasW + (size_t)x0;
            unsigned char *dst = lf.upload + (size_t)r * (size_t)w * 4;
            for (int x = 0; x < w; ++x) {
                dst[x * 4 + 0] = 255;
                dst[x * 4 + 1] = 255;
                dst[x * 4 + 2] = 255;
                dst[x * 4 + 3] = src[x];
            }
        }
        UpdateTextureRec(lf.texture, Rectangle{(float)x0, (float)y, (float)w, (float)rows}, lf.upload);
    }
    lf.dirtyX0 = lf.dirtyX1 = lf.dirtyY0 = lf.dirtyY1 = 0;
}

// Doubles the atlas height: a new texture with everything placed so far.
// Pending draws of the old texture are handed over before it goes.
static bool GrowAtlas(LazyFont &lf) {
    const int newH = lf.atlasH * 2;
    if (newH > ATLAS_MAX_SIZE) return false;
    unsigned char *alpha = (unsigned char *)MemAlloc((unsigned int)((size_t)lf.atlasW * (size_t)newH));
    if (alpha == nullptr) return false;
    const int filter = PlatformDraw_GetTextureFilter(lf.texture);
    Texture2D tex = PlatformDraw_LoadBlankTexture(lf.atlasW, newH, filter);
    if (tex.id == 0) {
        MemFree(alpha);
        return false;
    }
    std::memcpy(alpha, lf.alpha, (size_t)lf.atlasW * (size_t)lf.atlasH);
    MemFree(lf.alpha);
    PlatformDraw_Flush();
    UnloadTexture(lf.texture);
    lf.alpha = alpha;
    lf.texture = tex;
    lf.atlasH = newH;
    // Everything placed so far goes up to the new texture.
    MarkDirty(lf, 0, 0, lf.atlasW, std::min(lf.shelfY + lf.shelfH + ATLAS_GAP, newH));
    return true;
}

// Finds room for a w x h glyph on the shelves (ATLAS_GAP apart, as the
// eager packer keeps them); grows the atlas when it is full.
static bool PlaceLazyGlyph(LazyFont &lf, int w, int h, int *x, int *y) {
    for (;;) {
        if (lf.shelfX + w + ATLAS_GAP > lf.atlasW) {
            lf.shelfX = ATLAS_GAP;
            lf.shelfY += lf.shelfH + ATLAS_GAP;
            lf.shelfH = 0;
        }
        if (w + 2 * ATLAS_GAP <= lf.atlasW && lf.shelfY + h + ATLAS_GAP <= lf.atlasH) {
            *x = lf.shelfX;
            *y = lf.shelfY;
            lf.shelfX += w + ATLAS_GAP;
            lf.shelfH = std::max(lf.shelfH, h);
            return true;
        }
        if (!GrowAtlas(lf)) return false;
    }
}

// Rasterises glyph `gi` exactly as LoadFontEx does (same flags, the same
// missing-glyph box) into the coverage copy. A glyph that finds no room
// keeps its metrics and draws nothing.
static void RasteriseLazyGlyph(LazyFont &lf, int gi) {
    GlyphInfo &g = lf.glyphs[gi];
    const int cp = g.value;
    const MissingBox box = MissingBoxFor(lf.fontSize);
    FT_UInt index = cp >= 0 ? FT_Get_Char_Index(lf.face, (FT_ULong)cp) : 0;
    const bool found = index != 0 && FT_Load_Glyph(lf.face, index, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP) == 0;
    int w = 0, h = 0;
    const FT_Bitmap *bm = nullptr;
    if (found) {
        FT_GlyphSlot slot = lf.face->glyph;
        g.offsetX = slot->bitmap_left;
        g.offsetY = lf.ascender - slot->bitmap_top;
        g.advanceX = (int)((slot->advance.x + 32) >> 6);
        bm = &slot->bitmap;
        w = (int)bm->width;
        h = (int)bm->rows;
    } else {
        g.offsetX = 0;
        g.offsetY = box.top;
        g.advanceX = box.advance;
        w = box.width;
        h = box.height;
    }
    lf.ready[gi] = 1;
    lf.remaining--;
    lf.recs[gi] = Rectangle{0.0f, 0.0f, 0.0f, 0.0f};
    int x = 0, y = 0;
    if (w <= 0 || h <= 0 || !PlaceLazyGlyph(lf, w, h, &x, &y)) return;
    for (int row = 0; row < h; ++row) {
        unsigned char *dst = lf.alpha + (size_t)(y + row) * (size_t)lf.atlasW + (size_t)x;
        if (!found) {
            for (int col = 0; col < w; ++col) {
                const bool edge = col < box.thick || row < box.thick || col >= w - box.thick || row >= h - box.thick;
                dst[col] = edge ? 255 : 0;
            }
            continue;
        }
        const int pitch = bm->pitch;
        const unsigned char *src = pitch >= 0 ? bm->buffer + (size_t)row * (size_t)pitch
                                              : bm->buffer + (size_t)(h - 1 - row) * (size_t)(-pitch);
        for (int col = 0; col < w; ++col) {
            unsigned char v;
            if (bm->pixel_mode == FT_PIXEL_MODE_MONO) {
                v = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
            } else if (bm->pixel_mode == FT_PIXEL_MODE_GRAY && bm->num_grays > 1 && bm->num_grays != 256) {
                v = (unsigned char)(src[col] * 255 / (bm->num_grays - 1));
            } else {
                v = src[col];
            }
            dst[col] = v;
        }
    }
    lf.recs[gi] = Rectangle{(float)x, (float)y, (float)w, (float)h};
    MarkDirty(lf, x - ATLAS_GAP, y - ATLAS_GAP, x + w + ATLAS_GAP, y + h + ATLAS_GAP);
}

static inline void EnsureLazyGlyph(LazyFont &lf, int gi) {
    if (gi >= 0 && gi < lf.count && !lf.ready[gi]) RasteriseLazyGlyph(lf, gi);
}

// Prepares every glyph of `text` the font has.
static void EnsureLazyText(LazyFont &lf, const Font &font, const char *text) {
    if (lf.remaining <= 0) return;
    const FontIndex *index = FindFontIndex(font.glyphs);
    for (const char *p = text; *p != '\0';) {
        int n = 1;
        const int cp = GetCodepointNext(p, &n);
        p += n;
        EnsureLazyGlyph(lf, LookupGlyph(font, index, cp));
    }
}

static void FreeLazyFont(LazyFont &lf) {
    if (lf.face) FT_Done_Face(lf.face);
    if (lf.lib) FT_Done_FreeType(lf.lib);
    MemFree(lf.ready);
    MemFree(lf.alpha);
    MemFree(lf.upload);
    lf = LazyFont{};
}

Font Platform_LoadFontLazy(const char *fileName, int fontSize, const int *codepoints, int codepointCount,
                           int expectedGlyphs) {
    Font font{};
    if (fileName == nullptr || fileName[0] == '\0' || fontSize <= 0 || codepoints == nullptr || codepointCount <= 0)
        return font;
    if (!IsWindowReady()) return font;
    LazyFont *slot = nullptr;
    for (LazyFont &lf : s_lazyFonts)
        if (lf.glyphs == nullptr) {
            slot = &lf;
            break;
        }
    if (slot == nullptr) return font;
    LazyFont lf{};
    if (FT_Init_FreeType(&lf.lib) != 0) return font;
    if (!OpenSizedFace(lf.lib, fileName, fontSize, &lf.face)) {
        TraceLog(LOG_WARNING, "FONT: [%s] could not be opened", fileName);
        lf.face = nullptr;
        FreeLazyFont(lf);
        return font;
    }
    lf.fontSize = fontSize;
    lf.ascender = (int)((lf.face->size->metrics.ascender + 32) >> 6);
    lf.count = codepointCount;
    // Width and first height as the eager packer would choose for the
    // expected glyphs, each glyph counted as a square of the font size.
    const int expected = std::max(1, std::min(expectedGlyphs, codepointCount));
    const double cell = (double)(fontSize + ATLAS_GAP);
    const double area = (double)expected * cell * cell;
    int w = 64;
    while (w < ATLAS_MAX_SIZE && (double)w * (double)w < area * 1.15) w *= 2;
    int h = (int)(area * 1.15 / (double)w) + (int)cell * 2;
    h = std::min(ATLAS_MAX_SIZE, (h + LAZY_HEIGHT_STEP - 1) / LAZY_HEIGHT_STEP * LAZY_HEIGHT_STEP);
    lf.atlasW = w;
    lf.atlasH = h;
    lf.shelfX = ATLAS_GAP;
    lf.shelfY = ATLAS_GAP;
    lf.glyphs = (GlyphInfo *)MemAlloc((unsigned int)codepointCount * sizeof(GlyphInfo));
    lf.recs = (Rectangle *)MemAlloc((unsigned int)codepointCount * sizeof(Rectangle));
    lf.ready = (unsigned char *)MemAlloc((unsigned int)codepointCount);
    lf.alpha = (unsigned char *)MemAlloc((unsigned int)((size_t)w * (size_t)h));
    lf.upload = (unsigned char *)MemAlloc((unsigned int)((size_t)w * LAZY_UPLOAD_ROWS * 4));
    if (lf.glyphs && lf.recs && lf.ready && lf.alpha && lf.upload) lf.texture = PlatformDraw_LoadBlankTexture(w, h, TEXTURE_FILTER_POINT);
    if (lf.texture.id == 0) {
        MemFree(lf.glyphs);
        MemFree(lf.recs);
        FreeLazyFont(lf);
        return font;
    }
    for (int i = 0; i < codepointCount; ++i) lf.glyphs[i] = GlyphInfo{codepoints[i], 0, 0, 0, Image{}};
    lf.remaining = codepointCount;
    font.baseSize = fontSize;
    font.glyphCount = codepointCount;
    font.glyphPadding = 0;
    font.glyphs = lf.glyphs;
    font.recs = lf.recs;
    font.texture = lf.texture;
    *slot = lf;
    RegisterFontIndex(font);
    return font;
}

int Platform_PrepareFontGlyphs(Font font, int maxGlyphs) {
    LazyFont *lf = FindLazyFont(font.glyphs);
    if (lf == nullptr) return 0;
    for (int done = 0; done < maxGlyphs && lf->remaining > 0; lf->cursor++) {
        if (lf->cursor >= lf->count) lf->cursor = 0;
        if (lf->ready[lf->cursor]) continue;
        RasteriseLazyGlyph(*lf, lf->cursor);
        done++;
    }
    UploadDirty(*lf);
    return lf->remaining;
}

void UnloadFont(Font font) {
    if (font.glyphs == nullptr || font.glyphs == s_defaultGlyphs) return;
    UnregisterFontIndex(font.glyphs);
    // A lazy font's texture may have been replaced since `font` was copied.
    if (LazyFont *lf = FindLazyFont(font.glyphs)) {
        font.texture = lf->texture;
        FreeLazyFont(*lf);
    }
    if (font.texture.id != 0) UnloadTexture(font.texture);
    MemFree(font.glyphs);
    MemFree(font.recs);
}

bool IsFontValid(Font font) {
    return font.texture.id != 0 && font.glyphs != nullptr && font.recs != nullptr && font.glyphCount > 0 && font.baseSize > 0;
}

// ---------------------------------------------------------------- drawing and measuring

// A font without glyphs stands for "use the default font", in drawing and
// measuring alike.
static Font ResolveFont(Font font) {
    if (font.glyphs == nullptr || font.recs == nullptr || font.glyphCount <= 0 || font.baseSize <= 0) {
        return GetFontDefault();
    }
    return font;
}

static float GlyphAdvance(const Font &font, int gi) {
    if (font.glyphs[gi].advanceX != 0) return (float)font.glyphs[gi].advanceX;
    return font.recs[gi].width + (float)font.glyphs[gi].offsetX;
}

static void DrawGlyph(const Font &font, int gi, Vector2 pen, float scale, Color tint) {
    Rectangle src = font.recs[gi];
    if (src.width <= 0.0f || src.height <= 0.0f) return;
    Rectangle dst{pen.x + (float)font.glyphs[gi].offsetX * scale, pen.y + (float)font.glyphs[gi].offsetY * scale,
                  src.width * scale, src.height * scale};
    DrawTexturePro(font.texture, src, dst, Vector2{0.0f, 0.0f}, 0.0f, tint);
}

void DrawTextEx(Font font, const char *text, Vector2 position, float fontSize, float spacing, Color tint) {
    if (text == nullptr || text[0] == '\0') return;
    font = ResolveFont(font);
    if (LazyFont *lf = FindLazyFont(font.glyphs)) {
        EnsureLazyText(*lf, font, text);
        UploadDirty(*lf);
        font.texture = lf->texture;
    }
    if (font.texture.id == 0) font = GetFontDefault();
    if (font.texture.id == 0) return;
    const FontIndex *index = FindFontIndex(font.glyphs);
    float scale = fontSize / (float)font.baseSize;
    float penX = 0.0f, penY = 0.0f;
    for (const char *p = text; *p != '\0';) {
        int size = 1;
        int cp = GetCodepointNext(p, &size);
        p += size;
        if (cp == '\n') {
            penX = 0.0f;
            penY += fontSize + TEXT_LINE_SPACING;
            continue;
        }
        Vector2 pen{position.x + penX, position.y + penY};
        int gi = LookupGlyph(font, index, cp);
        if (gi >= 0) {
            if (cp != ' ' && cp != '\t') DrawGlyph(font, gi, pen, scale, tint);
            penX += GlyphAdvance(font, gi) * scale + spacing;
        } else {
            DrawMissingBox(font, pen, scale, tint);
            penX += (float)MissingBoxFor(font.baseSize).advance * scale + spacing;
        }
    }
}

void DrawTextCodepoint(Font font, int codepoint, Vector2 position, float fontSize, Color tint) {
    font = ResolveFont(font);
    if (LazyFont *lf = FindLazyFont(font.glyphs)) {
        EnsureLazyGlyph(*lf, GetGlyphIndex(font, codepoint));
        UploadDirty(*lf);
        font.texture = lf->texture;
    }
    if (font.texture.id == 0) font = GetFontDefault();
    if (font.texture.id == 0) return;
    float scale = fontSize / (float)font.baseSize;
    int gi = GetGlyphIndex(font, codepoint);
    if (gi >= 0) {
        if (codepoint != ' ' && codepoint != '\t') DrawGlyph(font, gi, position, scale, tint);
    } else {
        DrawMissingBox(font, position, scale, tint);
    }
}

// Width: the widest line, its glyph advances scaled plus `spacing` between
// neighbouring glyphs. Height: one font size per line plus the line gap.
Vector2 MeasureTextEx(Font font, const char *text, float fontSize, float spacing) {
    Vector2 size{0.0f, 0.0f};
    if (text == nullptr || text[0] == '\0') return size;
    font = ResolveFont(font);
    // Advances are known once a glyph is rasterised; the upload waits for
    // the draw.
    if (LazyFont *lf = FindLazyFont(font.glyphs)) EnsureLazyText(*lf, font, text);
    const FontIndex *index = FindFontIndex(font.glyphs);
    float scale = fontSize / (float)font.baseSize;
    float lineWidth = 0.0f, widest = 0.0f;
    int lineGlyphs = 0, lines = 1;
    int boxAdvance = MissingBoxFor(font.baseSize).advance;
    for (const char *p = text; *p != '\0';) {
        int n = 1;
        int cp = GetCodepointNext(p, &n);
        p += n;
        if (cp == '\n') {
            widest = std::max(widest, lineWidth);
            lineWidth = 0.0f;
            lineGlyphs = 0;
            ++lines;
            continue;
        }
        int gi = LookupGlyph(font, index, cp);
        float advance = (gi >= 0 ? GlyphAdvance(font, gi) : (float)boxAdvance) * scale;
        lineWidth += (lineGlyphs > 0 ? spacing : 0.0f) + advance;
        ++lineGlyphs;
    }
    size.x = std::max(widest, lineWidth);
    size.y = fontSize + (float)(lines - 1) * (fontSize + TEXT_LINE_SPACING);
    return size;
}

// The default font never draws below its base size; spacing grows by one
// pixel per ten pixels of size.
static int DefaultTextSize(int fontSize) {
    return fontSize < DEFAULT_FONT_BASE_SIZE ? DEFAULT_FONT_BASE_SIZE : fontSize;
}

void DrawText(const char *text, int posX, int posY, int fontSize, Color color) {
    if (text == nullptr || text[0] == '\0') return;
    Font font = GetFontDefault();
    if (font.texture.id == 0) return;
    int size = DefaultTextSize(fontSize);
    DrawTextEx(font, text, Vector2{(float)posX, (float)posY}, (float)size, (float)(size / DEFAULT_FONT_BASE_SIZE), color);
}

int MeasureText(const char *text, int fontSize) {
    if (text == nullptr || text[0] == '\0') return 0;
    BuildDefaultFontData();
    int size = DefaultTextSize(fontSize);
    Vector2 v = MeasureTextEx(s_defaultFont, text, (float)size, (float)(size / DEFAULT_FONT_BASE_SIZE));
    return (int)v.x;
}
