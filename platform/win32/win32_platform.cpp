#include "win32_platform.h"

#include <windows.h>

#include <climits>
#include <ctime>
#include <string>

namespace {

// The screen device context of one tick. A failed GetDC leaves dc_ null: reads then give
// CLR_INVALID and writes do nothing, as they would outside the screen.
class ScreenSurface final : public PixelSurface {
public:
    ScreenSurface() : window_(nullptr), dc_(::GetDC(window_)) {}
    ~ScreenSurface() override
    {
        if (dc_ != nullptr) {
            ::ReleaseDC(window_, dc_);
        }
    }
    ScreenSurface(const ScreenSurface&) = delete;
    ScreenSurface& operator=(const ScreenSurface&) = delete;

    ColorRef GetPixel(int x, int y) override
    {
        return dc_ != nullptr ? ::GetPixel(dc_, x, y) : CLR_INVALID;
    }

    void SetPixel(int x, int y, ColorRef color) override
    {
        if (dc_ != nullptr) {
            ::SetPixel(dc_, x, y, color);
        }
    }

private:
    HWND window_;
    HDC dc_;
};

std::wstring Widen(std::string_view utf8)
{
    if (utf8.empty() || utf8.size() > static_cast<std::size_t>(INT_MAX)) {
        return {};
    }
    const int inLength = static_cast<int>(utf8.size());
    const int outLength = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), inLength, nullptr, 0);
    if (outLength <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(outLength), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), inLength, wide.data(), outLength);
    return wide;
}

}  // namespace

std::unique_ptr<PixelSurface> Win32Platform::TakeScreen()
{
    return std::make_unique<ScreenSurface>();
}

std::int32_t Win32Platform::ScreenWidth() { return ::GetSystemMetrics(SM_CXSCREEN); }

std::int32_t Win32Platform::ScreenHeight() { return ::GetSystemMetrics(SM_CYSCREEN); }

bool Win32Platform::GetCursorPos(std::int32_t& x, std::int32_t& y)
{
    POINT point{};
    if (!::GetCursorPos(&point)) {
        return false;
    }
    x = point.x;
    y = point.y;
    return true;
}

std::uint16_t Win32Platform::GetLeftButtonState()
{
    return static_cast<std::uint16_t>(::GetAsyncKeyState(VK_LBUTTON));
}

void Win32Platform::ShowErrorBox(std::string_view caption, std::string_view text)
{
    const std::wstring wideCaption = Widen(caption);
    const std::wstring wideText = Widen(text);
    ::MessageBoxW(nullptr, wideText.c_str(), wideCaption.c_str(), MB_ICONERROR);
}

void Win32Platform::Sleep(int milliseconds) { ::Sleep(static_cast<DWORD>(milliseconds)); }

std::uint32_t Win32Platform::CurrentTime()
{
    return static_cast<std::uint32_t>(std::time(nullptr));
}
