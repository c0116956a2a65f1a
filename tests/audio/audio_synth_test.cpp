// The synthesis behind the game's sound, checked without a device: effect
// lengths, ranges and where noise may appear; the music loop's length,
// range, instrument placement and its seam; the stream copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/audio_synth.h"
#include "platform/platform_sys.h"

namespace {

constexpr int SFX_PLACE_ID = 6;
constexpr int SFX_ORDER_ID = 7;

// ---------------------------------------------------------------- helpers

// How many values of the presentation sequence a call consumed: the values that
// follow it are matched against the fresh sequence at each candidate offset.
template <typename Fn>
int DrawsConsumed(Fn fn, int lo, int hi) {
    PresentRand_Reset();
    fn();
    int next[6];
    for (int &v : next) v = PresentRand();
    for (int m = lo; m <= hi; m++) {
        PresentRand_Reset();
        for (int i = 0; i < m; i++) PresentRand();
        bool same = true;
        for (int v : next) same = same && PresentRand() == v;
        if (same) return m;
    }
    return -1;
}

std::vector<int16_t> RenderEffect(int id, int advanceBefore) {
    PresentRand_Reset();
    for (int i = 0; i < advanceBefore; i++) PresentRand();
    std::vector<int16_t> out((size_t)AudioSynth_SfxFrameCount(id));
    AudioSynth_RenderSfx(id, out.data(), (int)out.size());
    return out;
}

// ---------------------------------------------------------------- effects

TEST(AudioSfxSynth, FrameCountsFollowTheLengths) {
    const int expected[AUDIO_SFX_COUNT] = {22050, 8820, 18522, 30870, 24255, 1984, 16758, 9702, 26460};
    for (int id = 0; id < AUDIO_SFX_COUNT; id++) EXPECT_EQ(AudioSynth_SfxFrameCount(id), expected[id]) << "id " << id;
    EXPECT_EQ(AudioSynth_SfxFrameCount(-1), 0);
    EXPECT_EQ(AudioSynth_SfxFrameCount(9), 0);
}

TEST(AudioSfxSynth, WritesExactlyItsFramesWithinRangeAndAudible) {
    for (int id = 0; id < AUDIO_SFX_COUNT; id++) {
        int frames = AudioSynth_SfxFrameCount(id);
        std::vector<int16_t> out((size_t)frames + 8, (int16_t)0x7A7A);
        PresentRand_Reset();
        ASSERT_EQ(AudioSynth_RenderSfx(id, out.data(), frames + 8), frames) << "id " << id;
        int peak = 0;
        for (int i = 0; i < frames; i++) {
            ASSERT_LE(std::abs((int)out[(size_t)i]), 28000) << "id " << id << " frame " << i;
            peak = std::max(peak, std::abs((int)out[(size_t)i]));
        }
        EXPECT_GT(peak, 3000) << "effect " << id << " is (nearly) silent";
        for (int i = frames; i < frames + 8; i++) EXPECT_EQ(out[(size_t)i], (int16_t)0x7A7A) << "id " << id;
    }
}

TEST(AudioSfxSynth, RejectsUnknownIdsAndEmptyBuffers) {
    int16_t buf[16];
    for (int16_t &s : buf) s = 77;
    EXPECT_EQ(AudioSynth_RenderSfx(9, buf, 16), 0);
    EXPECT_EQ(AudioSynth_RenderSfx(-1, buf, 16), 0);
    EXPECT_EQ(AudioSynth_RenderSfx(0, nullptr, 16), 0);
    EXPECT_EQ(AudioSynth_RenderSfx(0, buf, 0), 0);
    for (int16_t s : buf) EXPECT_EQ(s, 77);
    // A short buffer gets the head of the effect only.
    EXPECT_EQ(AudioSynth_RenderSfx(5, buf, 16), 16);
}

// Each effect draws exactly the noise its recipe calls for, in one pass.
TEST(AudioSfxSynth, NoiseDrawsPerEffect) {
    struct Case {
        int id;
        int lo, hi;
    };
    // The explosion's crackle adds one draw per frame inside each of its six
    // 6 ms windows (264 or 265 frames each, by float rounding).
    const Case cases[] = {
        {0, 2 * 22050, 2 * 22050}, {1, 0, 0}, {2, 18522, 18522}, {3, 2 * 30870 + 6 * 264, 2 * 30870 + 6 * 265},
        {4, 24255, 24255},         {5, 133, 133}, {6, 0, 0},     {7, 0, 0},
        {8, 0, 0},
    };
    std::vector<int16_t> buf(40000);
    for (const Case &c : cases) {
        int used = DrawsConsumed([&] { AudioSynth_RenderSfx(c.id, buf.data(), (int)buf.size()); }, c.lo, c.hi);
        EXPECT_GE(used, c.lo) << "effect " << c.id << " drew an unexpected number of noise values";
    }
}

// Sound draws only from the presentation sequence: synthesising every effect
// and the whole loop leaves the simulation's sequence where it was, and the
// presentation sequence started fresh gives the same samples whatever the
// simulation has drawn before.
TEST(AudioSfxSynth, NeverMovesTheSimulationSequence) {
    GameRand_Reset();
    for (int i = 0; i < 17; i++) GameRand();
    int expected[4];
    for (int &v : expected) v = GameRand();

    std::vector<int16_t> first = RenderEffect(3, 0);
    GameRand_Reset();
    for (int i = 0; i < 17; i++) GameRand();
    for (int i = 0; i < 500; i++) GameRand();  // the simulation has moved on: no matter
    std::vector<int16_t> again = RenderEffect(3, 0);
    EXPECT_EQ(first, again);

    GameRand_Reset();
    for (int i = 0; i < 17; i++) GameRand();
    PresentRand_Reset();
    std::vector<int16_t> buf(40000);
    for (int id = 0; id < AUDIO_SFX_COUNT; id++) AudioSynth_RenderSfx(id, buf.data(), (int)buf.size());
    std::vector<int16_t> loop((size_t)BGM_TOTAL_FRAMES * 2);
    ASSERT_TRUE(AudioSynth_RenderMusic(loop.data(), MUSIC_PART_ALL));
    for (int v : expected) EXPECT_EQ(GameRand(), v);
}

// No effect clicks when its voice starts or stops: every one begins and ends
// next to zero, and still rises to full swing within its first 3 ms (the
// shot and the buzzer, which ramp up by recipe, a little later). The fade-out
// belongs to the effect's own end: a buffer that stops inside it holds the
// same samples as the head of the whole effect.
TEST(AudioSfxSynth, StartsAndEndsWithoutAClick) {
    for (int id = 0; id < AUDIO_SFX_COUNT; id++) {
        std::vector<int16_t> x = RenderEffect(id, 0);
        EXPECT_LE(std::abs((int)x.front()), 32) << "effect " << id << " starts on a large sample";
        EXPECT_LE(std::abs((int)x.back()), 32) << "effect " << id << " stops on a large sample";
        int early = 0;
        int window = id == 2 || id == 8 ? 441 : 132;
        for (int i = 0; i < window; i++) early = std::max(early, std::abs((int)x[(size_t)i]));
        EXPECT_GT(early, 2000) << "effect " << id << " starts too softly";
    }
    const int frames = AudioSynth_SfxFrameCount(8);
    std::vector<int16_t> whole = RenderEffect(8, 0), cut(whole.size(), 0);
    PresentRand_Reset();
    EXPECT_EQ(AudioSynth_RenderSfx(8, cut.data(), frames - 50), frames - 50);
    EXPECT_TRUE(std::equal(cut.begin(), cut.begin() + (frames - 50), whole.begin()));
}

// The click's noise burst lasts 3 ms (frames 0..132); the denied tone has
// none: rendering from another point of the sequence changes only that.
TEST(AudioSfxSynth, NoiseOnlyWhereTheRecipePutsIt) {
    std::vector<int16_t> a = RenderEffect(5, 0), b = RenderEffect(5, 1000);
    bool headDiffers = false;
    for (int i = 0; i < 133; i++) headDiffers = headDiffers || a[(size_t)i] != b[(size_t)i];
    EXPECT_TRUE(headDiffers);
    for (size_t i = 133; i < a.size(); i++) ASSERT_EQ(a[i], b[i]) << "click frame " << i;

    std::vector<int16_t> c = RenderEffect(8, 0), d = RenderEffect(8, 1000);
    EXPECT_EQ(c, d);
}

// Power of one frequency over frames [from, to) (Goertzel).
double ToneLevel(const std::vector<int16_t> &x, int from, int to, double hz) {
    double w = 2.0 * 3.14159265358979 * hz / 44100.0, c = 2.0 * std::cos(w), s1 = 0.0, s2 = 0.0;
    for (int i = from; i < to; i++) {
        double s0 = (double)x[(size_t)i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / ((double)(to - from) * (double)(to - from));
}

// The pitched parts sound where the recipes put them: the order blip's two
// notes, and the placement chime that only enters after 50 ms.
TEST(AudioSfxSynth, TonesSoundWhereTheRecipesPutThem) {
    std::vector<int16_t> order = RenderEffect(SFX_ORDER_ID, 0);
    int f = 44100;
    EXPECT_GT(ToneLevel(order, f * 5 / 1000, f * 65 / 1000, 587.33), 20 * ToneLevel(order, f * 5 / 1000, f * 65 / 1000, 880.0));
    EXPECT_GT(ToneLevel(order, f * 75 / 1000, f * 135 / 1000, 880.0), 20 * ToneLevel(order, f * 75 / 1000, f * 135 / 1000, 587.33));

    std::vector<int16_t> place = RenderEffect(SFX_PLACE_ID, 0);
    double before = ToneLevel(place, 0, f * 48 / 1000, 659.25);
    double after = ToneLevel(place, f * 55 / 1000, f * 150 / 1000, 659.25);
    EXPECT_GT(after, 100 * before);
}

// Each recipe computed in double precision straight from its description,
// only the oscillator phases carried in float (the unwrapped sines of the
// placement chime and the order blip drift audibly in single precision and
// that drift is part of the sound). The effects, computed in float, must stay
// within a few steps of it everywhere: a changed frequency, coefficient,
// envelope or noise order moves many samples by hundreds.
namespace sfxref {

struct Svf {
    double low = 0, band = 0, high = 0;
    void Step(double in, double k, double q) {
        low += k * band;
        high = in - low - q * band;
        band += k * high;
    }
};
double S(double x) { return x < -3 ? -1.0 : (x > 3 ? 1.0 : std::tanh(x)); }
double N() { return (double)(PresentRand() % 32768) / 16384.0 - 1.0; }
double K(double fc) { return std::clamp(2.0 * std::sin(M_PI * fc / 44100.0), 0.001, 0.85); }
// Phase step in float, as the game's oscillators carry it.
void Advance(float &phase, double hz, bool wrap) {
    phase += (float)(2.0 * M_PI * hz / 44100.0);
    if (wrap && phase > 6.28318531f) phase -= 6.28318531f;
}

std::vector<int16_t> Render(int id) {
    const double lengths[9] = {0.5, 0.2, 0.42, 0.7, 0.55, 0.045, 0.38, 0.22, 0.6};
    const double D = lengths[id];
    std::vector<int16_t> out;
    Svf a, b;
    float p1 = 0, p2 = 0;
    for (int i = 0; i < AudioSynth_SfxFrameCount(id); i++) {
        double t = i / 44100.0, v = 0;
        switch (id) {
            case 0: {
                a.Step(N(), 0.25575432, 0.6666667);
                Advance(p1, 97 * std::exp(-t / 0.075) + 38, false);
                b.Step(N(), 0.0398906, 0.8333333);
                v = S((std::exp(-t / 0.12) * b.low * 0.6 + std::exp(-t / 0.018) * a.band * 0.9 +
                       std::exp(-t / 0.16) * std::sin(p1)) *
                      2.2);
                break;
            }
            case 1: {
                double f = 2180 * std::exp(-t / 0.045) + 220;
                Advance(p1, f, true);
                Advance(p2, f / 2, true);
                v = std::exp(-t / 0.055) * S(((p1 / M_PI - 1) * 0.7 + std::sin(p2) * 0.3) * 1.8);
                break;
            }
            case 2: {
                Advance(p1, 120 + 240 * t / D, false);
                double n = N();
                a.Step(n, 0.3962923, 0.5);
                b.Step(n, 0.113919, 0.8333333);
                v = std::min(t / 0.03, 1.0) * (1 - t / D) * S((a.high * 0.5 + b.band * 0.6 + std::sin(p1) * 0.35) * 1.5);
                break;
            }
            case 3: {
                a.Step(N(), K(180 + 120 * std::exp(-t / 0.15)), 0.6666667);
                double sine = std::sin(2 * M_PI * 45 * std::exp(-t / 0.2) * t);
                b.Step(N(), 0.12814045, 1.0);
                double c = 0;
                for (float T : {0.08f, 0.14f, 0.21f, 0.29f, 0.38f, 0.49f}) {
                    float d = (float)i / 44100.0f - T;  // compared in single precision
                    if (d >= 0.0f && d < 0.006f) c += N() * (1 - (t - T) / 0.006) * 0.5;
                }
                v = S(((a.low * 0.7 + sine * 0.4) * std::exp(-t / 0.22) + std::exp(-t / 0.08) * b.band * 0.8 + c) * 1.6);
                break;
            }
            case 4: {
                Advance(p1, 110 + 120 * std::exp(-t / 0.3) * std::sin(2 * M_PI * 22 * t), false);
                a.Step(N(), K(250 + 2550 * std::exp(-t / 0.12)), 0.22222222);
                v = std::exp(-t / 0.18) * S((std::sin(p1) * 0.65 + a.band * 0.55) * 1.7);
                break;
            }
            case 5: {
                double burst = (float)i / 44100.0f < 0.003f ? (1 - t / 0.003) * N() : 0.0;
                Advance(p1, 1450, false);
                Advance(p2, 2800, false);
                v = (std::sin(p1) * std::exp(-t / 0.009) * 0.5 + burst * 0.6 + std::sin(p2) * std::exp(-t / 0.004) * 0.4) * 0.9;
                break;
            }
            case 6: {
                Advance(p1, 80 * std::exp(-t / 0.04) + 50, false);
                Advance(p2, 659.25, false);
                double chime = t < 0.05 ? 0.0 : std::exp(-(t - 0.05) / 0.12);
                v = S(((std::sin(p2) * 0.4 + std::sin(1.498 * p2) * 0.3) * chime + std::sin(p1) * std::exp(-t / 0.07) * 0.6) *
                      1.4);
                break;
            }
            case 7: {
                bool first = t < 0.07;
                Advance(p1, first ? 587.33 : 880.0, false);
                Advance(p2, 120 + 200 * t / D, true);
                v = (1 - t / D) * (p2 / M_PI - 1) * 0.25 * 0.35 + std::exp(-(first ? t : t - 0.07) / 0.045) * std::sin(p1) * 0.75;
                break;
            }
            default: {
                Advance(p1, 620 + 160 * std::sin(2 * M_PI * 5.5 * t), true);
                double square = p1 < M_PI ? 0.7 : -0.7;
                a.low += 0.25575432 * a.band;
                v = (1 - 0.3 * t / D) * a.low * 0.75;
                a.band += 0.25575432 * (square - a.low - 0.8333333 * a.band);
                break;
            }
        }
        out.push_back((int16_t)(S(v) * 28000));
    }
    // The edge fades: 44 frames in and 88 out along sin squared, where the
    // recipe starts or ends away from zero.
    const int fadeIn[9] = {44, 44, 0, 44, 44, 44, 44, 44, 0};
    const int fadeOut[9] = {88, 88, 0, 88, 88, 88, 88, 88, 88};
    auto weight = [](int k, int n) {
        float w = sinf(0.5f * 3.14159265f * (float)(k + 1) / (float)(n + 1));
        return w * w;
    };
    int frames = (int)out.size();
    for (int k = 0; k < fadeIn[id]; k++) out[(size_t)k] = (int16_t)lrintf((float)out[(size_t)k] * weight(k, fadeIn[id]));
    for (int k = 0; k < fadeOut[id]; k++) {
        int16_t &x = out[(size_t)(frames - 1 - k)];
        x = (int16_t)lrintf((float)x * weight(k, fadeOut[id]));
    }
    return out;
}

}  // namespace sfxref

TEST(AudioSfxSynth, EachRecipeFollowsItsDescription) {
    for (int id = 0; id < AUDIO_SFX_COUNT; id++) {
        PresentRand_Reset();
        std::vector<int16_t> expect = sfxref::Render(id);
        std::vector<int16_t> got = RenderEffect(id, 0);
        ASSERT_EQ(got.size(), expect.size()) << "id " << id;
        int worst = 0, at = -1;
        for (size_t i = 0; i < got.size(); i++) {
            int d = std::abs((int)got[i] - (int)expect[i]);
            if (d > worst) worst = d, at = (int)i;
        }
        EXPECT_LE(worst, 4) << "effect " << id << " strays from its recipe, worst at frame " << at;
    }
}

// ---------------------------------------------------------------- music

// A straightforward rendering of the song, note by note with every value
// computed on the spot, the way the composition reads. The module's faster
// renderer must produce the very same samples.
namespace ref {

constexpr float PI = 3.14159265f;
constexpr float TWO_PI = 6.28318531f;
constexpr float SR = 44100.0f;

float Noise() { return (float)(PresentRand() % 32768) / 16384.0f - 1.0f; }
float S(float x) { return x < -3.0f ? -1.0f : (x > 3.0f ? 1.0f : tanhf(x)); }
struct Svf {
    float low = 0, band = 0, high = 0;
    void Step(float in, float k, float q) {
        low += k * band;
        high = in - low - q * band;
        band += k * high;
    }
};
float K(float fc) {
    float k = 2.0f * sinf(PI * fc / SR);
    return k < 0.001f ? 0.001f : (k > 0.85f ? 0.85f : k);
}
float Wrap(float p) { return p > TWO_PI ? p - TWO_PI : p; }
float Freq(int note) { return 440.0f * powf(2.0f, (float)(note - 69) / 12.0f); }
int Span(int start, int len) { return std::min(len, BGM_WORK_FRAMES - start); }

void Render(std::vector<float> &L, std::vector<float> &R) {
    for (int j = 0; j < 64; j++) {
        int P = 22050 * j;
        if (j % 2 == 0) {
            float ph = 0;
            for (int i = 0; i < Span(P, 14112); i++) {
                float t = (float)i / SR;
                ph += TWO_PI * (98.0f * expf(-t / 0.05f) + 42.0f) / SR;
                float c = t < 0.008f ? Noise() * (1.0f - t / 0.008f) : 0.0f;
                float out = expf(-t / 0.09f) * S((sinf(ph) * 0.9f + c * 0.4f) * 1.6f) * 0.75f;
                L[(size_t)(P + i)] += out;
                R[(size_t)(P + i)] += out;
            }
        }
        if (j % 16 == 15) {
            float ph = 0;
            int s = P + 11025;
            for (int i = 0; i < Span(s, 11025); i++) {
                float t = (float)i / SR;
                ph += TWO_PI * (110.0f * expf(-t / 0.04f) + 42.0f) / SR;
                float out = expf(-t / 0.08f) * S(1.5f * sinf(ph)) * 0.65f;
                L[(size_t)(s + i)] += out;
                R[(size_t)(s + i)] += out;
            }
        }
        if (j % 2 == 1) {
            float ph = 0;
            Svf f;
            for (int i = 0; i < Span(P, 12348); i++) {
                float t = (float)i / SR;
                ph += TWO_PI * (80.0f * expf(-t / 0.035f) + 130.0f) / SR;
                float tone = sinf(ph) * expf(-t / 0.06f);
                f.Step(Noise(), 0.34027863f, 0.5555556f);
                float u = S((f.band * 0.7f + tone * 0.4f) * 0.7f * 1.4f);
                L[(size_t)(P + i)] += 0.95f * u;
                R[(size_t)(P + i)] += 1.05f * u;
            }
        }
        for (int h = 0; h < 2; h++) {
            int s = P + h * 11025;
            bool open = h == 1 && j % 2 == 1 && j > 15;
            Svf f;
            for (int i = 0; i < Span(s, open ? 7056 : 2425); i++) {
                float t = (float)i / SR;
                float n = Noise();
                float metal = (sinf(TWO_PI * 5870.0f * t) * 0.3f + sinf(TWO_PI * 8450.0f * t) * 0.3f +
                               sinf(TWO_PI * 11200.0f * t) * 0.4f) *
                                  0.3f +
                              n * 0.7f;
                f.Step(metal, 0.85f, 0.5f);
                float w = f.high * expf(-t / (open ? 0.06f : 0.015f)) * (open ? 0.32f : 0.22f);
                L[(size_t)(s + i)] += 0.85f * w;
                R[(size_t)(s + i)] += 1.15f * w;
            }
        }
        if (j == 0 || j == 32) {
            Svf f;
            for (int i = 0; i < Span(P, 79380); i++) {
                float t = (float)i / SR;
                float n = Noise();
                float metal = (sinf(TWO_PI * 3420.0f * t) * 0.2f + sinf(TWO_PI * 6180.0f * t) * 0.3f +
                               sinf(TWO_PI * 9430.0f * t) * 0.3f) *
                                  0.4f +
                              n * 0.6f;
                f.Step(metal, 0.67063475f, 0.71428573f);
                float w = f.high * expf(-t / 0.55f) * 0.45f;
                L[(size_t)(P + i)] += 1.1f * w;
                R[(size_t)(P + i)] += 0.9f * w;
            }
        }
    }
    const int roots[16] = {38, 38, 38, 38, 34, 36, 38, 38, 31, 33, 38, 41, 34, 36, 33, 38};
    const int offs[16] = {0, 12, 3, 7, 0, 12, 10, 7, 0, 12, 3, 7, 10, 7, 5, 3};
    float saw = 0, sub = 0;
    Svf a, b;
    for (int s = 0; s < 256; s++) {
        float F = Freq(roots[s / 16] + offs[s % 16]);
        int start = 5512 * s;
        for (int i = 0; i < 5512; i++) {
            float t = (float)i / SR;
            saw = Wrap(saw + TWO_PI * F / SR);
            sub = Wrap(sub + TWO_PI * (F / 2.0f) / SR);
            float x = (saw / PI - 1.0f) * 0.65f + (sub < PI ? 0.21f : -0.21f);
            float k = K(2200.0f * expf(-t / 0.065f) + 400.0f);
            a.Step(x, k, 0.3846154f);
            b.Step(x, k, 0.41666666f);
            float env = t < 0.005f ? t / 0.005f : expf(-(t - 0.005f) / 0.085f);
            L[(size_t)(start + i)] += env * S(2.2f * a.low) * 0.55f;
            R[(size_t)(start + i)] += env * S(2.2f * b.low) * 0.55f;
        }
    }
    const int chords[16][3] = {{50, 53, 57}, {50, 53, 57}, {50, 53, 57}, {50, 53, 57}, {46, 50, 53}, {48, 52, 55},
                               {50, 53, 57}, {50, 53, 57}, {43, 46, 50}, {45, 49, 52}, {50, 53, 57}, {41, 45, 48},
                               {46, 50, 53}, {48, 52, 55}, {45, 49, 52}, {50, 53, 57}};
    const float detune[3] = {1.0f, 0.9953897f, 1.0046316f};
    for (int bar = 0; bar < 16; bar++) {
        int start = 88200 * bar;
        float ph[9] = {};
        Svf fa, fb;
        for (int i = 0; i < Span(start, 105840); i++) {
            float t = (float)i / SR;
            float env = t < 0.3f ? t / 0.3f : (t <= 2.0f ? 1.0f : fmaxf(1.0f - (t - 2.0f) / 0.4f, 0.0f));
            float mixA = 0, mixB = 0;
            for (int n = 0; n < 3; n++) {
                float F = Freq(chords[bar][n]);
                float s[3];
                for (int v = 0; v < 3; v++) {
                    ph[3 * n + v] = Wrap(ph[3 * n + v] + TWO_PI * (F * detune[v]) / SR);
                    s[v] = ph[3 * n + v] / PI - 1.0f;
                }
                mixA += 0.4f * s[0] + 0.45f * s[1] + 0.15f * s[2];
                mixB += 0.4f * s[0] + 0.15f * s[1] + 0.45f * s[2];
            }
            float T = (float)(start + i) / SR;
            float k = K(600.0f + 350.0f * sinf(TWO_PI * 0.2f * T));
            fa.Step(mixA, k, 0.8333333f);
            fb.Step(mixB, k, 0.8333333f);
            L[(size_t)(start + i)] += env * fa.low * 0.22f;
            R[(size_t)(start + i)] += env * fb.low * 0.22f;
        }
    }
}

int16_t Out(float y) { return (int16_t)(S(1.15f * y) * 30000.0f); }

}  // namespace ref

class AudioMusicSynth : public ::testing::Test {
protected:
    // The full loop, rendered once for the whole suite.
    static std::vector<int16_t> *s_loop;

    static void SetUpTestSuite() {
        s_loop = new std::vector<int16_t>((size_t)BGM_TOTAL_FRAMES * 2 + 16, (int16_t)0x5A5A);
        PresentRand_Reset();
        ASSERT_TRUE(AudioSynth_RenderMusic(s_loop->data(), MUSIC_PART_ALL));
    }
    static void TearDownTestSuite() {
        delete s_loop;
        s_loop = nullptr;
    }

    static int16_t Sample(int frame, int channel) { return (*s_loop)[2 * (size_t)frame + (size_t)channel]; }

    // One part on its own, as floats before the seam fold.
    static void RenderPart(unsigned part, std::vector<float> &left, std::vector<float> &right) {
        left.assign((size_t)BGM_WORK_FRAMES, 0.0f);
        right.assign((size_t)BGM_WORK_FRAMES, 0.0f);
        PresentRand_Reset();
        ASSERT_TRUE(AudioSynth_MusicRenderParts(left.data(), right.data(), part));
    }
};
std::vector<int16_t> *AudioMusicSynth::s_loop = nullptr;

TEST_F(AudioMusicSynth, LoopIsThirtyTwoSecondsAndWithinRange) {
    EXPECT_EQ(BGM_TOTAL_FRAMES, 32 * 44100);
    EXPECT_FALSE(AudioSynth_RenderMusic(nullptr, MUSIC_PART_ALL));
    EXPECT_FALSE(AudioSynth_MusicRenderParts(nullptr, nullptr, MUSIC_PART_ALL));
    const std::vector<int16_t> &loop = *s_loop;
    int peak = 0;
    for (size_t i = 0; i < (size_t)BGM_TOTAL_FRAMES * 2; i++) {
        ASSERT_LE(std::abs((int)loop[i]), 30000) << "sample " << i;
        peak = std::max(peak, std::abs((int)loop[i]));
    }
    EXPECT_GT(peak, 20000);
    // Nothing is written past the last frame.
    for (size_t i = (size_t)BGM_TOTAL_FRAMES * 2; i < loop.size(); i++) EXPECT_EQ(loop[i], (int16_t)0x5A5A);
    // The tail is still music, not padding.
    int tailPeak = 0;
    for (int f = BGM_TOTAL_FRAMES - 2205; f < BGM_TOTAL_FRAMES; f++) tailPeak = std::max(tailPeak, std::abs((int)Sample(f, 0)));
    EXPECT_GT(tailPeak, 1000);
}

TEST_F(AudioMusicSynth, MatchesTheNoteByNoteRendering) {
    std::vector<float> left((size_t)BGM_WORK_FRAMES, 0.0f), right((size_t)BGM_WORK_FRAMES, 0.0f);
    PresentRand_Reset();
    ref::Render(left, right);
    for (int k = 0; k < BGM_OVERHANG_FRAMES; k++) {
        left[(size_t)k] += left[(size_t)(BGM_TOTAL_FRAMES + k)];
        right[(size_t)k] += right[(size_t)(BGM_TOTAL_FRAMES + k)];
    }
    int mismatches = 0, first = -1;
    for (int f = 0; f < BGM_TOTAL_FRAMES; f++) {
        bool same = ref::Out(left[(size_t)f]) == Sample(f, 0) && ref::Out(right[(size_t)f]) == Sample(f, 1);
        if (!same && mismatches++ == 0) first = f;
    }
    EXPECT_EQ(mismatches, 0) << "first differing frame " << first;
}

// The loop rendered a beat at a time equals the song rendered whole, part by
// part into song-long buffers, then folded and converted.
TEST_F(AudioMusicSynth, BeatByBeatEqualsWholeSongRendering) {
    std::vector<float> left, right;
    RenderPart(MUSIC_PART_ALL, left, right);
    AudioSynth_MusicFoldSeam(left.data(), right.data());
    std::vector<int16_t> whole((size_t)BGM_TOTAL_FRAMES * 2);
    AudioSynth_MusicToInt16(left.data(), right.data(), whole.data());
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), s_loop->begin()));
}

