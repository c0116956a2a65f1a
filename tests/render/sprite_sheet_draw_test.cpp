// Entity drawing, rendered headless and read back pixel by pixel. Frames are
// drawn in screen space with no camera, so world units are screen pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_test.h"
#include "render/canvas.h"
#include "render/sprite_sheet.h"
#include "render/sprite_sheet_draw.h"
#include "sim/entity_manager.h"
#include "sim/pathfinder.h"
#include "support/frame.h"
#include "support/sprite_slots.h"

namespace {

constexpr int W = 480, H = 360;
constexpr Color BLACK_C = {0, 0, 0, 255};
constexpr Color WHITE_C = {255, 255, 255, 255};

bool Rgb(Color a, Color b) { return Near(a, b, 0); }

Frame Render(Color background, const std::function<void()> &draw) { return RenderFrame(W, H, background, draw); }

using Mask = std::set<std::pair<int, int>>;

// Pixels of exactly this colour inside [x0, x1] x [y0, y1].
Mask ColourMask(const Frame &f, Color c, int x0, int y0, int x1, int y1) {
    Mask m;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (Rgb(f.At(x, y), c)) m.insert({x, y});
    return m;
}

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool empty() const { return x1 < 0; }
    float cx() const { return (x0 + x1) / 2.0f; }
    float cy() const { return (y0 + y1) / 2.0f; }
};

Box BoxWhere(const Frame &f, const std::function<bool(Color)> &pred) {
    Box b;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (pred(f.At(x, y))) {
                b.x0 = x < b.x0 ? x : b.x0;
                b.y0 = y < b.y0 ? y : b.y0;
                b.x1 = x > b.x1 ? x : b.x1;
                b.y1 = y > b.y1 ? y : b.y1;
            }
    return b;
}

// The shadow ellipse of radii (rh, rv) about the pixel corner (cx, cy) as a
// rasteriser fills it: every pixel whose centre lies well inside is shaded,
// none whose centre lies outside. Pixels within the tessellation's quarter
// pixel of the rim may go either way, and only a band just outside the rim
// is checked for stray shade (further out the entity draws other marks).
// Returns the count of wrong pixels.
int EllipseMisses(const Frame &f, int cx, int cy, float rh, float rv, const std::function<bool(Color)> &shaded) {
    int wrong = 0;
    const float inner = 1.0f - 0.3f / (rh < rv ? rh : rv);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float dx = ((float)x + 0.5f - (float)cx) / rh, dy = ((float)y + 0.5f - (float)cy) / rv;
            const float d = std::sqrt(dx * dx + dy * dy);
            if ((d < inner && !shaded(f.At(x, y))) || (d > 1.0f && d < 1.1f && shaded(f.At(x, y)))) wrong++;
        }
    return wrong;
}

Unit MakeUnit(int type, int faction, float x, float y) {
    Unit u{};
    u.id = 1;
    u.active = 1;
    u.type = type;
    u.faction = faction;
    u.pos = Vector2{x, y};
    u.hp = u.maxHp = 100.0f;
    u.targetUnitId = -1;
    u.targetBuildingId = -1;
    return u;
}

Building MakeBuilding(int type, int faction, int tx, int ty) {
    Building b{};
    b.id = 1;
    b.active = 1;
    b.type = type;
    b.faction = faction;
    b.tileX = tx;
    b.tileY = ty;
    b.widthTiles = G_BUILDING_CFG[type].widthTiles;
    b.heightTiles = G_BUILDING_CFG[type].heightTiles;
    b.hp = b.maxHp = 1000.0f;
    return b;
}

class EntityDrawing : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        SetTraceLogLevel(LOG_WARNING);
        InitWindow(W, H, "entity drawing test");
        SpriteSheet_Init();
        Pathfinder_Init();
        EntityManager_Init();
    }
    static void TearDownTestSuite() {
        SpriteSheet_Close();
        CloseWindow();
    }
    void SetUp() override {
        ASSERT_TRUE(IsWindowReady());
        ASSERT_EQ(GetScreenWidth(), W);
        ASSERT_TRUE(SpriteSheet_IsReady());
    }
};

}  // namespace

TEST_F(EntityDrawing, GroundShadowOffsetAndAirShadowFollowTheLift) {
    HideTexture chassis(SPRITE_UNIT_CHASSIS, 0, 1);
    HideTexture turret(SPRITE_UNIT_TURRET, 0, 1);
    auto isShade = [](Color c) { return !Rgb(c, WHITE_C); };

    // Ground: ellipse 0.4*48 x 0.225*48 around (pos.x + 2, pos.y + 3), alpha 140.
    Unit u = MakeUnit(1, 1, 100.0f, 100.0f);
    Frame g = Render(WHITE_C, [&] { SpriteSheet_DrawUnit(&u, 0.0f); });
    Frame gRef = Render(WHITE_C, [&] { DrawEllipse(102, 103, 19.2f, 10.8f, Color{6, 8, 12, 140}); });
    const Box gb = BoxWhere(g, isShade);
    ASSERT_FALSE(gb.empty());
    EXPECT_EQ(EllipseMisses(g, 102, 103, 19.2f, 10.8f, isShade), 0);
    // The same shape as the tessellated ellipse, which the software renderer
    // shifts by up to a pixel up and left (it cuts corners to whole pixels).
    const Box rb = BoxWhere(gRef, isShade);
    EXPECT_LE(std::abs(gb.x0 - rb.x0) + std::abs(gb.y0 - rb.y0), 2);
    EXPECT_EQ(gb.x1 - gb.x0, 37);
    EXPECT_EQ(gb.y1 - gb.y0, 21);
    EXPECT_TRUE(Near(g.At(102, 103), Over({6, 8, 12, 140}, WHITE_C), 3));

    // Air with altitude 0 flies at 20 + 1.5 sin(0.7 id + 4 t); id 1, t 0:
    // lift 20.966, shadow at (pos + 0.65 lift, pos + 0.85 lift) truncated, alpha 90.
    u.isAir = 1;
    u.altitude = 0.0f;
    const float lift = 20.0f + 1.5f * std::sin(0.7f);
    const int sx = (int)(100.0f + 0.65f * lift), sy = (int)(100.0f + 0.85f * lift);
    ASSERT_EQ(sx, 113);
    ASSERT_EQ(sy, 117);
    Frame a = Render(WHITE_C, [&] { SpriteSheet_DrawUnit(&u, 0.0f); });
    const Box ab = BoxWhere(a, isShade);
    ASSERT_FALSE(ab.empty());
    EXPECT_EQ(EllipseMisses(a, sx, sy, 19.2f, 10.8f, isShade), 0);
    EXPECT_TRUE(Near(a.At(sx, sy), Over({6, 8, 12, 90}, WHITE_C), 3));
}

