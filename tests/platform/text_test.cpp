// Text: UTF-8 decoding, measuring, the built-in font's pixels on a headless
// frame, TrueType loading of an explicit code-point list, the missing-glyph
// box, and hostile input placed against an unreadable page so that a single
// byte read past the terminator crashes the test.
#include "platform/platform.h"
#include "platform/platform_sys.h"
#include "platform/platform_test.h"
#include "support/frame.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- helpers

// Copies `len` bytes (the caller includes the terminator when it wants one)
// so that the last byte sits right before a PROT_NONE page.
class GuardedText {
public:
    // Maps two anonymous pages, takes all access away from the upper one, and copies the bytes so
    // the last one ends exactly at the top of the lower page. Any read even one byte beyond `len`
    // then faults instead of quietly returning whatever follows. The caller must keep `len` within
    // one page.
    GuardedText(const char *bytes, size_t len) {
        page_ = (size_t)sysconf(_SC_PAGESIZE);
        base_ = (char *)mmap(nullptr, page_ * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // The PROT_NONE page is the guard: it turns an over-read into a crash the test cannot
        // miss.
        mprotect(base_ + page_, page_, PROT_NONE);
        // With a 4096-byte page and len 3, text_ starts at base_ + 4093, so its three bytes fill
        // offsets 4093 to 4095.
        text_ = base_ + page_ - len;
        memcpy(text_, bytes, len);
    }
    // Unmaps the text and the guard page together, so any pointer from c_str() is dead once the
    // object is gone.
    ~GuardedText() { munmap(base_, page_ * 2); }
    const char *c_str() const { return text_; }

private:
    size_t page_;
    char *base_;
    char *text_;
};

// The starting bounds are chosen so that the first lit pixel overwrites all four through min and
// max. While count is 0, width() and height() mean nothing, so callers check empty() first.
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // inclusive
    int count = 0;
    bool empty() const { return count == 0; }
    // The bounds are inclusive, so one is added: x0 = 10 and x1 = 12 give a width of 3.
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};

// Every headless window in these tests uses this frame size, and it is also LitBox's default
// region.
constexpr int W = 320;
constexpr int H = 200;

// The bounding box and count of the lit pixels inside a region of a frame.
Box LitBox(const Frame &f, int rx = 0, int ry = 0, int rw = W, int rh = H) {
    Box b;
    // Scans the region row by row without clipping, so callers must keep it inside the frame; the
    // defaults cover the whole frame.
    for (int y = ry; y < ry + rh; ++y) {
        for (int x = rx; x < rx + rw; ++x) {
            if (!f.Lit(x, y)) continue;
            b.x0 = std::min(b.x0, x);
            b.y0 = std::min(b.y0, y);
            b.x1 = std::max(b.x1, x);
            b.y1 = std::max(b.y1, y);
            ++b.count;
        }
    }
    return b;
}

// ---------------------------------------------------------------- decoding

