// The HUD record's operations, its per-frame update and the tech rules, on
// small hand-built pools (no window, no entity manager).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "sim/hq_upgrade.h"
#include "sim/strike.h"
#include "ui/hud_view.h"

namespace {

// Fixed pools of 16 buildings and 16 units. nextId is shared by both pools and starts at 1, so no
// two objects added through the same Pools ever share an id. The reused-slot test relies on this.
struct Pools {
    Building buildings[16] = {};
    Unit units[16] = {};
    int nextId = 1;
    // Fills the first inactive slot and returns a pointer to it, or nullptr once all 16 are
    // active. A freed slot is therefore reused before any later one. Every building gets a 2x2
    // tile footprint.
    Building *Add(int type, int faction, bool complete = true, int hqLevel = 1) {
        for (Building &b : buildings)
            if (!b.active) {
                // Clearing the slot first wipes fields left by an earlier occupant, such as
                // offline, so a reused slot starts fresh.
                b = {};
                b.id = nextId++;
                b.type = type;
                b.faction = faction;
                b.active = 1;
                b.underConstruction = complete ? 0 : 1;
                // Only the HQ type keeps the hqLevel argument; every other type gets level 0
                // whatever is passed.
                b.hqLevel = type == BUILDING_SUPERCOMPUTE_HQ ? hqLevel : 0;
                b.widthTiles = b.heightTiles = 2;
                return &b;
            }
        return nullptr;
    }
    // Same first-free-slot rule as Add. The selected flag puts the unit in the current selection,
    // which the HUD reads from the pool.
    Unit *AddUnit(int type, int faction, bool selected = false) {
        for (Unit &u : units)
            if (!u.active) {
                u = {};
                u.id = nextId++;
                u.type = type;
                u.faction = faction;
                u.active = 1;
                u.selected = selected ? 1 : 0;
                return &u;
            }
        return nullptr;
    }
};

// ---------------------------------------------------------------- tech rules

TEST(HudTechRules, HqLevelCountsOnlyCompleteOwnHeadquarters) {
    // A type of -1 means the pool stays empty. expectLevel is the level HUDView_GetPlayerHqLevel
    // should report for FACTION_BLUE.
    struct Case {
        const char *name;
        int type, faction;
        bool complete;
        int hqLevel;
        int expectLevel;
    };
    const Case cases[] = {
        {"no building", -1, 0, true, 0, 0},
        {"the opponent's HQ at level 3", BUILDING_SUPERCOMPUTE_HQ, FACTION_RED, true, 3, 0},
        {"an own HQ under construction at level 3", BUILDING_SUPERCOMPUTE_HQ, FACTION_BLUE, false, 3, 0},
        {"a complete own HQ at level 3", BUILDING_SUPERCOMPUTE_HQ, FACTION_BLUE, true, 3, 3},
        {"an own HQ with level 0 counts as 1", BUILDING_SUPERCOMPUTE_HQ, FACTION_BLUE, true, 0, 1},
        {"an own factory is no HQ", BUILDING_ROBOTICS_FACTORY, FACTION_BLUE, true, 0, 0},
    };
    // Each case gets fresh pools, so the reported level depends only on that case's one building.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Pools p;
        if (c.type >= 0) p.Add(c.type, c.faction, c.complete, c.hqLevel);
        EXPECT_EQ(HUDView_GetPlayerHqLevel(p.buildings, 16, FACTION_BLUE), c.expectLevel);
        // Level 1 unlocks the level-1 buildings; the HQ is always open.
        for (int t = 0; t < BUILDING_TYPE_COUNT; t++) {
            // Type 0 is expected unlocked at every level, even 0. Any other type needs expectLevel
            // at least equal to its required level. With no HQ only type 0 opens; at level 3 every
            // type with a requirement of 3 or less opens.
            const bool expect = t == 0 || c.expectLevel >= HUDView_GetBuildingRequiredHqLevel(t);
            EXPECT_EQ(HUDView_IsBuildingUnlocked(t, p.buildings, 16, FACTION_BLUE), expect) << "type " << t;
        }
    }
    // A null pool and a zero count both give level 0. The second call gives 0 even though a
    // complete own HQ sits in slot 0.
    EXPECT_EQ(HUDView_GetPlayerHqLevel(nullptr, 16, FACTION_BLUE), 0);
    Pools p;
    p.Add(BUILDING_SUPERCOMPUTE_HQ, FACTION_BLUE);
    EXPECT_EQ(HUDView_GetPlayerHqLevel(p.buildings, 0, FACTION_BLUE), 0);
}

