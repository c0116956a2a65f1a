// The frame loop driven through real frames: headless window, fixed frame
// time, injected keys. One window per process, so the fixture opens it once
// and every test starts from a fresh match, emptied where a test builds its
// own small world.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/version.h"
#include "platform/platform_query.h"
#include "platform/platform_test.h"
#include "shell/game.h"
#include "shell/match_engine.h"
#include "ui/main_menu.h"
#include "sim/combat.h"
#include "sim/entity_manager.h"
#include "sim/pathfinder.h"
#include "sim/terrain_grid.h"
#include "sim/territory.h"
#include "ui/hud_view.h"
#include "support/headless_game.h"

namespace {

class GameTest : public HeadlessMatch {
protected:
    void SetUp() override {
        HUDView_SetGameSpeed(&g_hud, (float)(1));
        Platform_SetFrameTime(0.016f);
        // The mouse rests mid-screen: in a window corner it would scroll the
        // camera every frame.
        Platform_InjectMouseMove(800.0f, 450.0f);
        Platform_PollInput();
        RestartWithR();
        EmptyWorld();
    }

    // No entity, no obstacle, no shot: the test places what it needs.
    static void EmptyWorld() {
        Pathfinder_Clear();
        EntityManager_Init();
        Combat_Init();
    }

    // Runs one frame with R pressed during it.
    static void FrameWithR() {
        Platform_InjectKey(KEY_R, true);
        Platform_PollInput();
        ASSERT_TRUE(Game_Frame());
        Platform_InjectKey(KEY_R, false);
        Platform_PollInput();
    }

    // Brings the shell to a fresh, undecided match the way a player does:
    // a match with no own HQ is lost at once, and R restarts it.
    static void RestartWithR() {
        int n = 0;
        Building *b = EntityManager_GetAllBuildings(&n);
        for (int i = 0; i < n; i++) {
            if (b[i].active) EntityManager_DestroyBuilding(b[i].id);
        }
        ASSERT_TRUE(Game_Frame());
        ASSERT_TRUE(g_match.over);
        FrameWithR();
        ASSERT_FALSE(g_match.over);
    }

    // Both starting HQs, as a single-player match has them.
    static void SpawnBothHqs() {
        ASSERT_NE(EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, 1, 8, 8, true), nullptr);
        ASSERT_NE(EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, 2, 36, 36, true), nullptr);
    }
};

TEST_F(GameTest, WindowOpensWithTitleSizeAndLimits) {
    PlatformWindowInfo info;
    ASSERT_TRUE(Platform_QueryWindow(&info));
    EXPECT_STREQ(info.title, LATTICE_WINDOW_TITLE);
    EXPECT_EQ(info.width, 1600);
    EXPECT_EQ(info.height, 900);
    EXPECT_EQ(info.minWidth, 1280);
    EXPECT_EQ(info.minHeight, 720);
    EXPECT_TRUE(info.resizable);
    EXPECT_EQ(GetScreenWidth(), 1600);
    EXPECT_EQ(GetScreenHeight(), 900);
}

