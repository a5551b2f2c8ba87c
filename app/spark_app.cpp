#include "spark_app.h"

#include <commctrl.h>

#include <chrono>

#include "command_line.h"
#include "frame_sinks.h"
#include "platform.h"
#include "resource.h"
#include "settings_dlg.h"
#include "single_instance.h"
#include "usage.h"
#include "win32_platform.h"
#include "win32_screen_layout.h"
#include "workers.h"

CSparkApp theApp;

BOOL CSparkApp::InitInstance()
{
    const CommandLine arguments = ReadCommandLine(GetCommandLineW());
    if (arguments.triesScreenFlip) {
        TryScreenFlip();
    }
    // A request for the usage box gets the box alone, also beside a running program.
    if (arguments.asksForUsage) {
        ShowUsage();
        return FALSE;
    }

    // Two programs on one screen would each save and write back the other's sparks: a second
    // start leaves the screen to the first, with exit code 0.
    const CSingleInstance instance;
    if (instance.AnotherIsRunning()) {
        return FALSE;
    }

    InitCommonControls();
    CWinApp::InitInstance();
    SetRegistryKey(L"Local AppWizard-Generated Applications");

    // Where the desktop is composited every read of the screen is a read-back of the whole
    // composed desktop, too slow for a frame, and on a screen of a format the sparks may not be
    // drawn in they would not show: the sparks go on a layer over it instead. The format is asked
    // again by each screen the workers take; the layer, once chosen, stays.
    LearnScreenFlipApart();
    Win32Platform platform(ChooseSparkDisplay(arguments, DesktopIsComposited(), ScreenLayoutNow()));
    PresentSinks sinks(platform, kDefaultScreenAccess);
    SetPlatform(platform, sinks);

    {
        CSettingsDlg dialog(nullptr);
        m_pMainWnd = &dialog;
        if (!dialog.Create(IDD_SETTINGS, nullptr)) {
            // Nothing would ever post the quit message the loop waits for.
            PostQuitMessage(1);
            return FALSE;
        }
        dialog.RunModalLoop();
        // A quit posted from outside ends the loop with the window still there: it ends here,
        // with the object, the same way as by "Выход".
    }

    // The end of the window stopped the workers and waited for them. The spark list, the lock
    // and the platform with its sinks are destroyed on the way out, so none may outlive this. One
    // that has not stopped is the input worker waiting in its message box with the engine lock
    // held: then the process ends here, before any of them is destroyed.
    if (!WaitForWorkers(std::chrono::milliseconds(0))) {
        TerminateProcess(GetCurrentProcess(), 0);
    }
    return FALSE;
}
