// The effects manager: three fixed pools of cosmetic effects, their update
// on simulation time, their drawing in three layers, and the projectile
// looks. Nothing here is read by the simulation.
#include "render/fx_manager.h"

#include <cmath>
#include <cstring>

#include "core/geometry.h"
#include "core/theme.h"
#include "platform/platform_sys.h"

// Three fixed pools. A slot is live while its active flag is set. The getters hand out whole
// pools, so readers must skip inactive slots.
static FxParticle s_particles[FX_MAX_PARTICLES];
static FxExplosion s_explosions[FX_MAX_EXPLOSIONS];
static FxShockwave s_shockwaves[FX_MAX_SHOCKWAVES];
// Cleared by Close. While it is false, every spawn, update and draw call returns at once.
static bool s_fxInitialized = false;

static const float PI_F = GEO_PI;
static const float TWO_PI_F = GEO_TWO_PI;
// Particle velocities lose this share per update call (frame-rate
// dependent on purpose: the trails look the same at every game speed).
static const float PARTICLE_DAMPING = 0.94f;
// A particle darker than this in every channel is smoke and swells.
static const int SMOKE_CHANNEL_LIMIT = 100;
// Pixels per second that a smoke particle's size grows, scaled by the update's dt.
static const float SMOKE_GROWTH = 14.0f;
// Used when a spawn call passes a radius of zero or less. The ripple and EMP defaults below serve
// the same purpose.
static const float DEFAULT_EXPLOSION_RADIUS = 28.0f;
static const float DEFAULT_RIPPLE_RADIUS = 336.0f;
static const float DEFAULT_EMP_RADIUS = 240.0f;
// Explosion phases as shares of the duration.
static const float FLASH_END = 0.22f;
static const float FIREBALL_END = 0.65f;

// A fresh uniform value in [0, 1] from the presentation's own sequence:
// however many effects are spawned or frames drawn, the simulation's
// sequence never moves.
static float Rand01(void) { return (float)PresentRand() / (float)GAME_RAND_MAX; }

static Color WithAlpha(Color c, int alpha) { return ColorWithAlpha(c, alpha); }

// Per pool, the lowest slot that may be free: every slot below it is taken.
// A battle keeps the particle pool full, and a search from slot 0 for every
// particle of every explosion cost more than the rest of the effects.
static int s_particleHint = 0;
static int s_explosionHint = 0;
static int s_shockwaveHint = 0;

// First free slot, or slot 0 when all are taken: the newest effect always
// shows, at the cost of the oldest-placed one.
template <typename T, int N>
static T &TakeSlot(T (&pool)[N], int &hint) {
    // The scan starts at the hint; the slots below it are known to be taken.
    for (int i = hint; i < N; i++) {
        if (!pool[i].active) {
            // The next take starts after this slot. A slot freed lower down lowers the hint again
            // through FreeSlot.
            hint = i + 1;
            return pool[i];
        }
    }
    // With the pool full, the hint stays at N. Every later take then overwrites slot 0 at once,
    // until FreeSlot lowers the hint.
    hint = N;
    return pool[0];
}

// Ends an effect and lowers its pool's hint to its slot.
template <typename T, int N>
static void FreeSlot(T (&pool)[N], T &slot, int &hint) {
    slot.active = 0;
    // The index comes from a pointer difference, so slot must be an element of pool.
    const int i = (int)(&slot - pool);
    if (i < hint) hint = i;
}

// The slot TakeSlot returns may still hold a live effect, so every field is set, age included.
static void AddParticle(Vector2 pos, Vector2 vel, float size, float fade, float lifetime, Color color) {
    FxParticle &p = TakeSlot(s_particles, s_particleHint);
    p.pos = pos;
    p.vel = vel;
    p.size = size;
    p.fade = fade;
    p.age = 0.0f;
    p.lifetime = lifetime;
    p.color = color;
    p.active = 1;
}

