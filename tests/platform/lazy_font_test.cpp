// Lazily rasterised fonts against fonts rasterised whole by LoadFontEx: the
// first picture of every glyph, the measured widths, the missing-glyph box
// and an atlas that has to grow must all come out exactly the same, so a
// glyph's first appearance never looks different from its later ones.
#include "platform/platform.h"
#include "platform/platform_sys.h"
#include "platform/platform_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr int W = 480;
constexpr int H = 160;

using Pixels = std::vector<unsigned char>;

class LazyFontTest : public ::testing::Test {
protected:
    static char s_path[512];

    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        InitWindow(W, H, "lazy font");
        if (!Platform_FindCJKFont(s_path, sizeof s_path)) s_path[0] = '\0';
    }
    static void TearDownTestSuite() { CloseWindow(); }

    void SetUp() override {
        ASSERT_TRUE(IsWindowReady());
        if (s_path[0] == '\0') GTEST_SKIP() << "no CJK font on this machine";
    }

    template <typename F>
    static Pixels Render(F draw) {
        BeginDrawing();
        ClearBackground(BLACK);
        draw();
        EndDrawing();
        Pixels px((size_t)W * H * 4);
        EXPECT_TRUE(Platform_ReadFrame(px.data(), W, H));
        return px;
    }

    static int Lit(const Pixels &px) {
        int n = 0;
        for (size_t i = 0; i < px.size(); i += 4) n += px[i] > 40;
        return n;
    }
};

char LazyFontTest::s_path[512];

// Code points of the texts below (and one the font lacks: a box), unsorted
// on purpose.
const int S_POINTS[] = {0x6218, 0x5F79, 0x5927, 0x6377, ' ', 'A', 'g', '1', 0x4E2D, 0x7EE7, 0x8282, 0x70B9, 0x1F600,
                        0xFF1A, 0x6676, 0x683C, 0x8D77, 0x4E49};
const int S_POINT_COUNT = (int)(sizeof S_POINTS / sizeof S_POINTS[0]);
const char *const S_TEXTS[] = {"战役大捷 Ag1", "中继节点", "晶格起义：", "\xF0\x9F\x98\x80 box", "中继节点 战役大捷 Ag1"};

// The same glyph bitmaps and metrics as the whole atlas, glyph by glyph.
static void ExpectSameGlyphs(const Font &lazy, const Font &eager) {
    ASSERT_EQ(lazy.glyphCount, eager.glyphCount);
    for (int i = 0; i < lazy.glyphCount; i++) {
        SCOPED_TRACE(lazy.glyphs[i].value);
        EXPECT_EQ(lazy.glyphs[i].value, eager.glyphs[i].value);
        EXPECT_EQ(lazy.glyphs[i].offsetX, eager.glyphs[i].offsetX);
        EXPECT_EQ(lazy.glyphs[i].offsetY, eager.glyphs[i].offsetY);
        EXPECT_EQ(lazy.glyphs[i].advanceX, eager.glyphs[i].advanceX);
        EXPECT_EQ(lazy.recs[i].width, eager.recs[i].width);
        EXPECT_EQ(lazy.recs[i].height, eager.recs[i].height);
    }
}

// Pictures of one text from two atlases: the software renderer samples
// texels a hair differently at different atlas positions, so compare the
// inked box exactly and the ink within a few percent.
static void ExpectAlike(const Pixels &a, const Pixels &b) {
    int ax0 = W, ay0 = H, ax1 = -1, ay1 = -1, bx0 = W, by0 = H, bx1 = -1, by1 = -1;
    long inkA = 0, inkB = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const int va = a[((size_t)y * W + x) * 4], vb = b[((size_t)y * W + x) * 4];
            inkA += va;
            inkB += vb;
            if (va > 40) ax0 = std::min(ax0, x), ay0 = std::min(ay0, y), ax1 = std::max(ax1, x), ay1 = std::max(ay1, y);
            if (vb > 40) bx0 = std::min(bx0, x), by0 = std::min(by0, y), bx1 = std::max(bx1, x), by1 = std::max(by1, y);
        }
    EXPECT_EQ(ax0, bx0);
    EXPECT_EQ(ay0, by0);
    EXPECT_EQ(ax1, bx1);
    EXPECT_EQ(ay1, by1);
    EXPECT_NEAR((double)inkA, (double)inkB, 0.05 * (double)inkB);
}

// A glyph's first picture, drawn in the very frame that rasterises it, is
// the same as every later one: no blank, no box, no late pop-in.
TEST_F(LazyFontTest, AGlyphsFirstPictureIsItsFinishedOne) {
    for (int size : {28, 52}) {
        SCOPED_TRACE(size);
        Font eager = LoadFontEx(s_path, size, S_POINTS, S_POINT_COUNT);
        ASSERT_TRUE(IsFontValid(eager));
        for (const char *text : S_TEXTS) {
            SCOPED_TRACE(text);
            // A fresh lazy font per text: every glyph of it appears for the
            // first time in this very draw.
            Font lazy = Platform_LoadFontLazy(s_path, size, S_POINTS, S_POINT_COUNT, S_POINT_COUNT);
            ASSERT_TRUE(IsFontValid(lazy));
            const float drawSize = (float)size * 0.75f;
            const Pixels first = Render([&] { DrawTextEx(lazy, text, {10.3f, 20.0f}, drawSize, 1.0f, WHITE); });
            Platform_PrepareFontGlyphs(lazy, S_POINT_COUNT);
            const Pixels later = Render([&] { DrawTextEx(lazy, text, {10.3f, 20.0f}, drawSize, 1.0f, WHITE); });
            const Pixels whole = Render([&] { DrawTextEx(eager, text, {10.3f, 20.0f}, drawSize, 1.0f, WHITE); });
            EXPECT_GT(Lit(first), 30);
            EXPECT_TRUE(first == later) << "the first picture differs from the later ones";
            ExpectAlike(first, whole);
            EXPECT_FLOAT_EQ(MeasureTextEx(lazy, text, drawSize, 1.0f).x, MeasureTextEx(eager, text, drawSize, 1.0f).x);
            ExpectSameGlyphs(lazy, eager);
            UnloadFont(lazy);
        }
        UnloadFont(eager);
    }
}

