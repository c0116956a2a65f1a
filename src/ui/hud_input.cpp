// HUD input, in a fixed order that stops at the first step that uses the
// input: the comms terminal and chat line (topmost), the keys, the right
// button, the popover, the top bar, the radar, the drawer and its deck, and
// the selection panel (lowest). Every rectangle comes from the frame's
// layout, so what is clicked is what is drawn.
#include "ui/hud_input.h"
#include "core/theme.h"

#include "core/utf8.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/audio_system.h"
#include "core/config.h"
#include "core/player_order.h"
#include "sim/economy.h"
#include "sim/entity_manager.h"
#include "sim/hq_upgrade.h"

static HUDLayout s_layout = {};

static const Color COLOUR_DIM_TEAL = {0, 100, 140, 140};

static const char *const TOAST_PLACE_CANCELLED = "已取消建造部署";
static const char *const TOAST_STRIKE_CANCELLED = "已取消天基零日奇点引导";
static const char *const TOAST_FOCUS_HQ = "视角聚焦: AI核心超算中心";
static const char *const TOAST_FOCUS_UNITS = "视角聚焦: 作战编队";
static const char *const TOAST_MASTER_DECK = "已展开完全体指令栏 [Master Deck]";
static const char *const TOAST_PICK_INFRA = "已选择基础设施，在地面左键放置";
static const char *const TOAST_PICK_MILITARY = "已选择军工设施，在地面左键放置";
static const char *const TOAST_BUILDER_INFRA = "纳米架构师：已选择基础设施，在地面左键放置";
static const char *const TOAST_BUILDER_MILITARY = "纳米架构师：已选择军工设施，在地面左键放置";
static const char *const TOAST_QUEUED_AUTO = "生产任务已加入队列";
static const char *const TOAST_NO_FACTORY = "缺少对应的工厂或产线已满！";
static const char *const TOAST_CANNOT_AFFORD = "资源不足！无法生产该单位";
static const char *const TOAST_FACTORY_DOWN = "设施停机或产线已满！";
static const char *const TOAST_QUEUED = "生产任务已加入产线队列";
static const char *const TOAST_QUEUE_FULL = "产线队列已满！";
static const char *const TOAST_QUEUE_CANCELLED = "已取消生产：%s，退还 %d 芯片 / %d 算力";
static const char *const TOAST_PREREQUISITE = "前置科技未满足: 需要先建造并完成 [%s]";
static const char *const TOAST_HQ_UPGRADE_STARTED = "大本营开始升级至 Lv.%d";
static const char *const TOAST_STRIKE_ARMED = "已进入天基打击瞄准模式，在战场左键引导！";
static const char *const TOAST_STRIKE_CHARGING = "战略超武尚未充能完毕";
static const char *const TOAST_GROUP_STORED = "作战编队 %d 已记录：%d 个单位";
static const char *const TOAST_IDLE_COMPILER = "闲置纳米编译器 %d 台：已选中其一 [.]";
static const char *const TOAST_NO_IDLE_COMPILER = "没有闲置的纳米编译器";
static const char *const TOAST_IDLE_COMBAT = "已选中闲置作战单位 %d 个 [Ctrl+.]";
static const char *const TOAST_NO_IDLE_COMBAT = "没有闲置的作战单位";
static const char *const TOAST_TACTIC[5] = {"", "在战场右键指定机动坐标", "指令下达：[S] 原地阻断驻守",
                                            "指令下达：[A] 强制攻击模式", "指令下达：[P] 区域巡检模式"};
static const Color TACTIC_COLOUR[5] = {THEME_CYAN, THEME_CYAN, THEME_STEEL, THEME_CRIMSON, THEME_AMBER};

const HUDLayout *HUDView_GetLastLayout(void) { return &s_layout; }

// What one frame of input works with.
struct InputFrame {
    HUDState *hud;
    const HUDLayout *l;
    const HUDFacts *f;
    Vector2 mouse;
    bool left;
    bool right;
    Economy *economy;
    Building *buildings;
    int buildingCount;
    Unit *units;
    int unitCount;
    Camera2D *camera;
};

static bool Over(const InputFrame &in, int id) {
    const HudLayoutRect &r = in.l->rects[id];
    return r.visible && HUDLayout_Contains(r.rect, in.mouse);
}

static bool Clicked(const InputFrame &in, int id) { return in.left && Over(in, id); }

static void Click(void) { AudioSystem_PlaySFX(SFX_CLICK); }

// ---------------------------------------------------------------- chat line

