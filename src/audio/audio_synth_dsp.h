// Private to the synthesis (audio_synth_*.cpp): the building blocks every
// sound is made of. Single precision throughout; each helper is the exact
// float expression the recipes are written in, so moving code between the
// synthesis files never changes a sample.
#pragma once

#include <cmath>

#include "audio/audio_synth.h"
#include "platform/platform_sys.h"

constexpr float PI = 3.14159265f;
constexpr float TWO_PI = 6.28318531f;
constexpr float SR = (float)AUDIO_SAMPLE_RATE;

// One noise value in [-1, 1) from the presentation sequence: sound never
// moves the simulation's own sequence.
inline float Noise(void) {
    return (float)(PresentRand() % 32768) / 16384.0f - 1.0f;
}

// tanh, saturated outside +-3 so extreme inputs cost nothing.
inline float SoftClip(float x) {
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

inline void SvfStep(Svf &f, float in, float k, float q) {
    f.low += k * f.band;
    f.high = in - f.low - q * f.band;
    f.band += k * f.high;
}

// Filter coefficient of a moving cutoff, kept in the range where the filter
// stays stable.
inline float SweepCoefficient(float fc) {
    float k = 2.0f * sinf(PI * fc / SR);
    if (k < 0.001f) k = 0.001f;
    if (k > 0.85f) k = 0.85f;
    return k;
}

// Seconds since the start of a note at frame offset i.
inline float Seconds(int i) {
    return (float)i / SR;
}

// Wraps an oscillator phase after its increment.
inline float WrapPhase(float phase) {
    if (phase > TWO_PI) phase -= TWO_PI;
    return phase;
}
