// The look the menu screens and the lobby share: the animated grid
// background, framed cyber buttons with their icons, modal backdrops and
// corner brackets.
#include "ui/menu_look.h"

#include <algorithm>
#include <cmath>

#include "core/theme.h"
#include "render/font_renderer.h"
#include "ui/hud_widgets.h"

// The label colour of a button that is not lit; a lit one (hover above 0.05) uses THEME_WHITE
// instead.
static const Color TEXT_IDLE = {220, 234, 245, 255};

static unsigned char ClampByte(float v) {
    // NaN fails the comparison and gives 0; in-range values are truncated, so 17.9 gives 17.
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return (unsigned char)v;
}


void MenuLook_CornerBrackets(Rectangle rect, float length, float thickness, Color color) {
    // The brackets sit on the rectangle grown by 2 px on each side; x1 and y1 are its outer right
    // and bottom edges.
    const int x0 = (int)(rect.x - 2.0f);
    const int y0 = (int)(rect.y - 2.0f);
    const int x1 = (int)(rect.x + rect.width + 2.0f);
    const int y1 = (int)(rect.y + rect.height + 2.0f);
    const int len = (int)length;
    // A thickness below 1 is drawn 1 px thick, so a bracket never vanishes.
    const int th = (int)thickness > 0 ? (int)thickness : 1;
    DrawRectangle(x0, y0, len, th, color);
    DrawRectangle(x0, y0, th, len, color);
    // Each corner is a horizontal bar plus a vertical bar; the right and bottom ones are placed
    // back from the outer edge by their length or thickness.
    DrawRectangle(x1 - len, y0, len, th, color);
    DrawRectangle(x1 - th, y0, th, len, color);
    DrawRectangle(x0, y1 - th, len, th, color);
    DrawRectangle(x0, y1 - len, th, len, color);
    DrawRectangle(x1 - len, y1 - th, len, th, color);
    DrawRectangle(x1 - th, y1 - len, th, len, color);
}

void MenuLook_ModalBackdrop(Rectangle rect, Color border, Color fill, float spread) {
    // The nearest halo is the strongest: 20 divided by 1, 2 and 3.
    for (int i = 1; i <= 3; i++) {
        // The halos sit a third, two thirds and all of `spread` out: spread 9 gives 3, 6 and 9.
        const float d = spread * (float)i / 3.0f;
        DrawRectangleLinesEx({rect.x - d, rect.y - d, rect.width + 2.0f * d, rect.height + 2.0f * d}, 1.5f,
                             ThemeAlpha(THEME_CYAN, (unsigned char)(20 / i)));
    }
    // The fill is drawn after the halos and covers their inner part, so only what lies outside the
    // rectangle shows.
    DrawRectangleRec(rect, fill);
    DrawRectangleLinesEx(rect, 1.2f, border);
    MenuLook_CornerBrackets(rect, 14.0f, 3.0f, border);
}

void MenuLook_Background(int width, int height, float time) {
    const float w = (float)width;
    const float h = (float)height;
    DrawRectangleGradientV(0, 0, width, height, Color{4, 7, 14, 255}, Color{8, 16, 28, 255});
    // The grid scrolls 24 px/s and repeats every 48 px, so its start stays in [-48, 0): at time 3,
    // 72 mod 48 = 24 gives -24.
    const float start = fmodf(24.0f * time, 48.0f) - 48.0f;
    for (float x = start; x < w; x += 48.0f) {
        // The alpha waves between 8 and 28 along x and over time; the horizontal lines below use 8
        // to 24.
        const float a = 18.0f + 10.0f * sinf(0.01f * x + 1.5f * time);
        DrawRectangleRec({x, 0.0f, 1.0f, h}, Color{0, 180, 255, ClampByte(a)});
    }
    for (float y = start; y < h; y += 48.0f) {
        const float a = 16.0f + 8.0f * cosf(0.01f * y + 1.2f * time);
        DrawRectangleRec({0.0f, y, w, 1.0f}, Color{0, 180, 255, ClampByte(a)});
    }
    const float columns = w / 48.0f;
    for (int i = 0; i < 16; i++) {
        const float k = (float)i * 123.456f;
        // Each spark is snapped to a grid column; the guard keeps a zero-width screen from taking
        // fmodf by 0.
        const float x = columns > 0.0f ? 48.0f * floorf(fmodf(31.0f * k, columns)) : 0.0f;
        // Each spark falls at its own speed of 110 to 260 px/s; wrapping over h + 100 and shifting
        // by -50 lets it enter above the screen and leave below it.
        const float y = fmodf((fmodf(7.0f * k, 150.0f) + 110.0f) * time + 80.0f * k, h + 100.0f) - 50.0f;
        DrawLineEx({x, y - 18.0f}, {x, y}, 1.5f, ThemeAlpha(THEME_BRIGHT_CYAN, 120));
        DrawCircleV({x, y}, 2.5f, THEME_CYAN);
    }
    // The vignettes darken the top and bottom 140 px over the grid and sparks.
    DrawRectangleGradientV(0, 0, width, 140, Color{2, 4, 8, 210}, Color{2, 4, 8, 0});
    DrawRectangleGradientV(0, height - 140, width, 140, Color{2, 4, 8, 0}, Color{2, 4, 8, 210});
}

