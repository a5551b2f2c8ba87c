/*
 * Keeps an object and its window in step: Dispatch finds the handler for a message, and the end of
 * the window or of the object is reported to one hook shared by all windows.
 */
#include "wnd.h"

namespace {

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
        // A window destroyed just above has already been reported with true, so the hook can be
        // called twice for one object.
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
    RECT window{};
    if (!GetMonitorInfoW(MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &monitor) ||
        !GetWindowRect(m_hWnd, &window)) {
        return;
    }
    const RECT& area = monitor.rcWork;
    // Adding area.left keeps this right on a monitor left of the primary: an area from -1920 to 0
    // and a window 400 wide give -1160.
    const int left = area.left + (area.right - area.left - (window.right - window.left)) / 2;
    const int top = area.top + (area.bottom - area.top - (window.bottom - window.top)) / 2;
    SetWindowPos(m_hWnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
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
    // Only the first matching row is called; if its handler declines, the base tables are not
    // tried.
    const Reply reply = handler ? handler->call(*this, message, wParam, lParam) : kNotHandled;
    if (message == WM_NCDESTROY) {
        EndOfWindow();
    }
    return reply;
}

void CWnd::EndOfWindow()
{
    // Null from here on, so ~CWnd does not destroy the window again.
    m_hWnd = nullptr;
    if (g_endHook != nullptr) {
        g_endHook(*this, true);
    }
}
