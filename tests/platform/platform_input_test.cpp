// Window, frame and input through the real SDL event path: injected events
// are seen only after a poll, "pressed" lasts exactly one frame, and the
// window follows quit requests, the exit key and resizes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_test.h"
#include "support/frame.h"

namespace {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        InitWindow(320, 240, "input test");
        ASSERT_TRUE(IsWindowReady());
        Platform_SetFrameTime(1.0f / 60.0f);
    }
    void TearDown() override { CloseWindow(); }

    static void StepFrame() {
        BeginDrawing();
        ClearBackground(BLACK);
        EndDrawing();
    }
};

}  // namespace

// Pressed for exactly one frame, down while held, released for one frame;
// nothing changes before the poll at the end of the frame.
TEST_F(InputTest, KeyPressedExactlyOneFrameAndDownWhileHeld) {
    const int keys[] = {KEY_P, KEY_ENTER, KEY_SPACE, KEY_F1, KEY_LEFT, KEY_SEVEN, KEY_LEFT_SHIFT, KEY_BACKSPACE};
    for (int key : keys) {
        SCOPED_TRACE(key);
        Platform_InjectKey(key, true);
        EXPECT_FALSE(IsKeyPressed(key));  // not yet polled
        StepFrame();
        EXPECT_TRUE(IsKeyPressed(key));
        EXPECT_TRUE(IsKeyDown(key));
        EXPECT_FALSE(IsKeyUp(key));
        StepFrame();
        EXPECT_FALSE(IsKeyPressed(key));
        EXPECT_TRUE(IsKeyDown(key));
        StepFrame();
        EXPECT_TRUE(IsKeyDown(key));
        Platform_InjectKey(key, false);
        StepFrame();
        EXPECT_TRUE(IsKeyReleased(key));
        EXPECT_FALSE(IsKeyDown(key));
        EXPECT_TRUE(IsKeyUp(key));
        StepFrame();
        EXPECT_FALSE(IsKeyReleased(key));
    }
}

// Auto-repeat while held is "pressed repeat" for the frame it arrives in,
// never a fresh press, and queues nothing.
TEST_F(InputTest, AutoRepeatIsNotAPress) {
    Platform_InjectKey(KEY_BACKSPACE, true);
    StepFrame();
    EXPECT_TRUE(IsKeyPressed(KEY_BACKSPACE));
    EXPECT_FALSE(IsKeyPressedRepeat(KEY_BACKSPACE));
    EXPECT_EQ(GetKeyPressed(), KEY_BACKSPACE);
    Platform_InjectKeyRepeat(KEY_BACKSPACE);
    StepFrame();
    EXPECT_FALSE(IsKeyPressed(KEY_BACKSPACE));
    EXPECT_TRUE(IsKeyPressedRepeat(KEY_BACKSPACE));
    EXPECT_TRUE(IsKeyDown(KEY_BACKSPACE));
    EXPECT_EQ(GetKeyPressed(), 0);
    StepFrame();
    EXPECT_FALSE(IsKeyPressedRepeat(KEY_BACKSPACE));
    EXPECT_TRUE(IsKeyDown(KEY_BACKSPACE));
}

// A tap that goes down and up between two polls is still seen as pressed
// (and released) for one frame; presses queue in order.
TEST_F(InputTest, TapWithinOneFrameAndKeyQueue) {
    Platform_InjectKey(KEY_A, true);
    Platform_InjectKey(KEY_A, false);
    Platform_InjectKey(KEY_TWO, true);
    Platform_InjectKey(KEY_ESCAPE, true);
    SetExitKey(0);
    Platform_PollInput();
    EXPECT_TRUE(IsKeyPressed(KEY_A));
    EXPECT_TRUE(IsKeyReleased(KEY_A));
    EXPECT_FALSE(IsKeyDown(KEY_A));
    EXPECT_EQ(GetKeyPressed(), KEY_A);
    EXPECT_EQ(GetKeyPressed(), KEY_TWO);
    EXPECT_EQ(GetKeyPressed(), KEY_ESCAPE);
    EXPECT_EQ(GetKeyPressed(), 0);
    EXPECT_FALSE(WindowShouldClose());  // exit key turned off
    Platform_PollInput();
    EXPECT_EQ(GetKeyPressed(), 0);
    EXPECT_FALSE(IsKeyPressed(KEY_TWO));
    EXPECT_TRUE(IsKeyDown(KEY_TWO));
}