// The given radius holds only until the first Update, which replaces it from the square-root
// curve.
static void AddExplosion(Vector2 pos, float radius, float maxRadius, float duration, Color color) {
    FxExplosion &e = TakeSlot(s_explosions, s_explosionHint);
    e.pos = pos;
    e.radius = radius;
    e.maxRadius = maxRadius;
    e.age = 0.0f;
    e.duration = duration;
    e.color = color;
    e.active = 1;
}

// style selects the look in DrawShockwave; any style it does not list is drawn as a plain ring.
static void AddShockwave(Vector2 pos, float radius, float maxRadius, float duration, Color color, int style) {
    FxShockwave &s = TakeSlot(s_shockwaves, s_shockwaveHint);
    s.pos = pos;
    s.radius = radius;
    s.maxRadius = maxRadius;
    s.age = 0.0f;
    s.duration = duration;
    s.color = color;
    s.style = style;
    s.active = 1;
}

// Zeroes all pools and hints only on the first call after start or after Close. Close keeps the
// pool contents, so leftovers are cleared here.
void FXManager_Init(void) {
    if (s_fxInitialized) return;
    memset(s_particles, 0, sizeof(s_particles));
    memset(s_explosions, 0, sizeof(s_explosions));
    memset(s_shockwaves, 0, sizeof(s_shockwaves));
    s_particleHint = s_explosionHint = s_shockwaveHint = 0;
    s_fxInitialized = true;
}

// Effects stop updating and drawing but stay in their slots until the next Init clears them.
void FXManager_Close(void) { s_fxInitialized = false; }

bool FXManager_IsReady(void) { return s_fxInitialized; }

const FxParticle *FXManager_GetParticles(int *count) {
    // The count is the pool's capacity, not the number of live effects.
    if (count) *count = FX_MAX_PARTICLES;
    return s_particles;
}

const FxExplosion *FXManager_GetExplosions(int *count) {
    if (count) *count = FX_MAX_EXPLOSIONS;
    return s_explosions;
}

const FxShockwave *FXManager_GetShockwaves(int *count) {
    if (count) *count = FX_MAX_SHOCKWAVES;
    return s_shockwaves;
}

// ---------------------------------------------------------------- spawning

void FXManager_SpawnMuzzleFlash(float x, float y, float angle, int kind) {
    if (!s_fxInitialized) return;
    const float ca = cosf(angle), sa = sinf(angle);
    // A white flash and a faster coloured core. Their lifetimes of 0.08 s and 0.09 s last only a
    // few updates.
    AddParticle({x, y}, {20.0f * ca, 20.0f * sa}, 9.0f, 1.0f, 0.08f, THEME_WHITE);
    // Pulse and siege shots get a cyan core; every other kind gets a warm yellow one.
    const Color core = (kind == PROJECTILE_PULSE || kind == PROJECTILE_SIEGE) ? THEME_CYAN : Color{255, 220, 70, 240};
    AddParticle({x, y}, {45.0f * ca, 45.0f * sa}, 14.0f, 1.0f, 0.09f, core);
    // The smoke wisp: sideways scatter plus a push along the barrel. Draws
    // in the order the terms are read.
    const float sx = 20.0f * Rand01() - 10.0f;
    const float fx = 25.0f * Rand01() + 25.0f;
    const float sy = 20.0f * Rand01() - 10.0f;
    const float fy = 25.0f * Rand01() + 25.0f;
    const float size = 3.0f * Rand01() + 4.0f;
    const float life = 0.2f * Rand01() + 0.25f;
    // The wisp starts 6 px ahead of the muzzle. Its colour is below the smoke limit in every
    // channel, so Update swells it.
    AddParticle({x + 6.0f * ca, y + 6.0f * sa}, {sx + fx * ca, sy + fy * sa}, size, 0.8f, life, {80, 90, 100, 180});
}

