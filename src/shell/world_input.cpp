// World input: selection, orders, placement and the strike.
//
// An order never changes the world here: it is described as a PlayerOrder
// and submitted (core/player_order.h); the match engine carries it out at a
// tick through the one applier. What this file does at once is what the
// player sees and hears of a given order, and the refusals it can judge
// from here (a blocked site, stocks that do not cover a price).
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
#include "sim/order_apply.h"
#include "sim/strike.h"
#include "sim/terrain_grid.h"
#include "ui/hud_view.h"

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

static const char *const TOAST_STRIKE_CANCELLED = "战略奇点打击引导已取消";
static const char *const TOAST_SITE_BLOCKED = "部署位置受阻：存在地形障碍或网元干涉";
static const char *const TOAST_OVER_CAP = "资源储量上限不足！需先建造晶圆厂/量子路由提升容量！";
static const char *const TOAST_CANNOT_AFFORD = "资源不足！无法部署该网元";
static const char *const TOAST_PLACED = "网元部署启动：工程纳米机械阵列开始构建";
static const char *const TOAST_POOL_FULL = "部署失败：网元编制已满，无法新建设施";
// Refusals of cases that earlier builds did not catch.
static const char *const TOAST_LOCKED = "前置科技未满足: 需要先建造并完成 [%s]";
static const char *const TOAST_STRIKE_BUSY = "天基打击通道拥塞：请稍后重新引导";
static const char *const TOAST_STRIKE_FIRED = "天基零日奇点打击已注入目标坐标！";
static const char *const TOAST_ATTACK = "指令下发：锁定敌方目标全功率泛洪交战！";
static const char *const TOAST_CONSTRUCT = "纳米编译器已部署前往扩建施工！";
static const char *const TOAST_REPAIR = "纳米编译器已指派战地工程抢修！";
static const char *const TOAST_PLACED_QUEUED = "施工任务已追加至工程队列 [Shift]：按住 Shift 继续部署";
static const char *const TOAST_QUEUED = "指令已追加至航路队列 [Shift]";
static const char *const TOAST_ATTACK_MOVE = "指令下达：突击推进 [Ctrl+右键]，沿途遭遇敌军即交战";
static const char *const TOAST_RALLY = "集结点已设定：新单位出厂后将前往此处";
static const char *const TOAST_RALLY_ATTACK = "集结点已设定在敌方目标：新单位出厂后突击推进";
static const char *const TOAST_RALLY_CLEARED = "集结点已撤销";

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

bool WorldInput_ClampMoveTarget(Vector2 p, Vector2 *out) { return OrderApply_ClampMoveTarget(p, out); }

// Submits `order` for every own selected unit (only the compilers when
// asked), in pool order.
static void SubmitForSelection(PlayerOrder *order, const Unit *units, int count, bool compilersOnly);

// Every own selected unit's id in pool order (only the compilers when
// asked), for an order that travels whole: the ids live in a module array
// the order borrows until the next call.
static int s_selectedIds[MAX_UNITS];
static const int *CollectSelectedIds(const Unit *units, int count, bool compilersOnly, int *outCount) {
    int n = 0;
    for (int i = 0; i < count && n < MAX_UNITS; i++)
        if (IsOwnSelected(units[i]) && (!compilersOnly || units[i].type == UNIT_COMPILER)) s_selectedIds[n++] = units[i].id;
    *outCount = n;
    return s_selectedIds;
}

static void SubmitForSelection(PlayerOrder *order, const Unit *units, int count, bool compilersOnly) {
    int n = 0;
    const int *ids = CollectSelectedIds(units, count, compilersOnly, &n);
    order->faction = g_localPlayerFaction;
    PlayerOrder_SubmitUnits(order, ids, n);
}

// The tutorial hears of the player's actions at the next tick, as the world does.
static void TellTutorial(int event) {
    if (!Tutorial_IsActive(&g_hud.tutorial)) return;
    PlayerOrder order = {};
    order.kind = PLAYER_ORDER_TUTORIAL;
    order.faction = g_localPlayerFaction;
    order.value = event;
    PlayerOrder_Submit(&order);
}

