// Sprite sheet: the unit and building recipes, the texture tables, their
// painting at start-up and their release.
//
// Every recipe paints on a zeroed canvas with the palette of the row's
// faction, later steps over earlier ones, and finishes with the one-pixel
// silhouette outline. The same recipe code feeds the uploaded textures and
// the CPU-only painting used by tools and tests, so what is reviewed on a
// contact sheet is exactly what the game shows.
#include "render/sprite_sheet.h"
#include "render/sprite_sheet_draw.h"

#include <cstring>
#include <initializer_list>

// Indexed [palette row][type] and filled by SpriteSheet_Init through BakeRecipe. A slot whose
// recipe has no paint function holds an empty Texture2D with id 0.
static Texture2D s_texUnitChassis[SPRITE_PALETTE_ROWS][UNIT_TYPE_COUNT];
static Texture2D s_texUnitTurret[SPRITE_PALETTE_ROWS][UNIT_TYPE_COUNT];
static Texture2D s_texBuildingBase[SPRITE_PALETTE_ROWS][BUILDING_TYPE_COUNT];
static Texture2D s_texBuildingTurret[SPRITE_PALETTE_ROWS][BUILDING_TYPE_COUNT];
// Props have no palette row: each is baked once with faction 1's palette, and every faction shares
// that one texture.
static Texture2D s_texBuildingProp[BUILDING_TYPE_COUNT];
// Per slot: the texture id baked there and the box of its painted pixels.
struct OpaqueBox {
    // Id of the texture this box was measured for. SpriteSheet_GetOpaqueRect compares it with the
    // slot's current id, so the box stops being reported once a different texture sits in the
    // slot.
    unsigned int id;
    // Bounds of the pixels with non-zero alpha, in texture pixels. All four are zero when nothing
    // was painted.
    int x, y, w, h;
};
// The larger of the two type counts, so one table can hold boxes for unit and building layers
// alike.
constexpr int S_MAX_TYPES = BUILDING_TYPE_COUNT > UNIT_TYPE_COUNT ? BUILDING_TYPE_COUNT : UNIT_TYPE_COUNT;
// Indexed [layer][palette row][type]. Props use row 0 only. SpriteSheet_Close zeroes the whole
// table.
static OpaqueBox s_opaque[SPRITE_LAYER_COUNT][SPRITE_PALETTE_ROWS][S_MAX_TYPES];
// Stops a second Init from baking again and a second Close from releasing again. While it is
// false, the faction getters return empty textures.
static bool s_spriteSheetInitialized = false;

// The largest picture is a 3x3 building at 48 pixels per tile.
static constexpr int S_MAX_SPRITE_EDGE = 144;
// One scratch buffer serves every recipe: painting is sequential at start-up.
static Color s_scratch[S_MAX_SPRITE_EDGE * S_MAX_SPRITE_EDGE];

// Pure white that stays the same whatever palette a recipe is painted with.
static constexpr Color WHITE_PX = {255, 255, 255, 255};

// Alpha is fixed at 255, so BakeRecipe counts pixels in these colours as painted when it measures
// the opaque box.
static constexpr Color Rgb(unsigned char r, unsigned char g, unsigned char b) {
    return Color{r, g, b, 255};
}

// ---------------------------------------------------------------- shared pieces

// A track strip: metal band, dark border, tread seams every `pitch` pixels,
// each with a lit stud at its upper end.
static void TreadStrip(Canvas *c, const FactionPalette &p, int x0, int y0, int w, int h, int first, int pitch) {
    // The band is filled and framed first, then the seams are drawn over it. `first` is an
    // absolute x, not an offset from x0.
    Canvas_FillRect(c, x0, y0, w, h, p.metal);
    Canvas_DrawRectLines(c, x0, y0, w, h, p.metalDark);
    // Seams stop at x0 + w - 2, so neither a seam nor its stud at x + 1 lands on the right border.
    // With x0 8, w 30, first 9 and pitch 3, seams fall at 9, 12, ..., 36 and run from y0 + 1 to y0
    // + h - 2.
    for (int x = first; x <= x0 + w - 2; x += pitch) {
        Canvas_DrawLine(c, x, y0 + 1, x, y0 + h - 2, p.metalDark);
        Canvas_SetPixel(c, x + 1, y0 + 1, p.hullLight);
    }
}

// The common foundation slab of the 2x2 buildings.
static void Slab96(Canvas *c, const FactionPalette &p) {
    // An 80-pixel box inset 8 from each edge of the 96-pixel canvas, leaving a transparent margin
    // all round.
    Canvas_DrawBevelBox(c, 8, 8, 80, 80, p.hull, p.hullLight, p.hullDark);
}

// ---------------------------------------------------------------- unit recipes

static void Bake_PingScout(Canvas *c, const FactionPalette &p) {
    // Delta wing with diagonal light stripes.
    for (int y = 18; y <= 30; ++y) {
        // e is the distance from row 24, the wing's centre line. At y 24 the wing spans x 12 to
        // 32; at y 18 or 30 (e 6) it spans only 24 to 26. The left edge therefore moves in twice
        // as fast as the right.
        int e = y > 24 ? y - 24 : 24 - y;
        for (int x = 12 + 2 * e; x <= 32 - e; ++x)
            Canvas_SetPixel(c, x, y, (x + y) % 6 == 0 ? p.hullLight : p.hull);
    }
    // Fuselage, lit above the centre line, shaded below, arrow-shaped nose.
    for (int x = 8; x <= 42; ++x) {
        // f is the fuselage half-height at column x: 3 along the body, then max(42 - x, 1) from x
        // 36. That gives 6 at x 36, 3 at x 39 and 1 at x 41 and 42, a barb that tapers to the tip.
        int f = 3;
        if (x >= 36) f = 42 - x > 1 ? 42 - x : 1;
        // Rows 24 - f to 23 are lit, row 24 is the mid tone, and rows 25 to 24 + f are dark.
        for (int y = 24 - f; y <= 23; ++y) Canvas_SetPixel(c, x, y, p.hullLight);
        Canvas_SetPixel(c, x, 24, p.hull);
        for (int y = 25; y <= 24 + f; ++y) Canvas_SetPixel(c, x, y, p.hullDark);
    }
    Canvas_FillRect(c, 24, 9, 6, 2, p.hullDark);
    Canvas_FillRect(c, 24, 37, 6, 2, p.hullDark);
    Canvas_DrawLine(c, 18, 16, 28, 22, p.accent);
    Canvas_DrawLine(c, 18, 32, 28, 26, p.accent);
    Canvas_FillRect(c, 26, 23, 4, 3, p.accent);
    Canvas_FillRect(c, 30, 23, 7, 3, p.glass);
    Canvas_SetPixel(c, 34, 24, WHITE_PX);
    Canvas_FillRect(c, 7, 21, 3, 2, p.metalDark);
    Canvas_FillRect(c, 7, 26, 3, 2, p.metalDark);
    Canvas_SetPixel(c, 6, 22, p.accent);
    Canvas_SetPixel(c, 6, 26, p.accent);
    Canvas_SetPixel(c, 6, 21, p.accentLight);
    Canvas_SetPixel(c, 6, 27, p.accentLight);
}

