// Match set-up: a single-player match (or the tutorial) built from nothing,
// and the callbacks that turn shots, impacts, blasts, kills and construction
// work into effects, sounds and tutorial progress.
//
// A set-up replaces the previous match completely except for the fog
// memory, the reveal-all switch, the ground map and the menu's settings.
// It runs on the game thread between frames.
#pragma once

#include "platform/platform.h"

// A fresh single-player match against the computer on the 48-tile map:
// every simulation module reset, the economies at the menu's difficulty (or
// the tutorial with full stores), the player's base at tile (8, 8) and the
// computer's at (36, 36) with their starting units (ids 1-3 the player's,
// 4 on the computer's), the camera between the bases, a fresh HUD, the
// computer switched off in the tutorial, and the greeting toast.
void MatchSetup_Reset(bool tutorial);

struct LanRoomState;

// A LAN match from the room state every peer shares: the map size of the
// room, a base (HQ and three units) at the corner of every seat taken by a
// player or a computer, in seat order, so that the ids agree on every
// machine; an economy for every faction of a taken seat (standard, the
// hardcore one for a hardcore computer seat's faction) and a computer
// opponent for every computer seat, playing its faction from its corner at
// its difficulty; the local seat's faction as the local player's (the
// seat's faction, or 1 / 2 when it has none); the camera on the local base,
// the fog of war at once, and the greeting toast. Nothing in it depends on
// which seat is local except the camera, the fog, the HUD and the toast. A
// null room does nothing; a local seat outside 0..3 plays seat 0.
void MatchSetup_ResetMultiplayer(const LanRoomState *room, int localSeat);

struct MatchRecord;
struct MatchSetup;
// Builds the match `setup` describes at its tick 0 (the single-player or
// tutorial set-up from its seed and difficulty, or the LAN room as its own
// seat saw it), running no tick. The menu's difficulty is left as it was.
// Null does nothing.
void MatchSetup_Rebuild(const MatchSetup *setup);

// Plays a recorded match again: rebuilds it from the record's set-up and
// seed (a LAN match as the record's own seat saw it), then runs its ticks
// with its orders (MatchEngine_ReplayTicks) up to `untilTick`, comparing the
// world hash every second. Returns -1 when all matched, else the first tick
// whose hash differs; 0 for a null or full record or the engine's own
// record (copy it first).
int64_t MatchSetup_Replay(const MatchRecord *record, uint32_t untilTick);

// The simulation's effect callbacks (installed by every set-up).
// A muzzle flash with its sound by projectile kind.
void MatchSetup_OnCombatMuzzleFlash(Vector2 position, float angle, int projectileKind);
// A blast (with sound) when the shot had a splash radius, else six sparks.
void MatchSetup_OnCombatImpact(Vector2 position, int projectileKind, float damage, float splashRadius);
// A reported explosion ring, with sound; the duration is not used.
void MatchSetup_OnCombatExplosion(Vector2 position, float radius, Color colour, float duration);
// A kill: only faction 1 killing faction 2 reaches the tutorial.
void MatchSetup_OnCombatUnitKilled(int victimId, int victimFaction, int killerFaction);
// The entity update's report of a compiler at work on a site: construction
// sparks there about one frame in three (the presentation's own dice).
void MatchSetup_OnConstructionWork(Vector2 point);

// A strike was fired (by anybody): its sound.
void MatchSetup_OnStrikeFired(int faction, Vector2 aim);
// A headquarters finished an upgrade: the local player's gets the green
// toast naming the level and what it unlocks, with the placement chime.
void MatchSetup_OnHqUpgraded(int buildingId, int faction, int newLevel);
