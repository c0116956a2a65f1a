// The game's sounds, computed sample by sample: nine short effects and the
// 32-second music loop. They write into caller-owned buffers and touch no
// device (the music takes a working set from the heap while it renders);
// the audio system hands the results to the device.
//
// The sound is computed in single precision. Where a value depends only on
// the time since a note started (envelopes, filter sweeps, the cymbal
// partials) it is computed once into a table and reused note after note; the
// table holds exactly the float the per-frame expression would give, so the
// samples do not change, only the start-up time does. The same holds for
// every other shortcut below: each is checked against a plain note-by-note
// rendering in the tests.
#include "audio/audio_synth.h"

#include <algorithm>
#include <cmath>

#include "platform/platform.h"
#include "platform/platform_sys.h"

static constexpr float PI = 3.14159265f;
static constexpr float TWO_PI = 6.28318531f;
static constexpr float SR = (float)AUDIO_SAMPLE_RATE;

// ---------------------------------------------------------------- helpers

// One noise value in [-1, 1) from the shared sequence.
static inline float Noise(void) {
    return (float)(GameRand() % 32768) / 16384.0f - 1.0f;
}

// tanh, saturated outside +-3 so extreme inputs cost nothing.
static inline float SoftClip(float x) {
    if (x < -3.0f) return -1.0f;
    if (x > 3.0f) return 1.0f;
    return tanhf(x);
}

// Chamberlin state-variable filter.
struct Svf {
    float low;
    float band;
    float high;
};

static inline void SvfStep(Svf &f, float in, float k, float q) {
    f.low += k * f.band;
    f.high = in - f.low - q * f.band;
    f.band += k * f.high;
}

// Filter coefficient of a moving cutoff, kept in the range where the filter
// stays stable.
static inline float SweepCoefficient(float fc) {
    float k = 2.0f * sinf(PI * fc / SR);
    if (k < 0.001f) k = 0.001f;
    if (k > 0.85f) k = 0.85f;
    return k;
}

// Seconds since the start of a note at frame offset i.
static inline float Seconds(int i) {
    return (float)i / SR;
}

// Wraps an oscillator phase after its increment.
static inline float WrapPhase(float phase) {
    if (phase > TWO_PI) phase -= TWO_PI;
    return phase;
}

// ---------------------------------------------------------------- effects

static const float S_SFX_SECONDS[AUDIO_SFX_COUNT] = {0.5f, 0.2f, 0.42f, 0.7f, 0.55f, 0.045f, 0.38f, 0.22f, 0.6f};

static inline int16_t EffectSample(float v) {
    return (int16_t)(SoftClip(v) * 28000.0f);
}

static void RenderHeavyShot(int16_t *out, int frames) {
    Svf a{}, b{};
    float phase = 0.0f;
    for (int i = 0; i < frames; i++) {
        float t = Seconds(i);
        SvfStep(a, Noise(), 0.25575432f, 0.6666667f);
        float f = 97.0f * expf(-t / 0.075f) + 38.0f;
        phase += TWO_PI * f / SR;
        SvfStep(b, Noise(), 0.0398906f, 0.8333333f);
        float x = (expf(-t / 0.12f) * b.low * 0.6f + expf(-t / 0.018f) * a.band * 0.9f +
                   expf(-t / 0.16f) * sinf(phase)) *
                  2.2f;
        out[i] = EffectSample(SoftClip(x));
    }
}

static void RenderLaser(int16_t *out, int frames) {
    float sawPhase = 0.0f, subPhase = 0.0f;
    for (int i = 0; i < frames; i++) {
        float t = Seconds(i);
        float f = 2180.0f * expf(-t / 0.045f) + 220.0f;
        sawPhase = WrapPhase(sawPhase + TWO_PI * f / SR);
        subPhase = WrapPhase(subPhase + TWO_PI * (f / 2.0f) / SR);
        float saw = sawPhase / PI - 1.0f;
        float x = (saw * 0.7f + sinf(subPhase) * 0.3f) * 1.8f;
        out[i] = EffectSample(expf(-t / 0.055f) * SoftClip(x));
    }
}

static void RenderShot(int16_t *out, int frames) {
    const float D = S_SFX_SECONDS[2];
    Svf a{}, b{};
    float phase = 0.0f;
    for (int i = 0; i < frames; i++) {
        float t = Seconds(i);
        phase += TWO_PI * (120.0f + 240.0f * t / D) / SR;
        float n = Noise();
        SvfStep(a, n, 0.3962923f, 0.5f);
        SvfStep(b, n, 0.113919f, 0.8333333f);
        float envelope = fminf(t / 0.03f, 1.0f) * (1.0f - t / D);
        float x = (a.high * 0.5f + b.band * 0.6f + sinf(phase) * 0.35f) * 1.5f;
        out[i] = EffectSample(envelope * SoftClip(x));
    }
}

static void RenderExplosion(int16_t *out, int frames) {
    static const float CRACKLE_AT[6] = {0.08f, 0.14f, 0.21f, 0.29f, 0.38f, 0.49f};
    Svf a{}, b{};
    for (int i = 0; i < frames; i++) {
        float t = Seconds(i);
        SvfStep(a, Noise(), SweepCoefficient(180.0f + 120.0f * expf(-t / 0.15f)), 0.6666667f);
        float sine = sinf(TWO_PI * 45.0f * expf(-t / 0.2f) * t);
        SvfStep(b, Noise(), 0.12814045f, 1.0f);
        float crackle = 0.0f;
        for (float at : CRACKLE_AT) {
            float d = t - at;
            if (d >= 0.0f && d < 0.006f) crackle += Noise() * (1.0f - d / 0.006f) * 0.5f;
        }
        float x = ((a.low * 0.7f + sine * 0.4f) * expf(-t / 0.22f) + expf(-t / 0.08f) * b.band * 0.8f + crackle) * 1.6f;
        out[i] = EffectSample(SoftClip(x));
    }
}

