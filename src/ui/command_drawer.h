// The command drawer's picture: the handle, the sliding body with its
// collapse tab, the deck of whatever is selected (Master Deck with its four
// tabs, compiler deck, unit tactics, a factory's production deck with its
// queue), the strike panel, and the card tooltip. Every rectangle comes
// from the HUD layout the input tests.
#pragma once

#include "core/data_model.h"
#include "sim/economy.h"
#include "ui/hud_layout.h"
#include "ui/hud_state.h"

// Handle, body and deck. `buildings` is the whole pool (the production deck
// reads its factory's queue).
void CommandDrawer_Draw(const HUDState *hud, const HUDLayout *layout, const HUDFacts *facts,
                        const Building *buildings, int buildingCount, Vector2 mouse);

// The tooltip of the card under the mouse (hoverCard), while the drawer is
// more than 0.3 open and the mouse is inside its body. The HUD draws it last,
// just before the toast, so nothing covers it.
void CommandDrawer_DrawTooltip(const HUDState *hud, const HUDLayout *layout, const HUDFacts *facts, Vector2 mouse);
