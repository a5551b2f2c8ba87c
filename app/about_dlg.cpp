#include "about_dlg.h"

#include "resource.h"
#include "version.h"

namespace {

// The About box on the screen, if any. A request while it shows brings it to the front rather
// than opening a second one exactly over it. Only the user-interface thread touches it.
HWND g_openAboutBox = nullptr;

} // namespace

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

BOOL CAboutDlg::OnInitDialog()
{
    g_openAboutBox = m_hWnd;
    CenterOnWorkArea();
    return CDialog::OnInitDialog();
}

// Both directions write the address: the edit is read-only and holds nothing else.
void CAboutDlg::DoDataExchange(bool) { SetDlgItemTextW(m_hWnd, IDC_WEB_SITE, L"" EMBERWISP_WEB_ADDRESS); }

void ShowAboutBox()
{
    if (g_openAboutBox != nullptr) {
        SetForegroundWindow(g_openAboutBox);
        return;
    }
    CAboutDlg about;
    about.DoModal();
    g_openAboutBox = nullptr;
}