static void Bake_WormProbe_Chassis(Canvas *c, const FactionPalette &p) {
    // Both tracks have seams every 3 pixels from x 9. The three bevelled hull sections then fill
    // the rows from 18 to 29 between them.
    TreadStrip(c, p, 8, 12, 30, 6, 9, 3);
    TreadStrip(c, p, 8, 30, 30, 6, 9, 3);
    Canvas_DrawBevelBox(c, 10, 18, 9, 12, p.hull, p.hullLight, p.hullDark);
    Canvas_DrawBevelBox(c, 20, 18, 10, 12, p.hull, p.hullLight, p.hullDark);
    Canvas_DrawBevelBox(c, 31, 18, 9, 12, p.hull, p.hullLight, p.hullDark);
    Canvas_FillRect(c, 21, 22, 8, 4, p.accent);
    Canvas_SetPixel(c, 24, 23, p.accentLight);
    Canvas_DrawLine(c, 9, 17, 6, 14, p.hullLight);
    Canvas_DrawLine(c, 9, 30, 6, 33, p.hullLight);
    Canvas_SetPixel(c, 5, 13, p.accentLight);
    Canvas_SetPixel(c, 5, 34, p.accentLight);
}

static void Bake_WormProbe_Turret(Canvas *c, const FactionPalette &p) {
    // A radius 3 mid-tone disc over a radius 5 dark disc leaves a two-pixel dark rim. The barrel
    // begins at x 16, inside the disc.
    Canvas_FillCircle(c, 16, 16, 5, p.hullDark);
    Canvas_FillCircle(c, 16, 16, 3, p.hull);
    Canvas_FillRect(c, 16, 14, 10, 4, p.hullLight);
    Canvas_DrawLine(c, 26, 16, 30, 16, p.accent);
    Canvas_SetPixel(c, 19, 13, p.accentDark);
    Canvas_SetPixel(c, 23, 13, p.accent);
    Canvas_SetPixel(c, 21, 17, p.accentDark);
    Canvas_SetPixel(c, 25, 17, p.accentLight);
}

static void Bake_BotnetSwarm(Canvas *c, const FactionPalette &p) {
    // Three drones: one forward at (33, 24) and two behind. Each gets the same body, marks and
    // core relative to its own centre.
    static const int centres[3][2] = {{33, 24}, {15, 13}, {15, 35}};
    for (const auto &d : centres) {
        const int cx = d[0], cy = d[1];
        Canvas_FillCircle(c, cx, cy, 5, p.hull);
        Canvas_SetPixel(c, cx - 4, cy - 3, p.metalDark);
        Canvas_SetPixel(c, cx + 4, cy, p.hullLight);
        Canvas_SetPixel(c, cx - 4, cy + 3, p.metalDark);
        Canvas_FillCircle(c, cx, cy, 2, p.accent);
        Canvas_SetPixel(c, cx - 5, cy - 2, p.accentLight);
        Canvas_SetPixel(c, cx, cy, p.accentLight);
        Canvas_SetPixel(c, cx - 5, cy + 2, p.accentLight);
    }
    // The links are drawn after the drones, so they lie on top of the bodies. Each end stops two
    // pixels from a drone's centre.
    Canvas_DrawLine(c, 31, 24, 17, 13, p.accentDark);
    Canvas_DrawLine(c, 31, 24, 17, 35, p.accentDark);
    Canvas_DrawLine(c, 15, 15, 15, 33, p.accentDark);
}

static void Bake_TrojanInjector_Chassis(Canvas *c, const FactionPalette &p) {
    // Each row is one leg: hip x,y, then knee x,y, then foot x,y. The upper segment is drawn in
    // hull and the lower in hullDark, with a lit disc at the knee and a dark one at the foot.
    static const int legs[6][6] = {
        {24, 24, 12, 10, 6, 4},  {32, 22, 32, 6, 32, 2},   {40, 24, 52, 10, 58, 4},
        {24, 40, 12, 54, 6, 60}, {32, 42, 32, 58, 32, 62}, {40, 40, 52, 54, 58, 60},
    };
    for (const auto &l : legs) {
        Canvas_DrawLine(c, l[0], l[1], l[2], l[3], p.hull);
        Canvas_DrawLine(c, l[2], l[3], l[4], l[5], p.hullDark);
        Canvas_FillCircle(c, l[2], l[3], 2, p.hullLight);
        Canvas_FillCircle(c, l[4], l[5], 2, p.metalDark);
    }
    // The body is drawn after the legs so it covers their inner ends. Every hip lies within radius
    // 13 of (32, 32); for example, (24, 24) is about 11.3 away.
    Canvas_FillCircle(c, 32, 32, 13, p.hull);
    Canvas_DrawCircleLines(c, 32, 32, 13, p.hullDark);
    Canvas_FillCircle(c, 32, 32, 8, p.hullDark);
    Canvas_DrawCircleLines(c, 32, 32, 8, p.accent);
    Canvas_DrawLine(c, 24, 32, 40, 32, p.accentDark);
}

static void Bake_TrojanInjector_Turret(Canvas *c, const FactionPalette &p) {
    Canvas_FillCircle(c, 20, 24, 9, p.hull);
    Canvas_DrawCircleLines(c, 20, 24, 9, p.hullDark);
    Canvas_FillCircle(c, 20, 24, 4, p.accent);
    // Drill cone narrowing in steps of five columns, with spiral stripes.
    for (int x = 20; x <= 44; ++x) {
        // k is the cone's half-height. It is 5 for x 20 to 24 and drops by one every five columns
        // to 1 for x 40 to 44, so the columns are 11, 9, 7, 5, then 3 pixels tall.
        const int k = 5 - (x - 20) / 5;
        for (int y = 24 - k; y <= 24 + k; ++y) {
            // Stripes follow the diagonals: (x + y) % 4 picks accent at 0, hullLight at 2 and
            // hullDark at 1 or 3, which gives the spiral look.
            const int m = (x + y) % 4;
            Canvas_SetPixel(c, x, y, m == 0 ? p.accent : m == 2 ? p.hullLight : p.hullDark);
        }
    }
    // One lit pixel just past the last cone column forms the tip.
    Canvas_SetPixel(c, 45, 24, p.accentLight);
}

