#include "tray.h"

#include <windows.h>

#include <commctrl.h>

#include <cstdio>

#include "json_line.h"
#include "probe_window.h"
#include "window_reads.h"

namespace {

// TTTOOLINFOW as a shell of the given pointer size lays it out: Wine passes the record of a
// TTM_ENUMTOOLS between processes untranslated, so a 32-bit probe must use the 64-bit shell's
// layout.
template <typename Pointer>
struct ToolRecord {
    UINT cbSize;
    UINT uFlags;
    Pointer hwnd;
    Pointer uId;
    RECT rect;
    Pointer hinst;
    Pointer lpszText;
    Pointer lParam;
    Pointer lpReserved;
};

// Prints every tool of the shell's tooltip control `tip`. The record and its text live in the
// shell's process, in `remote`.
template <typename Pointer>
void PrintTools(HANDLE shell, HWND tip, unsigned char* remote)
{
    constexpr size_t kTextChars = 256;
    DWORD_PTR count = 0;
    ::SendMessageTimeoutW(tip, TTM_GETTOOLCOUNT, 0, 0, SMTO_ABORTIFHUNG, 2000, &count);
    for (DWORD_PTR index = 0; index < count; ++index) {
        ToolRecord<Pointer> record{};
        record.cbSize = sizeof record;
        record.lpszText = static_cast<Pointer>(reinterpret_cast<UINT_PTR>(remote + sizeof record));
        wchar_t text[kTextChars] = {};
        SIZE_T moved = 0;
        ::WriteProcessMemory(shell, remote, &record, sizeof record, &moved);
        ::WriteProcessMemory(shell, remote + sizeof record, text, sizeof text, &moved);
        DWORD_PTR found = 0;
        ::SendMessageTimeoutW(tip, TTM_ENUMTOOLSW, index, reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG, 2000,
                              &found);
        if (!found) {
            continue;
        }
        ::ReadProcessMemory(shell, remote, &record, sizeof record, &moved);
        ::ReadProcessMemory(shell, remote + sizeof record, text, sizeof text - sizeof(wchar_t), &moved);
        // The rectangle is in the client coordinates of the tool's window.
        const HWND owner = reinterpret_cast<HWND>(static_cast<UINT_PTR>(record.hwnd));
        RECT rect = record.rect;
        ::MapWindowPoints(owner, HWND_DESKTOP, reinterpret_cast<POINT*>(&rect), 2);
        Json().Str("tool", text).Rect("rect", rect).Int("window", Handle(owner)).Print();
    }
}

// A window of the tray's class above the real one, so that the shell's icon calls find it first,
// that refuses every icon until its timer goes off and then goes. Prints {"refused": how many adds
// it refused} at its end.
LRESULT CALLBACK BusyTrayProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    static int refused = 0;
    switch (message) {
    case WM_COPYDATA:
        ++refused;
        return FALSE;
    case WM_TIMER:
        ::DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        Json().Int("refused", refused).Print();
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace

// A tool whose rectangle is empty belongs to an icon the shell no longer shows.
int PrintTray()
{
    const HWND tray = ::FindWindowW(L"Shell_TrayWnd", nullptr);
    if (!tray) {
        Json().Bool("tray", false).Print();
        return 0;
    }
    RECT trayRect{};
    ::GetWindowRect(tray, &trayRect);
    Json()
        .Bool("tray", true)
        .Int("hwnd", Handle(tray))
        .Bool("visible", ::IsWindowVisible(tray) != FALSE)
        .Rect("rect", trayRect)
        .Print();
    DWORD shellPid = 0;
    ::GetWindowThreadProcessId(tray, &shellPid);
    const HANDLE shell = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION | PROCESS_VM_READ |
                                           PROCESS_VM_WRITE,
                                       FALSE, shellPid);
    if (!shell) {
        std::fputs("cannot open the shell's process\n", stderr);
        return 1;
    }
    BOOL probeEmulated = FALSE;
    BOOL shellEmulated = FALSE;
    ::IsWow64Process(::GetCurrentProcess(), &probeEmulated);
    ::IsWow64Process(shell, &shellEmulated);
    const bool shellIs64 = (sizeof(void*) == 8 || probeEmulated) && !shellEmulated;
    constexpr SIZE_T kRemoteBytes = 4096;
    auto* remote = static_cast<unsigned char*>(
        ::VirtualAllocEx(shell, nullptr, kRemoteBytes, MEM_COMMIT, PAGE_READWRITE));
    for (HWND tip = nullptr; (tip = ::FindWindowExW(nullptr, tip, TOOLTIPS_CLASSW, nullptr));) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(tip, &pid);
        if (pid != shellPid) {
            continue;
        }
        if (shellIs64) {
            PrintTools<UINT64>(shell, tip, remote);
        } else {
            PrintTools<UINT32>(shell, tip, remote);
        }
    }
    ::VirtualFreeEx(shell, remote, 0, MEM_RELEASE);
    ::CloseHandle(shell);
    return 0;
}

// Prints {"first": whether the icon calls find the stand-in} once it is in place.
int RunBusyTray(unsigned long seconds)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = BusyTrayProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"Shell_TrayWnd";
    ::RegisterClassW(&windowClass);
    const HWND window = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, windowClass.lpszClassName, L"", WS_POPUP, 0,
                                          0, 1, 1, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window) {
        return 1;
    }
    ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Json().Bool("first", ::FindWindowExW(nullptr, nullptr, windowClass.lpszClassName, nullptr) == window).Print();
    ::SetTimer(window, 1, static_cast<UINT>(seconds * 1000), nullptr);
    RunMessageLoop();
    return 0;
}