// A sprite is drawn as only the part its recipe painted: the sheet keeps,
// for every slot, the box of the pixels the recipe painted, tight on all
// four sides; a slot holding another texture than the one baked there has
// none. (That the trimmed quads draw the very pixels of the whole texture
// is shown on the GL renderer, where quads are not cut to whole pixels.)
TEST_F(EntityDrawing, EverySpriteKnowsTheBoxOfItsPaintedPixels) {
    for (int layer = 0; layer < SPRITE_LAYER_COUNT; ++layer)
        for (int type = 0; type < BUILDING_TYPE_COUNT; ++type) {
            int w = 0, h = 0;
            if (!SpriteSheet_GetPaintSize(layer, type, &w, &h)) continue;
            SCOPED_TRACE(testing::Message() << "layer " << layer << " type " << type);
            std::vector<Color> px((size_t)w * (size_t)h);
            Canvas canvas{w, h, px.data()};
            ASSERT_TRUE(SpriteSheet_Paint(layer, type, 3, &canvas));
            int x0 = w, y0 = h, x1 = -1, y1 = -1;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (px[(size_t)y * w + x].a) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            Rectangle box;
            ASSERT_TRUE(SpriteSheet_GetOpaqueRect(layer, SpriteSheet_PaletteRow(3), type, &box));
            EXPECT_EQ(box.x, (float)x0);
            EXPECT_EQ(box.y, (float)y0);
            EXPECT_EQ(box.width, (float)(x1 - x0 + 1));
            EXPECT_EQ(box.height, (float)(y1 - y0 + 1));
        }
    Rectangle box{1, 2, 3, 4};
    {
        HideTexture hidden(SPRITE_UNIT_CHASSIS, 0, 2);
        EXPECT_FALSE(SpriteSheet_GetOpaqueRect(SPRITE_UNIT_CHASSIS, 0, 2, &box));
    }
    EXPECT_EQ(box.x, 1.0f);
    EXPECT_FALSE(SpriteSheet_GetOpaqueRect(SPRITE_BUILDING_PROP, 0, 0, &box)) << "no prop for the HQ";
}

TEST_F(EntityDrawing, AirUnitIsDrawnAboveItsPosition) {
    // The root escalator's outline spans texture rows 15..65 and columns
    // 11..69, centred on the texture, so its outline pixels centre on the
    // drawn position.
    const Color outline = {14, 18, 24, 255};
    auto isOutline = [&](Color c) { return Rgb(c, outline); };
    struct Case {
        uint8_t isAir;
        float altitude, time;
        int id;
        float expectLift;
    };
    const Case cases[] = {
        {0, 0.0f, 0.0f, 1, 0.0f},
        {1, 0.0f, 0.0f, 1, 20.0f + 1.5f * std::sin(0.7f)},
        {1, 0.0f, 0.25f, 2, 20.0f + 1.5f * std::sin(1.4f + 1.0f)},
        {1, 40.0f, 0.0f, 1, 40.0f + 1.5f * std::sin(0.7f)},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.expectLift);
        Unit u = MakeUnit(5, 2, 240.0f, 200.0f);
        u.isAir = k.isAir;
        u.altitude = k.altitude;
        u.id = k.id;
        Frame f = Render(WHITE_C, [&] { SpriteSheet_DrawUnit(&u, k.time); });
        Box b = BoxWhere(f, isOutline);
        ASSERT_FALSE(b.empty());
        EXPECT_NEAR(b.cx(), 240.0f, 1.0f);
        EXPECT_NEAR(b.cy(), 200.0f - k.expectLift, 1.0f);
        EXPECT_NEAR(b.y1 - b.y0, 50.0f, 1.0f);
    }
}

TEST_F(EntityDrawing, HealthBarColourAndFillWidth) {
    const Color green = {45, 250, 110, 255}, yellow = {255, 215, 0, 255}, red = {255, 50, 50, 255};
    struct Case {
        float hp;
        Color colour;
        int fill;  // (int)(30 * ratio) pixels
    };
    const Case cases[] = {
        {75.0f, green, 22}, {51.0f, green, 15}, {50.0f, yellow, 15}, {26.0f, yellow, 7},
        {25.0f, red, 7},    {3.0f, red, 0},     {150.0f, green, 30},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.hp);
        Frame f = Render(BLACK_C, [&] { SpriteSheet_DrawHealthBar(100.0f, 50.0f, k.hp, 100.0f, 32.0f, 4.0f); });
        // Frame from x 84 to 115, rows 50..53; fill from (85, 51), 2 rows high.
        EXPECT_FALSE(Rgb(f.At(84, 50), BLACK_C));
        EXPECT_FALSE(Rgb(f.At(115, 53), BLACK_C));
        EXPECT_TRUE(Rgb(f.At(116, 51), BLACK_C));
        if (k.fill > 0) {
            EXPECT_TRUE(Rgb(f.At(85, 51), k.colour));
            EXPECT_TRUE(Rgb(f.At(85 + k.fill - 1, 52), k.colour));
        }
        EXPECT_FALSE(Rgb(f.At(85 + k.fill, 51), k.colour));
        // The frame's border colour over its dark background, left of the fill.
        EXPECT_TRUE(Near(f.At(84, 51), Over({30, 45, 60, 200}, Over({8, 12, 18, 220}, BLACK_C)), 3));
        EXPECT_TRUE(ColourMask(f, k.colour, 0, 0, W - 1, H - 1).size() == (size_t)(2 * k.fill));
    }
    for (float hp : {0.0f, -5.0f}) {
        Frame f = Render(BLACK_C, [&] { SpriteSheet_DrawHealthBar(100.0f, 50.0f, hp, 100.0f, 32.0f, 4.0f); });
        EXPECT_TRUE(BoxWhere(f, [](Color c) { return !Rgb(c, BLACK_C); }).empty()) << hp;
    }
}