static void PaintOverflowDisruptorChassis(Canvas *c, const FactionPalette &p) {
    // Tracks 48 wide with seams every 4 pixels from x 9, at the top and bottom. The body box
    // between them covers y 17 to 46.
    TreadStrip(c, p, 8, 8, 48, 8, 9, 4);
    TreadStrip(c, p, 8, 48, 48, 8, 9, 4);
    Canvas_DrawBevelBox(c, 12, 17, 40, 30, p.hull, p.hullLight, p.hullDark);
    for (int y = 20; y <= 44; ++y) {
        // Prow taper: each row runs from x 46 to 54 - e / 3, where e = |y - 32|. That is 9 pixels
        // wide at y 32 and 5 wide at y 20 and 44 (e 12).
        const int e = y > 32 ? y - 32 : 32 - y;
        Canvas_FillRect(c, 46, y, 54 - e / 3 - 46 + 1, 1, p.hullLight);
    }
    // A dark panel with vent lines every 3 rows from y 23 to 41.
    Canvas_FillRect(c, 14, 21, 10, 22, p.hullDark);
    for (int y = 23; y <= 41; y += 3) Canvas_DrawLine(c, 15, y, 22, y, p.metalDark);
    Canvas_DrawLine(c, 42, 22, 48, 25, p.accent);
    Canvas_DrawLine(c, 42, 42, 48, 39, p.accent);
    // Painted last, so this dark disc overwrites the hull and the right part of the vent panel
    // beneath it.
    Canvas_FillCircle(c, 32, 32, 11, p.hullDark);
}

static void Bake_OverflowDisruptor_Turret(Canvas *c, const FactionPalette &p) {
    // The square turret body. The accent strip at x 6 sits against its left edge.
    Canvas_DrawBevelBox(c, 8, 14, 20, 20, p.hull, p.hullLight, p.hullDark);
    Canvas_FillCircle(c, 15, 20, 3, p.hullDark);
    Canvas_SetPixel(c, 15, 20, p.accentLight);
    Canvas_FillRect(c, 6, 18, 3, 12, p.accentDark);
    // Two barrels, at y 18 and y 25. Each is a dark tube with three accent bands at x 28, 34 and
    // 40 and a lit muzzle block at x 44.
    for (int y0 : {18, 25}) {
        Canvas_FillRect(c, 24, y0 + 1, 20, 3, p.hullDark);
        for (int x : {28, 34, 40}) {
            Canvas_FillRect(c, x, y0, 2, 5, p.accent);
            Canvas_SetPixel(c, x, y0, p.accentLight);
        }
        Canvas_FillRect(c, 44, y0, 2, 5, p.hullLight);
    }
}

static void Bake_RootEscalator_Hull(Canvas *c, const FactionPalette &p) {
    // Hull rows run from y 16 to 64. With e = |y - 40|, f = int(0.45 e) is the inset from each
    // side. At y 16, e 24 gives f 10, so the row covers x 22 to 58; at y 40 it covers x 12 to 68.
    for (int y = 16; y <= 64; ++y) {
        const int e = y > 40 ? y - 40 : 40 - y;
        const int f = (int)(0.45f * (float)e);
        // Rows more than 18 from the centre (y < 22 or y > 58) are dark. The rest are lit above
        // row 40 and mid tone from row 40 down.
        const Color k = e > 18 ? p.hullDark : (y < 40 ? p.hullLight : p.hull);
        Canvas_FillRect(c, 12 + f, y, (68 - f) - (12 + f) + 1, 1, k);
    }
    // Each pod is a 10 by 6 dark box with a lit frame and three accent pixels just left of its
    // left edge.
    static const int pods[4][2] = {{20, 18}, {20, 56}, {56, 18}, {56, 56}};
    for (const auto &pod : pods) {
        const int px = pod[0], py = pod[1];
        Canvas_FillRect(c, px, py, 10, 6, p.hullDark);
        Canvas_DrawRectLines(c, px, py, 10, 6, p.hullLight);
        Canvas_SetPixel(c, px - 1, py + 1, p.accentLight);
        Canvas_SetPixel(c, px - 1, py + 2, p.accent);
        Canvas_SetPixel(c, px - 1, py + 4, p.accentLight);
    }
    Canvas_FillRect(c, 60, 37, 8, 6, p.hullLight);
    Canvas_FillRect(c, 64, 38, 3, 4, p.glass);
    Canvas_DrawLine(c, 24, 40, 56, 40, p.hullDark);
    Canvas_DrawLine(c, 32, 24, 48, 56, p.hullDark);
    Canvas_DrawLine(c, 32, 56, 48, 24, p.hullDark);
    Canvas_DrawLine(c, 30, 30, 36, 30, p.accent);
    Canvas_DrawLine(c, 30, 50, 36, 50, p.accent);
    // The disc is drawn after the cross lines, so it hides their middles and only their ends show
    // around it.
    Canvas_FillCircle(c, 40, 40, 16, p.hullDark);
    Canvas_DrawCircleLines(c, 40, 40, 16, p.accentDark);
}

static void PaintRootEscalatorTurret(Canvas *c, const FactionPalette &p) {
    // Concentric layers from the outside in: dark disc, lit rim at radius 14, accent ring at 11,
    // accent disc at 8, lit core at 4, then a white centre pixel.
    Canvas_FillCircle(c, 20, 20, 14, p.hullDark);
    Canvas_DrawCircleLines(c, 20, 20, 14, p.hullLight);
    Canvas_DrawCircleLines(c, 20, 20, 11, p.accentDark);
    Canvas_FillCircle(c, 20, 20, 8, p.accent);
    Canvas_FillCircle(c, 20, 20, 4, p.accentLight);
    Canvas_SetPixel(c, 20, 20, WHITE_PX);
    // Four spokes, one along each axis on either side of the centre, running from radius 8 out to
    // 14. They are drawn over the rings.
    Canvas_DrawLine(c, 20, 6, 20, 12, p.accentLight);
    Canvas_DrawLine(c, 20, 28, 20, 34, p.accentLight);
    Canvas_DrawLine(c, 6, 20, 12, 20, p.accentLight);
    Canvas_DrawLine(c, 28, 20, 34, 20, p.accentLight);
}

// The compiler wears its own tracked chassis with hazard chevrons and a
// two-claw manipulator; the construction beams leave from near the claws.
static void PaintCompilerChassis(Canvas *c, const FactionPalette &p) {
    // Narrower tracks, with seams every 4 pixels starting at x 8.
    TreadStrip(c, p, 6, 8, 34, 8, 8, 4);
    TreadStrip(c, p, 6, 32, 34, 8, 8, 4);
    Canvas_DrawBevelBox(c, 10, 16, 26, 16, p.hull, p.hullLight, p.hullDark);
    // Chevrons at y 18, 21, 24 and 27. Each is a hazard diagonal with a near-black one a pixel to
    // its right.
    for (int y = 18; y <= 27; y += 3) {
        Canvas_DrawLine(c, 11, y, 15, y + 2, p.hazard);
        Canvas_DrawLine(c, 12, y, 16, y + 2, Rgb(20, 20, 20));
    }
    // These panels use fixed Rgb colours rather than palette entries, so they look the same for
    // every faction.
    Canvas_FillRect(c, 24, 18, 10, 4, Rgb(10, 36, 45));
    Canvas_FillRect(c, 24, 26, 10, 4, Rgb(10, 36, 45));
    Canvas_DrawLine(c, 25, 19, 32, 19, Rgb(0, 240, 180));
    Canvas_DrawLine(c, 25, 27, 32, 27, Rgb(0, 240, 180));
    Canvas_FillRect(c, 36, 20, 3, 8, p.metalDark);
    Canvas_DrawLine(c, 37, 21, 37, 26, p.hullLight);
    Canvas_FillRect(c, 18, 21, 5, 6, p.accent);
    Canvas_SetPixel(c, 20, 23, p.accentLight);
}

