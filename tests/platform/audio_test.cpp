// Audio on the dummy driver: sounds and aliases sounding together, restart
// on replay, stream callbacks fed exactly the frames the device consumes
// (resampled streams proportionally fewer), Stop as a barrier, and the
// no-device path where every call stays silent and harmless.
#include "platform/platform.h"
#include "support/no_audio_device.h"
#include "platform/platform_audio_limiter.h"
#include "platform/platform_audio_test.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// 16-bit mono sine of `seconds` at `rate`; the caller owns wave.data.
Wave MakeTone(float seconds, unsigned int rate, unsigned int channels = 1) {
    Wave w{};
    w.frameCount = (unsigned int)(seconds * (float)rate);
    w.sampleRate = rate;
    w.sampleSize = 16;
    w.channels = channels;
    int16_t *s = (int16_t *)MemAlloc(w.frameCount * channels * 2u);
    for (unsigned int i = 0; i < w.frameCount * channels; ++i) {
        s[i] = (int16_t)(8000.0f * sinf((float)(i / channels) * 0.05f));
    }
    w.data = s;
    return w;
}


// ---------------------------------------------------------------- master stage (no device)

// A frame at a time, so the gain of every frame can be read back.
struct LimiterRun {
    std::vector<float> out;   // interleaved stereo
    std::vector<float> gain;  // per frame
};

LimiterRun RunLimiter(const std::vector<float> &in) {
    static AudioLimiter l;  // large: not on the stack
    AudioLimiter_Init(&l, 44100, 2);
    LimiterRun r;
    r.out = in;
    size_t frames = in.size() / 2;
    r.gain.resize(frames);
    for (size_t f = 0; f < frames; f++) {
        AudioLimiter_Process(&l, &r.out[2 * f], 1);
        r.gain[f] = l.lowestGain;
    }
    return r;
}

// Stereo noise bursts: `level` times full scale during [from, to) seconds,
// `quiet` elsewhere, in a fixed pseudo-random pattern.
std::vector<float> Bursts(double seconds, float quiet, float level, double from, double to) {
    std::vector<float> x((size_t)(seconds * 44100.0) * 2);
    uint32_t state = 12345u;
    for (size_t i = 0; i < x.size(); i++) {
        state = state * 1103515245u + 12345u;
        float n = (float)((state >> 8) & 0xFFFF) / 32768.0f - 1.0f;
        double t = (double)(i / 2) / 44100.0;
        x[i] = n * (t >= from && t < to ? level : quiet);
    }
    return x;
}

TEST(AudioLimiterStage, BelowTheCeilingEverySampleLeavesUnchangedOneWindowLate) {
    std::vector<float> in = Bursts(0.5, 0.85f, 0.85f, 0.0, 0.0);
    LimiterRun r = RunLimiter(in);
    AudioLimiter l;
    AudioLimiter_Init(&l, 44100, 2);
    int late = AudioLimiter_Latency(&l);
    EXPECT_EQ(late, 88);  // 2 ms
    for (size_t i = 0; i < 2 * (size_t)late; i++) ASSERT_EQ(r.out[i], 0.0f);
    for (size_t i = 2 * (size_t)late; i < in.size(); i++) ASSERT_EQ(r.out[i], in[i - 2 * (size_t)late]) << "sample " << i;
    for (float g : r.gain) ASSERT_EQ(g, 1.0f);
}

