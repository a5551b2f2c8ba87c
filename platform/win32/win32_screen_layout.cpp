#include "win32_screen_layout.h"

#include <windows.h>

#include <mutex>
#include <optional>
#include <string>

#include "win32_wine.h"

namespace {

bool AreMasks(const std::uint32_t (&masks)[3], std::uint32_t red, std::uint32_t green, std::uint32_t blue)
{
    return masks[0] == red && masks[1] == green && masks[2] == blue;
}

// The exit codes of a start with kTryScreenFlip. No other start ends with the first.
constexpr DWORD kFlipSurvived = 0x5AFEF11Bu;
constexpr DWORD kFlipFailed = 1;

// One point XORed with zero, with the flip's own call, and waited for: what the screen shows stays.
bool FlipNothing()
{
    const HDC screen = ::GetDC(nullptr);
    if (screen == nullptr) {
        return false;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 1;
    info.bmiHeader.biHeight = -1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const HBITMAP zero = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HDC memory = ::CreateCompatibleDC(screen);
    bool flipped = false;
    if (zero != nullptr && memory != nullptr) {
        const HGDIOBJ old = ::SelectObject(memory, zero);
        flipped = ::BitBlt(screen, 0, 0, 1, 1, memory, 0, 0, SRCINVERT) != FALSE;
        ::GdiFlush();
        ::GetPixel(screen, 0, 0);
        ::SelectObject(memory, old);
    }
    if (memory != nullptr) {
        ::DeleteDC(memory);
    }
    if (zero != nullptr) {
        ::DeleteObject(zero);
    }
    ::ReleaseDC(nullptr, screen);
    return flipped;
}

LONG WINAPI EndAsFailed(EXCEPTION_POINTERS*) { ::ExitProcess(kFlipFailed); }

std::mutex g_flipMutex;
std::optional<bool> g_flipSurvives;

} // namespace

ScreenFormat DrawableFormat(const ScreenLayout& layout)
{
    if (layout.palette || layout.bitsPerPixel == 0 || (layout.underWine && !layout.flipSurvived)) {
        return {};
    }
    // A true-colour bitmap without masks keeps 8 bits a channel; a 16-bit one without is 5-5-5.
    if (layout.bitsPerPixel >= 24) {
        const bool eightBits = AreMasks(layout.masks, 0, 0, 0) || AreMasks(layout.masks, 0xFF0000, 0xFF00, 0xFF);
        return eightBits ? kTrueColor : ScreenFormat{};
    }
    if (layout.bitsPerPixel != 16) {
        return {};
    }
    if (!layout.underWine && AreMasks(layout.masks, 0xF800, 0x07E0, 0x001F)) {
        return kHighColor565;
    }
    const bool fiveBits = AreMasks(layout.masks, 0, 0, 0) || AreMasks(layout.masks, 0x7C00, 0x03E0, 0x001F);
    return fiveBits || layout.underWine ? kHighColor555 : ScreenFormat{};
}

bool LayerShowsOver(const ScreenLayout& layout) { return !layout.palette; }

bool ScreenFlipSurvives()
{
    if (!RunningUnderWine()) {
        return true;
    }
    std::lock_guard lock(g_flipMutex);
    if (!g_flipSurvives) {
        g_flipSurvives = FlipNothing();
    }
    return *g_flipSurvives;
}

// Where the flip brings Wine down, Wine raises an exception in this thread; neither its crash
// dialog nor a debugger is wanted for it.
void TryScreenFlip()
{
    ::SetErrorMode(SEM_NOGPFAULTERRORBOX | SEM_FAILCRITICALERRORS);
    ::SetUnhandledExceptionFilter(EndAsFailed);
    ::ExitProcess(FlipNothing() ? kFlipSurvived : kFlipFailed);
}

void LearnScreenFlipApart()
{
    if (!RunningUnderWine()) {
        return;
    }
    std::wstring path(MAX_PATH, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    bool survived = false;
    if (length > 0 && length < path.size()) {
        path.resize(length);
        std::wstring commandLine = L"\"" + path + L"\" " + kTryScreenFlip;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &process)) {
            DWORD code = 0;
            // A start that hangs is not waited for long.
            if (::WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0) {
                survived = ::GetExitCodeProcess(process.hProcess, &code) && code == kFlipSurvived;
            } else {
                ::TerminateProcess(process.hProcess, kFlipFailed);
            }
            ::CloseHandle(process.hThread);
            ::CloseHandle(process.hProcess);
        }
    }
    std::lock_guard lock(g_flipMutex);
    g_flipSurvives = survived;
}
