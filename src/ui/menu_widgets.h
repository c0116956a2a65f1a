// Widget behaviour of the menu screens, apart from their drawing: whether
// the mouse is over a rectangle, whether a click lands on it, and the hover
// glow that follows the mouse. Pure functions of their arguments.
#pragma once

#include "platform/platform.h"

// The mouse point lies inside `rect` (left and top edges in, right and
// bottom edges out).
bool MenuWidget_IsOver(Rectangle rect, Vector2 mouse);
// A press of the left button this frame over `rect`.
bool MenuWidget_Clicked(Rectangle rect, Vector2 mouse, bool clicked);
// Moves a hover glow a quarter of the way toward 1 while `over`, else
// toward 0; once per frame (16 frames of hovering light it to 0.99). A
// fading glow within 0.001 of 0 lands on it, so an untouched button rests
// at exactly 0. Null ignored.
void MenuWidget_ApproachHover(float *hover, bool over);
