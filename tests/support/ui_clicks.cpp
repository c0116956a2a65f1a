/*
 * Named rectangles from the current layout give click points, and a click is injected as real
 * mouse events around one Game_Frame.
 */
#include "support/ui_clicks.h"

#include <gtest/gtest.h>

#include "platform/platform_test.h"
#include "shell/game.h"
#include "ui/main_menu.h"
#include "ui/ui_layout.h"

bool ScreenPointOf(const char *name, Vector2 *out) {
    static UiLayoutList list;
    Game_CollectLayout(&list);
    const UiNamedRect *r = UiLayout_Find(&list, name);
    if (!r) return false;
    *out = {r->rect.x + r->rect.width * 0.5f, r->rect.y + r->rect.height * 0.5f};
    return true;
}

bool ClickNamed(const char *name) {
    Vector2 p = {-1.0f, -1.0f};
    EXPECT_TRUE(ScreenPointOf(name, &p)) << "no rectangle named " << name << " on screen "
                                         << MainMenu_ScreenName(MainMenu_GetScreen(&g_menu));
    Platform_InjectMouseMove(p.x, p.y);
    Platform_InjectMouseButton(MOUSE_BUTTON_LEFT, true);
    Platform_PollInput();
    // The button is down while this frame runs and released only after it, so the release is seen
    // on the next frame.
    const bool go = Game_Frame();
    Platform_InjectMouseButton(MOUSE_BUTTON_LEFT, false);
    Platform_PollInput();
    return go;
}