// The clamped frame time drives the animation clock and the move marker;
// times the game speed it feeds the match's clock, which runs whole ticks of
// 1/30 s (at most eight a frame): over a run of frames the match advances by
// the frames' time at that speed, to within a tick.
TEST_F(GameTest, FrameTimeIsClampedThenScaledByGameSpeed) {
    SpawnBothHqs();
    struct Case {
        float frameTime;
        int speed;
        float animStep;  // the clamped frame time
        float simStep;   // times the game speed
    };
    const Case cases[] = {
        {0.2f, 1, 0.05f, 0.05f},  {0.2f, 2, 0.05f, 0.10f},   {0.2f, 4, 0.05f, 0.20f},
        {0.016f, 1, 0.016f, 0.016f}, {0.016f, 4, 0.016f, 0.064f}, {0.05f, 2, 0.05f, 0.10f},
    };
    const int frames = 12;
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "frame " << c.frameTime << " s at speed " << c.speed);
        HUDView_SetGameSpeed(&g_hud, (float)(c.speed));
        Platform_SetFrameTime(c.frameTime);
        g_moveMarkerTimer = 0.6f;
        float anim0 = g_globalAnimTime;
        ASSERT_TRUE(Game_Frame());
        EXPECT_NEAR(g_globalAnimTime - anim0, c.animStep, 1e-5f);
        EXPECT_NEAR(g_moveMarkerTimer, 0.6f - c.animStep, 1e-5f);  // wall time, not game speed
        const uint32_t tick0 = MatchEngine_GetTick();
        const float sim0 = g_hud.matchTime;
        for (int f = 0; f < frames; f++) ASSERT_TRUE(Game_Frame());
        ASSERT_FALSE(g_match.over);
        const float ran = (float)(MatchEngine_GetTick() - tick0) / 30.0f;
        EXPECT_NEAR(ran, c.simStep * frames, 1.0f / 30.0f + 1e-4f);
        EXPECT_NEAR(g_hud.matchTime - sim0, ran, 1e-4f) << "the match clock is the tick count";
    }
    // The camera's offset follows the screen centre.
    EXPECT_EQ(g_cam.offset.x, 800.0f);
    EXPECT_EQ(g_cam.offset.y, 450.0f);
}

// The same through something that moves: a shot in flight covers its speed
// times the simulation step, and stops dead once the match is decided.
static const Projectile *TheShot() {
    int n = 0;
    const Projectile *p = Combat_GetProjectiles(&n);
    for (int i = 0; i < n; i++) {
        if (p[i].active) return &p[i];
    }
    return nullptr;
}

TEST_F(GameTest, AShotInFlightMovesBySimulationTime) {
    SpawnBothHqs();
    Platform_SetFrameTime(0.2f);
    for (int speed : {1, 2, 4}) {
        SCOPED_TRACE(speed);
        Combat_Init();
        Combat_SpawnProjectile({100.0f, 1400.0f}, {2200.0f, 1400.0f}, 0, 1, 0.0f, 0.0f);
        const Projectile *shot = TheShot();
        ASSERT_NE(shot, nullptr);
        HUDView_SetGameSpeed(&g_hud, (float)(speed));
        const uint32_t tick0 = MatchEngine_GetTick();
        ASSERT_TRUE(Game_Frame());
        ASSERT_TRUE(shot->active);
        // 0.05 s at the speed, in whole ticks.
        const int ticks = (int)(MatchEngine_GetTick() - tick0);
        EXPECT_NEAR(ticks, 1.5f * (float)speed, 1.0f);
        EXPECT_NEAR(shot->pos.x - 100.0f, shot->speed * (float)ticks / 30.0f, 1e-2f);
    }
    const Projectile *shot = TheShot();
    float x = shot->pos.x;
    EntityManager_DestroyBuilding(2);
    ASSERT_TRUE(Game_Frame());
    ASSERT_TRUE(g_match.over);
    ASSERT_TRUE(Game_Frame());
    EXPECT_EQ(shot->pos.x, x);
}

TEST_F(GameTest, AUnitWalksBySimulationTime) {
    SpawnBothHqs();
    Platform_SetFrameTime(0.2f);
    float y = 1400.0f;
    for (int speed : {1, 2, 4}) {
        SCOPED_TRACE(speed);
        // Facing its goal, so it walks at full speed from the first step.
        Unit *u = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 1, 200.0f, y);
        ASSERT_NE(u, nullptr);
        EntityManager_UnitMoveTo(u, 2000.0f, y);
        HUDView_SetGameSpeed(&g_hud, (float)(speed));
        const uint32_t tick0 = MatchEngine_GetTick();
        ASSERT_TRUE(Game_Frame());
        const int ticks = (int)(MatchEngine_GetTick() - tick0);
        EXPECT_NEAR(ticks, 1.5f * (float)speed, 1.0f);
        EXPECT_NEAR(u->pos.x - 200.0f, 100.0f * (float)ticks / 30.0f, 1e-2f);
        EXPECT_NEAR(u->pos.y, y, 1e-3f);
        EntityManager_DestroyUnit(u->id);
        y += 96.0f;
    }
}

