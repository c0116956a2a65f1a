// The replay bar's rules that need no window: what a click on each of its
// controls asks for, which timeline second a click lands on, which controls
// answer while a seek runs or after a failed check, and a layout whose
// controls stay inside the bar, apart, at the game's screen sizes.
#include <gtest/gtest.h>

#include "ui/replay_bar.h"

namespace {

// The midpoint of a rectangle, used as the click point for each control.
Vector2 Centre(Rectangle r) { return {r.x + r.width * 0.5f, r.y + r.height * 0.5f}; }

// This containment check has no slack: edges must lie exactly within.
bool Inside(Rectangle inner, Rectangle outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// Strict comparisons mean two controls that only share an edge do not count as overlapping.
bool Overlap(Rectangle a, Rectangle b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// A running replay at speed 1 and tick 300, with faction bits 1 and 2 set. With those two factions
// the bar gets three view buttons, view[0] to view[2].
ReplayBarView Playing(uint32_t endTick) {
    ReplayBarView v = {};
    v.playing = true;
    v.speed = 1;
    v.tick = 300;
    v.endTick = endTick;
    v.factions = (1u << 1) | (1u << 2);
    return v;
}

TEST(ReplayBar, EachControlAsksForItsAction) {
    const ReplayBarView v = Playing(9000);
    ReplayBarLayout l;
    ReplayBar_Compute(&v, 1600, 900, 1.0f, &l);
    struct Case {
        Rectangle r;
        int kind, value;
    } cases[] = {
        {l.play, REPLAY_BAR_PLAY_TOGGLE, 0},  {l.back30, REPLAY_BAR_SKIP, -30}, {l.forward30, REPLAY_BAR_SKIP, 30},
        {l.speed[0], REPLAY_BAR_SPEED, 1},    {l.speed[1], REPLAY_BAR_SPEED, 2}, {l.speed[2], REPLAY_BAR_SPEED, 4},
        {l.speed[3], REPLAY_BAR_SPEED, 8},    {l.view[0], REPLAY_BAR_VIEW, 0},   {l.view[1], REPLAY_BAR_VIEW, 1},
        {l.view[2], REPLAY_BAR_VIEW, 2},      {l.exit, REPLAY_BAR_LEAVE, 0},
    };
    for (const Case &c : cases) {
        // Clicking each control's centre must give its kind and value: skips of -30 and 30, speeds
        // 1, 2, 4 and 8 for speed[0] to speed[3], and views 0 to 2.
        const ReplayBarAction a = ReplayBar_Click(&v, &l, Centre(c.r));
        EXPECT_EQ(a.kind, c.kind) << c.r.x;
        EXPECT_EQ(a.value, c.value) << c.r.x;
    }
    // Factions not in the match get no button; the bar's empty space and
    // the world outside it ask for nothing.
    EXPECT_EQ(l.view[3].width, 0.0f);
    EXPECT_EQ(l.view[4].width, 0.0f);
    // A point 2 px inside the bar's top-left corner is on the bar but on no control, so it asks
    // for nothing.
    EXPECT_EQ(ReplayBar_Click(&v, &l, {l.bar.x + 2.0f, l.bar.y + 2.0f}).kind, REPLAY_BAR_NONE);
    EXPECT_EQ(ReplayBar_Click(&v, &l, {800.0f, 300.0f}).kind, REPLAY_BAR_NONE);
    EXPECT_FALSE(ReplayBar_IsMouseOver(&l, {800.0f, 300.0f}));
    EXPECT_TRUE(ReplayBar_IsMouseOver(&l, Centre(l.timeline)));
}

TEST(ReplayBar, ATimelineClickLandsOnTheNearestWholeSecond) {
    // An end tick of 9000 is five minutes, so a second is 30 ticks. A timeline x maps to the
    // nearest multiple of 30, clamped to 0..endTick. For example, 0.2504 of the width gives
    // 2253.6, which becomes 2250; 1/3 gives 3000; -0.2 gives 0; 1.3 gives 9000.
    ReplayBarView v = Playing(9000);  // five minutes
    ReplayBarLayout l;
    ReplayBar_Compute(&v, 1600, 900, 1.25f, &l);
    const Rectangle t = l.timeline;
    struct Case {
        float frac;
        uint32_t tick;
    } cases[] = {{0.0f, 0}, {-0.2f, 0}, {0.5f, 4500}, {0.25f, 2250}, {1.0f / 3.0f, 3000},
                 {0.2504f, 2250}, {1.0f, 9000}, {1.3f, 9000}};
    for (const Case &c : cases) {
        const float x = t.x + t.width * c.frac;
        EXPECT_EQ(ReplayBar_TimelineTick(&l, v.endTick, x), c.tick) << c.frac;
        if (c.frac >= 0.0f && c.frac <= 1.0f) {
            // At the far end the click moves half a pixel left so it stays on the timeline. Every
            // seek value must be a whole second, a multiple of 30.
            const ReplayBarAction a = ReplayBar_Click(&v, &l, {x < t.x + t.width ? x : x - 0.5f, t.y + 2.0f});
            EXPECT_EQ(a.kind, REPLAY_BAR_SEEK) << c.frac;
            EXPECT_EQ(a.value % 30, 0) << c.frac;
        }
    }
    // A match whose end is not a whole second: the far end is its last tick.
    v.endTick = 1000;
    // 1000 is not a multiple of 30, yet the far end must give exactly 1000 rather than 990. At
    // 0.99 of the width the value is 990, which is itself a whole second, 33 s.
    EXPECT_EQ(ReplayBar_TimelineTick(&l, v.endTick, t.x + t.width), 1000u);
    EXPECT_EQ(ReplayBar_TimelineTick(&l, v.endTick, t.x + t.width * 0.99f), 990u);
}

TEST(ReplayBar, OnlyLeavingAnswersDuringASeekOrAfterAFailedCheck) {
    ReplayBarView seeking = Playing(9000);
    seeking.seeking = true;
    ReplayBarView failed = Playing(9000);
    failed.failed = true;
    failed.playing = false;
    failed.failedTick = 600;
    for (const ReplayBarView *v : {&seeking, &failed}) {
        ReplayBarLayout l;
        ReplayBar_Compute(v, 1600, 900, 1.0f, &l);
        // While a seek runs, or after a failed check, the play, skip, speed, view and timeline
        // controls all return REPLAY_BAR_NONE; only exit still answers.
        for (Rectangle r : {l.play, l.back30, l.forward30, l.speed[3], l.view[1], l.timeline})
            EXPECT_EQ(ReplayBar_Click(v, &l, Centre(r)).kind, REPLAY_BAR_NONE);
        EXPECT_EQ(ReplayBar_Click(v, &l, Centre(l.exit)).kind, REPLAY_BAR_LEAVE);
    }
    // The stop panel offers leaving only; the end panel also watching again.
    ReplayBarLayout lf;
    ReplayBar_Compute(&failed, 1600, 900, 1.0f, &lf);
    // After a failed check the again button has zero width, so the panel offers leaving only. The
    // ended view below offers both watching again and leaving.
    EXPECT_EQ(lf.again.width, 0.0f);
    EXPECT_EQ(ReplayBar_Click(&failed, &lf, Centre(lf.leave)).kind, REPLAY_BAR_LEAVE);
    ReplayBarView ended = Playing(9000);
    ended.ended = true;
    ended.playing = false;
    ReplayBarLayout le;
    ReplayBar_Compute(&ended, 1600, 900, 1.0f, &le);
    EXPECT_EQ(ReplayBar_Click(&ended, &le, Centre(le.again)).kind, REPLAY_BAR_AGAIN);
    EXPECT_EQ(ReplayBar_Click(&ended, &le, Centre(le.leave)).kind, REPLAY_BAR_LEAVE);
}

TEST(ReplayBar, ControlsStayInsideTheBarAndApartAtEverySize) {
    struct Size {
        int w, h;
        float s;
    } sizes[] = {{1280, 720, 1.0f}, {1600, 900, 1.0f}, {1600, 900, 1.25f}, {1920, 1080, 1.5f}, {2560, 1440, 2.0f}};
    for (const Size &z : sizes) {
        SCOPED_TRACE(std::to_string(z.w) + "x" + std::to_string(z.h));
        ReplayBarView v = Playing(9000);
        // 0x1E sets bits 1 to 4, which gives all five view buttons, each of which must then have
        // width.
        v.factions = 0x1Eu;  // four factions: the widest row
        ReplayBarLayout l;
        ReplayBar_Compute(&v, z.w, z.h, z.s, &l);
        EXPECT_TRUE(Inside(l.bar, {0.0f, 0.0f, (float)z.w, (float)z.h}));
        const Rectangle controls[] = {l.play,    l.back30,  l.forward30, l.speed[0], l.speed[1], l.speed[2],
                                      l.speed[3], l.view[0], l.view[1],   l.view[2],  l.view[3],  l.view[4],
                                      l.exit,    l.timeline};
        const int n = (int)(sizeof controls / sizeof controls[0]);
        for (int i = 0; i < n; i++) {
            EXPECT_GT(controls[i].width, 0.0f) << i;
            EXPECT_TRUE(Inside(controls[i], l.bar)) << i;
            // Every pair of controls is compared once, with j running from i + 1, so 14 controls
            // give 91 checks.
            for (int j = i + 1; j < n; j++) EXPECT_FALSE(Overlap(controls[i], controls[j])) << i << " " << j;
        }
    }
}

TEST(ReplayBar, NamesEveryControlForTheScriptedPlayer) {
    ReplayBarView v = Playing(9000);
    v.ended = true;
    ReplayBarLayout l;
    ReplayBar_Compute(&v, 1600, 900, 1.0f, &l);
    // The list is static, so it lives in static storage rather than on the test's stack, and it is
    // cleared before the bar adds its names.
    static UiLayoutList list;
    UiLayout_Clear(&list);
    ReplayBar_ToNamedList(&l, &list);
    for (const char *name : {"replay_play", "replay_back30", "replay_forward30", "replay_speed_1", "replay_speed_8",
                             "replay_view_0", "replay_view_1", "replay_view_2", "replay_exit", "replay_timeline",
                             "replay_again", "replay_leave"})
        EXPECT_NE(UiLayout_Find(&list, name), nullptr) << name;
    // With only two factions there are three view buttons, so no name exists for view 3.
    EXPECT_EQ(UiLayout_Find(&list, "replay_view_3"), nullptr);
    const UiNamedRect *speed8 = UiLayout_Find(&list, "replay_speed_8");
    ASSERT_NE(speed8, nullptr);
    // The rectangle found under "replay_speed_8" is the one that asks for speed 8, so a scripted
    // player clicking by name reaches the same control.
    EXPECT_EQ(ReplayBar_Click(&v, &l, Centre(speed8->rect)).value, 8);
}

}  // namespace
