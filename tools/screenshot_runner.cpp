// screenshot_runner: plays a single-player match through the game's own
// frames with a fixed frame time and writes the finished frames at chosen
// match times as PNG files.
//
//   screenshot_runner [--out DIR] [--step SECONDS] [--zoom Z] [--target X Y] TIME...
//
// Each TIME is in match seconds (0 = the first frame after set-up). Between
// captures the match advances through the game's simulation step alone
// (nothing is drawn, as a fast-forward); the last second before each
// capture runs as whole frames (Game_Frame) so animations and effects are
// live in the picture. --zoom and --target hold the camera there for every
// capture (default: the set-up's view). Files are named
// shot_<whole seconds>s.png. Runs under any
// video driver; under a real display (Xvfb) the frames are read back from
// the window.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/platform_test.h"
#include "support/png_write.h"
#include "shell/game.h"
#include "ui/main_menu.h"
#include "shell/match_setup.h"
#include "sim/entity_manager.h"

namespace {

void Usage() {
    fprintf(stderr, "usage: screenshot_runner [--out DIR] [--step SECONDS] [--zoom Z] [--target X Y] TIME...\n");
}

}  // namespace

int main(int argc, char **argv) {
    const char *outDir = ".";
    float step = 1.0f / 60.0f;
    float zoom = 0.0f;  // 0: keep the set-up's camera
    bool fixedTarget = false;
    Vector2 target = {0.0f, 0.0f};
    std::vector<float> times;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--out") && i + 1 < argc) {
            outDir = argv[++i];
        } else if (!strcmp(argv[i], "--step") && i + 1 < argc) {
            step = (float)atof(argv[++i]);
        } else if (!strcmp(argv[i], "--zoom") && i + 1 < argc) {
            zoom = (float)atof(argv[++i]);
        } else if (!strcmp(argv[i], "--target") && i + 2 < argc) {
            fixedTarget = true;
            target.x = (float)atof(argv[++i]);
            target.y = (float)atof(argv[++i]);
        } else if (argv[i][0] != '-') {
            times.push_back((float)atof(argv[i]));
        } else {
            Usage();
            return 2;
        }
    }
    if (times.empty() || !(step > 0.0f && step <= 0.05f)) {
        Usage();
        return 2;
    }

    Game_Init();
    MatchSetup_Reset(false);
    MainMenu_CloseMenus(&g_menu);
    Platform_SetFrameCapture(true);
    Platform_SetFrameTime(step);
    SetTargetFPS(0);

    const int w = GetScreenWidth(), h = GetScreenHeight();
    std::vector<unsigned char> rgba((size_t)w * (size_t)h * 4);
    float now = 0.0f;  // match seconds simulated so far
    int written = 0;
    for (float t : times) {
        const float liveFrom = t - 1.0f;
        while (now + step <= liveFrom) {
            if (!g_match.over) Game_StepSimulation(step);
            now += step;
        }
        do {
            if (zoom > 0.0f) g_cam.zoom = zoom;
            if (fixedTarget) g_cam.target = target;
            if (!Game_Frame()) break;
            now += step;
        } while (now < t);
        char path[1024];
        snprintf(path, sizeof path, "%s/shot_%ds.png", outDir, (int)t);
        if (!Platform_ReadFrame(rgba.data(), w, h) || !WritePng(path, rgba.data(), w, h)) {
            fprintf(stderr, "screenshot_runner: could not write %s\n", path);
            continue;
        }
        int units = 0, active = 0;
        const Unit *u = EntityManager_GetAllUnits(&units);
        for (int i = 0; i < units; i++) active += u[i].active;
        printf("%s  match %.1f s  units %d  decided %d won %d\n", path, now, active, g_match.over, g_match.playerWon);
        written++;
    }
    Game_Shutdown();
    return written == (int)times.size() ? 0 : 1;
}