TEST_F(GameTest, GameSpeedAcceptsOnlyItsThreeSettings) {
    const int refused[] = {0, 3, 8, -1};
    for (int s : refused) {
        HUDView_SetGameSpeed(&g_hud, (float)(2));
        HUDView_SetGameSpeed(&g_hud, (float)(s));
        EXPECT_EQ(g_hud.gameSpeed, 2) << s;
    }
}

TEST_F(GameTest, HeadquartersDecideTheMatch) {
    struct Case {
        const char *what;
        int localFaction;
        int hqFactions[3];  // 0 entries after the first are unused, -1 ends
        bool decided;
        bool won;
    };
    const Case cases[] = {
        {"both standing", 1, {1, 2, -1}, false, false},
        {"only own HQ", 1, {1, -1, -1}, true, true},
        {"only enemy HQ", 1, {2, -1, -1}, true, false},
        {"no HQ at all", 1, {-1, -1, -1}, true, false},
        {"a neutral HQ is no enemy", 1, {1, 0, -1}, true, true},
        {"a third seat still stands", 1, {1, 3, -1}, false, false},
        {"local faction 2 sees faction 1 as enemy", 2, {2, 1, -1}, false, false},
        {"local faction 2 alone", 2, {2, -1, -1}, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RestartWithR();
        EmptyWorld();
        g_match.localFaction = c.localFaction;
        for (int i = 0; i < 3 && c.hqFactions[i] >= 0; i++) {
            ASSERT_NE(EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, c.hqFactions[i], 4 + 10 * i, 4, true),
                      nullptr);
        }
        // Other buildings and units never decide anything.
        EntityManager_SpawnBuilding(BUILDING_LASER_TURRET, 2, 40, 40, true);
        EntityManager_SpawnUnit(UNIT_WORM_PROBE, 2, 100, 100);
        ASSERT_TRUE(Game_Frame());
        EXPECT_EQ(g_match.over, c.decided);
        const char *toast = g_hud.toastText;
        const Color colour = g_hud.toastColor;
        if (c.decided) {
            EXPECT_EQ(g_match.playerWon, c.won);
            if (c.won) {
                EXPECT_STREQ(toast, "【战役大捷】敌方核心超算中心已被歼灭！");
                EXPECT_TRUE(colour.r == 45 && colour.g == 250 && colour.b == 110);
            } else {
                EXPECT_STREQ(toast, "【战役失利】我方核心超算中心已沦陷！");
                EXPECT_TRUE(colour.r == 255 && colour.g == 50 && colour.b == 50);
            }
        } else {
            EXPECT_STREQ(toast, "战役已就绪：夺取量子中继网关，摧毁敌方AI核心超算中心！");  // still the greeting
        }
    }
}

// Every active HQ counts, finished or not: an enemy HQ still under
// construction keeps the match open, an own one keeps it from being lost.
TEST_F(GameTest, UnfinishedHqsCountToo) {
    ASSERT_NE(EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, 1, 8, 8, true), nullptr);
    Building *site = EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, 2, 36, 36, false);
    ASSERT_NE(site, nullptr);
    site->underConstruction = 1;
    site->buildProgress = 0.05f;
    ASSERT_TRUE(Game_Frame());
    EXPECT_FALSE(g_match.over);

    RestartWithR();
    EmptyWorld();
    Building *own = EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, 1, 8, 8, false);
    ASSERT_NE(own, nullptr);
    own->underConstruction = 1;
    ASSERT_NE(EntityManager_SpawnBuilding(BUILDING_SUPERCOMPUTE_HQ, 2, 36, 36, true), nullptr);
    ASSERT_TRUE(Game_Frame());
    EXPECT_FALSE(g_match.over);
}

