// The tutorial's world marker: its geometry on screen and at the border
// (the inner frame's margins, the arrow's direction, the label kept inside)
// and its picture in a headless window for the three kinds, on screen and
// off, at two zooms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "render/font_renderer.h"
#include "support/frame.h"
#include "tutorial/tutorial.h"
#include "tutorial/tutorial_guidance.h"

namespace {

constexpr int WIN_W = 1280;
constexpr int WIN_H = 720;
const Color BACKGROUND = {255, 0, 255, 255};  // no marker colour is magenta

// ---------------------------------------------------------------- geometry

TEST(TutorialArrowLayout, TheInnerFrameDecidesOnOrOffScreen) {
    // 1600 x 900: r = 1.25, margins 60 at the sides and bottom, 162.5 on top.
    struct Case {
        Vector2 p;
        bool onScreen;
    };
    const Case cases[] = {
        {{800, 450}, true},    {{60, 450}, true},     {{59.9f, 450}, false}, {{1540, 450}, true},
        {{1540.1f, 450}, false}, {{800, 162.5f}, true}, {{800, 162.4f}, false}, {{800, 840}, true},
        {{800, 840.1f}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        TutorialArrow a;
        Tutorial_LayoutArrow(c.p, 1.0f, 1600, 900, 0.0f, 50.0f, &a);
        EXPECT_EQ(a.onScreen, c.onScreen);
        EXPECT_FLOAT_EQ(a.r, 1.25f);
    }
    // A window that reports no size counts as 1600 x 900 at r = 1.25; the
    // scale stays within 1..2.5.
    TutorialArrow a;
    Tutorial_LayoutArrow({800, 450}, 1.0f, 0, 0, 0.0f, 0.0f, &a);
    EXPECT_EQ(a.W, 1600);
    EXPECT_EQ(a.H, 900);
    EXPECT_FLOAT_EQ(a.r, 1.25f);
    Tutorial_LayoutArrow({800, 450}, 1.0f, 1600, 500, 0.0f, 0.0f, &a);
    EXPECT_FLOAT_EQ(a.r, 1.0f);
    Tutorial_LayoutArrow({800, 450}, 1.0f, 4000, 2160, 0.0f, 0.0f, &a);
    EXPECT_FLOAT_EQ(a.r, 2.5f);
    Tutorial_LayoutArrow({800, 450}, 1.0f, 1600, 900, 0.0f, 0.0f, nullptr);  // ignored
}

TEST(TutorialArrowLayout, OnScreenRingAndPointerScaleWithTheZoom) {
    for (float z : {1.0f, 2.0f}) {
        SCOPED_TRACE(z);
        TutorialArrow a;
        Tutorial_LayoutArrow({640, 400}, z, WIN_W, WIN_H, 0.25f, 0.0f, &a);
        ASSERT_TRUE(a.onScreen);
        EXPECT_FLOAT_EQ(a.ringRadius, (25.0f * 0.5f + 20.0f) * z);
        EXPECT_EQ(a.ringAlpha, 90);
        EXPECT_FLOAT_EQ(a.pointerY, 400.0f - (6.0f * sinf(1.5f) + 45.0f) * z);
    }
}

TEST(TutorialArrowLayout, OffScreenArrowsMeetTheFrameTowardsTheTarget) {
    // 1600 x 900, time 0 (no bob): the inner frame's centre is (800, 501.25).
    TutorialArrow a;
    // Straight above the centre: pinned to the top margin at x = W / 2.
    Tutorial_LayoutArrow({800, -3000}, 1.0f, 1600, 900, 0.0f, 100.0f, &a);
    ASSERT_FALSE(a.onScreen);
    EXPECT_FLOAT_EQ(a.border.x, 800.0f);
    EXPECT_FLOAT_EQ(a.border.y, 162.5f);
    EXPECT_FLOAT_EQ(a.angle, -1.5707964f);
    EXPECT_NEAR(a.tip.x, 800.0f, 1e-3);
    EXPECT_NEAR(a.tip.y, 162.5f - 14.0f * 1.25f, 1e-3);
    // Far to the right: on the right margin, pointing right.
    Tutorial_LayoutArrow({9000, 501.25f}, 1.0f, 1600, 900, 0.0f, 100.0f, &a);
    EXPECT_FLOAT_EQ(a.border.x, 1540.0f);
    EXPECT_NEAR(a.border.y, 501.25f, 1e-3);
    EXPECT_NEAR(a.angle, 0.0f, 1e-6);
    // Down and left in a corner direction: on the frame's edge either way.
    Tutorial_LayoutArrow({-4000, 5000}, 1.0f, 1600, 900, 0.0f, 100.0f, &a);
    const bool onLeft = fabsf(a.border.x - 60.0f) < 1e-3f;
    const bool onBottom = fabsf(a.border.y - 840.0f) < 1e-3f;
    EXPECT_TRUE(onLeft || onBottom);
    EXPECT_GE(a.border.x, 60.0f - 1e-3f);
    EXPECT_LE(a.border.y, 840.0f + 1e-3f);
}

// The label's plate always lies inside the inner frame, whichever border
// the arrow sits on, and stands behind the arrow.
TEST(TutorialArrowLayout, TheLabelPlateStaysInsideTheFrame) {
    const Vector2 targets[] = {{-500, -500}, {3000, -500}, {3000, 3000}, {-500, 3000}, {800, -900}, {-900, 450}};
    const float w = 180.0f;
    for (Vector2 p : targets) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        TutorialArrow a;
        Tutorial_LayoutArrow(p, 1.0f, 1600, 900, 0.3f, w, &a);
        ASSERT_FALSE(a.onScreen);
        const Rectangle b = a.labelBox;
        const float r = 1.25f;
        EXPECT_GE(b.x + 6 * r, 48 * r - 1e-3f);
        EXPECT_LE(b.x + 6 * r + w, 1600 - 48 * r + 1e-3f);
        EXPECT_GE(b.y + 2 * r, 130 * r - 1e-3f);
        EXPECT_LE(b.y + 2 * r + 18 * r, 900 - 48 * r + 1e-3f);
        EXPECT_FLOAT_EQ(b.width, w + 12 * r);
        EXPECT_FLOAT_EQ(b.height, 18 * r);
    }
}

// Straight across or up and down, a long label never slides under its
// arrow, however the arrow bobs.
TEST(TutorialArrowLayout, ALongLabelStaysClearOfItsArrow) {
    const Vector2 targets[] = {{5000, 501.25f}, {-5000, 501.25f}, {800, -5000}, {800, 5000}};
    for (Vector2 p : targets) {
        for (float time : {0.0f, 0.2f, 0.6f}) {
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y << " t " << time);
            TutorialArrow a;
            Tutorial_LayoutArrow(p, 1.0f, 1600, 900, time, 180.0f, &a);
            ASSERT_FALSE(a.onScreen);
            const float x0 = fminf(a.tip.x, fminf(a.baseA.x, a.baseB.x));
            const float x1 = fmaxf(a.tip.x, fmaxf(a.baseA.x, a.baseB.x));
            const float y0 = fminf(a.tip.y, fminf(a.baseA.y, a.baseB.y));
            const float y1 = fmaxf(a.tip.y, fmaxf(a.baseA.y, a.baseB.y));
            const Rectangle b = a.labelBox;
            const bool apart = b.x > x1 || b.x + b.width < x0 || b.y > y1 || b.y + b.height < y0;
            EXPECT_TRUE(apart);
        }
    }
}

