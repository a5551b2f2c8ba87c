#pragma once

#include <windows.h>

// Lines on standard input that a window of the probe's takes as commands: "show" shows the
// window and brings it to the foreground, "paint" repaints it with its next picture, "repaint"
// with the same one. The end of input closes it.
constexpr UINT kShowCommand = WM_APP;
constexpr UINT kPaintCommand = WM_APP + 1; // wParam: how far the picture moves

// Registers a window class of the probe's, with the arrow cursor and the given background brush
// (none: the window paints all of itself); returns its name.
const wchar_t* RegisterProbeClass(const wchar_t* name, WNDPROC procedure, HBRUSH background = nullptr);

// Reads the commands for the window `window` (an HWND) and posts them to it; a thread's body.
DWORD WINAPI ReadCommands(void* window);

// Dispatches the thread's messages until it quits.
void RunMessageLoop();

// Reads the commands for `window` on a thread of their own and dispatches the messages until the
// window quits.
int ServeCommands(HWND window);

// What a window of the probe's was made for, kept in its user data from WM_NCCREATE on.
template <typename T>
T* WindowObject(HWND hwnd, UINT message, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* window = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
        return window;
    }
    return reinterpret_cast<T*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}
