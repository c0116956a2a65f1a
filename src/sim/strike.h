// The orbital strike: one charge per faction on the simulation's clock, and
// the one place a strike is fired. The charge is simulation state, so that
// every machine of a LAN match, a replay and the HUD all see the same value
// and a strike before the charge is full is refused wherever it comes from.
#pragma once

#include "core/data_model.h"

constexpr float STRIKE_FIRST_CHARGE = 45.0f;  // simulated seconds of charge at the start
constexpr float STRIKE_FULL_CHARGE = 120.0f;  // seconds from empty to ready
constexpr float STRIKE_DAMAGE = 850.0f;
constexpr float STRIKE_SPLASH = 160.0f;
constexpr int STRIKE_PROJECTILE_KIND = 4;
// The shell falls from above and to the left of its aim point.
constexpr float STRIKE_FROM_OFFSET_X = -40.0f;
constexpr float STRIKE_FROM_OFFSET_Y = -450.0f;

enum StrikeResult : int {
    STRIKE_FIRED = 0,
    STRIKE_NOT_CHARGED,  // the faction's charge is not full
    STRIKE_BAD_FACTION,  // faction outside 1..4
    STRIKE_BAD_POINT,    // the aim point is not finite
    STRIKE_NO_SLOT,      // the projectile pool is full: the charge is kept
};

// Every faction at the first charge (a match starts).
void Strike_Reset(void);

// Charges every faction by `dt` simulated seconds, up to full.
void Strike_Update(float dt);

// Seconds of charge of `faction` (0 for a faction outside 1..4).
float Strike_GetCharge(int faction);

// The faction's charge is full.
bool Strike_IsReady(int faction);

// Sets a faction's charge (tests and tutorials), clamped to 0..full.
void Strike_SetCharge(int faction, float seconds);

// Fires `faction`'s strike at `aim` (kept on the map by the caller): a
// projectile falls there and the charge starts again from empty. Nothing
// changes unless the result is STRIKE_FIRED.
int Strike_Fire(int faction, Vector2 aim);

// Heard once per fired strike (the shell plays its sound). Null removes it.
typedef void (*StrikeFiredFn)(int faction, Vector2 aim);
void Strike_SetFiredCallback(StrikeFiredFn fn);
