// Writes the game's synthesised sounds as WAV files so they can be listened
// to and analysed: the nine effects, the 32-second music loop, and a short
// "music_wrap.wav" that plays the last two seconds of the loop straight into
// its first two, to hear the seam. Prints a line of figures per file.
//
// Usage: audio_export <directory>
// The samples are exactly those the game plays: the presentation's random
// sequence starts fresh and is drawn in the game's order (effects 0..8, then
// music).
//
// Usage: audio_export --mix <file.wav> [--seconds S] [--armies N]
// Records what the mixer really sends to the device during a live battle:
// the game starts as usual (no window, the dummy drivers unless others are
// set), two armies of N armed units each (default 40) are set on each other
// in the middle of the map and reinforced every few seconds, and the game's
// own frames run in real time for S seconds (default 20) while the output
// after the master stage is recorded. Prints the share of clipped frames,
// the longest clipped run, the peak, the loudest 1 s RMS and the lowest gain
// the master stage applied.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/audio_synth.h"
#include "audio/audio_system.h"
#include "core/config.h"
#include "core/data_model.h"
#include "platform/platform.h"
#include "platform/platform_audio_test.h"
#include "platform/platform_sys.h"
#include "shell/game.h"
#include "ui/hud_state.h"
#include "sim/entity_manager.h"
#include "ui/hud_view.h"

static const char *const EFFECT_NAMES[AUDIO_SFX_COUNT] = {"heavy_shot", "laser", "shot",  "explosion", "pulse",
                                                           "click",      "place", "order", "denied"};

static void PutLE(FILE *f, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) fputc((int)((v >> (8 * i)) & 0xFFu), f);
}

// 16-bit PCM, little-endian samples.
static bool WriteWav(const char *path, const int16_t *samples, int frames, int channels) {
    FILE *f = fopen(path, "wb");
    if (f == nullptr) {
        fprintf(stderr, "audio_export: cannot write %s\n", path);
        return false;
    }
    uint32_t dataBytes = (uint32_t)frames * (uint32_t)channels * 2u;
    fwrite("RIFF", 1, 4, f);
    PutLE(f, 36u + dataBytes, 4);
    fwrite("WAVEfmt ", 1, 8, f);
    PutLE(f, 16, 4);
    PutLE(f, 1, 2);  // PCM
    PutLE(f, (uint32_t)channels, 2);
    PutLE(f, (uint32_t)AUDIO_SAMPLE_RATE, 4);
    PutLE(f, (uint32_t)AUDIO_SAMPLE_RATE * (uint32_t)channels * 2u, 4);
    PutLE(f, (uint32_t)channels * 2u, 2);
    PutLE(f, 16, 2);
    fwrite("data", 1, 4, f);
    PutLE(f, dataBytes, 4);
    for (size_t i = 0; i < (size_t)frames * (size_t)channels; i++) PutLE(f, (uint32_t)(uint16_t)samples[i], 2);
    bool ok = fclose(f) == 0;
    if (!ok) fprintf(stderr, "audio_export: error writing %s\n", path);
    return ok;
}

static void PrintFigures(const char *name, const int16_t *samples, int frames, int channels) {
    int peak = 0;
    double sum = 0.0;
    for (size_t i = 0; i < (size_t)frames * (size_t)channels; i++) {
        int v = samples[i];
        peak = v < 0 ? (-v > peak ? -v : peak) : (v > peak ? v : peak);
        sum += (double)v * (double)v;
    }
    double rms = frames > 0 ? std::sqrt(sum / ((double)frames * channels)) : 0.0;
    printf("%-22s %8d frames  %.3f s  peak %5d  rms %7.1f\n", name, frames, (double)frames / AUDIO_SAMPLE_RATE, peak, rms);
}

// ---------------------------------------------------------------- live battle

// Sets `perSide` armed units of each faction on each other around the map's
// centre: every unit is ordered to attack its opposite number.
static void SpawnArmies(int perSide) {
    float centre = (float)(Config_GetMapSizeTiles() * TILE_SIZE) * 0.5f;
    Unit *blue[256], *red[256];
    int n = perSide < 256 ? perSide : 256, made = 0;
    for (int i = 0; i < n; i++) {
        int type = UNIT_WORM_PROBE + i % 5;  // the five armed types
        float dy = (float)(i % 10 - 5) * 30.0f, dx = (float)(i / 10) * 30.0f;
        blue[made] = EntityManager_SpawnUnit(type, FACTION_BLUE, centre - 220.0f - dx, centre + dy);
        red[made] = EntityManager_SpawnUnit(type, FACTION_RED, centre + 220.0f + dx, centre + dy);
        if (blue[made] != nullptr && red[made] != nullptr) made++;
    }
    for (int i = 0; i < made; i++) {
        EntityManager_UnitAttackTarget(blue[i], red[i]->id, -1);
        EntityManager_UnitAttackTarget(red[i], blue[i]->id, -1);
    }
}

