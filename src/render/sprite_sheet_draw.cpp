// Entity rendering from the sprite sheet.
//
// The view is straight top-down: every sprite is drawn at its texture's
// native size, centred on the entity and turned about its centre. Height is
// faked only for flying units, lifted toward the top of the screen with the
// shadow pushed down and right. The small labels of the bars and the "OFF"
// badge use the built-in default font: they are ASCII and must stay legible
// at 8-9 pixels, where the CJK font would blur.
#include "render/sprite_sheet_draw.h"

#include <cmath>
#include <cstdio>

#include "core/geometry.h"
#include "core/theme.h"
#include "platform/platform.h"
#include "render/canvas.h"
#include "render/range_rings.h"
#include "render/sprite_sheet.h"
#include "sim/entity_manager.h"
#include "sim/hq_upgrade.h"

static constexpr float S_RAD_TO_DEG = 57.2957763671875f;  // 180/pi in single precision
static constexpr Color S_OFFLINE_TINT = {120, 130, 145, 140};
static constexpr float S_TILE = (float)TILE_SIZE;
static constexpr float S_BEAM_REACH = 150.0f;

// ---------------------------------------------------------------- shadows
//
// Every unit and building stands on a soft dark ellipse. Tessellated, each
// is a fan of a dozen to twenty triangles, and with full pools they are a
// fifth of all the triangles of the world; on a software rasteriser every
// triangle costs its set-up. So the shadow of each unit type and building
// type is baked once, with the sprite sheet, into a picture of the very
// polygon the fan would be at zoom 1: texel centres inside it are white,
// the rest clear. Drawn one to one (zoom 1, whole-pixel centre) it covers
// exactly the fan's pixels; at other zooms it scales as the sprites do. A
// shadow whose radii no baked picture has (a sprite replaced by one of
// another size) is tessellated as before.

struct BakedShadow {
    Texture2D tex;
    float rh, rv;  // the radii it was baked for
};

static BakedShadow s_unitShadows[UNIT_TYPE_COUNT];
static BakedShadow s_buildingShadows[BUILDING_TYPE_COUNT];

// The fan's segment count at zoom 1 (the platform's rule: chords within a
// quarter pixel of the arc, 12 to 360 of them).
static int ShadowSegments(float rh, float rv) {
    const float r = rh > rv ? rh : rv;
    if (r <= 0.5f) return 12;
    const float step = 2.0f * std::acos(1.0f - 0.25f / r);
    int n = step > 0.0f ? (int)std::ceil(2.0f * 3.14159265358979323846f / step) : 360;
    return n < 12 ? 12 : (n > 360 ? 360 : n);
}

static BakedShadow BakeShadow(float rh, float rv) {
    BakedShadow out{Texture2D{}, rh, rv};
    const int n = ShadowSegments(rh, rv);
    const int w = 2 * (int)std::ceil(rh) + 2, h = 2 * (int)std::ceil(rv) + 2;
    Image img = GenImageColor(w, h, Color{255, 255, 255, 0});
    if (!img.data) return out;
    // The fan's rim, walked the way the platform walks it.
    static float vx[361], vy[361];
    const float step = 360.0f / (float)n * (3.14159265358979323846f / 180.0f);
    float c = 1.0f, sn = 0.0f;
    const float dc = std::cos(step), ds = std::sin(step);
    for (int i = 0; i <= n; i++) {
        vx[i] = c * rh;
        vy[i] = sn * rv;
        const float nc = c * dc - sn * ds;
        sn = sn * dc + c * ds;
        c = nc;
    }
    Color *px = (Color *)img.data;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const float qx = (float)x + 0.5f - (float)(w / 2), qy = (float)y + 0.5f - (float)(h / 2);
            bool inside = true;
            for (int i = 0; i < n && inside; i++) {
                const float ex = vx[i + 1] - vx[i], ey = vy[i + 1] - vy[i];
                inside = ex * (qy - vy[i]) - ey * (qx - vx[i]) >= 0.0f;
            }
            if (inside) px[y * w + x].a = 255;
        }
    }
    out.tex = LoadTextureFromImage(img);
    UnloadImage(img);
    if (out.tex.id != 0) SetTextureFilter(out.tex, TEXTURE_FILTER_POINT);
    return out;
}

