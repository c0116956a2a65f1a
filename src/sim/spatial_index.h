// The spatial index: where every unit and building of the pools stands, on
// a coarse grid, so that a search near a point looks only at nearby slots.
// The entity update (target, job and aura searches) and combat (a shot
// touching a body, a burst dealing its damage) both search through it.
//
// A search returns a set of candidate slots, never a verdict: the caller
// still runs its exact test on each candidate, in ascending slot order
// (SpatialIndex_ForEachSlot), exactly as a plain scan of the pool would.
// The candidate set always holds every slot that can pass a distance test
// of the asked radius, so results, ties included, match the plain scan bit
// for bit. With the index switched off a search returns every slot below the
// mark the index was built with (raised as units are filed), which is the
// plain scan itself.
#pragma once

#include <bit>
#include <cstdint>

#include "core/data_model.h"

constexpr int SPATIAL_UNIT_WORDS = MAX_UNITS / 64;
constexpr int SPATIAL_BUILDING_WORDS = MAX_BUILDINGS / 64;
static_assert(MAX_UNITS % 64 == 0 && MAX_BUILDINGS % 64 == 0, "slot sets use whole words");

// A set of pool slots, one bit a slot. Only the words flagged in `words`
// (bit k for word k) belong to the set; the others are empty whatever they
// hold. Walks visit the flagged words only.
template <int WORDS>
struct SpatialSlotSet {
    static_assert(WORDS <= 32, "the word summary is 32 bits");
    uint64_t w[WORDS];
    uint32_t words;
};
using SpatialUnitSet = SpatialSlotSet<SPATIAL_UNIT_WORDS>;
using SpatialBuildingSet = SpatialSlotSet<SPATIAL_BUILDING_WORDS>;

// What the index keeps of every unit slot filed at the last build (or
// refiled since): position, faction and body radius (-1 for a type without
// one). Read-only for callers; stale for slots that were not filed.
struct SpatialUnitBodies {
    float x[MAX_UNITS];
    float y[MAX_UNITS];
    float radius[MAX_UNITS];
    int32_t faction[MAX_UNITS];
};

// Tests and benchmarks only: true (the default) searches through the grid,
// false makes every search a plain scan. Both give the same world.
void SpatialIndex_SetEnabled(bool enabled);
bool SpatialIndex_IsEnabled(void);

// Files every active unit below `unitCount` and every active building below
// `buildingCount` (null pools count as empty; counts are capped at the pool
// sizes). Units by position, buildings by footprint centre. Forgets what
// was filed before.
void SpatialIndex_Build(const Unit *units, int unitCount, const Building *buildings, int buildingCount);

// Refiles a unit slot that moved, or files one that was just spawned.
// Ignored for a slot outside the pool.
void SpatialIndex_UnitMoved(int slot, const Unit *u);

// Candidate unit slots whose position may lie within `radius` of `c`.
void SpatialIndex_QueryUnits(Vector2 c, float radius, SpatialUnitSet *out);
// The same candidates narrowed by the filed bodies' factions: only enemies
// of `faction` (neither `faction` nor neutral), or only units of `faction`.
// Every slot the wider search holds whose body is of the asked sides stays
// in; for a faction value outside the table the set may hold more, so
// callers keep their own faction test.
void SpatialIndex_QueryEnemyUnits(Vector2 c, float radius, int faction, SpatialUnitSet *out);
void SpatialIndex_QueryFactionUnits(Vector2 c, float radius, int faction, SpatialUnitSet *out);
// Candidate building slots whose footprint centre may lie within `radius` of `c`.
void SpatialIndex_QueryBuildings(Vector2 c, float radius, SpatialBuildingSet *out);

// The filed unit bodies (see SpatialUnitBodies).
const SpatialUnitBodies *SpatialIndex_UnitBodies(void);
// Over the buildings filed at the last build: the largest half of the mean
// footprint edge, (w + h) / 4 tiles, and the largest half width, in world
// units; 0 when none was filed. Searches for buildings by their edge widen
// their radius by these.
float SpatialIndex_MaxBuildingReach(void);
float SpatialIndex_MaxBuildingHalfWidth(void);

// Calls fn(slot) for every slot in the set, lowest slot first.
template <int WORDS, typename Fn>
inline void SpatialIndex_ForEachSlot(const SpatialSlotSet<WORDS> &set, Fn &&fn) {
    for (uint32_t words = set.words; words; words &= words - 1) {
        const int k = std::countr_zero(words);
        for (uint64_t bits = set.w[k]; bits; bits &= bits - 1) fn(k * 64 + std::countr_zero(bits));
    }
}

// The lowest slot in the set for which pred(slot) holds; -1 for none.
template <int WORDS, typename Pred>
inline int SpatialIndex_FirstSlot(const SpatialSlotSet<WORDS> &set, Pred &&pred) {
    for (uint32_t words = set.words; words; words &= words - 1) {
        const int k = std::countr_zero(words);
        for (uint64_t bits = set.w[k]; bits; bits &= bits - 1) {
            const int slot = k * 64 + std::countr_zero(bits);
            if (pred(slot)) return slot;
        }
    }
    return -1;
}
