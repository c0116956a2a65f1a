// World input: selection, orders, placement and the strike.
//
// Orders are applied to the local world at once; the three kinds the LAN
// relays (move, attack, place) then leave through DispatchOrder, the one
// place where an order goes out to other machines.
#include "shell/world_input.h"

#include <cmath>
#include <cstdio>

#include "audio/audio_system.h"
#include "core/config.h"
#include "core/geometry.h"
#include "core/player_order.h"
#include "shell/game.h"
#include "shell/world_view.h"
#include "sim/combat.h"
#include "sim/economy.h"
#include "sim/entity_manager.h"
#include "sim/pathfinder.h"
#include "sim/terrain_grid.h"
#include "ui/hud_view.h"

static WorldOrderHandler s_orderHandler = nullptr;

static const Color COLOUR_CYAN = {0, 220, 255, 255};
static const Color COLOUR_GREEN = {45, 250, 110, 255};
static const Color COLOUR_AMBER = {255, 205, 10, 255};
static const Color COLOUR_RED = {255, 50, 50, 255};
static const Color COLOUR_CRIMSON = {255, 45, 65, 255};
static const Color COLOUR_STEEL = {160, 180, 200, 255};

static const float CLICK_DRAG_THRESHOLD = 10.0f;  // pixels: farther is a drag
static const float UNIT_PICK_MARGIN = 14.0f;
static const float UNIT_PICK_MIN = 28.0f;
static const float ENEMY_PICK_MARGIN = 10.0f;
static const float BUILDING_PICK_MARGIN = 4.0f;
static const float MOVE_MARKER_TIME = 0.6f;
static const Vector2 STRIKE_FROM_OFFSET = {-40.0f, -450.0f};
static const int STRIKE_PROJECTILE_KIND = 4;
static const float STRIKE_DAMAGE = 850.0f;
static const float STRIKE_SPLASH = 160.0f;

static const char *const TOAST_STRIKE_CANCELLED = "战略奇点打击引导已取消";
static const char *const TOAST_SITE_BLOCKED = "部署位置受阻：存在地形障碍或网元干涉";
static const char *const TOAST_OVER_CAP = "资源储量上限不足！需先建造晶圆厂/量子路由提升容量！";
static const char *const TOAST_CANNOT_AFFORD = "资源不足！无法部署该网元";
static const char *const TOAST_PLACED = "网元部署启动：工程纳米机械阵列开始构建";
// Refusals of cases that earlier builds did not catch.
static const char *const TOAST_POOL_FULL = "部署失败：网元编制已满，无法新建设施";
static const char *const TOAST_LOCKED = "前置科技未满足: 需要先建造并完成 [%s]";
static const char *const TOAST_STRIKE_BUSY = "天基打击通道拥塞：请稍后重新引导";
static const char *const TOAST_STRIKE_FIRED = "天基零日奇点打击已注入目标坐标！";
static const char *const TOAST_ATTACK = "指令下发：锁定敌方目标全功率泛洪交战！";
static const char *const TOAST_CONSTRUCT = "纳米编译器已部署前往扩建施工！";
static const char *const TOAST_REPAIR = "纳米编译器已指派战地工程抢修！";

void WorldInput_SetOrderHandler(WorldOrderHandler handler) { s_orderHandler = handler; }

// The one exit of relayed orders.
static void DispatchOrder(const WorldOrder &order) {
    if (s_orderHandler) s_orderHandler(&order);
}

static bool IsOtherPlayer(int faction) { return faction != g_localPlayerFaction && faction != FACTION_NEUTRAL; }

static bool IsUnitHidden(const Unit &u) {
    return IsOtherPlayer(u.faction) && !TerrainGrid_IsRevealedAll() && !TerrainGrid_IsPosVisible(u.pos.x, u.pos.y);
}

static bool IsBuildingHidden(const Building &b) {
    return IsOtherPlayer(b.faction) && !TerrainGrid_IsRevealedAll() &&
           TerrainGrid_GetFogState(b.tileX, b.tileY) == FOG_UNEXPLORED;
}

static float UnitRadius(const Unit &u) { return IsValidUnitType(u.type) ? G_UNIT_CFG[u.type].radius : 0.0f; }

static float Distance(Vector2 a, Vector2 b) { return hypotf(a.x - b.x, a.y - b.y); }

