// Owns the audio device, the nine effect sounds with their voices, the
// volumes and the mute switch, the rendered music loop and its stream.
// The samples themselves come from the synthesis (audio_synth_*.cpp).
//
// Threads: the audio device's thread calls AudioSystem_MusicCallback. It
// shares only 32-bit values with the game thread (ready flag, mute flag,
// applied music volume, loop cursor), held in lock-free atomics so that both
// sides read and write them as plain values and take no lock; a late read
// changes the volume of one buffer at most. The loop buffer is written before
// the stream starts (and before the ready flag is released) and freed only
// after the stream has been stopped and unloaded, so the callback never sees
// it change.
#include "audio/audio_system.h"

#include <atomic>
#include <cmath>
#include <cstdint>

#include "audio/audio_synth.h"
#include "core/geometry.h"
#include "platform/platform.h"
#include "platform/platform_sys.h"

constexpr int SFX_VOICES = 4;  // the sound and three aliases

static std::atomic<bool> s_audioReady{false};
static std::atomic<bool> s_muted{false};
static float s_sfxVolume = 0.85f;
static float s_musicVolume = 0.7f;
static std::atomic<float> s_currentMusicVolume{0.7f};
static Sound s_sfxSounds[SFX_COUNT][SFX_VOICES];
static int32_t s_sfxVoiceIndex[SFX_COUNT];

static int16_t *s_bgmBuffer = nullptr;
static int32_t s_bgmTotalFrames = 0;
static float s_bgmTotalSeconds = 0.0f;
static std::atomic<int32_t> s_bgmFrameCursor{0};
static AudioStream s_musicStream;
// A loop being rendered a few beats a frame (start-up does not wait for
// it), with the presentation sequence's state that belongs to the music.
static bool s_deferMusic = false;
static MusicRender *s_musicRender = nullptr;
static uint32_t s_musicRandState = 0;
static float s_bgmPlaybackTime = 0.0f;
static int32_t s_currentBeat = 0;
static int32_t s_currentBar = 0;

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<float>::is_always_lock_free &&
                  std::atomic<int32_t>::is_always_lock_free,
              "the audio thread must never wait on the game thread");

// ---------------------------------------------------------------- effects

// Voice 0 is loaded from the synthesised wave, voices 1-3 alias its samples.
// A failed allocation leaves the effect with empty (invalid) voices.
static void BuildEffect(int id) {
    for (Sound &voice : s_sfxSounds[id]) voice = Sound{};
    s_sfxVoiceIndex[id] = 0;
    int frames = AudioSynth_SfxFrameCount(id);
    int16_t *samples = (int16_t *)MemAlloc((unsigned int)frames * 2u);
    if (samples != nullptr) {
        AudioSynth_RenderSfx(id, samples, frames);
        Wave wave{(unsigned int)frames, (unsigned int)AUDIO_SAMPLE_RATE, 16u, 1u, samples};
        s_sfxSounds[id][0] = LoadSoundFromWave(wave);
        UnloadWave(wave);
    }
    for (int v = 1; v < SFX_VOICES; v++) s_sfxSounds[id][v] = LoadSoundAlias(s_sfxSounds[id][0]);
}

static void ReleaseEffect(int id) {
    for (int v = 1; v < SFX_VOICES; v++) {
        if (IsSoundValid(s_sfxSounds[id][v])) UnloadSoundAlias(s_sfxSounds[id][v]);
    }
    if (IsSoundValid(s_sfxSounds[id][0])) UnloadSound(s_sfxSounds[id][0]);
    for (Sound &voice : s_sfxSounds[id]) voice = Sound{};
}

void AudioSystem_PlaySFX(int id) {
    if (!s_audioReady.load(std::memory_order_relaxed) || s_muted.load(std::memory_order_relaxed)) return;
    if (s_sfxVolume <= 0.001f || (unsigned)id >= (unsigned)SFX_COUNT) return;
    int v = s_sfxVoiceIndex[id];
    s_sfxVoiceIndex[id] = (v + 1) % SFX_VOICES;  // advances even past an invalid voice
    Sound voice = s_sfxSounds[id][v];
    if (!IsSoundValid(voice)) return;
    SetSoundVolume(voice, s_sfxVolume);
    PlaySound(voice);
}

// ---------------------------------------------------------------- music