static void SendChatLine(HUDState *hud) {
    if (hud->chatInput[0]) {
        const HUDChatLink link = HUDView_GetChatLink();
        if (link.send) link.send(hud->chatInput);
        hud->chatInput[0] = '\0';
    }
}

static void FoldTerminal(HUDState *hud) {
    hud->commsMinimized = true;
    hud->chatFocused = false;
}

// Step 2: the terminal's own buttons. Returns true when the click was used.
static bool HandleCommsMouse(const InputFrame &in) {
    HUDState *hud = in.hud;
    if (hud->commsMinimized) {
        if (Clicked(in, HUD_RECT_COMMS_TAB)) {
            hud->commsMinimized = false;
            hud->commsAlert = false;
            Click();
            return true;
        }
        return false;
    }
    if (!in.left) return false;
    // Any press but one on the input box ends typing.
    if (!Over(in, HUD_RECT_CHAT_INPUT)) hud->chatFocused = false;
    if (Over(in, HUD_RECT_COMMS_COLLAPSE)) {
        FoldTerminal(hud);
        Click();
        return true;
    }
    for (int page = 0; page < 2; page++) {
        if (!Over(in, page == 0 ? HUD_RECT_COMMS_INTEL_TAB : HUD_RECT_COMMS_CHAT_TAB)) continue;
        if (hud->commsTab != page)
            hud->commsTab = page;
        else
            FoldTerminal(hud);
        Click();
        return true;
    }
    if (Over(in, HUD_RECT_CHAT_INPUT)) {
        hud->chatFocused = true;
        return true;
    }
    if (Over(in, HUD_RECT_CHAT_SEND)) {
        SendChatLine(hud);
        hud->chatFocused = false;
        return true;
    }
    return false;
}

// Steps 3 and 4: Enter, then typing while the line has focus.
static bool HandleChatKeys(HUDState *hud) {
    if (IsKeyPressed(KEY_ENTER) || IsKeyPressed(KEY_KP_ENTER)) {
        if (hud->commsMinimized) {
            hud->commsMinimized = false;
            hud->commsAlert = false;
            hud->commsTab = 1;
            hud->chatFocused = true;
        } else if (!hud->chatFocused) {
            hud->commsTab = 1;
            hud->chatFocused = true;
        } else {
            SendChatLine(hud);
            hud->chatFocused = false;
        }
        return true;
    }
    if (!hud->chatFocused) return false;
    for (int cp = GetCharPressed(); cp != 0; cp = GetCharPressed())
        if (cp >= 32) Utf8_Append(hud->chatInput, HUD_CHAT_MAX_BYTES + 1, cp);
    if (IsKeyPressed(KEY_BACKSPACE) || IsKeyPressedRepeat(KEY_BACKSPACE)) Utf8_RemoveLast(hud->chatInput);
    return true;
}

// ---------------------------------------------------------------- orders and rules

static void FocusOnBuilding(Camera2D *camera, const Building &b) {
    if (camera) camera->target = {(b.tileX + 1.5f) * TILE_SIZE, (b.tileY + 1.5f) * TILE_SIZE};
}

static void FocusOnUnit(Camera2D *camera, const Unit &u) {
    if (camera) camera->target = u.pos;
}

// Step 19. Attack and patrol leave compilers alone: those orders would end
// a compiler's search for building work for good.
// Every own selected unit's id in pool order, for an order that travels
// whole (the list is borrowed until the next call).
static int s_orderIds[MAX_UNITS];
static const int *CollectSelectedIds(const InputFrame &in, int *outCount) {
    int n = 0;
    for (int i = 0; in.units && i < in.unitCount && n < MAX_UNITS; i++) {
        const Unit &u = in.units[i];
        if (u.active && u.selected && u.faction == in.hud->localFaction) s_orderIds[n++] = u.id;
    }
    *outCount = n;
    return s_orderIds;
}

// The tutorial hears of the player's actions at the next tick, as the world
// does (a step it completes may bring out the training drone).
static void TellTutorial(HUDState *hud, int event) {
    if (!Tutorial_IsActive(&hud->tutorial)) return;
    PlayerOrder news = {};
    news.kind = PLAYER_ORDER_TUTORIAL;
    news.faction = hud->localFaction;
    news.value = event;
    PlayerOrder_Submit(&news);
}

// A production order for the next tick: the factory queues the unit and
// its faction pays at that tick (on every machine of a LAN match).
static void SubmitProduction(const InputFrame &in, const Building *factory, int unitType) {
    PlayerOrder order = {};
    order.kind = PLAYER_ORDER_PRODUCE;
    order.faction = in.hud->localFaction;
    order.targetId = factory->id;
    order.value = unitType;
    PlayerOrder_Submit(&order);
}

