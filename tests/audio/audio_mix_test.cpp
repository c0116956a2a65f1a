// The game's sound as it leaves the mixer, recorded after the master stage
// on the dummy driver: a battle of sixteen effects at once over the music
// stays within full scale without clipped runs, and an effect on its own
// reaches the output sample for sample as synthesised, at the effect volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "audio/audio_synth.h"
#include "audio/audio_system.h"
#include "platform/platform.h"
#include "platform/platform_audio_limiter.h"
#include "platform/platform_audio_test.h"
#include "platform/platform_sys.h"
#include "support/wait_for.h"

namespace {

using namespace std::chrono_literals;


bool AnyVoicePlaying() {
    for (int id = 0; id < SFX_COUNT; id++) {
        for (int v = 0; v < 4; v++) {
            if (AudioSystem_IsSFXVoicePlaying(id, v)) return true;
        }
    }
    return false;
}

// Records the device output from now until `frames` frames are in, calling
// `during(elapsed seconds)` every 10 ms meanwhile (the game thread's part).
template <typename Fn>
std::vector<int16_t> Record(long frames, PlatformAudioCapture *figures, Fn during) {
    std::vector<int16_t> out((size_t)frames * 2, 0);
    Platform_AudioCaptureStartRecording(out.data(), frames);
    auto start = std::chrono::steady_clock::now();
    PlatformAudioCapture c{};
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(frames * 1000 / 44100 + 3000)) {
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        during(elapsed.count());
        if (Platform_AudioCaptureRead(&c) && c.recordedFrames >= frames) break;
        std::this_thread::sleep_for(10ms);
    }
    Platform_AudioCaptureRead(&c);
    Platform_AudioCaptureStop();
    out.resize((size_t)c.recordedFrames * 2);
    *figures = c;
    return out;
}

class AudioMix : public ::testing::Test {
protected:
    // The effects exactly as the audio system synthesised them at start-up.
    static std::vector<int16_t> s_effects[SFX_COUNT];

    static void SetUpTestSuite() {
        SetTraceLogLevel(LOG_WARNING);
        PresentRand_Reset();
        AudioSystem_Init();
        PresentRand_Reset();
        for (int id = 0; id < SFX_COUNT; id++) {
            s_effects[id].resize((size_t)AudioSynth_SfxFrameCount(id));
            AudioSynth_RenderSfx(id, s_effects[id].data(), (int)s_effects[id].size());
        }
    }
    static void TearDownTestSuite() { AudioSystem_Close(); }

    void SetUp() override {
        ASSERT_TRUE(AudioSystem_IsReady());
        AudioSystem_SetMuted(false);
        AudioSystem_SetSFXVolume(0.85f);
        AudioSystem_SetMusicVolume(0.7f);
        Settle();
    }

    static void Settle() {
        for (int i = 0; i < 5; i++) AudioSystem_Update(0.2f);
    }

    // Waits until no effect sounds and the master stage has given back its
    // gain after anything loud before.
    static void WaitForQuiet() {
        ASSERT_TRUE(WaitFor([] { return !AnyVoicePlaying(); }, 3000ms));
        ASSERT_TRUE(WaitFor(
            [] {
                PlatformAudioCapture c{};
                Platform_AudioCaptureStart();
                WaitFor([&] { return Platform_AudioCaptureRead(&c) && c.frames >= 4096; }, 1000ms);
                Platform_AudioCaptureStop();
                return c.frames >= 4096 && c.minGain == 1.0f;
            },
            4000ms));
    }
};
std::vector<int16_t> AudioMix::s_effects[SFX_COUNT];

