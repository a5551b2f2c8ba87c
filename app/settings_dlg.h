#pragma once

#include <windows.h>

#include "dialog.h"
#include "gdi.h"
#include "settings.h"

// The colour the swatch shows, and the colour Apply carries into the settings. Black until the
// controls are first filled. Used on the user-interface thread only.
extern COLORREF g_swatchColor;

// The program's main window, hidden most of the time: it shows every setting, owns the tray icon
// and carries the tray menu and the window commands.
class CSettingsDlg final : public CDialog {
public:
    explicit CSettingsDlg(CWnd* parent);

protected:
    BOOL OnInitDialog() override;
    const MessageMap& Messages() const override;
    static const MessageMap& ClassMessages();

private:
    void FillControls(SparkSettings settings);
    SparkSettings ReadControls() const;
    void SetSwatchColor(COLORREF color);
    void ShowTrayMenu();
    void HideAndResumeInput();

    void OnSysCommand(UINT id, LPARAM cursor);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    LRESULT OnTrayNotify(WPARAM iconId, LPARAM mouseMessage);
    LRESULT OnTaskbarCreated(WPARAM, LPARAM);
    void OnTrayAbout();
    void OnTraySettings();
    void OnTrayAnimation();
    void OnTrayExit();
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT kind);
    void OnDestroy();
    void OnCancelClicked();
    void OnApplyClicked();
    void OnDefaultsClicked();
    void OnSwatchClicked();
    void OnSparkMotionClicked();

    // Constructed first: it loads the defaults into the live settings.
    CSparkEngine m_engine;
    HICON m_hIcon;
    // In the colour g_swatchColor had when it was made; empty once the window is destroyed.
    CBrush m_swatchBrush;
};
