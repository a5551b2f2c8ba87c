#include "wnd.h"

#include "win_app.h"

CWnd::~CWnd()
{
    if (m_hWnd) {
        ::DestroyWindow(m_hWnd);
    }
    // Also for an object whose window was never made.
    CWinApp* app = CWinApp::Current();
    if (app && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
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
    const Reply reply = handler ? handler->call(*this, message, wParam, lParam) : kNotHandled;
    if (message == WM_NCDESTROY) {
        EndOfWindow();
    }
    return reply;
}

void CWnd::EndOfWindow()
{
    m_hWnd = nullptr;
    // The end of the main window ends the program's message loop, however the window ended;
    // the application never keeps a pointer to a window that is gone.
    CWinApp* app = CWinApp::Current();
    if (app && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
        PostQuitMessage(0);
    }
}
