// The sprite sheet: every unit and building texture, painted once at
// start-up for each of the five palette rows (factions 1, 2, 3, 4 and the
// neutral grey) from code recipes, kept for the whole run, released at
// shutdown. All sprites face +x; a sprite's centre is its texture's centre.
//
// Drawing these textures in the world lives in sprite_sheet_draw.h.
#pragma once

#include "platform/platform.h"
#include "render/canvas.h"
#include "core/data_model.h"

constexpr int SPRITE_PALETTE_ROWS = 5;

// Which texture of an entity a recipe paints.
enum SpriteLayer {
    SPRITE_UNIT_CHASSIS = 0,
    SPRITE_UNIT_TURRET = 1,
    SPRITE_BUILDING_BASE = 2,
    SPRITE_BUILDING_TURRET = 3,
    SPRITE_BUILDING_PROP = 4,
    SPRITE_LAYER_COUNT = 5,
};

// Factions 1..4 use rows 0..3; every other value (0 = neutral) row 4.
int SpriteSheet_PaletteRow(int faction);

// Paints and uploads every texture; needs the window. A second call does
// nothing. A texture that fails to upload stays empty (id 0).
void SpriteSheet_Init(void);
// Unloads every texture and empties every slot; nothing when not initialised.
void SpriteSheet_Close(void);
// True between Init and Close.
bool SpriteSheet_IsReady(void);

// The texture in slot (layer, palette row 0..4, type) as it stands, ready
// or not; a slot whose id is 0 is empty and is not drawn. Props are
// faction-independent (the row is ignored) and only types 1 (antenna) and
// 3 (wafer) have one. Out-of-range arguments give an empty texture.
Texture2D SpriteSheet_GetTexture(int layer, int row, int type);
// The smallest rectangle of the slot's texture that holds every pixel its
// recipe painted (the rest is clear): drawing only that part looks the
// same and rasterises far fewer pixels. False, with *out untouched, for an
// empty slot or one holding another texture than the sheet baked there.
bool SpriteSheet_GetOpaqueRect(int layer, int row, int type, Rectangle *out);
// Tests only: puts `tex` into that slot (nothing for a slot that does not
// exist). The caller owns what it puts there and restores the slot.
void SpriteSheet_ReplaceTexture(int layer, int row, int type, Texture2D tex);

// The faction's texture, or an empty one (all fields 0) before Init, after
// Close, or for a type outside 0..6 (units) / 0..9 (buildings).
Texture2D SpriteSheet_GetUnitChassisTex(int faction, int unitType);
Texture2D SpriteSheet_GetUnitTurretTex(int faction, int unitType);
Texture2D SpriteSheet_GetBuildingBaseTex(int faction, int buildingType);
Texture2D SpriteSheet_GetBuildingTurretTex(int faction, int buildingType);

// CPU side of the same recipes, for tools and tests that need no window.
// Size of the picture of (layer, type); false (and 0 x 0) when that slot
// has no picture or the arguments are out of range.
bool SpriteSheet_GetPaintSize(int layer, int type, int *width, int *height);
// Paints the finished picture (outline included) of (layer, type) in the
// faction's palette into `canvas`, which must have exactly the size above;
// the canvas is cleared first. Props ignore the faction. False, with the
// canvas untouched, when there is no such picture or the size differs.
bool SpriteSheet_Paint(int layer, int type, int faction, Canvas *canvas);
