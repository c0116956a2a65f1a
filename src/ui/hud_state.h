// The in-game HUD's record (g_hud) and its rules: the state operations
// (reset, drawer, tabs, placement, toasts), the per-frame update on
// simulation and real frame time, the tech rules that decide what the player
// may build and produce, the building card texts, and the per-frame facts
// the HUD asks many times (own HQ level, unlocks, the lead unit, ...).
//
// No input and no drawing live here: hud_input turns clicks and keys into
// these operations, hud_layout turns the record into rectangles.
#pragma once

#include "core/player_order.h"
#include <cstdint>

#include "core/data_model.h"
#include "platform/platform.h"
#include "sim/economy.h"
#include "sim/territory.h"
#include "tutorial/tutorial.h"
#include "ui/hud_numbers.h"

constexpr int HUD_TOAST_SIZE = 128;
constexpr float HUD_TOAST_TIME = 3.5f;  // seconds a toast stays on screen
constexpr int HUD_MAX_PINGS = 8;
constexpr int HUD_CHAT_SIZE = 128;
constexpr int HUD_CHAT_MAX_BYTES = 124;  // text bytes the chat line may hold
constexpr float HUD_DRAWER_WIDTH = 280.0f;  // times the UI scale
constexpr int HUD_GROUP_COUNT = 9;          // control groups 1..9
// Seconds within which a second press of the same group key centres the
// camera, and a second click on the same unit selects its kind.
constexpr float HUD_DOUBLE_PRESS_TIME = 0.35f;

// Tactic numbers, as the tactic keys M, S, A, P and the buttons issue them.

// Card values of `hoverCard`: a building type 0..9, or this plus a unit type.
constexpr int HUD_UNIT_CARD_BASE = 100;

// The resource popover that is open, by the resource it explains.
enum HudPopover : int32_t {
    HUD_POPOVER_NONE = 0,
    HUD_POPOVER_COMPUTE = 1,
    HUD_POPOVER_POWER = 2,
    HUD_POPOVER_CHIPS = 3,
};

struct HUDState {
    int32_t activeTab;  // Master Deck tab 0..3
    bool placing;
    int32_t placingType;  // BuildingType being placed, -1 none
    int32_t hoverCard;    // card under the mouse this frame, -1 none
    bool sidebarClosed;
    float sidebarSlide;  // 0 shut .. 1 open
    bool masterDeck;
    int32_t selectedBuilding;  // building pool index, -1 none
    int32_t openPopover;       // HudPopover
    float strikeCharge;
    float strikeChargeMax;
    bool strikeReady;
    // A strike was ordered and its tick has not yet emptied the charge: the
    // HUD shows it spent meanwhile (seconds waited, given up after a few).
    bool strikeAwaitingShot;
    float strikeAwaitTime;
    bool strikeTargeting;
    float gameSpeed;  // 1, 2 or 4
    bool paused;
    bool settingsRequested;
    float matchTime;   // simulated seconds of the match
    float spinAngle;   // degrees, 0 <= angle < 360
    Vector2 radarPings[HUD_MAX_PINGS];  // on the radar map, 0..1 across and down
    float radarPingLife[HUD_MAX_PINGS];
    int32_t radarPingCount;
    int32_t commsTab;  // 0 intel, 1 chat
    bool commsMinimized;
    bool commsAlert;
    float commsTime;
    int32_t chatSeenCount;
    int32_t tutorialStepSeen;
    char chatInput[HUD_CHAT_SIZE];
    bool chatFocused;
    int32_t builderTab;  // compiler deck page 0..2
    TutorialState tutorial;
    char toastText[HUD_TOAST_SIZE];
    float toastTime;  // seconds left; <= 0 hidden
    Color toastColor;
    int32_t tacticFlash;
    float tacticFlashTime;
    int32_t uiScaleSetting;
    int32_t localFaction;
    // The id of the building at `selectedBuilding`. Pool slots are reused,
    // lowest first, so an index alone can come to mean a different (even an
    // enemy's) building; the selection holds only while both still match.
    int32_t selectedBuildingId;
    // The left button went down on the radar's map and is still held: only
    // such a drag moves the camera with the mouse.
    bool radarDragging;
    // Control groups, local to this machine (no command travels for them).
    // Bit k-1 of groupMask[i] puts pool slot i in group k while that slot
    // still holds the unit with id groupUnitId[i]: slots are reused, so a
    // dead unit's groups never pass to the unit born in its slot.
    uint16_t groupMask[MAX_UNITS];
    int32_t groupUnitId[MAX_UNITS];
    int32_t lastGroupKey;    // group of the last recall press, 0 none
    float lastGroupTime;     // inputClock at that press
    int32_t lastClickUnitId; // unit of the last plain click on an own unit, -1 none
    float lastClickTime;     // inputClock at that click
    float inputClock;        // real seconds of this match: the double-press clock
    int32_t lastIdleCompilerId;  // the idle compiler `.` picked last, -1 none
    // A right click on the radar's map, for the world input to turn into
    // the same order a right click on that ground point gives.
    bool radarOrderPending;
    Vector2 radarOrderPoint;
};