void FXManager_SpawnExplosion(float x, float y, float radius, Color colour) {
    if (!s_fxInitialized) return;
    // The size c drives the fireball, the ring (1.35c), the smoke's size and speed, and the spark
    // speed.
    const float c = radius > 0.0f ? radius : DEFAULT_EXPLOSION_RADIUS;
    AddExplosion({x, y}, 4.0f, c, 0.65f, colour);
    // The ring reaches 1.35c in 0.32 s, about half the fireball's 0.65 s.
    AddShockwave({x, y}, 4.0f, 1.35f * c, 0.32f, {255, 230, 180, 240}, FX_RING_BURST);
    for (int i = 0; i < 8; i++) {
        const float th = Rand01() * TWO_PI_F;
        // Each coordinate draws its own offset, as each term is read.
        const float ox = (4.0f * Rand01() + 2.0f) * cosf(th);
        const float oy = (4.0f * Rand01() + 2.0f) * sinf(th);
        const Vector2 pos = {x + ox, y + oy};
        // Speed between 25 and 1.8c: c = 28 gives 25 to 50.4 px/s. When 1.8c is under 25 the range
        // inverts; c = 10 gives 18 to 25.
        const float s = Rand01() * (1.8f * c - 25.0f) + 25.0f;
        // Subtracted from the y velocity, so the smoke drifts toward smaller y.
        const float rise = 15.0f * Rand01() + 10.0f;
        const float size = c * (0.25f + 0.2f * Rand01());
        const float life = 0.3f * Rand01() + 0.45f;
        // Channels of 30–50, 35–55 and 40–60 all stay under SMOKE_CHANNEL_LIMIT, so these puffs
        // grow as smoke.
        const unsigned char r = (unsigned char)(30.0f + 20.0f * Rand01());
        const unsigned char g = (unsigned char)(35.0f + 20.0f * Rand01());
        const unsigned char b = (unsigned char)(40.0f + 20.0f * Rand01());
        AddParticle(pos, {s * cosf(th), s * sinf(th) - rise}, size, 0.85f, life, {r, g, b, 200});
    }
    // Sixteen sparks, even ones yellow and odd ones orange, at speeds from 60 to 4.5c (126 px/s
    // for c = 28).
    for (int i = 0; i < 16; i++) {
        const float th = Rand01() * TWO_PI_F;
        const float s = Rand01() * (4.5f * c - 60.0f) + 60.0f;
        const float size = 1.7f * Rand01() + 1.5f;
        const float life = 0.3f * Rand01() + 0.35f;
        const Color col = (i % 2 == 0) ? Color{255, 230, 90, 255} : Color{255, 110, 30, 255};
        AddParticle({x, y}, {s * cosf(th), s * sinf(th)}, size, 1.0f, life, col);
    }
}

void FXManager_SpawnNaniteRipple(float x, float y, float radius) {
    if (!s_fxInitialized) return;
    const float c = radius > 0.0f ? radius : DEFAULT_RIPPLE_RADIUS;
    // The ring grows from 8 px to c in 0.85 s.
    AddShockwave({x, y}, 8.0f, c, 0.85f, ThemeAlpha(THEME_GREEN, 240), FX_RING_NANITE);
    for (int i = 0; i < 12; i++) {
        const float th = Rand01() * TWO_PI_F;
        // Motes start between 12 and 0.45c from the centre (12 to 151.2 for the default of 336).
        // Their y speed of -30 to -60 carries them toward smaller y.
        const float e = Rand01() * (0.45f * c - 12.0f) + 12.0f;
        const float vx = 16.0f * Rand01() - 8.0f;
        const float vy = -30.0f * Rand01() - 30.0f;
        const float size = 1.5f * Rand01() + 2.5f;
        const float life = 0.4f * Rand01() + 0.5f;
        AddParticle({x + e * cosf(th), y + e * sinf(th)}, {vx, vy}, size, 1.0f, life, {60, 255, 130, 255});
    }
}

void FXManager_SpawnEmpShockwave(float x, float y, float radius) {
    if (!s_fxInitialized) return;
    const float c = radius > 0.0f ? radius : DEFAULT_EMP_RADIUS;
    AddShockwave({x, y}, 12.0f, c, 0.75f, {0, 230, 255, 255}, FX_RING_EMP);
    // Colours cycle white, cyan and violet by j % 3, so the 20 motes split 7, 7 and 6.
    static const Color MOTES[3] = {{255, 255, 255, 255}, THEME_CYAN, {180, 100, 255, 255}};
    for (int j = 0; j < 20; j++) {
        const float th = Rand01() * TWO_PI_F;
        const float s = Rand01() * (1.5f * c - 50.0f) + 50.0f;
        const float size = 1.5f * Rand01() + 2.0f;
        const float life = 0.3f * Rand01() + 0.35f;
        AddParticle({x, y}, {s * cosf(th), s * sinf(th)}, size, 1.0f, life, MOTES[j % 3]);
    }
}

