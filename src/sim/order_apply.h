// The one applier of world-changing orders. Every order of every player,
// from this machine's map and HUD, from another seat of a LAN match or
// from a match record being replayed, changes the world here and nowhere
// else, with one set of checks: the order is judged against the world at
// its tick, for the faction that gave it, and paid from that faction's own
// economy record.
#pragma once

#include "core/player_order.h"

// World units between neighbours of a moved group's square grid.
constexpr float ORDER_FORMATION_SPACING = 36.0f;

// The answer to an order. Nothing in the world changes unless it is
// ORDER_APPLIED.
enum OrderResult : int {
    ORDER_APPLIED = 0,
    ORDER_REFUSED_OWNER,        // a named unit or building belongs to another faction
    ORDER_REFUSED_MISSING,      // the factory, HQ or mending target does not exist
    ORDER_REFUSED_UNAFFORDABLE, // the faction's stocks (or caps) do not cover the price
    ORDER_REFUSED_LOCKED,       // the faction's HQ level has not unlocked the building type
    ORDER_REFUSED_INVALID,      // unknown kind or faction, a point that is not finite, a bad
                                // type, site, queue slot or formation place
    ORDER_REFUSED_FULL,         // the production queue or the building pool is full
    ORDER_REFUSED_NOT_READY,    // the strike is not charged, the HQ cannot upgrade now
};

// Applies `order` for its faction (order->faction, 1..4).
//
// Checks, before anything changes: a faction in 1..4; at most 16 ids; every
// id that names a living unit names one of the faction's (ids of fallen
// units are no fault: the unit may have died between the order and its
// tick, and such ids do nothing). Then, by kind:
//   move / formation: a finite point, kept on the map (a formation place
//     inside its grid);
//   attack: the units chase the target (a unit for flag -1, else a building);
//   repair / construct: the target is the faction's own; compilers only;
//   build: a type the faction's HQ level unlocks, on a free footprint wholly
//     on the map, within the caps and paid from the stocks; the named
//     compilers build it, else the nearest idle one;
//   produce: the faction's own factory, paid, with room in its queue;
//   cancel: a queued entry of the faction's own factory, refunded whole;
//   tactic: 1..4 (stop halts everybody, attack and patrol leave compilers);
//   rally: the faction's own producing building, a finite point kept on
//     the map, targetFlag -1..1; on an enemy unit or building (value) the
//     new units attack-move there; on the building itself the point goes;
//   flags (PlayerOrder_GetFlags): only those the kind allows. A plain order
//     for units empties each unit's waiting list; a queued one (Shift)
//     is appended to it (at most UNIT_ORDER_LIST_MAX, the rest dropped), or
//     starts at once for an idle unit with nothing waiting. Attack-move
//     turns a move or formation into walks that fight on the way;
//   strike: the faction's charge is full (sim/strike.h);
//   HQ upgrade: HqUpgrade_Apply's checks;
//   inject: the emergency resources, added to the faction's stocks.
// The tutorial kind changes nothing here (the match engine tells the
// tutorial) and is ORDER_APPLIED. Null order: ORDER_REFUSED_INVALID.
int OrderApply_Apply(const PlayerOrder *order);

// The point a unit may be sent to: false for a point that is not finite;
// otherwise the point, kept on the map, in *out (null skipped).
bool OrderApply_ClampMoveTarget(Vector2 point, Vector2 *out);

// The k-th place of an n-unit square grid centred on `centre`, kept on the
// map: the spot a formation move gives the k-th unit of its group.
Vector2 OrderApply_FormationSpot(Vector2 centre, int k, int n);

// A building site the faction could take: a type other than the HQ on a
// footprint wholly inside the map and free of obstacles.
bool OrderApply_IsBuildSiteFree(int type, int tileX, int tileY);

// What the emergency injection adds: chips, compute, power.
constexpr float ORDER_INJECT_CHIPS = 800.0f;
constexpr float ORDER_INJECT_COMPUTE = 800.0f;
constexpr float ORDER_INJECT_POWER = 500.0f;
