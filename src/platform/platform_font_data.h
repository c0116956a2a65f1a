// The pixel patterns of the built-in ASCII font, kept apart from the text
// code that turns them into an atlas. Internal to the platform layer.
#pragma once

// Pattern grid of one glyph: five columns, nine rows. Rows 0..6 stand on the
// baseline, rows 7..8 hold descenders.
constexpr int PLATFORM_FONT_PATTERN_COLS = 5;
constexpr int PLATFORM_FONT_PATTERN_ROWS = 9;

// The pattern of `codepoint` (33..126) as ROWS*COLS characters, '#' for an
// inked pixel and '.' for an empty one, row by row; null for anything else
// (the space has no ink and no pattern).
const char *PlatformFontData_Pattern(int codepoint);