static bool IssueTactic(const InputFrame &in, int t) {
    if (t < TACTIC_MOVE || t > TACTIC_PATROL) return false;
    HUDState *hud = in.hud;
    hud->tacticFlash = t;
    hud->tacticFlashTime = 1.0f;
    // The tactic reaches the units at the order's tick.
    PlayerOrder order = {};
    order.kind = PLAYER_ORDER_TACTIC;
    order.faction = hud->localFaction;
    order.value = t;
    int n = 0;
    const int *ids = CollectSelectedIds(in, &n);
    PlayerOrder_SubmitUnits(&order, ids, n);
    // The tutorial waits for the stop (as a move) and the patrol tactic. The
    // move tactic only marks an intent: it is no move order (and, told to
    // the tutorial as its number, it once counted as a selection).
    if (t == TACTIC_STOP) TellTutorial(hud, TUTORIAL_ACTION_MOVE);
    if (t == TACTIC_ATTACK) TellTutorial(hud, TUTORIAL_ACTION_ATTACK);
    if (t == TACTIC_PATROL) TellTutorial(hud, TUTORIAL_ACTION_PATROL);
    Click();
    HUDView_ShowToast(hud, TOAST_TACTIC[t], TACTIC_COLOUR[t]);
    return true;
}

static bool RefusePrerequisite(HUDState *hud, int prerequisite) {
    char text[128];
    snprintf(text, sizeof text, TOAST_PREREQUISITE, HUDView_GetPrerequisiteFullName(prerequisite));
    HUDView_ShowToast(hud, text, THEME_CRIMSON);
    AudioSystem_PlaySFX(SFX_DENIED);
    return true;
}

static bool BuildingCardRule(const InputFrame &in, const HudCard &c, const char *toast) {
    if (!IsValidBuildingType(c.value)) return true;
    if (c.locked) return RefusePrerequisite(in.hud, HUDView_GetBuildingPrerequisite(c.value));
    HUDView_StartPlacement(in.hud, c.value);
    HUDView_ShowToast(in.hud, toast, THEME_CYAN);
    Click();
    return true;
}

static bool CanPay(const Economy *e, const UnitConfig &cfg) {
    return e && cfg.costChips <= e->chips && cfg.costCompute <= e->compute;
}

// The finished, online own factory for `type` with room in its queue and
// the least pending time (earlier slot on ties). An offline factory cannot
// take an order, so it never hides another that can.
static Building *FindFactoryWithRoom(const InputFrame &in, int unitType) {
    Building *best = nullptr;
    float bestTime = 0.0f;
    const int factoryType = G_UNIT_CFG[unitType].factoryType;
    for (int i = 0; in.buildings && i < in.buildingCount; i++) {
        Building &b = in.buildings[i];
        if (!b.active || b.underConstruction || b.offline || b.faction != in.hud->localFaction) continue;
        if (b.type != factoryType || b.queueCount >= MAX_QUEUE || b.queueCount < 0) continue;
        const float t = EntityManager_GetPendingProductionTime(&b);
        if (!best || t < bestTime) {
            best = &b;
            bestTime = t;
        }
    }
    return best;
}

static bool AutoProductionRule(const InputFrame &in, int u) {
    HUDState *hud = in.hud;
    if (!IsValidUnitType(u)) return true;
    if (!in.f->unitUnlocked[u]) return RefusePrerequisite(hud, HUDView_GetUnitPrerequisite(u));
    const UnitConfig &cfg = G_UNIT_CFG[u];
    if (!CanPay(in.economy, cfg)) {
        HUDView_ShowToast(hud, TOAST_CANNOT_AFFORD, THEME_RED);
        return true;
    }
    Building *factory = FindFactoryWithRoom(in, u);
    if (factory) {
        SubmitProduction(in, factory, u);
        HUDView_ShowToast(hud, TOAST_QUEUED_AUTO, THEME_GREEN);
        Click();
    } else {
        HUDView_ShowToast(hud, TOAST_NO_FACTORY, THEME_AMBER);
    }
    return true;
}