static void DrawIcon(int icon, float cx, float cy, float size, Color c) {
    const float L = size;
    switch (icon) {
    case MENU_ICON_SLIDERS: {
        const float knobs[3] = {-0.14f, 0.14f, -0.07f};
        for (int i = 0; i < 3; i++) {
            // The three sliders sit at -0.24L, 0 and +0.24L about the centre.
            const float y = cy + (float)(i - 1) * 0.24f * L;
            DrawRectangleRec({cx - 0.35f * L, y - 1.0f, 0.7f * L, 2.0f}, c);
            DrawCircleV({cx + knobs[i] * L, y}, 3.5f, c);
        }
        break;
    }
    case MENU_ICON_PLAY:
        DrawTriangle({cx - 0.28f * L, cy - 0.34f * L}, {cx - 0.28f * L, cy + 0.34f * L}, {cx + 0.36f * L, cy}, c);
        break;
    case MENU_ICON_CIRCULAR_ARROW: {
        const float r = 0.35f * L;
        // The arc runs from 40 to 320 degrees, which leaves the ring's gap where the arrow head
        // goes.
        DrawRing({cx, cy}, r - 1.0f, r + 1.0f, 40.0f, 320.0f, 24, c);
        // The head sits at the arc's end (320 degrees), pointing along it.
        const float a = 320.0f * 3.14159265f / 180.0f;
        const Vector2 tip = {cx + r * cosf(a), cy + r * sinf(a)};
        const float h = 0.18f * L;
        DrawTriangle({tip.x - h, tip.y - h}, {tip.x + h, tip.y + h * 0.2f}, {tip.x + h * 0.6f, tip.y - h * 1.1f}, c);
        break;
    }
    case MENU_ICON_HOUSE:
        DrawTriangle({cx, cy - 0.42f * L}, {cx - 0.42f * L, cy - 0.04f * L}, {cx + 0.42f * L, cy - 0.04f * L}, c);
        DrawRectangleRec({cx - 0.28f * L, cy - 0.05f * L, 0.56f * L, 0.4f * L}, c);
        // The door is cut out by painting it in a dark colour over the house body.
        DrawRectangleRec({cx - 0.08f * L, cy + 0.13f * L, 0.16f * L, 0.22f * L}, Color{10, 16, 26, 255});
        break;
    case MENU_ICON_CROSS: HUDWidget_DrawIconClose(cx, cy, L, c); break;
    case MENU_ICON_NETWORK: {
        const Vector2 n[3] = {{cx, cy - 0.3f * L}, {cx - 0.3f * L, cy + 0.22f * L}, {cx + 0.3f * L, cy + 0.22f * L}};
        // Each node is joined to the next, the last to the first, which closes the triangle.
        for (int i = 0; i < 3; i++) DrawLineEx(n[i], n[(i + 1) % 3], 1.8f, c);
        for (int i = 0; i < 3; i++) DrawCircleV(n[i], 0.13f * L, c);
        break;
    }
    default: {
        // The graduation cap: a board of two triangles, the band below it,
        // a tassel line and its dot.
        const Vector2 left = {cx - 0.45f * L, cy - 0.1f * L};
        const Vector2 right = {cx + 0.45f * L, cy - 0.1f * L};
        DrawTriangle({cx, cy - 0.34f * L}, left, right, c);
        DrawTriangle(left, {cx, cy + 0.12f * L}, right, c);
        DrawRectangleRec({cx - 0.24f * L, cy + 0.02f * L, 0.48f * L, 0.16f * L}, c);
        DrawLineEx(right, {right.x, cy + 0.24f * L}, 1.5f, c);
        DrawCircleV({right.x, cy + 0.26f * L}, 2.0f, c);
        break;
    }
    }
}

void MenuLook_Button(Rectangle rect, const char *text, int icon, Color accent, float hover,
                     float time, float scale) {
    // A negative hover marks the button as disabled; it then draws as if hover were 0, with no
    // glow.
    const bool disabled = hover < 0.0f;
    const float h = disabled ? 0.0f : std::min(hover, 1.0f);
    const Color fill = disabled ? Color{10, 18, 30, 240}
                                : Color{ClampByte(10 + 8 * h), ClampByte(18 + 17 * h), ClampByte(30 + 26 * h),
                                        ClampByte(240 + 15 * h)};
    // The outline alpha rises from 140 to 255 with hover.
    const Color outline = {accent.r, accent.g, accent.b, ClampByte(disabled ? 140.0f : 140.0f + 115.0f * h)};
    DrawRectangleRec(rect, fill);
    DrawRectangleLinesEx(rect, 0.8f * h + 1.4f, outline);
    MenuLook_CornerBrackets(rect, 4.0f * h + 10.0f * scale, 2.5f, outline);
    // The threshold keeps an almost faded hover from drawing an invisible glow.
    if (h > 0.05f) {
        // Cycles between 0 and 1 about once every 1.05 s (6 rad/s).
        const float pulse = 0.5f + 0.5f * sinf(6.0f * time);
        DrawRectangleLinesEx({rect.x - 3.0f, rect.y - 3.0f, rect.width + 6.0f, rect.height + 6.0f}, 1.5f,
                             Color{accent.r, accent.g, accent.b, ClampByte(40.0f * h * pulse)});
    }
    // For example, at scale 1 a 300-wide button gets the large icon and text and a 120-wide one
    // the small.
    const bool large = rect.width >= 160.0f * scale;
    const float iconSize = (large ? 24.0f : 14.0f) * scale;
    const float iconX = rect.x + (large ? 32.0f : 14.0f) * scale;
    const float textSize = (large ? 18.0f : 13.0f) * scale;
    const float textX = rect.x + (large ? 64.0f : 28.0f) * scale;
    const float midY = rect.y + rect.height * 0.5f;
    DrawIcon(icon, iconX, midY, iconSize, outline);
    // The text is centred vertically by raising it half its size from the middle.
    FontRenderer_DrawText(text, textX, midY - textSize * 0.5f, textSize, h > 0.05f ? THEME_WHITE : TEXT_IDLE);
}
