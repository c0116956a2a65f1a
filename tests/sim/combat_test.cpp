// Combat in small worlds built with the entity manager: projectile kinds,
// flight and burst, single-target and area damage, the kinds' effects, the
// kill notice and retaliation, and building destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/platform_sys.h"
#include "sim/combat.h"
#include "sim/entity_manager.h"
#include "sim/pathfinder.h"

namespace {

// One step of a sixtieth of a second; the flight tests step by this and allow for shots that move
// speed times FRAME per step, e.g. 880 / 60 ≈ 14.7 units for kind 0.
const float FRAME = 1.0f / 60.0f;

// Each of these records holds the arguments of one callback, in the order the callback receives
// them, so a test can check exactly what the combat code reported.
struct ImpactCall {
    Vector2 pos;
    int kind;
    float damage, radius;
};
struct ExplosionCall {
    Vector2 pos;
    float radius;
    Color color;
    float duration;
};
struct FlashCall {
    Vector2 pos;
    float angle;
    int kind;
};
struct KillCall {
    int victimId, victimFaction, killerFaction;
};

// The callbacks are plain function pointers with no user data, so what they record goes into these
// globals; SetUp empties them before every test and every SetUp call inside a test.
std::vector<ImpactCall> g_impacts;
std::vector<ExplosionCall> g_explosions;
std::vector<FlashCall> g_flashes;
std::vector<KillCall> g_kills;

// Each recorder appends one entry per call, so a vector's size counts the reports and its order is
// the order of the reports.
void OnFlash(Vector2 p, float a, int k) { g_flashes.push_back({p, a, k}); }
void OnImpact(Vector2 p, int k, float d, float r) { g_impacts.push_back({p, k, d, r}); }
void OnExplosion(Vector2 p, float r, Color c, float t) { g_explosions.push_back({p, r, c, t}); }
void OnKilled(int id, int f, int k) { g_kills.push_back({id, f, k}); }

// Compares the four channels one by one, so the ring colour checks need nothing more from Color
// than its fields.
bool SameColor(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
// Ring colour the tests expect for faction 1 shots; the next one is expected for factions 2 and 3
// and for a faction 2 building's wreck.
const Color BLUE_SHOT = {0, 220, 255, 255};
const Color RED_SHOT = {255, 45, 65, 255};

class CombatWorld : public ::testing::Test {
protected:
    // Order matters: Combat_Init clears the effect callbacks, so they are registered after it.
    // Several tests call SetUp again between cases to start from an empty world and an empty
    // projectile pool.
    void SetUp() override {
        EntityManager_Init();
        Pathfinder_Clear();
        Combat_Init();
        Combat_SetFXCallbacks(OnFlash, OnImpact, OnExplosion);
        Combat_SetUnitKilledCallback(OnKilled);
        g_impacts.clear();
        g_explosions.clear();
        g_flashes.clear();
        g_kills.clear();
    }
    // Combat_Init keeps the kill callback (the last test relies on that), so it is cleared here
    // rather than left pointing at this file's recorder.
    void TearDown() override { Combat_SetUnitKilledCallback(nullptr); }

    // Fetches both whole pools and their counts on each call and hands them to one update. Units
    // and buildings spawned since the last step are therefore always included.
    static void Step(float dt) {
        int nu = 0, nb = 0;
        Unit *u = EntityManager_GetAllUnits(&nu);
        Building *b = EntityManager_GetAllBuildings(&nb);
        Combat_Update(dt, u, nu, b, nb);
    }
    // A shot aimed at its own origin with a zero step bursts exactly there.
    static void BurstAt(Vector2 p, int kind, int faction, float damage, float radius, int ownerId = -1) {
        // An ownerId of -1 names no shooter, so nothing hit by these bursts can turn on anyone. A
        // zero step makes the update test the shot where it was spawned.
        Combat_SpawnProjectileEx(p, p, kind, faction, damage, radius, ownerId);
        Step(0.0f);
    }
    // Sums the active flags over all slots, including freed ones between live shots.
    static int ActiveProjectiles() {
        int n = 0, count = 0;
        const Projectile *p = Combat_GetProjectiles(&count);
        for (int i = 0; i < count; i++) n += p[i].active;
        return n;
    }
    // Returns the lowest active slot, or null when the pool is empty. Tests that spawn a single
    // shot after an empty pool treat this as that shot.
    static const Projectile *FirstProjectile() {
        int count = 0;
        const Projectile *p = Combat_GetProjectiles(&count);
        for (int i = 0; i < count; i++)
            if (p[i].active) return &p[i];
        return nullptr;
    }
    static Vector2 Centre(const Building *b) {
        // Each tile is 48 units, so a 2x2 footprint at tile (10, 1) has its centre at ((10 + 1) *
        // 48, (1 + 1) * 48) = (528, 96).
        return {(b->tileX + b->widthTiles * 0.5f) * 48.0f, (b->tileY + b->heightTiles * 0.5f) * 48.0f};
    }
};

// ---------------------------------------------------------------- spawning

TEST_F(CombatWorld, KindsFixSpeedDefaultBlastAndLife) {
    // passedRadius is the splash radius given at spawn and radius the one the shot must keep.
    // Kinds 1, 4 and 5 fill in a default when given zero or less; kind 5 turns -3 into 90. Kind 3
    // gets 24 here, and kinds 0, 2, 6 and -1 keep 0.
    struct Case {
        int kind;
        float passedRadius, speed, radius;
    } cases[] = {
        {0, 0, 880, 0},  {1, 0, 460, 38}, {1, 42, 460, 42}, {2, 0, 420, 0},   {3, 0, 360, 24},
        {4, 0, 720, 32}, {4, 160, 720, 160}, {5, -3, 300, 90}, {5, 95, 300, 95}, {6, 0, 400, 0},
        {-1, 0, 400, 0},
    };
    // After Combat_Init ids start at 1 and each spawn takes the lowest free slot, so the n-th shot
    // sits in slot n - 1 with id n.
    int expectedId = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " radius " << c.passedRadius);
        Combat_SpawnProjectileEx({100, 100}, {100, 500}, c.kind, 1, 10, c.passedRadius, 7);
        int count = 0;
        const Projectile *pool = Combat_GetProjectiles(&count);
        // The pool always reports its full capacity of 512 slots, active or not.
        ASSERT_EQ(count, 512);
        const Projectile *p = &pool[expectedId - 1];
        ASSERT_TRUE(p->active);
        EXPECT_EQ(p->id, expectedId);
        EXPECT_EQ(p->ownerId, 7);
        EXPECT_FLOAT_EQ(p->speed, c.speed);
        EXPECT_FLOAT_EQ(p->splashRadius, c.radius);
        // Kind 2 scatters its aim, so its velocity is not straight down the 400-unit line.
        if (c.kind != 2) {
            EXPECT_FLOAT_EQ(p->vel.x, 0);
            EXPECT_FLOAT_EQ(p->vel.y, c.speed);
        }
        // Life is the spawn-to-aim distance over speed plus 0.15 s; for kind 0 that is 400 / 880 +
        // 0.15 ≈ 0.605 s.
        EXPECT_NEAR(p->life, 400.0f / c.speed + 0.15f, 1e-5f);
        expectedId++;
    }
}

