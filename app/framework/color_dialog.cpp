#include "color_dialog.h"

namespace {

// The chooser's sixteen custom colours, kept from one opening to the next while the program runs.
COLORREF g_customColors[16] = {
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
};

} // namespace

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, HWND parent)
{
    m_choose.lStructSize = sizeof(m_choose);
    m_choose.hwndOwner = parent;
    m_choose.rgbResult = initial;
    m_choose.lpCustColors = g_customColors;
    m_choose.Flags = flags | (initial != 0 ? CC_RGBINIT : 0);
}

INT_PTR CColorDialog::DoModal() { return ChooseColorW(&m_choose) ? IDOK : IDCANCEL; }
