#pragma once

// What the tests of the Windows platform share. They run against a real screen and mouse:
// Wine's virtual desktop on an Xvfb screen, made by tools/wine_session.sh. Mouse input comes from
// the X side through xdotool, so it takes the same road as a user's mouse.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "area_screen.h"
#include "forwarding_platform.h"
#include "frame_sink.h"
#include "platform.h"
#include "screen_sink.h"
#include "win32_platform.h"

// Waits for something another process does: up to 1000 polls 10 ms apart.
template <typename Done>
bool PollUntil(Done done)
{
    for (int poll = 0; poll < 1000; ++poll) {
        if (done()) {
            return true;
        }
        ::Sleep(10);
    }
    return done();
}

// Runs xdotool (its Linux path in EMBERWISP_XDOTOOL) with the given arguments; callers wait for
// the effect.
void RunXdotool(const std::string& arguments);

struct Point {
    int x;
    int y;
};

// Puts the pixels on the screen over whatever it shows, as another program painting would.
void PutOnScreen(AreaScreen& screen, const PixelRect& area, const ColorRef* pixels);

// The whole screen, read in one copy.
std::vector<ColorRef> Capture(int width, int height);

// Numbers below a bound from a seeded linear congruential generator, the same from run to run.
class SeededNumbers {
public:
    explicit SeededNumbers(std::uint32_t seed) : seed_(seed) {}

    int operator()(int below)
    {
        seed_ = seed_ * 1103515245u + 12345u;
        return static_cast<int>((seed_ >> 8) % static_cast<std::uint32_t>(below));
    }

private:
    std::uint32_t seed_;
};

// The real platform with the mouse played by the test: the cursor and the primary button read
// what it sets; everything else is the real platform's. The played mouse moves and presses without
// a report of the system, so the workers never wait for one and see presses in the key state.
class PlayedMouse final : public ForwardingPlatform {
public:
    explicit PlayedMouse(Win32Platform& real) : ForwardingPlatform(real) {}

    bool GetCursorPos(std::int32_t& x, std::int32_t& y) override
    {
        x = cursorX;
        y = cursorY;
        return true;
    }
    std::uint16_t GetPrimaryButtonState() override { return button; }
    std::optional<int> TakePrimaryPresses() override { return std::nullopt; }
    bool IdleWaits() override { return false; }

    std::int32_t cursorX = 0;
    std::int32_t cursorY = 0;
    std::uint16_t button = 0;
};

// Sinks that draw onto the screens a test makes itself.
class ScreensFrom final : public FrameSinks {
public:
    explicit ScreensFrom(ScreenSink::Take take) : take_(std::move(take)) {}
    std::unique_ptr<FrameSink> Make() override { return std::make_unique<ScreenSink>(take_); }

private:
    ScreenSink::Take take_;
};
