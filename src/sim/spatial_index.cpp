// The spatial index: for each pool a coarse grid of cells, each holding a
// bit set of the slots filed in it. A search ORs the bit sets of the cells
// around its square and hands back the union; callers walk it lowest slot
// first.
//
// Each grid covers the largest map (64 tiles). Anything outside it is filed
// under the nearest border cell: clamping preserves order on each axis, so
// a search whose square reaches past the edge still takes in that border
// cell and every search stays a superset.
#include "sim/spatial_index.h"

#include "core/geometry.h"
#include "core/sim_state.h"

// Searches reach this far past their radius so that float rounding in the
// caller's distance test can never admit a slot the grid left out.
static const float QUERY_MARGIN = 2.0f;
static const int WORLD_EDGE = GEO_MAX_MAP_TILES * TILE_SIZE;

static bool s_enabled = true;

// One pool on a grid of CELL-sized cells: a bit set of slots per cell and
// the cell each slot is filed in.
template <int CELL, int SLOTS>
struct Grid {
    static constexpr int WORDS = SLOTS / 64;
    static constexpr int DIM = WORLD_EDGE / CELL;
    static_assert(DIM * CELL == WORLD_EDGE, "the grid covers the largest map");

    uint64_t cells[DIM * DIM][WORDS];
    uint16_t cellCount[DIM * DIM];  // slots filed in each cell
    uint16_t cellOf[SLOTS];         // cell + 1; 0: not filed
    int filedEnd;                   // no slot at or above is filed
    int limit;                      // what a plain scan looks at

    static int Coord(float v) {
        if (!(v > 0.0f)) return 0;  // also catches NaN
        const float c = v * (1.0f / (float)CELL);  // monotonic, which is all a superset needs
        if (c >= (float)(DIM - 1)) return DIM - 1;
        return (int)c;
    }

    void File(int slot, Vector2 pos) {
        const int cell = Coord(pos.y) * DIM + Coord(pos.x);
        const int old = cellOf[slot] - 1;
        if (cell == old) return;
        if (old >= 0) Unset(old, slot);
        const int k = slot >> 6;
        cells[cell][k] |= 1ull << (slot & 63);
        cellCount[cell]++;
        cellOf[slot] = (uint16_t)(cell + 1);
        if (slot >= filedEnd) filedEnd = slot + 1;
    }

    void Unset(int cell, int slot) {
        const int k = slot >> 6;
        cells[cell][k] &= ~(1ull << (slot & 63));
        cellCount[cell]--;
    }

    void Unfile(int slot) {
        const int cell = cellOf[slot] - 1;
        if (cell < 0) return;
        Unset(cell, slot);
        cellOf[slot] = 0;
    }

    // Unfiles every slot from `from` on. Walking only the filed slots keeps
    // a rebuild proportional to the pool, not to the grid.
    void UnfileFrom(int from) {
        for (int i = from; i < filedEnd; i++) Unfile(i);
        if (filedEnd > from) filedEnd = from;
    }

    // `mask`, when given, keeps only the slots it holds.
    void Query(Vector2 c, float radius, const uint64_t *mask, SpatialSlotSet<WORDS> *out) const {
        if (!s_enabled) {
            FillPrefix(out);
            if (mask) Narrow(mask, out);
            return;
        }
        // Every word of every occupied cell in the square is ORed in, empty
        // words included: a crowded battle fills most words of most cells,
        // and a straight run of ORs costs less than the mispredicted
        // branches of skipping empty words. Empty cells are skipped whole,
        // which is what an ordinary match's sparse map is mostly made of.
        uint64_t acc[WORDS] = {};
        const float r = radius + QUERY_MARGIN;
        const int x0 = Coord(c.x - r), x1 = Coord(c.x + r);
        const int y0 = Coord(c.y - r), y1 = Coord(c.y + r);
        for (int cy = y0; cy <= y1; cy++) {
            const uint64_t(*row)[WORDS] = &cells[cy * DIM];
            const uint16_t *count = &cellCount[cy * DIM];
            for (int cx = x0; cx <= x1; cx++) {
                if (count[cx] == 0) continue;
                for (int k = 0; k < WORDS; k++) acc[k] |= row[cx][k];
            }
        }
        if (mask) {
            for (int k = 0; k < WORDS; k++) acc[k] &= mask[k];
        }
        uint32_t words = 0;
        for (int k = 0; k < WORDS; k++) {
            out->w[k] = acc[k];
            words |= (uint32_t)(acc[k] != 0) << k;
        }
        out->words = words;
    }