void FXManager_SpawnSmokePuff(float x, float y, float size, Color colour) {
    if (!s_fxInitialized) return;
    const float vx = 12.0f * Rand01() - 6.0f;
    const float vy = 12.0f * Rand01() - 6.0f;
    // A size of zero or less picks a random size from 4 to 7.
    const float s = size > 0.0f ? size : 3.0f * Rand01() + 4.0f;
    const float life = 0.17f * Rand01() + 0.28f;
    AddParticle({x, y}, {vx, vy}, s, 0.75f, life, colour);
}

void FXManager_SpawnSparks(float x, float y, int count, Color colour) {
    if (!s_fxInitialized) return;
    // A count of zero or less spawns nothing.
    for (int i = 0; i < count; i++) {
        const float th = Rand01() * TWO_PI_F;
        const float s = 90.0f * Rand01() + 40.0f;
        const float size = 1.3f * Rand01() + 1.5f;
        const float life = 0.2f * Rand01() + 0.2f;
        AddParticle({x, y}, {s * cosf(th), s * sinf(th)}, size, 1.0f, life, colour);
    }
}

void FXManager_SpawnConstructionSparks(float x, float y) {
    if (!s_fxInitialized) return;
    for (int i = 0; i < 4; i++) {
        const float th = Rand01() * TWO_PI_F;
        // The speed is drawn once per axis: every mention of the recipe
        // takes its own value from the shared sequence.
        const float sx = 60.0f * Rand01() + 30.0f;
        const float sy = 60.0f * Rand01() + 30.0f;
        const float size = Rand01() + 1.2f;
        const float life = 0.2f * Rand01() + 0.15f;
        const Color col = (i % 2 == 0) ? THEME_WHITE : Color{120, 230, 255, 255};
        // The +15 on y pulls every spark toward larger y.
        AddParticle({x, y}, {sx * cosf(th), sy * sinf(th) + 15.0f}, size, 1.0f, life, col);
    }
}

void FXManager_SpawnDebris(float x, float y, int count, Color colour) {
    if (!s_fxInitialized) return;
    for (int i = 0; i < count; i++) {
        const float th = Rand01() * TWO_PI_F;
        // lift is subtracted from the y velocity, as with explosion smoke.
        const float s = 110.0f * Rand01() + 50.0f;
        const float lift = 30.0f * Rand01() + 20.0f;
        const float size = 2.0f * Rand01() + 2.5f;
        const float life = 0.3f * Rand01() + 0.4f;
        AddParticle({x, y}, {s * cosf(th), s * sinf(th) - lift}, size, 1.0f, life, colour);
    }
}

// ---------------------------------------------------------------- update