static void PaintCompilerTurret(Canvas *c, const FactionPalette &p) {
    // A radius 5 hull disc over a radius 7 dark disc, leaving a two-pixel dark rim.
    Canvas_FillCircle(c, 18, 18, 7, p.hullDark);
    Canvas_FillCircle(c, 18, 18, 5, p.hull);
    // Two arms, one above and one below the centre. Each ends in a metal line that runs to a tip
    // of fixed bright pixels, and the two tips converge near x 31 to 32.
    Canvas_FillRect(c, 16, 10, 10, 3, p.hullLight);
    Canvas_DrawLine(c, 26, 11, 31, 14, p.metalDark);
    Canvas_SetPixel(c, 30, 13, Rgb(0, 200, 140));
    Canvas_SetPixel(c, 31, 14, Rgb(0, 255, 200));
    Canvas_SetPixel(c, 32, 14, WHITE_PX);
    Canvas_FillRect(c, 16, 23, 10, 3, p.hullLight);
    Canvas_DrawLine(c, 26, 24, 31, 21, p.metalDark);
    Canvas_SetPixel(c, 31, 21, Rgb(0, 255, 200));
    Canvas_SetPixel(c, 32, 21, WHITE_PX);
    Canvas_SetPixel(c, 30, 22, Rgb(0, 200, 140));
    Canvas_FillCircle(c, 18, 18, 3, Rgb(0, 230, 160));
    Canvas_SetPixel(c, 17, 18, Rgb(100, 255, 220));
    Canvas_SetPixel(c, 19, 18, Rgb(100, 255, 220));
    Canvas_SetPixel(c, 18, 18, WHITE_PX);
}

// ---------------------------------------------------------------- building recipes

static void PaintSupercomputeHq(Canvas *c, const FactionPalette &p) {
    // A 128-pixel slab inset 8 on the 144-pixel canvas.
    Canvas_DrawBevelBox(c, 8, 8, 128, 128, p.hull, p.hullLight, p.hullDark);
    static const int corners[4][2] = {{10, 10}, {106, 10}, {10, 106}, {106, 106}};
    // The 28-pixel corner boxes start at 10 and 106, so each sits 2 pixels inside the slab on both
    // sides.
    for (const auto &k : corners) Canvas_DrawBevelBox(c, k[0], k[1], 28, 28, p.hullDark, p.hullLight, p.outline);
    // Hazard dashes every 8 pixels from x 42 to 98. They slant down along the top edge and up
    // along the bottom edge.
    for (int x = 42; x <= 98; x += 8) {
        Canvas_DrawLine(c, x, 12, x + 4, 16, p.hazard);
        Canvas_DrawLine(c, x, 131, x + 4, 127, p.hazard);
    }
    Canvas_DrawBevelBox(c, 36, 24, 72, 96, p.hullDark, p.hullLight, p.outline);
    const Color panel = Rgb(10, 24, 38), green = Rgb(45, 240, 120);
    // Ten panel rows, from y 32 to 104. The indicator colours depend on n. At n 48, both n % 16
    // and n % 24 are 0, so the pixels at x 42, 46 and 98 are accent, hazard and hazard. At n 40
    // they are green, green and accentLight.
    for (int n = 32; n <= 104; n += 8) {
        Canvas_FillRect(c, 40, n, 16, 5, panel);
        Canvas_FillRect(c, 88, n, 16, 5, panel);
        Canvas_SetPixel(c, 42, n + 2, n % 16 == 0 ? p.accent : green);
        Canvas_SetPixel(c, 46, n + 2, n % 24 == 0 ? p.hazard : green);
        Canvas_SetPixel(c, 50, n + 2, p.accentLight);
        Canvas_SetPixel(c, 90, n + 2, p.accent);
        Canvas_SetPixel(c, 94, n + 2, green);
        Canvas_SetPixel(c, 98, n + 2, n % 16 == 0 ? p.hazard : p.accentLight);
    }
    // Core rings from the outside in: a radius 28 dark disc with its rim, then shrinking discs
    // down to a white centre. The cross lines drawn afterwards run across the whole core.
    Canvas_FillCircle(c, 72, 72, 28, p.hullDark);
    Canvas_DrawCircleLines(c, 72, 72, 28, p.accentDark);
    Canvas_FillCircle(c, 72, 72, 22, p.accentDark);
    Canvas_FillCircle(c, 72, 72, 16, p.accent);
    Canvas_FillCircle(c, 72, 72, 8, p.accentLight);
    Canvas_FillCircle(c, 72, 72, 3, WHITE_PX);
    Canvas_DrawLine(c, 72, 40, 72, 104, p.accentLight);
    Canvas_DrawLine(c, 40, 72, 104, 72, p.accentLight);
}

static void PaintQuantumRelay(Canvas *c, const FactionPalette &p) {
    Slab96(c, p);
    // The node centres are also the ends of the two diagonals. Because the diagonals are drawn
    // after the nodes, they run over the nodes' discs.
    static const int nodes[4][2] = {{20, 20}, {76, 20}, {20, 76}, {76, 76}};
    for (const auto &n : nodes) {
        Canvas_FillCircle(c, n[0], n[1], 10, p.hullDark);
        Canvas_DrawCircleLines(c, n[0], n[1], 10, p.hullLight);
        Canvas_FillCircle(c, n[0], n[1], 5, p.accentDark);
        Canvas_SetPixel(c, n[0], n[1], p.accentLight);
    }
    Canvas_DrawLine(c, 20, 20, 76, 76, p.accentDark);
    Canvas_DrawLine(c, 20, 76, 76, 20, p.accentDark);
    Canvas_FillCircle(c, 48, 48, 16, p.hullDark);
    Canvas_DrawCircleLines(c, 48, 48, 16, p.hullLight);
    Canvas_FillCircle(c, 48, 48, 8, p.accent);
}

static void PaintFusionPlant(Canvas *c, const FactionPalette &p) {
    Slab96(c, p);
    // Two chambers, at x 28 and 68. The central disc drawn after them overlaps the inner side of
    // both.
    for (int cx : {28, 68}) {
        Canvas_FillCircle(c, cx, 48, 18, p.hullDark);
        Canvas_DrawCircleLines(c, cx, 48, 18, p.hullLight);
        Canvas_FillCircle(c, cx, 48, 11, Rgb(16, 20, 26));
        Canvas_DrawCircleLines(c, cx, 48, 11, p.metalDark);
    }
    Canvas_FillCircle(c, 48, 48, 14, p.hullDark);
    Canvas_DrawCircleLines(c, 48, 48, 14, p.hullLight);
    Canvas_FillCircle(c, 48, 48, 10, p.accent);
    Canvas_FillCircle(c, 48, 48, 5, p.accentLight);
    Canvas_FillCircle(c, 48, 48, 2, WHITE_PX);
    // The hazard cross spans 10 to 86 on both axes and is drawn last, so it runs over every disc.
    Canvas_DrawLine(c, 10, 48, 86, 48, p.hazard);
    Canvas_DrawLine(c, 48, 10, 48, 86, p.hazard);
}