static bool FactoryProductionRule(const InputFrame &in, int u) {
    HUDState *hud = in.hud;
    if (!IsValidUnitType(u) || in.f->ownSelectedBuilding < 0) return true;
    Building &f = in.buildings[in.f->ownSelectedBuilding];
    if (!in.f->unitUnlocked[u]) return RefusePrerequisite(hud, HUDView_GetUnitPrerequisite(u));
    const UnitConfig &cfg = G_UNIT_CFG[u];
    if (!CanPay(in.economy, cfg)) {
        HUDView_ShowToast(hud, TOAST_CANNOT_AFFORD, THEME_RED);
        return true;
    }
    if (f.queueCount > MAX_QUEUE - 1 || f.underConstruction || f.offline) {
        HUDView_ShowToast(hud, TOAST_FACTORY_DOWN, THEME_AMBER);
        return true;
    }
    // The wrong factory for the type never offers its card.
    if (G_UNIT_CFG[u].factoryType == f.type) {
        SubmitProduction(in, &f, u);
        HUDView_ShowToast(hud, TOAST_QUEUED, THEME_GREEN);
        Click();
    } else {
        HUDView_ShowToast(hud, TOAST_QUEUE_FULL, THEME_AMBER);
    }
    return true;
}

// A click on an occupied slot of the selected factory's queue takes that
// entry out and gives its whole price back at the order's tick; the entry
// in production restarts the next one from zero.
static bool CancelQueueRule(const InputFrame &in, int slot) {
    HUDState *hud = in.hud;
    if (!in.buildings || in.f->ownSelectedBuilding < 0 || in.f->ownSelectedBuilding >= in.buildingCount) return true;
    Building &b = in.buildings[in.f->ownSelectedBuilding];
    if (slot < 0 || slot >= b.queueCount || slot >= MAX_QUEUE) return true;  // an empty slot does nothing
    const int type = b.queue[slot].unitType;
    if (!IsValidUnitType(type)) return true;
    const UnitConfig &cfg = G_UNIT_CFG[type];
    PlayerOrder order = {};
    order.kind = PLAYER_ORDER_CANCEL;
    order.faction = hud->localFaction;
    order.targetId = b.id;
    order.value = slot;
    PlayerOrder_Submit(&order);
    char text[128];
    snprintf(text, sizeof text, TOAST_QUEUE_CANCELLED, cfg.nameZh, (int)cfg.costChips, (int)cfg.costCompute);
    HUDView_ShowToast(hud, text, THEME_STEEL);
    Click();
    return true;
}

// The upgrade card: the one upgrade order (HqUpgrade_Apply) with the local
// faction and its stocks; a refusal is a crimson toast and the denial sound,
// as the production cards refuse.
static bool HqUpgradeRule(const InputFrame &in, int index) {
    HUDState *hud = in.hud;
    Building *hq = in.buildings && index >= 0 && index < in.buildingCount ? &in.buildings[index] : nullptr;
    // The checks run here on copies (for the refusal toast); the upgrade
    // itself starts at the order's tick.
    int result = HQ_UPGRADE_NOT_READY;
    if (hq && in.economy) {
        Building probe = *hq;
        Economy stocks = *in.economy;
        result = HqUpgrade_Apply(&probe, hud->localFaction, &stocks);
    }
    if (result == HQ_UPGRADE_STARTED) {
        PlayerOrder order = {};
        order.kind = PLAYER_ORDER_HQ_UPGRADE;
        order.faction = hud->localFaction;
        order.targetId = hq->id;
        PlayerOrder_Submit(&order);
    }
    if (result != HQ_UPGRADE_STARTED) {
        HUDView_ShowToast(hud, HUDView_GetHqUpgradeRefusal(result), THEME_CRIMSON);
        AudioSystem_PlaySFX(SFX_DENIED);
        return true;
    }
    char text[64];
    snprintf(text, sizeof text, TOAST_HQ_UPGRADE_STARTED, (hq->hqLevel < 1 ? 1 : hq->hqLevel) + 1);
    HUDView_ShowToast(hud, text, THEME_CYAN);
    Click();
    return true;
}

static bool StrikeRule(HUDState *hud) {
    if (hud->strikeReady) {
        HUDView_StartStrikeTargeting(hud);
        HUDView_ShowToast(hud, TOAST_STRIKE_ARMED, THEME_CYAN);
    } else {
        HUDView_ShowToast(hud, TOAST_STRIKE_CHARGING, THEME_AMBER);
    }
    Click();
    return true;
}