TEST(GetCodepointNext, DecodesValidAndRejectsInvalidSequences) {
    // Each case gives the input, the code point expected and the number of bytes consumed. Every
    // rejected input expects '?' with a size of 1, so a caller walking text moves past a bad byte
    // one at a time and picks up again at the next one.
    struct Case {
        const char *text;
        int codepoint;
        int size;
    } cases[] = {
        {"A", 'A', 1},
        {"\x7F", 0x7F, 1},
        {"", 0, 1},
        {"\xC2\x80", 0x80, 2},
        {"\xC3\xA9x", 0xE9, 2},
        {"\xE4\xB8\xAD", 0x4E2D, 3},
        {"\xEF\xBF\xBF", 0xFFFF, 3},
        {"\xF0\x9F\xA4\x96", 0x1F916, 4},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        // truncated right before the terminator
        {"\xC3", '?', 1},
        {"\xE4\xB8", '?', 1},
        {"\xF0\x9F\xA4", '?', 1},
        // lone continuation bytes and bytes that never start a sequence
        {"\x80", '?', 1},
        {"\xBF\xBF", '?', 1},
        {"\xFF", '?', 1},
        {"\xFE", '?', 1},
        {"\xF5\x80\x80\x80", '?', 1},
        // overlong forms
        {"\xC0\xAF", '?', 1},
        {"\xC1\xBF", '?', 1},
        {"\xE0\x80\xAF", '?', 1},
        {"\xE0\x9F\xBF", '?', 1},
        {"\xF0\x80\x80\xAF", '?', 1},
        {"\xF0\x8F\xBF\xBF", '?', 1},
        // surrogates and beyond U+10FFFF
        {"\xED\xA0\x80", '?', 1},
        {"\xED\xBF\xBF", '?', 1},
        {"\xF4\x90\x80\x80", '?', 1},
        // a bad byte in the middle of a sequence
        {"\xE4\x41\xAD", '?', 1},
        {"\xF0\x9F\x41\x96", '?', 1},
    };
    for (const Case &c : cases) {
        // Size starts at -7 so that a call which never writes it fails the check instead of
        // passing by accident.
        int size = -7;
        int cp = GetCodepointNext(c.text, &size);
        EXPECT_EQ(cp, c.codepoint) << "input " << testing::PrintToString(std::string(c.text));
        EXPECT_EQ(size, c.size) << "input " << testing::PrintToString(std::string(c.text));
    }
    int size = -7;
    // Null text gives code point 0 with a size of 0, unlike the empty string's 1. A null size
    // pointer is accepted and only skips reporting the length.
    EXPECT_EQ(GetCodepointNext(nullptr, &size), 0);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(GetCodepointNext("\xE4\xB8\xAD", nullptr), 0x4E2D);
}

// Every scalar value encodes and decodes back with its own length; every
// surrogate encoded the same way is refused byte by byte.
TEST(GetCodepointNext, RoundTripsEveryScalarValue) {
    // The loop starts at 1 because 0 is the terminator, which the empty-string case already
    // covers. The values are checked with ASSERT so that the first failure stops the loop rather
    // than flooding the log over a million values.
    for (int cp = 1; cp <= 0x10FFFF; ++cp) {
        // Five bytes leave a zero after the longest sequence, so every buffer is terminated.
        unsigned char b[5] = {0, 0, 0, 0, 0};
        int len;
        // The encoding is built by hand so the test does not lean on the decoder. For 0xE9:
        // 0xC0|(0xE9>>6) = 0xC3 and 0x80|(0xE9&0x3F) = 0xA9, the same bytes as the table's
        // "\xC3\xA9".
        if (cp < 0x80) {
            b[0] = (unsigned char)cp;
            len = 1;
        } else if (cp < 0x800) {
            b[0] = (unsigned char)(0xC0 | (cp >> 6));
            b[1] = (unsigned char)(0x80 | (cp & 0x3F));
            len = 2;
        } else if (cp < 0x10000) {
            b[0] = (unsigned char)(0xE0 | (cp >> 12));
            b[1] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
            b[2] = (unsigned char)(0x80 | (cp & 0x3F));
            len = 3;
        } else {
            b[0] = (unsigned char)(0xF0 | (cp >> 18));
            b[1] = (unsigned char)(0x80 | ((cp >> 12) & 0x3F));
            b[2] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
            b[3] = (unsigned char)(0x80 | (cp & 0x3F));
            len = 4;
        }
        int size = 0;
        int got = GetCodepointNext((const char *)b, &size);
        // Surrogates get a well-formed three-byte pattern here, so the decoder has to reject them
        // by value, returning '?' after one byte.
        bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
        ASSERT_EQ(got, surrogate ? '?' : cp) << std::hex << cp;
        ASSERT_EQ(size, surrogate ? 1 : len) << std::hex << cp;
    }
}

TEST(GetCodepointNext, WalkingHostileTextStopsExactlyAtTheTerminator) {
    // The literal is split before "b" because a \x escape takes every hex digit that follows it,
    // and b is one. sizeof includes the terminator, so the terminator is the last byte before the
    // guard page.
    const char bytes[] = "a\xFF\xE4\xB8\xAD" "b\x80\xF0\x9F\xA4";  // ends mid-sequence
    GuardedText g(bytes, sizeof bytes);
    std::vector<int> got;
    const char *p = g.c_str();
    // The walk stops on the terminator. Each byte of the truncated tail comes back as '?' one byte
    // at a time, so p should land exactly on the terminator, and a decoder that looked ahead past
    // it would touch the guard page.
    while (*p) {
        int n = 0;
        got.push_back(GetCodepointNext(p, &n));
        // A size of 0 would loop forever on the same byte, so the ASSERT stops the test there.
        ASSERT_GE(n, 1);
        p += n;
    }
    // sizeof bytes - 1 is the terminator's offset.
    EXPECT_EQ(p, g.c_str() + sizeof bytes - 1);
    std::vector<int> want = {'a', '?', 0x4E2D, 'b', '?', '?', '?', '?'};
    EXPECT_EQ(got, want);
}

