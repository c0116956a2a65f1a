// The commander's conveniences, played by the scripted player as a person
// would: rally points, Shift-queued orders, the Ctrl attack-move, the idle
// finders, orders on the radar and the printed card keys.
//
// The start of every match: own compiler 1 at (480, 576), scout 2 at
// (432, 672), worm probe 3 at (528, 672), the own HQ is building 1; the
// opponent's base is around (1700, 1650).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/play_script_run.h"

namespace {

const char *const ARGS = "--fps 20";

class CommanderPlay : public ::testing::Test {
protected:
    std::string out;
    void Run(const std::string &name, const std::string &script) {
        out = PlayScriptOutDir(name);
        ASSERT_EQ(RunPlayScript(out, std::string("click left @title_start\n") + script, ARGS), 0)
            << ReadTextFile(out + "/stderr.txt");
    }
    Json S(const std::string &name) const { return ReadStateJson(out, name); }
};

// The unit with this id in a state's `units`, or a NUL value.
const Json &UnitById(const Json &state, int id) {
    static const Json none;
    for (const Json &u : state.At("units").items)
        if ((int)u.Num("id") == id) return u;
    return none;
}

double Dist(const Json &unit, double x, double y) { return std::hypot(unit.Num("x") - x, unit.Num("y") - y); }

std::string Ids(const Json &array) {
    std::string s;
    for (const Json &id : array.items) s += std::to_string((int)id.number) + " ";
    return s;
}

// The HQ's rally point set by a right click on the ground, shown in the
// selection state and used by three new scouts, which all stand at it; a
// right click on the HQ itself takes it away, and the next scout only
// steps clear of the door.
TEST_F(CommanderPlay, RallyPointSetAndUsedByThreeNewUnits) {
    Run("commander_rally",
        "wait 2\nclick left @pause\nkey F2\ntick\n"
        "click left building 1\nwait 20\n"
        "click right world 700 900\ntick\nstate rally\n"
        "click left @card_unit_0\nclick left @card_unit_0\nclick left @card_unit_0\ntick\nstate queued\n"
        "click left @pause\nwait-seconds 30\nclick left @pause\nstate made\n"
        "click left world 350 850\nclick left building 1\nwait 2\n"
        "click right building 1\ntick\nstate cleared\n"
        "click left @card_unit_0\ntick\nclick left @pause\nwait-seconds 12\nclick left @pause\nstate plain\n");
    const Json rally = S("rally");
    ASSERT_EQ(rally.Num("selection.building"), 1);
    EXPECT_EQ(rally.Num("selection.rally.x"), 700);
    EXPECT_EQ(rally.Num("selection.rally.y"), 900);
    EXPECT_EQ(rally.Num("selection.rally.attack"), 0);
    EXPECT_EQ(S("queued").Num("selection.buildingQueue"), 3);

    const Json made = S("made");
    std::vector<int> scouts;
    for (const Json &u : made.At("units").items)
        if (u.Num("faction") == 1 && u.Num("type") == 0 && u.Num("id") != 2) scouts.push_back((int)u.Num("id"));
    ASSERT_EQ(scouts.size(), 3u);
    for (int id : scouts) EXPECT_LT(Dist(UnitById(made, id), 700, 900), 2.0) << "scout " << id;

    const Json cleared = S("cleared");
    EXPECT_FALSE(cleared.Has("selection.rally")) << "a right click on the HQ takes its rally point away";
    const Json plain = S("plain");
    int newest = -1;
    for (const Json &u : plain.At("units").items)
        if (u.Num("faction") == 1 && u.Num("type") == 0) newest = std::max(newest, (int)u.Num("id"));
    ASSERT_GT(newest, scouts.back());
    EXPECT_GT(Dist(UnitById(plain, newest), 700, 900), 200.0) << "without a rally point it stays by the door";
}

// A rally point on an enemy building is an attack rally (the selection
// state says so); the unarmed units made there walk to it. (That armed
// units attack-move there is shown by the simulation's own tests.)
TEST_F(CommanderPlay, RallyPointOnAnEnemyIsAnAttackRally) {
    Run("commander_rally_enemy",
        "wait 2\nclick left @pause\nkey F1\nkey F2\ntick\n"
        "click left building 1\nwait 20\n"
        "click right building 2\ntick\nstate rally\n"
        "click left @card_unit_6\ntick\n"
        "click left @card_unit_0\ntick\nclick left @pause\nwait-seconds 16\nclick left @pause\nstate made\n");
    const Json rally = S("rally");
    EXPECT_EQ(rally.Num("selection.rally.attack"), 1);
    const Json made = S("made");
    int scout = -1, compiler = -1;
    for (const Json &u : made.At("units").items) {
        if (u.Num("faction") != 1 || u.Num("id") <= 3) continue;
        if (u.Num("type") == 0) scout = (int)u.Num("id");
        if (u.Num("type") == 6) compiler = (int)u.Num("id");
    }
    ASSERT_GT(compiler, 0);
    ASSERT_GT(scout, 0);
    // Neither has a weapon: both walk (no attack-move) toward the rally
    // point on the enemy HQ, far nearer to it now than the door they left.
    const double rx = rally.Num("selection.rally.x"), ry = rally.Num("selection.rally.y");
    const double door = std::hypot(rx - 576.0, ry - 576.0);
    for (int id : {compiler, scout}) {
        EXPECT_EQ(UnitById(made, id).Num("attackMove"), 0) << id;
        EXPECT_LT(Dist(UnitById(made, id), rx, ry), door - 150.0) << id;
    }
}

// Shift with three right clicks: the first walk starts at once, the other
// two wait in the unit's list and are walked in turn; a plain right click
// afterwards replaces the whole list.
TEST_F(CommanderPlay, ShiftQueuedPathOfThreeMovesWalkedInTurn) {
    Run("commander_queue",
        "wait 2\nclick left @pause\nclick left unit 3\n"
        "keydown Shift\nclick right world 700 700\nclick right world 900 700\nclick right world 900 500\nkeyup Shift\n"
        "tick\nstate given\n"
        "click left @pause\nwait-seconds 2\nstate s1\nwait-seconds 1.5\nstate s2\nwait-seconds 1.5\nstate s3\n"
        "wait-seconds 2\nstate s4\nwait-seconds 2\nstate s5\n"
        "click left @pause\n"
        "keydown Shift\nclick right world 300 300\nclick right world 300 900\nkeyup Shift\n"
        "click right world 500 500\ntick\nstate replaced\n");
    const Json given = S("given");
    const Json &worm = UnitById(given, 3);
    ASSERT_EQ(worm.At("list").items.size(), 2u);
    EXPECT_EQ(worm.Num("order"), 1);  // walking to the first point
    EXPECT_EQ(worm.Num("list.0.x"), 900);
    EXPECT_EQ(worm.Num("list.0.y"), 700);
    EXPECT_EQ(worm.Num("list.1.x"), 900);
    EXPECT_EQ(worm.Num("list.1.y"), 500);

    // Sampled along the way: each point is reached before the next is
    // begun, and the list shrinks by one at each.
    int reached = 0;
    size_t lastList = 2;
    for (const char *name : {"s1", "s2", "s3", "s4", "s5"}) {
        const Json st = S(name);
        const Json &w = UnitById(st, 3);
        ASSERT_EQ(w.Num("faction"), 1) << name;
        const size_t list = w.At("list").items.size();
        EXPECT_LE(list, lastList) << name;
        lastList = list;
        // Where it is lies on the leg it is walking: between the point
        // before and the one the list says is next.
        const int leg = 2 - (int)list;  // 0: to the first point, 1: the second, 2: the third
        EXPECT_GE(leg, reached) << name;
        reached = leg;
        // (Units swing round in arcs: a few world units of slack.)
        if (leg > 0) {
            EXPECT_GT(w.Num("x"), 685.0) << name << ": past the first point";
        }
        if (leg > 1) {
            EXPECT_GT(w.Num("x"), 885.0) << name << ": past the second point";
            EXPECT_LT(w.Num("y"), 715.0) << name << ": past the second point";
        }
    }
    const Json s5 = S("s5");
    const Json &end = UnitById(s5, 3);
    EXPECT_LT(Dist(end, 900, 500), 2.0);
    EXPECT_EQ(end.Num("order"), 0);
    EXPECT_EQ(end.At("list").items.size(), 0u);

    const Json rs = S("replaced");
    const Json &replaced = UnitById(rs, 3);
    EXPECT_EQ(replaced.At("list").items.size(), 0u) << "a plain right click replaces the list";
    const Json &sel = rs.At("selection.orders.0");
    EXPECT_EQ(sel.Num("targetX"), 500);
    EXPECT_EQ(sel.Num("targetY"), 500);
}

// Two fusion plants placed with Shift by one selected compiler, farther
// apart than an idle compiler looks for work: the card stays picked, the
// second site waits in the compiler's list, and the compiler finishes the
// first before it starts the second.
TEST_F(CommanderPlay, TwoShiftQueuedSitesBuiltInTurnByOneCompiler) {
    Run("commander_sites",
        "wait 2\nclick left @pause\nkey F2\ntick\n"
        "click left unit 1\nwait 20\nclick left @card_building_2\n"
        "keydown Shift\nclick left world 821 485\nclick left world 293 485\nkeyup Shift\n"
        "tick\nstate placed\nkey Escape\n"
        "click left @pause\nclick left @speed_4x\n"
        "wait-seconds 1\nstate w1\nwait-seconds 1\nstate w2\nwait-seconds 1\nstate w3\nwait-seconds 1\nstate w4\n"
        "wait-seconds 1\nstate w5\nwait-seconds 1\nstate w6\nwait-seconds 1\nstate w7\nwait-seconds 2\nstate w8\n"
        "wait-seconds 3\nstate w9\n");
    const Json placed = S("placed");
    EXPECT_TRUE(placed.Bool("hud.placing")) << "Shift keeps the card picked for the next site";
    EXPECT_EQ(placed.Num("factions.0.buildingsUnderConstruction.2"), 2);
    const Json &c = UnitById(placed, 1);
    const int first = (int)c.Num("targetBuilding");
    ASSERT_GT(first, 0);
    ASSERT_EQ(c.At("list").items.size(), 1u);
    EXPECT_EQ(c.Num("list.0.kind"), 7);  // construct
    const int second = (int)c.Num("list.0.target");
    EXPECT_NE(second, first);

    // Each sample: the compiler works on the first site until it stands
    // complete, and only then on the second.
    bool firstDone = false, secondStarted = false;
    for (const char *name : {"w1", "w2", "w3", "w4", "w5", "w6", "w7", "w8", "w9"}) {
        const Json st = S(name);
        const Json &u = UnitById(st, 1);
        const int target = (int)u.Num("targetBuilding");
        const int complete = (int)st.Num("factions.0.buildings.2");
        if (target == second) {
            secondStarted = true;
            EXPECT_GE(complete, 1) << name << ": the second site is begun only after the first stands";
        }
        if (complete >= 1) firstDone = true;
        if (!firstDone) {
            EXPECT_EQ(target, first) << name;
        }
    }
    EXPECT_TRUE(secondStarted);
    const Json last = S("w9");
    EXPECT_EQ(last.Num("factions.0.buildings.2"), 2) << "both plants stand";
    EXPECT_EQ(UnitById(last, 1).At("list").items.size(), 0u);
}

// Ctrl with a right click sends the worm toward the enemy base: it stops to
// fight the enemy unit that comes its way, kills it, and walks on.
TEST_F(CommanderPlay, AttackMoveStopsToFightAUnitInTheWay) {
    std::string script =
        "wait 2\nclick left unit 3\nkeydown Ctrl\nclick right world 1700 1650\nkeyup Ctrl\nclick left @speed_4x\n"
        "wait 1\nstate given\n";
    for (int i = 1; i <= 20; i++) script += "wait-seconds 0.5\nstate t" + std::to_string(i) + "\n";
    Run("commander_attack_move", script);
    const Json gs = S("given");
    const Json &given = UnitById(gs, 3);
    EXPECT_EQ(given.Num("attackMove"), 1);
    EXPECT_EQ(given.Num("order"), 3);
    EXPECT_EQ(gs.Str("hud.toast"), "指令下达：突击推进 [Ctrl+右键]，沿途遭遇敌军即交战");

    int fought = -1;  // the enemy unit it stopped for (it chases it a little)
    bool resumed = false;
    double last = 1e9;
    for (int i = 1; i <= 20; i++) {
        const Json st = S("t" + std::to_string(i));
        const Json &w = UnitById(st, 3);
        if (w.Num("faction") != 1) break;  // fell later, at the enemy base
        const bool walking = w.Num("targetUnit") == -1 && w.Num("targetBuilding") == -1;
        if (fought < 0 && w.Num("targetUnit") > 0) {
            EXPECT_EQ(w.Num("attackMove"), 1) << "the fight is part of the attack-move";
            EXPECT_EQ(w.Num("order"), 2);
            fought = (int)w.Num("targetUnit");
        } else if (fought > 0 && !resumed && walking && w.Num("attackMove") == 1) {
            resumed = true;
            EXPECT_EQ(UnitById(st, fought).kind, Json::NUL) << "the enemy in the way was destroyed";
            EXPECT_EQ(w.Num("order"), 3) << "on its way again";
            last = Dist(w, 1700, 1650);
        } else if (resumed && walking) {
            EXPECT_LT(Dist(w, 1700, 1650), last) << "t" << i << ": walking on toward the goal";
            last = Dist(w, 1700, 1650);
        }
    }
    EXPECT_GT(fought, 0) << "the worm never stopped to fight";
    EXPECT_TRUE(resumed) << "the worm never walked on";
}

// `.` cycles through the idle compilers and centres on each, Ctrl+`.` takes
// the idle armed units, and the badge beside the unit count shows how many
// compilers stand idle and picks one when clicked.
TEST_F(CommanderPlay, IdleCompilerCyclingAndIdleArmy) {
    Run("commander_idle",
        "wait 2\nstate start\nkey F2\nclick left building 1\nwait 20\nclick left @card_unit_6\nclick left @speed_4x\n"
        "wait-seconds 3\nclick left @pause\nclick left world 700 900\nstate two\nshot badge\n"
        "key .\nstate p1\nkey .\nstate p2\nkey .\nstate p3\n"
        "keydown Ctrl\nkey .\nkeyup Ctrl\nstate army\n"
        "click left @idle_badge\nstate badge\n"
        // A compiler sent off is no longer idle.
        "click right world 300 300\ntick\nstate busy\n");
    EXPECT_EQ(S("start").Num("hud.idleCompilers"), 1);
    const Json two = S("two");
    ASSERT_EQ(two.Num("hud.idleCompilers"), 2);
    EXPECT_EQ(Ids(two.At("selection.units")), "");
    int made = -1;
    for (const Json &u : two.At("units").items)
        if (u.Num("faction") == 1 && u.Num("type") == 6 && u.Num("id") != 1) made = (int)u.Num("id");
    ASSERT_GT(made, 0);
    const Json p1 = S("p1"), p2 = S("p2"), p3 = S("p3");
    EXPECT_EQ(Ids(p1.At("selection.units")), "1 ");
    EXPECT_EQ(Ids(p2.At("selection.units")), std::to_string(made) + " ");
    EXPECT_EQ(Ids(p3.At("selection.units")), "1 ");
    // The camera centres on each pick.
    EXPECT_EQ(p1.Num("camera.x"), UnitById(p1, 1).Num("x"));
    EXPECT_EQ(p1.Num("camera.y"), UnitById(p1, 1).Num("y"));
    EXPECT_EQ(p2.Num("camera.x"), UnitById(p2, made).Num("x"));
    EXPECT_EQ(p2.Num("camera.y"), UnitById(p2, made).Num("y"));
    EXPECT_FALSE(p2.Bool("hud.drawer.closed"));
    EXPECT_EQ(Ids(S("army").At("selection.units")), "3 ") << "the worm; the scout has no weapon";
    EXPECT_EQ(Ids(S("badge").At("selection.units")), std::to_string(made) + " ");
    EXPECT_EQ(S("busy").Num("hud.idleCompilers"), 1);
}

// A right click on the radar's map orders the selection to that ground
// point, as a right click there on the battlefield would; with Shift it
// joins the list.
TEST_F(CommanderPlay, RadarRightClickOrdersTheSelection) {
    Run("commander_radar",
        "wait 2\nclick left @pause\nclick left unit 3\nlayout hud\nstate before\n"
        "click right @radar_map\ntick\nstate ordered\n"
        "keydown Shift\nclick right @radar_map\nkeyup Shift\ntick\nstate queued\n");
    const Json layout = ReadStateJson(out, "hud");
    double cx = 0, cy = 0, x = 0, y = 0, w = 0, h = 0;
    for (const Json &r : layout.At("rects").items)
        if (r.Str("name") == "radar_map") {
            cx = r.Num("cx"), cy = r.Num("cy"), x = r.Num("x"), y = r.Num("y"), w = r.Num("w"), h = r.Num("h");
        }
    ASSERT_GT(w, 0);
    const double m = S("before").Num("mapSizeTiles") * 48.0;
    // The pixel the click lands on (the centre, cut to whole pixels).
    const double ex = (std::floor(cx) - x) / w * m, ey = (std::floor(cy) - y) / h * m;
    const Json ordered = S("ordered");
    const Json &o = ordered.At("selection.orders.0");
    EXPECT_NEAR(o.Num("targetX"), ex, m / w + 1.0);
    EXPECT_NEAR(o.Num("targetY"), ey, m / h + 1.0);
    EXPECT_EQ(o.Num("order"), 1);
    // Shift on the radar appends, as on the ground (the worm is still on
    // its way to the first point).
    const Json queued = S("queued");
    ASSERT_EQ(queued.At("selection.orders.0.list").items.size(), 1u);
    EXPECT_NEAR(queued.Num("selection.orders.0.list.0.x"), ex, m / w + 1.0);
    EXPECT_NEAR(queued.Num("selection.orders.0.list.0.y"), ey, m / h + 1.0);
}

// The keys the cards print: in every deck, each card's key picks that card
// as a click would (a building card starts its placement, a unit card
// queues the unit or refuses as the click does, the upgrade card starts the
// upgrade); with no deck open the same keys do nothing, and in a deck the
// tactic keys keep their meaning.
TEST_F(CommanderPlay, EveryCardKeyPicksItsCard) {
    const char *const letters = "qwertyu";
    struct Deck {
        const char *name;
        const char *open;  // from a closed drawer with nothing selected
        int cards;
        bool placement;
    };
    const Deck decks[] = {
        {"master_infra", "key Tab\nwait 20\nkey 1\n", 5, true},
        {"master_military", "key Tab\nwait 20\nkey 2\n", 4, true},
        {"compiler_infra", "click left unit 1\nwait 20\nclick left @builder_tab_0\n", 5, true},
        {"compiler_military", "click left unit 1\nwait 20\nclick left @builder_tab_1\n", 4, true},
        {"master_units", "key Tab\nwait 20\nkey 3\n", 7, false},
        {"hq", "click left building 1\nwait 20\n", 3, false},
        {"robotics", "click left world 696 504\nwait 20\n", 2, false},
    };
    // A robotics factory first, finished at 4x, so its deck exists too.
    // (The heavy war factory's deck prints Q W E by the same position rule;
    // it needs the HQ at Lv.2 and a larger chip store, and is not built here.)
    std::string script =
        "wait 2\nkey F2\nkey Tab\nwait 20\nkey 2\nclick left @card_building_6\nclick left world 696 504\n"
        "click left @speed_4x\nwait-seconds 8\nclick left @speed_1x\nclick left @pause\nkey F2\nkey F2\ntick\n"
        "click left world 350 850\nstate ready\nkey q\nstate closed_q\n";
    for (const Deck &d : decks) {
        script += std::string(d.open) + "layout " + d.name + "\n";
        for (int k = 0; k < d.cards; k++) {
            script += std::string("key F2\ntick\nstate ") + d.name + "_before" + std::to_string(k) + "\n";
            script += std::string("key ") + letters[k] + "\ntick\nstate " + d.name + "_" + std::to_string(k) + "\n";
            // Placement is put away (a right click cancels it), the
            // selection cleared on empty ground in view, then the deck is
            // opened again for the next key.
            if (d.placement) script += std::string("click right world 250 750\nclick left world 350 850\n") + d.open;
        }
        script += "click left world 350 850\n";
    }
    // The tactic keys in the compiler's deck: S stops, no card is picked.
    script += "click left unit 1\nwait 20\nkey s\nstate tactic\n";
    Run("commander_card_keys", script);

    ASSERT_EQ(S("ready").Num("factions.0.buildings.6"), 1) << "the robotics factory must stand for this test";
    EXPECT_FALSE(S("closed_q").Bool("hud.placing")) << "with no deck open Q picks nothing";
    for (const Deck &d : decks) {
        SCOPED_TRACE(d.name);
        const Json layout = ReadStateJson(out, d.name);
        std::vector<std::string> cards;
        for (const Json &r : layout.At("rects").items)
            if (r.Str("name").rfind("card_", 0) == 0) cards.push_back(r.Str("name"));
        ASSERT_EQ((int)cards.size(), d.cards);
        for (int k = 0; k < d.cards; k++) {
            SCOPED_TRACE(cards[k]);
            const Json before = S(std::string(d.name) + "_before" + std::to_string(k));
            const Json after = S(std::string(d.name) + "_" + std::to_string(k));
            if (cards[k].rfind("card_building_", 0) == 0) {
                const int type = std::stoi(cards[k].substr(14));
                // An unlocked card starts its placement; a locked one is
                // refused with the prerequisite, as its click is.
                if (after.Bool("hud.placing")) {
                    EXPECT_EQ(after.Num("hud.placingType"), type);
                } else {
                    EXPECT_EQ(after.Str("hud.toast").rfind("前置科技未满足", 0), 0u) << after.Str("hud.toast");
                }
            } else if (cards[k] == "card_hq_upgrade") {
                EXPECT_EQ(before.Num("factions.0.hqUpgrade"), -1);
                EXPECT_GE(after.Num("factions.0.hqUpgrade"), 0) << "the upgrade started";
            } else {
                // A unit card queues the unit, or refuses as its click does.
                const double queued = after.Num("factions.0.queued") - before.Num("factions.0.queued");
                if (queued != 1) {
                    EXPECT_EQ(after.Str("hud.toast").rfind("前置科技未满足", 0), 0u) << after.Str("hud.toast");
                }
            }
        }
    }
    // Every placement deck has at least one unlocked card whose key was seen
    // to start placement, and every production deck queued at least once.
    for (const char *d : {"master_infra", "compiler_infra"}) EXPECT_TRUE(S(std::string(d) + "_0").Bool("hud.placing")) << d;
    for (const char *d : {"master_units", "hq", "robotics"})
        EXPECT_EQ(S(std::string(d) + "_0").Num("factions.0.queued") - S(std::string(d) + "_before0").Num("factions.0.queued"), 1)
            << d;
    const Json tactic = S("tactic");
    EXPECT_EQ(tactic.Num("hud.tacticFlash"), 2);
    EXPECT_FALSE(tactic.Bool("hud.placing"));
}

}  // namespace
