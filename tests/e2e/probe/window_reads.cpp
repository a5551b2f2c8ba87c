#include "window_reads.h"

#include <tlhelp32.h>

#include <utility>

namespace {

// The running processes' executable names by process id.
using ProcessNames = std::map<DWORD, std::wstring>;

ProcessNames RunningProcesses()
{
    ProcessNames names;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        // With an empty map NameOf gives an empty name, so the windows are still listed.
        return names;
    }
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless dwSize holds the record's size.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        names[entry.th32ProcessID] = entry.szExeFile;
    }
    ::CloseHandle(snapshot);
    return names;
}

std::wstring NameOf(const ProcessNames& names, DWORD pid)
{
    const auto name = names.find(pid);
    return name == names.end() ? L"" : name->second;
}

BOOL CALLBACK PrintTopLevel(HWND hwnd, LPARAM names)
{
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    // NonRudeHWND: a topmost window over a whole monitor that the shell must not take for a
    // fullscreen program.
    Describe(hwnd)
        .Str("exe", NameOf(*reinterpret_cast<const ProcessNames*>(names), pid))
        .Int("pid", pid)
        .Int("owner", Handle(::GetWindow(hwnd, GW_OWNER)))
        .Int("non_rude", static_cast<long long>(reinterpret_cast<INT_PTR>(::GetPropW(hwnd, L"NonRudeHWND"))))
        .Print();
    return TRUE;
}

BOOL CALLBACK PrintChild(HWND hwnd, LPARAM)
{
    Json json = Describe(hwnd);
    json.Int("id", ::GetDlgCtrlID(hwnd)).Int("parent", Handle(::GetParent(hwnd)));
    if (ClassName(hwnd) == L"Button") {
        // 0 is unchecked, 1 checked and 2 indeterminate; a push button answers 0.
        DWORD_PTR check = 0;
        ::SendMessageTimeoutW(hwnd, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &check);
        json.Int("checked", static_cast<long long>(check));
    }
    json.Print();
    return TRUE;
}

} // namespace

long long Handle(HWND hwnd) { return static_cast<long long>(reinterpret_cast<INT_PTR>(hwnd)); }

// WM_GETTEXT rather than GetWindowText: for another process's window GetWindowText only reads
// the caption, never what an edit or a tooltip holds.
std::wstring WindowText(HWND hwnd)
{
    wchar_t buffer[1024] = {};
    DWORD_PTR copied = 0;
    // The 1024 includes the closing null, so longer text is cut to 1023 characters. If the window
    // does not answer, InternalGetWindowText reads its caption without sending a message.
    if (!::SendMessageTimeoutW(hwnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 2000,
                               &copied)) {
        ::InternalGetWindowText(hwnd, buffer, 1024);
    }
    return buffer;
}

std::wstring ClassName(HWND hwnd)
{
    wchar_t buffer[256] = {};
    ::GetClassNameW(hwnd, buffer, 256);
    return buffer;
}