// The loop made a few beats at a time, with other users of the presentation
// sequence drawing between the pieces while the music keeps its own run of
// it, is the loop made at once, sample for sample.
TEST_F(AudioMusicSynth, PieceByPieceWithOthersDrawingBetweenEqualsTheWholeLoop) {
    for (int piece : {1, 2, 7, 65}) {
        std::vector<int16_t> loop((size_t)BGM_TOTAL_FRAMES * 2, 0);
        PresentRand_Reset();
        MusicRender *r = AudioSynth_MusicBegin(loop.data(), MUSIC_PART_ALL);
        ASSERT_NE(r, nullptr);
        uint32_t music = PresentRand_GetState();
        int calls = 0;
        bool done = false;
        while (!done && calls < 200) {
            for (int i = 0; i < 5; i++) PresentRand();  // an effect's scatter meanwhile
            const uint32_t others = PresentRand_GetState();
            PresentRand_SetState(music);
            done = AudioSynth_MusicRenderBeats(r, piece);
            music = PresentRand_GetState();
            PresentRand_SetState(others);
            calls++;
        }
        AudioSynth_MusicEnd(r);
        ASSERT_TRUE(done) << piece;
        EXPECT_EQ(calls, (BGM_BEATS + piece) / piece) << piece;
        EXPECT_TRUE(std::equal(loop.begin(), loop.end(), s_loop->begin())) << piece << " beats a piece";
    }
    EXPECT_EQ(AudioSynth_MusicBegin(nullptr, MUSIC_PART_ALL), nullptr);
    EXPECT_TRUE(AudioSynth_MusicRenderBeats(nullptr, 3));
    AudioSynth_MusicEnd(nullptr);
}

