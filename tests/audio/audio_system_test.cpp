// The audio system on the dummy driver, and without any device: the voice
// pool, refusals, volumes and mute, the music callback and its volume glide,
// the beat clock, the stream restart and the life cycle with its log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_synth.h"
#include "audio/audio_system.h"
#include "support/no_audio_device.h"
#include "platform/platform.h"
#include "platform/platform_audio_test.h"
#include "platform/platform_sys.h"
#include "support/wait_for.h"

namespace {

using namespace std::chrono_literals;


std::vector<int> VoiceIndices() {
    std::vector<int> out;
    for (int id = 0; id < SFX_COUNT; id++) out.push_back(AudioSystem_GetSFXVoiceIndex(id));
    return out;
}

void ExpectVolumesClamp() {
    struct Case {
        float in, stored;
    };
    const Case cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.5f, 0.5f}, {NAN, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
    for (const Case &c : cases) {
        AudioSystem_SetSFXVolume(c.in);
        EXPECT_EQ(AudioSystem_GetSFXVolume(), c.stored) << c.in;
        AudioSystem_SetMusicVolume(c.in);
        EXPECT_EQ(AudioSystem_GetMusicVolume(), c.stored) << c.in;
    }
    AudioSystem_SetSFXVolume(0.85f);
    AudioSystem_SetMusicVolume(0.7f);
}

void ExpectMuteSwitch() {
    AudioSystem_SetMuted(true);
    EXPECT_TRUE(AudioSystem_IsMuted());
    AudioSystem_ToggleMute();
    EXPECT_FALSE(AudioSystem_IsMuted());
    AudioSystem_ToggleMute();
    EXPECT_TRUE(AudioSystem_IsMuted());
    AudioSystem_SetMuted(false);
    EXPECT_FALSE(AudioSystem_IsMuted());
}

// ---------------------------------------------------------------- no device (runs first)

TEST(AudioSystemWithoutDevice, WarnsAndStaysSilentButUsable) {
    std::string log = RunWithoutAudioDevice(AudioSystem_Init);

    EXPECT_NE(log.find("WARNING: [AudioSystem] Audio device could not be initialized."), std::string::npos) << log;
    EXPECT_EQ(log.find("[AudioSystem] Procedural"), std::string::npos) << log;
    EXPECT_FALSE(AudioSystem_IsReady());

    // Every call is harmless and changes nothing audible.
    for (int id = -1; id <= SFX_COUNT; id++) AudioSystem_PlaySFX(id);
    EXPECT_EQ(VoiceIndices(), std::vector<int>(SFX_COUNT, 0));
    for (int i = 0; i < 100; i++) AudioSystem_Update(0.25f);
    EXPECT_EQ(AudioSystem_GetCurrentBeat(), 0);
    EXPECT_EQ(AudioSystem_GetCurrentBar(), 0);
    int16_t buffer[64];
    for (int16_t &s : buffer) s = 0x1357;
    AudioSystem_MusicCallback(buffer, 32);
    for (int16_t s : buffer) EXPECT_EQ(s, 0x1357);
    ExpectVolumesClamp();
    ExpectMuteSwitch();
    EXPECT_FALSE(AudioSystem_IsSFXVoicePlaying(0, 0));

    testing::internal::CaptureStderr();
    AudioSystem_Close();
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("[AudioSystem]"), std::string::npos) << log;
}

// ---------------------------------------------------------------- on the dummy device

class AudioSystemOnDevice : public ::testing::Test {
protected:
    static std::string s_initLog;

    static void SetUpTestSuite() {
        SetTraceLogLevel(LOG_INFO);
        testing::internal::CaptureStderr();
        AudioSystem_Init();
        s_initLog = testing::internal::GetCapturedStderr();
    }
    static void TearDownTestSuite() { AudioSystem_Close(); }

    void SetUp() override {
        ASSERT_TRUE(AudioSystem_IsReady()) << s_initLog;
        AudioSystem_SetMuted(false);
        AudioSystem_SetSFXVolume(0.85f);
        AudioSystem_SetMusicVolume(0.7f);
    }

    // Lets the applied music volume settle on its target.
    static void Settle() {
        for (int i = 0; i < 5; i++) AudioSystem_Update(0.2f);
    }
};
std::string AudioSystemOnDevice::s_initLog;

TEST_F(AudioSystemOnDevice, StartsOnceWithItsLogLine) {
    EXPECT_NE(s_initLog.find("INFO: [AudioSystem] Procedural audio and music system initialized."), std::string::npos)
        << s_initLog;
    testing::internal::CaptureStderr();
    AudioSystem_Init();
    std::string again = testing::internal::GetCapturedStderr();
    EXPECT_EQ(again.find("[AudioSystem]"), std::string::npos) << again;
    EXPECT_TRUE(AudioSystem_IsReady());
}