// Measuring first (as centred text does) and drawing after must upload what
// the measure prepared.
TEST_F(LazyFontTest, MeasuredBeforeDrawnStillDraws) {
    Font lazy = Platform_LoadFontLazy(s_path, 28, S_POINTS, S_POINT_COUNT, S_POINT_COUNT);
    ASSERT_TRUE(IsFontValid(lazy));
    const char *text = S_TEXTS[1];
    EXPECT_GT(MeasureTextEx(lazy, text, 28.0f, 1.0f).x, 80.0f);
    const Pixels got = Render([&] { DrawTextEx(lazy, text, {4.0f, 4.0f}, 28.0f, 1.0f, WHITE); });
    EXPECT_GT(Lit(got), 100);
    EXPECT_TRUE(got == Render([&] { DrawTextEx(lazy, text, {4.0f, 4.0f}, 28.0f, 1.0f, WHITE); }));
    // One code point at a time as well.
    const Pixels one = Render([&] { DrawTextCodepoint(lazy, 0x6676, {4.0f, 4.0f}, 28.0f, WHITE); });
    EXPECT_GT(Lit(one), 20);
    EXPECT_TRUE(one == Render([&] { DrawTextCodepoint(lazy, 0x6676, {4.0f, 4.0f}, 28.0f, WHITE); }));
    UnloadFont(lazy);
}

// Sized for two glyphs, the atlas grows (the texture is replaced) while the
// text keeps drawing as before, also in a frame that already drew with the
// old texture.
TEST_F(LazyFontTest, AGrowingAtlasKeepsEveryGlyph) {
    Font eager = LoadFontEx(s_path, 52, S_POINTS, S_POINT_COUNT);
    Font lazy = Platform_LoadFontLazy(s_path, 52, S_POINTS, S_POINT_COUNT, 2);
    ASSERT_TRUE(IsFontValid(lazy));
    const Texture2D firstTexture = lazy.texture;
    auto all = [](const Font &f) {
        DrawTextEx(f, "Ag1", {4.0f, 4.0f}, 40.0f, 1.0f, WHITE);
        DrawTextEx(f, S_TEXTS[4], {4.0f, 60.0f}, 40.0f, 1.0f, WHITE);
        DrawTextEx(f, S_TEXTS[2], {4.0f, 110.0f}, 40.0f, 1.0f, WHITE);
    };
    const Pixels first = Render([&] { all(lazy); });
    EXPECT_FALSE(IsTextureValid(firstTexture)) << "the atlas never grew";
    EXPECT_TRUE(first == Render([&] { all(lazy); }));
    ExpectAlike(first, Render([&] { all(eager); }));
    EXPECT_EQ(Platform_PrepareFontGlyphs(lazy, 0), 1) << "all but the unused box glyph are prepared";
    EXPECT_EQ(Platform_PrepareFontGlyphs(lazy, 1), 0);
    ExpectSameGlyphs(lazy, eager);
    UnloadFont(lazy);
    UnloadFont(eager);
}

TEST_F(LazyFontTest, PreparingAheadCountsDownAndLeavesOtherFontsAlone) {
    Font lazy = Platform_LoadFontLazy(s_path, 28, S_POINTS, S_POINT_COUNT, S_POINT_COUNT);
    ASSERT_TRUE(IsFontValid(lazy));
    EXPECT_EQ(Platform_PrepareFontGlyphs(lazy, 0), S_POINT_COUNT);
    MeasureTextEx(lazy, "Ag", 28.0f, 1.0f);
    EXPECT_EQ(Platform_PrepareFontGlyphs(lazy, 0), S_POINT_COUNT - 2);
    EXPECT_EQ(Platform_PrepareFontGlyphs(lazy, 5), S_POINT_COUNT - 7);
    EXPECT_EQ(Platform_PrepareFontGlyphs(lazy, 1000), 0);
    Font eager = LoadFontEx(s_path, 28, S_POINTS, S_POINT_COUNT);
    ExpectSameGlyphs(lazy, eager);
    EXPECT_EQ(Platform_PrepareFontGlyphs(eager, 10), 0);
    EXPECT_EQ(Platform_PrepareFontGlyphs(GetFontDefault(), 10), 0);
    UnloadFont(lazy);
    UnloadFont(eager);
}

TEST_F(LazyFontTest, BadArgumentsGiveNoFont) {
    EXPECT_EQ(Platform_LoadFontLazy(nullptr, 28, S_POINTS, S_POINT_COUNT, 4).texture.id, 0u);
    EXPECT_EQ(Platform_LoadFontLazy("/nonexistent.ttf", 28, S_POINTS, S_POINT_COUNT, 4).texture.id, 0u);
    EXPECT_EQ(Platform_LoadFontLazy(s_path, 0, S_POINTS, S_POINT_COUNT, 4).texture.id, 0u);
    EXPECT_EQ(Platform_LoadFontLazy(s_path, 28, nullptr, 3, 4).texture.id, 0u);
    EXPECT_EQ(Platform_LoadFontLazy(s_path, 28, S_POINTS, 0, 4).texture.id, 0u);
}

}  // namespace
