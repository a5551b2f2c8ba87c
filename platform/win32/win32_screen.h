#pragma once

#include <memory>

#include "area_screen.h"
#include "pixel_surface.h"
#include "win32_screen_layout.h"

// Where the screen's GDI objects come from (win32_gdi_objects.h).
class GdiObjects;
GdiObjects& SystemGdiObjects();

// The whole screen one pixel per call: GetPixel and SetPixel on the screen device context, taken
// from `objects` at the first call that needs it and given back with the surface.
std::unique_ptr<PixelSurface> TakeScreenPixels(GdiObjects& objects = SystemGdiObjects());

// The whole screen as rectangles: BitBlt from the screen device context into memory, and a change
// the screen flips (SRCINVERT), on a screen whose format allows it (DrawableFormat). The device
// context, the memory DCs and the DIBs come from `objects` at the first call that needs them, are
// kept, and go back with the object: a steady frame makes none.
std::unique_ptr<AreaScreen> TakeScreenAreas(GdiObjects& objects = SystemGdiObjects());

// How the screen stores a point now (win32_screen_layout.h).
ScreenLayout ScreenLayoutNow();

// Whether the desktop is composited, where every read of the screen is a read-back of the
// composed desktop. Asked of the system at each call: the platform asks once, when it is made.
bool DesktopIsComposited();