TEST(HudTechRules, RequiredLevelsAndPrerequisites) {
    // Required HQ level per building type, indexed by type. Types outside the table fall back to
    // level 1, as the next two lines check.
    const int required[BUILDING_TYPE_COUNT] = {1, 2, 1, 1, 1, 2, 1, 2, 3, 1};
    for (int t = 0; t < BUILDING_TYPE_COUNT; t++) EXPECT_EQ(HUDView_GetBuildingRequiredHqLevel(t), required[t]) << t;
    EXPECT_EQ(HUDView_GetBuildingRequiredHqLevel(-1), 1);
    EXPECT_EQ(HUDView_GetBuildingRequiredHqLevel(10), 1);
    // Out-of-range types stay locked even though their required level reads 1. Type 0 is open with
    // no pool at all.
    EXPECT_FALSE(HUDView_IsBuildingUnlocked(10, nullptr, 0, FACTION_BLUE));
    EXPECT_FALSE(HUDView_IsBuildingUnlocked(-1, nullptr, 0, FACTION_BLUE));
    EXPECT_TRUE(HUDView_IsBuildingUnlocked(0, nullptr, 0, FACTION_BLUE));
    // Building type 0 needs nothing; building type 7 needs type 0.
    EXPECT_EQ(HUDView_GetBuildingPrerequisite(0), -1);
    EXPECT_EQ(HUDView_GetBuildingPrerequisite(7), 0);
    // For each unit type, the building type that must stand before it unlocks.
    const int unitPrereq[UNIT_TYPE_COUNT] = {0, 6, 6, 7, 7, 7, 0};
    for (int u = 0; u < UNIT_TYPE_COUNT; u++) EXPECT_EQ(HUDView_GetUnitPrerequisite(u), unitPrereq[u]) << u;
    EXPECT_EQ(HUDView_GetUnitPrerequisite(7), -1);
    // A known building type gives its full name. Both type 1 and type -1 give the same fallback
    // text, and an out-of-range type gets a short fallback too.
    EXPECT_STREQ(HUDView_GetPrerequisiteFullName(7), "零日漏洞研发所");
    EXPECT_STREQ(HUDView_GetPrerequisiteFullName(0), "AI核心超算中心");
    EXPECT_STREQ(HUDView_GetPrerequisiteFullName(1), "无前置要求");
    EXPECT_STREQ(HUDView_GetPrerequisiteFullName(-1), "无前置要求");
    EXPECT_STREQ(HUDView_GetPrerequisiteShortName(0), "算力核心");
    EXPECT_STREQ(HUDView_GetPrerequisiteShortName(42), "无");
    EXPECT_STREQ(HUDNumbers_Building(2)->cardName, "光子电站");
    // An out-of-range type still gets a card record rather than nullptr, so callers can read
    // cardName without a check.
    EXPECT_STREQ(HUDNumbers_Building(99)->cardName, "超算大本营");
}