static void RenderPulse(int16_t *out, int frames) {
    Svf filter{};
    float phase = 0.0f;
    for (int i = 0; i < frames; i++) {
        float t = Seconds(i);
        float f = 110.0f + 120.0f * expf(-t / 0.3f) * sinf(TWO_PI * 22.0f * t);
        phase += TWO_PI * f / SR;
        SvfStep(filter, Noise(), SweepCoefficient(250.0f + 2550.0f * expf(-t / 0.12f)), 0.22222222f);
        float x = (sinf(phase) * 0.65f + filter.band * 0.55f) * 1.7f;
        out[i] = EffectSample(expf(-t / 0.18f) * SoftClip(x));
    }
}

static void RenderClick(int16_t *out, int frames) {
    float phase1 = 0.0f, phase2 = 0.0f;
    for (int i = 0; i < frames; i++) {
        float t = Seconds(i);
        // The burst is the only noise: nothing is drawn once it is over.
        float burst = t < 0.003f ? (1.0f - t / 0.003f) * Noise() : 0.0f;
        phase1 += 0.20659f;
        phase2 += 0.39893243f;
        float v = (sinf(phase1) * expf(-t / 0.009f) * 0.5f + burst * 0.6f + sinf(phase2) * expf(-t / 0.004f) * 0.4f) *
                  0.9f;
        out[i] = EffectSample(v);
    }
}

static void RenderPlace(int16_t *out, int frames) {
    float thumpPhase = 0.0f, chimePhase = 0.0f;
    for (int i = 0; i < frames; i++) {
        float t = Seconds(i);
        thumpPhase += TWO_PI * (80.0f * expf(-t / 0.04f) + 50.0f) / SR;
        float thumpEnvelope = expf(-t / 0.07f);
        chimePhase += 0.09392721f;
        float chimeEnvelope = t < 0.05f ? 0.0f : expf(-(t - 0.05f) / 0.12f);
        float x = ((sinf(chimePhase) * 0.4f + sinf(1.498f * chimePhase) * 0.3f) * chimeEnvelope +
                   sinf(thumpPhase) * thumpEnvelope * 0.6f) *
                  1.4f;
        out[i] = EffectSample(SoftClip(x));
    }
}

static void RenderOrder(int16_t *out, int frames) {
    const float D = S_SFX_SECONDS[7];
    float blipPhase = 0.0f, sawPhase = 0.0f;
    for (int i = 0; i < frames; i++) {
        float t = Seconds(i);
        bool first = t < 0.07f;
        float tau = first ? t : t - 0.07f;  // the second note restarts the decay
        float envelope = expf(-tau / 0.045f);
        blipPhase += TWO_PI * (first ? 587.33f : 880.0f) / SR;
        sawPhase = WrapPhase(sawPhase + TWO_PI * (120.0f + 200.0f * t / D) / SR);
        float saw = sawPhase / PI - 1.0f;
        float v = (1.0f - t / D) * saw * 0.25f * 0.35f + envelope * sinf(blipPhase) * 0.75f;
        out[i] = EffectSample(v);
    }
}

static void RenderDenied(int16_t *out, int frames) {
    const float D = S_SFX_SECONDS[8];
    const float k = 0.25575432f;
    float phase = 0.0f, low = 0.0f, band = 0.0f;
    for (int i = 0; i < frames; i++) {
        float t = Seconds(i);
        float f = 620.0f + 160.0f * sinf(TWO_PI * 5.5f * t);
        phase = WrapPhase(phase + TWO_PI * f / SR);
        float square = phase < PI ? 0.7f : -0.7f;
        low += k * band;
        float v = (1.0f - 0.3f * t / D) * low * 0.75f;
        band += k * (square - low - 0.8333333f * band);
        out[i] = EffectSample(v);
    }
}

int AudioSynth_SfxFrameCount(int id) {
    if ((unsigned)id >= (unsigned)AUDIO_SFX_COUNT) return 0;
    return (int)(S_SFX_SECONDS[id] * SR);
}

int AudioSynth_RenderSfx(int id, int16_t *out, int frames) {
    int count = AudioSynth_SfxFrameCount(id);
    if (count == 0 || out == nullptr || frames <= 0) return 0;
    if (frames < count) count = frames;
    switch (id) {
        case 0: RenderHeavyShot(out, count); break;
        case 1: RenderLaser(out, count); break;
        case 2: RenderShot(out, count); break;
        case 3: RenderExplosion(out, count); break;
        case 4: RenderPulse(out, count); break;
        case 5: RenderClick(out, count); break;
        case 6: RenderPlace(out, count); break;
        case 7: RenderOrder(out, count); break;
        default: RenderDenied(out, count); break;
    }
    return count;
}

// ---------------------------------------------------------------- music
//
// The song is the sum, frame by frame, of the drums (beat by beat, each hit
// in full, in the order kick, tom, snare, two hi-hats, crash), then the bass,
// then the pads (the older chord first where two overlap), soft-clipped into
// 16 bits at the end. It is rendered one beat at a time: every drum hit but
// the crash ends inside its beat, the crash is rendered whole into a buffer
// of its own when its beat comes, and the bass and pads are generators that
// carry their state from one beat to the next. Each frame therefore sees the
// same additions in the same order as a rendering of whole instruments into
// song-long float buffers, and gets the same samples, while only a beat of
// floats is ever held (plus the first beat, kept until the ring-out past
// the end has been folded onto it).

