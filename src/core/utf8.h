// UTF-8 for the text fields players type into (chat, names, addresses):
// one encoder, so every field stores the same bytes for the same character.
#pragma once

// Writes code point `cp` as UTF-8 into `out` and returns its byte count
// (1..4); 0, and nothing written, for a surrogate half (U+D800..U+DFFF), a
// negative value or one past U+10FFFF.
int Utf8_Encode(int cp, char out[4]);

// Appends `cp` to the NUL-terminated `text` in a buffer of `size` bytes
// when it is a character and its bytes still fit, and returns true; else
// changes nothing and returns false (also for a null text or size <= 0).
bool Utf8_Append(char *text, int size, int cp);

// Removes the last whole character (all its bytes) from the NUL-terminated
// `text`; an empty or null text is left alone.
void Utf8_RemoveLast(char *text);