TEST_F(AudioSystemOnDevice, FiveQuickPlaysCycleTheFourVoices) {
    const int id = SFX_EXPLOSION;  // 0.7 s: still sounding when the fifth play comes
    ASSERT_EQ(AudioSystem_GetSFXVoiceIndex(id), 0);
    const int expectNext[5] = {1, 2, 3, 0, 1};
    for (int i = 0; i < 5; i++) {
        AudioSystem_PlaySFX(id);
        EXPECT_EQ(AudioSystem_GetSFXVoiceIndex(id), expectNext[i]) << "play " << i;
        if (i == 3) {
            for (int v = 0; v < 4; v++) EXPECT_TRUE(AudioSystem_IsSFXVoicePlaying(id, v)) << "voice " << v;
        }
    }
    EXPECT_TRUE(AudioSystem_IsSFXVoicePlaying(id, 0));  // restarted by the fifth play
    EXPECT_EQ(AudioSystem_GetSFXVoiceIndex(9), -1);
    EXPECT_EQ(AudioSystem_GetSFXVoiceIndex(-1), -1);
}

TEST_F(AudioSystemOnDevice, RefusedPlaysLeaveTheVoicesAlone) {
    struct Case {
        const char *what;
        float volume;
        bool muted;
        int id;
    };
    const Case cases[] = {
        {"id 9", 0.85f, false, 9},          {"id -1", 0.85f, false, -1},        {"volume 0.001", 0.001f, false, SFX_PLACE},
        {"volume 0", 0.0f, false, SFX_PLACE}, {"muted", 0.85f, true, SFX_PLACE},
    };
    for (const Case &c : cases) {
        AudioSystem_SetSFXVolume(c.volume);
        AudioSystem_SetMuted(c.muted);
        std::vector<int> before = VoiceIndices();
        AudioSystem_PlaySFX(c.id);
        EXPECT_EQ(VoiceIndices(), before) << c.what;
        for (int v = 0; v < 4; v++) EXPECT_FALSE(AudioSystem_IsSFXVoicePlaying(SFX_PLACE, v)) << c.what;
    }
    // Slightly above the threshold the effect plays, quietly.
    AudioSystem_SetMuted(false);
    AudioSystem_SetSFXVolume(0.0011f);
    int before = AudioSystem_GetSFXVoiceIndex(SFX_PLACE);
    AudioSystem_PlaySFX(SFX_PLACE);
    EXPECT_EQ(AudioSystem_GetSFXVoiceIndex(SFX_PLACE), (before + 1) % 4);
    EXPECT_TRUE(AudioSystem_IsSFXVoicePlaying(SFX_PLACE, before));
}

// The effect volume reaches the mixer: the same effect just above the
// threshold is far quieter than at full volume. The music is at 0 so that the
// mixed output is the effect alone.
TEST_F(AudioSystemOnDevice, EffectVolumeReachesTheMixer) {
    AudioSystem_SetMusicVolume(0.0f);
    Settle();
    ASSERT_EQ(AudioSystem_GetAppliedMusicVolume(), 0.0f);
    auto peakOfPlay = [](float volume) {
        // Effects of earlier plays ring out first.
        EXPECT_TRUE(WaitFor(
            [] {
                for (int id = 0; id < SFX_COUNT; id++) {
                    for (int v = 0; v < 4; v++) {
                        if (AudioSystem_IsSFXVoicePlaying(id, v)) return false;
                    }
                }
                return true;
            },
            3000ms));
        AudioSystem_SetSFXVolume(volume);
        Platform_AudioCaptureStart();
        AudioSystem_PlaySFX(SFX_HEAVY_SHOT);
        PlatformAudioCapture c{};
        WaitFor([&] { return Platform_AudioCaptureRead(&c) && c.frames >= 8192; }, 3000ms);
        Platform_AudioCaptureStop();
        EXPECT_GE(c.frames, 8192);
        int peak = 0;
        for (int ch = 0; ch < 2; ch++) peak = std::max({peak, std::abs(c.minSample[ch]), std::abs(c.maxSample[ch])});
        return peak;
    };
    int loud = peakOfPlay(1.0f);
    int quiet = peakOfPlay(0.0011f);
    EXPECT_GT(loud, 5000);
    EXPECT_LT(quiet * 20, loud) << "quiet " << quiet << ", loud " << loud;
    AudioSystem_SetMusicVolume(0.7f);
    Settle();
}

TEST_F(AudioSystemOnDevice, VolumesClampAndMuteSwitches) {
    ExpectVolumesClamp();
    ExpectMuteSwitch();
}

