#pragma once

#include <windows.h>

#include <commdlg.h>

class CWnd;

// The common colour chooser, modal to its owner: it opens centred over the owner, which cannot be
// used while it shows, and it has no taskbar button of its own.
class CColorDialog {
public:
    // An initial colour of 0 preselects none. Without an owner the chooser stands alone.
    explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* owner = nullptr);

    // IDOK when the user chose a colour, IDCANCEL otherwise.
    INT_PTR DoModal();
    COLORREF GetColor() const { return m_choose.rgbResult; }

private:
    CHOOSECOLORW m_choose{};
};
