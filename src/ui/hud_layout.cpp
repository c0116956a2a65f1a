// The HUD's geometry in one place. Every length is a multiple of the UI
// scale s; the drawer's contents hang off its sliding left edge X.
#include "ui/hud_layout.h"

#include <cmath>

#include "core/config.h"

// Indexed by HUD_RECT_* id, so its order must follow that enumeration; HUDLayout_RectName and
// HUDLayout_ToNamedList take each rectangle's label from here.
static const char *const S_RECT_NAMES[HUD_RECT_COUNT] = {
    "top_bar",        "chips_box",      "power_box",      "power_alarm",     "compute_box",   "unit_count",
    "clock",          "speed_1x",       "speed_2x",       "speed_4x",        "pause",         "settings",
    "popover",        "radar",          "radar_map",      "radar_base",      "radar_units",   "drawer_handle",
    "drawer",         "drawer_collapse", "deck_tab_0",    "deck_tab_1",      "deck_tab_2",    "deck_tab_3",
    "builder_tab_0",  "builder_tab_1",  "builder_tab_2",  "strike_bar",      "strike_button", "prod_queue",
    "queue_slot_0",   "queue_slot_1",   "queue_slot_2",   "queue_slot_3",    "queue_slot_4",  "queue_slot_5",
    "queue_slot_6",   "queue_slot_7",
    "selection_panel", "comms_area",    "comms_tab",      "comms_intel_tab", "comms_chat_tab", "comms_collapse",
    "chat_input",     "chat_send",      "idle_badge",
};

// Indexed by a tactic card's value. Slot 0 is empty so that values 1 to 4 map straight to their
// names, and HUDLayout_ToNamedList indexes it only for values in that range.
static const char *const S_TACTIC_NAMES[5] = {"", "tactic_move", "tactic_stop", "tactic_attack", "tactic_patrol"};

// Card orders of the decks, top to bottom.
static const int S_MASTER_INFRA[] = {2, 3, 1, 4, 5};
// The numbers in these lists are building or unit type values; AddCards checks each one against
// the unlock arrays in HUDFacts.
static const int S_MASTER_MILITARY[] = {6, 7, 8, 9};
static const int S_MASTER_UNITS[] = {6, 0, 1, 2, 3, 4, 5};
// The same types as the master military deck, but with the last two in the other order.
static const int S_BUILDER_INFRA[] = {2, 3, 1, 4, 5};
static const int S_BUILDER_MILITARY[] = {6, 7, 9, 8};
// The compiler's tactics page has no attack card, unlike the unit tactics deck below.
static const int S_BUILDER_TACTICS[] = {TACTIC_MOVE, TACTIC_STOP, TACTIC_PATROL};
static const int S_UNIT_TACTICS[] = {TACTIC_MOVE, TACTIC_STOP, TACTIC_ATTACK, TACTIC_PATROL};
// These three lists fill the production deck for the HQ, the robotics factory and the heavy war
// factory in turn.
static const int S_HQ_UNITS[] = {6, 0};
static const int S_LIGHT_UNITS[] = {1, 2};
static const int S_HEAVY_UNITS[] = {3, 4, 5};

// An out-of-range id gives an empty string rather than reading past the table.
const char *HUDLayout_RectName(int id) { return id >= 0 && id < HUD_RECT_COUNT ? S_RECT_NAMES[id] : ""; }

// Takes the configured scale and caps it so that a 1050 by 560 reference HUD fits the window. For
// example, a 1280x720 window set to 2.0 gets min(2.0, 720/560 ≈ 1.286, 1280/1050 ≈ 1.219) = 1.219.
// A non-positive W or H drops the cap for that axis.
float HUDLayout_GetScale(int setting, int W, int H) {
    float s = Config_GetUIScale(setting, W, H);
    const float byHeight = (float)H / 560.0f, byWidth = (float)W / 1050.0f;
    if (byHeight > 0.0f && s > byHeight) s = byHeight;
    if (byWidth > 0.0f && s > byWidth) s = byWidth;
    return s;
}