// ---------------------------------------------------------------- measuring (no window needed)

TEST(MeasureText, NullAndEmptyMeasureZero) {
    EXPECT_EQ(MeasureText(nullptr, 20), 0);
    EXPECT_EQ(MeasureText("", 20), 0);
    Vector2 v = MeasureTextEx(GetFontDefault(), nullptr, 20, 2);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    v = MeasureTextEx(GetFontDefault(), "", 20, 2);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
}

TEST(MeasureText, GrowsWithLengthAndScalesWithSize) {
    int previous = 0;
    std::string text;
    // Each appended piece, the space included, must widen the text, so every one of these glyphs
    // advances the pen.
    for (const char *piece : {"W", "i", "m", " ", "0", "j", "~"}) {
        text += piece;
        int w = MeasureText(text.c_str(), 10);
        EXPECT_GT(w, previous) << text;
        previous = w;
    }
    const char *t = "Lattice Uprising 0.4.3";
    // Spacing grows with the size too, so doubling the size doubles the width.
    EXPECT_EQ(MeasureText(t, 20), 2 * MeasureText(t, 10));
    EXPECT_EQ(MeasureText(t, 30), 3 * MeasureText(t, 10));
    // The built-in font never shrinks below its base size.
    EXPECT_EQ(MeasureText(t, 4), MeasureText(t, 10));
    // Width = sum of the parts plus one spacing between them.
    EXPECT_EQ(MeasureText("AB", 10), MeasureText("A", 10) + 1 + MeasureText("B", 10));
}

TEST(MeasureText, InvalidBytesMeasureAsQuestionMarksAndLinesBreak) {
    // Each invalid byte measures as one '?', so the truncated two-byte tail counts as two question
    // marks and the overlong pair does too.
    EXPECT_EQ(MeasureText("a\xFFz", 10), MeasureText("a?z", 10));
    EXPECT_EQ(MeasureText("\xE4\xB8", 10), MeasureText("??", 10));
    EXPECT_EQ(MeasureText("x\xC0\xAFy", 10), MeasureText("x??y", 10));

    Font def = GetFontDefault();
    Vector2 one = MeasureTextEx(def, "abcdef", 20, 2);
    Vector2 two = MeasureTextEx(def, "ab\nabcdef", 20, 2);
    Vector2 twoRev = MeasureTextEx(def, "abcdef\nab", 20, 2);
    // One line measures exactly the font size in height, and two lines at least about twice that.
    // The width is that of the longest line, whichever position it has.
    EXPECT_EQ(one.y, 20.0f);
    EXPECT_EQ(two.x, one.x);
    EXPECT_EQ(twoRev.x, one.x);
    EXPECT_GT(two.y, 2 * 20.0f - 0.5f);
    EXPECT_EQ(two.y, twoRev.y);
    // Code points the built-in font lacks still take room (the box).
    EXPECT_GT(MeasureText("\xE4\xB8\xAD", 10), 0);
}

TEST(MeasureText, HostileTextNeverReadsPastTheEnd) {
    const char *hostile[] = {"\xC3", "abc\xE4\xB8", "\xF0\x9F\xA4", "\x80\x80\x80", "\xFF\xFE", "\xC0\xAF", "\xED\xA0\x80", ""};
    // The empty string is included: even the test for the end of the text must stay on its
    // terminator, the last readable byte.
    for (const char *h : hostile) {
        GuardedText g(h, strlen(h) + 1);
        int w = MeasureText(g.c_str(), 16);
        EXPECT_GE(w, 0);
        Vector2 v = MeasureTextEx(GetFontDefault(), g.c_str(), 16, 1);
        // The comparison takes it that MeasureText spaces glyphs by one pixel at size 16, as the
        // Ex call is told to, so the two must agree once the float is truncated.
        EXPECT_EQ((int)v.x, w);
    }
}