// The loop in s_bgmBuffer is complete: it may be played.
static void BgmLoopReady(void) {
    s_bgmTotalFrames = BGM_TOTAL_FRAMES;
    s_bgmTotalSeconds = (float)BGM_TOTAL_FRAMES / (float)AUDIO_SAMPLE_RATE;
}

// Renders the loop into s_bgmBuffer, at once or (deferred) beginning only:
// AudioSystem_PrepareMusic finishes it. Without the buffer there is no
// music; without memory to render in, the (zeroed) loop stays silent.
static void SynthesizeBgmLoop(void) {
    s_bgmBuffer = (int16_t *)MemAlloc((unsigned int)BGM_TOTAL_FRAMES * 2u * (unsigned int)sizeof(int16_t));
    if (s_bgmBuffer == nullptr) return;
    if (s_deferMusic) {
        s_musicRender = AudioSynth_MusicBegin(s_bgmBuffer, MUSIC_PART_ALL);
        // The music keeps the numbers it would have drawn here.
        s_musicRandState = PresentRand_GetState();
        if (s_musicRender != nullptr) return;
    } else {
        AudioSynth_RenderMusic(s_bgmBuffer, MUSIC_PART_ALL);
    }
    BgmLoopReady();
}

static void StartMusicStream(void) {
    s_musicStream = LoadAudioStream((unsigned int)AUDIO_SAMPLE_RATE, 16u, 2u);
    if (!IsAudioStreamValid(s_musicStream)) return;
    SetAudioStreamCallback(s_musicStream, AudioSystem_MusicCallback);
    SetAudioStreamVolume(s_musicStream, 1.0f);
    PlayAudioStream(s_musicStream);
}

static void StopMusicStream(void) {
    if (IsAudioStreamValid(s_musicStream)) {
        StopAudioStream(s_musicStream);
        UnloadAudioStream(s_musicStream);
    }
    s_musicStream = AudioStream{};
}

void AudioSystem_MusicCallback(void *buffer, unsigned int frames) {
    if (!s_audioReady.load(std::memory_order_acquire) || buffer == nullptr) return;
    const int16_t *loop = s_bgmBuffer;
    int32_t total = s_bgmTotalFrames;
    if (loop == nullptr || total <= 0) return;
    float gain = s_muted.load(std::memory_order_relaxed) ? 0.0f : s_currentMusicVolume.load(std::memory_order_relaxed);
    int32_t cursor = s_bgmFrameCursor.load(std::memory_order_relaxed);
    cursor = AudioSynth_CopyLoop(loop, total, cursor, gain, (int16_t *)buffer, frames);
    s_bgmFrameCursor.store(cursor, std::memory_order_relaxed);
}

// ---------------------------------------------------------------- life cycle

void AudioSystem_Init(void) {
    if (s_audioReady.load(std::memory_order_relaxed)) return;
    if (!IsAudioDeviceReady()) InitAudioDevice();
    if (!IsAudioDeviceReady()) {
        TraceLog(LOG_WARNING, "[AudioSystem] Audio device could not be initialized.");
        return;
    }
    for (int id = 0; id < SFX_COUNT; id++) BuildEffect(id);
    SynthesizeBgmLoop();
    if (s_musicRender == nullptr) StartMusicStream();
    s_bgmPlaybackTime = 0.0f;
    s_currentBeat = 0;
    s_currentBar = 0;
    s_bgmFrameCursor.store(0, std::memory_order_relaxed);
    s_currentMusicVolume.store(s_musicVolume, std::memory_order_relaxed);
    s_audioReady.store(true, std::memory_order_release);
    TraceLog(LOG_INFO, "[AudioSystem] Procedural audio and music system initialized.");
}

void AudioSystem_Close(void) {
    if (!s_audioReady.load(std::memory_order_relaxed)) return;
    // The stream goes first: once it is unloaded the callback cannot run, so
    // the loop can be freed under it safely.
    StopMusicStream();
    AudioSynth_MusicEnd(s_musicRender);
    s_musicRender = nullptr;
    MemFree(s_bgmBuffer);
    s_bgmBuffer = nullptr;
    s_bgmTotalFrames = 0;
    s_bgmTotalSeconds = 0.0f;
    for (int id = 0; id < SFX_COUNT; id++) ReleaseEffect(id);
    if (IsAudioDeviceReady()) CloseAudioDevice();
    s_audioReady.store(false, std::memory_order_relaxed);
    TraceLog(LOG_INFO, "[AudioSystem] Closed cleanly with zero leaks.");
}

