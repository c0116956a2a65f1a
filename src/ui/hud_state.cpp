// The HUD record, its state operations, the per-frame update and the tech
// rules. Everything here is a plain function of the record and the pools
// handed in; nothing reads input or draws.
#include "ui/hud_state.h"

#include "sim/strike.h"
#include "sim/tech_rules.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/theme.h"
#include "sim/hq_upgrade.h"

HUDState g_hud = {};

static HUDChatLink s_chatLink = {nullptr, nullptr};

static const float DRAWER_EASE_RATE = 12.0f;
static const float DRAWER_SNAP = 0.002f;
static const float SPIN_RATE = 140.0f;  // degrees per second
static const float PING_FADE_RATE = 1.5f;
static const char *const TOAST_HQ_UPGRADED = "大本营升级完成：Lv.%d · 已解锁 %s";
static const char *const TOAST_HQ_NOT_READY = "大本营未就绪，无法升级";
static const char *const TOAST_HQ_BUSY = "大本营正在升级中";
static const char *const TOAST_HQ_CANNOT_AFFORD = "资源不足！无法升级大本营";
// Seconds a fired strike may wait for its tick (a LAN match's input delay at
// its longest) before the HUD believes the charge it is shown again.
static const float STRIKE_AWAIT_GIVE_UP = 3.0f;
static const char *const TOAST_STRIKE_READY = "⚡ 战略超武【APT零日天基算力奇点】充能就绪！";

void HUDView_SetChatLink(HUDChatLink link) { s_chatLink = link; }
HUDChatLink HUDView_GetChatLink(void) { return s_chatLink; }

// ---------------------------------------------------------------- state operations

int HUDView_CopyUtf8(char *dst, int size, const char *src) {
    if (!dst || size <= 0) return 0;
    int n = 0;
    if (src) {
        while (src[n] && n < size - 1) n++;
        // Step back over a character that would be cut: continuation bytes
        // (10xxxxxx) after the cut belong to a character that started before.
        if (src[n] && n > 0) {
            int start = n;
            while (start > 0 && ((unsigned char)src[start] & 0xC0) == 0x80) start--;
            n = start;
        }
        memcpy(dst, src, (size_t)n);
    }
    dst[n] = '\0';
    return n;
}

void HUDView_Init(HUDState *hud) {
    if (!hud) return;
    // The balance texts are written before the first frame that shows one.
    HUDNumbers_Init();
    memset(hud, 0, sizeof(*hud));
    hud->placingType = -1;
    hud->hoverCard = -1;
    hud->sidebarClosed = true;
    hud->selectedBuilding = -1;
    hud->selectedBuildingId = -1;
    hud->strikeCharge = STRIKE_FIRST_CHARGE;
    hud->strikeChargeMax = STRIKE_FULL_CHARGE;
    hud->gameSpeed = 1.0f;
    hud->commsMinimized = true;
    hud->lastClickUnitId = -1;
    hud->lastIdleCompilerId = -1;
    Tutorial_Init(&hud->tutorial);
    hud->toastColor = THEME_CYAN;
    hud->localFaction = FACTION_BLUE;
}

void HUDView_SetUIScaleSetting(HUDState *hud, int setting) {
    if (hud) hud->uiScaleSetting = setting >= 0 && setting <= 4 ? setting : 0;
}

void HUDView_SetLocalFaction(HUDState *hud, int faction) {
    if (hud) hud->localFaction = faction;
}

void HUDView_OpenMasterDeck(HUDState *hud) {
    if (!hud) return;
    hud->sidebarClosed = false;
    hud->masterDeck = true;
    hud->hoverCard = -1;
}

void HUDView_CloseSidebar(HUDState *hud) {
    if (!hud) return;
    hud->sidebarClosed = true;
    hud->masterDeck = false;
    hud->hoverCard = -1;
}

void HUDView_ToggleSidebar(HUDState *hud) {
    if (!hud) return;
    hud->hoverCard = -1;
    hud->masterDeck = hud->sidebarClosed;
    hud->sidebarClosed = !hud->sidebarClosed;
}

void HUDView_SwitchTab(HUDState *hud, int tab) {
    if (!hud || tab < 0 || tab > 3) return;
    hud->activeTab = tab;
    hud->hoverCard = -1;
}

void HUDView_StartPlacement(HUDState *hud, int buildingType) {
    if (!hud) return;
    hud->placing = true;
    hud->placingType = buildingType;
    hud->strikeTargeting = false;
}

void HUDView_CancelPlacement(HUDState *hud) {
    if (!hud) return;
    hud->placing = false;
    hud->placingType = -1;
}

