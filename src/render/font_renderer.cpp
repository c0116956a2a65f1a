// The font renderer: the two CJK atlases, their fallback, the symbol
// replacement and the draw/measure calls every text of the game uses.
#include "render/font_renderer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/platform_sys.h"
#include "render/font_glyphs.h"

static const int UI_FONT_SIZE = 28;
static const int TITLE_FONT_SIZE = 52;
// From this effective size on, ordinary text is drawn from the title atlas
// (scaling the 28 px glyphs up further looks blurred).
static const float TITLE_SWITCH_SIZE = 34.0f;
static const float SPACING_UI = 1.0f;
static const float SPACING_TITLE = 1.2f;
static const float MIN_SCALE = 0.5f;
static const float MAX_SCALE = 4.0f;
// Texts shorter than this are prepared in a stack buffer of STACK_TEXT_SIZE.
static const int STACK_TEXT_LIMIT = 1008;
static const int STACK_TEXT_SIZE = 1024;
static const int FONT_PATH_SIZE = 512;
// Glyphs the title atlas is first sized for; it grows when more are used.
static const int TITLE_EXPECTED_GLYPHS = 160;

// The renderer's own symbols; all already in the extra table, kept so that
// the set stays whole whatever the table holds.
static const int S_RENDERER_CODEPOINTS[] = {
    0x2022, 0x21BA, 0x21BB, 0x221A, 0x2261, 0x2302, 0x23F1, 0x23F8, 0x25A0, 0x25A1, 0x25B2, 0x25B6,
    0x25BC, 0x25C0, 0x25C6, 0x25C8, 0x25CF, 0x2605, 0x2699, 0x26A0, 0x26A1, 0x2713, 0x2715, 0x2726,
};
static const int ASCII_FIRST = 32;
static const int ASCII_LAST = 126;
static const int GLYPH_WORK_SIZE = (ASCII_LAST - ASCII_FIRST + 1) + FONT_EXTRA_CODEPOINT_COUNT +
                                   (int)(sizeof(S_RENDERER_CODEPOINTS) / sizeof(S_RENDERER_CODEPOINTS[0]));

static Font s_fontUI = {};
static Font s_fontTitle = {};
static bool s_loaded = false;
static float s_dynamicScale = 1.0f;
static int s_glyphSet[GLYPH_WORK_SIZE];
static int s_glyphCount = 0;
static int s_heapPreparations = 0;

static int CompareInts(const void *a, const void *b) { return *(const int *)a - *(const int *)b; }

static void BuildGlyphSet(void) {
    if (s_glyphCount > 0) return;
    int n = 0;
    for (int c = ASCII_FIRST; c <= ASCII_LAST; c++) s_glyphSet[n++] = c;
    for (int i = 0; i < FONT_EXTRA_CODEPOINT_COUNT; i++) s_glyphSet[n++] = S_EXTRA_CODEPOINTS[i];
    for (int c : S_RENDERER_CODEPOINTS) s_glyphSet[n++] = c;
    qsort(s_glyphSet, (size_t)n, sizeof(int), CompareInts);
    int unique = 0;
    for (int i = 0; i < n; i++) {
        if (unique == 0 || s_glyphSet[unique - 1] != s_glyphSet[i]) s_glyphSet[unique++] = s_glyphSet[i];
    }
    s_glyphCount = unique;
}

const int *FontRenderer_GetGlyphSet(int *count) {
    BuildGlyphSet();
    if (count) *count = s_glyphCount;
    return s_glyphSet;
}

int FontRenderer_GetHeapPreparationCount(void) { return s_heapPreparations; }

static bool IsFontLoaded(const Font &f) { return f.texture.id != 0; }

void FontRenderer_InitFromFile(const char *fileName) {
    if (s_loaded) return;
    if (fileName && fileName[0] != '\0') {
        BuildGlyphSet();
        // Glyphs are rasterised on first use (and the ordinary atlas in the
        // background through FontRenderer_PrepareGlyphs): rasterising the
        // whole set up front would hold the first picture back by a quarter
        // of a second. The title atlas starts small: few texts use it.
        s_fontUI = Platform_LoadFontLazy(fileName, UI_FONT_SIZE, s_glyphSet, s_glyphCount, s_glyphCount);
        if (IsFontLoaded(s_fontUI)) SetTextureFilter(s_fontUI.texture, TEXTURE_FILTER_BILINEAR);
        s_fontTitle = Platform_LoadFontLazy(fileName, TITLE_FONT_SIZE, s_glyphSet, s_glyphCount, TITLE_EXPECTED_GLYPHS);
        if (IsFontLoaded(s_fontTitle)) SetTextureFilter(s_fontTitle.texture, TEXTURE_FILTER_BILINEAR);
        if (IsFontLoaded(s_fontUI)) {
            s_loaded = true;
            return;
        }
        // A title atlas without its UI sibling would be lost to the
        // fallback below: give it back first.
        if (IsFontLoaded(s_fontTitle)) UnloadFont(s_fontTitle);
    }
    s_fontUI = GetFontDefault();
    s_fontTitle = s_fontUI;
    s_loaded = true;
}

