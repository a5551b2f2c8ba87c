/*
 * Connects standard input to a probe window: a reader thread turns lines into posted messages, and
 * the thread that made the window dispatches them. When input ends, WM_CLOSE is posted; a window
 * that then quits its thread on WM_DESTROY ends the loop.
 */
#include "probe_window.h"

#include <string>

DWORD WINAPI ReadCommands(void* window)
{
    const HWND hwnd = static_cast<HWND>(window);
    // Kept across reads, since a line can be split between two buffers. A last line without a
    // newline is dropped.
    std::string line;
    char buffer[256];
    DWORD read = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) && read) {
        for (DWORD i = 0; i < read; ++i) {
            if (buffer[i] != '\n') {
                line += buffer[i];
                continue;
            }
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (line == "show") {
                ::PostMessageW(hwnd, kShowCommand, 0, 0);
            }
            if (line == "paint") {
                ::PostMessageW(hwnd, kPaintCommand, 1, 0);
            }
            if (line == "repaint") {
                ::PostMessageW(hwnd, kPaintCommand, 0, 0);
            }
            line.clear();
        }
    }
    ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
    return 0;
}

void RunMessageLoop()
{
    MSG message;
    // GetMessageW returns 0 for WM_QUIT and -1 on failure; both end the loop.
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::DispatchMessageW(&message);
    }
}

// Call it on the thread that created the window, as messages are dispatched per thread. Closing
// the handle leaves the reader running.
int ServeCommands(HWND window)
{
    ::CloseHandle(::CreateThread(nullptr, 0, ReadCommands, window, 0, nullptr));
    RunMessageLoop();
    return 0;
}

const wchar_t* RegisterProbeClass(const wchar_t* name, WNDPROC procedure, HBRUSH background)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    ::RegisterClassW(&windowClass);
    return name;
}
