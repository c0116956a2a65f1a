// The master stage of the mixer: a look-ahead peak limiter over the summed
// music and effects, so that a battle with a dozen explosions on top of the
// music stays within full scale instead of clipping.
//
// How it works, per frame: the gain the frame would need to stay at the
// ceiling (1 below it), the lowest of those over the look-ahead window, a
// slow exponential release when that rises again, and a moving average over
// the window; the frame leaves the stage one window later, multiplied by the
// averaged gain. Because every gain averaged for a frame already saw that
// frame coming, the output never exceeds the ceiling; the gain moves in
// straight ramps of one window (an attack of about 2 ms) and recovers over a
// few hundred ms to exactly 1, so loud passages are turned down smoothly
// instead of distorted. Below the ceiling the gain is exactly 1: the output
// is the input sample for sample, one window late.
//
// Plain struct, fixed arrays, no allocation: safe to run on the audio thread.
#pragma once

// Output peak the stage never exceeds, as a fraction of full scale (-1 dBFS).
constexpr float AUDIO_LIMITER_CEILING = 0.891f;
// Look-ahead (and attack) in seconds.
constexpr float AUDIO_LIMITER_LOOKAHEAD_SECONDS = 0.002f;
// Time constant of the release in seconds; it glides toward RELEASE_MARK
// and stops at 1, so from a gain of 0.5 it is back at 1 after about 0.65 s.
constexpr float AUDIO_LIMITER_RELEASE_SECONDS = 0.2f;
constexpr double AUDIO_LIMITER_RELEASE_MARK = 1.02;

constexpr int AUDIO_LIMITER_MAX_CHANNELS = 2;
constexpr int AUDIO_LIMITER_MAX_WINDOW = 1024;  // frames; 2 ms up to 384 kHz

struct AudioLimiter {
    int channels;
    int window;           // look-ahead frames + 1: the delay line and both running windows
    int pos;              // ring slot of the newest frame
    long long frame;      // frames taken in so far
    double releaseCoef;   // share of the way back toward 1 per frame
    double released;      // the released gain of the newest frame
    double sum;           // sum of the released gains in the window
    int belowOne;         // released gains in the window that are not exactly 1
    float lowestGain;     // the lowest gain applied during the last AudioLimiter_Process
    float delay[AUDIO_LIMITER_MAX_WINDOW * AUDIO_LIMITER_MAX_CHANNELS];
    double gains[AUDIO_LIMITER_MAX_WINDOW];  // released gain per frame, by ring slot
    // Running minimum of the required gains: a queue of (frame, gain) with
    // rising gains, oldest first.
    float minGain[AUDIO_LIMITER_MAX_WINDOW];
    long long minFrame[AUDIO_LIMITER_MAX_WINDOW];
    int minHead;
    int minCount;
};

// Silence in the delay line, gain 1. A sample rate <= 0 counts as 44 100;
// channels are clamped to 1..AUDIO_LIMITER_MAX_CHANNELS. Null does nothing.
void AudioLimiter_Init(AudioLimiter *limiter, int sampleRate, int channels);

// Limits `frames` interleaved frames in place (each comes out one window
// later). Null or frames <= 0 does nothing. Non-finite samples count as 0.
void AudioLimiter_Process(AudioLimiter *limiter, float *samples, int frames);

// Frames between a sample going in and coming out.
int AudioLimiter_Latency(const AudioLimiter *limiter);
