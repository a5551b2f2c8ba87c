/*
 * Ties a dialog window to its object. Create and DoModal pass the object through the creation
 * parameter; DialogProc attaches it to the window and from then on feeds messages to Dispatch,
 * turning the reply into what the dialog manager expects. The object must outlive its window,
 * which holds a bare pointer to it.
 */
#include "dialog.h"

namespace {

HWND HandleOf(CWnd* wnd) { return wnd ? wnd->GetSafeHwnd() : nullptr; }

// The messages whose result a dialog procedure returns itself instead of in DWLP_MSGRESULT.
bool ReturnsItsResult(UINT message)
{
    return (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) || message == WM_COMPAREITEM ||
           message == WM_VKEYTOITEM || message == WM_CHARTOITEM || message == WM_QUERYDRAGICON;
}

} // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_parent(parent) {}

bool CDialog::Create(UINT templateId, CWnd* parent)
{
    m_templateId = templateId;
    m_parent = parent;
    return CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_templateId), HandleOf(m_parent),
                              &CDialog::DialogProc, reinterpret_cast<LPARAM>(this)) != nullptr;
}

INT_PTR CDialog::DoModal()
{
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_templateId), HandleOf(m_parent),
                           &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
}

int CDialog::RunModalLoop()
{
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) != 0) {
        // IsDialogMessageW dispatches what it takes, so only the rest is dispatched here. Once the
        // window is gone m_hWnd is null and the loop runs on as a plain one until WM_QUIT.
        if (!m_hWnd || !IsDialogMessageW(m_hWnd, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // GetMessageW has removed the quit message, so without this wWinMain would not find the exit
    // code.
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

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<CDialog*>(lParam);
        SetWindowLongPtrW(hWnd, DWLP_USER, lParam);
        // Must come before OnInitDialog, whose overrides reach the controls through m_hWnd.
        dialog->Attach(hWnd);
        return dialog->OnInitDialog();
    }
    // Nothing before WM_INITDIALOG (WM_SETFONT, for one) reaches the object.
    auto* dialog = reinterpret_cast<CDialog*>(GetWindowLongPtrW(hWnd, DWLP_USER));
    if (!dialog) {
        return FALSE;
    }
    const Reply reply = dialog->Dispatch(message, wParam, lParam);
    if (!reply.handled) {
        return FALSE;
    }
    // A brush from WM_CTLCOLORSTATIC, for one, has to be the return value itself; TRUE in its
    // place would lose the handle.
    if (ReturnsItsResult(message)) {
        return reply.result;
    }
    // Set after the handler, which may have handled other messages of this window meanwhile.
    SetWindowLongPtrW(hWnd, DWLP_MSGRESULT, reply.result);
    return TRUE;
}
