#include "spark_app.h"

#include <commctrl.h>

#include <chrono>

#include "platform.h"
#include "resource.h"
#include "settings_dlg.h"
#include "win32_platform.h"
#include "workers.h"

CSparkApp theApp;

namespace {

// Long enough for both workers to finish a tick and notice the stop.
constexpr std::chrono::milliseconds kWorkerStopTimeout{500};

} // namespace

BOOL CSparkApp::InitInstance()
{
    InitCommonControls();
    CWinApp::InitInstance();
    SetRegistryKey(L"Local AppWizard-Generated Applications");

    Win32Platform platform;
    SetPlatform(platform);

    CSettingsDlg dialog(nullptr);
    m_pMainWnd = &dialog;
    if (!dialog.Create(IDD_SETTINGS, nullptr)) {
        // Nothing would ever post the quit message the loop waits for.
        m_pMainWnd = nullptr;
        PostQuitMessage(1);
        return FALSE;
    }
    dialog.RunModalLoop();

    // The spark list, the lock and the platform are destroyed on the way out, so no worker may
    // outlive this. One that does not stop is the input worker waiting in its message box with
    // the engine lock held: then the process ends here, before any of them is destroyed.
    if (!StopWorkers(kWorkerStopTimeout)) {
        TerminateProcess(GetCurrentProcess(), 0);
    }
    return FALSE;
}
