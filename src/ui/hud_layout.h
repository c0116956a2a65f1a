// Every rectangle of the in-game HUD for one frame, from the HUD record,
// the frame's facts, the screen size and the UI scale: the top bar and its
// buttons, the open popover, the radar, the command drawer with its handle,
// tabs, cards and strike panel, the selection panel and the comms terminal
// folded or open. The HUD's input hit-tests only this; its drawing draws
// only from it; the scripted player clicks its names.
//
// A pure function: no input, no drawing, no state.
#pragma once

#include "ui/hud_state.h"
#include "ui/ui_layout.h"

// The named rectangles, in drawing order (later ones paint over earlier
// ones; input tests them in reverse).
enum HudRectId : int {
    // 1. top bar
    HUD_RECT_TOP_BAR,
    HUD_RECT_CHIPS_BOX,
    HUD_RECT_POWER_BOX,
    HUD_RECT_POWER_ALARM,
    HUD_RECT_COMPUTE_BOX,
    HUD_RECT_UNIT_COUNT,
    HUD_RECT_CLOCK,
    HUD_RECT_SPEED_1X,
    HUD_RECT_SPEED_2X,
    HUD_RECT_SPEED_4X,
    HUD_RECT_PAUSE,
    HUD_RECT_SETTINGS,
    HUD_RECT_POPOVER,
    // 2. radar
    HUD_RECT_RADAR,
    HUD_RECT_RADAR_MAP,
    HUD_RECT_RADAR_BASE,
    HUD_RECT_RADAR_UNITS,
    // 3. command drawer
    HUD_RECT_DRAWER_HANDLE,
    HUD_RECT_DRAWER,
    HUD_RECT_DRAWER_COLLAPSE,
    HUD_RECT_DECK_TAB_0,  // Master Deck tabs 0..3
    HUD_RECT_DECK_TAB_1,
    HUD_RECT_DECK_TAB_2,
    HUD_RECT_DECK_TAB_3,
    HUD_RECT_BUILDER_TAB_0,  // compiler deck pages 0..2
    HUD_RECT_BUILDER_TAB_1,
    HUD_RECT_BUILDER_TAB_2,
    HUD_RECT_STRIKE_BAR,
    HUD_RECT_STRIKE_BUTTON,
    HUD_RECT_PROD_QUEUE,
    HUD_RECT_QUEUE_SLOT_0,  // the production queue's eight slots; a click on an occupied one cancels it
    HUD_RECT_QUEUE_SLOT_1,
    HUD_RECT_QUEUE_SLOT_2,
    HUD_RECT_QUEUE_SLOT_3,
    HUD_RECT_QUEUE_SLOT_4,
    HUD_RECT_QUEUE_SLOT_5,
    HUD_RECT_QUEUE_SLOT_6,
    HUD_RECT_QUEUE_SLOT_7,
    // 4. selection panel
    HUD_RECT_SELECTION_PANEL,
    // 5. comms terminal
    HUD_RECT_COMMS_AREA,  // the terminal's whole area: the world never gets input here
    HUD_RECT_COMMS_TAB,   // folded
    HUD_RECT_COMMS_INTEL_TAB,
    HUD_RECT_COMMS_CHAT_TAB,
    HUD_RECT_COMMS_COLLAPSE,
    HUD_RECT_CHAT_INPUT,
    HUD_RECT_CHAT_SEND,
    HUD_RECT_IDLE_BADGE,  // beside the unit count while own compilers stand idle; a click picks one
    HUD_RECT_COUNT,
};

// What the drawer shows.
enum HudDeck : int { HUD_DECK_NONE, HUD_DECK_MASTER, HUD_DECK_COMPILER, HUD_DECK_TACTICS, HUD_DECK_PRODUCTION };

enum HudCardKind : int { HUD_CARD_BUILDING, HUD_CARD_UNIT, HUD_CARD_TACTIC, HUD_CARD_HQ_UPGRADE };

// The rule a card's click applies.
enum HudCardRule : int {
    HUD_RULE_PLACE,
    HUD_RULE_AUTO_PRODUCE,
    HUD_RULE_FACTORY_PRODUCE,
    HUD_RULE_TACTIC,
    HUD_RULE_HQ_UPGRADE,
};

constexpr int HUD_MAX_CARDS = 8;
// The key a card prints and answers to, by its position in the deck (top
// first). None is a tactic key (M S A P) or another HUD key.
constexpr char HUD_CARD_KEY_LETTERS[] = "QWERTYU";
constexpr int HUD_CARD_KEY_COUNT = 7;

struct HudCard {
    Rectangle rect;
    int kind;   // HudCardKind
    int value;  // building type, unit type, tactic number, or the HQ's pool index
    int rule;   // HudCardRule
    int position;  // 0.. from the top; its key label letter
    bool locked;
};

struct HudLayoutRect {
    Rectangle rect;
    bool visible;
};

struct HUDLayout {
    int W, H;
    float s;       // UI scale
    float drawerX;  // the drawer's left edge, W - 280s x slide
    int deck;      // HudDeck
    bool drawerInteractive;  // the drawer body is shown and takes clicks (slide > 0.01)
    HudLayoutRect rects[HUD_RECT_COUNT];
    int cardCount;
    HudCard cards[HUD_MAX_CARDS];
};

// The UI scale the HUD is laid out at: the setting's scale, but never more
// than the screen's height (H / 560) and width (W / 1050) leave room for:
// a preset on a short or narrow window would push panels off screen or onto
// each other. The automatic setting never reaches either bound on a window
// of the game's minimum size or more, so it is unchanged.
float HUDLayout_GetScale(int setting, int W, int H);

// The stable name of a rectangle ("speed_2x", "drawer_handle", ...).
const char *HUDLayout_RectName(int id);

// Fills `out` for a screen of W x H at UI scale s. `economy` (may be null)
// decides only the power alarm. Null record, facts or output: nothing.
void HUDLayout_Compute(const HUDState *hud, const HUDFacts *facts, const Economy *economy, int W, int H, float s,
                       HUDLayout *out);

// The visible rectangles and cards under their names: rectangles by
// HUDLayout_RectName, cards as "card_building_<type>", "card_unit_<type>"
// "tactic_move" / "tactic_stop" / "tactic_attack" / "tactic_patrol", and the
// HQ's upgrade card as "card_hq_upgrade".
void HUDLayout_ToNamedList(const HUDLayout *layout, UiLayoutList *out);

// True when `p` lies in the rectangle (left and top edges in, right and
// bottom edges out).
bool HUDLayout_Contains(Rectangle r, Vector2 p);
