#pragma once

// The taskbar window, then one line per tool of the shell's tooltip controls: the shell registers
// one for each tray icon, with the icon's rectangle and tip.
int PrintTray();

// Stands in for a shell that is not ready for icons yet, as at log-on, for the given number of
// seconds.
int RunBusyTray(unsigned long seconds);