// What picking a card does, by click or by its key.
static bool ApplyCardRule(const InputFrame &in, const HudCard &c) {
    HUDState *hud = in.hud;
    const HUDLayout &l = *in.l;
    switch (c.rule) {
        case HUD_RULE_PLACE: {
            const bool military = l.deck == HUD_DECK_MASTER ? hud->activeTab == 1 : hud->builderTab == 1;
            const char *toast = l.deck == HUD_DECK_MASTER ? (military ? TOAST_PICK_MILITARY : TOAST_PICK_INFRA)
                                                          : (military ? TOAST_BUILDER_MILITARY : TOAST_BUILDER_INFRA);
            return BuildingCardRule(in, c, toast);
        }
        case HUD_RULE_AUTO_PRODUCE: return AutoProductionRule(in, c.value);
        case HUD_RULE_FACTORY_PRODUCE: return FactoryProductionRule(in, c.value);
        case HUD_RULE_TACTIC: return IssueTactic(in, c.value);
        case HUD_RULE_HQ_UPGRADE: return HqUpgradeRule(in, c.value);
        default: return true;
    }
}

// Steps 16-18: the deck's tabs and cards. Every card under the mouse sets
// hoverCard; a press applies its rule.
static bool HandleDeck(const InputFrame &in) {
    HUDState *hud = in.hud;
    const HUDLayout &l = *in.l;
    if (l.deck == HUD_DECK_MASTER) {
        for (int k = 0; k < 4; k++) {
            if (!Clicked(in, HUD_RECT_DECK_TAB_0 + k)) continue;
            HUDView_SwitchTab(hud, k);
            Click();
            return true;
        }
        if (Clicked(in, HUD_RECT_STRIKE_BUTTON)) return StrikeRule(hud);
    }
    if (l.deck == HUD_DECK_PRODUCTION) {
        for (int j = 0; j < MAX_QUEUE; j++)
            if (Clicked(in, HUD_RECT_QUEUE_SLOT_0 + j)) return CancelQueueRule(in, j);
    }
    if (l.deck == HUD_DECK_COMPILER) {
        for (int k = 0; k < 3; k++) {
            if (!Clicked(in, HUD_RECT_BUILDER_TAB_0 + k)) continue;
            hud->builderTab = k;
            Click();
            return true;
        }
    }
    for (int i = 0; i < l.cardCount; i++) {
        const HudCard &c = l.cards[i];
        if (!HUDLayout_Contains(c.rect, in.mouse)) continue;
        if (c.kind == HUD_CARD_BUILDING) hud->hoverCard = c.value;
        if (c.kind == HUD_CARD_UNIT) hud->hoverCard = HUD_UNIT_CARD_BASE + c.value;
        if (!in.left) continue;
        return ApplyCardRule(in, c);
    }
    return true;
}

// The printed card keys: while a deck shows its cards, [Q] [W] [E] ...
// pick them by position exactly as a click would. The tactic buttons keep
// their own keys (M S A P, step 11). True when a key was used.
static bool HandleCardKeys(const InputFrame &in) {
    const HUDLayout &l = *in.l;
    if (!l.drawerInteractive) return false;
    for (int i = 0; i < l.cardCount; i++) {
        const HudCard &c = l.cards[i];
        if (c.kind == HUD_CARD_TACTIC || c.position < 0 || c.position >= HUD_CARD_KEY_COUNT) continue;
        if (IsKeyPressed(KEY_A + (HUD_CARD_KEY_LETTERS[c.position] - 'A'))) return ApplyCardRule(in, c);
    }
    return false;
}

// Step 14: the radar. A held button follows the mouse only when the press
// that began it landed on the map.
static bool HandleRadar(const InputFrame &in) {
    HUDState *hud = in.hud;
    // A right click on the map orders the selection to that ground point,
    // through the world input, as a right click on the battlefield would.
    if (in.right && Over(in, HUD_RECT_RADAR_MAP)) {
        const Rectangle a = in.l->rects[HUD_RECT_RADAR_MAP].rect;
        const float m = (float)Config_GetMapSizeTiles() * TILE_SIZE;
        hud->radarOrderPending = true;
        hud->radarOrderPoint = {(in.mouse.x - a.x) / a.width * m, (in.mouse.y - a.y) / a.height * m};
        return true;
    }
    if (Over(in, HUD_RECT_RADAR_MAP) && (in.left || hud->radarDragging)) {
        if (in.left) hud->radarDragging = true;
        const Rectangle a = in.l->rects[HUD_RECT_RADAR_MAP].rect;
        const float m = (float)Config_GetMapSizeTiles() * TILE_SIZE;
        if (in.camera) in.camera->target = {(in.mouse.x - a.x) / a.width * m, (in.mouse.y - a.y) / a.height * m};
        if (in.left && hud->radarPingCount >= 0 && hud->radarPingCount < HUD_MAX_PINGS) {
            // Relative to the map area (0..1), so a resize keeps the ping on
            // the spot that was clicked.
            hud->radarPings[hud->radarPingCount] = {(in.mouse.x - a.x) / a.width, (in.mouse.y - a.y) / a.height};
            hud->radarPingLife[hud->radarPingCount] = 1.0f;
            hud->radarPingCount++;
        }
        return true;
    }
    if (!in.left) return true;
    if (Over(in, HUD_RECT_RADAR_BASE) && in.f->firstOwnHq >= 0) {
        FocusOnBuilding(in.camera, in.buildings[in.f->firstOwnHq]);
        Click();
        return true;
    }
    if (Over(in, HUD_RECT_RADAR_UNITS)) {
        if (in.f->firstOwnUnit >= 0) {
            FocusOnUnit(in.camera, in.units[in.f->firstOwnUnit]);
            Click();
        }
        return true;
    }
    return true;
}

