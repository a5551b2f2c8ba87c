#include "win_app.h"

#include "wnd.h"

namespace {

CWinApp* g_app = nullptr;

} // namespace

CWinApp::CWinApp() { g_app = this; }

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
