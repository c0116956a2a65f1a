// Sound on SDL2_mixer: the device, sounds with aliases, and callback-fed
// audio streams.
//
// Voices. A sound (or an alias) is one voice: a Mix_Chunk over sample data
// in the device format plus a mixer channel of its own (voice i plays on
// channel i). A source owns its samples; an alias points at its source's
// samples with its own channel and volume, so aliases of one sound overlap.
// Playing a voice that is still sounding restarts it on its channel.
// Handles carry a generation, so a handle kept after UnloadSound is simply
// invalid instead of reaching a newer sound in the same slot.
//
// Streams. Every playing stream is mixed by one function installed with
// Mix_HookMusic. It runs on the audio thread, asks each stream's callback
// for frames (exactly the frames the device wants when the rates match, in
// fixed blocks through a linear resampler when they do not), converts the
// channel count and adds the result with the stream's and the master volume.
//
// The mix is in 32-bit float (int16 sample s reads as s / 32768), so the sum
// of the music and many effects keeps its true size instead of clipping at
// every addition; the master stage installed with Mix_SetPostMix (a
// look-ahead limiter, platform_audio_limiter.h) then brings it within full
// scale, and SDL converts the result for the hardware.
// The game thread shares only plain atomics with it. Re-installing the hook
// takes SDL_mixer's device lock, so doing it after clearing a stream's
// playing flag guarantees the callback is not running and will not run
// again; Stop and Unload rely on that.
//
// Without a device every call is silent: loads return invalid handles and
// the rest do nothing.
#include "platform/platform.h"
#include "platform/platform_audio_limiter.h"
#include "platform/platform_audio_test.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

// ---------------------------------------------------------------- constants

static constexpr int AUDIO_DEVICE_RATE = 44100;
static constexpr int AUDIO_DEVICE_CHANNELS = 2;
static constexpr int AUDIO_CHUNK_FRAMES = 1024;
static constexpr int MAX_VOICES = 64;  // nine effects with four voices each fit with room to spare
static constexpr int MAX_STREAMS = 4;
static constexpr int MAX_STREAM_CHANNELS = 2;
static constexpr int STREAM_SCRATCH_FRAMES = 4096;
static constexpr int RESAMPLE_BLOCK_FRAMES = 512;
static constexpr int LIMITER_BLOCK_FRAMES = 256;

// ---------------------------------------------------------------- state

struct Voice {
    bool used;
    bool alias;       // shares another voice's samples
    int source;       // alias: index of the source voice; -1 once the source is gone
    uintptr_t gen;    // matches Sound.stream.processor of live handles
    Uint8 *samples;   // owned by a source
    Mix_Chunk chunk;  // abuf null = nothing to play
    float volume;
};

struct StreamSlot {
    bool used;  // game thread only
    uintptr_t gen;
    unsigned int sampleRate;
    unsigned int channels;
    std::atomic<AudioCallback> callback;
    std::atomic<bool> playing;
    std::atomic<float> volume;
    // Audio thread only while playing: frames pulled from the callback and
    // not yet consumed by the resampler.
    int16_t held[(RESAMPLE_BLOCK_FRAMES + 1) * MAX_STREAM_CHANNELS];
    int heldFrames;
    double heldPos;
};

static bool s_ready = false;
static int s_deviceRate = 0;
static int s_deviceChannels = 0;
static Uint16 s_deviceFormat = 0;
static std::atomic<float> s_masterVolume{1.0f};
static uintptr_t s_nextGen = 1;
static Voice s_voices[MAX_VOICES];
static StreamSlot s_streams[MAX_STREAMS];
static int16_t s_scratch[STREAM_SCRATCH_FRAMES * MAX_STREAM_CHANNELS];  // audio thread only
static AudioLimiter s_limiter;  // audio thread only once the device is open