TEST_F(GameTest, VictoryWhenTheLastEnemyHqFalls) {
    SpawnBothHqs();
    ASSERT_TRUE(Game_Frame());
    ASSERT_FALSE(g_match.over);
    EntityManager_DestroyBuilding(2);
    ASSERT_TRUE(Game_Frame());
    EXPECT_TRUE(g_match.over);
    EXPECT_TRUE(g_match.playerWon);
}

TEST_F(GameTest, BothHqsFallingInOneFrameIsADefeat) {
    SpawnBothHqs();
    ASSERT_TRUE(Game_Frame());
    ASSERT_FALSE(g_match.over);
    EntityManager_DestroyBuilding(1);
    EntityManager_DestroyBuilding(2);
    ASSERT_TRUE(Game_Frame());
    EXPECT_TRUE(g_match.over);
    EXPECT_FALSE(g_match.playerWon);
}

TEST_F(GameTest, ADecidedMatchFreezesTheSimulationAndStaysDecided) {
    SpawnBothHqs();
    Platform_SetFrameTime(0.2f);
    ASSERT_TRUE(Game_Frame());
    float running = g_hud.matchTime;
    EXPECT_GT(running, 0.0f);
    EntityManager_DestroyBuilding(2);
    ASSERT_TRUE(Game_Frame());  // decided in this frame: no simulation step
    ASSERT_TRUE(g_match.over);
    EXPECT_NEAR(g_match.overTimer, 0.05f, 1e-6f);  // counted from the deciding frame
    EXPECT_EQ(g_hud.matchTime, running);

    // Losing the own HQ afterwards does not turn the victory around.
    EntityManager_DestroyBuilding(1);
    for (int i = 0; i < 5; i++) ASSERT_TRUE(Game_Frame());
    EXPECT_TRUE(g_match.playerWon);
    EXPECT_EQ(g_hud.matchTime, running);
    EXPECT_NEAR(g_match.overTimer, 0.3f, 1e-5f);
}

// A new match starts at normal speed, whatever the last one was played at:
// three 0.2 s frames after R advance it by 0.15 s (whole ticks: within one).
TEST_F(GameTest, RestartReturnsToNormalSpeed) {
    SpawnBothHqs();
    HUDView_SetGameSpeed(&g_hud, (float)(4));
    Platform_SetFrameTime(0.2f);
    EntityManager_DestroyBuilding(2);
    ASSERT_TRUE(Game_Frame());
    ASSERT_TRUE(g_match.over);
    FrameWithR();
    ASSERT_FALSE(g_match.over);
    EXPECT_EQ(g_hud.gameSpeed, 1);
    const float t0 = g_hud.matchTime;
    EXPECT_LT(t0, 0.1f);
    for (int i = 0; i < 3; i++) ASSERT_TRUE(Game_Frame());
    EXPECT_NEAR(g_hud.matchTime - t0, 0.15f, 1.0f / 30.0f + 1e-5f);
}