// A half-open test: the left and top edges are inside and the right and bottom edges are outside,
// so two rectangles that touch never both claim a point. A zero-size rectangle contains nothing.
bool HUDLayout_Contains(Rectangle r, Vector2 p) {
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// Sets the geometry even when the rectangle is hidden, so hidden controls still keep their
// rectangles.
static void Set(HUDLayout *l, int id, float x, float y, float w, float h, bool visible) {
    l->rects[id].rect = {x, y, w, h};
    l->rects[id].visible = visible;
}

// A column of cards: item k at (x, y0 + step*k, 264s, h).
template <int N>
static void AddCards(HUDLayout *l, const int (&values)[N], int kind, int rule, float x, float y0, float step, float h,
                     const HUDFacts *facts) {
    // Stops without notice at HUD_MAX_CARDS and drops the rest of the column. `position` holds the
    // index within this column, not within `cards`.
    for (int k = 0; k < N && l->cardCount < HUD_MAX_CARDS; k++) {
        HudCard &c = l->cards[l->cardCount++];
        c.rect = {x, y0 + step * (float)k, 264.0f * l->s, h};
        c.kind = kind;
        c.value = values[k];
        c.rule = rule;
        c.position = k;
        c.locked = false;
        // A type that fails the validity check stays unlocked and is never used to index the
        // unlock arrays.
        if (kind == HUD_CARD_BUILDING && IsValidBuildingType(values[k])) c.locked = !facts->buildingUnlocked[values[k]];
        if (kind == HUD_CARD_UNIT && IsValidUnitType(values[k])) c.locked = !facts->unitUnlocked[values[k]];
    }
}

// Rebuilds the whole layout on every call. All rectangles are reset to hidden zeros and the cards
// are cleared, then each section sets its own. A null hud, facts or out leaves `out` untouched; a
// null economy only hides the power alarm.
void HUDLayout_Compute(const HUDState *hud, const HUDFacts *facts, const Economy *economy, int W, int H, float s,
                       HUDLayout *out) {
    if (!hud || !facts || !out) return;
    // Falls back to 1 when the scale is NaN, infinite, zero or negative, so no length ends up NaN
    // or flipped.
    if (!(s > 0.0f) || !std::isfinite(s)) s = 1.0f;
    HUDLayout *l = out;
    l->W = W;
    l->H = H;
    l->s = s;
    l->cardCount = 0;
    // This reset keeps hidden any controls of a deck or popover that is not chosen this frame.
    for (HudLayoutRect &r : l->rects) r = {{0.0f, 0.0f, 0.0f, 0.0f}, false};
    const float w = (float)W, h = (float)H;

    // 1. Top bar.
    Set(l, HUD_RECT_TOP_BAR, 0, 0, w, 46 * s, true);
    Set(l, HUD_RECT_CHIPS_BOX, 14 * s, 6 * s, 195 * s, 34 * s, true);
    Set(l, HUD_RECT_POWER_BOX, 219 * s, 6 * s, 210 * s, 34 * s, true);
    Set(l, HUD_RECT_POWER_ALARM, 405 * s, 13 * s, 20 * s, 20 * s, economy && economy->offlineCount > 0);
    Set(l, HUD_RECT_COMPUTE_BOX, 439 * s, 6 * s, 195 * s, 34 * s, true);
    // The right-hand group stands 12 s further left than it once did, so the
    // settings button (x0 + 156 s, 68 s wide) ends 6 s inside the edge
    // instead of 6 s past it.
    Set(l, HUD_RECT_UNIT_COUNT, w - 402 * s, 6 * s, 78 * s, 34 * s, true);
    Set(l, HUD_RECT_IDLE_BADGE, w - 452 * s, 10 * s, 46 * s, 26 * s, facts && facts->idleCompilerCount > 0);
    Set(l, HUD_RECT_CLOCK, w - 316 * s, 6 * s, 78 * s, 34 * s, true);
    const float x0 = w - 230 * s;
    Set(l, HUD_RECT_SPEED_1X, x0, 6 * s, 34 * s, 34 * s, true);
    Set(l, HUD_RECT_SPEED_2X, x0 + 38 * s, 6 * s, 34 * s, 34 * s, true);
    Set(l, HUD_RECT_SPEED_4X, x0 + 76 * s, 6 * s, 34 * s, 34 * s, true);
    Set(l, HUD_RECT_PAUSE, x0 + 116 * s, 6 * s, 34 * s, 34 * s, true);
    Set(l, HUD_RECT_SETTINGS, x0 + 156 * s, 6 * s, 68 * s, 34 * s, true);
    // The popover opens 2 s below the top bar's 46 s bottom, under the box it belongs to. Any
    // other value leaves it hidden.
    switch (hud->openPopover) {
        case HUD_POPOVER_CHIPS: Set(l, HUD_RECT_POPOVER, 14 * s, 48 * s, 340 * s, 260 * s, true); break;
        case HUD_POPOVER_POWER: Set(l, HUD_RECT_POPOVER, 219 * s, 48 * s, 370 * s, 280 * s, true); break;
        case HUD_POPOVER_COMPUTE: Set(l, HUD_RECT_POPOVER, 439 * s, 48 * s, 340 * s, 260 * s, true); break;
        default: break;
    }

    // 2. Radar.
    Set(l, HUD_RECT_RADAR, 12 * s, h - 218 * s, 210 * s, 210 * s, true);
    Set(l, HUD_RECT_RADAR_MAP, 20 * s, h - 196 * s, 194 * s, 115 * s, true);
    Set(l, HUD_RECT_RADAR_BASE, 20 * s, h - 34 * s, 95 * s, 20 * s, true);
    Set(l, HUD_RECT_RADAR_UNITS, 119 * s, h - 34 * s, 95 * s, 20 * s, true);

    // 3. Command drawer. A slide outside 0..1 (a zeroed or broken record)
    //    is read as its nearest end.
    float slide = hud->sidebarSlide;
    // Written as !(slide > 0) so that NaN is also clamped to 0.
    if (!(slide > 0.0f)) slide = 0.0f;
    if (slide > 1.0f) slide = 1.0f;
    const float D = HUD_DRAWER_WIDTH * s;
    // For example, slide 0.5 puts X at w - D/2, and slide 0 puts X at w, just past the right edge.
    const float X = w - D * slide;
    l->drawerX = X;
    // One threshold per control, for its picture and its clicks alike: the
    // body and its collapse tab from 0.01 open; the handle while the body
    // does not yet cover it (below 0.1 the body is narrower than the
    // handle; above, the body is drawn over it anyway).
    const bool drawn = slide > 0.01f;
    l->drawerInteractive = drawn;
    // The handle's visibility depends only on the slide, not on `drawn`.
    Set(l, HUD_RECT_DRAWER_HANDLE, w - 28 * s, 96 * s, 28 * s, 100 * s, slide < 0.1f);
    Set(l, HUD_RECT_DRAWER, X, 46 * s, D, h - 46 * s, drawn);
    Set(l, HUD_RECT_DRAWER_COLLAPSE, X - 22 * s, 54 * s, 22 * s, 30 * s, drawn);

    // Order of precedence: the master deck flag first, then a lead unit (compiler or tactics
    // deck), then a selected own building; with none of these there is no deck and no cards.
    l->deck = HUD_DECK_NONE;
    if (hud->masterDeck)
        l->deck = HUD_DECK_MASTER;
    else if (facts->leadUnit >= 0)
        l->deck = facts->leadIsCompiler ? HUD_DECK_COMPILER : HUD_DECK_TACTICS;
    else if (facts->ownSelectedBuilding >= 0)
        l->deck = HUD_DECK_PRODUCTION;

    const float cx = X + 8 * s;
    switch (l->deck) {
        case HUD_DECK_MASTER: {
            // Four tabs, each 70 s wide, stand side by side from the drawer's left edge.
            for (int k = 0; k < 4; k++) Set(l, HUD_RECT_DECK_TAB_0 + k, X + 70 * s * k, 78 * s, 70 * s, 32 * s, drawn);
            const int tab = hud->activeTab;
            // Only tabs 0 to 3 fill anything. Tab 3 shows the strike bar and button instead of
            // cards.
            if (tab == 0) AddCards(l, S_MASTER_INFRA, HUD_CARD_BUILDING, HUD_RULE_PLACE, cx, 116 * s, 72 * s, 66 * s, facts);
            if (tab == 1)
                AddCards(l, S_MASTER_MILITARY, HUD_CARD_BUILDING, HUD_RULE_PLACE, cx, 116 * s, 72 * s, 66 * s, facts);
            if (tab == 2)
                AddCards(l, S_MASTER_UNITS, HUD_CARD_UNIT, HUD_RULE_AUTO_PRODUCE, cx, 116 * s, 63 * s, 58 * s, facts);
            if (tab == 3) {
                Set(l, HUD_RECT_STRIKE_BAR, X + 16 * s, 176 * s, 248 * s, 16 * s, drawn);
                Set(l, HUD_RECT_STRIKE_BUTTON, X + 16 * s, 231 * s, 248 * s, 44 * s, drawn);
            }
            break;
        }
        case HUD_DECK_COMPILER: {
            // The three page tabs share the drawer width minus 20 s. Each is p wide with 2 s gaps
            // between them.
            const float p = (D - 20 * s) / 3.0f;
            for (int k = 0; k < 3; k++) Set(l, HUD_RECT_BUILDER_TAB_0 + k, cx + k * (p + 2 * s), 80 * s, p, 26 * s, drawn);
            const int page = hud->builderTab;
            if (page == 0)
                AddCards(l, S_BUILDER_INFRA, HUD_CARD_BUILDING, HUD_RULE_PLACE, cx, 114 * s, 70 * s, 64 * s, facts);
            if (page == 1)
                AddCards(l, S_BUILDER_MILITARY, HUD_CARD_BUILDING, HUD_RULE_PLACE, cx, 114 * s, 70 * s, 64 * s, facts);
            if (page == 2)
                AddCards(l, S_BUILDER_TACTICS, HUD_CARD_TACTIC, HUD_RULE_TACTIC, cx, 118 * s, 56 * s, 48 * s, facts);
            break;
        }
        case HUD_DECK_TACTICS:
            AddCards(l, S_UNIT_TACTICS, HUD_CARD_TACTIC, HUD_RULE_TACTIC, cx, 104 * s, 60 * s, 52 * s, facts);
            break;
        case HUD_DECK_PRODUCTION: {
            const int type = facts->ownSelectedBuildingType;
            // A building type other than these three gets no cards, but it still gets the queue
            // below.
            if (type == BUILDING_SUPERCOMPUTE_HQ) {
                AddCards(l, S_HQ_UNITS, HUD_CARD_UNIT, HUD_RULE_FACTORY_PRODUCE, cx, 102 * s, 76 * s, 68 * s, facts);
                // The upgrade card follows the unit cards, one step further down.
                const int k = l->cardCount;
                HudCard &c = l->cards[l->cardCount++];
                c = {{cx, 102 * s + 76 * s * (float)k, 264 * s, 68 * s}, HUD_CARD_HQ_UPGRADE,
                     facts->ownSelectedBuilding, HUD_RULE_HQ_UPGRADE, k, false};
            }
            if (type == BUILDING_ROBOTICS_FACTORY)
                AddCards(l, S_LIGHT_UNITS, HUD_CARD_UNIT, HUD_RULE_FACTORY_PRODUCE, cx, 102 * s, 76 * s, 68 * s, facts);
            if (type == BUILDING_HEAVY_WAR_FACTORY)
                AddCards(l, S_HEAVY_UNITS, HUD_CARD_UNIT, HUD_RULE_FACTORY_PRODUCE, cx, 102 * s, 76 * s, 68 * s, facts);
            // The queue starts 118 s plus one 76 s step per card. For example, the HQ's two unit
            // cards plus its upgrade card give 3 cards, so qy = 118 s + 228 s = 346 s.
            const float qy = 118 * s + 76 * s * l->cardCount;
            Set(l, HUD_RECT_PROD_QUEUE, cx, qy, 264 * s, 80 * s, drawn);
            // A 32 s step: at 33 s the eighth slot would end 4 s past the panel.
            for (int j = 0; j < MAX_QUEUE; j++)
                Set(l, HUD_RECT_QUEUE_SLOT_0 + j, cx + 8 * s + 32 * s * (float)j, qy + 26 * s, 29 * s, 24 * s, drawn);
            break;
        }
        default: break;
    }
    // Cards are discarded while the drawer is shut so that clicks cannot land on cards off the
    // screen. The rectangles are already hidden through `drawn`.
    if (!drawn) l->cardCount = 0;

    // 4. Selection panel.
    Set(l, HUD_RECT_SELECTION_PANEL, 232 * s, h - 96 * s, 420 * s, 96 * s, true);

    // 5. Comms terminal.
    const bool open = !hud->commsMinimized;
    // The chat input and send button exist only when the panel is open on tab 1.
    const bool chat = open && hud->commsTab == 1;
    // The area the world never gets is what is drawn: the open panel, or
    // only the small tab while folded.
    if (open)
        Set(l, HUD_RECT_COMMS_AREA, 14 * s, 50 * s, 390 * s, 145 * s, true);
    else
        Set(l, HUD_RECT_COMMS_AREA, 0, 52 * s, 124 * s, 32 * s, true);
    // The folded tab uses the same coordinates as the folded comms area.
    Set(l, HUD_RECT_COMMS_TAB, 0, 52 * s, 124 * s, 32 * s, !open);
    Set(l, HUD_RECT_COMMS_INTEL_TAB, 20 * s, 54 * s, 115 * s, 26 * s, open);
    Set(l, HUD_RECT_COMMS_CHAT_TAB, 141 * s, 54 * s, 115 * s, 26 * s, open);
    Set(l, HUD_RECT_COMMS_COLLAPSE, 342 * s, 54 * s, 56 * s, 26 * s, open);
    Set(l, HUD_RECT_CHAT_INPUT, 20 * s, 163 * s, 319 * s, 26 * s, chat);
    Set(l, HUD_RECT_CHAT_SEND, 343 * s, 163 * s, 55 * s, 26 * s, chat);
}

// Appends to `out` without clearing it: first the visible rectangles in id order, then the cards
// in card order.
void HUDLayout_ToNamedList(const HUDLayout *layout, UiLayoutList *out) {
    if (!layout || !out) return;
    for (int i = 0; i < HUD_RECT_COUNT; i++)
        if (layout->rects[i].visible) UiLayout_Add(out, S_RECT_NAMES[i], layout->rects[i].rect);
    for (int i = 0; i < layout->cardCount; i++) {
        const HudCard &c = layout->cards[i];
        // Building and unit cards are named by their type number. Tactic cards with values outside
        // 1 to 4 are skipped.
        if (c.kind == HUD_CARD_BUILDING)
            UiLayout_AddF(out, c.rect, "card_building_%d", c.value);
        else if (c.kind == HUD_CARD_UNIT)
            UiLayout_AddF(out, c.rect, "card_unit_%d", c.value);
        else if (c.kind == HUD_CARD_HQ_UPGRADE)
            UiLayout_Add(out, "card_hq_upgrade", c.rect);
        else if (c.value >= 1 && c.value <= 4)
            UiLayout_Add(out, S_TACTIC_NAMES[c.value], c.rect);
    }
}