void FXManager_Update(float dt) {
    // Ages are in simulation time, but damping applies once per call: even dt = 0 slows the
    // particles.
    if (!s_fxInitialized) return;
    for (FxParticle &p : s_particles) {
        if (!p.active) continue;
        p.age += dt;
        // The freed slot can be reused by a spawn in the same frame.
        if (p.age >= p.lifetime) {
            FreeSlot(s_particles, p, s_particleHint);
            continue;
        }
        p.pos.x += p.vel.x * dt;
        p.pos.y += p.vel.y * dt;
        // After 10 calls a particle keeps about 0.54 of its speed (0.94^10).
        p.vel.x *= PARTICLE_DAMPING;
        p.vel.y *= PARTICLE_DAMPING;
        // Only particles dark in all three channels swell; bright sparks keep their size.
        if (p.color.r < SMOKE_CHANNEL_LIMIT && p.color.g < SMOKE_CHANNEL_LIMIT && p.color.b < SMOKE_CHANNEL_LIMIT) {
            p.size += SMOKE_GROWTH * dt;
        }
        // Replaces the spawn-time fade: 1 at birth, falling linearly to 0. Age 0.1 of a 0.4
        // lifetime gives 0.75.
        float f = 1.0f - p.age / p.lifetime;
        p.fade = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    }
    for (FxExplosion &e : s_explosions) {
        if (!e.active) continue;
        e.age += dt;
        if (e.age >= e.duration) {
            FreeSlot(s_explosions, e, s_explosionHint);
            continue;
        }
        // Square-root growth: the radius reaches half of maxRadius after a quarter of the
        // duration, fast at first and then slowing.
        e.radius = e.maxRadius * sqrtf(e.age / e.duration);
    }
    for (FxShockwave &s : s_shockwaves) {
        if (!s.active) continue;
        s.age += dt;
        if (s.age >= s.duration) {
            FreeSlot(s_shockwaves, s, s_shockwaveHint);
            continue;
        }
        // Linear growth, unlike the explosion's curve.
        s.radius = s.maxRadius * s.age / s.duration;
    }
}

// ---------------------------------------------------------------- drawing

static void DrawShockwave(const FxShockwave &s) {
    // Update frees a wave once age reaches its duration, so t here is below 1 and f fades the
    // alpha toward 0.
    const float t = s.age / s.duration;
    const float f = 1.0f - t;
    const int x = (int)s.pos.x, y = (int)s.pos.y;
    switch (s.style) {
    case FX_RING_NANITE:
        // Two rings, the inner one at 95% of the radius and dimmer.
        DrawCircleLines(x, y, s.radius, WithAlpha(s.color, (int)(210.0f * f)));
        DrawCircleLines(x, y, 0.95f * s.radius, WithAlpha(s.color, (int)(110.0f * f)));
        break;
    case FX_RING_EMP: {
        const Color ring = WithAlpha(s.color, (int)(240.0f * f));
        DrawCircleLines(x, y, s.radius, ring);
        DrawCircleLines(x, y, s.radius + 3.0f, {200, 245, 255, (unsigned char)(int)(140.0f * f)});
        // Twelve spokes at 30° spacing, turning 2 rad over the wave's life. The kink is jittered
        // with fresh Rand01 values on every draw, so the spokes flicker and each frame advances
        // the presentation sequence.
        for (int i = 0; i < 12; i++) {
            const float phi = (float)i * (PI_F / 6.0f) + 2.0f * t;
            const Vector2 inner = {s.pos.x + cosf(phi) * 0.85f * s.radius, s.pos.y + sinf(phi) * 0.85f * s.radius};
            const Vector2 outer = {s.pos.x + cosf(phi) * 1.05f * s.radius, s.pos.y + sinf(phi) * 1.05f * s.radius};
            const float jx = 6.0f * Rand01() - 3.0f;
            const float jy = 6.0f * Rand01() - 3.0f;
            const Vector2 kink = {s.pos.x + cosf(phi + 0.1f) * 0.95f * s.radius + jx,
                                  s.pos.y + sinf(phi + 0.1f) * 0.95f * s.radius + jy};
            DrawLineEx(inner, kink, 1.5f, WithAlpha(THEME_WHITE, (int)(240.0f * f)));
            DrawLineEx(kink, outer, 1.5f, ring);
        }
        break;
    }
    default:
        DrawCircleLines(x, y, s.radius, WithAlpha(s.color, (int)(220.0f * f)));
        break;
    }
}