extern HUDState g_hud;

// The chat line's link to whoever carries chat (the LAN module in a LAN
// match). `send` delivers one line; `linesReceived` is the running total of
// lines ever received in this match (it never stops at the log's size, so a
// new line always raises the alert). Either may be null.
struct HUDChatLink {
    void (*send)(const char *text);
    int (*linesReceived)(void);
};
void HUDView_SetChatLink(HUDChatLink link);
HUDChatLink HUDView_GetChatLink(void);

// ---------------------------------------------------------------- state operations
// Each ignores a null record.

// Zeroes the record, then the fresh HUD of a new match: shut drawer, no
// selection, strike at 45 of 120, speed 1, clock 0, folded terminal, the
// tutorial reset, an empty cyan toast, faction 1.
void HUDView_Init(HUDState *hud);
void HUDView_SetUIScaleSetting(HUDState *hud, int setting);
void HUDView_SetLocalFaction(HUDState *hud, int faction);
void HUDView_OpenMasterDeck(HUDState *hud);
void HUDView_CloseSidebar(HUDState *hud);
// Opening a shut drawer opens the Master Deck; shutting leaves it.
void HUDView_ToggleSidebar(HUDState *hud);
// Tabs 0..3; other values are ignored.
void HUDView_SwitchTab(HUDState *hud, int tab);
// Placement and strike aiming exclude each other: starting one ends the other.
void HUDView_StartPlacement(HUDState *hud, int buildingType);
void HUDView_CancelPlacement(HUDState *hud);
void HUDView_StartStrikeTargeting(HUDState *hud);
// The single toast slot: newest wins at once, 3.5 s. Copies at most 127
// bytes, never cutting a UTF-8 character. Null text is ignored.
void HUDView_ShowToast(HUDState *hud, const char *text, Color colour);
// Game speed 1, 2 or 4; any other value is refused (false).
bool HUDView_SetGameSpeed(HUDState *hud, float speed);
// Selects the building in pool slot `index` (remembering its id), or clears
// the selection for -1 / an inactive or out-of-range slot.
void HUDView_SelectBuilding(HUDState *hud, int index, const Building *buildings, int buildingCount);
// The selected building when the selection still names the same building
// (index in range, active, same id); null otherwise.
const Building *HUDView_GetSelectedBuilding(const HUDState *hud, const Building *buildings, int buildingCount);

// ---------------------------------------------------------------- per-frame facts

// What the HUD asks many times a frame, gathered in one pass over the pools.
struct HUDFacts {
    int hqLevel;               // HUDView_GetPlayerHqLevel for the local faction
    bool buildingUnlocked[BUILDING_TYPE_COUNT];
    bool unitUnlocked[UNIT_TYPE_COUNT];
    int leadUnit;              // pool index of the first selected own unit, -1
    bool leadIsCompiler;       // the lead unit is a compiler
    int ownSelectedCount;      // selected own units
    int ownSelectedBuilding;   // pool index of the own selected building, -1
    int ownSelectedBuildingType;  // its type, -1
    int firstOwnHq;            // pool index of the first active own HQ (any state), -1
    int firstOwnUnit;          // pool index of the first active own unit, -1
    int ownUnitCount;          // active own units
    int selectedGroups;        // bit k-1: group k holds a selected own unit
    int idleCompilerCount;     // own compilers with nothing to do (HUDView_IsIdleUnit)
};