// Output capture for tests and tools: the game thread asks for a reset, the
// audio thread performs it at the start of its next buffer and owns the
// figures (and the recording buffer until the capture stops).
static std::atomic<bool> s_captureOn{false};
static std::atomic<bool> s_captureReset{false};
static std::atomic<long> s_captureFrames{0};
static std::atomic<int> s_captureMin[2];
static std::atomic<int> s_captureMax[2];
static std::atomic<long> s_captureClipped{0};
static std::atomic<float> s_captureMinGain{1.0f};
static std::atomic<int16_t *> s_recordBuffer{nullptr};
static std::atomic<long> s_recordCapacity{0};
static std::atomic<long> s_recordFrames{0};

// ---------------------------------------------------------------- helpers

static float Clamp01(float v) {
    if (!(v > 0.0f)) return 0.0f;  // also NaN
    return v > 1.0f ? 1.0f : v;
}

static int MixVolume(float volume) {
    return (int)lroundf(Clamp01(volume) * Clamp01(s_masterVolume.load(std::memory_order_relaxed)) * (float)MIX_MAX_VOLUME);
}

static Voice *VoiceOf(Sound sound) {
    if (sound.stream.buffer == nullptr) return nullptr;
    uintptr_t p = (uintptr_t)sound.stream.buffer;
    uintptr_t base = (uintptr_t)&s_voices[0];
    if (p < base || p >= base + sizeof s_voices || (p - base) % sizeof(Voice) != 0) return nullptr;
    Voice *v = (Voice *)sound.stream.buffer;
    if (!v->used || v->gen != (uintptr_t)sound.stream.processor) return nullptr;
    return v;
}

static int VoiceIndex(const Voice *v) {
    return (int)(v - s_voices);
}

static Voice *AllocVoice(void) {
    for (Voice &v : s_voices) {
        if (!v.used) {
            v = Voice{};
            v.used = true;
            v.source = -1;
            v.gen = s_nextGen++;
            v.volume = 1.0f;
            return &v;
        }
    }
    TraceLog(LOG_WARNING, "AUDIO: all %d voices are in use", MAX_VOICES);
    return nullptr;
}

static Sound SoundHandle(Voice *v) {
    Sound s{};
    s.stream.buffer = v;
    s.stream.processor = (void *)v->gen;
    s.stream.sampleRate = (unsigned int)s_deviceRate;
    s.stream.sampleSize = 16;
    s.stream.channels = (unsigned int)s_deviceChannels;
    unsigned int frameBytes = (unsigned int)s_deviceChannels * (SDL_AUDIO_BITSIZE(s_deviceFormat) / 8u);
    s.frameCount = frameBytes ? v->chunk.alen / frameBytes : 0;
    return s;
}

static StreamSlot *StreamOf(AudioStream stream) {
    if (stream.buffer == nullptr) return nullptr;
    uintptr_t p = (uintptr_t)stream.buffer;
    uintptr_t base = (uintptr_t)&s_streams[0];
    if (p < base || p >= base + sizeof s_streams || (p - base) % sizeof(StreamSlot) != 0) return nullptr;
    StreamSlot *s = (StreamSlot *)stream.buffer;
    if (!s->used || s->gen != (uintptr_t)stream.processor) return nullptr;
    return s;
}

// ---------------------------------------------------------------- stream mixing (audio thread)

static constexpr float INT16_TO_FLOAT = 1.0f / 32768.0f;

// Reads output channel `oc` of a source frame with `channels` channels:
// mono is copied to every output, stereo folds to mono by averaging.
static inline float SourceSample(const int16_t *frame, int channels, int oc, int outChannels) {
    if (channels == 1) return (float)frame[0];
    if (outChannels == 1) return 0.5f * ((float)frame[0] + (float)frame[1]);
    return (float)frame[oc < channels ? oc : channels - 1];
}