// Typed text arrives as code points in order, CJK included, even when it
// is longer than one SDL text event carries.
TEST_F(InputTest, TypedCharactersArriveInOrder) {
    Platform_InjectText("a中文");
    Platform_InjectText("Z€😀");
    StepFrame();
    const int want[] = {'a', 0x4E2D, 0x6587, 'Z', 0x20AC, 0x1F600};
    for (int cp : want) EXPECT_EQ(GetCharPressed(), cp);
    EXPECT_EQ(GetCharPressed(), 0);
    StepFrame();
    EXPECT_EQ(GetCharPressed(), 0);  // the queue lasts one frame

    // 20 Chinese characters (60 bytes) cross SDL's 32-byte event limit.
    std::string longText;
    for (int i = 0; i < 20; ++i) longText += "中";
    Platform_InjectText(longText.c_str());
    Platform_PollInput();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(GetCharPressed(), 0x4E2D) << i;
    EXPECT_EQ(GetCharPressed(), 0);
}

TEST_F(InputTest, MouseButtonsPositionDeltaAndWheel) {
    Platform_InjectMouseMove(100, 80);
    StepFrame();
    EXPECT_EQ(GetMouseX(), 100);
    EXPECT_EQ(GetMouseY(), 80);
    Platform_InjectMouseMove(130, 70);
    Platform_InjectMouseButton(MOUSE_BUTTON_RIGHT, true);
    Platform_InjectWheel(-2);
    StepFrame();
    Vector2 p = GetMousePosition();
    EXPECT_FLOAT_EQ(p.x, 130);
    EXPECT_FLOAT_EQ(p.y, 70);
    Vector2 d = GetMouseDelta();
    EXPECT_FLOAT_EQ(d.x, 30);
    EXPECT_FLOAT_EQ(d.y, -10);
    EXPECT_FLOAT_EQ(GetMouseWheelMove(), -2);
    EXPECT_TRUE(IsMouseButtonPressed(MOUSE_BUTTON_RIGHT));
    EXPECT_TRUE(IsMouseButtonDown(MOUSE_BUTTON_RIGHT));
    EXPECT_FALSE(IsMouseButtonDown(MOUSE_BUTTON_LEFT));
    StepFrame();
    EXPECT_FALSE(IsMouseButtonPressed(MOUSE_BUTTON_RIGHT));
    EXPECT_TRUE(IsMouseButtonDown(MOUSE_BUTTON_RIGHT));
    EXPECT_FLOAT_EQ(GetMouseWheelMove(), 0);
    EXPECT_FLOAT_EQ(GetMouseDelta().x, 0);
    Platform_InjectMouseButton(MOUSE_BUTTON_RIGHT, false);
    Platform_InjectMouseButton(MOUSE_BUTTON_LEFT, true);
    Platform_InjectMouseButton(MOUSE_BUTTON_MIDDLE, true);
    Platform_InjectWheel(1);
    Platform_InjectWheel(1);
    StepFrame();
    EXPECT_TRUE(IsMouseButtonReleased(MOUSE_BUTTON_RIGHT));
    EXPECT_TRUE(IsMouseButtonUp(MOUSE_BUTTON_RIGHT));
    EXPECT_TRUE(IsMouseButtonPressed(MOUSE_BUTTON_LEFT));
    EXPECT_TRUE(IsMouseButtonPressed(MOUSE_BUTTON_MIDDLE));
    EXPECT_FLOAT_EQ(GetMouseWheelMove(), 2);
    EXPECT_EQ(GetMouseX(), 130);  // a click where the pointer is
}

TEST_F(InputTest, QuitRequestClosesWindow) {
    StepFrame();
    EXPECT_FALSE(WindowShouldClose());
    Platform_InjectQuit();
    EXPECT_FALSE(WindowShouldClose());
    StepFrame();
    EXPECT_TRUE(WindowShouldClose());
}

