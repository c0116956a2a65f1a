// Entity rendering: one unit, one building or the building placement ghost
// drawn from the sprite sheet's textures, with their shadows and overlays
// (selection marker, beams, muzzle flash, offline badge, health, construction
// and production bars). Called inside the world camera's 2D mode; world
// units map 1:1 onto texture pixels before zoom. Stateless: the picture
// depends only on the record and the time argument.
#pragma once

#include "core/data_model.h"

// Called by SpriteSheet_Init and SpriteSheet_Close: bakes (a second call
// keeps what exists) and drops the shadow pictures of every unit and
// building type. Without them shadows are tessellated, which looks the same.
void SpriteSheetDraw_BakeShadows(void);
void SpriteSheetDraw_DropShadows(void);

// Draws the unit; nothing for a null or inactive unit, a type outside 0..6,
// or before the sprite sheet is initialised. `zoom` is the camera's: given,
// the selection marker's ring comes from the baked outlines (one quad, not
// a tessellated band).
void SpriteSheet_DrawUnit(const Unit *unit, float time, float zoom = 0.0f);
// Draws the building; nothing for a null or inactive building, a type
// outside 0..9, or before the sprite sheet is initialised.
void SpriteSheet_DrawBuilding(const Building *building, float time);
// The placement preview of `type` with its top-left tile at (tileX, tileY),
// cyan when `valid`, red otherwise, always with faction 1's base texture.
// Nothing for a type outside 0..9 or before the sprite sheet is initialised.
void SpriteSheet_DrawGhostBuilding(int type, int tileX, int tileY, bool valid, float time);

// A health bar w x h whose top edge is centred on (x, y): green above half,
// yellow above a quarter, red below. Nothing when hp <= 0.
void SpriteSheet_DrawHealthBar(float x, float y, float hp, float maxHp, float w, float h);
// The round "OFF" badge of an entity without power, centred on (x, y).
void SpriteSheet_DrawOfflineBadge(float x, float y);
