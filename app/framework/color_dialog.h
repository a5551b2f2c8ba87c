#pragma once

#include <windows.h>

#include <commdlg.h>

// The common colour chooser.
class CColorDialog {
public:
    // An initial colour of 0 preselects none.
    explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, HWND parent = nullptr);

    // IDOK when the user chose a colour, IDCANCEL otherwise.
    INT_PTR DoModal();
    COLORREF GetColor() const { return m_choose.rgbResult; }

private:
    CHOOSECOLORW m_choose{};
};
