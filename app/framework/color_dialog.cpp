#include "color_dialog.h"

#include "wnd.h"

namespace {

// The chooser's sixteen custom colours, kept from one opening to the next while the program runs.
COLORREF g_customColors[16] = {
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
};

// Left to itself the chooser opens where its template puts it, away from its owner.
UINT_PTR CALLBACK CenterOverOwner(HWND chooser, UINT message, WPARAM, LPARAM)
{
    RECT owner{};
    if (message == WM_INITDIALOG && GetWindowRect(GetWindow(chooser, GW_OWNER), &owner)) {
        CWnd::CenterWindowOver(chooser, owner);
    }
    // TRUE lets the chooser give the focus to its first control.
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

} // namespace

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* owner)
{
    m_choose.lStructSize = sizeof(m_choose);
    m_choose.hwndOwner = owner ? owner->GetSafeHwnd() : nullptr;
    m_choose.rgbResult = initial;
    m_choose.lpCustColors = g_customColors;
    m_choose.Flags = flags | CC_ENABLEHOOK | (initial != 0 ? CC_RGBINIT : 0);
    m_choose.lpfnHook = &CenterOverOwner;
}

INT_PTR CColorDialog::DoModal() { return ChooseColorW(&m_choose) ? IDOK : IDCANCEL; }
