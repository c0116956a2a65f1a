// What draws the window: the renderer's name, whether its pixels are made on
// the CPU, multisampling and vsync. Multisampling is asked for only where a
// graphics card draws: a software rasteriser opens without it even when the
// game's flags ask for 4x.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/platform_sys.h"
#include "support/video_driver.h"

namespace {

// Opens a window under `driver` with the game's flags, reads the info back
// and closes it again; the driver the environment had is restored.
bool OpenAndRead(const char *driver, PlatformRenderInfo *info) {
    ScopedVideoDriver scoped(driver);
    SetConfigFlags(FLAG_MSAA_4X_HINT | FLAG_VSYNC_HINT);
    InitWindow(320, 200, "render info");
    const bool ok = IsWindowReady() && Platform_GetRenderInfo(info);
    CloseWindow();
    SetConfigFlags(0);
    return ok;
}

TEST(RenderInfo, NoWindowNoInfo) {
    PlatformRenderInfo info;
    std::memset(&info, 0x5A, sizeof info);
    EXPECT_FALSE(Platform_GetRenderInfo(&info));
    EXPECT_STREQ(info.name, "");
    EXPECT_FALSE(info.softwareRaster);
    EXPECT_EQ(info.msaaSamples, 0);
    EXPECT_FALSE(Platform_GetRenderInfo(nullptr));
}

TEST(RenderInfo, SoftwareRendererDrawsOnTheCpuWithoutMultisampling) {
    PlatformRenderInfo info{};
    ASSERT_TRUE(OpenAndRead("dummy", &info));
    EXPECT_STREQ(info.name, "software");
    EXPECT_TRUE(info.softwareRaster);
    EXPECT_EQ(info.msaaSamples, 0);
}

// Under the offscreen driver SDL's GL renderer runs on whatever GL the
// machine has. A software GL (Mesa's llvmpipe here) must come up without
// multisampling although 4x was asked for; a graphics card keeps what it
// granted.
TEST(RenderInfo, MultisamplingOnlyOnAGraphicsCard) {
    PlatformRenderInfo info{};
    ASSERT_TRUE(OpenAndRead("offscreen", &info));
    if (std::strcmp(info.name, "opengl") != 0) GTEST_SKIP() << "no GL renderer here (" << info.name << ")";
    if (!info.softwareRaster) GTEST_SKIP() << "a graphics card draws here; its multisampling is its own";
    EXPECT_EQ(info.msaaSamples, 0);
}

}  // namespace