static float UnitShadowRH(float cw) { return 0.4f * cw; }
static float UnitShadowRV(float ch) { return 0.225f * ch; }
static float BuildingShadowR(float size) { return 0.52f * size; }

void SpriteSheetDraw_BakeShadows(void) {
    for (int t = 0; t < UNIT_TYPE_COUNT; t++) {
        const Texture2D chassis = SpriteSheet_GetTexture(SPRITE_UNIT_CHASSIS, 0, t);
        if (chassis.width > 0 && chassis.height > 0 && s_unitShadows[t].tex.id == 0)
            s_unitShadows[t] = BakeShadow(UnitShadowRH((float)chassis.width), UnitShadowRV((float)chassis.height));
    }
    for (int t = 0; t < BUILDING_TYPE_COUNT; t++) {
        const float w = S_TILE * (float)G_BUILDING_CFG[t].widthTiles, h = S_TILE * (float)G_BUILDING_CFG[t].heightTiles;
        if (w > 0.0f && h > 0.0f && s_buildingShadows[t].tex.id == 0)
            s_buildingShadows[t] = BakeShadow(BuildingShadowR(w), BuildingShadowR(h));
    }
}

void SpriteSheetDraw_DropShadows(void) {
    for (BakedShadow &b : s_unitShadows) {
        if (b.tex.id != 0) UnloadTexture(b.tex);
        b = BakedShadow{};
    }
    for (BakedShadow &b : s_buildingShadows) {
        if (b.tex.id != 0) UnloadTexture(b.tex);
        b = BakedShadow{};
    }
}

// The shadow ellipse of radii (rh, rv) centred on (cx, cy): the baked
// picture when it was baked for these radii, else the tessellated fan.
static void DrawShadow(const BakedShadow &baked, int cx, int cy, float rh, float rv, Color colour) {
    if (baked.tex.id == 0 || baked.rh != rh || baked.rv != rv) {
        DrawEllipse(cx, cy, rh, rv, colour);
        return;
    }
    const float w = (float)baked.tex.width, h = (float)baked.tex.height;
    DrawTexturePro(baked.tex, Rectangle{0.0f, 0.0f, w, h},
                   Rectangle{(float)(cx - baked.tex.width / 2), (float)(cy - baked.tex.height / 2), w, h},
                   Vector2{0.0f, 0.0f}, 0.0f, colour);
}

// A texture centred on (x, y) at native size, turned by `degrees`.
static void DrawCentred(Texture2D tex, float x, float y, float degrees, Color tint) {
    if (tex.id == 0) return;
    const float w = (float)tex.width, h = (float)tex.height;
    DrawTexturePro(tex, Rectangle{0.0f, 0.0f, w, h}, Rectangle{x, y, w, h}, Vector2{w / 2.0f, h / 2.0f}, degrees, tint);
}

// The sprite of slot (layer, row, type) centred and turned like DrawCentred,
// but only the part its recipe painted: a clear texel adds nothing, and a
// software rasteriser pays for every pixel a quad covers (sprites are about
// half clear margin). The pixels drawn are the same.
static void DrawSprite(int layer, int row, int type, float x, float y, float degrees, Color tint) {
    const Texture2D tex = SpriteSheet_GetTexture(layer, row, type);
    if (tex.id == 0) return;
    Rectangle box;
    if (!SpriteSheet_GetOpaqueRect(layer, row, type, &box)) {
        DrawCentred(tex, x, y, degrees, tint);
        return;
    }
    if (box.width <= 0.0f || box.height <= 0.0f) return;
    const float w = (float)tex.width, h = (float)tex.height;
    DrawTexturePro(tex, box, Rectangle{x, y, box.width, box.height}, Vector2{w / 2.0f - box.x, h / 2.0f - box.y},
                   degrees, tint);
}

// A label centred on `cx` in the default font, cut like every integer draw.
static void DrawLabelCentred(const char *text, int cx, int y, int size, Color colour) {
    DrawText(text, cx - MeasureText(text, size) / 2, y, size, colour);
}