static void MixStreamSameRate(StreamSlot &s, AudioCallback cb, float *out, int frames, float gain) {
    int ch = (int)s.channels;
    for (int done = 0; done < frames;) {
        int n = frames - done < STREAM_SCRATCH_FRAMES ? frames - done : STREAM_SCRATCH_FRAMES;
        memset(s_scratch, 0, (size_t)n * (size_t)ch * sizeof(int16_t));
        cb(s_scratch, (unsigned int)n);
        float *dst = out + (size_t)done * (size_t)s_deviceChannels;
        for (int i = 0; i < n; ++i) {
            for (int oc = 0; oc < s_deviceChannels; ++oc) {
                dst[i * s_deviceChannels + oc] += SourceSample(s_scratch + i * ch, ch, oc, s_deviceChannels) * gain;
            }
        }
        done += n;
    }
}

static void MixStreamResampled(StreamSlot &s, AudioCallback cb, float *out, int frames, float gain) {
    int ch = (int)s.channels;
    double step = (double)s.sampleRate / (double)s_deviceRate;
    for (int i = 0; i < frames; ++i) {
        int idx = (int)s.heldPos;
        while (idx + 1 >= s.heldFrames) {
            if (idx >= s.heldFrames) {  // skipped past everything held
                s.heldPos -= s.heldFrames;
                s.heldFrames = 0;
            } else {  // keep the last frame as the left neighbour
                memmove(s.held, s.held + (size_t)idx * (size_t)ch, (size_t)ch * sizeof(int16_t));
                s.heldPos -= idx;
                s.heldFrames = 1;
            }
            int16_t *fill = s.held + (size_t)s.heldFrames * (size_t)ch;
            memset(fill, 0, (size_t)RESAMPLE_BLOCK_FRAMES * (size_t)ch * sizeof(int16_t));
            cb(fill, (unsigned int)RESAMPLE_BLOCK_FRAMES);
            s.heldFrames += RESAMPLE_BLOCK_FRAMES;
            idx = (int)s.heldPos;
        }
        float frac = (float)(s.heldPos - idx);
        const int16_t *a = s.held + (size_t)idx * (size_t)ch;
        const int16_t *b = a + ch;
        for (int oc = 0; oc < s_deviceChannels; ++oc) {
            float va = SourceSample(a, ch, oc, s_deviceChannels);
            float vb = SourceSample(b, ch, oc, s_deviceChannels);
            out[i * s_deviceChannels + oc] += (va + (vb - va) * frac) * gain;
        }
        s.heldPos += step;
    }
}

static void SDLCALL MixStreams(void *, Uint8 *stream, int len) {
    if (stream == nullptr || len <= 0 || s_deviceChannels <= 0) return;
    float *out = (float *)stream;
    int frames = len / (int)(sizeof(float) * (size_t)s_deviceChannels);
    // Samples arrive as int16 values; the conversion rides on the gain.
    float master = Clamp01(s_masterVolume.load(std::memory_order_relaxed)) * INT16_TO_FLOAT;
    for (StreamSlot &s : s_streams) {
        if (!s.playing.load(std::memory_order_acquire)) continue;
        AudioCallback cb = s.callback.load(std::memory_order_acquire);
        if (cb == nullptr) continue;
        float gain = Clamp01(s.volume.load(std::memory_order_relaxed)) * master;
        if ((int)s.sampleRate == s_deviceRate) MixStreamSameRate(s, cb, out, frames, gain);
        else MixStreamResampled(s, cb, out, frames, gain);
    }
}

// A float sample as the 16-bit value it stands for (s / 32768 read back).
static inline int Int16View(float x) {
    long v = lrintf(x * 32768.0f);
    return v > 32767 ? 32767 : (v < -32768 ? -32768 : (int)v);
}

// The first frames out after a reset were mixed before it (they waited in
// the limiter's look-ahead): they are skipped, so that everything measured
// was mixed after the capture started.
static int s_captureSkip = 0;  // audio thread only

