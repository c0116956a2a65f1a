// The effects manager: pool recycling, spawn recipes, the update, the three
// drawing layers read back from a headless frame, the projectile looks and
// their trails, and the construction sparks of the entity update.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/platform_sys.h"
#include "platform/platform_test.h"
#include "render/fx_manager.h"
#include "shell/config.h"
#include "sim/combat.h"
#include "sim/entity_manager.h"
#include "sim/pathfinder.h"

namespace {

constexpr int W = 320;
constexpr int H = 240;

// A fresh, empty manager: Init clears the pools only on its first call, so
// closing first is what empties them.
void FreshPools() {
    FXManager_Close();
    FXManager_Init();
    GameRand_Reset();
}

int ActiveParticles() {
    int n = 0;
    const FxParticle *p = FXManager_GetParticles(&n);
    int active = 0;
    for (int i = 0; i < n; i++) active += p[i].active ? 1 : 0;
    return active;
}

bool SameColour(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

class FxPools : public ::testing::Test {
protected:
    void SetUp() override { FreshPools(); }
};

TEST_F(FxPools, AFullPoolRecyclesSlotZeroEveryTime) {
    const Color fill = {10, 20, 30, 255};
    FXManager_SpawnSparks(0.0f, 0.0f, FX_MAX_PARTICLES, fill);
    ASSERT_EQ(ActiveParticles(), FX_MAX_PARTICLES);
    const FxParticle *p = FXManager_GetParticles(nullptr);

    const Color first = {200, 1, 1, 255}, second = {1, 200, 1, 255};
    FXManager_SpawnSparks(50.0f, 60.0f, 1, first);
    EXPECT_TRUE(SameColour(p[0].color, first));
    EXPECT_EQ(p[0].pos.x, 50.0f);
    EXPECT_EQ(p[0].age, 0.0f);
    FXManager_SpawnSparks(70.0f, 80.0f, 1, second);
    EXPECT_TRUE(SameColour(p[0].color, second));  // slot 0 again, not slot 1
    EXPECT_TRUE(SameColour(p[1].color, fill));
    EXPECT_EQ(ActiveParticles(), FX_MAX_PARTICLES);

    // Explosions and rings recycle the same way.
    for (int i = 0; i < FX_MAX_EXPLOSIONS + 1; i++) FXManager_SpawnExplosion((float)i, 0.0f, 10.0f, fill);
    const FxExplosion *e = FXManager_GetExplosions(nullptr);
    const FxShockwave *s = FXManager_GetShockwaves(nullptr);
    EXPECT_EQ(e[0].pos.x, (float)FX_MAX_EXPLOSIONS);
    EXPECT_EQ(e[1].pos.x, 1.0f);
    EXPECT_EQ(s[0].pos.x, (float)FX_MAX_EXPLOSIONS);
    EXPECT_EQ(s[1].pos.x, 1.0f);

    // A freed slot is taken before slot 0 again.
    FreshPools();
    FXManager_SpawnSparks(0.0f, 0.0f, 3, fill);
    FXManager_Update(10.0f);
    EXPECT_EQ(ActiveParticles(), 0);
    FXManager_SpawnSparks(0.0f, 0.0f, 2, first);
    EXPECT_TRUE(p[0].active && p[1].active && !p[2].active);
}

TEST_F(FxPools, ExplosionRadiusDefaultsTo28) {
    struct Case {
        float given, fireball, ring;
    };
    const Case cases[] = {{0.0f, 28.0f, 37.8f}, {-5.0f, 28.0f, 37.8f}, {50.0f, 50.0f, 67.5f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given);
        FreshPools();
        FXManager_SpawnExplosion(100.0f, 200.0f, c.given, {1, 2, 3, 4});
        const FxExplosion &e = FXManager_GetExplosions(nullptr)[0];
        const FxShockwave &s = FXManager_GetShockwaves(nullptr)[0];
        ASSERT_TRUE(e.active && s.active);
        EXPECT_FLOAT_EQ(e.maxRadius, c.fireball);
        EXPECT_FLOAT_EQ(e.radius, 4.0f);
        EXPECT_FLOAT_EQ(e.duration, 0.65f);
        EXPECT_TRUE(SameColour(e.color, {1, 2, 3, 4}));
        EXPECT_NEAR(s.maxRadius, c.ring, 1e-4f);
        EXPECT_FLOAT_EQ(s.duration, 0.32f);
        EXPECT_EQ(s.style, FX_RING_BURST);
        // Eight smoke puffs, then sixteen sparks alternating yellow and orange.
        EXPECT_EQ(ActiveParticles(), 24);
        const FxParticle *p = FXManager_GetParticles(nullptr);
        for (int i = 0; i < 8; i++) {
            EXPECT_LT(p[i].color.r, 100);
            EXPECT_EQ(p[i].color.a, 200);
            EXPECT_GE(p[i].size, c.fireball * 0.25f - 1e-4f);
            EXPECT_LE(p[i].size, c.fireball * 0.45f + 1e-4f);
        }
        for (int i = 8; i < 24; i++) {
            const Color want = (i - 8) % 2 == 0 ? Color{255, 230, 90, 255} : Color{255, 110, 30, 255};
            EXPECT_TRUE(SameColour(p[i].color, want)) << i;
            const float speed = hypotf(p[i].vel.x, p[i].vel.y);
            EXPECT_GE(speed, 60.0f - 1e-3f);
            EXPECT_LE(speed, 4.5f * c.fireball + 1e-3f);
        }
    }
}

TEST_F(FxPools, DefaultRadiiOfTheUnusedRings) {
    FXManager_SpawnNaniteRipple(0.0f, 0.0f, 0.0f);
    FXManager_SpawnEmpShockwave(0.0f, 0.0f, -1.0f);
    const FxShockwave *s = FXManager_GetShockwaves(nullptr);
    EXPECT_FLOAT_EQ(s[0].maxRadius, 336.0f);
    EXPECT_EQ(s[0].style, FX_RING_NANITE);
    EXPECT_FLOAT_EQ(s[1].maxRadius, 240.0f);
    EXPECT_EQ(s[1].style, FX_RING_EMP);
    EXPECT_EQ(ActiveParticles(), 12 + 20);
}

TEST_F(FxPools, MuzzleFlashColoursByKind) {
    struct Case {
        int kind;
        Color core;
    };
    const Case cases[] = {{0, {0, 220, 255, 255}}, {4, {0, 220, 255, 255}}, {1, {255, 220, 70, 240}},
                          {2, {255, 220, 70, 240}}, {5, {255, 220, 70, 240}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        FreshPools();
        FXManager_SpawnMuzzleFlash(10.0f, 20.0f, 3.14159265f / 2.0f, c.kind);  // pointing down (+y)
        const FxParticle *p = FXManager_GetParticles(nullptr);
        EXPECT_TRUE(SameColour(p[0].color, {255, 255, 255, 255}));
        EXPECT_NEAR(p[0].vel.y, 20.0f, 1e-4f);
        EXPECT_TRUE(SameColour(p[1].color, c.core));
        EXPECT_NEAR(p[1].vel.y, 45.0f, 1e-4f);
        EXPECT_FLOAT_EQ(p[1].size, 14.0f);
        // The smoke starts 6 along the barrel and is pushed 25..50 along it.
        EXPECT_NEAR(p[2].pos.y, 26.0f, 1e-4f);
        EXPECT_GE(p[2].vel.y, 25.0f - 1e-3f);
        EXPECT_LE(p[2].vel.y, 50.0f + 1e-3f);
        EXPECT_TRUE(SameColour(p[2].color, {80, 90, 100, 180}));
    }
}

TEST_F(FxPools, UpdateMovesDampsFadesAndGrowsOnlyDarkParticles) {
    struct Case {
        Color colour;
        bool grows;
    };
    const Case cases[] = {{{99, 99, 99, 255}, true},
                          {{100, 40, 40, 255}, false},
                          {{40, 40, 100, 255}, false},
                          {{0, 0, 0, 255}, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << (int)c.colour.r << "," << (int)c.colour.g << "," << (int)c.colour.b);
        FreshPools();
        FXManager_SpawnSmokePuff(100.0f, 100.0f, 5.0f, c.colour);
        const FxParticle &p = FXManager_GetParticles(nullptr)[0];
        ASSERT_TRUE(p.active);
        const Vector2 vel = p.vel;
        const float life = p.lifetime;
        FXManager_Update(0.1f);
        EXPECT_NEAR(p.pos.x, 100.0f + vel.x * 0.1f, 1e-4f);  // moved with the undamped velocity
        EXPECT_NEAR(p.vel.x, vel.x * 0.94f, 1e-5f);
        EXPECT_NEAR(p.size, c.grows ? 5.0f + 1.4f : 5.0f, 1e-5f);
        EXPECT_NEAR(p.fade, 1.0f - 0.1f / life, 1e-5f);
        FXManager_Update(life);  // past its lifetime
        EXPECT_FALSE(p.active);
    }
}

TEST_F(FxPools, FireballGrowsFastThenSlowAndRingsLinearly) {
    FXManager_SpawnExplosion(0.0f, 0.0f, 100.0f, {255, 0, 0, 255});
    const FxExplosion &e = FXManager_GetExplosions(nullptr)[0];
    const FxShockwave &s = FXManager_GetShockwaves(nullptr)[0];
    FXManager_Update(0.16f);
    EXPECT_NEAR(e.radius, 100.0f * sqrtf(0.16f / 0.65f), 1e-3f);
    EXPECT_NEAR(s.radius, 135.0f * 0.5f, 1e-3f);
    FXManager_Update(0.16f);  // the ring's 0.32 s are up
    EXPECT_FALSE(s.active);
    EXPECT_TRUE(e.active);
    FXManager_Update(0.33f);
    EXPECT_FALSE(e.active);
}

TEST_F(FxPools, NothingHappensWhileClosed) {
    FXManager_SpawnSparks(0.0f, 0.0f, 3, {255, 255, 255, 255});
    ASSERT_EQ(ActiveParticles(), 3);
    FXManager_Close();
    FXManager_SpawnSparks(0.0f, 0.0f, 3, {255, 255, 255, 255});
    FXManager_SpawnExplosion(0.0f, 0.0f, 0.0f, {255, 255, 255, 255});
    FXManager_Update(10.0f);
    EXPECT_EQ(ActiveParticles(), 3);
    EXPECT_FALSE(FXManager_GetExplosions(nullptr)[0].active);
    // Opening again starts empty; a second Init while ready keeps what is
    // alive (a match restart lets it play out).
    FXManager_Init();
    EXPECT_EQ(ActiveParticles(), 0);
    FXManager_SpawnSparks(0.0f, 0.0f, 3, {255, 255, 255, 255});
    FXManager_Init();
    EXPECT_EQ(ActiveParticles(), 3);
}

// The entity update's construction work throws the white and pale cyan
// sparks at the footprint point the compiler works from.
TEST_F(FxPools, ConstructionWorkThrowsSparks) {
    Config_SetMapSizeTiles(48);
    Pathfinder_Clear();
    EntityManager_Init();
    Combat_Init();
    Building *site = EntityManager_SpawnBuilding(BUILDING_WAFER_FOUNDRY, 1, 30, 28, false);
    ASSERT_NE(site, nullptr);
    Unit *u = EntityManager_SpawnUnit(UNIT_COMPILER, 1, 1420.0f, 1400.0f);
    ASSERT_NE(u, nullptr);
    EntityManager_UnitConstructBuilding(u, site->id);
    int white = 0, cyan = 0;
    for (int frame = 0; frame < 60; frame++) {
        EntityManager_Update(0.016f);
        const FxParticle *p = FXManager_GetParticles(nullptr);
        for (int i = 0; i < FX_MAX_PARTICLES; i++) {
            if (!p[i].active || p[i].age != 0.0f) continue;  // fresh this frame
            white += SameColour(p[i].color, {255, 255, 255, 255});
            cyan += SameColour(p[i].color, {120, 230, 255, 255});
            EXPECT_GE(p[i].pos.x, 30 * 48.0f - 1.0f);
            EXPECT_LE(p[i].pos.x, 33 * 48.0f + 1.0f);
            EXPECT_GE(p[i].size, 1.2f);
            EXPECT_LE(p[i].size, 2.2f + 1e-4f);
        }
        FXManager_Update(0.016f);
    }
    EXPECT_GT(white, 0);
    EXPECT_EQ(white, cyan);  // four per burst, alternating
    EntityManager_Init();
}

// ---------------------------------------------------------------- drawing

struct Frame {
    std::vector<unsigned char> px = std::vector<unsigned char>(W * H * 4);
    Color At(int x, int y) const {
        const unsigned char *p = &px[(y * W + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

bool Near(Color a, Color b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

Color Blend(Color over, int alpha, Color under) {
    auto mix = [&](int o, int u) { return (unsigned char)((o * alpha + u * (255 - alpha)) / 255); };
    return {mix(over.r, under.r), mix(over.g, under.g), mix(over.b, under.b), 255};
}

class FxDraw : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitWindow(W, H, "fx");
        Platform_SetFrameTime(0.016f);
    }
    static void TearDownTestSuite() {
        Platform_SetFrameTime(-1.0f);
        CloseWindow();
    }
    void SetUp() override { FreshPools(); }

    // One frame with the world point `centre` at the middle of the screen.
    template <typename F>
    static Frame Render(Vector2 centre, float zoom, F &&draw) {
        Camera2D cam = {{W / 2.0f, H / 2.0f}, centre, 0.0f, zoom};
        BeginDrawing();
        ClearBackground(BACKGROUND);
        BeginMode2D(cam);
        draw();
        EndMode2D();
        EndDrawing();
        Frame f;
        EXPECT_TRUE(Platform_ReadFrame(f.px.data(), W, H));
        return f;
    }
    static constexpr Color BACKGROUND = {20, 30, 40, 255};
};

// Keeps the explosion's own smoke and sparks out of the picture: with the
// particle pool full of long-lived motes far away, every one of them lands
// in slot 0, and the last (a spark) flies off the centre.
void FillParticlesFarAway() {
    while (ActiveParticles() < FX_MAX_PARTICLES) FXManager_SpawnNaniteRipple(-5000.0f, -5000.0f, 30.0f);
}

TEST_F(FxDraw, ExplosionPhasesSwitchAt022And065AtFullStrength) {
    const Vector2 c = {1000.0f, 1000.0f};
    const Color bg = BACKGROUND;
    struct Case {
        float t;
        Color centre;  // expected centre pixel
    };
    // Flash at t just below 0.22 has faded to nothing; the fireball just
    // after starts at full strength with its pale core on top.
    const Color fireCore = {255, 255, 180, 255};
    // The fireball just before 0.65 is at 30 % strength; the smoke right
    // after at full strength.
    const float e = 1.0f - 0.7f * ((0.6499f - 0.22f) / 0.43f);
    Color lateFire = Blend({255, 110, 20, 255}, (int)(210 * e), bg);
    lateFire = Blend({255, 200, 30, 255}, (int)(230 * e), lateFire);
    lateFire = Blend({255, 255, 180, 255}, (int)(255 * e), lateFire);
    Color smoke = Blend({35, 42, 50, 255}, 159, bg);
    smoke = Blend({50, 58, 68, 255}, 129, smoke);
    const Case cases[] = {{0.2199f, bg}, {0.2201f, fireCore}, {0.6499f, lateFire}, {0.6501f, smoke}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.t);
        FreshPools();
        FillParticlesFarAway();
        FXManager_SpawnExplosion(c.x, c.y, 100.0f, {255, 0, 0, 255});
        FXManager_Update(k.t * 0.65f);
        const Frame f = Render(c, 1.0f, [] { FXManager_Draw({}); });
        EXPECT_TRUE(Near(f.At(W / 2, H / 2), k.centre, 4))
            << (int)f.At(W / 2, H / 2).r << "," << (int)f.At(W / 2, H / 2).g << "," << (int)f.At(W / 2, H / 2).b;
    }
}

TEST_F(FxDraw, ParticlesUpToThreeWideAreSquaresLargerOnesDiscs) {
    // At zoom 10 a 3-unit square fills its corners; a 3.01-unit disc does not.
    const Vector2 c = {500.5f, 500.5f};
    for (float size : {3.0f, 3.01f}) {
        SCOPED_TRACE(size);
        FreshPools();
        FXManager_SpawnSmokePuff(c.x, c.y, size, {255, 255, 255, 255});
        const Frame f = Render(c, 10.0f, [] { FXManager_Draw({}); });
        // Square: world [499, 502) -> screen x [145, 175), y [105, 135).
        // Disc: centre at world 500 -> screen (155, 115), radius 15. Its bottom-right
        // corner lies in the square only.
        const Color corner = f.At(174, 134);
        const Color centre = f.At(W / 2, H / 2);
        EXPECT_FALSE(Near(centre, BACKGROUND, 10));
        if (size <= 3.0f)
            EXPECT_FALSE(Near(corner, BACKGROUND, 10));
        else
            EXPECT_TRUE(Near(corner, BACKGROUND, 0));
    }
}

TEST_F(FxDraw, ProjectileShotColourByFaction) {
    // Kind 3's packets and unknown kinds' dots are opaque in the shot colour:
    // cyan for faction 1, red for everyone else.
    struct Case {
        int kind, faction;
        Color colour;
    };
    const Case cases[] = {{9, 1, {0, 220, 255, 255}}, {9, 2, {255, 45, 65, 255}}, {9, 3, {255, 45, 65, 255}},
                          {3, 1, {0, 220, 255, 255}}, {3, 3, {255, 45, 65, 255}}};
    for (const Case &k : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << k.kind << " faction " << k.faction);
        Projectile pr = {};
        pr.active = 1;
        pr.pos = {300.5f, 300.5f};
        pr.vel = {100.0f, 0.0f};
        pr.kind = k.kind;
        pr.faction = k.faction;
        const Frame f = Render(pr.pos, 4.0f, [&] { FXManager_DrawProjectiles(&pr, 1); });
        int hits = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) hits += Near(f.At(x, y), k.colour, 2) ? 1 : 0;
        EXPECT_GT(hits, 30);
    }
    // Inactive ones and null draw nothing.
    Projectile off = {};
    off.kind = 9;
    off.faction = 1;
    const Frame f = Render({0.0f, 0.0f}, 4.0f, [&] {
        FXManager_DrawProjectiles(&off, 1);
        FXManager_DrawProjectile(nullptr);
    });
    EXPECT_TRUE(Near(f.At(W / 2, H / 2), BACKGROUND, 0));
}

// The drill shell and the beam slug leave trails from wherever they are,
// also while nothing updates (a paused match); the bolt leaves none.
TEST_F(FxDraw, TrailsSpawnWhileNothingUpdates) {
    struct Case {
        int kind;
        Color trail;
        bool trails;
    };
    const Case cases[] = {{1, {90, 100, 110, 160}, true}, {4, {0, 230, 255, 255}, true}, {0, {}, false}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.kind);
        FreshPools();
        Projectile pr = {};
        pr.active = 1;
        pr.pos = {800.0f, 400.0f};
        pr.vel = {0.0f, -300.0f};  // flying up: the tail is below
        pr.kind = k.kind;
        pr.faction = 1;
        for (int i = 0; i < 20; i++) Render(pr.pos, 1.0f, [&] { FXManager_DrawProjectile(&pr); });
        const int n = ActiveParticles();
        if (!k.trails) {
            EXPECT_EQ(n, 0);
            continue;
        }
        EXPECT_GE(n, 5);
        EXPECT_LT(n, 20);  // a chance per frame, not every frame
        const FxParticle *p = FXManager_GetParticles(nullptr);
        const float tailY = k.kind == 1 ? 404.5f : 413.0f;
        for (int i = 0; i < n; i++) {
            EXPECT_TRUE(SameColour(p[i].color, k.trail));
            EXPECT_NEAR(p[i].pos.x, 800.0f, 1e-3f);
            EXPECT_NEAR(p[i].pos.y, tailY, 1e-3f);
            EXPECT_EQ(p[i].age, 0.0f);
        }
    }
}

}  // namespace