static void SelectNextIdleCompiler(const InputFrame &in);

// Step 13: the top bar's buttons.
static bool HandleTopBar(const InputFrame &in) {
    HUDState *hud = in.hud;
    if (!in.left) return true;
    struct Button {
        int id;
        int popover;
        float speed;
    };
    static const Button S_BUTTONS[] = {{HUD_RECT_CHIPS_BOX, HUD_POPOVER_CHIPS, 0}, {HUD_RECT_POWER_BOX, HUD_POPOVER_POWER, 0},
                                       {HUD_RECT_COMPUTE_BOX, HUD_POPOVER_COMPUTE, 0}, {HUD_RECT_SPEED_1X, 0, 1},
                                       {HUD_RECT_SPEED_2X, 0, 2},   {HUD_RECT_SPEED_4X, 0, 4}};
    for (const Button &b : S_BUTTONS) {
        if (!Over(in, b.id)) continue;
        if (b.popover) hud->openPopover = hud->openPopover == b.popover ? HUD_POPOVER_NONE : b.popover;
        if (b.speed > 0) HUDView_SetGameSpeed(hud, b.speed);
        Click();
        return true;
    }
    if (Over(in, HUD_RECT_IDLE_BADGE)) {
        SelectNextIdleCompiler(in);
        return true;
    }
    if (Over(in, HUD_RECT_PAUSE)) {
        hud->paused = !hud->paused;
        Click();
    } else if (Over(in, HUD_RECT_SETTINGS)) {
        hud->settingsRequested = true;
        Click();
    }
    return true;
}

// ---------------------------------------------------------------- control groups

// Step 10. A second press of the same group within the double-press time
// also brings the camera to the group's centre.
static void RecallGroupKey(const InputFrame &in, int group) {
    HUDState *hud = in.hud;
    if (HUDView_RecallGroup(hud, group, in.units, in.unitCount) == 0) return;
    const float since = hud->inputClock - hud->lastGroupTime;
    if (hud->lastGroupKey == group && since >= 0.0f && since <= HUD_DOUBLE_PRESS_TIME) {
        Vector2 centre;
        if (in.camera && HUDView_GetGroupCentre(hud, group, in.units, in.unitCount, &centre))
            in.camera->target = centre;
        hud->lastGroupKey = 0;  // a third press starts a new pair
    } else {
        hud->lastGroupKey = group;
        hud->lastGroupTime = hud->inputClock;
    }
    hud->sidebarClosed = false;
    hud->masterDeck = false;
    TellTutorial(hud, TUTORIAL_ACTION_SELECT);
    Click();
}

static void HandleNumberKeys(const InputFrame &in) {
    HUDState *hud = in.hud;
    const bool ctrl = IsKeyDown(KEY_LEFT_CONTROL) || IsKeyDown(KEY_RIGHT_CONTROL);
    for (int group = 1; group <= HUD_GROUP_COUNT; group++) {
        if (!IsKeyPressed(KEY_ONE + group - 1)) continue;
        if (ctrl) {
            const int n = HUDView_StoreGroup(hud, group, in.units, in.unitCount);
            char text[64];
            snprintf(text, sizeof text, TOAST_GROUP_STORED, group, n);
            HUDView_ShowToast(hud, text, THEME_CYAN);
            Click();
        } else if (hud->masterDeck && group <= 4) {
            HUDView_SwitchTab(hud, group - 1);
        } else {
            RecallGroupKey(in, group);
        }
    }
}

// ---------------------------------------------------------------- idle units

