#pragma once

#include <windows.h>

// The primary display's rectangle.
RECT WholeScreen();

// Sets the display mode of the primary display, as a game or the display settings do; inside a
// Wine virtual desktop that resizes the desktop. Prints the result and the size it leaves.
int SetDisplayMode(int width, int height);

// The primary display's work area, where dialogs are placed.
int PrintWorkArea();
