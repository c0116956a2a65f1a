// Test hook for the audio half of the platform layer: what the mixer really
// sends to the device. Tests and tools only; the game never calls it.
#pragma once

// Sample range and frame count of the mixed device output since the last
// Platform_AudioCaptureStart (first two device channels).
struct PlatformAudioCapture {
    long frames;
    int minSample[2];
    int maxSample[2];
};

// Starts (or restarts) measuring from the next mixed buffer on. Does nothing
// without an audio device.
void Platform_AudioCaptureStart(void);
// Copies the figures so far; false when capture is not running.
bool Platform_AudioCaptureRead(PlatformAudioCapture *out);
void Platform_AudioCaptureStop(void);
