// The replay viewer: the replay's clock, its seeks, its view and its bar.
#include "shell/replay_viewer.h"

#include <cstdio>

#include "audio/audio_system.h"
#include "core/theme.h"
#include "render/fx_manager.h"
#include "shell/match_state.h"
#include "shell/match_engine.h"
#include "shell/match_setup.h"
#include "shell/replay_keyframes.h"
#include "sim/entity_manager.h"
#include "sim/terrain_grid.h"
#include "ui/hud_view.h"

static bool s_active = false;
static ReplayBarView s_view;
static ReplayBarLayout s_layout;
static double s_clock = 0.0;         // seconds of play not yet turned into ticks
static bool s_savedReveal = false;   // the reveal-all switch before the replay
static int s_seatFaction = 1;        // the faction the record's own seat played
static uint32_t s_seekFrom = 0;
static uint32_t s_seekTarget = 0;

static const double TICK_LENGTH = 1.0 / (double)MATCH_TICKS_PER_SECOND;

bool ReplayViewer_IsActive(void) { return s_active && MatchEngine_IsReplaying(); }

bool ReplayViewer_CanStart(void) {
    const MatchRecord *r = MatchEngine_GetRecord();
    return !ReplayViewer_IsActive() && g_match.over && r->ticks > 0;
}

const ReplayBarView *ReplayViewer_GetView(void) { return &s_view; }

// The factions whose economies run in the replayed match.
static uint32_t FactionsInPlay(void) {
    uint32_t mask = 0;
    for (int f = 1; f < REPLAY_BAR_VIEWS; f++)
        if (Economy_IsFactionInPlay(f)) mask |= 1u << f;
    return mask;
}

// Shows the chosen view on the world as it stands: full vision, or the
// faction's own fog (units of the others only in its sight) and its HUD.
static void ApplyView(void) {
    const int f = s_view.viewFaction;
    const int shown = f == 0 ? s_seatFaction : f;
    TerrainGrid_RevealAll(f == 0);
    TerrainGrid_SetFogFaction(shown);
    g_match.localFaction = shown;
    HUDView_SetLocalFaction(&g_hud, shown);
    int unitCount = 0, buildingCount = 0;
    const Unit *units = EntityManager_GetAllUnits(&unitCount);
    const Building *buildings = EntityManager_GetAllBuildings(&buildingCount);
    TerrainGrid_UpdateFog(units, unitCount, buildings, buildingCount);
}

// The recorded match at its tick 0, with the fog remembering nothing.
static void Rebuild(bool keepCamera) {
    const Camera2D camera = g_cam;
    MatchEngine_ArmReplay();
    MatchSetup_Rebuild(&MatchEngine_GetRecord()->setup);
    // The replay is played here alone, whatever the match was.
    g_match.multiplayer = false;
    s_seatFaction = g_match.localFaction;
    if (keepCamera) g_cam = camera;
    TerrainGrid_ForgetFog();
    ApplyView();
    g_hud.toastTime = 0.0f;
    s_view.factions = FactionsInPlay();
    s_view.tick = 0;
    s_view.ended = false;
    s_clock = 0.0;
    ReplayKeyframes_Offer();
}

// Back to the newest keyframe at or before `tick`, or to the start.
static void GoBackTo(uint32_t tick) {
    if (ReplayKeyframes_Restore(tick)) {
        // The view as chosen now (a keyframe of full vision may have been
        // taken under another faction's fog; showing it again is the same
        // fog step the tick ran).
        ApplyView();
        // Effects of the world left behind would play over the new one.
        FXManager_Close();
        FXManager_Init();
        s_view.tick = MatchEngine_GetTick();
        s_view.ended = false;
        s_clock = 0.0;
    } else {
        Rebuild(true);
    }
}

