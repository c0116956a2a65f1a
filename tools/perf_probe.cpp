// perf_probe: runs the game's own frames as its binary does (the window and
// its flags, real frame times, the 144 fps limiter, vsync where the display
// has it) in a chosen situation, shows the performance overlay, and prints
// the overlay's figures once a second and their mean over the run.
//
//   perf_probe [--seconds S | --frames N] [--full-pools] [--zoom Z]
//              [--target X Y] [--deck] [--shot PATH]
//
// Without --full-pools: a standard single-player match as the title
// screen's start button begins it, from its first frame. With --full-pools:
// the full-pool battle (1024 units, 256 buildings, the whole map revealed)
// seen at the given zoom (default 1) over the map centre. --deck opens the
// Master Deck (Tab) for the whole run, the largest panel of the HUD. --shot writes the
// last frame (overlay included) as a PNG. Meant for a real display (Xvfb
// inside a private network and mount namespace); it runs under any video
// driver. --frames runs exactly N frames of 1/60 s (no waiting) instead of
// S seconds, so that a
// count of the instructions the process ran (perf stat) compares two
// builds whatever else the machine is doing.
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/platform_test.h"
#include "shell/game.h"
#include "shell/match_setup.h"
#include "sim/terrain_grid.h"
#include "ui/hud_state.h"
#include "support/full_pools.h"
#include "support/png_write.h"
#include "ui/main_menu.h"

namespace {

void Usage() {
    fprintf(stderr, "usage: perf_probe [--seconds S | --frames N] [--full-pools] [--zoom Z] [--target X Y] [--deck] "
                    "[--shot PATH]\n");
}

struct Sums {
    double frame = 0, sim = 0, world = 0, hud = 0, present = 0;
    float worst = 0;
    int frames = 0;
};

void Print(const char *label, const Sums &s) {
    const double n = s.frames > 0 ? (double)s.frames : 1.0;
    printf("%s  fps %.1f  frame %.2f ms  worst %.1f ms  sim %.2f  world %.2f  hud %.2f  present %.2f ms  (%d frames)\n",
           label, s.frame > 0 ? s.frames / s.frame : 0.0, s.frame / n * 1000.0, s.worst * 1000.0, s.sim / n * 1000.0,
           s.world / n * 1000.0, s.hud / n * 1000.0, s.present / n * 1000.0, s.frames);
    fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
    float seconds = 60.0f;
    bool fullPools = false;
    float zoom = 1.0f;
    bool fixedZoom = false;
    bool fixedTarget = false;
    Vector2 target = {1152.0f, 1152.0f};
    const char *shot = nullptr;
    int maxFrames = 0;  // 0: as many as the seconds allow
    bool deck = false;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--seconds") && i + 1 < argc) {
            seconds = (float)atof(argv[++i]);
        } else if (!strcmp(argv[i], "--frames") && i + 1 < argc) {
            maxFrames = atoi(argv[++i]);
        } else if (!strcmp(argv[i], "--full-pools")) {
            fullPools = true;
        } else if (!strcmp(argv[i], "--zoom") && i + 1 < argc) {
            zoom = (float)atof(argv[++i]);
            fixedZoom = true;
        } else if (!strcmp(argv[i], "--target") && i + 2 < argc) {
            fixedTarget = true;
            target.x = (float)atof(argv[++i]);
            target.y = (float)atof(argv[++i]);
        } else if (!strcmp(argv[i], "--deck")) {
            deck = true;
        } else if (!strcmp(argv[i], "--shot") && i + 1 < argc) {
            shot = argv[++i];
        } else {
            Usage();
            return 2;
        }
    }
    if (!(seconds > 0.0f) || !(zoom > 0.0f)) {
        Usage();
        return 2;
    }

    Game_Init();
    if (!IsWindowReady()) return 1;
    // What the title screen's start button does.
    MatchSetup_Reset(false);
    MainMenu_CloseMenus(&g_menu);
    if (fullPools) {
        FullPools_Fill();
        TerrainGrid_RevealAll(true);
        fixedTarget = true;
        fixedZoom = true;
    }
    // Counted frames run on a fixed step: both builds then draw the very
    // same frames (the limiter does not wait).
    if (maxFrames > 0) Platform_SetFrameTime(1.0f / 60.0f);
    // F3, through the real input path.
    Platform_InjectKey(KEY_F3, true);
    Game_Frame();
    Platform_InjectKey(KEY_F3, false);
    if (deck) {
        Platform_InjectKey(KEY_TAB, true);
        Game_Frame();
        Platform_InjectKey(KEY_TAB, false);
        Game_Frame();
        if (!g_hud.masterDeck) fprintf(stderr, "perf_probe: the Master Deck did not open\n");
    }

    // The process's CPU time (every thread: the GL driver rasterises on its
    // own threads) per frame does not depend on what else the machine runs,
    // as the frame rate does.
    auto cpuSeconds = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return (double)(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
    };
    const double cpuStart = cpuSeconds();
    Sums run, second;
    const double start = GetTime();
    double nextPrint = start + 1.0;
    int lastNext = Game_GetPerfOverlay()->next;
    while (maxFrames > 0 ? run.frames < maxFrames : GetTime() - start < seconds) {
        if (fixedTarget) g_cam.target = target;
        if (fixedZoom) g_cam.zoom = zoom;
        if (!Game_Frame()) break;
        // Every frame the overlay recorded since the last look.
        const PerfOverlay *o = Game_GetPerfOverlay();
        for (int i = lastNext; i != o->next; i = (i + 1) % PERF_OVERLAY_HISTORY) {
            const PerfFrameTimes &f = o->ring[i];
            for (Sums *s : {&run, &second}) {
                s->frame += f.frame;
                s->sim += f.sim;
                s->world += f.world;
                s->hud += f.hud;
                s->present += f.present;
                if (f.frame > s->worst) s->worst = f.frame;
                s->frames++;
            }
        }
        lastNext = o->next;
        if (GetTime() >= nextPrint) {
            char label[32];
            snprintf(label, sizeof label, "t=%4.0fs", GetTime() - start);
            Print(label, second);
            second = Sums{};
            nextPrint += 1.0;
        }
    }
    Print("mean   ", run);
    printf("cpu    %.2f ms a frame (all threads)\n", run.frames > 0 ? (cpuSeconds() - cpuStart) * 1000.0 / run.frames : 0.0);
    printf("last frame: %d triangles in %d submissions\n", Platform_GetDrawTriangles(), Platform_GetDrawSubmissions());
    if (fullPools) printf("units standing: %d\n", FullPools_ActiveUnits());
    int status = 0;
    if (shot) {
        const int w = GetScreenWidth(), h = GetScreenHeight();
        std::vector<unsigned char> rgba((size_t)w * (size_t)h * 4);
        Platform_SetFrameCapture(true);
        Game_Frame();
        if (!Platform_ReadFrame(rgba.data(), w, h) || !WritePng(shot, rgba.data(), w, h)) {
            fprintf(stderr, "perf_probe: could not write %s\n", shot);
            status = 1;
        }
    }
    Game_Shutdown();
    return status;
}
