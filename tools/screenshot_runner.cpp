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
#include "shell/game.h"
#include "ui/main_menu.h"
#include "shell/match_setup.h"
#include "sim/entity_manager.h"

namespace {

// ---------------------------------------------------------------- PNG
// Minimal writer: RGBA8, one IDAT of stored (uncompressed) deflate blocks.

uint32_t Crc32(const unsigned char *data, size_t n, uint32_t crc = 0) {
    static uint32_t table[256];
    static bool built = false;
    if (!built) {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        built = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < n; i++) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void PutBE32(std::vector<unsigned char> &v, uint32_t x) {
    v.push_back((unsigned char)(x >> 24));
    v.push_back((unsigned char)(x >> 16));
    v.push_back((unsigned char)(x >> 8));
    v.push_back((unsigned char)x);
}

void Chunk(FILE *f, const char *type, const std::vector<unsigned char> &body) {
    std::vector<unsigned char> out;
    PutBE32(out, (uint32_t)body.size());
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    PutBE32(out, Crc32(out.data() + 4, out.size() - 4));
    fwrite(out.data(), 1, out.size(), f);
}

bool WritePng(const char *path, const unsigned char *rgba, int w, int h) {
    FILE *f = fopen(path, "wb");
    if (!f) return false;
    static const unsigned char SIG[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    fwrite(SIG, 1, 8, f);
    std::vector<unsigned char> ihdr;
    PutBE32(ihdr, (uint32_t)w);
    PutBE32(ihdr, (uint32_t)h);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
    Chunk(f, "IHDR", ihdr);

    // Raw scanlines, each with filter byte 0.
    std::vector<unsigned char> raw;
    raw.reserve((size_t)h * (size_t)(w * 4 + 1));
    for (int y = 0; y < h; y++) {
        raw.push_back(0);
        raw.insert(raw.end(), rgba + (size_t)y * w * 4, rgba + (size_t)(y + 1) * w * 4);
    }
    std::vector<unsigned char> z = {0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521u;
        b = (b + a) % 65521u;
    }
    for (size_t pos = 0; pos < raw.size();) {
        const size_t len = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
        const bool last = pos + len == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back((unsigned char)(len & 0xFF));
        z.push_back((unsigned char)(len >> 8));
        z.push_back((unsigned char)(~len & 0xFF));
        z.push_back((unsigned char)((~len >> 8) & 0xFF));
        z.insert(z.end(), raw.begin() + (long)pos, raw.begin() + (long)(pos + len));
        pos += len;
    }
    PutBE32(z, (b << 16) | a);
    Chunk(f, "IDAT", z);
    Chunk(f, "IEND", {});
    return fclose(f) == 0;
}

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
    ResetGame(false);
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
            if (!g_gameOver) Game_StepSimulation(step);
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
        printf("%s  match %.1f s  units %d  decided %d won %d\n", path, now, active, g_gameOver, g_playerWon);
        written++;
    }
    Game_Shutdown();
    return written == (int)times.size() ? 0 : 1;
}