// Loud bursts of several sizes: nothing leaves above the ceiling, the gain
// never jumps (at most one window's share per frame, a ramp of about 2 ms),
// it starts falling before the burst comes out, and afterwards it recovers
// over a few hundred ms to exactly 1.
TEST(AudioLimiterStage, LoudBurstsAreHeldAtTheCeilingWithSmoothGain) {
    const double levels[] = {1.2, 3.0, 16.0};
    for (double level : levels) {
        SCOPED_TRACE(level);
        std::vector<float> in = Bursts(2.0, 0.3f, (float)level, 0.5, 0.8);
        LimiterRun r = RunLimiter(in);
        float peak = 0.0f;
        for (float v : r.out) peak = std::max(peak, std::fabs(v));
        EXPECT_LE(peak, AUDIO_LIMITER_CEILING);
        EXPECT_GT(peak, 0.95f * AUDIO_LIMITER_CEILING) << "the burst is turned down to the ceiling, not below it";

        float step = 0.0f;
        for (size_t f = 1; f < r.gain.size(); f++) step = std::max(step, std::fabs(r.gain[f] - r.gain[f - 1]));
        EXPECT_LE(step, 1.0f / 89.0f + 1e-6f);

        // Output frame f carries input frame f - 88: the burst comes out at
        // 0.5 s + 88 frames, and the gain is already down when it does.
        size_t onset = (size_t)(0.5 * 44100.0) + 88;
        EXPECT_EQ(r.gain[onset - 89], 1.0f);
        EXPECT_LT(r.gain[onset - 1], 1.0f);

        size_t end = (size_t)(0.8 * 44100.0) + 88;
        EXPECT_LT(r.gain[end + 4410], 0.95f) << "100 ms after the burst the gain is still coming back";
        EXPECT_EQ(r.gain[end + 44100], 1.0f) << "1 s after the burst the gain is back at exactly 1";
    }
}

TEST(AudioLimiterStage, BadSamplesAndArgumentsAreHarmless) {
    AudioLimiter l;
    AudioLimiter_Init(&l, 0, 7);  // rate 44 100, two channels
    EXPECT_EQ(AudioLimiter_Latency(&l), 88);
    std::vector<float> x(2 * 200, 0.5f);
    x[10] = NAN;
    x[11] = INFINITY;
    AudioLimiter_Process(&l, x.data(), 200);
    for (float v : x) {
        ASSERT_TRUE(std::isfinite(v));
        ASSERT_LE(std::fabs(v), 0.5f);
    }
    AudioLimiter_Process(nullptr, x.data(), 200);
    AudioLimiter_Process(&l, nullptr, 200);
    AudioLimiter_Process(&l, x.data(), 0);
    AudioLimiter_Init(nullptr, 44100, 2);
    EXPECT_EQ(AudioLimiter_Latency(nullptr), 0);
}

// ---------------------------------------------------------------- no device (runs first)

std::atomic<int> g_silentCalls{0};
void SilentCallback(void *, unsigned int) {
    g_silentCalls++;
}

TEST(AudioWithoutDevice, EverythingIsSilentAndHarmless) {
    std::string log = RunWithoutAudioDevice(InitAudioDevice);

    EXPECT_FALSE(IsAudioDeviceReady());
    EXPECT_NE(log.find("WARNING: "), std::string::npos) << log;

    Wave w = MakeTone(0.2f, 44100);
    Sound s = LoadSoundFromWave(w);
    EXPECT_FALSE(IsSoundValid(s));
    Sound a = LoadSoundAlias(s);
    EXPECT_FALSE(IsSoundValid(a));
    PlaySound(s);
    PlaySound(a);
    EXPECT_FALSE(IsSoundPlaying(s));
    SetSoundVolume(s, 0.5f);
    StopSound(s);
    SetMasterVolume(0.3f);
    UnloadSoundAlias(a);
    UnloadSound(s);
    UnloadWave(w);

    AudioStream st = LoadAudioStream(44100, 16, 2);
    EXPECT_FALSE(IsAudioStreamValid(st));
    SetAudioStreamCallback(st, SilentCallback);
    PlayAudioStream(st);
    SetAudioStreamVolume(st, 1.0f);
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(IsAudioStreamPlaying(st));
    StopAudioStream(st);
    UnloadAudioStream(st);
    CloseAudioDevice();
    EXPECT_EQ(g_silentCalls.load(), 0);
    SetMasterVolume(1.0f);
}

// ---------------------------------------------------------------- dummy device