static const int S_CHORDS[16][3] = {
    {50, 53, 57}, {50, 53, 57}, {50, 53, 57}, {50, 53, 57}, {46, 50, 53}, {48, 52, 55}, {50, 53, 57}, {50, 53, 57},
    {43, 46, 50}, {45, 49, 52}, {50, 53, 57}, {41, 45, 48}, {46, 50, 53}, {48, 52, 55}, {45, 49, 52}, {50, 53, 57},
};
static const int S_BASS_ROOTS[16] = {38, 38, 38, 38, 34, 36, 38, 38, 31, 33, 38, 41, 34, 36, 33, 38};
static const int S_BASS_OFFSETS[16] = {0, 12, 3, 7, 0, 12, 10, 7, 0, 12, 3, 7, 10, 7, 5, 3};

constexpr int KICK_FRAMES = 14112;
constexpr int TOM_FRAMES = 11025;
constexpr int SNARE_FRAMES = 12348;
constexpr int HAT_CLOSED_FRAMES = 2425;
constexpr int HAT_OPEN_FRAMES = 7056;
constexpr int CRASH_FRAMES = 79380;
constexpr int BASS_STEP_FRAMES = 5512;
constexpr int BASS_STEPS = 256;
constexpr int HALF_BEAT = BGM_BEAT_FRAMES / 2;
// The output stage converts in blocks (see ConvertChannel).
constexpr int CONVERT_BLOCK = 128;  // a multiple of the vector width, or the compiler will not vectorise
static_assert(BGM_TOTAL_FRAMES % CONVERT_BLOCK == 0, "the whole loop converts in whole blocks");
// Readable floats past a beat, so its last partial block can be estimated whole.
constexpr int CONVERT_SLACK = CONVERT_BLOCK - BGM_BEAT_FRAMES % CONVERT_BLOCK;

static_assert(KICK_FRAMES <= BGM_BEAT_FRAMES && SNARE_FRAMES <= BGM_BEAT_FRAMES &&
                  HALF_BEAT + TOM_FRAMES <= BGM_BEAT_FRAMES && HALF_BEAT + HAT_OPEN_FRAMES <= BGM_BEAT_FRAMES,
              "every drum hit but the crash ends inside its beat");
static_assert(32 * BGM_BEAT_FRAMES >= CRASH_FRAMES, "the two crashes never overlap");
static_assert(BGM_OVERHANG_FRAMES <= BGM_BEAT_FRAMES, "the ring-out folds onto the first beat");

static float NoteFrequency(int note) {
    return 440.0f * powf(2.0f, (float)(note - 69) / 12.0f);
}

// Time-only parts of the instruments, shared by every hit or note of one
// kind. A kick is the same waveform every time except for its noise click,
// a tom is the same every time, and the snare's tone, the cymbal partials,
// the bass filter sweep and all envelopes depend on time alone; each table
// entry is the exact float the per-frame expression gives.
struct MusicTables {
    float kickSine[KICK_FRAMES];   // sin of the kick's accumulated phase
    float kickQuiet[KICK_FRAMES];  // the kick's output where no click sounds
    float kickEnv[KICK_FRAMES];
    float tomOut[TOM_FRAMES];
    float snareTone[SNARE_FRAMES];
    float hatMetal[HAT_OPEN_FRAMES];  // the three hi-hat partials, mixed
    float hatClosedEnv[HAT_CLOSED_FRAMES];
    float hatOpenEnv[HAT_OPEN_FRAMES];
    float crashMetal[CRASH_FRAMES];
    float crashEnv[CRASH_FRAMES];
    float bassK[BASS_STEP_FRAMES];
    float bassEnv[BASS_STEP_FRAMES];
    float padEnv[BGM_PAD_FRAMES];
};

static float PadEnvelope(float t) {
    if (t < 0.3f) return t / 0.3f;
    if (t <= 2.0f) return 1.0f;
    return fmaxf(1.0f - (t - 2.0f) / 0.4f, 0.0f);
}

static void BuildMusicTables(MusicTables *m) {
    float phase = 0.0f;
    for (int i = 0; i < KICK_FRAMES; i++) {
        float t = Seconds(i);
        phase += TWO_PI * (98.0f * expf(-t / 0.05f) + 42.0f) / SR;
        m->kickSine[i] = sinf(phase);
        m->kickEnv[i] = expf(-t / 0.09f);
        float click = 0.0f;
        float x = (m->kickSine[i] * 0.9f + click * 0.4f) * 1.6f;
        m->kickQuiet[i] = m->kickEnv[i] * SoftClip(x) * 0.75f;
    }
    phase = 0.0f;
    for (int i = 0; i < TOM_FRAMES; i++) {
        float t = Seconds(i);
        phase += TWO_PI * (110.0f * expf(-t / 0.04f) + 42.0f) / SR;
        m->tomOut[i] = expf(-t / 0.08f) * SoftClip(1.5f * sinf(phase)) * 0.65f;
    }
    phase = 0.0f;
    for (int i = 0; i < SNARE_FRAMES; i++) {
        float t = Seconds(i);
        phase += TWO_PI * (80.0f * expf(-t / 0.035f) + 130.0f) / SR;
        m->snareTone[i] = sinf(phase) * expf(-t / 0.06f);
    }
    for (int i = 0; i < HAT_OPEN_FRAMES; i++) {
        float t = Seconds(i);
        m->hatMetal[i] = (sinf(TWO_PI * 5870.0f * t) * 0.3f + sinf(TWO_PI * 8450.0f * t) * 0.3f +
                          sinf(TWO_PI * 11200.0f * t) * 0.4f) *
                         0.3f;
        m->hatOpenEnv[i] = expf(-t / 0.06f);
        if (i < HAT_CLOSED_FRAMES) m->hatClosedEnv[i] = expf(-t / 0.015f);
    }
    for (int i = 0; i < CRASH_FRAMES; i++) {
        float t = Seconds(i);
        m->crashMetal[i] = (sinf(TWO_PI * 3420.0f * t) * 0.2f + sinf(TWO_PI * 6180.0f * t) * 0.3f +
                            sinf(TWO_PI * 9430.0f * t) * 0.3f) *
                           0.4f;
        m->crashEnv[i] = expf(-t / 0.55f);
    }
    for (int i = 0; i < BASS_STEP_FRAMES; i++) {
        float t = Seconds(i);
        m->bassK[i] = SweepCoefficient(2200.0f * expf(-t / 0.065f) + 400.0f);
        m->bassEnv[i] = t < 0.005f ? t / 0.005f : expf(-(t - 0.005f) / 0.085f);
    }
    for (int i = 0; i < BGM_PAD_FRAMES; i++) m->padEnv[i] = PadEnvelope(Seconds(i));
}

