// Runs a start-up step as if the machine had no audio device, and returns
// what it logged. The audio driver variable is restored afterwards.
#pragma once

#include <string>

std::string RunWithoutAudioDevice(void (*startUp)(void));