static void CaptureOutput(const float *in, int frames, float gain) {
    if (s_captureReset.exchange(false)) {
        s_captureSkip = AudioLimiter_Latency(&s_limiter);
        s_captureFrames.store(0);
        s_captureClipped.store(0);
        s_captureMinGain.store(1.0f);
        s_recordFrames.store(0);
        for (int c = 0; c < 2; ++c) {
            s_captureMin[c].store(32767);
            s_captureMax[c].store(-32768);
        }
    }
    int skip = s_captureSkip < frames ? s_captureSkip : frames;
    s_captureSkip -= skip;
    in += (size_t)skip * (size_t)s_deviceChannels;
    frames -= skip;
    int channels = s_deviceChannels < 2 ? s_deviceChannels : 2;
    long clipped = 0;
    for (int c = 0; c < channels; ++c) {
        int lo = s_captureMin[c].load(), hi = s_captureMax[c].load();
        for (int i = 0; i < frames; ++i) {
            int v = Int16View(in[i * s_deviceChannels + c]);
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
            clipped += v >= 32767 || v <= -32767;
        }
        s_captureMin[c].store(lo);
        s_captureMax[c].store(hi);
    }
    s_captureClipped.fetch_add(clipped);
    if (gain < s_captureMinGain.load()) s_captureMinGain.store(gain);
    int16_t *record = s_recordBuffer.load(std::memory_order_acquire);
    if (record != nullptr) {
        long at = s_recordFrames.load(), room = s_recordCapacity.load() - at;
        long n = frames < room ? frames : room;
        for (long i = 0; i < n; ++i) {
            for (int c = 0; c < 2; ++c) {
                int src = c < channels ? c : 0;  // a mono device fills both channels
                record[2 * (at + i) + c] = (int16_t)Int16View(in[i * s_deviceChannels + src]);
            }
        }
        if (n > 0) s_recordFrames.store(at + n);
    }
    s_captureFrames.fetch_add(frames);
}

// The master stage, after SDL_mixer has summed the music hook and every
// voice: the limiter, then the capture of what goes to the device.
static void SDLCALL MasterStage(void *, Uint8 *stream, int len) {
    if (stream == nullptr || len <= 0 || s_deviceChannels <= 0) return;
    float *out = (float *)stream;
    int frames = len / (int)(sizeof(float) * (size_t)s_deviceChannels);
    // In short blocks, so the capture can report the lowest gain applied.
    float lowest = 1.0f;
    for (int done = 0; done < frames; done += LIMITER_BLOCK_FRAMES) {
        int n = frames - done < LIMITER_BLOCK_FRAMES ? frames - done : LIMITER_BLOCK_FRAMES;
        AudioLimiter_Process(&s_limiter, out + (size_t)done * (size_t)s_deviceChannels, n);
        lowest = s_limiter.lowestGain < lowest ? s_limiter.lowestGain : lowest;
    }
    if (s_captureOn.load(std::memory_order_acquire)) CaptureOutput(out, frames, lowest);
}

// Re-installing the master stage takes the mixer's lock: once it returns, no
// buffer is being mixed with settings from before the call.
static void MixerBarrier(void) {
    if (s_ready) Mix_SetPostMix(MasterStage, nullptr);
}

void Platform_AudioCaptureStart(void) {
    Platform_AudioCaptureStartRecording(nullptr, 0);
}

void Platform_AudioCaptureStartRecording(int16_t *stereo, long capacityFrames) {
    if (!s_ready) return;
    s_captureOn.store(false);
    MixerBarrier();  // the audio thread is done with any earlier recording buffer
    bool record = stereo != nullptr && capacityFrames > 0;
    s_recordBuffer.store(record ? stereo : nullptr, std::memory_order_release);
    s_recordCapacity.store(record ? capacityFrames : 0);
    s_recordFrames.store(0);
    s_captureFrames.store(0);
    s_captureReset.store(true);
    s_captureOn.store(true, std::memory_order_release);
}