class Audio : public testing::Test {
protected:
    static void SetUpTestSuite() {
        SetTraceLogLevel(LOG_WARNING);
        InitAudioDevice();
    }
    static void TearDownTestSuite() { CloseAudioDevice(); }
    void SetUp() override { ASSERT_TRUE(IsAudioDeviceReady()) << "SDL_AUDIODRIVER=dummy should open"; }
};

TEST_F(Audio, SecondInitIsHarmless) {
    InitAudioDevice();
    EXPECT_TRUE(IsAudioDeviceReady());
}

TEST_F(Audio, AliasPlaysAlongsideItsSourceWithItsOwnVoice) {
    Wave w = MakeTone(1.0f, 44100);
    Sound src = LoadSoundFromWave(w);
    UnloadWave(w);  // the sound keeps its own copy
    ASSERT_TRUE(IsSoundValid(src));
    EXPECT_EQ(src.frameCount, 44100u);
    Sound alias = LoadSoundAlias(src);
    ASSERT_TRUE(IsSoundValid(alias));
    EXPECT_NE(alias.stream.buffer, src.stream.buffer);

    PlaySound(src);
    PlaySound(alias);
    EXPECT_TRUE(IsSoundPlaying(src));
    EXPECT_TRUE(IsSoundPlaying(alias));
    std::this_thread::sleep_for(60ms);
    EXPECT_TRUE(IsSoundPlaying(src));
    EXPECT_TRUE(IsSoundPlaying(alias));

    StopSound(src);
    EXPECT_FALSE(IsSoundPlaying(src));
    EXPECT_TRUE(IsSoundPlaying(alias)) << "stopping the source must not stop its alias";
    SetSoundVolume(alias, 0.25f);
    EXPECT_TRUE(IsSoundPlaying(alias));

    // Unloading the alias leaves the source whole and playable.
    UnloadSoundAlias(alias);
    EXPECT_FALSE(IsSoundValid(alias));
    EXPECT_TRUE(IsSoundValid(src));
    PlaySound(src);
    EXPECT_TRUE(IsSoundPlaying(src));
    UnloadSound(src);
    EXPECT_FALSE(IsSoundValid(src));
    EXPECT_FALSE(IsSoundPlaying(src));
}

TEST_F(Audio, FourVoicesOfOneEffectOverlap) {
    Wave w = MakeTone(1.0f, 44100);
    Sound voices[4];
    voices[0] = LoadSoundFromWave(w);
    UnloadWave(w);
    for (int i = 1; i < 4; ++i) voices[i] = LoadSoundAlias(voices[0]);
    for (Sound &v : voices) {
        ASSERT_TRUE(IsSoundValid(v));
        PlaySound(v);
    }
    for (Sound &v : voices) EXPECT_TRUE(IsSoundPlaying(v));
    for (int i = 1; i < 4; ++i) UnloadSoundAlias(voices[i]);
    UnloadSound(voices[0]);
}

TEST_F(Audio, ReplayRestartsASoundingVoiceAndShortSoundsEnd) {
    // Generous margins: the checks only need the sleeps not to overrun by
    // half a second on a busy machine.
    Wave w = MakeTone(1.5f, 44100);
    Sound s = LoadSoundFromWave(w);
    UnloadWave(w);
    ASSERT_TRUE(IsSoundValid(s));
    PlaySound(s);
    std::this_thread::sleep_for(1000ms);
    ASSERT_TRUE(IsSoundPlaying(s));
    PlaySound(s);  // restart: now it runs 1.5 s from here
    std::this_thread::sleep_for(1000ms);
    EXPECT_TRUE(IsSoundPlaying(s)) << "2 s after the first start a restarted 1.5 s sound still sounds";
    EXPECT_TRUE(WaitFor([&] { return !IsSoundPlaying(s); }, 4000ms)) << "it ends on its own";
    UnloadSound(s);
}

