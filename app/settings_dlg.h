#pragma once

#include <windows.h>

#include <optional>

#include "dialog.h"
#include "gdi.h"
#include "settings.h"
#include "spark_engine.h"

// The colour the swatch shows, and the colour Apply carries into the settings. Black until the
// controls are first filled. Used on the user-interface thread only.
extern COLORREF g_swatchColor;

// The program's main window, hidden most of the time: it shows every setting, owns the tray icon
// and carries the tray menu and the window commands.
class CSettingsDlg final : public CDialog {
public:
    explicit CSettingsDlg(CWnd* parent);
    // Destroys a window that is still there, so that its end runs OnDestroy like any other.
    ~CSettingsDlg() override;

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

    Handled OnSysCommand(UINT id, LPARAM cursor);
    Handled OnClose();
    Handled OnPaint();
    HCURSOR OnQueryDragIcon();
    std::optional<LRESULT> OnTrayNotify(WPARAM iconId, LPARAM mouseMessage);
    std::optional<LRESULT> OnTaskbarCreated(WPARAM, LPARAM);
    std::optional<LRESULT> OnDisplayChange(WPARAM, LPARAM);
    void OnTimer(UINT_PTR id);
    void OnEndSession(bool ending);
    void OnTrayAbout();
    void OnTraySettings();
    void OnTrayAnimation();
    void OnTrayExit();
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT kind);
    Handled OnDestroy();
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
    // Attempts left to add the tray icon after the first one failed.
    int m_trayRetriesLeft = 0;
    // Whether the window has been placed in the middle of the work area yet.
    bool m_placed = false;
};