static void PaintWaferFoundry(Canvas *c, const FactionPalette &p) {
    // The body and its highlight are fixed light colours, not faction colours. Only the shade and
    // the details below follow the palette.
    Canvas_DrawBevelBox(c, 8, 8, 80, 80, Rgb(190, 205, 220), WHITE_PX, p.hullDark);
    Canvas_DrawBevelBox(c, 14, 14, 24, 18, p.hullDark, p.hullLight, p.outline);
    Canvas_DrawBevelBox(c, 58, 14, 24, 18, p.hullDark, p.hullLight, p.outline);
    Canvas_FillCircle(c, 48, 56, 20, Rgb(20, 28, 38));
    Canvas_DrawCircleLines(c, 48, 56, 20, p.accentDark);
    // The hazard band is drawn after the circle, so it covers the circle's top rows, which run
    // from y 36 to 40.
    Canvas_FillRect(c, 10, 36, 76, 5, p.hazard);
    Canvas_DrawRectLines(c, 10, 36, 76, 5, p.outline);
}

static void PaintBatteryNexus(Canvas *c, const FactionPalette &p) {
    Slab96(c, p);
    static const int cells[4][2] = {{14, 14}, {70, 14}, {14, 70}, {70, 70}};
    for (const auto &k : cells) {
        const int cx = k[0], cy = k[1];
        // Each cell is a 12-pixel dark square with three nested lit frames and a lit centre pixel.
        Canvas_FillRect(c, cx, cy, 12, 12, p.hullDark);
        Canvas_DrawRectLines(c, cx + 1, cy + 1, 10, 10, p.hullLight);
        Canvas_DrawRectLines(c, cx + 2, cy + 2, 8, 8, p.hullLight);
        Canvas_DrawRectLines(c, cx + 3, cy + 3, 6, 6, p.hullLight);
        Canvas_SetPixel(c, cx + 6, cy + 6, p.accentLight);
    }
    static const int feeds[4][2] = {{20, 20}, {76, 20}, {20, 76}, {76, 76}};
    // Each feed runs from a cell's centre (cell corner + 6) to the middle. The feeds are painted
    // before the core, which then covers their inner ends.
    for (const auto &f : feeds) Canvas_DrawLine(c, f[0], f[1], 48, 48, p.hazard);
    // The storage core keeps its purple whatever the faction.
    Canvas_FillCircle(c, 48, 48, 16, Rgb(60, 20, 90));
    Canvas_DrawCircleLines(c, 48, 48, 16, Rgb(180, 80, 255));
    Canvas_FillCircle(c, 48, 48, 10, Rgb(200, 100, 255));
    Canvas_FillCircle(c, 48, 48, 5, Rgb(240, 200, 255));
    Canvas_SetPixel(c, 48, 48, WHITE_PX);
}

static void PaintMaintenanceHub(Canvas *c, const FactionPalette &p) {
    Slab96(c, p);
    // Fixed green tones, so the repair marks look the same for every faction.
    const Color green = Rgb(50, 255, 120), mint = Rgb(190, 255, 210);
    Canvas_FillCircle(c, 48, 48, 22, Rgb(24, 34, 46));
    Canvas_DrawCircleLines(c, 48, 48, 22, Rgb(45, 220, 110));
    // Two overlapping 12 by 32 rectangles form a plus centred at (48, 48).
    Canvas_FillRect(c, 42, 32, 12, 32, green);
    Canvas_FillRect(c, 32, 42, 32, 12, green);
    Canvas_DrawLine(c, 48, 34, 48, 62, mint);
    Canvas_DrawLine(c, 34, 48, 62, 48, mint);
    static const int beacons[4][2] = {{18, 18}, {78, 18}, {18, 78}, {78, 78}};
    for (const auto &b : beacons) {
        Canvas_FillCircle(c, b[0], b[1], 8, p.hullDark);
        Canvas_DrawCircleLines(c, b[0], b[1], 8, green);
        Canvas_SetPixel(c, b[0], b[1], mint);
    }
}

static void PaintRoboticsFactory(Canvas *c, const FactionPalette &p) {
    Slab96(c, p);
    // Four glass strips, at y 14, 22, 30 and 38.
    for (int y = 14; y <= 38; y += 8) {
        Canvas_FillRect(c, 16, y, 64, 4, p.glass);
        Canvas_DrawRectLines(c, 16, y, 64, 4, p.hullDark);
    }
    Canvas_FillRect(c, 24, 46, 48, 38, Rgb(16, 22, 30));
    Canvas_DrawLine(c, 36, 48, 36, 84, p.hullLight);
    Canvas_DrawLine(c, 60, 48, 60, 84, p.hullLight);
    Canvas_FillCircle(c, 48, 60, 6, p.accentDark);
    Canvas_SetPixel(c, 48, 60, p.accentLight);
    // A zigzag along the bay's lower edge. From each x, a hazard line goes down to (x + 3, 87) and
    // an outline line goes back up to (x + 6, 84). The last one starts at 66 and ends at x 72.
    for (int x = 24; x <= 66; x += 6) {
        Canvas_DrawLine(c, x, 84, x + 3, 87, p.hazard);
        Canvas_DrawLine(c, x + 3, 87, x + 6, 84, p.outline);
    }
}

static void PaintHeavyWarFactory(Canvas *c, const FactionPalette &p) {
    Canvas_DrawBevelBox(c, 8, 8, 128, 128, p.hull, p.hullLight, p.hullDark);
    // Side towers 32 wide at x 12 and x 100, with the dark bay between them from x 48 to 95.
    Canvas_DrawBevelBox(c, 12, 16, 32, 112, p.hullDark, p.hullLight, p.outline);
    Canvas_DrawBevelBox(c, 100, 16, 32, 112, p.hullDark, p.hullLight, p.outline);
    Canvas_FillRect(c, 48, 16, 48, 112, Rgb(18, 24, 32));
    // Thirteen rollers, one every 8 rows from y 20 to 116.
    for (int y = 20; y <= 116; y += 8) {
        Canvas_FillRect(c, 52, y, 40, 3, p.metal);
        Canvas_DrawLine(c, 52, y, 92, y, p.hullLight);
    }
    // The band spans nearly the full width. The hatch is drawn over it.
    Canvas_FillRect(c, 10, 58, 124, 10, p.hazard);
    Canvas_DrawRectLines(c, 10, 58, 124, 10, p.outline);
    Canvas_FillRect(c, 64, 54, 16, 18, p.hullDark);
    Canvas_DrawRectLines(c, 64, 54, 16, 18, p.hullLight);
    Canvas_SetPixel(c, 72, 63, p.accentLight);
    Canvas_FillCircle(c, 24, 32, 6, p.metalDark);
    Canvas_FillCircle(c, 24, 52, 6, p.metalDark);
    Canvas_FillCircle(c, 24, 72, 6, p.metalDark);
}

