// A window is never seen black: it opens hidden and is shown by the first
// EndDrawing, together with that first picture, on the software renderer
// and on GL, windowed and fullscreen. A window asked to stay hidden stays
// hidden.
#include <gtest/gtest.h>

#include <vector>

#include "platform/platform.h"
#include "platform/platform_query.h"
#include "platform/platform_test.h"
#include "support/video_driver.h"

namespace {

struct ShowCase {
    const char *driver;  // dummy: software renderer; offscreen: GL
    unsigned int flags;
    bool shownAfterFirstPicture;
};

const ShowCase S_CASES[] = {
    {"dummy", FLAG_WINDOW_RESIZABLE, true},
    {"dummy", FLAG_FULLSCREEN_MODE, true},
    {"dummy", FLAG_WINDOW_HIDDEN, false},
    {"offscreen", FLAG_WINDOW_RESIZABLE | FLAG_MSAA_4X_HINT | FLAG_VSYNC_HINT, true},
    {"offscreen", FLAG_FULLSCREEN_MODE | FLAG_VSYNC_HINT, true},
    {"offscreen", FLAG_WINDOW_HIDDEN, false},
};

TEST(WindowShow, HiddenUntilTheFirstPictureThenShownWithIt) {
    const Color picture = {40, 160, 90, 255};
    for (const ShowCase &c : S_CASES) {
        SCOPED_TRACE(testing::Message() << c.driver << " flags " << c.flags);
        ScopedVideoDriver scoped(c.driver);
        SetConfigFlags(c.flags);
        InitWindow(320, 200, "show test");
        ASSERT_TRUE(IsWindowReady());
        PlatformWindowInfo info{};
        ASSERT_TRUE(Platform_QueryWindow(&info));
        EXPECT_FALSE(info.shown) << "mapped before any picture";
        EXPECT_EQ(info.fullscreen, (c.flags & FLAG_FULLSCREEN_MODE) != 0);

        // Work before the first picture (fonts, sounds, sprites) leaves it hidden.
        Platform_PollInput();
        ASSERT_TRUE(Platform_QueryWindow(&info));
        EXPECT_FALSE(info.shown);

        BeginDrawing();
        ClearBackground(picture);
        EndDrawing();
        ASSERT_TRUE(Platform_QueryWindow(&info));
        EXPECT_EQ(info.shown, c.shownAfterFirstPicture);
        // What was presented as the window appeared is the picture.
        const int w = GetScreenWidth(), h = GetScreenHeight();
        std::vector<unsigned char> rgba((size_t)w * (size_t)h * 4u);
        ASSERT_TRUE(Platform_ReadFrame(rgba.data(), w, h));
        const size_t mid = ((size_t)(h / 2) * (size_t)w + (size_t)(w / 2)) * 4u;
        EXPECT_EQ(rgba[mid + 0], picture.r);
        EXPECT_EQ(rgba[mid + 1], picture.g);
        EXPECT_EQ(rgba[mid + 2], picture.b);

        // Later pictures keep it as it is.
        BeginDrawing();
        ClearBackground(picture);
        EndDrawing();
        ASSERT_TRUE(Platform_QueryWindow(&info));
        EXPECT_EQ(info.shown, c.shownAfterFirstPicture);
        CloseWindow();
        SetConfigFlags(0);
    }
}

}  // namespace
