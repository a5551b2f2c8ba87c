#pragma once

#include <windows.h>

#include "message_map.h"

// A window owned by an object. The window's messages go through the message tables of the
// object's class and its bases; whatever no table handles goes to the default handling.
//
// Every end of the window, whoever destroys it, passes through WM_NCDESTROY and there through
// the same bookkeeping (EndOfWindow). The destructor destroys a window that is still there; by
// then the derived parts of the object are gone and only CWnd's own table is searched, so a
// class whose handlers must see its window's end destroys the window in its own destructor.
class CWnd {
public:
    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    virtual ~CWnd();

    HWND GetSafeHwnd() const { return m_hWnd; }
    BOOL DestroyWindow();
    BOOL ShowWindow(int command);
    HWND GetDlgItem(int id) const;
    // Moves the window to the middle of the work area of its monitor (the primary one for a
    // window on none), as it is now: the taskbar may have come or gone since the window was made.
    void CenterOnWorkArea();
    // Moves `window` so that its middle is the middle of `over`, pulled inside the work area of
    // the monitor that `over` is on where it would stick out.
    static void CenterWindowOver(HWND window, const RECT& over);

    // Told of each window's end (`windowGone`) and each object's end, whichever comes first: the
    // application forgets its main window so, and no window needs to know the application.
    using EndHook = void (*)(CWnd& wnd, bool windowGone);
    static void OnEachEnd(EndHook hook);

protected:
    // Every class with a table of its own overrides Messages to return its ClassMessages, whose
    // MessageMap names the base class's ClassMessages.
    virtual const MessageMap& Messages() const;
    static const MessageMap& ClassMessages();

    void Attach(HWND hWnd) { m_hWnd = hWnd; }
    // Hands the message to the first handler that takes it; at WM_NCDESTROY, after the handlers,
    // the window's end.
    Reply Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;

private:
    void EndOfWindow();
};