// The output stage skips tanhf where its result cannot change the integer;
// across the whole input range it must agree with the direct expression.
TEST_F(AudioMusicSynth, OutputStageEqualsDirectSoftClip) {
    std::vector<float> left((size_t)BGM_TOTAL_FRAMES), right((size_t)BGM_TOTAL_FRAMES);
    uint32_t state = 12345u;
    for (int i = 0; i < BGM_TOTAL_FRAMES; i++) {
        left[(size_t)i] = -3.0f + 6.0f * (float)i / (float)BGM_TOTAL_FRAMES;  // dense sweep over the curve
        state = state * 1664525u + 1013904223u;
        float u = (float)(state >> 8) / 16777216.0f;
        right[(size_t)i] = (u - 0.5f) * (i % 3 == 0 ? 0.002f : 6.0f);  // random, many near zero
    }
    std::vector<int16_t> out((size_t)BGM_TOTAL_FRAMES * 2);
    AudioSynth_MusicToInt16(left.data(), right.data(), out.data());
    for (int i = 0; i < BGM_TOTAL_FRAMES; i++) {
        ASSERT_EQ(out[2 * (size_t)i], ref::Out(left[(size_t)i])) << "input " << left[(size_t)i];
        ASSERT_EQ(out[2 * (size_t)i + 1], ref::Out(right[(size_t)i])) << "input " << right[(size_t)i];
    }
}

