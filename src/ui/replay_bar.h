// The replay bar: the small panel that stands in for the command drawer
// while a finished match is watched again. Play/pause, the speed (1/2/4/8x),
// -30 s / +30 s, the timeline with the match clock (a click seeks to that
// second), the view chooser (full vision or one faction's fog and economy)
// and "退出回放"; over it the progress of a seek, the end panel (watch again
// or leave) and the stop panel of a replay whose world hash went wrong.
//
// One layout function feeds the input, the drawing and the scripted
// player's named rectangles, so what is drawn is what is clickable. The bar
// only reports what was clicked; the shell's viewer carries it out.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "ui/ui_layout.h"

constexpr int REPLAY_BAR_SPEEDS = 4;        // 1x 2x 4x 8x
constexpr int REPLAY_BAR_VIEWS = 5;         // full vision, factions 1..4
constexpr int REPLAY_BAR_TICKS_PER_SECOND = 30;

// What the bar shows, filled by the viewer every frame.
struct ReplayBarView {
    bool playing;
    int speed;             // 1, 2, 4 or 8
    uint32_t tick;         // the replayed world's tick
    uint32_t endTick;      // the record's last tick + 1
    int viewFaction;       // 0 full vision, else the faction whose view is shown
    uint32_t factions;     // bit f: faction f plays in the match (1..4)
    bool seeking;          // a seek is running (the progress bar shows)
    float seekProgress;    // 0..1
    bool ended;            // the replay reached the record's end
    bool failed;           // a world hash differed: the replay stopped
    uint32_t failedTick;
};

// The rectangles of one frame; a zero-sized one is not on show.
struct ReplayBarLayout {
    float s;
    Rectangle bar;
    Rectangle play, back30, forward30;
    Rectangle speed[REPLAY_BAR_SPEEDS];
    Rectangle view[REPLAY_BAR_VIEWS];  // [0] full vision, [f] faction f
    Rectangle exit;
    Rectangle timeline;
    Rectangle panel;                   // the end or failure panel
    Rectangle again, leave;            // its choices (again only at the end)
};

enum ReplayBarActionKind {
    REPLAY_BAR_NONE = 0,
    REPLAY_BAR_PLAY_TOGGLE,
    REPLAY_BAR_SPEED,    // value: 1, 2, 4 or 8
    REPLAY_BAR_SKIP,     // value: seconds, -30 or +30
    REPLAY_BAR_SEEK,     // value: the tick (a whole second, at most endTick)
    REPLAY_BAR_VIEW,     // value: 0 full vision, else a faction
    REPLAY_BAR_AGAIN,    // watch it again from the start
    REPLAY_BAR_LEAVE,    // "退出回放"
};

struct ReplayBarAction {
    int kind;  // ReplayBarActionKind
    int value;
};

// The speeds the bar offers, in order.
constexpr int REPLAY_BAR_SPEED_VALUES[REPLAY_BAR_SPEEDS] = {1, 2, 4, 8};

// The layout for a W x H screen at UI scale `s` (not positive: 1). Null
// arguments leave *out zeroed.
void ReplayBar_Compute(const ReplayBarView *view, int W, int H, float s, ReplayBarLayout *out);

// What a left click at `mouse` asks for. While a seek runs only "退出回放"
// answers; after a failed check only the stop panel's leave does. Null: none.
ReplayBarAction ReplayBar_Click(const ReplayBarView *view, const ReplayBarLayout *layout, Vector2 mouse);

// True when `mouse` is over the bar or a panel of it.
bool ReplayBar_IsMouseOver(const ReplayBarLayout *layout, Vector2 mouse);

// Draws the bar (and the seek progress, end or stop panel). Changes nothing.
void ReplayBar_Draw(const ReplayBarView *view, const ReplayBarLayout *layout, Vector2 mouse);

// The clickable rectangles under their names: replay_play, replay_back30,
// replay_forward30, replay_speed_N, replay_view_N (0 full vision),
// replay_exit, replay_timeline, replay_again, replay_leave.
void ReplayBar_ToNamedList(const ReplayBarLayout *layout, UiLayoutList *out);

// The tick a click at screen x on the timeline seeks to: the whole second
// nearest to the point, or endTick when that lies nearer.
uint32_t ReplayBar_TimelineTick(const ReplayBarLayout *layout, uint32_t endTick, float x);
