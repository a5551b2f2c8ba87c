// The screen, pixel by pixel and frame-batched: its size, writes that read back, and points
// outside it.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "color.h"
#include "frame_sinks.h"
#include "renderer.h"
#include "screen_sink.h"
#include "win32_platform.h"
#include "win32_test_support.h"

namespace {

// Every screen test runs pixel by pixel and frame-batched.
class Win32Screen : public ::testing::TestWithParam<ScreenAccess> {
protected:
    // A surface learns the screen's bounds with a frame's areas: an empty frame gives them for the
    // reads and writes between frames that follow.
    std::unique_ptr<PixelSurface> TakeScreen()
    {
        auto screen = TakeScreenSurface(platform, GetParam(), ScreenCopyCost(platform.DesktopComposited()));
        screen->Prepare({}, {0, 0, width, height});
        screen->Flush();
        return screen;
    }

    Win32Platform platform;
    const int width = platform.ScreenWidth();
    const int height = platform.ScreenHeight();
};

INSTANTIATE_TEST_SUITE_P(Access, Win32Screen, ::testing::Values(ScreenAccess::PerPixel, ScreenAccess::Batched),
                         [](const auto& param) {
                             return param.param == ScreenAccess::PerPixel ? "PerPixel" : "Batched";
                         });

TEST_P(Win32Screen, SizeIsTheDesktopSize)
{
    const char* expected = std::getenv("WINE_SESSION_SIZE");
    ASSERT_NE(expected, nullptr) << "run the tests under tools/wine_session.sh";
    EXPECT_EQ(std::to_string(width) + "x" + std::to_string(height), expected);
}

// Each point gets two different colours, so a write that does nothing cannot pass by chance,
// and each read comes through a freshly taken screen, so the pixels are on the screen and not in
// one device context.
TEST_P(Win32Screen, WrittenPixelsReadBackAndRestore)
{
    struct Case {
        Point at;
        ColorRef first;
        ColorRef second;
    };
    const std::vector<Case> cases = {
        {{0, 0}, MakeColor(255, 0, 0), MakeColor(255, 255, 255)},
        {{width - 1, 0}, MakeColor(0, 255, 0), MakeColor(0, 0, 0)},
        {{0, height - 1}, MakeColor(0, 0, 255), MakeColor(254, 1, 128)},
        {{width - 1, height - 1}, MakeColor(255, 203, 99), MakeColor(17, 34, 51)},
        {{width / 2, height / 2}, MakeColor(1, 2, 3), MakeColor(0, 128, 255)},
    };

    std::vector<ColorRef> original;
    {
        auto screen = TakeScreen();
        for (const Case& c : cases) {
            original.push_back(screen->GetPixel(c.at.x, c.at.y));
            ASSERT_NE(original.back(), CLR_INVALID) << c.at.x << "," << c.at.y;
        }
    }
    for (const ColorRef Case::*color : {&Case::first, &Case::second}) {
        {
            auto screen = TakeScreen();
            for (const Case& c : cases) {
                screen->SetPixel(c.at.x, c.at.y, c.*color);
            }
        }
        auto screen = TakeScreen();
        for (const Case& c : cases) {
            EXPECT_EQ(screen->GetPixel(c.at.x, c.at.y), c.*color) << c.at.x << "," << c.at.y;
        }
    }
    auto screen = TakeScreen();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        screen->SetPixel(cases[i].at.x, cases[i].at.y, original[i]);
        EXPECT_EQ(screen->GetPixel(cases[i].at.x, cases[i].at.y), original[i]);
    }
}

// Each point just outside the screen, and the screen pixel next to it, which a write outside
// must leave alone.
TEST_P(Win32Screen, OutsideReadsInvalidAndWritesChangeNothing)
{
    const std::vector<std::pair<Point, Point>> cases = {
        {{-1, -1}, {0, 0}},
        {{width, height}, {width - 1, height - 1}},
        {{-1, 0}, {0, 0}},
        {{0, -1}, {0, 0}},
        {{width, 0}, {width - 1, 0}},
        {{0, height}, {0, height - 1}},
    };
    auto screen = TakeScreen();
    for (const auto& [outside, inside] : cases) {
        SCOPED_TRACE(std::to_string(outside.x) + "," + std::to_string(outside.y));
        const ColorRef before = screen->GetPixel(inside.x, inside.y);
        EXPECT_EQ(screen->GetPixel(outside.x, outside.y), CLR_INVALID);
        screen->SetPixel(outside.x, outside.y, before ^ 0xFFFFFF);
        EXPECT_EQ(screen->GetPixel(outside.x, outside.y), CLR_INVALID);
        EXPECT_EQ(screen->GetPixel(inside.x, inside.y), before);
    }
}

} // namespace
