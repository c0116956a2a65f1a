/*
 * Points SDL_AUDIODRIVER at a driver that does not exist, logs at info level and captures stderr
 * while the start-up step runs, then restores or unsets the variable.
 */
#include "support/no_audio_device.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/platform.h"

std::string RunWithoutAudioDevice(void (*startUp)(void)) {
    const char *old = getenv("SDL_AUDIODRIVER");
    const std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "no_such_audio_driver", 1);
    SetTraceLogLevel(LOG_INFO);
    testing::internal::CaptureStderr();
    startUp();
    std::string log = testing::internal::GetCapturedStderr();
    if (old) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
    return log;
}
