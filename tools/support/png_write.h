// PNG files from the frames the tools read back.
#pragma once

// Writes `w` x `h` RGBA8 pixels (rows top to bottom) to `path`; false when
// the file cannot be written.
bool WritePng(const char *path, const unsigned char *rgba, int w, int h);
