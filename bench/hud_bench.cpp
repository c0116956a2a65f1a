// The HUD's frame cost at full pools: HUDView_Update followed by
// HUDView_HandleInput over 1024 units (half of them the player's, 256 of
// those selected) and 256 buildings, with the pointer resting on a card of
// the open drawer (the longest path through the input: every earlier step
// is tested and passed). No window: the platform answers every key query
// with "not pressed".
#include <benchmark/benchmark.h>

#include "ui/hud_view.h"

static Unit s_units[MAX_UNITS];
static Building s_buildings[MAX_BUILDINGS];

static void FillPools(void) {
    for (int i = 0; i < MAX_UNITS; i++) {
        Unit &u = s_units[i];
        u = {};
        u.id = i + 1;
        u.active = 1;
        u.faction = 1 + i % 2;
        u.type = i % UNIT_TYPE_COUNT;
        u.selected = (u.faction == FACTION_BLUE && i % 4 == 1) ? 1 : 0;
        u.pos = {(float)(i % 48) * 48.0f, (float)(i / 48) * 48.0f};
    }
    for (int i = 0; i < MAX_BUILDINGS; i++) {
        Building &b = s_buildings[i];
        b = {};
        b.id = i + 1;
        b.active = 1;
        b.faction = 1 + i % 2;
        b.type = i % BUILDING_TYPE_COUNT;
        b.hqLevel = b.type == BUILDING_SUPERCOMPUTE_HQ ? 1 : 0;
        b.widthTiles = b.heightTiles = 2;
    }
}

static void BM_HudUpdateAndInputFullPools(benchmark::State &state) {
    FillPools();
    HUDState hud;
    HUDView_Init(&hud);
    HUDView_OpenMasterDeck(&hud);
    hud.activeTab = 2;
    hud.sidebarSlide = 1.0f;
    Economy econ = {};
    Camera2D cam = {{800, 450}, {1000, 1000}, 0, 1};
    const int W = 1600, H = 900;
    // The centre of the Master Deck's last unit card at the automatic scale.
    const float s = 1.25f;
    const Vector2 mouse = {W - 280 * s + 8 * s + 132 * s, 116 * s + 63 * s * 6 + 29 * s};
    for (auto _ : state) {
        HUDView_Update(&hud, 0.016f, 0.016f, &econ, s_buildings, MAX_BUILDINGS, s_units, MAX_UNITS, nullptr, 0);
        const bool used = HUDView_HandleInput(&hud, mouse, false, false, &econ, s_buildings, MAX_BUILDINGS, s_units,
                                              MAX_UNITS, nullptr, 0, &cam, W, H);
        benchmark::DoNotOptimize(used);
        benchmark::DoNotOptimize(hud.hoverCard);
    }
    if (hud.hoverCard != HUD_UNIT_CARD_BASE + UNIT_ROOT_ESCALATOR) state.SkipWithError("the pointer missed the card");
}
BENCHMARK(BM_HudUpdateAndInputFullPools);