TEST_F(Audio, UnloadingASourceSilencesAndInvalidatesItsAliases) {
    Wave w = MakeTone(1.0f, 22050, 2);  // converted to the device rate
    Sound src = LoadSoundFromWave(w);
    UnloadWave(w);
    ASSERT_TRUE(IsSoundValid(src));
    EXPECT_NEAR((double)src.frameCount, 44100.0, 64.0);
    Sound alias = LoadSoundAlias(src);
    PlaySound(alias);
    ASSERT_TRUE(IsSoundPlaying(alias));
    UnloadSound(src);
    EXPECT_FALSE(IsSoundPlaying(alias));
    EXPECT_FALSE(IsSoundValid(alias));
    PlaySound(alias);  // harmless: nothing left to play
    EXPECT_FALSE(IsSoundPlaying(alias));
    UnloadSoundAlias(alias);
    // A stale handle never reaches a newer sound in the same slot.
    Wave w2 = MakeTone(0.5f, 44100);
    Sound fresh = LoadSoundFromWave(w2);
    UnloadWave(w2);
    ASSERT_TRUE(IsSoundValid(fresh));
    EXPECT_FALSE(IsSoundValid(src));
    PlaySound(src);
    EXPECT_FALSE(IsSoundPlaying(fresh));
    UnloadSound(fresh);
}

TEST_F(Audio, InvalidWavesAndHandlesAreRefused) {
    Wave empty{};
    EXPECT_FALSE(IsSoundValid(LoadSoundFromWave(empty)));
    Wave odd = MakeTone(0.1f, 44100);
    odd.sampleSize = 24;
    EXPECT_FALSE(IsSoundValid(LoadSoundFromWave(odd)));
    UnloadWave(odd);
    Sound bogus{};
    int local = 0;
    bogus.stream.buffer = &local;
    EXPECT_FALSE(IsSoundValid(bogus));
    PlaySound(bogus);
    UnloadSound(bogus);
    EXPECT_FALSE(IsSoundValid(LoadSoundAlias(Sound{})));
    EXPECT_FALSE(IsAudioStreamValid(LoadAudioStream(44100, 8, 2)));
    EXPECT_FALSE(IsAudioStreamValid(LoadAudioStream(44100, 16, 3)));
    EXPECT_FALSE(IsAudioStreamValid(LoadAudioStream(0, 16, 2)));
}

// Frame counters written on the audio thread.
std::atomic<long> g_framesA{0}, g_callsA{0}, g_maxCallA{0};
std::atomic<long> g_framesB{0}, g_callsB{0};

void CallbackA(void *buffer, unsigned int frames) {
    int16_t *s = (int16_t *)buffer;
    for (unsigned int i = 0; i < frames * 2; ++i) s[i] = 1000;
    g_framesA += frames;
    g_callsA++;
    if ((long)frames > g_maxCallA) g_maxCallA = frames;
}

void CallbackB(void *buffer, unsigned int frames) {
    int16_t *s = (int16_t *)buffer;
    for (unsigned int i = 0; i < frames; ++i) s[i] = -1000;
    g_framesB += frames;
    g_callsB++;
}