TEST_F(CombatWorld, ScatterMovesOnlyTheAimOfKindTwo) {
    // Resetting before and after drawing dx and dy makes the spawn below take exactly these two
    // draws, in this order.
    GameRand_Reset();
    // GameRand() % 21 - 10 lies in -10..10.
    const int dx = GameRand() % 21 - 10;
    const int dy = GameRand() % 21 - 10;
    GameRand_Reset();
    Combat_SpawnProjectileEx({0, 0}, {300, 400}, 2, 1, 15, 0, 1);
    const Projectile *p = FirstProjectile();
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->target.x, 300.0f + dx);
    EXPECT_FLOAT_EQ(p->target.y, 400.0f + dy);
    // Velocity toward the scattered point, life from the unscattered one.
    const float len = std::sqrt((300.0f + dx) * (300.0f + dx) + (400.0f + dy) * (400.0f + dy));
    EXPECT_NEAR(p->vel.x, (300.0f + dx) / len * 420.0f, 1e-3f);
    EXPECT_NEAR(p->vel.y, (400.0f + dy) / len * 420.0f, 1e-3f);
    // 500 is the distance to the unscattered aim (300, 400); the scatter changes only target and
    // velocity.
    EXPECT_NEAR(p->life, 500.0f / 420.0f + 0.15f, 1e-5f);

    // Over many shots the offsets stay whole numbers in -10..10 on both axes.
    for (int i = 0; i < 300; i++) {
        // Emptying the pool keeps the new shot in the first slot. The sequence is not reset here,
        // so each pass draws fresh offsets.
        Combat_Init();
        Combat_SpawnProjectileEx({0, 0}, {300, 400}, 2, 1, 15, 0, 1);
        const Projectile *q = FirstProjectile();
        const float ox = q->target.x - 300.0f, oy = q->target.y - 400.0f;
        EXPECT_EQ(ox, std::round(ox));
        EXPECT_GE(ox, -10);
        EXPECT_LE(ox, 10);
        EXPECT_GE(oy, -10);
        EXPECT_LE(oy, 10);
    }
    // Other kinds draw nothing and keep the aim.
    Combat_Init();
    GameRand_Reset();
    Combat_SpawnProjectileEx({0, 0}, {300, 400}, 0, 1, 15, 0, 1);
    EXPECT_FLOAT_EQ(FirstProjectile()->target.x, 300);
    EXPECT_EQ(GameRand(), 41);  // the first value of the sequence: nothing was drawn
}

TEST_F(CombatWorld, FullPoolDropsTheShot) {
    // 512 spawns fill every slot.
    for (int i = 0; i < 512; i++) Combat_SpawnProjectile({0, 0}, {1000, 0}, 0, 1, 1, 0);
    EXPECT_EQ(ActiveProjectiles(), 512);
    // With no free slot the extra shot is dropped and nothing is replaced.
    Combat_SpawnProjectile({0, 0}, {1000, 0}, 0, 1, 1, 0);
    EXPECT_EQ(ActiveProjectiles(), 512);
    // The lowest freed slot is reused, the id keeps counting.
    Step(2.0f);  // every shot bursts
    Combat_SpawnProjectile({0, 0}, {1000, 0}, 0, 1, 1, 0);
    // Combat_GetProjectiles accepts a null count. The dropped shot took no id: 512 shots used
    // 1..512, so this one is 513.
    EXPECT_EQ(Combat_GetProjectiles(nullptr)[0].id, 513);
    EXPECT_EQ(ActiveProjectiles(), 1);
}

// ---------------------------------------------------------------- flight

TEST_F(CombatWorld, ShotAtItsOwnOriginBurstsOnFirstUpdate) {
    Combat_SpawnProjectile({200, 200}, {200, 200}, 0, 1, 10, 0);
    const Projectile *p = FirstProjectile();
    ASSERT_NE(p, nullptr);
    // A shot aimed at its own origin has no direction and falls back to its full speed along +x.
    EXPECT_FLOAT_EQ(p->vel.x, 880);
    EXPECT_FLOAT_EQ(p->vel.y, 0);
    Step(FRAME);
    EXPECT_EQ(ActiveProjectiles(), 0);
    ASSERT_EQ(g_impacts.size(), 1u);
    // The shot moves before it bursts, so the impact lies one step along +x: 200 + 880 / 60 ≈
    // 214.7.
    EXPECT_NEAR(g_impacts[0].pos.x, 200 + 880 * FRAME, 1e-3f);
}

// 2000 units at speed 300 would take 6.7 s: the shot bursts after 4 s
// wherever it is, with its full blast there.
TEST_F(CombatWorld, LifeCapBurstsAfterFourSecondsWithFullEffects) {
    Unit *victim = EntityManager_SpawnUnit(UNIT_TROJAN_INJECTOR, 2, 100 + 1200, 140);  // 40 off the line
    Combat_SpawnProjectile({100, 100}, {2100, 100}, 5, 1, 55, 0);
    // The uncapped life would be 2000 / 300 + 0.15 ≈ 6.82 s; it is held at 4 s.
    EXPECT_FLOAT_EQ(FirstProjectile()->life, 4.0f);
    int frames = 0;
    // The frame limit only stops the loop if the shot never bursts.
    while (ActiveProjectiles() > 0 && frames < 1000) {
        Step(FRAME);
        frames++;
    }
    // Summed frame times can land within one and a half frames of 4 s either way.
    EXPECT_NEAR(frames * FRAME, 4.0f, 1.5f * FRAME);
    ASSERT_EQ(g_impacts.size(), 1u);
    const Vector2 p = g_impacts[0].pos;
    // The shot flew 300 units a second for the whole time, so the burst lies on the line near x =
    // 1300, about 40 from the victim.
    EXPECT_NEAR(p.x, 100 + 300 * frames * FRAME, 1e-2f);
    EXPECT_FLOAT_EQ(g_impacts[0].radius, 90);
    ASSERT_EQ(g_explosions.size(), 1u);
    EXPECT_FLOAT_EQ(g_explosions[0].radius, 90);
    EXPECT_FLOAT_EQ(g_explosions[0].duration, 0.35f);
    EXPECT_TRUE(SameColor(g_explosions[0].color, BLUE_SHOT));
    const float d = std::hypot(p.x - victim->pos.x, p.y - victim->pos.y);
    // Area falloff: with d ≈ 40 the loss is 55 * (1 - 0.5 * 40 / 90) ≈ 42.8.
    EXPECT_NEAR(victim->hp, 420 - 55 * (1 - 0.5f * d / 90), 1e-2f);
    // Kind 5 also sets the victim's fire cooldown to 1.8 s.
    EXPECT_FLOAT_EQ(victim->fireCooldown, 1.8f);
}