// Wrapping from the last frame to frame 0 continues the waveform: the pads,
// which ring across the end, step across the wrap no further than they step
// between neighbouring frames just before it. (Blending the loop's own tail
// into its head would jump 50 ms back into the chord here.)
TEST_F(AudioMusicSynth, PadsRunOnAcrossTheWrap) {
    std::vector<float> left, right;
    RenderPart(MUSIC_PART_PADS, left, right);
    std::vector<int16_t> pads((size_t)BGM_TOTAL_FRAMES * 2);
    AudioSynth_MusicFoldSeam(left.data(), right.data());
    AudioSynth_MusicToInt16(left.data(), right.data(), pads.data());
    for (int ch = 0; ch < 2; ch++) {
        auto at = [&](int f) { return (int)pads[2 * (size_t)f + (size_t)ch]; };
        int typical = 0;
        for (int f = BGM_TOTAL_FRAMES - 2205; f < BGM_TOTAL_FRAMES; f++) typical = std::max(typical, std::abs(at(f) - at(f - 1)));
        int wrapJump = std::abs(at(0) - at(BGM_TOTAL_FRAMES - 1));
        EXPECT_GT(typical, 0);
        EXPECT_LE(wrapJump, typical) << "channel " << ch;
        // The chord is still sounding on both sides of the wrap.
        EXPECT_GT(std::abs(at(BGM_TOTAL_FRAMES - 1)) + std::abs(at(1)), 0);
    }
}