TEST_F(EntityDrawing, UnitHealthBarOnlyWhenDamagedOrSelected) {
    const Color green = {45, 250, 110, 255}, yellow = {255, 215, 0, 255}, red = {255, 50, 50, 255};
    // Ping scout (48 x 48, no turret) at (200, 200): the bar's top edge is
    // at y - 24 - 7 = 169, from x 184; its fill starts at (185, 170).
    struct Case {
        float hp;
        uint8_t selected;
        bool bar;
        Color colour;
    };
    const Case cases[] = {
        {100.0f, 0, false, green}, {100.0f, 1, true, green}, {0.0f, 1, false, green},
        {50.0f, 0, true, yellow},  {25.0f, 0, true, red},    {99.0f, 0, true, green},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.hp << " selected " << (int)k.selected);
        Unit u = MakeUnit(0, 1, 200.0f, 200.0f);
        u.hp = k.hp;
        u.selected = k.selected;
        Frame f = Render(BLACK_C, [&] { SpriteSheet_DrawUnit(&u, 0.0f); });
        if (k.bar) {
            EXPECT_TRUE(Rgb(f.At(185, 170), k.colour));
            EXPECT_FALSE(Rgb(f.At(184, 169), BLACK_C));
        } else {
            // The bar's rows; column 200 carries the selection marker's upper tick.
            for (int y = 166; y <= 172; ++y)
                for (int x = 180; x <= 196; ++x) EXPECT_TRUE(Rgb(f.At(x, y), BLACK_C)) << x << "," << y;
        }
    }
}

TEST_F(EntityDrawing, SelectionMarkerColourByFaction) {
    // r = 0.55 * 48 = 26.4: the left tick runs on row 200 from x 171 to 177,
    // left of the sprite (which starts at x 176) and of the shadow.
    struct Case {
        int faction;
        Color colour;
    };
    const Case cases[] = {{1, {0, 220, 255, 255}}, {3, {255, 45, 65, 255}}, {2, {255, 45, 65, 255}}};
    for (const Case &k : cases) {
        Unit u = MakeUnit(0, k.faction, 200.0f, 200.0f);
        u.selected = 1;
        Frame f = Render(BLACK_C, [&] { SpriteSheet_DrawUnit(&u, 0.0f); });
        EXPECT_TRUE(Rgb(f.At(172, 200), k.colour)) << k.faction;
        EXPECT_TRUE(Rgb(f.At(174, 200), k.colour)) << k.faction;
        EXPECT_TRUE(Rgb(f.At(200, 176), k.colour)) << k.faction;
    }
}

TEST_F(EntityDrawing, OfflineUnitIsTintedAndBadged) {
    const Color amber = {255, 180, 0, 255};
    // The badge's text is the default font's "OFF" at (ix - 7, iy - 4), size 8.
    Frame ref = Render(BLACK_C, [&] { DrawText("OFF", 193, 164, 8, amber); });
    const Mask refText = ColourMask(ref, amber, 180, 150, 220, 180);
    ASSERT_FALSE(refText.empty());

    Unit u = MakeUnit(0, 1, 200.0f, 200.0f);
    Frame on = Render(BLACK_C, [&] { SpriteSheet_DrawUnit(&u, 0.0f); });
    // Ping scout spine light: texel (27, 24) -> screen (203, 200), faction 1 accent.
    EXPECT_TRUE(Rgb(on.At(203, 200), Color{0, 225, 255, 255}));
    EXPECT_TRUE(ColourMask(on, amber, 180, 150, 220, 180).empty());

    u.offline = 1;
    Frame off = Render(BLACK_C, [&] { SpriteSheet_DrawUnit(&u, 0.0f); });
    // Modulated by (120, 130, 145) and laid at alpha 140 over black.
    const Color tinted = {0, (unsigned char)(225 * 130 / 255), (unsigned char)(255 * 145 / 255), 140};
    EXPECT_TRUE(Near(off.At(203, 200), Over(tinted, BLACK_C), 3));
    // Badge centred on (pos.x, y - 24 - 8) = (200, 168).
    EXPECT_EQ(ColourMask(off, amber, 180, 150, 220, 180), refText);
    EXPECT_FALSE(Rgb(off.At(200, 168 + 6), BLACK_C));
}