TEST_F(CombatWorld, FlyingShotBurstsOnTheFirstEnemyBodyInItsPath) {
    // Own and neutral units on the line are passed through; the enemy air
    // unit is hit like a ground one, short of the aim point.
    Unit *own = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 1, 300, 100);
    Unit *neutral = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 0, 400, 100);
    // The air unit sits 10 off the flight line, close enough for its body to be touched.
    Unit *air = EntityManager_SpawnUnit(UNIT_BOTNET_SWARM, 2, 600, 110);
    Unit *behind = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 2, 800, 100);
    Combat_SpawnProjectileEx({100, 100}, {1000, 100}, 0, 1, 15, 0, -1);
    for (int i = 0; i < 120 && ActiveProjectiles() > 0; i++) Step(FRAME);
    ASSERT_EQ(g_impacts.size(), 1u);
    // The burst is within 24 of the air unit's centre and, by the next check, well short of the
    // aim at 1000.
    EXPECT_LE(std::hypot(g_impacts[0].pos.x - 600, g_impacts[0].pos.y - 110), 18 + 6.0f);
    EXPECT_GT(g_impacts[0].pos.x, 550);
    // A single-target burst hits only the air unit, so the enemy behind it keeps full health.
    EXPECT_FLOAT_EQ(air->hp, 140 - 15);
    EXPECT_FLOAT_EQ(own->hp, 160);
    EXPECT_FLOAT_EQ(neutral->hp, 160);
    EXPECT_FLOAT_EQ(behind->hp, 160);
}

TEST_F(CombatWorld, FlyingShotBurstsOnAnEnemyBuildingInItsPath) {
    Building *wall = EntityManager_SpawnBuilding(BUILDING_FUSION_PLANT, 2, 10, 1, true);  // centre (528, 96)
    Combat_SpawnProjectileEx({100, 96}, {1000, 96}, 0, 1, 15, 0, -1);
    for (int i = 0; i < 120 && ActiveProjectiles() > 0; i++) Step(FRAME);
    ASSERT_EQ(g_impacts.size(), 1u);
    // A 2x2 building is touched within (2 + 2) * 12 = 48 of its centre. The burst lies inside that
    // reach but less than one step of 880 / 60 inside it, so the shot burst on the first step that
    // came in reach.
    EXPECT_LE(528 - g_impacts[0].pos.x, 48.0f);
    EXPECT_GT(528 - g_impacts[0].pos.x, 48.0f - 880 * FRAME);
    EXPECT_FLOAT_EQ(wall->hp, 900 - 15);
}

// Bodies are looked up through a coarse grid; this checks it against the
// plain rule on a crowded field that spills past every map edge: after each
// step a shot still flying touches no enemy body, and a shot that burst
// either arrived, ran out of life or touches one.
TEST_F(CombatWorld, FlightCollisionMatchesThePlainRuleOnACrowdedField) {
    // Resetting makes the field and every shot the same on every run.
    GameRand_Reset();
    // Coordinates fall in -600..5199, past the map on every side.
    auto Coord = [] { return (float)(GameRand() % 5800) - 600.0f; };
    for (int i = 0; i < 400; i++) {
        const int type = GameRand() % 7;
        EntityManager_SpawnUnit(type, 1 + GameRand() % 2, Coord(), Coord());
    }
    for (int i = 0; i < 60; i++) {
        const int tx = GameRand() % 40, ty = GameRand() % 40;
        // Tile coordinates 0..39 keep these footprints inside the map.
        EntityManager_SpawnBuilding(GameRand() % 10, 1 + GameRand() % 2, tx, ty, true);
    }
    int nu = 0, nb = 0;
    const Unit *units = EntityManager_GetAllUnits(&nu);
    const Building *buildings = EntityManager_GetAllBuildings(&nb);
    // The plain rule: a point touches an enemy (neither the shot's faction nor neutral faction 0)
    // unit within its radius plus 6, or an enemy building within (width + height) * 12 of its
    // centre.
    auto Touches = [&](Vector2 p, int faction) {
        for (int i = 0; i < nu; i++) {
            const Unit &u = units[i];
            if (!u.active || u.faction == faction || u.faction == 0) continue;
            if (std::hypot(p.x - u.pos.x, p.y - u.pos.y) <= G_UNIT_CFG[u.type].radius + 6) return true;
        }
        for (int i = 0; i < nb; i++) {
            const Building &b = buildings[i];
            if (!b.active || b.faction == faction || b.faction == 0) continue;
            const Vector2 c = Centre(&b);
            if (std::hypot(p.x - c.x, p.y - c.y) <= (b.widthTiles + b.heightTiles) * 12.0f) return true;
        }
        return false;
    };
    int bursts = 0, bodyBursts = 0;
    for (int shot = 0; shot < 150; shot++) {
        const int faction = 1 + shot % 2;
        // Zero damage leaves every body alive, so the field is the same for each of the 150 shots.
        // shot % 6 cycles through kinds 0..5.
        Combat_SpawnProjectile({Coord(), Coord()}, {Coord(), Coord()}, shot % 6, faction, 0, 0);
        const Projectile *p = FirstProjectile();
        ASSERT_NE(p, nullptr);
        // A copy keeps the spawn-time aim, speed and life for the checks after the slot is freed.
        const Projectile before = *p;
        // 400 frames is about 6.7 s, past the 4 s life cap, so every shot ends inside this loop.
        for (int f = 0; f < 400; f++) {
            const size_t impacts = g_impacts.size();
            Step(FRAME);
            // No new impact report means the shot is still flying and must be clear of every enemy
            // body.
            if (g_impacts.size() == impacts) {
                ASSERT_TRUE(p->active);
                ASSERT_FALSE(Touches(p->pos, faction)) << "shot " << shot << " flew through a body";
                continue;
            }
            const Vector2 at = g_impacts.back().pos;
            // Arrival allows one step of travel plus 12.1 units around the stored aim, which for
            // kind 2 is already the scattered point.
            const bool arrived = std::hypot(at.x - before.target.x, at.y - before.target.y) <= before.speed * FRAME + 12.1f;
            // Life spent, with a small allowance for summed frame times.
            const bool expired = (f + 1) * FRAME >= before.life - 1e-4f;
            const bool touched = Touches(at, faction);
            EXPECT_TRUE(arrived || expired || touched) << "shot " << shot << " burst in open air";
            bursts++;
            // Counts bursts that ended on a body short of the aim, so the test also shows that
            // collisions happened.
            bodyBursts += touched && !arrived;
            break;
        }
    }
    EXPECT_EQ(bursts, 150);
    EXPECT_GT(bodyBursts, 10);  // the field is crowded enough to matter
}

