#include "dialog.h"

namespace {

HWND HandleOf(CWnd* wnd) { return wnd ? wnd->GetSafeHwnd() : nullptr; }

} // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_parent(parent) {}

bool CDialog::Create(UINT templateId, CWnd* parent)
{
    m_templateId = templateId;
    m_parent = parent;
    return CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_templateId),
                              HandleOf(m_parent), &CDialog::DialogProc,
                              reinterpret_cast<LPARAM>(this)) != nullptr;
}

INT_PTR CDialog::DoModal()
{
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_templateId),
                           HandleOf(m_parent), &CDialog::DialogProc,
                           reinterpret_cast<LPARAM>(this));
}

int CDialog::RunModalLoop()
{
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) != 0) {
        if (!m_hWnd || !IsDialogMessageW(m_hWnd, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    PostQuitMessage(static_cast<int>(msg.wParam));
    return -1;
}

void CDialog::UpdateData(bool saveAndValidate) { DoDataExchange(saveAndValidate); }

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

BOOL CDialog::OnInitDialog()
{
    UpdateData(false);
    return TRUE;
}

void CDialog::DoDataExchange(bool) {}

void CDialog::OnOK()
{
    UpdateData(true);
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

const MessageMap& CDialog::Messages() const { return ClassMessages(); }

const MessageMap& CDialog::ClassMessages()
{
    static constexpr MessageEntry entries[] = {
        on::Command<&CDialog::OnOK>(IDOK),
        on::Command<&CDialog::OnCancel>(IDCANCEL),
    };
    static const MessageMap map{&CWnd::ClassMessages(), entries};
    return map;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT message, WPARAM, LPARAM lParam)
{
    // Everything after WM_INITDIALOG reaches the object through the window procedure instead;
    // FALSE leaves each message to the dialog manager's default handling.
    if (message != WM_INITDIALOG) {
        return FALSE;
    }
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    dialog->Attach(hWnd);
    return dialog->OnInitDialog();
}