static bool IsShiftDown(void) { return IsKeyDown(KEY_LEFT_SHIFT) || IsKeyDown(KEY_RIGHT_SHIFT); }
static bool IsCtrlDown(void) { return IsKeyDown(KEY_LEFT_CONTROL) || IsKeyDown(KEY_RIGHT_CONTROL); }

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
static void PlacementDone(HUDState *hud) {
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
    int active = 0;
    for (int i = 0; i < buildingCount; i++) active += buildings[i].active ? 1 : 0;
    if (active >= MAX_BUILDINGS) {
        RefusePlacement(TOAST_POOL_FULL, COLOUR_AMBER);
        return false;
    }
    // The site is taken and paid at the order's tick (on every machine of a
    // LAN match), built by the selected compilers or the nearest idle one.
    // With Shift the site joins each selected compiler's list, and the card
    // stays picked for the next site: several sites are built in turn.
    const bool queue = IsShiftDown();
    PlayerOrder placeOrder = {};
    placeOrder.kind = PLAYER_ORDER_BUILD;
    placeOrder.value = type;
    placeOrder.tileX = tx;
    placeOrder.tileY = ty;
    PlayerOrder_SetFlags(&placeOrder, queue ? PLAYER_ORDER_FLAG_QUEUE : 0);
    SubmitForSelection(&placeOrder, units, unitCount, true);
    if (queue) {
        AudioSystem_PlaySFX(SFX_PLACE);
        HUDView_ShowToast(hud, TOAST_PLACED_QUEUED, COLOUR_GREEN);
        return true;
    }
    PlacementDone(hud);
    return true;
}

// ---------------------------------------------------------------- strike

bool WorldInput_FireStrike(Vector2 world) {
    HUDState *hud = &g_hud;
    if (!hud->strikeTargeting) return false;
    if (!Strike_IsReady(g_localPlayerFaction)) {
        hud->strikeTargeting = false;
        return false;
    }
    // With every shot slot in flight the strike could not fall: the aiming
    // and the charge are kept for another try.
    if (!Strike_HasRoom()) {
        RefusePlacement(TOAST_STRIKE_BUSY, COLOUR_AMBER);
        return false;
    }
    // The shot flies at the order's tick (on every machine of a LAN match);
    // the charge is the simulation's and empties there.
    PlayerOrder order = {};
    order.kind = PLAYER_ORDER_STRIKE;
    order.faction = g_localPlayerFaction;
    order.point = world;
    PlayerOrder_Submit(&order);
    hud->strikeReady = false;
    hud->strikeAwaitingShot = true;
    hud->strikeAwaitTime = 0.0f;
    hud->strikeTargeting = false;
    HUDView_ShowToast(hud, TOAST_STRIKE_FIRED, COLOUR_CYAN);
    return true;
}

// ---------------------------------------------------------------- selection