// Goes to `target` (clamped to the record): forward from here, or from the
// start when it lies behind (or `restart` asks for a fresh run, to rebuild
// the fog of a new view).
static void Seek(int64_t target, bool restart) {
    if (s_view.failed) return;
    if (target < 0) target = 0;
    if (target > (int64_t)s_view.endTick) target = s_view.endTick;
    // Backward, or forward past a keyframe already held: from the newest
    // keyframe before the target. A fresh run for a new view's fog.
    const uint32_t now = MatchEngine_GetTick();
    const int64_t key = ReplayKeyframes_Find((uint32_t)target);
    if (restart) Rebuild(true);
    else if ((uint32_t)target < now || key > (int64_t)now) GoBackTo((uint32_t)target);
    s_seekFrom = MatchEngine_GetTick();
    s_seekTarget = (uint32_t)target;
    s_view.seeking = s_seekTarget > s_seekFrom;
    s_view.seekProgress = 0.0f;
    s_clock = 0.0;
}

bool ReplayViewer_Start(void) {
    if (!ReplayViewer_CanStart()) return false;
    s_savedReveal = TerrainGrid_IsRevealedAll();
    s_view = ReplayBarView{};
    s_view.playing = true;
    s_view.speed = 1;
    s_view.viewFaction = 0;
    s_view.endTick = MatchEngine_GetRecord()->ticks;
    s_active = true;
    ReplayKeyframes_Clear();
    Rebuild(false);
    if (MatchEngine_GetRecord()->full) {
        // The record ran out of room: it plays up to where it holds every order.
        char text[HUD_TOAST_SIZE];
        const uint32_t secs = s_view.endTick / MATCH_TICKS_PER_SECOND;
        snprintf(text, sizeof text, "录像空间已满，回放至 %02u:%02u 为止", secs / 60u, secs % 60u);
        HUDView_ShowToast(&g_hud, text, THEME_AMBER);
    }
    return true;
}

void ReplayViewer_Leave(void) {
    if (!s_active) return;
    s_active = false;
    TerrainGrid_RevealAll(s_savedReveal);
    // What the replay showed (full vision, another faction's sight) is no
    // knowledge the player's next match may start with.
    TerrainGrid_ForgetFog();
}

void ReplayViewer_Apply(ReplayBarAction a) {
    if (!ReplayViewer_IsActive()) return;
    if (s_view.failed || (s_view.seeking && a.kind != REPLAY_BAR_SPEED)) return;
    switch (a.kind) {
    case REPLAY_BAR_PLAY_TOGGLE:
        if (s_view.ended) {
            GoBackTo(0);
            s_view.playing = true;
        } else {
            s_view.playing = !s_view.playing;
            s_clock = 0.0;
        }
        break;
    case REPLAY_BAR_SPEED:
        for (int v : REPLAY_BAR_SPEED_VALUES)
            if (a.value == v) s_view.speed = v;
        break;
    case REPLAY_BAR_SKIP:
        Seek((int64_t)MatchEngine_GetTick() + (int64_t)a.value * MATCH_TICKS_PER_SECOND, false);
        break;
    case REPLAY_BAR_SEEK: Seek(a.value, false); break;
    case REPLAY_BAR_VIEW: {
        const int f = a.value;
        if (f == s_view.viewFaction || f < 0 || f >= REPLAY_BAR_VIEWS) break;
        if (f != 0 && (s_view.factions & (1u << f)) == 0) break;
        s_view.viewFaction = f;
        // Full vision needs no memory of what was seen: the keyframes stay
        // good. A faction's fog remembers what that faction explored: the
        // match is run again to here under its fog, and the keyframes,
        // which hold the old view's fog, are taken afresh.
        if (f == 0) {
            ApplyView();
            break;
        }
        ReplayKeyframes_Clear();
        if (MatchEngine_GetTick() == 0) {
            ApplyView();
            ReplayKeyframes_Offer();
        } else {
            Seek(MatchEngine_GetTick(), true);
        }
        break;
    }
    case REPLAY_BAR_AGAIN:
        GoBackTo(0);
        s_view.playing = true;
        break;
    default: break;
    }
}

