// The music's output stage: the float mix soft-clipped into 16-bit stereo,
// estimated where that is provably exact and computed exactly elsewhere, and
// the stream copy that plays the finished loop.
#include "audio/audio_synth_output.h"

#include <cmath>
#include <cstdint>

#include "audio/audio_synth_dsp.h"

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

// 30 000 tanh(x) estimated for two lanes into `q`, and for each lane
// whether the exact expression must decide its sample: the estimate lies
// within `margin` of a whole number, or x is at the clip at 3.
static inline void EstimateLanes(Lanes2 x, double margin, Lanes2 *q, int64_t *exact0, int64_t *exact1) {
    const Mask2 ABS = {INT64_MAX, INT64_MAX};
    const double ROUNDER = 6755399441055744.0;  // adding and removing it rounds to a whole number
    const Lanes2 est = 30000.0 * TanhLanes(x);
    const Lanes2 off = est - ((est + ROUNDER) - ROUNDER);
    const Mask2 near = ((Lanes2)((Mask2)off & ABS) <= margin) | ((Lanes2)((Mask2)x & ABS) >= 2.99);
    *q = est;
    *exact0 = near[0];
    *exact1 = near[1];
}

// Converts `frames` of one channel into every other sample of `out`; 1.15 y
// is formed in float exactly as the exact expression does, so only tanhf's
// error separates estimate and result (margin 0.02). `in` must be readable up
// to `frames` rounded up to a whole block.
static void ConvertChannel(const float *in, int frames, int16_t *out) {
    Lanes2 lanes[CONVERT_BLOCK / 2];
    int64_t exact[CONVERT_BLOCK];
    for (int base = 0; base < frames; base += CONVERT_BLOCK) {
        for (int k = 0; k < CONVERT_BLOCK / 2; k++) {
            int i = base + 2 * k;
            Lanes2 x = {1.15f * in[i], 1.15f * in[i + 1]};
            EstimateLanes(x, 0.02, &lanes[k], &exact[2 * k], &exact[2 * k + 1]);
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
void AudioSynth_ComposeBeatChannel(const BeatParts *b, int ch, int frames, int16_t *out) {
    const Mask2 ABS = {INT64_MAX, INT64_MAX};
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
            EstimateLanes(lanes[k], 0.05, &lanes[k], &exact[2 * k], &exact[2 * k + 1]);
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
float AudioSynth_RingOutValue(const BeatParts *b, int ch, int i) {
    float y = b->drums[ch][i] + b->bassEnv[i] * SoftClip(b->bassArg[ch][i]) * 0.55f;
    y = y + b->pad[ch][0][i];
    return y + b->pad[ch][1][i];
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
