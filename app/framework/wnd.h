#pragma once

#include <windows.h>

#include "message_map.h"

// A window owned by an object: once attached, the window's messages go through the message
// tables of the object's class and its bases, and whatever no table takes goes on to the
// procedure the window had before.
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

protected:
    // The message being handled, handed to the window's previous procedure; 0 once the window is
    // gone (a handler may destroy it before it asks).
    LRESULT Default();

    // Every class with a table of its own overrides Messages to return its ClassMessages, whose
    // MessageMap names the base class's ClassMessages.
    virtual const MessageMap& Messages() const;
    static const MessageMap& ClassMessages();

    void Attach(HWND hWnd);

    HWND m_hWnd = nullptr;

private:
    struct CurrentMessage {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    void Detach();

    CurrentMessage m_current{};
    WNDPROC m_previousProc = nullptr;
};