TEST_F(EntityDrawing, ConstructionBarWithLabelsAndNoHealthBar) {
    // Fusion plant (2 x 2) at tile (2, 3): cx = 144, bar at (100, 126).
    Building b = MakeBuilding(2, 1, 2, 3);
    b.underConstruction = 1;
    b.buildProgress = 0.5f;
    b.buildTime = 20.0f;
    b.hp = 100.0f;  // damaged, yet no health bar while building
    const Color cyan = {0, 220, 255, 255}, text = {200, 220, 240, 220};
    Frame f = Render(BLACK_C, [&] { SpriteSheet_DrawBuilding(&b, 0.0f); });
    // Fill (101, 127), (int)(86 * 0.5) = 43 wide, 5 high.
    EXPECT_TRUE(Rgb(f.At(101, 127), cyan));
    EXPECT_TRUE(Rgb(f.At(143, 131), cyan));
    EXPECT_FALSE(Rgb(f.At(144, 129), cyan));
    EXPECT_FALSE(Rgb(f.At(100, 126), BLACK_C));  // frame
    EXPECT_FALSE(Rgb(f.At(187, 132), BLACK_C));
    EXPECT_TRUE(Rgb(f.At(188, 129), BLACK_C));
    EXPECT_TRUE(ColourMask(f, Color{255, 50, 50, 255}, 0, 0, W - 1, H - 1).empty());

    const int labelW = MeasureText("CONSTRUCTING", 9);
    Frame ref = Render(BLACK_C, [&] {
        DrawText("CONSTRUCTING", 144 - labelW / 2, 116, 9, cyan);
        DrawText("50%", 100, 135, 8, text);
        DrawText("10.0s", 188 - MeasureText("10.0s", 8), 135, 8, text);
    });
    EXPECT_EQ(ColourMask(f, cyan, 60, 100, 230, 125), ColourMask(ref, cyan, 60, 100, 230, 125));
    const Color textOnBlack = Over(text, BLACK_C);
    const Mask refText = ColourMask(ref, textOnBlack, 60, 133, 230, 145);
    ASSERT_FALSE(refText.empty());
    EXPECT_EQ(ColourMask(f, textOnBlack, 60, 133, 230, 145), refText);

    // A negative progress counts as 0: empty fill, "0%", the whole build time left.
    b.buildProgress = -0.3f;
    Frame z = Render(BLACK_C, [&] { SpriteSheet_DrawBuilding(&b, 0.0f); });
    EXPECT_FALSE(Rgb(z.At(101, 127), cyan));
    Frame zr = Render(BLACK_C, [&] {
        DrawText("0%", 100, 135, 8, text);
        DrawText("20.0s", 188 - MeasureText("20.0s", 8), 135, 8, text);
    });
    EXPECT_EQ(ColourMask(z, textOnBlack, 60, 133, 230, 145), ColourMask(zr, textOnBlack, 60, 133, 230, 145));
}

TEST_F(EntityDrawing, ProductionBarReplacesTheHealthBar) {
    // Robotics factory (2 x 2) at tile (6, 3): cx = 336, bar at (292, 126).
    const Color gold = {255, 215, 0, 255}, fill = {255, 205, 10, 255}, more = {0, 230, 255, 255};
    const Color red = {255, 50, 50, 255}, text = {240, 220, 180, 220};
    const Color textOnBlack = Over(text, BLACK_C);
    struct Case {
        int unitType;
        float elapsed, duration;
        int queueCount;
        int fillWidth;
        const char *label, *percent, *remaining;
    };
    const Case cases[] = {
        {1, 2.0f, 8.0f, 3, 21, G_UNIT_CFG[1].nameEn, "25%", "6.0s"},
        {0, 0.0f, 0.0f, 1, 86, G_UNIT_CFG[0].nameEn, "100%", "0.0s"},
        // Overrun: a full bar and no negative time left.
        {2, 9.0f, 8.0f, 1, 86, G_UNIT_CFG[2].nameEn, "100%", "0.0s"},
        {9, 1.0f, 4.0f, 2, 21, "PRODUCING", "25%", "3.0s"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.label);
        Building b = MakeBuilding(6, 2, 6, 3);
        b.hp = 200.0f;  // damaged: a red health bar if it were drawn
        b.queueCount = k.queueCount;
        b.queue[0] = ProductionSlot{k.unitType, k.elapsed, k.duration};
        Frame f = Render(BLACK_C, [&] { SpriteSheet_DrawBuilding(&b, 0.0f); });
        EXPECT_TRUE(Rgb(f.At(293, 127), fill));
        EXPECT_TRUE(Rgb(f.At(293 + k.fillWidth - 1, 131), fill));
        if (k.fillWidth < 86) {
            EXPECT_FALSE(Rgb(f.At(293 + k.fillWidth, 129), fill));
        }
        EXPECT_TRUE(ColourMask(f, red, 0, 0, W - 1, H - 1).empty());

        Frame ref = Render(BLACK_C, [&] {
            DrawText(k.label, 336 - MeasureText(k.label, 9) / 2, 116, 9, gold);
            DrawText(k.percent, 292, 135, 8, text);
            DrawText(k.remaining, 380 - MeasureText(k.remaining, 8), 135, 8, text);
            if (k.queueCount > 1) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "[+%d]", k.queueCount - 1);
                DrawText(buf, 384, 126, 9, more);
            }
        });
        EXPECT_EQ(ColourMask(f, gold, 200, 100, W - 1, 125), ColourMask(ref, gold, 200, 100, W - 1, 125));
        EXPECT_EQ(ColourMask(f, textOnBlack, 200, 133, W - 1, 145), ColourMask(ref, textOnBlack, 200, 133, W - 1, 145));
        const Mask moreMask = ColourMask(ref, more, 381, 100, W - 1, 145);
        EXPECT_EQ(ColourMask(f, more, 381, 100, W - 1, 145), moreMask);
        EXPECT_EQ(moreMask.empty(), k.queueCount == 1);
    }

    // Idle and damaged: the health bar, 48 x 5 at (cx, tileY * 48 - 18), 20 % -> red.
    Building idle = MakeBuilding(6, 2, 6, 3);
    idle.hp = 200.0f;
    Frame f = Render(BLACK_C, [&] { SpriteSheet_DrawBuilding(&idle, 0.0f); });
    EXPECT_TRUE(Rgb(f.At(313, 127), red));
    EXPECT_TRUE(Rgb(f.At(313 + 9 - 1, 129), red));
    EXPECT_FALSE(Rgb(f.At(313 + 9, 128), red));
    // Full health and idle: no bar at all.
    idle.hp = idle.maxHp;
    Frame full = Render(BLACK_C, [&] { SpriteSheet_DrawBuilding(&idle, 0.0f); });
    EXPECT_TRUE(BoxWhere(full, [](Color c) { return !Rgb(c, BLACK_C); }).y0 > 140);
}