// Bursts deal their damage through the same coarse grid; this checks every
// hit point after each of many bursts against the plain rule over the whole
// pools: single shots (nearest unit strictly under 48, ties to the earlier
// slot, else the first building in reach) and area shots of small and very
// large blasts, on a crowded field that spills past every edge of the grid.
TEST_F(CombatWorld, BurstDamageMatchesThePlainRuleOnACrowdedField) {
    GameRand_Reset();
    auto Coord = [] { return (float)(GameRand() % 5800) - 600.0f; };
    for (int i = 0; i < 500; i++) {
        Unit *u = EntityManager_SpawnUnit(GameRand() % 7, GameRand() % 3, Coord(), Coord());
        u->hp = 100000.0f;  // nobody dies: every hit stays visible
    }
    for (int i = 0; i < 80; i++) {
        // Tiles -3..66 let some footprints cross a map edge.
        Building *b = EntityManager_SpawnBuilding(GameRand() % 10, GameRand() % 3, GameRand() % 70 - 3,
                                                  GameRand() % 70 - 3, true);
        if (!b) continue;  // a footprint that leaves the map is refused
        b->hp = 100000.0f;
    }
    int nu = 0, nb = 0;
    const Unit *units = EntityManager_GetAllUnits(&nu);
    const Building *buildings = EntityManager_GetAllBuildings(&nb);
    // Expected hit points, recomputed by the plain rule before each burst and compared after it.
    std::vector<float> unitHp(nu), buildingHp(nb);
    int hits = 0;
    for (int shot = 0; shot < 300; shot++) {
        SCOPED_TRACE(shot);
        // Kind 0 always bursts as a single shot; kinds 1 and 4 are area shots, and kind 4 also
        // hits buildings harder.
        const int kinds[3] = {0, 1, 4};
        const int kind = kinds[shot % 3];
        const float radii[4] = {4, 40, 160, 300};
        // The very large radii of 160 and 300 make a blast cover many grid cells at once.
        const float radius = kind == 0 ? 0.0f : radii[GameRand() % 4];
        const int faction = 1 + GameRand() % 2;
        const float damage = (float)(GameRand() % 100 + 1);
        // Half the bursts right on a body, the others anywhere.
        Vector2 p = {Coord(), Coord()};
        if (shot % 2 == 0) {
            // A body of any faction, shifted by up to 30 on each axis.
            const Unit &u = units[GameRand() % 500];
            p = {u.pos.x + (float)(GameRand() % 61 - 30), u.pos.y + (float)(GameRand() % 61 - 30)};
        }
        for (int i = 0; i < nu; i++) unitHp[i] = units[i].hp;
        for (int i = 0; i < nb; i++) buildingHp[i] = buildings[i].hp;

        // Neither the shooter's faction nor neutral faction 0.
        auto Enemy = [&](int f) { return f != faction && f != 0; };
        if (radius > 0.0f) {
            for (int i = 0; i < nu; i++) {
                const Unit &u = units[i];
                if (!u.active || !Enemy(u.faction)) continue;
                const float d = std::sqrt((p.x - u.pos.x) * (p.x - u.pos.x) + (p.y - u.pos.y) * (p.y - u.pos.y));
                // Falls from full damage at the centre to half at the rim; at radius 40, d = 20
                // loses 0.75 of the damage.
                if (d <= radius) unitHp[i] -= damage * (1.0f - 0.5f * d / radius);
            }
            for (int i = 0; i < nb; i++) {
                const Building &b = buildings[i];
                if (!b.active || !Enemy(b.faction)) continue;
                const Vector2 c = Centre(&b);
                const float d = std::sqrt((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y));
                // A building is in reach of an area blast within half its width (widthTiles * 24)
                // plus the blast radius.
                if (d > b.widthTiles * 24.0f + radius) continue;
                // The falloff runs over radius + 32 and is clamped at zero, so the far edge of a
                // wide footprint takes nothing rather than a negative loss.
                const float factor = std::max(0.0f, 1.0f - 0.5f * d / (radius + 32.0f));
                buildingHp[i] -= damage * factor * (kind == 4 ? 1.75f : 1.0f);
            }
        } else {
            int best = -1;
            // Starting at 48 with a strict comparison means only units strictly under 48 count,
            // and an equally near later slot never replaces an earlier one.
            float bestD = 48.0f;
            for (int i = 0; i < nu; i++) {
                const Unit &u = units[i];
                if (!u.active || !Enemy(u.faction)) continue;
                const float d = std::sqrt((p.x - u.pos.x) * (p.x - u.pos.x) + (p.y - u.pos.y) * (p.y - u.pos.y));
                if (d < bestD) {
                    best = i;
                    bestD = d;
                }
            }
            // A unit in reach takes the whole shot; buildings are tried only when no unit
            // qualified.
            if (best >= 0) {
                unitHp[best] -= damage;
            } else {
                for (int i = 0; i < nb; i++) {
                    const Building &b = buildings[i];
                    if (!b.active || !Enemy(b.faction)) continue;
                    const Vector2 c = Centre(&b);
                    const float d = std::sqrt((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y));
                    // The break leaves later buildings untouched: only the first slot in reach of
                    // (width + height) * 12 + 16 is hit.
                    if (d <= (b.widthTiles + b.heightTiles) * 12.0f + 16.0f) {
                        buildingHp[i] -= damage;
                        break;
                    }
                }
            }
        }

        // Counts the slots the plain rule expects this burst to hit.
        for (int i = 0; i < nu; i++) hits += unitHp[i] != units[i].hp;
        for (int i = 0; i < nb; i++) hits += buildingHp[i] != buildings[i].hp;
        BurstAt(p, kind, faction, damage, radius);
        for (int i = 0; i < nu; i++) {
            // The tolerance allows for float sums that differ from the plain loops in order.
            ASSERT_NEAR(units[i].hp, unitHp[i], 0.05f) << "unit slot " << i;
        }
        for (int i = 0; i < nb; i++) ASSERT_NEAR(buildings[i].hp, buildingHp[i], 0.05f) << "building slot " << i;
    }
    EXPECT_GT(hits, 100);  // the bursts did land
}

