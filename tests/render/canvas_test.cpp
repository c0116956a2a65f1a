/*
 * Checks the canvas drawing calls by drawing onto a zeroed pixel buffer that the test owns, then
 * comparing the exact set of changed pixels with coverage worked out by hand. TestCanvas wraps a
 * std::vector<Color> in a Canvas whose pixels point into that vector, so each case starts
 * transparent black and touched() reports what a call wrote. The cases cover the faction palette,
 * discs, circle outlines, lines, rectangle outlines and bevel boxes. They also cover clipping at
 * each edge, verbatim writes, the alpha-driven outline ring, the fixed-size tile canvas and null
 * inputs. Only the upload test opens a window, which it needs to create textures.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_test.h"
#include "render/canvas.h"

namespace {

using Points = std::set<std::pair<int, int>>;

// A zeroed canvas the test owns, like a painter's buffer.
struct TestCanvas {
    std::vector<Color> buf;
    Canvas c;
    // buf is declared before c, so buf is filled first; c then starts with a null pointer and is
    // pointed at buf's storage. That pointer stays valid only while buf is neither resized nor
    // moved, and a copied TestCanvas would still point at the original's buffer, so each case
    // builds its canvas in place.
    TestCanvas(int w, int h) : buf((size_t)w * h, Color{0, 0, 0, 0}), c{w, h, nullptr} { c.pixels = buf.data(); }
    // Row-major with no bounds check: on a 9-wide canvas (4, 4) is index 4 * 9 + 4 = 40, so
    // callers keep x and y inside the canvas.
    Color at(int x, int y) const { return buf[(size_t)y * c.width + x]; }
    // Every pixel that is no longer transparent black.
    Points touched() const {
        // A write of transparent black cannot be told from the initial state, which is why the
        // verbatim-write test reads such a pixel with at() instead.
        Points p;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                Color k = at(x, y);
                if (k.r || k.g || k.b || k.a) p.insert({x, y});
            }
        return p;
    }
};

// All four channels are compared, alpha included, since several tests hinge on alpha alone.
bool Same(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Opaque and non-zero in every colour channel, so each pixel it lands on shows up in touched().
constexpr Color INK = {200, 10, 20, 255};

}  // namespace

// Factions 1 to 4 each get their own accent triple, while 0, 5 and -1 all get the same neutral
// one, so values outside 1..4 fall back to it. The hull, outline, metal, glass and hazard entries
// are the same for every faction.
TEST(Palette, FactionTrimAndSharedEntries) {
    struct Row {
        int faction;
        Color accent, dark, light;
    };
    const Row rows[] = {
        {1, {0, 225, 255, 255}, {0, 110, 175, 255}, {180, 248, 255, 255}},
        {2, {255, 45, 65, 255}, {160, 20, 35, 255}, {255, 175, 185, 255}},
        {3, {46, 204, 113, 255}, {25, 120, 65, 255}, {165, 245, 200, 255}},
        {4, {255, 200, 40, 255}, {170, 125, 20, 255}, {255, 235, 160, 255}},
        {0, {160, 180, 200, 255}, {75, 90, 105, 255}, {215, 230, 245, 255}},
        {5, {160, 180, 200, 255}, {75, 90, 105, 255}, {215, 230, 245, 255}},
        {-1, {160, 180, 200, 255}, {75, 90, 105, 255}, {215, 230, 245, 255}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.faction);
        FactionPalette p = Canvas_GetPalette(row.faction);
        EXPECT_TRUE(Same(p.accent, row.accent));
        EXPECT_TRUE(Same(p.accentDark, row.dark));
        EXPECT_TRUE(Same(p.accentLight, row.light));
        EXPECT_TRUE(Same(p.hull, {52, 64, 78, 255}));
        EXPECT_TRUE(Same(p.hullDark, {32, 40, 50, 255}));
        EXPECT_TRUE(Same(p.hullLight, {86, 104, 126, 255}));
        EXPECT_TRUE(Same(p.outline, {14, 18, 24, 255}));
        EXPECT_TRUE(Same(p.metal, {44, 48, 56, 255}));
        EXPECT_TRUE(Same(p.metalDark, {24, 28, 34, 255}));
        EXPECT_TRUE(Same(p.glass, {120, 220, 240, 220}));
        EXPECT_TRUE(Same(p.hazard, {255, 210, 10, 255}));
    }
}

TEST(Canvas, DiscCoverage) {
    TestCanvas t(9, 9);
    // Radius 0 still sets the centre pixel.
    Canvas_FillCircle(&t.c, 4, 4, 0, INK);
    EXPECT_EQ(t.touched(), (Points{{4, 4}}));

    TestCanvas d(9, 9);
    // The disc is every pixel with dx^2 + dy^2 <= r^2: for r = 2 that is the centre, four axis
    // neighbours at 1, four diagonals at 2 and four axis points at 4, thirteen in all; (±2, ±1) at
    // 5 stays out.
    Canvas_FillCircle(&d.c, 4, 4, 2, INK);
    Points expect = {{4, 4}, {3, 4}, {5, 4}, {4, 3}, {4, 5}, {3, 3}, {5, 3},
                     {3, 5}, {5, 5}, {2, 4}, {6, 4}, {4, 2}, {4, 6}};
    EXPECT_EQ(d.touched(), expect);
    EXPECT_EQ(d.touched().size(), 13u);

    // Radius 3 includes (±3, 0) but not (±2, ±3) whose d^2 = 13 > 9; (2, 2) has 8.
    TestCanvas e(9, 9);
    Canvas_FillCircle(&e.c, 4, 4, 3, INK);
    // Counting by columns for r = 3: dx = 0 gives 7 pixels, dx = ±1 and ±2 give 5 each (dy up to
    // ±2), dx = ±3 gives 1 each, so 7 + 20 + 2 = 29.
    EXPECT_EQ(e.touched().size(), 29u);
    EXPECT_TRUE(e.touched().count({6, 6}));
    EXPECT_FALSE(e.touched().count({6, 7}));
}

TEST(Canvas, CircleLinesCoverage) {
    TestCanvas t(5, 5);
    // As with the disc, radius 0 marks only the centre.
    Canvas_DrawCircleLines(&t.c, 2, 2, 0, INK);
    EXPECT_EQ(t.touched(), (Points{{2, 2}}));

    // r = 2: x=0,y=2 (d=-1) -> x=1,y=2 (d=9) -> x=2,y=1 stops.
    TestCanvas r2(5, 5);
    Canvas_DrawCircleLines(&r2.c, 2, 2, 2, INK);
    Points expect = {{2, 4}, {2, 0}, {4, 2}, {0, 2}, {3, 4}, {1, 4}, {3, 0}, {1, 0},
                     {4, 3}, {0, 3}, {4, 1}, {0, 1}};
    EXPECT_EQ(r2.touched(), expect);

    // r = 5 walks (0,5) (1,5) (2,4) (3,3): the diagonal step lands on (3,3),
    // so (3,4) stays empty although a rounded circle would take it.
    TestCanvas r5(11, 11);
    Canvas_DrawCircleLines(&r5.c, 5, 5, 5, INK);
    Points p = r5.touched();
    EXPECT_TRUE(p.count({5 + 1, 5 + 5}));
    EXPECT_TRUE(p.count({5 + 2, 5 + 4}));
    EXPECT_TRUE(p.count({5 + 4, 5 + 2}));
    EXPECT_TRUE(p.count({5 - 3, 5 - 3}));
    EXPECT_FALSE(p.count({5 + 3, 5 + 4}));
    EXPECT_FALSE(p.count({5 + 2, 5 + 5}));
    // For r > 0 the outline leaves the centre empty.
    EXPECT_FALSE(p.count({5, 5}));
    // Mirrored eight ways the octant gives 4 pixels from (0,5), 8 from (1,5), 8 from (2,4) and 4
    // from (3,3), since axis and diagonal points land on each other in pairs: 24.
    EXPECT_EQ(p.size(), 24u);

    // Larger radii, walked by hand from d = 3 - 2r: the first octant (x <= y),
    // mirrored eight ways. r = 6 ends on the diagonal after an even step at
    // x = 3; r = 11 takes diagonal steps at x = 3, 5, 6 and 7.
    struct Ring {
        int r;
        std::vector<std::pair<int, int>> octant;
    };
    // The centre 12 on a 25 by 25 canvas keeps r = 11 inside, from 1 to 23 on each axis.
    const Ring rings[] = {
        {6, {{0, 6}, {1, 6}, {2, 5}, {3, 5}, {4, 4}}},
        {11, {{0, 11}, {1, 11}, {2, 11}, {3, 10}, {4, 10}, {5, 9}, {6, 8}, {7, 7}}},
    };
    for (const Ring &ring : rings) {
        SCOPED_TRACE(ring.r);
        Points expect;
        for (const auto &o : ring.octant)
            for (int sx : {-1, 1})
                for (int sy : {-1, 1}) {
                    // The point and its swap across the diagonal are both added for each sign
                    // pair; the set drops the duplicates that axis and diagonal points produce.
                    expect.insert({12 + sx * o.first, 12 + sy * o.second});
                    expect.insert({12 + sx * o.second, 12 + sy * o.first});
                }
        TestCanvas big(25, 25);
        Canvas_DrawCircleLines(&big.c, 12, 12, ring.r, INK);
        EXPECT_EQ(big.touched(), expect);
    }
}

TEST(Canvas, LineCoverage) {
    struct Case {
        int x0, y0, x1, y1;
        Points expect;
    };
    const Case cases[] = {
        {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        // Walked the other way the same segment takes other pixels.
        {4, 2, 0, 0, {{4, 2}, {3, 2}, {2, 1}, {1, 1}, {0, 0}}},
        {2, 2, 2, 2, {{2, 2}}},
        {0, 3, 3, 0, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
        {1, 4, 5, 4, {{1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}}},
        // Starts off the canvas: only the part inside is set, nothing wraps.
        {-2, 1, 2, 1, {{0, 1}, {1, 1}, {2, 1}}},
        {1, -2, 1, 2, {{1, 0}, {1, 1}, {1, 2}}},
        // 2 err = -dy exactly: the x step waits (strict test), the y step goes.
        {0, 0, 1, 2, {{0, 0}, {0, 1}, {1, 2}}},
    };
    // Each case starts on a fresh 6 by 6 canvas and must match its set exactly, so a change in
    // which coordinate steps first on a tie moves a pixel and fails.
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.x0 << "," << k.y0 << " -> " << k.x1 << "," << k.y1);
        TestCanvas t(6, 6);
        Canvas_DrawLine(&t.c, k.x0, k.y0, k.x1, k.y1, INK);
        EXPECT_EQ(t.touched(), k.expect);
    }
}

TEST(Canvas, LineWhollyOffCanvasEndsAndChangesNothing) {
    TestCanvas t(6, 6);
    // Wholly left of and above the canvas.
    Canvas_DrawLine(&t.c, -50, -3, -1, -40, INK);
    // Wholly to the right.
    Canvas_DrawLine(&t.c, 10, 0, 20, 5, INK);
    // 200 001 columns long yet below the bottom row for its whole length, so the walk must run to
    // its end without a single write.
    Canvas_DrawLine(&t.c, -100000, 7, 100000, 9, INK);
    EXPECT_TRUE(t.touched().empty());
}

TEST(Canvas, RectLinesCoverage) {
    TestCanvas t(6, 6);
    // Arguments are x, y, width, height: this outline spans columns 1 to 4 and rows 1 to 3, four
    // pixels on top and bottom plus the two side pixels of row 2.
    Canvas_DrawRectLines(&t.c, 1, 1, 4, 3, INK);
    Points expect = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 3}, {2, 3}, {3, 3},
                     {4, 3}, {1, 2}, {4, 2}};
    EXPECT_EQ(t.touched(), expect);

    TestCanvas flat(6, 6);
    // A height of 1 draws one row, its top and bottom edges falling on the same pixels.
    Canvas_DrawRectLines(&flat.c, 0, 2, 3, 1, INK);
    EXPECT_EQ(flat.touched(), (Points{{0, 2}, {1, 2}, {2, 2}}));
}

TEST(Canvas, FillRectAndClipping) {
    TestCanvas t(4, 4);
    // Clipped to columns 0 and 1 (from -1 with width 3) and rows 2 and 3 (the rest of height 5
    // lies below).
    Canvas_FillRect(&t.c, -1, 2, 3, 5, INK);
    EXPECT_EQ(t.touched(), (Points{{0, 2}, {1, 2}, {0, 3}, {1, 3}}));
    // Zero width, then negative height: neither writes anything.
    Canvas_FillRect(&t.c, 2, 0, 0, 3, {1, 1, 1, 255});
    Canvas_FillRect(&t.c, 2, 0, 3, -1, {1, 1, 1, 255});
    EXPECT_EQ(t.touched().size(), 4u);
    // Everything off the canvas, every primitive: no pixel changes, no wrap.
    Canvas_FillCircle(&t.c, -10, 2, 3, INK);
    Canvas_DrawCircleLines(&t.c, 2, 20, 3, INK);
    Canvas_DrawRectLines(&t.c, 5, 5, 3, 3, INK);
    Canvas_DrawBevelBox(&t.c, -9, 0, 4, 4, INK, INK, INK);
    // With a row-major index and no clip, (4, 0) would land on (0, 1) and (-1, 1) on (3, 0).
    Canvas_SetPixel(&t.c, 4, 0, INK);
    Canvas_SetPixel(&t.c, -1, 1, INK);
    EXPECT_EQ(t.touched().size(), 4u);
    // Nor a rectangle running past the right edge.
    TestCanvas edge(4, 4);
    // Columns 2 and 3 are all the 4-wide canvas has; column 4 must be dropped, not written as
    // column 0 of the next row.
    Canvas_FillRect(&edge.c, 2, 0, 3, 2, INK);
    EXPECT_EQ(edge.touched(), (Points{{2, 0}, {3, 0}, {2, 1}, {3, 1}}));
    // A right-edge disc must not spill onto the next row's left side.
    TestCanvas w(4, 4);
    Canvas_FillCircle(&w.c, 3, 1, 1, INK);
    // The disc's right neighbour (4, 1) is off the canvas and would otherwise be index 8, which is
    // (0, 2).
    EXPECT_EQ(w.touched(), (Points{{3, 0}, {2, 1}, {3, 1}, {3, 2}}));
}

// Glass has alpha 220, so blending it over white would change the pixel; the exact match shows it
// is stored as given. The transparent black dot likewise replaces the white pixel with zeros
// instead of leaving it as it was.
TEST(Canvas, WritesAreVerbatimNotBlended) {
    TestCanvas t(3, 3);
    Canvas_FillRect(&t.c, 0, 0, 3, 3, {255, 255, 255, 255});
    const Color glass = Canvas_GetPalette(1).glass;
    Canvas_SetPixel(&t.c, 1, 1, glass);
    EXPECT_TRUE(Same(t.at(1, 1), glass));
    Canvas_FillCircle(&t.c, 0, 0, 0, {0, 0, 0, 0});
    EXPECT_TRUE(Same(t.at(0, 0), {0, 0, 0, 0}));
}

TEST(Canvas, BevelBoxEdges) {
    const Color F = {1, 1, 1, 255}, L = {2, 2, 2, 255}, D = {3, 3, 3, 255};
    TestCanvas t(6, 5);
    // The top row and left column take the light shade, the bottom row and right column the dark
    // one, and dark wins both shared corners: (4, 1) and (1, 3) are D while (1, 1) is L. Only the
    // inner pixels get the fill.
    Canvas_DrawBevelBox(&t.c, 1, 1, 4, 3, F, L, D);
    // Rows 1..3, columns 1..4.
    const char *expect[5] = {
        "......",
        ".LLLD.",
        ".LFFD.",
        ".DDDD.",
        "......",
    };
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            Color got = t.at(x, y);
            switch (expect[y][x]) {
            case 'F': EXPECT_TRUE(Same(got, F)); break;
            case 'L': EXPECT_TRUE(Same(got, L)); break;
            case 'D': EXPECT_TRUE(Same(got, D)); break;
            default: EXPECT_EQ(got.a, 0);
            }
        }

    // One row or one column thick: all of it is shade.
    TestCanvas row(5, 3);
    // A single row is both top and bottom edge; ending up all dark shows that the dark edges are
    // laid over the light ones.
    Canvas_DrawBevelBox(&row.c, 0, 1, 5, 1, F, L, D);
    for (int x = 0; x < 5; ++x) EXPECT_TRUE(Same(row.at(x, 1), D)) << x;
    TestCanvas col(3, 5);
    Canvas_DrawBevelBox(&col.c, 1, 0, 1, 5, F, L, D);
    for (int y = 0; y < 5; ++y) EXPECT_TRUE(Same(col.at(1, y), D)) << y;
}

TEST(Canvas, OutlineRing) {
    const Color O = Canvas_GetPalette(0).outline;
    TestCanvas empty(5, 5);
    // Unlike the primitives, it takes a width, a height and a raw buffer, not a Canvas.
    Canvas_AddOutline(5, 5, empty.buf.data(), O);
    EXPECT_TRUE(empty.touched().empty());

    // Alpha 100 neither gets a ring nor is itself outlined; 101 gets the 3x3 ring.
    for (int alpha : {100, 101, 220}) {
        SCOPED_TRACE(alpha);
        TestCanvas t(5, 5);
        Canvas_SetPixel(&t.c, 2, 2, {9, 9, 9, (unsigned char)alpha});
        Canvas_AddOutline(5, 5, t.buf.data(), O);
        int ring = 0;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) {
                if (x == 2 && y == 2) {
                    EXPECT_EQ(t.at(x, y).a, alpha);
                    continue;
                }
                // The ring is the 3 by 3 block around the pixel minus the pixel itself, eight
                // places, and it appears only when the pixel's alpha is above 100.
                bool near = x >= 1 && x <= 3 && y >= 1 && y <= 3;
                if (near && alpha > 100) {
                    EXPECT_TRUE(Same(t.at(x, y), O)) << x << "," << y;
                    ++ring;
                } else {
                    EXPECT_EQ(t.at(x, y).a, 0) << x << "," << y;
                }
            }
        EXPECT_EQ(ring, alpha > 100 ? 8 : 0);
    }
}

// Pixels written as outline in this pass never seed more outline; otherwise the ring would spread
// across the whole empty buffer. The corner pixel's ring is (1, 0) and (0, 1), (1, 1) keeps its
// alpha 50, and (2, 0) stays empty, so four pixels are changed, counting the source.
TEST(Canvas, OutlineDoesNotGrowFromItselfAndSkipsTranslucent) {
    const Color O = {14, 18, 24, 255};
    // A pixel in the corner: the ring stays inside the buffer, one pixel wide.
    TestCanvas t(6, 6);
    Canvas_SetPixel(&t.c, 0, 0, INK);
    // A translucent pixel (alpha 50) next to empty space: it is not outlined
    // and, being non-zero, it does not turn into outline either.
    Canvas_SetPixel(&t.c, 1, 1, {5, 5, 5, 50});
    Canvas_AddOutline(6, 6, t.buf.data(), O);
    EXPECT_TRUE(Same(t.at(1, 0), O));
    EXPECT_TRUE(Same(t.at(0, 1), O));
    EXPECT_EQ(t.at(1, 1).a, 50);
    EXPECT_EQ(t.at(2, 0).a, 0);
    EXPECT_EQ(t.at(2, 2).a, 0);
    EXPECT_EQ(t.touched().size(), 4u);
    // Null and degenerate buffers are ignored.
    Canvas_AddOutline(0, 5, t.buf.data(), O);
    Canvas_AddOutline(5, 5, nullptr, O);
}

TEST(TileCanvas, SameCoverageOpaqueBorderAndSizeGuard) {
    TestCanvas tile(TCANVAS_SIZE, TCANVAS_SIZE);
    // Same steps as Canvas_DrawLine for the same endpoints, and the colour is stored with its
    // alpha of 128 unchanged.
    TCanvas_DrawLine(&tile.c, 0, 0, 4, 2, {28, 42, 58, 128});
    EXPECT_EQ(tile.touched(), (Points{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}));
    EXPECT_EQ(tile.at(2, 1).a, 128);  // the line keeps its alpha

    TestCanvas frame(TCANVAS_SIZE, TCANVAS_SIZE);
    // The border is written opaque although alpha 0 was passed. A 48 by 48 frame has 4 * 48 - 4 =
    // 188 = 4 * 47 pixels, since the corners are shared, and the inside stays empty.
    TCanvas_DrawRectLines(&frame.c, 0, 0, 48, 48, {28, 42, 58, 0});
    EXPECT_EQ(frame.touched().size(), 4u * 47u);
    EXPECT_TRUE(Same(frame.at(47, 47), {28, 42, 58, 255}));
    EXPECT_TRUE(Same(frame.at(0, 20), {28, 42, 58, 255}));
    EXPECT_EQ(frame.at(1, 1).a, 0);

    TestCanvas wrong(32, 32);
    // The tile calls do nothing on a canvas whose size differs from TCANVAS_SIZE, even with
    // coordinates inside it.
    TCanvas_DrawLine(&wrong.c, 0, 0, 5, 5, INK);
    TCanvas_DrawRectLines(&wrong.c, 0, 0, 5, 5, INK);
    EXPECT_TRUE(wrong.touched().empty());
}

TEST(Canvas, NullCanvasIsIgnored) {
    Canvas_FillCircle(nullptr, 0, 0, 3, INK);
    Canvas_DrawLine(nullptr, 0, 0, 3, 3, INK);
    Canvas_DrawRectLines(nullptr, 0, 0, 3, 3, INK);
    Canvas_DrawBevelBox(nullptr, 0, 0, 3, 3, INK, INK, INK);
    Canvas_DrawCircleLines(nullptr, 0, 0, 3, INK);
    Canvas_FillRect(nullptr, 0, 0, 3, 3, INK);
    Canvas_SetPixel(nullptr, 0, 0, INK);
    // A canvas with a size but no pixels is ignored too.
    Canvas bad{4, 4, nullptr};
    Canvas_FillRect(&bad, 0, 0, 3, 3, INK);
    // A null pixel buffer uploads nothing, and texture id 0 marks that.
    EXPECT_EQ(Canvas_UploadTexture(4, 4, nullptr).id, 0u);
}

// The upload keeps the pixels crisp: drawn four times larger, every screen
// pixel is one of the texels, never a blend of two.
TEST(CanvasUpload, PointFilteredTexturesOfTheBufferSize) {
    // The last argument 0 keeps a video driver already chosen in the environment and sets dummy
    // only when none is.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    SetTraceLogLevel(LOG_WARNING);
    InitWindow(64, 48, "canvas upload test");
    ASSERT_TRUE(IsWindowReady());

    TestCanvas t(4, 2);
    const Color a = {250, 20, 10, 255}, b = {10, 30, 240, 255};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) Canvas_SetPixel(&t.c, x, y, (x + y) % 2 ? a : b);
    Texture2D tex = Canvas_UploadTexture(4, 2, t.buf.data());
    ASSERT_NE(tex.id, 0u);
    EXPECT_EQ(tex.width, 4);
    EXPECT_EQ(tex.height, 2);

    BeginDrawing();
    ClearBackground(Color{0, 0, 0, 255});
    // The 4 by 2 texture is stretched to 16 by 8, so each texel should cover a 4 by 4 block of
    // screen pixels.
    DrawTexturePro(tex, Rectangle{0, 0, 4, 2}, Rectangle{0, 0, 16, 8}, Vector2{0, 0}, 0.0f, WHITE);
    EndDrawing();
    std::vector<unsigned char> frame(64 * 48 * 4);
    ASSERT_TRUE(Platform_ReadFrame(frame.data(), 64, 48));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const unsigned char *p = &frame[((size_t)y * 64 + x) * 4];
            // Screen pixel (x, y) maps to texel (x / 4, y / 4); with point filtering every pixel
            // equals that texel exactly, while linear filtering would mix a and b near block
            // borders.
            const Color want = ((x / 4) + (y / 4)) % 2 ? a : b;
            EXPECT_TRUE(p[0] == want.r && p[1] == want.g && p[2] == want.b) << x << "," << y;
        }
    UnloadTexture(tex);

    TestCanvas tile(TCANVAS_SIZE, TCANVAS_SIZE);
    // The tile upload takes only pixels, its size being fixed at TCANVAS_SIZE.
    Texture2D tileTex = TCanvas_UploadTexture(tile.buf.data());
    EXPECT_NE(tileTex.id, 0u);
    EXPECT_EQ(tileTex.width, TCANVAS_SIZE);
    EXPECT_EQ(tileTex.height, TCANVAS_SIZE);
    UnloadTexture(tileTex);
    CloseWindow();
}
