#pragma once

#include <windows.h>

// A window that shows a picture of its own making and changes it every 16 ms when it animates,
// like a video or a clock: it draws straight onto its own DC and never asks itself to paint. So
// every paint, erase or frame request it gets comes from elsewhere; each one is reported, after a
// first {"ready":true} once the window has shown and painted.
int RunAnimator(const RECT& r, bool animates);