TEST_F(AudioMusicSynth, FullMixStepsAcrossTheWrapLikeANeighbour) {
    for (int ch = 0; ch < 2; ch++) {
        int typical = 0;
        for (int f = 1; f < 441; f++) typical = std::max(typical, std::abs((int)Sample(f, ch) - (int)Sample(f - 1, ch)));
        int wrapJump = std::abs((int)Sample(0, ch) - (int)Sample(BGM_TOTAL_FRAMES - 1, ch));
        EXPECT_LE(wrapJump, typical) << "channel " << ch;
    }
}

// Only the pads ring past the end; drums and bass leave the head untouched,
// so the first kick starts with its full attack.
TEST_F(AudioMusicSynth, HeadKeepsTheFirstKick) {
    std::vector<float> left, right;
    RenderPart(MUSIC_PART_ALL & ~MUSIC_PART_PADS, left, right);
    for (int f = BGM_TOTAL_FRAMES; f < BGM_WORK_FRAMES; f++) ASSERT_EQ(left[(size_t)f], 0.0f) << f;

    RenderPart(MUSIC_PART_KICK, left, right);
    std::vector<int16_t> kick((size_t)BGM_TOTAL_FRAMES * 2);
    AudioSynth_MusicFoldSeam(left.data(), right.data());
    AudioSynth_MusicToInt16(left.data(), right.data(), kick.data());
    int headPeak = 0, beat2Peak = 0;
    for (int f = 0; f < 441; f++) {
        headPeak = std::max(headPeak, std::abs((int)kick[2 * (size_t)f]));
        beat2Peak = std::max(beat2Peak, std::abs((int)kick[2 * (size_t)(2 * BGM_BEAT_FRAMES + f)]));
    }
    EXPECT_GT(beat2Peak, 10000);
    EXPECT_GE(headPeak, beat2Peak * 9 / 10);
}