TEST_F(Audio, StreamCallbacksDeliverTheFramesTheDeviceConsumes) {
    AudioStream a = LoadAudioStream(44100, 16, 2);  // the device's own format
    AudioStream b = LoadAudioStream(22050, 16, 1);  // resampled and widened
    ASSERT_TRUE(IsAudioStreamValid(a));
    ASSERT_TRUE(IsAudioStreamValid(b));
    SetAudioStreamCallback(a, CallbackA);
    SetAudioStreamCallback(b, CallbackB);
    SetAudioStreamVolume(a, 1.0f);
    SetAudioStreamVolume(b, 0.5f);
    EXPECT_FALSE(IsAudioStreamPlaying(a));

    auto start = std::chrono::steady_clock::now();
    PlayAudioStream(a);
    PlayAudioStream(b);
    EXPECT_TRUE(IsAudioStreamPlaying(a));
    ASSERT_TRUE(WaitFor([] { return g_framesA.load() >= 44100 / 4; }, 5000ms)) << "the callback is called";
    StopAudioStream(a);
    StopAudioStream(b);
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(IsAudioStreamPlaying(a));

    long fa = g_framesA.load(), fb = g_framesB.load();
    // The dummy device consumes in real time: never more than the elapsed
    // time's worth plus the buffers in flight.
    EXPECT_LE(fa, (long)(elapsed * 44100.0) + 4 * 1024) << "elapsed " << elapsed;
    EXPECT_GT(g_callsA.load(), 1);
    EXPECT_LE(g_maxCallA.load(), 4096);
    // Both streams fed by the same device pulls: half the rate, half the frames,
    // within one resampling block.
    EXPECT_NEAR((double)fb, fa / 2.0, 512.0 + 2.0) << fa << " " << fb;

    // Stop is a barrier: no callback after it returns.
    long callsA = g_callsA.load(), callsB = g_callsB.load();
    std::this_thread::sleep_for(120ms);
    EXPECT_EQ(g_callsA.load(), callsA);
    EXPECT_EQ(g_callsB.load(), callsB);

    // Playing again resumes the callback.
    PlayAudioStream(a);
    EXPECT_TRUE(WaitFor([&] { return g_callsA.load() > callsA; }, 3000ms));
    UnloadAudioStream(a);
    UnloadAudioStream(b);
    EXPECT_FALSE(IsAudioStreamValid(a));
    EXPECT_FALSE(IsAudioStreamPlaying(a));
    long after = g_callsA.load();
    std::this_thread::sleep_for(80ms);
    EXPECT_EQ(g_callsA.load(), after) << "an unloaded stream is never called again";
}

TEST_F(Audio, ClosingTheDeviceStopsStreamsAndKeepsCallsHarmless) {
    AudioStream a = LoadAudioStream(44100, 16, 2);
    ASSERT_TRUE(IsAudioStreamValid(a));
    SetAudioStreamCallback(a, CallbackA);
    PlayAudioStream(a);
    Wave w = MakeTone(0.5f, 44100);
    Sound s = LoadSoundFromWave(w);
    UnloadWave(w);
    PlaySound(s);
    CloseAudioDevice();
    EXPECT_FALSE(IsAudioDeviceReady());
    EXPECT_FALSE(IsAudioStreamPlaying(a));
    EXPECT_FALSE(IsSoundPlaying(s));
    long calls = g_callsA.load();
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(g_callsA.load(), calls);
    PlaySound(s);
    SetSoundVolume(s, 0.3f);
    StopSound(s);
    PlayAudioStream(a);
    EXPECT_FALSE(IsAudioStreamPlaying(a));
    // Back on: the old sound plays again.
    InitAudioDevice();
    ASSERT_TRUE(IsAudioDeviceReady());
    PlaySound(s);
    EXPECT_TRUE(IsSoundPlaying(s));
    UnloadSound(s);
    UnloadAudioStream(a);
}


// ---------------------------------------------------------------- what reaches the device

std::atomic<int> g_levelA{0}, g_levelB{0};

void ConstantStereo(void *buffer, unsigned int frames) {
    int16_t *s = (int16_t *)buffer;
    for (unsigned int i = 0; i < frames * 2; ++i) s[i] = (int16_t)g_levelA.load();
}

void ConstantMono(void *buffer, unsigned int frames) {
    int16_t *s = (int16_t *)buffer;
    for (unsigned int i = 0; i < frames; ++i) s[i] = (int16_t)g_levelB.load();
}

// Mixed output over at least `frames` frames, all mixed after the call.
PlatformAudioCapture Capture(long frames = 4096) {
    Platform_AudioCaptureStart();
    PlatformAudioCapture c{};
    WaitFor([&] { return Platform_AudioCaptureRead(&c) && c.frames >= frames; }, 3000ms);
    return c;
}

// After loud output the master stage takes a moment to give back its gain:
// waits until a whole captured stretch passed untouched.
bool WaitForFullGain() {
    return WaitFor([] { return Capture().minGain == 1.0f; }, 3000ms);
}

