/*
 * Routes a window's messages through the tables of its object's class and reports the ends of
 * windows and objects to one shared hook. Dispatch searches from the most derived table to the
 * base and, at WM_NCDESTROY, has EndOfWindow clear the handle. The destructor relies on that
 * handle to tell whether a window is left to destroy.
 */
#include "wnd.h"

#include <algorithm>

namespace {

// A single slot: a later OnEachEnd replaces the hook set before.
CWnd::EndHook g_endHook = nullptr;

} // namespace

void CWnd::OnEachEnd(EndHook hook) { g_endHook = hook; }

CWnd::~CWnd()
{
    if (m_hWnd) {
        ::DestroyWindow(m_hWnd);
    }
    // Also for an object whose window was never made.
    if (g_endHook != nullptr) {
        // The window's own end may have been reported already, so the hook can run twice for one
        // object.
        g_endHook(*this, false);
    }
}

BOOL CWnd::DestroyWindow() { return ::DestroyWindow(m_hWnd); }

BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }

HWND CWnd::GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }

void CWnd::CenterOnWorkArea()
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
        CenterWindowOver(m_hWnd, monitor.rcWork);
    }
}

void CWnd::CenterWindowOver(HWND window, const RECT& over)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT rect{};
    if (!GetMonitorInfoW(MonitorFromRect(&over, MONITOR_DEFAULTTOPRIMARY), &monitor) || !GetWindowRect(window, &rect)) {
        return;
    }
    const LONG width = rect.right - rect.left;
    const LONG height = rect.bottom - rect.top;
    // Over 100 to 500, a width of 200 gives left 200; an area of 0 to 350 pulls it back to 150.
    const RECT& area = monitor.rcWork;
    // A window larger than the area keeps its top-left corner, and with it the caption, inside.
    const LONG left = std::max(std::min(over.left + (over.right - over.left - width) / 2, area.right - width),
                               area.left);
    const LONG top = std::max(std::min(over.top + (over.bottom - over.top - height) / 2, area.bottom - height),
                              area.top);
    SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

const MessageMap& CWnd::Messages() const { return ClassMessages(); }

const MessageMap& CWnd::ClassMessages()
{
    static const MessageMap map{nullptr, {}};
    return map;
}

Reply CWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    const MessageEntry* handler = nullptr;
    for (const MessageMap* map = &Messages(); map && !handler; map = map->base) {
        for (const MessageEntry& entry : map->entries) {
            if (entry.Matches(message, wParam)) {
                handler = &entry;
                break;
            }
        }
    }
    // A handler that declines leaves the message to the default handling; no base class's row is
    // tried after it.
    const Reply reply = handler ? handler->call(*this, message, wParam, lParam) : kNotHandled;
    if (message == WM_NCDESTROY) {
        EndOfWindow();
    }
    return reply;
}

void CWnd::EndOfWindow()
{
    // Cleared before the hook runs, which thus sees an object without a window.
    m_hWnd = nullptr;
    if (g_endHook != nullptr) {
        g_endHook(*this, true);
    }
}
