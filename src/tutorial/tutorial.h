// The tutorial: a guided single-player match of nine steps taken in a fixed
// order. Its record lives inside the HUD record (g_hud.tutorial).
//
// A step completes either when the per-frame check sees its condition in
// the world (Tutorial_Update) or when the code that carried out the
// player's action reports it through a hook. Every advance leaves its text
// in `message` with `justAdvanced` set; the HUD turns that into a toast.
// Step 2's target is a training drone the tutorial spawns for the enemy;
// step 3 damages the player's worm so that it must be repaired.
#pragma once

#include <cstdint>

#include "core/data_model.h"
#include "core/player_order.h"

struct RelayNode;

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

// One step's texts: the badge, the briefing in the comms terminal and the
// label beside the world marker.
struct TutorialStepDef {
    const char *label;
    const char *title;
    const char *goal;
    const char *help;
    const char *markerLabel;
};

// Where the step's world marker stands and what it looks like.
enum TutorialMarkerKind : int32_t { TUTORIAL_MARKER_NORMAL = 0, TUTORIAL_MARKER_REPAIR = 1, TUTORIAL_MARKER_ENEMY = 2 };

// The places the steps point at and test (world units).
constexpr float TUTORIAL_MOVE_SPOT_X = 744.0f;  // step 1's rally point
constexpr float TUTORIAL_MOVE_SPOT_Y = 696.0f;
constexpr float TUTORIAL_MOVE_REACH = 86.4f;
constexpr float TUTORIAL_DRONE_X = 1056.0f;  // where the training drone appears
constexpr float TUTORIAL_DRONE_Y = 672.0f;
constexpr float TUTORIAL_REPAIR_REACH = 140.0f;  // a compiler this close counts as repairing

// Zeroes the record: step 0, active, no drone and no guided unit. Null is
// ignored.
void Tutorial_Init(TutorialState *t);
// The same as Tutorial_Init; the tutorial match set-up restarts with it.
void Tutorial_Reset(TutorialState *t);
void Tutorial_SetActive(TutorialState *t, bool active);
// Active and not yet completed; false for null.
bool Tutorial_IsActive(const TutorialState *t);
// Past the last step; false for null.
bool Tutorial_IsCompleted(const TutorialState *t);
// The texts of step 0..8; null for any other step.
const TutorialStepDef *Tutorial_GetStepDef(int step);

// The per-frame step check, once per simulated frame with the whole pools
// and the relay nodes. Does nothing for a null or inactive record or once
// completed. May spawn the training drone and set the guided worm's hit
// points (hence the writable unit pool, which must be the entity
// manager's). Null pools count as empty.
void Tutorial_Update(TutorialState *t, float dt, const Building *buildings, int buildingCount, Unit *units,
                     int unitCount, const RelayNode *nodes, int nodeCount);

// The hooks; each ignores a null or inactive record and acts only at the
// step it completes.
// A faction-2 unit was killed by faction 1. At the drone step the kill of
// the drone (or of anything while no drone exists) completes the step and
// leaves the player's first worm damaged for the next one.
void Tutorial_NotifyEnemyKilled(TutorialState *t, int unitId);
// The player did something the guided match waits for (a TutorialAction;
// the last three complete nothing by themselves).
void Tutorial_NotifyActionExecuted(TutorialState *t, int action);
// A building was placed (any type): completes steps 4, 5 and 6.
void Tutorial_NotifyBuildingPlaced(TutorialState *t, int buildingType);
// A unit went into a production queue (any type): completes step 7.
void Tutorial_NotifyUnitCompiled(TutorialState *t, int unitType);

// The current step's world marker: its point, kind and label. False (and
// nothing drawn) when the tutorial is inactive or completed, or the step's
// target does not exist. Null pools count as empty; null outputs are
// skipped.
bool Tutorial_GetMarker(const TutorialState *t, const Building *buildings, int buildingCount, const Unit *units,
                        int unitCount, const RelayNode *nodes, int nodeCount, Vector2 *point, int *kind,
                        const char **label);