TEST(HudTechRules, UnitsNeedACompleteOwnFactoryOfTheirKind) {
    struct Case {
        const char *name;
        int type, faction;
        bool complete, offline;
        // The one expected answer for both UNIT_WORM_PROBE and UNIT_BOTNET_SWARM.
        bool worm;  // UNIT_WORM_PROBE unlocked
    };
    const Case cases[] = {
        {"own robotics factory", BUILDING_ROBOTICS_FACTORY, FACTION_BLUE, true, false, true},
        {"offline own robotics factory", BUILDING_ROBOTICS_FACTORY, FACTION_BLUE, true, true, true},
        {"own robotics factory under construction", BUILDING_ROBOTICS_FACTORY, FACTION_BLUE, false, false, false},
        {"the opponent's robotics factory", BUILDING_ROBOTICS_FACTORY, FACTION_RED, true, false, false},
        {"own heavy factory", BUILDING_HEAVY_WAR_FACTORY, FACTION_BLUE, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Pools p;
        // Add returns the slot, so offline is set after placement. An offline but complete own
        // factory still unlocks: only completeness, ownership and kind decide.
        p.Add(c.type, c.faction, c.complete)->offline = c.offline ? 1 : 0;
        // Both unit kinds follow the same robotics-factory rule. A heavy factory unlocks neither.
        EXPECT_EQ(HUDView_IsUnitUnlocked(UNIT_WORM_PROBE, p.buildings, 16, FACTION_BLUE), c.worm);
        EXPECT_EQ(HUDView_IsUnitUnlocked(UNIT_BOTNET_SWARM, p.buildings, 16, FACTION_BLUE), c.worm);
        // The per-frame facts agree with the rules for every type.
        HUDState hud;
        HUDView_Init(&hud);
        HUDFacts f;
        // Init sets localFaction to FACTION_BLUE, so the gathered facts are for the same faction
        // the direct calls ask about.
        HUDView_GatherFacts(&hud, p.buildings, 16, p.units, 16, &f);
        // The per-frame unlock flags must agree with the per-call rules for every unit and
        // building type, not only the two checked above.
        for (int u = 0; u < UNIT_TYPE_COUNT; u++)
            EXPECT_EQ(f.unitUnlocked[u], HUDView_IsUnitUnlocked(u, p.buildings, 16, FACTION_BLUE)) << u;
        for (int t = 0; t < BUILDING_TYPE_COUNT; t++)
            EXPECT_EQ(f.buildingUnlocked[t], HUDView_IsBuildingUnlocked(t, p.buildings, 16, FACTION_BLUE)) << t;
    }
    // An unknown unit type has no prerequisite and reads as unlocked. A scout without any pool is
    // locked because its prerequisite building cannot be found.
    EXPECT_TRUE(HUDView_IsUnitUnlocked(7, nullptr, 0, FACTION_BLUE));  // no rule for an unknown type
    EXPECT_FALSE(HUDView_IsUnitUnlocked(UNIT_PING_SCOUT, nullptr, 0, FACTION_BLUE));
}

// ---------------------------------------------------------------- operations

TEST(HudState, InitGivesAFreshHud) {
    HUDState hud;
    // The record is filled with non-zero bytes first, so any field Init fails to set would not
    // pass by being zero already.
    memset(&hud, 0x5A, sizeof hud);
    HUDView_Init(&hud);
    EXPECT_EQ(hud.placingType, -1);
    EXPECT_EQ(hud.hoverCard, -1);
    EXPECT_TRUE(hud.sidebarClosed);
    EXPECT_EQ(hud.selectedBuilding, -1);
    // The strike starts part charged, at 45 of a 120 maximum.
    EXPECT_EQ(hud.strikeCharge, 45.0f);
    EXPECT_EQ(hud.strikeChargeMax, 120.0f);
    EXPECT_EQ(hud.gameSpeed, 1.0f);
    EXPECT_FALSE(hud.paused);
    EXPECT_EQ(hud.matchTime, 0.0f);
    EXPECT_TRUE(hud.commsMinimized);
    EXPECT_EQ(hud.chatInput[0], '\0');
    EXPECT_EQ(hud.localFaction, FACTION_BLUE);
    EXPECT_TRUE(hud.tutorial.active);
    EXPECT_EQ(hud.toastColor.g, 220);
    // Every operation takes a null record.
    HUDView_Init(nullptr);
    HUDView_ToggleSidebar(nullptr);
    HUDView_ShowToast(nullptr, "x", {});
    HUDView_Update(nullptr, 1, 1, nullptr, nullptr, 0, nullptr, 0, nullptr, 0);
    EXPECT_FALSE(HUDView_SetGameSpeed(nullptr, 2));
}

TEST(HudState, DrawerTabsSpeedAndModes) {
    HUDState hud;
    HUDView_Init(&hud);
    // Opening the drawer by toggle also sets masterDeck; closing it clears masterDeck again.
    HUDView_ToggleSidebar(&hud);
    EXPECT_FALSE(hud.sidebarClosed);
    EXPECT_TRUE(hud.masterDeck);
    HUDView_ToggleSidebar(&hud);
    EXPECT_TRUE(hud.sidebarClosed);
    EXPECT_FALSE(hud.masterDeck);
    HUDView_SwitchTab(&hud, 2);
    // Out-of-range tabs 4 and -1 are ignored, so the tab set just before stays active.
    for (int bad : {4, -1}) {
        HUDView_SwitchTab(&hud, bad);
        EXPECT_EQ(hud.activeTab, 2);
    }
    // Zero, negative, NaN and 3 are refused and leave the speed at 1, while 4 is accepted. So the
    // accepted speeds are not one continuous range up to 4.
    for (float bad : {0.0f, 3.0f, -1.0f, NAN}) {
        EXPECT_FALSE(HUDView_SetGameSpeed(&hud, bad));
        EXPECT_EQ(hud.gameSpeed, 1.0f);
    }
    EXPECT_TRUE(HUDView_SetGameSpeed(&hud, 4.0f));
    // Placement and strike aiming exclude each other.
    HUDView_StartStrikeTargeting(&hud);
    HUDView_StartPlacement(&hud, BUILDING_FUSION_PLANT);
    EXPECT_TRUE(hud.placing);
    EXPECT_FALSE(hud.strikeTargeting);
    HUDView_StartStrikeTargeting(&hud);
    EXPECT_TRUE(hud.strikeTargeting);
    EXPECT_FALSE(hud.placing);
    EXPECT_EQ(hud.placingType, -1);
}

TEST(HudState, ToastKeepsTheNewestAndNeverCutsACharacter) {
    HUDState hud;
    HUDView_Init(&hud);
    // Each toast replaces the previous text and colour and restarts the 3.5 second timer, so only
    // the newest toast shows.
    HUDView_ShowToast(&hud, "first", {1, 2, 3, 255});
    HUDView_ShowToast(&hud, "second", {4, 5, 6, 255});
    EXPECT_STREQ(hud.toastText, "second");
    EXPECT_EQ(hud.toastTime, 3.5f);
    EXPECT_EQ(hud.toastColor.r, 4);
    // 50 three-byte characters: 150 bytes, cut to 42 whole ones (126 bytes).
    char longText[256] = "";
    for (int i = 0; i < 50; i++) strcat(longText, "中");
    HUDView_ShowToast(&hud, longText, {});
    EXPECT_EQ(strlen(hud.toastText), 126u);
    EXPECT_EQ(strncmp(hud.toastText, longText, 126), 0);
    // An ASCII prefix shifts the cut: 1 + 42 * 3 = 127 fits exactly.
    char shifted[256] = "a";
    strcat(shifted, longText);
    HUDView_ShowToast(&hud, shifted, {});
    EXPECT_EQ(strlen(hud.toastText), 127u);
    // With two ASCII bytes, 2 + 42 * 3 = 128 is over the limit, so one character fewer fits: 2 +
    // 41 * 3 = 125.
    char shifted2[256] = "ab";
    strcat(shifted2, longText);
    HUDView_ShowToast(&hud, shifted2, {});
    EXPECT_EQ(strlen(hud.toastText), 125u);
}

// ---------------------------------------------------------------- update

// The strike's charge is the simulation's (one per faction): the HUD shows
// the local faction's as it stands and says once when it is full.
TEST(HudUpdate, ClockAndStrikeRunOnSimulationTimeToastAndDrawerOnRealTime) {
    HUDState hud;
    HUDView_Init(&hud);
    // The charge lives in the strike module, outside the HUD record, and carries over between
    // tests unless it is reset.
    Strike_Reset();
    Pools p;
    // At 4x: 75 simulated seconds to the first charge take 18.75 real ones.
    const float real = 0.01f;
    int frames = 0;
    // The frame cap keeps a charge that never fills from hanging the test. The expected 18.75 s at
    // 0.01 s per frame is 1875 frames.
    while (!hud.strikeReady && frames < 10000) {
        // The simulation steps before the HUD so the HUD reads this frame's charge. The first time
        // argument is simulated (4x) and the second is real.
        Strike_Update(real * 4.0f);
        HUDView_Update(&hud, real * 4.0f, real, nullptr, p.buildings, 16, p.units, 16, nullptr, 0);
        frames++;
    }
    // The tolerance allows a couple of frames of float drift in the accumulated steps.
    EXPECT_NEAR(frames * real, 18.75f, 0.02f);
    EXPECT_EQ(hud.strikeCharge, 120.0f);
    EXPECT_STREQ(hud.toastText, "⚡ 战略超武【APT零日天基算力奇点】充能就绪！");
    // The match clock follows simulated time: 1875 frames * 0.04 s = 75 s.
    EXPECT_NEAR(hud.matchTime, 75.0f, 0.1f);
    // The toast lasts 3.5 real seconds at 4x too, and is said only once.
    for (int i = 0; i < 340; i++) HUDView_Update(&hud, real * 4.0f, real, nullptr, p.buildings, 16, p.units, 16, nullptr, 0);
    EXPECT_GT(hud.toastTime, 0.0f);
    for (int i = 0; i < 20; i++) HUDView_Update(&hud, real * 4.0f, real, nullptr, p.buildings, 16, p.units, 16, nullptr, 0);
    EXPECT_LE(hud.toastTime, 0.0f);

    // Another faction's charge is not the HUD's.
    Strike_SetCharge(FACTION_RED, 3.0f);
    HUDView_Update(&hud, 0.0f, real, nullptr, p.buildings, 16, p.units, 16, nullptr, 0);
    EXPECT_TRUE(hud.strikeReady);

    // Paused: the clock and the charge stand, the drawer still opens.
    Strike_SetCharge(FACTION_BLUE, 10.0f);
    hud.paused = true;
    const float clock = hud.matchTime;
    HUDView_OpenMasterDeck(&hud);
    // 100 real frames of 0.01 s give the opened drawer a full second to slide all the way in
    // despite the pause.
    for (int i = 0; i < 100; i++) HUDView_Update(&hud, real, real, nullptr, p.buildings, 16, p.units, 16, nullptr, 0);
    EXPECT_EQ(hud.matchTime, clock);
    EXPECT_EQ(hud.strikeCharge, 10.0f);
    EXPECT_FALSE(hud.strikeReady);
    EXPECT_EQ(hud.sidebarSlide, 1.0f);
}

TEST(HudUpdate, DrawerFollowsTheSelectionUnlessMasterDeck) {
    struct Case {
        const char *name;
        int buildingType, faction;
        bool selectUnit;
        bool open;
    };
    const Case cases[] = {
        {"nothing", -1, 0, false, false},
        {"own unit", -1, 0, true, true},
        {"own HQ", BUILDING_SUPERCOMPUTE_HQ, FACTION_BLUE, false, true},
        {"own fusion plant", BUILDING_FUSION_PLANT, FACTION_BLUE, false, false},
        {"enemy factory", BUILDING_ROBOTICS_FACTORY, FACTION_RED, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HUDState hud;
        HUDView_Init(&hud);
        Pools p;
        // A selected own unit alone is enough to open the drawer.
        if (c.selectUnit) p.AddUnit(UNIT_WORM_PROBE, FACTION_BLUE, true);
        if (c.buildingType >= 0) {
            p.Add(c.buildingType, c.faction);
            // Of the building selections, only the own HQ opens the drawer. An own fusion plant
            // and an enemy factory leave it shut.
            HUDView_SelectBuilding(&hud, 0, p.buildings, 16);
        }
        // About 0.96 real seconds with no simulated time, long enough for the slide to settle at
        // an end.
        for (int i = 0; i < 60; i++) HUDView_Update(&hud, 0, 0.016f, nullptr, p.buildings, 16, p.units, 16, nullptr, 0);
        EXPECT_EQ(hud.sidebarClosed, !c.open);
        // Exact equality works because the slide is clamped at 0 and 1.
        EXPECT_EQ(hud.sidebarSlide, c.open ? 1.0f : 0.0f);
    }
}

// A selection remembers its building's id: when the slot is reused by
// another building (even an enemy's) the selection is dropped.
TEST(HudUpdate, ASelectionDoesNotJumpToAReusedSlot) {
    HUDState hud;
    HUDView_Init(&hud);
    Pools p;
    p.Add(BUILDING_SUPERCOMPUTE_HQ, FACTION_BLUE);
    HUDView_SelectBuilding(&hud, 0, p.buildings, 16);
    HUDView_Update(&hud, 0, 0.016f, nullptr, p.buildings, 16, p.units, 16, nullptr, 0);
    // While slot 0 holds the same id, an update keeps both the selection and the open drawer.
    EXPECT_EQ(hud.selectedBuilding, 0);
    EXPECT_FALSE(hud.sidebarClosed);
    p.buildings[0].active = 0;
    // Add takes the first inactive slot, so the new factory lands in slot 0 with the next id.
    p.Add(BUILDING_ROBOTICS_FACTORY, FACTION_RED);  // the same slot, a new id
    ASSERT_EQ(p.buildings[0].active, 1);
    // The getter compares the stored id itself, so it refuses the new occupant even before any
    // update runs.
    EXPECT_EQ(HUDView_GetSelectedBuilding(&hud, p.buildings, 16), nullptr);
    HUDView_Update(&hud, 0, 0.016f, nullptr, p.buildings, 16, p.units, 16, nullptr, 0);
    // The update then drops the stale index and closes the drawer that the selection had opened.
    EXPECT_EQ(hud.selectedBuilding, -1);
    EXPECT_TRUE(hud.sidebarClosed);
    // Out-of-range indices are no selection.
    hud.selectedBuilding = 99;
    EXPECT_EQ(HUDView_GetSelectedBuilding(&hud, p.buildings, 16), nullptr);
    HUDView_Update(&hud, 0, 0.016f, nullptr, p.buildings, 16, p.units, 16, nullptr, 0);
    EXPECT_EQ(hud.selectedBuilding, -1);
}

// Broken frame times neither run time backwards nor hang the spin.
TEST(HudUpdate, BrokenFrameTimesAreHarmless) {
    HUDState hud;
    HUDView_Init(&hud);
    for (float dt : {NAN, -1.0f, INFINITY, 1e30f}) {
        // Each broken value is passed as both the simulated and the real step.
        HUDView_Update(&hud, dt, dt, nullptr, nullptr, 0, nullptr, 0, nullptr, 0);
        EXPECT_TRUE(hud.spinAngle >= 0.0f && hud.spinAngle < 360.0f) << dt;
        EXPECT_TRUE(std::isfinite(hud.matchTime)) << dt;
        EXPECT_GE(hud.matchTime, 0.0f) << dt;
    }
}

TEST(HudUpdate, PingsFadeAndTheLastFillsTheGap) {
    HUDState hud;
    HUDView_Init(&hud);
    // Each ping loses 0.15 in this update. The 0.01 and 0.02 pings drop below zero; 0.5 and 0.9
    // survive as 0.35 and 0.75.
    const float lives[] = {0.01f, 0.5f, 0.02f, 0.9f};
    for (int i = 0; i < 4; i++) {
        hud.radarPings[i] = {(float)i, 0};
        hud.radarPingLife[i] = lives[i];
    }
    hud.radarPingCount = 4;
    HUDView_Update(&hud, 0, 0.1f, nullptr, nullptr, 0, nullptr, 0, nullptr, 0);  // -0.15 each
    ASSERT_EQ(hud.radarPingCount, 2);
    // Slot 0 got ping 3, which then faded once; ping 2 died in slot 2.
    EXPECT_EQ(hud.radarPings[0].x, 3.0f);
    EXPECT_NEAR(hud.radarPingLife[0], 0.75f, 1e-5f);
    EXPECT_EQ(hud.radarPings[1].x, 1.0f);
    EXPECT_NEAR(hud.radarPingLife[1], 0.35f, 1e-5f);
    // A broken count is kept in bounds.
    hud.radarPingCount = 99;
    HUDView_Update(&hud, 0, 0.0f, nullptr, nullptr, 0, nullptr, 0, nullptr, 0);
    // The count is cut to the array's capacity, so later loops cannot index past HUD_MAX_PINGS.
    EXPECT_LE(hud.radarPingCount, HUD_MAX_PINGS);
}

// The running count the chat link reports. It is file-scope so a plain function pointer can read
// it.
static int s_linesReceived = 0;
static int LinesReceived() { return s_linesReceived; }

// The alert reads the running count of lines received: it is raised by the
// 40th line as by the first, not only until a 32-line log is full.
TEST(HudUpdate, CommsAlertCountsEveryLineReceived) {
    // Only the line-count callback is given; the other is null. The alert is raised each time the
    // count grows while the terminal is minimized.
    HUDView_SetChatLink({nullptr, LinesReceived});
    HUDState hud;
    HUDView_Init(&hud);
    for (int line = 1; line <= 40; line++) {
        s_linesReceived = line;
        HUDView_Update(&hud, 0, 0.016f, nullptr, nullptr, 0, nullptr, 0, nullptr, 0);
        EXPECT_TRUE(hud.commsAlert) << line;
        // The player opens the terminal and reads it, then folds it again.
        hud.commsMinimized = false;
        // With the terminal open, the next update clears the alert even though the count has not
        // changed.
        HUDView_Update(&hud, 0, 0.016f, nullptr, nullptr, 0, nullptr, 0, nullptr, 0);
        EXPECT_FALSE(hud.commsAlert);
        hud.commsMinimized = true;
    }
    // The chat link is global, not part of the record. Resetting it keeps later tests from calling
    // into this counter.
    HUDView_SetChatLink({nullptr, nullptr});
}

TEST(HudUpdate, TutorialNewsBecomesTheToast) {
    HUDState hud;
    HUDView_Init(&hud);
    // Advancing the tutorial directly sets its justAdvanced flag, which the next update consumes.
    Tutorial_NotifyActionExecuted(&hud.tutorial, TUTORIAL_ACTION_SELECT);
    EXPECT_EQ(hud.tutorial.step, 1);
    // The update turns the advance into a toast and clears justAdvanced, so the message appears
    // once.
    HUDView_Update(&hud, 0, 0.016f, nullptr, nullptr, 0, nullptr, 0, nullptr, 0);
    EXPECT_STREQ(hud.toastText, "✓ 步骤 1 完成：已选定作战单位，请右键指派机动目标");
    EXPECT_EQ(hud.toastColor.g, 250);
    EXPECT_FALSE(hud.tutorial.justAdvanced);
}

// ---------------------------------------------------------------- layout

TEST(HudLayout, ZeroedRecordGivesFiniteRectanglesAndNoCards) {
    HUDState hud;
    // A zeroed record, not an Init one, plus a NaN slide and a zero scale on the next lines:
    // layout must still give finite rectangles, no cards and a hidden drawer.
    memset(&hud, 0, sizeof hud);
    hud.sidebarSlide = NAN;
    HUDFacts f;
    HUDView_GatherFacts(&hud, nullptr, 0, nullptr, 0, &f);
    HUDLayout l;
    HUDLayout_Compute(&hud, &f, nullptr, 1600, 900, 0.0f, &l);
    for (int i = 0; i < HUD_RECT_COUNT; i++) {
        const Rectangle r = l.rects[i].rect;
        EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height))
            << HUDLayout_RectName(i);
    }
    EXPECT_EQ(l.cardCount, 0);
    EXPECT_FALSE(l.rects[HUD_RECT_DRAWER].visible);
}

