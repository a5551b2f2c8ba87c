// The cursor and the left button as the real mouse moves and presses, played with xdotool.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "win32_platform.h"
#include "win32_test_support.h"

namespace {

class Win32Mouse : public ::testing::Test {
protected:
    void MoveCursorTo(int x, int y)
    {
        RunXdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
        std::int32_t cx = -1;
        std::int32_t cy = -1;
        EXPECT_TRUE(PollUntil([&] { return platform.GetCursorPos(cx, cy) && cx == x && cy == y; }))
            << "wanted " << x << "," << y << ", cursor at " << cx << "," << cy;
    }

    Win32Platform platform;
};

TEST_F(Win32Mouse, CursorPositionFollowsThePointer)
{
    const int width = platform.ScreenWidth();
    const int height = platform.ScreenHeight();
    for (const Point& p : {Point{100, 200}, Point{0, 0}, Point{width - 1, height - 1}, Point{666, 666}}) {
        MoveCursorTo(p.x, p.y);
    }
}

// The press lands on the virtual desktop's window (it covers the X screen); a press on a window
// that is not Wine's would never reach the button state.
TEST_F(Win32Mouse, LeftButtonBitsFollowPressAndRelease)
{
    MoveCursorTo(platform.ScreenWidth() / 2, platform.ScreenHeight() / 2);
    platform.GetLeftButtonState();
    ASSERT_EQ(platform.GetLeftButtonState(), 0);

    // Never leave the X button held for the tests that come after, whatever fails here.
    struct Release {
        bool pressed = false;
        ~Release()
        {
            if (pressed) {
                RunXdotool("mouseup 1");
            }
        }
    } release;

    release.pressed = true;
    RunXdotool("mousedown 1");
    std::uint16_t state = 0;
    ASSERT_TRUE(PollUntil([&] { return (state = platform.GetLeftButtonState()) != 0; }));
    EXPECT_EQ(state, 0x8001);
    EXPECT_EQ(platform.GetLeftButtonState(), 0x8000);
    EXPECT_EQ(platform.GetLeftButtonState(), 0x8000);

    release.pressed = false;
    RunXdotool("mouseup 1");
    ASSERT_TRUE(PollUntil([&] { return (state = platform.GetLeftButtonState()) != 0x8000; }));
    EXPECT_EQ(state, 0);
    EXPECT_EQ(platform.GetLeftButtonState(), 0);
}

} // namespace
