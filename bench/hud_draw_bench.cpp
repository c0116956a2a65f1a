// The HUD's picture at full pools, headless at 1600 x 900: 1024 units and
// 256 buildings on the radar (reveal-all, so every enemy is drawn), the
// selected factory's production deck with a full queue of eight, the
// tooltip of the card under the mouse, the power popover and the comms
// terminal open on its chat page. Timed on the game thread's CPU clock:
// HUDView_Draw until its batches are handed to the renderer
// (Platform_FlushDraw), without the present.
//
// The second benchmark is the whole match frame at full pools: one
// simulation step, the world picture at the default zoom and the HUD, to the
// flushed batches. SDL_VIDEODRIVER defaults to offscreen (the OpenGL path
// the game takes).
#include <benchmark/benchmark.h>

#include "thread_cpu.h"

#include <cstdlib>
#include <ctime>

#include "platform/platform_test.h"
#include "render/fx_manager.h"
#include "shell/game.h"
#include "shell/world_view.h"
#include "sim/combat.h"
#include "sim/entity_manager.h"
#include "sim/terrain_grid.h"
#include "sim/territory.h"
#include "ui/hud_view.h"
#include "ui/hud_widgets.h"

namespace {

void OpenWindow() {
    if (IsWindowReady()) return;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Game_Init();
    Platform_SetFrameCapture(false);
    Platform_SetFrameTime(1.0f / 144.0f);
    SetTargetFPS(0);
}

// Every pool full: the own heavy factory in slot 2 holds a full queue.
int FillPools() {
    EntityManager_Init();
    Combat_Init();
    FXManager_Close();
    FXManager_Init();
    EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, 1, 2, 2, true);
    EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, 2, 43, 43, true);
    Building *factory = EntityManager_SpawnBuilding(BUILDING_HEAVY_WAR_FACTORY, 1, 6, 2, true);
    for (int i = 0; i < MAX_BUILDINGS - 3; i++) {
        const int faction = 1 + i % 2;
        const int k = i / 2;
        const int type = (k % 3 == 0) ? BUILDING_LASER_TURRET : BUILDING_FUSION_PLANT;
        const int x = (k % 16) * 2 + (faction == 1 ? 6 : 12);
        const int y = (k / 16) * 2 + (faction == 1 ? 6 : 30);
        EntityManager_SpawnBuilding(type, faction, x, y, k % 7 != 0);
    }
    for (int i = 0; i < MAX_UNITS; i++) {
        const int faction = 1 + i % 2;
        const int k = i / 2;
        const float x = 100.0f + (k % 40) * 55.0f;
        const float y = (faction == 1 ? 600.0f : 1500.0f) + (k / 40) * 24.0f;
        EntityManager_SpawnUnit(k % UNIT_TYPE_COUNT, faction, x, y);
    }
    int count = 0;
    Building *all = EntityManager_GetAllBuildings(&count);
    const int index = factory ? (int)(factory - all) : -1;
    if (factory) {
        factory->queueCount = MAX_QUEUE;
        for (int j = 0; j < MAX_QUEUE; j++) factory->queue[j] = {UNIT_TROJAN_INJECTOR + j % 3, 1.0f, 8.0f};
    }
    return index;
}

