// Private header of the audio system: the pure synthesis behind it.
//
// Everything here writes samples into buffers the caller owns (the music
// renderer also takes a working set from the heap) and touches no device, so the tests,
// the WAV export tool and the benchmark run it without sound hardware. Only
// the audio system itself, its tests, tools and benchmarks include this
// header; gameplay code uses audio_system.h.
//
// Noise comes from the presentation's 15-bit sequence (PresentRand, never the
// simulation's GameRand), drawn in a fixed order, so the same generator state
// always yields the same samples and sound never moves the simulation.
#pragma once

#include <cstdint>

constexpr int AUDIO_SAMPLE_RATE = 44100;
constexpr int AUDIO_SFX_COUNT = 9;

// Frames of effect `id` (0..8): its length in seconds times 44 100, taken in
// single precision and truncated. 0 for an id outside 0..8.
int AudioSynth_SfxFrameCount(int id);

// Renders effect `id` into `out` (mono, 16-bit, 44 100 Hz). Writes
// min(frames, AudioSynth_SfxFrameCount(id)) samples and returns that count;
// an unknown id, a null buffer or frames <= 0 write nothing and return 0.
// Every sample lies within -28 000..28 000. An effect whose recipe starts or
// ends away from zero is faded in over 1 ms and out over 2 ms there, so that
// no voice clicks when it starts or stops.
int AudioSynth_RenderSfx(int id, int16_t *out, int frames);

// ---------------------------------------------------------------- music

constexpr int BGM_BEAT_FRAMES = 22050;                  // 120 BPM
constexpr int BGM_BEATS = 64;                           // 16 bars of 4
constexpr int BGM_BAR_FRAMES = 4 * BGM_BEAT_FRAMES;     // 88 200
constexpr int BGM_TOTAL_FRAMES = BGM_BEATS * BGM_BEAT_FRAMES;  // 1 411 200 = 32 s
constexpr int BGM_PAD_FRAMES = 105840;                  // a chord rings 2.4 s
// The last chord rings past the end of the loop; that ring-out is rendered
// into this overhang and folded back onto the head, so the wrap from the
// last frame to frame 0 sounds exactly like any other bar change.
constexpr int BGM_OVERHANG_FRAMES = BGM_PAD_FRAMES - BGM_BAR_FRAMES;  // 17 640
constexpr int BGM_WORK_FRAMES = BGM_TOTAL_FRAMES + BGM_OVERHANG_FRAMES;

// Instruments of the loop, as bits, so that tests and tools can render a
// single part. A part left out still draws its noise values, so the parts
// that are rendered come out sample-identical to their share of the mix.
enum MusicPart : unsigned {
    MUSIC_PART_KICK = 1u << 0,
    MUSIC_PART_TOM = 1u << 1,
    MUSIC_PART_SNARE = 1u << 2,
    MUSIC_PART_HAT = 1u << 3,
    MUSIC_PART_CRASH = 1u << 4,
    MUSIC_PART_BASS = 1u << 5,
    MUSIC_PART_PADS = 1u << 6,
    MUSIC_PART_ALL = (1u << 7) - 1u,
};

// Adds the selected parts of the song into `left` and `right`, each
// BGM_WORK_FRAMES floats and zeroed by the caller. Frames past
// BGM_TOTAL_FRAMES receive what keeps ringing after the end of the loop.
// Returns false, having added nothing, for null buffers or when its working
// set (about 4 MB) cannot be allocated.
bool AudioSynth_MusicRenderParts(float *left, float *right, unsigned parts);

// Folds the overhang (frames BGM_TOTAL_FRAMES.. of the work buffers) onto the
// head of the loop, so that playback runs on across the wrap without a jump.
// The overhang is left as it was. Null buffers do nothing.
void AudioSynth_MusicFoldSeam(float *left, float *right);

// Soft-clips the first BGM_TOTAL_FRAMES frames into interleaved 16-bit
// stereo (left, right), within -30 000..30 000. Null buffers do nothing.
void AudioSynth_MusicToInt16(const float *left, const float *right, int16_t *outStereo);

// The whole loop: every part selected by `parts`, the ring-out past the end
// folded onto the head, soft-clipped into `outStereo` (2 * BGM_TOTAL_FRAMES
// samples). The same samples as AudioSynth_MusicRenderParts, then
// AudioSynth_MusicFoldSeam, then AudioSynth_MusicToInt16, but rendered a beat
// at a time in a working set of about 4 MB instead of song-long float
// buffers. Returns false, having written nothing, for a null buffer or when
// the working set cannot be allocated.
bool AudioSynth_RenderMusic(int16_t *outStereo, unsigned parts);

// The same loop rendered a few beats at a time, so that start-up need not
// wait for it: Begin (null for a null buffer or no memory), then
// RenderBeats until it returns true (the loop is complete in `outStereo`;
// the last call composes the first beat with the ring-out), then End, which
// frees the working set (also one never finished). The samples are
// AudioSynth_RenderMusic's when nothing else draws from PresentRand between
// the calls; a caller that interleaves other work keeps the sequence's state
// for the music itself (PresentRand_GetState / PresentRand_SetState).
struct MusicRender;
MusicRender *AudioSynth_MusicBegin(int16_t *outStereo, unsigned parts);
bool AudioSynth_MusicRenderBeats(MusicRender *render, int beats);
void AudioSynth_MusicEnd(MusicRender *render);

// The stream copy: writes `frames` stereo frames of the loop starting at
// `cursor` into `out`, wrapping from the last frame to frame 0 without a gap,
// each sample scaled by `gain` and truncated. Returns the cursor after the
// copy. With no loop, total <= 0 or a null `out` it writes nothing and
// returns `cursor`; a cursor outside 0..total-1 is first reduced into it.
int32_t AudioSynth_CopyLoop(const int16_t *loopStereo, int32_t totalFrames, int32_t cursor, float gain,
                            int16_t *out, uint32_t frames);