static void DrawExplosion(const FxExplosion &e) {
    const float t = e.age / e.duration;
    const float r = e.radius;
    const int x = (int)e.pos.x, y = (int)e.pos.y;
    // Phases: with duration 0.65 and age 0.1, t is about 0.154, the flash phase, and a is about
    // 0.30.
    if (t < FLASH_END) {
        const float a = 1.0f - t / FLASH_END;
        DrawCircle(x, y, 0.65f * r, WithAlpha(THEME_WHITE, (int)(255.0f * a)));
        DrawCircle(x, y, r, {255, 230, 80, (unsigned char)(int)(220.0f * a)});
        const Color cross = {255, 255, 220, (unsigned char)(int)(240.0f * a)};
        DrawLineEx({e.pos.x - 1.5f * r, e.pos.y}, {e.pos.x + 1.5f * r, e.pos.y}, 2.5f, cross);
        DrawLineEx({e.pos.x, e.pos.y - 1.5f * r}, {e.pos.x, e.pos.y + 1.5f * r}, 2.5f, cross);
    } else if (t < FIREBALL_END) {
        // a runs from 0 to 1 across the fireball phase, so k falls from 1 to 0.3.
        const float a = (t - FLASH_END) / (FIREBALL_END - FLASH_END);
        const float k = 1.0f - 0.7f * a;
        DrawCircle(x, y, r, {255, 110, 20, (unsigned char)(int)(210.0f * k)});
        DrawCircle(x, y, 0.75f * r, {255, 200, 30, (unsigned char)(int)(230.0f * k)});
        DrawCircle(x, y, 0.45f * r, {255, 255, 180, (unsigned char)(int)(255.0f * k)});
        const Color blob = {255, 140, 30, (unsigned char)(int)(190.0f * k)};
        for (int i = 0; i < 4; i++) {
            // Four blobs at 90° spacing, 0.6r out, turning 1.2 rad across the phase.
            const float ang = (float)i * (PI_F * 0.5f) + 1.2f * a;
            DrawCircle((int)(e.pos.x + cosf(ang) * 0.6f * r), (int)(e.pos.y + sinf(ang) * 0.6f * r), 0.35f * r, blob);
        }
    } else {
        float a = 1.0f - (t - FIREBALL_END) / (1.0f - FIREBALL_END);
        // The smoke fades from full at t = 0.65 to 0 at the end. The second puff sits 3 px right
        // and 4 px toward smaller y.
        if (a < 0.0f) a = 0.0f;
        DrawCircle(x, y, r, {35, 42, 50, (unsigned char)(int)(160.0f * a)});
        DrawCircle(x + 3, y - 4, 0.7f * r, {50, 58, 68, (unsigned char)(int)(130.0f * a)});
    }
}

static void DrawParticle(const FxParticle &p) {
    // The colour's own alpha is scaled by fade: 200 at fade 0.5 gives 100.
    const Color col = WithAlpha(p.color, (int)((float)p.color.a * p.fade));
    // A size of 3 draws a 3x3 square; 3.5 draws a circle of radius 1.75.
    if (p.size <= 3.0f) {
        DrawRectangle((int)(p.pos.x - p.size * 0.5f), (int)(p.pos.y - p.size * 0.5f), (int)p.size, (int)p.size, col);
    } else {
        DrawCircle((int)p.pos.x, (int)p.pos.y, p.size * 0.5f, col);
    }
}

// Layer order: shockwaves first, then explosions, then particles, so particles end up on top.
void FXManager_Draw(void) {
    if (!s_fxInitialized) return;
    for (const FxShockwave &s : s_shockwaves) {
        if (s.active) DrawShockwave(s);
    }
    for (const FxExplosion &e : s_explosions) {
        if (e.active) DrawExplosion(e);
    }
    for (const FxParticle &p : s_particles) {
        if (p.active) DrawParticle(p);
    }
}