void HUDView_StartStrikeTargeting(HUDState *hud) {
    if (!hud) return;
    hud->strikeTargeting = true;
    HUDView_CancelPlacement(hud);
}

void HUDView_ShowToast(HUDState *hud, const char *text, Color colour) {
    if (!hud || !text) return;
    HUDView_CopyUtf8(hud->toastText, HUD_TOAST_SIZE, text);
    hud->toastTime = HUD_TOAST_TIME;
    hud->toastColor = colour;
}

bool HUDView_SetGameSpeed(HUDState *hud, float speed) {
    if (!hud || !(speed == 1.0f || speed == 2.0f || speed == 4.0f)) return false;
    hud->gameSpeed = speed;
    return true;
}

void HUDView_SelectBuilding(HUDState *hud, int index, const Building *buildings, int buildingCount) {
    if (!hud) return;
    if (buildings && index >= 0 && index < buildingCount && buildings[index].active) {
        hud->selectedBuilding = index;
        hud->selectedBuildingId = buildings[index].id;
    } else {
        hud->selectedBuilding = -1;
        hud->selectedBuildingId = -1;
    }
}

const Building *HUDView_GetSelectedBuilding(const HUDState *hud, const Building *buildings, int buildingCount) {
    if (!hud || !buildings) return nullptr;
    const int i = hud->selectedBuilding;
    if (i < 0 || i >= buildingCount) return nullptr;
    const Building &b = buildings[i];
    if (!b.active || b.id != hud->selectedBuildingId) return nullptr;
    return &b;
}

// ---------------------------------------------------------------- tech rules

int HUDView_GetPlayerHqLevel(const Building *buildings, int count, int faction) {
    return TechRules_GetHqLevel(buildings, count, faction);
}

int HUDView_GetBuildingRequiredHqLevel(int type) { return TechRules_GetBuildingRequiredHqLevel(type); }

bool HUDView_IsBuildingUnlocked(int type, const Building *buildings, int count, int faction) {
    return TechRules_IsBuildingUnlocked(type, buildings, count, faction);
}

int HUDView_GetBuildingPrerequisite(int type) { return type == BUILDING_SUPERCOMPUTE_HQ ? -1 : 0; }

int HUDView_GetUnitPrerequisite(int unitType) { return TechRules_GetUnitPrerequisite(unitType); }

bool HUDView_IsUnitUnlocked(int unitType, const Building *buildings, int count, int faction) {
    return TechRules_IsUnitUnlocked(unitType, buildings, count, faction);
}

const char *HUDView_GetPrerequisiteFullName(int type) {
    switch (type) {
        case 0: return "AI核心超算中心";
        case 2: return "光子超导电站";
        case 3: return "高精晶圆制造厂";
        case 4: return "量子蓄电中心";
        case 5: return "纳米维护中心";
        case 6: return "神经载荷编译器";
        case 7: return "零日漏洞研发所";
        case 8: return "网络安全防御要塞";
        case 9: return "硬件防火墙哨塔";
        default: return "无前置要求";
    }
}

const char *HUDView_GetPrerequisiteShortName(int type) {
    switch (type) {
        case 0: return "算力核心";
        case 2: return "光子电站";
        case 3: return "晶圆厂";
        case 4: return "储能中心";
        case 5: return "维护中心";
        case 6: return "载荷工厂";
        case 7: return "重工车间";
        case 8: return "防御要塞";
        case 9: return "激光哨塔";
        default: return "无";
    }
}

// ---------------------------------------------------------------- per-frame facts

