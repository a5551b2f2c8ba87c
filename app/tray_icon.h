#pragma once

#include <windows.h>

// The tray icon's callback message. wParam is the icon id (0), lParam the mouse message that
// happened over the icon.
inline constexpr UINT WM_TRAYNOTIFY = WM_USER + 1;

// Adds the program's icon, owned by `owner` with id 0; false when the shell refused (because
// the icon is there already, or the shell is not ready for icons yet).
bool AddTrayIcon(HWND owner);
// The program's icon at the small-icon size of the system's DPI, which the tray shows unscaled;
// the caller destroys it.
HICON LoadTrayIcon();
void RemoveTrayIcon(HWND owner);
