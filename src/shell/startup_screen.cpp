// The start-up picture. The window would otherwise stay black while fonts,
// sounds and sprites are prepared.
#include "shell/startup_screen.h"
#include "core/theme.h"

#include "platform/platform.h"

static const Color BACKDROP = {14, 20, 28, 255};
static const Color DIM = {0, 100, 140, 255};
static const float BAR_WIDTH = 480.0f;
static const float BAR_HEIGHT = 14.0f;

void StartupScreen_Present(float progress, const char *stage) {
    // Without a window it draws nothing, so start-up may call it at any point.
    if (!IsWindowReady()) return;
    // The negated test also turns NaN into 0, since NaN fails every comparison.
    if (!(progress >= 0.0f)) progress = 0.0f;
    if (progress > 1.0f) progress = 1.0f;
    const int w = GetScreenWidth();
    const int h = GetScreenHeight();
    // Centres the bar horizontally with its top at mid-height; the title sits 80 px above it and
    // the stage text 18 px below it.
    const float x = ((float)w - BAR_WIDTH) * 0.5f;
    const float y = (float)h * 0.5f;
    BeginDrawing();
    ClearBackground(BACKDROP);
    const char *title = "LATTICE UPRISING";
    const int titleSize = 40;
    DrawText(title, (w - MeasureText(title, titleSize)) / 2, (int)y - 80, titleSize, THEME_CYAN);
    // The outline runs 3 px outside the bar on each side.
    DrawRectangleLinesEx({x - 3.0f, y - 3.0f, BAR_WIDTH + 6.0f, BAR_HEIGHT + 6.0f}, 1.0f, DIM);
    // The fill scales with progress: 0.5 fills 240 of the 480 px.
    DrawRectangleRec({x, y, BAR_WIDTH * progress, BAR_HEIGHT}, THEME_CYAN);
    if (stage && stage[0] != '\0') {
        const int size = 20;
        DrawText(stage, (w - MeasureText(stage, size)) / 2, (int)(y + BAR_HEIGHT + 18.0f), size, THEME_STEEL);
    }
    EndDrawing();
}
