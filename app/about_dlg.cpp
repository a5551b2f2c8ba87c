#include "about_dlg.h"

#include "resource.h"
#include "version.h"

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

// Both directions write the address: the edit is read-only and holds nothing else.
void CAboutDlg::DoDataExchange(bool)
{
    SetDlgItemTextW(m_hWnd, IDC_WEB_SITE, L"" EMBERWISP_WEB_ADDRESS);
}

void ShowAboutBox()
{
    CAboutDlg about;
    about.DoModal();
}