// Two runs of the same skirmish from the same random sequence end in the
// same world, down to every hit point.
TEST_F(CombatWorld, SameSkirmishSameOutcome) {
    // Calling SetUp inside the run gives both runs the same empty world, pools and projectile ids.
    auto Run = [this](std::vector<float> *out) {
        SetUp();
        GameRand_Reset();
        for (int i = 0; i < 120; i++)
            EntityManager_SpawnUnit(1 + GameRand() % 5, 1 + i % 2, 400 + (float)(GameRand() % 600), 400 + (float)(GameRand() % 600));
        // Twelve buildings on a 4x3 grid of tiles, 4 apart from tile 8, again alternating
        // factions.
        for (int i = 0; i < 12; i++) EntityManager_SpawnBuilding(GameRand() % 10, 1 + i % 2, 8 + (i % 4) * 4, 8 + (i / 4) * 4, true);
        int nu = 0, nb = 0;
        Unit *units = EntityManager_GetAllUnits(&nu);
        Building *buildings = EntityManager_GetAllBuildings(&nb);
        for (int frame = 0; frame < 180; frame++) {
            for (int k = 0; k < 4; k++) {
                // Random pairs among the 120 units. Firing takes draws for kind 2 scatter, so the
                // pair draws and shot draws interleave the same way in both runs.
                Unit *a = &units[GameRand() % 120];
                const Unit *b = &units[GameRand() % 120];
                if (a->active && b->active && a->faction != b->faction) Combat_FireUnit(a, b->id, b->pos.x, b->pos.y);
            }
            // Every 20 frames one building fires at a fixed point with no target id.
            if (frame % 20 == 0) Combat_FireBuilding(&buildings[frame / 20 % 12], -1, 700, 700);
            Step(FRAME);
        }
        for (int i = 0; i < 120; i++) {
            // A dead unit is recorded as -1. Speed records slows and targetUnitId records
            // retaliation.
            out->push_back(units[i].active ? units[i].hp : -1.0f);
            out->push_back(units[i].speed);
            out->push_back((float)units[i].targetUnitId);
        }
        for (int i = 0; i < 12; i++) out->push_back(buildings[i].active ? buildings[i].hp : -1.0f);
        out->push_back((float)g_kills.size());
    };
    std::vector<float> first, second;
    Run(&first);
    Run(&second);
    // The vectors must match exactly, not just within a tolerance.
    EXPECT_EQ(first, second);
    EXPECT_GT(first.back(), 0.0f);  // the skirmish had casualties
}

// ---------------------------------------------------------------- bursts

// What a burst shows leaves through the callbacks alone: one impact report
// and one blast ring, and not a single draw from the simulation's sequence
// (cosmetic scatter belongs to the presentation's own generator).
TEST_F(CombatWorld, BurstReportsImpactAndRingWithoutDrawingFromTheSequence) {
    // ringRadius is the expected blast ring radius. A single-target kind 0 shot shows a 22 ring
    // but reports an impact radius of 0; kind 1 given 0 gets its default 38.
    struct Case {
        int kind;
        float radius;
        int faction;
        float ringRadius;
        Color color;
    } cases[] = {
        {0, 0, 1, 22, BLUE_SHOT},
        {1, 0, 2, 38, RED_SHOT},
        {4, 160, 3, 160, RED_SHOT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        SetUp();
        GameRand_Reset();
        BurstAt({500, 500}, c.kind, c.faction, 30, c.radius);
        EXPECT_EQ(GameRand(), 41) << "the first value of the sequence: nothing was drawn";
        ASSERT_EQ(g_impacts.size(), 1u);
        EXPECT_EQ(g_impacts[0].kind, c.kind);
        EXPECT_FLOAT_EQ(g_impacts[0].damage, 30);
        // The impact report carries the shot's splash radius: 0 for kind 0, otherwise the same
        // radius as the ring.
        EXPECT_FLOAT_EQ(g_impacts[0].radius, c.ringRadius == 22 ? 0 : c.ringRadius);
        ASSERT_EQ(g_explosions.size(), 1u);
        EXPECT_FLOAT_EQ(g_explosions[0].radius, c.ringRadius);
        EXPECT_FLOAT_EQ(g_explosions[0].duration, 0.35f);
        EXPECT_TRUE(SameColor(g_explosions[0].color, c.color));
    }
}

// ---------------------------------------------------------------- single target

TEST_F(CombatWorld, SingleTargetHitsNearestUnitUnder48BeforeAnyBuilding) {
    // An enemy building right under the burst and an enemy unit 47.9 away:
    // only the unit is hit.
    Building *b = EntityManager_SpawnBuilding(BUILDING_FUSION_PLANT, 2, 10, 10, true);
    const Vector2 c = Centre(b);
    Unit *near = EntityManager_SpawnUnit(UNIT_TROJAN_INJECTOR, 2, c.x + 47.9f, c.y);
    Unit *nearer = EntityManager_SpawnUnit(UNIT_TROJAN_INJECTOR, 1, c.x + 5, c.y);  // own: ignored
    // Kind 0 with radius 0 bursts as a single shot from faction 1.
    BurstAt(c, 0, 1, 45, 0);
    EXPECT_FLOAT_EQ(near->hp, 420 - 45);
    EXPECT_FLOAT_EQ(nearer->hp, 420);
    // The building under the burst is untouched because a unit was in reach.
    EXPECT_FLOAT_EQ(b->hp, 900);

    // At exactly 48 the unit is out of reach and the building takes the shot.
    near->pos.x = c.x + 48.0f;
    BurstAt(c, 0, 1, 45, 0);
    EXPECT_FLOAT_EQ(near->hp, 420 - 45);
    EXPECT_FLOAT_EQ(b->hp, 900 - 45);
}

TEST_F(CombatWorld, SingleTargetPrefersNearerThenEarlierSlot) {
    // a is 30 from the burst, while b and c are both 20 from it.
    Unit *a = EntityManager_SpawnUnit(UNIT_TROJAN_INJECTOR, 2, 530, 500);
    Unit *b = EntityManager_SpawnUnit(UNIT_TROJAN_INJECTOR, 2, 480, 500);
    Unit *c = EntityManager_SpawnUnit(UNIT_TROJAN_INJECTOR, 2, 500, 520);
    BurstAt({500, 500}, 2, 1, 15, 0);  // kind 2 bursts at its own point: no scatter in a zero step
    EXPECT_FLOAT_EQ(a->hp, 420);
    EXPECT_FLOAT_EQ(b->hp, 420 - 15);  // 20 away, earlier slot than c at 20
    EXPECT_FLOAT_EQ(c->hp, 420);
}

TEST_F(CombatWorld, SingleTargetHitsOnlyTheFirstBuildingInReach) {
    Building *first = EntityManager_SpawnBuilding(BUILDING_LASER_TURRET, 2, 10, 10, true);   // centre 504,504
    Building *second = EntityManager_SpawnBuilding(BUILDING_LASER_TURRET, 2, 11, 10, true);  // centre 552,504
    Building *own = EntityManager_SpawnBuilding(BUILDING_LASER_TURRET, 1, 10, 11, true);
    BurstAt({528, 504}, 0, 1, 45, 0);  // 24 from both: reach (1+1)*12+16 = 40
    EXPECT_FLOAT_EQ(first->hp, 1000 - 45);
    EXPECT_FLOAT_EQ(second->hp, 1000);
    // The own building is never a candidate, even inside reach.
    EXPECT_FLOAT_EQ(own->hp, 1000);
    BurstAt({552, 474}, 0, 1, 45, 0);  // 57 from the first, 30 from the second
    EXPECT_FLOAT_EQ(first->hp, 1000 - 45);
    EXPECT_FLOAT_EQ(second->hp, 1000 - 45);
}

// ---------------------------------------------------------------- area

TEST_F(CombatWorld, AreaFalloffToHalfAtTheRim) {
    struct Spot {
        float dx;
        int faction;
        float expectedLoss;
    } spots[] = {
        {0, 2, 100}, {20, 2, 75}, {40, 2, 50}, {40.5f, 2, 0}, {10, 1, 0}, {10, 0, 0}, {-30, 3, 62.5f},
    };
    std::vector<Unit *> units;
    for (const Spot &s : spots) units.push_back(EntityManager_SpawnUnit(UNIT_ROOT_ESCALATOR, s.faction, 1000 + s.dx, 1000));
    BurstAt({1000, 1000}, 1, 1, 100, 40);
    for (size_t i = 0; i < units.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(units[i]->hp, 500 - spots[i].expectedLoss, 1e-3f);
        // 85 is the unit's unslowed speed; neither speed nor cooldown is touched by kind 1.
        EXPECT_FLOAT_EQ(units[i]->speed, 85);  // kind 1 has no extra effect
        EXPECT_FLOAT_EQ(units[i]->fireCooldown, 0);
    }
}

TEST_F(CombatWorld, AreaDamageToBuildingsReachesByWidthAndFallsOffWider) {
    // 2x2 building: reach 48 + r, falloff over r + 32.
    Building *b = EntityManager_SpawnBuilding(BUILDING_FUSION_PLANT, 2, 20, 20, true);
    const Vector2 c = Centre(b);
    struct Case {
        float d;
        float loss;
    } cases[] = {{0, 100}, {36, 100 * (1 - 0.5f * 36 / 72)}, {88, 100 * (1 - 0.5f * 88 / 72)}, {88.5f, 0}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.d);
        // Each case starts from the same hit points.
        b->hp = 900;
        BurstAt({c.x + k.d, c.y}, 1, 1, 100, 40);
        EXPECT_NEAR(b->hp, 900 - k.loss, 1e-3f);
    }
}