void HUDView_GatherFacts(const HUDState *hud, const Building *buildings, int buildingCount, const Unit *units,
                         int unitCount, HUDFacts *out) {
    if (!hud || !out) return;
    const int faction = hud->localFaction;
    HUDFacts f = {};
    f.leadUnit = f.ownSelectedBuilding = f.ownSelectedBuildingType = f.firstOwnHq = f.firstOwnUnit = -1;
    // Which own building types stand complete: the unit unlocks.
    bool complete[BUILDING_TYPE_COUNT] = {};
    if (buildings) {
        for (int i = 0; i < buildingCount; i++) {
            const Building &b = buildings[i];
            if (!b.active || b.faction != faction || !IsValidBuildingType(b.type)) continue;
            if (b.type == BUILDING_SUPERCOMPUTE_HQ && f.firstOwnHq < 0) f.firstOwnHq = i;
            if (b.underConstruction) continue;
            complete[b.type] = true;
            if (b.type == BUILDING_SUPERCOMPUTE_HQ) {
                const int l = b.hqLevel < 1 ? 1 : b.hqLevel;
                if (l > f.hqLevel) f.hqLevel = l;
            }
        }
    }
    for (int t = 0; t < BUILDING_TYPE_COUNT; t++) f.buildingUnlocked[t] = TechRules_IsBuildingUnlockedAt(t, f.hqLevel);
    for (int u = 0; u < UNIT_TYPE_COUNT; u++) f.unitUnlocked[u] = complete[HUDView_GetUnitPrerequisite(u)];
    if (units) {
        for (int i = 0; i < unitCount; i++) {
            const Unit &u = units[i];
            if (!u.active || u.faction != faction) continue;
            if (f.firstOwnUnit < 0) f.firstOwnUnit = i;
            f.ownUnitCount++;
            if (u.type == UNIT_COMPILER && HUDView_IsIdleUnit(&u)) f.idleCompilerCount++;
            if (!u.selected) continue;
            f.selectedGroups |= HUDView_GetUnitGroups(hud, units, unitCount, i);
            if (f.leadUnit < 0) {
                f.leadUnit = i;
                f.leadIsCompiler = u.type == UNIT_COMPILER;
            }
            f.ownSelectedCount++;
        }
    }
    const Building *sel = HUDView_GetSelectedBuilding(hud, buildings, buildingCount);
    if (sel && sel->faction == faction) {
        f.ownSelectedBuilding = hud->selectedBuilding;
        f.ownSelectedBuildingType = sel->type;
    }
    *out = f;
}

// ---------------------------------------------------------------- per frame

static bool IsProductionType(int type) {
    return type == BUILDING_SUPERCOMPUTE_HQ || type == BUILDING_ROBOTICS_FACTORY ||
           type == BUILDING_HEAVY_WAR_FACTORY;
}

static float FiniteOrZero(float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; }

void HUDView_Update(HUDState *hud, float simDt, float realDt, Economy *economy, Building *buildings,
                    int buildingCount, Unit *units, int unitCount, RelayNode *nodes, int nodeCount) {
    // The relay nodes were the tutorial's, whose step check runs in the ticks.
    (void)economy;
    (void)nodes;
    (void)nodeCount;
    if (!hud) return;
    simDt = FiniteOrZero(simDt);
    realDt = FiniteOrZero(realDt);
    // One step of at most a second: a broken huge step must not stall the
    // double-press clock where later frames no longer move it.
    hud->inputClock += fminf(realDt, 1.0f);
    if (hud->paused) simDt = 0.0f;

    // 1. The match clock runs on simulation time.
    hud->matchTime += simDt;

    // A selection that no longer names its building (destroyed, slot reused)
    // is dropped before anything reads it.
    if (hud->selectedBuilding != -1 && !HUDView_GetSelectedBuilding(hud, buildings, buildingCount)) {
        hud->selectedBuilding = -1;
        hud->selectedBuildingId = -1;
    }

    // 2. The drawer's target.
    float target;
    if (hud->masterDeck) {
        target = hud->sidebarClosed ? 0.0f : 1.0f;
    } else {
        HUDFacts f;
        HUDView_GatherFacts(hud, buildings, buildingCount, units, unitCount, &f);
        bool open = f.ownSelectedCount > 0;
        if (!open) open = IsProductionType(f.ownSelectedBuildingType);
        hud->sidebarClosed = !open;
        target = open ? 1.0f : 0.0f;
    }
    // 3. Ease on real time: the drawer answers while paused too.
    const float k = fminf(DRAWER_EASE_RATE * realDt, 1.0f);
    hud->sidebarSlide += (target - hud->sidebarSlide) * k;
    if (fabsf(hud->sidebarSlide - target) < DRAWER_SNAP) hud->sidebarSlide = target;

    // 4. Decoration.
    // fmod, not a loop: a huge step would never get back under 360 by
    // subtraction.
    hud->spinAngle = fmodf(hud->spinAngle + SPIN_RATE * realDt, 360.0f);
    if (!(hud->spinAngle >= 0.0f)) hud->spinAngle = 0.0f;

    // 5. Pings fade; the last one (not yet faded this frame) fills a freed
    //    slot, which is looked at again.
    if (hud->radarPingCount > HUD_MAX_PINGS) hud->radarPingCount = HUD_MAX_PINGS;
    if (hud->radarPingCount < 0) hud->radarPingCount = 0;
    for (int i = 0; i < hud->radarPingCount;) {
        hud->radarPingLife[i] -= PING_FADE_RATE * realDt;
        if (hud->radarPingLife[i] <= 0.0f) {
            const int last = --hud->radarPingCount;
            hud->radarPings[i] = hud->radarPings[last];
            hud->radarPingLife[i] = hud->radarPingLife[last];
        } else {
            i++;
        }
    }

    // 6. The strike's charge is the simulation's (one per faction); the HUD
    //    shows the local faction's and says once when it is full.
    //    A fired strike shows spent until its tick empties the charge (or, for
    //    an order the tick refused, a few seconds later).
    hud->strikeChargeMax = STRIKE_FULL_CHARGE;
    hud->strikeCharge = Strike_GetCharge(hud->localFaction);
    if (hud->strikeAwaitingShot) {
        hud->strikeAwaitTime += realDt;
        if (hud->strikeCharge < STRIKE_FULL_CHARGE || hud->strikeAwaitTime > STRIKE_AWAIT_GIVE_UP) {
            hud->strikeAwaitingShot = false;
            hud->strikeAwaitTime = 0.0f;
        }
    }
    const bool ready = Strike_IsReady(hud->localFaction) && !hud->strikeAwaitingShot;
    if (ready && !hud->strikeReady) HUDView_ShowToast(hud, TOAST_STRIKE_READY, THEME_CYAN);
    hud->strikeReady = ready;

    // 7. Toast and tactic flash on real time: a toast reads as long at 4x.
    if (hud->toastTime > 0.0f) hud->toastTime -= realDt;
    if (hud->tacticFlashTime > 0.0f) hud->tacticFlashTime -= realDt;

    // 9. The tutorial's news becomes the toast.
    if (hud->tutorial.justAdvanced) {
        HUDView_ShowToast(hud, hud->tutorial.message, THEME_GREEN);
        hud->tutorial.justAdvanced = false;
    }

    // 10. The comms alert, from the running count of chat lines received.
    const int lines = s_chatLink.linesReceived ? s_chatLink.linesReceived() : 0;
    if (lines > hud->chatSeenCount) {
        hud->chatSeenCount = lines;
        hud->commsAlert = hud->commsMinimized;
        hud->tutorialStepSeen = hud->tutorial.step;
    } else if (hud->tutorial.step != hud->tutorialStepSeen) {
        hud->tutorialStepSeen = hud->tutorial.step;
        hud->commsAlert = hud->commsMinimized;
    } else if (!hud->commsMinimized) {
        hud->commsAlert = false;
    }

    // 11. The terminal's blink clock.
    hud->commsTime += realDt;
}

