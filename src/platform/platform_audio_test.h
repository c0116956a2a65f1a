// Test hook for the audio half of the platform layer: what the mixer really
// sends to the device, after the master stage. Tests and tools only; the
// game never calls it.
#pragma once

#include <cstdint>

// Figures of the mixed device output since the capture started (first two
// device channels). Samples are read as the 16-bit values they stand for:
// the float device sample times 32 768, rounded and kept within int16.
struct PlatformAudioCapture {
    long frames;
    int minSample[2];
    int maxSample[2];
    long clippedSamples;  // samples at full scale (32 767 or -32 767 and below)
    float minGain;        // the lowest gain the master stage applied (1 = untouched)
    long recordedFrames;  // frames written into the recording buffer, if any
};

// Starts (or restarts) measuring from the next mixed buffer on. Does nothing
// without an audio device.
void Platform_AudioCaptureStart(void);
// The same, also writing the output as interleaved stereo int16 frames into
// `stereo` (capacity `capacityFrames`, owned by the caller) until it is full.
// The buffer must stay valid until Platform_AudioCaptureStop returns, after
// which the audio thread no longer touches it.
void Platform_AudioCaptureStartRecording(int16_t *stereo, long capacityFrames);
// Copies the figures so far; false when capture is not running.
bool Platform_AudioCaptureRead(PlatformAudioCapture *out);
void Platform_AudioCaptureStop(void);
