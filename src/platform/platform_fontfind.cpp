// Finding a font file that can show Chinese. The two Windows font paths are
// tried first so a Windows build behaves as there; elsewhere fontconfig is
// asked for the best fonts covering Simplified Chinese and U+4E2D, and the
// first file whose first face really maps U+4E2D to a glyph wins (face 0 is
// what LoadFontEx opens, so that is the face that has to pass).
#include "platform/platform.h"
#include "platform/platform_sys.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <unistd.h>

static constexpr unsigned int CJK_PROBE_CODEPOINT = 0x4E2D;  // 中

static const char *const S_WINDOWS_FONT_PATHS[] = {
    "C:\\Windows\\Fonts\\simhei.ttf",
    "C:\\Windows\\Fonts\\msyh.ttf",
};

static bool FileHasProbeGlyph(const char *path) {
    if (path == nullptr || access(path, R_OK) != 0) return false;
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return false;
    bool ok = false;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, path, 0, &face) == 0) {
        ok = FT_Get_Char_Index(face, CJK_PROBE_CODEPOINT) != 0;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return ok;
}

static void CopyCut(char *out, int outSize, const char *text) {
    size_t n = strlen(text);
    if (n > (size_t)(outSize - 1)) n = (size_t)(outSize - 1);
    memcpy(out, text, n);
    out[n] = '\0';
}

// Walks fontconfig's ranking of fonts for Simplified Chinese text containing
// U+4E2D and copies the first file that passes the glyph check.
static bool FindWithFontconfig(char *out, int outSize) {
    if (!FcInit()) return false;
    FcPattern *pattern = FcPatternCreate();
    FcCharSet *chars = FcCharSetCreate();
    FcLangSet *langs = FcLangSetCreate();
    bool found = false;
    if (pattern != nullptr && chars != nullptr && langs != nullptr) {
        FcCharSetAddChar(chars, CJK_PROBE_CODEPOINT);
        FcLangSetAdd(langs, (const FcChar8 *)"zh-cn");
        FcPatternAddCharSet(pattern, FC_CHARSET, chars);
        FcPatternAddLangSet(pattern, FC_LANG, langs);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcFontSet *set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
        for (int i = 0; set != nullptr && i < set->nfont && !found; ++i) {
            FcChar8 *file = nullptr;
            FcCharSet *cover = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || file == nullptr) continue;
            // Skip the fallbacks the sort appends that plainly lack the glyph
            // before opening the file.
            if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &cover) == FcResultMatch &&
                !FcCharSetHasChar(cover, CJK_PROBE_CODEPOINT)) {
                continue;
            }
            if (FileHasProbeGlyph((const char *)file)) {
                CopyCut(out, outSize, (const char *)file);
                found = true;
            }
        }
        if (set != nullptr) FcFontSetDestroy(set);
    }
    if (langs != nullptr) FcLangSetDestroy(langs);
    if (chars != nullptr) FcCharSetDestroy(chars);
    if (pattern != nullptr) FcPatternDestroy(pattern);
    return found;
}

bool Platform_FindCJKFont(char *out, int outSize) {
    if (out == nullptr || outSize <= 0) return false;
    out[0] = '\0';
    if (outSize == 1) return false;  // no room for any path
    for (const char *path : S_WINDOWS_FONT_PATHS) {
        if (FileHasProbeGlyph(path)) {
            CopyCut(out, outSize, path);
            return true;
        }
    }
    if (FindWithFontconfig(out, outSize)) return true;
    out[0] = '\0';
    return false;
}
