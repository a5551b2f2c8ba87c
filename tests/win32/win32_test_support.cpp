/*
 * Starts a Linux program through Wine and changes or reads the real screen on behalf of the tests.
 * Each helper reports trouble as a googletest failure of its own, and a fatal one returns from the
 * helper alone, so the calling test runs on.
 */
#include "win32_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "win32_wine.h"

// Wine starts a Linux program from CreateProcess but hands back no process handle to wait on, so
// callers wait for the effect instead.
void RunXdotool(const std::string& arguments)
{
    const char* unixPath = std::getenv("EMBERWISP_XDOTOOL");
    ASSERT_NE(unixPath, nullptr) << "EMBERWISP_XDOTOOL is not set";
    ASSERT_TRUE(RunningUnderWine()) << "xdotool is a Linux program: run the tests under Wine";
    using ToDosName = WCHAR*(CDECL*)(const char*);
    const auto toDosName = reinterpret_cast<ToDosName>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    ASSERT_NE(toDosName, nullptr) << "this Wine cannot name a Linux file for Windows";
    WCHAR* dosPath = toDosName(unixPath);
    ASSERT_NE(dosPath, nullptr);
    // The quotes keep a path with spaces in one piece. The arguments are widened char by char,
    // which is right for ASCII text.
    std::wstring commandLine = L"\"" + std::wstring(dosPath) + L"\" " +
                               std::wstring(arguments.begin(), arguments.end());
    ::HeapFree(::GetProcessHeap(), 0, dosPath);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(
        ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        << "xdotool " << arguments << ": error " << ::GetLastError();
    if (process.hProcess != nullptr) {
        ::CloseHandle(process.hProcess);
    }
    if (process.hThread != nullptr) {
        ::CloseHandle(process.hThread);
    }
}

// Flip takes the bits to change, not colours, so the pixels are XORed with what the screen shows:
// 0x0000FF shown and 0x00FF00 wanted give 0x00FFFF.
void PutOnScreen(AreaScreen& screen, const PixelRect& area, const ColorRef* pixels)
{
    std::vector<ColorRef> change(static_cast<std::size_t>(area.Size()));
    ASSERT_TRUE(screen.Read(area, change.data()));
    for (std::size_t i = 0; i < change.size(); ++i) {
        change[i] ^= pixels[i];
    }
    EXPECT_TRUE(screen.Flip(area, change.data()));
    screen.EndWrite();
}

std::vector<ColorRef> Capture(int width, int height)
{
    std::vector<ColorRef> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // A fatal assertion needs a void function, so a failed read is reported and the vector is
    // returned all the same.
    EXPECT_TRUE(TakeScreenAreas()->Read({0, 0, width, height}, pixels.data()));
    return pixels;
}