TEST_F(GameTest, RStartsAFreshSinglePlayerMatch) {
    SpawnBothHqs();
    EntityManager_SpawnUnit(UNIT_WORM_PROBE, 1, 300, 300);
    ASSERT_TRUE(Game_Frame());
    // R during a running match does nothing.
    FrameWithR();
    EXPECT_NE(EntityManager_GetUnit(1), nullptr);
    EXPECT_FALSE(g_match.over);

    g_match.multiplayer = true;  // even a finished LAN match restarts as single-player
    g_match.localFaction = 3;
    EntityManager_DestroyBuilding(2);
    EntityManager_DestroyBuilding(1);
    ASSERT_TRUE(Game_Frame());
    ASSERT_TRUE(g_match.over);
    FrameWithR();
    EXPECT_FALSE(g_match.over);
    EXPECT_FALSE(g_match.playerWon);
    EXPECT_EQ(g_match.overTimer, 0.0f);
    EXPECT_FALSE(g_match.multiplayer);
    EXPECT_EQ(g_match.localFaction, 1);
    // The restart happens at the victory check, after the frame's ticks: the
    // new match has run none yet.
    EXPECT_EQ(g_hud.matchTime, 0.0f);
    EXPECT_EQ(g_cam.zoom, 1.0f);
    EXPECT_STREQ(g_hud.toastText, "战役已就绪：夺取量子中继网关，摧毁敌方AI核心超算中心！");
    // The starting bases, with ids from 1 again: the player's HQ at (8, 8)
    // and its compiler first, the computer's HQ at (36, 36).
    const Building *own = EntityManager_GetBuilding(1);
    const Building *theirs = EntityManager_GetBuilding(2);
    ASSERT_TRUE(own && theirs);
    EXPECT_EQ(own->type, BUILDING_SUPERCOMPUTE_HQ);
    EXPECT_EQ(own->faction, 1);
    EXPECT_EQ(own->tileX, 8);
    EXPECT_EQ(theirs->type, BUILDING_SUPERCOMPUTE_HQ);
    EXPECT_EQ(theirs->faction, 2);
    EXPECT_EQ(theirs->tileX, 36);
    const Unit *u = EntityManager_GetUnit(1);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->type, UNIT_COMPILER);
    EXPECT_EQ(u->faction, 1);
}

// ---------------------------------------------------------------- drawing
// The shell's own world overlays, read back from the finished frame.