// The card rectangles of every deck, as the drawer draws them.
TEST(HudLayout, DecksAndCards) {
    // At scale 1.25 the open drawer's left edge is X = 1600 - 350 = 1250.
    const float s = 1.25f;
    const int W = 1600, H = 900;
    const float X = W - 280 * s;
    Pools p;
    // The HQ goes to pool index 0 and the heavy factory to index 1. These are the indices the
    // building field of the cases selects.
    p.Add(BUILDING_SUPERCOMPUTE_HQ, FACTION_BLUE);
    p.Add(BUILDING_HEAVY_WAR_FACTORY, FACTION_BLUE);
    struct Case {
        const char *name;
        bool master;
        int tab;
        int selectUnit;  // unit type to select, -1 none
        int building;    // pool index to select, -1 none
        int builderTab;
        int deck;
        int count;
        int first;  // the first card's value
        // y0, step and h are in unscaled units. Card k sits at (y0 + step * k) * s; for example,
        // master infrastructure card 2 sits at (116 + 144) * 1.25 = 325.
        float y0, step, h;
    };
    const Case cases[] = {
        {"master infrastructure", true, 0, -1, -1, 0, HUD_DECK_MASTER, 5, 2, 116, 72, 66},
        {"master military", true, 1, -1, -1, 0, HUD_DECK_MASTER, 4, 6, 116, 72, 66},
        {"master units", true, 2, -1, -1, 0, HUD_DECK_MASTER, 7, 6, 116, 63, 58},
        {"master strike", true, 3, -1, -1, 0, HUD_DECK_MASTER, 0, 0, 0, 0, 0},
        {"compiler page 1", false, 0, UNIT_COMPILER, -1, 1, HUD_DECK_COMPILER, 4, 6, 114, 70, 64},
        {"compiler tactics", false, 0, UNIT_COMPILER, -1, 2, HUD_DECK_COMPILER, 3, TACTIC_MOVE, 118, 56, 48},
        {"unit tactics", false, 0, UNIT_WORM_PROBE, -1, 0, HUD_DECK_TACTICS, 4, TACTIC_MOVE, 104, 60, 52},
        {"HQ production and upgrade", false, 0, -1, 0, 0, HUD_DECK_PRODUCTION, 3, 6, 102, 76, 68},
        {"heavy production", false, 0, -1, 1, 0, HUD_DECK_PRODUCTION, 3, 3, 102, 76, 68},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HUDState hud;
        HUDView_Init(&hud);
        // A fully open drawer makes X the drawer's real left edge for every case.
        hud.sidebarSlide = 1.0f;
        hud.masterDeck = c.master;
        hud.activeTab = c.tab;
        hud.builderTab = c.builderTab;
        // The pools are shared across cases, so units selected for an earlier case are removed
        // first.
        for (Unit &u : p.units) u.active = 0;
        if (c.selectUnit >= 0) p.AddUnit(c.selectUnit, FACTION_BLUE, true);
        // A building index of -1 selects no building.
        HUDView_SelectBuilding(&hud, c.building, p.buildings, 16);
        HUDFacts f;
        HUDView_GatherFacts(&hud, p.buildings, 16, p.units, 16, &f);
        HUDLayout l;
        HUDLayout_Compute(&hud, &f, nullptr, W, H, s, &l);
        EXPECT_EQ(l.deck, c.deck);
        ASSERT_EQ(l.cardCount, c.count);
        if (c.count == 0) {
            EXPECT_TRUE(l.rects[HUD_RECT_STRIKE_BUTTON].visible);
            // With no cards, the strike button stands at X + 20 = 1270 and y = 288.75.
            EXPECT_FLOAT_EQ(l.rects[HUD_RECT_STRIKE_BUTTON].rect.x, X + 16 * s);
            EXPECT_FLOAT_EQ(l.rects[HUD_RECT_STRIKE_BUTTON].rect.y, 231 * s);
            continue;
        }
        EXPECT_EQ(l.cards[0].value, c.first);
        for (int k = 0; k < c.count; k++) {
            // Every card is inset 10 px at this scale and is 330 px wide, so its right edge is
            // 1590, 10 px inside the window.
            EXPECT_FLOAT_EQ(l.cards[k].rect.x, X + 8 * s);
            EXPECT_NEAR(l.cards[k].rect.y, (c.y0 + c.step * k) * s, 1e-3f);
            EXPECT_FLOAT_EQ(l.cards[k].rect.width, 264 * s);
            EXPECT_FLOAT_EQ(l.cards[k].rect.height, c.h * s);
        }
        if (c.deck == HUD_DECK_PRODUCTION) {
            // The queue starts 16 units below the last card. For three cards that is (118 + 228) *
            // 1.25 = 432.5.
            EXPECT_NEAR(l.rects[HUD_RECT_PROD_QUEUE].rect.y, (118 + 76 * c.count) * s, 1e-3f);
        }
    }
}

