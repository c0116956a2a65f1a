// Private to the synthesis: the music's output stage, shared by the music
// engine (which renders a beat at a time into the parts below) and the
// conversion into 16-bit frames (audio_synth_output.cpp).
#pragma once

#include <cstdint>

#include "audio/audio_synth.h"

// The output stage converts in blocks (see ConvertChannel).
constexpr int CONVERT_BLOCK = 128;  // a multiple of the vector width, or the compiler will not vectorise
static_assert(BGM_TOTAL_FRAMES % CONVERT_BLOCK == 0, "the whole loop converts in whole blocks");
// Readable floats past a beat, so its last partial block can be estimated whole.
constexpr int CONVERT_SLACK = CONVERT_BLOCK - BGM_BEAT_FRAMES % CONVERT_BLOCK;

// One beat with its parts kept apart until the output stage, so that the
// bass's soft clip, like the output's, can be estimated and is computed with
// the library tanhf only where the output lands near a step (AudioSynth_ComposeBeatChannel).
// Arrays run a block past the beat; the slack stays zero.
constexpr int BEAT_SPAN = BGM_BEAT_FRAMES + CONVERT_SLACK;
struct BeatParts {
    float drums[2][BEAT_SPAN];    // per channel, the drum hits summed in order
    float bassArg[2][BEAT_SPAN];  // the argument of the bass soft clip
    float bassEnv[BEAT_SPAN];     // the bass envelope; 0 where no bass sounds
    float pad[2][2][BEAT_SPAN];   // per channel, the older and the newer chord; 0 where none
    float extra[2][BEAT_SPAN];    // the ring-out folded onto the first beat; 0 elsewhere
};

// Converts channel `ch` (0 left, 1 right) of the first `frames` frames of a
// beat into every other sample of `out`: exactly (int16)(S(1.15 y) * 30 000)
// of the mix y of its parts (see audio_synth_output.cpp).
void AudioSynth_ComposeBeatChannel(const BeatParts *b, int ch, int frames, int16_t *out);

// The exact float the parts of frame i add up to on channel `ch`, for the
// ring-out past the end that folds onto the first beat.
float AudioSynth_RingOutValue(const BeatParts *b, int ch, int i);
