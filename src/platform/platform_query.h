// Test hook: what the operating system's window really is (title, size,
// limits, flags), read back from SDL rather than from what the game asked
// for. Tests and tools only; the game never calls it.
#pragma once

struct PlatformWindowInfo {
    char title[128];  // cut to 127 bytes
    int width;        // client area in screen coordinates
    int height;
    int minWidth;
    int minHeight;
    bool resizable;
    bool shown;       // mapped: false from InitWindow until the first picture
    bool fullscreen;
};

// Fills `info` from the open window; false (and `info` zeroed) when no
// window is open or `info` is null.
bool Platform_QueryWindow(PlatformWindowInfo *info);