// Escape closes by default; another exit key replaces it.
TEST_F(InputTest, ExitKeyDefaultsToEscapeAndCanChange) {
    SetExitKey(KEY_Q);
    Platform_InjectKey(KEY_ESCAPE, true);
    StepFrame();
    EXPECT_FALSE(WindowShouldClose());
    EXPECT_TRUE(IsKeyPressed(KEY_ESCAPE));
    Platform_InjectKey(KEY_Q, true);
    StepFrame();
    EXPECT_TRUE(WindowShouldClose());
    CloseWindow();
    InitWindow(320, 240, "input test");
    Platform_InjectKey(KEY_ESCAPE, true);
    StepFrame();
    EXPECT_TRUE(WindowShouldClose());
}

// The screen size follows a resize, for one frame IsWindowResized says so,
// and the finished frame has the new size.
TEST_F(InputTest, ResizeUpdatesScreenSizeAndFrame) {
    const char *driver = getenv("SDL_VIDEODRIVER");
    if (driver && std::string(driver) == "offscreen") GTEST_SKIP() << "offscreen GL surfaces keep their first size";
    EXPECT_EQ(GetScreenWidth(), 320);
    EXPECT_EQ(GetScreenHeight(), 240);
    SetWindowSize(400, 300);
    StepFrame();
    EXPECT_EQ(GetScreenWidth(), 400);
    EXPECT_EQ(GetScreenHeight(), 300);
    EXPECT_TRUE(IsWindowResized());
    BeginDrawing();
    ClearBackground(BLACK);
    DrawRectangle(390, 290, 10, 10, RED);
    EndDrawing();
    EXPECT_FALSE(IsWindowResized());
    Frame f(400, 300);
    ASSERT_TRUE(f.Read());
    EXPECT_FALSE(Frame(320, 240).Read()) << "the old size is refused";
    EXPECT_TRUE(SameColour(f.At(399, 299), RED));
    // The minimum size holds against a smaller request.
    SetWindowMinSize(360, 280);
    SetWindowSize(100, 100);
    StepFrame();
    EXPECT_EQ(GetScreenWidth(), 360);
    EXPECT_EQ(GetScreenHeight(), 280);
}

// A fixed frame time is reported as is; GetTime runs from InitWindow.
TEST_F(InputTest, FrameTimeAndClock) {
    Platform_SetFrameTime(0.02f);
    StepFrame();
    EXPECT_FLOAT_EQ(GetFrameTime(), 0.02f);
    for (int i = 0; i < 5; ++i) StepFrame();
    EXPECT_EQ(GetFPS(), 50);
    double t0 = GetTime();
    EXPECT_GE(t0, 0.0);
    StepFrame();
    EXPECT_GE(GetTime(), t0);
}

// With the limiter on, frames never come faster than the target rate (a
// lower bound on elapsed time, not a speed claim: frames may take longer).
TEST_F(InputTest, FrameLimiterHoldsTheTargetPeriod) {
    Platform_SetFrameTime(-1);
    SetTargetFPS(100);
    StepFrame();
    double t0 = GetTime();
    float sum = 0;
    for (int i = 0; i < 10; ++i) {
        StepFrame();
        sum += GetFrameTime();
    }
    // Deadlines are a period apart and a frame makes up at most half a
    // period of lateness, so ten frames span at least nine and a half.
    EXPECT_GE(GetTime() - t0, 0.0899);
    EXPECT_GE(sum, 0.0899f);
    SetTargetFPS(0);
}

TEST(InputWithoutWindow, QueriesAreZero) {
    Platform_InjectKey(KEY_A, true);
    Platform_PollInput();
    EXPECT_FALSE(IsKeyDown(KEY_A));
    EXPECT_FALSE(IsKeyPressed(-5));
    EXPECT_FALSE(IsKeyDown(PLATFORM_MAX_KEYS + 3));
    EXPECT_FALSE(IsMouseButtonDown(7));
    EXPECT_EQ(GetScreenWidth(), 0);
    EXPECT_EQ(GetTime(), 0.0);
    EXPECT_TRUE(WindowShouldClose());
}