// Where each drum sounds: every frame outside the expected hits is silent
// and every expected hit starts with sound.
TEST_F(AudioMusicSynth, DrumHitsLandOnTheirBeats) {
    struct Hit {
        int start, length;
    };
    struct Case {
        unsigned part;
        const char *name;
        std::vector<Hit> hits;
    };
    std::vector<Case> cases = {{MUSIC_PART_KICK, "kick", {}},
                               {MUSIC_PART_TOM, "tom", {}},
                               {MUSIC_PART_SNARE, "snare", {}},
                               {MUSIC_PART_HAT, "hat", {}},
                               {MUSIC_PART_CRASH, "crash", {}}};
    for (int j = 0; j < 64; j++) {
        int p = BGM_BEAT_FRAMES * j;
        if (j % 2 == 0) cases[0].hits.push_back({p, 14112});
        if (j == 15 || j == 31 || j == 47 || j == 63) cases[1].hits.push_back({p + 11025, 11025});
        if (j % 2 == 1) cases[2].hits.push_back({p, 12348});
        cases[3].hits.push_back({p, 2425});
        bool open = j % 2 == 1 && j > 15;
        cases[3].hits.push_back({p + 11025, open ? 7056 : 2425});
        if (j == 0 || j == 32) cases[4].hits.push_back({p, 79380});
    }
    std::vector<float> left, right;
    for (const Case &c : cases) {
        RenderPart(c.part, left, right);
        std::vector<char> covered((size_t)BGM_WORK_FRAMES, 0);
        for (const Hit &h : c.hits) {
            for (int f = h.start; f < h.start + h.length; f++) covered[(size_t)f] = 1;
            float onset = 0;
            for (int f = h.start; f < h.start + 64; f++) onset = std::max(onset, std::fabs(left[(size_t)f]));
            EXPECT_GT(onset, 0.01f) << c.name << " missing at frame " << h.start;
            // A hit sounds to near its end (open hats ring well past a closed one).
            float late = 0;
            for (int f = h.start + h.length - 200; f < h.start + h.length; f++) late = std::max(late, std::fabs(right[(size_t)f]));
            EXPECT_GT(late, 0.0f) << c.name << " at frame " << h.start << " ends early";
        }
        int stray = 0, firstStray = -1;
        for (int f = 0; f < BGM_WORK_FRAMES; f++) {
            if (!covered[(size_t)f] && (left[(size_t)f] != 0.0f || right[(size_t)f] != 0.0f) && stray++ == 0) firstStray = f;
        }
        EXPECT_EQ(stray, 0) << c.name << " sounds outside its hits, first at frame " << firstStray;
    }
}

