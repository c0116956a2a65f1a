// Writes the game's synthesised sounds as WAV files so they can be listened
// to and analysed: the nine effects, the 32-second music loop, and a short
// "music_wrap.wav" that plays the last two seconds of the loop straight into
// its first two, to hear the seam. Prints a line of figures per file.
//
// Usage: audio_export <directory>
// The samples are exactly those the game plays: the presentation's random sequence
// starts fresh and is drawn in the game's order (effects 0..8, then music).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "audio/audio_synth.h"
#include "platform/platform_sys.h"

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

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s <directory>\n", argv[0]);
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
