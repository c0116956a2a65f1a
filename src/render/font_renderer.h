// The font renderer: every HUD, menu and world text of the game. One CJK
// TrueType font from the system, rasterised at 28 px (ordinary text) and
// 52 px (titles and anything drawn at 34 px or more) for a fixed glyph set
// (ASCII plus the extra table), each glyph when first needed, with symbols
// the font lacks replaced by ones it has and positions snapped to whole
// pixels. Without a CJK font it falls
// back to the platform's default font (ASCII only; Chinese then draws as
// missing-glyph boxes).
//
// Every draw and measure call and both getters load the fonts on first use.
// A null or empty text draws nothing and measures 0. Sizes are in pixels
// and are multiplied by the dynamic scale (1 unless a caller changes it).
#pragma once

#include "platform/platform.h"

// Loads both fonts from the system's CJK font unless already loaded.
void FontRenderer_Init(void);
// The same from a given font file; null, empty or unreadable gives the
// default-font fallback.
void FontRenderer_InitFromFile(const char *fileName);
// Unloads what was loaded (never the default font, never one font twice).
// Harmless when not loaded.
void FontRenderer_Close(void);
bool FontRenderer_IsLoaded(void);
// Glyphs are rasterised when a text first needs them. This prepares up to
// `maxGlyphs` more of the ordinary atlas ahead of need (the frame loop
// spends a little of each frame on it) and returns how many remain; 0 when
// not loaded or on the default-font fallback.
int FontRenderer_PrepareGlyphs(int maxGlyphs);

Font FontRenderer_GetUIFont(void);
// The 52 px font, or the UI font when it did not load.
Font FontRenderer_GetTitleFont(void);

// Ordinary text, spacing 1; the 52 px font from size 34 on.
void FontRenderer_DrawText(const char *text, float x, float y, float size, Color colour);
void FontRenderer_DrawTextCentered(const char *text, float centreX, float y, float size, Color colour);
void FontRenderer_DrawTextRight(const char *text, float rightX, float y, float size, Color colour);
// Title text: always the title font, spacing 1.2.
void FontRenderer_DrawTextTitle(const char *text, float x, float y, float size, Color colour);
void FontRenderer_DrawTextTitleCentered(const char *text, float centreX, float y, float size, Color colour);

// Widths (and height) exactly as the matching draw call lays the text out.
float FontRenderer_MeasureText(const char *text, float size);
float FontRenderer_MeasureTextTitle(const char *text, float size);
Vector2 FontRenderer_MeasureTextEx(const char *text, float size);

// Replaces the symbols the font lacks (bullet, stopwatch, play arrows, gear,
// warning signs, check, sparkle, pictographs) with ones it has. Returns
// `text` itself when nothing needs replacing (no copy); otherwise the
// NUL-terminated copy in `buffer`, cut short when the buffer runs out.
// Without a buffer of more than 3 bytes the text is returned unchanged.
const char *FontRenderer_ProcessFallback(const char *text, char *buffer, int bufferSize);

// The dynamic scale, kept within [0.5, 4].
void FontRenderer_SetScale(float scale);
float FontRenderer_GetScale(void);
// 2.0 from a height of 2160, 1.333 from 1440, else 1.0 (width ignored).
void FontRenderer_AutoSetScaleForResolution(int screenWidth, int screenHeight);

// The sorted code points both atlases are built for (3 667 of them).
const int *FontRenderer_GetGlyphSet(int *count);
// Texts prepared in a heap buffer since start (long texts with symbols to
// replace); ordinary texts never touch the heap.
int FontRenderer_GetHeapPreparationCount(void);