// Nine oscillators per chord, kept as two four-lane vectors and one scalar
// so that the phase updates run side by side. Every lane does exactly the
// scalar float operations, so the samples are the same as one by one.
typedef float PadLanes __attribute__((vector_size(16)));
typedef int32_t PadMask __attribute__((vector_size(16)));

struct PadVoice {
    PadLanes step[2];
    PadLanes phase[2];
    float step8;
    float phase8;
    Svf a;
    Svf b;
};

// Everything the song carries from one beat to the next.
struct MusicEngine {
    unsigned parts;
    const MusicTables *tables;
    float crashLeft[CRASH_FRAMES];  // the crash that is sounding, whole
    float crashRight[CRASH_FRAMES];
    int crashStart;  // its first frame; -1 before the first crash
    float bassSaw, bassSub;
    Svf bassA, bassB;
    PadVoice pads[16];
};

// One beat with its parts kept apart until the output stage, so that the
// bass's soft clip, like the output's, can be estimated and is computed with
// the library tanhf only where the output lands near a step (ComposeChannel).
// Arrays run a block past the beat; the slack stays zero.
constexpr int BEAT_SPAN = BGM_BEAT_FRAMES + CONVERT_SLACK;
struct BeatParts {
    float drums[2][BEAT_SPAN];    // per channel, the drum hits summed in order
    float bassArg[2][BEAT_SPAN];  // the argument of the bass soft clip
    float bassEnv[BEAT_SPAN];     // the bass envelope; 0 where no bass sounds
    float pad[2][2][BEAT_SPAN];   // per channel, the older and the newer chord; 0 where none
    float extra[2][BEAT_SPAN];    // the ring-out folded onto the first beat; 0 elsewhere
};

static void StartEngine(MusicEngine *e, const MusicTables *tables, unsigned parts) {
    static const float DETUNE[3] = {1.0f, 0.9953897f, 1.0046316f};
    e->parts = parts;
    e->tables = tables;
    e->crashStart = -1;
    e->bassSaw = e->bassSub = 0.0f;
    e->bassA = e->bassB = Svf{};
    for (int bar = 0; bar < 16; bar++) {
        PadVoice &voice = e->pads[bar];
        voice = PadVoice{};
        float step[9];
        for (int n = 0; n < 3; n++) {
            float f = NoteFrequency(S_CHORDS[bar][n]);
            for (int v = 0; v < 3; v++) step[3 * n + v] = TWO_PI * (f * DETUNE[v]) / SR;
        }
        for (int lane = 0; lane < 4; lane++) {
            voice.step[0][lane] = step[lane];
            voice.step[1][lane] = step[4 + lane];
        }
        voice.step8 = step[8];
    }
}

// ---- drums: each adds a hit starting at out[0] only when `on`; hits with
// noise still draw it when off, keeping the sequence of the full mix.

static void AddKick(float *left, float *right, bool on, const MusicTables *m) {
    for (int i = 0; i < KICK_FRAMES; i++) {
        float t = Seconds(i);
        float out;
        if (t < 0.008f) {
            // The click: the only part of a kick that differs between hits.
            float click = Noise() * (1.0f - t / 0.008f);
            float x = (m->kickSine[i] * 0.9f + click * 0.4f) * 1.6f;
            out = m->kickEnv[i] * SoftClip(x) * 0.75f;
        } else {
            if (!on) break;
            out = m->kickQuiet[i];
        }
        if (!on) continue;
        left[i] += out;
        right[i] += out;
    }
}

static void AddTom(float *left, float *right, bool on, const MusicTables *m) {
    if (!on) return;
    for (int i = 0; i < TOM_FRAMES; i++) {
        left[i] += m->tomOut[i];
        right[i] += m->tomOut[i];
    }
}

static void AddSnare(float *left, float *right, bool on, const MusicTables *m) {
    Svf filter{};
    for (int i = 0; i < SNARE_FRAMES; i++) {
        float n = Noise();
        if (!on) continue;
        SvfStep(filter, n, 0.34027863f, 0.5555556f);
        float u = SoftClip((filter.band * 0.7f + m->snareTone[i] * 0.4f) * 0.7f * 1.4f);
        left[i] += 0.95f * u;
        right[i] += 1.05f * u;
    }
}