TEST_F(EntityDrawing, GhostShowsFactionOneTextureTintedByValidity) {
    // Fusion plant ghost at tile (3, 3): texture from (144, 144). Texel
    // (54, 54) is the reactor's accent: faction 1 cyan (0, 225, 255).
    struct Case {
        bool valid;
        Color tint;
        Color fill;
    };
    const Case cases[] = {
        {true, {100, 230, 255, 110}, {0, 220, 255, 59}},
        {false, {255, 100, 120, 110}, {255, 45, 65, 59}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.valid);
        Frame f = Render(BLACK_C, [&] { SpriteSheet_DrawGhostBuilding(2, 3, 3, k.valid, 0.0f); });
        // A transparent texel of the base inside the first tile shows the fill.
        const Color fillOnBlack = Over(k.fill, BLACK_C);
        EXPECT_TRUE(Near(f.At(146, 146), fillOnBlack, 2));
        // The accent texel: cyan modulated by the tint, laid at alpha 110 over the fill.
        const Color accent = {0, 225, 255, 255};
        const Color modulated = {(unsigned char)(accent.r * k.tint.r / 255), (unsigned char)(accent.g * k.tint.g / 255),
                                 (unsigned char)(accent.b * k.tint.b / 255), 110};
        const Color fillHere = Over(k.fill, BLACK_C);
        EXPECT_TRUE(Near(f.At(198, 198), Over(modulated, fillHere), 4));
    }
    // Bad types and an uninitialised sheet draw nothing.
    for (int type : {-1, 10}) {
        Frame f = Render(BLACK_C, [&] { SpriteSheet_DrawGhostBuilding(type, 3, 3, true, 0.0f); });
        EXPECT_TRUE(BoxWhere(f, [](Color c) { return !Rgb(c, BLACK_C); }).empty());
    }
}

TEST_F(EntityDrawing, CompilerBeamsReachOnlyWithin150) {
    EntityManager_Init();
    // Laser turret (1 x 1) at tile (8, 2): footprint x 384..432, y 96..144.
    Building *site = EntityManager_SpawnBuilding(9, 1, 8, 2, false);
    ASSERT_NE(site, nullptr);
    Unit *buddy = EntityManager_SpawnUnit(0, 1, 340.0f, 250.0f);
    ASSERT_NE(buddy, nullptr);
    // The beams' bright core crosses column 316 near row 120.
    auto beamAt316 = [](const Frame &f) {
        for (int y = 100; y <= 140; ++y) {
            const Color c = f.At(316, y);
            if (c.g > 200 && c.r > 120) return true;
        }
        return false;
    };
    struct Case {
        float x;
        int targetBuilding, targetUnit;
        bool beams;
    };
    const Case cases[] = {
        {234.0f, site->id, -1, true},    // nearest edge exactly 150 away
        {233.0f, site->id, -1, false},   // 151
        {234.0f, 9999, buddy->id, false},  // a dead building target does not fall back to the unit
        {234.0f, -1, -1, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << " " << k.targetBuilding << " " << k.targetUnit);
        Unit u = MakeUnit(6, 1, k.x, 120.0f);
        u.targetBuildingId = k.targetBuilding;
        u.targetUnitId = k.targetUnit;
        Frame f = Render(BLACK_C, [&] { SpriteSheet_DrawUnit(&u, 0.0f); });
        EXPECT_EQ(beamAt316(f), k.beams);
    }
    // A unit target (no building target) within reach: beams toward the unit.
    Unit u = MakeUnit(6, 1, 340.0f, 150.0f);
    u.targetUnitId = buddy->id;
    Frame f = Render(BLACK_C, [&] { SpriteSheet_DrawUnit(&u, 0.0f); });
    // The emitters sit 15 ahead of (340, 150) along +x, so the beams cross
    // row 200 a few pixels right of the column they end in.
    bool crossed = false;
    for (int x = 335; x <= 360; ++x) crossed = crossed || (f.At(x, 200).g > 200 && f.At(x, 200).r > 120);
    EXPECT_TRUE(crossed);
    EntityManager_Init();
}

TEST_F(EntityDrawing, NothingForBadRecords) {
    Unit u = MakeUnit(0, 1, 200.0f, 200.0f);
    Building b = MakeBuilding(0, 1, 2, 2);
    auto blank = [](const Frame &f) { return BoxWhere(f, [](Color c) { return !Rgb(c, BLACK_C); }).empty(); };
    EXPECT_TRUE(blank(Render(BLACK_C, [&] { SpriteSheet_DrawUnit(nullptr, 0.0f); })));
    EXPECT_TRUE(blank(Render(BLACK_C, [&] { SpriteSheet_DrawBuilding(nullptr, 0.0f); })));
    for (int type : {-1, 7}) {
        u.type = type;
        EXPECT_TRUE(blank(Render(BLACK_C, [&] { SpriteSheet_DrawUnit(&u, 0.0f); }))) << type;
    }
    u.type = 0;
    u.active = 0;
    EXPECT_TRUE(blank(Render(BLACK_C, [&] { SpriteSheet_DrawUnit(&u, 0.0f); })));
    b.type = 10;
    EXPECT_TRUE(blank(Render(BLACK_C, [&] { SpriteSheet_DrawBuilding(&b, 0.0f); })));
    b.type = 0;
    b.active = 0;
    EXPECT_TRUE(blank(Render(BLACK_C, [&] { SpriteSheet_DrawBuilding(&b, 0.0f); })));
    // Drawn, then the sheet closes: nothing more is drawn until it opens again.
    u.active = 1;
    b.active = 1;
    EXPECT_FALSE(blank(Render(BLACK_C, [&] { SpriteSheet_DrawUnit(&u, 0.0f); })));
    SpriteSheet_Close();
    EXPECT_TRUE(blank(Render(BLACK_C, [&] {
        SpriteSheet_DrawUnit(&u, 0.0f);
        SpriteSheet_DrawBuilding(&b, 0.0f);
        SpriteSheet_DrawGhostBuilding(0, 2, 2, true, 0.0f);
    })));
    SpriteSheet_Init();
    EXPECT_FALSE(blank(Render(BLACK_C, [&] { SpriteSheet_DrawBuilding(&b, 0.0f); })));
}

