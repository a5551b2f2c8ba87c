#pragma once

#include "memory_surface.h"

// Paints a small desktop onto the whole surface: background, taskbar, icons and three overlapping
// windows with title bars and rows of text-like dashes, so that both the glow and its removal
// show against many colours.
void PaintDesktop(MemorySurface& screen);