static void AddHat(float *left, float *right, bool open, bool on, const MusicTables *m) {
    int frames = open ? HAT_OPEN_FRAMES : HAT_CLOSED_FRAMES;
    const float *env = open ? m->hatOpenEnv : m->hatClosedEnv;
    float gain = open ? 0.32f : 0.22f;
    Svf filter{};
    for (int i = 0; i < frames; i++) {
        float n = Noise();
        if (!on) continue;
        SvfStep(filter, m->hatMetal[i] + n * 0.7f, 0.85f, 0.5f);
        float w = filter.high * env[i] * gain;
        left[i] += 0.85f * w;
        right[i] += 1.15f * w;
    }
}

// The whole crash, into the engine's crash buffers (each value as it would
// be added to silence).
static void RenderCrash(MusicEngine *e, int start) {
    const MusicTables *m = e->tables;
    Svf filter{};
    for (int i = 0; i < CRASH_FRAMES; i++) {
        SvfStep(filter, m->crashMetal[i] + Noise() * 0.6f, 0.67063475f, 0.71428573f);
        float w = filter.high * m->crashEnv[i] * 0.45f;
        e->crashLeft[i] = 1.1f * w;
        e->crashRight[i] = 0.9f * w;
    }
    e->crashStart = start;
}

// Adds the part of the sounding crash that falls in the beat at `beatStart`.
static void AddCrashInBeat(MusicEngine *e, int beatStart, float *left, float *right) {
    if (e->crashStart < 0 || !(e->parts & MUSIC_PART_CRASH)) return;
    int offset = beatStart - e->crashStart;
    int frames = CRASH_FRAMES - offset;
    if (offset < 0 || frames <= 0) return;
    if (frames > BGM_BEAT_FRAMES) frames = BGM_BEAT_FRAMES;
    for (int i = 0; i < frames; i++) {
        left[i] += e->crashLeft[offset + i];
        right[i] += e->crashRight[offset + i];
    }
}

// Beat j's drums into left/right, which start at the beat's first frame.
static void RenderDrumBeat(MusicEngine *e, int j, float *left, float *right) {
    const MusicTables *m = e->tables;
    unsigned parts = e->parts;
    int p = BGM_BEAT_FRAMES * j;
    bool odd = (j % 2) == 1;
    bool hats = (parts & MUSIC_PART_HAT) != 0;
    AddCrashInBeat(e, p, left, right);  // a crash from an earlier beat still ringing
    if (!odd) AddKick(left, right, (parts & MUSIC_PART_KICK) != 0, m);
    if (j % 16 == 15) AddTom(left + HALF_BEAT, right + HALF_BEAT, (parts & MUSIC_PART_TOM) != 0, m);
    if (odd) AddSnare(left, right, (parts & MUSIC_PART_SNARE) != 0, m);
    AddHat(left, right, false, hats, m);
    AddHat(left + HALF_BEAT, right + HALF_BEAT, odd && j > 15, hats, m);
    if (j == 0 || j == 32) {
        RenderCrash(e, p);
        AddCrashInBeat(e, p, left, right);
    }
}

// ---- bass: sixteenth notes; oscillators and filters run on from step to
// step. Adds frames [from, from + frames) into left/right (which start at
// `from`).
// With `split`, the soft clip's arguments and the envelope are stored there
// instead (every frame of the stretch written, 0 where no bass sounds).
static void RenderBass(MusicEngine *e, int from, int frames, float *left, float *right, BeatParts *split) {
    const MusicTables *m = e->tables;
    int end = from + frames;
    if (end > BASS_STEPS * BASS_STEP_FRAMES) end = BASS_STEPS * BASS_STEP_FRAMES;
    if (split != nullptr) {
        for (int f = end > from ? end : from; f < from + frames; f++) {
            split->bassArg[0][f - from] = split->bassArg[1][f - from] = split->bassEnv[f - from] = 0.0f;
        }
    }
    float sawPhase = e->bassSaw, subPhase = e->bassSub;
    Svf a = e->bassA, b = e->bassB;
    for (int f = from; f < end;) {
        int step = f / BASS_STEP_FRAMES;
        int stepEnd = (step + 1) * BASS_STEP_FRAMES;
        if (stepEnd > end) stepEnd = end;
        float freq = NoteFrequency(S_BASS_ROOTS[step / 16] + S_BASS_OFFSETS[step % 16]);
        float sawStep = TWO_PI * freq / SR;
        float subStep = TWO_PI * (freq / 2.0f) / SR;
        for (int i = f - step * BASS_STEP_FRAMES; f < stepEnd; f++, i++) {
            sawPhase = WrapPhase(sawPhase + sawStep);
            subPhase = WrapPhase(subPhase + subStep);
            float x = (sawPhase / PI - 1.0f) * 0.65f + (subPhase < PI ? 0.21f : -0.21f);
            SvfStep(a, x, m->bassK[i], 0.3846154f);
            SvfStep(b, x, m->bassK[i], 0.41666666f);
            float env = m->bassEnv[i];
            if (split != nullptr) {
                split->bassArg[0][f - from] = 2.2f * a.low;
                split->bassArg[1][f - from] = 2.2f * b.low;
                split->bassEnv[f - from] = env;
                continue;
            }
            left[f - from] += env * SoftClip(2.2f * a.low) * 0.55f;
            right[f - from] += env * SoftClip(2.2f * b.low) * 0.55f;
        }
    }
    e->bassSaw = sawPhase;
    e->bassSub = subPhase;
    e->bassA = a;
    e->bassB = b;
}

// ---- pads: detuned-saw chords, one per bar, each ringing 0.4 s into the
// next bar, under one slow filter sweep shared by the whole song.

