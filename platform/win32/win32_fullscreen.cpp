#include "win32_fullscreen.h"

#include <windows.h>

#include <shellapi.h>

#include <cwchar>
#include <iterator>

namespace {

PixelRect ToPixelRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// Whether a foreground window could be a fullscreen program at all: visible, of another process,
// and not the shell's desktop or taskbar.
bool MayBeFullscreenProgram(HWND window)
{
    if (window == nullptr || window == ::GetShellWindow() || window == ::GetDesktopWindow() ||
        !::IsWindowVisible(window)) {
        return false;
    }
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process == ::GetCurrentProcessId()) {
        return false;
    }
    wchar_t name[32] = {};
    ::GetClassNameW(window, name, static_cast<int>(std::size(name)));
    for (const wchar_t* shell : {L"Progman", L"WorkerW", L"Shell_TrayWnd", L"Shell_SecondaryTrayWnd"}) {
        if (std::wcscmp(name, shell) == 0) {
            return false;
        }
    }
    return true;
}

} // namespace

bool FullscreenDetector::ProgramInFront()
{
    QUERY_USER_NOTIFICATION_STATE state{};
    if (SUCCEEDED(::SHQueryUserNotificationState(&state)) &&
        (state == QUNS_BUSY || state == QUNS_RUNNING_D3D_FULL_SCREEN || state == QUNS_PRESENTATION_MODE)) {
        return true;
    }
    // Every window call is a round trip to the window server, so what cannot change while the
    // same window stays in front is worked out once: a tick costs one or two calls.
    std::lock_guard lock(mutex_);
    const HWND window = ::GetForegroundWindow();
    if (window != foreground_) {
        foreground_ = window;
        candidate_ = MayBeFullscreenProgram(window);
        windowRect_ = {};
    }
    RECT rect{};
    if (!candidate_ || !::GetWindowRect(window, &rect)) {
        return false;
    }
    if (ToPixelRect(rect) != windowRect_) {
        // Moved or resized, perhaps to another monitor.
        windowRect_ = ToPixelRect(rect);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof(monitor);
        monitorRect_ = ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)
                           ? ToPixelRect(monitor.rcMonitor)
                           : PixelRect{};
    }
    return !monitorRect_.Empty() && windowRect_.left <= monitorRect_.left && windowRect_.top <= monitorRect_.top &&
           windowRect_.right >= monitorRect_.right && windowRect_.bottom >= monitorRect_.bottom;
}
