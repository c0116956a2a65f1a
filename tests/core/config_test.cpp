// Configuration helpers: the UI scale rule and the map edge.
#include <gtest/gtest.h>

#include "core/config.h"

TEST(ConfigUIScale, AutomaticPresetAndWidthLimit) {
    struct Case {
        int setting, w, h;
        float expected;
    };
    const Case cases[] = {
        {0, 1920, 1080, 1.5f},           // automatic: 1080 / 720
        {0, 1280, 720, 1.0f},            // the design size
        {4, 1600, 900, 1600.0f / 1200},  // the 2.0 preset cut to the width factor
        {4, 1000, 900, 2.0f},            // a narrow screen never lowers the scale
        {0, 1280, 600, 1.0f},            // automatic never drops below 1
        {0, 4000, 2160, 2.5f},           // nor climbs above 2.5 (3.0 before the cap)
        {0, 2400, 2160, 2.0f},           // the width cut also applies to the automatic value
        {1, 1920, 1080, 1.0f},
        {2, 1920, 1080, 1.25f},
        {3, 1920, 1080, 1.5f},
        {3, 1300, 1080, 1300.0f / 1200},
        {5, 1920, 1080, 1.5f},           // unknown settings count as automatic
        {-1, 1280, 720, 1.0f},
        {1, 1100, 720, 1.0f},            // width factor below 1 is ignored
        {4, 1200, 900, 1.0f},            // exactly 1200 wide: w = 1, which is >= 1
    };
    for (const Case &c : cases) {
        EXPECT_FLOAT_EQ(Config_GetUIScale(c.setting, c.w, c.h), c.expected)
            << "setting " << c.setting << " at " << c.w << "x" << c.h;
    }
}

TEST(ConfigMapSize, DefaultsTo48AndRefusesNonPositiveSizes) {
    EXPECT_EQ(Config_GetMapSizeTiles(), 48);
    Config_SetMapSizeTiles(64);
    EXPECT_EQ(Config_GetMapSizeTiles(), 64);
    Config_SetMapSizeTiles(32);
    EXPECT_EQ(Config_GetMapSizeTiles(), 32);
    Config_SetMapSizeTiles(0);
    EXPECT_EQ(Config_GetMapSizeTiles(), 48);
    Config_SetMapSizeTiles(64);
    Config_SetMapSizeTiles(-7);
    EXPECT_EQ(Config_GetMapSizeTiles(), 48);
}

// Only the three map sizes are ever stored: the tables hold 64 tiles and the
// world view multiplies the edge by 48 as an int. Anything else gives 48,
// whatever was set before, so the result depends on the argument alone.
TEST(ConfigMapSize, OnlyTheThreeMapSizesAreKept) {
    struct Case {
        int size, expect;
    } cases[] = {
        {32, 32}, {48, 48}, {64, 64}, {1, 48}, {31, 48}, {33, 48}, {47, 48}, {63, 48},
        {65, 48}, {128, 48}, {44739243, 48}, {2147483647, 48}, {-2147483647 - 1, 48},
    };
    for (int previous : {32, 64}) {
        for (const Case &c : cases) {
            Config_SetMapSizeTiles(previous);
            Config_SetMapSizeTiles(c.size);
            EXPECT_EQ(Config_GetMapSizeTiles(), c.expect) << c.size << " after " << previous;
        }
    }
    Config_SetMapSizeTiles(48);
}

// A room's map index names one of the three sizes; anything else on the
// wire is the standard map.
TEST(ConfigMapSize, RoomIndexToTiles) {
    const int cases[][2] = {{0, 32}, {1, 48}, {2, 64}, {3, 48}, {-1, 48}, {255, 48}};
    for (const auto &c : cases) EXPECT_EQ(Config_MapTilesOfIndex(c[0]), c[1]) << c[0];
    EXPECT_EQ(Config_MapTilesOfIndex(CONFIG_MAP_SIZE_STANDARD), 48);
}