void AudioSystem_Update(float dt) {
    if (!s_audioReady.load(std::memory_order_relaxed)) return;
    if (!(dt > 0.0f) || !std::isfinite(dt)) dt = 0.0f;
    // Exponential glide, time constant about 0.1 s; toward 0 while muted, so
    // that un-muting fades in from near silence.
    float target = s_muted.load(std::memory_order_relaxed) ? 0.0f : s_musicVolume;
    float current = s_currentMusicVolume.load(std::memory_order_relaxed);
    float rate = 10.0f * dt < 1.0f ? 10.0f * dt : 1.0f;
    s_currentMusicVolume.store(current + (target - current) * rate, std::memory_order_relaxed);

    // Follows frame time, not the callback: an estimate of the position.
    if (s_bgmTotalSeconds > 0.0f) {
        s_bgmPlaybackTime += dt;
        if (s_bgmPlaybackTime >= 32.0f) s_bgmPlaybackTime -= 32.0f;
        // A frame longer than the loop (a stall) would leave the clock past
        // the end for good, and beyond int range the beat would be undefined.
        if (s_bgmPlaybackTime >= 32.0f) s_bgmPlaybackTime = fmodf(s_bgmPlaybackTime, 32.0f);
        s_currentBeat = (int)(2.0f * s_bgmPlaybackTime) % 64;
        s_currentBar = s_currentBeat / 4;
    }

    // The device may have paused the stream (for instance on a device change).
    if (IsAudioStreamValid(s_musicStream) && !IsAudioStreamPlaying(s_musicStream)) PlayAudioStream(s_musicStream);
}

void AudioSystem_DeferMusic(bool defer) { s_deferMusic = defer; }

bool AudioSystem_PrepareMusic(int beats) {
    if (s_musicRender == nullptr) return true;
    // The music draws from its own run of the presentation sequence, which
    // effects drew from meanwhile; the loop comes out as if made at once.
    const uint32_t others = PresentRand_GetState();
    PresentRand_SetState(s_musicRandState);
    const bool done = AudioSynth_MusicRenderBeats(s_musicRender, beats);
    s_musicRandState = PresentRand_GetState();
    PresentRand_SetState(others);
    if (!done) return false;
    AudioSynth_MusicEnd(s_musicRender);
    s_musicRender = nullptr;
    BgmLoopReady();
    StartMusicStream();
    return true;
}

// ---------------------------------------------------------------- settings

void AudioSystem_SetSFXVolume(float volume) {
    s_sfxVolume = Clamp(volume, 0.0f, 1.0f);  // NaN counts as 0
}

void AudioSystem_SetMusicVolume(float volume) {
    s_musicVolume = Clamp(volume, 0.0f, 1.0f);
}

float AudioSystem_GetSFXVolume(void) {
    return s_sfxVolume;
}

float AudioSystem_GetMusicVolume(void) {
    return s_musicVolume;
}

void AudioSystem_SetMuted(bool muted) {
    s_muted.store(muted, std::memory_order_relaxed);
}

bool AudioSystem_IsMuted(void) {
    return s_muted.load(std::memory_order_relaxed);
}

void AudioSystem_ToggleMute(void) {
    s_muted.store(!s_muted.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

bool AudioSystem_IsReady(void) {
    return s_audioReady.load(std::memory_order_relaxed);
}

int AudioSystem_GetCurrentBar(void) {
    return s_currentBar;
}

int AudioSystem_GetCurrentBeat(void) {
    return s_currentBeat;
}

// ---------------------------------------------------------------- test queries

int AudioSystem_GetSFXVoiceIndex(int id) {
    if ((unsigned)id >= (unsigned)SFX_COUNT) return -1;
    return s_sfxVoiceIndex[id];
}

bool AudioSystem_IsSFXVoicePlaying(int id, int voice) {
    if ((unsigned)id >= (unsigned)SFX_COUNT || (unsigned)voice >= (unsigned)SFX_VOICES) return false;
    return IsSoundPlaying(s_sfxSounds[id][voice]);
}

float AudioSystem_GetAppliedMusicVolume(void) {
    return s_currentMusicVolume.load(std::memory_order_relaxed);
}

int AudioSystem_GetMusicFrameCursor(void) {
    return s_bgmFrameCursor.load(std::memory_order_relaxed);
}