TEST(HudLayout, LockedCardsFollowTheFacts) {
    HUDState hud;
    HUDView_Init(&hud);
    hud.sidebarSlide = 1.0f;
    hud.masterDeck = true;
    hud.activeTab = 2;
    // With no HQ, every unit card is locked, the compiler's included.
    Pools p;  // no HQ at all
    HUDFacts f;
    HUDView_GatherFacts(&hud, p.buildings, 16, p.units, 16, &f);
    HUDLayout l;
    HUDLayout_Compute(&hud, &f, nullptr, 1600, 900, 1.0f, &l);
    for (int k = 0; k < l.cardCount; k++) EXPECT_TRUE(l.cards[k].locked) << k;
    p.Add(BUILDING_SUPERCOMPUTE_HQ, FACTION_BLUE);
    HUDView_GatherFacts(&hud, p.buildings, 16, p.units, 16, &f);
    HUDLayout_Compute(&hud, &f, nullptr, 1600, 900, 1.0f, &l);
    EXPECT_FALSE(l.cards[0].locked);  // compiler, from the HQ
    EXPECT_FALSE(l.cards[1].locked);  // scout
    EXPECT_TRUE(l.cards[2].locked);   // worm, needs a robotics factory
}

// The HQ's upgrade texts: what each level unlocks (never a name cut short
// by a small buffer), the refusals, and the completion toast for the local
// faction only.
TEST(HudHqUpgrade, UnlockListsRefusalsAndTheCompletionToast) {
    char out[64];
    EXPECT_STREQ(HUDView_FormatHqUnlocks(2, out, sizeof out), "量子路由 / 维护中心 / 重工车间");
    EXPECT_STREQ(HUDView_FormatHqUnlocks(3, out, sizeof out), "防御要塞");
    EXPECT_STREQ(HUDView_FormatHqUnlocks(4, out, sizeof out), "");
    char small[20];  // room for the first name and a half
    // Only whole names are written. The second name would not fit, so it is left out together with
    // its separator.
    EXPECT_STREQ(HUDView_FormatHqUnlocks(2, small, sizeof small), "量子路由");
    // A null buffer gives back null instead of a string.
    EXPECT_EQ(HUDView_FormatHqUnlocks(2, nullptr, 10), nullptr);

    const struct {
        int result;
        const char *text;
    } refusals[] = {{HQ_UPGRADE_STARTED, nullptr},
                    {HQ_UPGRADE_NOT_READY, "大本营未就绪，无法升级"},
                    {HQ_UPGRADE_BUSY, "大本营正在升级中"},
                    {HQ_UPGRADE_MAX_LEVEL, "大本营已达最高等级 Lv.3"},
                    {HQ_UPGRADE_CANNOT_AFFORD, "资源不足！无法升级大本营"},
                    {99, nullptr}};
    // A started upgrade and an unknown result code both give no refusal text. Each refusal result
    // has its own fixed message.
    for (const auto &r : refusals) {
        const char *t = HUDView_GetHqUpgradeRefusal(r.result);
        if (!r.text)
            EXPECT_EQ(t, nullptr) << r.result;
        else
            EXPECT_STREQ(t, r.text) << r.result;
    }

    HUDState hud;
    HUDView_Init(&hud);
    // An upgrade for a faction other than the local one returns false and leaves the toast empty.
    EXPECT_FALSE(HUDView_NotifyHqUpgraded(&hud, FACTION_RED, 2));
    EXPECT_STREQ(hud.toastText, "");
    // For the local faction the toast names the new level and what it unlocks, in the colour
    // checked below.
    EXPECT_TRUE(HUDView_NotifyHqUpgraded(&hud, FACTION_BLUE, 2));
    EXPECT_STREQ(hud.toastText, "大本营升级完成：Lv.2 · 已解锁 量子路由 / 维护中心 / 重工车间");
    EXPECT_EQ(hud.toastColor.r, 45);
    EXPECT_EQ(hud.toastColor.g, 250);
    EXPECT_EQ(hud.toastColor.b, 110);
    EXPECT_TRUE(HUDView_NotifyHqUpgraded(&hud, FACTION_BLUE, 3));
    EXPECT_STREQ(hud.toastText, "大本营升级完成：Lv.3 · 已解锁 防御要塞");
    EXPECT_FALSE(HUDView_NotifyHqUpgraded(nullptr, FACTION_BLUE, 2));
}

}  // namespace