static void PaintCyberSecurityCenter(Canvas *c, const FactionPalette &p) {
    Slab96(c, p);
    // Four 18-pixel bunkers at the corners, each with a dark slit across its lower half.
    static const int bunkers[4][2] = {{12, 12}, {66, 12}, {12, 66}, {66, 66}};
    for (const auto &b : bunkers) {
        Canvas_DrawBevelBox(c, b[0], b[1], 18, 18, p.hullDark, p.hullLight, p.outline);
        Canvas_FillRect(c, b[0] + 4, b[1] + 8, 10, 2, Rgb(10, 14, 20));
    }
    Canvas_FillCircle(c, 48, 48, 19, p.metalDark);
    Canvas_DrawCircleLines(c, 48, 48, 19, p.hullLight);
    Canvas_FillCircle(c, 48, 48, 14, p.hullDark);
    Canvas_DrawCircleLines(c, 48, 48, 14, p.accentDark);
}

static void PaintCyberSecurityTurret(Canvas *c, const FactionPalette &p) {
    // The body comes first, then two barrels. Each barrel is a dark tube with a lit muzzle block
    // at x 43 and an accent line along it.
    Canvas_DrawBevelBox(c, 8, 12, 18, 24, p.hull, p.hullLight, p.hullDark);
    Canvas_FillCircle(c, 16, 24, 5, p.accent);
    Canvas_SetPixel(c, 16, 24, p.accentLight);
    Canvas_FillRect(c, 24, 16, 19, 4, p.hullDark);
    Canvas_FillRect(c, 24, 28, 19, 4, p.hullDark);
    Canvas_FillRect(c, 43, 15, 3, 6, p.hullLight);
    Canvas_FillRect(c, 43, 27, 3, 6, p.hullLight);
    Canvas_DrawLine(c, 26, 18, 40, 18, p.accent);
    Canvas_DrawLine(c, 26, 30, 40, 30, p.accent);
}

static void PaintLaserTurretBase(Canvas *c, const FactionPalette &p) {
    Canvas_FillCircle(c, 24, 24, 16, p.hull);
    Canvas_DrawCircleLines(c, 24, 24, 16, p.hullLight);
    // The bolts stand clear of the disc, so each gets its own outline ring.
    Canvas_SetPixel(c, 12, 12, p.metalDark);
    Canvas_SetPixel(c, 36, 12, p.metalDark);
    Canvas_SetPixel(c, 12, 36, p.metalDark);
    Canvas_SetPixel(c, 36, 36, p.metalDark);
    // The inner disc is painted after the bolts and sits well inside them.
    Canvas_FillCircle(c, 24, 24, 9, p.hullDark);
    Canvas_DrawCircleLines(c, 24, 24, 9, p.accentDark);
}

static void PaintLaserTurretHead(Canvas *c, const FactionPalette &p) {
    // A small head box with a barrel out to a lens at (26, 16), and two back plates at x 4 and x
    // 6.
    Canvas_DrawBevelBox(c, 8, 10, 12, 12, p.hull, p.hullLight, p.hullDark);
    Canvas_FillRect(c, 18, 14, 8, 4, p.hullDark);
    Canvas_FillCircle(c, 26, 16, 3, p.accent);
    Canvas_SetPixel(c, 26, 16, p.accentLight);
    Canvas_DrawLine(c, 6, 11, 6, 21, p.hullLight);
    Canvas_DrawLine(c, 4, 12, 4, 20, p.metalDark);
}

// ---------------------------------------------------------------- props

// The relay's turning antenna always shows faction 1's cyan lights: the
// caller hands it that palette whatever row is being painted.
static void PaintAntennaProp(Canvas *c, const FactionPalette &p) {
    // A dish of radius 14 with a mast from its centre up to y 6, topped by an accent tip.
    Canvas_FillCircle(c, 24, 24, 14, p.hull);
    Canvas_DrawCircleLines(c, 24, 24, 14, p.hullLight);
    Canvas_FillRect(c, 20, 24, 8, 16, p.hullDark);
    Canvas_DrawLine(c, 24, 24, 24, 6, p.accentLight);
    Canvas_FillCircle(c, 24, 6, 2, p.accent);
}

static void PaintWaferProp(Canvas *c, const FactionPalette &p) {
    // The disc and grid use fixed colours. Only the last line takes the palette's outline colour.
    Canvas_FillCircle(c, 18, 18, 14, Rgb(255, 215, 0));
    Canvas_DrawCircleLines(c, 18, 18, 14, Rgb(255, 245, 120));
    const Color die = Rgb(180, 140, 20);
    // Grid lines every 4 pixels from 8 to 28, six in each direction.
    for (int k = 8; k <= 28; k += 4) {
        Canvas_DrawLine(c, k, 6, k, 30, die);
        Canvas_DrawLine(c, 6, k, 30, k, die);
    }
    Canvas_DrawLine(c, 12, 31, 24, 31, p.outline);
}

// ---------------------------------------------------------------- recipe tables

typedef void (*PaintFn)(Canvas *, const FactionPalette &);

// One slot's picture: the canvas size it is painted at, and the function that paints it.
struct Recipe {
    // Painting happens at exactly this size. SpriteSheet_Paint rejects any canvas of another size.
    int width;
    int height;
    PaintFn paint;  // null: the slot stays empty
    bool fixedPalette;  // painted with faction 1's palette whatever the row
};

// Indexed by unit type, since FindRecipe uses the type directly as the index. Edges range from 48
// to 80.
static const Recipe S_UNIT_CHASSIS[UNIT_TYPE_COUNT] = {
    {48, 48, Bake_PingScout, false},
    {48, 48, Bake_WormProbe_Chassis, false},
    {48, 48, Bake_BotnetSwarm, false},
    {64, 64, Bake_TrojanInjector_Chassis, false},
    {64, 64, PaintOverflowDisruptorChassis, false},
    {80, 80, Bake_RootEscalator_Hull, false},
    {48, 48, PaintCompilerChassis, false},
};

// Types 0 and 2 have no turret, so their slots stay empty textures.
static const Recipe S_UNIT_TURRET[UNIT_TYPE_COUNT] = {
    {0, 0, nullptr, false},
    {32, 32, Bake_WormProbe_Turret, false},
    {0, 0, nullptr, false},
    {48, 48, Bake_TrojanInjector_Turret, false},
    {48, 48, Bake_OverflowDisruptor_Turret, false},
    {40, 40, PaintRootEscalatorTurret, false},
    {36, 36, PaintCompilerTurret, false},
};

