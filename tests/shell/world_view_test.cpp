// The battlefield view through real frames of a set-up match: headless
// window, fixed frame time, injected keys and mouse, pixels read back from
// the finished frame. One window per process, so the suite opens it once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/platform_test.h"
#include "render/font_renderer.h"
#include "render/fx_manager.h"
#include "core/config.h"
#include "shell/game.h"
#include "shell/match_engine.h"
#include "ui/main_menu.h"
#include "shell/match_setup.h"
#include "shell/world_view.h"
#include "sim/combat.h"
#include "sim/entity_manager.h"
#include "sim/terrain_grid.h"
#include "sim/territory.h"
#include "ui/hud_view.h"
#include "support/headless_game.h"

namespace {

constexpr int SW = 1600;
constexpr int SH = 900;

struct Frame {
    std::vector<unsigned char> px = std::vector<unsigned char>(SW * SH * 4);
    bool Read() { return Platform_ReadFrame(px.data(), SW, SH); }
    Color At(int x, int y) const {
        const unsigned char *p = &px[(y * SW + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

bool Near(Color a, Color b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

Color Blend(Color over, int alpha, Color under) {
    auto mix = [&](int o, int u) { return (unsigned char)((o * alpha + u * (255 - alpha)) / 255); };
    return {mix(over.r, under.r), mix(over.g, under.g), mix(over.b, under.b), 255};
}

// Horizontal extent of the pixels near `colour` within rows [y0, y1).
struct Extent {
    int minX = SW, maxX = -1, count = 0;
};
Extent ColourExtent(const Frame &f, Color colour, int tol, int y0, int y1, int x0 = 0, int x1 = SW) {
    Extent e;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            if (Near(f.At(x, y), colour, tol)) {
                e.minX = std::min(e.minX, x);
                e.maxX = std::max(e.maxX, x);
                e.count++;
            }
    return e;
}

int ChangedPixels(const Frame &a, const Frame &b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) n += Near(a.At(x, y), b.At(x, y), 0) ? 0 : 1;
    return n;
}

class WorldViewTest : public HeadlessMatch {
protected:
    void SetUp() override {
        Platform_SetFrameTime(0.016f);
        HUDView_SetGameSpeed(&g_hud, (float)(1));
        MoveMouse(800.0f, 450.0f);  // mid-screen: no edge scrolling
        TerrainGrid_RevealAll(false);
        MatchSetup_Reset(false);
        // Effects of an earlier test would play out over this one's pixels.
        FXManager_Close();
        FXManager_Init();
    }
    void TearDown() override {
        Platform_InjectMouseButton(MOUSE_BUTTON_MIDDLE, false);
        for (int k : {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN}) Platform_InjectKey(k, false);
        Platform_PollInput();
        TerrainGrid_RevealAll(false);
    }

    static void MoveMouse(float x, float y) {
        Platform_InjectMouseMove(x, y);
        Platform_PollInput();
    }
    static void Frame1() { ASSERT_TRUE(Game_Frame()); }
    static void FrameWithKey(int key) {
        Platform_InjectKey(key, true);
        Platform_PollInput();
        ASSERT_TRUE(Game_Frame());
        Platform_InjectKey(key, false);
        Platform_PollInput();
    }
    static Frame Read() {
        Frame f;
        EXPECT_TRUE(f.Read());
        return f;
    }
    static void DestroyHqsOf(int faction) {
        int n = 0;
        Building *b = EntityManager_GetAllBuildings(&n);
        for (int i = 0; i < n; i++)
            if (b[i].active && b[i].faction == faction && b[i].type == BUILDING_SUPERCOMPUTE_HQ)
                EntityManager_DestroyBuilding(b[i].id);
    }
};

// ---------------------------------------------------------------- world layers

TEST_F(WorldViewTest, RelayNodeShowsItsCaptureBarAndLabel) {
    int count = 0;
    RelayNode *nodes = Territory_GetNodes(&count);
    ASSERT_EQ(count, 4);
    RelayNode &n = nodes[1];  // neutral, far from every starting unit
    ASSERT_EQ(n.owner, 0);
    TerrainGrid_RevealAll(true);  // no fog over the node
    struct Case {
        float capture;
        int lean;  // the faction below zero: 2 red, 3 green
        Color bar;
    };
    const Case cases[] = {
        {60.0f, 2, {0, 220, 255, 255}}, {-40.0f, 2, {255, 45, 65, 255}}, {-40.0f, 3, {46, 204, 113, 255}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.capture << " leaning " << c.lean);
        // A moment's push from the leaning side sets whom the meter leans to.
        const Vector2 centre = {(n.tileX + 1) * 48.0f, (n.tileY + 1) * 48.0f};
        Unit *pusher = EntityManager_SpawnUnit(UNIT_WORM_PROBE, c.lean, centre.x, centre.y);
        ASSERT_NE(pusher, nullptr);
        n.capture = 0.0f;
        int unitCount = 0;
        const Unit *units = EntityManager_GetAllUnits(&unitCount);
        Territory_Update(0.1f, units, unitCount);
        EntityManager_DestroyUnit(pusher->id);
        ASSERT_EQ(Territory_GetLeaning(1), c.lean);
        n.capture = c.capture;
        g_cam.target = {(n.tileX + 1) * 48.0f, (n.tileY + 1) * 48.0f};
        Frame1();
        const Frame f = Read();
        // The meter: 6 rows from 48 above the centre, 30 px per 100 points,
        // filled from the tick toward the leading side.
        const float p = n.capture;  // after this frame's capture step
        const int barRow = 450 - 48 + 3;
        const Extent bar = ColourExtent(f, c.bar, 2, barRow, barRow + 1, 760, 840);
        ASSERT_GT(bar.count, 0);
        const int expectW = (int)lroundf(30.0f * fabsf(p) / 100.0f);
        if (p > 0) {
            EXPECT_NEAR(bar.minX, 800, 1);
            EXPECT_NEAR(bar.maxX, 800 + expectW - 1, 1);
        } else {
            EXPECT_NEAR(bar.minX, 800 - expectW, 1);
            EXPECT_NEAR(bar.maxX, 799, 1);
        }
        // The label "中继节点 #2" in steel, centred 18 above the meter.
        char label[32];
        snprintf(label, sizeof label, "中继节点 #%d", n.id);
        const float w = FontRenderer_MeasureText(label, 13.0f);
        const Extent text = ColourExtent(f, {160, 180, 200, 255}, 30, 450 - 48 - 18, 450 - 48 - 18 + 14, 700, 900);
        EXPECT_GT(text.count, 40);
        EXPECT_GE(text.minX, (int)(800 - w / 2) - 2);
        EXPECT_LE(text.maxX, (int)(800 + w / 2) + 2);
        EXPECT_GT(text.maxX - text.minX, (int)(w * 0.8f));
    }
}

// Another player's building stays hidden until its corner tile has been
// explored; its unit is hidden outside the local sight until F1 reveals the
// whole field.
TEST_F(WorldViewTest, FogHidesEnemiesUntilF1RevealsAll) {
    // Fog memory outlives a match: start from a fresh terrain grid.
    TerrainGrid_Close();
    TerrainGrid_Init();
    MatchSetup_Reset(false);
    // A building on unexplored ground: hidden, then shown by reveal-all.
    const Vector2 site = {1800.0f, 600.0f};
    ASSERT_EQ(TerrainGrid_GetFogState((int)site.x / 48, (int)site.y / 48), FOG_UNEXPLORED);
    g_cam.target = {site.x + 24.0f, site.y + 24.0f};
    Frame1();
    const Frame emptyB = Read();
    Building *b = EntityManager_SpawnBuilding(BUILDING_LASER_TURRET, 3, (int)site.x / 48, (int)site.y / 48, true);
    ASSERT_NE(b, nullptr);
    const int buildingId = b->id;
    Frame1();
    EXPECT_EQ(ChangedPixels(emptyB, Read(), 770, 420, 830, 480), 0);
    TerrainGrid_RevealAll(true);
    Frame1();
    const Frame revealedB = Read();
    EntityManager_DestroyBuilding(buildingId);
    Frame1();
    EXPECT_GT(ChangedPixels(revealedB, Read(), 770, 420, 830, 480), 100);
    TerrainGrid_RevealAll(false);

    // A unit out of sight: hidden until F1 reveals all, hidden again after.
    const Vector2 spot = {1700.0f, 300.0f};  // never seen by the starting units
    g_cam.target = spot;
    Frame1();
    // Explored by the reveal above, out of sight now.
    ASSERT_EQ(TerrainGrid_GetFogState((int)spot.x / 48, (int)spot.y / 48), FOG_EXPLORED);
    const Frame empty = Read();

    // Faction 3: another player the computer opponent never commands.
    Unit *enemy = EntityManager_SpawnUnit(UNIT_TROJAN_INJECTOR, 3, spot.x, spot.y);
    ASSERT_NE(enemy, nullptr);
    const int enemyId = enemy->id;
    Frame1();
    EXPECT_EQ(ChangedPixels(Read(), empty, 760, 410, 840, 490), 0);

    FrameWithKey(KEY_F1);
    ASSERT_TRUE(TerrainGrid_IsRevealedAll());
    EXPECT_STREQ(g_hud.toastText, "全战场迷雾全景透视已开启");
    EXPECT_TRUE(g_hud.toastColor.r == 0 && g_hud.toastColor.g == 220 && g_hud.toastColor.b == 255);
    const Frame shown = Read();
    EntityManager_DestroyUnit(enemyId);
    Frame1();
    EXPECT_GT(ChangedPixels(shown, Read(), 760, 410, 840, 490), 100);  // the unit itself

    FrameWithKey(KEY_F1);
    EXPECT_FALSE(TerrainGrid_IsRevealedAll());
    EXPECT_STREQ(g_hud.toastText, "全域雷达迷雾遮蔽已恢复");
}

TEST_F(WorldViewTest, MoveMarkerFadesFrameByFrame) {
    TerrainGrid_RevealAll(true);  // the marker lies under the fog
    g_cam.target = {1000.0f, 1000.0f};
    g_moveMarkerPos = g_cam.target;
    Frame1();
    const Color under = Read().At(800, 450);
    // The timer runs on wall time: 0.05 s a frame here.
    Platform_SetFrameTime(0.05f);
    g_moveMarkerTimer = 0.65f;
    for (int frame = 1; frame <= 14; frame++) {
        SCOPED_TRACE(frame);
        Frame1();
        const float timer = 0.65f - 0.05f * frame;
        const Color centre = Read().At(800, 450);
        if (timer > 1e-4f) {
            const int alpha = (int)(200.0f * timer / 0.6f);
            EXPECT_TRUE(Near(centre, Blend({0, 220, 255, 255}, alpha, under), 3)) << alpha;
        } else {
            EXPECT_TRUE(Near(centre, under, 0));
        }
    }
}

TEST_F(WorldViewTest, EffectsAndTrailsShowAlsoInADecidedMatch) {
    TerrainGrid_RevealAll(true);  // effects lie under the fog
    g_cam.target = {1000.0f, 1000.0f};
    Frame1();
    const Frame before = Read();
    FXManager_SpawnExplosion(1000.0f, 1000.0f, 40.0f, {0, 220, 255, 255});
    Frame1();
    EXPECT_GT(ChangedPixels(Read(), before, 760, 410, 840, 490), 100);

    // Decided: the simulation stands still, the drill shell stays where it
    // is, and its trail smoke keeps coming.
    DestroyHqsOf(2);
    Combat_SpawnProjectile({1000.0f, 1000.0f}, {2000.0f, 1000.0f}, 1, 1, 10.0f, 0.0f);
    Frame1();
    ASSERT_TRUE(g_match.over);
    int n = 0;
    const Projectile *shots = Combat_GetProjectiles(&n);
    const Projectile *shot = nullptr;
    for (int i = 0; i < n; i++)
        if (shots[i].active && shots[i].kind == 1) shot = &shots[i];
    ASSERT_NE(shot, nullptr);
    const Vector2 at = shot->pos;
    auto smokeAtTail = [&] {
        int count = 0;
        const FxParticle *p = FXManager_GetParticles(nullptr);
        for (int i = 0; i < FX_MAX_PARTICLES; i++)
            count += p[i].active && p[i].color.r == 90 && p[i].color.g == 100 && fabsf(p[i].pos.x - (at.x - 4.5f)) < 1.0f;
        return count;
    };
    const int smoke0 = smokeAtTail();
    for (int i = 0; i < 10; i++) Frame1();
    EXPECT_EQ(shot->pos.x, at.x);
    EXPECT_GE(smokeAtTail(), smoke0 + 3);
}

// ---------------------------------------------------------------- the HUD's share

TEST_F(WorldViewTest, PlacementTileNeedsTheWholeFootprintOnFreeGround) {
    const int n = Config_GetMapSizeTiles();
    struct Case {
        Vector2 world;
        int type, tx, ty;
        bool valid;
    };
    const Case cases[] = {
        {{100.0f, 100.0f}, BUILDING_SUPERCOMPUTE_HQ, 2, 2, true},
        {{(n - 3) * 48.0f + 1.0f, 100.0f}, BUILDING_SUPERCOMPUTE_HQ, n - 3, 2, true},
        {{(n - 2) * 48.0f + 1.0f, 100.0f}, BUILDING_SUPERCOMPUTE_HQ, n - 2, 2, false},  // 3 x 3 past the edge
        {{100.0f, (n - 2) * 48.0f + 1.0f}, BUILDING_SUPERCOMPUTE_HQ, 2, n - 2, false},
        {{-60.0f, 100.0f}, BUILDING_LASER_TURRET, -2, 2, false},
        {{-10.0f, 100.0f}, BUILDING_LASER_TURRET, -1, 2, false},  // rounded down: just off the map
        {{10.0f, 100.0f}, BUILDING_LASER_TURRET, 0, 2, true},
        {{NAN, 100.0f}, BUILDING_LASER_TURRET, -1, 2, false},
        {{8 * 48.0f + 5.0f, 8 * 48.0f + 5.0f}, BUILDING_LASER_TURRET, 8, 8, false},  // on the own HQ
        {{100.0f, 100.0f}, 99, 2, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.world.x << "," << c.world.y << " type " << c.type);
        int tx = -99, ty = -99;
        EXPECT_EQ(WorldView_GetPlacementTile(c.world, c.type, &tx, &ty), c.valid);
        EXPECT_EQ(tx, c.tx);
        EXPECT_EQ(ty, c.ty);
    }
}

// The selected building's frame, the placement ghost and the strike
// reticle, drawn from the HUD's state handed in.
TEST_F(WorldViewTest, HudOverlaysInTheWorld) {
    TerrainGrid_RevealAll(true);
    int unitCount = 0, buildingCount = 0, nodeCount = 0;
    const Unit *units = EntityManager_GetAllUnits(&unitCount);
    const Building *buildings = EntityManager_GetAllBuildings(&buildingCount);
    const RelayNode *nodes = Territory_GetNodes(&nodeCount);
    int hq = -1;
    for (int i = 0; i < buildingCount; i++)
        if (buildings[i].active && buildings[i].faction == 1 && buildings[i].type == BUILDING_SUPERCOMPUTE_HQ) hq = i;
    ASSERT_GE(hq, 0);
    const Building &b = buildings[hq];
    g_cam.target = {b.tileX * 48.0f + 72.0f, b.tileY * 48.0f + 72.0f};
    g_cam.offset = {800.0f, 450.0f};
    g_cam.zoom = 1.0f;
    auto draw = [&](WorldViewHud hud) {
        BeginDrawing();
        ClearBackground({14, 20, 28, 255});
        WorldView_DrawWorld(SW, SH, units, unitCount, buildings, buildingCount, nodes, nodeCount, &hud);
        EndDrawing();
        return Read();
    };
    const Frame plain = draw({-1, false, 0, false});

    // A 2-pixel frame 3 units outside the footprint, in the faction's cyan.
    const Frame framed = draw({hq, false, 0, false});
    const Vector2 corner = GetWorldToScreen2D({b.tileX * 48.0f - 3.0f, b.tileY * 48.0f - 3.0f}, g_cam);
    const int left = (int)corner.x, midY = 450;
    EXPECT_TRUE(Near(framed.At(left, midY), {0, 220, 255, 255}, 3));
    EXPECT_TRUE(Near(framed.At(left + 1, midY), {0, 220, 255, 255}, 3));
    EXPECT_FALSE(Near(plain.At(left, midY), {0, 220, 255, 255}, 30));

    // The ghost at the mouse tile: cyan on free ground, red on the HQ.
    auto tint = [&](const Frame &f, int x0, int y0) {
        int cyan = 0, red = 0;
        for (int y = y0; y < y0 + 48; y++)
            for (int x = x0; x < x0 + 48; x++) {
                const Color c = f.At(x, y);
                cyan += c.b > c.r + 60;
                red += c.r > c.b + 60;
            }
        return cyan - red;
    };
    MoveMouse(1100.0f, 700.0f);  // free ground below-right of the HQ
    const Vector2 freeW = GetScreenToWorld2D({1100.0f, 700.0f}, g_cam);
    ASSERT_TRUE(WorldView_GetPlacementTile(freeW, BUILDING_LASER_TURRET, nullptr, nullptr));
    const Vector2 freeTile = GetWorldToScreen2D({(int)(freeW.x / 48) * 48.0f, (int)(freeW.y / 48) * 48.0f}, g_cam);
    const Frame ghostOk = draw({-1, true, BUILDING_LASER_TURRET, false});
    EXPECT_GT(tint(ghostOk, (int)freeTile.x, (int)freeTile.y), tint(plain, (int)freeTile.x, (int)freeTile.y) + 200);
    MoveMouse(800.0f, 450.0f);  // over the HQ
    const Frame ghostBad = draw({-1, true, BUILDING_LASER_TURRET, false});
    const Vector2 hqTile = GetWorldToScreen2D({(float)(int)(g_cam.target.x / 48) * 48.0f, (float)(int)(g_cam.target.y / 48) * 48.0f}, g_cam);
    EXPECT_LT(tint(ghostBad, (int)hqTile.x, (int)hqTile.y), tint(plain, (int)hqTile.x, (int)hqTile.y) - 200);

    // The reticle: lines 180 either side of the mouse's world point, rings
    // of 180 and 90.
    MoveMouse(600.0f, 400.0f);
    const Frame aim = draw({-1, false, 0, true});
    const Color cyan = {0, 220, 255, 255};
    // Some pixel within `r` of (x, y) has the colour (thin strokes land on
    // one side of a pixel edge).
    auto anyNear = [&](const Frame &f, int x, int y, int r, Color c, int tol) {
        for (int dy = -r; dy <= r; dy++)
            for (int dx = -r; dx <= r; dx++)
                if (Near(f.At(x + dx, y + dy), c, tol)) return true;
        return false;
    };
    EXPECT_TRUE(anyNear(aim, 600 + 100, 400, 1, cyan, 3));   // horizontal line
    EXPECT_TRUE(anyNear(aim, 600, 400 - 150, 1, cyan, 3));   // vertical line
    EXPECT_FALSE(anyNear(aim, 600 + 195, 400, 1, cyan, 40));  // ends at 180
    EXPECT_TRUE(anyNear(aim, 600 + 127, 400 + 127, 2, cyan, 3));  // outer ring, 180 / sqrt 2 on the diagonal
    // The inner ring at 90, in cyan at alpha 120.
    const Color innerRing = Blend(cyan, 120, plain.At(600 - 64, 400 + 64));
    EXPECT_TRUE(anyNear(aim, 600 - 64, 400 + 64, 2, innerRing, 6));
    EXPECT_FALSE(anyNear(plain, 600 + 100, 400, 1, cyan, 3));
    MoveMouse(800.0f, 450.0f);
}

// ---------------------------------------------------------------- result panel

TEST_F(WorldViewTest, ResultPanelAfterVictoryDefeatAndANetworksEnd) {
    const float s = Config_GetUIScale(0, SW, SH);
    ASSERT_FLOAT_EQ(s, 1.25f);
    const float panelY = SH / 2.0f - 90.0f * s;
    struct Case {
        int loser;
        const char *title;
        const char *text;
        Color titleColour, edge;
    };
    const Case cases[] = {
        {2, "战 役 大 捷", "敌方核心已彻底歼灭，战役取得胜利！", {45, 250, 110, 255}, {0, 220, 255, 255}},
        {1, "战 役 失 利", "我方核心遭受破坏沦陷，战役宣告失败！", {255, 50, 50, 255}, {255, 50, 50, 255}},
        // No core fell: the network ended the match here (loser 0).
        {0, "对 局 结 束", "主机已离开，对局结束", {255, 205, 10, 255}, {255, 205, 10, 255}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        MatchSetup_Reset(false);
        g_cam.target = {1000.0f, 1000.0f};
        Frame1();
        const Frame live = Read();
        if (c.loser > 0) DestroyHqsOf(c.loser);
        else MatchEngine_EndByNetwork(0, c.text);
        Frame1();
        ASSERT_TRUE(g_match.over);
        const Frame f = Read();

        // Dimmed outside the panel.
        const Color corner = f.At(20, 20), was = live.At(20, 20);
        EXPECT_LE(corner.r, was.r * 100 / 255 + 2);
        EXPECT_LE(corner.g, was.g * 100 / 255 + 2);
        // The outline on the panel's left edge.
        const Extent edge = ColourExtent(f, c.edge, 30, SH / 2 - 5, SH / 2 + 5, 440, 460);
        EXPECT_GT(edge.count, 5);
        EXPECT_NEAR(edge.minX, (int)(800 - 280 * s), 2);

        // Title, message and hint, each centred and as wide as measured.
        struct Line {
            const char *text;
            bool title;
            float y, size;
            Color colour;
        };
        const Line lines[] = {{c.title, true, 24.0f, 30.0f, c.titleColour},
                              {c.text, false, 74.0f, 15.0f, {160, 180, 200, 255}},
                              {"按 [R] 重新开始  |  按 [ESC] 返回主菜单", false, 124.0f, 15.0f, {255, 205, 10, 255}}};
        for (const Line &l : lines) {
            SCOPED_TRACE(l.text);
            const float size = l.size * s;
            const float w = l.title ? FontRenderer_MeasureTextTitle(l.text, size) : FontRenderer_MeasureText(l.text, size);
            const int y0 = (int)(panelY + l.y * s);
            const Extent e = ColourExtent(f, l.colour, 40, y0, y0 + (int)size + 2, 450, 1150);
            // Ink lies within the measured box; the last glyph's right
            // bearing (a full-width "！") may leave part of a cell empty.
            EXPECT_GT(e.count, 60);
            EXPECT_GE(e.minX, 800 - w / 2 - 2);
            EXPECT_LE(e.minX, 800 - w / 2 + 4);
            EXPECT_LE(e.maxX, 800 + w / 2 + 2);
            EXPECT_GE(e.maxX, 800 + w / 2 - 0.6f * size);
        }
    }
}

// ---------------------------------------------------------------- camera

TEST_F(WorldViewTest, WheelZoomKeepsTheWorldPointUnderTheMouse) {
    struct Case {
        Vector2 mouse;
        float zoom0, steps, zoom1;
    };
    const Case cases[] = {
        {{300, 200}, 1.0f, 1.0f, 1.12f},  {{1200, 700}, 1.0f, -2.0f, 0.76f}, {{500, 600}, 2.15f, 1.0f, 2.2f},
        {{900, 300}, 0.5f, -1.0f, 0.45f}, {{700, 400}, 2.2f, 3.0f, 2.2f},    {{400, 800}, 0.45f, -2.0f, 0.45f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.zoom0 << " by " << c.steps);
        g_cam.target = {1100.0f, 1100.0f};
        g_cam.zoom = c.zoom0;
        MoveMouse(c.mouse.x, c.mouse.y);
        const Vector2 before = GetScreenToWorld2D(c.mouse, g_cam);
        Platform_InjectWheel(c.steps);
        Platform_PollInput();
        Frame1();
        EXPECT_NEAR(g_cam.zoom, c.zoom1, 1e-5f);
        const Vector2 after = GetScreenToWorld2D(c.mouse, g_cam);
        EXPECT_NEAR(after.x, before.x, 0.01f);
        EXPECT_NEAR(after.y, before.y, 0.01f);
        Frame1();  // the wheel move is used once
        EXPECT_NEAR(g_cam.zoom, c.zoom1, 1e-5f);
    }
}

TEST_F(WorldViewTest, TargetIsClampedToTheMapPlusAMargin) {
    const float edge = Config_GetMapSizeTiles() * 48.0f;
    struct Case {
        Vector2 in, out;
    };
    const Case cases[] = {{{-500.0f, 99999.0f}, {-50.0f, edge + 50.0f}},
                          {{edge + 49.0f, -49.0f}, {edge + 49.0f, -49.0f}},
                          {{99999.0f, -1000.0f}, {edge + 50.0f, -50.0f}}};
    for (const Case &c : cases) {
        g_cam.target = c.in;
        Frame1();
        EXPECT_FLOAT_EQ(g_cam.target.x, c.out.x);
        EXPECT_FLOAT_EQ(g_cam.target.y, c.out.y);
    }
    EXPECT_EQ(g_cam.offset.x, 800.0f);
    EXPECT_EQ(g_cam.offset.y, 450.0f);
}

// Arrow keys pan 750 / zoom world units per second of clamped frame time,
// whatever the game speed, and also once the match is decided.
TEST_F(WorldViewTest, PanSpeedFollowsFrameTimeNotGameSpeed) {
    struct Case {
        int key;
        int speed;
        float frameTime, zoom;
        bool decided;
        Vector2 move;
    };
    const Case cases[] = {
        {KEY_RIGHT, 1, 0.016f, 1.0f, false, {12.0f, 0.0f}}, {KEY_RIGHT, 4, 0.016f, 1.0f, false, {12.0f, 0.0f}},
        {KEY_LEFT, 2, 0.016f, 2.0f, false, {-6.0f, 0.0f}},  {KEY_UP, 1, 0.2f, 1.0f, false, {0.0f, -37.5f}},
        {KEY_DOWN, 4, 0.02f, 0.5f, false, {0.0f, 30.0f}},   {KEY_RIGHT, 4, 0.016f, 1.0f, true, {12.0f, 0.0f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "key " << c.key << " speed " << c.speed << " decided " << c.decided);
        MatchSetup_Reset(false);
        if (c.decided) {
            DestroyHqsOf(2);
            Frame1();
            ASSERT_TRUE(g_match.over);
        }
        HUDView_SetGameSpeed(&g_hud, (float)(c.speed));
        Platform_SetFrameTime(c.frameTime);
        g_cam.zoom = c.zoom;
        g_cam.target = {1000.0f, 1000.0f};
        Platform_InjectKey(c.key, true);
        Platform_PollInput();
        Frame1();
        EXPECT_NEAR(g_cam.target.x - 1000.0f, c.move.x, 1e-3f);
        EXPECT_NEAR(g_cam.target.y - 1000.0f, c.move.y, 1e-3f);
        Platform_InjectKey(c.key, false);
        Platform_PollInput();
        HUDView_SetGameSpeed(&g_hud, (float)(1));
        Platform_SetFrameTime(0.016f);
    }
}

TEST_F(WorldViewTest, EdgeScrollingOnlyWhileTheMatchRuns) {
    struct Case {
        Vector2 mouse, move;
    };
    const Case cases[] = {{{0, 450}, {-12, 0}},    {{18, 450}, {-12, 0}},     {{19, 450}, {0, 0}},
                          {{1599, 450}, {12, 0}},  {{800, 5}, {0, -12}},      {{800, 882}, {0, 12}},
                          {{10, 10}, {-12, -12}},  {{1590, 890}, {12, 12}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mouse.x << "," << c.mouse.y);
        MoveMouse(c.mouse.x, c.mouse.y);
        g_cam.target = {1000.0f, 1000.0f};
        Frame1();
        EXPECT_NEAR(g_cam.target.x - 1000.0f, c.move.x, 1e-3f);
        EXPECT_NEAR(g_cam.target.y - 1000.0f, c.move.y, 1e-3f);
    }
    DestroyHqsOf(2);
    Frame1();
    ASSERT_TRUE(g_match.over);
    MoveMouse(0.0f, 0.0f);
    g_cam.target = {1000.0f, 1000.0f};
    Frame1();
    EXPECT_EQ(g_cam.target.x, 1000.0f);
    EXPECT_EQ(g_cam.target.y, 1000.0f);
}

TEST_F(WorldViewTest, MiddleDragMovesTheViewWithTheMouse) {
    g_cam.zoom = 2.0f;
    g_cam.target = {1000.0f, 1000.0f};
    Platform_InjectMouseButton(MOUSE_BUTTON_MIDDLE, true);
    Platform_PollInput();
    Frame1();
    EXPECT_EQ(g_cam.target.x, 1000.0f);
    MoveMouse(830.0f, 430.0f);
    Frame1();
    // Dragging the ground along: the view moves against the mouse.
    EXPECT_NEAR(g_cam.target.x, 1000.0f - 30.0f / 2.0f, 1e-3f);
    EXPECT_NEAR(g_cam.target.y, 1000.0f + 20.0f / 2.0f, 1e-3f);
    Platform_InjectMouseButton(MOUSE_BUTTON_MIDDLE, false);
    Platform_PollInput();
    MoveMouse(700.0f, 400.0f);
    const Vector2 t = g_cam.target;
    Frame1();
    EXPECT_EQ(g_cam.target.x, t.x);
    EXPECT_EQ(g_cam.target.y, t.y);
}

// ---------------------------------------------------------------- F2

// The injection is an order like any other: it reaches the stocks at the
// next tick (and is in the match's record), up to the caps.
TEST_F(WorldViewTest, F2InjectsResourcesUpToTheCaps) {
    Frame1();
    ASSERT_FALSE(g_match.over);
    g_playerEcon.chips = 100.0f;
    g_playerEcon.compute = 50.0f;
    g_playerEcon.power = 0.0f;
    const float enemyChips = g_enemyEcon.chips;
    FrameWithKey(KEY_F2);
    MatchEngine_RunTicks(1);
    // One tick of income and upkeep on top, at most.
    EXPECT_NEAR(g_playerEcon.chips, fminf(900.0f, g_playerEcon.chipCap), 5.0f);
    EXPECT_NEAR(g_playerEcon.compute, fminf(850.0f, g_playerEcon.computeCap), 5.0f);
    EXPECT_NEAR(g_playerEcon.power, fminf(500.0f, g_playerEcon.powerCap), 5.0f);
    EXPECT_NEAR(g_enemyEcon.chips, enemyChips, 5.0f);
    EXPECT_STREQ(g_hud.toastText, "战略资材应急注入 (+800 芯片 / +800 算力 / +500 GW)");
    EXPECT_TRUE(g_hud.toastColor.r == 255 && g_hud.toastColor.g == 205 && g_hud.toastColor.b == 10);
    const MatchRecord *r = MatchEngine_GetRecord();
    ASSERT_GT(r->orderCount, 0);
    EXPECT_EQ(r->orders[r->orderCount - 1].kind, PLAYER_ORDER_INJECT);

    // Full storage takes nothing beyond the caps.
    FrameWithKey(KEY_F2);
    MatchEngine_RunTicks(1);
    EXPECT_LE(g_playerEcon.chips, g_playerEcon.chipCap);
    EXPECT_LE(g_playerEcon.compute, g_playerEcon.computeCap);
    EXPECT_LE(g_playerEcon.power, g_playerEcon.powerCap);
}

}  // namespace
