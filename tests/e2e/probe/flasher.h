#pragma once

#include <windows.h>

// A window of one colour that, after each click on it, waits 80 to 300 ms and then fills itself
// once with the next colour, straight onto its own DC, and reports {"flashed": n, "r", "g", "b"}.
// It never asks itself to paint; a paint request from elsewhere fills it with its colour again.
int RunFlasher(const RECT& r);