// ---------------------------------------------------------------- headquarters upgrade

const char *HUDView_FormatHqUnlocks(int level, char *out, int size) {
    if (!out || size <= 0) return out;
    out[0] = '\0';
    int used = 0;
    for (int t = 0; t < BUILDING_TYPE_COUNT; t++) {
        if (t == BUILDING_SUPERCOMPUTE_HQ || HUDView_GetBuildingRequiredHqLevel(t) != level) continue;
        const int n = snprintf(out + used, (size_t)(size - used), "%s%s", used ? " / " : "",
                               HUDNumbers_Building(t)->cardName);
        if (n < 0 || used + n >= size) {
            out[used] = '\0';  // a name that does not fit is left out whole, never cut
            break;
        }
        used += n;
    }
    return out;
}

const char *HUDView_GetHqUpgradeRefusal(int result) {
    switch (result) {
        case HQ_UPGRADE_NOT_READY: return TOAST_HQ_NOT_READY;
        case HQ_UPGRADE_BUSY: return TOAST_HQ_BUSY;
        case HQ_UPGRADE_MAX_LEVEL: return HUDNumbers_HqTopLevelToast();
        case HQ_UPGRADE_CANNOT_AFFORD: return TOAST_HQ_CANNOT_AFFORD;
        default: return nullptr;
    }
}

bool HUDView_NotifyHqUpgraded(HUDState *hud, int faction, int level) {
    if (!hud || faction != hud->localFaction) return false;
    char unlocks[64], text[2 * HUD_TOAST_SIZE];
    HUDView_FormatHqUnlocks(level, unlocks, (int)sizeof unlocks);
    snprintf(text, sizeof text, TOAST_HQ_UPGRADED, level, unlocks);
    HUDView_ShowToast(hud, text, THEME_GREEN);
    return true;
}

// ---------------------------------------------------------------- control groups

static bool IsGroupNumber(int group) { return group >= 1 && group <= HUD_GROUP_COUNT; }

