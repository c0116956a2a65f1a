// The in-game HUD as the shell sees it: the record and its rules
// (hud_state), the rectangles of the frame (hud_layout) and the HUD's input
// (hud_input) and its picture (hud_draw). One include for the callers.
#pragma once

#include "ui/hud_draw.h"
#include "ui/hud_input.h"
#include "ui/hud_layout.h"
#include "ui/hud_state.h"