TEST_F(AudioMusicSynth, BassStopsOneHundredTwentyEightFramesBeforeTheEnd) {
    std::vector<float> left, right;
    RenderPart(MUSIC_PART_BASS, left, right);
    for (int f = 256 * 5512; f < BGM_WORK_FRAMES; f++) {
        ASSERT_EQ(left[(size_t)f], 0.0f) << f;
        ASSERT_EQ(right[(size_t)f], 0.0f) << f;
    }
    EXPECT_EQ(BGM_TOTAL_FRAMES - 256 * 5512, 128);
    float lastStep = 0;
    for (int f = 255 * 5512; f < 256 * 5512; f++) lastStep = std::max(lastStep, std::fabs(left[(size_t)f]));
    EXPECT_GT(lastStep, 0.05f);
}

// The last chord rings 0.4 s past the end (into the overhang) and no further.
TEST_F(AudioMusicSynth, LastChordRingsIntoTheOverhang) {
    std::vector<float> left, right;
    RenderPart(MUSIC_PART_PADS, left, right);
    float overhang = 0;
    for (int f = BGM_TOTAL_FRAMES; f < BGM_TOTAL_FRAMES + 2205; f++) overhang = std::max(overhang, std::fabs(left[(size_t)f]));
    EXPECT_GT(overhang, 0.01f);
    EXPECT_EQ(BGM_WORK_FRAMES, 15 * BGM_BAR_FRAMES + BGM_PAD_FRAMES);
}