static bool FootprintContains(const Building &b, Vector2 w, float grow) {
    const float x0 = b.tileX * (float)TILE_SIZE - grow, y0 = b.tileY * (float)TILE_SIZE - grow;
    const float x1 = (b.tileX + b.widthTiles) * (float)TILE_SIZE + grow;
    const float y1 = (b.tileY + b.heightTiles) * (float)TILE_SIZE + grow;
    return w.x >= x0 && w.x <= x1 && w.y >= y0 && w.y <= y1;
}

static bool IsOwnSelected(const Unit &u) { return u.active && u.selected && u.faction == g_localPlayerFaction; }

static void DeselectAllUnits(Unit *units, int count) {
    for (int i = 0; i < count; i++) units[i].selected = 0;
}

bool WorldInput_ClampMoveTarget(Vector2 p, Vector2 *out) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    const float edge = (float)(Config_GetMapSizeTiles() * TILE_SIZE);
    // Just inside the last tile: the edge itself belongs to no tile.
    const float hi = edge - 1.0f;
    p.x = p.x < 0.0f ? 0.0f : (p.x > hi ? hi : p.x);
    p.y = p.y < 0.0f ? 0.0f : (p.y > hi ? hi : p.y);
    if (out) *out = p;
    return true;
}

static void MoveUnitTo(Unit *u, Vector2 p) {
    Vector2 target;
    if (WorldInput_ClampMoveTarget(p, &target)) EntityManager_UnitMoveTo(u, target.x, target.y);
}

// The first 16 own selected units' ids, in pool order.
static void CollectOrderIds(WorldOrder *o, const Unit *units, int count) {
    o->unitCount = 0;
    for (int i = 0; i < count && o->unitCount < WORLD_ORDER_MAX_IDS; i++)
        if (IsOwnSelected(units[i])) o->unitIds[o->unitCount++] = units[i].id;
}

// Every own selected unit's id in pool order (only the compilers when
// asked), for an order that travels whole: the ids live in a module array
// the order borrows until the next call.
static int s_selectedIds[MAX_UNITS];
static int s_otherIds[MAX_UNITS];  // a second list for an order given with the first
static const int *CollectSelectedIds(const Unit *units, int count, bool compilersOnly, int *outCount) {
    int n = 0;
    for (int i = 0; i < count && n < MAX_UNITS; i++)
        if (IsOwnSelected(units[i]) && (!compilersOnly || units[i].type == UNIT_COMPILER)) s_selectedIds[n++] = units[i].id;
    *outCount = n;
    return s_selectedIds;
}

// ---------------------------------------------------------------- Escape

void WorldInput_CancelDrag(void) { g_isBoxSelecting = false; }

