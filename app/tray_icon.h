#pragma once

#include <windows.h>

// The tray icon's callback message. wParam is the icon id (0), lParam the mouse message that
// happened over the icon.
inline constexpr UINT WM_TRAYNOTIFY = WM_USER + 1;

// Adds the program's icon, owned by `owner` with id 0; false when the shell refused (for
// instance because the icon is there already).
bool AddTrayIcon(HWND owner);
void RemoveTrayIcon(HWND owner);