    static void Narrow(const uint64_t *mask, SpatialSlotSet<WORDS> *out) {
        out->words = 0;
        for (int k = 0; k < WORDS; k++) {
            out->w[k] &= mask[k];
            if (out->w[k]) out->words |= 1u << k;
        }
    }

    // Every slot below the limit: what a plain scan looks at.
    void FillPrefix(SpatialSlotSet<WORDS> *out) const {
        out->words = 0;
        for (int k = 0; k < WORDS; k++) {
            const int from = k * 64;
            if (limit >= from + 64) out->w[k] = ~0ull;
            else if (limit <= from) out->w[k] = 0;
            else out->w[k] = (1ull << (limit - from)) - 1;
            if (out->w[k]) out->words |= 1u << k;
        }
    }
};

// Units: the searches that matter are weapon ranges of 160-300 and the
// compilers' 240, and a search costs its cells (every word ORed) plus its
// candidates (cheap once narrowed by side). Cells of 128 (2 2/3 tiles)
// measured fastest on a full-pool battle, ahead of 96 and 192. Buildings
// are large and few: a coarser grid suits their wider searches.
static Grid<128, MAX_UNITS> s_units;
static Grid<4 * TILE_SIZE, MAX_BUILDINGS> s_buildings;
static SpatialUnitBodies s_unitBodies;

// The unit slots by their body's faction: one set per faction, and a last
// one for any faction value outside the table. A search for enemies or for
// friends keeps only the slots of the right sides, so a crowded front hands
// back half the candidates. An unfiled slot counts as neutral.
constexpr int OTHER_SIDE = FACTION_COUNT;
static uint64_t s_sideSlots[FACTION_COUNT + 1][SPATIAL_UNIT_WORDS];
static uint8_t s_sideOf[MAX_UNITS];  // the set each slot is in (all start neutral)

static int SideOf(int faction) { return faction >= 0 && faction < FACTION_COUNT ? faction : OTHER_SIDE; }

// Per searching side, the union of the sets of its enemies, rebuilt only
// after a slot changed side (rare: spawns, deaths and slot reuse).
static uint64_t s_enemySlots[FACTION_COUNT + 1][SPATIAL_UNIT_WORDS];
static bool s_enemySlotsStale = true;

static void RefreshEnemySlots(void) {
    for (int mine = 0; mine <= OTHER_SIDE; mine++) {
        uint64_t *mask = s_enemySlots[mine];
        for (int k = 0; k < SPATIAL_UNIT_WORDS; k++) mask[k] = 0;
        for (int side = 0; side <= OTHER_SIDE; side++) {
            if (side == FACTION_NEUTRAL || (side == mine && side != OTHER_SIDE)) continue;
            for (int k = 0; k < SPATIAL_UNIT_WORDS; k++) mask[k] |= s_sideSlots[side][k];
        }
    }
    s_enemySlotsStale = false;
}

static void SetSide(int slot, int faction) {
    const int side = SideOf(faction);
    const int old = s_sideOf[slot];
    if (old == side && (s_sideSlots[side][slot >> 6] >> (slot & 63) & 1u)) return;
    s_enemySlotsStale = true;
    const uint64_t bit = 1ull << (slot & 63);
    s_sideSlots[old][slot >> 6] &= ~bit;
    s_sideSlots[side][slot >> 6] |= bit;
    s_sideOf[slot] = (uint8_t)side;
}
static float s_maxBuildingReach = 0.0f;
static float s_maxBuildingHalfWidth = 0.0f;

void SpatialIndex_SetEnabled(bool enabled) { s_enabled = enabled; }
bool SpatialIndex_IsEnabled(void) { return s_enabled; }

// Slots whose body is known to be cleared and unfiled: a rebuild passes
// over them without a write (an ordinary match's pool is mostly empty
// slots below its high-water mark, and it is rebuilt twice a frame).
static bool s_bodyCleared[MAX_UNITS];

// The part of the world held here, for the replay's keyframes.
[[maybe_unused]] static const bool s_stateRegistered =
    SimState_Register(&s_enabled, sizeof s_enabled) &&
    SimState_Register(&s_units, sizeof s_units) &&
    SimState_Register(&s_buildings, sizeof s_buildings) &&
    SimState_Register(&s_unitBodies, sizeof s_unitBodies) &&
    SimState_Register(s_sideSlots, sizeof s_sideSlots) &&
    SimState_Register(s_sideOf, sizeof s_sideOf) &&
    SimState_Register(s_enemySlots, sizeof s_enemySlots) &&
    SimState_Register(&s_enemySlotsStale, sizeof s_enemySlotsStale) &&
    SimState_Register(&s_maxBuildingReach, sizeof s_maxBuildingReach) &&
    SimState_Register(&s_maxBuildingHalfWidth, sizeof s_maxBuildingHalfWidth) &&
    SimState_Register(s_bodyCleared, sizeof s_bodyCleared);

