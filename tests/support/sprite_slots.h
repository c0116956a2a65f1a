// Empties one slot of the sprite sheet for the life of the object, keeping
// the texture's size, so that an entity draws only its shadow and
// overlays; the slot gets its texture back afterwards.
#pragma once

#include "render/sprite_sheet.h"

struct HideTexture {
    int layer, row, type;
    Texture2D saved;
    HideTexture(int l, int r, int t) : layer(l), row(r), type(t), saved(SpriteSheet_GetTexture(l, r, t)) {
        Texture2D none = saved;
        none.id = 0;
        SpriteSheet_ReplaceTexture(layer, row, type, none);
    }
    ~HideTexture() { SpriteSheet_ReplaceTexture(layer, row, type, saved); }
    HideTexture(const HideTexture &) = delete;
    HideTexture &operator=(const HideTexture &) = delete;
};
