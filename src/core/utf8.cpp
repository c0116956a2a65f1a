// UTF-8 encoding of typed characters.
#include "core/utf8.h"

#include <cstring>

// Encodes by range of cp. For example, 0xE9 is below 0x800, so it takes two bytes: 0xC0 | (0xE9 >>
// 6) = 0xC3, then 0x80 | (0xE9 & 0x3F) = 0xA9.
int Utf8_Encode(int cp, char out[4]) {
    if (cp < 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    if (cp < 0x80) {
        out[0] = (char)cp;
        return 1;
    }
    if (cp < 0x800) {
        out[0] = (char)(0xC0 | (cp >> 6));
        out[1] = (char)(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = (char)(0xE0 | (cp >> 12));
        out[1] = (char)(0x80 | ((cp >> 6) & 0x3F));
        out[2] = (char)(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = (char)(0xF0 | (cp >> 18));
    out[1] = (char)(0x80 | ((cp >> 12) & 0x3F));
    out[2] = (char)(0x80 | ((cp >> 6) & 0x3F));
    out[3] = (char)(0x80 | (cp & 0x3F));
    return 4;
}

bool Utf8_Append(char *text, int size, int cp) {
    if (!text || size <= 0) return false;
    char enc[4];
    const int n = Utf8_Encode(cp, enc);
    if (n == 0) return false;
    // strnlen is bounded by size - 1, so a buffer with no NUL still gives a length within it, and
    // the next check always leaves one byte for the terminator.
    const size_t len = strnlen(text, (size_t)size - 1);
    if (len + (size_t)n > (size_t)size - 1) return false;
    memcpy(text + len, enc, (size_t)n);
    text[len + (size_t)n] = '\0';
    return true;
}

void Utf8_RemoveLast(char *text) {
    if (!text) return;
    size_t len = strlen(text);
    if (len == 0) return;
    // Steps back from the last byte over continuation bytes (10xxxxxx) to the lead byte and cuts
    // there. For "aé" (61 C3 A9), len goes 2, then 1, so the text becomes "a".
    len--;
    while (len > 0 && ((unsigned char)text[len] & 0xC0) == 0x80) len--;
    text[len] = '\0';
}