TEST_F(AudioSystemOnDevice, MutedCallbackWritesZerosAndUnmutingFadesIn) {
    std::vector<int16_t> buffer(2 * 4096);
    auto peakOfCallback = [&] {
        for (int16_t &s : buffer) s = 0x1234;
        AudioSystem_MusicCallback(buffer.data(), 4096);
        int peak = 0;
        for (int16_t s : buffer) peak = std::max(peak, std::abs((int)s));
        return peak;
    };
    Settle();
    EXPECT_GT(peakOfCallback(), 1000);  // the music is there to be muted

    AudioSystem_SetMuted(true);
    EXPECT_EQ(peakOfCallback(), 0);  // at once, before any glide
    for (int i = 0; i < 120; i++) AudioSystem_Update(1.0f / 60.0f);
    EXPECT_LT(AudioSystem_GetAppliedMusicVolume(), 0.001f);
    EXPECT_EQ(peakOfCallback(), 0);

    AudioSystem_SetMuted(false);
    EXPECT_LE(peakOfCallback(), 30);  // un-muting starts from near silence
    float previous = AudioSystem_GetAppliedMusicVolume();
    for (int frame = 1; frame <= 18; frame++) {  // 0.3 s at 60 frames per second
        AudioSystem_Update(1.0f / 60.0f);
        float g = AudioSystem_GetAppliedMusicVolume();
        EXPECT_GT(g, previous) << "frame " << frame;
        previous = g;
        EXPECT_LE(peakOfCallback(), (int)(30000.0f * g) + 1) << "frame " << frame;
        if (frame == 6) {
            EXPECT_GT(g, 0.3f);
            EXPECT_LT(g, 0.6f);
        }
    }
    EXPECT_GT(previous, 0.6f);
    EXPECT_LT(previous, 0.7f);
    Settle();
    EXPECT_NEAR(AudioSystem_GetAppliedMusicVolume(), 0.7f, 1e-6f);
}

// With the device gone the module stays ready and its callback can be driven
// by hand: it streams the very loop the synthesis renders, at the music
// volume, across the end without a gap. When a device is back, the frame
// update restarts the stream and the audio thread pulls music again.
TEST_F(AudioSystemOnDevice, StreamsTheLoopAndRestartsAfterTheDeviceReturns) {
    // Start from a known point of the presentation sequence so the loop can be
    // rendered here as well.
    AudioSystem_Close();
    PresentRand_Reset();
    AudioSystem_Init();
    ASSERT_TRUE(AudioSystem_IsReady());
    std::vector<int16_t> loop((size_t)BGM_TOTAL_FRAMES * 2);
    {
        PresentRand_Reset();
        std::vector<int16_t> effect(40000);
        for (int id = 0; id < SFX_COUNT; id++) AudioSynth_RenderSfx(id, effect.data(), (int)effect.size());
        AudioSynth_RenderMusic(loop.data(), MUSIC_PART_ALL);
    }

    CloseAudioDevice();  // the audio thread stops calling back
    ASSERT_TRUE(AudioSystem_IsReady());
    Settle();
    ASSERT_EQ(AudioSystem_GetAppliedMusicVolume(), 0.7f);

    // Walk the cursor to 500 frames before the end, then cross it.
    int cursor = AudioSystem_GetMusicFrameCursor();
    std::vector<int16_t> buffer((size_t)BGM_TOTAL_FRAMES * 2);
    AudioSystem_MusicCallback(buffer.data(), (unsigned)(BGM_TOTAL_FRAMES - 500 - cursor));
    ASSERT_EQ(AudioSystem_GetMusicFrameCursor(), BGM_TOTAL_FRAMES - 500);
    AudioSystem_MusicCallback(buffer.data(), 2000);
    EXPECT_EQ(AudioSystem_GetMusicFrameCursor(), 1500);
    int mismatches = 0;
    for (int i = 0; i < 2000; i++) {
        int src = (BGM_TOTAL_FRAMES - 500 + i) % BGM_TOTAL_FRAMES;
        for (int ch = 0; ch < 2; ch++) {
            int16_t expect = (int16_t)(int)((float)loop[2 * (size_t)src + (size_t)ch] * 0.7f);
            if (buffer[2 * (size_t)i + (size_t)ch] != expect) mismatches++;
        }
    }
    EXPECT_EQ(mismatches, 0);

    InitAudioDevice();
    ASSERT_TRUE(IsAudioDeviceReady());
    AudioSystem_Update(1.0f / 60.0f);
    int from = AudioSystem_GetMusicFrameCursor();
    EXPECT_TRUE(WaitFor([&] { return AudioSystem_GetMusicFrameCursor() != from; }, 3000ms))
        << "the audio thread does not pull the music after the restart";
}