static void SetBody(int slot, const Unit *u) {
    s_bodyCleared[slot] = false;
    s_unitBodies.x[slot] = u->pos.x;
    s_unitBodies.y[slot] = u->pos.y;
    s_unitBodies.radius[slot] = IsValidUnitType(u->type) ? G_UNIT_CFG[u->type].radius : -1.0f;
    s_unitBodies.faction[slot] = u->faction;
    SetSide(slot, u->faction);
}

// An unfiled slot reads as a neutral body without a radius, which no search
// that skips neutrals ever picks.
static void ClearBody(int slot) {
    s_unitBodies.x[slot] = 0.0f;
    s_unitBodies.y[slot] = 0.0f;
    s_unitBodies.radius[slot] = -1.0f;
    s_unitBodies.faction[slot] = FACTION_NEUTRAL;
    SetSide(slot, FACTION_NEUTRAL);
    s_bodyCleared[slot] = true;
}

// Slots whose cell did not change stay filed as they were: between frames
// most units keep their cell, so a rebuild mostly compares.
void SpatialIndex_Build(const Unit *units, int unitCount, const Building *buildings, int buildingCount) {
    if (!units || unitCount < 0) unitCount = 0;
    if (!buildings || buildingCount < 0) buildingCount = 0;
    if (unitCount > MAX_UNITS) unitCount = MAX_UNITS;
    if (buildingCount > MAX_BUILDINGS) buildingCount = MAX_BUILDINGS;

    s_units.UnfileFrom(unitCount);
    s_units.limit = unitCount;
    for (int i = 0; i < unitCount; i++) {
        const Unit *u = &units[i];
        if (!u->active) {
            if (!s_bodyCleared[i]) {
                s_units.Unfile(i);
                ClearBody(i);
            }
            continue;
        }
        SetBody(i, u);
        s_units.File(i, u->pos);
    }

    s_buildings.UnfileFrom(buildingCount);
    s_buildings.limit = buildingCount;
    s_maxBuildingReach = 0.0f;
    s_maxBuildingHalfWidth = 0.0f;
    for (int i = 0; i < buildingCount; i++) {
        const Building *b = &buildings[i];
        if (!b->active) {
            s_buildings.Unfile(i);
            continue;
        }
        s_buildings.File(i, BuildingCentre(b));
        const float reach = (float)(b->widthTiles + b->heightTiles) * 0.25f * TILE_SIZE;
        const float halfWidth = (float)b->widthTiles * 0.5f * TILE_SIZE;
        if (reach > s_maxBuildingReach) s_maxBuildingReach = reach;
        if (halfWidth > s_maxBuildingHalfWidth) s_maxBuildingHalfWidth = halfWidth;
    }
}

void SpatialIndex_UnitMoved(int slot, const Unit *u) {
    if (slot < 0 || slot >= MAX_UNITS || !u) return;
    SetBody(slot, u);
    s_units.File(slot, u->pos);
    if (slot >= s_units.limit) s_units.limit = slot + 1;
}

void SpatialIndex_QueryUnits(Vector2 c, float radius, SpatialUnitSet *out) { s_units.Query(c, radius, nullptr, out); }

// Every side but the searcher's and neutral; a searcher outside the table
// keeps the whole "other" set, whose members its callers still test.
void SpatialIndex_QueryEnemyUnits(Vector2 c, float radius, int faction, SpatialUnitSet *out) {
    if (s_enemySlotsStale) RefreshEnemySlots();
    s_units.Query(c, radius, s_enemySlots[SideOf(faction)], out);
}

void SpatialIndex_QueryFactionUnits(Vector2 c, float radius, int faction, SpatialUnitSet *out) {
    s_units.Query(c, radius, s_sideSlots[SideOf(faction)], out);
}

void SpatialIndex_QueryBuildings(Vector2 c, float radius, SpatialBuildingSet *out) {
    s_buildings.Query(c, radius, nullptr, out);
}

const SpatialUnitBodies *SpatialIndex_UnitBodies(void) { return &s_unitBodies; }
float SpatialIndex_MaxBuildingReach(void) { return s_maxBuildingReach; }
float SpatialIndex_MaxBuildingHalfWidth(void) { return s_maxBuildingHalfWidth; }
