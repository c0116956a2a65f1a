// The named-rectangle list every screen's layout fills.
#include "ui/ui_layout.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void UiLayout_Clear(UiLayoutList *list) {
    // Only the count is reset; old entries stay in memory but Find stops at count.
    if (list) list->count = 0;
}

bool UiLayout_Add(UiLayoutList *list, const char *name, Rectangle rect) {
    // A count outside 0..UI_LAYOUT_MAX_RECTS is rejected, so items is never indexed out of range.
    if (!list || !name || list->count < 0 || list->count >= UI_LAYOUT_MAX_RECTS) return false;
    UiNamedRect &e = list->items[list->count++];
    // Longer names are cut to fit, and the name is always terminated.
    snprintf(e.name, sizeof e.name, "%s", name);
    e.rect = rect;
    return true;
}

bool UiLayout_AddF(UiLayoutList *list, Rectangle rect, const char *fmt, ...) {
    if (!fmt) return false;
    char name[UI_LAYOUT_NAME_SIZE];
    va_list args;
    va_start(args, fmt);
    // The formatted name is truncated to the buffer before Add copies it.
    vsnprintf(name, sizeof name, fmt, args);
    va_end(args);
    return UiLayout_Add(list, name, rect);
}

const UiNamedRect *UiLayout_Find(const UiLayoutList *list, const char *name) {
    if (!list || !name) return nullptr;
    // On duplicate names the earliest entry wins.
    for (int i = 0; i < list->count && i < UI_LAYOUT_MAX_RECTS; i++)
        if (strcmp(list->items[i].name, name) == 0) return &list->items[i];
    return nullptr;
}