TEST(LoadFontEx, FailedLoadsReturnAnEmptyFontThatIsSafeToUse) {
    // A missing file comes back with texture 0 and no glyphs, and UnloadFont has to accept such a
    // font.
    Font f = LoadFontEx("/nonexistent/font.ttf", 28, nullptr, 0);
    EXPECT_EQ(f.texture.id, 0u);
    EXPECT_FALSE(IsFontValid(f));
    EXPECT_EQ(f.glyphs, nullptr);
    UnloadFont(f);
    f = LoadFontEx(nullptr, 28, nullptr, 0);
    EXPECT_EQ(f.texture.id, 0u);
    // A readable file that is not a font fails the same way a missing one does.
    f = LoadFontEx("/etc/hostname", 28, nullptr, 0);  // not a font
    EXPECT_EQ(f.texture.id, 0u);
    // A font without glyphs measures as the built-in font.
    EXPECT_EQ((int)MeasureTextEx(f, "abc", 10, 1).x, MeasureText("abc", 10));
    // The default font is left in place, so measuring with it still gives a width afterwards.
    UnloadFont(GetFontDefault());  // ignored
    EXPECT_GT(MeasureText("abc", 10), 0);
}

TEST(FindCJKFont, FindsAFileWithTheGlyphAndCutsToTheBuffer) {
    char path[512];
    ASSERT_TRUE(Platform_FindCJKFont(path, sizeof path)) << "scripts/setup installs fonts-wqy-microhei";
    // access with R_OK confirms that the returned path names a readable file.
    EXPECT_EQ(access(path, R_OK), 0) << path;
    char tiny[8];
    // The buffer is filled with 'x' so that a missing terminator would show up as a length over 7.
    // With 8 bytes the path is cut to 7 characters and the call still reports success.
    memset(tiny, 'x', sizeof tiny);
    EXPECT_TRUE(Platform_FindCJKFont(tiny, sizeof tiny));
    EXPECT_EQ(strlen(tiny), 7u);
    EXPECT_EQ(strncmp(tiny, path, 7), 0);
    // A null buffer fails. A one-byte buffer also fails, but its only byte still receives the
    // terminator.
    EXPECT_FALSE(Platform_FindCJKFont(nullptr, 10));
    char one[1] = {'x'};
    EXPECT_FALSE(Platform_FindCJKFont(one, 1));
    EXPECT_EQ(one[0], '\0');
}

// ---------------------------------------------------------------- drawing on a headless frame

int LitPixelsOfText(const char *text) {
    // Draws one frame and counts its lit pixels. -1 means the frame could not be read back, which
    // the callers' comparisons then catch.
    BeginDrawing();
    ClearBackground(BLACK);
    DrawText(text, 10, 10, 20, WHITE);
    EndDrawing();
    Frame f(W, H);
    if (!f.Read()) return -1;
    return LitBox(f).count;
}

TEST(DefaultFont, AtlasIsBuiltOnceAWindowExistsAndAgainAfterReopening) {
    // This runs before any window exists: the default font already has glyph data but no texture
    // yet, and drawing must quietly do nothing.
    ASSERT_FALSE(IsWindowReady());
    EXPECT_EQ(GetFontDefault().texture.id, 0u) << "no renderer yet";
    EXPECT_GT(GetFontDefault().glyphCount, 0);
    DrawText("no window", 0, 0, 20, WHITE);  // nothing to draw on, and no crash

    SetTraceLogLevel(LOG_WARNING);
    InitWindow(W, H, "text test");
    SetTargetFPS(0);
    Platform_SetFrameTime(1.0f / 60.0f);
    ASSERT_TRUE(IsWindowReady());
    // The Font is held by value. Matching texture ids across calls shows the atlas is cached
    // rather than rebuilt.
    Font first = GetFontDefault();
    EXPECT_TRUE(IsFontValid(first));
    EXPECT_EQ(GetFontDefault().texture.id, first.texture.id) << "built once, not per call";
    int lit = LitPixelsOfText("Reopen");
    EXPECT_GT(lit, 30);
    CloseWindow();

    // Closing the window drops the atlas texture. After reopening, the same text must light the
    // same number of pixels.
    EXPECT_EQ(GetFontDefault().texture.id, 0u);
    InitWindow(W, H, "text test again");
    Platform_SetFrameTime(1.0f / 60.0f);
    ASSERT_TRUE(IsWindowReady());
    EXPECT_TRUE(IsFontValid(GetFontDefault()));
    EXPECT_EQ(LitPixelsOfText("Reopen"), lit) << "the same text draws the same after the renderer was rebuilt";
    CloseWindow();
}

