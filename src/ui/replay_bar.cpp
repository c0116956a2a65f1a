// The replay bar: layout, clicks and drawing from one set of rectangles.
#include "ui/replay_bar.h"

#include <cmath>
#include <cstdio>

#include "core/theme.h"
#include "render/font_renderer.h"

// Layout, in UI-scale units.
static const float BAR_MAX_WIDTH = 760.0f;
static const float BAR_MIN_WIDTH = 560.0f;
static const float BAR_SIDE_CLEAR = 300.0f;  // the radar's corner stays free
static const float BAR_HEIGHT = 124.0f;
static const float BAR_MARGIN = 12.0f;
static const float ROW1_Y = 10.0f;
static const float ROW2_Y = 46.0f;
static const float ROW_H = 30.0f;
static const float GAP = 6.0f;
static const float PLAY_W = 56.0f;
static const float SKIP_W = 58.0f;
static const float SPEED_W = 40.0f;
static const float VIEW_FULL_W = 72.0f;
static const float VIEW_W = 52.0f;
static const float EXIT_W = 96.0f;
static const float CLOCK_W = 128.0f;
static const float TIMELINE_Y = 88.0f;
static const float TIMELINE_H = 24.0f;
static const float PANEL_W = 440.0f;
static const float PANEL_H = 150.0f;
static const float CHOICE_W = 150.0f;
static const float CHOICE_H = 36.0f;
static const float TEXT = 14.0f;

// Indexed by view slot (0 full vision, f faction f), in the same order as VIEW_COLOURS and the
// layout's view array.
static const char *const VIEW_NAMES[REPLAY_BAR_VIEWS] = {"全视野", "蓝方", "红方", "绿方", "黄方"};
static const Color VIEW_COLOURS[REPLAY_BAR_VIEWS] = {
    THEME_WHITE, THEME_CYAN, THEME_CRIMSON, {46, 204, 113, 255}, {255, 200, 40, 255}};

// A zero-sized rectangle is hidden; a NaN size fails both tests as well.
static bool Shown(Rectangle r) { return r.width > 0.0f && r.height > 0.0f; }

// Hidden rectangles never take a click, so controls Compute left zeroed stay inert.
static bool Hit(Rectangle r, Vector2 p) { return Shown(r) && CheckCollisionPointRec(p, r); }