// The bar shared by construction and production: label above, an 88 x 7
// frame with an 86 x 5 fill, percentage left and remaining time right below.
static void DrawProgressBar(float bx, float by, int labelCx, const char *label, float ratio, float remaining,
                            Color labelColour, Color outline, Color fill, Color textColour) {
    DrawLabelCentred(label, labelCx, (int)by - 10, 9, labelColour);
    DrawRectangle((int)bx, (int)by, 88, 7, Color{10, 16, 24, 240});
    DrawRectangleLines((int)bx, (int)by, 88, 7, outline);
    DrawRectangle((int)(bx + 1.0f), (int)(by + 1.0f), (int)(86.0f * ratio), 5, fill);
    char text[32];
    std::snprintf(text, sizeof text, "%d%%", (int)(ratio * 100.0f));
    DrawText(text, (int)bx, (int)(by + 9.0f), 8, textColour);
    std::snprintf(text, sizeof text, "%.1fs", (double)remaining);
    DrawText(text, (int)(bx + 88.0f) - MeasureText(text, 8), (int)(by + 9.0f), 8, textColour);
}

void SpriteSheet_DrawHealthBar(float x, float y, float hp, float maxHp, float w, float h) {
    if (!(hp > 0.0f)) return;
    const float r = Clamp(hp / maxHp, 0.0f, 1.0f);
    Color colour = THEME_RED;
    if (r > 0.5f)
        colour = THEME_GREEN;
    else if (r > 0.25f)
        colour = Color{255, 215, 0, 255};
    const float lx = x - w / 2.0f;
    DrawRectangle((int)lx, (int)y, (int)w, (int)h, Color{8, 12, 18, 220});
    DrawRectangleLines((int)lx, (int)y, (int)w, (int)h, Color{30, 45, 60, 200});
    DrawRectangle((int)(lx + 1.0f), (int)(y + 1.0f), (int)((w - 2.0f) * r), (int)(h - 2.0f), colour);
}

void SpriteSheet_DrawOfflineBadge(float x, float y) {
    const int ix = (int)x, iy = (int)y;
    DrawCircle(ix, iy, 8.0f, Color{20, 24, 32, 230});
    DrawCircleLines(ix, iy, 8.0f, Color{255, 170, 0, 255});
    DrawText("OFF", ix - 7, iy - 4, 8, Color{255, 180, 0, 255});
}

// The point a compiler's beams reach: the nearest point of its target
// building's footprint, else (only without a building target) its target
// unit. False when there is no live target.
static bool BeamTarget(const Unit *u, Vector2 *out) {
    if (u->targetBuildingId != -1) {
        const Building *b = EntityManager_GetBuilding(u->targetBuildingId);
        if (!b || !b->active) return false;
        const float x0 = (float)b->tileX * S_TILE, x1 = (float)(b->tileX + b->widthTiles) * S_TILE;
        const float y0 = (float)b->tileY * S_TILE, y1 = (float)(b->tileY + b->heightTiles) * S_TILE;
        out->x = u->pos.x < x0 ? x0 : (u->pos.x > x1 ? x1 : u->pos.x);
        out->y = u->pos.y < y0 ? y0 : (u->pos.y > y1 ? y1 : u->pos.y);
        return true;
    }
    const Unit *t = EntityManager_GetUnit(u->targetUnitId);
    if (!t || !t->active) return false;
    *out = t->pos;
    return true;
}

static void DrawCompilerExtras(const Unit *u, float x, float y, float t) {
    const float p = 0.2f * std::sin(8.0f * t) + 0.8f;
    DrawCircle((int)x, (int)y, 3.5f * p, Color{40, 255, 180, (unsigned char)(int)(210.0f * p)});
    DrawCircle((int)x, (int)y, 1.8f, THEME_WHITE);

    Vector2 target;
    if (!BeamTarget(u, &target)) return;
    const float dx = target.x - u->pos.x, dy = target.y - u->pos.y;
    if (std::sqrt(dx * dx + dy * dy) > S_BEAM_REACH) return;
    const Vector2 e1 = {x + 15.0f * std::cos(u->turretAngle - 0.35f), y + 15.0f * std::sin(u->turretAngle - 0.35f)};
    const Vector2 e2 = {x + 15.0f * std::cos(u->turretAngle + 0.35f), y + 15.0f * std::sin(u->turretAngle + 0.35f)};
    const Color glow = {0, 230, 180, 140}, core = {200, 255, 240, 240};
    DrawLineEx(e1, target, 3.5f, glow);
    DrawLineEx(e2, target, 3.5f, glow);
    DrawLineEx(e1, target, 1.5f, core);
    DrawLineEx(e2, target, 1.5f, core);
    DrawCircle((int)(target.x + 4.0f * std::sin(42.0f * t)), (int)(target.y + 4.0f * std::cos(35.0f * t)), 3.5f, THEME_WHITE);
    DrawCircle((int)target.x, (int)target.y, 6.0f, Color{60, 255, 180, 180});
    DrawCircleLines((int)target.x, (int)target.y, 8.0f * (0.2f * std::sin(12.0f * t) + 0.8f), Color{0, 255, 200, 200});
}

