// The tutorial's world marker: beacon and pointer on screen, arrow at the
// border off screen, each with the step's label.
#include "tutorial/tutorial_guidance.h"

#include <cmath>

#include "core/theme.h"
#include "render/font_renderer.h"

static const int DEFAULT_WIDTH = 1600;
static const int DEFAULT_HEIGHT = 900;
static const float DEFAULT_SCALE = 1.25f;  // the scale of the default height
static const float SCALE_REFERENCE_HEIGHT = 720.0f;
static const float SCALE_MIN = 1.0f;
static const float SCALE_MAX = 2.5f;
// The inner frame: the screen less these margins (times r). The top one
// keeps the marker off the top bar and the comms terminal's tab.
static const float MARGIN_SIDE = 48.0f;
static const float MARGIN_TOP = 130.0f;
static const float NO_HIT = 10000.0f;
// Across the screen, the gap between the arrow's centre and the near end of
// its label (times r): clear of the arrow's back and its bob.
static const float LABEL_GAP = 24.0f;
static const float TINY = 0.001f;

static const Color LABEL_PLATE = {10, 16, 26, 220};

// The looks of the three marker kinds.
struct MarkerLook {
    Color main;   // pointer, arrow, label
    Color stem;
    Color ring;   // the expanding ring, alpha set per frame
    Color fixedRing;
};
static const MarkerLook S_LOOKS[3] = {
    {THEME_CYAN, ThemeAlpha(THEME_BRIGHT_CYAN, 120), THEME_BRIGHT_CYAN, ThemeAlpha(THEME_CYAN, 140)},   // normal
    {THEME_GREEN, {0, 255, 120, 120}, {0, 255, 120, 255}, {0, 220, 100, 160}},  // repair
    {THEME_CRIMSON, {255, 60, 80, 130}, {255, 60, 80, 255}, ThemeAlpha(THEME_CRIMSON, 160)},   // enemy
};
// The repair step's reach around the compiler, breathing.
static const Color REACH_RING = {0, 255, 120, 120};
static const Color REACH_PULSE = {0, 220, 100, 60};