// No frame is so small that the arrow loses its direction: a target at the
// frame's very centre (only off screen when the window is narrower than the
// margins) still points somewhere.
TEST(TutorialArrowLayout, ATargetAtTheFramesCentreStillHasADirection) {
    TutorialArrow a;
    const float r = 1.0f;
    const Vector2 centre = {40.0f, (720.0f + 82.0f * r) * 0.5f};
    Tutorial_LayoutArrow(centre, 1.0f, 80, 720, 0.0f, 20.0f, &a);
    ASSERT_FALSE(a.onScreen);
    EXPECT_EQ(a.angle, 0.0f);
    for (float v : {a.border.x, a.border.y, a.tip.x, a.tip.y, a.baseA.x, a.baseB.y, a.labelBox.x, a.labelBox.y})
        EXPECT_TRUE(std::isfinite(v));
}

// ---------------------------------------------------------------- picture

class TutorialArrowDraw : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        InitWindow(WIN_W, WIN_H, "tutorial arrow test");
        FontRenderer_Init();
    }
    static void TearDownTestSuite() {
        FontRenderer_Close();
        CloseWindow();
    }

protected:
    TutorialState t = {};
    Unit units[4] = {};

    void SetUp() override {
        Tutorial_Init(&t);
        AddUnit(0, 1, UNIT_COMPILER, FACTION_BLUE, {480, 576});
        AddUnit(1, 3, UNIT_WORM_PROBE, FACTION_BLUE, {528, 672});
        AddUnit(2, 7, UNIT_WORM_PROBE, FACTION_RED, {1056, 672});
        t.droneId = 7;
    }
    void AddUnit(int slot, int id, int type, int faction, Vector2 pos) {
        Unit &u = units[slot];
        u.id = id;
        u.type = type;
        u.faction = faction;
        u.pos = pos;
        u.active = 1;
    }
    Frame Draw(const Camera2D &cam, float time) {
        return RenderFrame(WIN_W, WIN_H, BACKGROUND, [&] {
            Tutorial_DrawWorldArrow(&t, nullptr, 0, units, 4, nullptr, 0, &cam, time);
        });
    }
    static Camera2D CameraOn(Vector2 target, float zoom) { return {{WIN_W * 0.5f, WIN_H * 0.5f}, target, 0.0f, zoom}; }
};