// The two 144 entries reach S_MAX_SPRITE_EDGE. No recipe may be larger, because BakeRecipe paints
// into s_scratch without checking the size.
static const Recipe S_BUILDING_BASE[BUILDING_TYPE_COUNT] = {
    {144, 144, PaintSupercomputeHq, false},
    {96, 96, PaintQuantumRelay, false},
    {96, 96, PaintFusionPlant, false},
    {96, 96, PaintWaferFoundry, false},
    {96, 96, PaintBatteryNexus, false},
    {96, 96, PaintMaintenanceHub, false},
    {96, 96, PaintRoboticsFactory, false},
    {144, 144, PaintHeavyWarFactory, false},
    {96, 96, PaintCyberSecurityCenter, false},
    {48, 48, PaintLaserTurretBase, false},
};

// Only the last two building types have a turret layer.
static const Recipe S_BUILDING_TURRET[BUILDING_TYPE_COUNT] = {
    {0, 0, nullptr, false}, {0, 0, nullptr, false}, {0, 0, nullptr, false}, {0, 0, nullptr, false},
    {0, 0, nullptr, false}, {0, 0, nullptr, false}, {0, 0, nullptr, false}, {0, 0, nullptr, false},
    {48, 48, PaintCyberSecurityTurret, false},
    {32, 32, PaintLaserTurretHead, false},
};

// Only types 1 and 3 have a prop. Both are fixedPalette, matching the single faction 1 bake in
// SpriteSheet_Init.
static const Recipe S_BUILDING_PROP[BUILDING_TYPE_COUNT] = {
    {0, 0, nullptr, false}, {48, 48, PaintAntennaProp, true}, {0, 0, nullptr, false},
    {36, 36, PaintWaferProp, true}, {0, 0, nullptr, false}, {0, 0, nullptr, false},
    {0, 0, nullptr, false}, {0, 0, nullptr, false}, {0, 0, nullptr, false},
    {0, 0, nullptr, false},
};

static const Recipe *FindRecipe(int layer, int type) {
    // The unsigned cast turns negative types into huge values, so one compare rejects both
    // out-of-range ends.
    const unsigned t = (unsigned)type;
    switch (layer) {
    case SPRITE_UNIT_CHASSIS: return t < (unsigned)UNIT_TYPE_COUNT ? &S_UNIT_CHASSIS[t] : nullptr;
    case SPRITE_UNIT_TURRET: return t < (unsigned)UNIT_TYPE_COUNT ? &S_UNIT_TURRET[t] : nullptr;
    case SPRITE_BUILDING_BASE: return t < (unsigned)BUILDING_TYPE_COUNT ? &S_BUILDING_BASE[t] : nullptr;
    case SPRITE_BUILDING_TURRET: return t < (unsigned)BUILDING_TYPE_COUNT ? &S_BUILDING_TURRET[t] : nullptr;
    case SPRITE_BUILDING_PROP: return t < (unsigned)BUILDING_TYPE_COUNT ? &S_BUILDING_PROP[t] : nullptr;
    // An unknown layer gives null, which every caller treats as an empty slot.
    default: return nullptr;
    }
}

// Clears the canvas, runs the recipe in the faction's palette, outlines.
static void PaintRecipe(const Recipe &recipe, int faction, Canvas *canvas) {
    // Zeroing leaves every pixel at alpha 0, so anything the recipe does not paint stays
    // transparent.
    std::memset(canvas->pixels, 0, sizeof(Color) * (size_t)canvas->width * (size_t)canvas->height);
    // fixedPalette recipes always take faction 1's palette, whatever faction is passed in.
    const FactionPalette palette = Canvas_GetPalette(recipe.fixedPalette ? 1 : faction);
    recipe.paint(canvas, palette);
    // The outline runs last, on the finished picture, in the outline colour of the same palette
    // used for painting.
    Canvas_AddOutline(canvas->width, canvas->height, canvas->pixels, palette.outline);
}

// Paints one recipe into the scratch buffer and uploads it; empty when the
// slot has no recipe or the upload fails. Notes the box of painted pixels
// in the slot's record (palette row `row`).
static Texture2D BakeRecipe(int layer, int type, int faction, int row) {
    const Recipe *recipe = FindRecipe(layer, type);
    // Returns an empty Texture2D (id 0) for a slot without a recipe. In that case no box is
    // written, so the record keeps its zeroed contents.
    if (!recipe || !recipe->paint) return Texture2D{};
    // The canvas is a view over the shared scratch buffer; it owns no pixels of its own.
    Canvas canvas{recipe->width, recipe->height, s_scratch};
    PaintRecipe(*recipe, faction, &canvas);
    // The upload happens before the scan, which only reads the pixels.
    const Texture2D tex = Canvas_UploadTexture(canvas.width, canvas.height, canvas.pixels);
    // The bounds start inverted, so the first painted pixel sets all four. x1 stays at -1 when
    // nothing was painted.
    int x0 = canvas.width, y0 = canvas.height, x1 = -1, y1 = -1;
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x)
            if (canvas.pixels[y * canvas.width + x].a != 0) {
                x0 = x < x0 ? x : x0;
                x1 = x > x1 ? x : x1;
                y0 = y < y0 ? y : y0;
                y1 = y > y1 ? y : y1;
            }
    OpaqueBox &box = s_opaque[layer][row][type];
    // Example: painted pixels from x 6 to 42 and y 9 to 38 give x 6, w 37, y 9, h 30. An
    // all-transparent canvas gives a zero box. The id records this upload, even when it is 0.
    box = OpaqueBox{tex.id, x1 < 0 ? 0 : x0, x1 < 0 ? 0 : y0, x1 < 0 ? 0 : x1 - x0 + 1, x1 < 0 ? 0 : y1 - y0 + 1};
    return tex;
}

// ---------------------------------------------------------------- public

int SpriteSheet_PaletteRow(int faction) {
    // Factions 1 to 4 map to rows 0 to 3. Any other value, including 0 and negatives, shares row
    // 4.
    return (faction >= 1 && faction <= 4) ? faction - 1 : 4;
}

bool SpriteSheet_GetPaintSize(int layer, int type, int *width, int *height) {
    const Recipe *recipe = FindRecipe(layer, type);
    // True only for a slot that has a paint function.
    const bool ok = recipe && recipe->paint;
    // Null out-pointers are skipped. An empty or unknown slot reports 0 by 0.
    if (width) *width = ok ? recipe->width : 0;
    if (height) *height = ok ? recipe->height : 0;
    return ok;
}

bool SpriteSheet_Paint(int layer, int type, int faction, Canvas *canvas) {
    const Recipe *recipe = FindRecipe(layer, type);
    if (!recipe || !recipe->paint || !canvas || !canvas->pixels) return false;
    // The canvas must be exactly the recipe's size; call SpriteSheet_GetPaintSize first to learn
    // it.
    if (canvas->width != recipe->width || canvas->height != recipe->height) return false;
    // Needs no SpriteSheet_Init and no window, because nothing is uploaded. The caller's pixels
    // are overwritten in full.
    PaintRecipe(*recipe, faction, canvas);
    return true;
}