// The slot's groups while it still holds the same own, living unit.
static int LiveGroups(const HUDState *hud, const Unit *units, int unitCount, int i) {
    if (i < 0 || i >= unitCount || i >= MAX_UNITS) return 0;
    const Unit &u = units[i];
    if (!u.active || u.faction != hud->localFaction || u.id != hud->groupUnitId[i]) return 0;
    return hud->groupMask[i];
}

int HUDView_GetUnitGroups(const HUDState *hud, const Unit *units, int unitCount, int index) {
    if (!hud || !units) return 0;
    return LiveGroups(hud, units, unitCount, index);
}

int HUDView_StoreGroup(HUDState *hud, int group, const Unit *units, int unitCount) {
    if (!hud || !units || !IsGroupNumber(group)) return 0;
    const uint16_t bit = (uint16_t)(1u << (group - 1));
    int stored = 0;
    for (int i = 0; i < MAX_UNITS; i++) {
        hud->groupMask[i] &= (uint16_t)~bit;
        if (i >= unitCount) continue;
        const Unit &u = units[i];
        if (!u.active || !u.selected || u.faction != hud->localFaction) continue;
        // A slot that now holds another unit forgets the old one's groups.
        if (hud->groupUnitId[i] != u.id) hud->groupMask[i] = 0;
        hud->groupUnitId[i] = u.id;
        hud->groupMask[i] |= bit;
        stored++;
    }
    return stored;
}

int HUDView_RecallGroup(HUDState *hud, int group, Unit *units, int unitCount) {
    if (!hud || !units || !IsGroupNumber(group)) return 0;
    const int bit = 1 << (group - 1);
    int members = 0;
    for (int i = 0; i < unitCount; i++) members += (LiveGroups(hud, units, unitCount, i) & bit) ? 1 : 0;
    if (members == 0) return 0;
    for (int i = 0; i < unitCount; i++) units[i].selected = (LiveGroups(hud, units, unitCount, i) & bit) ? 1 : 0;
    HUDView_SelectBuilding(hud, -1, nullptr, 0);
    return members;
}

bool HUDView_GetGroupCentre(const HUDState *hud, int group, const Unit *units, int unitCount, Vector2 *out) {
    if (!hud || !units || !IsGroupNumber(group)) return false;
    const int bit = 1 << (group - 1);
    float x = 0.0f, y = 0.0f;
    int n = 0;
    for (int i = 0; i < unitCount; i++) {
        if (!(LiveGroups(hud, units, unitCount, i) & bit)) continue;
        x += units[i].pos.x;
        y += units[i].pos.y;
        n++;
    }
    if (n == 0) return false;
    if (out) *out = {x / (float)n, y / (float)n};
    return true;
}

// ---------------------------------------------------------------- idle units

bool HUDView_IsIdleUnit(const Unit *u) {
    return u && u->active && !u->offline && u->order == ORDER_NONE && u->targetUnitId == -1 &&
           u->targetBuildingId == -1 && !u->attackMove && u->orderListCount == 0;
}

int HUDView_SelectNextIdleCompiler(HUDState *hud, Unit *units, int unitCount) {
    if (!hud || !units || unitCount <= 0) return -1;
    // Start after the slot of the one picked last (or from the top).
    int start = 0;
    for (int i = 0; i < unitCount; i++)
        if (units[i].active && units[i].id == hud->lastIdleCompilerId) start = i + 1;
    int pick = -1;
    for (int k = 0; k < unitCount && pick < 0; k++) {
        const int i = (start + k) % unitCount;
        const Unit &u = units[i];
        if (u.faction == hud->localFaction && u.type == UNIT_COMPILER && HUDView_IsIdleUnit(&u)) pick = i;
    }
    if (pick < 0) return -1;
    for (int i = 0; i < unitCount; i++) units[i].selected = i == pick ? 1 : 0;
    HUDView_SelectBuilding(hud, -1, nullptr, 0);
    hud->lastIdleCompilerId = units[pick].id;
    return pick;
}

int HUDView_SelectIdleCombatUnits(HUDState *hud, Unit *units, int unitCount) {
    if (!hud || !units) return 0;
    auto fits = [hud](const Unit &u) {
        return u.faction == hud->localFaction && u.type != UNIT_COMPILER && u.damage > 0.0f && HUDView_IsIdleUnit(&u);
    };
    int n = 0;
    for (int i = 0; i < unitCount; i++) n += fits(units[i]) ? 1 : 0;
    if (n == 0) return 0;
    for (int i = 0; i < unitCount; i++) units[i].selected = fits(units[i]) ? 1 : 0;
    HUDView_SelectBuilding(hud, -1, nullptr, 0);
    return n;
}
