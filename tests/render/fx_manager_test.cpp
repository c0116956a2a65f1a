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
#include "core/config.h"
#include "sim/combat.h"
#include "shell/match_setup.h"
#include "sim/entity_manager.h"
#include "sim/entity_update.h"
#include "sim/pathfinder.h"
#include "support/frame.h"

namespace {

constexpr int W = 320;
constexpr int H = 240;

// A fresh, empty manager: Init clears the pools only on its first call, so
// closing first is what empties them.
void FreshPools() {
    FXManager_Close();
    FXManager_Init();
    PresentRand_Reset();
}

int ActiveParticles() {
    int n = 0;
    const FxParticle *p = FXManager_GetParticles(&n);
    int active = 0;
    for (int i = 0; i < n; i++) active += p[i].active ? 1 : 0;
    return active;
}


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

// Particles ending here and there in a full pool free slots above and below
// the last one taken: every new particle still takes the lowest free slot,
// and slot 0 while none is free, as a search from slot 0 would.
TEST_F(FxPools, EveryNewParticleTakesTheLowestFreeSlot) {
    const Color fill = {10, 20, 30, 255};
    FXManager_SpawnSparks(0.0f, 0.0f, FX_MAX_PARTICLES, fill);
    const FxParticle *p = FXManager_GetParticles(nullptr);
    int marker = 1, sawFull = 0, sawGap = 0;
    for (int round = 0; round < 16; round++) {
        FXManager_Update(0.05f);  // sparks live 0.2-0.4 s: they end scattered
        for (int k = 0; k < 40; k++, marker++) {
            int expect = 0;
            while (expect < FX_MAX_PARTICLES && p[expect].active) expect++;
            if (expect == FX_MAX_PARTICLES) {
                expect = 0;
                sawFull++;
            } else if (expect > 0) {
                sawGap++;
            }
            FXManager_SpawnSparks((float)marker, 0.0f, 1, fill);
            ASSERT_EQ(p[expect].pos.x, (float)marker) << "round " << round << " spawn " << k;
        }
    }
    EXPECT_GT(sawFull, 0);
    EXPECT_GT(sawGap, 0);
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
// The entity update reports the work; the shell's callback throws the
// sparks, rolling its own dice.
TEST_F(FxPools, ConstructionWorkThrowsSparks) {
    Config_SetMapSizeTiles(48);
    Pathfinder_Clear();
    EntityManager_Init();
    Combat_Init();
    EntityManager_SetConstructionWorkCallback(MatchSetup_OnConstructionWork);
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
    EntityManager_SetConstructionWorkCallback(nullptr);
    EntityManager_Init();
}

// ---------------------------------------------------------------- drawing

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
        Frame f(W, H);
        EXPECT_TRUE(f.Read());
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
        const Frame f = Render(c, 1.0f, [] { FXManager_Draw(); });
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
        const Frame f = Render(c, 10.0f, [] { FXManager_Draw(); });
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
        const Frame f = Render(pr.pos, 4.0f, [&] { FXManager_DrawProjectiles(&pr, 1, 0.0f); });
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
        FXManager_DrawProjectiles(&off, 1, 0.0f);
        FXManager_DrawProjectile(nullptr, 0.0f);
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
        for (int i = 0; i < 20; i++) Render(pr.pos, 1.0f, [&] { FXManager_DrawProjectile(&pr, 0.0f); });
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


// ---------------------------------------------------------------- presentation random draws

// The first n values of a fresh presentation sequence as the effects read them
// (u = rand / 32767); the sequence is reset again afterwards.
std::vector<float> FreshUniforms(int n) {
    PresentRand_Reset();
    std::vector<float> u((size_t)n);
    for (float &v : u) v = (float)PresentRand() / 32767.0f;
    PresentRand_Reset();
    return u;
}

// True when exactly `draws` values have been taken since the last reset:
// the values that follow are those of a fresh sequence from there on.
bool DrawnExactly(int draws) {
    int after[4];
    for (int &v : after) v = PresentRand();
    PresentRand_Reset();
    for (int k = 0; k < draws; k++) PresentRand();
    for (int v : after) {
        if (PresentRand() != v) return false;
    }
    return true;
}

void ExpectParticle(const FxParticle &p, Vector2 pos, Vector2 vel, float size, float fade, float life, Color c) {
    EXPECT_TRUE(p.active);
    EXPECT_NEAR(p.pos.x, pos.x, 1e-3f);
    EXPECT_NEAR(p.pos.y, pos.y, 1e-3f);
    EXPECT_NEAR(p.vel.x, vel.x, 1e-2f);
    EXPECT_NEAR(p.vel.y, vel.y, 1e-2f);
    EXPECT_NEAR(p.size, size, 1e-4f);
    EXPECT_FLOAT_EQ(p.fade, fade);
    EXPECT_NEAR(p.lifetime, life, 1e-5f);
    EXPECT_EQ(p.age, 0.0f);
    EXPECT_TRUE(SameColour(p.color, c)) << (int)c.r << "," << (int)c.g << "," << (int)c.b << "," << (int)c.a;
}

constexpr float TAU = 6.28318531f;

// Every recipe reads the shared sequence term by term, one fresh value at
// each mention, and takes no value more: any other order or count shifts
// what the simulation and the computer opponent draw after it.
TEST_F(FxPools, SpawnRecipesDrawTheSharedSequenceInOrder) {
    const FxParticle *p = FXManager_GetParticles(nullptr);
    {
        SCOPED_TRACE("muzzle flash");
        const std::vector<float> u = FreshUniforms(6);
        const float a = 0.5f, ca = cosf(a), sa = sinf(a);
        FXManager_SpawnMuzzleFlash(10.0f, 20.0f, a, 2);
        ExpectParticle(p[0], {10, 20}, {20 * ca, 20 * sa}, 9, 1, 0.08f, {255, 255, 255, 255});
        ExpectParticle(p[1], {10, 20}, {45 * ca, 45 * sa}, 14, 1, 0.09f, {255, 220, 70, 240});
        ExpectParticle(p[2], {10 + 6 * ca, 20 + 6 * sa},
                       {20 * u[0] - 10 + (25 * u[1] + 25) * ca, 20 * u[2] - 10 + (25 * u[3] + 25) * sa},
                       3 * u[4] + 4, 0.8f, 0.2f * u[5] + 0.25f, {80, 90, 100, 180});
        EXPECT_TRUE(DrawnExactly(6));
    }
    {
        SCOPED_TRACE("explosion");
        FreshPools();
        const float c = 40.0f;
        const std::vector<float> u = FreshUniforms(8 * 10 + 16 * 4);
        FXManager_SpawnExplosion(5.0f, 7.0f, c, {1, 2, 3, 4});
        for (int i = 0; i < 8; i++) {
            SCOPED_TRACE(i);
            const float *v = &u[(size_t)i * 10];
            const float th = v[0] * TAU;
            const float s = v[3] * (1.8f * c - 25) + 25;
            ExpectParticle(p[i], {5 + (4 * v[1] + 2) * cosf(th), 7 + (4 * v[2] + 2) * sinf(th)},
                           {s * cosf(th), s * sinf(th) - (15 * v[4] + 10)}, c * (0.25f + 0.2f * v[5]), 0.85f,
                           0.3f * v[6] + 0.45f,
                           {(unsigned char)(30 + 20 * v[7]), (unsigned char)(35 + 20 * v[8]),
                            (unsigned char)(40 + 20 * v[9]), 200});
        }
        for (int i = 0; i < 16; i++) {
            SCOPED_TRACE(8 + i);
            const float *v = &u[80 + (size_t)i * 4];
            const float th = v[0] * TAU;
            const float s = v[1] * (4.5f * c - 60) + 60;
            ExpectParticle(p[8 + i], {5, 7}, {s * cosf(th), s * sinf(th)}, 1.7f * v[2] + 1.5f, 1,
                           0.3f * v[3] + 0.35f, i % 2 == 0 ? Color{255, 230, 90, 255} : Color{255, 110, 30, 255});
        }
        EXPECT_TRUE(DrawnExactly(144));
    }
    {
        SCOPED_TRACE("nanite ripple");
        FreshPools();
        const float c = 100.0f;
        const std::vector<float> u = FreshUniforms(12 * 6);
        FXManager_SpawnNaniteRipple(0.0f, 0.0f, c);
        for (int i = 0; i < 12; i++) {
            SCOPED_TRACE(i);
            const float *v = &u[(size_t)i * 6];
            const float th = v[0] * TAU, e = v[1] * (0.45f * c - 12) + 12;
            ExpectParticle(p[i], {e * cosf(th), e * sinf(th)}, {16 * v[2] - 8, -30 * v[3] - 30}, 1.5f * v[4] + 2.5f, 1,
                           0.4f * v[5] + 0.5f, {60, 255, 130, 255});
        }
        EXPECT_TRUE(DrawnExactly(72));
    }
    {
        SCOPED_TRACE("EMP shockwave");
        FreshPools();
        const float c = 100.0f;
        const std::vector<float> u = FreshUniforms(20 * 4);
        FXManager_SpawnEmpShockwave(0.0f, 0.0f, c);
        const Color motes[3] = {{255, 255, 255, 255}, {0, 220, 255, 255}, {180, 100, 255, 255}};
        for (int j = 0; j < 20; j++) {
            SCOPED_TRACE(j);
            const float *v = &u[(size_t)j * 4];
            const float th = v[0] * TAU, s = v[1] * (1.5f * c - 50) + 50;
            ExpectParticle(p[j], {0, 0}, {s * cosf(th), s * sinf(th)}, 1.5f * v[2] + 2, 1, 0.3f * v[3] + 0.35f,
                           motes[j % 3]);
        }
        EXPECT_TRUE(DrawnExactly(80));
    }
    {
        SCOPED_TRACE("smoke puffs, given and random size");
        FreshPools();
        const std::vector<float> u = FreshUniforms(7);
        FXManager_SpawnSmokePuff(1.0f, 2.0f, 5.0f, {9, 9, 9, 99});
        FXManager_SpawnSmokePuff(1.0f, 2.0f, 0.0f, {9, 9, 9, 99});
        ExpectParticle(p[0], {1, 2}, {12 * u[0] - 6, 12 * u[1] - 6}, 5, 0.75f, 0.17f * u[2] + 0.28f, {9, 9, 9, 99});
        ExpectParticle(p[1], {1, 2}, {12 * u[3] - 6, 12 * u[4] - 6}, 3 * u[5] + 4, 0.75f, 0.17f * u[6] + 0.28f,
                       {9, 9, 9, 99});
        EXPECT_TRUE(DrawnExactly(7));
    }
    {
        SCOPED_TRACE("sparks");
        FreshPools();
        const std::vector<float> u = FreshUniforms(3 * 4);
        FXManager_SpawnSparks(3.0f, 4.0f, 3, {1, 200, 1, 255});
        for (int i = 0; i < 3; i++) {
            const float *v = &u[(size_t)i * 4];
            const float th = v[0] * TAU, s = 90 * v[1] + 40;
            ExpectParticle(p[i], {3, 4}, {s * cosf(th), s * sinf(th)}, 1.3f * v[2] + 1.5f, 1, 0.2f * v[3] + 0.2f,
                           {1, 200, 1, 255});
        }
        EXPECT_TRUE(DrawnExactly(12));
    }
    {
        // The speed is written out once per axis, so each axis has its own.
        SCOPED_TRACE("construction sparks");
        FreshPools();
        const std::vector<float> u = FreshUniforms(4 * 5);
        FXManager_SpawnConstructionSparks(3.0f, 4.0f);
        for (int i = 0; i < 4; i++) {
            SCOPED_TRACE(i);
            const float *v = &u[(size_t)i * 5];
            const float th = v[0] * TAU;
            ExpectParticle(p[i], {3, 4}, {(60 * v[1] + 30) * cosf(th), (60 * v[2] + 30) * sinf(th) + 15}, v[3] + 1.2f,
                           1, 0.2f * v[4] + 0.15f, i % 2 == 0 ? Color{255, 255, 255, 255} : Color{120, 230, 255, 255});
        }
        EXPECT_TRUE(DrawnExactly(20));
    }
    {
        SCOPED_TRACE("debris");
        FreshPools();
        const std::vector<float> u = FreshUniforms(2 * 5);
        FXManager_SpawnDebris(3.0f, 4.0f, 2, {7, 8, 9, 10});
        for (int i = 0; i < 2; i++) {
            const float *v = &u[(size_t)i * 5];
            const float th = v[0] * TAU, s = 110 * v[1] + 50;
            ExpectParticle(p[i], {3, 4}, {s * cosf(th), s * sinf(th) - (30 * v[2] + 20)}, 2 * v[3] + 2.5f, 1,
                           0.3f * v[4] + 0.4f, {7, 8, 9, 10});
        }
        EXPECT_TRUE(DrawnExactly(10));
    }
    {
        // Nothing is drawn from the sequence while the manager is closed.
        SCOPED_TRACE("closed");
        FXManager_Close();
        PresentRand_Reset();
        FXManager_SpawnExplosion(0.0f, 0.0f, 0.0f, {1, 1, 1, 1});
        FXManager_SpawnConstructionSparks(0.0f, 0.0f);
        EXPECT_TRUE(DrawnExactly(0));
    }
}

// A trail frame reads one value for its chance and, when it spawns, the
// spawn's own values after the size; the EMP ring's arcs read two jitter
// values each frame per arc; the other looks read nothing.
TEST_F(FxDraw, DrawingDrawsThePresentationSequenceOnlyForTrailsAndArcs) {
    const FxParticle *p = FXManager_GetParticles(nullptr);
    for (int kind = 0; kind <= 6; kind++) {
        for (int frame = 0; frame < 6; frame++) {
            SCOPED_TRACE(::testing::Message() << "kind " << kind << " frame " << frame);
            FreshPools();
            // Step the fresh sequence on so that both outcomes of the chance occur.
            for (int k = 0; k < frame; k++) PresentRand();
            std::vector<float> u = FreshUniforms(frame + 6);
            u.erase(u.begin(), u.begin() + frame);
            for (int k = 0; k < frame; k++) PresentRand();
            Projectile pr = {};
            pr.active = 1;
            pr.pos = {100.0f, 50.0f};
            pr.vel = {300.0f, 0.0f};  // tail 4.5 (drill) or 13 (slug) to the left
            pr.kind = kind;
            pr.faction = 2;
            Render(pr.pos, 1.0f, [&] { FXManager_DrawProjectile(&pr, 0.0f); });
            int draws = 0;
            if (kind == 1) {
                draws = 1;
                if (u[0] < 0.65f) {
                    draws = 5;
                    ExpectParticle(p[0], {95.5f, 50.0f}, {12 * u[2] - 6, 12 * u[3] - 6}, 2.5f * u[1] + 3, 0.75f,
                                   0.17f * u[4] + 0.28f, {90, 100, 110, 160});
                }
            } else if (kind == 4) {
                draws = 1;
                if (u[0] < 0.75f) {
                    draws = 5;
                    const float th = u[1] * TAU, s = 90 * u[2] + 40;
                    ExpectParticle(p[0], {87.0f, 50.0f}, {s * cosf(th), s * sinf(th)}, 1.3f * u[3] + 1.5f, 1,
                                   0.2f * u[4] + 0.2f, {0, 230, 255, 255});
                }
            }
            if (draws < 5) {
                EXPECT_EQ(ActiveParticles(), 0);
            }
            EXPECT_TRUE(DrawnExactly(frame + draws));
        }
    }
    // Of the rings only the EMP style jitters: 12 arcs, two values each.
    FreshPools();
    FXManager_SpawnExplosion(0.0f, 0.0f, 20.0f, {1, 1, 1, 1});
    FXManager_SpawnNaniteRipple(0.0f, 0.0f, 50.0f);
    FXManager_SpawnEmpShockwave(0.0f, 0.0f, 50.0f);
    FXManager_Update(0.1f);
    PresentRand_Reset();
    Render({0.0f, 0.0f}, 1.0f, [] { FXManager_Draw(); });
    EXPECT_TRUE(DrawnExactly(24));
}

// The phase tests are strict: exactly at t = 0.22 the fireball shows at
// full strength (not a spent flash), exactly at t = 0.65 the smoke does.
TEST_F(FxDraw, ExplosionPhaseBoundariesBelongToTheLaterPhase) {
    const Vector2 c = {1000.0f, 1000.0f};
    const Color bg = BACKGROUND;
    Color smoke = Blend({35, 42, 50, 255}, 160, bg);
    smoke = Blend({50, 58, 68, 255}, 130, smoke);
    struct Case {
        float t;
        Color centre;
    };
    const Case cases[] = {{0.22f, {255, 255, 180, 255}}, {0.65f, smoke}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.t);
        // An age whose share of the 0.65 s duration is exactly t in floats.
        float age = k.t * 0.65f;
        for (int i = 0; i < 64 && age / 0.65f != k.t; i++) age = nextafterf(age, age / 0.65f < k.t ? 1.0f : 0.0f);
        ASSERT_EQ(age / 0.65f, k.t);
        FreshPools();
        FillParticlesFarAway();
        FXManager_SpawnExplosion(c.x, c.y, 100.0f, {255, 0, 0, 255});
        FXManager_Update(age);
        ASSERT_EQ(FXManager_GetExplosions(nullptr)[0].age / FXManager_GetExplosions(nullptr)[0].duration, k.t);
        const Frame f = Render(c, 1.0f, [] { FXManager_Draw(); });
        EXPECT_TRUE(Near(f.At(W / 2, H / 2), k.centre, 4))
            << (int)f.At(W / 2, H / 2).r << "," << (int)f.At(W / 2, H / 2).g << "," << (int)f.At(W / 2, H / 2).b;
    }
}

// Spawning every recipe, updating, and drawing every projectile look and
// ring never moves the simulation's sequence: the world's next roll is the
// same however many effects a frame shows.
TEST_F(FxDraw, EffectsNeverDrawFromTheSimulationSequence) {
    FreshPools();
    GameRand_Reset();
    FXManager_SpawnMuzzleFlash(10.0f, 10.0f, 0.5f, 1);
    FXManager_SpawnExplosion(20.0f, 20.0f, 0.0f, {1, 1, 1, 1});
    FXManager_SpawnSparks(30.0f, 30.0f, 6, {1, 1, 1, 1});
    FXManager_SpawnSmokePuff(40.0f, 40.0f, 0.0f, {1, 1, 1, 1});
    FXManager_SpawnConstructionSparks(50.0f, 50.0f);
    FXManager_SpawnNaniteRipple(60.0f, 60.0f, 0.0f);
    FXManager_SpawnEmpShockwave(70.0f, 70.0f, 0.0f);
    FXManager_SpawnDebris(80.0f, 80.0f, 8, {1, 1, 1, 1});
    FXManager_Update(0.05f);
    Projectile shots[7] = {};
    for (int k = 0; k < 7; k++) {
        shots[k].active = 1;
        shots[k].pos = {100.0f + 10.0f * (float)k, 50.0f};
        shots[k].vel = {300.0f, 0.0f};
        shots[k].kind = k;
        shots[k].faction = 1 + k % 2;
    }
    for (int frame = 0; frame < 10; frame++) {
        Render({100.0f, 50.0f}, 1.0f, [&] {
            FXManager_DrawProjectiles(shots, 7, 0.1f * (float)frame);
            FXManager_Draw();
        });
    }
    EXPECT_EQ(GameRand(), 41) << "the first value of the sequence: nothing was drawn";
}

}  // namespace