static inline PadLanes PadSaw(PadLanes *phase, PadLanes step) {
    const PadLanes twoPi = {TWO_PI, TWO_PI, TWO_PI, TWO_PI};
    const PadLanes pi = {PI, PI, PI, PI};
    PadLanes p = *phase + step;
    PadMask over = p > twoPi;
    p = p - (PadLanes)((PadMask)twoPi & over);  // wrap: subtract 2 pi where above it, 0 elsewhere
    *phase = p;
    return p / pi - 1.0f;
}

static inline void PadFrame(PadVoice *voice, float env, float k, float *left, float *right) {
    PadLanes lo = PadSaw(&voice->phase[0], voice->step[0]);
    PadLanes hi = PadSaw(&voice->phase[1], voice->step[1]);
    voice->phase8 = WrapPhase(voice->phase8 + voice->step8);
    // Oscillator 3n+v plays detune v of chord note n.
    float s[9] = {lo[0], lo[1], lo[2], lo[3], hi[0], hi[1], hi[2], hi[3], voice->phase8 / PI - 1.0f};
    float mixA = 0.0f, mixB = 0.0f;
    for (int n = 0; n < 3; n++) {
        mixA += 0.4f * s[3 * n] + 0.45f * s[3 * n + 1] + 0.15f * s[3 * n + 2];
        mixB += 0.4f * s[3 * n] + 0.15f * s[3 * n + 1] + 0.45f * s[3 * n + 2];
    }
    SvfStep(voice->a, mixA, k, 0.8333333f);
    SvfStep(voice->b, mixB, k, 0.8333333f);
    *left += env * voice->a.low * 0.22f;
    *right += env * voice->b.low * 0.22f;
}

// Adds frames [from, from + frames) into left/right (which start at `from`);
// the sweep is computed once per frame, the older chord is added first.
// With `split`, each chord goes to its own array there instead (every frame
// of the stretch written, 0 where no chord sounds).
static void RenderPads(MusicEngine *e, int from, int frames, float *left, float *right, BeatParts *split) {
    const float *env = e->tables->padEnv;
    for (int frame = from; frame < from + frames; frame++) {
        int i = frame - from;
        if (split != nullptr) split->pad[0][0][i] = split->pad[0][1][i] = split->pad[1][0][i] = split->pad[1][1][i] = 0.0f;
        int bar = frame / BGM_BAR_FRAMES;
        int first = bar;
        if (bar > 0 && frame - BGM_BAR_FRAMES * (bar - 1) < BGM_PAD_FRAMES) first = bar - 1;
        int last = bar < 15 ? bar : 15;
        if (first > last) continue;
        float k = SweepCoefficient(600.0f + 350.0f * sinf(TWO_PI * 0.2f * Seconds(frame)));
        for (int c = first; c <= last; c++) {
            float *l = split != nullptr ? &split->pad[0][c - first][i] : &left[i];
            float *r = split != nullptr ? &split->pad[1][c - first][i] : &right[i];
            PadFrame(&e->pads[c], env[frame - BGM_BAR_FRAMES * c], k, l, r);
        }
    }
}

// One stretch of the song: beat `chunk` (0..63), or chunk 64 for the
// ring-out past the end, added into left/right (which start zeroed), or with
// `split` into its arrays (its drums start zeroed). Returns its frames.
static int RenderChunk(MusicEngine *e, int chunk, float *left, float *right, BeatParts *split) {
    int from = BGM_BEAT_FRAMES * chunk;
    int frames = chunk < BGM_BEATS ? BGM_BEAT_FRAMES : BGM_OVERHANG_FRAMES;
    if (split != nullptr) {
        left = split->drums[0];
        right = split->drums[1];
    }
    if (chunk < BGM_BEATS) RenderDrumBeat(e, chunk, left, right);
    if (e->parts & MUSIC_PART_BASS) {
        RenderBass(e, from, frames, left, right, split);
    } else if (split != nullptr) {
        for (int i = 0; i < frames; i++) split->bassArg[0][i] = split->bassArg[1][i] = split->bassEnv[i] = 0.0f;
    }
    if (e->parts & MUSIC_PART_PADS) {
        RenderPads(e, from, frames, left, right, split);
    } else if (split != nullptr) {
        for (int i = 0; i < frames; i++) split->pad[0][0][i] = split->pad[0][1][i] = split->pad[1][0][i] = split->pad[1][1][i] = 0.0f;
    }
    return frames;
}

// The working set of one rendering, about 4 MB (against 11 MB for
// song-long float buffers), taken from the heap for the rendering only.
struct MusicScratch {
    MusicTables tables;
    MusicEngine engine;
    BeatParts head;  // the first beat, waiting for the ring-out
    BeatParts beat;
};

// Zeroed scratch with the tables built and the engine at the start of the
// song, or null when there is no memory.
static MusicScratch *StartScratch(unsigned parts) {
    MusicScratch *s = (MusicScratch *)MemAlloc((unsigned int)sizeof(MusicScratch));
    if (s == nullptr) return nullptr;
    BuildMusicTables(&s->tables);
    StartEngine(&s->engine, &s->tables, parts);
    return s;
}

bool AudioSynth_MusicRenderParts(float *left, float *right, unsigned parts) {
    if (left == nullptr || right == nullptr) return false;
    MusicScratch *s = StartScratch(parts);
    if (s == nullptr) return false;
    for (int chunk = 0; chunk <= BGM_BEATS; chunk++) {
        size_t at = (size_t)BGM_BEAT_FRAMES * (size_t)chunk;
        RenderChunk(&s->engine, chunk, left + at, right + at, nullptr);
    }
    MemFree(s);
    return true;
}