TEST_F(EntityDrawing, MuzzleFlashSitsAtTheBarrelTip) {
    // The flash's translucent yellow disc (radius 7.5 for units, 10 for
    // turrets) centres on the barrel tip; its box matches the flash drawn there.
    auto isFlash = [](Color c) { return c.r > 150 && c.g > 120 && c.b < 130; };
    auto sameBox = [](const Box &a, const Box &b) { return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1; };
    struct UnitCase {
        int type;
        float angle, length;
    };
    const UnitCase units[] = {{0, 0.0f, 18.0f}, {1, 0.0f, 14.0f}, {3, 0.0f, 20.0f},
                              {4, 0.0f, 22.0f}, {5, 1.5707964f, 18.0f}, {2, 3.1415927f, 18.0f}};
    for (const UnitCase &k : units) {
        SCOPED_TRACE(k.type);
        Unit u = MakeUnit(k.type, 1, 200.0f, 180.0f);
        u.turretAngle = k.angle;
        u.muzzleFlashTimer = 0.05f;
        const float tipX = 200.0f + k.length * std::cos(k.angle), tipY = 180.0f + k.length * std::sin(k.angle);
        const int fx = (int)tipX, fy = (int)tipY;
        Frame f = Render(BLACK_C, [&] { SpriteSheet_DrawUnit(&u, 0.0f); });
        // The reference is the flash as designed (white core, yellow disc,
        // cross strokes) placed at the expected tip: the strokes cover the
        // disc's outermost sliver, so a bare disc would not match.
        Frame ref = Render(BLACK_C, [&] {
            DrawCircle(fx, fy, 4.5f, WHITE);
            DrawCircle(fx, fy, 7.5f, Color{255, 230, 80, 200});
            const Color stroke = {255, 255, 200, 240};
            DrawLineEx(Vector2{tipX - 10.0f, tipY}, Vector2{tipX + 10.0f, tipY}, 2.0f, stroke);
            DrawLineEx(Vector2{tipX, tipY - 10.0f}, Vector2{tipX, tipY + 10.0f}, 2.0f, stroke);
        });
        EXPECT_TRUE(sameBox(BoxWhere(f, isFlash), BoxWhere(ref, isFlash)));
        u.muzzleFlashTimer = 0.0f;
        Frame none = Render(BLACK_C, [&] { SpriteSheet_DrawUnit(&u, 0.0f); });
        EXPECT_TRUE(BoxWhere(none, isFlash).empty());
    }
    struct BuildingCase {
        int type;
        float length;
    };
    for (const BuildingCase &k : {BuildingCase{8, 24.0f}, BuildingCase{9, 16.0f}}) {
        SCOPED_TRACE(k.type);
        Building b = MakeBuilding(k.type, 1, 3, 2);
        b.muzzleFlashTimer = 0.05f;
        b.turretAngle = 0.0f;
        const float cx = 144.0f + 24.0f * (float)b.widthTiles, cy = 96.0f + 24.0f * (float)b.heightTiles;
        Frame f = Render(BLACK_C, [&] { SpriteSheet_DrawBuilding(&b, 0.0f); });
        Frame ref = Render(BLACK_C, [&] {
            const int px = (int)(cx + k.length), py = (int)cy;
            DrawCircle(px, py, 6.0f, WHITE);
            DrawCircle(px, py, 10.0f, Color{255, 230, 80, 220});
            const Color stroke = {255, 255, 180, 240};
            DrawLineEx(Vector2{(float)px - 12.0f, (float)py}, Vector2{(float)px + 12.0f, (float)py}, 2.5f, stroke);
            DrawLineEx(Vector2{(float)px, (float)py - 12.0f}, Vector2{(float)px, (float)py + 12.0f}, 2.5f, stroke);
        });
        EXPECT_TRUE(sameBox(BoxWhere(f, isFlash), BoxWhere(ref, isFlash)));
    }
}

TEST_F(EntityDrawing, HubRangeRingOnlyWhenOnlineAndBuiltRelayAntennaAlwaysTurns) {
    // Maintenance hub centred at (432, 336): its 336-unit range ring passes
    // (96, 336), far from the building itself.
    auto ringNear = [](const Frame &f) {
        for (int y = 330; y <= 342; ++y)
            for (int x = 92; x <= 100; ++x)
                if (!Rgb(f.At(x, y), BLACK_C)) return true;
        return false;
    };
    Building hub = MakeBuilding(5, 1, 8, 6);
    EXPECT_TRUE(ringNear(Render(BLACK_C, [&] { SpriteSheet_DrawBuilding(&hub, 0.0f); })));
    hub.offline = 1;
    EXPECT_FALSE(ringNear(Render(BLACK_C, [&] { SpriteSheet_DrawBuilding(&hub, 0.0f); })));
    hub.offline = 0;
    hub.underConstruction = 1;
    hub.buildTime = 10.0f;
    EXPECT_FALSE(ringNear(Render(BLACK_C, [&] { SpriteSheet_DrawBuilding(&hub, 0.0f); })));

    // Relay centred at (240, 192): the antenna's light (prop texel (24, 6))
    // sits 18 above the centre at t = 0 and, after 2 s at 45 degrees per
    // second, 18 to the right. Offline it is dimmed but still turns.
    for (uint8_t offline : {0, 1}) {
        SCOPED_TRACE((int)offline);
        Building relay = MakeBuilding(1, 3, 4, 3);
        relay.offline = offline;
        Frame t0 = Render(BLACK_C, [&] { SpriteSheet_DrawBuilding(&relay, 0.0f); });
        Frame t2 = Render(BLACK_C, [&] { SpriteSheet_DrawBuilding(&relay, 2.0f); });
        auto cyanish = [](Color c) { return c.b > c.r + 60 && c.g > c.r + 40; };
        EXPECT_TRUE(cyanish(t0.At(240, 174)));
        EXPECT_FALSE(cyanish(t0.At(258, 192)));
        EXPECT_TRUE(cyanish(t2.At(258, 192)));
        EXPECT_FALSE(cyanish(t2.At(240, 174)));
        if (!offline) {
            EXPECT_TRUE(Rgb(t0.At(240, 174), Color{0, 225, 255, 255}));
        } else {
            // The offline tint dims the antenna like the base: translucent, darker.
            EXPECT_LT(t0.At(240, 174).b, 200);
        }
    }
}

