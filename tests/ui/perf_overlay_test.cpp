// The performance overlay's record (ring, averages, worst frame, rate) and
// its panel on a headless frame. This executable counts every
// malloc/calloc/realloc of the process: recording and drawing must not
// allocate, they run every frame.
#include "ui/perf_overlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/platform_sys.h"
#include "platform/platform_test.h"
#include "support/alloc_counter.h"
#include "support/frame.h"

namespace {

PerfFrameTimes Times(float frame, float sim = 0, float world = 0, float hud = 0, float present = 0) {
    return PerfFrameTimes{frame, sim, world, hud, present};
}

TEST(PerfOverlay, AveragesRateAndWorstOverTheRecordedFrames) {
    PerfOverlay o;
    PerfOverlay_Reset(&o);
    EXPECT_FALSE(o.visible);
    EXPECT_EQ(PerfOverlay_Fps(&o), 0.0f);
    EXPECT_EQ(PerfOverlay_WorstFrame(&o), 0.0f);
    const PerfFrameTimes a = Times(0.010f, 0.001f, 0.002f, 0.003f, 0.004f);
    const PerfFrameTimes b = Times(0.030f, 0.003f, 0.004f, 0.005f, 0.006f);
    PerfOverlay_Record(&o, &a);
    PerfOverlay_Record(&o, &b);
    const PerfFrameTimes avg = PerfOverlay_Average(&o);
    EXPECT_FLOAT_EQ(avg.frame, 0.020f);
    EXPECT_FLOAT_EQ(avg.sim, 0.002f);
    EXPECT_FLOAT_EQ(avg.world, 0.003f);
    EXPECT_FLOAT_EQ(avg.hud, 0.004f);
    EXPECT_FLOAT_EQ(avg.present, 0.005f);
    EXPECT_FLOAT_EQ(PerfOverlay_Fps(&o), 50.0f);  // two frames in 40 ms
    EXPECT_FLOAT_EQ(PerfOverlay_WorstFrame(&o), 0.030f);
}

TEST(PerfOverlay, TheRingKeepsOnlyTheLatestFramesAndCleansBadFigures) {
    PerfOverlay o;
    PerfOverlay_Reset(&o);
    // A history of slow frames, then a full ring of fast ones: the slow ones
    // are gone from every figure.
    for (int i = 0; i < 10; i++) {
        const PerfFrameTimes slow = Times(0.100f, 0.050f);
        PerfOverlay_Record(&o, &slow);
    }
    for (int i = 0; i < PERF_OVERLAY_HISTORY; i++) {
        const PerfFrameTimes fast = Times(0.010f, 0.001f);
        PerfOverlay_Record(&o, &fast);
    }
    EXPECT_EQ(o.count, PERF_OVERLAY_HISTORY);
    EXPECT_FLOAT_EQ(PerfOverlay_WorstFrame(&o), 0.010f);
    EXPECT_NEAR(PerfOverlay_Fps(&o), 100.0f, 0.01f);
    EXPECT_NEAR(PerfOverlay_Average(&o).sim, 0.001f, 1e-6f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const PerfFrameTimes bad[] = {Times(-1.0f, -1.0f, -1.0f, -1.0f, -1.0f), Times(nan, nan, nan, nan, nan),
                                  Times(inf, inf, inf, inf, inf)};
    PerfOverlay_Reset(&o);
    for (const PerfFrameTimes &t : bad) PerfOverlay_Record(&o, &t);
    const PerfFrameTimes avg = PerfOverlay_Average(&o);
    EXPECT_EQ(avg.frame, 0.0f);
    EXPECT_EQ(avg.sim + avg.world + avg.hud + avg.present, 0.0f);
    EXPECT_EQ(PerfOverlay_Fps(&o), 0.0f);

    // Null records are ignored everywhere.
    PerfOverlay_Reset(nullptr);
    PerfOverlay_Toggle(nullptr);
    PerfOverlay_Record(nullptr, &bad[0]);
    PerfOverlay_Record(&o, nullptr);
    EXPECT_EQ(PerfOverlay_Fps(nullptr), 0.0f);
    EXPECT_EQ(PerfOverlay_Average(nullptr).frame, 0.0f);
}

class PerfOverlayDraw : public ::testing::Test {
protected:
    static constexpr int W = 640, H = 400;
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        InitWindow(W, H, "perf overlay");
        Platform_SetFrameTime(1.0f / 60.0f);
    }
    static void TearDownTestSuite() { CloseWindow(); }
};

// Shown, the panel covers its rectangle (dark, with the graph and text
// inside) and nothing outside it; hidden, nothing at all.
TEST_F(PerfOverlayDraw, PanelOnlyWhileShownAndOnlyInItsRectangle) {
    const Color backdrop = {200, 200, 200, 255};
    PerfOverlay o;
    PerfOverlay_Reset(&o);
    for (int i = 0; i < PERF_OVERLAY_HISTORY; i++) {
        // Half the frames miss 30 fps: their bars reach the graph's top part.
        const PerfFrameTimes t = Times(i % 2 ? 0.045f : 0.012f, 0.001f, 0.002f, 0.001f, 0.005f);
        PerfOverlay_Record(&o, &t);
    }
    const Frame hidden = RenderFrame(W, H, backdrop, [&] { PerfOverlay_Draw(&o, W, H, 1.0f, "software"); });
    for (int y = 0; y < H; y += 7)
        for (int x = 0; x < W; x += 7) ASSERT_TRUE(SameColour(hidden.At(x, y), backdrop)) << x << "," << y;

    PerfOverlay_Toggle(&o);
    ASSERT_TRUE(o.visible);
    const Frame shown = RenderFrame(W, H, backdrop, [&] { PerfOverlay_Draw(&o, W, H, 1.0f, "software"); });
    const Rectangle r = PerfOverlay_PanelRect(W, H, 1.0f);
    ASSERT_GT(r.width, 0.0f);
    ASSERT_LE(r.x + r.width, (float)W);
    ASSERT_LE(r.y + r.height, (float)H);
    int changedOutside = 0, dark = 0, lit = 0, red = 0;
    for (int y = 0; y < H; y++) {
        for (int x = 0; x < W; x++) {
            const Color c = shown.At(x, y);
            const bool inside = x >= (int)r.x && x < (int)(r.x + r.width) && y >= (int)r.y && y < (int)(r.y + r.height);
            if (!inside) {
                changedOutside += !SameColour(c, backdrop);
                continue;
            }
            dark += c.r < 60 && c.g < 60 && c.b < 60;
            lit += c.g > 150 && c.b > 150;  // text and marks
            red += c.r > 150 && c.g < 120 && c.b < 120;  // the slow frames' bars
        }
    }
    EXPECT_EQ(changedOutside, 0);
    EXPECT_GT(dark, (int)(r.width * r.height) / 2);
    EXPECT_GT(lit, 100);
    EXPECT_GT(red, 100);
}

// The renderer line names what really draws the window.
TEST_F(PerfOverlayDraw, RendererLineIsTheWindowsRenderer) {
    PlatformRenderInfo info;
    ASSERT_TRUE(Platform_GetRenderInfo(&info));
    const std::string line = PerfOverlay_RendererLine();
    EXPECT_EQ(line.rfind(info.name, 0), 0u) << line;
    EXPECT_NE(line.find(info.msaaSamples > 0 ? "MSAA on" : "MSAA off"), std::string::npos) << line;
    EXPECT_NE(line.find(info.vsync ? "vsync on" : "vsync off"), std::string::npos) << line;
}

// Once its glyphs are prepared, a frame of recording and drawing the shown
// panel (figures formatted, graph of a full ring) allocates nothing.
TEST_F(PerfOverlayDraw, RecordingAndDrawingAllocateNothing) {
#ifdef LATTICE_SANITIZE
    GTEST_SKIP() << "the sanitizer build does not count allocations";
#endif
    PerfOverlay o;
    PerfOverlay_Reset(&o);
    PerfOverlay_Toggle(&o);
    long total = 0;
    for (int frame = 0; frame < PERF_OVERLAY_HISTORY + 20; frame++) {
        const PerfFrameTimes t = Times(0.010f + 0.0003f * (float)(frame % 97), 0.001f * (float)(frame % 7), 0.0021f,
                                       0.0013f, 0.0047f);
        BeginDrawing();
        ClearBackground(BLACK);
        const long before = AllocationsSoFar();
        PerfOverlay_Record(&o, &t);
        PerfOverlay_Draw(&o, W, H, 1.0f, "opengl (cpu)  MSAA off  vsync on");
        if (frame >= 3) total += AllocationsSoFar() - before;  // the first frames warm the glyphs
        EndDrawing();
    }
    EXPECT_EQ(total, 0);
    EXPECT_GT(Platform_GetDrawSubmissions(), 0);
}

}  // namespace