bool Platform_AudioCaptureRead(PlatformAudioCapture *out) {
    if (out == nullptr || !s_ready || !s_captureOn.load()) return false;
    // Figures of a reset not yet performed by the audio thread read as empty.
    bool pending = s_captureReset.load();
    out->frames = pending ? 0 : s_captureFrames.load();
    out->clippedSamples = pending ? 0 : s_captureClipped.load();
    out->minGain = pending ? 1.0f : s_captureMinGain.load();
    out->recordedFrames = pending ? 0 : s_recordFrames.load();
    for (int c = 0; c < 2; ++c) {
        out->minSample[c] = pending ? 0 : s_captureMin[c].load();
        out->maxSample[c] = pending ? 0 : s_captureMax[c].load();
    }
    return true;
}

void Platform_AudioCaptureStop(void) {
    s_captureOn.store(false);
    MixerBarrier();  // after this the recording buffer is the caller's again
    s_recordBuffer.store(nullptr);
}

// Waits out a running MixStreams call (see the file comment).
static void StreamBarrier(void) {
    if (s_ready) Mix_HookMusic(MixStreams, nullptr);
}

// ---------------------------------------------------------------- device

// 44.1 kHz, 32-bit float, stereo, exactly: SDL converts for the hardware,
// so the stream mixer and the master stage work on float frames without
// asking what they got.
void InitAudioDevice(void) {
    if (s_ready) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        TraceLog(LOG_WARNING, "AUDIO: no audio driver (%s); sound is off", SDL_GetError());
        return;
    }
    if (Mix_OpenAudioDevice(AUDIO_DEVICE_RATE, AUDIO_F32SYS, AUDIO_DEVICE_CHANNELS, AUDIO_CHUNK_FRAMES, nullptr, 0) != 0) {
        TraceLog(LOG_WARNING, "AUDIO: the audio device could not be opened (%s); sound is off", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    if (format != AUDIO_F32SYS || channels < 1 || channels > AUDIO_LIMITER_MAX_CHANNELS || rate <= 0) {
        TraceLog(LOG_WARNING, "AUDIO: unexpected device format; sound is off");
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    s_deviceRate = rate;
    s_deviceChannels = channels;
    s_deviceFormat = format;
    Mix_AllocateChannels(MAX_VOICES);
    for (int i = 0; i < MAX_VOICES; ++i) {
        if (s_voices[i].used) Mix_Volume(i, MixVolume(s_voices[i].volume));
    }
    AudioLimiter_Init(&s_limiter, rate, channels);
    s_ready = true;
    Mix_HookMusic(MixStreams, nullptr);
    Mix_SetPostMix(MasterStage, nullptr);
    TraceLog(LOG_INFO, "AUDIO: device ready (%d Hz, float mix, %d channels, %d voices)", rate, channels, MAX_VOICES);
}

// Sounds and streams stay loaded (their handles stay valid) but fall silent;
// streams must be played again after a new InitAudioDevice.
void CloseAudioDevice(void) {
    if (!s_ready) return;
    for (StreamSlot &s : s_streams) s.playing.store(false, std::memory_order_release);
    s_captureOn.store(false);
    Mix_SetPostMix(nullptr, nullptr);
    s_recordBuffer.store(nullptr);
    Mix_HookMusic(nullptr, nullptr);
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s_ready = false;
}

bool IsAudioDeviceReady(void) {
    return s_ready;
}

void SetMasterVolume(float volume) {
    s_masterVolume.store(Clamp01(volume), std::memory_order_relaxed);
    if (!s_ready) return;
    for (int i = 0; i < MAX_VOICES; ++i) {
        if (s_voices[i].used) Mix_Volume(i, MixVolume(s_voices[i].volume));
    }
}

// ---------------------------------------------------------------- sounds

void UnloadWave(Wave wave) {
    MemFree(wave.data);
}

static bool SdlSampleFormat(unsigned int bits, SDL_AudioFormat *format) {
    switch (bits) {
        case 8: *format = AUDIO_U8; return true;
        case 16: *format = AUDIO_S16SYS; return true;
        case 32: *format = AUDIO_F32SYS; return true;
        default: return false;
    }
}

Sound LoadSoundFromWave(Wave wave) {
    Sound none{};
    SDL_AudioFormat srcFormat = 0;
    if (!s_ready || wave.data == nullptr || wave.frameCount == 0 || wave.sampleRate == 0 || wave.channels == 0 ||
        wave.channels > 8 || !SdlSampleFormat(wave.sampleSize, &srcFormat)) {
        return none;
    }
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, srcFormat, (Uint8)wave.channels, (int)wave.sampleRate, s_deviceFormat,
                          (Uint8)s_deviceChannels, s_deviceRate) < 0) {
        TraceLog(LOG_WARNING, "AUDIO: cannot convert a %u Hz, %u-bit, %u-channel wave", wave.sampleRate, wave.sampleSize,
                 wave.channels);
        return none;
    }
    size_t srcBytes = (size_t)wave.frameCount * wave.channels * (wave.sampleSize / 8u);
    size_t room = srcBytes * (size_t)(cvt.len_mult > 0 ? cvt.len_mult : 1);
    if (room > 0xFFFFFFFFu) return none;
    Uint8 *buf = (Uint8 *)MemAlloc((unsigned int)room);
    if (buf == nullptr) return none;
    memcpy(buf, wave.data, srcBytes);
    cvt.buf = buf;
    cvt.len = (int)srcBytes;
    Uint32 bytes = (Uint32)srcBytes;
    if (cvt.needed) {
        if (SDL_ConvertAudio(&cvt) != 0) {
            MemFree(buf);
            return none;
        }
        bytes = (Uint32)cvt.len_cvt;
    }
    Voice *v = AllocVoice();
    if (v == nullptr) {
        MemFree(buf);
        return none;
    }
    v->samples = buf;
    v->chunk.allocated = 0;  // the mixer never frees our samples
    v->chunk.abuf = buf;
    v->chunk.alen = bytes;
    v->chunk.volume = MIX_MAX_VOLUME;
    Mix_Volume(VoiceIndex(v), MixVolume(v->volume));
    return SoundHandle(v);
}