void ReplayBar_Compute(const ReplayBarView *view, int W, int H, float s, ReplayBarLayout *out) {
    if (out == nullptr) return;
    *out = ReplayBarLayout{};
    if (view == nullptr) return;
    // `!(s > 0)` also catches NaN, and infinities fall back to 1 too.
    if (!(s > 0.0f) || !std::isfinite(s)) s = 1.0f;
    // Kept so Draw scales text and borders by the same factor the rectangles were laid out with.
    out->s = s;
    // Centred between the radar's corner and the right edge's panels, as
    // wide as it needs on a small screen.
    const float bw = fmaxf(BAR_MIN_WIDTH * s, fminf(BAR_MAX_WIDTH * s, (float)W - 2.0f * BAR_SIDE_CLEAR * s));
    const float bh = BAR_HEIGHT * s;
    // The bar is centred with width bw, the side clearance clamped between the minimum and maximum
    // widths; at s = 1 and W = 1280, 1280 - 600 = 680 lies inside 560..760, so bw = 680, while W =
    // 1024 gives 424 and the 560 minimum wins.
    out->bar = {((float)W - bw) * 0.5f, (float)H - bh - BAR_MARGIN * s, bw, bh};
    const float h = ROW_H * s;
    // Row one: play/pause and the skips from the left, the speeds right.
    float y = out->bar.y + ROW1_Y * s;
    // Every row starts 12 units in from the bar's left edge; the right side keeps the same inset.
    float x = out->bar.x + 12.0f * s;
    out->play = {x, y, PLAY_W * s, h};
    x += (PLAY_W + GAP) * s;
    out->back30 = {x, y, SKIP_W * s, h};
    x += (SKIP_W + GAP) * s;
    out->forward30 = {x, y, SKIP_W * s, h};
    // Speeds are laid from the right inset leftward, highest index first, so the last speed sits
    // flush right and the buttons are half a gap apart.
    float r = out->bar.x + bw - 12.0f * s;
    for (int i = REPLAY_BAR_SPEEDS - 1; i >= 0; i--) {
        out->speed[i] = {r - SPEED_W * s, y, SPEED_W * s, h};
        r -= (SPEED_W + GAP * 0.5f) * s;
    }
    // Row two: the views from the left (full vision, then the factions in
    // play), "退出回放" right.
    y = out->bar.y + ROW2_Y * s;
    x = out->bar.x + 12.0f * s;
    out->view[0] = {x, y, VIEW_FULL_W * s, h};
    x += (VIEW_FULL_W + GAP) * s;
    for (int f = 1; f < REPLAY_BAR_VIEWS; f++) {
        // Factions outside the mask keep a zero rectangle and vanish from clicks, drawing and the
        // named list; the present ones pack left without gaps.
        if ((view->factions & (1u << f)) == 0) continue;
        out->view[f] = {x, y, VIEW_W * s, h};
        x += (VIEW_W + GAP * 0.5f) * s;
    }
    // Right-aligned in row two at the same 12-unit inset.
    out->exit = {out->bar.x + bw - 12.0f * s - EXIT_W * s, y, EXIT_W * s, h};
    // The timeline starts after the clock column and runs to the right inset; at s = 1 and bw =
    // 680 its width is 680 - 12 - 140 = 528.
    const float tx = out->bar.x + (12.0f + CLOCK_W) * s;
    out->timeline = {tx, out->bar.y + TIMELINE_Y * s, out->bar.x + bw - 12.0f * s - tx, TIMELINE_H * s};

    // Without an end or failure the panel and its choices stay zeroed, so IsMouseOver covers only
    // the bar.
    if (view->ended || view->failed) {
        const float pw = PANEL_W * s, ph = PANEL_H * s;
        // The panel is centred horizontally and raised 40 units above the screen's middle.
        out->panel = {((float)W - pw) * 0.5f, (float)H * 0.5f - ph * 0.5f - 40.0f * s, pw, ph};
        const float cy = out->panel.y + ph - (CHOICE_H + 16.0f) * s;
        const float cw = CHOICE_W * s, ch = CHOICE_H * s;
        const float cx = out->panel.x + pw * 0.5f;
        // Failure wins over the end: a failed replay gets a single centred leave choice and no
        // watch-again button.
        if (view->ended && !view->failed) {
            out->again = {cx - cw - 8.0f * s, cy, cw, ch};
            out->leave = {cx + 8.0f * s, cy, cw, ch};
        } else {
            out->leave = {cx - cw * 0.5f, cy, cw, ch};
        }
    }
}

uint32_t ReplayBar_TimelineTick(const ReplayBarLayout *layout, uint32_t endTick, float x) {
    // Null layout, zero or NaN width, or a non-finite x all yield tick 0.
    if (layout == nullptr || !(layout->timeline.width > 0.0f) || !std::isfinite(x)) return 0;
    float frac = (x - layout->timeline.x) / layout->timeline.width;
    // Clicks beyond either end of the track clamp to 0 or to the full length.
    frac = frac < 0.0f ? 0.0f : frac > 1.0f ? 1.0f : frac;
    const double exact = (double)frac * (double)endTick;
    // Rounds to the nearest whole second; with endTick 1000 and frac 0.5, exact is 500, 500 / 30 =
    // 16.67, floor(17.17) = 17, giving tick 510.
    const double tick = std::floor(exact / REPLAY_BAR_TICKS_PER_SECOND + 0.5) * REPLAY_BAR_TICKS_PER_SECOND;
    // The end itself when it lies nearer than any whole second.
    if (tick >= (double)endTick || (double)endTick - exact < std::fabs(exact - tick)) return endTick;
    // Here tick lies below endTick, so it fits uint32_t.
    return (uint32_t)tick;
}

ReplayBarAction ReplayBar_Click(const ReplayBarView *view, const ReplayBarLayout *l, Vector2 mouse) {
    ReplayBarAction a = {REPLAY_BAR_NONE, 0};
    if (view == nullptr || l == nullptr) return a;
    // Leave and exit are tested before the failed/seeking gate, so they answer in every state.
    if (Hit(l->leave, mouse) || Hit(l->exit, mouse)) return {REPLAY_BAR_LEAVE, 0};
    // A stopped replay shows a wrong world from its failed tick on: nothing
    // may move it any further.
    if (view->failed || view->seeking) return a;
    // Tests run in a fixed order and the first hit wins.
    if (Hit(l->again, mouse)) return {REPLAY_BAR_AGAIN, 0};
    if (Hit(l->play, mouse)) return {REPLAY_BAR_PLAY_TOGGLE, 0};
    // The value is in seconds; its sign gives the direction.
    if (Hit(l->back30, mouse)) return {REPLAY_BAR_SKIP, -30};
    if (Hit(l->forward30, mouse)) return {REPLAY_BAR_SKIP, 30};
    for (int i = 0; i < REPLAY_BAR_SPEEDS; i++)
        if (Hit(l->speed[i], mouse)) return {REPLAY_BAR_SPEED, REPLAY_BAR_SPEED_VALUES[i]};
    for (int f = 0; f < REPLAY_BAR_VIEWS; f++)
        if (Hit(l->view[f], mouse)) return {REPLAY_BAR_VIEW, f};
    if (Hit(l->timeline, mouse))
        return {REPLAY_BAR_SEEK, (int)ReplayBar_TimelineTick(l, view->endTick, mouse.x)};
    return a;
}

