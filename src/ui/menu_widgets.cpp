// Menu widget behaviour: hit tests and the hover glow.
#include "ui/menu_widgets.h"

static const float HOVER_STEP = 0.25f;
static const float HOVER_SNAP = 0.001f;

bool MenuWidget_IsOver(Rectangle rect, Vector2 mouse) {
    return mouse.x >= rect.x && mouse.x < rect.x + rect.width && mouse.y >= rect.y && mouse.y < rect.y + rect.height;
}

bool MenuWidget_Clicked(Rectangle rect, Vector2 mouse, bool clicked) { return clicked && MenuWidget_IsOver(rect, mouse); }

void MenuWidget_ApproachHover(float *hover, bool over) {
    if (!hover) return;
    const float goal = over ? 1.0f : 0.0f;
    float h = *hover;
    if (!(h == h)) h = 0.0f;  // a NaN glow starts again from dark
    h += (goal - h) * HOVER_STEP;
    if (h - goal < HOVER_SNAP && goal - h < HOVER_SNAP && !over) h = goal;
    *hover = h;
}