Sound LoadSoundAlias(Sound source) {
    Sound none{};
    Voice *src = VoiceOf(source);
    if (!s_ready || src == nullptr || src->chunk.abuf == nullptr) return none;
    if (src->alias) src = &s_voices[src->source];  // an alias of an alias shares the same samples
    int srcIndex = VoiceIndex(src);
    Voice *v = AllocVoice();
    if (v == nullptr) return none;
    const Voice &s = s_voices[srcIndex];
    v->alias = true;
    v->source = srcIndex;
    v->chunk = s.chunk;
    Mix_Volume(VoiceIndex(v), MixVolume(v->volume));
    return SoundHandle(v);
}

static void HaltVoice(const Voice *v) {
    if (s_ready) Mix_HaltChannel(VoiceIndex(v));
}

void UnloadSoundAlias(Sound alias) {
    Voice *v = VoiceOf(alias);
    if (v == nullptr) return;
    if (!v->alias) {
        TraceLog(LOG_WARNING, "AUDIO: UnloadSoundAlias on a sound that is not an alias; use UnloadSound");
        return;
    }
    HaltVoice(v);
    *v = Voice{};
}

// Also silences and invalidates the source's remaining aliases: they point
// at the samples about to be freed.
void UnloadSound(Sound sound) {
    Voice *v = VoiceOf(sound);
    if (v == nullptr) return;
    if (v->alias) {
        UnloadSoundAlias(sound);
        return;
    }
    int index = VoiceIndex(v);
    for (Voice &a : s_voices) {
        if (a.used && a.alias && a.source == index) {
            HaltVoice(&a);
            a.source = -1;
            a.chunk.abuf = nullptr;
            a.chunk.alen = 0;
        }
    }
    HaltVoice(v);
    MemFree(v->samples);
    *v = Voice{};
}

