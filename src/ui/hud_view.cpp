// The HUD record and its toast slot. Minimal until the HUD module joins: the
// reset and the toast are the real thing; everything else the HUD does
// (drawer, tabs, placement, strike, radar, comms, drawing, input) comes with
// it.
#include "ui/hud_view.h"

#include <cstring>

HUDState g_hud = {};

static const Color TOAST_DEFAULT_COLOUR = {0, 220, 255, 255};

void HUDView_Init(HUDState *hud) {
    if (!hud) return;
    memset(hud, 0, sizeof(*hud));
    Tutorial_Init(&hud->tutorial);
    hud->toastColor = TOAST_DEFAULT_COLOUR;
}

void HUDView_ShowToast(HUDState *hud, const char *text, Color colour) {
    if (!hud || !text) return;
    strncpy(hud->toastText, text, HUD_TOAST_SIZE - 1);
    hud->toastText[HUD_TOAST_SIZE - 1] = '\0';
    hud->toastTime = HUD_TOAST_TIME;
    hud->toastColor = colour;
}

void HUDView_SetUIScaleSetting(HUDState *hud, int setting) {
    if (!hud) return;
    hud->uiScaleSetting = setting >= 0 && setting <= 4 ? setting : 0;
}