// What a new own selection does to the HUD: the unit drawer opens, the
// building selection goes.
static void AfterOwnSelection(void) {
    HUDState *hud = &g_hud;
    HUDView_SelectBuilding(hud, -1, nullptr, 0);
    hud->sidebarClosed = false;
    hud->masterDeck = false;
    AudioSystem_PlaySFX(SFX_CLICK);
    TellTutorial(TUTORIAL_ACTION_SELECT);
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
            TellTutorial(TUTORIAL_ACTION_SELECT);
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
// A right click with an own producing building selected: its rally point,
// on the ground, a unit (own or enemy) or a relay node; a click on the
// building itself takes the point away. False when no such building is
// selected.
static bool SetRallyPoint(Unit *units, int unitCount, Building *buildings, int buildingCount, Vector2 w) {
    HUDState *hud = &g_hud;
    const Building *sel = HUDView_GetSelectedBuilding(hud, buildings, buildingCount);
    if (sel == nullptr || sel->faction != g_localPlayerFaction || !std::isfinite(w.x) || !std::isfinite(w.y)) return false;
    bool producer = false;
    for (int t = 0; t < UNIT_TYPE_COUNT; t++) producer = producer || G_UNIT_CFG[t].factoryType == sel->type;
    if (!producer) return false;
    PlayerOrder rally = {};
    rally.kind = PLAYER_ORDER_RALLY;
    rally.faction = g_localPlayerFaction;
    rally.targetId = sel->id;
    rally.point = w;
    const int picked = PickUnit(units, unitCount, w);
    bool enemy = false;
    if (picked >= 0) {
        rally.targetFlag = -1;
        rally.value = units[picked].id;
        enemy = IsOtherPlayer(units[picked].faction);
    } else {
        for (int i = 0; i < buildingCount; i++) {
            const Building &b = buildings[i];
            if (!b.active || IsBuildingHidden(b) || !FootprintContains(b, w, 0.0f)) continue;
            rally.targetFlag = 1;
            rally.value = b.id;
            enemy = IsOtherPlayer(b.faction);
            break;
        }
    }
    PlayerOrder_Submit(&rally);
    const bool cleared = rally.targetFlag == 1 && rally.value == sel->id;
    HUDView_ShowToast(hud, cleared ? TOAST_RALLY_CLEARED : enemy ? TOAST_RALLY_ATTACK : TOAST_RALLY,
                      cleared ? COLOUR_STEEL : enemy ? COLOUR_CRIMSON : COLOUR_CYAN);
    if (!cleared) {
        g_moveMarkerTimer = MOVE_MARKER_TIME;
        g_moveMarkerPos = w;
    }
    AudioSystem_PlaySFX(SFX_ORDER);
    return true;
}

static void GiveOrder(Unit *units, int unitCount, Building *buildings, int buildingCount, Vector2 w) {
    HUDState *hud = &g_hud;
    int n = 0;
    bool anyArmed = false;
    for (int i = 0; i < unitCount; i++) {
        if (!IsOwnSelected(units[i])) continue;
        n++;
        if (units[i].damage > 0.0f) anyArmed = true;
    }
    // Shift appends to each unit's list; Ctrl on the ground is an attack-move.
    const bool queue = IsShiftDown();
    const int queueFlag = queue ? PLAYER_ORDER_FLAG_QUEUE : 0;
    if (n == 0 && SetRallyPoint(units, unitCount, buildings, buildingCount, w)) return;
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
        PlayerOrder attack = {};
        attack.kind = PLAYER_ORDER_ATTACK;
        attack.targetId = targetUnit >= 0 ? units[targetUnit].id : buildings[targetBuilding].id;
        attack.targetFlag = targetUnit >= 0 ? -1 : 1;
        PlayerOrder_SetFlags(&attack, queueFlag);
        SubmitForSelection(&attack, units, unitCount, false);
        AudioSystem_PlaySFX(SFX_ORDER);
        TellTutorial(TUTORIAL_ACTION_ATTACK);
        HUDView_ShowToast(hud, queue ? TOAST_QUEUED : TOAST_ATTACK, COLOUR_CRIMSON);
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
        const bool unfinished = friendBuilding >= 0 && buildings[friendBuilding].underConstruction;
        // The compilers repair or construct; the others walk there: two
        // orders for the same tick.
        PlayerOrder mend = {};
        mend.kind = friendUnit < 0 && unfinished ? PLAYER_ORDER_CONSTRUCT : PLAYER_ORDER_REPAIR;
        mend.targetId = friendUnit >= 0 ? units[friendUnit].id : buildings[friendBuilding].id;
        mend.targetFlag = friendUnit >= 0 ? -1 : 1;
        PlayerOrder_SetFlags(&mend, queueFlag);
        int compilers = 0;
        CollectSelectedIds(units, unitCount, true, &compilers);
        SubmitForSelection(&mend, units, unitCount, true);
        int others = 0;
        for (int i = 0; i < unitCount && others < MAX_UNITS; i++)
            if (IsOwnSelected(units[i]) && units[i].type != UNIT_COMPILER) s_selectedIds[others++] = units[i].id;
        Vector2 target;
        if (others > 0 && WorldInput_ClampMoveTarget(w, &target)) {
            PlayerOrder move = {};
            move.kind = PLAYER_ORDER_MOVE;
            move.faction = g_localPlayerFaction;
            move.point = target;
            PlayerOrder_SetFlags(&move, queueFlag);
            PlayerOrder_SubmitUnits(&move, s_selectedIds, others);
        }
        AudioSystem_PlaySFX(SFX_ORDER);
        if (queue) {
            HUDView_ShowToast(hud, TOAST_QUEUED, COLOUR_CYAN);
        } else if (compilers > 0) {
            if (unfinished) {
                HUDView_ShowToast(hud, TOAST_CONSTRUCT, COLOUR_CYAN);
            } else {
                HUDView_ShowToast(hud, TOAST_REPAIR, COLOUR_GREEN);
                TellTutorial(TUTORIAL_ACTION_REPAIR);
            }
        }
        return;
    }

    // Ground move in a square grid centred on the click: P columns, the
    // k-th unit at column k mod P and row k div P, 36 units apart; every
    // machine works out the spots at the order's tick from the centre and
    // each unit's place in the grid.
    if (std::isfinite(w.x) && std::isfinite(w.y)) {
        PlayerOrder formation = {};
        formation.kind = PLAYER_ORDER_FORMATION;
        formation.point = w;
        const bool attackMove = IsCtrlDown();
        PlayerOrder_SetFlags(&formation, queueFlag | (attackMove ? PLAYER_ORDER_FLAG_ATTACK_MOVE : 0));
        SubmitForSelection(&formation, units, unitCount, false);
        if (attackMove) HUDView_ShowToast(hud, TOAST_ATTACK_MOVE, COLOUR_CRIMSON);
        else if (queue) HUDView_ShowToast(hud, TOAST_QUEUED, COLOUR_CYAN);
    }
    g_moveMarkerTimer = MOVE_MARKER_TIME;
    g_moveMarkerPos = w;
    AudioSystem_PlaySFX(SFX_ORDER);
    TellTutorial(TUTORIAL_ACTION_MOVE);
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
    // A right click on the radar's map: the order a right click on that
    // ground point gives.
    if (hud->radarOrderPending) {
        hud->radarOrderPending = false;
        if (!hud->placing && !hud->strikeTargeting)
            GiveOrder(units, unitCount, buildings, buildingCount, hud->radarOrderPoint);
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
