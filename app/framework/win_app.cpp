#include "win_app.h"

#include "wnd.h"

namespace {

CWinApp* g_app = nullptr;

// The end of the main window ends the program's message loop, however the window ended; the
// application never keeps a pointer to a window or an object that is gone.
void ForgetMainWindow(CWnd& wnd, bool windowGone)
{
    if (g_app != nullptr && g_app->m_pMainWnd == &wnd) {
        g_app->m_pMainWnd = nullptr;
        if (windowGone) {
            PostQuitMessage(0);
        }
    }
}

} // namespace

CWinApp::CWinApp()
{
    g_app = this;
    CWnd::OnEachEnd(ForgetMainWindow);
}

CWinApp::~CWinApp() { g_app = nullptr; }

BOOL CWinApp::InitInstance() { return TRUE; }

void CWinApp::SetRegistryKey(const wchar_t* key) { m_registryKey = key; }

CWinApp* CWinApp::Current() { return g_app; }

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    CWinApp* app = CWinApp::Current();
    app->InitInstance();
    if (app->m_pMainWnd) {
        app->m_pMainWnd->DestroyWindow();
    }
    // The code of the last quit message is the program's: the message loop posts the one that
    // ended it again, and the end of the main window, which may come after, posts its own.
    MSG quit{};
    if (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        return static_cast<int>(quit.wParam);
    }
    return 0;
}