int ReplayViewer_RunFrame(float dt) {
    if (!ReplayViewer_IsActive()) return 0;
    const uint32_t before = MatchEngine_GetTick();
    int64_t bad = -1;
    if (s_view.seeking) {
        // Many ticks at once: their sounds would come as one burst, and
        // their effects would crowd the moment the seek lands.
        const bool muted = AudioSystem_IsMuted();
        AudioSystem_SetMuted(true);
        uint32_t until = before + REPLAY_SEEK_TICKS_PER_FRAME;
        if (until > s_seekTarget) until = s_seekTarget;
        bad = ReplayKeyframes_Run(until);
        AudioSystem_SetMuted(muted);
        const uint32_t now = MatchEngine_GetTick();
        s_view.seekProgress = s_seekTarget > s_seekFrom ? (float)(now - s_seekFrom) / (float)(s_seekTarget - s_seekFrom)
                                                        : 1.0f;
        if (now >= s_seekTarget || now >= s_view.endTick || MatchEngine_IsDecided(nullptr, nullptr, nullptr) ||
            bad >= 0) {
            s_view.seeking = false;
            FXManager_Close();
            FXManager_Init();
        }
    } else if (s_view.playing && !s_view.ended && !s_view.failed) {
        if (dt > 0.0f) s_clock += (double)dt * (double)s_view.speed;
        int n = (int)(s_clock / TICK_LENGTH);
        if (n > REPLAY_MAX_TICKS_PER_FRAME) {
            // What a frame cannot run is dropped: the replay slows down.
            n = REPLAY_MAX_TICKS_PER_FRAME;
            s_clock = 0.0;
        } else {
            s_clock -= n * TICK_LENGTH;
        }
        if (n > 0) bad = ReplayKeyframes_Run(before + (uint32_t)n);
    }
    if (bad >= 0) {
        s_view.failed = true;
        s_view.failedTick = (uint32_t)bad;
        s_view.playing = false;
        s_view.seeking = false;
    }
    s_view.tick = MatchEngine_GetTick();
    if (s_view.tick >= s_view.endTick || MatchEngine_IsDecided(nullptr, nullptr, nullptr)) {
        s_view.ended = true;
        s_view.playing = false;
    }
    const bool moving = s_view.playing && !s_view.seeking && !s_view.ended;
    MatchEngine_SetAlpha(moving ? (float)(s_clock / TICK_LENGTH) : 1.0f);
    return (int)(s_view.tick - before);
}

bool ReplayViewer_WorldRuns(void) {
    return ReplayViewer_IsActive() && !s_view.failed && (s_view.seeking || (s_view.playing && !s_view.ended));
}

bool ReplayViewer_HandleInput(Vector2 mouse, bool leftPressed, int W, int H, float s) {
    if (!ReplayViewer_IsActive()) return false;
    if (IsKeyPressed(KEY_ESCAPE)) return true;
    ReplayBar_Compute(&s_view, W, H, s, &s_layout);
    if (IsKeyPressed(KEY_SPACE)) ReplayViewer_Apply({REPLAY_BAR_PLAY_TOGGLE, 0});
    if (!leftPressed) return false;
    const ReplayBarAction a = ReplayBar_Click(&s_view, &s_layout, mouse);
    if (a.kind == REPLAY_BAR_LEAVE) return true;
    ReplayViewer_Apply(a);
    return false;
}

void ReplayViewer_Draw(int W, int H, float s) {
    if (!ReplayViewer_IsActive()) return;
    ReplayBar_Compute(&s_view, W, H, s, &s_layout);
    // A world that failed its check is not shown as if it were right.
    if (s_view.failed) DrawRectangle(0, 0, W, H, {0, 0, 0, 200});
    ReplayBar_Draw(&s_view, &s_layout, GetMousePosition());
}

void ReplayViewer_CollectLayout(int W, int H, float s, UiLayoutList *out) {
    if (out == nullptr || !ReplayViewer_IsActive()) return;
    ReplayBar_Compute(&s_view, W, H, s, &s_layout);
    ReplayBar_ToNamedList(&s_layout, out);
}

Economy *ReplayViewer_ShownEconomy(void) {
    if (ReplayViewer_IsActive() && s_view.viewFaction != 0) {
        Economy *e = Economy_ForFaction(s_view.viewFaction);
        if (e != nullptr) return e;
    }
    return &g_playerEcon;
}
