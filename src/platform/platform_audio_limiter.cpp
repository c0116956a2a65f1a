// The mixer's master stage: a look-ahead peak limiter (see the header for
// why it never overshoots and why it is exact below the ceiling).
#include "platform/platform_audio_limiter.h"

#include <cmath>

void AudioLimiter_Init(AudioLimiter *limiter, int sampleRate, int channels) {
    if (limiter == nullptr) return;
    if (sampleRate <= 0) sampleRate = 44100;
    if (channels < 1) channels = 1;
    if (channels > AUDIO_LIMITER_MAX_CHANNELS) channels = AUDIO_LIMITER_MAX_CHANNELS;
    AudioLimiter &l = *limiter;
    l.channels = channels;
    int lookahead = (int)lround((double)AUDIO_LIMITER_LOOKAHEAD_SECONDS * sampleRate);
    if (lookahead > AUDIO_LIMITER_MAX_WINDOW - 1) lookahead = AUDIO_LIMITER_MAX_WINDOW - 1;
    l.window = lookahead + 1;
    l.pos = 0;
    l.frame = 0;
    l.releaseCoef = 1.0 - exp(-1.0 / ((double)AUDIO_LIMITER_RELEASE_SECONDS * sampleRate));
    l.released = 1.0;
    l.sum = (double)l.window;
    l.belowOne = 0;
    l.lowestGain = 1.0f;
    for (int i = 0; i < l.window; i++) {
        l.gains[i] = 1.0;
        for (int c = 0; c < channels; c++) l.delay[i * channels + c] = 0.0f;
    }
    l.minHead = 0;
    l.minCount = 0;
}

int AudioLimiter_Latency(const AudioLimiter *limiter) {
    return limiter != nullptr ? limiter->window - 1 : 0;
}

// The lowest required gain over the window ending at frame `n`, after taking
// in `need` for that frame (amortised constant time).
static float RunningMinimum(AudioLimiter &l, long long n, float need) {
    int w = l.window;
    while (l.minCount > 0 && l.minGain[(l.minHead + l.minCount - 1) % w] >= need) l.minCount--;
    int back = (l.minHead + l.minCount) % w;
    l.minGain[back] = need;
    l.minFrame[back] = n;
    l.minCount++;
    while (l.minFrame[l.minHead] <= n - w) {
        l.minHead = (l.minHead + 1) % w;
        l.minCount--;
    }
    return l.minGain[l.minHead];
}

void AudioLimiter_Process(AudioLimiter *limiter, float *samples, int frames) {
    if (limiter == nullptr || samples == nullptr || frames <= 0) return;
    AudioLimiter &l = *limiter;
    const int ch = l.channels, w = l.window;
    const float ceiling = AUDIO_LIMITER_CEILING;
    // A fresh sum per buffer keeps rounding from piling up over hours of play.
    l.sum = 0.0;
    for (int i = 0; i < w; i++) l.sum += l.gains[i];
    l.lowestGain = 1.0f;
    for (int f = 0; f < frames; f++) {
        float *x = samples + (size_t)f * (size_t)ch;
        float peak = 0.0f;
        for (int c = 0; c < ch; c++) {
            if (!std::isfinite(x[c])) x[c] = 0.0f;
            float a = fabsf(x[c]);
            peak = a > peak ? a : peak;
        }
        float need = peak > ceiling ? ceiling / peak : 1.0f;
        float lowest = RunningMinimum(l, l.frame, need);

        // Down at once (the averaging below turns the step into a ramp over
        // the look-ahead), back up slowly. The release glides toward a mark
        // a little above 1 and stops at what the window allows, so it lands
        // on exactly 1 in finite time instead of creeping toward it forever.
        if (lowest < l.released) {
            l.released = lowest;
        } else {
            l.released += (AUDIO_LIMITER_RELEASE_MARK - l.released) * l.releaseCoef;
            if (l.released > lowest) l.released = lowest;
        }

        l.pos = l.pos + 1 == w ? 0 : l.pos + 1;
        double old = l.gains[l.pos];
        l.sum += l.released - old;
        l.belowOne += (l.released != 1.0) - (old != 1.0);
        l.gains[l.pos] = l.released;
        float gain = l.belowOne == 0 ? 1.0f : (float)(l.sum / (double)w);
        if (gain > 1.0f) gain = 1.0f;

        // The newest frame goes into the delay line; the frame taken in
        // window - 1 frames ago comes out.
        float *slot = l.delay + (size_t)l.pos * (size_t)ch;
        for (int c = 0; c < ch; c++) slot[c] = x[c];
        const float *out = l.delay + (size_t)(l.pos + 1 == w ? 0 : l.pos + 1) * (size_t)ch;
        for (int c = 0; c < ch; c++) {
            float y = out[c] * gain;
            // Rounding in the average may leave a hair above the ceiling.
            if (y > ceiling) y = ceiling;
            if (y < -ceiling) y = -ceiling;
            x[c] = y;
        }
        if (gain < l.lowestGain) l.lowestGain = gain;
        l.frame++;
    }
}