void SpriteSheet_DrawUnit(const Unit *u, float t, float zoom) {
    if (!u || !u->active || !SpriteSheet_IsReady()) return;
    if ((unsigned)u->type >= (unsigned)UNIT_TYPE_COUNT) return;
    const int row = SpriteSheet_PaletteRow(u->faction);
    const Texture2D chassis = SpriteSheet_GetTexture(SPRITE_UNIT_CHASSIS, row, u->type);
    const float cw = (float)chassis.width, ch = (float)chassis.height;

    float x = u->pos.x, y = u->pos.y;
    float sx = u->pos.x + 2.0f, sy = u->pos.y + 3.0f;
    unsigned char shadowAlpha = 140;
    if (u->isAir) {
        const float a = u->altitude > 0.0f ? u->altitude : 20.0f;
        // A slow bob, out of step from one unit to the next.
        const float lift = a + 1.5f * std::sin(0.7f * (float)u->id + 4.0f * t);
        y = u->pos.y - lift;
        sx = u->pos.x + 0.65f * lift;
        sy = u->pos.y + 0.85f * lift;
        shadowAlpha = 90;
    }
    DrawShadow(s_unitShadows[u->type], (int)sx, (int)sy, UnitShadowRH(cw), UnitShadowRV(ch),
               Color{6, 8, 12, shadowAlpha});

    if (u->selected) {
        const float r = 0.55f * (cw > ch ? cw : ch);
        const Color mark = u->faction == 1 ? THEME_CYAN : THEME_CRIMSON;
        if (zoom > 0.0f)
            RangeRings_DrawOutline(Vector2{(float)(int)x, (float)(int)y}, r, mark, zoom);
        else
            DrawCircleLines((int)x, (int)y, r, mark);
        DrawLine((int)(x - r - 2.0f), (int)y, (int)(x - r + 4.0f), (int)y, mark);
        DrawLine((int)(x + r - 4.0f), (int)y, (int)(x + r + 2.0f), (int)y, mark);
        DrawLine((int)x, (int)(y - r - 2.0f), (int)x, (int)(y - r + 4.0f), mark);
        DrawLine((int)x, (int)(y + r - 4.0f), (int)x, (int)(y + r + 2.0f), mark);
    }

    const Color tint = u->offline ? S_OFFLINE_TINT : THEME_WHITE;
    DrawSprite(SPRITE_UNIT_CHASSIS, row, u->type, x, y, u->bodyAngle * S_RAD_TO_DEG, tint);
    DrawSprite(SPRITE_UNIT_TURRET, row, u->type, x, y, u->turretAngle * S_RAD_TO_DEG, tint);

    if (u->type == UNIT_COMPILER) DrawCompilerExtras(u, x, y, t);

    if (u->muzzleFlashTimer > 0.0f) {
        const float len = u->type == UNIT_OVERFLOW_DISRUPTOR ? 22.0f
                          : u->type == UNIT_TROJAN_INJECTOR  ? 20.0f
                          : u->type == UNIT_WORM_PROBE       ? 14.0f
                                                             : 18.0f;
        const float fx = x + len * std::cos(u->turretAngle), fy = y + len * std::sin(u->turretAngle);
        DrawCircle((int)fx, (int)fy, 4.5f, THEME_WHITE);
        DrawCircle((int)fx, (int)fy, 7.5f, Color{255, 230, 80, 200});
        const Color stroke = {255, 255, 200, 240};
        DrawLineEx(Vector2{fx - 10.0f, fy}, Vector2{fx + 10.0f, fy}, 2.0f, stroke);
        DrawLineEx(Vector2{fx, fy - 10.0f}, Vector2{fx, fy + 10.0f}, 2.0f, stroke);
    }

    if (u->offline) SpriteSheet_DrawOfflineBadge(u->pos.x, y - ch / 2.0f - 8.0f);
    if (u->selected || (u->hp > 0.0f && u->hp < u->maxHp))
        SpriteSheet_DrawHealthBar(u->pos.x, y - ch / 2.0f - 7.0f, u->hp, u->maxHp, 32.0f, 4.0f);
}

