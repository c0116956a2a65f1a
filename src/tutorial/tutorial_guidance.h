// The tutorial's world guidance: a marker at the current step's goal, drawn
// in screen space over the world. On screen it is a pulsing beacon with a
// bobbing pointer and the step's label; off screen an arrow at the border
// of the inner frame (inside the top bar and the screen margins) points
// towards it.
//
// The geometry is a pure function of the target's screen point, the zoom,
// the screen size and the clock, so it can be checked without drawing.
#pragma once

#include "platform/platform.h"
#include "tutorial/tutorial.h"

struct TutorialArrow {
    bool onScreen;
    Vector2 p;    // the target on screen
    float zoom;   // world lengths on screen scale with it
    float r;      // screen scale: H / 720 within 1..2.5
    int W, H;     // the screen the frame was made for
    // On screen.
    float ringRadius;          // the expanding ring
    unsigned char ringAlpha;
    float pointerY;            // tip of the bobbing pointer (y0)
    // Off screen.
    Vector2 border;            // where the direction meets the inner frame (P)
    Vector2 q;                 // P bobbing along the direction (Q)
    float angle;               // radians, screen y down
    Vector2 tip, baseA, baseB;  // the arrow's triangle
    Rectangle labelBox;        // the label's plate; the text at (x + 6r, y + 2r)
};

// The marker's geometry for a target at screen point `p`. A window that
// reports no size counts as 1600 x 900. `labelWidth` is the label's width at
// size 12r, for the plate of an off-screen marker.
void Tutorial_LayoutArrow(Vector2 p, float zoom, int screenWidth, int screenHeight, float time, float labelWidth,
                          TutorialArrow *out);

// Draws the current step's marker with its label. Nothing unless the
// tutorial is active and not completed and the step's target exists.
// `time` is a real-time clock in seconds (it keeps running while paused).
void Tutorial_DrawWorldArrow(const TutorialState *t, const Building *buildings, int buildingCount, const Unit *units,
                             int unitCount, const RelayNode *nodes, int nodeCount, const Camera2D *camera, float time);
