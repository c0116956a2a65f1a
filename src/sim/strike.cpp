// The per-faction strike charge and the strike's shot.
#include "sim/strike.h"

#include <cmath>

#include "core/sim_state.h"
#include "sim/combat.h"

// Kept in double: 3600 ticks of 1/30 s must add up to the full 120 s, or a
// strike ordered exactly one recharge after the last would be refused.
static double s_charge[FACTION_COUNT];

// The part of the world held here, for the replay's keyframes.
[[maybe_unused]] static const bool s_stateRegistered =
    SimState_Register(s_charge, sizeof s_charge);
static StrikeFiredFn s_fired = nullptr;

static bool IsPlayerFaction(int f) { return f >= FACTION_BLUE && f < FACTION_COUNT; }

void Strike_Reset(void) {
    for (double &c : s_charge) c = STRIKE_FIRST_CHARGE;
}

void Strike_Update(float dt) {
    if (!(dt > 0.0f)) return;
    for (int f = FACTION_BLUE; f < FACTION_COUNT; f++) {
        s_charge[f] += (double)dt;
        if (s_charge[f] > STRIKE_FULL_CHARGE) s_charge[f] = STRIKE_FULL_CHARGE;
    }
}

float Strike_GetCharge(int faction) { return IsPlayerFaction(faction) ? (float)s_charge[faction] : 0.0f; }

bool Strike_IsReady(int faction) { return IsPlayerFaction(faction) && s_charge[faction] >= STRIKE_FULL_CHARGE; }

void Strike_SetCharge(int faction, float seconds) {
    if (!IsPlayerFaction(faction)) return;
    if (!(seconds > 0.0f)) seconds = 0.0f;
    s_charge[faction] = seconds > STRIKE_FULL_CHARGE ? STRIKE_FULL_CHARGE : (double)seconds;
}

bool Strike_HasRoom(void) {
    int count = 0;
    const Projectile *p = Combat_GetProjectiles(&count);
    for (int i = 0; p && i < count; i++)
        if (!p[i].active) return true;
    return false;
}

int Strike_Fire(int faction, Vector2 aim) {
    if (!IsPlayerFaction(faction)) return STRIKE_BAD_FACTION;
    if (!std::isfinite(aim.x) || !std::isfinite(aim.y)) return STRIKE_BAD_POINT;
    if (s_charge[faction] < STRIKE_FULL_CHARGE) return STRIKE_NOT_CHARGED;
    if (!Strike_HasRoom()) return STRIKE_NO_SLOT;
    const Vector2 from = {aim.x + STRIKE_FROM_OFFSET_X, aim.y + STRIKE_FROM_OFFSET_Y};
    Combat_SpawnProjectile(from, aim, STRIKE_PROJECTILE_KIND, faction, STRIKE_DAMAGE, STRIKE_SPLASH);
    s_charge[faction] = 0.0f;
    if (s_fired != nullptr) s_fired(faction, aim);
    return STRIKE_FIRED;
}

void Strike_SetFiredCallback(StrikeFiredFn fn) { s_fired = fn; }
