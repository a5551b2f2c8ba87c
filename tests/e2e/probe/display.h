#pragma once

#include <windows.h>

// The primary display's rectangle.
RECT WholeScreen();

// Sets the display mode of the primary display, as a game or the display settings do; inside a
// Wine virtual desktop that resizes the desktop. Prints the result and the size it leaves.
int SetDisplayMode(int width, int height);

// The primary display's work area, where dialogs are placed.
int PrintWorkArea();

// XORs the screen's top left point with zero, as the program's flips do, which leaves it as it
// was; prints whether the probe survived it, where Wine's X driver may die of it.
int TryFlip();