namespace {

// ---------------------------------------------------------------- control groups

TEST(HudGroups, StoreTakesOwnSelectedUnitsAndRecallSelectsExactlyThem) {
    Pools p;
    HUDState hud;
    HUDView_Init(&hud);
    // Faction 1 counts as own here and 2 does not, as the stored count of 2 shows.
    Unit *a = p.AddUnit(UNIT_WORM_PROBE, 1, true);
    Unit *b = p.AddUnit(UNIT_PING_SCOUT, 1, true);
    Unit *idle = p.AddUnit(UNIT_COMPILER, 1, false);
    Unit *enemy = p.AddUnit(UNIT_WORM_PROBE, 2, true);
    a->pos = {100.0f, 40.0f};
    b->pos = {300.0f, 80.0f};
    Building *hq = p.Add(BUILDING_SUPERCOMPUTE_HQ, 1);
    // Only active, own, selected units are stored, so the enemy and the unselected unit stay out.
    EXPECT_EQ(HUDView_StoreGroup(&hud, 4, p.units, 16), 2);  // the enemy and the idle one stay out

    HUDFacts f;
    HUDView_GatherFacts(&hud, p.buildings, 16, p.units, 16, &f);
    // Group n is bit n - 1 of selectedGroups, so group 4 is 1 << 3 = 8.
    EXPECT_EQ(f.selectedGroups, 1 << 3);

    // Another selection, a building: the recall replaces both.
    a->selected = b->selected = 0;
    idle->selected = 1;
    // The building index is found by pointer difference from the pool's start.
    HUDView_SelectBuilding(&hud, (int)(hq - p.buildings), p.buildings, 16);
    // Recall returns the number of members reselected. It clears every other unit's selection and
    // the building selection.
    EXPECT_EQ(HUDView_RecallGroup(&hud, 4, p.units, 16), 2);
    EXPECT_TRUE(a->selected && b->selected);
    EXPECT_FALSE(idle->selected || enemy->selected);
    EXPECT_EQ(HUDView_GetSelectedBuilding(&hud, p.buildings, 16), nullptr);

    Vector2 c = {};
    ASSERT_TRUE(HUDView_GetGroupCentre(&hud, 4, p.units, 16, &c));
    // The centre is the members' mean position: (100 + 300) / 2 = 200 and (40 + 80) / 2 = 60.
    EXPECT_FLOAT_EQ(c.x, 200.0f);
    EXPECT_FLOAT_EQ(c.y, 60.0f);
    // Group 3 was never stored, so there is no centre to give.
    EXPECT_FALSE(HUDView_GetGroupCentre(&hud, 3, p.units, 16, &c));

    // A fallen member leaves; the last one gone leaves an empty group.
    b->active = 0;
    // An inactive member is left out of the recall, and its slot reports no group bits afterwards.
    EXPECT_EQ(HUDView_RecallGroup(&hud, 4, p.units, 16), 1);
    EXPECT_EQ(HUDView_GetUnitGroups(&hud, p.units, 16, (int)(b - p.units)), 0);
    a->active = 0;
    idle->selected = 1;
    // Recalling a group with no members left returns 0 and leaves the current selection as it was.
    EXPECT_EQ(HUDView_RecallGroup(&hud, 4, p.units, 16), 0);
    EXPECT_TRUE(idle->selected);

    // Null record or pool, group numbers outside 1..9, slots out of range.
    EXPECT_EQ(HUDView_StoreGroup(nullptr, 1, p.units, 16), 0);
    EXPECT_EQ(HUDView_StoreGroup(&hud, 1, nullptr, 16), 0);
    EXPECT_EQ(HUDView_RecallGroup(&hud, 1, nullptr, 16), 0);
    // Group numbers run 1..9, so 10 stores nothing.
    EXPECT_EQ(HUDView_StoreGroup(&hud, 10, p.units, 16), 0);
    EXPECT_FALSE(HUDView_GetGroupCentre(nullptr, 4, p.units, 16, &c));
    EXPECT_EQ(HUDView_GetUnitGroups(&hud, p.units, 16, -1), 0);
    EXPECT_EQ(HUDView_GetUnitGroups(&hud, p.units, 16, 16), 0);
}

// The double-press clock runs on real time, also while paused, and a broken
// step cannot stall it.
TEST(HudGroups, TheDoublePressClockRunsOnRealTime) {
    HUDState hud;
    HUDView_Init(&hud);
    hud.paused = true;
    // Even while paused, inputClock advances by the real step of 0.25 s.
    HUDView_Update(&hud, 0.0f, 0.25f, nullptr, nullptr, 0, nullptr, 0, nullptr, 0);
    EXPECT_FLOAT_EQ(hud.inputClock, 0.25f);
    // After the broken steps the clock must still be finite, so a normal 0.1 s step adds exactly
    // that.
    for (float dt : {NAN, -1.0f, INFINITY, 1e30f}) HUDView_Update(&hud, dt, dt, nullptr, nullptr, 0, nullptr, 0, nullptr, 0);
    const float before = hud.inputClock;
    HUDView_Update(&hud, 0.0f, 0.1f, nullptr, nullptr, 0, nullptr, 0, nullptr, 0);
    EXPECT_NEAR(hud.inputClock - before, 0.1f, 1e-4f);
}

}  // namespace