bool WorldInput_HandleEscape(void) {
    HUDState *hud = &g_hud;
    if (hud->chatFocused) {
        hud->chatFocused = false;
        return true;
    }
    if (hud->openPopover != 0) {
        hud->openPopover = 0;
        AudioSystem_PlaySFX(SFX_CLICK);
        return true;
    }
    if (hud->placing) {
        HUDView_CancelPlacement(hud);
        hud->sidebarClosed = true;
        hud->masterDeck = false;
        AudioSystem_PlaySFX(SFX_CLICK);
        return true;
    }
    if (hud->strikeTargeting) {
        hud->strikeTargeting = false;
        HUDView_ShowToast(hud, TOAST_STRIKE_CANCELLED, COLOUR_STEEL);
        AudioSystem_PlaySFX(SFX_CLICK);
        return true;
    }
    if (g_isBoxSelecting) {
        g_isBoxSelecting = false;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- placement

static void RefusePlacement(const char *text, Color colour) {
    HUDView_ShowToast(&g_hud, text, colour);
    AudioSystem_PlaySFX(SFX_DENIED);
}

// The feedback of a placement that was given.
static void PlacementDone(HUDState *hud, int type) {
    Tutorial_NotifyBuildingPlaced(&hud->tutorial, type);
    AudioSystem_PlaySFX(SFX_PLACE);
    HUDView_ShowToast(hud, TOAST_PLACED, COLOUR_GREEN);
    HUDView_CancelPlacement(hud);
    hud->sidebarClosed = true;
    hud->masterDeck = false;
}

bool WorldInput_PlaceBuilding(Vector2 world) {
    HUDState *hud = &g_hud;
    const int type = hud->placingType;
    int buildingCount = 0, unitCount = 0;
    Building *buildings = EntityManager_GetAllBuildings(&buildingCount);
    Unit *units = EntityManager_GetAllUnits(&unitCount);
    if (!hud->placing || !IsValidBuildingType(type)) {
        HUDView_CancelPlacement(hud);
        return false;
    }
    // The unlock rule again: the HQ may have fallen since the card was picked.
    if (!HUDView_IsBuildingUnlocked(type, buildings, buildingCount, g_localPlayerFaction)) {
        char text[128];
        snprintf(text, sizeof text, TOAST_LOCKED, HUDView_GetPrerequisiteFullName(HUDView_GetBuildingPrerequisite(type)));
        RefusePlacement(text, COLOUR_CRIMSON);
        HUDView_CancelPlacement(hud);
        return false;
    }
    const BuildingConfig &cfg = G_BUILDING_CFG[type];
    int tx = 0, ty = 0;
    if (!WorldView_GetPlacementTile(world, type, &tx, &ty)) {
        RefusePlacement(TOAST_SITE_BLOCKED, COLOUR_AMBER);
        return false;
    }
    if (cfg.costChips > g_playerEcon.chipCap || cfg.costCompute > g_playerEcon.computeCap) {
        RefusePlacement(TOAST_OVER_CAP, COLOUR_AMBER);
        return false;
    }
    if (!Economy_CanAfford(&g_playerEcon, cfg.costChips, cfg.costCompute)) {
        RefusePlacement(TOAST_CANNOT_AFFORD, COLOUR_RED);
        return false;
    }
    // In a lockstep match the site is taken at the order's tick on every
    // machine, paid there, and built by the selected compilers (or the
    // nearest idle one).
    PlayerOrder placeOrder = {};
    placeOrder.kind = PLAYER_ORDER_BUILD;
    placeOrder.faction = g_localPlayerFaction;
    placeOrder.value = type;
    placeOrder.tileX = tx;
    placeOrder.tileY = ty;
    placeOrder.unitIds = CollectSelectedIds(units, unitCount, true, &placeOrder.unitCount);
    if (PlayerOrder_Divert(&placeOrder)) {
        PlacementDone(hud, type);
        return true;
    }
    // Spawn first, pay only for a building that exists.
    Building *b = EntityManager_SpawnBuilding(type, g_localPlayerFaction, tx, ty, false);
    if (!b) {
        RefusePlacement(TOAST_POOL_FULL, COLOUR_AMBER);
        return false;
    }
    Economy_Spend(&g_playerEcon, cfg.costChips, cfg.costCompute);

    WorldOrder order = {};
    order.kind = WORLD_ORDER_PLACE;
    order.faction = g_localPlayerFaction;
    order.buildingType = type;
    order.tileX = tx;
    order.tileY = ty;
    order.targetFlag = -1;
    DispatchOrder(order);

    // Builders: the selected compilers, else the nearest idle one.
    bool anyBuilder = false;
    for (int i = 0; i < unitCount; i++) {
        Unit &u = units[i];
        if (!IsOwnSelected(u) || u.type != UNIT_COMPILER) continue;
        EntityManager_UnitConstructBuilding(&u, b->id);
        anyBuilder = true;
    }
    if (!anyBuilder) {
        const Vector2 centre = BuildingCentre(b);
        Unit *c = EntityManager_FindNearestIdleCompiler(g_localPlayerFaction, centre.x, centre.y);
        if (c) EntityManager_UnitConstructBuilding(c, b->id);
    }

    PlacementDone(hud, type);
    return true;
}

// ---------------------------------------------------------------- strike

static bool HasFreeProjectileSlot(void) {
    int count = 0;
    const Projectile *p = Combat_GetProjectiles(&count);
    for (int i = 0; p && i < count; i++)
        if (!p[i].active) return true;
    return false;
}

bool WorldInput_SpawnStrike(int faction, Vector2 world) {
    if (!HasFreeProjectileSlot()) return false;
    const Vector2 from = {world.x + STRIKE_FROM_OFFSET.x, world.y + STRIKE_FROM_OFFSET.y};
    Combat_SpawnProjectile(from, world, STRIKE_PROJECTILE_KIND, faction, STRIKE_DAMAGE, STRIKE_SPLASH);
    AudioSystem_PlaySFX(SFX_EXPLOSION);
    return true;
}

bool WorldInput_FireStrike(Vector2 world) {
    HUDState *hud = &g_hud;
    if (!hud->strikeTargeting) return false;
    PlayerOrder order = {};
    order.kind = PLAYER_ORDER_STRIKE;
    order.faction = g_localPlayerFaction;
    order.point = world;
    // In a lockstep match the shot flies at its tick on every machine.
    if (!PlayerOrder_Divert(&order)) {
        // The charge is spent only on a shot that flies.
        if (!WorldInput_SpawnStrike(g_localPlayerFaction, world)) {
            RefusePlacement(TOAST_STRIKE_BUSY, COLOUR_AMBER);
            return false;
        }
    }
    hud->strikeCharge = 0.0f;
    hud->strikeReady = false;
    hud->strikeTargeting = false;
    HUDView_ShowToast(hud, TOAST_STRIKE_FIRED, COLOUR_CYAN);
    return true;
}

// ---------------------------------------------------------------- selection

static bool IsShiftDown(void) { return IsKeyDown(KEY_LEFT_SHIFT) || IsKeyDown(KEY_RIGHT_SHIFT); }

// What a new own selection does to the HUD: the unit drawer opens, the
// building selection goes.
static void AfterOwnSelection(void) {
    HUDState *hud = &g_hud;
    HUDView_SelectBuilding(hud, -1, nullptr, 0);
    hud->sidebarClosed = false;
    hud->masterDeck = false;
    AudioSystem_PlaySFX(SFX_CLICK);
    Tutorial_NotifyActionExecuted(&hud->tutorial, 1);
}

// Keeps only own units selected: an addition never mixes in a foreign unit
// that was picked alone for a look.
static void DeselectForeignUnits(Unit *units, int count) {
    for (int i = 0; i < count; i++)
        if (units[i].faction != g_localPlayerFaction) units[i].selected = 0;
}

// The own units whose screen point lies in the box. With `add` (Shift) they
// join the own selection; otherwise they replace it.
static void SelectByBox(Unit *units, int unitCount, Vector2 a, Vector2 b, bool add) {
    HUDState *hud = &g_hud;
    if (add) DeselectForeignUnits(units, unitCount);
    else HUDView_SelectBuilding(hud, -1, nullptr, 0);
    const float x0 = fminf(a.x, b.x), x1 = fmaxf(a.x, b.x);
    const float y0 = fminf(a.y, b.y), y1 = fmaxf(a.y, b.y);
    int n = 0;
    for (int i = 0; i < unitCount; i++) {
        Unit &u = units[i];
        bool in = false;
        if (u.active && u.faction == g_localPlayerFaction) {
            const Vector2 p = GetWorldToScreen2D(u.pos, g_cam);
            in = p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
        }
        if (in || !add) u.selected = in ? 1 : 0;
        n += in ? 1 : 0;
    }
    if (n > 0) AfterOwnSelection();
}

// The first unit in slot order under world point `w` that the player can
// see; -1 none.
static int PickUnit(const Unit *units, int unitCount, Vector2 w) {
    for (int i = 0; i < unitCount; i++) {
        const Unit &u = units[i];
        if (!u.active || IsUnitHidden(u)) continue;
        if (Distance(u.pos, w) > fmaxf(UnitRadius(u) + UNIT_PICK_MARGIN, UNIT_PICK_MIN)) continue;
        return i;
    }
    return -1;
}

// A double click: every own unit of `type` whose point is on the screen.
static void SelectTypeOnScreen(Unit *units, int unitCount, int type, bool add) {
    const float w = (float)GetScreenWidth(), h = (float)GetScreenHeight();
    if (add) DeselectForeignUnits(units, unitCount);
    for (int i = 0; i < unitCount; i++) {
        Unit &u = units[i];
        bool in = false;
        if (u.active && u.faction == g_localPlayerFaction && u.type == type) {
            const Vector2 p = GetWorldToScreen2D(u.pos, g_cam);
            in = p.x >= 0.0f && p.x <= w && p.y >= 0.0f && p.y <= h;
        }
        if (in || !add) u.selected = in ? 1 : 0;
    }
    AfterOwnSelection();
}

// Shift+click: an own unit joins the selection, or leaves it when it was
// in; anything else leaves the selection as it is.
static void ToggleByClick(Unit *units, int unitCount, int picked) {
    if (picked < 0 || units[picked].faction != g_localPlayerFaction) return;
    DeselectForeignUnits(units, unitCount);
    Unit &u = units[picked];
    u.selected = u.selected ? 0 : 1;
    AfterOwnSelection();
}

static void SelectByClick(Unit *units, int unitCount, Building *buildings, int buildingCount, Vector2 w) {
    HUDState *hud = &g_hud;
    const bool add = IsShiftDown();
    const int picked = PickUnit(units, unitCount, w);
    // A second click on the same own unit soon after the first selects its kind.
    if (picked >= 0 && units[picked].faction == g_localPlayerFaction) {
        const float since = hud->inputClock - hud->lastClickTime;
        if (hud->lastClickUnitId == units[picked].id && since >= 0.0f && since <= HUD_DOUBLE_PRESS_TIME) {
            hud->lastClickUnitId = -1;
            SelectTypeOnScreen(units, unitCount, units[picked].type, add);
            return;
        }
        hud->lastClickUnitId = units[picked].id;
        hud->lastClickTime = hud->inputClock;
    } else {
        hud->lastClickUnitId = -1;
    }
    if (add) {
        ToggleByClick(units, unitCount, picked);
        return;
    }
    if (picked >= 0) {
        Unit &u = units[picked];
        DeselectAllUnits(units, unitCount);
        u.selected = 1;
        HUDView_SelectBuilding(hud, -1, nullptr, 0);
        AudioSystem_PlaySFX(SFX_CLICK);
        hud->masterDeck = false;
        if (u.faction == g_localPlayerFaction) {
            hud->sidebarClosed = false;
            Tutorial_NotifyActionExecuted(&hud->tutorial, 1);
        } else {
            hud->sidebarClosed = true;
        }
        return;
    }
    for (int i = 0; i < buildingCount; i++) {
        Building &b = buildings[i];
        if (!b.active || IsBuildingHidden(b) || !FootprintContains(b, w, BUILDING_PICK_MARGIN)) continue;
        DeselectAllUnits(units, unitCount);
        HUDView_SelectBuilding(hud, i, buildings, buildingCount);
        AudioSystem_PlaySFX(SFX_CLICK);
        const bool production = b.type == BUILDING_SUPERCOMPUTE_HQ || b.type == BUILDING_ROBOTICS_FACTORY ||
                                b.type == BUILDING_HEAVY_WAR_FACTORY;
        hud->sidebarClosed = !(b.faction == g_localPlayerFaction && production);
        hud->masterDeck = false;
        return;
    }
    DeselectAllUnits(units, unitCount);
    HUDView_SelectBuilding(hud, -1, nullptr, 0);
    hud->sidebarClosed = true;
    hud->masterDeck = false;
}

// ---------------------------------------------------------------- orders

// Right press with own units selected: attack, repair/construct/move onto a
// friend, or a ground move in formation.
static void GiveOrder(Unit *units, int unitCount, Building *buildings, int buildingCount, Vector2 w) {
    HUDState *hud = &g_hud;
    int n = 0;
    bool anyArmed = false;
    for (int i = 0; i < unitCount; i++) {
        if (!IsOwnSelected(units[i])) continue;
        n++;
        if (units[i].damage > 0.0f) anyArmed = true;
    }
    if (n == 0) {
        DeselectAllUnits(units, unitCount);
        HUDView_SelectBuilding(hud, -1, nullptr, 0);
        hud->sidebarClosed = true;
        hud->masterDeck = false;
        return;
    }

    // Enemy unit, then enemy building. A selection with no weapon among it
    // cannot attack: its right click is a move.
    int targetUnit = -1, targetBuilding = -1;
    if (anyArmed) {
        for (int i = 0; i < unitCount && targetUnit < 0; i++) {
            const Unit &e = units[i];
            if (e.active && IsOtherPlayer(e.faction) && !IsUnitHidden(e) &&
                Distance(e.pos, w) <= UnitRadius(e) + ENEMY_PICK_MARGIN)
                targetUnit = i;
        }
        for (int i = 0; i < buildingCount && targetUnit < 0 && targetBuilding < 0; i++) {
            const Building &e = buildings[i];
            if (e.active && IsOtherPlayer(e.faction) && !IsBuildingHidden(e) && FootprintContains(e, w, 0.0f))
                targetBuilding = i;
        }
    }
    if (targetUnit >= 0 || targetBuilding >= 0) {
        const int id = targetUnit >= 0 ? units[targetUnit].id : buildings[targetBuilding].id;
        PlayerOrder attack = {};
        attack.kind = PLAYER_ORDER_ATTACK;
        attack.faction = g_localPlayerFaction;
        attack.targetId = id;
        attack.targetFlag = targetUnit >= 0 ? -1 : 1;
        attack.unitIds = CollectSelectedIds(units, unitCount, false, &attack.unitCount);
        const bool diverted = PlayerOrder_Divert(&attack);
        for (int i = 0; i < unitCount && !diverted; i++) {
            if (!IsOwnSelected(units[i])) continue;
            if (targetUnit >= 0)
                EntityManager_UnitAttackTarget(&units[i], id, -1);
            else
                EntityManager_UnitAttackTarget(&units[i], -1, id);
        }
        WorldOrder order = {};
        order.kind = WORLD_ORDER_ATTACK;
        order.faction = g_localPlayerFaction;
        order.targetId = id;
        order.targetFlag = targetUnit >= 0 ? -1 : 1;
        CollectOrderIds(&order, units, unitCount);
        if (order.unitCount > 0 && !diverted) DispatchOrder(order);
        AudioSystem_PlaySFX(SFX_ORDER);
        Tutorial_NotifyActionExecuted(&hud->tutorial, 3);
        HUDView_ShowToast(hud, TOAST_ATTACK, COLOUR_CRIMSON);
        return;
    }

    // Own unit, then own building.
    int friendUnit = -1, friendBuilding = -1;
    for (int i = 0; i < unitCount && friendUnit < 0; i++) {
        const Unit &f = units[i];
        if (f.active && f.faction == g_localPlayerFaction && Distance(f.pos, w) <= UnitRadius(f) + UNIT_PICK_MARGIN)
            friendUnit = i;
    }
    for (int i = 0; i < buildingCount && friendUnit < 0 && friendBuilding < 0; i++) {
        const Building &f = buildings[i];
        if (f.active && f.faction == g_localPlayerFaction && FootprintContains(f, w, 0.0f)) friendBuilding = i;
    }
    if (friendUnit >= 0 || friendBuilding >= 0) {
        const int friendUnitId = friendUnit >= 0 ? units[friendUnit].id : -1;
        const int friendBuildingId = friendBuilding >= 0 ? buildings[friendBuilding].id : -1;
        const bool unfinished = friendBuilding >= 0 && buildings[friendBuilding].underConstruction;
        // In a lockstep match: the compilers' repair or construction and the
        // others' move travel as two orders for the same tick.
        PlayerOrder mend = {};
        mend.kind = friendUnit < 0 && unfinished ? PLAYER_ORDER_CONSTRUCT : PLAYER_ORDER_REPAIR;
        mend.faction = g_localPlayerFaction;
        mend.targetId = friendUnit >= 0 ? friendUnitId : friendBuildingId;
        mend.targetFlag = friendUnit >= 0 ? -1 : 1;
        mend.unitIds = CollectSelectedIds(units, unitCount, true, &mend.unitCount);
        const bool anyCompiler = mend.unitCount > 0;
        const bool diverted = PlayerOrder_Divert(&mend);
        if (diverted) {
            int others = 0;
            for (int i = 0; i < unitCount && others < MAX_UNITS; i++)
                if (IsOwnSelected(units[i]) && units[i].type != UNIT_COMPILER) s_otherIds[others++] = units[i].id;
            Vector2 target;
            if (WorldInput_ClampMoveTarget(w, &target)) {
                PlayerOrder move = {};
                move.kind = PLAYER_ORDER_MOVE;
                move.faction = g_localPlayerFaction;
                move.unitIds = s_otherIds;
                move.unitCount = others;
                move.point = target;
                PlayerOrder_Divert(&move);
            }
        }
        for (int i = 0; i < unitCount && !diverted; i++) {
            Unit &u = units[i];
            if (!IsOwnSelected(u)) continue;
            if (u.type != UNIT_COMPILER) {
                MoveUnitTo(&u, w);
                continue;
            }
            if (friendUnit >= 0)
                EntityManager_UnitRepairTarget(&u, friendUnitId, -1);
            else if (unfinished)
                EntityManager_UnitConstructBuilding(&u, friendBuildingId);
            else
                EntityManager_UnitRepairTarget(&u, -1, friendBuildingId);
        }
        AudioSystem_PlaySFX(SFX_ORDER);
        if (anyCompiler) {
            if (unfinished) {
                HUDView_ShowToast(hud, TOAST_CONSTRUCT, COLOUR_CYAN);
            } else {
                HUDView_ShowToast(hud, TOAST_REPAIR, COLOUR_GREEN);
                Tutorial_NotifyActionExecuted(&hud->tutorial, 5);
            }
        }
        return;
    }

    // Ground move in a square grid centred on the click: P columns, the
    // k-th unit at column k mod P and row k div P, 36 units apart.
    const int p = (int)ceilf(sqrtf((float)n));
    const float centre = (float)(p - 1) * 0.5f;
    int k = 0;
    // In a lockstep match every machine works out the same spots at the
    // order's tick from the centre and each unit's place in the grid.
    PlayerOrder formation = {};
    formation.kind = PLAYER_ORDER_FORMATION;
    formation.faction = g_localPlayerFaction;
    formation.point = w;
    formation.unitIds = CollectSelectedIds(units, unitCount, false, &formation.unitCount);
    const bool diverted = std::isfinite(w.x) && std::isfinite(w.y) && PlayerOrder_Divert(&formation);
    for (int i = 0; i < unitCount && !diverted; i++) {
        Unit &u = units[i];
        if (!IsOwnSelected(u)) continue;
        const Vector2 spot = {w.x + ((float)(k % p) - centre) * WORLD_INPUT_FORMATION_SPACING,
                              w.y + ((float)(k / p) - centre) * WORLD_INPUT_FORMATION_SPACING};
        MoveUnitTo(&u, spot);
        k++;
    }
    WorldOrder order = {};
    order.kind = WORLD_ORDER_MOVE;
    order.faction = g_localPlayerFaction;
    order.targetFlag = -1;
    order.point = w;
    CollectOrderIds(&order, units, unitCount);
    if (order.unitCount > 0 && !diverted) DispatchOrder(order);
    g_moveMarkerTimer = MOVE_MARKER_TIME;
    g_moveMarkerPos = w;
    AudioSystem_PlaySFX(SFX_ORDER);
    Tutorial_NotifyActionExecuted(&hud->tutorial, 2);
}

// ---------------------------------------------------------------- the frame

void WorldInput_HandleMouse(bool hudConsumed) {
    HUDState *hud = &g_hud;
    int unitCount = 0, buildingCount = 0;
    Unit *units = EntityManager_GetAllUnits(&unitCount);
    Building *buildings = EntityManager_GetAllBuildings(&buildingCount);
    const Vector2 mouse = GetMousePosition();
    const Vector2 w = GetScreenToWorld2D(mouse, g_cam);
    const bool leftPressed = IsMouseButtonPressed(MOUSE_BUTTON_LEFT);
    const bool leftReleased = IsMouseButtonReleased(MOUSE_BUTTON_LEFT);

    // A drag follows the mouse and ends at any left release, over the HUD
    // or not: the box belongs to the press that began it in the world.
    if (g_isBoxSelecting) {
        g_boxCurrentScreen = mouse;
        if (leftReleased || !IsMouseButtonDown(MOUSE_BUTTON_LEFT)) {
            g_isBoxSelecting = false;
            if (Distance(g_boxStartScreen, mouse) > CLICK_DRAG_THRESHOLD)
                SelectByBox(units, unitCount, g_boxStartScreen, mouse, IsShiftDown());
            else
                SelectByClick(units, unitCount, buildings, buildingCount, w);
        }
    }
    if (hudConsumed) return;

    if (leftPressed) {
        // One action per click: placement and the strike act on the press.
        if (hud->placing) {
            WorldInput_PlaceBuilding(w);
        } else if (hud->strikeTargeting) {
            WorldInput_FireStrike(w);
        } else {
            g_isBoxSelecting = true;
            g_boxStartScreen = mouse;
            g_boxCurrentScreen = mouse;
        }
    }
    if (IsMouseButtonPressed(MOUSE_BUTTON_RIGHT) && !hud->placing && !hud->strikeTargeting)
        GiveOrder(units, unitCount, buildings, buildingCount, w);
}