// Null pools count as empty; a null record or output is ignored.
void HUDView_GatherFacts(const HUDState *hud, const Building *buildings, int buildingCount, const Unit *units,
                         int unitCount, HUDFacts *out);

// ---------------------------------------------------------------- control groups
// Groups 1..9; another group number is ignored (0 / false). Null record or
// pools: nothing happens.

// Makes group `group` the own selected units (replacing it; an empty own
// selection empties it). Returns the units stored.
int HUDView_StoreGroup(HUDState *hud, int group, const Unit *units, int unitCount);
// Selects exactly the living members of `group` (no building, no other
// unit). A group with no living member leaves the selection alone and
// returns 0; otherwise the count selected.
int HUDView_RecallGroup(HUDState *hud, int group, Unit *units, int unitCount);
// The mean position of the group's living members; false when it has none.
bool HUDView_GetGroupCentre(const HUDState *hud, int group, const Unit *units, int unitCount, Vector2 *out);
// The groups of the unit in pool slot `index` (bit k-1: group k); 0 for a
// dead or foreign unit or a slot out of range.
int HUDView_GetUnitGroups(const HUDState *hud, const Unit *units, int unitCount, int index);

// ---------------------------------------------------------------- idle units

// True for an active, online unit with no order, no target and nothing
// waiting in its list.
bool HUDView_IsIdleUnit(const Unit *unit);
// `.`: selects the next idle own compiler after the one picked last (pool
// order, round again from the start) alone, and gives its pool index;
// -1 (selection unchanged) when there is none.
int HUDView_SelectNextIdleCompiler(HUDState *hud, Unit *units, int unitCount);
// Ctrl+`.`: selects every idle own armed unit (no building); returns how
// many. None: the selection is left alone.
int HUDView_SelectIdleCombatUnits(HUDState *hud, Unit *units, int unitCount);

// ---------------------------------------------------------------- per frame

// The frame's HUD step. `simDt` is the simulation time the frame ran (0
// while paused or once the match is decided): the match clock advances by
// it (a shell with a tick clock sets matchTime from that afterwards). The
// strike charge shown is the simulation's (sim/strike.h); the tutorial's
// step check runs in the match's ticks, and only its news becomes a toast here. `realDt` is the clamped
// frame time: the drawer, the spin, the pings, the toast and the tactic
// flash run on it, so they keep moving while paused and once the match is
// decided, and last as long at 4x as at 1x. The shell calls it every match
// frame.
void HUDView_Update(HUDState *hud, float simDt, float realDt, Economy *economy, Building *buildings,
                    int buildingCount, Unit *units, int unitCount, RelayNode *nodes, int nodeCount);

// ---------------------------------------------------------------- tech rules

int HUDView_GetPlayerHqLevel(const Building *buildings, int count, int faction);
int HUDView_GetBuildingRequiredHqLevel(int type);
bool HUDView_IsBuildingUnlocked(int type, const Building *buildings, int count, int faction);
int HUDView_GetBuildingPrerequisite(int type);
int HUDView_GetUnitPrerequisite(int unitType);
bool HUDView_IsUnitUnlocked(int unitType, const Building *buildings, int count, int faction);
const char *HUDView_GetPrerequisiteFullName(int type);
const char *HUDView_GetPrerequisiteShortName(int type);

// ---------------------------------------------------------------- headquarters upgrade

// The card names of the building types that level `level` unlocks, joined
// by " / " ("量子路由 / 维护中心 / 重工车间" for 2), into `out` (size bytes);
// empty for a level that unlocks nothing. Returns `out`.
const char *HUDView_FormatHqUnlocks(int level, char *out, int size);
// The toast of a refused upgrade order (an HqUpgradeResult other than
// STARTED); null for STARTED or an unknown result.
const char *HUDView_GetHqUpgradeRefusal(int result);
// A finished upgrade of `faction`'s HQ to `level`: for the local faction the
// green toast "大本营升级完成：Lv.N · 已解锁 ..." and true (the caller plays
// the chime); false and nothing shown for any other faction.
bool HUDView_NotifyHqUpgraded(HUDState *hud, int faction, int level);

// Copies `src` into `dst` (size bytes with the NUL) without cutting a UTF-8
// character; returns the bytes copied.
int HUDView_CopyUtf8(char *dst, int size, const char *src);