TEST_F(AudioSystemOnDevice, BeatClockFollowsFrameTime) {
    AudioSystem_Close();
    AudioSystem_Init();
    ASSERT_TRUE(AudioSystem_IsReady());
    EXPECT_EQ(AudioSystem_GetCurrentBeat(), 0);
    for (int step = 1; step <= 130; step++) {
        AudioSystem_Update(0.25f);
        float seconds = 0.25f * (float)(step % 128);  // wraps at 32 s
        int beat = (int)(2.0f * seconds);
        ASSERT_EQ(AudioSystem_GetCurrentBeat(), beat) << "after " << step * 0.25f << " s";
        ASSERT_EQ(AudioSystem_GetCurrentBar(), beat / 4);
    }
}

// A frame time far past the loop (a long stall) or not a number at all must
// leave the clock a position inside the loop that keeps moving.
TEST_F(AudioSystemOnDevice, BeatClockSurvivesStallsAndBadFrameTimes) {
    AudioSystem_Close();
    AudioSystem_Init();
    ASSERT_TRUE(AudioSystem_IsReady());
    for (int i = 0; i < 6; i++) AudioSystem_Update(0.5f);
    ASSERT_EQ(AudioSystem_GetCurrentBeat(), 6);
    const float bad[] = {INFINITY, -INFINITY, NAN};
    for (float dt : bad) {
        AudioSystem_Update(dt);
        EXPECT_EQ(AudioSystem_GetCurrentBeat(), 6) << dt;
        EXPECT_EQ(AudioSystem_GetCurrentBar(), 1) << dt;
    }
    AudioSystem_Update(1.0e10f);  // a multiple of 32 s
    int beat = AudioSystem_GetCurrentBeat();
    ASSERT_GE(beat, 0);
    ASSERT_LT(beat, 64);
    for (int i = 1; i <= 4; i++) {
        AudioSystem_Update(0.5f);
        EXPECT_EQ(AudioSystem_GetCurrentBeat(), (beat + i) % 64) << "beat " << i << " after the stall";
        EXPECT_EQ(AudioSystem_GetCurrentBar(), AudioSystem_GetCurrentBeat() / 4);
    }
}

// Declared last: closes the module for good.
// Start-up may leave the music loop to later frames: until it is complete
// the stream plays nothing and the callback leaves the buffer alone; then
// the loop plays. (That its samples are the loop made at once, whatever the
// effects draw meanwhile, is the synthesis tests' PieceByPiece case.)
TEST_F(AudioSystemOnDevice, AMusicLoopMadeOverFramesPlaysOnceComplete) {
    AudioSystem_Close();
    AudioSystem_DeferMusic(true);
    AudioSystem_Init();
    AudioSystem_DeferMusic(false);
    ASSERT_TRUE(AudioSystem_IsReady());
    Settle();
    std::vector<int16_t> buffer(2 * 2048, 0x1234);
    AudioSystem_MusicCallback(buffer.data(), 2048);
    EXPECT_EQ(buffer[100], 0x1234) << "no loop yet, nothing written";
    int frames = 0;
    while (!AudioSystem_PrepareMusic(2) && frames < 100) {
        for (int i = 0; i < 3; i++) PresentRand();  // effects meanwhile
        frames++;
    }
    EXPECT_EQ(frames, 32);  // 65 pieces of the loop, two a frame
    EXPECT_TRUE(AudioSystem_PrepareMusic(2));
    AudioSystem_MusicCallback(buffer.data(), 2048);
    int peak = 0;
    for (int16_t v : buffer) peak = std::max(peak, std::abs((int)v));
    EXPECT_GT(peak, 1000) << "the loop plays";
    const int from = AudioSystem_GetMusicFrameCursor();
    EXPECT_TRUE(WaitFor([&] { return AudioSystem_GetMusicFrameCursor() != from; }, 3000ms)) << "the stream runs";
}

TEST_F(AudioSystemOnDevice, CloseReleasesEverythingAndLogs) {
    AudioSystem_PlaySFX(SFX_CLICK);
    testing::internal::CaptureStderr();
    AudioSystem_Close();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("INFO: [AudioSystem] Closed cleanly with zero leaks."), std::string::npos) << log;
    EXPECT_FALSE(AudioSystem_IsReady());
    EXPECT_FALSE(IsAudioDeviceReady());

    // Closed: calls are harmless, the callback writes nothing.
    std::vector<int> before = VoiceIndices();
    AudioSystem_PlaySFX(SFX_CLICK);
    EXPECT_EQ(VoiceIndices(), before);
    for (int v = 0; v < 4; v++) EXPECT_FALSE(AudioSystem_IsSFXVoicePlaying(SFX_CLICK, v));
    int16_t buffer[16];
    for (int16_t &s : buffer) s = 0x2468;
    AudioSystem_MusicCallback(buffer, 8);
    for (int16_t s : buffer) EXPECT_EQ(s, 0x2468);
    AudioSystem_Update(0.5f);
    testing::internal::CaptureStderr();
    AudioSystem_Close();
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("[AudioSystem]"), std::string::npos) << log;
}

}  // namespace
