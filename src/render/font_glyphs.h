// The font renderer's fixed glyph table (private to the font renderer and
// its tests): the extra code points rasterised beside ASCII.
#pragma once

constexpr int FONT_EXTRA_CODEPOINT_COUNT = 3572;

// Sorted ascending, no duplicates: 3 500 CJK ideographs and 72 symbols.
extern const int S_EXTRA_CODEPOINTS[FONT_EXTRA_CODEPOINT_COUNT];
