// Named rectangles of the screen on show: every button, card, tab, seat, list
// row and input field a player can click, under a stable name. Each screen's
// layout function fills one list per frame; its input hit-tests only that
// list and its drawing draws only from it, so what is drawn and what is
// clickable cannot drift apart. The scripted player clicks them by name.
#pragma once

#include "platform/platform.h"

constexpr int UI_LAYOUT_MAX_RECTS = 512;
constexpr int UI_LAYOUT_NAME_SIZE = 40;

struct UiNamedRect {
    char name[UI_LAYOUT_NAME_SIZE];
    Rectangle rect;  // screen pixels
};

struct UiLayoutList {
    int count;
    UiNamedRect items[UI_LAYOUT_MAX_RECTS];
};

// Empties the list; null ignored.
void UiLayout_Clear(UiLayoutList *list);
// Appends a clickable rectangle under `name` (cut to 39 bytes). A full list,
// a null list or a null name drops it and returns false.
bool UiLayout_Add(UiLayoutList *list, const char *name, Rectangle rect);
// The same with a printf-style name ("card_%d").
bool UiLayout_AddF(UiLayoutList *list, Rectangle rect, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
// The entry of that name, or null.
const UiNamedRect *UiLayout_Find(const UiLayoutList *list, const char *name);
