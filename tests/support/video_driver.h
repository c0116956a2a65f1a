// Puts SDL_VIDEODRIVER to a driver for as long as the object lives (open
// the window after making it, close it before it goes) and then back to
// what the environment had, set or not.
#pragma once

#include <cstdlib>
#include <string>

class ScopedVideoDriver {
public:
    explicit ScopedVideoDriver(const char *driver) {
        const char *had = getenv("SDL_VIDEODRIVER");
        had_ = had != nullptr;
        saved_ = had ? had : "";
        setenv("SDL_VIDEODRIVER", driver, 1);
    }
    ~ScopedVideoDriver() {
        if (had_)
            setenv("SDL_VIDEODRIVER", saved_.c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
    }
    ScopedVideoDriver(const ScopedVideoDriver &) = delete;
    ScopedVideoDriver &operator=(const ScopedVideoDriver &) = delete;

private:
    bool had_ = false;
    std::string saved_;
};