void AudioSynth_MusicFoldSeam(float *left, float *right) {
    if (left == nullptr || right == nullptr) return;
    for (int k = 0; k < BGM_OVERHANG_FRAMES; k++) {
        left[k] += left[BGM_TOTAL_FRAMES + k];
        right[k] += right[BGM_TOTAL_FRAMES + k];
    }
}

// ---------------------------------------------------------------- output stage
//
// Each output sample is (int16)(S(1.15 y) * 30 000), truncated, with the
// library tanhf inside S as the definition. tanhf is within a few ulp of the
// true tanh, under 0.005 after scaling by 30 000 and rounding the product.
// So wherever a precise estimate of 30 000 tanh(1.15 y) lies far enough from
// a whole number (and 1.15 y clear of the clip at 3), tanhf truncates to the
// same integer and need not be called: the estimate truncated is the exact
// sample. Estimates are made a block at a time, two lanes at once; only
// samples close to a step of the output run the exact expression.

typedef double Lanes2 __attribute__((vector_size(16)));
typedef int64_t Mask2 __attribute__((vector_size(16)));

static inline Lanes2 Splat(double v) {
    return Lanes2{v, v};
}

// tanh for any x: (e^(|x|/4))^8 from a Taylor series, within 1e-12 for
// |x| <= 3 and tending to +-1 beyond.
static inline Lanes2 TanhLanes(Lanes2 x) {
    const Mask2 ABS = {INT64_MAX, INT64_MAX};
    Lanes2 ax = (Lanes2)((Mask2)x & ABS);
    Lanes2 w = ax * 0.25;
    Lanes2 p = Splat(1.0 / 39916800.0);
    p = p * w + 1.0 / 3628800.0;
    p = p * w + 1.0 / 362880.0;
    p = p * w + 1.0 / 40320.0;
    p = p * w + 1.0 / 5040.0;
    p = p * w + 1.0 / 720.0;
    p = p * w + 1.0 / 120.0;
    p = p * w + 1.0 / 24.0;
    p = p * w + 1.0 / 6.0;
    p = p * w + 0.5;
    p = p * w + 1.0;
    p = p * w + 1.0;
    Lanes2 e = p * p;
    e = e * e;
    e = e * e;
    Lanes2 t = 1.0 - 2.0 / (e + 1.0);
    return (Lanes2)(((Mask2)t & ABS) | ((Mask2)x & ~ABS));  // the sign of x
}

// Converts `frames` of one channel into every other sample of `out`; 1.15 y
// is formed in float exactly as the exact expression does, so only tanhf's
// error separates estimate and result (margin 0.02). `in` must be readable up
// to `frames` rounded up to a whole block.
static void ConvertChannel(const float *in, int frames, int16_t *out) {
    const Mask2 ABS = {INT64_MAX, INT64_MAX};
    const double ROUNDER = 6755399441055744.0;  // adding and removing it rounds to a whole number
    Lanes2 lanes[CONVERT_BLOCK / 2];
    int64_t exact[CONVERT_BLOCK];
    for (int base = 0; base < frames; base += CONVERT_BLOCK) {
        for (int k = 0; k < CONVERT_BLOCK / 2; k++) {
            int i = base + 2 * k;
            Lanes2 x = {1.15f * in[i], 1.15f * in[i + 1]};
            Lanes2 q = 30000.0 * TanhLanes(x);
            Lanes2 off = q - ((q + ROUNDER) - ROUNDER);
            Mask2 near = ((Lanes2)((Mask2)off & ABS) <= 0.02) | ((Lanes2)((Mask2)x & ABS) >= 2.99);
            lanes[k] = q;
            exact[2 * k] = near[0];
            exact[2 * k + 1] = near[1];
        }
        int count = frames - base < CONVERT_BLOCK ? frames - base : CONVERT_BLOCK;
        for (int j = 0; j < count; j++) {
            int i = base + j;
            out[2 * i] = exact[j] ? (int16_t)(SoftClip(1.15f * in[i]) * 30000.0f) : (int16_t)(int32_t)lanes[j / 2][j % 2];
        }
    }
}

void AudioSynth_MusicToInt16(const float *left, const float *right, int16_t *outStereo) {
    if (left == nullptr || right == nullptr || outStereo == nullptr) return;
    ConvertChannel(left, BGM_TOTAL_FRAMES, outStereo);
    ConvertChannel(right, BGM_TOTAL_FRAMES, outStereo + 1);
}

// ---- the output stage for a beat kept in parts.
//
// Exactly, each output sample is: b = env * S(arg) * 0.55; y = (((drums + b)
// + older chord) + newer chord) + ring-out, in float and in that order (a
// missing part adds 0 and changes nothing); out = (int16)(S(1.15 y) * 30 000).
// Both soft clips use the library tanhf, within a few ulp of the true tanh.
// The same chain in double with precise tanh estimates lands within 0.035 of
// the exact 30 000 tanh(1.15 y): about 1.3e-7 from b, 4.8e-7 from the four
// float roundings of y, 1.2e-7 from rounding 1.15 y, times a slope of at most
// 34 500, plus 0.005 for tanhf and the last product. So where the estimate
// is more than 0.05 from a whole number (and 1.15 y is clear of the clip at
// 3) the exact sample is the estimate truncated; elsewhere, about one sample
// in ten, the exact chain runs.