void ExpectLevel(const PlatformAudioCapture &c, int level, const char *what) {
    ASSERT_GE(c.frames, 4096) << what;
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_EQ(c.minSample[ch], level) << what << " channel " << ch << " lowest";
        EXPECT_EQ(c.maxSample[ch], level) << what << " channel " << ch << " highest";
    }
}

TEST_F(Audio, MixedOutputFollowsVolumesConversionAndLimiting) {
    AudioStream a = LoadAudioStream(44100, 16, 2);
    AudioStream b = LoadAudioStream(22050, 16, 1);
    ASSERT_TRUE(IsAudioStreamValid(a) && IsAudioStreamValid(b));
    SetAudioStreamCallback(a, ConstantStereo);
    SetAudioStreamCallback(b, ConstantMono);

    ExpectLevel(Capture(), 0, "nothing playing");
    g_levelA = 1000;
    PlayAudioStream(a);
    ExpectLevel(Capture(), 1000, "stream at full volume");
    SetAudioStreamVolume(a, 0.5f);
    ExpectLevel(Capture(), 500, "stream at half volume");
    SetMasterVolume(0.5f);
    ExpectLevel(Capture(), 250, "and the master volume at half");
    SetMasterVolume(1.0f);
    StopAudioStream(a);

    // Half the rate and one channel: the resampled mono stream reaches both
    // device channels at the same level.
    g_levelB = -4000;
    SetAudioStreamVolume(b, 0.5f);
    PlayAudioStream(b);
    ExpectLevel(Capture(), -2000, "mono 22 kHz stream at half volume");

    // Two loud streams add up to 1.8 times full scale: the master stage holds
    // the steady sum at its ceiling instead of clipping or wrapping around.
    const int ceiling = (int)lrintf(AUDIO_LIMITER_CEILING * 32768.0f);
    g_levelA = 30000;
    g_levelB = 30000;
    SetAudioStreamVolume(a, 1.0f);
    SetAudioStreamVolume(b, 1.0f);
    PlayAudioStream(a);
    // The resampled stream still holds up to one block pulled before the
    // change, and the limiter's gain settles within its look-ahead: let both
    // pass first.
    Capture();
    PlatformAudioCapture loud = Capture();
    ExpectLevel(loud, ceiling, "limited sum");
    EXPECT_EQ(loud.clippedSamples, 0);
    EXPECT_NEAR(loud.minGain, AUDIO_LIMITER_CEILING * 32768.0f / 60000.0f, 1e-4f);
    g_levelA = -30000;
    g_levelB = -30000;
    Capture();
    ExpectLevel(Capture(), -ceiling, "limited negative sum");

    StopAudioStream(a);
    StopAudioStream(b);
    ExpectLevel(Capture(), 0, "both stopped");
    UnloadAudioStream(a);
    UnloadAudioStream(b);
    Platform_AudioCaptureStop();
}

TEST_F(Audio, SoundVolumeAndMasterVolumeReachTheOutput) {
    Wave w = MakeTone(3.0f, 44100);  // peak 8000
    Sound s = LoadSoundFromWave(w);
    UnloadWave(w);
    ASSERT_TRUE(IsSoundValid(s));
    ASSERT_TRUE(WaitForFullGain());
    PlaySound(s);
    PlatformAudioCapture full = Capture();
    EXPECT_GT(full.maxSample[0], 7000);
    EXPECT_LT(full.minSample[1], -7000);
    SetSoundVolume(s, 0.25f);
    PlatformAudioCapture quarter = Capture();
    EXPECT_NEAR(quarter.maxSample[0], 2000, 150);
    SetSoundVolume(s, 1.0f);
    SetMasterVolume(0.0f);
    ExpectLevel(Capture(), 0, "master volume 0");
    SetMasterVolume(1.0f);
    EXPECT_GT(Capture().maxSample[1], 7000);
    StopSound(s);
    ExpectLevel(Capture(), 0, "stopped");
    UnloadSound(s);
    Platform_AudioCaptureStop();
}

}  // namespace
