// Clicks on the game's screens by the names their layouts give (the same
// names the scripted player uses), through the platform layer's real event
// path, for in-process tests that run Game_Frame themselves.
#pragma once

#include "platform/platform.h"

// The centre of the rectangle `name` of the screen on show; false when the
// screen has none of that name.
bool ScreenPointOf(const char *name, Vector2 *out);
// A left click at the centre of `name`: pressed during one frame, released
// after it. Returns that frame's Game_Frame result; a missing name fails
// the test (the click then lands off every control).
bool ClickNamed(const char *name);
