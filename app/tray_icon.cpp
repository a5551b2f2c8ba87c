/*
 * Puts the program's icon into the shell's notification area and takes it out again. Both calls
 * build their record through one helper, so the window and id 0 agree, and that pair is how the
 * shell finds the icon to delete.
 */
#include "tray_icon.h"

#include <shellapi.h>

#include <algorithm>
#include <iterator>

#include "resource.h"
#include "version.h"

namespace {

constexpr wchar_t kTip[] = L"" EMBERWISP_PRODUCT_NAME;

// The record in its first, smallest form: every shell reads it, and its tip holds 64 characters.
NOTIFYICONDATAW IconRecord(HWND owner, UINT flags)
{
    NOTIFYICONDATAW data{};
    data.cbSize = NOTIFYICONDATAW_V1_SIZE;
    data.hWnd = owner;
    data.uID = 0;
    data.uFlags = flags;
    return data;
}

} // namespace

HICON LoadTrayIcon()
{
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_SPARK), IMAGE_ICON,
                                         GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                         LR_DEFAULTCOLOR));
}

bool AddTrayIcon(HWND owner)
{
    // The size counts the terminating zero, so the name may have at most 63 characters; a longer
    // one stops the build instead of overrunning szTip in the copy below.
    static_assert(std::size(kTip) <= 64);
    NOTIFYICONDATAW data = IconRecord(owner, NIF_MESSAGE | NIF_ICON | NIF_TIP);
    data.uCallbackMessage = WM_TRAYNOTIFY;
    data.hIcon = LoadTrayIcon();
    std::copy(std::begin(kTip), std::end(kTip), data.szTip);
    const bool added = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    // The shell keeps a copy of its own.
    if (data.hIcon != nullptr) {
        DestroyIcon(data.hIcon);
    }
    return added;
}

void RemoveTrayIcon(HWND owner)
{
    NOTIFYICONDATAW data = IconRecord(owner, NIF_ICON);
    Shell_NotifyIconW(NIM_DELETE, &data);
}