void SpriteSheet_Init(void) {
    // A second call returns here without baking again.
    if (s_spriteSheetInitialized) return;
    for (int row = 0; row < SPRITE_PALETTE_ROWS; ++row) {
        // Rows 0 to 3 hold factions 1 to 4. Any row from 4 up is painted with faction 0's palette,
        // which is the row SpriteSheet_PaletteRow falls back to.
        const int faction = row < 4 ? row + 1 : 0;
        for (int t = 0; t < UNIT_TYPE_COUNT; ++t) {
            s_texUnitChassis[row][t] = BakeRecipe(SPRITE_UNIT_CHASSIS, t, faction, row);
            s_texUnitTurret[row][t] = BakeRecipe(SPRITE_UNIT_TURRET, t, faction, row);
        }
        for (int t = 0; t < BUILDING_TYPE_COUNT; ++t) {
            s_texBuildingBase[row][t] = BakeRecipe(SPRITE_BUILDING_BASE, t, faction, row);
            s_texBuildingTurret[row][t] = BakeRecipe(SPRITE_BUILDING_TURRET, t, faction, row);
        }
    }
    // Props are baked once with faction 1 and recorded under row 0. SpriteSheet_GetOpaqueRect
    // reads row 0 for a prop whatever row is asked.
    for (int t = 0; t < BUILDING_TYPE_COUNT; ++t) s_texBuildingProp[t] = BakeRecipe(SPRITE_BUILDING_PROP, t, 1, 0);
    // The flag is set before the shadows are baked, so any faction getter called during the shadow
    // bake returns the textures rather than empty ones.
    s_spriteSheetInitialized = true;
    SpriteSheetDraw_BakeShadows();
}

static void Release(Texture2D *texture) {
    // id 0 marks an empty slot, so nothing is unloaded for it. Resetting the slot makes a repeated
    // Release do nothing.
    if (texture->id != 0) UnloadTexture(*texture);
    *texture = Texture2D{};
}

void SpriteSheet_Close(void) {
    if (!s_spriteSheetInitialized) return;
    // Shadows are dropped before the textures go, the reverse of the order Init used.
    SpriteSheetDraw_DropShadows();
    for (int row = 0; row < SPRITE_PALETTE_ROWS; ++row) {
        for (int t = 0; t < UNIT_TYPE_COUNT; ++t) {
            Release(&s_texUnitChassis[row][t]);
            Release(&s_texUnitTurret[row][t]);
        }
        for (int t = 0; t < BUILDING_TYPE_COUNT; ++t) {
            Release(&s_texBuildingBase[row][t]);
            Release(&s_texBuildingTurret[row][t]);
        }
    }
    for (int t = 0; t < BUILDING_TYPE_COUNT; ++t) Release(&s_texBuildingProp[t]);
    // Zeroing the boxes leaves no stale record behind for a later SpriteSheet_Init.
    std::memset(s_opaque, 0, sizeof s_opaque);
    s_spriteSheetInitialized = false;
}

Texture2D SpriteSheet_GetUnitChassisTex(int faction, int unitType) {
    if (!s_spriteSheetInitialized || (unsigned)unitType >= (unsigned)UNIT_TYPE_COUNT) return Texture2D{};
    // SpriteSheet_PaletteRow keeps the row in range for any faction value, so only the type needs
    // checking here.
    return s_texUnitChassis[SpriteSheet_PaletteRow(faction)][unitType];
}

Texture2D SpriteSheet_GetUnitTurretTex(int faction, int unitType) {
    if (!s_spriteSheetInitialized || (unsigned)unitType >= (unsigned)UNIT_TYPE_COUNT) return Texture2D{};
    return s_texUnitTurret[SpriteSheet_PaletteRow(faction)][unitType];
}

Texture2D SpriteSheet_GetBuildingBaseTex(int faction, int buildingType) {
    if (!s_spriteSheetInitialized || (unsigned)buildingType >= (unsigned)BUILDING_TYPE_COUNT) return Texture2D{};
    return s_texBuildingBase[SpriteSheet_PaletteRow(faction)][buildingType];
}

Texture2D SpriteSheet_GetBuildingTurretTex(int faction, int buildingType) {
    if (!s_spriteSheetInitialized || (unsigned)buildingType >= (unsigned)BUILDING_TYPE_COUNT) return Texture2D{};
    return s_texBuildingTurret[SpriteSheet_PaletteRow(faction)][buildingType];
}

bool SpriteSheet_IsReady(void) { return s_spriteSheetInitialized; }

// The slot itself, or null when (layer, row, type) names none.
static Texture2D *Slot(int layer, int row, int type) {
    // Whether the layer is a unit layer decides which type count bounds `type`.
    const bool unit = layer == SPRITE_UNIT_CHASSIS || layer == SPRITE_UNIT_TURRET;
    const int types = unit ? UNIT_TYPE_COUNT : BUILDING_TYPE_COUNT;
    if ((unsigned)layer >= (unsigned)SPRITE_LAYER_COUNT || (unsigned)type >= (unsigned)types) return nullptr;
    // Props ignore `row`, so any row value is accepted for them.
    if (layer == SPRITE_BUILDING_PROP) return &s_texBuildingProp[type];
    if ((unsigned)row >= (unsigned)SPRITE_PALETTE_ROWS) return nullptr;
    switch (layer) {
    case SPRITE_UNIT_CHASSIS: return &s_texUnitChassis[row][type];
    case SPRITE_UNIT_TURRET: return &s_texUnitTurret[row][type];
    case SPRITE_BUILDING_BASE: return &s_texBuildingBase[row][type];
    // The default case is the building turret layer; every other layer value was already rejected
    // above.
    default: return &s_texBuildingTurret[row][type];
    }
}

bool SpriteSheet_GetOpaqueRect(int layer, int row, int type, Rectangle *out) {
    const Texture2D *slot = Slot(layer, row, type);
    if (!slot || slot->id == 0 || !out) return false;
    // Props were recorded under row 0, whatever row is asked for.
    const OpaqueBox &box = s_opaque[layer][layer == SPRITE_BUILDING_PROP ? 0 : row][type];
    // Rejects a box measured for a different texture, such as after SpriteSheet_ReplaceTexture has
    // put a new one in the slot.
    if (box.id != slot->id) return false;
    *out = Rectangle{(float)box.x, (float)box.y, (float)box.w, (float)box.h};
    return true;
}

Texture2D SpriteSheet_GetTexture(int layer, int row, int type) {
    const Texture2D *slot = Slot(layer, row, type);
    // Unlike the faction getters, this does not check whether the sheet is initialized. Before
    // Init it returns the zeroed slot.
    return slot ? *slot : Texture2D{};
}

void SpriteSheet_ReplaceTexture(int layer, int row, int type, Texture2D tex) {
    Texture2D *slot = Slot(layer, row, type);
    // Only the slot is overwritten. The previous texture is not unloaded here, and
    // SpriteSheet_Close will later unload `tex` with the others. The box keeps the old id, so no
    // opaque rect is reported for `tex`.
    if (slot) *slot = tex;
}
