// Which way the sparks are shown: what the command line asks, what the desktop allows and what the
// screen's format allows.

#include <windows.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "command_line.h"
#include "win32_platform.h"

namespace {

TEST(Win32Display, TheCommandLineChoosesAndTheDesktopOrTheScreenDecidesOtherwise)
{
    // What Windows reports of a screen of 32 bits and of 16, what Wine reports of one where a flip
    // dies, and a palette.
    constexpr ScreenLayout kTrueColor{32, false, {0xFF0000, 0xFF00, 0xFF}, false, false};
    constexpr ScreenLayout k565{16, false, {0xF800, 0x07E0, 0x001F}, false, false};
    constexpr ScreenLayout kFlipDies{32, false, {0xFF0000, 0xFF00, 0xFF}, true, false};
    constexpr ScreenLayout kPalette{8, true, {}, false, false};
    struct Case {
        const wchar_t* commandLine;
        bool composited;
        ScreenLayout screen;
        SparkDisplay display;
    };
    const Case cases[] = {
        {L"emberwisp.exe", true, kTrueColor, SparkDisplay::Layer},
        {L"emberwisp.exe", false, kTrueColor, SparkDisplay::Screen},
        {L"emberwisp.exe", false, k565, SparkDisplay::Screen},
        {L"emberwisp.exe /screen", true, kTrueColor, SparkDisplay::Screen},
        {L"emberwisp.exe /overlay", false, kTrueColor, SparkDisplay::Layer},
        {L"\"C:\\Program Files\\emberwisp.exe\" /OVERLAY", false, kTrueColor, SparkDisplay::Layer},
        {L"emberwisp.exe /overlay /screen", true, kTrueColor, SparkDisplay::Screen},
        {L"emberwisp.exe /overlayx -screen screen", false, kTrueColor, SparkDisplay::Screen},
        {L"/overlay", false, kTrueColor, SparkDisplay::Screen}, // the program's own name, not an argument
        // A screen the sparks may not be drawn in leaves the layer, whatever was asked, and where
        // no layer shows either, the screen, on which nothing is drawn.
        {L"emberwisp.exe", false, kFlipDies, SparkDisplay::Layer},
        {L"emberwisp.exe /screen", false, kFlipDies, SparkDisplay::Layer},
        {L"emberwisp.exe", true, kPalette, SparkDisplay::Screen},
        {L"emberwisp.exe /overlay", false, kPalette, SparkDisplay::Screen},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseSparkDisplay(ReadCommandLine(c.commandLine), c.composited, c.screen), c.display)
            << std::string(c.commandLine, c.commandLine + std::wcslen(c.commandLine)) << " composited " << c.composited
            << " screen of " << c.screen.bitsPerPixel << " bits";
    }
}

} // namespace