// One window serves the whole suite. SetUp checks that it is still open, so a test that closes it
// fails the tests that follow instead of crashing them.
class TextFrame : public testing::Test {
protected:
    static void SetUpTestSuite() {
        SetTraceLogLevel(LOG_WARNING);
        InitWindow(W, H, "text test");
        SetTargetFPS(0);
        Platform_SetFrameTime(1.0f / 60.0f);
    }
    static void TearDownTestSuite() { CloseWindow(); }

    void SetUp() override { ASSERT_TRUE(IsWindowReady()); }

    template <typename Fn>
    Frame Render(Fn draw) {
        // Delegates to the shared helper with this suite's frame size and a black background.
        return RenderFrame(W, H, BLACK, draw);
    }
};

TEST_F(TextFrame, DefaultFontTextAppearsWhereDrawnAndWithinItsMeasure) {
    ASSERT_TRUE(IsFontValid(GetFontDefault()));
    struct Case {
        const char *text;
        int x, y, size;
    } cases[] = {{"HELLO", 10, 10, 20}, {"Lattice 0.4.3", 40, 100, 10}, {"gjpqy|", 200, 60, 30}};
    for (const Case &c : cases) {
        Frame f = Render([&] { DrawText(c.text, c.x, c.y, c.size, WHITE); });
        Box b = LitBox(f);
        ASSERT_FALSE(b.empty()) << c.text;
        int w = MeasureText(c.text, c.size);
        EXPECT_GE(b.x0, c.x) << c.text;
        EXPECT_GE(b.y0, c.y) << c.text;
        EXPECT_LT(b.x1, c.x + w) << c.text;
        EXPECT_LT(b.y1, c.y + c.size) << c.text;
        // the ink spans the measured width, give or take the spacing
        EXPECT_LE(b.x0, c.x + c.size / 10) << c.text;
        EXPECT_GE(b.x1, c.x + w - 1 - 2 * (c.size / 10)) << c.text;
    }
    Frame shortText = Render([] { DrawText("AB", 10, 10, 20, WHITE); });
    Frame longText = Render([] { DrawText("ABABAB", 10, 10, 20, WHITE); });
    EXPECT_GT(LitBox(longText).width(), LitBox(shortText).width());
    // "ABABAB" is three copies of "AB", so it must light more than twice as many pixels.
    EXPECT_GT(LitBox(longText).count, 2 * LitBox(shortText).count);
}

TEST_F(TextFrame, InvalidBytesDrawAsQuestionMarks) {
    Frame bad = Render([] { DrawText("a\xFFz\xC3", 10, 10, 20, WHITE); });
    Frame good = Render([] { DrawText("a?z?", 10, 10, 20, WHITE); });
    // Comparing whole pixel buffers means invalid bytes must draw exactly like '?', not merely
    // take the same width.
    EXPECT_EQ(bad.px, good.px);
}

TEST_F(TextFrame, HostileTextDrawsSafely) {
    // DrawText and DrawTextEx both read the same guarded buffer. Only the empty string may leave
    // the frame dark; every other input draws at least one '?'.
    const char *hostile[] = {"\xC3", "ok\xE4\xB8", "\xF0\x9F\xA4", "\x80\xBF", "\xFF", "\xC0\xAF\xE0\x80\xAF", ""};
    Font def = GetFontDefault();
    for (const char *h : hostile) {
        GuardedText g(h, strlen(h) + 1);
        Frame f = Render([&] {
            DrawText(g.c_str(), 5, 5, 20, WHITE);
            DrawTextEx(def, g.c_str(), Vector2{5, 50}, 20, 2, WHITE);
        });
        EXPECT_EQ(LitBox(f).empty(), h[0] == '\0') << testing::PrintToString(std::string(h));
    }
    // Null text, empty text, and a default-constructed Font given null text must all draw nothing.
    Frame none = Render([&] {
        DrawText(nullptr, 5, 5, 20, WHITE);
        DrawTextEx(def, nullptr, Vector2{5, 5}, 20, 2, WHITE);
        DrawTextEx(def, "", Vector2{5, 5}, 20, 2, WHITE);
        DrawTextEx(Font{}, nullptr, Vector2{5, 5}, 20, 2, WHITE);
    });
    EXPECT_TRUE(LitBox(none).empty());
}