TEST_F(EntityDrawing, OfflineBuildingBadgeIdleAndUnderConstruction) {
    const Color amber = {255, 180, 0, 255};
    // Laser turret (1 x 1) at tile (4, 5): centre (216, 264), badge centred
    // on (216, 264 - 24 - 8) = (216, 232), its text at (209, 228).
    Frame ref = Render(BLACK_C, [&] { DrawText("OFF", 209, 228, 8, amber); });
    const Mask refText = ColourMask(ref, amber, 190, 215, 240, 250);
    ASSERT_FALSE(refText.empty());

    Building b = MakeBuilding(9, 1, 4, 5);
    Frame online = Render(BLACK_C, [&] { SpriteSheet_DrawBuilding(&b, 0.0f); });
    EXPECT_TRUE(ColourMask(online, amber, 150, 150, 300, 300).empty());

    b.offline = 1;
    Frame idle = Render(BLACK_C, [&] { SpriteSheet_DrawBuilding(&b, 0.0f); });
    EXPECT_EQ(ColourMask(idle, amber, 190, 215, 240, 250), refText);
    // Its ring of radius 8 reaches column 216 - 8 and row 232 - 8.
    const Box ring = BoxWhere(idle, [](Color c) { return Rgb(c, Color{255, 170, 0, 255}); });
    EXPECT_EQ(ring.x0, 208);
    EXPECT_EQ(ring.y0, 224);

    // Under construction the badge still shows, between the bar and the scaffold.
    b.underConstruction = 1;
    b.buildProgress = 0.25f;
    b.buildTime = 8.0f;
    Frame building = Render(BLACK_C, [&] { SpriteSheet_DrawBuilding(&b, 0.0f); });
    EXPECT_EQ(ColourMask(building, amber, 190, 215, 240, 250), refText);
    EXPECT_TRUE(Rgb(building.At(173, 223), Color{0, 220, 255, 255}));  // bar fill from (bx + 1, by + 1)
}

TEST_F(EntityDrawing, BuildingShadowPropsPulseAndScaffold) {
    auto sameBox = [](const Box &a, const Box &b) { return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1; };
    // Battery nexus (2 x 2) at tile (2, 2), its base hidden: only the shadow,
    // centred 3 right and 4 down of (144, 144), radii 0.52 * 96, alpha 160.
    {
        HideTexture base(SPRITE_BUILDING_BASE, 0, 4);
        Building b = MakeBuilding(4, 1, 2, 2);
        auto isShade = [](Color c) { return !Rgb(c, WHITE_C); };
        Frame f = Render(WHITE_C, [&] { SpriteSheet_DrawBuilding(&b, 0.0f); });
        ASSERT_FALSE(BoxWhere(f, isShade).empty());
        // The owner's corner marks lie just outside the rim: only the
        // shadow's own colour counts here.
        auto isShadow = [](Color c) { return Near(c, Over({6, 8, 12, 160}, WHITE_C), 3); };
        EXPECT_EQ(EllipseMisses(f, 147, 148, 49.92f, 49.92f, isShadow), 0);

        // Under construction: a two-pixel scaffold frame inset by 4 with its
        // diagonals; the welding spark only while sin(18 t) > 0.2.
        b.underConstruction = 1;
        b.buildProgress = 0.5f;
        b.buildTime = 10.0f;
        Frame s0 = Render(BLACK_C, [&] { SpriteSheet_DrawBuilding(&b, 0.0f); });
        EXPECT_GT(s0.At(120, 100).g, 80);
        EXPECT_GT(s0.At(120, 101).g, 80);
        EXPECT_LT(s0.At(120, 102).g, 30);
        EXPECT_GT(s0.At(101, 120).g, 80);
        EXPECT_LT(s0.At(102, 120).g, 30);
        EXPECT_GT(s0.At(144, 144).g, 80);  // where the diagonals cross
        auto sparkIn = [](const Frame &f) {
            for (int y = 100; y <= 188; ++y)
                for (int x = 100; x <= 188; ++x)
                    if (f.At(x, y).r > 120) return true;
            return false;
        };
        EXPECT_FALSE(sparkIn(s0));  // sin(0) = 0
        // t = pi/36: sin(18 t) = 1; the spark sits at
        // (100 + (0.35 cos(8t) + 0.5) * 88, 100 + (0.35 sin(8t) + 0.5) * 88) = (167, 163).
        Frame s1 = Render(BLACK_C, [&] { SpriteSheet_DrawBuilding(&b, 0.08726646f); });
        EXPECT_GT(s1.At(167, 163).r, 120);
        EXPECT_GT(s1.At(167, 163).b, 240);
    }
    // Wafer foundry: the wafer turns about (cx, cy + 8) = (144, 152).
    {
        HideTexture base(SPRITE_BUILDING_BASE, 0, 3);
        Building b = MakeBuilding(3, 1, 2, 2);
        Frame f = Render(BLACK_C, [&] { SpriteSheet_DrawBuilding(&b, 0.0f); });
        const Box gold = BoxWhere(f, [](Color c) { return c.r > 200 && c.g > 150 && c.b < 100; });
        ASSERT_FALSE(gold.empty());
        EXPECT_NEAR(gold.cx(), 144.0f, 1.0f);
        EXPECT_NEAR(gold.cy(), 152.0f, 1.0f);
    }
    // Fusion plant: the pulsing ring at t = 0 has p = 0.85: radius 10.2, alpha 136.
    {
        HideTexture base(SPRITE_BUILDING_BASE, 0, 2);
        Building b = MakeBuilding(2, 1, 2, 2);
        // The ring, not the owner's opaque corner marks.
        auto isRing = [](Color c) { return c.b > 60 && !Rgb(c, Color{0, 225, 255, 255}); };
        Frame f = Render(BLACK_C, [&] { SpriteSheet_DrawBuilding(&b, 0.0f); });
        Frame ref = Render(BLACK_C, [&] { DrawCircleLines(144, 144, 10.2f, Color{0, 220, 255, 136}); });
        ASSERT_FALSE(BoxWhere(f, isRing).empty());
        EXPECT_TRUE(sameBox(BoxWhere(f, isRing), BoxWhere(ref, isRing)));
    }
}

