// Small drawing routines the HUD and the menus share: holographic corner
// brackets, the close icon and the three resource icons, the card
// pictographs, the selection panel's portrait, the resource popovers and
// the comms terminal (intel briefing and chat). Every HUD text goes through
// the HUDText_ calls here, so one place sees every string the HUD draws.
//
// Immediate-mode drawing only: nothing here changes any state.
#pragma once

#include "core/data_model.h"
#include "platform/platform.h"
#include "sim/economy.h"
#include "sim/territory.h"
#include "ui/hud_layout.h"
#include "ui/hud_state.h"

// ---------------------------------------------------------------- text

// The font renderer's left, centred and right-aligned text (y is the top).
void HUDText_Draw(const char *text, float x, float y, float size, Color colour);
void HUDText_DrawCentered(const char *text, float centreX, float y, float size, Color colour);
void HUDText_DrawRight(const char *text, float rightX, float y, float size, Color colour);
// The size at which `text` fits `width` pixels: `size`, or smaller for a
// text that would run past the edge of its panel.
float HUDText_FitSize(const char *text, float size, float width);
// One chat line as the terminal and the lobby show it: "[sender]: text",
// or the text alone when it already opens with "[sender]" (the LAN
// module's system lines carry their own tag), so no line reads
// "[系统]: [系统] …". Written into `out` (cut to `size`); returns `out`.
const char *HUDText_ChatLine(char *out, int size, const char *sender, const char *text);
// Tests and tools only: every text the HUD draws from now on is also handed
// to `observer` (null stops it).
void HUDText_SetObserver(void (*observer)(const char *text));

// ---------------------------------------------------------------- shapes and icons

// At each corner two 1.5-pixel lines of length `len` along its edges.
void HUDWidget_DrawHoloCorners(float x, float y, float w, float h, float len, Color c);
// An X of two 2.5-pixel lines between (x +- 0.35 size, y +- 0.35 size).
void HUDWidget_DrawIconClose(float x, float y, float size, Color c);
// A hexagon wafer with spokes and a centre dot.
void HUDWidget_DrawIconWafer(float x, float y, float size, Color c);
// A square chip with three pins on each side.
void HUDWidget_DrawIconChip(float x, float y, float size, Color c);
// A lightning bolt of four triangles.
void HUDWidget_DrawIconLightning(float x, float y, float size, Color c);

// The pictograph of a card (unit or building type); an unknown type draws
// a plain dot.
void HUDWidget_DrawCardThumbnail(float x, float y, float w, float h, bool isUnit, int type);
// The selection panel's portrait of a unit, a building, or (both null) the
// idle radar emblem, with the scan line running on `time`.
void HUDWidget_DrawEntityPortrait(float x, float y, float w, float h, const Unit *unit, const Building *building, float time,
                        int localFaction);

// ---------------------------------------------------------------- popovers

// The breakdown panel of `kind` (a HudPopover: chips, power or compute) in `panel`
// (the layout's popover rectangle). Other kinds, a null economy: nothing.
void HUDWidget_DrawResourcePopover(int kind, Rectangle panel, const Economy *economy, const Building *buildings,
                         int buildingCount, const Unit *units, int unitCount, const RelayNode *nodes, int nodeCount,
                         float s, int localFaction);

// ---------------------------------------------------------------- comms terminal

// Where the terminal reads the chat from (the LAN module in a LAN match):
// the number of lines in the log and line `index` (0 oldest). Either may be
// null (no chat).
struct HUDChatSource {
    int (*count)(void);
    bool (*message)(int index, const char **sender, const char **text);
};
void HUDView_SetChatSource(HUDChatSource source);

// The briefing of a tutorial step as the tutorial module words it.
struct HUDTutorialText {
    const char *label;
    const char *title;
    const char *goal;
    const char *help;
};
// Where the terminal reads the step texts from; null (or a false return)
// leaves the texts out and keeps the badge frame and progress dots.
void HUDView_SetTutorialTextSource(bool (*source)(int step, HUDTutorialText *out));

// The terminal folded (its tab) or open (tabs, collapse button and the
// intel or chat page), from the layout's terminal rectangles; `mouse`
// decides the hover looks.
void HUDView_DrawCommsTerminal(const HUDState *hud, const HUDLayout *layout, Vector2 mouse);