// Several building textures carry no faction colour at all, so every
// building wears its owner's accent as four corner brackets just inside its
// footprint; the baked textures stay as they are.
static void DrawOwnerMarks(const Building *b) {
    const Color c = Canvas_GetPalette(b->faction).accent;
    const float x0 = S_TILE * (float)b->tileX + 2.0f, y0 = S_TILE * (float)b->tileY + 2.0f;
    const float x1 = x0 + S_TILE * (float)b->widthTiles - 4.0f, y1 = y0 + S_TILE * (float)b->heightTiles - 4.0f;
    const float len = 12.0f;
    const Rectangle bars[8] = {{x0, y0, len, 2}, {x0, y0, 2, len},           {x1 - len, y0, len, 2}, {x1 - 2, y0, 2, len},
                               {x0, y1 - 2, len, 2}, {x0, y1 - len, 2, len}, {x1 - len, y1 - 2, len, 2},
                               {x1 - 2, y1 - len, 2, len}};
    for (const Rectangle &r : bars) DrawRectangleRec(r, c);
}

void SpriteSheet_DrawBuilding(const Building *b, float t) {
    if (!b || !b->active || !SpriteSheet_IsReady()) return;
    if ((unsigned)b->type >= (unsigned)BUILDING_TYPE_COUNT) return;
    const int row = SpriteSheet_PaletteRow(b->faction);
    const float w = S_TILE * (float)b->widthTiles, h = S_TILE * (float)b->heightTiles;
    const float cx = S_TILE * (float)b->tileX + w / 2.0f, cy = S_TILE * (float)b->tileY + h / 2.0f;
    const int icx = (int)cx, icy = (int)cy;

    DrawShadow(s_buildingShadows[b->type], icx + 3, icy + 4, BuildingShadowR(w), BuildingShadowR(h),
               Color{6, 8, 12, 160});

    const Color tint = b->offline ? S_OFFLINE_TINT : THEME_WHITE;
    DrawSprite(SPRITE_BUILDING_BASE, row, b->type, cx, cy, 0.0f, tint);

    switch (b->type) {
    case BUILDING_QUANTUM_RELAY:
        DrawSprite(SPRITE_BUILDING_PROP, 0, 1, cx, cy, 45.0f * t, tint);
        break;
    case BUILDING_WAFER_FOUNDRY:
        DrawSprite(SPRITE_BUILDING_PROP, 0, 3, cx, cy + 8.0f, 120.0f * t, tint);
        break;
    case BUILDING_FUSION_PLANT: {
        const float p = 0.15f * std::sin(5.0f * t) + 0.85f;
        DrawCircleLines(icx, icy, 12.0f * p, ThemeAlpha(THEME_CYAN, (unsigned char)(int)(160.0f * p)));
        break;
    }
    case BUILDING_MAINTENANCE_HUB:
        if (!b->underConstruction && !b->offline) {
            const float p = 0.15f * std::sin(3.5f * t) + 0.85f;
            DrawCircleLines(icx, icy, 336.0f, Color{0, 240, 180, (unsigned char)(int)(40.0f * p)});
            DrawCircleLines(icx, icy, 16.0f * p, Color{0, 255, 200, (unsigned char)(int)(160.0f * p)});
        }
        break;
    default:
        break;
    }

    const Texture2D turret = SpriteSheet_GetTexture(SPRITE_BUILDING_TURRET, row, b->type);
    if (turret.id != 0) {
        DrawSprite(SPRITE_BUILDING_TURRET, row, b->type, cx, cy, b->turretAngle * S_RAD_TO_DEG, tint);
        if (b->muzzleFlashTimer > 0.0f) {
            const float len = b->type == BUILDING_CYBER_SECURITY_CENTER ? 24.0f : 16.0f;
            const float fx = cx + len * std::cos(b->turretAngle), fy = cy + len * std::sin(b->turretAngle);
            DrawCircle((int)fx, (int)fy, 6.0f, THEME_WHITE);
            DrawCircle((int)fx, (int)fy, 10.0f, Color{255, 230, 80, 220});
            const Color stroke = {255, 255, 180, 240};
            DrawLineEx(Vector2{fx - 12.0f, fy}, Vector2{fx + 12.0f, fy}, 2.5f, stroke);
            DrawLineEx(Vector2{fx, fy - 12.0f}, Vector2{fx, fy + 12.0f}, 2.5f, stroke);
        }
    }

    DrawOwnerMarks(b);

    const float bx = cx - 44.0f, by = S_TILE * (float)b->tileY - 18.0f;
    if (b->underConstruction) {
        const float x0 = S_TILE * (float)b->tileX + 4.0f, y0 = S_TILE * (float)b->tileY + 4.0f;
        const Color scaffold = ThemeAlpha(THEME_CYAN, 120);
        DrawRectangleLinesEx(Rectangle{x0, y0, w - 8.0f, h - 8.0f}, 2.0f, scaffold);
        DrawLineEx(Vector2{x0, y0}, Vector2{x0 + w - 8.0f, y0 + h - 8.0f}, 1.5f, scaffold);
        DrawLineEx(Vector2{x0 + w - 8.0f, y0}, Vector2{x0, y0 + h - 8.0f}, 1.5f, scaffold);
        if (std::sin(18.0f * t) > 0.2f) {
            const float s = std::sin(8.0f * t), c = std::cos(8.0f * t);
            const int px = (int)(x0 + (0.35f * c + 0.5f) * (w - 8.0f));
            const int py = (int)(y0 + (0.35f * s + 0.5f) * (h - 8.0f));
            DrawCircle(px, py, 3.5f, THEME_WHITE);
            DrawCircle(px, py, 6.0f, Color{100, 230, 255, 180});
        }
        if (b->offline) SpriteSheet_DrawOfflineBadge(cx, cy - h / 2.0f - 8.0f);
        const float r = Clamp(b->buildProgress, 0.0f, 1.0f);
        float rem = (1.0f - r) * b->buildTime;
        if (!(rem > 0.0f)) rem = 0.0f;
        DrawProgressBar(bx, by, icx, "CONSTRUCTING", r, rem, THEME_CYAN, Color{0, 180, 220, 200},
                        THEME_CYAN, Color{200, 220, 240, 220});
        return;
    }
    if (b->offline) SpriteSheet_DrawOfflineBadge(cx, cy - h / 2.0f - 8.0f);

    // An upgrading HQ: a green frame that runs round the footprint as the
    // upgrade advances, and the construction bar's twin below the building
    // (the production bar keeps its place above).
    if (b->upgrading) {
        const float r = HqUpgrade_GetProgress(b);
        const float x0 = S_TILE * (float)b->tileX + 4.0f, y0 = S_TILE * (float)b->tileY + 4.0f;
        const float fw = w - 8.0f, fh = h - 8.0f;
        const float pulse = 0.25f * std::sin(6.0f * t) + 0.75f;
        const Color frame = ThemeAlpha(THEME_GREEN, (unsigned char)(int)(90.0f * pulse));
        DrawRectangleLinesEx(Rectangle{x0, y0, fw, fh}, 2.0f, frame);
        // The lit part of the frame, clockwise from the top-left corner.
        const Color lit = ThemeAlpha(THEME_GREEN, 230);
        float run = r * 2.0f * (fw + fh);
        const float sides[4] = {fw, fh, fw, fh};
        const Vector2 from[4] = {{x0, y0}, {x0 + fw, y0}, {x0 + fw, y0 + fh}, {x0, y0 + fh}};
        const Vector2 dir[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        for (int k = 0; k < 4 && run > 0.0f; k++) {
            const float len = run < sides[k] ? run : sides[k];
            DrawLineEx(from[k], Vector2{from[k].x + dir[k].x * len, from[k].y + dir[k].y * len}, 3.0f, lit);
            run -= len;
        }
        float rem = b->upgradeDuration - b->upgradeElapsed;
        if (!(rem > 0.0f)) rem = 0.0f;
        const int next = (b->hqLevel < 1 ? 1 : b->hqLevel) + 1;
        char label[24];
        std::snprintf(label, sizeof label, "UPGRADING LV.%d", next);
        DrawProgressBar(bx, S_TILE * (float)(b->tileY + b->heightTiles) + 14.0f, icx, label, r, rem,
                        THEME_GREEN, Color{30, 200, 90, 200}, THEME_GREEN,
                        Color{200, 240, 210, 220});
    }

    if (b->queueCount > 0) {
        const ProductionSlot &slot = b->queue[0];
        const float e = slot.elapsed, d = slot.duration;
        const float r = d > 0.0f ? Clamp(e / d, 0.0f, 1.0f) : 1.0f;
        const float rem = d > e ? d - e : 0.0f;
        const char *label = IsValidUnitType(slot.unitType) ? G_UNIT_CFG[slot.unitType].nameEn : "PRODUCING";
        DrawProgressBar(bx, by, icx, label, r, rem, Color{255, 215, 0, 255}, Color{200, 160, 20, 200},
                        THEME_AMBER, Color{240, 220, 180, 220});
        if (b->queueCount > 1) {
            char more[16];
            std::snprintf(more, sizeof more, "[+%d]", (int)b->queueCount - 1);
            DrawText(more, (int)(bx + 88.0f + 4.0f), (int)by, 9, Color{0, 230, 255, 255});
        }
        return;
    }
    if (b->hp > 0.0f && b->hp < b->maxHp) SpriteSheet_DrawHealthBar(cx, S_TILE * (float)b->tileY - 18.0f, b->hp, b->maxHp, 48.0f, 5.0f);
}

void SpriteSheet_DrawGhostBuilding(int type, int tileX, int tileY, bool valid, float t) {
    if (!SpriteSheet_IsReady() || (unsigned)type >= (unsigned)BUILDING_TYPE_COUNT) return;
    const int wt = G_BUILDING_CFG[type].widthTiles, ht = G_BUILDING_CFG[type].heightTiles;
    const float X = S_TILE * (float)tileX, Y = S_TILE * (float)tileY;
    const float W = S_TILE * (float)wt, H = S_TILE * (float)ht;
    const float p = 0.15f * std::sin(6.0f * t) + 0.85f;
    const unsigned char fillA = (unsigned char)(int)(70.0f * p), lineA = (unsigned char)(int)(210.0f * p);
    const Color fill = valid ? ThemeAlpha(THEME_CYAN, fillA) : ThemeAlpha(THEME_CRIMSON, fillA);
    const Color line = valid ? Color{0, 240, 255, lineA} : Color{255, 50, 70, lineA};

    for (int j = 0; j < ht; ++j)
        for (int i = 0; i < wt; ++i) {
            const int px = (int)(X + S_TILE * (float)i), py = (int)(Y + S_TILE * (float)j);
            DrawRectangle(px + 1, py + 1, 46, 46, fill);
            DrawRectangleLines(px, py, 48, 48, line);
        }
    DrawRectangleLinesEx(Rectangle{X, Y, W, H}, 2.0f, line);
    const Vector2 corners[4] = {{X, Y}, {X + W, Y}, {X, Y + H}, {X + W, Y + H}};
    for (const Vector2 &c : corners) {
        const Vector2 top = {c.x, c.y - 20.0f};
        DrawLineEx(c, top, 1.5f, line);
        DrawCircleV(top, 2.5f, THEME_WHITE);
    }
    // The preview always shows faction 1's colours, whoever places it.
    DrawCentred(SpriteSheet_GetTexture(SPRITE_BUILDING_BASE, 0, type), X + W / 2.0f, Y + H / 2.0f, 0.0f,
                valid ? Color{100, 230, 255, 110} : Color{255, 100, 120, 110});
}