bool ReplayBar_IsMouseOver(const ReplayBarLayout *l, Vector2 mouse) {
    // True over gaps between buttons too, and independent of the replay's state.
    return l != nullptr && (Hit(l->bar, mouse) || Hit(l->panel, mouse));
}

// ---------------------------------------------------------------- drawing

static void Clock(char *out, size_t size, uint32_t tick) {
    // Partial seconds are dropped and minutes do not wrap at 60; tick 3750 is 125 s, printed
    // "02:05".
    const uint32_t secs = tick / REPLAY_BAR_TICKS_PER_SECOND;
    snprintf(out, size, "%02u:%02u", secs / 60u, secs % 60u);
}

static void Button(Rectangle r, const char *label, bool on, bool enabled, Vector2 mouse, float s, Color accent) {
    if (!Shown(r)) return;
    // The hover highlight appears only on enabled buttons.
    const bool hot = enabled && CheckCollisionPointRec(mouse, r);
    DrawRectangleRounded(r, 0.3f, 4, on ? ThemeAlpha(accent, 70) : THEME_BOX);
    // The outline is full accent when hovered or selected, faded otherwise.
    DrawRectangleRoundedLines(r, 0.3f, 4, 1.0f, hot || on ? accent : ThemeAlpha(accent, 110));
    const float size = TEXT * s;
    // The label is centred both horizontally and vertically in the rectangle.
    FontRenderer_DrawTextCentered(label, r.x + r.width * 0.5f, r.y + (r.height - size) * 0.5f, size,
                                  enabled ? THEME_WHITE : THEME_STEEL);
}

