// The cursor and the buttons as the real mouse moves and presses, played with xdotool.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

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

// The user's choice of the button that clicks, made in this process as the mouse settings make
// it; the buttons as they were come back at the end, whatever fails.
class SwappedButtons {
public:
    explicit SwappedButtons(bool swapped) : before_(::SwapMouseButton(swapped ? TRUE : FALSE) != FALSE) {}
    ~SwappedButtons() { ::SwapMouseButton(before_ ? TRUE : FALSE); }
    SwappedButtons(const SwappedButtons&) = delete;
    SwappedButtons& operator=(const SwappedButtons&) = delete;

private:
    bool before_;
};

// Never leaves an X button held for the tests that come after, whatever fails.
class HeldButtons {
public:
    HeldButtons() = default;
    ~HeldButtons()
    {
        for (int button : held_) {
            Run("mouseup", button);
        }
    }
    HeldButtons(const HeldButtons&) = delete;
    HeldButtons& operator=(const HeldButtons&) = delete;

    void Press(int button)
    {
        held_.push_back(button);
        Run("mousedown", button);
    }
    void Release(int button)
    {
        std::erase(held_, button);
        Run("mouseup", button);
    }

private:
    static void Run(const char* command, int button)
    {
        std::string arguments(command);
        arguments += ' ';
        arguments += std::to_string(button);
        RunXdotool(arguments);
    }

    std::vector<int> held_;
};

// The press lands on the virtual desktop's window (it covers the X screen); a press on a window
// that is not Wine's would never reach the button state. X button 1 is the physical left button
// and X button 3 the right one; the other button stays held throughout, so that a read of the
// wrong one shows.
TEST_F(Win32Mouse, PrimaryButtonBitsFollowPressAndReleaseWhicheverButtonItIs)
{
    MoveCursorTo(platform.ScreenWidth() / 2, platform.ScreenHeight() / 2);
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "buttons swapped" : "buttons as made");
        const SwappedButtons swap(swapped);
        const int primary = swapped ? 3 : 1;
        const int other = swapped ? 1 : 3;
        // Up, also once the release that ended the round before has landed.
        ASSERT_TRUE(PollUntil([&] { return platform.GetPrimaryButtonState() == 0; }));

        HeldButtons held;
        held.Press(other);
        held.Press(primary);
        std::uint16_t state = 0;
        ASSERT_TRUE(PollUntil([&] { return (state = platform.GetPrimaryButtonState()) != 0; }));
        EXPECT_EQ(state, 0x8001);
        EXPECT_EQ(platform.GetPrimaryButtonState(), 0x8000);
        EXPECT_EQ(platform.GetPrimaryButtonState(), 0x8000);

        held.Release(primary);
        ASSERT_TRUE(PollUntil([&] { return (state = platform.GetPrimaryButtonState()) != 0x8000; }));
        EXPECT_EQ(state, 0);
        EXPECT_EQ(platform.GetPrimaryButtonState(), 0);
    }
}

// Every program that listens gets the report of every press, whoever asks for the key state.
// Which reports count is the workers' table's; here, that a press of the primary button arrives,
// named by its physical button.
TEST_F(Win32Mouse, ReportsCountThePressesOfThePrimaryButtonWhicheverButtonItIs)
{
    MoveCursorTo(platform.ScreenWidth() / 2, platform.ScreenHeight() / 2);
    ASSERT_TRUE(platform.TakePrimaryPresses().has_value()) << "no raw input";
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "buttons swapped" : "buttons as made");
        const SwappedButtons swap(swapped);
        platform.TakePrimaryPresses();
        RunXdotool(swapped ? "click 3" : "click 1");
        int presses = 0;
        EXPECT_TRUE(PollUntil([&] {
            presses += platform.TakePrimaryPresses().value_or(0);
            return presses > 0;
        }));
        EXPECT_EQ(presses, 1);
    }
}

} // namespace
