#pragma once

#include <windows.h>

// Posts WM_QUIT with the given code to the thread that owns a window, as a tool that ends a
// program from outside does: the window itself gets no message.
int PostQuitToOwner(HWND hwnd, WPARAM code);

// What Windows sends a top-level window when the user logs off: WM_QUERYENDSESSION, then
// WM_ENDSESSION with whether the session ends. Prints the window's answer to the question.
int EndSession(HWND hwnd);
