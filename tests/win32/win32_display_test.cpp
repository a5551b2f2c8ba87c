// Which way the sparks are shown: what the command line asks and what the desktop allows.

#include <windows.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "command_line.h"
#include "win32_platform.h"

namespace {

TEST(Win32Display, TheCommandLineChoosesAndTheDesktopDecidesOtherwise)
{
    struct Case {
        const wchar_t* commandLine;
        bool composited;
        SparkDisplay display;
    };
    const Case cases[] = {
        {L"emberwisp.exe", true, SparkDisplay::Layer},
        {L"emberwisp.exe", false, SparkDisplay::Screen},
        {L"emberwisp.exe /screen", true, SparkDisplay::Screen},
        {L"emberwisp.exe /overlay", false, SparkDisplay::Layer},
        {L"\"C:\\Program Files\\emberwisp.exe\" /OVERLAY", false, SparkDisplay::Layer},
        {L"emberwisp.exe /overlay /screen", true, SparkDisplay::Screen},
        {L"emberwisp.exe /overlayx -screen screen", false, SparkDisplay::Screen},
        {L"/overlay", false, SparkDisplay::Screen}, // the program's own name, not an argument
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseSparkDisplay(c.commandLine, c.composited), c.display)
            << std::string(c.commandLine, c.commandLine + std::wcslen(c.commandLine)) << " " << c.composited;
    }
}

} // namespace