// Three short passes over each block, so that many independent frames are
// in flight at once, then the decision per sample.
static void ComposeChannel(const BeatParts *b, int ch, int frames, int16_t *out) {
    const Mask2 ABS = {INT64_MAX, INT64_MAX};
    const double ROUNDER = 6755399441055744.0;  // adding and removing it rounds to a whole number
    const float *drums = b->drums[ch], *arg = b->bassArg[ch], *env = b->bassEnv;
    const float *older = b->pad[ch][0], *newer = b->pad[ch][1], *extra = b->extra[ch];
    Lanes2 lanes[CONVERT_BLOCK / 2];
    int64_t exact[CONVERT_BLOCK];
    for (int base = 0; base < frames; base += CONVERT_BLOCK) {
        // The bass soft clip.
        for (int k = 0; k < CONVERT_BLOCK / 2; k++) {
            int i = base + 2 * k;
            Lanes2 a = {arg[i], arg[i + 1]};
            Mask2 clipped = (Lanes2)((Mask2)a & ABS) > 3.0;      // all ones where S saturates
            Mask2 unit = (Mask2)Splat(1.0) | ((Mask2)a & ~ABS);  // +-1 with the sign of a
            lanes[k] = (Lanes2)((clipped & unit) | (~clipped & (Mask2)TanhLanes(a)));
        }
        // The mix, then 30 000 tanh(1.15 y).
        for (int k = 0; k < CONVERT_BLOCK / 2; k++) {
            int i = base + 2 * k;
            Lanes2 y = Lanes2{drums[i], drums[i + 1]} + Lanes2{env[i], env[i + 1]} * lanes[k] * 0.55;
            y = y + Lanes2{older[i], older[i + 1]};
            y = y + Lanes2{newer[i], newer[i + 1]};
            y = y + Lanes2{extra[i], extra[i + 1]};
            lanes[k] = 1.15 * y;
        }
        for (int k = 0; k < CONVERT_BLOCK / 2; k++) {
            Lanes2 x = lanes[k];
            Lanes2 q = 30000.0 * TanhLanes(x);
            Lanes2 off = q - ((q + ROUNDER) - ROUNDER);
            Mask2 near = ((Lanes2)((Mask2)off & ABS) <= 0.05) | ((Lanes2)((Mask2)x & ABS) >= 2.99);
            lanes[k] = q;
            exact[2 * k] = near[0];
            exact[2 * k + 1] = near[1];
        }
        int count = frames - base < CONVERT_BLOCK ? frames - base : CONVERT_BLOCK;
        for (int j = 0; j < count; j++) {
            int i = base + j;
            int16_t v;
            if (exact[j]) {
                float y = drums[i] + env[i] * SoftClip(arg[i]) * 0.55f;
                y = y + older[i];
                y = y + newer[i];
                y = y + extra[i];
                v = (int16_t)(SoftClip(1.15f * y) * 30000.0f);
            } else {
                v = (int16_t)(int32_t)lanes[j / 2][j % 2];
            }
            out[2 * i] = v;
        }
    }
}

// The exact value the ring-out adds at frame i of the overhang stretch.
static float RingOutValue(const BeatParts *b, int ch, int i) {
    float y = b->drums[ch][i] + b->bassEnv[i] * SoftClip(b->bassArg[ch][i]) * 0.55f;
    y = y + b->pad[ch][0][i];
    return y + b->pad[ch][1][i];
}

bool AudioSynth_RenderMusic(int16_t *outStereo, unsigned parts) {
    if (outStereo == nullptr) return false;
    MusicScratch *s = StartScratch(parts);
    if (s == nullptr) return false;
    for (int chunk = 0; chunk <= BGM_BEATS; chunk++) {
        // The first beat waits for the ring-out that folds onto it.
        BeatParts *b = chunk == 0 ? &s->head : &s->beat;
        for (int i = 0; i < BGM_BEAT_FRAMES; i++) b->drums[0][i] = b->drums[1][i] = 0.0f;
        int frames = RenderChunk(&s->engine, chunk, nullptr, nullptr, b);
        if (chunk == 0) continue;
        if (chunk == BGM_BEATS) {
            for (int k = 0; k < frames; k++) {
                s->head.extra[0][k] = RingOutValue(b, 0, k);
                s->head.extra[1][k] = RingOutValue(b, 1, k);
            }
            break;
        }
        int16_t *out = outStereo + 2 * (size_t)BGM_BEAT_FRAMES * (size_t)chunk;
        ComposeChannel(b, 0, frames, out);
        ComposeChannel(b, 1, frames, out + 1);
    }
    ComposeChannel(&s->head, 0, BGM_BEAT_FRAMES, outStereo);
    ComposeChannel(&s->head, 1, BGM_BEAT_FRAMES, outStereo + 1);
    MemFree(s);
    return true;
}

// ---------------------------------------------------------------- stream

int32_t AudioSynth_CopyLoop(const int16_t *loopStereo, int32_t totalFrames, int32_t cursor, float gain,
                            int16_t *out, uint32_t frames) {
    if (loopStereo == nullptr || totalFrames <= 0 || out == nullptr) return cursor;
    cursor %= totalFrames;
    if (cursor < 0) cursor += totalFrames;
    uint32_t done = 0;
    while (done < frames) {
        uint32_t run = (uint32_t)(totalFrames - cursor);
        if (run > frames - done) run = frames - done;
        const int16_t *src = loopStereo + 2 * (size_t)cursor;
        int16_t *dst = out + 2 * (size_t)done;
        for (uint32_t i = 0; i < 2 * run; i++) dst[i] = (int16_t)(int)((float)src[i] * gain);
        done += run;
        cursor += (int32_t)run;
        if (cursor == totalFrames) cursor = 0;
    }
    return cursor;
}
