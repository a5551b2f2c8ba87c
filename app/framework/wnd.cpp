#include "wnd.h"

#include "win_app.h"

CWnd::~CWnd()
{
    if (m_hWnd) {
        // The derived parts of the object are gone already: the window's last messages go to its
        // own procedure.
        const HWND hWnd = m_hWnd;
        Detach();
        ::DestroyWindow(hWnd);
    }
}

BOOL CWnd::DestroyWindow() { return ::DestroyWindow(m_hWnd); }

BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }

HWND CWnd::GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }

LRESULT CWnd::Default()
{
    if (!m_hWnd) {
        return 0;
    }
    return CallWindowProcW(m_previousProc, m_hWnd, m_current.message, m_current.wParam,
                           m_current.lParam);
}

const MessageMap& CWnd::Messages() const { return ClassMessages(); }

const MessageMap& CWnd::ClassMessages()
{
    static const MessageMap map{nullptr, {}};
    return map;
}

void CWnd::Attach(HWND hWnd)
{
    m_hWnd = hWnd;
    SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_previousProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::WindowProc)));
}

void CWnd::Detach()
{
    SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previousProc));
    SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
    m_hWnd = nullptr;
}

LRESULT CALLBACK CWnd::WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Set in Attach before this procedure was installed, and cleared only after it was removed.
    auto* wnd = reinterpret_cast<CWnd*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    return wnd->Dispatch(message, wParam, lParam);
}

LRESULT CWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handlers can run message loops (a modal box), so messages nest: keep the outer one.
    const CurrentMessage outer = m_current;
    m_current = {message, wParam, lParam};

    const MessageEntry* handler = nullptr;
    for (const MessageMap* map = &Messages(); map && !handler; map = map->base) {
        for (const MessageEntry& entry : map->entries) {
            if (entry.Matches(message, wParam)) {
                handler = &entry;
                break;
            }
        }
    }
    const LRESULT result = handler ? handler->call(*this, message, wParam, lParam) : Default();
    m_current = outer;

    if (message == WM_NCDESTROY && m_hWnd) {
        Detach();
        // The end of the main window ends the program's message loop.
        CWinApp* app = CWinApp::Current();
        if (app && app->m_pMainWnd == this) {
            app->m_pMainWnd = nullptr;
            PostQuitMessage(0);
        }
    }
    return result;
}