// The HUD with everything open, the mouse on the first card.
void OpenEverything(int factoryIndex) {
    int buildingCount = 0, unitCount = 0;
    Building *buildings = EntityManager_GetAllBuildings(&buildingCount);
    Unit *units = EntityManager_GetAllUnits(&unitCount);
    HUDView_Init(&g_hud);
    HUDView_SelectBuilding(&g_hud, factoryIndex, buildings, buildingCount);
    g_hud.sidebarClosed = false;
    g_hud.sidebarSlide = 1.0f;
    g_hud.openPopover = 2;
    g_hud.commsMinimized = false;
    g_hud.commsTab = 1;
    g_hud.radarPingCount = HUD_MAX_PINGS;
    for (int i = 0; i < HUD_MAX_PINGS; i++) {
        g_hud.radarPings[i] = {0.1f * i, 0.5f};
        g_hud.radarPingLife[i] = 0.5f;
    }
    HUDView_ShowToast(&g_hud, "生产任务已加入产线队列", {45, 250, 110, 255});
    HUDFacts facts;
    HUDView_GatherFacts(&g_hud, buildings, buildingCount, units, unitCount, &facts);
    HUDLayout l;
    const int w = GetScreenWidth(), h = GetScreenHeight();
    HUDLayout_Compute(&g_hud, &facts, &g_playerEcon, w, h, HUDLayout_GetScale(0, w, h), &l);
    if (l.cardCount > 0) {
        const Rectangle r = l.cards[0].rect;
        Platform_InjectMouseMove(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
        Platform_PollInput();
        g_hud.hoverCard = HUD_UNIT_CARD_BASE + l.cards[0].value;
    }
}

bool ChatMessage(int index, const char **sender, const char **text) {
    *sender = index % 2 ? "玩家二" : "系统";
    *text = "集结到中继节点，准备推进";
    return true;
}

void BM_HudDrawFullPools(benchmark::State &state) {
    OpenWindow();
    const int factory = FillPools();
    OpenEverything(factory);
    HUDView_SetChatSource({[]() { return 12; }, ChatMessage});
    TerrainGrid_RevealAll(true);
    int unitCount = 0, buildingCount = 0, nodeCount = 0;
    const Unit *units = EntityManager_GetAllUnits(&unitCount);
    const Building *buildings = EntityManager_GetAllBuildings(&buildingCount);
    const RelayNode *nodes = Territory_GetNodes(&nodeCount);
    const int w = GetScreenWidth(), h = GetScreenHeight();
    double build = 0.0;
    for (auto _ : state) {
        BeginDrawing();
        ClearBackground({14, 20, 28, 255});
        Platform_FlushDraw();
        const double t0 = ThreadCpuSeconds();
        HUDView_Draw(&g_hud, &g_playerEcon, buildings, buildingCount, units, unitCount, nodes, nodeCount, &g_cam, w, h,
                     1.0f);
        const double t1 = ThreadCpuSeconds();
        Platform_FlushDraw();
        state.SetIterationTime(ThreadCpuSeconds() - t0);
        build += t1 - t0;
        EndDrawing();
    }
    // The share of the time spent building the batch, before the hand-over.
    state.counters["build_us"] = build * 1e6 / (double)state.iterations();
    state.counters["submissions"] = (double)Platform_GetDrawSubmissions();
    state.counters["triangles"] = (double)Platform_GetDrawTriangles();
    HUDView_SetChatSource({nullptr, nullptr});
    TerrainGrid_RevealAll(false);
}
BENCHMARK(BM_HudDrawFullPools)->Iterations(200)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_MatchFrameFullPools(benchmark::State &state) {
    OpenWindow();
    const int w = GetScreenWidth(), h = GetScreenHeight();
    for (auto _ : state) {
        // Fresh full pools each time: a step lets units fight and die.
        const int factory = FillPools();
        OpenEverything(factory);
        g_cam.offset = {w * 0.5f, h * 0.5f};
        g_cam.target = {1152.0f, 1152.0f};
        g_cam.zoom = 1.0f;
        int unitCount = 0, buildingCount = 0, nodeCount = 0;
        const Unit *units = EntityManager_GetAllUnits(&unitCount);
        const Building *buildings = EntityManager_GetAllBuildings(&buildingCount);
        const RelayNode *nodes = Territory_GetNodes(&nodeCount);
        const WorldViewHud share = {-1, false, 0, false};
        const double t0 = ThreadCpuSeconds();
        Game_StepSimulation(1.0f / 60.0f);
        BeginDrawing();
        ClearBackground({14, 20, 28, 255});
        WorldView_DrawWorld(w, h, units, unitCount, buildings, buildingCount, nodes, nodeCount, &share);
        HUDView_Draw(&g_hud, &g_playerEcon, buildings, buildingCount, units, unitCount, nodes, nodeCount, &g_cam, w, h,
                     1.0f);
        Platform_FlushDraw();
        state.SetIterationTime(ThreadCpuSeconds() - t0);
        EndDrawing();
    }
    state.counters["submissions"] = (double)Platform_GetDrawSubmissions();
}
BENCHMARK(BM_MatchFrameFullPools)->Iterations(20)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