// The next idle compiler alone, the camera on it.
static void SelectNextIdleCompiler(const InputFrame &in) {
    HUDState *hud = in.hud;
    char text[96];
    const int idle = in.f->idleCompilerCount;
    const int pick = HUDView_SelectNextIdleCompiler(hud, in.units, in.unitCount);
    if (pick >= 0) {
        FocusOnUnit(in.camera, in.units[pick]);
        snprintf(text, sizeof text, TOAST_IDLE_COMPILER, idle);
        HUDView_ShowToast(hud, text, THEME_CYAN);
        hud->sidebarClosed = false;
        hud->masterDeck = false;
    } else {
        HUDView_ShowToast(hud, TOAST_NO_IDLE_COMPILER, THEME_STEEL);
    }
    Click();
}

// `.` picks the next idle compiler and centres on it; Ctrl+`.` takes every
// idle armed unit.
static bool HandleIdleKeys(const InputFrame &in) {
    if (!IsKeyPressed(KEY_PERIOD)) return false;
    HUDState *hud = in.hud;
    char text[96];
    if (IsKeyDown(KEY_LEFT_CONTROL) || IsKeyDown(KEY_RIGHT_CONTROL)) {
        const int n = HUDView_SelectIdleCombatUnits(hud, in.units, in.unitCount);
        if (n > 0) {
            snprintf(text, sizeof text, TOAST_IDLE_COMBAT, n);
            HUDView_ShowToast(hud, text, THEME_CYAN);
            hud->sidebarClosed = false;
            hud->masterDeck = false;
        } else {
            HUDView_ShowToast(hud, TOAST_NO_IDLE_COMBAT, THEME_STEEL);
        }
        Click();
    } else {
        SelectNextIdleCompiler(in);
    }
    return true;
}

// ---------------------------------------------------------------- the frame

