// The tutorial's state record, kept inside the HUD record (g_hud.tutorial).
//
// So far: the record, its reset and switch, and the four hooks through which
// the world input, the HUD and combat report the player's actions. The step
// table and the per-frame checks come with the tutorial module proper.
#pragma once

#include <cstdint>

constexpr int TUTORIAL_STEP_COUNT = 9;
constexpr int TUTORIAL_MESSAGE_SIZE = 128;

struct TutorialState {
    int32_t step;  // 0..8; 9 = completed
    bool stepDone[TUTORIAL_STEP_COUNT];
    float stepTimer;  // seconds since the current step began
    bool active;
    bool justAdvanced;  // `message` holds a new text for the HUD's toast
    int32_t droneId;       // training drone, -1 none
    int32_t guidedUnitId;  // the worm to be repaired, -1 none
    char message[TUTORIAL_MESSAGE_SIZE];
};

// Zeroes the record: step 0, active, no drone and no guided unit.
void Tutorial_Init(TutorialState *t);
// The same as Tutorial_Init; the tutorial match set-up restarts with it.
void Tutorial_Reset(TutorialState *t);
void Tutorial_SetActive(TutorialState *t, bool active);
// Active and not yet completed; false for null.
bool Tutorial_IsActive(const TutorialState *t);
// A faction-2 unit was killed by faction 1. At the drone step the kill of
// the drone (or of anything while no drone exists) completes the step and
// leaves the player's first worm damaged for the next one. Ignored for a
// null or inactive record.
void Tutorial_NotifyEnemyKilled(TutorialState *t, int unitId);
// The player did something the guided match waits for: action 1 selected
// own units (completes step 0), 2 a move order or the stop tactic
// (completes step 1 and brings out the training drone), 3 an attack order,
// 4 the patrol tactic, 5 a compiler sent to repair (these complete nothing
// by themselves). Ignored for a null or inactive record and at other steps.
void Tutorial_NotifyActionExecuted(TutorialState *t, int action);
// A building was placed (any type): completes steps 4, 5 and 6.
void Tutorial_NotifyBuildingPlaced(TutorialState *t, int buildingType);
// A unit went into a production queue (any type): completes step 7.
void Tutorial_NotifyUnitCompiled(TutorialState *t, int unitType);
