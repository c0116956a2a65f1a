// The font renderer: the glyph set and its coverage of every game text, the
// symbol replacement, font choice by size, the scale, the stack and heap
// text paths, loading, the default-font fallback and closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform_sys.h"
#include "platform/platform_test.h"
#include "render/font_glyphs.h"
#include "render/font_renderer.h"
#include "support/frame.h"

namespace {

// The window size shared by the window tests and by every frame that Render captures.
constexpr int W = 400;
constexpr int H = 200;

// Splits a NUL-terminated UTF-8 string into codepoints, moving p forward by the byte count that
// GetCodepointNext reports in n.
std::vector<int> Decode(const char *text) {
    std::vector<int> out;
    for (const char *p = text; *p;) {
        int n = 1;
        out.push_back(GetCodepointNext(p, &n));
        p += n;
    }
    return out;
}

// Encodes one codepoint back to UTF-8, used only for the failure message: U+4E2D takes the
// three-byte branch and gives E4 B8 AD. Input is not range-checked, so anything from 0x10000 up
// takes the four-byte branch.
std::string Utf8(int cp) {
    std::string s;
    if (cp < 0x80) {
        s += (char)cp;
    } else if (cp < 0x800) {
        s += (char)(0xC0 | (cp >> 6));
        s += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += (char)(0xE0 | (cp >> 12));
        s += (char)(0x80 | ((cp >> 6) & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    } else {
        s += (char)(0xF0 | (cp >> 18));
        s += (char)(0x80 | ((cp >> 12) & 0x3F));
        s += (char)(0x80 | ((cp >> 6) & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    }
    return s;
}

// binary_search gives correct answers only on a sorted set, which the first glyph-set test checks.
bool InGlyphSet(int cp) {
    int n = 0;
    const int *set = FontRenderer_GetGlyphSet(&n);
    return std::binary_search(set, set + n, cp);
}

// ---------------------------------------------------------------- glyph set

TEST(FontGlyphSet, TableAndSetAreSortedWholeAndTheRightSize) {
    // adjacent_find returning the end means no two neighbours are equal, so the sorted table has
    // no duplicates.
    EXPECT_TRUE(std::is_sorted(S_EXTRA_CODEPOINTS, S_EXTRA_CODEPOINTS + FONT_EXTRA_CODEPOINT_COUNT));
    EXPECT_EQ(std::adjacent_find(S_EXTRA_CODEPOINTS, S_EXTRA_CODEPOINTS + FONT_EXTRA_CODEPOINT_COUNT),
              S_EXTRA_CODEPOINTS + FONT_EXTRA_CODEPOINT_COUNT);
    // Ideographs here are the U+4E00 to U+9FFF range; everything else in the table counts as a
    // symbol.
    const long ideographs = std::count_if(S_EXTRA_CODEPOINTS, S_EXTRA_CODEPOINTS + FONT_EXTRA_CODEPOINT_COUNT,
                                          [](int c) { return c >= 0x4E00 && c <= 0x9FFF; });
    EXPECT_EQ(ideographs, 3500);
    EXPECT_EQ(FONT_EXTRA_CODEPOINT_COUNT - ideographs, 72);

    int n = 0;
    const int *set = FontRenderer_GetGlyphSet(&n);
    // 95 printable ASCII codepoints (32 to 126) plus 3500 ideographs plus 72 symbols make 3667, so
    // the set is ASCII joined with the table with no overlap.
    EXPECT_EQ(n, 3667);
    EXPECT_TRUE(std::is_sorted(set, set + n));
    EXPECT_EQ(std::adjacent_find(set, set + n), set + n);
    for (int c = 32; c <= 126; c++) EXPECT_TRUE(InGlyphSet(c)) << c;
    // Every replacement the renderer writes is itself drawable.
    for (int c : {0x25A0, 0x2192, 0x2190, 0x25C6, 0x25B2, 0x221A, 0x2605, 0x9501, (int)'~', (int)'*'})
        EXPECT_TRUE(InGlyphSet(c)) << std::hex << c;
}

// Besides the ideographs the table holds exactly the interface's symbols:
// one missing leaves a HUD glyph as a box, a stray one costs atlas room.
TEST(FontGlyphSet, TheTableSymbolsAreExactlyTheInterfaceSymbols) {
    const std::vector<int> want = {
        0x00B1, 0x00B7, 0x00D7, 0x00F7, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x2190,
        0x2191, 0x2192, 0x2193, 0x21BA, 0x21BB, 0x221A, 0x2261, 0x2302, 0x23F1, 0x23F8, 0x25A0, 0x25A1,
        0x25B2, 0x25B3, 0x25B6, 0x25B7, 0x25BC, 0x25BD, 0x25C0, 0x25C1, 0x25C6, 0x25C7, 0x25C8, 0x25CB,
        0x25CF, 0x2605, 0x2606, 0x2699, 0x26A0, 0x26A1, 0x2713, 0x2715, 0x2726, 0x2727, 0x3001, 0x3002,
        0x3008, 0x3009, 0x300A, 0x300B, 0x300C, 0x300D, 0x300E, 0x300F, 0x3010, 0x3011, 0xFF01, 0xFF05,
        0xFF08, 0xFF09, 0xFF0C, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF5E, 0x1F4AC, 0x1F512, 0x1F6E1, 0x1F6F0, 0x1F916,
    };
    // Guards the list itself, so a typo that drops a value fails here and not inside the
    // comparison.
    ASSERT_EQ(want.size(), 72u);
    std::vector<int> symbols;
    // The symbols keep the table's order, so the equality also checks that they are ordered the
    // same way as the list.
    for (int c : S_EXTRA_CODEPOINTS)
        if (c < 0x4E00 || c > 0x9FFF) symbols.push_back(c);
    EXPECT_EQ(symbols, want);
}

// The string literals of one C++ source, with comments and character
// literals skipped. Escapes are kept as written (the game writes its
// texts as plain UTF-8).
std::vector<std::string> StringLiterals(const std::string &src) {
    std::vector<std::string> out;
    size_t i = 0;
    const size_t n = src.size();
    while (i < n) {
        const char c = src[i];
        if (c == '/' && i + 1 < n && src[i + 1] == '/') {
            while (i < n && src[i] != '\n') i++;
        } else if (c == '/' && i + 1 < n && src[i + 1] == '*') {
            const size_t end = src.find("*/", i + 2);
            i = end == std::string::npos ? n : end + 2;
        } else if (c == '\'') {
            i++;
            while (i < n && src[i] != '\'') i += src[i] == '\\' ? 2 : 1;
            i++;
        } else if (c == 'R' && i + 1 < n && src[i + 1] == '"') {
            const size_t open = src.find('(', i + 2);
            if (open == std::string::npos) break;
            // For R"x(abc)x" the delimiter is x and close is )x"; for R"(原始)" close is just )".
            const std::string close = ")" + src.substr(i + 2, open - i - 2) + "\"";
            const size_t end = src.find(close, open + 1);
            // A raw string with no closing delimiter takes the rest of the text.
            out.push_back(src.substr(open + 1, (end == std::string::npos ? n : end) - open - 1));
            i = end == std::string::npos ? n : end + close.size();
        } else if (c == '"') {
            std::string lit;
            i++;
            while (i < n && src[i] != '"') {
                // For "x\"y" the backslash and the quote are both appended, giving x\"y, so the
                // loop never stops on an escaped quote.
                if (src[i] == '\\' && i + 1 < n) {
                    lit += src[i];
                    i++;
                }
                lit += src[i];
                i++;
            }
            i++;
            out.push_back(lit);
        } else {
            i++;
        }
    }
    return out;
}

TEST(FontGlyphSet, EveryGameTextIsDrawable) {
    const char *root = getenv("LATTICE_SOURCE_DIR");
    ASSERT_NE(root, nullptr) << "ctest sets LATTICE_SOURCE_DIR to the source tree";
    const std::filesystem::path src = std::filesystem::path(root) / "src";
    ASSERT_TRUE(std::filesystem::is_directory(src));
    int files = 0, texts = 0, chinese = 0;
    std::string missing;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".cpp") continue;
        files++;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const std::string &lit : StringLiterals(code)) {
            bool hasCjk = false;
            // What is drawn is the text after the symbol replacement.
            std::vector<char> buf(lit.size() * 2 + 32);
            // The buffer is twice the literal plus 32 bytes, leaving room beyond the literal's own
            // length for the replaced text.
            const char *drawn = FontRenderer_ProcessFallback(lit.c_str(), buf.data(), (int)buf.size());
            for (int cp : Decode(drawn)) {
                // ASCII is skipped because 32 to 126 are all in the set and escapes stay as ASCII
                // text.
                if (cp < 0x80) continue;
                hasCjk = hasCjk || (cp >= 0x4E00 && cp <= 0x9FFF);
                if (!InGlyphSet(cp)) {
                    missing += entry.path().filename().string() + ": U+";
                    char hex[16];
                    snprintf(hex, sizeof hex, "%04X", cp);
                    missing += hex;
                    missing += " " + Utf8(cp) + " in \"" + lit.substr(0, 60) + "\"\n";
                }
            }
            texts++;
            chinese += hasCjk ? 1 : 0;
        }
    }
    // Both floors keep the test from passing with nothing to check, as a wrong directory or a
    // scanner that finds no literals would.
    EXPECT_GT(files, 10);
    EXPECT_GT(chinese, 0);  // the scan does see the game's Chinese texts
    EXPECT_TRUE(missing.empty()) << "characters outside the font's glyph set:\n" << missing;
    // Stores the literal count as a property in the test's XML result.
    RecordProperty("texts", texts);
}

TEST(FontGlyphSet, TheLiteralScannerSkipsCommentsAndKeepsTexts) {
    const std::string code =
        "// \"注释\" in a comment\n"
        "/* \"块\" */ const char *a = \"中继节点 #%d\"; char q = '\"'; const char *b = \"x\\\"y\";\n"
        "const char *r = R\"(原始)\";\n";
    // Three literals remain: the two inside comments and the quote in '"' are skipped.
    const std::vector<std::string> lits = StringLiterals(code);
    ASSERT_EQ(lits.size(), 3u);
    EXPECT_EQ(lits[0], "中继节点 #%d");
    EXPECT_EQ(lits[1], "x\\\"y");
    EXPECT_EQ(lits[2], "原始");
}

// ---------------------------------------------------------------- symbol replacement

TEST(FontFallback, ReplacesTheSymbolsTheFontLacks) {
    struct Case {
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        {"A\u2022B", "A\u25A0B"},          // bullet
        {"\u23F1 12s", "~ 12s"},           // stopwatch
        {"\u25B6\u25C0", "\u2192\u2190"},  // play arrows
        {"\u2699", "\u25C6"},              // gear
        {"\u26A0\u26A1", "\u25B2\u25B2"},  // warning, high voltage
        {"\u2713", "\u221A"},              // check
        {"\u2726", "\u25C6"},              // four-pointed star
        {"\U0001F6E1", "\u25C6"},          // shield
        {"\U0001F6F0", "\u2605"},          // satellite
        {"\U0001F916", "\u25A0"},          // robot
        {"\U0001F512", "\u9501"},          // lock
        {"\U0001F4AC \U0001F680!", "* *!"},  // any other pictograph
        {"中\u2022文", "中\u25A0文"},
    };
    char buf[64];
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        // When a symbol is replaced, the result is the caller's buffer. The last case shows that a
        // pictograph with no specific replacement becomes *.
        const char *r = FontRenderer_ProcessFallback(c.in, buf, sizeof buf);
        EXPECT_EQ(r, buf);
        EXPECT_STREQ(r, c.out);
    }
}

TEST(FontFallback, TextsWithoutTriggersAreNotCopied) {
    // The buffer starts as "untouched" so the test can see that none of these calls writes into
    // it.
    char buf[64] = "untouched";
    const char *const texts[] = {"plain ASCII", "中继节点 #3", "\u2714 heavy check stays", "\u25A0\u2192", ""};
    for (const char *t : texts) {
        // With nothing to replace, the original pointer comes back. This includes U+2714, which is
        // not a trigger even though the glyph set lacks it.
        EXPECT_EQ(FontRenderer_ProcessFallback(t, buf, sizeof buf), t) << t;
    }
    EXPECT_STREQ(buf, "untouched");
    EXPECT_EQ(FontRenderer_ProcessFallback(nullptr, buf, sizeof buf), nullptr);
    // Without a usable buffer the text comes back as it is.
    const char *sym = "A\u2022B";
    // A null buffer and a 3-byte buffer both return the text unchanged instead of a cut copy.
    EXPECT_EQ(FontRenderer_ProcessFallback(sym, nullptr, 64), sym);
    EXPECT_EQ(FontRenderer_ProcessFallback(sym, buf, 3), sym);
}

TEST(FontFallback, ASmallBufferCutsOnWholeCharactersAndTerminates) {
    // Copying stops while fewer than 5 bytes of room would remain.
    const char *text = "\u2022中文字符ABCDEFG";
    for (int size = 4; size <= 24; size++) {
        SCOPED_TRACE(size);
        // Eight guard bytes past the given size show whether anything is written beyond it.
        std::vector<char> buf(size + 8, '#');
        const char *r = FontRenderer_ProcessFallback(text, buf.data(), size);
        ASSERT_EQ(r, buf.data());
        const size_t len = strlen(r);
        EXPECT_LT((int)len, size);
        EXPECT_EQ(buf[size], '#');  // nothing written past the buffer
        // A whole-character prefix of the full replacement.
        const std::string full = "\u25A0中文字符ABCDEFG";
        // The output may stop early but must equal the start of the full replacement, ending
        // between whole characters and never inside one.
        EXPECT_EQ(full.compare(0, len, r), 0);
        // A split UTF-8 sequence would decode to '?', so none may appear.
        for (int cp : Decode(r)) EXPECT_NE(cp, '?');
    }
}

// ---------------------------------------------------------------- scale

TEST(FontScale, ClampedAndChosenByScreenHeight) {
    struct Case {
        float set, stored;
    };
    // Values below 0.5, negatives included, are raised to 0.5, and values above 4 are lowered to
    // 4.
    const Case cases[] = {{0.2f, 0.5f}, {0.5f, 0.5f}, {1.5f, 1.5f}, {4.0f, 4.0f}, {9.0f, 4.0f}, {-3.0f, 0.5f}};
    for (const Case &c : cases) {
        FontRenderer_SetScale(c.set);
        EXPECT_FLOAT_EQ(FontRenderer_GetScale(), c.stored) << c.set;
    }
    struct Res {
        int height;
        float scale;
    };
    const Res res[] = {{720, 1.0f}, {1439, 1.0f}, {1440, 1.333f}, {2159, 1.333f}, {2160, 2.0f}, {4320, 2.0f}};
    for (const Res &r : res) {
        // Only the height picks the scale: under 1440 gives 1.0, 1440 to 2159 gives 1.333, and
        // 2160 and above gives 2.0.
        FontRenderer_AutoSetScaleForResolution(100, r.height);
        EXPECT_FLOAT_EQ(FontRenderer_GetScale(), r.scale) << r.height;
    }
    // The scale is global and outlives this test, so it is put back to 1.
    FontRenderer_SetScale(1.0f);
}

// ---------------------------------------------------------------- with a window

class FontWithWindow : public ::testing::Test {
protected:
    // One window serves the whole suite; every test draws into it, and the atlases are created
    // while it is open.
    static void SetUpTestSuite() {
        InitWindow(W, H, "fonts");
        Platform_SetFrameTime(0.016f);
    }
    // The fonts are closed before the window, so their textures are released while the window
    // still exists.
    static void TearDownTestSuite() {
        FontRenderer_Close();
        Platform_SetFrameTime(-1.0f);
        CloseWindow();
    }
    // Each test starts from a fresh load at scale 1, since several tests close the fonts or change
    // the scale.
    void SetUp() override {
        FontRenderer_Close();
        FontRenderer_SetScale(1.0f);
        char path[512];
        ASSERT_TRUE(Platform_FindCJKFont(path, sizeof path)) << "the setup script installs a CJK font";
        FontRenderer_InitFromFile(path);
        ASSERT_TRUE(FontRenderer_IsLoaded());
    }
    // Runs draw and captures one W by H frame over a black background.
    template <typename F>
    static Frame Render(F &&draw) {
        return RenderFrame(W, H, BLACK, draw);
    }
};

TEST_F(FontWithWindow, BothAtlasesHoldTheGlyphSet) {
    const Font ui = FontRenderer_GetUIFont();
    const Font title = FontRenderer_GetTitleFont();
    EXPECT_EQ(ui.baseSize, 28);
    EXPECT_EQ(title.baseSize, 52);
    EXPECT_EQ(ui.glyphCount, 3667);
    EXPECT_EQ(title.glyphCount, 3667);
    // The loaded atlases are neither the default font nor each other, so a fallback would show up
    // here.
    EXPECT_NE(ui.texture.id, GetFontDefault().texture.id);
    EXPECT_NE(title.texture.id, ui.texture.id);
    EXPECT_GE(GetGlyphIndex(ui, 0x4E2D), 0);          // 中
    // U+2714 is absent from the glyph set, so the atlas has no glyph index for it.
    EXPECT_LT(GetGlyphIndex(ui, 0x2714), 0);          // not in the set: a missing-glyph box
    // A Chinese text is wider than one box per byte would make it.
    EXPECT_GT(FontRenderer_MeasureText("中继节点", 28.0f), 0.0f);
}

TEST_F(FontWithWindow, OrdinaryTextSwitchesToTheTitleFontAt34) {
    const char *text = "算力 Compute 8,000";
    const Font ui = FontRenderer_GetUIFont();
    const Font title = FontRenderer_GetTitleFont();
    for (float size : {13.0f, 28.0f, 33.0f, 33.9f, 34.0f, 40.0f, 60.0f}) {
        SCOPED_TRACE(size);
        // The switch is inclusive at 34, while 33.9 still uses the UI font.
        const Font want = size >= 34.0f ? title : ui;
        const Font other = size >= 34.0f ? ui : title;
        const float expected = MeasureTextEx(want, text, size, 1.0f).x;
        // If both atlases gave the same width, the chosen font could not be seen, so the case
        // stops.
        ASSERT_NE(expected, MeasureTextEx(other, text, size, 1.0f).x) << "the two atlases must be told apart";
        EXPECT_FLOAT_EQ(FontRenderer_MeasureText(text, size), expected);
        // Drawn: the same pixels as the chosen font at the rounded position.
        const Frame mine = Render([&] { FontRenderer_DrawText(text, 10.4f, 20.6f, size, WHITE); });
        const Frame direct = Render([&] { DrawTextEx(want, text, {10.0f, 21.0f}, size, 1.0f, WHITE); });
        EXPECT_TRUE(mine == direct);
        EXPECT_GT(mine.LitCount(), 50);
    }
    // The scale multiplies the size before the choice: 20 at scale 2 is 40.
    FontRenderer_SetScale(2.0f);
    // 20 at scale 2 is 40, which is at least 34, so the title atlas measures it.
    EXPECT_FLOAT_EQ(FontRenderer_MeasureText(text, 20.0f), MeasureTextEx(title, text, 40.0f, 1.0f).x);
    FontRenderer_SetScale(1.0f);
    // Titles use the title font at every size, with spacing 1.2.
    EXPECT_FLOAT_EQ(FontRenderer_MeasureTextTitle(text, 20.0f), MeasureTextEx(title, text, 20.0f, 1.2f).x);
}

TEST_F(FontWithWindow, AlignedDrawingUsesTheMeasuredWidth) {
    const char *text = "战 役 大 捷";
    const float w = FontRenderer_MeasureText(text, 20.0f);
    const float tw = FontRenderer_MeasureTextTitle(text, 30.0f);
    // Centred drawing starts at x minus half the measured width and right-aligned drawing at x
    // minus the whole width; the title variant uses the title measure.
    const Frame centred = Render([&] { FontRenderer_DrawTextCentered(text, 200.0f, 50.0f, 20.0f, WHITE); });
    const Frame left = Render([&] { FontRenderer_DrawText(text, 200.0f - w * 0.5f, 50.0f, 20.0f, WHITE); });
    EXPECT_TRUE(centred == left);
    const Frame right = Render([&] { FontRenderer_DrawTextRight(text, 300.0f, 50.0f, 20.0f, WHITE); });
    const Frame left2 = Render([&] { FontRenderer_DrawText(text, 300.0f - w, 50.0f, 20.0f, WHITE); });
    EXPECT_TRUE(right == left2);
    const Frame tc = Render([&] { FontRenderer_DrawTextTitleCentered(text, 200.0f, 50.0f, 30.0f, WHITE); });
    const Frame tl = Render([&] { FontRenderer_DrawTextTitle(text, 200.0f - tw * 0.5f, 50.0f, 30.0f, WHITE); });
    EXPECT_TRUE(tc == tl);
    EXPECT_GT(tc.LitCount(), 50);
    // Nothing for null or empty texts.
    const Frame none = Render([&] {
        FontRenderer_DrawText(nullptr, 10, 10, 20, WHITE);
        FontRenderer_DrawTextCentered("", 10, 10, 20, WHITE);
        FontRenderer_DrawTextTitle(nullptr, 10, 10, 20, WHITE);
    });
    // Null and empty texts draw nothing, and measuring them gives zero.
    EXPECT_EQ(none.LitCount(), 0);
    EXPECT_EQ(FontRenderer_MeasureText(nullptr, 20.0f), 0.0f);
    EXPECT_EQ(FontRenderer_MeasureTextEx("", 20.0f).y, 0.0f);
}

TEST_F(FontWithWindow, SymbolsAreDrawnAsTheirReplacements) {
    const Frame a = Render([&] { FontRenderer_DrawText("A\u2022B \u26A0", 10.0f, 10.0f, 28.0f, WHITE); });
    const Frame b = Render([&] { FontRenderer_DrawText("A\u25A0B \u25B2", 10.0f, 10.0f, 28.0f, WHITE); });
    // Drawing and measuring both apply the replacement, so the symbol text and the text with the
    // replacements already written in come out identical.
    EXPECT_TRUE(a == b);
    EXPECT_FLOAT_EQ(FontRenderer_MeasureText("A\u2022B", 28.0f), FontRenderer_MeasureText("A\u25A0B", 28.0f));
}

// Ordinary texts are prepared on the stack; from 1 008 bytes on, a text
// with symbols to replace gets a heap copy. Both measure like the text
// with the replacements written in.
TEST_F(FontWithWindow, LongTextsTakeTheHeapPathFrom1008Bytes) {
    struct Case {
        size_t bytes;
        bool symbol;
        bool heap;
    };
    // With a symbol, 1007 bytes stay on the stack and 1008 take the heap. At 1008 bytes without a
    // symbol there is nothing to copy, so nothing is prepared on the heap.
    const Case cases[] = {{1007, true, false}, {1008, true, true}, {4000, true, true}, {1008, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bytes << (c.symbol ? " with" : " without") << " a symbol");
        // The bullet is three UTF-8 bytes, so the 'a' run is three shorter and the total is
        // exactly c.bytes; the square written into replaced is also three bytes.
        std::string text(c.bytes - (c.symbol ? 3 : 0), 'a');
        std::string replaced = text;
        if (c.symbol) {
            text += "\u2022";
            replaced += "\u25A0";
        }
        ASSERT_EQ(text.size(), c.bytes);
        // The preparation counter is cumulative, so only its change across the call counts.
        const int before = FontRenderer_GetHeapPreparationCount();
        const float w = FontRenderer_MeasureText(text.c_str(), 13.0f);
        EXPECT_EQ(FontRenderer_GetHeapPreparationCount() - before, c.heap ? 1 : 0);
        EXPECT_FLOAT_EQ(w, MeasureTextEx(FontRenderer_GetUIFont(), replaced.c_str(), 13.0f, 1.0f).x);
    }
}

TEST_F(FontWithWindow, ClosingReleasesOnceAndTheDefaultFontNever) {
    const Texture2D ui = FontRenderer_GetUIFont().texture;
    const Texture2D title = FontRenderer_GetTitleFont().texture;
    ASSERT_TRUE(IsTextureValid(ui));
    ASSERT_TRUE(IsTextureValid(title));
    FontRenderer_Close();
    EXPECT_FALSE(FontRenderer_IsLoaded());
    // Closing releases both atlases' textures.
    EXPECT_FALSE(IsTextureValid(ui));
    EXPECT_FALSE(IsTextureValid(title));
    FontRenderer_Close();  // a second close is harmless
    EXPECT_FALSE(FontRenderer_IsLoaded());

    // Without a usable font file both slots hold the default font.
    const Texture2D def = GetFontDefault().texture;
    // A null, empty or missing path each leaves the default font in both slots, and closing then
    // must not release the default font's texture.
    for (const char *file : {(const char *)nullptr, "", "/nonexistent/font.ttf"}) {
        SCOPED_TRACE(file ? file : "null");
        FontRenderer_InitFromFile(file);
        ASSERT_TRUE(FontRenderer_IsLoaded());
        EXPECT_EQ(FontRenderer_GetUIFont().texture.id, def.id);
        EXPECT_EQ(FontRenderer_GetTitleFont().texture.id, def.id);
        // ASCII still draws.
        EXPECT_GT(Render([] { FontRenderer_DrawText("OFF 42", 10, 10, 20, WHITE); }).LitCount(), 10);
        FontRenderer_Close();
        FontRenderer_Close();
        EXPECT_TRUE(IsTextureValid(def));
    }
    // Any call loads lazily again.
    EXPECT_GT(FontRenderer_MeasureText("中", 28.0f), 0.0f);
    EXPECT_TRUE(FontRenderer_IsLoaded());
    EXPECT_NE(FontRenderer_GetUIFont().texture.id, def.id);
}

}  // namespace
