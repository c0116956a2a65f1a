// Smooth drawing between ticks. The world changes 30 times a second; the
// screen may be drawn 144 times. Before each tick the drawn state of
// everything that moves is kept; for drawing, the pools briefly hold the
// state between that and the tick's own (unit positions, body and turret
// angles, projectiles, turret angles of buildings, construction and
// upgrade progress) at the fraction of the tick the frame stands at, and
// get their exact state back as soon as the world is drawn.
//
// The pools are written rather than copied because every drawing function
// reads the records in place; nothing but drawing runs between Apply and
// Restore, so the simulation never sees the in-between values.
#pragma once

// A new match: nothing to interpolate from until its first tick.
void DrawInterp_Reset(void);

// Before a tick: keeps the state the tick starts from.
void DrawInterp_Snapshot(void);

// Writes the state at `alpha` (0: as before the last tick, 1: the last
// tick's own) into the pools. Things born during the last tick are drawn
// where they are. Does nothing while an earlier Apply is not restored.
void DrawInterp_Apply(float alpha);

// Puts back the exact state Apply replaced. Nothing without an Apply.
void DrawInterp_Restore(void);
