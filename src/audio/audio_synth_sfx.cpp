// The nine sound effects, computed sample by sample into caller-owned
// buffers; the audio system turns them into sounds at start-up.
#include "audio/audio_synth.h"

#include <cmath>

#include "audio/audio_synth_dsp.h"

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

// ---- edge fades
//
// Most recipes start or end away from zero (noise or a tone already at full
// swing on the first frame, a buzzer still at full level on the last), and a
// voice that starts or stops on such a sample clicks. Those edges get a
// short raised-sine fade, 1 ms in and 2 ms out; an edge that already starts
// or ends at zero (the shot's envelope, the buzzer's filter) keeps its
// samples. Nothing else of a recipe changes.

static const int S_SFX_FADE_IN[AUDIO_SFX_COUNT] = {44, 44, 0, 44, 44, 44, 44, 44, 0};
static const int S_SFX_FADE_OUT[AUDIO_SFX_COUNT] = {88, 88, 0, 88, 88, 88, 88, 88, 88};

// Weight of the sample `k` frames from the edge (0 at the edge) of a fade
// `n` frames long: rises from near 0 to near 1 along sin squared.
static inline float FadeWeight(int k, int n) {
    float w = sinf(0.5f * PI * (float)(k + 1) / (float)(n + 1));
    return w * w;
}

static inline int16_t Faded(int16_t sample, float weight) {
    return (int16_t)lrintf((float)sample * weight);
}

// Fades the edges of effect `id` within the first `count` of its `full`
// frames: the fade-out belongs to the effect's own end, so a shorter buffer
// gets only the part of it that it holds.
static void FadeEdges(int id, int16_t *out, int count, int full) {
    int in = S_SFX_FADE_IN[id] < count ? S_SFX_FADE_IN[id] : count;
    for (int k = 0; k < in; k++) out[k] = Faded(out[k], FadeWeight(k, S_SFX_FADE_IN[id]));
    // The fades never overlap: the shortest effect, the click, has 1 984 frames.
    int n = S_SFX_FADE_OUT[id];
    for (int i = full - n > 0 ? full - n : 0; i < count; i++) out[i] = Faded(out[i], FadeWeight(full - 1 - i, n));
}

int AudioSynth_RenderSfx(int id, int16_t *out, int frames) {
    int full = AudioSynth_SfxFrameCount(id);
    if (full == 0 || out == nullptr || frames <= 0) return 0;
    int count = frames < full ? frames : full;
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
    FadeEdges(id, out, count, full);
    return count;
}
