// The effects manager: short-lived purely visual effects of the battlefield
// (flash cores, smoke, sparks, debris, motes as particles; expanding
// fireballs; expanding rings) and the look of every projectile in flight.
// Effects never feed back into the simulation.
//
// Three fixed pools. A spawn takes the first free slot; when a pool is full
// it overwrites slot 0, so spawning never fails. Scatter comes from the
// presentation's own sequence (PresentRand), never the simulation's, so
// spawning effects - including the trails spawned while projectiles are
// drawn - cannot change the course of a match. No clock is read here: the
// animation time is handed in.
// Every call does nothing before FXManager_Init or after FXManager_Close.
#pragma once

#include "platform/platform.h"
#include "sim/combat.h"

constexpr int FX_MAX_PARTICLES = 1024;
constexpr int FX_MAX_EXPLOSIONS = 128;
constexpr int FX_MAX_SHOCKWAVES = 32;

// Shockwave styles.
constexpr int FX_RING_BURST = 0;
constexpr int FX_RING_NANITE = 1;
constexpr int FX_RING_EMP = 2;

struct FxParticle {
    Vector2 pos;     // world units
    Vector2 vel;     // world units per second
    float size;      // diameter
    float fade;      // opacity factor 0..1
    float age;       // seconds lived
    float lifetime;  // seconds
    Color color;
    uint8_t active;
};

struct FxExplosion {
    Vector2 pos;
    float radius;  // current
    float maxRadius;
    float age;
    float duration;
    Color color;  // kept from the spawner; the fireball has its own colours
    uint8_t active;
};

struct FxShockwave {
    Vector2 pos;
    float radius;  // current
    float maxRadius;
    float age;
    float duration;
    Color color;
    int32_t style;  // FX_RING_*
    uint8_t active;
};

// Program start and every match set-up: clears the pools and marks the
// manager ready, but only on the first call, so effects alive at a restart
// play out in the new match.
void FXManager_Init(void);
// Shutdown: the manager is no longer ready (the pools keep their contents
// until the next first Init).
void FXManager_Close(void);

// One simulation step: particles move, damp (x0.94 per call) and fade, dark
// ones (smoke) grow; fireballs and rings expand; spent ones are freed.
void FXManager_Update(float dt);
// Rings, then fireballs, then particles, in world coordinates (inside the
// caller's 2D camera mode).
void FXManager_Draw(void);
// Every active projectile of the pool (capacity `count`) in pool order.
// Null or a non-positive count draws nothing. `time` (seconds) drives the
// wobble and spin of some kinds: the global animation clock.
void FXManager_DrawProjectiles(const Projectile *projectiles, int count, float time);
// One projectile in its kind's look; nothing for null or inactive. Kinds 1
// and 4 also spawn trail particles here, paused or not.
void FXManager_DrawProjectile(const Projectile *projectile, float time);

// A flash at a barrel tip pointing along `angle` (radians), styled by the
// projectile kind.
void FXManager_SpawnMuzzleFlash(float x, float y, float angle, int kind);
// A fireball with its burst ring, smoke and sparks; radius <= 0 means 28.
void FXManager_SpawnExplosion(float x, float y, float radius, Color colour);
// `count` sparks flying out from (x, y).
void FXManager_SpawnSparks(float x, float y, int count, Color colour);
// One smoke puff; size <= 0 picks a random size.
void FXManager_SpawnSmokePuff(float x, float y, float size, Color colour);
// Four small sparks at a construction site (white and pale cyan, falling
// slightly); spawned while a compiler works on a building.
void FXManager_SpawnConstructionSparks(float x, float y);
// A green nanite ripple with rising motes; radius <= 0 means 336.
void FXManager_SpawnNaniteRipple(float x, float y, float radius);
// An EMP ring with lightning arcs and a spray of motes; radius <= 0 means 240.
void FXManager_SpawnEmpShockwave(float x, float y, float radius);
// `count` debris flecks thrown out and up.
void FXManager_SpawnDebris(float x, float y, int count, Color colour);

// The pools in place, read-only, for tests and tools; each stores its
// capacity in *count when count is not null.
const FxParticle *FXManager_GetParticles(int *count);
const FxExplosion *FXManager_GetExplosions(int *count);
const FxShockwave *FXManager_GetShockwaves(int *count);
bool FXManager_IsReady(void);