void FXManager_DrawProjectile(const Projectile *pr, float time) {
    if (!pr || !pr->active) return;
    const Vector2 p = pr->pos;
    // The heading comes from the velocity. A zero velocity gives atan2f(0, 0) = 0, so the shot
    // faces +x.
    const float phi = atan2f(pr->vel.y, pr->vel.x);
    const Vector2 u = {cosf(phi), sinf(phi)};
    // Faction 1 gets cyan and every other faction crimson. The pulse glow, flood squares and
    // default dot use it.
    const Color shot = pr->faction == 1 ? THEME_CYAN : THEME_CRIMSON;
    // time drives the wobble, orbit and pulse of the corrosion, flood and EMP looks.
    const float T = time;
    const int px = (int)p.x, py = (int)p.y;
    auto along = [&](float k) { return Vector2{p.x + k * u.x, p.y + k * u.y}; };
    switch (pr->kind) {
    case PROJECTILE_PULSE: {
        const Vector2 tail = along(-8.0f), head = along(8.0f);
        DrawLineEx(tail, head, 4.0f, WithAlpha(shot, 160));
        DrawLineEx(tail, head, 1.8f, THEME_WHITE);
        DrawCircle((int)head.x, (int)head.y, 2.5f, THEME_WHITE);
        break;
    }
    case PROJECTILE_DRILL: {
        const Vector2 tail = along(-4.5f), head = along(4.5f);
        DrawLineEx(tail, head, 3.2f, {40, 48, 58, 255});
        DrawLineEx(tail, head, 1.8f, {255, 215, 60, 255});
        DrawCircle((int)head.x, (int)head.y, 2.0f, THEME_WHITE);
        // Drawing spawns trail smoke with a 65% chance per draw, so the trail's density follows
        // the frame rate. Nothing spawns before Init.
        if (Rand01() < 0.65f) FXManager_SpawnSmokePuff(tail.x, tail.y, 2.5f * Rand01() + 3.0f, {90, 100, 110, 160});
        break;
    }
    case PROJECTILE_CORROSION: {
        const float w = sinf(18.0f * T);
        // A sideways offset, perpendicular to the heading, swinging 4 px either way at 18 rad/s.
        const Vector2 o = {-sinf(phi) * w * 4.0f, cosf(phi) * w * 4.0f};
        const int bx = (int)(p.x + o.x), by = (int)(p.y + o.y);
        DrawCircle(bx, by, 4.0f, {220, 50, 255, 240});
        DrawCircle(bx, by, 2.0f, THEME_WHITE);
        DrawCircle((int)(p.x - 0.6f * o.x - 7.0f * u.x), (int)(p.y - 0.6f * o.y - 7.0f * u.y), 2.5f,
                   {160, 30, 220, 150});
        break;
    }
    case PROJECTILE_FLOOD:
        for (int i = 0; i < 3; i++) {
            // Three squares 120° apart orbit 5 px out at 14 rad/s.
            const float a = (float)i * (TWO_PI_F / 3.0f) + 14.0f * T;
            const int qx = (int)(p.x + 5.0f * cosf(a)), qy = (int)(p.y + 5.0f * sinf(a));
            DrawRectangle(qx - 1, qy - 1, 3, 3, shot);
            DrawRectangle(qx, qy, 1, 1, THEME_WHITE);
        }
        break;
    case PROJECTILE_SIEGE: {
        const Vector2 tail = along(-13.0f), head = along(13.0f);
        DrawLineEx(tail, head, 5.0f, {0, 210, 255, 140});
        DrawLineEx(tail, head, 2.5f, {180, 245, 255, 220});
        DrawLineEx(tail, head, 1.2f, THEME_WHITE);
        DrawCircle((int)head.x, (int)head.y, 4.0f, THEME_WHITE);
        // One trailing spark, with a 75% chance per draw.
        if (Rand01() < 0.75f) FXManager_SpawnSparks(tail.x, tail.y, 1, {0, 230, 255, 255});
        break;
    }
    case PROJECTILE_EMP: {
        // g swings between 0.7 and 1.0, pulsing the glow and the ring.
        const float g = 0.15f * sinf(20.0f * T) + 0.85f;
        DrawCircle(px, py, 7.0f * g, ThemeAlpha(THEME_CYAN, 140));
        DrawCircleLines(px, py, 10.0f * g, {180, 100, 255, 200});
        DrawCircle(px, py, 3.5f, THEME_WHITE);
        break;
    }
    default:
        DrawCircle(px, py, 3.0f, shot);
        break;
    }
}

// A count of zero or less draws nothing. Inactive shots are skipped here and again inside
// FXManager_DrawProjectile.
void FXManager_DrawProjectiles(const Projectile *projectiles, int count, float time) {
    if (!projectiles) return;
    for (int i = 0; i < count; i++) {
        if (projectiles[i].active) FXManager_DrawProjectile(&projectiles[i], time);
    }
}