bool IsSoundValid(Sound sound) {
    Voice *v = VoiceOf(sound);
    return v != nullptr && v->chunk.abuf != nullptr && v->chunk.alen > 0;
}

void PlaySound(Sound sound) {
    Voice *v = VoiceOf(sound);
    if (!s_ready || v == nullptr || v->chunk.abuf == nullptr) return;
    int ch = VoiceIndex(v);
    Mix_Volume(ch, MixVolume(v->volume));
    Mix_PlayChannel(ch, &v->chunk, 0);  // on a busy channel this restarts
}

void StopSound(Sound sound) {
    Voice *v = VoiceOf(sound);
    if (v != nullptr) HaltVoice(v);
}

bool IsSoundPlaying(Sound sound) {
    Voice *v = VoiceOf(sound);
    return s_ready && v != nullptr && Mix_Playing(VoiceIndex(v)) != 0;
}

void SetSoundVolume(Sound sound, float volume) {
    Voice *v = VoiceOf(sound);
    if (v == nullptr) return;
    v->volume = Clamp01(volume);
    if (s_ready) Mix_Volume(VoiceIndex(v), MixVolume(v->volume));
}

// ---------------------------------------------------------------- streams

AudioStream LoadAudioStream(unsigned int sampleRate, unsigned int sampleSize, unsigned int channels) {
    AudioStream none{};
    if (!s_ready || sampleRate == 0 || sampleRate > 384000 || sampleSize != 16 || channels < 1 ||
        channels > (unsigned int)MAX_STREAM_CHANNELS) {
        return none;
    }
    for (StreamSlot &s : s_streams) {
        if (s.used) continue;
        s.used = true;
        s.gen = s_nextGen++;
        s.sampleRate = sampleRate;
        s.channels = channels;
        s.callback.store(nullptr);
        s.volume.store(1.0f);
        s.heldFrames = 0;
        s.heldPos = 0.0;
        s.playing.store(false);
        AudioStream out{};
        out.buffer = &s;
        out.processor = (void *)s.gen;
        out.sampleRate = sampleRate;
        out.sampleSize = sampleSize;
        out.channels = channels;
        return out;
    }
    TraceLog(LOG_WARNING, "AUDIO: all %d audio streams are in use", MAX_STREAMS);
    return none;
}

void UnloadAudioStream(AudioStream stream) {
    StreamSlot *s = StreamOf(stream);
    if (s == nullptr) return;
    s->playing.store(false, std::memory_order_release);
    StreamBarrier();
    s->callback.store(nullptr);
    s->used = false;
}

bool IsAudioStreamValid(AudioStream stream) {
    return StreamOf(stream) != nullptr;
}

void SetAudioStreamCallback(AudioStream stream, AudioCallback callback) {
    StreamSlot *s = StreamOf(stream);
    if (s == nullptr) return;
    s->callback.store(callback, std::memory_order_release);
    if (callback == nullptr) StreamBarrier();  // the old callback is not running once this returns
}

void PlayAudioStream(AudioStream stream) {
    StreamSlot *s = StreamOf(stream);
    if (!s_ready || s == nullptr || s->playing.load()) return;
    s->heldFrames = 0;  // not touched by the audio thread while stopped
    s->heldPos = 0.0;
    s->playing.store(true, std::memory_order_release);
}

void StopAudioStream(AudioStream stream) {
    StreamSlot *s = StreamOf(stream);
    if (s == nullptr || !s->playing.load()) return;
    s->playing.store(false, std::memory_order_release);
    StreamBarrier();
}

bool IsAudioStreamPlaying(AudioStream stream) {
    StreamSlot *s = StreamOf(stream);
    return s_ready && s != nullptr && s->playing.load();
}

void SetAudioStreamVolume(AudioStream stream, float volume) {
    StreamSlot *s = StreamOf(stream);
    if (s != nullptr) s->volume.store(Clamp01(volume), std::memory_order_relaxed);
}
