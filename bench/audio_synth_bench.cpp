// Start-up cost of the game's sound: the synthesis AudioSystem_Init runs
// before the first frame (the nine effects and the whole 32-second loop,
// work buffers included). The device itself is not opened.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "audio/audio_synth.h"
#include "platform/platform.h"
#include "platform/platform_audio_limiter.h"
#include "platform/platform_sys.h"

static void RenderAllEffects(std::vector<int16_t> *buffers) {
    for (int id = 0; id < AUDIO_SFX_COUNT; id++) {
        benchmark::DoNotOptimize(AudioSynth_RenderSfx(id, buffers[id].data(), (int)buffers[id].size()));
    }
}

// Renders the loop the way start-up does, into a freshly allocated buffer.
static void RenderLoop(void) {
    int16_t *out = (int16_t *)MemAlloc((unsigned)(BGM_TOTAL_FRAMES * 2 * sizeof(int16_t)));
    AudioSynth_RenderMusic(out, MUSIC_PART_ALL);
    benchmark::DoNotOptimize(out);
    MemFree(out);
}

static void BM_AudioInitSynthesis(benchmark::State &state) {
    std::vector<int16_t> effects[AUDIO_SFX_COUNT];
    for (int id = 0; id < AUDIO_SFX_COUNT; id++) effects[id].resize((size_t)AudioSynth_SfxFrameCount(id));
    for (auto _ : state) {
        PresentRand_Reset();
        RenderAllEffects(effects);
        RenderLoop();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AudioInitSynthesis)->Unit(benchmark::kMillisecond);

static void BM_AudioEffectsOnly(benchmark::State &state) {
    std::vector<int16_t> effects[AUDIO_SFX_COUNT];
    for (int id = 0; id < AUDIO_SFX_COUNT; id++) effects[id].resize((size_t)AudioSynth_SfxFrameCount(id));
    for (auto _ : state) {
        PresentRand_Reset();
        RenderAllEffects(effects);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AudioEffectsOnly)->Unit(benchmark::kMillisecond);

// One part of the loop at a time, to see where the time goes. These go
// through the whole-song part renderer the tests use, which computes every
// soft clip with tanhf, so the bass costs more here than in start-up.
static void BM_AudioMusicPart(benchmark::State &state) {
    unsigned part = (unsigned)state.range(0);
    std::vector<float> left((size_t)BGM_WORK_FRAMES), right((size_t)BGM_WORK_FRAMES);
    for (auto _ : state) {
        state.PauseTiming();
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        PresentRand_Reset();
        state.ResumeTiming();
        AudioSynth_MusicRenderParts(left.data(), right.data(), part);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AudioMusicPart)
    ->Arg(MUSIC_PART_KICK | MUSIC_PART_TOM | MUSIC_PART_SNARE | MUSIC_PART_HAT | MUSIC_PART_CRASH)
    ->Arg(MUSIC_PART_BASS)
    ->Arg(MUSIC_PART_PADS)
    ->Unit(benchmark::kMillisecond);

// The audio thread's share: one device buffer (1024 frames) copied from the
// loop at the music volume, crossing the end of the loop.
static void BM_AudioMusicCallbackCopy(benchmark::State &state) {
    std::vector<int16_t> loop((size_t)BGM_TOTAL_FRAMES * 2);
    for (size_t i = 0; i < loop.size(); i++) loop[i] = (int16_t)((int)(i * 7919u % 60001u) - 30000);
    std::vector<int16_t> out(2 * 1024);
    int32_t cursor = BGM_TOTAL_FRAMES - 512;
    for (auto _ : state) {
        int32_t next = AudioSynth_CopyLoop(loop.data(), BGM_TOTAL_FRAMES, cursor, 0.7f, out.data(), 1024);
        benchmark::DoNotOptimize(next);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AudioMusicCallbackCopy);

// The master stage on the audio thread: one device buffer (1024 stereo
// frames) through the limiter, quiet (passing untouched) and loud (turned
// down all the way through).
static void BM_AudioMasterStage(benchmark::State &state) {
    static AudioLimiter limiter;
    AudioLimiter_Init(&limiter, 44100, 2);
    float level = state.range(0) ? 4.0f : 0.5f;
    std::vector<float> source(2 * 1024), buffer(2 * 1024);
    for (size_t i = 0; i < source.size(); i++) source[i] = level * (float)((int)(i * 7919u % 2001u) - 1000) / 1000.0f;
    for (auto _ : state) {
        buffer = source;
        AudioLimiter_Process(&limiter, buffer.data(), 1024);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AudioMasterStage)->Arg(0)->Arg(1);