// The hollow box: every edge of its bounding box lit, nothing inside.
static void ExpectHollowBox(const Frame &f, int rx, int ry, int rw, int rh, const char *what) {
    Box b = LitBox(f, rx, ry, rw, rh);
    ASSERT_FALSE(b.empty()) << what;
    // A box of at least 3 by 4 leaves an interior that can be checked for ink.
    EXPECT_GE(b.width(), 3) << what;
    EXPECT_GE(b.height(), 4) << what;
    for (int x = b.x0; x <= b.x1; ++x) {
        EXPECT_TRUE(f.Lit(x, b.y0)) << what << " top edge at x=" << x;
        EXPECT_TRUE(f.Lit(x, b.y1)) << what << " bottom edge at x=" << x;
    }
    for (int y = b.y0; y <= b.y1; ++y) {
        EXPECT_TRUE(f.Lit(b.x0, y)) << what << " left edge at y=" << y;
        EXPECT_TRUE(f.Lit(b.x1, y)) << what << " right edge at y=" << y;
    }
    // For a 12 by 20 box, min/4 = 3, so the inner region starts 3 pixels in from every edge.
    int shrink = std::max(2, std::min(b.width(), b.height()) / 4);  // past the edge strokes
    Box inner = LitBox(f, b.x0 + shrink, b.y0 + shrink, b.width() - 2 * shrink, b.height() - 2 * shrink);
    EXPECT_TRUE(inner.empty()) << what << ": inside of the box is inked";
}

TEST_F(TextFrame, DefaultFontDrawsABoxForCodePointsItLacks) {
    Frame f = Render([] { DrawText("\xE4\xB8\xAD", 20, 20, 40, WHITE); });
    ExpectHollowBox(f, 0, 0, W, H, "U+4E2D in the built-in font");
}

