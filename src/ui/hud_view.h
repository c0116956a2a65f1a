// The in-game HUD record (g_hud), shared by the HUD and the shell.
//
// So far this holds what match set-up and the subsystems' messages need: the
// record's toast slot and the tutorial state, the fresh-HUD reset and the
// toast call. The drawer, tabs, placement, strike, radar, comms terminal and
// the per-frame update join with the HUD module, which extends the record.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "tutorial/tutorial.h"

constexpr int HUD_TOAST_SIZE = 128;
// Seconds a toast stays on screen.
constexpr float HUD_TOAST_TIME = 3.5f;

struct HUDState {
    TutorialState tutorial;
    char toastText[HUD_TOAST_SIZE];
    float toastTime;  // seconds left; <= 0 hidden
    Color toastColor;
    // The UI-scale preset (0 automatic, 1..4 = 100..200 %) every HUD length
    // is scaled by; the shell copies the menu's setting in every frame.
    int32_t uiScaleSetting;
};

extern HUDState g_hud;

// A fresh HUD: the record zeroed, the tutorial initialised, an empty toast
// in cyan. Null ignored.
void HUDView_Init(HUDState *hud);

// The single toast slot: newest wins at once, shown 3.5 s. Copies at most
// 127 bytes of `text`. Ignored for a null record or null text.
void HUDView_ShowToast(HUDState *hud, const char *text, Color colour);

// Takes over the menu's UI-scale preset; values outside 0..4 count as 0
// (automatic). Null ignored.
void HUDView_SetUIScaleSetting(HUDState *hud, int setting);