TEST_F(CombatWorld, DisruptorShellHitsBuildingsHarder) {
    Building *b = EntityManager_SpawnBuilding(BUILDING_HEAVY_WAR_FACTORY, 2, 20, 20, true);
    const Vector2 c = Centre(b);
    Unit *u = EntityManager_SpawnUnit(UNIT_ROOT_ESCALATOR, 2, c.x, c.y);
    BurstAt(c, 4, 1, 75, 40);
    // At the centre the factor is 1, so the building loses 75 * 1.75 = 131.25.
    EXPECT_FLOAT_EQ(b->hp, 1800 - 131.25f);
    // The extra weight for kind 4 applies to buildings only; the unit loses the plain 75.
    EXPECT_FLOAT_EQ(u->hp, 500 - 75);
}

// A tiny blast on a wide footprint reaches further than its falloff runs:
// the rim must not heal the building.
TEST_F(CombatWorld, AreaRimNeverHealsABuilding) {
    Building *b = EntityManager_SpawnBuilding(BUILDING_HEAVY_WAR_FACTORY, 2, 20, 20, true);
    const Vector2 c = Centre(b);
    // Starting below full hit points makes any rise from a negative loss visible.
    b->hp = 1000;
    BurstAt({c.x + 74, c.y}, 0, 1, 100, 4);  // reach 72 + 4; 1 - 0.5*74/36 < 0
    EXPECT_FLOAT_EQ(b->hp, 1000);
}

TEST_F(CombatWorld, SlowAndJamEffects) {
    Unit *swarm = EntityManager_SpawnUnit(UNIT_BOTNET_SWARM, 2, 500, 500);
    Unit *worm = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 2, 510, 500);
    // Kind 3 bursts with its 24 blast, which reaches the worm 10 away.
    BurstAt({500, 500}, 3, 1, 1, 0);
    // The slow sets speed to 0.6 of each type's base speed rather than cutting it by a fixed
    // amount.
    EXPECT_FLOAT_EQ(swarm->speed, 0.6f * 130);
    EXPECT_FLOAT_EQ(worm->speed, 0.6f * 100);
    BurstAt({500, 500}, 3, 1, 1, 0);  // a second hit slows no further
    EXPECT_FLOAT_EQ(swarm->speed, 0.6f * 130);

    swarm->fireCooldown = 5.0f;  // longer than the jam: still set to 1.8
    worm->fireCooldown = 0.0f;
    // Kind 5 with no radius bursts with its default 90 blast, which reaches both units.
    BurstAt({500, 500}, 5, 1, 1, 0);
    EXPECT_FLOAT_EQ(swarm->fireCooldown, 1.8f);
    EXPECT_FLOAT_EQ(worm->fireCooldown, 1.8f);
    // The jam changes only the fire cooldown; the earlier slow stays as it was.
    EXPECT_FLOAT_EQ(worm->speed, 0.6f * 100);
}

// ---------------------------------------------------------------- kills and retaliation

