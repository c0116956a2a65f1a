// Sprites are drawn as only the part their recipes painted. On SDL's GL
// renderer (the offscreen driver, as the game runs), a unit, a building and
// their turrets drawn that way light the pixels of their whole textures
// drawn centred, at every turn, at whole and fractional positions. The two
// quads have different corners, so a pixel whose centre falls within the
// rasteriser's precision of a texel's edge may pick the texel on the other
// side: a few pixels of a sprite (of the hundreds it lights), no more.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/platform.h"
#include "platform/platform_sys.h"
#include "platform/platform_test.h"
#include "render/sprite_sheet.h"
#include "render/sprite_sheet_draw.h"
#include "sim/entity_manager.h"
#include "support/frame.h"
#include "support/sprite_slots.h"
#include "support/video_driver.h"

namespace {

constexpr int W = 320, H = 240;

class SpriteTrimGl : public ::testing::Test {
protected:
    void SetUp() override {
        InitWindow(W, H, "sprite trim gl");
        ASSERT_TRUE(IsWindowReady());
        PlatformRenderInfo info{};
        Platform_GetRenderInfo(&info);
        if (std::string(info.name) != "opengl") GTEST_SKIP() << "no GL renderer here: " << info.name;
        EntityManager_Init();
        SpriteSheet_Init();
    }
    void TearDown() override {
        SpriteSheet_Close();
        CloseWindow();
    }
    static Frame Render(const std::function<void()> &draw) { return RenderFrame(W, H, Color{0, 0, 0, 255}, draw); }
    static void DrawWhole(Texture2D tex, float x, float y, float deg) {
        const float w = (float)tex.width, h = (float)tex.height;
        DrawTexturePro(tex, {0, 0, w, h}, {x, y, w, h}, {w / 2, h / 2}, deg, WHITE);
    }
    // Pixels that differ, leaving out those within `skip` of (cx, cy).
    static int Differing(const Frame &a, const Frame &b, int cx = 0, int cy = 0, int skip = 0) {
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (std::abs(x - cx) > skip || std::abs(y - cy) > skip) n += !SameColour(a.At(x, y), b.At(x, y));
        return n;
    }
    ScopedVideoDriver driver{"offscreen"};
};

}  // namespace

TEST_F(SpriteTrimGl, UnitsDrawTheSamePixelsAsTheirWholeTextures) {
    for (int type = 0; type < UNIT_TYPE_COUNT; ++type) {
        const Texture2D chassis = SpriteSheet_GetTexture(SPRITE_UNIT_CHASSIS, 1, type);
        const Texture2D turret = SpriteSheet_GetTexture(SPRITE_UNIT_TURRET, 1, type);
        for (float deg : {0.0f, 17.0f, 45.0f, 90.0f, 133.3f, 210.0f, 301.7f})
        for (Vector2 at : {Vector2{150.0f, 120.0f}, Vector2{150.3f, 120.7f}}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " at " << deg << " degrees, x " << at.x);
            Unit u{};
            u.id = 1;
            u.active = 1;
            u.type = type;
            u.faction = 2;
            u.pos = at;
            u.hp = u.maxHp = 100.0f;
            u.targetUnitId = u.targetBuildingId = -1;
            u.bodyAngle = deg / 57.2957795f;
            u.turretAngle = (deg + 40.0f) / 57.2957795f;
            const Frame trimmed = Render([&] { SpriteSheet_DrawUnit(&u, 0.0f); });
            const Frame whole = Render([&] {
                {
                    HideTexture c(SPRITE_UNIT_CHASSIS, 1, type), t(SPRITE_UNIT_TURRET, 1, type);
                    SpriteSheet_DrawUnit(&u, 0.0f);  // the shadow and the overlays
                }
                DrawWhole(chassis, u.pos.x, u.pos.y, deg);
                if (turret.id != 0) DrawWhole(turret, u.pos.x, u.pos.y, deg + 40.0f);
            });
            // The compiler's glowing core goes over its sprites, here under
            // them: its few pixels about the centre are left out.
            const int skip = type == UNIT_COMPILER ? 5 : 0;
            EXPECT_LE(Differing(trimmed, whole, (int)u.pos.x, (int)u.pos.y, skip), 8);
        }
    }
}

TEST_F(SpriteTrimGl, BuildingsDrawTheSamePixelsAsTheirWholeTextures) {
    // The HQ (3 x 3), a laser turret (1 x 1, with a turning head) and the
    // quantum relay (its antenna turns).
    for (int type : {0, 9, 1}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        EntityManager_Init();
        Building *b = EntityManager_SpawnBuilding(type, 1, 1, 1, true);
        ASSERT_NE(b, nullptr);
        b->turretAngle = 0.7f;
        const Texture2D base = SpriteSheet_GetTexture(SPRITE_BUILDING_BASE, 0, type);
        const Texture2D head = SpriteSheet_GetTexture(SPRITE_BUILDING_TURRET, 0, type);
        const Texture2D prop = SpriteSheet_GetTexture(SPRITE_BUILDING_PROP, 0, type);
        const float w = (float)(TILE_SIZE * b->widthTiles), h = (float)(TILE_SIZE * b->heightTiles);
        const float cx = (float)(TILE_SIZE * b->tileX) + w / 2, cy = (float)(TILE_SIZE * b->tileY) + h / 2;
        const float t = 0.3f;
        const Frame trimmed = Render([&] { SpriteSheet_DrawBuilding(b, t); });
        const Frame whole = Render([&] {
            HideTexture hb(SPRITE_BUILDING_BASE, 0, type), hh(SPRITE_BUILDING_TURRET, 0, type),
                hp(SPRITE_BUILDING_PROP, 0, type);
            // Shadow first, then the base, as the building draws them; the
            // turning parts and the corner marks go on top.
            SpriteSheet_DrawBuilding(b, t);
            DrawWhole(base, cx, cy, 0.0f);
            if (prop.id != 0) DrawWhole(prop, cx, cy, 45.0f * t);
            if (head.id != 0) DrawWhole(head, cx, cy, b->turretAngle * 57.2957763671875f);
        });
        // The whole picture draws its base over the marks the building drew
        // first; compare only what both cover the same way: the base and
        // what turns above it lie inside the footprint's inner part.
        int differing = 0;
        for (int y = (int)(cy - h / 2) + 14; y < (int)(cy + h / 2) - 14; ++y)
            for (int x = (int)(cx - w / 2) + 14; x < (int)(cx + w / 2) - 14; ++x)
                differing += !SameColour(trimmed.At(x, y), whole.At(x, y));
        EXPECT_LE(differing, 8);
    }
}