TEST_F(EntityDrawing, GhostCellsAndCornerFlags) {
    // Fusion plant ghost (2 x 2) at tile (3, 3), its texture hidden. At t = 0,
    // p = 0.85: fill alpha 59, line alpha 178. Each cell's fill stays one
    // pixel inside its own border, so the two borders between cells show
    // the line colour straight over the background.
    HideTexture base(SPRITE_BUILDING_BASE, 0, 2);
    const Color fill = {0, 220, 255, 59}, line = {0, 240, 255, 178};
    Frame f = Render(BLACK_C, [&] { SpriteSheet_DrawGhostBuilding(2, 3, 3, true, 0.0f); });
    EXPECT_TRUE(Near(f.At(191, 170), Over(line, BLACK_C), 4));
    EXPECT_TRUE(Near(f.At(192, 170), Over(line, BLACK_C), 4));
    EXPECT_TRUE(Near(f.At(170, 170), Over(fill, BLACK_C), 3));
    // Flags rise 20 above each corner to a white knob: (144, 124), (240, 124),
    // (144, 220), (240, 220).
    for (const std::pair<int, int> &knob : {std::pair<int, int>{144, 124}, {240, 124}, {144, 220}, {240, 220}}) {
        SCOPED_TRACE(testing::Message() << knob.first << "," << knob.second);
        EXPECT_TRUE(Near(f.At(knob.first, knob.second - 2), WHITE_C, 8));
    }
    // Above the upper knobs nothing is drawn.
    EXPECT_TRUE(Rgb(f.At(144, 118), BLACK_C));
    EXPECT_TRUE(Rgb(f.At(240, 118), BLACK_C));
}

TEST_F(EntityDrawing, CompilerCoreAndBeamEmitters) {
    // Textures hidden, so the core glow and the beams stand alone.
    HideTexture chassis(SPRITE_UNIT_CHASSIS, 0, 6);
    HideTexture turret(SPRITE_UNIT_TURRET, 0, 6);
    EntityManager_Init();
    Unit *mark = EntityManager_SpawnUnit(0, 1, 300.0f, 150.0f);
    ASSERT_NE(mark, nullptr);
    Unit u = MakeUnit(6, 1, 200.0f, 150.0f);
    u.targetUnitId = mark->id;
    // Only the compiler is drawn; the target just has to be alive.
    Frame f = Render(BLACK_C, [&] { SpriteSheet_DrawUnit(&u, 0.0f); });
    // The white dot of radius 1.8 over the glow of radius 2.8, both about
    // the corner point (200, 150), so the dot's pixels are (198..199, 148..150).
    EXPECT_TRUE(Near(f.At(199, 149), WHITE_C, 8));
    EXPECT_TRUE(Near(f.At(198, 150), WHITE_C, 8));
    EXPECT_FALSE(Near(f.At(201, 149), WHITE_C, 8));
    // Emitters 15 ahead, 0.35 rad to either side: (214.1, 144.9) and (214.1, 155.1).
    // Nothing of the beams between the centre and the emitters...
    auto beamInColumn = [&](int x) {
        for (int y = 138; y <= 162; ++y)
            if (f.At(x, y).g > 100) return true;
        return false;
    };
    EXPECT_FALSE(beamInColumn(208));
    // ...and both beams just past them.
    EXPECT_TRUE(beamInColumn(218));
    int rowsAbove = 0, rowsBelow = 0;
    for (int y = 138; y <= 162; ++y) {
        if (f.At(218, y).g > 100) (y < 150 ? rowsAbove : rowsBelow)++;
    }
    EXPECT_GT(rowsAbove, 0);
    EXPECT_GT(rowsBelow, 0);
    EntityManager_Init();
}

// Every building wears its owner's accent in four corner brackets just
// inside its footprint, also the types whose textures carry no faction
// colour; the texture itself is drawn as before.
TEST_F(EntityDrawing, EveryBuildingShowsItsOwnerInItsCorners) {
    for (int type : {BUILDING_WAFER_FOUNDRY, BUILDING_BATTERY_NEXUS, BUILDING_MAINTENANCE_HUB,
                     BUILDING_HEAVY_WAR_FACTORY, BUILDING_SUPERCOMPUTE_HQ, BUILDING_LASER_TURRET}) {
        for (int faction = 1; faction <= 3; faction++) {
            Building b = MakeBuilding(type, faction, 2, 2);
            Frame f = Render(BLACK_C, [&] { SpriteSheet_DrawBuilding(&b, 0.0f); });
            const int x0 = 96 + 2, y0 = 96 + 2;
            const int x1 = 96 + 48 * b.widthTiles - 3, y1 = 96 + 48 * b.heightTiles - 3;
            // The arm of each corner bracket, 6 pixels along its edge.
            const std::pair<int, int> probes[4] = {{x0 + 6, y0}, {x1 - 6, y0}, {x0 + 6, y1}, {x1 - 6, y1}};
            for (const auto &q : probes)
                EXPECT_TRUE(Rgb(f.At(q.first, q.second), Canvas_GetPalette(faction).accent))
                    << "type " << type << " faction " << faction << " at " << q.first << "," << q.second;
        }
    }
}