struct KindCase {
    const char *name;
    int step;
    Vector2 world;  // where that step's marker stands in SetUp's pools
    Color main;
};
const KindCase KINDS[] = {
    {"normal", 1, {744, 696}, {0, 220, 255, 255}},
    {"repair", 3, {480, 576}, {45, 250, 110, 255}},
    {"enemy", 2, {1056, 672}, {255, 45, 65, 255}},
};

TEST_F(TutorialArrowDraw, OnScreenThePointerShowsTheKindsColour) {
    for (const KindCase &k : KINDS) {
        SCOPED_TRACE(k.name);
        t.step = k.step;
        const Frame f = Draw(CameraOn(k.world, 1.0f), 0.0f);
        // Time 0: the pointer's tip 45 above the target, its body 14 tall.
        const int x = WIN_W / 2, yTip = WIN_H / 2 - 45;
        EXPECT_TRUE(Near(f.At(x, yTip - 8), k.main, 8)) << "pointer";
        // The stem under it in the stem colour, over the background.
        EXPECT_FALSE(SameColour(f.At(x, WIN_H / 2 - 20), BACKGROUND)) << "stem";
    }
}

// The repair marker also rings the reach of the compiler's repair; the
// others do not.
TEST_F(TutorialArrowDraw, OnlyTheRepairMarkerRingsTheRepairReach) {
    for (const KindCase &k : KINDS) {
        SCOPED_TRACE(k.name);
        t.step = k.step;
        const Frame f = Draw(CameraOn(k.world, 1.0f), 0.0f);
        // The reach ring's pixels along the row through the target, left of it.
        bool ring = false;
        for (int x = WIN_W / 2 - 146; x <= WIN_W / 2 - 134; x++) ring |= !SameColour(f.At(x, WIN_H / 2), BACKGROUND);
        EXPECT_EQ(ring, k.step == 3);
    }
}