static int ArmedUnitsAlive(void) {
    int count = 0;
    const Unit *u = EntityManager_GetAllUnits(&count);
    int alive = 0;
    for (int i = 0; i < count; i++) alive += u[i].active && u[i].type != UNIT_COMPILER && u[i].type != UNIT_PING_SCOUT;
    return alive;
}

// Figures of a stereo recording: full scale is 32 767 (or -32 767 and below).
static void PrintMixFigures(const int16_t *rec, long frames, const PlatformAudioCapture &c) {
    long clippedFrames = 0, run = 0, longestRun = 0;
    int peak = 0;
    for (long f = 0; f < frames; f++) {
        bool clipped = false;
        for (int ch = 0; ch < 2; ch++) {
            int v = std::abs((int)rec[2 * f + ch]);
            peak = v > peak ? v : peak;
            clipped = clipped || v >= 32767;
        }
        clippedFrames += clipped;
        run = clipped ? run + 1 : 0;
        longestRun = run > longestRun ? run : longestRun;
    }
    // Loudest RMS over any 1 s window, both channels together.
    const long window = AUDIO_SAMPLE_RATE;
    double sum = 0.0, loudest = 0.0, total = 0.0;
    long loudestAt = 0;
    for (long f = 0; f < frames; f++) {
        double e = (double)rec[2 * f] * rec[2 * f] + (double)rec[2 * f + 1] * rec[2 * f + 1];
        sum += e;
        total += e;
        if (f >= window) sum -= (double)rec[2 * (f - window)] * rec[2 * (f - window)] +
                               (double)rec[2 * (f - window) + 1] * rec[2 * (f - window) + 1];
        if (f >= window - 1 && sum > loudest) loudest = sum, loudestAt = f - window + 1;
    }
    double loudestRms = std::sqrt(loudest / (2.0 * (double)window));
    double rms = frames > 0 ? std::sqrt(total / (2.0 * (double)frames)) : 0.0;
    printf("mix: %ld frames (%.1f s), peak %d (%.2f dBFS)\n", frames, (double)frames / AUDIO_SAMPLE_RATE, peak,
           20.0 * std::log10((peak > 0 ? peak : 1) / 32768.0));
    printf("mix: clipped frames %ld of %ld (%.3f %%), longest clipped run %ld frames\n", clippedFrames, frames,
           frames > 0 ? 100.0 * (double)clippedFrames / (double)frames : 0.0, longestRun);
    printf("mix: loudest 1 s RMS %.1f (%.2f dBFS) from %.2f s; whole recording RMS %.1f (%.2f dBFS)\n", loudestRms,
           20.0 * std::log10(loudestRms / 32768.0), (double)loudestAt / AUDIO_SAMPLE_RATE, rms,
           20.0 * std::log10((rms > 0.0 ? rms : 1.0) / 32768.0));
    printf("mix: lowest master-stage gain %.3f (%.2f dB)\n", c.minGain, 20.0 * std::log10(c.minGain));
}

static int RecordBattle(const char *path, float seconds, int perSide) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Game_Init();
    if (!AudioSystem_IsReady()) {
        fprintf(stderr, "audio_export: no audio device; nothing to record\n");
        Game_Shutdown();
        return 1;
    }
    SetTargetFPS(60);
    long frames = (long)(seconds * (float)AUDIO_SAMPLE_RATE);
    std::vector<int16_t> rec((size_t)frames * 2, 0);
    SpawnArmies(perSide);
    Platform_AudioCaptureStartRecording(rec.data(), frames);
    PlatformAudioCapture c{};
    double nextWave = 4.0;
    long gameFrames = 0;
    while (Platform_AudioCaptureRead(&c) && c.recordedFrames < frames) {
        if (!Game_Frame()) break;
        gameFrames++;
        double heard = (double)c.recordedFrames / AUDIO_SAMPLE_RATE;
        if (heard >= nextWave) {  // keep the fight going
            if (ArmedUnitsAlive() < 3 * perSide) SpawnArmies(perSide / 2);
            nextWave += 4.0;
        }
    }
    Platform_AudioCaptureRead(&c);
    Platform_AudioCaptureStop();
    printf("mix: %ld game frames, %d armed units still standing, match time %.1f s\n", gameFrames, ArmedUnitsAlive(),
           (double)g_hud.matchTime);
    Game_Shutdown();
    long got = c.recordedFrames;
    bool ok = got > 0 && WriteWav(path, rec.data(), (int)got, 2);
    PrintMixFigures(rec.data(), got, c);
    return ok ? 0 : 1;
}