TEST_F(CombatWorld, RetaliationRules) {
    struct Case {
        const char *name;
        int victimType;
        int targetUnitId;      // before the hit
        int targetBuildingId;
        float attackerDistance;
        int attackerFaction;
        bool attackerAlive;
        bool passAttacker;
        bool retaliates;
    } cases[] = {
        {"idle armed unit turns", UNIT_WORM_PROBE, -1, -1, 200, 2, true, true, true},
        {"building attack gives way", UNIT_WORM_PROBE, -1, 9, 200, 2, true, true, true},
        {"chasing a unit keeps its target", UNIT_WORM_PROBE, 77, -1, 200, 2, true, true, false},
        {"unarmed compiler", UNIT_COMPILER, -1, -1, 100, 2, true, true, false},
        {"unarmed scout", UNIT_PING_SCOUT, -1, -1, 100, 2, true, true, false},
        {"at the edge of sight", UNIT_WORM_PROBE, -1, -1, 288, 2, true, true, true},
        {"beyond sight", UNIT_WORM_PROBE, -1, -1, 289, 2, true, true, false},
        {"dead attacker", UNIT_WORM_PROBE, -1, -1, 100, 2, false, true, false},
        {"same faction", UNIT_WORM_PROBE, -1, -1, 100, 1, true, true, false},
        {"no attacker", UNIT_WORM_PROBE, -1, -1, 100, 2, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Unit *victim = EntityManager_SpawnUnit(c.victimType, 1, 1000, 1000);
        Unit *attacker = EntityManager_SpawnUnit(UNIT_TROJAN_INJECTOR, c.attackerFaction, 1000 + c.attackerDistance, 1000);
        // A move order with a path in progress, so a retaliation shows as order, targets and path
        // all being reset.
        victim->order = ORDER_MOVE;
        victim->targetUnitId = c.targetUnitId;
        victim->targetBuildingId = c.targetBuildingId;
        victim->pathCount = 3;
        victim->pathIndex = 1;
        if (!c.attackerAlive) attacker->active = 0;
        Combat_ApplyDamageToUnit(victim, 10, c.passAttacker ? attacker : nullptr);
        // The damage lands in every case, whether or not the victim turns.
        EXPECT_FLOAT_EQ(victim->hp, G_UNIT_CFG[c.victimType].maxHp - 10);
        if (c.retaliates) {
            EXPECT_EQ(victim->order, ORDER_ATTACK);
            EXPECT_EQ(victim->targetUnitId, attacker->id);
            EXPECT_EQ(victim->targetBuildingId, -1);
            EXPECT_FLOAT_EQ(victim->orderTarget.x, attacker->pos.x);
            EXPECT_EQ(victim->pathCount, 0);
            EXPECT_EQ(victim->pathIndex, 0);
        } else {
            EXPECT_EQ(victim->order, ORDER_MOVE);
            EXPECT_EQ(victim->targetUnitId, c.targetUnitId);
            EXPECT_EQ(victim->targetBuildingId, c.targetBuildingId);
            EXPECT_EQ(victim->pathCount, 3);
        }
        // 10 damage kills nobody here, so no kill is reported.
        EXPECT_TRUE(g_kills.empty());
    }
}

TEST_F(CombatWorld, KillReportsVictimAndKillerFaction) {
    Unit *victim = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 2, 1000, 1000);
    Unit *attacker = EntityManager_SpawnUnit(UNIT_TROJAN_INJECTOR, 1, 1100, 1000);
    Combat_ApplyDamageToUnit(victim, 160, attacker);  // exactly to 0
    EXPECT_FALSE(victim->active);
    EXPECT_FLOAT_EQ(victim->hp, 0);
    ASSERT_EQ(g_kills.size(), 1u);
    EXPECT_EQ(g_kills[0].victimId, victim->id);
    EXPECT_EQ(g_kills[0].victimFaction, 2);
    EXPECT_EQ(g_kills[0].killerFaction, 1);
    EXPECT_EQ(victim->order, ORDER_NONE);  // the dead do not retaliate

    Combat_ApplyDamageToUnit(victim, 10, attacker);  // inactive: ignored
    // A null victim is ignored.
    Combat_ApplyDamageToUnit(nullptr, 10, attacker);
    EXPECT_EQ(g_kills.size(), 1u);

    Unit *other = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 2, 1000, 1000);
    // Overkill clamps hit points to 0, and with no attacker the killer faction is 0.
    Combat_ApplyDamageToUnit(other, 500, nullptr);
    ASSERT_EQ(g_kills.size(), 2u);
    EXPECT_EQ(g_kills[1].killerFaction, 0);
    EXPECT_FLOAT_EQ(other->hp, 0);
}

TEST_F(CombatWorld, TowerShotsAndOrphanShellsReportKillerZero) {
    // A turret's shot kills: killer faction 0.
    Building *turret = EntityManager_SpawnBuilding(BUILDING_LASER_TURRET, 1, 5, 5, true);
    // The turret is a single tile at (5, 5), so its centre is (264, 264) and the target sits 136
    // to its right.
    Unit *a = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 2, 400, 264);
    a->hp = 10;
    Combat_FireBuilding(turret, a->id, a->pos.x, a->pos.y);
    for (int i = 0; i < 60 && ActiveProjectiles() > 0; i++) Step(FRAME);
    // Building shots carry ownerId -1, so their kills name killer faction 0.
    ASSERT_EQ(g_kills.size(), 1u);
    EXPECT_EQ(g_kills[0].killerFaction, 0);

    // A shell whose shooter died in flight: killer 0 and a survivor does
    // not retaliate.
    Unit *shooter = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 1, 100, 1000);
    Unit *tough = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 2, 250, 1000);
    Unit *weak = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 2, 250, 1200);
    weak->hp = 5;
    Combat_SpawnProjectileEx(shooter->pos, tough->pos, 0, 1, 15, 0, shooter->id);
    Combat_SpawnProjectileEx(shooter->pos, weak->pos, 0, 1, 15, 0, shooter->id);
    // The shooter dies after both shells are in flight.
    shooter->active = 0;
    for (int i = 0; i < 60 && ActiveProjectiles() > 0; i++) Step(FRAME);
    EXPECT_FLOAT_EQ(tough->hp, 160 - 15);
    // With its shooter gone, the survivor keeps the order it had before the hit.
    EXPECT_EQ(tough->order, ORDER_NONE);
    ASSERT_EQ(g_kills.size(), 2u);
    EXPECT_EQ(g_kills[1].victimId, weak->id);
    EXPECT_EQ(g_kills[1].killerFaction, 0);

    // With the shooter alive the survivor turns on it and a kill names it.
    Unit *live = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 1, 100, 1400);
    Unit *target = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 2, 250, 1400);
    Combat_SpawnProjectileEx(live->pos, target->pos, 0, 1, 15, 0, live->id);
    for (int i = 0; i < 60 && ActiveProjectiles() > 0; i++) Step(FRAME);
    EXPECT_EQ(target->order, ORDER_ATTACK);
    EXPECT_EQ(target->targetUnitId, live->id);
}

TEST_F(CombatWorld, BuildingAtExactlyZeroIsDestroyedAndFreesItsTiles) {
    Building *b = EntityManager_SpawnBuilding(BUILDING_WAFER_FOUNDRY, 2, 12, 14, true);
    // The 2x2 footprint blocks tiles 12..13 by 14..15 in the pathfinder.
    ASSERT_TRUE(Pathfinder_IsObstacle(12, 14));
    ASSERT_TRUE(Pathfinder_IsObstacle(13, 15));
    const Vector2 c = Centre(b);

    // Just above the shot's 45 damage, so the building survives with a sliver of hit points.
    b->hp = 45.01f;
    BurstAt(c, 0, 1, 45, 0);
    EXPECT_TRUE(b->active);
    EXPECT_TRUE(Pathfinder_IsObstacle(12, 14));

    b->hp = 45.0f;
    // Cleared so the checks below count only this burst's rings.
    g_explosions.clear();
    BurstAt(c, 0, 1, 45, 0);
    EXPECT_FALSE(b->active);
    EXPECT_FLOAT_EQ(b->hp, 0);
    // Destruction frees every tile of the footprint.
    for (int x = 12; x < 14; x++)
        for (int y = 14; y < 16; y++) EXPECT_FALSE(Pathfinder_IsObstacle(x, y)) << x << "," << y;
    // The impact ring, then the wreck's ring in the building's own colour.
    ASSERT_EQ(g_explosions.size(), 2u);
    // The wreck ring is larger and lasts longer than the 0.35 s impact ring.
    EXPECT_FLOAT_EQ(g_explosions[1].radius, 54);
    EXPECT_FLOAT_EQ(g_explosions[1].duration, 0.55f);
    EXPECT_TRUE(SameColor(g_explosions[1].color, RED_SHOT));
    EXPECT_FLOAT_EQ(g_explosions[1].pos.x, c.x);
    EXPECT_TRUE(g_kills.empty());  // no kill notice for buildings

    // A dead building is not hit again.
    BurstAt(c, 1, 1, 45, 40);
    // Only the new impact ring appears; the inactive building gives no second wreck ring and takes
    // no damage.
    EXPECT_EQ(g_explosions.size(), 3u);
}