void FontRenderer_Init(void) {
    if (s_loaded) return;
    char path[FONT_PATH_SIZE];
    if (!Platform_FindCJKFont(path, FONT_PATH_SIZE)) path[0] = '\0';
    FontRenderer_InitFromFile(path);
}

void FontRenderer_Close(void) {
    if (!s_loaded) return;
    const unsigned int defaultId = GetFontDefault().texture.id;
    const unsigned int uiId = s_fontUI.texture.id;
    const unsigned int titleId = s_fontTitle.texture.id;
    if (uiId != 0 && uiId != defaultId) UnloadFont(s_fontUI);
    if (titleId != 0 && titleId != defaultId && titleId != uiId) UnloadFont(s_fontTitle);
    s_fontUI = Font{};
    s_fontTitle = Font{};
    s_loaded = false;
}

bool FontRenderer_IsLoaded(void) { return s_loaded; }

int FontRenderer_PrepareGlyphs(int maxGlyphs) {
    if (!s_loaded || maxGlyphs <= 0) return s_loaded ? Platform_PrepareFontGlyphs(s_fontUI, 0) : 0;
    return Platform_PrepareFontGlyphs(s_fontUI, maxGlyphs);
}

static void EnsureLoaded(void) {
    if (!s_loaded) FontRenderer_Init();
}

Font FontRenderer_GetUIFont(void) {
    EnsureLoaded();
    return s_fontUI;
}

Font FontRenderer_GetTitleFont(void) {
    EnsureLoaded();
    return IsFontLoaded(s_fontTitle) ? s_fontTitle : s_fontUI;
}

void FontRenderer_SetScale(float scale) {
    if (!(scale >= MIN_SCALE)) scale = MIN_SCALE;  // NaN lands here too
    if (scale > MAX_SCALE) scale = MAX_SCALE;
    s_dynamicScale = scale;
}

float FontRenderer_GetScale(void) { return s_dynamicScale; }

void FontRenderer_AutoSetScaleForResolution(int screenWidth, int screenHeight) {
    (void)screenWidth;
    if (screenHeight >= 2160)
        s_dynamicScale = 2.0f;
    else if (screenHeight < 1440)
        s_dynamicScale = 1.0f;
    else
        s_dynamicScale = 1.333f;
}

// ---------------------------------------------------------------- symbol replacement

// What a symbol becomes, or null when it stays. `cp` was decoded from a
// sequence of `bytes` bytes.
static const char *Replacement(int cp, int bytes) {
    switch (cp) {
    case 0x2022: return "\xE2\x96\xA0";  // bullet -> black square
    case 0x23F1: return "~";             // stopwatch
    case 0x25B6: return "\xE2\x86\x92";  // play -> right arrow
    case 0x25C0: return "\xE2\x86\x90";  // reverse play -> left arrow
    case 0x2699: return "\xE2\x97\x86";  // gear -> diamond
    case 0x26A0:                         // warning
    case 0x26A1: return "\xE2\x96\xB2";  // high voltage -> triangle
    case 0x2713: return "\xE2\x88\x9A";  // check -> square root
    case 0x2726: return "\xE2\x97\x86";  // four-pointed star -> diamond
    case 0x1F6E1: return "\xE2\x97\x86";  // shield -> diamond
    case 0x1F6F0: return "\xE2\x98\x85";  // satellite -> star
    case 0x1F916: return "\xE2\x96\xA0";  // robot -> black square
    case 0x1F512: return "\xE9\x94\x81";  // lock -> the character for lock
    default: break;
    }
    // Any other pictograph (four bytes beginning F0 9F).
    if (bytes == 4 && cp >= 0x1F000 && cp <= 0x1FFFF) return "*";
    return nullptr;
}

static bool NeedsReplacement(const char *text) {
    const unsigned char *p = (const unsigned char *)text;
    for (;;) {
        while (*p != 0 && *p < 0x80) p++;  // ASCII runs need no decoding
        if (*p == 0) return false;
        int n = 1;
        const int cp = GetCodepointNext((const char *)p, &n);
        if (Replacement(cp, n)) return true;
        p += n;
    }
}

