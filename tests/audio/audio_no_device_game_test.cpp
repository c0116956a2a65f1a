// Without any audio device the whole game starts, logs the one warning and
// plays on in silence: frames run, the match advances, every sound request
// is harmless. (One window per process, so this is its own executable.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "audio/audio_system.h"
#include "platform/platform.h"
#include "platform/platform_test.h"
#include "shell/game.h"
#include "ui/hud_view.h"
#include "ui/main_menu.h"
#include "sim/entity_manager.h"
#include "support/no_audio_device.h"

namespace {

TEST(AudioNoDeviceGame, StartsWarnsAndPlaysSilently) {
    std::string log = RunWithoutAudioDevice(Game_Init);

    EXPECT_NE(log.find("WARNING: [AudioSystem] Audio device could not be initialized."), std::string::npos) << log;
    EXPECT_EQ(log.find("[AudioSystem] Procedural"), std::string::npos) << log;
    EXPECT_FALSE(AudioSystem_IsReady());

    int buildings = 0;
    EntityManager_GetAllBuildings(&buildings);
    ASSERT_GT(buildings, 0) << "the background match did not start";

    // The player starts the campaign from the title screen.
    MainMenu_CloseMenus(&g_menu);
    Platform_SetFrameTime(0.016f);
    HUDView_SetGameSpeed(&g_hud, (float)(4));
    float before = g_hud.matchTime;
    for (int frame = 0; frame < 600; frame++) {
        ASSERT_TRUE(Game_Frame()) << "frame " << frame;
        if (frame % 50 == 0) {
            for (int id = -1; id <= SFX_COUNT; id++) AudioSystem_PlaySFX(id);
            AudioSystem_ToggleMute();
        }
    }
    // 600 frames of 16 ms at four times speed: about 38 s of match.
    EXPECT_GT(g_hud.matchTime - before, 30.0f);
    for (int id = 0; id < SFX_COUNT; id++) EXPECT_EQ(AudioSystem_GetSFXVoiceIndex(id), 0) << "id " << id;
    EXPECT_FALSE(AudioSystem_IsReady());

    Platform_SetFrameTime(-1.0f);
    testing::internal::CaptureStderr();
    Game_Shutdown();
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("[AudioSystem]"), std::string::npos) << log;
}

}  // namespace