int main(int argc, char **argv) {
    if (argc >= 3 && !strcmp(argv[1], "--mix")) {
        float seconds = 20.0f;
        int armies = 40;
        for (int i = 3; i < argc; i++) {
            if (!strcmp(argv[i], "--seconds") && i + 1 < argc) {
                seconds = (float)atof(argv[++i]);
            } else if (!strcmp(argv[i], "--armies") && i + 1 < argc) {
                armies = atoi(argv[++i]);
            } else {
                fprintf(stderr, "usage: %s --mix <file.wav> [--seconds S] [--armies N]\n", argv[0]);
                return 2;
            }
        }
        if (!(seconds > 0.0f && seconds <= 600.0f) || armies < 1 || armies > 256) {
            fprintf(stderr, "audio_export: --seconds 0..600, --armies 1..256\n");
            return 2;
        }
        return RecordBattle(argv[2], seconds, armies);
    }
    if (argc != 2) {
        fprintf(stderr, "usage: %s <directory>\n       %s --mix <file.wav> [--seconds S] [--armies N]\n", argv[0],
                argv[0]);
        return 2;
    }
    const char *dir = argv[1];
    char path[1024];
    bool ok = true;
    PresentRand_Reset();

    for (int id = 0; id < AUDIO_SFX_COUNT; id++) {
        int frames = AudioSynth_SfxFrameCount(id);
        std::vector<int16_t> samples((size_t)frames);
        AudioSynth_RenderSfx(id, samples.data(), frames);
        snprintf(path, sizeof path, "%s/sfx_%d_%s.wav", dir, id, EFFECT_NAMES[id]);
        ok = WriteWav(path, samples.data(), frames, 1) && ok;
        PrintFigures(path + snprintf(nullptr, 0, "%s/", dir), samples.data(), frames, 1);
    }

    std::vector<int16_t> loop((size_t)BGM_TOTAL_FRAMES * 2);
    AudioSynth_RenderMusic(loop.data(), MUSIC_PART_ALL);
    snprintf(path, sizeof path, "%s/music_loop.wav", dir);
    ok = WriteWav(path, loop.data(), BGM_TOTAL_FRAMES, 2) && ok;
    PrintFigures("music_loop.wav", loop.data(), BGM_TOTAL_FRAMES, 2);

    // Two seconds either side of the wrap, as the stream plays them.
    const int side = 2 * AUDIO_SAMPLE_RATE;
    std::vector<int16_t> wrap((size_t)side * 4);
    for (int i = 0; i < 2 * side; i++) {
        int src = (BGM_TOTAL_FRAMES - side + i) % BGM_TOTAL_FRAMES;
        wrap[2 * (size_t)i] = loop[2 * (size_t)src];
        wrap[2 * (size_t)i + 1] = loop[2 * (size_t)src + 1];
    }
    snprintf(path, sizeof path, "%s/music_wrap.wav", dir);
    ok = WriteWav(path, wrap.data(), 2 * side, 2) && ok;
    for (int ch = 0; ch < 2; ch++) {
        int last = loop[2 * (size_t)(BGM_TOTAL_FRAMES - 1) + (size_t)ch], first = loop[(size_t)ch];
        int step = 0;
        for (int f = BGM_TOTAL_FRAMES - 2205; f < BGM_TOTAL_FRAMES; f++) {
            int d = std::abs((int)loop[2 * (size_t)f + (size_t)ch] - (int)loop[2 * (size_t)(f - 1) + (size_t)ch]);
            step = d > step ? d : step;
        }
        // Frame 0 starts a kick (with a crash and a hat); every even beat
        // starts a kick, which shows what such an onset step looks like.
        std::vector<int> onsets;
        for (int j = 2; j < BGM_BEATS; j += 2) {
            int f = j * BGM_BEAT_FRAMES;
            onsets.push_back(std::abs((int)loop[2 * (size_t)f + (size_t)ch] - (int)loop[2 * (size_t)(f - 1) + (size_t)ch]));
        }
        std::sort(onsets.begin(), onsets.end());
        printf("wrap %s: last %6d -> first %6d, step %5d (kick onsets elsewhere: %d..%d, median %d; largest step in the "
               "last 50 ms: %d)\n",
               ch == 0 ? "left " : "right", last, first, std::abs(first - last), onsets.front(), onsets.back(),
               onsets[onsets.size() / 2], step);
    }
    return ok ? 0 : 1;
}