// Copies with replacements; whole sequences only, stopping while at least
// one more sequence and the terminator would still fit.
static const char *CopyReplaced(const char *text, char *buffer, int bufferSize) {
    const int ROOM_NEEDED = 5;
    int o = 0;
    const char *p = text;
    while (*p != '\0' && bufferSize - o >= ROOM_NEEDED) {
        int n = 1;
        const int cp = GetCodepointNext(p, &n);
        const char *rep = Replacement(cp, n);
        if (rep) {
            const int len = (int)strlen(rep);
            memcpy(buffer + o, rep, (size_t)len);
            o += len;
        } else {
            memcpy(buffer + o, p, (size_t)n);
            o += n;
        }
        p += n;
    }
    buffer[o] = '\0';
    return buffer;
}

const char *FontRenderer_ProcessFallback(const char *text, char *buffer, int bufferSize) {
    if (!text || !NeedsReplacement(text)) return text;
    if (!buffer || bufferSize <= 3) return text;
    return CopyReplaced(text, buffer, bufferSize);
}

// One text ready to draw or measure: the caller's own bytes when nothing
// needs replacing, else a copy on the stack (ordinary texts) or on the heap
// (texts of STACK_TEXT_LIMIT bytes or more). The heap copy is released when
// the preparation goes out of scope.
struct PreparedText {
    char stack[STACK_TEXT_SIZE];
    char *heap = nullptr;
    const char *text = nullptr;

    explicit PreparedText(const char *raw) {
        text = raw;
        if (!raw || raw[0] == '\0' || !NeedsReplacement(raw)) return;
        const size_t len = strlen(raw);
        if (len < (size_t)STACK_TEXT_LIMIT) {
            text = CopyReplaced(raw, stack, STACK_TEXT_SIZE);
            return;
        }
        const size_t size = 2 * len + 32;
        heap = (char *)malloc(size);
        if (!heap) return;  // drawn as it is: unknown symbols show as boxes
        s_heapPreparations++;
        text = CopyReplaced(raw, heap, (int)(size > 0x7fffffff ? 0x7fffffff : size));
    }
    ~PreparedText() { free(heap); }
    PreparedText(const PreparedText &) = delete;
    PreparedText &operator=(const PreparedText &) = delete;
};

// ---------------------------------------------------------------- drawing and measuring

static Font OrdinaryFont(float effectiveSize) {
    if (effectiveSize >= TITLE_SWITCH_SIZE && IsFontLoaded(s_fontTitle)) return s_fontTitle;
    return s_fontUI;
}

static Font TitleFont(void) { return IsFontLoaded(s_fontTitle) ? s_fontTitle : s_fontUI; }

static bool IsEmpty(const char *text) { return !text || text[0] == '\0'; }

void FontRenderer_DrawText(const char *text, float x, float y, float size, Color colour) {
    if (IsEmpty(text)) return;
    EnsureLoaded();
    const float s = size * s_dynamicScale;
    PreparedText t(text);
    DrawTextEx(OrdinaryFont(s), t.text, {roundf(x), roundf(y)}, s, SPACING_UI, colour);
}

void FontRenderer_DrawTextTitle(const char *text, float x, float y, float size, Color colour) {
    if (IsEmpty(text)) return;
    EnsureLoaded();
    const float s = size * s_dynamicScale;
    PreparedText t(text);
    DrawTextEx(TitleFont(), t.text, {roundf(x), roundf(y)}, s, SPACING_TITLE, colour);
}

Vector2 FontRenderer_MeasureTextEx(const char *text, float size) {
    if (IsEmpty(text)) return {0.0f, 0.0f};
    EnsureLoaded();
    const float s = size * s_dynamicScale;
    PreparedText t(text);
    return MeasureTextEx(OrdinaryFont(s), t.text, s, SPACING_UI);
}

float FontRenderer_MeasureText(const char *text, float size) { return FontRenderer_MeasureTextEx(text, size).x; }

float FontRenderer_MeasureTextTitle(const char *text, float size) {
    if (IsEmpty(text)) return 0.0f;
    EnsureLoaded();
    const float s = size * s_dynamicScale;
    PreparedText t(text);
    return MeasureTextEx(TitleFont(), t.text, s, SPACING_TITLE).x;
}

void FontRenderer_DrawTextCentered(const char *text, float centreX, float y, float size, Color colour) {
    if (IsEmpty(text)) return;
    FontRenderer_DrawText(text, centreX - FontRenderer_MeasureText(text, size) * 0.5f, y, size, colour);
}

void FontRenderer_DrawTextRight(const char *text, float rightX, float y, float size, Color colour) {
    if (IsEmpty(text)) return;
    FontRenderer_DrawText(text, rightX - FontRenderer_MeasureText(text, size), y, size, colour);
}

void FontRenderer_DrawTextTitleCentered(const char *text, float centreX, float y, float size, Color colour) {
    if (IsEmpty(text)) return;
    FontRenderer_DrawTextTitle(text, centreX - FontRenderer_MeasureTextTitle(text, size) * 0.5f, y, size, colour);
}