TEST_F(TextFrame, CJKFontDrawsListedGlyphsAndBoxesTheRest) {
    char path[512];
    ASSERT_TRUE(Platform_FindCJKFont(path, sizeof path));
    // U+1F916 is listed but the font has no such glyph: it gets the box too.
    const int cps[] = {'A', 0x4E2D, 0x1F916};
    // Only the listed code points get glyphs, in list order, so GetGlyphIndex returns their
    // position in the list and -1 for anything else.
    Font font = LoadFontEx(path, 28, cps, 3);
    ASSERT_TRUE(IsFontValid(font));
    EXPECT_EQ(font.baseSize, 28);
    EXPECT_EQ(font.glyphCount, 3);
    EXPECT_EQ(GetGlyphIndex(font, 0x4E2D), 1);
    EXPECT_EQ(GetGlyphIndex(font, 'A'), 0);
    EXPECT_EQ(GetGlyphIndex(font, 0x56FD), -1);  // not listed
    EXPECT_EQ(GetGlyphIndex(font, 'B'), -1);

    // 中: a centred vertical stroke runs through the box of the glyph.
    Frame f = Render([&] { DrawTextEx(font, "\xE4\xB8\xAD", Vector2{20, 20}, 28, 1, WHITE); });
    Box zh = LitBox(f);
    ASSERT_FALSE(zh.empty());
    EXPECT_GE(zh.x0, 20);
    EXPECT_GE(zh.y0, 20);
    EXPECT_GE(zh.width(), 16);
    EXPECT_GE(zh.height(), 18);
    EXPECT_LE(zh.y1, 20 + 28 + 2);
    // Three columns around the middle allow for a stroke that is off by one pixel; at least three
    // quarters of the rows must be lit.
    int midX = (zh.x0 + zh.x1) / 2, litInColumn = 0;
    for (int y = zh.y0; y <= zh.y1; ++y) {
        litInColumn += f.Lit(midX, y) || f.Lit(midX - 1, y) || f.Lit(midX + 1, y);
    }
    EXPECT_GE(litInColumn, zh.height() * 3 / 4);
    // It is not the box: its inside is inked.
    EXPECT_GT(LitBox(f, zh.x0 + 3, zh.y0 + 3, zh.width() - 6, zh.height() - 6).count, 10);

    // 国 is not in the font: a box, and MeasureTextEx agrees with the ink.
    f = Render([&] { DrawTextEx(font, "\xE5\x9B\xBD", Vector2{100, 40}, 28, 1, WHITE); });
    ExpectHollowBox(f, 0, 0, W, H, "U+56FD not listed");
    Box box = LitBox(f);
    // The box's ink must end within the advance that MeasureTextEx reports.
    EXPECT_LE(box.x1, 100 + (int)MeasureTextEx(font, "\xE5\x9B\xBD", 28, 1).x);
    f = Render([&] { DrawTextEx(font, "\xF0\x9F\xA4\x96", Vector2{100, 40}, 28, 1, WHITE); });
    ExpectHollowBox(f, 0, 0, W, H, "U+1F916 listed but missing from the file");

    // Twice the size, about twice the ink box.
    f = Render([&] { DrawTextEx(font, "\xE4\xB8\xAD", Vector2{20, 20}, 56, 1, WHITE); });
    Box big = LitBox(f);
    // Three pixels of slack absorb rounding when the glyph is rasterised at the larger size.
    EXPECT_NEAR(big.width(), 2 * zh.width(), 3);
    EXPECT_NEAR(big.height(), 2 * zh.height(), 3);

    // DrawTextCodepoint draws the same glyph as DrawTextEx.
    Frame a = Render([&] { DrawTextCodepoint(font, 0x4E2D, Vector2{50, 50}, 28, WHITE); });
    Frame b = Render([&] { DrawTextEx(font, "\xE4\xB8\xAD", Vector2{50, 50}, 28, 1, WHITE); });
    EXPECT_EQ(a.px, b.px);
    UnloadFont(font);
}

TEST_F(TextFrame, GameGlyphSetLoadsAtBothSizes) {
    char path[512];
    ASSERT_TRUE(Platform_FindCJKFont(path, sizeof path));
    // ASCII, 3 500 ideographs and the 72 symbols the game lists: 3 667.
    std::vector<int> cps;
    // 95 printable ASCII characters, 3500 ideographs and 72 symbols make the 3667 asserted below.
    for (int c = 32; c <= 126; ++c) cps.push_back(c);
    for (int c = 0x4E00; c < 0x4E00 + 3500; ++c) cps.push_back(c);
    for (int c = 0x2190; c < 0x2190 + 72; ++c) cps.push_back(c);
    ASSERT_EQ(cps.size(), 3667u);
    for (int size : {28, 52}) {
        Font font = LoadFontEx(path, size, cps.data(), (int)cps.size());
        ASSERT_TRUE(IsFontValid(font)) << size;
        EXPECT_EQ(font.glyphCount, 3667);
        EXPECT_EQ(font.baseSize, size);
        // Every glyph rectangle must lie inside the atlas texture, and the glyph order must follow
        // the list exactly.
        for (int i = 0; i < font.glyphCount; ++i) {
            const Rectangle &r = font.recs[i];
            ASSERT_GE(r.x, 0) << i;
            ASSERT_GE(r.y, 0) << i;
            ASSERT_LE(r.x + r.width, font.texture.width) << i;
            ASSERT_LE(r.y + r.height, font.texture.height) << i;
            ASSERT_EQ(GetGlyphIndex(font, cps[i]), i);
            ASSERT_EQ(font.glyphs[i].value, cps[i]);
        }
        // Spot check that the packed atlas draws the last ideograph as ink.
        Frame f = Render([&] { DrawTextEx(font, "\xE5\xAE\xAB", Vector2{10, 10}, (float)size, 1, WHITE); });
        // More than 20 lit pixels shows the glyph was packed with real ink at both sizes.
        EXPECT_GT(LitBox(f).count, 20) << size;
        UnloadFont(font);
    }
}

}  // namespace
