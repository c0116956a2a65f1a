// The figures a text shows, for tests that check them against their sources.
#pragma once

#include <cctype>
#include <cstdlib>
#include <vector>

// The numbers of `text` in reading order ("Lv.1-3" holds 1 and 3; signs
// belong to the words around them).
inline std::vector<float> FiguresOf(const char *text) {
    std::vector<float> out;
    for (const char *p = text; p && *p;) {
        if (!isdigit((unsigned char)*p)) {
            p++;
            continue;
        }
        char *end = nullptr;
        out.push_back(strtof(p, &end));
        p = end;
    }
    return out;
}
