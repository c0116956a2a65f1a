// The performance overlay: a ring of the last frames' figures and the panel
// that shows them. Drawn with the built-in font at whole multiples of its
// own size, so the digits stay crisp at any UI scale.
#include "ui/perf_overlay.h"

#include <cmath>
#include <cstdio>

#include "core/theme.h"
#include "platform/platform_sys.h"

// Panel geometry in units of the text scale k (1 at UI scale 1).
static constexpr int PAD = 6;
static constexpr int LINE = 12;
static constexpr int FONT = 10;  // the built-in font's own height
static constexpr int TEXT_LINES = 8;
// 120 frames of 2-unit bars make the graph 240 * k wide, which also sets the panel width.
static constexpr int BAR_W = 2;
static constexpr int GRAPH_H = 60;
// At 50 ms a bar reaches the graph's full height; longer frames are clamped to it.
static constexpr float GRAPH_TOP_S = 0.050f;  // a frame this long fills the graph
static constexpr float MARK_60 = 1.0f / 60.0f;
static constexpr float MARK_30 = 1.0f / 30.0f;
static constexpr float TOP_BAR_H = 46.0f;  // the HUD's top bar, in UI units

static constexpr Color COLOUR_PANEL = {6, 10, 16, 210};
static constexpr Color COLOUR_FRAME = {0, 180, 220, 160};

// NaN, infinities, zero and negatives all become 0, so the sums and the graph stay finite.
static float Clean(float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; }

// Value-initialises the whole record: hidden, count and next 0, every slot 0 and netLine empty.
void PerfOverlay_Reset(PerfOverlay *overlay) {
    if (!overlay) return;
    *overlay = PerfOverlay{};
}

void PerfOverlay_Toggle(PerfOverlay *overlay) {
    if (!overlay) return;
    overlay->visible = !overlay->visible;
}

void PerfOverlay_Record(PerfOverlay *overlay, const PerfFrameTimes *frame) {
    if (!overlay || !frame) return;
    // Writes at `next`, which once the ring is full is the oldest frame's slot.
    PerfFrameTimes &slot = overlay->ring[overlay->next];
    slot.frame = Clean(frame->frame);
    slot.sim = Clean(frame->sim);
    slot.world = Clean(frame->world);
    slot.hud = Clean(frame->hud);
    slot.present = Clean(frame->present);
    overlay->next = (overlay->next + 1) % PERF_OVERLAY_HISTORY;
    if (overlay->count < PERF_OVERLAY_HISTORY) overlay->count++;
}

PerfFrameTimes PerfOverlay_Average(const PerfOverlay *overlay) {
    PerfFrameTimes sum = {};
    if (!overlay || overlay->count <= 0) return sum;
    // Slots 0..count-1 are exactly the recorded frames: the ring fills from 0 before it wraps, and
    // once full every slot is used; order does not matter for a mean.
    for (int i = 0; i < overlay->count; i++) {
        const PerfFrameTimes &f = overlay->ring[i];
        sum.frame += f.frame;
        sum.sim += f.sim;
        sum.world += f.world;
        sum.hud += f.hud;
        sum.present += f.present;
    }
    const float n = static_cast<float>(overlay->count);
    return PerfFrameTimes{sum.frame / n, sum.sim / n, sum.world / n, sum.hud / n, sum.present / n};
}

float PerfOverlay_WorstFrame(const PerfOverlay *overlay) {
    float worst = 0.0f;
    if (!overlay) return worst;
    for (int i = 0; i < overlay->count; i++)
        if (overlay->ring[i].frame > worst) worst = overlay->ring[i].frame;
    return worst;
}

float PerfOverlay_Fps(const PerfOverlay *overlay) {
    if (!overlay || overlay->count <= 0) return 0.0f;
    float total = 0.0f;
    for (int i = 0; i < overlay->count; i++) total += overlay->ring[i].frame;
    // For example, 120 frames summing 2.0 s give 60 fps.
    return total > 0.0f ? static_cast<float>(overlay->count) / total : 0.0f;
}

// Whole multiples of the built-in font's size only.
static int TextScale(float s) {
    // Rounds to the nearest whole multiple: 1.4 gives 1, 1.5 gives 2, and a non-positive scale
    // gives 1.
    const int k = static_cast<int>(std::lround(s > 0.0f ? s : 1.0f));
    return k < 1 ? 1 : k;
}

void PerfOverlay_SetNetLine(PerfOverlay *overlay, const char *text) {
    if (!overlay) return;
    // snprintf truncates text longer than 47 bytes and always ends the buffer with a terminator.
    snprintf(overlay->netLine, sizeof overlay->netLine, "%s", text ? text : "");
}