Json Describe(HWND hwnd)
{
    RECT rect{};
    ::GetWindowRect(hwnd, &rect);
    RECT client{};
    ::GetClientRect(hwnd, &client);
    ::MapWindowPoints(hwnd, HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
    // The styles are masked to 32 bits, so that WS_POPUP, 0x80000000, prints as 2147483648 and not
    // as a negative number.
    Json json;
    json.Int("hwnd", Handle(hwnd))
        .Str("class", ClassName(hwnd))
        .Str("text", WindowText(hwnd))
        .Bool("visible", ::IsWindowVisible(hwnd) != FALSE)
        .Bool("enabled", ::IsWindowEnabled(hwnd) != FALSE)
        .Rect("rect", rect)
        .Rect("client", client)
        .Int("style", static_cast<long long>(::GetWindowLongW(hwnd, GWL_STYLE) & 0xFFFFFFFFLL))
        .Int("exstyle", static_cast<long long>(::GetWindowLongW(hwnd, GWL_EXSTYLE) & 0xFFFFFFFFLL));
    return json;
}

int PrintWindows()
{
    const ProcessNames names = RunningProcesses();
    ::EnumWindows(PrintTopLevel, reinterpret_cast<LPARAM>(&names));
    return 0;
}

int PrintChildren(HWND parent)
{
    ::EnumChildWindows(parent, PrintChild, 0);
    return 0;
}

// With the window that has the keyboard focus in the foreground's thread, and the X window that
// Wine shows the foreground window in (0 outside Wine), which must hold the X keyboard focus for
// a key from the X server to reach it.
int PrintForeground()
{
    const HWND hwnd = ::GetForegroundWindow();
    DWORD pid = 0;
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    ::GetGUIThreadInfo(::GetWindowThreadProcessId(hwnd, &pid), &thread);
    Describe(hwnd)
        .Str("exe", NameOf(RunningProcesses(), pid))
        .Int("focus", Handle(thread.hwndFocus))
        .Int("x_window",
             static_cast<long long>(reinterpret_cast<UINT_PTR>(::GetPropW(hwnd, L"__wine_x11_whole_window"))))
        .Print();
    return 0;
}

// Returns once the taskbar's thread has handled every message sent to it so far, among them
// those that tell it it was activated or deactivated, after which it moves the X keyboard focus.
int WaitForTaskbar()
{
    const HWND taskbar = ::FindWindowW(L"Shell_TrayWnd", nullptr);
    DWORD_PTR result = 0;
    const bool answered = taskbar != nullptr &&
                          ::SendMessageTimeoutW(taskbar, WM_NULL, 0, 0, SMTO_BLOCK, 10000, &result) != 0;
    Json().Bool("answered", answered).Print();
    return answered ? 0 : 1;
}

// As the window itself answers WM_NCHITTEST: along the middle of the caption, each button's run
// of points, then its extent downwards.
int PrintCaptionButtons(HWND hwnd)
{
    RECT rect{};
    if (!::GetWindowRect(hwnd, &rect)) {
        return 1;
    }
    auto hit = [hwnd](int x, int y) {
        DWORD_PTR result = HTNOWHERE;
        ::SendMessageTimeoutW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 2000, &result);
        return static_cast<int>(result);
    };
    const int middle = (rect.left + rect.right) / 2;
    int top = rect.top;
    // Skips the border above the caption. With caption points from 104 to 126, top ends at 104,
    // bottom at 127 and row is 115. With no caption at mid-width, row is rect.bottom, just below
    // the window.
    while (top < rect.bottom && hit(middle, top) != HTCAPTION) {
        ++top;
    }
    int bottom = top;
    while (bottom < rect.bottom && hit(middle, bottom) == HTCAPTION) {
        ++bottom;
    }
    const int row = (top + bottom) / 2;
    const std::pair<int, const wchar_t*> kinds[] = {{HTMINBUTTON, L"minimize"}, {HTCLOSE, L"close"}};
    std::map<int, RECT> found;
    for (int x = rect.left; x < rect.right; ++x) {
        const int kind = hit(x, row);
        // The first point of a kind opens a one-pixel rectangle and later ones only move its right
        // edge: hits from 370 to 389 give left 370, right 390.
        auto [entry, added] = found.try_emplace(kind, RECT{x, row, x + 1, row + 1});
        if (!added) {
            entry->second.right = x + 1;
        }
    }
    for (const auto& [kind, name] : kinds) {
        const auto entry = found.find(kind);
        if (entry == found.end()) {
            continue;
        }
        RECT button = entry->second;
        const int x = (button.left + button.right) / 2;
        // The bottom edge is exclusive: the row above is tested at top - 1, the row below at
        // bottom itself.
        while (button.top > rect.top && hit(x, button.top - 1) == kind) {
            --button.top;
        }
        while (button.bottom < rect.bottom && hit(x, button.bottom) == kind) {
            ++button.bottom;
        }
        Json().Str("button", name).Rect("rect", button).Print();
    }
    return 0;
}