// ---------------------------------------------------------------- stream copy

TEST(AudioStreamCopy, WrapsAcrossTheEndWithoutAGap) {
    int16_t loop[20];
    for (int i = 0; i < 20; i++) loop[i] = (int16_t)(100 * (i / 2) + (i % 2));  // frame f: (100f, 100f+1)
    int16_t out[2 * 25];
    int32_t cursor = AudioSynth_CopyLoop(loop, 10, 7, 1.0f, out, 6);
    EXPECT_EQ(cursor, 3);
    const int expectFrames[6] = {7, 8, 9, 0, 1, 2};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(out[2 * i], 100 * expectFrames[i]);
        EXPECT_EQ(out[2 * i + 1], 100 * expectFrames[i] + 1);
    }
    // A request longer than the loop goes round more than once.
    cursor = AudioSynth_CopyLoop(loop, 10, 3, 1.0f, out, 25);
    EXPECT_EQ(cursor, 8);
    for (int i = 0; i < 25; i++) EXPECT_EQ(out[2 * i], 100 * ((3 + i) % 10));
    // Ending exactly on the last frame wraps the cursor to 0.
    EXPECT_EQ(AudioSynth_CopyLoop(loop, 10, 4, 1.0f, out, 6), 0);
}

TEST(AudioStreamCopy, ScalesByTheVolumeAndTruncates) {
    struct Case {
        int16_t in;
        float gain;
        int16_t out;
    };
    const Case cases[] = {{30000, 0.7f, 21000}, {-30000, 0.7f, -21000}, {30000, 0.0f, 0},   {-7, 0.5f, -3},
                          {7, 0.5f, 3},         {12345, 1.0f, 12345},   {1000, 0.001f, 1}, {-999, 0.001f, 0}};
    for (const Case &c : cases) {
        int16_t loop[2] = {c.in, c.in};
        int16_t out[2] = {99, 99};
        AudioSynth_CopyLoop(loop, 1, 0, c.gain, out, 1);
        EXPECT_EQ(out[0], c.out) << c.in << " x " << c.gain;
        EXPECT_EQ(out[1], c.out);
    }
}

TEST(AudioStreamCopy, NoLoopWritesNothing) {
    int16_t loop[4] = {1, 2, 3, 4};
    int16_t out[4] = {9, 9, 9, 9};
    EXPECT_EQ(AudioSynth_CopyLoop(nullptr, 2, 1, 1.0f, out, 2), 1);
    EXPECT_EQ(AudioSynth_CopyLoop(loop, 0, 1, 1.0f, out, 2), 1);
    EXPECT_EQ(AudioSynth_CopyLoop(loop, 2, 1, 1.0f, nullptr, 2), 1);
    for (int16_t s : out) EXPECT_EQ(s, 9);
    // A stray cursor is brought back into the loop.
    EXPECT_EQ(AudioSynth_CopyLoop(loop, 2, 5, 1.0f, out, 1), 0);
    EXPECT_EQ(out[0], 3);
}

}  // namespace