static float ClampF(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

void Tutorial_LayoutArrow(Vector2 p, float zoom, int screenWidth, int screenHeight, float time, float labelWidth,
                          TutorialArrow *out) {
    if (!out) return;
    *out = {};
    const float W = (float)(screenWidth < 1 ? DEFAULT_WIDTH : screenWidth);
    const float H = (float)(screenHeight < 1 ? DEFAULT_HEIGHT : screenHeight);
    const float r = screenHeight < 1 ? DEFAULT_SCALE : ClampF(H / SCALE_REFERENCE_HEIGHT, SCALE_MIN, SCALE_MAX);
    const float z = zoom;
    out->p = p;
    out->zoom = z;
    out->r = r;
    out->W = (int)W;
    out->H = (int)H;
    out->onScreen = !(p.x < MARGIN_SIDE * r || p.x > W - MARGIN_SIDE * r || p.y < MARGIN_TOP * r ||
                      p.y > H - MARGIN_SIDE * r);

    if (out->onScreen) {
        const float phase = 2.0f * time - floorf(2.0f * time);
        out->ringRadius = (25.0f * phase + 20.0f) * z;
        out->ringAlpha = (unsigned char)ClampF((1.0f - phase) * 180.0f, 0.0f, 180.0f);
        out->pointerY = p.y - (6.0f * sinf(6.0f * time) + 45.0f) * z;
        return;
    }

    // The centre of the inner frame, and where the way from it to the
    // target crosses the frame's edge.
    const Vector2 c = {W * 0.5f, (H + (MARGIN_TOP - MARGIN_SIDE) * r) * 0.5f};
    Vector2 d = {p.x - c.x, p.y - c.y};
    if (fabsf(d.x) < TINY && fabsf(d.y) < TINY) d.x = TINY;
    const float hx = (W - 2.0f * MARGIN_SIDE * r) * 0.5f;
    const float hy = (H - (MARGIN_TOP + MARGIN_SIDE) * r) * 0.5f;
    const float kx = d.x != 0.0f ? hx / fabsf(d.x) : NO_HIT;
    const float ky = d.y != 0.0f ? hy / fabsf(d.y) : NO_HIT;
    const float k = fminf(kx, ky);
    const Vector2 P = {c.x + k * d.x, c.y + k * d.y};
    const float a = atan2f(d.y, d.x);
    const float ca = cosf(a), sa = sinf(a);
    const float bob = 4.0f * r * sinf(8.0f * time);
    const Vector2 Q = {P.x + bob * ca, P.y + bob * sa};
    out->border = P;
    out->q = Q;
    out->angle = a;
    out->tip = {Q.x + 14.0f * r * ca, Q.y + 14.0f * r * sa};
    const Vector2 back = {Q.x - 10.0f * r * ca, Q.y - 10.0f * r * sa};
    out->baseA = {back.x - 10.0f * r * sa, back.y + 10.0f * r * ca};
    out->baseB = {back.x + 10.0f * r * sa, back.y - 10.0f * r * ca};

    // The label sits behind the arrow, inside the frame. Across the screen
    // it keeps its whole width clear of the arrow (a label centred 36 units
    // in would be wider than that and slide under the arrow at the left
    // and right borders); up and down it stands 36 units in.
    const float w = labelWidth > 0.0f ? labelWidth : 0.0f;
    float x = P.x - (LABEL_GAP * r + w * 0.5f) * ca - w * 0.5f;
    float y = P.y - 36.0f * r * sa - 8.0f * r;
    x = fmaxf(MARGIN_SIDE * r, fminf(x, W - MARGIN_SIDE * r - w));
    y = fmaxf(MARGIN_TOP * r, fminf(y, H - MARGIN_SIDE * r - 18.0f * r));
    out->labelBox = {x - 6.0f * r, y - 2.0f * r, w + 12.0f * r, 18.0f * r};
}

static void DrawOnScreen(const TutorialArrow &g, const MarkerLook &look, int kind, const char *label, float time) {
    const float z = g.zoom, r = g.r;
    Color ring = look.ring;
    ring.a = g.ringAlpha;
    DrawCircleLinesV(g.p, g.ringRadius, ring);
    DrawCircleLinesV(g.p, 24.0f * z, look.fixedRing);
    if (kind == TUTORIAL_MARKER_REPAIR) {
        DrawCircleLinesV(g.p, TUTORIAL_REPAIR_REACH * z, REACH_RING);
        DrawCircleLinesV(g.p, TUTORIAL_REPAIR_REACH * z + 4.0f * sinf(4.0f * time), REACH_PULSE);
    }
    DrawLineEx(g.p, {g.p.x, g.p.y - 50.0f * z}, 2.0f * z, look.stem);
    const float y0 = g.pointerY;
    const Vector2 tip = {g.p.x, y0};
    const Vector2 left = {g.p.x - 10.0f * z, y0 - 14.0f * z};
    const Vector2 right = {g.p.x + 10.0f * z, y0 - 14.0f * z};
    DrawTriangle(tip, right, left, look.main);
    DrawTriangleLines(tip, right, left, THEME_WHITE);
    FontRenderer_DrawTextCentered(label, g.p.x, y0 - 14.0f * z - 18.0f * r, 13.0f * r, look.main);
}

// The plate goes first: at the right and bottom borders the label is held
// inside the frame and slides under the arrow, which must stay whole.
static void DrawAtBorder(const TutorialArrow &g, const MarkerLook &look, const char *label, float time) {
    const float r = g.r;
    DrawRectangleRec(g.labelBox, LABEL_PLATE);
    DrawRectangleLinesEx(g.labelBox, 1.0f, look.main);
    FontRenderer_DrawText(label, g.labelBox.x + 6.0f * r, g.labelBox.y + 2.0f * r, 12.0f * r, THEME_WHITE);
    DrawTriangle(g.tip, g.baseA, g.baseB, look.main);
    DrawTriangleLines(g.tip, g.baseA, g.baseB, THEME_WHITE);
    DrawCircleLinesV(g.q, 8.0f * r * (0.8f + 0.2f * sinf(6.0f * time)), look.main);
}

void Tutorial_DrawWorldArrow(const TutorialState *t, const Building *buildings, int buildingCount, const Unit *units,
                             int unitCount, const RelayNode *nodes, int nodeCount, const Camera2D *camera, float time) {
    if (!camera) return;
    Vector2 target;
    int kind = TUTORIAL_MARKER_NORMAL;
    const char *label = "";
    if (!Tutorial_GetMarker(t, buildings, buildingCount, units, unitCount, nodes, nodeCount, &target, &kind, &label))
        return;
    if (kind < 0 || kind > TUTORIAL_MARKER_ENEMY) kind = TUTORIAL_MARKER_NORMAL;
    const Vector2 p = GetWorldToScreen2D(target, *camera);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    const int W = GetScreenWidth(), H = GetScreenHeight();
    const float r = H < 1 ? DEFAULT_SCALE : ClampF((float)H / SCALE_REFERENCE_HEIGHT, SCALE_MIN, SCALE_MAX);
    TutorialArrow g;
    Tutorial_LayoutArrow(p, camera->zoom, W, H, time, FontRenderer_MeasureText(label, 12.0f * r), &g);
    if (g.onScreen)
        DrawOnScreen(g, S_LOOKS[kind], kind, label, time);
    else
        DrawAtBorder(g, S_LOOKS[kind], label, time);
}