void ReplayBar_Draw(const ReplayBarView *view, const ReplayBarLayout *l, Vector2 mouse) {
    // Nothing is drawn unless Compute placed the bar, which it does not for a null view.
    if (view == nullptr || l == nullptr || !Shown(l->bar)) return;
    const float s = l->s;
    // Mirrors Click's gate: while failed or seeking the bar's buttons draw greyed and unhovered,
    // and only exit stays enabled.
    const bool live = !view->failed && !view->seeking;
    DrawRectangleRounded(l->bar, 0.12f, 4, THEME_PANEL);
    DrawRectangleRoundedLines(l->bar, 0.12f, 4, 1.0f, ThemeAlpha(THEME_CYAN, 160));
    // The title sits 20 units above the bar's top edge.
    FontRenderer_DrawText("回放", l->bar.x + 12.0f * s, l->bar.y - 20.0f * s, TEXT * s, THEME_CYAN);

    Button(l->play, view->playing ? "暂停" : "播放", view->playing, live, mouse, s, THEME_CYAN);
    Button(l->back30, "-30s", false, live, mouse, s, THEME_CYAN);
    Button(l->forward30, "+30s", false, live, mouse, s, THEME_CYAN);
    for (int i = 0; i < REPLAY_BAR_SPEEDS; i++) {
        char label[8];
        // Labels such as "8x" fit the 8-byte buffer.
        snprintf(label, sizeof label, "%dx", REPLAY_BAR_SPEED_VALUES[i]);
        Button(l->speed[i], label, view->speed == REPLAY_BAR_SPEED_VALUES[i], live, mouse, s, THEME_AMBER);
    }
    for (int f = 0; f < REPLAY_BAR_VIEWS; f++)
        Button(l->view[f], VIEW_NAMES[f], view->viewFaction == f, live, mouse, s, VIEW_COLOURS[f]);
    Button(l->exit, "退出回放", false, true, mouse, s, THEME_CRIMSON);

    // The clock and the timeline: what has been played, and the seek's
    // progress over it while one runs.
    char now[16], end[16], clock[40];
    // Each clock string fits its 16-byte buffer, and clock holds both plus the separator.
    Clock(now, sizeof now, view->tick);
    Clock(end, sizeof end, view->endTick);
    snprintf(clock, sizeof clock, "%s / %s", now, end);
    const Rectangle t = l->timeline;
    FontRenderer_DrawText(clock, l->bar.x + 12.0f * s, t.y + (t.height - TEXT * s) * 0.5f, TEXT * s, THEME_WHITE);
    DrawRectangleRec(t, THEME_BOX);
    // An endTick of 0 gives an empty fill instead of a division by zero; the cap keeps a tick past
    // the end inside the track.
    const float done = view->endTick > 0 ? fminf(1.0f, (float)view->tick / (float)view->endTick) : 0.0f;
    DrawRectangleRec({t.x, t.y, t.width * done, t.height}, ThemeAlpha(THEME_CYAN, 120));
    if (view->seeking) {
        // Clamped before it sizes the amber strip and the percentage; 0.456 shows as 45%.
        const float p = fmaxf(0.0f, fminf(1.0f, view->seekProgress));
        DrawRectangleRec({t.x, t.y + t.height - 5.0f * s, t.width * p, 5.0f * s}, THEME_AMBER);
        char text[48];
        snprintf(text, sizeof text, "推演中 %d%%", (int)(p * 100.0f));
        FontRenderer_DrawTextCentered(text, t.x + t.width * 0.5f, t.y + (t.height - TEXT * s) * 0.5f, TEXT * s,
                                      THEME_AMBER);
    }
    DrawRectangleLinesEx(t, 1.0f, ThemeAlpha(THEME_CYAN, 160));
    if (view->failed && view->endTick > 0) {
        // The failure marker is 3 units wide at failedTick's share of the track, capped at the
        // end, and overhangs the track by 3 units above and below.
        const float fx = t.x + t.width * fminf(1.0f, (float)view->failedTick / (float)view->endTick);
        DrawRectangleRec({fx - 1.5f * s, t.y - 3.0f * s, 3.0f * s, t.height + 6.0f * s}, THEME_RED);
    }

    // The panel exists only when Compute saw an end or a failure.
    if (!Shown(l->panel)) return;
    const Rectangle p = l->panel;
    DrawRectangleRounded(p, 0.08f, 4, {10, 16, 26, 245});
    DrawRectangleRoundedLines(p, 0.08f, 4, 1.0f, view->failed ? THEME_RED : THEME_CYAN);
    const float cx = p.x + p.width * 0.5f;
    // The failure text takes precedence over the end text, matching the choices Compute laid out.
    if (view->failed) {
        FontRenderer_DrawTextTitleCentered("回放校验失败", cx, p.y + 18.0f * s, 26.0f * s, THEME_RED);
        char text[96], at[16];
        Clock(at, sizeof at, view->failedTick);
        snprintf(text, sizeof text, "第 %u 帧 (%s) 的世界与录像不符，回放已停止", view->failedTick, at);
        FontRenderer_DrawTextCentered(text, cx, p.y + 62.0f * s, TEXT * s, THEME_STEEL);
    } else {
        FontRenderer_DrawTextTitleCentered("回放结束", cx, p.y + 18.0f * s, 26.0f * s, THEME_CYAN);
        FontRenderer_DrawTextCentered("按 [Space] 再看一遍", cx, p.y + 62.0f * s, TEXT * s, THEME_STEEL);
    }
    // On failure again is zero-sized, so Button skips it.
    Button(l->again, "再看一遍", false, true, mouse, s, THEME_GREEN);
    Button(l->leave, "退出回放", false, true, mouse, s, THEME_CRIMSON);
}

void ReplayBar_ToNamedList(const ReplayBarLayout *l, UiLayoutList *out) {
    if (l == nullptr || out == nullptr) return;
    auto add = [&](const char *name, Rectangle r) {
        // Only shown rectangles are named, so the list holds just what is clickable.
        if (Shown(r)) UiLayout_Add(out, name, r);
    };
    add("replay_play", l->play);
    add("replay_back30", l->back30);
    add("replay_forward30", l->forward30);
    for (int i = 0; i < REPLAY_BAR_SPEEDS; i++)
        if (Shown(l->speed[i])) UiLayout_AddF(out, l->speed[i], "replay_speed_%d", REPLAY_BAR_SPEED_VALUES[i]);
    for (int f = 0; f < REPLAY_BAR_VIEWS; f++)
        if (Shown(l->view[f])) UiLayout_AddF(out, l->view[f], "replay_view_%d", f);
    add("replay_exit", l->exit);
    add("replay_timeline", l->timeline);
    add("replay_again", l->again);
    add("replay_leave", l->leave);
}
