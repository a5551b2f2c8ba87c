#pragma once

#include <windows.h>

#include "wnd.h"

// A dialog from a template in the program's resources, modeless (Create) or modal (DoModal).
// The dialog procedure is the one way in: WM_INITDIALOG brings the object, kept in DWLP_USER,
// and every later message goes through the message tables; what no handler takes is left to the
// dialog manager. The default OK and Cancel commands end a modal dialog.
class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);

    // A modeless dialog; OnInitDialog has run when it returns. False when there is no window.
    bool Create(UINT templateId, CWnd* parent = nullptr);
    // Shows the dialog and returns the result given to EndDialog once it is over.
    INT_PTR DoModal();
    // The thread's message loop around this modeless dialog, which takes its keyboard
    // navigation. Returns -1 at WM_QUIT, which it posts again for the caller.
    int RunModalLoop();

    // Runs DoDataExchange: true reads the controls, false fills them.
    void UpdateData(bool saveAndValidate = true);
    void EndDialog(int result);

protected:
    // Fills the controls; TRUE lets the dialog give the focus to its first control.
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(bool saveAndValidate);
    virtual void OnOK();
    virtual void OnCancel();

    const MessageMap& Messages() const override;
    static const MessageMap& ClassMessages();

private:
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

    UINT m_templateId;
    CWnd* m_parent;
};