// ---------------------------------------------------------------- firing

TEST_F(CombatWorld, FireUnitProfiles) {
    struct Case {
        int type;
        int kind;
        float radius;
        float damage;
    } cases[] = {
        {UNIT_WORM_PROBE, 2, 0, 15},          {UNIT_BOTNET_SWARM, 3, 24, 18},
        {UNIT_TROJAN_INJECTOR, 1, 38, 35},    {UNIT_OVERFLOW_DISRUPTOR, 4, 40, 75},
        {UNIT_ROOT_ESCALATOR, 5, 95, 55},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        SetUp();
        Unit *u = EntityManager_SpawnUnit(c.type, 2, 300, 300);
        // A set turret angle lets the flash check show it is passed through unchanged.
        u->turretAngle = 0.5f;
        GameRand_Reset();
        // This fire records how many draws a shot takes. The sequence is then reset and kind 2's
        // two scatter draws are skipped to find the expected next value, and a second fire from
        // the same start must leave exactly that value next.
        Combat_FireUnit(u, 42, 600, 700);
        // The shot's own scatter (kind 2) is the only draw a shot may take.
        GameRand_Reset();
        if (c.kind == 2) {
            GameRand();
            GameRand();
        }
        const int next = GameRand();
        GameRand_Reset();
        Combat_FireUnit(u, 42, 600, 700);
        EXPECT_EQ(GameRand(), next) << "no cosmetic draws from the simulation's sequence";
        // Combat_Init also drops the effect callbacks, so they are registered again before the
        // flash is checked.
        Combat_Init();
        Combat_SetFXCallbacks(OnFlash, OnImpact, OnExplosion);
        g_flashes.clear();
        Combat_FireUnit(u, 42, 600, 700);
        EXPECT_FLOAT_EQ(u->muzzleFlashTimer, 0.12f);
        ASSERT_EQ(g_flashes.size(), 1u);
        // The flash starts at the unit's own position.
        EXPECT_FLOAT_EQ(g_flashes[0].pos.x, 300);
        EXPECT_FLOAT_EQ(g_flashes[0].angle, 0.5f);
        EXPECT_EQ(g_flashes[0].kind, c.kind);
        const Projectile *p = FirstProjectile();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->kind, c.kind);
        EXPECT_EQ(p->faction, 2);
        EXPECT_EQ(p->ownerId, u->id);
        EXPECT_FLOAT_EQ(p->damage, c.damage);
        EXPECT_FLOAT_EQ(p->splashRadius, c.radius);
    }
    // The unit's own kind overrides the type's when set.
    SetUp();
    Unit *u = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 1, 300, 300);
    u->projectileKind = 5;
    // A kind set on the unit replaces the type's kind, and since the type gives no radius the shot
    // takes kind 5's default 90.
    Combat_FireUnit(u, -1, 600, 300);
    EXPECT_EQ(FirstProjectile()->kind, 5);
    EXPECT_FLOAT_EQ(FirstProjectile()->splashRadius, 90);
    EXPECT_EQ(g_flashes[0].kind, 2);  // the flash follows the type's weapon

    // Null and dead shooters do nothing.
    Combat_Init();
    Combat_FireUnit(nullptr, -1, 0, 0);
    u->active = 0;
    Combat_FireUnit(u, -1, 0, 0);
    Combat_FireBuilding(nullptr, -1, 0, 0);
    EXPECT_EQ(ActiveProjectiles(), 0);
}

TEST_F(CombatWorld, FireBuildingProfiles) {
    struct Case {
        int type;
        int kind;
        float radius, damage;
    } cases[] = {
        {BUILDING_SUPERCOMPUTE_HQ, 0, 0, 45},
        {BUILDING_CYBER_SECURITY_CENTER, 1, 42, 80},
        {BUILDING_LASER_TURRET, 0, 0, 45},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        SetUp();
        Building *b = EntityManager_SpawnBuilding(c.type, 1, 4, 6, true);
        b->turretAngle = -1.0f;
        Combat_FireBuilding(b, 3, 900, 900);
        // The shot and flash both start at the footprint's centre, whatever the type's size.
        const Vector2 centre = Centre(b);
        EXPECT_FLOAT_EQ(b->muzzleFlashTimer, 0.12f);
        ASSERT_EQ(g_flashes.size(), 1u);
        EXPECT_FLOAT_EQ(g_flashes[0].pos.x, centre.x);
        EXPECT_FLOAT_EQ(g_flashes[0].pos.y, centre.y);
        EXPECT_FLOAT_EQ(g_flashes[0].angle, -1.0f);
        EXPECT_EQ(g_flashes[0].kind, c.kind);
        const Projectile *p = FirstProjectile();
        ASSERT_NE(p, nullptr);
        EXPECT_FLOAT_EQ(p->pos.x, centre.x);
        EXPECT_EQ(p->kind, c.kind);
        // Building shots name no shooter, which is why their kills report faction 0.
        EXPECT_EQ(p->ownerId, -1);
        EXPECT_FLOAT_EQ(p->damage, c.damage);
        EXPECT_FLOAT_EQ(p->splashRadius, c.radius);
    }
}

TEST_F(CombatWorld, InitClearsPoolsAndEffectCallbacksButKeepsTheKillCallback) {
    Unit *u = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 2, 500, 500);
    Combat_SpawnProjectile({0, 0}, {900, 0}, 0, 1, 1, 0);
    // Leaves projectile ids, pool slots and effect records in use before Combat_Init.
    BurstAt({10, 10}, 1, 1, 1, 10);
    Combat_Init();
    EXPECT_EQ(ActiveProjectiles(), 0);
    g_impacts.clear();
    g_explosions.clear();
    // 500 damage kills the 160 hp unit. The effect callbacks are gone, so nothing is drawn, but
    // the kill callback still reports the kill.
    BurstAt({500, 500}, 0, 1, 500, 0);
    EXPECT_TRUE(g_impacts.empty());
    EXPECT_TRUE(g_explosions.empty());
    EXPECT_FALSE(u->active);
    EXPECT_EQ(g_kills.size(), 1u);
    Combat_SpawnProjectile({0, 0}, {900, 0}, 0, 1, 1, 0);
    EXPECT_EQ(FirstProjectile()->id, 2);  // ids restarted at 1; the burst above took 1
}

}  // namespace
