// The 32-second music loop: drums, bass and pads rendered a beat at a time
// by an engine that carries each instrument's state from beat to beat, then
// handed beat by beat to the output stage (audio_synth_output.cpp).
//
// The sound is computed in single precision. Where a value depends only on
// the time since a note started (envelopes, filter sweeps, the cymbal
// partials) it is computed once into a table and reused note after note; the
// table holds exactly the float the per-frame expression would give, so the
// samples do not change, only the start-up time does. The same holds for
// every other shortcut below: each is checked against a plain note-by-note
// rendering in the tests.
#include "audio/audio_synth.h"

#include <cmath>

#include "audio/audio_synth_dsp.h"
#include "audio/audio_synth_output.h"
#include "platform/platform.h"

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

// A loop rendered a beat at a time: the scratch, where the song stands, and
// the buffer it fills.
struct MusicRender {
    MusicScratch *scratch;
    int16_t *out;
    int chunk;  // the next chunk, 0..BGM_BEATS; past it: done
};

MusicRender *AudioSynth_MusicBegin(int16_t *outStereo, unsigned parts) {
    if (outStereo == nullptr) return nullptr;
    MusicRender *r = (MusicRender *)MemAlloc((unsigned int)sizeof(MusicRender));
    if (r == nullptr) return nullptr;
    r->scratch = StartScratch(parts);
    if (r->scratch == nullptr) {
        MemFree(r);
        return nullptr;
    }
    r->out = outStereo;
    r->chunk = 0;
    return r;
}

bool AudioSynth_MusicRenderBeats(MusicRender *r, int beats) {
    if (r == nullptr) return true;
    MusicScratch *s = r->scratch;
    for (int done = 0; done < beats && r->chunk <= BGM_BEATS; done++) {
        const int chunk = r->chunk++;
        // The first beat waits for the ring-out that folds onto it.
        BeatParts *b = chunk == 0 ? &s->head : &s->beat;
        for (int i = 0; i < BGM_BEAT_FRAMES; i++) b->drums[0][i] = b->drums[1][i] = 0.0f;
        int frames = RenderChunk(&s->engine, chunk, nullptr, nullptr, b);
        if (chunk == 0) continue;
        if (chunk == BGM_BEATS) {
            for (int k = 0; k < frames; k++) {
                s->head.extra[0][k] = AudioSynth_RingOutValue(b, 0, k);
                s->head.extra[1][k] = AudioSynth_RingOutValue(b, 1, k);
            }
            AudioSynth_ComposeBeatChannel(&s->head, 0, BGM_BEAT_FRAMES, r->out);
            AudioSynth_ComposeBeatChannel(&s->head, 1, BGM_BEAT_FRAMES, r->out + 1);
            break;
        }
        int16_t *out = r->out + 2 * (size_t)BGM_BEAT_FRAMES * (size_t)chunk;
        AudioSynth_ComposeBeatChannel(b, 0, frames, out);
        AudioSynth_ComposeBeatChannel(b, 1, frames, out + 1);
    }
    return r->chunk > BGM_BEATS;
}

void AudioSynth_MusicEnd(MusicRender *r) {
    if (r == nullptr) return;
    MemFree(r->scratch);
    MemFree(r);
}

bool AudioSynth_RenderMusic(int16_t *outStereo, unsigned parts) {
    MusicRender *r = AudioSynth_MusicBegin(outStereo, parts);
    if (r == nullptr) return false;
    AudioSynth_MusicRenderBeats(r, BGM_BEATS + 1);
    AudioSynth_MusicEnd(r);
    return true;
}