// Sixteen effects start together, four times over, on top of the music: 4
// explosions, 4 heavy shots and 4 lasers through the audio system's voices,
// and 4 more explosions on voices of the test's own. Summed plainly they
// would reach several times full scale; out of the mixer no sample reaches
// full scale, and nothing sits at the ceiling for more than a sample or two
// (a clipper would flatten whole runs there; the limiter scales instead).
TEST_F(AudioMix, SixteenEffectsOverTheMusicStayWithinFullScale) {
    WaitForQuiet();
    const std::vector<int16_t> &boom = s_effects[SFX_EXPLOSION];
    // LoadSoundFromWave copies the samples; UnloadWave frees them with MemFree.
    int16_t *data = (int16_t *)MemAlloc((unsigned int)(boom.size() * sizeof(int16_t)));
    std::copy(boom.begin(), boom.end(), data);
    Wave wave{(unsigned int)boom.size(), 44100u, 16u, 1u, data};
    Sound extra[4];
    extra[0] = LoadSoundFromWave(wave);
    UnloadWave(wave);
    for (int v = 1; v < 4; v++) extra[v] = LoadSoundAlias(extra[0]);
    for (Sound &s : extra) {
        ASSERT_TRUE(IsSoundValid(s));
        SetSoundVolume(s, 0.85f);
    }

    int wavesFired = 0;
    auto battle = [&](double t) {
        AudioSystem_Update(0.01f);
        if (wavesFired < 4 && t >= 0.1 + 0.6 * wavesFired) {
            for (int v = 0; v < 4; v++) {
                AudioSystem_PlaySFX(SFX_EXPLOSION);
                AudioSystem_PlaySFX(SFX_HEAVY_SHOT);
                AudioSystem_PlaySFX(SFX_LASER);
                PlaySound(extra[v]);
            }
            wavesFired++;
        }
    };
    PlatformAudioCapture c{};
    std::vector<int16_t> rec = Record(3 * 44100, &c, battle);
    for (int v = 1; v < 4; v++) UnloadSoundAlias(extra[v]);
    UnloadSound(extra[0]);

    ASSERT_EQ(wavesFired, 4);
    ASSERT_EQ(c.recordedFrames, 3 * 44100);
    EXPECT_LT(c.minGain, 0.5f) << "the battle should have been far too loud to pass unchanged";
    EXPECT_EQ(c.clippedSamples, 0);
    const int ceiling = (int)lrintf(AUDIO_LIMITER_CEILING * 32768.0f);
    int peak = 0;
    for (int ch = 0; ch < 2; ch++) {
        int run = 0, longest = 0;
        for (size_t f = 0; f < rec.size() / 2; f++) {
            int v = std::abs((int)rec[2 * f + (size_t)ch]);
            peak = std::max(peak, v);
            run = v >= ceiling - 1 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        EXPECT_LE(longest, 2) << "channel " << ch << ": a run of samples held at the ceiling";
    }
    EXPECT_LT(peak, 32767);
    EXPECT_LE(peak, ceiling);
    EXPECT_GT(peak, ceiling * 9 / 10) << "the battle is turned down to the ceiling, not far below it";
}

// Below the ceiling the master stage is transparent: each effect alone (the
// music at 0) comes out as its synthesised samples times the effect volume
// the mixer applies (0.85 as 109/128), within 1 LSB, on both channels.
TEST_F(AudioMix, AnEffectAloneReachesTheOutputUnchanged) {
    AudioSystem_SetMusicVolume(0.0f);
    Settle();
    ASSERT_EQ(AudioSystem_GetAppliedMusicVolume(), 0.0f);
    const int ids[] = {SFX_HEAVY_SHOT, SFX_LASER, SFX_EXPLOSION, SFX_CLICK, SFX_DENIED};
    for (int id : ids) {
        SCOPED_TRACE(id);
        WaitForQuiet();
        bool played = false;
        PlatformAudioCapture c{};
        std::vector<int16_t> rec = Record(57330, &c, [&](double t) {  // 1.3 s: room for the longest effect
            if (!played && t >= 0.05) {
                AudioSystem_PlaySFX(id);
                played = true;
            }
        });
        ASSERT_TRUE(played);
        EXPECT_EQ(c.minGain, 1.0f);

        std::vector<int> expect;
        for (int16_t s : s_effects[id]) expect.push_back((int)lrint((double)s * 109.0 / 128.0));
        size_t e0 = 0, r0 = 0;
        while (e0 < expect.size() && expect[e0] == 0) e0++;
        while (r0 < rec.size() / 2 && rec[2 * r0] == 0) r0++;
        ASSERT_GE(r0, e0);
        size_t offset = r0 - e0;
        ASSERT_LE(offset + expect.size(), rec.size() / 2) << "the effect was cut off by the end of the recording";
        int worst = 0;
        for (size_t i = 0; i < rec.size() / 2; i++) {
            int want = i >= offset && i - offset < expect.size() ? expect[i - offset] : 0;
            for (int ch = 0; ch < 2; ch++) worst = std::max(worst, std::abs((int)rec[2 * i + (size_t)ch] - want));
        }
        EXPECT_LE(worst, 1);
    }
}

}  // namespace