Rectangle PerfOverlay_PanelRect(int screenWidth, int screenHeight, float s) {
    (void)screenWidth;
    (void)screenHeight;
    if (!(s > 0.0f)) s = 1.0f;
    const int k = TextScale(s);
    // The size grows with the whole factor k (252k x 174k) while the position grows with s, so the
    // text stays at whole multiples of the font.
    const float w = static_cast<float>((PAD * 2 + PERF_OVERLAY_HISTORY * BAR_W) * k);
    const float h = static_cast<float>((PAD * 3 + TEXT_LINES * LINE + GRAPH_H) * k);
    return Rectangle{8.0f * s, (TOP_BAR_H + 8.0f) * s, w, h};
}

static Color BarColour(float t) {
    // The 2 % allowance keeps a frame just over 1/60 s green and one just over 1/30 s amber.
    if (t <= MARK_60 * 1.02f) return THEME_GREEN;
    if (t <= MARK_30 * 1.02f) return THEME_AMBER;
    return THEME_CRIMSON;
}

void PerfOverlay_Draw(const PerfOverlay *overlay, int screenWidth, int screenHeight, float s, const char *renderer) {
    if (!overlay || !overlay->visible) return;
    if (!(s > 0.0f)) s = 1.0f;
    const int k = TextScale(s);
    const Rectangle r = PerfOverlay_PanelRect(screenWidth, screenHeight, s);
    DrawRectangleRec(r, COLOUR_PANEL);
    DrawRectangleLinesEx(r, 1.0f, COLOUR_FRAME);

    const PerfFrameTimes avg = PerfOverlay_Average(overlay);
    const int x = static_cast<int>(r.x) + PAD * k;
    int y = static_cast<int>(r.y) + PAD * k;
    const int size = FONT * k;
    char line[96];
    snprintf(line, sizeof line, "FPS %.1f", static_cast<double>(PerfOverlay_Fps(overlay)));
    DrawText(line, x, y, size, THEME_CYAN);
    y += LINE * k;
    snprintf(line, sizeof line, "frame %.2f ms  worst %.2f ms", static_cast<double>(avg.frame * 1000.0f),
             static_cast<double>(PerfOverlay_WorstFrame(overlay) * 1000.0f));
    DrawText(line, x, y, size, THEME_STEEL);
    y += LINE * k;
    const struct {
        const char *name;
        float value;
    } steps[] = {{"sim", avg.sim}, {"world", avg.world}, {"hud", avg.hud}, {"present", avg.present}};
    for (const auto &step : steps) {
        snprintf(line, sizeof line, "%-8s %.2f ms", step.name, static_cast<double>(step.value * 1000.0f));
        DrawText(line, x, y, size, THEME_STEEL);
        y += LINE * k;
    }
    DrawText(renderer ? renderer : "", x, y, size, THEME_STEEL);
    y += LINE * k;
    DrawText(overlay->netLine, x, y, size, THEME_CYAN);
    // An extra PAD separates the text from the graph, the third PAD counted in the height.
    y += LINE * k + PAD * k;

    // The graph: the oldest frame on the left, a bar per frame.
    const int gh = GRAPH_H * k;
    const int gx = x;
    const int gy = y;
    DrawRectangle(gx, gy, PERF_OVERLAY_HISTORY * BAR_W * k, gh, Color{0, 0, 0, 120});
    // Before the ring wraps, the oldest frame is slot 0; after that it is the slot `next` points
    // at.
    const int first = overlay->count < PERF_OVERLAY_HISTORY ? 0 : overlay->next;
    for (int i = 0; i < overlay->count; i++) {
        const float t = overlay->ring[(first + i) % PERF_OVERLAY_HISTORY].frame;
        // For example, t = 25 ms gives f = 0.5, a 30 px bar at k = 1.
        const float f = t < GRAPH_TOP_S ? t / GRAPH_TOP_S : 1.0f;
        const int bh = static_cast<int>(std::lround(f * static_cast<float>(gh)));
        // Zero-height bars, such as empty frames, are skipped.
        if (bh > 0) DrawRectangle(gx + i * BAR_W * k, gy + gh - bh, BAR_W * k, bh, BarColour(t));
    }
    const float marks[] = {MARK_60, MARK_30};
    for (float m : marks) {
        const int my = gy + gh - static_cast<int>(std::lround(m / GRAPH_TOP_S * static_cast<float>(gh)));
        DrawLine(gx, my, gx + PERF_OVERLAY_HISTORY * BAR_W * k, my, Color{200, 220, 240, 140});
    }
}

const char *PerfOverlay_RendererLine(void) {
    // Static buffer: each call overwrites it, so a returned pointer holds only until the next
    // call.
    static char line[64];
    PlatformRenderInfo render;
    if (!Platform_GetRenderInfo(&render)) return "无窗口";
    snprintf(line, sizeof line, "%s%s  MSAA %s  vsync %s", render.name, render.softwareRaster ? " (cpu)" : "",
             render.msaaSamples > 0 ? "on" : "off", render.vsync ? "on" : "off");
    return line;
}
