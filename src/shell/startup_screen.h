// The picture shown while the game starts: a title line, a progress bar and
// the name of the stage under way, drawn with the built-in font and plain
// shapes only, so it needs nothing that start-up is still preparing. Each
// call presents one whole frame.
#pragma once

// Draws and presents one start-up frame with the bar filled to `progress`
// (0..1, clamped) and `stage` (ASCII) under it. Harmless without a window.
void StartupScreen_Present(float progress, const char *stage);