bool HUDView_HandleInput(HUDState *hud, Vector2 mouse, bool leftPressed, bool rightPressed, Economy *economy,
                         Building *buildings, int buildingCount, Unit *units, int unitCount, RelayNode *nodes,
                         int nodeCount, Camera2D *camera, int W, int H) {
    (void)nodes;
    (void)nodeCount;
    if (!hud) return false;
    // 1.
    hud->hoverCard = -1;
    if (!IsMouseButtonDown(MOUSE_BUTTON_LEFT) && !leftPressed) hud->radarDragging = false;
    // Focus belongs to the chat page of an open terminal only.
    if (hud->commsMinimized || hud->commsTab != 1) hud->chatFocused = false;

    HUDFacts facts;
    HUDView_GatherFacts(hud, buildings, buildingCount, units, unitCount, &facts);
    HUDLayout_Compute(hud, &facts, economy, W, H, HUDLayout_GetScale(hud->uiScaleSetting, W, H), &s_layout);
    const InputFrame in = {hud, &s_layout, &facts, mouse, leftPressed, rightPressed, economy,
                           buildings, buildingCount, units, unitCount, camera};
    const HUDLayout &l = s_layout;

    // 2-5. The comms terminal, Enter and the chat line.
    if (HandleCommsMouse(in)) return true;
    if (HandleChatKeys(hud)) return true;
    if (Over(in, HUD_RECT_COMMS_AREA)) return true;

    // 6. Right button: popover, then placement, then strike aiming.
    if (rightPressed) {
        if (hud->openPopover != HUD_POPOVER_NONE) {
            hud->openPopover = HUD_POPOVER_NONE;
            return true;
        }
        if (hud->placing) {
            HUDView_CancelPlacement(hud);
            hud->hoverCard = -1;
            hud->sidebarClosed = true;
            hud->masterDeck = false;
            HUDView_ShowToast(hud, TOAST_PLACE_CANCELLED, COLOUR_DIM_TEAL);
            return true;
        }
        if (hud->strikeTargeting) {
            hud->strikeTargeting = false;
            HUDView_ShowToast(hud, TOAST_STRIKE_CANCELLED, COLOUR_DIM_TEAL);
            return true;
        }
    }

    // 7-8. Camera focus keys.
    if (IsKeyPressed(KEY_SPACE) && facts.firstOwnHq >= 0) {
        FocusOnBuilding(camera, buildings[facts.firstOwnHq]);
        HUDView_ShowToast(hud, TOAST_FOCUS_HQ, THEME_CYAN);
        return true;
    }
    if (IsKeyPressed(KEY_H) && facts.firstOwnUnit >= 0) {
        FocusOnUnit(camera, units[facts.firstOwnUnit]);
        HUDView_ShowToast(hud, TOAST_FOCUS_UNITS, THEME_CYAN);
        return true;
    }
    // 9. Tab or B toggle the Master Deck when nothing own is selected. In
    //    the tutorial they do so whatever is selected: its building steps
    //    say "press [Tab]" to a player who usually still has units picked.
    const bool ownPicked = facts.ownSelectedCount > 0 || facts.ownSelectedBuilding >= 0;
    if ((IsKeyPressed(KEY_TAB) || IsKeyPressed(KEY_B)) && (!ownPicked || Tutorial_IsActive(&hud->tutorial))) {
        if (ownPicked ? hud->masterDeck : !hud->sidebarClosed) {
            HUDView_CloseSidebar(hud);
        } else {
            HUDView_OpenMasterDeck(hud);
            HUDView_ShowToast(hud, TOAST_MASTER_DECK, THEME_CYAN);
        }
        Click();
        return true;
    }
    // 10. Number keys: Ctrl+1..9 store a control group, 1..9 recall one;
    //     while the Master Deck is open, 1..4 pick its tab instead.
    HandleNumberKeys(in);
    // 11. Tactic keys.
    if (facts.ownSelectedCount > 0) {
        static const int S_TACTIC_KEYS[4] = {KEY_M, KEY_S, KEY_A, KEY_P};
        for (int k = 0; k < 4; k++)
            if (IsKeyPressed(S_TACTIC_KEYS[k])) return IssueTactic(in, k + 1);
    }
    //     The printed card keys of the open deck, then the idle finders.
    if (HandleCardKeys(in)) return true;
    if (HandleIdleKeys(in)) return true;

    // 12. The open popover holds the mouse; a press elsewhere (but on a
    //     resource box) shuts it.
    if (hud->openPopover != HUD_POPOVER_NONE) {
        if (Over(in, HUD_RECT_POPOVER)) return true;
        if (leftPressed && !Over(in, HUD_RECT_CHIPS_BOX) && !Over(in, HUD_RECT_POWER_BOX) &&
            !Over(in, HUD_RECT_COMPUTE_BOX))
            hud->openPopover = HUD_POPOVER_NONE;
    }
    // 13. Top bar.
    if (Over(in, HUD_RECT_TOP_BAR)) return HandleTopBar(in);
    // 14. Radar.
    if (Over(in, HUD_RECT_RADAR)) return HandleRadar(in);

    // 15. Drawer collapse tab, body and handle, topmost first; each takes
    //     clicks exactly while the layout shows it.
    if (Clicked(in, HUD_RECT_DRAWER_COLLAPSE)) {
        HUDView_CloseSidebar(hud);
        Click();
        return true;
    }
    if (l.drawerInteractive && Over(in, HUD_RECT_DRAWER)) return HandleDeck(in);
    if (Clicked(in, HUD_RECT_DRAWER_HANDLE)) {
        if (facts.ownSelectedCount > 0 || facts.ownSelectedBuilding >= 0) {
            hud->sidebarClosed = false;
        } else {
            HUDView_OpenMasterDeck(hud);
            HUDView_ShowToast(hud, TOAST_MASTER_DECK, THEME_CYAN);
        }
        Click();
        return true;
    }

    // 20. Selection panel.
    return Over(in, HUD_RECT_SELECTION_PANEL);
}

bool HUDView_IsMouseOverHUD(const HUDState *hud, Vector2 mouse, const Building *buildings, int buildingCount,
                            const Unit *units, int unitCount, int W, int H) {
    if (!hud) return false;
    HUDFacts facts;
    HUDView_GatherFacts(hud, buildings, buildingCount, units, unitCount, &facts);
    HUDLayout l;
    HUDLayout_Compute(hud, &facts, nullptr, W, H, HUDLayout_GetScale(hud->uiScaleSetting, W, H), &l);
    static const int S_BLOCKING[] = {HUD_RECT_COMMS_AREA, HUD_RECT_TOP_BAR, HUD_RECT_POPOVER, HUD_RECT_RADAR,
                                     HUD_RECT_DRAWER_HANDLE, HUD_RECT_DRAWER_COLLAPSE, HUD_RECT_SELECTION_PANEL};
    for (int id : S_BLOCKING)
        if (l.rects[id].visible && HUDLayout_Contains(l.rects[id].rect, mouse)) return true;
    return l.drawerInteractive && HUDLayout_Contains(l.rects[HUD_RECT_DRAWER].rect, mouse);
}