struct Frame {
    std::vector<unsigned char> px = std::vector<unsigned char>(1600 * 900 * 4);
    bool Read() { return Platform_ReadFrame(px.data(), 1600, 900); }
    Color At(int x, int y) const {
        const unsigned char *p = &px[(y * 1600 + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

static bool Near(Color a, Color b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

static Color Blend(Color over, int alpha, Color under) {
    auto mix = [&](int o, int u) { return (unsigned char)((o * alpha + u * (255 - alpha)) / 255); };
    return {mix(over.r, under.r), mix(over.g, under.g), mix(over.b, under.b), 255};
}

// Some pixel within one of (x, y) differs clearly between the two frames.
static bool LitNear(const Frame &a, const Frame &b, int x, int y) {
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
            if (!Near(a.At(x + dx, y + dy), b.At(x + dx, y + dy), 20)) return true;
    return false;
}

class GameDrawTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        SpawnBothHqs();
        TerrainGrid_RevealAll(true);  // no fog over what is checked
    }
    void TearDown() override { TerrainGrid_RevealAll(false); }

    // The screen pixel of a world point under the current camera.
    static void ToScreen(Vector2 w, int *x, int *y) {
        Vector2 s = GetWorldToScreen2D(w, g_cam);
        *x = (int)s.x;
        *y = (int)s.y;
    }
};

TEST_F(GameDrawTest, RelayNodesShowOwnerAndCaptureMeter) {
    int count = 0;
    const RelayNode *nodes = Territory_GetNodes(&count);
    ASSERT_EQ(count, 4);
    const Color cyan = {0, 220, 255, 255}, crimson = {255, 45, 65, 255}, steel = {160, 180, 200, 255};
    for (int i = 0; i < count; i++) {
        const RelayNode &n = nodes[i];
        SCOPED_TRACE(n.id);
        const Vector2 c = {(n.tileX + 1) * 48.0f, (n.tileY + 1) * 48.0f};
        g_cam.target = c;  // the node at the screen centre (800, 450)
        ASSERT_TRUE(Game_Frame());
        Frame f;
        ASSERT_TRUE(f.Read());
        const Color own = n.owner == 1 ? cyan : n.owner == 2 ? crimson : steel;
        EXPECT_TRUE(Near(f.At(800, 450), own, 2));  // the hub
        EXPECT_TRUE(Near(f.At(803, 452), own, 2));
        // The meter, 48 above the centre: right half cyan toward faction 1,
        // left half crimson toward faction 2, the background elsewhere.
        const Color right = f.At(815, 450 - 48 + 3);
        const Color left = f.At(785, 450 - 48 + 3);
        if (n.capture >= 100.0f) {
            EXPECT_TRUE(Near(right, cyan, 2));
            EXPECT_FALSE(Near(left, cyan, 60));
        } else if (n.capture <= -100.0f) {
            EXPECT_TRUE(Near(left, crimson, 2));
            EXPECT_FALSE(Near(right, crimson, 60));
        } else {
            EXPECT_FALSE(Near(right, cyan, 60));
            EXPECT_FALSE(Near(left, crimson, 60));
        }
    }
}

TEST_F(GameDrawTest, MoveMarkerFadesWithItsTimer) {
    g_cam.target = {1000.0f, 1000.0f};
    g_moveMarkerPos = {1000.0f, 1000.0f};
    g_moveMarkerTimer = 0.0f;
    ASSERT_TRUE(Game_Frame());
    Frame plain;
    ASSERT_TRUE(plain.Read());
    const Color under = plain.At(800, 450);

    // The timer drops by the frame time before drawing: 0.616 - 0.016 = 0.6
    // gives k = 1 and alpha 200 on the centre dot.
    g_moveMarkerTimer = 0.616f;
    ASSERT_TRUE(Game_Frame());
    Frame marked;
    ASSERT_TRUE(marked.Read());
    EXPECT_TRUE(Near(marked.At(800, 450), Blend({0, 220, 255, 255}, 200, under), 3));
    // Ring radius 24 (1 - k) + 6 = 6 at k = 1, none yet at 18.
    EXPECT_TRUE(LitNear(marked, plain, 805, 450));
    EXPECT_FALSE(LitNear(marked, plain, 817, 450));
    // Half-way through, the ring has grown to 18 and the dot is fainter.
    g_moveMarkerTimer = 0.316f;
    ASSERT_TRUE(Game_Frame());
    Frame half;
    ASSERT_TRUE(half.Read());
    EXPECT_TRUE(Near(half.At(800, 450), Blend({0, 220, 255, 255}, 100, under), 3));
    EXPECT_TRUE(LitNear(half, plain, 817, 450));
    EXPECT_FALSE(LitNear(half, plain, 805, 450));

    // Spent: nothing drawn.
    g_moveMarkerTimer = 0.0f;
    ASSERT_TRUE(Game_Frame());
    Frame gone;
    ASSERT_TRUE(gone.Read());
    EXPECT_TRUE(Near(gone.At(800, 450), under, 0));
}

TEST_F(GameDrawTest, SelectionBoxInScreenSpace) {
    g_cam.target = {1000.0f, 1000.0f};
    ASSERT_TRUE(Game_Frame());
    Frame plain;
    ASSERT_TRUE(plain.Read());
    // Dragged from bottom-right to top-left: the same rectangle.
    Platform_InjectMouseMove(400.0f, 300.0f);
    Platform_InjectMouseButton(MOUSE_BUTTON_LEFT, true);
    Platform_PollInput();
    ASSERT_TRUE(Game_Frame());
    Platform_InjectMouseMove(200.0f, 100.0f);
    Platform_PollInput();
    ASSERT_TRUE(Game_Frame());
    Frame boxed;
    ASSERT_TRUE(boxed.Read());
    ASSERT_TRUE(g_isBoxSelecting);
    Platform_InjectMouseButton(MOUSE_BUTTON_LEFT, false);
    Platform_PollInput();
    ASSERT_TRUE(Game_Frame());
    EXPECT_FALSE(g_isBoxSelecting);
    Platform_InjectMouseMove(800.0f, 450.0f);
    Platform_PollInput();
    const Color cyan = {0, 220, 255, 255};
    EXPECT_TRUE(Near(boxed.At(300, 200), Blend(cyan, 30, plain.At(300, 200)), 3));  // inside
    EXPECT_TRUE(Near(boxed.At(200, 200), cyan, 3));                                 // left edge
    EXPECT_TRUE(Near(boxed.At(300, 100), cyan, 3));                                 // top edge
    EXPECT_TRUE(Near(boxed.At(198, 200), plain.At(198, 200), 0));                   // outside
    EXPECT_TRUE(Near(boxed.At(300, 305), plain.At(300, 305), 0));
}

TEST_F(GameDrawTest, SelectedUnitGetsItsRings) {
    g_cam.target = {1000.0f, 1000.0f};
    Unit *u = EntityManager_SpawnUnit(UNIT_WORM_PROBE, 2, 1000.0f, 1000.0f);  // radius 16
    ASSERT_TRUE(Game_Frame());
    Frame plain;
    ASSERT_TRUE(plain.Read());
    u->selected = 1;
    ASSERT_TRUE(Game_Frame());
    Frame sel;
    ASSERT_TRUE(sel.Read());
    // Faction 2's crimson ring at radius 20, left of the unit (the right
    // side carries the range ring's tick marks too).
    const Color crimson = {255, 45, 65, 255};
    bool ring = false, before = false;
    for (int x = 778; x <= 782; x++) {
        ring = ring || Near(sel.At(x, 450), crimson, 4);
        before = before || Near(plain.At(x, 450), crimson, 4);
    }
    EXPECT_TRUE(ring);
    EXPECT_FALSE(before);
}

// Another player's unit is drawn only while it stands in sight.
TEST_F(GameDrawTest, HiddenEnemyUnitsAreNotDrawn) {
    TerrainGrid_RevealAll(false);
    g_cam.target = {1400.0f, 400.0f};
    // An own scout explores the spot, then leaves: explored, not in sight.
    Unit *scout = EntityManager_SpawnUnit(UNIT_PING_SCOUT, 1, 1400.0f, 400.0f);
    ASSERT_TRUE(Game_Frame());
    scout->pos = {200.0f, 2200.0f};
    // The fog follows at the next tick.
    for (int i = 0; i < 3; i++) ASSERT_TRUE(Game_Frame());
    ASSERT_FALSE(TerrainGrid_IsPosVisible(1400.0f, 400.0f));
    ASSERT_TRUE(TerrainGrid_IsTileExplored(1400 / 48, 400 / 48));
    Frame empty;
    ASSERT_TRUE(empty.Read());

    Unit *enemy = EntityManager_SpawnUnit(UNIT_TROJAN_INJECTOR, 2, 1400.0f, 400.0f);
    ASSERT_TRUE(Game_Frame());
    Frame hidden;
    ASSERT_TRUE(hidden.Read());
    // Around the enemy (screen centre) nothing animates but the unit itself.
    auto changedAround = [&](const Frame &f) {
        int changed = 0;
        for (int y = 420; y < 480; y++)
            for (int x = 770; x < 830; x++) changed += !Near(f.At(x, y), empty.At(x, y), 0);
        return changed;
    };
    EXPECT_EQ(changedAround(hidden), 0);

    TerrainGrid_RevealAll(true);
    ASSERT_TRUE(Game_Frame());
    Frame shown;
    ASSERT_TRUE(shown.Read());
    EXPECT_GT(changedAround(shown), 100);
    (void)enemy;
}

// Must stay the last suite of the file: the quit request ends the loop.
class GameQuitTest : public GameTest {};

TEST_F(GameQuitTest, CloseRequestEndsTheLoop) {
    SpawnBothHqs();
    ASSERT_TRUE(Game_Frame());
    Platform_InjectQuit();
    Platform_PollInput();
    EXPECT_FALSE(Game_Frame());
}

}  // namespace