TEST_F(TutorialArrowDraw, AtZoomTwoTheBeaconDoublesAndTheLabelKeepsItsSize) {
    t.step = 1;
    auto RingAt = [](const Frame &f, int from, int to) {
        for (int x = from; x <= to; x++)
            if (!SameColour(f.At(x, WIN_H / 2), BACKGROUND)) return true;
        return false;
    };
    // The label's rows: everything above the pointer's base (59 z above the
    // target at time 0).
    auto LabelRows = [](const Frame &f, float z) {
        int top = WIN_H, bottom = -1;
        for (int y = 0; y < WIN_H / 2 - (int)(59 * z) - 1; y++)
            for (int x = WIN_W / 2 - 150; x < WIN_W / 2 + 150; x++)
                if (!SameColour(f.At(x, y), BACKGROUND)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return bottom - top;
    };
    const Frame one = Draw(CameraOn({744, 696}, 1.0f), 0.0f);
    const Frame two = Draw(CameraOn({744, 696}, 2.0f), 0.0f);
    // The fixed ring (radius 24 z) right of the target.
    EXPECT_TRUE(RingAt(one, WIN_W / 2 + 22, WIN_W / 2 + 24));
    EXPECT_FALSE(RingAt(one, WIN_W / 2 + 26, WIN_W / 2 + 60));
    EXPECT_TRUE(RingAt(two, WIN_W / 2 + 46, WIN_W / 2 + 48));
    EXPECT_FALSE(RingAt(two, WIN_W / 2 + 26, WIN_W / 2 + 38));
    // The label is as tall at both zooms (screen-sized text).
    const int h1 = LabelRows(one, 1.0f), h2 = LabelRows(two, 2.0f);
    EXPECT_GT(h1, 5);
    EXPECT_NEAR(h1, h2, 1);
}

TEST_F(TutorialArrowDraw, OffScreenTheArrowSitsAtTheBorderInTheKindsColour) {
    for (const KindCase &k : KINDS) {
        SCOPED_TRACE(k.name);
        t.step = k.step;
        // The camera 2000 to the left: the target lies far right.
        const Camera2D cam = CameraOn({k.world.x - 2000, k.world.y}, 1.0f);
        const Frame f = Draw(cam, 0.0f);
        TutorialArrow a;
        Tutorial_LayoutArrow(GetWorldToScreen2D(k.world, cam), 1.0f, WIN_W, WIN_H, 0.0f, 100.0f, &a);
        ASSERT_FALSE(a.onScreen);
        EXPECT_NEAR(a.border.x, WIN_W - 48.0f, 1e-3);
        const Vector2 inside = {a.q.x - 2.0f * cosf(a.angle), a.q.y - 2.0f * sinf(a.angle)};
        // The arrow stays whole over its label's plate.
        EXPECT_TRUE(Near(f.At((int)inside.x, (int)inside.y), k.main, 8)) << "arrow";
        // Nothing of the on-screen beacon anywhere near the middle.
        EXPECT_TRUE(SameColour(f.At(WIN_W / 2, WIN_H / 2 - 50), BACKGROUND));
        // The label plate left of the arrow, dark.
        bool plate = false;
        for (int x = (int)a.border.x - 200; x < (int)a.border.x - 40; x++)
            plate |= Near(f.At(x, (int)a.border.y), Over({10, 16, 26, 220}, BACKGROUND), 3);
        EXPECT_TRUE(plate);
    }
}

TEST_F(TutorialArrowDraw, NothingWhenTheTutorialIsOffOrDoneOrTheTargetGone) {
    const Camera2D cam = CameraOn({744, 696}, 1.0f);
    struct Case {
        const char *name;
        void (*change)(TutorialState *, Unit *);
    };
    const Case cases[] = {
        {"switched off", [](TutorialState *t, Unit *) { Tutorial_SetActive(t, false); }},
        {"completed", [](TutorialState *t, Unit *) { t->step = 9; }},
        {"no enemy at the drone step",
         [](TutorialState *t, Unit *u) {
             t->step = 2;
             u[2].active = 0;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        t.step = 1;
        c.change(&t, units);
        const Frame f = Draw(cam, 0.0f);
        bool any = false;
        for (int y = 0; y < WIN_H && !any; y += 2)
            for (int x = 0; x < WIN_W && !any; x += 2) any = !SameColour(f.At(x, y), BACKGROUND);
        EXPECT_FALSE(any);
    }
}

}  // namespace
